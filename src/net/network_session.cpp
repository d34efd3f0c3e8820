/*
 * Runs one session at a time and sorts its incoming messages: session traffic changes the player
 * table, while application packets go to the caller. BeginNetworkSession resets the shared state;
 * a host then seats itself, while a joiner sends a request and has no slot until HandleAssignment
 * seats it. PollNetwork and ReceivePacket both read into gReceiveBuffer and set gReceivedFrom and
 * gReceivedSize before calling HandleSessionMessage, because the handlers read those globals
 * instead of taking parameters. CloseNetworkInterface returns the session pointer, ids, own slot
 * and table to their empty values.
 */
#include "net/network_session.h"

#include <cstdio>
#include <cstring>

#include "host/message_box.h"
#include "net/network_player.h"
#include "platform/screen_manager.h"

namespace net {

host::NetSession* gNetworkSession = nullptr;
uint32_t gOwnPlayerId = 0;
uint32_t gHostNumber = 0;
int16_t gOwnSlot = -1;
PlayerSlot gPlayerTable[kNetworkSlots] = {};

namespace {

constexpr uint32_t kGuaranteed = host::kSendGuaranteed;
constexpr uint32_t kReceive = host::kReceiveAll;
// Peeking reads a message without taking it off the queue, so PollNetwork can look at an
// application packet and still leave it for ReceivePacket.
constexpr uint32_t kPeek = host::kReceiveAll | host::kReceivePeek;
// The system messages the session's own sender (id 0) sends.
constexpr uint32_t kSystemTypes[] = {3, 5, 7, 33, 49, 257, 258, 259};

// Owns the session object; gNetworkSession is a plain pointer to the same object, so the two must
// be set and cleared together.
std::unique_ptr<host::NetSession> gOwnedSession;
// Kept apart from the table because a joiner gets its slot only later, when TakeOwnSlot copies
// this name into the entry.
char gOwnCallsign[kPlayerNameBytes] = {};
// The peek and the real receive both write here, so the contents last only until the next receive.
uint8_t gReceiveBuffer[kReceiveBufferBytes];
uint32_t gReceivedSize = 0;
uint32_t gReceivedFrom = 0;
int32_t gLastPacketSlot = -1;
bool gPollLeftMessage = false;

// The 64-bit parameter holds a negative own slot as well as any unsigned 32-bit slot from a
// message without wrapping: -1 fails the first test and 4294967295 the second.
bool ValidSlot(int64_t slot) { return slot >= 0 && slot < kNetworkSlots; }

// `except` leaves one slot out of the search, so a caller can ask whether a player holds another
// one; a negative value leaves out none.
int32_t SlotOfPlayer(uint32_t id, int32_t except) {
  for (int32_t s = 0; s < kNetworkSlots; ++s) {
    if (s != except && gPlayerTable[s].inUse && gPlayerTable[s].playerId == id) return s;
  }
  return -1;
}

void ClearTable() {
  for (PlayerSlot& p : gPlayerTable) p = PlayerSlot{};
}

// The entry is emptied first, so the slot already reads as not in use while its aircraft is being
// removed.
void FreeSlot(int32_t slot) {
  gPlayerTable[slot] = PlayerSlot{};
  ForgetNetworkPlayer(slot);
}

// Needs gNetworkSession, gOwnPlayerId and gOwnCallsign set beforehand. It overwrites the entry's
// id and name whoever was there, and gives the session the slot digit as short name and the
// callsign as long name.
void TakeOwnSlot(int32_t slot) {
  gOwnSlot = int16_t(slot);
  PlayerSlot& own = gPlayerTable[slot];
  own.inUse = 1;
  own.playerId = gOwnPlayerId;
  CopyPrintableText(own.name, sizeof own.name, gOwnCallsign, kAnnouncedNameLength);
  char shortName[8];
  std::snprintf(shortName, sizeof shortName, "%d", int(slot));
  gNetworkSession->SetPlayerName(gOwnPlayerId, shortName, own.name);
}

int32_t SendGuaranteed(uint32_t to, const std::vector<uint8_t>& bytes) {
  return gNetworkSession->Send(gOwnPlayerId, to, kGuaranteed, bytes.data(), uint32_t(bytes.size()));
}

// {151, own slot, own id, name}: to one player, or to all (0).
int32_t Announce(uint32_t to) {
  // Reads the own table entry by gOwnSlot, so the own slot must be valid: HandleAssignment calls
  // this after TakeOwnSlot, and the system message handler checks the slot first.
  return SendGuaranteed(to, AnnouncementBytes(uint32_t(gOwnSlot), gOwnPlayerId,
                                              gPlayerTable[gOwnSlot].name));
}

// Session messages of players are told from application packets by their size: a packet is
// always 104 bytes, a session message 12 to 32; the system's come from id 0.
bool IsSessionMessage(uint32_t from, const uint8_t* data, uint32_t size) {
  if (from == 0) return true;
  if (size == kNetworkPacketBytes) return false;
  const uint32_t type = SessionMessageType(data, size);
  // A player's message of another size and type counts as no session message: PollNetwork leaves
  // it waiting with kind 0, and a ReceivePacket call has to take it off the queue.
  return type == kSlotAssignment || type == kJoinRequest || type == kAnnouncement;
}

bool IsSystemType(uint32_t type) {
  for (uint32_t t : kSystemTypes) {
    if (t == type) return true;
  }
  return false;
}

int32_t HandleAssignment() {
  SlotAssignment m;
  // Taken once: from the host, for a slot 0..3, while the player has none.
  if (gNetworkSession->IsHost() || gReceivedFrom != gNetworkSession->HostPlayerId() ||
      gOwnSlot >= 0 || !DecodeSlotAssignment(gReceiveBuffer, gReceivedSize, &m) ||
      !ValidSlot(m.slot)) {
    return 0;
  }
  // The remainder keeps the number within 0 to 99, so 1234 is stored as 34.
  gHostNumber = m.hostNumber % 100;
  // The host's word places us; a name heard for that slot before gives way.
  TakeOwnSlot(int32_t(m.slot));
  // Must follow TakeOwnSlot, which fills in the name sent here. If sending fails the slot is still
  // kept, so the result stays 1.
  const int32_t result = Announce(0);
  if (result != 0) ShowNetworkError(result);
  return 1;
}

// Reserves a slot for the requester and answers with its number. The search goes upward from the
// wanted slot and does not wrap: with 2 wanted and taken it tries 3, and with 3 wanted and taken
// it sends no answer even if 0 is free.
int32_t HandleJoinRequest() {
  JoinRequest m;
  if (!gNetworkSession->IsHost() || !DecodeJoinRequest(gReceiveBuffer, gReceivedSize, &m)) return 0;
  const uint32_t requester = gReceivedFrom;
  // A player that asks again gets the slot it already holds, so repeated requests cannot use up
  // the table.
  int32_t slot = SlotOfPlayer(requester, gOwnSlot);
  if (slot < 0) {
    if (!ValidSlot(m.wantedSlot)) return 0;
    for (int32_t s = int32_t(m.wantedSlot); s < kNetworkSlots && slot < 0; ++s) {
      if (!gPlayerTable[s].inUse) slot = s;
    }
    if (slot < 0) return 0;
    gPlayerTable[slot] = PlayerSlot{};
  }
  // Reserving the slot under the requester's id is what lets HandleAnnouncement accept that player
  // on the host; for a new player the name stays empty until then.
  gPlayerTable[slot].inUse = 1;
  gPlayerTable[slot].playerId = requester;
  SendGuaranteed(requester, SlotAssignmentBytes(SlotAssignment{uint32_t(slot), gHostNumber % 100, 1}));
  return 1;
}

int32_t HandleAnnouncement() {
  Announcement m;
  if (!DecodeAnnouncement(gReceiveBuffer, gReceivedSize, &m)) return 0;
  const uint32_t sender = gReceivedFrom;
  if (m.playerId != sender || !ValidSlot(m.slot) || int32_t(m.slot) == gOwnSlot) return 0;
  const int32_t slot = int32_t(m.slot);
  PlayerSlot& entry = gPlayerTable[slot];
  // The holder may announce again, which only refreshes its name. On a joiner a free slot goes to
  // the first valid announcer, since only the host knows the reservations.
  const bool holdsIt = entry.inUse && entry.playerId == sender;
  // Nobody takes a slot another player holds, or a second one; the host, who gave out the
  // slots, hears only from the player it gave this one to.
  if ((entry.inUse && !holdsIt) || SlotOfPlayer(sender, slot) >= 0) return 0;
  if (gNetworkSession->IsHost() && !holdsIt) return 0;
  entry.inUse = 1;
  entry.playerId = sender;
  CopyPrintableText(entry.name, sizeof entry.name, m.name, kAnnouncedNameLength);
  return 1;
}

// The player id sits in bytes 8 to 11, lowest byte first: 05 01 00 00 gives 261. Building it byte
// by byte needs no alignment, and a message under 12 bytes gives 0.
uint32_t SystemMessageId() {
  return gReceivedSize >= 12 ? uint32_t(gReceiveBuffer[8]) | uint32_t(gReceiveBuffer[9]) << 8 |
                                   uint32_t(gReceiveBuffer[10]) << 16 |
                                   uint32_t(gReceiveBuffer[11]) << 24
                             : 0;
}

int32_t HandleSystemMessage(uint32_t type) {
  switch (type) {
    case host::kSystemPlayerCreated: {
      // A newcomer hears who is here already: every player with a slot announces itself to it.
      const uint32_t id = SystemMessageId();
      if (id != 0 && id != gOwnPlayerId && ValidSlot(gOwnSlot)) Announce(id);
      return 1;
    }
    case host::kSystemPlayerDestroyed: {
      // Leaving out the own slot means a message naming this player cannot free its own seat.
      const int32_t slot = SlotOfPlayer(SystemMessageId(), gOwnSlot);
      if (slot >= 0) FreeSlot(slot);
      return 1;
    }
    case host::kSystemSessionLost:
      // The host is gone and the session with it: the flight goes on alone.
      for (int32_t s = 0; s < kNetworkSlots; ++s) {
        // The own slot and gNetworkSession stay as they are until CloseNetworkInterface, so only
        // the other players disappear.
        if (s != gOwnSlot && gPlayerTable[s].inUse) FreeSlot(s);
      }
      ShowNetworkError(host::DPERR_NOCONNECTION);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

void CopyPrintableText(char* out, size_t outSize, const char* in, size_t maxIn) {
  if (out == nullptr || outSize == 0) return;
  size_t n = 0;
  // `maxIn` counts bytes read, dropped ones included: with a limit of 4, "A", a tab and "BCD" give
  // "ABC". The test on n + 1 keeps room for the terminator, and a null `in` gives an empty string.
  for (size_t i = 0; in != nullptr && i < maxIn && in[i] != '\0' && n + 1 < outSize; ++i) {
    // Unsigned, because where char is signed a byte above 0x7F would be negative and be dropped as
    // a control character.
    const uint8_t c = uint8_t(in[i]);
    if (c < 0x20 || c == 0x7F) continue;
    out[n++] = char(c);
  }
  out[n] = '\0';
}

void BeginNetworkSession(std::unique_ptr<host::NetSession> session, const char* callsign,
                         int32_t wantedSlot) {
  // Ends any earlier session first, so passing a null session works as a plain close.
  CloseNetworkInterface();
  if (!session) return;
  gOwnedSession = std::move(session);
  gNetworkSession = gOwnedSession.get();
  gOwnPlayerId = gNetworkSession->OwnPlayerId();
  gHostNumber = 0;
  gOwnSlot = -1;
  ClearTable();
  // Must come before TakeOwnSlot, which a host calls just below and a joiner reaches only when its
  // assignment arrives.
  CopyPrintableText(gOwnCallsign, sizeof gOwnCallsign, callsign, kAnnouncedNameLength);
  if (!ValidSlot(wantedSlot)) wantedSlot = 0;
  if (gNetworkSession->IsHost()) {
    gHostNumber = gNetworkSession->HostNumber();
    TakeOwnSlot(wantedSlot);
    return;
  }
  // The joiner returns with gOwnSlot still -1; the answer is picked up by a later PollNetwork or
  // ReceivePacket. A failed send is shown, but the session stays open.
  const int32_t result = SendGuaranteed(gNetworkSession->HostPlayerId(),
                                        JoinRequestBytes(JoinRequest{uint32_t(wantedSlot), gOwnPlayerId}));
  if (result != 0) ShowNetworkError(result);
}

// On the host a slot counts from the join request on, before its player has announced a name.
int32_t CountPlayersInUse() {
  int32_t n = 0;
  for (const PlayerSlot& p : gPlayerTable) n += p.inUse ? 1 : 0;
  return n;
}

int32_t QueryNetworkSession() {
  if (gNetworkSession == nullptr || !ValidSlot(gOwnSlot)) return 0;
  // A host number of 0 looks the same to the caller as having no session.
  return int32_t(gHostNumber);
}

int32_t GetOwnPlayerSlot() { return gOwnSlot; }

int32_t GetPlayerName(int32_t slot, char* out) {
  if (!ValidSlot(slot) || !gPlayerTable[slot].inUse) return 0;
  // Copies the whole field, so `out` must hold 64 bytes whatever the name's length; a null `out`
  // only asks whether the slot is in use.
  if (out) std::memcpy(out, gPlayerTable[slot].name, kPlayerNameBytes);
  return 1;
}

// The pointer leads into the table itself, so its text changes when the slot is freed, renamed or
// cleared; copy it to keep it.
const char* PlayerNameOfSlot(int32_t slot) {
  return ValidSlot(slot) && gPlayerTable[slot].inUse ? gPlayerTable[slot].name : nullptr;
}

void GetOwnPlayerName(char* out) {
  if (out == nullptr) return;
  if (ValidSlot(gOwnSlot)) {
    std::memcpy(out, gPlayerTable[gOwnSlot].name, kPlayerNameBytes);
  } else {
    out[0] = '\0';
  }
}

void BroadcastTextLine(const char* text) {
  char name[kPlayerNameBytes];
  GetOwnPlayerName(name);
  char line[kPacketPayloadBytes];
  // The line is cut to fit one packet payload. Without an own slot the name is empty and the line
  // begins with the space.
  std::snprintf(line, sizeof line, "%s %s", name, text ? text : "");
  SendTextLine(4, line);
}

int32_t ShutdownNetwork() {
  CloseNetworkInterface();
  return 0;
}

void CloseNetworkInterface() {
  if (gNetworkSession != nullptr) {
    // Close comes before Release, and both before the object is destroyed below. An error is shown
    // but does not stop the teardown.
    int32_t result = gNetworkSession->Close();
    if (result != 0) ShowNetworkError(result);
    result = gNetworkSession->Release();
    if (result != 0) ShowNetworkError(result);
  }
  gOwnedSession.reset();
  gNetworkSession = nullptr;
  gOwnPlayerId = 0;
  gHostNumber = 0;
  gOwnSlot = -1;
  // Empties the table directly instead of through FreeSlot, so ForgetNetworkPlayer is not called
  // for the other slots here.
  ClearTable();
}

// Deals with at most one message per call. A result of 0 can mean an empty queue, a handled
// session message or a packet outside the mask; PollLeftMessage tells the last case from the
// others.
int32_t PollNetwork(int32_t mask) {
  gPollLeftMessage = false;
  if (gNetworkSession == nullptr) return 0;
  uint32_t count = 0;
  if (gNetworkSession->GetMessageCount(gOwnPlayerId, &count) != 0 || count == 0) return 0;
  uint32_t from = 0, to = 0, size = kReceiveBufferBytes;
  if (gNetworkSession->Receive(&from, &to, kPeek, gReceiveBuffer, &size) != 0) return 0;
  if (IsSessionMessage(from, gReceiveBuffer, size)) {
    // Receive takes the buffer's capacity in `size` and returns the message's length there, so the
    // peek's result must be replaced before the second call, which takes the message off the
    // queue.
    size = kReceiveBufferBytes;
    const int32_t result = gNetworkSession->Receive(&from, &to, kReceive, gReceiveBuffer, &size);
    if (result != 0) {
      ShowNetworkError(result);
      return 0;
    }
    gReceivedFrom = from;
    gReceivedSize = size;
    HandleSessionMessage(mask);
    return 0;
  }
  gPollLeftMessage = true;
  // Only a message of packet size has a kind in its first byte. Anything else gets kind 0, which
  // matches no mask, though PollLeftMessage still reports it.
  const int32_t kind = size == kNetworkPacketBytes ? int32_t(int8_t(gReceiveBuffer[0])) : 0;
  return (kind & mask) != 0 ? kind : 0;
}

bool PollLeftMessage() { return gPollLeftMessage; }

int32_t ReceivePacket(int32_t mask, uint8_t* payload) {
  // Reset first and set again only after all checks pass, so LastPacketSlot gives -1 after a call
  // that accepted nothing.
  gLastPacketSlot = -1;
  if (gNetworkSession == nullptr) return 0;
  uint32_t count = 0;
  if (gNetworkSession->GetMessageCount(gOwnPlayerId, &count) != 0 || count == 0) return 0;
  uint32_t from = 0, to = 0, size = kReceiveBufferBytes;
  // The message is off the queue from here on, so every refusal below drops it for good.
  if (gNetworkSession->Receive(&from, &to, kReceive, gReceiveBuffer, &size) != 0) return 0;
  gReceivedFrom = from;
  gReceivedSize = size;
  if (IsSessionMessage(from, gReceiveBuffer, size)) {
    HandleSessionMessage(mask);
    return 0;
  }
  NetworkPacket packet;
  if (!DecodeNetworkPacket(gReceiveBuffer, size, &packet)) return 0;
  const uint8_t kind = packet.kind;
  const bool known = kind == kPacketTextLine || kind == kPacketNameRequest ||
                     kind == kPacketPlayerState || kind == kPacketShortRecord;
  if (!known || (kind & mask) == 0) return 0;
  // A packet speaks for the slot of the player it came from, and no other.
  const int32_t slot = packet.senderSlot;
  if (!ValidSlot(slot) || slot == gOwnSlot || !gPlayerTable[slot].inUse ||
      gPlayerTable[slot].playerId != from) {
    return 0;
  }
  gLastPacketSlot = slot;
  if (payload != nullptr) {
    // The number of bytes written depends on the kind, so `payload` must be large enough for the
    // largest kind that `mask` lets through.
    switch (kind) {
      case kPacketTextLine: std::memcpy(payload, packet.payload, kTextLineBytes); break;
      case kPacketPlayerState: std::memcpy(payload, packet.payload, kPlayerStateBytes); break;
      case kPacketShortRecord: std::memcpy(payload, packet.payload, kShortRecordBytes); break;
      default: break;
    }
  }
  return 1;
}

int32_t LastPacketSlot() { return gLastPacketSlot; }

int32_t HandleSessionMessage(int32_t mask) {
  // A mask of 0 ignores the message although the caller has already taken it off the queue; any
  // other value has no further effect here.
  if (mask == 0 || gNetworkSession == nullptr) return 0;
  // The sender id, not the type, chooses between system and player handling, so a player cannot
  // have its message handled as a system one.
  if (gReceivedFrom == 0) {
    const uint32_t type = SessionMessageType(gReceiveBuffer, gReceivedSize);
    return IsSystemType(type) ? HandleSystemMessage(type) : 0;
  }
  switch (SessionMessageType(gReceiveBuffer, gReceivedSize)) {
    case kSlotAssignment: return HandleAssignment();
    case kJoinRequest: return HandleJoinRequest();
    case kAnnouncement: return HandleAnnouncement();
    default: return 0;
  }
}

const char* NetworkErrorName(int32_t result) {
  struct Name {
    int32_t code;
    const char* name;
  };
  static const Name kNames[] = {
      {host::DPERR_NOMEMORY, "DPERR_NOMEMORY"},
      {host::DPERR_GENERIC, "DPERR_GENERIC"},
      {host::DPERR_UNSUPPORTED, "DPERR_UNSUPPORTED"},
      {host::DPERR_INVALIDPARAM, "DPERR_INVALIDPARAM"},
      {host::DPERR_ACTIVEPLAYER, "DPERR_ACTIVEPLAYER"},
      {host::DPERR_ACCESSDENIED, "DPERR_ACCESSDENIED"},
      {host::DPERR_ALREADYINITIALIZED, "DPERR_ALREADYINITIALIZED"},
      {host::DPERR_BUFFERTOOSMALL, "DPERR_BUFFERTOOSMALL"},
      {host::DPERR_CANTADDPLAYER, "DPERR_CANTADDPLAYER"},
      {host::DPERR_CANTCREATEGROUP, "DPERR_CANTCREATEGROUP"},
      {host::DPERR_CANTCREATEPLAYER, "DPERR_CANTCREATEPLAYER"},
      {host::DPERR_CANTCREATESESSION, "DPERR_CANTCREATESESSION"},
      {host::DPERR_CAPSNOTAVAILABLEYET, "DPERR_CAPSNOTAVAILABLEYET"},
      {host::DPERR_EXCEPTION, "DPERR_EXCEPTION"},
      {host::DPERR_INVALIDFLAGS, "DPERR_INVALIDFLAGS"},
      {host::DPERR_INVALIDOBJECT, "DPERR_INVALIDOBJECT"},
      {host::DPERR_INVALIDPLAYER, "DPERR_INVALIDPLAYER"},
      {host::DPERR_NOCAPS, "DPERR_NOCAPS"},
      {host::DPERR_NOCONNECTION, "DPERR_NOCONNECTION"},
      {host::DPERR_NOMESSAGE, "DPERR_NOMESSAGE"},
      {host::DPERR_NONAMESERVERFOUND, "DPERR_NONAMESERVERFOUND"},
      {host::DPERR_NOPLAYERS, "DPERR_NOPLAYERS"},
      {host::DPERR_NOSESSIONS, "DPERR_NOSESSIONS"},
      {host::DPERR_SENDTOOBIG, "DPERR_SENDTOOBIG"},
      {host::DPERR_TIMEOUT, "DPERR_TIMEOUT"},
      {host::DPERR_UNAVAILABLE, "DPERR_UNAVAILABLE"},
      {host::DPERR_BUSY, "DPERR_BUSY"},
      {host::DPERR_USERCANCEL, "DPERR_USERCANCEL"},
  };
  // The names are string literals, so the returned pointer stays valid and must not be freed.
  for (const Name& n : kNames) {
    if (n.code == result) return n.name;
  }
  return "Unknown Error";
}

std::string NetworkFailureText(int32_t result, const NetworkPlace* place) {
  // These words stand in for whatever the place leaves out, so each sentence below reads whole
  // even with a null place.
  char where[64] = "the host";
  char port[24] = "the session's port";
  if (place != nullptr) {
    // The first octet is in the highest byte: 0x7F000001 is written as 127.0.0.1.
    const uint32_t a = place->address;
    if (a != 0) {
      std::snprintf(where, sizeof where, "%u.%u.%u.%u", unsigned(a >> 24), unsigned(a >> 16 & 0xFF),
                    unsigned(a >> 8 & 0xFF), unsigned(a & 0xFF));
    }
    if (place->port != 0) std::snprintf(port, sizeof port, "UDP port %u", unsigned(place->port));
  }
  // Without a place the words for a missing setting are those for a joiner.
  const bool hosting = place != nullptr && place->hosting;
  char text[512];
  switch (result) {
    case host::DPERR_CANTCREATESESSION:
      std::snprintf(text, sizeof text,
                    "This machine could not host a session on %s: another program is using it. "
                    "Choose another port on the network card (SETTINGS, NETWORK).", port);
      break;
    case host::DPERR_INVALIDPARAM:
      std::snprintf(text, sizeof text, "%s",
                    hosting ? "No port is set to host on. Choose one on the network card "
                              "(SETTINGS, NETWORK)."
                            : "No host address is set. Type the host's address on the network "
                              "card (SETTINGS, NETWORK), then JOIN again.");
      break;
    case host::DPERR_NOSESSIONS:
      std::snprintf(text, sizeof text,
                    "No session answered at %s, %s. Has the host pressed HOST and is it waiting "
                    "in its lobby? Are the address and the port the host's? A firewall on either "
                    "machine must let %s through.", where, port, port);
      break;
    case host::DPERR_CANTADDPLAYER:
      // Without a place this falls to the second wording, which advises asking for a lower slot.
      if (place != nullptr && place->everySlotTaken) {
        std::snprintf(text, sizeof text,
                      "The session at %s, %s is full: all four slots are taken. Wait for a player "
                      "to leave it, or play in another session.", where, port);
      } else {
        std::snprintf(text, sizeof text,
                      "The session at %s, %s is full from the slot asked for up: those slots are "
                      "all taken. Ask for a lower slot on the network card (SETTINGS, NETWORK).",
                      where, port);
      }
      break;
    case host::DPERR_CANTCREATEPLAYER:
      std::snprintf(text, sizeof text, "This machine could not open a connection to %s, %s.",
                    where, port);
      break;
    case host::DPERR_NOCONNECTION:
      std::snprintf(text, sizeof text, "%s",
                    "The host ended the session, or can no longer be reached. Any flight goes on "
                    "without the other players.");
      break;
    case host::DPERR_TIMEOUT:
      std::snprintf(text, sizeof text, "%s", "The other players did not all arrive in time.");
      break;
    case host::DPERR_UNAVAILABLE:
      std::snprintf(text, sizeof text, "%s", "The network could not be started on this machine.");
      break;
    default:
      std::snprintf(text, sizeof text, "%s", "The network session failed.");
      break;
  }
  return std::string(text) + "\n\n(" + NetworkErrorName(result) + ")";
}

void ShowNetworkError(int32_t result, const NetworkPlace* place) {
  // The temporary string lives until this statement ends, so its c_str pointer stays valid for as
  // long as the box is open.
  host::ShowMessageBox("Network Error", NetworkFailureText(result, place).c_str());
  // The box held the program while it was open: the shell's idle time starts when it closes.
  ResetAttractLoop();
}

}  // namespace net
