#include "net/network_play.h"

#include <chrono>
#include <cstring>
#include <memory>

#include "host/host.h"
#include "host/net_session.h"
#include "net/network_player.h"
#include "net/network_session.h"
#include "platform/flight_input.h"
#include "sim/network_calls.h"

namespace net {

namespace {

constexpr uint32_t kLobbyWaitMs = 20;
// One more than there are slots for, so that a player who finds every slot taken still hears
// the others announce themselves and can be told the session is full.
constexpr int32_t kMaxJoiners = kNetworkSlots;
constexpr uint16_t kEscapeScan = 0x01;
// Every kind of message the lobby handles (a mask of 0 would drop them).
constexpr int32_t kLobbyMask = kPacketTextLine | kPacketNameRequest | kPacketPlayerState;

void SendChatLine(const char* text, int32_t target) { SendTextLine(target, text); }
void ShutdownSession() { ShutdownNetwork(); }

// True when the player gave up waiting: Escape, or the window's close.
bool CancelRequested() {
  host::Event event;
  while (host::PollEvent(&event)) {
    if (event.type == host::EventType::CloseRequested) return true;
    if (event.type == host::EventType::KeyDown && event.key.scan == kEscapeScan) return true;
  }
  return false;
}

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// What the lobby shows now; `limitMs` and `start` give the time left (no limit: 0).
NetworkLobbyStatus LobbyStatus(const NetworkSettings& settings, uint32_t mission, bool connecting,
                               uint32_t limitMs, Clock::time_point start) {
  NetworkLobbyStatus s;
  s.hosting = settings.role == kNetworkRoleHost;
  s.connecting = connecting;
  s.address = settings.address;
  s.port = settings.port;
  s.players = settings.players > 1 ? settings.players : 1;
  s.mission = s.hosting ? int32_t(mission) : gNetworkSession != nullptr && GetOwnPlayerSlot() >= 0
                                                 ? int32_t(gHostNumber) : 0;
  s.ownSlot = GetOwnPlayerSlot();
  for (int32_t slot = 0; slot < kNetworkSlots; ++slot) {
    s.taken[slot] = gPlayerTable[slot].inUse != 0;
    std::memcpy(s.names[slot], gPlayerTable[slot].name, sizeof s.names[slot] - 1);
  }
  if (limitMs != 0) {
    const int64_t left = int64_t(limitMs) - MsSince(start);
    // Rounded up: the wait ends as the count reaches 0.
    s.secondsLeft = left > 0 ? uint32_t((left + 999) / 1000) : 0;
  }
  return s;
}

// Shows the status when it changed since the last showing.
void ShowLobby(NetworkLobbyWatch* watch, const NetworkLobbyStatus& status,
               NetworkLobbyStatus* shown, bool* any) {
  if (watch == nullptr || watch->show == nullptr || (*any && status == *shown)) return;
  *shown = status;
  *any = true;
  watch->show(status);
}

// A joiner waits for the host's welcome (its player id), a few seconds at most.
bool AwaitWelcome(host::NetSession* session, const NetworkSettings& settings,
                  NetworkLobbyWatch* watch, int32_t* result) {
  const auto start = Clock::now();
  NetworkLobbyStatus shown;
  bool any = false;
  while (!session->IsJoined()) {
    if (session->IsClosed() || MsSince(start) >= kNetworkConnectLimitMs) {
      *result = host::DPERR_NOSESSIONS;
      return false;
    }
    if (CancelRequested()) {
      *result = host::DPERR_USERCANCEL;
      return false;
    }
    ShowLobby(watch, LobbyStatus(settings, 0, true, kNetworkConnectLimitMs, start), &shown, &any);
    session->Wait(kLobbyWaitMs);
  }
  return true;
}

// A joiner without a slot who has heard every slot from the one it asked for up announced: the
// host has none to give it (it answers such a request with nothing).
bool SessionFull(int32_t wantedSlot) {
  if (gNetworkSession == nullptr || gNetworkSession->IsHost() || GetOwnPlayerSlot() >= 0) return false;
  for (int32_t s = wantedSlot; s < kNetworkSlots; ++s) {
    if (!gPlayerTable[s].inUse) return false;
  }
  return true;
}

}  // namespace

void InstallNetworkPlay() {
  NetworkPlayCalls& c = gNetworkPlayCalls;
  c.createPlayer = CreateNetworkPlayer;
  c.playerThink = NetworkPlayerThink;
  c.playerHit = NetworkPlayerHit;
  c.destroyPlayer = DestroyNetworkPlayer;
  c.wreckThink = NetworkWreckThink;
  c.recordKill = RecordNetworkKill;
  c.querySession = QueryNetworkSession;
  c.ownSlot = GetOwnPlayerSlot;
  c.shutdown = ShutdownSession;
  c.broadcastText = BroadcastTextLine;
  c.playerName = PlayerNameOfSlot;
  c.clearKillReports = ClearKillReports;
  gFlightInputCalls.sendTextLine = SendChatLine;
}

NetworkSettings DecodeNetworkSettings(const uint32_t words[4]) {
  NetworkSettings s;
  const uint8_t role = uint8_t(words[0]);
  s.role = role == kNetworkRoleHost || role == kNetworkRoleJoin ? role : uint8_t(kNetworkRoleNone);
  const uint8_t slot = uint8_t(words[0] >> 8);
  s.wantedSlot = slot < kNetworkSlots ? slot : 0;
  const uint8_t players = uint8_t(words[0] >> 16);
  s.players = players <= kNetworkSlots ? players : 0;
  s.address = words[1];
  s.port = words[2] <= 0xFFFF ? uint16_t(words[2]) : 0;
  s.mission = words[3] <= 99 ? words[3] : 0;
  return s;
}

void EncodeNetworkSettings(const NetworkSettings& s, uint32_t words[4]) {
  words[0] = uint32_t(s.role) | uint32_t(s.wantedSlot) << 8 | uint32_t(s.players) << 16;
  words[1] = s.address;
  words[2] = s.port;
  words[3] = s.mission;
}

bool PumpNetworkLobby() {
  if (gNetworkSession == nullptr) return false;
  uint32_t count = 0;
  if (gNetworkSession->GetMessageCount(gOwnPlayerId, &count) != 0) count = 0;
  for (uint32_t i = 0; i < count && gNetworkSession != nullptr; ++i) {
    // Packets of players already flying are of no use yet.
    PollNetwork(kLobbyMask);
    if (PollLeftMessage()) ReceivePacket(0, nullptr);
  }
  return gNetworkSession != nullptr && !gNetworkSession->IsClosed();
}

bool NetworkLobbyComplete(int32_t players) {
  return gNetworkSession != nullptr && GetOwnPlayerSlot() >= 0 &&
         CountPlayersInUse() >= (players > 1 ? players : 1);
}

bool operator==(const NetworkLobbyStatus& a, const NetworkLobbyStatus& b) {
  if (a.hosting != b.hosting || a.connecting != b.connecting || a.address != b.address ||
      a.port != b.port || a.players != b.players || a.mission != b.mission ||
      a.ownSlot != b.ownSlot || a.secondsLeft != b.secondsLeft) {
    return false;
  }
  for (int32_t slot = 0; slot < kNetworkSlots; ++slot) {
    if (a.taken[slot] != b.taken[slot] || std::strcmp(a.names[slot], b.names[slot]) != 0) return false;
  }
  return true;
}

bool OpenNetworkSession(const NetworkSettings& settings, const char* callsign,
                        int32_t shellMission, uint32_t lobbyMs, NetworkLobbyWatch* watch) {
  ShutdownNetwork();
  int32_t result = host::DPERR_INVALIDPARAM;
  std::unique_ptr<host::NetSession> session;
  const uint32_t mission = settings.mission != 0 ? settings.mission : uint32_t(shellMission);
  if (settings.role == kNetworkRoleHost && settings.port != 0) {
    session = host::HostSession(settings.address, settings.port, mission, kMaxJoiners, &result);
  } else if (settings.role == kNetworkRoleJoin && settings.port != 0) {
    session = host::JoinSession(settings.address, settings.port, &result);
    if (session && !AwaitWelcome(session.get(), settings, watch, &result)) session.reset();
  }
  NetworkPlace place;
  place.hosting = settings.role == kNetworkRoleHost;
  place.address = settings.address;
  place.port = settings.port;
  if (watch != nullptr) watch->result = result;
  if (!session) {
    if (result != host::DPERR_USERCANCEL) ShowNetworkError(result, &place);
    return false;
  }
  BeginNetworkSession(std::move(session), callsign, settings.wantedSlot);
  const auto start = Clock::now();
  NetworkLobbyStatus shown;
  bool any = false;
  for (;;) {
    // A lost session has shown its error box already.
    if (!PumpNetworkLobby()) {
      ShutdownNetwork();
      if (watch != nullptr) watch->result = host::DPERR_NOCONNECTION;
      return false;
    }
    if (NetworkLobbyComplete(settings.players)) {
      if (watch != nullptr) watch->result = 0;
      return true;
    }
    if (SessionFull(settings.wantedSlot)) {
      result = host::DPERR_CANTADDPLAYER;
      place.everySlotTaken = CountPlayersInUse() >= kNetworkSlots;
      break;
    }
    if (CancelRequested()) {
      result = host::DPERR_USERCANCEL;
      break;
    }
    if (lobbyMs != 0 && MsSince(start) >= int64_t(lobbyMs)) {
      result = host::DPERR_TIMEOUT;
      break;
    }
    ShowLobby(watch, LobbyStatus(settings, mission, false, lobbyMs, start), &shown, &any);
    gNetworkSession->Wait(kLobbyWaitMs);
  }
  ShutdownNetwork();
  if (watch != nullptr) watch->result = result;
  if (result != host::DPERR_USERCANCEL) ShowNetworkError(result, &place);
  return false;
}

}  // namespace net
