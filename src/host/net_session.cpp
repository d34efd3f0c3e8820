// What both sessions share (the inbox, the checks of Send and Receive) and the in-process
// loopback hub of the tests.
#include "host/net_session.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace host {

namespace {

// Shifting byte by byte keeps the stored order the same on any processor: 0x01020304 is written as
// 04 03 02 01.
void PutLE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

}  // namespace

NetSession::~NetSession() = default;

// Both bounds are checked here, so whatever a transport passes in, a queued message holds 1 to
// 1024 bytes.
void NetSession::Deliver(uint32_t from, uint32_t to, const uint8_t* data, size_t size) {
  if (size == 0 || size > kMaxSessionMessageBytes) return;
  inbox_.push_back(Message{from, to, std::vector<uint8_t>(data, data + size)});
}

// A player message takes 12 bytes: player 2 joining gives 3, 1, 2 as three u32 fields. A lost
// session carries only its type, so 4 bytes go out. The receiver is the own id, not 0.
void NetSession::DeliverSystem(uint32_t type, uint32_t id) {
  uint8_t bytes[12];
  PutLE32(bytes, type);
  PutLE32(bytes + 4, kSessionPlayerType);
  PutLE32(bytes + 8, id);
  Deliver(0, ownId_, bytes, type == kSystemSessionLost ? 4 : sizeof bytes);
}

// Skips 0, the own id and ids already listed, so callers may repeat an id without creating
// duplicates.
void NetSession::AddOther(uint32_t id) {
  if (id != 0 && id != ownId_ && !IsOther(id)) others_.push_back(id);
}

void NetSession::RemoveOther(uint32_t id) {
  others_.erase(std::remove(others_.begin(), others_.end(), id), others_.end());
}

bool NetSession::IsOther(uint32_t id) const {
  return std::find(others_.begin(), others_.end(), id) != others_.end();
}

int32_t NetSession::GetMessageCount(uint32_t player, uint32_t* count) {
  if (count == nullptr) return DPERR_INVALIDPARAM;
  *count = 0;
  if (player != ownId_) return DPERR_INVALIDPLAYER;
  // A closed session is no longer serviced, but messages queued before the closing are still
  // counted and can still be received.
  if (!closed_) Service();
  *count = uint32_t(inbox_.size());
  return 0;
}

int32_t NetSession::Receive(uint32_t* from, uint32_t* to, uint32_t flags, void* buffer,
                            uint32_t* size) {
  if (from == nullptr || to == nullptr || size == nullptr) return DPERR_INVALIDPARAM;
  // kReceiveAll is required and kReceivePeek optional, so only the values 1 and 9 pass.
  if ((flags & ~(kReceiveAll | kReceivePeek)) != 0 || (flags & kReceiveAll) == 0) {
    return DPERR_INVALIDFLAGS;
  }
  if (!closed_) Service();
  if (inbox_.empty()) return DPERR_NOMESSAGE;
  const Message& m = inbox_.front();
  const uint32_t length = uint32_t(m.bytes.size());
  // A null buffer is a way to ask for the length. Nothing is popped, so the caller can retry with
  // a large enough buffer.
  if (buffer == nullptr || *size < length) {
    *size = length;
    return DPERR_BUFFERTOOSMALL;
  }
  std::memcpy(buffer, m.bytes.data(), length);
  *size = length;
  *from = m.from;
  *to = m.to;
  // Pops last, because `m` refers to the front element and its fields must be copied out first.
  if ((flags & kReceivePeek) == 0) inbox_.pop_front();
  return 0;
}

int32_t NetSession::Send(uint32_t from, uint32_t to, uint32_t flags, const void* data,
                         uint32_t size) {
  if (closed_) return DPERR_NOCONNECTION;
  // Before the welcome ownId_ is 0, so a send to all (to = 0) also counts as a send to oneself and
  // is refused.
  if (from != ownId_ || to == ownId_ || (to != 0 && !IsOther(to))) return DPERR_INVALIDPLAYER;
  if (data == nullptr || size == 0) return DPERR_INVALIDPARAM;
  if (size > kMaxSessionMessageBytes) return DPERR_SENDTOOBIG;
  // A message to all with nobody else present succeeds without reaching the transport.
  if (to == 0 && others_.empty()) return 0;
  return Transmit(to, (flags & kSendGuaranteed) != 0, static_cast<const uint8_t*>(data), size)
             ? 0
             : DPERR_GENERIC;
}

int32_t NetSession::SetPlayerName(uint32_t player, const char* shortName, const char* longName) {
  if (player != ownId_) return DPERR_INVALIDPLAYER;
  shortName_ = shortName ? shortName : "";
  longName_ = longName ? longName : "";
  return 0;
}

// This base version ignores the time limit: it services once and returns at once.
void NetSession::Wait(uint32_t) {
  if (!closed_) Service();
}

bool ParseIpv4Address(const char* text, uint32_t* address) {
  if (text == nullptr) return false;
  uint32_t value = 0;
  const char* p = text;
  for (int part = 0; part < 4; ++part) {
    if (*p < '0' || *p > '9') return false;
    uint32_t n = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
      n = n * 10 + uint32_t(*p - '0');
      // Checked at each digit, so `n` can't overflow however long the text is; "256" and "0001"
      // both fail.
      if (++digits > 3 || n > 255) return false;
      ++p;
    }
    value = (value << 8) | n;
    if (part < 3) {
      if (*p != '.') return false;
      ++p;
    }
  }
  if (*p != '\0') return false;
  *address = value;
  return true;
}

bool ResolveIpv4Host(const char* name, uint32_t* address) {
  if (name == nullptr) return false;
  const size_t length = std::strlen(name);
  if (length == 0 || length > 253) return false;
  size_t label = 0;
  // Runs through the terminator so that the last label is checked like the others; a trailing dot
  // leaves an empty label and is refused.
  for (size_t i = 0; i <= length; ++i) {
    const char c = name[i];
    if (c == '.' || c == '\0') {
      if (label == 0 || label > 63) return false;
      label = 0;
      continue;
    }
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    // A hyphen never starts or ends a label.
    const bool hyphen = c == '-' && label > 0 && name[i + 1] != '.' && name[i + 1] != '\0';
    if (!letter && !digit && !hyphen) return false;
    ++label;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) return false;
  bool ok = false;
  // Takes the first IPv4 entry, converted from network order to the same form ParseIpv4Address
  // gives.
  for (const addrinfo* a = found; a != nullptr && !ok; a = a->ai_next) {
    if (a->ai_family != AF_INET || a->ai_addr == nullptr) continue;
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
    *address = ntohl(in->sin_addr.s_addr);
    ok = true;
  }
  freeaddrinfo(found);
  return ok;
}

// ---------------------------------------------------------------------------------------------
// The loopback hub

class LoopbackSession;

struct LoopbackHub::Impl {
  // Raw pointers, not owned: an endpoint must be taken out before it is destroyed.
  std::vector<LoopbackSession*> endpoints;
  std::vector<LoopbackHub::Carried> carried;
  uint32_t nextId = 1;
  uint32_t hostId = 0;
  uint32_t hostNumber = 0;
  void Route(uint32_t from, uint32_t to, const uint8_t* data, uint32_t size);
  void Leave(LoopbackSession* endpoint);
};

class LoopbackSession final : public NetSession {
 public:
  LoopbackSession(std::shared_ptr<LoopbackHub::Impl> hub, uint32_t id, uint32_t hostId,
                  uint32_t hostNumber)
      : hub_(std::move(hub)) {
    ownId_ = id;
    hostId_ = hostId;
    hostNumber_ = hostNumber;
  }
  ~LoopbackSession() override { Close(); }

  // Leaves the hub only once; closed_ also stops a second Leave from the destructor or after
  // HostLost.
  int32_t Close() override {
    if (closed_) return 0;
    closed_ = true;
    hub_->Leave(this);
    return 0;
  }
  int32_t Release() override { return Close(); }

  void Take(uint32_t from, uint32_t to, const uint8_t* data, uint32_t size) {
    if (!closed_) Deliver(from, to, data, size);
  }
  void PlayerCreated(uint32_t id) {
    if (closed_) return;
    AddOther(id);
    DeliverSystem(kSystemPlayerCreated, id);
  }
  void PlayerDestroyed(uint32_t id) {
    if (closed_ || !IsOther(id)) return;
    RemoveOther(id);
    DeliverSystem(kSystemPlayerDestroyed, id);
  }
  // The message is queued before the session ends and stays readable, since Receive still empties
  // the inbox of a closed session.
  void HostLost() {
    if (closed_) return;
    others_.clear();
    DeliverSystem(kSystemSessionLost, 0);
    closed_ = true;
  }
  void Know(uint32_t id) { AddOther(id); }

 protected:
  // Nothing to fetch: Route puts messages straight into the receivers' inboxes.
  void Service() override {}
  bool Transmit(uint32_t to, bool, const uint8_t* data, uint32_t size) override {
    hub_->Route(ownId_, to, data, size);
    return true;
  }

 private:
  std::shared_ptr<LoopbackHub::Impl> hub_;
};

// Records each message once, however many receive it, then hands it over. With players 1, 2 and 3,
// a message from 1 to 0 reaches 2 and 3.
void LoopbackHub::Impl::Route(uint32_t from, uint32_t to, const uint8_t* data, uint32_t size) {
  carried.push_back(LoopbackHub::Carried{from, to, std::vector<uint8_t>(data, data + size)});
  for (LoopbackSession* e : endpoints) {
    if (e->OwnPlayerId() == from) continue;
    if (to == 0 || e->OwnPlayerId() == to) e->Take(from, to, data, size);
  }
}

void LoopbackHub::Impl::Leave(LoopbackSession* endpoint) {
  // Removed first, so the leaver gets no notice of its own leaving.
  endpoints.erase(std::remove(endpoints.begin(), endpoints.end(), endpoint), endpoints.end());
  const uint32_t id = endpoint->OwnPlayerId();
  for (LoopbackSession* e : endpoints) {
    if (id == hostId) {
      e->HostLost();
    } else {
      e->PlayerDestroyed(id);
    }
  }
  // The remaining endpoints are now closed and won't call Leave when destroyed, so their pointers
  // must be dropped here.
  if (id == hostId) endpoints.clear();
}

// The endpoints share the hub's state, so an endpoint that outlives the hub still finds it.
LoopbackHub::LoopbackHub() : impl_(std::make_shared<Impl>()) {}
LoopbackHub::~LoopbackHub() = default;

std::unique_ptr<NetSession> LoopbackHub::Attach(uint32_t hostNumber) {
  const uint32_t id = impl_->nextId++;
  // The first endpoint becomes host and fixes the host number; the argument of later calls is
  // ignored.
  if (impl_->hostId == 0) {
    impl_->hostId = id;
    impl_->hostNumber = hostNumber;
  }
  auto endpoint = std::make_unique<LoopbackSession>(impl_, id, impl_->hostId, impl_->hostNumber);
  // The newcomer learns the present players silently, while each of them gets a system message. It
  // joins the list only afterwards, so it isn't announced to itself.
  for (LoopbackSession* e : impl_->endpoints) {
    endpoint->Know(e->OwnPlayerId());
    e->PlayerCreated(id);
  }
  impl_->endpoints.push_back(endpoint.get());
  return endpoint;
}

const std::vector<LoopbackHub::Carried>& LoopbackHub::CarriedMessages() const {
  return impl_->carried;
}
void LoopbackHub::ClearCarried() { impl_->carried.clear(); }

}  // namespace host
