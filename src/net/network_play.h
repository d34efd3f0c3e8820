// Network play as the program and the shell use it: the functions it lends the simulation and
// the flight, the network session settings (the 16 bytes the settings block keeps for them), and
// opening a session from them: hosting or joining, then the lobby that waits until the players
// have their slots.
#pragma once

#include <cstdint>

#include "net/network_messages.h"

namespace net {

// Hands the simulation, the flight and flight input their calls into network play. Called once
// at program start, before the first flight.
void InstallNetworkPlay();

// The 16 bytes of network session settings, four u32 words:
//   word 0: bits 0-7 the role (1 host, 2 join; anything else: not set up), bits 8-15 the wanted
//           slot 0..3, bits 16-23 how many players (2..4) the lobby waits for (0: none);
//   word 1: the host's IPv4 address (a.b.c.d as a << 24 | ...) for a join; for the host the
//           address it listens on (0: every interface of the machine);
//   word 2: the UDP port 1..65535;
//   word 3: the host's mission 1..6 (0: the mission chosen in the shell).
enum : uint8_t { kNetworkRoleNone = 0, kNetworkRoleHost = 1, kNetworkRoleJoin = 2 };
struct NetworkSettings {
  uint8_t role = kNetworkRoleNone;
  uint8_t wantedSlot = 0;
  uint8_t players = 0;
  uint32_t address = 0;
  uint16_t port = 0;
  uint32_t mission = 0;
};
constexpr uint16_t kDefaultNetworkPort = 28041;
// How many players the lobby waits for when the settings name none (the network card shows it).
constexpr uint8_t kDefaultNetworkPlayers = 2;
// Out-of-range fields are taken to their neutral values (slot 0, no waiting, mission 0).
NetworkSettings DecodeNetworkSettings(const uint32_t words[4]);
void EncodeNetworkSettings(const NetworkSettings& settings, uint32_t words[4]);

// How long a joiner tries to reach the host before it says that no session answered, and how
// long the lobby waits for the players when it is opened from the menus (docs/network.md says
// both).
constexpr uint32_t kNetworkConnectLimitMs = 5000;
constexpr uint32_t kNetworkLobbyLimitMs = 5 * 60 * 1000;

// What the lobby is doing, for a screen that shows it: hosting or joining where, whether a
// joiner still tries to reach the host, how many players the wait is for, who holds which slot
// so far and how long the wait has left.
struct NetworkLobbyStatus {
  bool hosting = false;
  bool connecting = false;
  uint32_t address = 0;  // the host's (hosting: the one listened on, 0 every interface)
  uint16_t port = 0;
  int32_t players = 0;
  int32_t mission = 0;   // the mission the host flies (a joiner: 0 until its slot comes)
  int32_t ownSlot = -1;
  bool taken[kNetworkSlots] = {};
  char names[kNetworkSlots][20] = {};  // the callsigns the slots announced (19 characters)
  uint32_t secondsLeft = 0;            // before the wait gives up; 0 without a limit
};
bool operator==(const NetworkLobbyStatus& a, const NetworkLobbyStatus& b);

// Whoever opens a session may watch its lobby: `show` is called with what it is doing at the
// start and whenever that changes; `result` holds afterwards 0 when the session opened, else
// the code of what ended it (DPERR_USERCANCEL when the player gave up).
struct NetworkLobbyWatch {
  void (*show)(const NetworkLobbyStatus& status) = nullptr;
  int32_t result = 0;
};

// Hosts or joins as the settings say, as `callsign`, and waits in the lobby (up to `lobbyMs`
// real milliseconds, 0 without limit; the player may give up with Escape or by closing the
// window). `shellMission` is the host's mission when the settings name none. True once the own
// slot is assigned and the players are there; otherwise the session is closed again and the
// reason shown in the error box.
bool OpenNetworkSession(const NetworkSettings& settings, const char* callsign,
                        int32_t shellMission, uint32_t lobbyMs, NetworkLobbyWatch* watch = nullptr);
// One pass of the lobby: every waiting message taken (session messages handled, packets
// dropped). True while the session lasts.
bool PumpNetworkLobby();
// True once the own slot is assigned and `players` slots are in use.
bool NetworkLobbyComplete(int32_t players);

}  // namespace net
