// The network session: the loopback hub and the ENet session on 127.0.0.1 deliver what is sent
// to whom it is sent, stamp every message with the sender the transport saw, tell of players
// joining and leaving, and refuse what no player may send.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/net_session.h"

namespace {

using host::NetSession;

// What one Receive call gave. The bytes stay empty unless the result is 0, so a failed take cannot
// be mistaken for a message.
struct Got {
  int32_t result = -1;
  uint32_t from = 0, to = 0;
  std::vector<uint8_t> bytes;
};

// The buffer holds the longest message a session accepts, so length cannot be why a take fails.
// The size goes in as the buffer's capacity and comes back as the message's length. It is trusted
// only on success: for a buffer too small it is the length needed, and copying that much would
// read past the end.
Got Take(NetSession* s, uint32_t flags = host::kReceiveAll) {
  Got g;
  uint8_t buffer[host::kMaxSessionMessageBytes];
  uint32_t size = sizeof buffer;
  g.result = s->Receive(&g.from, &g.to, flags, buffer, &size);
  if (g.result == 0) g.bytes.assign(buffer, buffer + size);
  return g;
}

// Reads four bytes, lowest first, so 03 00 00 00 gives 3. A message too short for them gives 0
// instead of a read past its end.
uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
  return b.size() < at + 4 ? 0
                           : uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 |
                                 uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The system message waiting next: its type and the player it is about.
std::pair<uint32_t, uint32_t> TakeSystem(NetSession* s) {
  const Got g = Take(s);
  EXPECT_EQ(g.result, 0);
  EXPECT_EQ(g.from, 0u);
  // The type is the first word and the player the third, at byte 8. A system message without a
  // player there gives whatever Word finds, so for a lost session the tests look only at the type.
  return {Word(g.bytes, 0), Word(g.bytes, 8)};
}

// Counts what waits for the session's own player. If the call fails the count stays 0, so the
// loops that empty a queue still end.
uint32_t Waiting(NetSession* s) {
  uint32_t n = 0;
  EXPECT_EQ(s->GetMessageCount(s->OwnPlayerId(), &n), 0);
  return n;
}

const std::vector<uint8_t> kHello = {'h', 'e', 'l', 'l', 'o'};

TEST(LoopbackSession, PlayersHearOfEachOtherAndMessagesGoWhereTheyAreSent) {
  host::LoopbackHub hub;
  // The first to attach becomes the host, as player 1; later ones get 2 and 3. The 3 given here is
  // the host number, which joiners can read back.
  auto a = hub.Attach(3);
  auto b = hub.Attach();
  auto c = hub.Attach();
  EXPECT_TRUE(a->IsHost());
  EXPECT_FALSE(b->IsHost());
  EXPECT_EQ(b->HostPlayerId(), a->OwnPlayerId());
  EXPECT_EQ(c->HostNumber(), 3u);
  EXPECT_EQ(c->OtherPlayers(), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(TakeSystem(a.get()), std::make_pair(host::kSystemPlayerCreated, 2u));
  EXPECT_EQ(TakeSystem(a.get()), std::make_pair(host::kSystemPlayerCreated, 3u));
  EXPECT_EQ(TakeSystem(b.get()), std::make_pair(host::kSystemPlayerCreated, 3u));
  // A newcomer finds those already there in OtherPlayers and gets no messages about them; only
  // players present before it are told of its coming.
  EXPECT_EQ(Waiting(c.get()), 0u);

  ASSERT_EQ(b->Send(2, 3, host::kSendGuaranteed, kHello.data(), uint32_t(kHello.size())), 0);
  // Recipient 0 means everyone but the sender: a gets this one, c gets both messages, and b gets
  // nothing back.
  ASSERT_EQ(b->Send(2, 0, 4, kHello.data(), uint32_t(kHello.size())), 0);
  EXPECT_EQ(Waiting(a.get()), 1u);
  EXPECT_EQ(Waiting(b.get()), 0u);
  // A peek leaves the message; a receive takes it.
  const Got peeked = Take(c.get(), host::kReceiveAll | host::kReceivePeek);
  EXPECT_EQ(peeked.from, 2u);
  EXPECT_EQ(peeked.bytes, kHello);
  EXPECT_EQ(Waiting(c.get()), 2u);
  // The peeked message comes first again. The recipient is kept as the sender gave it, so a
  // message to all shows 0 and not the receiver's id.
  EXPECT_EQ(Take(c.get()).to, 3u);
  EXPECT_EQ(Take(c.get()).to, 0u);
  EXPECT_EQ(Take(c.get()).result, host::DPERR_NOMESSAGE);
}

TEST(LoopbackSession, NoPlayerSpeaksForAnotherAndNothingTooLongIsSent) {
  host::LoopbackHub hub;
  auto a = hub.Attach();
  auto b = hub.Attach();
  // Removes the notice of b's joining, so that the count of 0 after the refused sends proves none
  // of them was delivered.
  TakeSystem(a.get());
  const std::vector<uint8_t> big(host::kMaxSessionMessageBytes + 1, 7);
  // The sender is always b, player 2. The first two rows claim another id; the others use its own
  // and vary the recipient, the data or the length.
  struct Case {
    const char* what;
    uint32_t from, to;
    const void* data;
    uint32_t size;
    int32_t result;
  } cases[] = {
      {"another player's id", 1, 0, kHello.data(), 5, host::DPERR_INVALIDPLAYER},
      {"the system's id", 0, 1, kHello.data(), 5, host::DPERR_INVALIDPLAYER},
      {"to itself", 2, 2, kHello.data(), 5, host::DPERR_INVALIDPLAYER},
      {"to no such player", 2, 9, kHello.data(), 5, host::DPERR_INVALIDPLAYER},
      {"nothing", 2, 1, nullptr, 0, host::DPERR_INVALIDPARAM},
      {"too long", 2, 1, big.data(), uint32_t(big.size()), host::DPERR_SENDTOOBIG},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(b->Send(c.from, c.to, 4, c.data, c.size), c.result) << c.what;
  }
  EXPECT_EQ(Waiting(a.get()), 0u);
  // A message longer than the buffer stays waiting, and its length is told.
  ASSERT_EQ(b->Send(2, 1, 4, kHello.data(), 5), 0);
  uint8_t small[2];
  uint32_t size = sizeof small, from = 0, to = 0;
  EXPECT_EQ(a->Receive(&from, &to, host::kReceiveAll, small, &size), host::DPERR_BUFFERTOOSMALL);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(Take(a.get()).bytes, kHello);
}

TEST(LoopbackSession, ALeavingJoinerIsDestroyedAndALeavingHostEndsTheSession) {
  host::LoopbackHub hub;
  auto a = hub.Attach();
  auto b = hub.Attach();
  auto c = hub.Attach();
  while (Waiting(a.get()) > 0) Take(a.get());
  while (Waiting(b.get()) > 0) Take(b.get());
  // Destroying a session counts as leaving. The queues were emptied before, so the next message in
  // each must be the notice about player 3.
  c.reset();
  EXPECT_EQ(TakeSystem(a.get()), std::make_pair(host::kSystemPlayerDestroyed, 3u));
  EXPECT_EQ(TakeSystem(b.get()), std::make_pair(host::kSystemPlayerDestroyed, 3u));
  EXPECT_EQ(b->OtherPlayers(), (std::vector<uint32_t>{1}));
  // A rejoining player is a new player.
  auto again = hub.Attach();
  // The id 3 is free by now but is not given out again.
  EXPECT_EQ(again->OwnPlayerId(), 4u);
  // Both were told of player 4; these notices must go first, or b's next message would not be the
  // lost session.
  Take(a.get());
  Take(b.get());
  a->Close();
  EXPECT_EQ(TakeSystem(b.get()).first, host::kSystemSessionLost);
  EXPECT_TRUE(b->IsClosed());
  EXPECT_EQ(b->Send(2, 0, 4, kHello.data(), 5), host::DPERR_NOCONNECTION);
}

// ---------------------------------------------------------------------------------------------
// ENet on this machine

// Services every session until `done` holds, for at most `limit`: by default as long as a loaded
// machine may take to hand a datagram from one process's socket to another's.
template <typename Done>
bool Until(const std::vector<NetSession*>& sessions, Done done,
           std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    // All ends run in this one thread, so a message moves only while its sender, the relaying host
    // and its receiver are serviced in turn. The list must name each of them that is still needed.
    for (NetSession* s : sessions) s->Wait(5);
  }
  // The last round may have brought what was awaited just as the time ran out.
  return done();
}

// A joiner of the host, once welcomed (null when it was not within the limit).
std::unique_ptr<NetSession> Joined(NetSession* host) {
  int32_t result = -1;
  auto s = host::JoinSession(host::kLocalHostAddress, host->Port(), &result);
  EXPECT_EQ(result, 0);
  // JoinSession returns before the host has answered. The host is serviced along with the joiner,
  // or the welcome would never be sent.
  if (!s || !Until({host, s.get()}, [&] { return s->IsJoined(); })) return nullptr;
  return s;
}

TEST(EnetSession, JoinersGetIdsAndTheHostRelaysWithTheSenderItSaw) {
  int32_t result = -1;
  // Port 0 lets the system pick a free port, which Port() then tells. The variable does not hide
  // the namespace of the same name, since a name before :: is looked up only among namespaces and
  // types.
  auto host = host::HostSession(host::kLocalHostAddress, 0, 4, 3, &result);
  ASSERT_NE(host, nullptr) << result;
  ASSERT_NE(host->Port(), 0);
  auto b = Joined(host.get());
  ASSERT_NE(b, nullptr);
  auto c = Joined(host.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(b->OwnPlayerId(), 2u);
  EXPECT_EQ(c->OwnPlayerId(), 3u);
  EXPECT_EQ(c->HostPlayerId(), 1u);
  EXPECT_EQ(c->HostNumber(), 4u);
  EXPECT_EQ(c->OtherPlayers(), (std::vector<uint32_t>{2, 1}));
  std::vector<NetSession*> all = {host.get(), b.get(), c.get()};
  // While c was joining only the host and c were serviced, so b may hear of player 3 only now.
  ASSERT_TRUE(Until(all, [&] { return Waiting(host.get()) == 2 && Waiting(b.get()) == 1; }));
  EXPECT_EQ(TakeSystem(host.get()), std::make_pair(host::kSystemPlayerCreated, 2u));
  EXPECT_EQ(TakeSystem(host.get()), std::make_pair(host::kSystemPlayerCreated, 3u));
  EXPECT_EQ(TakeSystem(b.get()), std::make_pair(host::kSystemPlayerCreated, 3u));
  EXPECT_EQ(b->OtherPlayers(), (std::vector<uint32_t>{1, 3}));

  // Guaranteed to the host, to all (relayed), and a packet from joiner to joiner.
  ASSERT_EQ(c->Send(3, 1, host::kSendGuaranteed, kHello.data(), 5), 0);
  // One byte shorter than the message before, so the length tells the two apart at the host.
  ASSERT_EQ(c->Send(3, 0, host::kSendGuaranteed, kHello.data(), 4), 0);
  ASSERT_TRUE(Until(all, [&] { return Waiting(host.get()) == 2 && Waiting(b.get()) == 1; }));
  Got g = Take(host.get());
  EXPECT_EQ(g.from, 3u);
  EXPECT_EQ(g.bytes, kHello);
  EXPECT_EQ(Take(host.get()).bytes.size(), 4u);
  g = Take(b.get());
  EXPECT_EQ(g.from, 3u);
  EXPECT_EQ(g.bytes.size(), 4u);
  const std::vector<uint8_t> packet(104, 0x44);
  ASSERT_EQ(c->Send(3, 2, 4, packet.data(), uint32_t(packet.size())), 0);
  ASSERT_TRUE(Until(all, [&] { return Waiting(b.get()) == 1; }));
  g = Take(b.get());
  EXPECT_EQ(g.from, 3u);
  EXPECT_EQ(g.to, 2u);
  EXPECT_EQ(g.bytes, packet);
  // Neither c's message to all nor its packet to b came back to it.
  EXPECT_EQ(Waiting(c.get()), 0u);
  // The host's own messages reach the joiners stamped with its id.
  ASSERT_EQ(host->Send(1, 0, host::kSendGuaranteed, kHello.data(), 5), 0);
  ASSERT_TRUE(Until(all, [&] { return Waiting(c.get()) == 1; }));
  EXPECT_EQ(Take(c.get()).from, 1u);
}

TEST(EnetSession, LeavingAndALostHostAreTold) {
  int32_t result = -1;
  auto host = host::HostSession(host::kLocalHostAddress, 0, 1, 3, &result);
  ASSERT_NE(host, nullptr);
  auto b = Joined(host.get());
  auto c = Joined(host.get());
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  std::vector<NetSession*> all = {host.get(), b.get(), c.get()};
  ASSERT_TRUE(Until(all, [&] { return Waiting(host.get()) == 2 && Waiting(b.get()) == 1; }));
  while (Waiting(host.get()) > 0) Take(host.get());
  Take(b.get());
  c->Close();
  // This is the session's own method, not the smart pointer's release(): c still owns the object,
  // and the pointer in the list stays valid.
  c->Release();
  ASSERT_TRUE(Until(all, [&] { return Waiting(host.get()) == 1 && Waiting(b.get()) == 1; }));
  EXPECT_EQ(TakeSystem(host.get()), std::make_pair(host::kSystemPlayerDestroyed, 3u));
  EXPECT_EQ(TakeSystem(b.get()), std::make_pair(host::kSystemPlayerDestroyed, 3u));
  host->Close();
  // Only b is serviced from here on; it must learn of the loss without the closed host being run
  // again.
  ASSERT_TRUE(Until({b.get()}, [&] { return Waiting(b.get()) == 1; }));
  EXPECT_EQ(TakeSystem(b.get()).first, host::kSystemSessionLost);
  EXPECT_TRUE(b->IsClosed());
}

TEST(EnetSession, NoHostNoSession) {
  int32_t result = 0;
  // A port nobody listens on: no welcome comes in two seconds (what the test shows).
  auto probe = host::HostSession(host::kLocalHostAddress, 0, 1, 1, &result);
  ASSERT_NE(probe, nullptr);
  const uint16_t port = probe->Port();
  // Hosting for a moment finds a port that was free, and giving it up leaves nobody listening
  // there.
  probe.reset();
  auto lonely = host::JoinSession(host::kLocalHostAddress, port, &result);
  // With no host there is still a session object; the failure shows only in that it never becomes
  // joined.
  ASSERT_NE(lonely, nullptr);
  EXPECT_FALSE(Until({lonely.get()}, [&] { return lonely->IsJoined(); }, std::chrono::seconds(2)));
  // A taken port cannot be hosted on twice.
  auto first = host::HostSession(host::kLocalHostAddress, 0, 1, 1, &result);
  ASSERT_NE(first, nullptr);
  // The first session is still alive and holds the port, so the second gets null and the reason in
  // the result.
  EXPECT_EQ(host::HostSession(host::kLocalHostAddress, first->Port(), 1, 1, &result), nullptr);
  EXPECT_EQ(result, host::DPERR_CANTCREATESESSION);
}

TEST(Ipv4Address, DottedQuadsOnly) {
  uint32_t a = 0;
  EXPECT_TRUE(host::ParseIpv4Address("127.0.0.1", &a));
  EXPECT_EQ(a, host::kLocalHostAddress);
  EXPECT_TRUE(host::ParseIpv4Address("10.20.30.255", &a));
  // The first number lands in the highest byte: 10, 20, 30, 255 are 0A, 14, 1E, FF. 255 is the
  // largest part taken; 256 is refused below.
  EXPECT_EQ(a, 0x0A141EFFu);
  // Too few or too many parts, a part over 255, a letter, an empty part, spaces at either end, a
  // part of four digits even though its value is 1, and a host name.
  for (const char* bad : {"", "127.0.0", "127.0.0.1.2", "256.1.1.1", "1.2.3.a", "1..2.3", " 1.2.3.4",
                          "1.2.3.4 ", "0001.2.3.4", "localhost"}) {
    EXPECT_FALSE(host::ParseIpv4Address(bad, &a)) << bad;
  }
}

}  // namespace
