// The session side of network play on the loopback hub: the game's own player against scripted
// peers. Slots are given by the host in team order, names are announced and cut, players leave
// and rejoin, a lost host leaves the player alone, and nothing a peer says about another player
// is believed.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/message_box.h"
#include "host/net_session.h"
#include "net/network_messages.h"
#include "net/network_play.h"
#include "net/network_player.h"
#include "net/network_session.h"

namespace {

using host::NetSession;

// The overloads let a test write Encode for an assignment, a request or an announcement and leave
// the choice of byte writer to the argument types.
std::vector<uint8_t> Encode(const SlotAssignment& m) { return SlotAssignmentBytes(m); }
std::vector<uint8_t> Encode(const JoinRequest& m) { return JoinRequestBytes(m); }
std::vector<uint8_t> Encode(uint32_t slot, uint32_t id, const char* name) {
  return AnnouncementBytes(slot, id, name);
}

// One message as a peer took it. A sender of 0 marks the session's own system messages; OfType
// tells them from players' messages by that.
struct Received {
  uint32_t from = 0, to = 0;
  std::vector<uint8_t> bytes;
};

// Every message waiting for a scripted peer.
std::vector<Received> Drain(NetSession* peer) {
  std::vector<Received> all;
  uint32_t count = 0;
  // GetMessageCount returns 0 for success, so the loop ends on an error as well as on an empty
  // queue.
  while (peer->GetMessageCount(peer->OwnPlayerId(), &count) == 0 && count > 0) {
    Received r;
    uint8_t buffer[1024];
    // The size goes in as the room in the buffer and comes back as the length received, so it is
    // set anew for each message.
    uint32_t size = sizeof buffer;
    peer->Receive(&r.from, &r.to, host::kReceiveAll, buffer, &size);
    r.bytes.assign(buffer, buffer + size);
    all.push_back(r);
  }
  return all;
}

// The session messages of one type a peer was sent.
std::vector<Received> OfType(const std::vector<Received>& all, uint32_t type) {
  std::vector<Received> out;
  for (const Received& r : all) {
    // The sender is tested before the type because a system message can begin with the same number
    // as a session message.
    if (r.from != 0 && SessionMessageType(r.bytes.data(), r.bytes.size()) == type) out.push_back(r);
  }
  return out;
}

// The game's player lives in the globals of net, while the scripted peers are plain sessions on
// the same hub. Messages to the game's player wait until a test pumps, so a test can queue several
// and have them handled in one go.
class NetworkSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host::Init(host::Backend::Headless));
    hub_ = std::make_unique<host::LoopbackHub>();
  }
  void TearDown() override {
    // The order matters: the game's session and the peers go before the hub they are attached to.
    // Taking the shown boxes keeps them from being counted by a later test.
    net::ShutdownNetwork();
    peers_.clear();
    hub_.reset();
    host::TakeShownMessageBoxes();
    host::Shutdown();
  }

  // The game's player hosts, in `slot`, mission 3.
  void Host(const char* name = "Leader", int32_t slot = 0) {
    net::BeginNetworkSession(hub_->Attach(3), name, slot);
  }
  // A scripted peer (the host when attached first).
  NetSession* Peer() {
    // The fixture keeps ownership and the test gets a bare pointer. Growing the vector moves only
    // the owners, so earlier pointers stay good until a test resets an entry of peers_ to make
    // that player leave.
    peers_.push_back(hub_->Attach(3));
    return peers_.back().get();
  }
  // The game's player joins the scripted host `host`, asking for `slot`.
  void Join(NetSession* host, const char* name = "Wing", int32_t slot = 1) {
    (void)host;
    // The hub is joined without a mission number here. A scripted host must be attached already,
    // because this call makes none.
    net::BeginNetworkSession(hub_->Attach(), name, slot);
  }
  // A failed ASSERT leaves only this helper, not the test that called it. Tests of game packets
  // pass flags 4 in place of the default 1.
  void Send(NetSession* from, uint32_t to, const std::vector<uint8_t>& bytes, uint32_t flags = 1) {
    ASSERT_EQ(from->Send(from->OwnPlayerId(), to, flags, bytes.data(), uint32_t(bytes.size())), 0);
  }
  // The game's player takes everything waiting, as the lobby does.
  void Pump() { net::PumpNetworkLobby(); }
  // Read afresh on each call, since the id is set when the network session begins.
  uint32_t Own() const { return net::gOwnPlayerId; }

  std::unique_ptr<host::LoopbackHub> hub_;
  std::vector<std::unique_ptr<NetSession>> peers_;
};

TEST_F(NetworkSessionTest, TheHostHoldsItsSlotAtOnceAndAnswersJoinRequestsByTeamOrder) {
  Host("Leader");
  // No pump comes before this: the host has slot 0 as soon as the session begins, without asking
  // anyone.
  EXPECT_EQ(net::GetOwnPlayerSlot(), 0);
  EXPECT_EQ(net::QueryNetworkSession(), 3);
  char name[net::kPlayerNameBytes];
  ASSERT_EQ(net::GetPlayerName(0, name), 1);
  EXPECT_STREQ(name, "Leader");
  EXPECT_EQ(net::gNetworkSession->ShortName(), "0");
  EXPECT_EQ(net::gNetworkSession->LongName(), "Leader");

  struct Case {
    const char* what;
    std::vector<int32_t> taken;  // slots other players hold already
    uint32_t wanted;
    // The search goes upward from the wanted slot and does not wrap. With 1 and 2 taken, a wish
    // for 1 passes both and ends at 3; with 3 taken too there is no answer. A wish for 7 is not
    // pulled back into range.
    int32_t answer;              // -1: no answer
  } cases[] = {
      {"the wanted slot when free", {}, 2, 2},
      {"the next free one upward", {1, 2}, 1, 3},
      {"none free from the wanted one up", {1, 2, 3}, 1, -1},
      {"the host's own slot is taken", {}, 0, 1},
      {"a slot outside 0..3", {}, 7, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with slots 1 to 3 empty, whatever the case before gave away. Slot 0 is left
    // alone because the host's own entry must stay.
    for (int32_t s = 1; s < kNetworkSlots; ++s) net::gPlayerTable[s] = net::PlayerSlot{};
    // The ids 101 to 103 stand for players already seated; no peer has to be attached for them.
    for (int32_t s : c.taken) net::gPlayerTable[s] = net::PlayerSlot{1, 100u + uint32_t(s), {}};
    NetSession* peer = Peer();
    Pump();
    // Throws away whatever the arrival brought, so that only the reply to the request is counted
    // below.
    Drain(peer);
    Send(peer, Own(), Encode(JoinRequest{c.wanted, peer->OwnPlayerId()}));
    Pump();
    const auto answers = OfType(Drain(peer), kSlotAssignment);
    if (c.answer < 0) {
      // A refusal is silent: the peer gets no message it could tell from a slow host.
      EXPECT_TRUE(answers.empty());
      continue;
    }
    ASSERT_EQ(answers.size(), 1u);
    SlotAssignment a;
    ASSERT_TRUE(DecodeSlotAssignment(answers[0].bytes.data(), answers[0].bytes.size(), &a));
    EXPECT_EQ(int32_t(a.slot), c.answer);
    // The host number is the mission the hub was attached with, 3.
    EXPECT_EQ(a.hostNumber, 3u);
    EXPECT_EQ(a.one, 1u);
    // The slot is booked when the answer goes out, before the peer has announced a name.
    EXPECT_EQ(net::gPlayerTable[c.answer].playerId, peer->OwnPlayerId());
  }
}

TEST_F(NetworkSessionTest, AJoinRequestIsAnsweredForTheSenderTheSessionSaw) {
  Host();
  NetSession* a = Peer();
  NetSession* b = Peer();
  Pump();
  // This first request gives slot 2 to a; the two that follow are judged against that.
  Send(a, Own(), Encode(JoinRequest{2, a->OwnPlayerId()}));
  Pump();
  // Asking again gets the same slot; asking in another player's name changes nothing of theirs.
  Send(a, Own(), Encode(JoinRequest{1, a->OwnPlayerId()}));
  // The id in the body is a's, but the session reports b as the sender, so b is the one seated.
  // Slot 2 is held by a, and the search goes on to 3.
  Send(b, Own(), Encode(JoinRequest{2, a->OwnPlayerId()}));
  Pump();
  const auto toA = OfType(Drain(a), kSlotAssignment);
  ASSERT_EQ(toA.size(), 2u);
  // The first answer was the original grant. The second, to a wish for 1, repeats slot 2. Byte 4
  // is the low byte of the slot, right after the four-byte type.
  EXPECT_EQ(toA[1].bytes[4], 2);
  const auto toB = OfType(Drain(b), kSlotAssignment);
  ASSERT_EQ(toB.size(), 1u);
  EXPECT_EQ(toB[0].bytes[4], 3);
  EXPECT_EQ(net::gPlayerTable[2].playerId, a->OwnPlayerId());
  EXPECT_EQ(net::gPlayerTable[3].playerId, b->OwnPlayerId());
  // A short request is no request.
  NetSession* c = Peer();
  Pump();
  // Eight bytes hold the type and the wanted slot 1, but the player id is missing. Slot 1 is free,
  // so only the length can be the reason for silence.
  Send(c, Own(), std::vector<uint8_t>{150, 0, 0, 0, 1, 0, 0, 0});
  Pump();
  EXPECT_TRUE(OfType(Drain(c), kSlotAssignment).empty());
}

TEST_F(NetworkSessionTest, AJoinerAsksTakesTheHostsAnswerOnceAndAnnouncesItself) {
  NetSession* host = Peer();
  NetSession* other = Peer();
  Join(host, "A callsign of thirty characters", 1);
  // The request is already waiting without a pump: joining sends it.
  const auto requests = OfType(Drain(host), kJoinRequest);
  ASSERT_EQ(requests.size(), 1u);
  JoinRequest r;
  ASSERT_TRUE(DecodeJoinRequest(requests[0].bytes.data(), requests[0].bytes.size(), &r));
  EXPECT_EQ(r.wantedSlot, 1u);
  EXPECT_EQ(r.playerId, Own());
  EXPECT_EQ(net::QueryNetworkSession(), 0);  // no slot yet: no flight

  // Only the host places a player.
  Send(other, Own(), Encode(SlotAssignment{3, 5, 1}));
  // Slot 3 is free and in range, so this assignment fails only because its sender is not the host.
  Pump();
  EXPECT_EQ(net::GetOwnPlayerSlot(), -1);
  // The right sender is not enough either: 9 lies outside the four slots, and the player stays at
  // -1.
  Send(host, Own(), Encode(SlotAssignment{9, 5, 1}));
  Pump();
  EXPECT_EQ(net::GetOwnPlayerSlot(), -1);
  Send(host, Own(), Encode(SlotAssignment{1, 205, 1}));
  Pump();
  EXPECT_EQ(net::GetOwnPlayerSlot(), 1);
  // The assignment carried 205 and the session reports mission 5, so the number is not passed on
  // as it came.
  EXPECT_EQ(net::QueryNetworkSession(), 5);
  EXPECT_EQ(net::gPlayerTable[1].playerId, Own());
  // Nineteen characters are kept, and the null after them makes twenty bytes.
  EXPECT_STREQ(net::gPlayerTable[1].name, "A callsign of thirt");
  // The slot is not moved afterwards.
  Send(host, Own(), Encode(SlotAssignment{2, 5, 1}));
  Pump();
  EXPECT_EQ(net::GetOwnPlayerSlot(), 1);

  for (NetSession* peer : {host, other}) {
    const auto told = OfType(Drain(peer), kAnnouncement);
    // Exactly one each shows three things: the announcement goes to every peer and not just the
    // host, it waits for a valid slot, and the ignored second assignment does not repeat it.
    ASSERT_EQ(told.size(), 1u);
    Announcement a;
    ASSERT_TRUE(DecodeAnnouncement(told[0].bytes.data(), told[0].bytes.size(), &a));
    EXPECT_EQ(a.slot, 1u);
    EXPECT_EQ(a.playerId, Own());
    EXPECT_STREQ(a.name, "A callsign of thirt");
  }
}

TEST_F(NetworkSessionTest, AnnouncementsNameOnlyTheirSenderInASlotNoOneElseHolds) {
  NetSession* host = Peer();
  NetSession* a = Peer();
  NetSession* b = Peer();
  Join(host);
  // The game's player must hold slot 1 before the refused cases run, or the one that claims the
  // own slot would prove nothing. All three messages are handled by the one pump, in the order
  // sent.
  Send(host, Own(), Encode(SlotAssignment{1, 2, 1}));
  Send(host, Own(), Encode(0, host->OwnPlayerId(), "Hostname"));
  Send(a, Own(), Encode(2, a->OwnPlayerId(), "Alpha\x07\x1b that is very long"));
  Pump();
  EXPECT_STREQ(net::PlayerNameOfSlot(0), "Hostname");
  // The cut comes first: five letters, two control bytes and twelve more characters make 19.
  // Dropping the two control bytes then leaves 17.
  EXPECT_STREQ(net::PlayerNameOfSlot(2), "Alpha that is ver");  // of 19 bytes, the control ones dropped
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } refused[] = {
      {"in another player's name", Encode(3, a->OwnPlayerId(), "Forged")},
      {"a slot another holds", Encode(2, b->OwnPlayerId(), "Taker")},
      {"the own slot", Encode(1, b->OwnPlayerId(), "Usurper")},
      {"a second slot", Encode(3, host->OwnPlayerId(), "Twice")},
      {"outside 0..3", Encode(4, b->OwnPlayerId(), "Far")},
      {"cut short", Encode(3, b->OwnPlayerId(), "Short")},
  };
  // Index 5 is the last row, so a row added before it must move this number. The sender is honest
  // and slot 3 is free, which leaves the length as the only ground for refusal.
  refused[5].bytes.resize(20);
  for (const Case& c : refused) {
    // Every message comes from b, who never gets a slot. A refusal changes nothing in the table,
    // so the cases need no reset between them.
    Send(b, Own(), c.bytes);
    Pump();
    EXPECT_STREQ(net::PlayerNameOfSlot(2), "Alpha that is ver") << c.what;
    EXPECT_EQ(net::PlayerNameOfSlot(3), nullptr) << c.what;
    EXPECT_EQ(net::GetOwnPlayerSlot(), 1) << c.what;
    EXPECT_EQ(net::gPlayerTable[1].playerId, Own()) << c.what;
  }
}

TEST_F(NetworkSessionTest, TheHostHearsAnnouncementsOnlyForTheSlotItGave) {
  Host();
  NetSession* a = Peer();
  Pump();
  // Slot 2 is free and the sender is honest, yet the host ignores the name: a joiner must have
  // been given the slot first.
  Send(a, Own(), Encode(2, a->OwnPlayerId(), "Unasked"));
  Pump();
  EXPECT_EQ(net::PlayerNameOfSlot(2), nullptr);
  Send(a, Own(), Encode(JoinRequest{2, a->OwnPlayerId()}));
  Pump();
  // After being given 2, a may not name itself in 3, although 3 is free. The valid announcement
  // behind it still gets through.
  Send(a, Own(), Encode(3, a->OwnPlayerId(), "Elsewhere"));
  Send(a, Own(), Encode(2, a->OwnPlayerId(), "Given"));
  Pump();
  EXPECT_STREQ(net::PlayerNameOfSlot(2), "Given");
  EXPECT_EQ(net::PlayerNameOfSlot(3), nullptr);
}

TEST_F(NetworkSessionTest, ANewcomerHearsEveryoneAlreadyThere) {
  // The game's player is a joiner with slot 1; the host holds 0.
  NetSession* host = Peer();
  Join(host, "Wing");
  Send(host, Own(), Encode(SlotAssignment{1, 2, 1}));
  Pump();
  // Clears the join request and the first announcement from the host's queue.
  Drain(host);
  NetSession* late = Peer();
  // The pump handles the hub's notice of the arrival, and that is what sets off the announcement.
  Pump();
  const auto told = OfType(Drain(late), kAnnouncement);
  ASSERT_EQ(told.size(), 1u);
  // The repeat is addressed to the newcomer alone, not sent to all again.
  EXPECT_EQ(told[0].to, late->OwnPlayerId());
  EXPECT_EQ(told[0].bytes[4], 1);
}

TEST_F(NetworkSessionTest, PlayersLeaveAndRejoinAndOnlyTheSessionSaysWhoLeft) {
  Host();
  NetSession* a = Peer();
  Pump();
  Send(a, Own(), Encode(JoinRequest{1, a->OwnPlayerId()}));
  Pump();
  Send(a, Own(), Encode(1, a->OwnPlayerId(), "Alpha"));
  Pump();
  ASSERT_STREQ(net::PlayerNameOfSlot(1), "Alpha");
  // A player's message that reads like the system's "destroyed" is nobody's word.
  NetSession* b = Peer();
  Pump();
  // Three words imitate the system message: 5, 1 and the id of a. The sender reported by the
  // session is b and not 0, which gives it away.
  std::vector<uint8_t> fake(12, 0);
  fake[0] = 5;
  fake[4] = 1;
  fake[8] = uint8_t(a->OwnPlayerId());
  Send(b, Own(), fake);
  Pump();
  EXPECT_STREQ(net::PlayerNameOfSlot(1), "Alpha");
  // The session's word is.
  peers_[0].reset();
  Pump();
  EXPECT_EQ(net::PlayerNameOfSlot(1), nullptr);
  EXPECT_EQ(net::GetOwnPlayerSlot(), 0);
  // Back again under a new id, into the same slot.
  NetSession* again = Peer();
  Pump();
  Send(again, Own(), Encode(JoinRequest{1, again->OwnPlayerId()}));
  Pump();
  Send(again, Own(), Encode(1, again->OwnPlayerId(), "Alpha"));
  Pump();
  // The slot is bound to the new id, so nothing of the old entry stands in the way of the same
  // number.
  EXPECT_EQ(net::gPlayerTable[1].playerId, again->OwnPlayerId());
  EXPECT_STREQ(net::PlayerNameOfSlot(1), "Alpha");
}

TEST_F(NetworkSessionTest, ALostHostLeavesThePlayerAloneAndSaysSo) {
  NetSession* host = Peer();
  NetSession* a = Peer();
  Join(host, "Wing", 1);
  Send(host, Own(), Encode(SlotAssignment{1, 2, 1}));
  Send(host, Own(), Encode(0, host->OwnPlayerId(), "Boss"));
  Send(a, Own(), Encode(2, a->OwnPlayerId(), "Alpha"));
  Pump();
  // The own player, the host and Alpha are all seated, so the drop to 1 below covers more than the
  // host.
  ASSERT_EQ(net::CountPlayersInUse(), 3);
  // Empties the list so that the single box counted below can only come from the lost host.
  host::TakeShownMessageBoxes();
  peers_[0].reset();  // the host goes
  EXPECT_FALSE(net::PumpNetworkLobby());
  // Alpha is still attached to the hub but is dropped as well. The own player keeps slot 1 and
  // does not move up to 0.
  EXPECT_EQ(net::CountPlayersInUse(), 1);
  EXPECT_EQ(net::GetOwnPlayerSlot(), 1);
  const std::vector<std::string> boxes = host::TakeShownMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // A search from the end limited to position 0 matches only at the start, so this is a prefix
  // test.
  EXPECT_EQ(boxes[0].rfind("Network Error: The host ended the session", 0), 0u) << boxes[0];
}

TEST_F(NetworkSessionTest, TextLinesGoOutOnlyWithSomeoneToHearThem) {
  Host("Leader");
  NetSession* a = Peer();
  Pump();
  Drain(a);
  // The peer is connected but has no slot. Slots in use decide whether a line goes out, not
  // connections.
  net::BroadcastTextLine("is alone");
  EXPECT_TRUE(Drain(a).empty());  // one slot in use: nothing is sent
  // The grant alone makes a listener; no announcement is sent here.
  Send(a, Own(), Encode(JoinRequest{2, a->OwnPlayerId()}));
  Pump();
  Drain(a);
  net::BroadcastTextLine("has joined red team");
  const auto got = Drain(a);
  ASSERT_EQ(got.size(), 1u);
  NetworkPacket p;
  ASSERT_TRUE(DecodeNetworkPacket(got[0].bytes.data(), got[0].bytes.size(), &p));
  EXPECT_EQ(p.kind, kPacketTextLine);
  EXPECT_EQ(p.senderSlot, 0);
  // The sender's name and a space are put in front of the line before it goes out.
  EXPECT_STREQ(reinterpret_cast<const char*>(p.payload), "Leader has joined red team");
  // A name request carries no leftovers of earlier sends.
  ASSERT_EQ(net::SendPacket(2, kPacketNameRequest, nullptr), 1);
  const auto request = Drain(a);
  ASSERT_EQ(request.size(), 1u);
  ASSERT_TRUE(DecodeNetworkPacket(request[0].bytes.data(), request[0].bytes.size(), &p));
  for (uint8_t byte : p.payload) ASSERT_EQ(byte, 0);
  // Targets: the own slot, a free slot and anything outside 0..4 get nothing.
  for (int32_t target : {0, 1, 3, 5, -1}) EXPECT_EQ(net::SendTextLine(target, "x"), 0) << target;
  EXPECT_EQ(net::SendTextLine(2, "x"), 1);
}

TEST_F(NetworkSessionTest, APacketThatSpellsASessionMessageIsStillAPacket) {
  Host();
  NetSession* a = Peer();
  Pump();
  Send(a, Own(), Encode(JoinRequest{1, a->OwnPlayerId()}));
  Pump();
  // A name request from slot 1 with zero filler begins 02 01 00 00: the system's 258.
  Send(a, Own(), NetworkPacketBytes(kPacketNameRequest, 1, {}), 4);
  // Polling reports the kind but leaves the packet waiting, and the receive on the next line still
  // gets it.
  EXPECT_EQ(net::PollNetwork(kPacketNameRequest), kPacketNameRequest);
  EXPECT_EQ(net::ReceivePacket(kPacketNameRequest, nullptr), 1);
  EXPECT_EQ(net::LastPacketSlot(), 1);
  // The same packet claiming a slot its sender does not hold is refused.
  Send(a, Own(), NetworkPacketBytes(kPacketNameRequest, 2, {}), 4);
  EXPECT_EQ(net::ReceivePacket(kPacketNameRequest, nullptr), 0);
}

TEST(NetworkErrors, TheBoxSaysInWordsWhatFailedAndWhereAndKeepsTheCodeLast) {
  EXPECT_STREQ(net::NetworkErrorName(host::DPERR_NOCONNECTION), "DPERR_NOCONNECTION");
  EXPECT_STREQ(net::NetworkErrorName(12345), "Unknown Error");
  // The address has its first number in the top byte: C0, A8, 01, 14 are 192, 168, 1 and 20. The
  // flag is true for the hosting side, where the address stays 0.
  const net::NetworkPlace join{false, 0xC0A80114, 28041}, hostHere{true, 0, 28050};
  struct Case {
    int32_t code;
    // The same code reads differently by place: an invalid parameter means a missing address when
    // joining and a missing port when hosting. With null the text names no address or port.
    const net::NetworkPlace* place;
    std::vector<std::string> words;  // each must be in the text
  } cases[] = {
      {host::DPERR_NOSESSIONS, &join, {"No session answered at 192.168.1.20, UDP port 28041", "firewall"}},
      {host::DPERR_CANTADDPLAYER, &join, {"192.168.1.20, UDP port 28041 is full"}},
      {host::DPERR_CANTCREATESESSION, &hostHere, {"could not host a session on UDP port 28050"}},
      {host::DPERR_INVALIDPARAM, &join, {"No host address is set", "network card"}},
      {host::DPERR_INVALIDPARAM, &hostHere, {"No port is set"}},
      {host::DPERR_NOCONNECTION, nullptr, {"The host ended the session"}},
      {host::DPERR_TIMEOUT, nullptr, {"did not all arrive in time"}},
      {host::DPERR_NOSESSIONS, nullptr, {"No session answered at the host, the session's port"}},
  };
  for (const Case& c : cases) {
    const std::string text = net::NetworkFailureText(c.code, c.place);
    SCOPED_TRACE(text);
    for (const std::string& w : c.words) EXPECT_NE(text.find(w), std::string::npos) << w;
    const std::string code = std::string("(") + net::NetworkErrorName(c.code) + ")";
    ASSERT_GE(text.size(), code.size());
    EXPECT_EQ(text.substr(text.size() - code.size()), code) << "the code last, in brackets";
    // The first DPERR in the whole text must sit one past the opening bracket of the closing code,
    // which rules out an earlier one.
    EXPECT_EQ(text.find("DPERR"), text.size() - code.size() + 1) << "and nowhere else";
  }
  // Building the text needs no host; only showing the box does.
  ASSERT_TRUE(host::Init(host::Backend::Headless));
  net::ShowNetworkError(host::DPERR_TIMEOUT);
  EXPECT_EQ(host::TakeShownMessageBoxes(),
            (std::vector<std::string>{"Network Error: " + net::NetworkFailureText(host::DPERR_TIMEOUT, nullptr)}));
  host::Shutdown();
}

TEST(NetworkSettings, TheSixteenBytesKeepRoleSlotPlayersAddressPortAndMission) {
  net::NetworkSettings s;
  s.role = net::kNetworkRoleJoin;
  s.wantedSlot = 2;
  s.players = 4;
  s.address = host::kLocalHostAddress;
  s.port = 28041;
  s.mission = 5;
  uint32_t words[4];
  net::EncodeNetworkSettings(s, words);
  // Players 4 is the third byte, and role and wanted slot, both 2, fill the two below it.
  EXPECT_EQ(words[0], 0x00040202u);
  EXPECT_EQ(words[1], 0x7F000001u);
  EXPECT_EQ(words[2], 28041u);
  EXPECT_EQ(words[3], 5u);
  const net::NetworkSettings back = net::DecodeNetworkSettings(words);
  EXPECT_EQ(back.role, s.role);
  EXPECT_EQ(back.wantedSlot, 2);
  EXPECT_EQ(back.players, 4);
  EXPECT_EQ(back.address, s.address);
  EXPECT_EQ(back.port, 28041);
  EXPECT_EQ(back.mission, 5u);
  // A new file's zeros and values out of range are no session.
  const uint32_t zeros[4] = {};
  EXPECT_EQ(net::DecodeNetworkSettings(zeros).role, net::kNetworkRoleNone);
  // A port of 70000 cut to 16 bits would come back as 4464. The 0 expected below means the range
  // is checked on the full word.
  const uint32_t wild[4] = {0xFFFFFF07u, 1, 70000, 500};
  const net::NetworkSettings w = net::DecodeNetworkSettings(wild);
  EXPECT_EQ(w.role, net::kNetworkRoleNone);
  EXPECT_EQ(w.wantedSlot, 0);
  EXPECT_EQ(w.players, 0);
  EXPECT_EQ(w.port, 0);
  EXPECT_EQ(w.mission, 0u);
}

}  // namespace
