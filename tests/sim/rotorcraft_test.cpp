// Rotorcraft over the harness land, built from the game's rotorcraft databases.
#include "sim/rotorcraft.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "sim/kinds.h"
#include "sim/nav_aids.h"
#include "sim/unit_table.h"
#include "fixtures/sim_harness.h"

namespace {

using fixtures::kHarnessGround;
using fixtures::kHarnessX;
using fixtures::kHarnessZ;

constexpr uint32_t kUh60 = MakeKindCode("UH60");
constexpr uint32_t kCh47 = MakeKindCode("CH47");

fixtures::HarnessWorld Helicopters() {
  fixtures::HarnessWorld w;
  w.gameMembers = {"UH60", "MI24", "CH47", "AV8B"};
  return w;
}

RotorcraftState* StateOf(UnitRecord* u) { return static_cast<RotorcraftState*>(u->state); }

class Rotorcraft : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetNavAidRegistry();
    gMissionSuccessPoints = 0;
    gMissionFailurePoints = 0;
  }
  void TearDown() override {
    ResetNavAidRegistry();
    gMissionSuccessPoints = 0;
    gMissionFailurePoints = 0;
  }
};

// A rotorcraft standing on a spot takes off, climbs to its height above the ground, flies to its
// waypoint and lands there, releasing its first spot and holding a new one.
TEST_F(Rotorcraft, TakesOffFliesItsRouteAndLands) {
  fixtures::SimHarness world({}, {}, Helicopters());
  ASSERT_TRUE(world.ok());
  const Vector3 wp0{kHarnessX, 0, kHarnessZ}, wp1{kHarnessX + 900000, 0, kHarnessZ + 900000};
  // takeoff, 1,000 feet, full speed, fly to 1; five miles out slow to a fifth, within 0 miles
  // land, wait until stopped.
  UnitRecord* u = world.AddUnit(kUh60, 1, {0x0d, 1, 0x11, 0, 0x1a, 0x20, 1, 0x22, 100, 0x1c, 1, 0x2d, 5,
                                           0x22, 20, 0x2d, 0, 0x24, 0x2c, 0},
                                {wp0, wp1});
  ASSERT_NE(u, nullptr);
  RotorcraftState* s = StateOf(u);
  EXPECT_EQ(s->landingSpot, 1) << "it stands on a spot";
  EXPECT_TRUE(u->flags & kUnitEnginesRunning);
  world.Step();
  EXPECT_EQ(s->position.y, kHarnessGround + kRotorcraftGearHeight);
  int32_t highest = 0;
  for (int i = 0; i < 5000 && u->commandPosition != 19; ++i) {
    world.Step();
    highest = std::max(highest, s->heightAboveGround);
  }
  EXPECT_EQ(u->commandPosition, 19) << "landed and stopped";
  EXPECT_GT(highest, 140000) << "it flew at its height";
  EXPECT_LT(highest, 160000);
  EXPECT_FALSE(u->flags & kUnitAirborne);
  EXPECT_LE(s->heightAboveGround, kRotorcraftGearHeight);
  EXPECT_LT(std::abs(s->position.x - wp1.x), 1200);
  EXPECT_LT(std::abs(s->position.z - wp1.z), 1200);
  // The spot it took off from is free; it holds the one it landed on.
  ASSERT_GT(s->landingSpot, 0);
  EXPECT_EQ(gLandingSpots[s->landingSpot - 1].x, wp1.x);
  for (const LandingSpot& spot : gLandingSpots) EXPECT_NE(spot.x, wp0.x);
  EXPECT_EQ(s->flags & kRotorcraftDestroyed, 0);
}

// Two rotorcraft landing at one destination take different points of the grid around it.
TEST_F(Rotorcraft, LandingsShareTheGridAroundADestination) {
  fixtures::SimHarness world({}, {}, Helicopters());
  ASSERT_TRUE(world.ok());
  const Vector3 dest{kHarnessX, 0, kHarnessZ + 200000};
  std::vector<UnitRecord*> units;
  for (int16_t n = 1; n <= 2; ++n) {
    // Airborne at 1,000 feet, then fly to the destination and land.
    units.push_back(world.AddUnit(kUh60, n, {0x0d, 1, 0x11, 0, 0x13, 1, 0x1c, 1, 0x24, 0},
                                  {{kHarnessX + n * 100000, 0, kHarnessZ}, dest}));
    ASSERT_NE(units.back(), nullptr);
  }
  world.Step(2500);
  RotorcraftState* a = StateOf(units[0]);
  RotorcraftState* b = StateOf(units[1]);
  EXPECT_EQ(units[0]->commandPosition, 9);
  EXPECT_EQ(units[1]->commandPosition, 9);
  EXPECT_NE(a->landingSpot, b->landingSpot);
  const int32_t apart = std::max(std::abs(a->position.x - b->position.x), std::abs(a->position.z - b->position.z));
  EXPECT_GE(apart, 12000 - 1200);
  EXPECT_LE(std::abs(a->destination.x - dest.x) + std::abs(a->destination.z - dest.z), 24000);
}

// A hit makes it fall burning: the first hit reports and scores, the fall ends in a crash that
// destroys it once.
TEST_F(Rotorcraft, HitFallsAndCrashes) {
  fixtures::SimHarness world({}, {}, Helicopters());
  ASSERT_TRUE(world.ok());
  UnitRecord* u = world.AddUnit(kCh47, 3, {0x0d, 0, 0x17, 40, 0x11, 0, 0x13, 2, 0x36, 0x1a},
                                {{kHarnessX, 0, kHarnessZ}});
  ASSERT_NE(u, nullptr);
  RotorcraftState* s = StateOf(u);
  world.Step(5);
  EXPECT_EQ(u->commandPosition, 8) << "waits for the hit";
  EXPECT_EQ(RotorcraftHit(u, 3, 0), 1);
  EXPECT_EQ(RotorcraftHit(u, 3, 0), 0);
  EXPECT_EQ(gMissionSuccessPoints, 40);
  EXPECT_TRUE(s->flags & kRotorcraftFalling);
  EXPECT_TRUE(s->flags & kRotorcraftBurning);
  EXPECT_FALSE(u->flags & kUnitEnginesRunning);
  world.Step();
  EXPECT_EQ(u->commandPosition, 9) << "the hit was seen";
  for (int i = 0; i < 600 && !(s->flags & kRotorcraftDestroyed); ++i) world.Step();
  EXPECT_TRUE(s->flags & kRotorcraftDestroyed);
  EXPECT_EQ(u->think, nullptr);
  EXPECT_TRUE(s->hull->flags & kModelInactive);
  EXPECT_FALSE(s->hull->flags & kModelInCollisionList);
  EXPECT_EQ(gMissionSuccessPoints, 40);
}

// A block ahead stops it for 80 steps; it sets off again and is stopped again while the block
// is still there.
TEST_F(Rotorcraft, ObstacleAheadStopsIt) {
  fixtures::SurfaceSlab hill{"HILL", {kHarnessX, kHarnessGround + 200000, kHarnessZ + 260000}, 40000, 20000, 4};
  hill.modelClass = 8;
  hill.halfY = 100000;
  fixtures::SimHarness world({}, {hill}, Helicopters());
  ASSERT_TRUE(world.ok());
  UnitRecord* u = world.AddUnit(kUh60, 1, {0x0d, 1, 0x11, 0, 0x13, 1, 0x1c, 1},
                                {{kHarnessX, 0, kHarnessZ}, {kHarnessX, 0, kHarnessZ + 600000}});
  ASSERT_NE(u, nullptr);
  RotorcraftState* s = StateOf(u);
  std::vector<uint32_t> stops;  // the steps at which the probe set the timer afresh
  bool stood = false, setOffAgain = false;
  for (int i = 0; i < 1200; ++i) {
    const uint16_t before = s->avoidTimer;
    world.Step();
    if (s->avoidTimer == 79 && before < 79) stops.push_back(gSimStep);
    if (!stops.empty() && s->speed == 0) stood = true;
    if (stood && s->avoidTimer == 0 && s->speed > 0) setOffAgain = true;
  }
  ASSERT_GE(stops.size(), 2u);
  EXPECT_TRUE(stood);
  EXPECT_TRUE(setOffAgain);
  EXPECT_GT(stops[1] - stops[0], 80u);
  EXPECT_LT(s->position.z, kHarnessZ + 240000) << "it never flew into the block";
  EXPECT_FALSE(s->flags & kRotorcraftDestroyed);
}

// The rotor flicker by step: blades of one position, none, the other position, none; and the
// height band of opcode 46.
TEST_F(Rotorcraft, RotorFlickerAndHeightBand) {
  fixtures::SimHarness world({}, {}, Helicopters());
  ASSERT_TRUE(world.ok());
  UnitRecord* u = world.AddUnit(kUh60, 1, {0x0d, 1, 0x11, 0, 0x2e, 2, 0x1a}, {{kHarnessX, 0, kHarnessZ}});
  ASSERT_NE(u, nullptr);
  RotorcraftState* s = StateOf(u);
  auto shown = [&](int32_t g) { return FindPolygonGroup(s->hull, g)->size > 0; };
  world.Step(4);
  for (int i = 0; i < 8; ++i) {
    world.Step();
    const uint32_t k = gSimStep % 4;
    EXPECT_EQ(shown(100), k == 1) << gSimStep;
    EXPECT_EQ(shown(101), k == 3) << gSimStep;
  }
  // Opcode 46 with 2 passes from 180000 up to 299999.
  struct Band {
    int32_t y;
    bool passes;
  };
  for (const Band& b : {Band{179999, false}, Band{180000, true}, Band{299999, true}, Band{300000, false}}) {
    u->commandPosition = 4;
    s->position.y = b.y;
    s->destination.y = b.y - kHarnessGround;
    s->verticalSpeed = 0;
    world.Step();
    EXPECT_EQ(u->commandPosition == 6, b.passes) << b.y;
  }
}

// The theatre's markings: only the group of the flight's theatre shows.
TEST_F(Rotorcraft, MarkingsOfTheTheatre) {
  fixtures::SimHarness world({}, {}, Helicopters());
  ASSERT_TRUE(world.ok());
  UnitRecord* u = world.AddUnit(MakeKindCode("MI24"), 1, {0x0d, 0, 0x11, 0}, {{kHarnessX, 0, kHarnessZ}});
  ASSERT_NE(u, nullptr);
  Model* hull = StateOf(u)->hull;
  EXPECT_GT(FindPolygonGroup(hull, 200)->size, 0);
  for (int g : {201, 202, 204}) EXPECT_LT(FindPolygonGroup(hull, g)->size, 0) << g;
}

}  // namespace
