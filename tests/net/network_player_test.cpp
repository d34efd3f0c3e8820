// The network player kind in a real network flight of the game (mission 1), flown in this process
// as the blue leader (slot 2) against scripted peers on the loopback hub: the red leader (the
// host, slot 0) and the red wing (slot 1). The peers' states move and animate their aircraft,
// the own aircraft sends its state on its schedule, and hits and kill reports travel both ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "fixtures/headless_window.h"
#include "fixtures/network_flight.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/terrain_query.h"
#include "host/net_session.h"
#include "net/network_messages.h"
#include "net/network_play.h"
#include "net/network_player.h"
#include "net/network_session.h"
#include "sim/aircraft_damage.h"
#include "sim/aircraft_state.h"
#include "sim/flight_context.h"
#include "sim/kinds.h"
#include "sim/remote_aircraft.h"
#include "sim/unit_table.h"

namespace {

using host::NetSession;

constexpr int32_t kOwnSlot = fixtures::NetworkFlight::kOwnSlot;

PlayerStateRecord State(int32_t slot, const Vector3& at, uint16_t bits = kRemoteEngines) {
  return fixtures::StateAt(slot, at, bits);
}

// The own state packets the hub carried since it was last cleared.
std::vector<PlayerStateRecord> SentStates(host::LoopbackHub* hub, uint32_t own) {
  std::vector<PlayerStateRecord> out;
  for (const auto& c : hub->CarriedMessages()) {
    NetworkPacket p;
    PlayerStateRecord r;
    if (c.from == own && DecodeNetworkPacket(c.bytes.data(), c.bytes.size(), &p) &&
        p.kind == kPacketPlayerState && DecodePlayerState(p.payload, sizeof p.payload, &r)) {
      out.push_back(r);
    }
  }
  return out;
}

class NetworkFlightTest : public fixtures::HeadlessFlightTest {
 protected:
  void SetUp() override {
    HeadlessFlightTest::SetUp();
    flight_ = std::make_unique<fixtures::NetworkFlight>();
    std::string why;
    ASSERT_TRUE(flight_->Start(record_.get(), &settings_, buttons_, &why)) << why;
    hub_ = flight_->hub();
    lead_ = flight_->lead();
    own_ = flight_->own();
    for (int32_t s = 0; s < kNetworkSlots; ++s) ASSERT_NE(net::gNetworkAircraft[s], nullptr) << s;
    own_aircraft_ = net::gNetworkAircraft[kOwnSlot];
    ASSERT_EQ(own_aircraft_, gPlayerAircraft);
  }
  void TearDown() override {
    flight_.reset();
    HeadlessFlightTest::TearDown();
  }

  void Say(NetSession* peer, const std::vector<uint8_t>& bytes, uint32_t flags = 1) {
    ASSERT_TRUE(flight_->Say(peer, bytes, flags));
  }
  void Tell(NetSession* peer, int32_t slot, const PlayerStateRecord& r) {
    ASSERT_TRUE(flight_->Tell(peer, slot, r));
  }
  void Step(int32_t n = 1) { flight_->Step(n); }
  NetSession* Wing() { return flight_->wing().get(); }
  // Where the red leader is put: a mile east of the own aircraft.
  Vector3 Near(int32_t dx = 729134) const {
    return Vector3{own_aircraft_->position.x + dx, own_aircraft_->position.y,
                   own_aircraft_->position.z};
  }
  AircraftState* Lead() const { return net::gNetworkAircraft[0]; }
  // Brings the slot's remote aircraft to the place `at` gives (asked again every step: it may
  // move with the own aircraft) as its owner flying there would: it shows up where its slot
  // starts and follows states naming the place, one a step, until it is within `reach` of it.
  void Arrive(NetSession* peer, int32_t slot, const std::function<Vector3()>& at,
              int32_t reach = 16) {
    const AircraftState* a = net::gNetworkAircraft[slot];
    for (int32_t i = 0; i < 4000; ++i) {
      const Vector3 p = at();
      Tell(peer, slot, State(slot, p));
      Step();
      if (!(a->mainModel->flags & kModelInactive) && std::abs(a->position.x - p.x) <= reach &&
          std::abs(a->position.y - p.y) <= reach && std::abs(a->position.z - p.z) <= reach) {
        return;
      }
    }
    FAIL() << "slot " << slot << " never reached the place its states named";
  }
  void Arrive(NetSession* peer, int32_t slot, const Vector3& at) {
    Arrive(peer, slot, [at] { return at; });
  }
  // A mile east of the own aircraft, wherever it has flown: the red leader follows it there.
  void LeadBeside() {
    Arrive(lead_, 0, [this] { return Near(); }, 40000);
  }

  std::unique_ptr<fixtures::NetworkFlight> flight_;
  host::LoopbackHub* hub_ = nullptr;
  NetSession* lead_ = nullptr;
  uint32_t own_ = 0;
  AircraftState* own_aircraft_ = nullptr;
};

bool Active(const Model* m) { return m != nullptr && !(m->flags & kModelInactive); }

TEST_F(NetworkFlightTest, ARemoteAircraftAppearsWhereItsSlotStartsAndFollowsItsOwnersStates) {
  AircraftState* a = Lead();
  EXPECT_FALSE(Active(a->mainModel));  // nobody has said where it is yet
  const Vector3 start = a->position;   // where the mission starts the red leader here
  // Its first state names a place a mile from the own aircraft: it shows up where its slot
  // starts, and from there closes on that place no faster than the speed limit lets it.
  const Vector3 p0 = Near();
  Tell(lead_, 0, State(0, p0));
  Step();
  ASSERT_TRUE(Active(a->mainModel));
  EXPECT_LE(std::abs(a->position.x - start.x), net::kNetworkSpeedLimit);
  EXPECT_LE(std::abs(a->position.z - start.z), net::kNetworkSpeedLimit);
  for (int32_t k = 0; k < 40; ++k) {
    const Vector3 was = a->position;
    Tell(lead_, 0, State(0, p0));
    Step();
    EXPECT_LE(std::abs(a->position.z - was.z), net::kNetworkSpeedLimit);
    EXPECT_LT(std::abs(a->position.z - p0.z), std::abs(was.z - p0.z)) << k;
  }
  Arrive(lead_, 0, p0);

  // Then states every 8 steps along a line at 2,400 units a step northward.
  const int32_t v = 2400;
  Vector3 p = a->position;
  for (int32_t k = 1; k <= 12; ++k) {
    p.z += 8 * v;
    Tell(lead_, 0, State(0, p));
    Step(8);
  }
  EXPECT_NEAR(a->velocity.z, v, v / 10);
  EXPECT_EQ(a->velocity.x, 0);
  // It trails the reported line by less than the distance of one packet.
  EXPECT_LT(std::abs(a->position.z - p.z), 8 * v);
  EXPECT_NEAR(a->position.x, p0.x, 16);
  // Without more states it keeps flying on as it was going.
  const int32_t before = a->position.z;
  Step(16);
  EXPECT_GT(a->position.z - before, 10 * v);
  EXPECT_EQ(a->mainModel->position.z, a->position.z);
}

TEST_F(NetworkFlightTest, SmoothingClosesOnTheReportedPositionFaster) {
  // Each setting on an aircraft of its own: a state, and 40 steps later one 40,000 units farther
  // north (1,000 a step); four steps on, how far it still is from where it should be.
  int32_t lag[2] = {};
  NetSession* peers[2] = {lead_, Wing()};
  for (int32_t smoothing = 0; smoothing < 2; ++smoothing) {
    settings_.networkFlag = 0;
    AircraftState* a = net::gNetworkAircraft[smoothing];
    const Vector3 p0 = Near(729134 * (smoothing + 1));
    Tell(peers[smoothing], smoothing, State(smoothing, p0));
    Step(40);
    Vector3 p1 = p0;
    p1.z += 40000;
    settings_.networkFlag = smoothing;
    const int32_t before = a->velocity.z;  // as the aircraft started: it has not been told yet
    Tell(peers[smoothing], smoothing, State(smoothing, p1));
    Step(4);
    EXPECT_EQ(a->velocity.z, before + (1000 - before) / 4);  // a quarter of the way to 1,000
    lag[smoothing] = std::abs(p1.z + 4 * a->velocity.z - a->position.z);
  }
  EXPECT_GT(lag[1], 0);
  EXPECT_LT(lag[1], lag[0]);
}

TEST_F(NetworkFlightTest, EveryStateBitShowsOnTheRemoteAircraft) {
  AircraftState* a = Lead();
  const Vector3 at = Near();
  Tell(lead_, 0, State(0, at));
  Step();
  ASSERT_TRUE(Active(a->mainModel));
  UnitRecord* u = a->unit;
  auto groupShown = [&](int32_t group) {
    ModelPolygon* p = FindPolygonGroup(a->detailedModel, group);
    return p != nullptr && p->size > 0;
  };
  struct Case {
    const char* what;
    uint16_t bit;
    int32_t steps;  // for the part to move
    std::function<bool()> shows;
  } cases[] = {
      {"gear", kRemoteGearDown, 40, [&] { return (a->aircraftFlags & kAircraftGearDown) && a->gearAngle == 0; }},
      {"hook", kRemoteHookDown, 40, [&] { return (a->aircraftFlags & kAircraftHookDown) && groupShown(103); }},
      {"smoke", kRemoteSmoke, 1, [&] { return (a->stateFlags & kAircraftSmokeTrail) != 0; }},
      {"spray", kRemoteSpray, 1, [&] { return (a->stateFlags & kAircraftSpray) != 0; }},
      {"gun", kRemoteGunFiring, 1, [&] { return (a->rack.rackFlags & kRackGunFiring) && a->rack.weaponMode == kWeaponModeGun; }},
      {"afterburner", kRemoteAfterburner, 1, [&] { return (u->flags & kUnitAfterburner) && groupShown(106) && groupShown(107); }},
      {"flare", kRemoteFlare, 1, [&] { return (u->flags & kUnitFlareReleased) != 0; }},
      {"chaff", kRemoteChaff, 1, [&] { return (u->flags & kUnitChaffReleased) != 0; }},
      {"lights", kRemoteLights, 1, [&] { return (u->flags & kUnitLightsOn) != 0; }},
      {"radar", kRemoteRadar, 1, [&] { return (u->flags & kUnitRadarEmitting) != 0; }},
      {"ejected", kRemoteEjected, 1, [&] { return (a->stateFlags & kAircraftEjected) && Active(a->seatModel); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tell(lead_, 0, State(0, at, uint16_t(kRemoteEngines | c.bit)));
    Step(c.steps);
    EXPECT_TRUE(c.shows());
    Tell(lead_, 0, State(0, at, kRemoteEngines));
    Step(c.steps);
    EXPECT_FALSE(c.shows());
  }
  // Engines: the exhaust glows and the unit says so.
  ModelPolygon* exhaust = FindPolygonGroup(a->detailedModel, kGroupExhaustLeft);
  ASSERT_NE(exhaust, nullptr);
  EXPECT_EQ(exhaust->colour1, kExhaustHotColour);
  EXPECT_TRUE(u->flags & kUnitEnginesRunning);
  Tell(lead_, 0, State(0, at, 0));
  Step();
  EXPECT_EQ(exhaust->colour1, kExhaustColdColour);
  EXPECT_FALSE(u->flags & kUnitEnginesRunning);
  // Gone: the aircraft leaves the scene.
  Tell(lead_, 0, State(0, at, kRemoteGone));
  Step();
  EXPECT_FALSE(Active(a->mainModel));
  EXPECT_FALSE(Active(a->shadowModel));
  EXPECT_FALSE(a->mainModel->flags & kModelInCollisionList);
}

TEST_F(NetworkFlightTest, AKilledRemoteAircraftIsCountedOnceAndComesBackWhenItsOwnerDoes) {
  AircraftState* a = Lead();
  const Vector3 at = Near();
  Tell(lead_, 0, State(0, at));
  Step();
  for (int32_t k = 0; k < 3; ++k) {
    Tell(lead_, 0, State(0, at, kRemoteEngines | kRemoteKilled));
    Step(2);
  }
  EXPECT_TRUE(a->stateFlags & kAircraftKilled);
  EXPECT_FALSE(Active(a->mainModel));
  EXPECT_TRUE(Active(a->wreckPieces[0]));
  EXPECT_EQ(record_->resultCounters[0], 1);
  // The wreck falls here as it does there.
  const int32_t high = a->wreckPieces[0]->position.y;
  Step(20);
  EXPECT_LT(a->wreckPieces[0]->position.y, high);
  // The owner flies again: no damage, no wreck, its own think.
  Tell(lead_, 0, State(0, at));
  Step();
  EXPECT_FALSE(a->stateFlags & kAircraftKilled);
  EXPECT_EQ(a->damage, 0u);
  EXPECT_TRUE(Active(a->mainModel));
  EXPECT_FALSE(Active(a->wreckPieces[0]));
  EXPECT_EQ(a->unit->think, NetworkPlayerThink);
  EXPECT_EQ(record_->resultCounters[0], 1);
}

TEST_F(NetworkFlightTest, RemoteLightsBlinkAndTheOwnDoNot) {
  AircraftState* a = Lead();
  Tell(lead_, 0, State(0, Near()));
  Step();
  ASSERT_NE(a->lightGroups[2], nullptr);
  bool shown = false, hidden = false, ownChanged = false;
  const int32_t ownSize = own_aircraft_->lightGroups[2]->size;
  for (int32_t i = 0; i < 32; ++i) {
    Step();
    shown = shown || a->lightGroups[2]->size == 4800;
    hidden = hidden || a->lightGroups[2]->size == -120;
    ownChanged = ownChanged || (own_aircraft_->lightGroups[2]->size > 0) != (ownSize > 0);
  }
  EXPECT_TRUE(shown);
  EXPECT_TRUE(hidden);
  EXPECT_FALSE(ownChanged);
}

TEST_F(NetworkFlightTest, TheOwnStateGoesOutStaggeredAfterTheLeadersEveryEightSteps) {
  // Send interval 2: every 8 steps, and the blue leader 4 steps after the red leader's state.
  Step(20);
  hub_->ClearCarried();
  Tell(lead_, 0, State(0, Near()));
  std::vector<uint32_t> steps;
  for (int32_t i = 0; i < 40; ++i) {
    const size_t before = SentStates(hub_, own_).size();
    Step();
    if (SentStates(hub_, own_).size() > before) steps.push_back(gSimStep);
  }
  const uint32_t heard = gSimStep - 40 + 1;  // the step that took the leader's state
  ASSERT_GE(steps.size(), 4u);
  EXPECT_GE(steps[0], heard + 4);
  for (size_t i = 1; i < steps.size(); ++i) EXPECT_EQ(steps[i] - steps[i - 1], 8u);
  const PlayerStateRecord r = SentStates(hub_, own_).back();
  EXPECT_EQ(r.flags & kStateSlotMask, kOwnSlot);
  EXPECT_EQ(StateSlotField(r.flags, kStateHitSlotShift), kStateNoSlot);
  EXPECT_TRUE(r.unitBits & (kRemoteEngines >> 8));
  // Where the aircraft will be when the next state is due: 16 steps ahead at send interval 2.
  EXPECT_NEAR(r.position[2], own_aircraft_->position.z + 16 * own_aircraft_->velocity.z,
              4 * std::abs(own_aircraft_->velocity.z) + 1000);
}

TEST_F(NetworkFlightTest, AHitOnARemotePlayerIsToldInEightPacketsAndTakenOnceByItsOwner) {
  AircraftState* a = Lead();
  LeadBeside();
  DamageModel(a->mainModel, a->position, 3000, 3);
  EXPECT_EQ(a->damage, 0u);  // the owner's machine decides
  hub_->ClearCarried();
  Step(120);
  const auto sent = SentStates(hub_, own_);
  ASSERT_GE(sent.size(), 10u);
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(StateSlotField(sent[i].flags, kStateHitSlotShift), i < 8 ? 0 : kStateNoSlot) << i;
  }

  // The other way: the red leader reports eight times that it hit the own aircraft, and then
  // once that it did not. Its word alone hits nothing: only after one of its missiles ended
  // beside the own aircraft here is the hit believed.
  own_aircraft_->mainModel->radius = 8000;  // big enough to live through the blast
  NoteModelMoved(own_aircraft_->mainModel);
  auto claimHit = [&] {
    int32_t hits = 0;
    for (int32_t k = 0; k < 8; ++k) {
      PlayerStateRecord r = State(0, Near());
      r.flags = WithStateSlotField(r.flags, kStateHitSlotShift, kOwnSlot);
      own_aircraft_->stateFlags &= ~kAircraftHasBeenHit;
      Tell(lead_, 0, r);
      Step();
      hits += (own_aircraft_->stateFlags & kAircraftHasBeenHit) ? 1 : 0;
    }
    Tell(lead_, 0, State(0, Near()));
    Step();
    return hits;
  };
  EXPECT_EQ(claimHit(), 0);
  EXPECT_EQ(own_aircraft_->damage, 0u);
  PlayerStateRecord r = State(0, Near());
  const Vector3 beside = Near(300000);
  r.missiles[0][0] = beside.x;
  r.missiles[0][1] = beside.y;
  r.missiles[0][2] = beside.z;
  Tell(lead_, 0, r);
  Step();
  ASSERT_TRUE(Active(a->rack.weapons[0].model));
  r.missiles[0][1] = 0;
  Tell(lead_, 0, r);
  Step();
  ASSERT_EQ(own_aircraft_->damage, 0u);  // the missile's own blast did not reach
  EXPECT_EQ(claimHit(), 1);
  EXPECT_FALSE(own_aircraft_->stateFlags & kAircraftKilled);
}

TEST_F(NetworkFlightTest, KillReportsDestroyGroundTargetsOnceAndNothingElse) {
  Model* building = FindModel("BLDG80");
  ASSERT_NE(building, nullptr);
  ASSERT_TRUE(Active(building));
  Model* red = FindModel("RED");
  ASSERT_NE(red, nullptr);
  auto report = [&](NetSession* peer, int32_t slot, const char* name) {
    PlayerStateRecord r = State(slot, Near(729134 * (slot + 1)));
    std::memcpy(r.killReport, name, std::min(std::strlen(name), sizeof r.killReport));
    Tell(peer, slot, r);
    Step();
  };
  // Names of things a peer may not destroy here: the players' aircraft, the territory, nothing.
  for (const char* name : {"SV41", "NETW-02", "RED", "TOWR99", "BLDG\x01" "80"}) {
    report(lead_, 0, name);
    EXPECT_EQ(net::gKillReportCount, 0) << name;
  }
  EXPECT_FALSE(own_aircraft_->stateFlags & kAircraftKilled);
  EXPECT_TRUE(Active(own_aircraft_->mainModel));
  EXPECT_FALSE(red->flags & kModelInactive);
  // A ground target: the red wing above it says it destroyed it, but no weapon of its flew here.
  const Vector3 above{building->position.x + 300000, building->position.y + 60000,
                      building->position.z};
  Arrive(Wing(), 1, above);
  PlayerStateRecord r = State(1, above);
  std::memcpy(r.killReport, "BLDG80", 6);
  Tell(Wing(), 1, r);
  Step();
  EXPECT_TRUE(Active(building));
  EXPECT_EQ(net::gKillReportCount, 0);
  // Its missile flies and ends beside it: now the report is believed, the target destroyed and
  // noted; the second machine's report changes nothing more.
  r.missiles[0][0] = above.x - 100000;
  r.missiles[0][1] = above.y;
  r.missiles[0][2] = above.z;
  std::memset(r.killReport, 0, sizeof r.killReport);
  Tell(Wing(), 1, r);
  Step();
  ASSERT_TRUE(Active(net::gNetworkAircraft[1]->rack.weapons[0].model));
  r.missiles[0][1] = 0;
  Tell(Wing(), 1, r);
  Step();
  ASSERT_TRUE(Active(building));
  std::memcpy(r.killReport, "BLDG80", 6);
  Tell(Wing(), 1, r);
  Step();
  EXPECT_FALSE(Active(building));
  ASSERT_EQ(net::gKillReportCount, 1);
  EXPECT_EQ(net::FindKillReport("BLDG80"), 0);
  report(lead_, 0, "BLDG80");
  EXPECT_EQ(net::gKillReportCount, 1);

  // A target destroyed here is reported to the others in the own state packets.
  Model* other = FindModel("BLDG81");
  ASSERT_NE(other, nullptr);
  DamageModel(other, other->position, 200000, 3);
  ASSERT_EQ(net::FindKillReport("BLDG81"), 1);
  hub_->ClearCarried();
  Step(24);
  bool told = false;
  for (const PlayerStateRecord& r : SentStates(hub_, own_)) {
    told = told || std::strncmp(r.killReport, "BLDG81", 8) == 0;
  }
  EXPECT_TRUE(told);
}

TEST_F(NetworkFlightTest, AReportedMissileFliesUntilItsOwnerSaysItIsGone) {
  AircraftState* a = Lead();
  LeadBeside();
  PlayerStateRecord r = State(0, Near());
  Model* missile = a->rack.weapons[0].model;
  ASSERT_NE(missile, nullptr);
  EXPECT_FALSE(Active(missile));
  r.missiles[0][0] = r.position[0] + 5000;
  r.missiles[0][1] = r.position[1];
  r.missiles[0][2] = r.position[2] + 20000;
  Tell(lead_, 0, r);
  Step();
  EXPECT_TRUE(Active(missile));
  EXPECT_NEAR(missile->position.z, r.missiles[0][2], 6000);
  r.missiles[0][1] = 0;
  Tell(lead_, 0, r);
  Step();
  EXPECT_FALSE(Active(missile));
}

TEST_F(NetworkFlightTest, OnlyTheRedLeaderSetsTheSessionOptions) {
  ASSERT_EQ(settings_.networkSendInterval, 2);
  PlayerStateRecord r = State(1, Near());
  r.flags |= kStateInterval1 | kStateSmoothing | kStateRadarOption;
  Tell(Wing(), 1, r);
  Step();
  EXPECT_EQ(settings_.networkSendInterval, 2);
  EXPECT_EQ(settings_.networkFlag, 0);
  r = State(0, Near());
  r.flags |= kStateInterval1 | kStateSmoothing;
  Tell(lead_, 0, r);
  Step();
  EXPECT_EQ(settings_.networkSendInterval, 1);
  EXPECT_EQ(settings_.networkFlag, 1);
  EXPECT_EQ(record_->radarOption, 0);
  EXPECT_EQ(record_->weaponsOption, 0);
}

TEST_F(NetworkFlightTest, APlayerWhoLeavesWithoutAWordDisappears) {
  AircraftState* a = Lead();
  Tell(lead_, 0, State(0, Near()));
  Step();
  ASSERT_TRUE(Active(a->mainModel));
  // The wing leaves: the session says so.
  AircraftState* w = net::gNetworkAircraft[1];
  Tell(Wing(), 1, State(1, Near(2 * 729134)));
  Step();
  ASSERT_TRUE(Active(w->mainModel));
  flight_->wing().reset();
  Step(2);
  EXPECT_FALSE(Active(w->mainModel));
  EXPECT_EQ(net::PlayerNameOfSlot(1), nullptr);
  EXPECT_TRUE(Active(a->mainModel));
}


// A rogue player holding slot 3 sends 10,000 malformed or forged messages: wrong sizes and
// garbage, packets in other players' slots, slot assignments, join requests, announcements and
// "system" messages of its own making, states that do not add up, and kill reports naming what
// no report may name. Nothing crashes, nothing of the other players or of this one changes, and
// the red leader's next state still gets through.
TEST_F(NetworkFlightTest, TenThousandForgedOrMalformedMessagesChangeNothingOfAnyoneElse) {
  std::unique_ptr<NetSession> rogue = hub_->Attach();
  const uint32_t rogueId = rogue->OwnPlayerId();
  Say(rogue.get(), AnnouncementBytes(3, rogueId, "Rogue"));
  Step(2);
  ASSERT_EQ(net::gPlayerTable[3].playerId, rogueId);

  auto snapshot = [] {
    std::vector<uint8_t> s;
    auto add = [&s](const void* p, size_t n) {
      const uint8_t* b = static_cast<const uint8_t*>(p);
      s.insert(s.end(), b, b + n);
    };
    for (int32_t slot = 0; slot < 3; ++slot) {
      const net::PlayerSlot& p = net::gPlayerTable[slot];
      add(&p.inUse, 4);
      add(&p.playerId, 4);
      add(p.name, sizeof p.name);
      if (slot == kOwnSlot) continue;  // the own state moves on with the flight
      uint8_t state[kPlayerStateBytes];
      EncodePlayerState(net::gNetworkState[slot], state, sizeof state);
      add(state, sizeof state);
      add(&net::gNetworkAircraft[slot]->position, sizeof(Vector3));
      add(&net::gNetworkAircraft[slot]->mainModel->flags, 2);
    }
    add(&net::gOwnSlot, 2);
    add(&net::gHostNumber, 4);
    add(&net::gKillReportCount, 2);
    return s;
  };
  const std::vector<uint8_t> before = snapshot();
  std::vector<Model*> structures;
  for (int32_t i = 0; i < gUnitCount; ++i) {
    const UnitRecord& u = gUnitTable->units[i];
    if ((u.kind == MakeKindCode("BLDG") || u.kind == MakeKindCode("TOWR") ||
         u.kind == MakeKindCode("FLOW")) && u.object != nullptr) {
      structures.push_back(u.object);
    }
  }
  ASSERT_GE(structures.size(), 4u);
  const int32_t interval = settings_.networkSendInterval;
  const int32_t smoothing = settings_.networkFlag;

  uint32_t seed = 20240611;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
  };
  auto randomBytes = [&](size_t n) {
    std::vector<uint8_t> b(n);
    for (uint8_t& x : b) x = uint8_t(next());
    return b;
  };
  auto send = [&](const std::vector<uint8_t>& b, uint32_t flags) {
    rogue->Send(rogueId, next() % 2 ? own_ : 0, flags, b.data(), uint32_t(b.size()));
  };
  auto packet = NetworkPacketBytes;
  const Vector3 far{own_aircraft_->position.x + 40 * 729134, own_aircraft_->position.y,
                    own_aircraft_->position.z};
  const char* const kForbidden[] = {"NETW-00", "NETW-02", "SV41", "RED", "BLUE", "TOWR99",
                                    "BLDG\x7f" "80", "", "CARR", "TOWR00", "BLDG80", "BLDG81"};
  int32_t refusedSends = 0;
  for (int32_t n = 0; n < 10000; ++n) {
    switch (n % 6) {
      case 0:  // garbage of any length, either kind of send
        send(randomBytes(1 + next() % 1200), next() % 2 ? 1 : 4);
        break;
      case 1: {  // a packet in someone else's slot: garbage, or a state that would be believed
        static const uint8_t kKinds[] = {1, 2, 4, 8, 0, 3, 0x95, 0xFF};
        uint8_t slot = uint8_t(next() % 3);
        if (next() % 2 == 0) {
          PlayerStateRecord r = State(slot, Near(int32_t(next() % 2000000)), uint16_t(next()));
          r.flags = uint16_t(r.flags | (next() & 0x7800));
          send(packet(kPacketPlayerState, slot, PlayerStateBytes(r)), 4);
          break;
        }
        if (next() % 4 == 0) slot = uint8_t(4 + next() % 252);
        send(packet(kKinds[next() % 8], slot, randomBytes(kPacketPayloadBytes)), 4);
        break;
      }
      case 2: {  // session and "system" messages of its own making
        std::vector<uint8_t> b;
        switch (next() % 5) {
          case 0: b = SlotAssignmentBytes(SlotAssignment{next() % 6, next(), 1}); break;
          case 1: b = std::vector<uint8_t>{150, 0, 0, 0, uint8_t(next() % 4), 0, 0, 0, 1, 0, 0, 0}; break;
          case 2: b = AnnouncementBytes(next() % 3, next() % 2 ? rogueId : net::gPlayerTable[next() % 3].playerId, "Impostor"); break;
          case 3: b = AnnouncementBytes(next() % 4, rogueId + 1 + next() % 5, "Ghost"); break;
          default: {
            static const uint8_t kTypes[] = {3, 5, 7, 33, 49, 1, 2};
            b = randomBytes(4 + next() % 40);
            b[0] = kTypes[next() % 7];
            b[1] = next() % 2 ? 1 : 0;
            b[2] = b[3] = 0;
            if (b.size() >= 12) b[8] = uint8_t(net::gPlayerTable[next() % 3].playerId);
          }
        }
        if (next() % 8 == 0) b.resize(next() % b.size());
        if (!b.empty()) send(b, 1);
        break;
      }
      case 3: {  // its own slot, but a state that does not add up
        PlayerStateRecord r = State(3, far, uint16_t(next()));
        switch (next() % 4) {
          case 0: r.flags = uint16_t((r.flags & ~kStateSlotMask) | (next() % 3)); break;
          case 1: r.position[next() % 3] = int32_t(next() % 2 ? 0x7FFFFFFF : 0x80000000); break;
          case 2: r.missiles[next() % 6][0] = int32_t(0x90000000u); r.missiles[0][1] = 5; r.missiles[1][1] = 5;
            r.missiles[2][1] = 5; r.missiles[3][1] = 5; r.missiles[4][1] = 5; r.missiles[5][1] = 5; break;
          default: {
            std::vector<uint8_t> junk = randomBytes(kPacketPayloadBytes);
            junk[0] = uint8_t(next() % 3);  // a slot field that is not its own
            send(packet(kPacketPlayerState, 3, junk), 4);
            continue;
          }
        }
        send(packet(kPacketPlayerState, 3, PlayerStateBytes(r)), 4);
        break;
      }
      case 4: {  // a state of its own that names what no kill report may name, or claims a
                 // kill or a hit its weapons cannot have made
        PlayerStateRecord r = State(3, far, uint16_t(next() & 0x3F3F & ~kRemoteGunFiring));
        r.flags = WithStateSlotField(r.flags, kStateHitSlotShift, uint16_t(next() % 8));
        const char* name = kForbidden[next() % (sizeof kForbidden / sizeof *kForbidden)];
        std::memcpy(r.killReport, name, std::min(std::strlen(name), sizeof r.killReport));
        if (next() % 3 == 0) {
          const std::vector<uint8_t> g = randomBytes(8);
          std::memcpy(r.killReport, g.data(), 8);
          r.killReport[next() % 8] = char(next() % 32);  // never a name a model has
        }
        send(packet(kPacketPlayerState, 3, PlayerStateBytes(r)), 4);
        break;
      }
      default: {  // speaking as another player outright: the session refuses
        const uint32_t other = net::gPlayerTable[next() % 3].playerId;
        const std::vector<uint8_t> b = packet(kPacketPlayerState, 0, randomBytes(102));
        if (rogue->Send(other, own_, 4, b.data(), uint32_t(b.size())) != 0) ++refusedSends;
        break;
      }
    }
    // Every 16 messages a step; what its thinks leave is taken as they take it, so that the flood
    // is over long before the aircraft, flying hands off, comes down.
    if (n % 16 == 15) {
      Step();
      uint32_t waiting = 0;
      while (net::gNetworkSession->GetMessageCount(own_, &waiting) == 0 && waiting > 0) {
        net::PollNetworkPackets();
      }
    }
  }
  EXPECT_EQ(refusedSends, (10000 + 1) / 6);

  EXPECT_EQ(snapshot(), before);
  for (Model* m : structures) EXPECT_FALSE(m->flags & kModelInactive) << m->name;
  EXPECT_EQ(settings_.networkSendInterval, interval);
  EXPECT_EQ(settings_.networkFlag, smoothing);
  EXPECT_EQ(own_aircraft_->damage, 0u);
  EXPECT_FALSE(own_aircraft_->stateFlags & (kAircraftKilled | kAircraftHasBeenHit));
  EXPECT_EQ(net::gPlayerTable[3].playerId, rogueId);

  // The red leader is still heard: its aircraft shows up and comes where it says.
  LeadBeside();
  EXPECT_TRUE(Active(Lead()->mainModel));
}

// The red leader says its aircraft leaps between the corners of the world from one packet to
// the next, fires its gun all the while and goes down: its aircraft and its missiles here stay
// inside the world and no faster than an aircraft can be, whatever the reports say, and its wreck
// and its rounds fly on from there with no overflow (the sanitizers halt on one).
TEST_F(NetworkFlightTest, StatesLeapingAcrossTheWorldKeepTheRemoteAircraftInsideIt) {
  AircraftState* a = Lead();
  const int32_t edge = net::kNetworkWorldLimit - 1;
  auto inside = [](const Vector3& p) {
    return std::abs(int64_t(p.x)) < net::kNetworkWorldLimit &&
           std::abs(int64_t(p.y)) < net::kNetworkWorldLimit &&
           std::abs(int64_t(p.z)) < net::kNetworkWorldLimit;
  };
  for (int32_t k = 0; k < 60; ++k) {
    const int32_t side = k % 2 ? edge : -edge;
    const uint16_t bits = uint16_t(kRemoteEngines | kRemoteGunFiring | (k >= 40 ? kRemoteKilled : 0));
    PlayerStateRecord r = State(0, Vector3{side, edge, -side}, bits);
    if (k % 5 == 0) {
      r.missiles[k % 6][0] = -side;
      r.missiles[k % 6][1] = edge;
      r.missiles[k % 6][2] = side;
    }
    Tell(lead_, 0, r);
    Step(1 + k % 7);
    ASSERT_TRUE(inside(a->position)) << k;
    for (int32_t v : {a->velocity.x, a->velocity.y, a->velocity.z}) {
      ASSERT_LE(std::abs(v), net::kNetworkSpeedLimit) << k;
    }
    for (const ActiveWeapon& w : a->rack.weapons) {
      if (w.model != nullptr) ASSERT_TRUE(inside(w.model->position)) << k;
    }
  }
  EXPECT_TRUE(a->stateFlags & kAircraftKilled);
  Step(kWreckTimer + 10);
  EXPECT_EQ(own_aircraft_->damage, 0u);
}

TEST_F(NetworkFlightTest, NameRequestsAreAnsweredToWhoAskedAndTheAnswersKept) {
  std::strcpy(record_->names[kOwnSlot], "Bl");
  hub_->ClearCarried();
  ASSERT_TRUE(flight_->Say(Wing(), NetworkPacketBytes(kPacketNameRequest, 1, {}), 4));
  Step();
  std::vector<std::string> answers;
  for (const auto& c : hub_->CarriedMessages()) {
    NetworkPacket p;
    if (c.from == own_ && DecodeNetworkPacket(c.bytes.data(), c.bytes.size(), &p) &&
        p.kind == kPacketShortRecord) {
      EXPECT_EQ(c.to, Wing()->OwnPlayerId());
      answers.push_back(reinterpret_cast<const char*>(p.payload));
    }
  }
  EXPECT_EQ(answers, (std::vector<std::string>{"*Blue"}));
  // The wing's own answer names the wing.
  const char wing[] = "*Wing\x07";
  ASSERT_TRUE(flight_->Say(Wing(), NetworkPacketBytes(kPacketShortRecord, 1,
                                                     std::vector<uint8_t>(wing, wing + sizeof wing)), 4));
  Step();
  EXPECT_STREQ(record_->names[1], "*Wing");
}

TEST_F(NetworkFlightTest, ALeavingPlayerSaysSoEightTimes) {
  hub_->ClearCarried();
  EndFlight();
  int32_t leaving = 0;
  for (const PlayerStateRecord& r : SentStates(hub_, own_)) leaving += (r.unitBits & kStateUnitLeaving) ? 1 : 0;
  EXPECT_EQ(leaving, 8);
}

}  // namespace
