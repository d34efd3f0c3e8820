// The session over ENet. The host listens and is the hub of a star: every joiner has one
// connection, to the host, which gives it its player id in a welcome and relays its messages to
// the others with the sender stamped from the connection they came on. Channel 0 is reliable and
// ordered (guaranteed messages), channel 1 unreliable and sequenced (application packets).
//
// Wire records (little-endian):
//   joiner -> host  {u8 0, u32 to, bytes}
//   host -> joiner  {u8 0, u32 from, u32 to, bytes}          (from 0: a system message)
//                   {u8 1, u32 tag, u32 you, u32 host, u32 host number, u32 n, n x u32 ids}
// Anything else, or anything too long, is dropped.
#include <enet/enet.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "host/net_session.h"

namespace host {

namespace {

// Carried in the connect request and the welcome: a joiner of another protocol is turned away.
constexpr uint32_t kProtocolTag = 0x56534B01;  // "VSK" and the protocol's version 1
constexpr uint8_t kRecordMessage = 0;
constexpr uint8_t kRecordWelcome = 1;
constexpr size_t kChannels = 2;
constexpr uint8_t kReliableChannel = 0;
constexpr uint8_t kUnreliableChannel = 1;
// A peer silent this long is gone (ENet's timeout limits, milliseconds).
constexpr uint32_t kPeerTimeoutMinimum = 3000;
constexpr uint32_t kPeerTimeoutMaximum = 6000;
constexpr uint32_t kCloseWaitMs = 300;

int gEnetUsers = 0;

bool EnetUp() {
  if (gEnetUsers == 0 && enet_initialize() != 0) return false;
  ++gEnetUsers;
  return true;
}
void EnetDown() {
  if (gEnetUsers > 0 && --gEnetUsers == 0) enet_deinitialize();
}

void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(uint8_t(v >> (8 * i)));
}
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t PeerId(const ENetPeer* peer) { return uint32_t(reinterpret_cast<uintptr_t>(peer->data)); }

using Clock = std::chrono::steady_clock;
uint32_t MsSince(Clock::time_point start) {
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

class EnetSession final : public NetSession {
 public:
  EnetSession(ENetHost* host, bool hosting) : host_(host), hosting_(hosting) {}
  ~EnetSession() override {
    Close();
    Release();
  }

  // Host side: ready at once. Joiner side: connects and waits for the welcome.
  void BeginHosting(uint32_t hostNumber) {
    ownId_ = hostId_ = 1;
    hostNumber_ = hostNumber;
    port_ = host_->address.port;
  }
  bool Connect(const ENetAddress& address) {
    server_ = enet_host_connect(host_, &address, kChannels, kProtocolTag);
    if (server_ == nullptr) return false;
    enet_peer_timeout(server_, 0, kPeerTimeoutMinimum, kPeerTimeoutMaximum);
    enet_host_flush(host_);
    return true;
  }

  void Wait(uint32_t ms) override {
    if (closed_ || host_ == nullptr) return;
    Service();
    if (!inbox_.empty() || ms == 0) return;
    ENetEvent event;
    if (enet_host_service(host_, &event, ms) > 0) Handle(event);
    Service();
  }

  int32_t Close() override {
    if (closed_ || host_ == nullptr) {
      closed_ = true;
      return 0;
    }
    closed_ = true;
    int open = 0;
    for (size_t i = 0; i < host_->peerCount; ++i) {
      ENetPeer* peer = &host_->peers[i];
      if (peer->state == ENET_PEER_STATE_CONNECTED) {
        enet_peer_disconnect(peer, 0);
        ++open;
      }
    }
    // Lets the others hear of the leaving now rather than at their timeout.
    const auto start = Clock::now();
    while (open > 0 && MsSince(start) < kCloseWaitMs) {
      ENetEvent event;
      const int got = enet_host_service(host_, &event, kCloseWaitMs - MsSince(start));
      if (got <= 0) break;
      if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
      if (event.type == ENET_EVENT_TYPE_DISCONNECT) --open;
    }
    return 0;
  }

  int32_t Release() override {
    if (host_ != nullptr) {
      enet_host_destroy(host_);
      host_ = nullptr;
      server_ = nullptr;
      EnetDown();
    }
    closed_ = true;
    return 0;
  }

 protected:
  void Service() override {
    if (host_ == nullptr) return;
    ENetEvent event;
    while (!closed_ && enet_host_service(host_, &event, 0) > 0) Handle(event);
  }

  bool Transmit(uint32_t to, bool guaranteed, const uint8_t* data, uint32_t size) override {
    if (host_ == nullptr) return false;
    const uint8_t channel = guaranteed ? kReliableChannel : kUnreliableChannel;
    bool sent;
    if (hosting_) {
      sent = Relay(ownId_, to, channel, data, size, nullptr);
    } else {
      std::vector<uint8_t> record{kRecordMessage};
      Put32(&record, to);
      record.insert(record.end(), data, data + size);
      sent = SendTo(server_, channel, record);
    }
    enet_host_flush(host_);
    return sent;
  }

 private:
  bool SendTo(ENetPeer* peer, uint8_t channel, const std::vector<uint8_t>& record) {
    if (peer == nullptr || peer->state != ENET_PEER_STATE_CONNECTED) return false;
    const uint32_t flags = channel == kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0;
    ENetPacket* packet = enet_packet_create(record.data(), record.size(), flags);
    if (packet == nullptr) return false;
    if (enet_peer_send(peer, channel, packet) != 0) {
      enet_packet_destroy(packet);
      return false;
    }
    return true;
  }

  ENetPeer* PeerOf(uint32_t id) {
    for (size_t i = 0; i < host_->peerCount; ++i) {
      ENetPeer* peer = &host_->peers[i];
      if (peer->state == ENET_PEER_STATE_CONNECTED && PeerId(peer) == id) return peer;
    }
    return nullptr;
  }

  // Host: a message from `from` (the host itself or a joiner) to `to` (0 all): delivered here
  // when it is for the host, and forwarded to every joiner it is for except its sender.
  bool Relay(uint32_t from, uint32_t to, uint8_t channel, const uint8_t* data, uint32_t size,
             ENetPeer* source) {
    if (from != ownId_ && (to == 0 || to == ownId_)) Deliver(from, to, data, size);
    if (to == ownId_) return true;
    std::vector<uint8_t> record{kRecordMessage};
    Put32(&record, from);
    Put32(&record, to);
    record.insert(record.end(), data, data + size);
    bool sent = to == 0;  // a message to all is sent even when some joiner can't take it
    for (size_t i = 0; i < host_->peerCount; ++i) {
      ENetPeer* peer = &host_->peers[i];
      if (peer == source || peer->state != ENET_PEER_STATE_CONNECTED || PeerId(peer) == 0) {
        continue;
      }
      if (to == 0) {
        SendTo(peer, channel, record);
      } else if (PeerId(peer) == to) {
        sent = SendTo(peer, channel, record);
      }
    }
    return sent;
  }

  void SystemToJoiners(uint32_t type, uint32_t id, ENetPeer* except) {
    uint8_t bytes[12];
    for (int i = 0; i < 4; ++i) {
      bytes[i] = uint8_t(type >> (8 * i));
      bytes[4 + i] = uint8_t(kSessionPlayerType >> (8 * i));
      bytes[8 + i] = uint8_t(id >> (8 * i));
    }
    std::vector<uint8_t> record{kRecordMessage};
    Put32(&record, 0);
    Put32(&record, 0);
    record.insert(record.end(), bytes, bytes + sizeof bytes);
    for (size_t i = 0; i < host_->peerCount; ++i) {
      ENetPeer* peer = &host_->peers[i];
      if (peer != except && peer->state == ENET_PEER_STATE_CONNECTED && PeerId(peer) != 0) {
        SendTo(peer, kReliableChannel, record);
      }
    }
  }

  void Handle(ENetEvent& event) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        if (hosting_) Joined(event.peer, event.data);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        if (hosting_) {
          Left(event.peer);
        } else if (event.peer == server_) {
          server_ = nullptr;
          // Turned away before the welcome, or the host is gone.
          if (ownId_ != 0) {
            others_.clear();
            DeliverSystem(kSystemSessionLost, 0);
          }
          closed_ = true;
        }
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        if (hosting_) {
          FromJoiner(event.peer, event.channelID, event.packet->data, event.packet->dataLength);
        } else if (event.peer == server_) {
          FromHost(event.packet->data, event.packet->dataLength);
        }
        enet_packet_destroy(event.packet);
        break;
      default:
        break;
    }
  }

  void Joined(ENetPeer* peer, uint32_t tag) {
    if (tag != kProtocolTag || closed_) {
      enet_peer_disconnect_now(peer, 0);
      return;
    }
    const uint32_t id = nextJoinerId_++;
    peer->data = reinterpret_cast<void*>(uintptr_t(id));
    enet_peer_timeout(peer, 0, kPeerTimeoutMinimum, kPeerTimeoutMaximum);
    std::vector<uint8_t> welcome{kRecordWelcome};
    Put32(&welcome, kProtocolTag);
    Put32(&welcome, id);
    Put32(&welcome, ownId_);
    Put32(&welcome, hostNumber_);
    std::vector<uint32_t> known = others_;
    known.push_back(ownId_);
    Put32(&welcome, uint32_t(known.size()));
    for (uint32_t other : known) Put32(&welcome, other);
    SendTo(peer, kReliableChannel, welcome);
    SystemToJoiners(kSystemPlayerCreated, id, peer);
    AddOther(id);
    DeliverSystem(kSystemPlayerCreated, id);
    enet_host_flush(host_);
  }

  void Left(ENetPeer* peer) {
    const uint32_t id = PeerId(peer);
    peer->data = nullptr;
    if (id == 0 || !IsOther(id)) return;
    RemoveOther(id);
    DeliverSystem(kSystemPlayerDestroyed, id);
    SystemToJoiners(kSystemPlayerDestroyed, id, peer);
    enet_host_flush(host_);
  }

  void FromJoiner(ENetPeer* peer, uint8_t channel, const uint8_t* data, size_t size) {
    const uint32_t from = PeerId(peer);
    if (from == 0 || size < 6 || size - 5 > kMaxSessionMessageBytes || data[0] != kRecordMessage) {
      return;
    }
    const uint32_t to = Get32(data + 1);
    if (to == from || (to != 0 && to != ownId_ && !IsOther(to))) return;
    Relay(from, to, channel == kReliableChannel ? kReliableChannel : kUnreliableChannel,
          data + 5, uint32_t(size - 5), peer);
  }

  void FromHost(const uint8_t* data, size_t size) {
    if (size < 1) return;
    if (data[0] == kRecordWelcome) {
      if (ownId_ != 0 || size < 21 || Get32(data + 1) != kProtocolTag) return;
      const uint32_t you = Get32(data + 5), host = Get32(data + 9);
      const uint32_t count = Get32(data + 17);
      if (you == 0 || host == 0 || you == host || count > 64 || size != 21 + 4 * size_t(count)) {
        return;
      }
      ownId_ = you;
      hostId_ = host;
      hostNumber_ = Get32(data + 13);
      for (uint32_t i = 0; i < count; ++i) AddOther(Get32(data + 21 + 4 * i));
      return;
    }
    if (data[0] != kRecordMessage || ownId_ == 0 || size < 10 ||
        size - 9 > kMaxSessionMessageBytes) {
      return;
    }
    const uint32_t from = Get32(data + 1), to = Get32(data + 5);
    if (to != 0 && to != ownId_) return;
    if (from == 0 && size == 21) {
      // The host's word on who joined and left keeps the list of players current.
      const uint32_t type = Get32(data + 9), id = Get32(data + 17);
      if (type == kSystemPlayerCreated) AddOther(id);
      if (type == kSystemPlayerDestroyed) {
        if (!IsOther(id)) return;
        RemoveOther(id);
      }
    }
    Deliver(from, to, data + 9, size - 9);
  }

  ENetHost* host_;
  ENetPeer* server_ = nullptr;
  bool hosting_;
  uint32_t nextJoinerId_ = 2;
};

}  // namespace

std::unique_ptr<NetSession> HostSession(uint32_t bindAddress, uint16_t port, uint32_t hostNumber,
                                        int32_t maxJoiners, int32_t* result) {
  int32_t ignored;
  if (result == nullptr) result = &ignored;
  if (maxJoiners < 1 || maxJoiners > 31) {
    *result = DPERR_INVALIDPARAM;
    return nullptr;
  }
  if (!EnetUp()) {
    *result = DPERR_UNAVAILABLE;
    return nullptr;
  }
  ENetAddress address;
  address.host = bindAddress == 0 ? ENET_HOST_ANY : ENET_HOST_TO_NET_32(bindAddress);
  address.port = port;
  ENetHost* host = enet_host_create(&address, size_t(maxJoiners), kChannels, 0, 0);
  if (host == nullptr) {
    EnetDown();
    *result = DPERR_CANTCREATESESSION;
    return nullptr;
  }
  auto session = std::make_unique<EnetSession>(host, true);
  session->BeginHosting(hostNumber);
  *result = 0;
  return session;
}

std::unique_ptr<NetSession> JoinSession(uint32_t address, uint16_t port, int32_t* result) {
  int32_t ignored;
  if (result == nullptr) result = &ignored;
  if (address == 0 || port == 0) {
    *result = DPERR_INVALIDPARAM;
    return nullptr;
  }
  if (!EnetUp()) {
    *result = DPERR_UNAVAILABLE;
    return nullptr;
  }
  ENetHost* host = enet_host_create(nullptr, 1, kChannels, 0, 0);
  if (host == nullptr) {
    EnetDown();
    *result = DPERR_CANTCREATEPLAYER;
    return nullptr;
  }
  auto session = std::make_unique<EnetSession>(host, false);
  ENetAddress target;
  target.host = ENET_HOST_TO_NET_32(address);
  target.port = port;
  if (!session->Connect(target)) {
    *result = DPERR_CANTCREATEPLAYER;
    return nullptr;
  }
  *result = 0;
  return session;
}

}  // namespace host
