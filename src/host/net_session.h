// The network session: the object through which the players of a network flight exchange
// messages. One machine hosts (it listens on a UDP port and relays), the others join it; every
// player has a player id given by the host (never 0: id 0 is the session itself, the sender of
// the system messages). Two kinds of message travel: guaranteed ones (send flag 1), delivered
// once and in order on ENet's reliable channel, and application packets (any other flags),
// sent best-effort on the unreliable channel and dropped when they arrive out of order.
//
// Rules of use:
// - Everything runs on the thread that opened the session. Nothing is received behind the
//   game's back: the transport is serviced inside GetMessageCount, Receive, Send and Wait.
// - A message's sender is the player the transport received it from, stamped by the host when
//   it relays; no field of a message can claim another sender. Send refuses any `from` but the
//   own id.
// - Messages longer than kMaxSessionMessageBytes are dropped on arrival, so a waiting message
//   always fits a buffer of that size.
// - System messages (from 0), little-endian u32 fields: {kSystemPlayerCreated, player type 1,
//   id} when a player joins, {kSystemPlayerDestroyed, 1, id} when one leaves, and
//   {kSystemSessionLost} when a joining machine loses its host (the session is over; sends fail
//   from then on).
// - Results are 0 for success or one of the DPERR_ codes below.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace host {

constexpr uint32_t kMaxSessionMessageBytes = 1024;
constexpr uint32_t kSessionPlayerType = 1;

// Types of the system messages.
constexpr uint32_t kSystemPlayerCreated = 3;
constexpr uint32_t kSystemPlayerDestroyed = 5;
constexpr uint32_t kSystemSessionLost = 49;

// Send flags and receive flags.
constexpr uint32_t kSendGuaranteed = 1;
constexpr uint32_t kReceiveAll = 1;
constexpr uint32_t kReceivePeek = 8;

// Result codes, with the values the game's error box knows them by.
constexpr int32_t kDpResultBase = int32_t(0x88770000u);
constexpr int32_t DPERR_ALREADYINITIALIZED = kDpResultBase + 5;
constexpr int32_t DPERR_ACCESSDENIED = kDpResultBase + 10;
constexpr int32_t DPERR_ACTIVEPLAYER = kDpResultBase + 20;
constexpr int32_t DPERR_BUFFERTOOSMALL = kDpResultBase + 30;
constexpr int32_t DPERR_CANTADDPLAYER = kDpResultBase + 40;
constexpr int32_t DPERR_CANTCREATEGROUP = kDpResultBase + 50;
constexpr int32_t DPERR_CANTCREATEPLAYER = kDpResultBase + 60;
constexpr int32_t DPERR_CANTCREATESESSION = kDpResultBase + 70;
constexpr int32_t DPERR_CAPSNOTAVAILABLEYET = kDpResultBase + 80;
constexpr int32_t DPERR_EXCEPTION = kDpResultBase + 90;
constexpr int32_t DPERR_GENERIC = int32_t(0x80004005u);
constexpr int32_t DPERR_INVALIDFLAGS = kDpResultBase + 120;
constexpr int32_t DPERR_INVALIDOBJECT = kDpResultBase + 130;
constexpr int32_t DPERR_INVALIDPARAM = int32_t(0x80070057u);
constexpr int32_t DPERR_INVALIDPLAYER = kDpResultBase + 150;
constexpr int32_t DPERR_NOCAPS = kDpResultBase + 160;
constexpr int32_t DPERR_NOCONNECTION = kDpResultBase + 170;
constexpr int32_t DPERR_NOMEMORY = int32_t(0x8007000Eu);
constexpr int32_t DPERR_NOMESSAGE = kDpResultBase + 190;
constexpr int32_t DPERR_NONAMESERVERFOUND = kDpResultBase + 200;
constexpr int32_t DPERR_NOPLAYERS = kDpResultBase + 210;
constexpr int32_t DPERR_NOSESSIONS = kDpResultBase + 220;
constexpr int32_t DPERR_SENDTOOBIG = kDpResultBase + 230;
constexpr int32_t DPERR_TIMEOUT = kDpResultBase + 240;
constexpr int32_t DPERR_UNAVAILABLE = kDpResultBase + 250;
constexpr int32_t DPERR_UNSUPPORTED = int32_t(0x80004001u);
constexpr int32_t DPERR_BUSY = kDpResultBase + 270;
constexpr int32_t DPERR_USERCANCEL = kDpResultBase + 280;

class NetSession {
 public:
  virtual ~NetSession();

  // The own player id (non-zero), the host's player id and the host number: the number the
  // host opened the session with (the mission it flies), known to the joiners from the welcome.
  uint32_t OwnPlayerId() const { return ownId_; }
  // False while a joining session waits for the host's welcome.
  bool IsJoined() const { return ownId_ != 0; }
  uint32_t HostPlayerId() const { return hostId_; }
  bool IsHost() const { return ownId_ != 0 && ownId_ == hostId_; }
  uint32_t HostNumber() const { return hostNumber_; }
  // The players of the session other than this one, as far as the system messages told.
  const std::vector<uint32_t>& OtherPlayers() const { return others_; }
  // The UDP port a hosted session listens on (0 for the others).
  uint16_t Port() const { return port_; }

  // How many messages wait for `player` (the own id).
  int32_t GetMessageCount(uint32_t player, uint32_t* count);
  // The next waiting message: sender and receiver ids (receiver 0: it was sent to all), its
  // bytes into `buffer` of *size bytes and *size set to its length. flags: kReceiveAll, with
  // kReceivePeek to leave it waiting. DPERR_NOMESSAGE when none waits; DPERR_BUFFERTOOSMALL
  // (with *size the length needed, the message left waiting) when it does not fit.
  int32_t Receive(uint32_t* from, uint32_t* to, uint32_t flags, void* buffer, uint32_t* size);
  // Sends `size` bytes from the own id to one player, or to every other player with to = 0.
  int32_t Send(uint32_t from, uint32_t to, uint32_t flags, const void* data, uint32_t size);
  // The names the session shows for the own player (informational).
  int32_t SetPlayerName(uint32_t player, const char* shortName, const char* longName);
  const std::string& ShortName() const { return shortName_; }
  const std::string& LongName() const { return longName_; }
  // Services the transport for up to `ms` real milliseconds, returning early once a message
  // waits. The lobby waits with it (the game's clock may be virtual; this one never is).
  virtual void Wait(uint32_t ms);
  // Leaves the session (the others see this player destroyed; a host's leaving ends the session
  // for everybody), then frees the transport. Both are safe to call more than once.
  virtual int32_t Close() = 0;
  virtual int32_t Release() = 0;
  // True once the session is over (closed, or the host is lost).
  bool IsClosed() const { return closed_; }

 protected:
  struct Message {
    uint32_t from, to;
    std::vector<uint8_t> bytes;
  };
  // Hands the transport its waiting traffic (which may queue messages).
  virtual void Service() = 0;
  // Sends one message; `to` is 0 or a player id other than the own. False when it can't.
  virtual bool Transmit(uint32_t to, bool guaranteed, const uint8_t* data, uint32_t size) = 0;

  // Queues a message for this player (dropped when too long).
  void Deliver(uint32_t from, uint32_t to, const uint8_t* data, size_t size);
  void DeliverSystem(uint32_t type, uint32_t id);
  void AddOther(uint32_t id);
  void RemoveOther(uint32_t id);
  bool IsOther(uint32_t id) const;

  uint32_t ownId_ = 0;
  uint32_t hostId_ = 0;
  uint32_t hostNumber_ = 0;
  uint16_t port_ = 0;
  bool closed_ = false;
  std::deque<Message> inbox_;
  std::vector<uint32_t> others_;
  std::string shortName_, longName_;
};

// Hosts a session on `port` of the IPv4 address `bindAddress` (0: every interface of this
// machine; port 0: any free port, see Port), with room for `maxJoiners` joining players. Null
// (and *result set) when the port cannot be opened.
std::unique_ptr<NetSession> HostSession(uint32_t bindAddress, uint16_t port, uint32_t hostNumber,
                                        int32_t maxJoiners, int32_t* result);
// Starts joining the session hosted at the IPv4 address and port. The session is joined (it has
// its ids) once the host's welcome has come in, which Wait and the other calls take; it is closed
// when the host turns it away. Null (and *result set) when no connection can be started.
std::unique_ptr<NetSession> JoinSession(uint32_t address, uint16_t port, int32_t* result);
// a.b.c.d as (a << 24) | (b << 16) | (c << 8) | d; false for anything else.
bool ParseIpv4Address(const char* text, uint32_t* address);
constexpr uint32_t kLocalHostAddress = 0x7F000001;
// The IPv4 address of a host name (the system's resolver: the hosts file, then DNS; IPv4
// only, since a session address is four bytes). False when the name is not one (letters,
// digits, '-' and '.', labels of 1..63 characters, at most 253 in all) or nothing answers.
bool ResolveIpv4Host(const char* name, uint32_t* address);

// An in-process session for tests: every endpoint attached to the hub is one player, the first
// one the host. Messages go from endpoint to endpoint at once (application packets too: the hub
// loses nothing), stamped with the sending endpoint's id; attaching and closing endpoints send
// the system messages the real session sends (the host's closing ends the session for all).
class LoopbackHub {
 public:
  LoopbackHub();
  ~LoopbackHub();
  LoopbackHub(const LoopbackHub&) = delete;
  LoopbackHub& operator=(const LoopbackHub&) = delete;

  // A new player: ids 1, 2, ... in attach order (never reused); it knows the players already
  // there, and they hear of it. Endpoints may outlive the hub.
  std::unique_ptr<NetSession> Attach(uint32_t hostNumber = 0);
  // Every message the hub carried, in order (sender id, receiver id, bytes), for tests to look at.
  struct Carried {
    uint32_t from, to;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Carried>& CarriedMessages() const;
  void ClearCarried();

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace host
