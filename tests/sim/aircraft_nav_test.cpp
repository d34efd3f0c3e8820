#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fixtures/sim_harness.h"
#include "graphics/object_database.h"
#include "sim/aircraft_state.h"
#include "sim/flight_context.h"
#include "sim/kinds.h"
#include "sim/nav_aids.h"
#include "platform/fixed_math.h"

namespace {

using fixtures::kHarnessGround;
using fixtures::kHarnessX;
using fixtures::kHarnessZ;
using fixtures::SimHarness;
using fixtures::SurfaceSlab;

constexpr uint32_t kSV41 = MakeKindCode("SV41");
const Vector3 kStart{kHarnessX, 0, kHarnessZ};

class NavRegistry : public ::testing::Test {
 protected:
  void SetUp() override { ResetNavAidRegistry(); }
  void TearDown() override { ResetNavAidRegistry(); }
  Model bases_[3] = {};
};

TEST_F(NavRegistry, BaseClaims) {
  EXPECT_EQ(ClaimNearestBase(Vector3{0, 0, 0}), -1);  // no bases: a claim that needs no base
  bases_[0].position = Vector3{0, 0, 0};
  bases_[1].position = Vector3{1000000, 0, 0};
  gBases[4] = &bases_[0];
  gBases[9] = &bases_[1];
  EXPECT_EQ(ClaimNearestBase(Vector3{900000, 0, 0}), 10);
  EXPECT_EQ(ClaimNearestBase(Vector3{900000, 0, 0}), 0);  // a second aircraft waits
  EXPECT_EQ(ClaimNearestBase(Vector3{100, 0, 0}), 5);
  ReleaseBaseClaim(10);
  ReleaseBaseClaim(0);   // nothing
  ReleaseBaseClaim(-3);  // nothing
  ReleaseBaseClaim(21);  // outside the registry: nothing
  EXPECT_EQ(ClaimNearestBase(Vector3{900000, 0, 0}), 10);
  int32_t distance = -1, index = -1;
  EXPECT_EQ(FindNearestBase(Vector3{100, 0, 50000}, &distance, &index), &bases_[0]);
  EXPECT_EQ(distance, 50000);
  EXPECT_EQ(index, 4);
}

TEST_F(NavRegistry, LandingSpotsKeepSixThousandApart) {
  EXPECT_EQ(ClaimLandingSpot(Vector3{1000, 0, 1000}), 1);
  EXPECT_EQ(ClaimLandingSpot(Vector3{6999, 0, 6999}), 0);  // 5999 apart in x and z
  EXPECT_EQ(ClaimLandingSpot(Vector3{7000, 0, 1000}), 2);  // 6000 apart in x
  ReleaseLandingSpot(1);
  ReleaseLandingSpot(0);
  EXPECT_EQ(ClaimLandingSpot(Vector3{6999, 0, 6999}), 0);  // still near spot 2
  EXPECT_EQ(ClaimLandingSpot(Vector3{1000, 0, 900}), 1);
  for (int32_t i = 2; i < kNavRegistrySize; ++i) ClaimLandingSpot(Vector3{100000 * (i + 1), 0, 5});
  EXPECT_EQ(ClaimLandingSpot(Vector3{-900000, 0, -900000}), 0);  // all 20 taken
}

TEST(NavIdentifiers, StationIdentifierTable) {
  struct Case {
    int32_t theatre, station;
    const char* id;
  };
  const Case cases[] = {{0, 2, "BRP"}, {0, 12, "XXX"}, {9, 0, "UNK"}, {4, 3, "UNK"},
                        {1, 0, "R65"}, {2, 8, "AST"}, {3, 9, "3JJ"}, {-1, 0, "UNK"}};
  for (const Case& c : cases) {
    EXPECT_STREQ(StationIdentifier(c.theatre, c.station), c.id) << c.theatre << " " << c.station;
  }
}

TEST_F(NavRegistry, ModesWaypointsAndStationsCycle) {
  AircraftState owner{};
  Vector3 waypoints[kUnitWaypoints] = {};
  NavBlock nav{};
  EXPECT_EQ(InitNavBlock(&nav, nullptr, waypoints), 0);
  EXPECT_EQ(InitNavBlock(&nav, &owner, nullptr), 0);
  ASSERT_EQ(InitNavBlock(&nav, &owner, waypoints), 1);
  EXPECT_EQ(nav.selectedWaypoint, 1);
  std::vector<int32_t> modes;
  for (int i = 0; i < 7; ++i) {
    NextAutopilotMode(&nav);
    modes.push_back(nav.selectedMode);
  }
  EXPECT_EQ(modes, (std::vector<int32_t>{2, 3, 4, 5, 6, 1, 2}));
  SetAutopilotMode(&nav, 0);
  EXPECT_EQ(nav.selectedMode, 1);
  // No waypoint and no station: the walks end after one pass and keep the selection.
  NextWaypoint(&nav);
  EXPECT_EQ(nav.selectedWaypoint, 1);
  NextStation(&nav);
  EXPECT_EQ(nav.selectedStation, 0);
  waypoints[5] = Vector3{10, 0, 0};
  waypoints[0] = Vector3{0, 0, 7};
  NextWaypoint(&nav);
  EXPECT_EQ(nav.selectedWaypoint, 5);
  NextWaypoint(&nav);
  EXPECT_EQ(nav.selectedWaypoint, 0);
  Model stations[2] = {};
  gIlsStations[3] = &stations[0];
  gIlsStations[17] = &stations[1];
  NextStation(&nav);
  EXPECT_EQ(nav.selectedStation, 3);
  NextStation(&nav);
  EXPECT_EQ(nav.selectedStation, 17);
  NextStation(&nav);
  EXPECT_EQ(nav.selectedStation, 3);
  SelectStation(&nav, 12);  // missing: station 0
  EXPECT_EQ(nav.selectedStation, 0);
  EXPECT_EQ(nav.stationDistance, kNavResetDistance);
  ToggleAutopilot(&nav);
  EXPECT_EQ(nav.engagedMode, 1);
  ToggleAutopilot(&nav);
  EXPECT_EQ(nav.engagedMode, 0);
}

TEST(NavRegistryBuild, StationsAndBasesComeFromNamedModels) {
  ResetNavAidRegistry();
  const int32_t top = kHarnessGround + 400;
  SimHarness world({"SV41"},
                   {SurfaceSlab{"CILS", Vector3{kHarnessX, top, kHarnessZ}, 1000, 1000, 0},
                    SurfaceSlab{"ILS03", Vector3{kHarnessX + 50000, top, kHarnessZ}, 1000, 1000, 0},
                    SurfaceSlab{"BASE01", Vector3{kHarnessX - 50000, top, kHarnessZ}, 1000, 1000, 0},
                    SurfaceSlab{"CBAS", Vector3{kHarnessX, top, kHarnessZ + 50000}, 1000, 1000, 0}});
  ASSERT_TRUE(world.ok());
  BuildNavAidRegistry();
  ASSERT_NE(gIlsStations[0], nullptr);
  EXPECT_EQ(gIlsStations[1], nullptr);
  ASSERT_NE(gIlsStations[5], nullptr);  // ILS03 is entry 2 + 3
  EXPECT_EQ(gIlsStations[5]->radius, 240000);
  EXPECT_NE(gBases[0], nullptr);
  EXPECT_NE(gBases[3], nullptr);        // BASE01 is entry 2 + 1
  EXPECT_EQ(gBases[2], nullptr);
  int32_t index = -1;
  EXPECT_EQ(FindNearestIlsStation(Vector3{kHarnessX + 49000, 0, kHarnessZ}, nullptr, &index),
            gIlsStations[5]);
  EXPECT_EQ(index, 5);
  ResetNavAidRegistry();
  EXPECT_EQ(gIlsStations[0], nullptr);
}

struct AirWorld {
  SimHarness world{{"SV41"}};
  UnitRecord* unit = nullptr;
  AircraftState* s = nullptr;
  explicit AirWorld(std::vector<uint8_t> program) {
    unit = world.AddUnit(kSV41, 0, program, {kStart, Vector3{kHarnessX + 12000000, 0, kHarnessZ}});
    s = SimHarness::Aircraft(unit);
    gCurrentControlFrame = ControlFrame{};
  }
  ~AirWorld() { gCurrentControlFrame = ControlFrame{}; }
};

TEST(Autopilot, HeadingHoldConvergesFromBothSidesOfSouth) {
  // Heading 18 x 1820 = 32760 (south); starting 30 degrees either side.
  for (uint8_t start : {uint8_t(15), uint8_t(21)}) {
    AirWorld air({0x11, 0, 0x15, start, 0x13, 7, 0x1e, 18});
    ASSERT_NE(air.s, nullptr);
    air.world.Step(1200);
    EXPECT_LT(std::abs(int32_t(AngleDelta(air.s->angles.heading, 32760))), 500) << int(start);
    EXPECT_LT(std::abs(int32_t(AngleDelta(air.s->angles.roll, 0))), 1500) << int(start);
    EXPECT_GT(air.s->position.y, 840000 - 60000);
  }
}

TEST(Autopilot, AltitudeHoldClimbsAndDescendsToTheHeldAltitude) {
  struct Case {
    uint8_t airstart, thousands;
  };
  for (const Case c : {Case{7, 9}, Case{9, 7}}) {
    AirWorld air({0x11, 0, 0x13, c.airstart, 0x1e, 0, 0x20, c.thousands});
    ASSERT_NE(air.s, nullptr);
    air.world.Step(3000);
    EXPECT_NEAR(air.s->position.y, c.thousands * 120000, 20000) << int(c.airstart);
  }
}

TEST(Autopilot, ModeFiveHoldsAHeightAboveTheTerrain) {
  AirWorld air({0x11, 0, 0x13, 103});
  ASSERT_NE(air.s, nullptr);
  SetAutopilotMode(&air.s->nav, 5);
  EngageAutopilot(&air.s->nav, 1);
  SetHoldAltitude(&air.s->nav, 12120000);  // 1000 feet above the ground
  air.world.Step(3000);
  EXPECT_NEAR(air.s->position.y, kHarnessGround + 120000, 20000);
}

TEST(Autopilot, FlyToWaypointTurnsTowardsIt) {
  // Waypoint 1 lies east (+x): bearing 16384.
  AirWorld air({0x11, 0, 0x13, 7, 0x1c, 1});
  ASSERT_NE(air.s, nullptr);
  air.world.Step(1500);
  EXPECT_EQ(air.s->nav.engagedMode, 3);
  EXPECT_LT(std::abs(int32_t(AngleDelta(air.s->angles.heading, 16384))), 800);
  EXPECT_LT(air.s->nav.waypointDistance, 12000000);
}

TEST(Autopilot, DamageFreezesTheAutopilot) {
  AirWorld air({0x11, 0, 0x13, 7, 0x1e, 9});
  ASSERT_NE(air.s, nullptr);
  air.world.Step(30);
  air.s->damage |= kDamageAutopilot;
  const ControlFrame frozen = *air.s->frame;
  const int32_t rudder = air.s->rudder;
  air.world.Step(50);
  EXPECT_EQ(air.s->frame->stickX, frozen.stickX);
  EXPECT_EQ(air.s->frame->stickY, frozen.stickY);
  EXPECT_EQ(air.s->rudder, rudder);
  EXPECT_NE(frozen.stickX, 0);
}

TEST(Autopilot, FlyingToTheAiPointTurnsAndClimbsTowardsIt) {
  AirWorld air({0x11, 0, 0x13, 7});
  ASSERT_NE(air.s, nullptr);
  // A point far to the east (+x) and 2000 feet higher.
  const Vector3 point{kHarnessX + 20000000, 840000 + 240000, kHarnessZ + 2000000};
  SetAiPoint(&air.s->nav, &point, 0);
  air.world.Step(1500);
  const int32_t bearing = FixedAtan2(point.x - air.s->position.x, point.z - air.s->position.z);
  EXPECT_LT(std::abs(int32_t(AngleDelta(air.s->angles.heading, bearing))), 1500);
  EXPECT_GT(air.s->angles.heading, 8000);
  EXPECT_GT(air.s->position.y, 840000 + 30000);
}

TEST(Autopilot, ApproachCouplingTakesTheNearestStationAndSwitchesToANearerOne) {
  ResetNavAidRegistry();
  const int32_t top = kHarnessGround + 400;
  SurfaceSlab near{"ILS00", Vector3{kHarnessX, top, kHarnessZ + 600000}, 1000, 1000, 0};
  SurfaceSlab far{"ILS01", Vector3{kHarnessX, top, kHarnessZ + 3000000}, 1000, 1000, 0};
  near.modelClass = far.modelClass = -1;
  SimHarness world({"SV41"}, {near, far});
  ASSERT_TRUE(world.ok());
  BuildNavAidRegistry();
  ASSERT_NE(gIlsStations[2], nullptr);
  ASSERT_NE(gIlsStations[3], nullptr);
  UnitRecord* u = world.AddUnit(kSV41, 0, {0x11, 0, 0x13, 7}, {kStart});
  ASSERT_NE(u, nullptr);
  AircraftState* s = SimHarness::Aircraft(u);
  SetApproachCoupling(&s->nav, 1);
  EXPECT_EQ(s->nav.coupledStation, gIlsStations[2]);
  EXPECT_EQ(s->nav.selectedStation, 2);
  EXPECT_EQ(s->nav.coupledDistance, 840000 - gIlsStations[2]->position.y);  // the largest axis
  // Coupled to the far one, the search over the registry finds the nearer station.
  s->nav.coupledStation = gIlsStations[3];
  s->nav.coupledDistance = ChebyshevDistance(gIlsStations[3]->position, s->position);
  world.Step(4 * kNavRegistrySize);
  EXPECT_EQ(s->nav.coupledStation, gIlsStations[2]);
  SetApproachCoupling(&s->nav, 0);
  EXPECT_EQ(s->nav.coupledStation, nullptr);
  EXPECT_EQ(s->nav.coupledDistance, kNoCoupledStationDistance);
  ResetNavAidRegistry();
}

// A coupled approach far from the slope or the centre line: the station's glide-slope plane
// (group 101, facing up) and localizer plane (group 100, facing east) at the slab's top, the
// aircraft level at 7,000 feet, heading held by hand so that only the autopilot's commands show.
struct CoupledCase {
  const char* name;
  int32_t slopeHeight;  // of the glide-slope plane above the station's top
  int32_t offsetX;      // of the aircraft from the centre line
  int16_t heading;
  int8_t stickLow, stickHigh;  // the pitch stick the coupler settles on
  int32_t rollSign;            // sign of the roll command after one update
};

TEST(Autopilot, CoupledCommandsStayInTheirBandsFarFromTheSlopeAndTheCentreLine) {
  const CoupledCase cases[] = {
      // Far above the slope: the coupler pushes the nose down towards the band's ten degrees
      // (the stick at its forward stop until the nose is there).
      {"above the slope", 0, 0, 0, -31, -31, 0},
      // Far below it: it climbs at 2.5 degrees.
      {"below the slope", 2000000, 0, 0, 13, 15, 0},
      // Right of the centre line and pointing left of the station: the bearing to the station
      // still counts against the localizer, so the aircraft turns right towards its intercept
      // instead of holding a left turn for good.
      {"right of the centre line", 0, 600000, -6000, -31, -31, 1},
  };
  for (const CoupledCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetNavAidRegistry();
    const int32_t top = kHarnessGround + 400;
    SurfaceSlab station{"ILS00", Vector3{kHarnessX, top, kHarnessZ + 2000000}, 1000, 1000, 0};
    station.modelClass = -1;
    station.groups = {
        {101, {{-1000, c.slopeHeight, -1000}, {1000, c.slopeHeight, -1000},
               {1000, c.slopeHeight, 1000}, {-1000, c.slopeHeight, 1000}}, {0, 16384, 0}},
        {100, {{0, 0, -1000}, {0, 0, 1000}, {0, 1000, 1000}, {0, 1000, -1000}}, {16384, 0, 0}},
    };
    SimHarness world({"SV41"}, {station});
    ASSERT_TRUE(world.ok());
    BuildNavAidRegistry();
    ASSERT_NE(gIlsStations[2], nullptr);
    UnitRecord* u = world.AddUnit(kSV41, 3, {0x11, 0, 0x13, 7},
                                  {Vector3{kHarnessX + c.offsetX, 0, kHarnessZ}});
    ASSERT_NE(u, nullptr);
    AircraftState* s = SimHarness::Aircraft(u);
    s->angles = Angles3{0, 0, uint16_t(c.heading)};
    SetAutopilotMode(&s->nav, 6);
    EngageAutopilot(&s->nav, 1);
    SetApproachCoupling(&s->nav, 1);
    ASSERT_EQ(s->nav.coupledStation, gIlsStations[2]);
    UpdateAutopilot(&s->nav);
    if (c.rollSign != 0) {
      EXPECT_EQ(s->nav.rollCommand > 0 ? 1 : -1, c.rollSign);
    }
    for (int i = 0; i < 40; ++i) UpdateAutopilot(&s->nav);
    EXPECT_GE(s->frame->stickY, c.stickLow);
    EXPECT_LE(s->frame->stickY, c.stickHigh);
    ResetNavAidRegistry();
  }
}

// Below half the station's radius over a land station, the coupler flares: just above the
// slope and level, higher up it holds the nose (a little down), low over the runway it raises
// the nose instead.
TEST(Autopilot, CoupledApproachFlaresBelowHalfTheStationRadius) {
  struct Case {
    const char* name;
    int32_t heightAboveGround;
    int8_t stickLow, stickHigh;
  };
  const Case cases[] = {
      {"1,500 feet up: no flare", 180000, -2, 0},
      {"330 feet up: flaring", 40000, 1, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetNavAidRegistry();
    const int32_t top = kHarnessGround + 400;
    SurfaceSlab station{"ILS00", Vector3{kHarnessX, top, kHarnessZ + 2000000}, 1000, 1000, 0};
    station.modelClass = -1;
    station.groups = {
        {101, {{-1000, 0, -1000}, {1000, 0, -1000}, {1000, 0, 1000}, {-1000, 0, 1000}},
         {0, 16384, 0}},
        {100, {{0, 0, -1000}, {0, 0, 1000}, {0, 1000, 1000}, {0, 1000, -1000}}, {16384, 0, 0}},
    };
    SimHarness world({"SV41"}, {station});
    ASSERT_TRUE(world.ok());
    BuildNavAidRegistry();
    ASSERT_NE(gIlsStations[2], nullptr);
    UnitRecord* u = world.AddUnit(kSV41, 3, {0x11, 0, 0x13, 7}, {kStart});
    ASSERT_NE(u, nullptr);
    AircraftState* s = SimHarness::Aircraft(u);
    s->angles = Angles3{0, 0, 0};
    SetAutopilotMode(&s->nav, 6);
    EngageAutopilot(&s->nav, 1);
    SetApproachCoupling(&s->nav, 1);
    ASSERT_EQ(s->nav.coupledStation, gIlsStations[2]);
    ASSERT_GT(gIlsStations[2]->radius / 2, 40000);
    // About 100 units above the slope once the afterburner type's 240 is added (the distance is
    // measured at a coarser scale this far from the plane's first vertex).
    UpdateAutopilot(&s->nav);
    s->position.y += 100 - s->nav.glideDeviation;
    s->heightAboveGround = c.heightAboveGround;
    for (int i = 0; i < 40; ++i) UpdateAutopilot(&s->nav);
    EXPECT_GT(s->nav.glideDeviation, 0);
    EXPECT_LT(s->nav.glideDeviation, 250);
    EXPECT_GE(s->frame->stickY, c.stickLow);
    EXPECT_LE(s->frame->stickY, c.stickHigh);
    ResetNavAidRegistry();
  }
}

}  // namespace
