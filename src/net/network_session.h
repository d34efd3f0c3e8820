// The session side of network play: the session every message travels through, the table of the
// four player slots (0 and 1 the red leader and wing, 2 and 3 the blue ones) with their ids and
// names, the session messages that assign slots and announce names, the system messages of
// players joining and leaving, and what the flight start and the loops ask of the session.
//
// Nothing a peer sends is trusted: a message's sender is the player id the session received it
// from; a slot assignment is taken only from the host, once, for a slot 0..3; only the host
// answers join requests, for the requester the session saw; an announcement speaks only for its
// sender and only for a slot no one else holds; application packets are accepted only from the
// player holding the slot they name. Everything is checked for size before it is read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/net_session.h"
#include "net/network_messages.h"

namespace net {

constexpr int32_t kPlayerNameBytes = 64;
constexpr int32_t kAnnouncedNameLength = 19;
constexpr uint32_t kReceiveBufferBytes = 1024;

struct PlayerSlot {
  uint32_t inUse;
  uint32_t playerId;
  char name[kPlayerNameBytes];
};

// The session (null when there is none), the own id, the host's number as the slot assignment
// brought it (the host: its own), the own slot (negative until assigned) and the player table.
extern host::NetSession* gNetworkSession;
extern uint32_t gOwnPlayerId;
extern uint32_t gHostNumber;
extern int16_t gOwnSlot;
extern PlayerSlot gPlayerTable[kNetworkSlots];

// Takes over a session just opened: the table empties; a host takes `wantedSlot` (0..3) at once
// with the own name, a joiner asks the host for it (the join request). `callsign` is the name the
// other players see (cut to 19 characters).
void BeginNetworkSession(std::unique_ptr<host::NetSession> session, const char* callsign,
                         int32_t wantedSlot);
// The slots in use, the own one included.
int32_t CountPlayersInUse();

// 0 without a session or before the own slot is assigned; else the network flight's mission
// number (the host number).
int32_t QueryNetworkSession();
int32_t GetOwnPlayerSlot();
// 1 with the slot's name copied (64 bytes) when the slot is 0..3 and in use; else 0.
int32_t GetPlayerName(int32_t slot, char* out);
// The slot's name, or null when the slot is not 0..3 or not in use.
const char* PlayerNameOfSlot(int32_t slot);
// The own slot's name, or "" when the own slot is not 0..3.
void GetOwnPlayerName(char* out);
// The own name, a space and the text, as a text line to every player.
void BroadcastTextLine(const char* text);
int32_t ShutdownNetwork();
void CloseNetworkInterface();

// The next waiting message: a session or system message is taken and handled (0); an
// application packet stays waiting and its kind is the result when it shares a bit with `mask`
// (else 0).
int32_t PollNetwork(int32_t mask);
// Takes the next waiting message: 1 for an application packet of a kind in `mask` from the
// player holding its sender slot, its payload copied to `payload` when given (64 bytes of a
// text line, 102 of a player state, 34 of a short record, none of a name request); 0 for
// anything else, which is dropped (session and system messages are handled first).
int32_t ReceivePacket(int32_t mask, uint8_t* payload);
// The sender slot of the packet ReceivePacket last accepted.
int32_t LastPacketSlot();
// True when the last PollNetwork left a message waiting (an application packet, whatever its
// kind): a caller that does not take it drops it, so it cannot hold up the ones behind it.
bool PollLeftMessage();
// Handles the session or system message just received; 1 when it was one this system acts on.
int32_t HandleSessionMessage(int32_t mask);
// Where a session was to be hosted or joined, for the words of a failure: the role, the host's
// address (0 when hosting on every interface), the port, and for a session found full whether
// all four slots were taken (else only those from the one asked for up).
struct NetworkPlace {
  bool hosting = false;
  uint32_t address = 0;
  uint16_t port = 0;
  bool everySlotTaken = false;
};
// What a result code means to the player, in words that say what to do where they can (who could
// not be reached, at which address and port, a session ended by its host, a full session); with
// a place the words name it. The code's name follows last, in brackets, for a report.
std::string NetworkFailureText(int32_t result, const NetworkPlace* place);
// The error box "Network Error" with that text.
void ShowNetworkError(int32_t result, const NetworkPlace* place = nullptr);
// The text the error box shows for a result code.
const char* NetworkErrorName(int32_t result);

// Copies printable text: at most `maxIn` bytes of `in` up to its terminator, control characters
// dropped, into `out` of `outSize` bytes, always terminated.
void CopyPrintableText(char* out, size_t outSize, const char* in, size_t maxIn);

}  // namespace net
