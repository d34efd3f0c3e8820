// The radio: the wingmen's queued calls and the player's five requests, each a state machine
// driven step by step with the player's state set by hand, and checked by the samples it says.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/db3d_fixture.h"
#include "fixtures/sim_harness.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "sim/aircraft_state.h"
#include "sim/flight_context.h"
#include "sim/nav_aids.h"
#include "sim/radio.h"
#include "sim/unit_table.h"

namespace {

using fixtures::kHarnessGround;
using fixtures::kHarnessX;
using fixtures::kHarnessZ;
using fixtures::ModelSpec;
using fixtures::PolygonSpec;
using fixtures::SimHarness;

constexpr uint32_t kSV41 = MakeKindCode("SV41");
constexpr int32_t kStationNorth = 3000000;  // the carrier's landing system, north of the base

// What the radio said: "42" a first sample, "+40" one queued behind it.
std::vector<std::string>* gSaid = nullptr;
void Play(int32_t sample) { gSaid->push_back(std::to_string(sample)); }
void Follow(int32_t sample) { gSaid->push_back("+" + std::to_string(sample)); }
bool NotPlaying(int32_t) { return false; }

using Said = std::vector<std::string>;

// A flat quad of polygon group `group` (x0..x1, z0..z1 from the model's position), linked behind
// the polygon before it so that the quads are looked up in the order they are added.
void AddQuad(ModelSpec* m, uint8_t group, int32_t x0, int32_t z0, int32_t x1, int32_t z1) {
  PolygonSpec p;
  for (const ModelVertex& v : {ModelVertex{x0, 0, z0}, ModelVertex{x1, 0, z0}, ModelVertex{x1, 0, z1},
                               ModelVertex{x0, 0, z1}}) {
    p.vertices.push_back(uint16_t(m->vertices.size()));
    m->vertices.push_back(v);
  }
  p.group = group;
  if (!m->polygons.empty()) m->polygons.back().back = int32_t(m->polygons.size());
  m->polygons.push_back(p);
}

// An airbase: a runway region (group 2) down the middle of its airfield area (group 5), a taxi
// route (group 30) and, for a long runway, group 199.
ModelSpec Base(bool longRunway) {
  ModelSpec m;
  m.name = "BASE00";
  m.position = Vector3{kHarnessX, 0, kHarnessZ};
  m.radius = 400000;
  AddQuad(&m, 2, -3000, -100000, 3000, 100000);
  AddQuad(&m, 5, -200000, -400000, 200000, 400000);
  AddQuad(&m, 30, 150000, 0, 151000, 1000);
  if (longRunway) AddQuad(&m, 199, 160000, 0, 161000, 1000);
  return m;
}

// A landing-system station: the carrier's ("CILS") or a land base's ("ILS00").
ModelSpec Station(const char* name, int32_t east) {
  ModelSpec m;
  m.name = name;
  m.position = Vector3{kHarnessX + east, 0, kHarnessZ + kStationNorth};
  AddQuad(&m, 0, -1000, -1000, 1000, 1000);
  return m;
}

// The player SV41-00 and its wingmen SV41-01 and SV41-02, far from the base, with the base and
// the carrier's station registered. The radio runs by itself (UpdateRadio once per step); the
// units are not stepped, so the player's state is what a case sets.
struct RadioWorld {
  Said said;
  SimHarness world;
  AircraftState* player = nullptr;
  AircraftState* one = nullptr;
  AircraftState* two = nullptr;
  explicit RadioWorld(bool longRunway = false)
      : world({"SV41"}, {},
              fixtures::HarnessWorld{{}, {}, nullptr,
                                     {Base(longRunway), Station("CILS", 0), Station("ILS00", 2000000)}}) {
    ResetNavAidRegistry();
    BuildNavAidRegistry();
    player = Add(0, {0x0d, 1, 0x11, 0, 0x13, 5}, 0);
    one = Add(1, {0x0d, 1, 0x11, 0, 0x13, 5}, 9000000);
    two = Add(2, {0x0d, 1, 0x11, 0, 0x13, 5}, 9100000);
    FindPlayerStartUnits();
    ResetRadio();
    gSaid = &said;
    gRadioVoice = RadioVoice{Play, Follow, NotPlaying};
  }
  ~RadioWorld() {
    gRadioVoice = RadioVoice{};
    gSaid = nullptr;
    ResetNavAidRegistry();
  }
  AircraftState* Add(int16_t number, const std::vector<uint8_t>& program, int32_t east) {
    UnitRecord* u = world.AddUnit(kSV41, number, program, {Vector3{kHarnessX + east, 0, kHarnessZ}});
    return SimHarness::Aircraft(u);
  }
  bool ok() const {
    return world.ok() && player && one && two && gBases[2] && gIlsStations[0] && gIlsStations[2];
  }

  void OnTheGround(bool hasFlown) {
    player->aircraftFlags &= uint16_t(~(kAircraftAirborne | kAircraftHasFlown));
    if (hasFlown) player->aircraftFlags |= kAircraftHasFlown;
    player->heightAboveGround = 0;
  }
  void Airborne() {
    player->aircraftFlags |= kAircraftAirborne | kAircraftHasFlown;
    player->heightAboveGround = 600000;
  }
  void PlayerAt(int32_t east, int32_t north, int32_t height) {
    player->position = Vector3{kHarnessX + east, height, kHarnessZ + north};
    SetModelPosition(player->mainModel, player->position);
  }
  // Runs the radio for n steps; what it said in them.
  Said Run(int32_t steps) {
    said.clear();
    for (int32_t i = 0; i < steps; ++i) {
      ++gSimStep;
      UpdateRadio();
    }
    return said;
  }
};

}  // namespace

TEST(RadioCalls, AQueuedCallWaitsItsTurnAndLocksTheRadioAfterIt) {
  RadioWorld w;
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(QueueRadioCall(88), 1);
  EXPECT_EQ(QueueRadioCall(89), 0) << "another call is pending";
  EXPECT_EQ(w.Run(20), Said{});
  EXPECT_EQ(w.Run(1), Said{"88"});
  EXPECT_EQ(QueueRadioCall(89), 0) << "locked after the call";
  w.Run(80);
  EXPECT_EQ(QueueRadioCall(89), 0) << "locked for 80 steps";
  w.Run(1);
  EXPECT_EQ(QueueRadioCall(89), 1) << "free once the 80 steps have passed";
  EXPECT_EQ(w.Run(21), Said{"89"});

  // A call of wingman 2 without a wingman 2 is not heard, but takes its turn.
  w.Run(81);
  gWingman2 = nullptr;
  EXPECT_EQ(QueueRadioCall(155), 1);
  EXPECT_EQ(w.Run(21), Said{});
  EXPECT_EQ(QueueRadioCall(150), 0);

  // Network play queues nothing and still answers 1.
  FlightRecord record{};
  record.missionType = 1;
  gSimRecord = &record;
  w.Run(81);
  EXPECT_EQ(QueueRadioCall(88), 1);
  EXPECT_EQ(gRadioCallSound, 0);
  gSimRecord = nullptr;
}

// The threat call names where the aircraft whose radar has the wingman is, seen from the
// wingman's nose; the target call gives the bearing to the wingman's own radar target.
TEST(RadioCalls, ThreatAndTargetCallsSayWhere) {
  struct Case {
    const char* what;
    int32_t east, north;  // of the attacker from wingman 1, which heads north
    Said said;
  };
  const Case cases[] = {
      {"ahead", 0, 500000, {"93", "+98"}},
      {"right", 500000, 0, {"93", "+95"}},
      {"behind", 0, -500000, {"93", "+96"}},
      {"left", -500000, 0, {"93", "+97"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RadioWorld w;
    ASSERT_TRUE(w.ok());
    AircraftState* attacker = w.two;
    attacker->radar.lockedTarget = w.one->mainModel;
    attacker->unit->flags |= kUnitAirborne | kUnitRadarEmitting;
    SetModelPosition(attacker->mainModel, Vector3{w.one->position.x + c.east, w.one->position.y,
                                                  w.one->position.z + c.north});
    QueueRadioCall(93);
    EXPECT_EQ(w.Run(21), c.said);
  }

  RadioWorld w;
  ASSERT_TRUE(w.ok());
  // The target 272 degrees from the wingman.
  const double a = 272.5 * M_PI / 180.0;
  w.one->radar.lockedTarget = w.player->mainModel;
  SetModelPosition(w.player->mainModel, Vector3{w.one->position.x + int32_t(1000000 * std::sin(a)),
                                                w.one->position.y,
                                                w.one->position.z + int32_t(1000000 * std::cos(a))});
  QueueRadioCall(80);
  EXPECT_EQ(w.Run(21), (Said{"80", "+72", "+77", "+72"}));
}

TEST(RadioRequests, BearingToTheNearestBase) {
  struct Case {
    const char* what;
    double degrees;  // from the player to the base
    int32_t distance;
    bool airborne;
    Said said;
  };
  const Case cases[] = {
      {"272 degrees, airborne", 272.5, 2000000, true, {"42", "+40", "+32", "+37", "+32"}},
      {"45 degrees, airborne", 45.5, 2000000, true, {"42", "+40", "+30", "+34", "+35"}},
      {"on the ground", 90.5, 200000, false, {"42", "+41"}},
      {"too far", 90.5, 51000000, true, {"144"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RadioWorld w;
    ASSERT_TRUE(w.ok());
    const double a = c.degrees * M_PI / 180.0;
    w.PlayerAt(-int32_t(c.distance * std::sin(a)), -int32_t(c.distance * std::cos(a)), 600000);
    if (c.airborne) {
      w.Airborne();
    } else {
      w.OnTheGround(false);
    }
    w.player->nav.steerByWaypoint = 1;
    w.player->nav.waypointPosition = w.player->position;
    SelectRadioRequest(2);
    EXPECT_EQ(w.Run(1), c.said);
    EXPECT_EQ(GetRadioRequest(), 0) << "the request ends with its answer";
  }
}

TEST(RadioRequests, MissionStatusReportsFailureFirst) {
  struct Case {
    int32_t failure, success;
    bool airborne;
    Said said;
    int16_t result;
  };
  const Case cases[] = {
      {100, 100, true, {"140", "+143"}, kRadioMissionFailed},
      {0, 100, true, {"141", "+143"}, kRadioMissionAccomplished},
      {0, 100, false, {"141"}, kRadioMissionAccomplished},
      {40, 60, true, {"142"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.failure << " failure, " << c.success << " success points");
    RadioWorld w;
    ASSERT_TRUE(w.ok());
    gMissionFailurePoints = c.failure;
    gMissionSuccessPoints = c.success;
    if (c.airborne) {
      w.Airborne();
    } else {
      w.OnTheGround(true);
    }
    SelectRadioRequest(5);
    EXPECT_EQ(w.Run(1), c.said);
    EXPECT_EQ(GetRadioResult(), c.result);
    EXPECT_EQ(GetRadioRequest(), 0);
  }
  gMissionFailurePoints = gMissionSuccessPoints = 0;
}

TEST(RadioRequests, TowerTaxiInstructions) {
  struct Case {
    const char* what;
    bool onTheGround, hasFlown;
    int32_t north;
    Said said;
  };
  const Case cases[] = {
      {"before the flight: the route to the runway", true, false, 0, {"67", "+60", "+63", "+61"}},
      {"after landing: to parking", true, true, 0, {"67", "+66"}},
      {"airborne", false, true, 0, {"67", "+61"}},
      {"beyond 20 miles", false, true, 13000000, {"144"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RadioWorld w;
    ASSERT_TRUE(w.ok());
    w.PlayerAt(0, c.north, kHarnessGround + 200);
    if (c.onTheGround) {
      w.OnTheGround(c.hasFlown);
    } else {
      w.Airborne();
    }
    SelectRadioRequest(3);
    EXPECT_EQ(w.Run(1), c.said);
  }
}

TEST(RadioRequests, TowerClaimsParkingOnTheGroundAndRetries) {
  RadioWorld w;
  ASSERT_TRUE(w.ok());
  w.PlayerAt(0, 0, kHarnessGround + 200);
  w.OnTheGround(false);
  // Free: cleared, the base claimed for 1200 steps.
  SelectRadioRequest(1);
  EXPECT_EQ(w.Run(2), (Said{"55", "+46"}));
  EXPECT_EQ(GetRadioResult(), kRadioCleared);
  EXPECT_EQ(GetRadioRequest(), 0);
  EXPECT_EQ(w.player->claimedBase, 3);
  EXPECT_EQ(gBaseClaims[2], 1);
  w.Run(1199);
  EXPECT_EQ(gBaseClaims[2], 1);
  w.Run(1);
  EXPECT_EQ(gBaseClaims[2], 0) << "the claim is released again";
  EXPECT_EQ(w.player->claimedBase, 0);

  // Taken: "no parking" once, then silent tries every 13 steps while outside the field; inside
  // it, the tower sends the aircraft on.
  ASSERT_EQ(ClaimNearestBase(gBases[2]->position), 3);
  w.PlayerAt(0, 900000, kHarnessGround + 200);  // beyond the airfield area
  SelectRadioRequest(1);
  EXPECT_EQ(w.Run(2), (Said{"55", "+45"}));
  EXPECT_EQ(GetRadioResult(), kRadioNoParking);
  EXPECT_EQ(GetRadioRequest(), 1) << "the request stays";
  EXPECT_EQ(w.Run(40), Said{});
  w.PlayerAt(0, 0, kHarnessGround + 200);
  EXPECT_EQ(w.Run(14), (Said{"55", "+47"}));
  EXPECT_EQ(GetRadioRequest(), 0);
}

TEST(RadioRequests, TowerGivesTheRunwayThenThePatternSlot) {
  for (bool longRunway : {false, true}) {
    SCOPED_TRACE(longRunway ? "long runway" : "short runway");
    RadioWorld w(longRunway);
    ASSERT_TRUE(w.ok());
    w.PlayerAt(0, 0, 600000);  // over the runway region
    w.Airborne();
    SelectRadioRequest(1);
    EXPECT_EQ(w.Run(2), (Said{"55", "+49"}));
    EXPECT_EQ(w.Run(8), Said{}) << "inside the field after eight steps";
    EXPECT_EQ(w.Run(1), (Said{"55", longRunway ? "+54" : "+52"}));
    EXPECT_EQ(GetRadioResult(), kRadioCleared);
    EXPECT_EQ(w.player->claimedBase, 3);
  }

  RadioWorld w;
  ASSERT_TRUE(w.ok());
  w.PlayerAt(100000, 0, 600000);  // over the field, off the runway
  w.Airborne();
  SelectRadioRequest(1);
  EXPECT_EQ(w.Run(2), Said{"144"});
  w.PlayerAt(0, 7000000, 600000);  // beyond 10 miles
  SelectRadioRequest(1);
  EXPECT_EQ(w.Run(1), Said{"144"});
}

namespace {

// The carrier approach: the player set up south of the carrier's station, heading north.
struct Approach {
  RadioWorld w;
  explicit Approach(int32_t distance) {
    w.Airborne();
    w.player->aircraftFlags |= kAircraftGearDown | kAircraftHookDown;
    w.player->nav.selectedStation = 0;
    w.player->angles.heading = 0;
    w.player->angleOfAttack = 1450;
    w.player->speed = 1500;
    Distance(distance);
  }
  void Distance(int32_t d) {
    const Model* station = gIlsStations[0];
    w.PlayerAt(station->position.x - kHarnessX, station->position.z - kHarnessZ - d, d / 4);
    w.player->nav.stationDistance = d + 60000;
  }
  // From the first call (3 miles out) in to a mile and a half and then over the deck, where the
  // controller's last check is due after the next 60 steps.
  void OverTheDeck() {
    w.Run(2);
    Distance(900000);
    w.Run(61);
    Distance(50000);
    w.Run(60);
  }
};

}  // namespace

TEST(RadioRequests, CarrierApproachTalksThePlayerDown) {
  Approach a(1800000);
  ASSERT_TRUE(a.w.ok());
  SelectRadioRequest(4);
  EXPECT_EQ(a.w.Run(2), Said{"111"}) << "in the cone within 3 miles";
  EXPECT_EQ(a.w.Run(5), Said{}) << "waits for a mile and a half";
  a.Distance(900000);
  EXPECT_EQ(a.w.Run(1), Said{}) << "gear and hook down: nothing to say";
  EXPECT_EQ(a.w.Run(60), Said{"110"}) << "on the glide slope";
  a.w.player->nav.glideDeviation = 2000;
  EXPECT_EQ(a.w.Run(60), Said{"122"});
  a.w.player->nav.localizerDeviation = -2000;
  EXPECT_EQ(a.w.Run(60), Said{"120"}) << "the checks take turns: the course after the slope";
  a.w.player->angleOfAttack = 1200;
  EXPECT_EQ(a.w.Run(60), Said{"130"});
  a.w.player->angleOfAttack = 1450;
  a.w.player->nav.glideDeviation = 0;
  a.w.player->nav.localizerDeviation = 0;
  a.Distance(50000);
  EXPECT_EQ(a.w.Run(60), Said{}) << "over the deck";
  EXPECT_EQ(a.w.Run(60), Said{});
  a.w.OnTheGround(true);
  a.w.player->stateFlags |= kAircraftCaughtByWire;
  EXPECT_EQ(a.w.Run(20), Said{}) << "trapped: nothing more to say";
  EXPECT_EQ(GetRadioRequest(), 0);
}

TEST(RadioRequests, CarrierApproachRefusalsAndWaveOffs) {
  struct Case {
    const char* what;
    int32_t distance;
    std::function<void(Approach&)> setUp;
    int32_t steps;
    Said said;
  };
  const Case cases[] = {
      {"not airborne", 1800000, [](Approach& a) { a.w.OnTheGround(true); }, 2, {"144"}},
      {"a land station", 1800000, [](Approach& a) { a.w.player->nav.selectedStation = 2; }, 2, {"144"}},
      {"beyond 15 miles", 9600000, [](Approach&) {}, 2, {"144"}},
      {"beyond 10 miles", 6400000, [](Approach&) {}, 2, {"114"}},
      {"far, no traffic", 4000000, [](Approach&) {}, 2, {"132", "+134"}},
      {"far, traffic in the pattern", 4000000, [](Approach& a) {
         SetModelPosition(a.w.one->mainModel, gBases[2]->position);
         a.w.one->unit->flags |= kUnitEnginesRunning;
       }, 2, {"133", "+114"}},
      {"close in without the gear", 1800000, [](Approach& a) {
         a.w.player->aircraftFlags &= uint16_t(~(kAircraftGearDown | kAircraftHookDown));
         a.w.Run(2);
         a.Distance(900000);
       }, 1, {"135", "+136"}},
      {"over the deck without the hook", 1800000, [](Approach& a) {
         a.OverTheDeck();
         a.w.player->aircraftFlags &= uint16_t(~kAircraftHookDown);
       }, 60, {"112", "+116"}},
      {"over the deck high", 1800000, [](Approach& a) {
         a.OverTheDeck();
         a.w.player->nav.glideDeviation = 4000;
       }, 60, {"112", "128"}},
      {"over the deck fast", 1800000, [](Approach& a) {
         a.OverTheDeck();
         a.w.player->speed = 2100;
       }, 60, {"112", "+117"}},
      {"out of the cone", 1800000, [](Approach& a) {
         a.w.Run(2);
         a.Distance(900000);
         a.w.Run(61);
         a.w.player->angles.heading = 16384;
       }, 60, {"112"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Approach a(c.distance);
    ASSERT_TRUE(a.w.ok());
    SelectRadioRequest(4);
    c.setUp(a);
    EXPECT_EQ(a.w.Run(c.steps), c.said);
  }
}
