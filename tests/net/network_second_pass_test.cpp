// Network play in this process: a remote aircraft that comes back after going, or shows up for
// the first time, appears where the mission starts its slot, whatever its owner's record says,
// and what its gun does there is no evidence against a player far away; the radar lists remote
// players as contacts like any aircraft; the lobby says what it waits for and gives up at its
// limit; and the box of a full session says it is full.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/headless_window.h"
#include "fixtures/network_flight.h"
#include "graphics/object_database.h"
#include "graphics/terrain_query.h"
#include "host/host.h"
#include "host/message_box.h"
#include "host/net_session.h"
#include "net/network_messages.h"
#include "net/network_play.h"
#include "net/network_player.h"
#include "net/network_session.h"
#include "platform/vector_math.h"
#include "sim/aircraft_state.h"
#include "sim/radar.h"
#include "sim/remote_aircraft.h"

namespace {

using host::NetSession;

constexpr int32_t kMile = 729134;

class NetworkSecondPass : public fixtures::HeadlessFlightTest {
 protected:
  // The network flight of mission 1 as the blue leader, against the scripted red leader and wing.
  void StartFlight() {
    flight_ = std::make_unique<fixtures::NetworkFlight>();
    std::string why;
    ASSERT_TRUE(flight_->Start(record_.get(), &settings_, buttons_, &why)) << why;
    own_ = net::gNetworkAircraft[fixtures::NetworkFlight::kOwnSlot];
    ASSERT_EQ(own_, gPlayerAircraft);
  }
  void TearDown() override {
    flight_.reset();
    HeadlessFlightTest::TearDown();
  }
  void Tell(int32_t slot, const PlayerStateRecord& r) {
    NetSession* peer = slot == 0 ? flight_->lead() : flight_->wing().get();
    ASSERT_TRUE(flight_->Tell(peer, slot, r));
  }
  // A state of the red leader at `at`. Its flags carry the session's options, the host's: the
  // realistic radar among them, so that the scans keep their widths.
  static PlayerStateRecord Leader(const Vector3& at) {
    PlayerStateRecord r = fixtures::StateAt(0, at, kRemoteEngines);
    r.flags |= kStateRadarOption;
    return r;
  }
  // Brings the red leader to the place `at` gives as its owner flying there would, one state a
  // step, until it is within `reach`.
  void FollowTo(const std::function<Vector3()>& at, int32_t reach) {
    const AircraftState* a = net::gNetworkAircraft[0];
    for (int32_t i = 0; i < 4000; ++i) {
      const Vector3 p = at();
      Tell(0, Leader(p));
      flight_->Step();
      if (!(a->mainModel->flags & kModelInactive) && std::abs(a->position.x - p.x) <= reach &&
          std::abs(a->position.y - p.y) <= reach && std::abs(a->position.z - p.z) <= reach) {
        return;
      }
    }
    FAIL() << "the red leader never came where its states said";
  }

  std::unique_ptr<fixtures::NetworkFlight> flight_;
  AircraftState* own_ = nullptr;
};

bool Shown(const AircraftState* a) { return !(a->mainModel->flags & kModelInactive); }

// Each way of going (before its first state, gone, killed, its player leaving and another taking
// the slot): the red wing's next records name the own aircraft's place, its gun firing and a hit
// claimed there. It shows up where the mission starts the red wing, far from there, closes on the
// named place no faster than an aircraft could, and none of the claims is believed.
TEST_F(NetworkSecondPass, ARemoteAircraftThatComesBackAppearsOnlyWhereItsSlotStarts) {
  ASSERT_NO_FATAL_FAILURE(StartFlight());
  AircraftState* wing = net::gNetworkAircraft[1];
  const Vector3 start = wing->position;
  ASSERT_GT(std::abs(start.z - own_->position.z), 10 * kMile) << "the slots start apart";
  std::unique_ptr<NetSession> newcomer;
  NetSession* peer = flight_->wing().get();
  auto tell = [&](const PlayerStateRecord& r) { ASSERT_TRUE(flight_->Tell(peer, 1, r)); };
  struct Case {
    const char* how;
    std::function<void()> go;
  } cases[] = {
      {"before its first state", [] {}},
      {"gone", [&] { tell(fixtures::StateAt(1, start, uint16_t(kRemoteEngines | kRemoteGone))); }},
      {"killed", [&] { tell(fixtures::StateAt(1, start, uint16_t(kRemoteEngines | kRemoteKilled))); }},
      {"its player left and another took the slot", [&] {
         flight_->wing().reset();
         flight_->Step(2);
         newcomer = flight_->hub()->Attach();
         peer = newcomer.get();
         flight_->Say(peer, AnnouncementBytes(1, peer->OwnPlayerId(), "Newcomer"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    c.go();
    flight_->Step(2);
    ASSERT_FALSE(Shown(wing));
    const uint32_t damage = own_->damage;
    for (int32_t k = 0; k < 16; ++k) {
      const Vector3 victim{own_->position.x + 2000, own_->position.y, own_->position.z};
      PlayerStateRecord r = fixtures::StateAt(1, victim, uint16_t(kRemoteEngines | kRemoteGunFiring));
      if (k % 2 == 1) r.flags = WithStateSlotField(r.flags, kStateHitSlotShift, fixtures::NetworkFlight::kOwnSlot);
      own_->stateFlags &= ~kAircraftHasBeenHit;
      tell(r);
      flight_->Step();
      ASSERT_TRUE(Shown(wing));
      EXPECT_FALSE(own_->stateFlags & kAircraftHasBeenHit) << k;
      EXPECT_LE(std::abs(int64_t(wing->position.z) - start.z), int64_t(k + 3) * net::kNetworkSpeedLimit) << k;
    }
    EXPECT_EQ(own_->damage, damage);
  }
}

// A player in the blue wing's slot, whose aircraft starts beside the own one, fires its gun and
// claims hits on the own aircraft. While its own records put its aircraft forty miles away, the
// claims count for nothing, though this machine shows it beside the own aircraft; once its
// records put it where it is shown, they count.
TEST_F(NetworkSecondPass, AClaimCountsOnlyWhereTheSendersReportsAndThisMachineAgree) {
  ASSERT_NO_FATAL_FAILURE(StartFlight());
  std::unique_ptr<NetSession> blueWing = flight_->hub()->Attach();
  ASSERT_TRUE(flight_->Say(blueWing.get(), AnnouncementBytes(3, blueWing->OwnPlayerId(), "Bluewing")));
  flight_->Step(2);
  ASSERT_EQ(net::gPlayerTable[3].playerId, blueWing->OwnPlayerId());
  AircraftState* wing = net::gNetworkAircraft[3];
  own_->mainModel->radius = 8000;  // big enough to live through the hits
  NoteModelMoved(own_->mainModel);
  struct Case {
    const char* where;
    bool reportedWhereShown;
    bool believed;
  } cases[] = {{"forty miles away", false, false}, {"where it is shown", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    int32_t hits = 0;
    for (int32_t k = 0; k < 16; ++k) {
      const Vector3 at = c.reportedWhereShown
                             ? wing->position
                             : Vector3{own_->position.x + 40 * kMile, own_->position.y, own_->position.z};
      PlayerStateRecord r = fixtures::StateAt(3, at, uint16_t(kRemoteEngines | kRemoteGunFiring));
      if (k % 2 == 1) r.flags = WithStateSlotField(r.flags, kStateHitSlotShift, fixtures::NetworkFlight::kOwnSlot);
      own_->stateFlags &= ~kAircraftHasBeenHit;
      ASSERT_TRUE(flight_->Tell(blueWing.get(), 3, r));
      flight_->Step();
      ASSERT_TRUE(Shown(wing));
      ASSERT_LT(std::abs(wing->position.x - own_->position.x), net::kGunClaimReach);
      ASSERT_LT(std::abs(wing->position.z - own_->position.z), net::kGunClaimReach);
      hits += (own_->stateFlags & kAircraftHasBeenHit) ? 1 : 0;
    }
    EXPECT_EQ(hits > 0, c.believed) << hits;
  }
}

// The red leader eight miles ahead of the own aircraft, on its nose or twelve degrees above it:
// the radar lists it as a contact in its scan as it lists any aircraft: in track-while-scan,
// whose one bar looks five degrees either side of the nose, only on the nose; in range-while-
// search, fifteen degrees either side, in both places.
TEST_F(NetworkSecondPass, TheRadarListsARemotePlayerInsideItsScan) {
  ASSERT_NO_FATAL_FAILURE(StartFlight());
  const Model* lead = net::gNetworkAircraft[0]->mainModel;
  struct Case {
    const char* where;
    int32_t rise;  // per 1,000 of the distance ahead
    bool inTrackWhileScan, inRangeWhileSearch;
  } cases[] = {{"on the nose", 0, true, true}, {"twelve degrees above", 213, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const auto ahead = [&] {
      Vector3 nose;
      InverseRotateVectorScaled(&nose, Vector3{0, 0, 8 * kMile}, own_->angles);
      return Vector3{own_->position.x + nose.x, own_->position.y + nose.y + 8 * kMile / 1000 * c.rise,
                     own_->position.z + nose.z};
    };
    FollowTo(ahead, 60000);
    struct Mode {
      int16_t submode;
      bool expected;
    } modes[] = {{kRadarTrackWhileScan, c.inTrackWhileScan}, {kRadarRangeWhileSearch, c.inRangeWhileSearch}};
    for (const Mode& m : modes) {
      SCOPED_TRACE(m.submode);
      SetRadarMasterMode(&own_->radar, kRadarAir);
      SetRadarSubmode(&own_->radar, m.submode);
      // Until the frame the mode began in and a whole one after it have ended, the leader kept
      // where it is.
      for (int32_t ends = 0, i = 0; ends < 2 && i < 1000; ++i) {
        const int16_t frame = own_->radar.frameIndex;
        Tell(0, Leader(ahead()));
        flight_->Step();
        ends += own_->radar.frameIndex != frame ? 1 : 0;
      }
      bool listed = false, inScan = false;
      const RadarContact* contacts = LatestRadarFrame(&own_->radar);
      for (int32_t i = 0; i < kRadarFrameContacts && contacts[i].object != nullptr; ++i) {
        if (contacts[i].object != lead) continue;
        listed = true;
        inScan = (contacts[i].flags & kRadarContactInScan) != 0;
      }
      EXPECT_TRUE(listed) << "the leader is within the radar's reach";
      EXPECT_EQ(inScan, m.expected);
    }
  }
}

// A host waiting for a second player who never comes: the lobby says what it does, counts its
// time down and gives up at its limit, saying the players did not arrive in time. A joiner
// trying a port where no one hosts says where it connects and gives up at its own limit.
TEST_F(NetworkSecondPass, TheLobbySaysWhatItWaitsForAndGivesUpAtItsLimit) {
  net::InstallNetworkPlay();
  static std::vector<net::NetworkLobbyStatus> shown;
  shown.clear();
  net::NetworkLobbyWatch watch;
  watch.show = [](const net::NetworkLobbyStatus& s) { shown.push_back(s); };

  int32_t result = 0;
  std::unique_ptr<host::NetSession> probe = host::HostSession(0, 0, 1, 1, &result);
  ASSERT_NE(probe, nullptr);
  const uint16_t port = probe->Port();
  probe->Close();
  probe->Release();
  probe.reset();
  net::NetworkSettings s;
  s.role = net::kNetworkRoleHost;
  s.port = port;
  s.players = 2;
  s.mission = 3;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(net::OpenNetworkSession(s, "Alder", 1, 2500, &watch));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(2500));
  EXPECT_LT(waited, std::chrono::milliseconds(20000));
  EXPECT_EQ(watch.result, host::DPERR_TIMEOUT);
  ASSERT_GE(shown.size(), 3u) << "the count of the time left goes down";
  EXPECT_TRUE(shown.front().hosting);
  EXPECT_EQ(shown.front().port, port);
  EXPECT_EQ(shown.front().players, 2);
  EXPECT_EQ(shown.front().mission, 3);
  EXPECT_EQ(shown.front().ownSlot, 0);
  EXPECT_TRUE(shown.front().taken[0]);
  EXPECT_STREQ(shown.front().names[0], "Alder");
  EXPECT_EQ(shown.front().secondsLeft, 3u);
  EXPECT_EQ(shown.back().secondsLeft, 1u);
  const std::vector<std::string> boxes = host::TakeShownMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("did not all arrive in time"), std::string::npos) << boxes[0];

  shown.clear();
  s.role = net::kNetworkRoleJoin;
  s.address = host::kLocalHostAddress;
  EXPECT_FALSE(net::OpenNetworkSession(s, "Birch", 1, 0, &watch));
  EXPECT_EQ(watch.result, host::DPERR_NOSESSIONS);
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(shown.front().connecting);
  EXPECT_FALSE(shown.front().hosting);
  EXPECT_EQ(shown.front().address, host::kLocalHostAddress);
  EXPECT_EQ(shown.front().port, port);
  EXPECT_EQ(shown.front().secondsLeft, net::kNetworkConnectLimitMs / 1000);
  host::TakeShownMessageBoxes();
}

// The box of a session found full: with all four slots taken it says the session is full and
// gives no advice to ask for another slot; with only the slots from the one asked for up taken,
// it says to ask for a lower one.
TEST_F(NetworkSecondPass, TheBoxOfAFullSessionSaysItIsFull) {
  struct Case {
    bool everySlotTaken;
    const char* says;
    const char* never;
  } cases[] = {
      {true, "is full: all four slots are taken", "slot on the network card"},
      {false, "Ask for a lower slot on the network card (SETTINGS, NETWORK)", "all four"},
  };
  for (const Case& c : cases) {
    net::NetworkPlace place{false, host::kLocalHostAddress, 29000, c.everySlotTaken};
    const std::string text = net::NetworkFailureText(host::DPERR_CANTADDPLAYER, &place);
    SCOPED_TRACE(text);
    EXPECT_NE(text.find("127.0.0.1, UDP port 29000"), std::string::npos);
    EXPECT_NE(text.find(c.says), std::string::npos);
    EXPECT_EQ(text.find(c.never), std::string::npos);
  }
}

}  // namespace
