/*
 * Builds small simulated worlds and checks the aircraft state that comes out of creating units in
 * them. Each creation test names the model sets its SimHarness loads, then passes AddUnit a kind,
 * a number, a byte program and sometimes route points, and reads the resulting UnitRecord and
 * AircraftState. A null unit means the creation failed. Where a flight record matters, gSimRecord
 * must point to it before AddUnit, since creation reads it to pick the player and adjust skill.
 * The last tests turn a moving part of a created aircraft and check the wrapping angle arithmetic.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fixtures/sim_harness.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "sim/aircraft_state.h"
#include "sim/flight_context.h"
#include "sim/kinds.h"

namespace {

using fixtures::kHarnessGround;
using fixtures::kHarnessX;
using fixtures::kHarnessZ;
using fixtures::SimHarness;

constexpr uint32_t kSV41 = MakeKindCode("SV41");
constexpr uint32_t kF16C = MakeKindCode("F16C");
constexpr uint32_t kMG33 = MakeKindCode("MG33");
constexpr uint32_t kF117 = MakeKindCode("F117");
constexpr uint32_t kA10A = MakeKindCode("A10A");

// Height is left at 0 because creation works it out, from the ground or from the program's height
// command.
const Vector3 kStart{kHarnessX, 0, kHarnessZ};

TEST(AircraftPerformance, DerivedValuesByAfterburner) {
  // Afterburner types keep all their fuel and scale thrust by 3942 over half the fuel; the
  // others keep half and scale by one g over all of it.
  SimHarness world({"SV41", "A10A"});
  ASSERT_TRUE(world.ok());
  UnitRecord* sv = world.AddUnit(kSV41, 0, {0x11, 0, 0}, {kStart});
  UnitRecord* a10 = world.AddUnit(kA10A, 3, {0x11, 0, 0}, {kStart});
  ASSERT_NE(sv, nullptr);
  ASSERT_NE(a10, nullptr);
  const AircraftState* s = SimHarness::Aircraft(sv);
  const AircraftState* a = SimHarness::Aircraft(a10);
  EXPECT_EQ(s->fuelCapacity, 10500);
  // Only half the fuel counts as weight: 126144000 / (23500 + 5250) = 4387 after truncation.
  EXPECT_EQ(s->thrustFactor, 32000 * 3942 / (23500 + 10500 / 2));
  EXPECT_TRUE(s->aircraftFlags & kAircraftHasAfterburner);
  EXPECT_EQ(a->fuelCapacity, 6000);
  // The divisor takes the full 12000 of fuel although only 6000 is kept as capacity: 71456000 /
  // 32000 = 2233.
  EXPECT_EQ(a->thrustFactor, 29000 * 2464 / (20000 + 12000));
  EXPECT_FALSE(a->aircraftFlags & kAircraftHasAfterburner);
  EXPECT_EQ(s->wheelHeight, 650 + 120);
  EXPECT_EQ(s->bellyHeight, 230 + 120);
  EXPECT_EQ(s->fuel, s->fuelCapacity);
  EXPECT_EQ(s->chaffCount, 30);
  EXPECT_EQ(s->flareCount, 30);
  EXPECT_EQ(s->wantedSpeed, 2531);
}

TEST(AircraftCreate, TypesWithoutARowOrModelsFail) {
  SimHarness world({"SV41"});
  ASSERT_TRUE(world.ok());
  EXPECT_EQ(FindAircraftPerformance("MG33"), nullptr);
  EXPECT_EQ(world.AddUnit(kMG33, 1, {}), nullptr);
  // F16C has a row but no models in this world: the creation fails.
  EXPECT_EQ(world.AddUnit(kF16C, 1, {}), nullptr);
  // The two failed creations before this leave the world able to accept a valid unit.
  EXPECT_NE(world.AddUnit(kSV41, 0, {}), nullptr);
}

TEST(AircraftCreate, GroundStartSitsOnItsWheelsWithTheGearDown) {
  SimHarness world({"SV41"});
  ASSERT_TRUE(world.ok());
  UnitRecord* u = world.AddUnit(kSV41, 0, {0x0d, 1, 0x11, 0, 0x15, 9}, {kStart});
  ASSERT_NE(u, nullptr);
  const AircraftState* s = SimHarness::Aircraft(u);
  // This test sets no flight record, and SV41 number 0 becomes the player.
  EXPECT_EQ(gPlayerAircraft, s);
  EXPECT_EQ(s->frame, &gCurrentControlFrame);
  EXPECT_TRUE(u->flags & kUnitFriendly);
  EXPECT_TRUE(s->stateFlags & kAircraftOnTheGround);
  EXPECT_TRUE(s->aircraftFlags & kAircraftGearDown);
  EXPECT_FALSE(s->aircraftFlags & kAircraftAirborne);
  // With the wheel height of 770 for this type, the origin sits 670 above the ground.
  EXPECT_EQ(s->position.y, kHarnessGround + s->wheelHeight - 100);
  // The operand counts steps of 1820, about 10 degrees when 65536 is a full turn; 9 steps give
  // 16380, just short of a quarter turn.
  EXPECT_EQ(s->angles.heading, 9 * 1820);
  EXPECT_EQ(u->object, s->mainModel);
  // Unit and model point at each other, so a model found in the world can be traced back to its
  // aircraft.
  EXPECT_EQ(s->mainModel->unit, u);
  EXPECT_TRUE(u->flags & kUnitSeenBeyondRange);
  EXPECT_EQ(GetAircraftOfObject(s->mainModel), s);
  EXPECT_EQ(s->throttle, 0);
  // The program stops at the first run-time opcode.
  EXPECT_EQ(u->commandPosition, 6);
}

struct AirStartCase {
  // Operand of the 0x13 command, which selects both the height and what it is measured from.
  uint8_t n;
  int32_t height;  // above sea level, for heading 0
};

class AirborneStart : public ::testing::TestWithParam<AirStartCase> {};

TEST_P(AirborneStart, HeightAndEnginesOfAnAirStart) {
  SimHarness world({"SV41"});
  ASSERT_TRUE(world.ok());
  UnitRecord* u = world.AddUnit(kSV41, 0, {0x11, 0, 0x13, GetParam().n}, {kStart});
  ASSERT_NE(u, nullptr);
  const AircraftState* s = SimHarness::Aircraft(u);
  EXPECT_EQ(s->position.y, GetParam().height);
  EXPECT_TRUE(s->aircraftFlags & kAircraftAirborne);
  EXPECT_TRUE(u->flags & kUnitAirborne);
  EXPECT_FALSE(s->aircraftFlags & kAircraftGearDown);
  EXPECT_EQ(s->speed, 2531);
  EXPECT_EQ(s->throttle, 90);
  EXPECT_EQ(s->leftEngineSpeed, 90);
  EXPECT_TRUE(s->stateFlags & kAircraftLeftEngineRunning);
  EXPECT_TRUE(s->stateFlags & kAircraftRightEngineRunning);
  // Fine velocity is in 256ths, so full speed along z is 2531 * 256 = 647936; comparing with 255
  // leaves room for rounding.
  EXPECT_GT(s->fineVelocity.z, 2531 * 255);
}

// One foot is 120 units. Operands from 100 up measure from the terrain: 100 gives 18000, or 150
// feet, and 103 gives 103 - 100 = 3 thousand feet. Small operands measure from sea level.
INSTANTIATE_TEST_SUITE_P(
    Heights, AirborneStart,
    ::testing::Values(AirStartCase{0, 30000},                     // 250 feet, even over land
                      AirStartCase{7, 7 * 120000},                // thousands of feet
                      AirStartCase{100, kHarnessGround + 18000},  // low above the terrain
                      AirStartCase{103, kHarnessGround + 3 * 120000}));

TEST(AircraftCreate, AirStartsAreStackedByHeading) {
  SimHarness world({"SV41"});
  ASSERT_TRUE(world.ok());
  // Heading 9 x 1820 = 16380: 16380 / 4096 = 3 layers of 6000.
  UnitRecord* u = world.AddUnit(kSV41, 0, {0x11, 0, 0x15, 9, 0x13, 7}, {kStart});
  ASSERT_NE(u, nullptr);
  // The exact quotient is just under 4, so rounding instead of truncating would add a layer. The
  // expected height is 840000 + 18000 = 858000.
  EXPECT_EQ(SimHarness::Aircraft(u)->position.y, 7 * 120000 + 3 * 6000);
}

TEST(AircraftCreate, StealthTypesAreNotSeenFar) {
  SimHarness world({"F117", "SV41"});
  ASSERT_TRUE(world.ok());
  UnitRecord* f = world.AddUnit(kF117, 2, {0x11, 0}, {kStart});
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->flags & kUnitSeenBeyondRange);
}

TEST(AircraftCreate, EnemySkillTakesTheDifficultyOffsetClamped) {
  struct Case {
    uint8_t skill;
    int32_t offset;
    int16_t expected;
  };
  // A replay file may hold any offset: the extremes clamp too.
  const Case cases[] = {{1, -3, 0}, {3, 4, 5}, {0, 4, 0}, {2, 1, 3}, {3, INT32_MAX, 5}, {3, INT32_MIN, 0}};
  for (const Case& c : cases) {
    SimHarness world({"F16C", "SV41"});
    ASSERT_TRUE(world.ok());
    FlightRecord record{};
    // The player's kind is SV41, which keeps the F16C created below from being the player's own
    // aircraft.
    record.aircraftKind = kSV41;
    record.enemySkillOffset = c.offset;
    gSimRecord = &record;
    UnitRecord* u = world.AddUnit(kF16C, 4, {0x0d, 0, 0x0f, c.skill, 0x11, 0}, {kStart});
    // Cleared before the assertion because a failed ASSERT returns at once, and the global would
    // then point at a dead local record.
    gSimRecord = nullptr;
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(SimHarness::Aircraft(u)->skill, c.expected) << int(c.skill) << " " << c.offset;
  }
}

TEST(AircraftCreate, PlayerCommandTemplateReplacesSv41ZeroOnlyWhenThePlayerFliesAnother) {
  SimHarness world({"F16C", "SV41"});
  ASSERT_TRUE(world.ok());
  FlightRecord record{};
  record.aircraftKind = kF16C;
  record.unitNumber = 2;
  std::strcpy(record.callsign, "zep:F16C 2");
  gSimRecord = &record;
  UnitRecord* player = world.AddUnit(kF16C, 2, {0x0f, 4, 0x11, 0, 0x1c, 1}, {kStart});
  // The program is empty, so the commands compared below can only have come from the template.
  UnitRecord* sv = world.AddUnit(kSV41, 0, {}, {kStart, kStart});
  gSimRecord = nullptr;
  ASSERT_NE(player, nullptr);
  ASSERT_NE(sv, nullptr);
  EXPECT_EQ(gPlayerAircraft, SimHarness::Aircraft(player));
  // zep: stops the flown unit's program and takes its skill.
  EXPECT_EQ(player->commands[player->commandPosition], 0);
  // The program asked for skill 4 through 0x0f, but the callsign prefix overrides it.
  EXPECT_EQ(SimHarness::Aircraft(player)->skill, 0);
  // SV41-00 flies the template: friendly, skill 5, airborne at 7000 feet.
  EXPECT_EQ(std::memcmp(sv->commands, gPlayerCommandTemplate, sizeof gPlayerCommandTemplate), 0);
  const AircraftState* s = SimHarness::Aircraft(sv);
  EXPECT_EQ(s->skill, 5);
  EXPECT_TRUE(sv->flags & kUnitFriendly);
  EXPECT_TRUE(s->aircraftFlags & kAircraftAirborne);
  EXPECT_EQ(s->nav.heldAltitude, 7 * 120000);
  EXPECT_EQ(sv->commands[sv->commandPosition], 0x22);
}

TEST(AircraftCreate, TheOwnPlayerNeverGetsTheTemplate) {
  SimHarness world({"SV41"});
  ASSERT_TRUE(world.ok());
  UnitRecord* sv = world.AddUnit(kSV41, 0, {0x11, 0, 0x1c, 1}, {kStart});
  ASSERT_NE(sv, nullptr);
  EXPECT_EQ(sv->commands[0], 0x11);
  // Creation stops on 0x1c without consuming it, leaving it for the run-time program.
  EXPECT_EQ(sv->commands[sv->commandPosition], 0x1c);
}

TEST(AircraftCreate, MovingPartsFindTheirGroupsAndPivots) {
  SimHarness world({"SV41"});
  ASSERT_TRUE(world.ok());
  UnitRecord* u = world.AddUnit(kSV41, 0, {0x11, 0}, {kStart});
  ASSERT_NE(u, nullptr);
  const AircraftState* s = SimHarness::Aircraft(u);
  EXPECT_EQ(s->noseGear.vertexCount, 4);
  EXPECT_EQ(s->leftGear.vertexCount, 4);
  EXPECT_EQ(s->hook.vertexCount, 4);
  EXPECT_EQ(s->leftFlap.vertexCount, 4);
  // Gear pivots ("YZX"): the vertex with the smallest height wins first.
  EXPECT_EQ(s->noseGear.pivot.y, -100);
  // Flap pivots are raised to the right flap's farthest vertex + 120.
  EXPECT_EQ(s->rightFlap.pivot.y, 120);
  EXPECT_EQ(s->leftFlap.pivot.y, 120);
  // The hook starts up and hidden.
  EXPECT_EQ(s->hookAngle, 8192);
  EXPECT_FALSE(s->aircraftFlags & kAircraftHookDown);
}

TEST(AircraftParts, RotatePartXTurnsOnlyThePartAboutItsPivot) {
  SimHarness world({"SV41"});
  ASSERT_TRUE(world.ok());
  UnitRecord* u = world.AddUnit(kSV41, 0, {0x11, 0}, {kStart});
  ASSERT_NE(u, nullptr);
  AircraftState* s = SimHarness::Aircraft(u);
  Model* d = s->detailedModel;
  // The working vertices must be a separate copy; if they shared storage with the file's, the turn
  // would alter the values it is compared with.
  ASSERT_NE(d->vertexSet->vertices, d->vertexSet->fileVertices);
  MovingPart* gear = &s->noseGear;
  RotatePartX(gear, d, 16384);  // a quarter turn about x: y becomes -z, z becomes y
  for (int i = 0; i < gear->vertexCount; ++i) {
    const ModelVertex& stored = d->vertexSet->fileVertices[gear->vertices[i]];
    const ModelVertex& moved = d->vertexSet->vertices[gear->vertices[i]];
    EXPECT_EQ(moved.x, stored.x);
    // A vertex 20 above the pivot in y and 10 beyond it in z ends 10 below it in y and 20 beyond
    // it in z. The tolerance of 2 covers fixed-point rounding.
    EXPECT_NEAR(moved.y, gear->pivot.y - (stored.z - gear->pivot.z), 2);
    EXPECT_NEAR(moved.z, gear->pivot.z + (stored.y - gear->pivot.y), 2);
  }
  EXPECT_EQ(d->vertexSet->vertices[0].y, d->vertexSet->fileVertices[0].y);
  // The angle is absolute and applied to the stored vertices, not added to the last turn, so 0
  // restores the part exactly.
  RotatePartX(gear, d, 0);
  for (int i = 0; i < gear->vertexCount; ++i) {
    const ModelVertex& stored = d->vertexSet->fileVertices[gear->vertices[i]];
    const ModelVertex& moved = d->vertexSet->vertices[gear->vertices[i]];
    EXPECT_EQ(moved.y, stored.y);
    EXPECT_EQ(moved.z, stored.z);
  }
}

TEST(AircraftAngles, DeltaWrapsAcrossTheHalfTurn) {
  struct Case {
    int32_t a, b, delta;
  };
  // The difference a - b is wrapped to -32768..32767: 100 - 65500 = -65400, plus 65536 is 136. An
  // exact half turn gives -32768 in either direction.
  const Case cases[] = {{100, 65500, 136}, {65500, 100, -136}, {32767, -32768, -1},
                        {0, 32768, -32768}, {32768, 0, -32768}, {16384, 0, 16384},
                        {-1, 1, -2}};
  for (const Case& c : cases) EXPECT_EQ(AngleDelta(c.a, c.b), c.delta) << c.a << " " << c.b;
  // Sums wrap to 0..65535, unlike the signed delta: 65600 - 65536 = 64, and 10 - 20 = -10 becomes
  // 65526.
  EXPECT_EQ(AngleAdd(65500, 100), 64);
  EXPECT_EQ(AngleAdd(10, -20), 65526);
}

}  // namespace
