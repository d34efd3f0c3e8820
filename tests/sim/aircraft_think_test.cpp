/*
 * Flies aircraft through the simulation one step at a time and checks what their byte-coded
 * programs, the periodic engine and fuel work, the targeting and the longer manoeuvres leave
 * behind. Many tests build a Flight, which starts one aircraft in the air; those that need ground,
 * a base or a special load build a SimHarness themselves. Each then steps the world and reads the
 * aircraft's state and its command position, the byte offset of the instruction in hand. The step
 * counter, score points, control frame and base registry are globals, so Flight clears the control
 * frame and the tests that depend on bases reset the registry first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fixtures/sim_harness.h"
#include "fixtures/weapons_harness.h"
#include "sim/ai_pilot.h"
#include "sim/aircraft_state.h"
#include "sim/aircraft_think.h"
#include "sim/flight_context.h"
#include "sim/kinds.h"
#include "sim/nav_aids.h"
#include "sim/sim_state_hash.h"
#include "sim/weapons.h"
#include "graphics/object_database.h"
#include "graphics/terrain_query.h"

namespace {

using fixtures::kHarnessGround;
using fixtures::kHarnessX;
using fixtures::kHarnessZ;
using fixtures::SimHarness;
using fixtures::SurfaceSlab;

constexpr uint32_t kSV41 = MakeKindCode("SV41");
constexpr uint32_t kF16C = MakeKindCode("F16C");
const Vector3 kStart{kHarnessX, 0, kHarnessZ};

// One aircraft in the air at 7000 feet whose program follows the start opcodes (5 bytes).
struct Flight {
  // Declared before the two pointers, which refer to objects made through this harness; they must
  // not be used once the Flight is gone.
  SimHarness world{{"SV41", "F16C"}};
  UnitRecord* unit = nullptr;
  AircraftState* s = nullptr;
  // Number 0 makes this the player's aircraft; another number, such as 2, gives an AI pilot.
  Flight(std::vector<uint8_t> program, uint32_t kind = kSV41, int16_t number = 0) {
    std::vector<uint8_t> full = {0x11, 0, 0x13, 7, 0x23};
    full.push_back(0);  // 0x23 0: does nothing, so the run-time part starts at position 6
    full.insert(full.end(), program.begin(), program.end());
    // Adding the unit already runs the start opcodes 0x11 and 0x13, so the position is 4 before
    // the first step. That step consumes 0x23 and reaches 6, which is why the tests count one step
    // more than their own program needs.
    unit = world.AddUnit(kind, number, full, {kStart, Vector3{kHarnessX, 0, kHarnessZ + 900000}});
    s = SimHarness::Aircraft(unit);
    // The control frame is global, so stick input left by an earlier test would otherwise steer
    // this aircraft.
    gCurrentControlFrame = ControlFrame{};
  }
  ~Flight() { gCurrentControlFrame = ControlFrame{}; }
  int32_t Position() const { return unit->commandPosition; }
};

// Each instruction here is an opcode and one operand, so the position grows by two a step: 6 after
// the leading 0x23, then 8, 10, 12, 14 and 16. The seventh step finds no further instruction and
// stays at 16.
TEST(CommandExecutor, OneInstructionPerStep) {
  Flight f({0x1e, 9, 0x20, 5, 0x22, 50, 0x44, 20, 0x46, 3});
  ASSERT_NE(f.s, nullptr);
  ASSERT_EQ(f.Position(), 4);
  std::vector<int32_t> positions;
  for (int i = 0; i < 7; ++i) {
    f.world.Step();
    positions.push_back(f.Position());
  }
  EXPECT_EQ(positions, (std::vector<int32_t>{6, 8, 10, 12, 14, 16, 16}));
  EXPECT_EQ(f.s->nav.engagedMode, 4);
  // Operands are scaled when they are stored: heading 9 becomes 16380, and altitude 5 becomes
  // 600000, at 120000 per thousand feet.
  EXPECT_EQ(f.s->nav.heldHeading, 9 * 1820);
  EXPECT_EQ(f.s->nav.heldAltitude, 5 * 120000);
  EXPECT_EQ(f.s->wantedSpeed, 20 * 101);  // 0x44 came after 0x22
  EXPECT_EQ(f.s->attackMode, 3);
}

// The operand is a percentage, here of the 6076 ceiling: 50 gives 3038.
TEST(CommandExecutor, WantedSpeedPercentTakesAtMost6076) {
  Flight f({0x22, 50});
  ASSERT_NE(f.s, nullptr);
  f.world.Step(2);
  EXPECT_EQ(f.s->wantedSpeed, 50 * 6076 / 100);
}

// The wait begins on step 2, the first step that finds the position at 6. Two seconds are 40
// steps, so it is still waiting after step 41 and moves on to 8 on step 42.
TEST(CommandExecutor, WaitSecondsWaitsTwentyStepsEach) {
  Flight f({0x2f, 2, 0x23, 0});
  ASSERT_NE(f.s, nullptr);
  f.world.Step(1);  // 0x23 at 4
  ASSERT_EQ(f.Position(), 6);
  f.world.Step(40);
  EXPECT_EQ(f.Position(), 6);
  f.world.Step(1);
  EXPECT_EQ(f.Position(), 8);
}

TEST(CommandExecutor, RandomWaitDrawsOnceWhenItStarts) {
  Flight f({0x30, 1, 3});
  ASSERT_NE(f.s, nullptr);
  f.world.Step(2);
  // The timer holds the step at which the wait ends, not the steps remaining, so it must stay the
  // same while the instruction is retried.
  const int32_t deadline = f.s->taskTimer;
  f.world.Step(10);
  EXPECT_EQ(f.s->taskTimer, deadline);  // retries do not draw again
  // The wait was drawn on step 2, so subtracting 2 gives its length: one to three seconds, or 20
  // to 60 steps. Even the shortest outlasts the ten extra steps above.
  const int32_t waited = deadline - 2;
  EXPECT_GE(waited, 20);
  EXPECT_LE(waited, 60);
}

// The operands 1 and 3 bound the draw in thousands of feet, 120000 to 360000, but it lands on
// hundreds: multiples of 12000, not only of 120000.
TEST(CommandExecutor, RandomHeldAltitudeDrawsOnTheFineScale) {
  for (int k = 0; k < 10; ++k) {
    Flight f({0x21, 1, 3});
    ASSERT_NE(f.s, nullptr);
    f.world.Step(2 + k);
    const int32_t h = f.s->nav.heldAltitude;
    EXPECT_GE(h, 120000);
    EXPECT_LE(h, 360000);
    EXPECT_EQ(h % 12000, 0);
  }
}

TEST(CommandExecutor, GotoItselfAndUnknownOpcodesStopForGood) {
  struct Case {
    std::vector<uint8_t> program;
    int32_t stopsAt;
  };
  // Three ways to stop: a jump to its own offset stays at 6, an opcode that is not carried out
  // stays where it stands, and a zero byte ends the program. In the sixth case 0x23 still advances
  // to 8 before the zero stops it; in the last the jump to 200 is taken and the aircraft rests
  // there.
  const Case cases[] = {{{0x3a, 6}, 6}, {{0x1b, 0}, 6}, {{0x33, 0}, 6}, {{0x47, 0}, 6},
                        {{0x3f, 0}, 6}, {{0x23, 0, 0}, 8}, {{0x3a, 200}, 200}};
  for (const Case& c : cases) {
    Flight f(c.program);
    ASSERT_NE(f.s, nullptr);
    f.world.Step(30);
    EXPECT_EQ(f.Position(), c.stopsAt) << int(c.program[0]);
  }
}

// The first score instruction uses up the aircraft's one score, whichever kind follows: 7 counts,
// while the later 5 and the failure score of 9 are passed over. Position 12 shows that they were
// executed and did not block the program.
TEST(CommandExecutor, ScoreInstructionsCountOncePerAircraft) {
  Flight f({0x3c, 7, 0x3c, 5, 0x3d, 9});
  ASSERT_NE(f.s, nullptr);
  f.world.Step(6);
  EXPECT_EQ(gMissionSuccessPoints, 7);
  EXPECT_EQ(gMissionFailurePoints, 0);
  EXPECT_EQ(f.Position(), 12);
}

// A wait in an AI pilot's program lets it patrol meanwhile; in the player's own program it only
// watches (a training lesson's "stopped after flying" score): the AI never takes the throttle.
TEST(CommandExecutor, ThePlayersWaitsLeaveTheFlyingToThePlayer) {
  for (const bool player : {false, true}) {
    SCOPED_TRACE(player ? "player" : "AI");
    Flight f({0x2e, 3, 0x3c, 100}, kSV41, player ? 0 : 2);
    ASSERT_NE(f.s, nullptr);
    // Confirms that the unit number really chose the pilot; without this both passes could test
    // the same case.
    ASSERT_EQ(gPlayerAircraft == f.s, player);
    f.s->throttle = 77;
    f.world.Step(40);
    EXPECT_EQ(f.Position(), 6) << "not at 3000 feet";
    EXPECT_EQ(f.s->aiState, player ? kAiIdle : kAiPatrol);
    if (player) {
      EXPECT_EQ(f.s->throttle, 77);
    }
    // The score instruction lies behind the wait at 6, so no points means that the wait held.
    EXPECT_EQ(gMissionSuccessPoints, 0);
  }
}

// The jump at 6 skips the 0x23 at 8 and lands on the reset at 10. The reset reads the operand of
// the instruction at 6, which is 10, and so comes back to itself.
TEST(CommandExecutor, ResetClearsStateAndFollowsTheOperandAtItsTarget) {
  // 0x3b 6 continues where the operand of the instruction at 6 points: 0x3a 10 -> 10.
  Flight f({0x3a, 10, 0x23, 0, 0x3b, 6, 0x23, 0});
  ASSERT_NE(f.s, nullptr);
  f.s->damage = kDamageRadar;
  f.world.Step(2);  // 0x23 at 4, then 0x3a 10
  ASSERT_EQ(f.Position(), 10);
  f.world.Step(1);  // 0x3b 6
  EXPECT_EQ(f.s->damage, 0u);
  EXPECT_EQ(f.Position(), 10);
  // The engine-running bits are masked out because they may be set after a reset; every other
  // state flag must be clear.
  EXPECT_EQ(f.s->stateFlags & ~(kAircraftLeftEngineRunning | kAircraftRightEngineRunning), 0u);
}

// Engaged mode 3 is steering by waypoint, as opposed to mode 4, the heading hold that 0x1e
// engages.
TEST(CommandExecutor, FlyToWaypointEngagesSteering) {
  Flight f({0x1c, 1});
  ASSERT_NE(f.s, nullptr);
  f.world.Step(2);
  EXPECT_EQ(f.s->nav.selectedWaypoint, 1);
  EXPECT_EQ(f.s->nav.engagedMode, 3);
  EXPECT_EQ(f.s->nav.steerByWaypoint, 1);
  EXPECT_EQ(f.s->nav.waypointBearing, 0);  // waypoint 1 lies due north (+z)
}

TEST(CommandExecutor, WaypointAndAltitudeWaits) {
  {
    // Waypoint 1 is 900000 ahead: the wait for 7 miles (864000) ends when the aircraft nears it.
    Flight f({0x1c, 1, 0x2d, 7});
    ASSERT_NE(f.s, nullptr);
    f.world.Step(10);
    EXPECT_EQ(f.Position(), 8);
    // The step limit turns a wait that does not end into a failed check instead of an endless
    // loop. The aircraft has to close only about 36000 units, from 900000 to 864000.
    int32_t steps = 0;
    while (f.Position() == 8 && steps < 500) {
      f.world.Step();
      ++steps;
    }
    EXPECT_EQ(f.Position(), 10);
    EXPECT_LT(f.s->nav.waypointDistance, 7 * 120000 + 24000);
  }
  {
    Flight f({0x2e, 7, 0x2e, 9});
    ASSERT_NE(f.s, nullptr);
    f.world.Step(30);
    EXPECT_EQ(f.Position(), 8);  // at 7000 feet now, never at 9000
  }
  {
    Flight f({0x2c});
    ASSERT_NE(f.s, nullptr);
    f.world.Step(30);
    EXPECT_EQ(f.Position(), 6);  // flying: never stopped
  }
}

// With no base registered there is nothing to claim, and the program must go on with claimedBase
// 0, meaning none. The claim is tried only when the step count is a multiple of 16, so the
// position stays at 6 until then. The instruction has no operand, hence 7.
TEST(CommandExecutor, BaseClaimWithoutBasesSucceedsOnTheSixteenthStep) {
  ResetNavAidRegistry();
  Flight f({0x38});
  ASSERT_NE(f.s, nullptr);
  f.world.Step(1);
  ASSERT_EQ(f.Position(), 6);
  int32_t steps = 0;
  while (f.Position() == 6 && steps < 40) {
    f.world.Step();
    ++steps;
  }
  EXPECT_EQ(f.Position(), 7);
  EXPECT_EQ(gSimStep % 16, 0u);
  EXPECT_EQ(f.s->claimedBase, 0);
}

// Five shots over forty steps average eight steps each. The count must pass 32, the length of four
// such intervals, and may reach 41 to allow for the step on which the firing starts.
TEST(CommandExecutor, FireCountsFiveShotsOverFortySteps) {
  Flight f({0x29, 5});
  ASSERT_NE(f.s, nullptr);
  f.world.Step(1);
  int32_t steps = 0;
  while (f.Position() == 6 && steps < 100) {
    f.world.Step();
    ++steps;
  }
  EXPECT_EQ(f.Position(), 8);
  EXPECT_GT(steps, 32);
  EXPECT_LE(steps, 41);
}

TEST(CommandExecutor, TakeOffCompletesAtOnceWhenAirborne) {
  Flight f({0x1a, 0x23, 0});
  ASSERT_NE(f.s, nullptr);
  f.world.Step(2);
  EXPECT_EQ(f.Position(), 7);
}

// Sixteen steps cover one full round of the periodic tasks, so the fuel check comes up wherever in
// the round it falls. The throttle and running flags drop at once, but engine speed needs many
// more steps to run down.
TEST(AircraftThink, FuelGoneStopsTheEnginesWithinSixteenSteps) {
  Flight f({});
  ASSERT_NE(f.s, nullptr);
  f.s->fuel = 0;
  f.world.Step(16);
  EXPECT_EQ(f.s->throttle, 0);
  EXPECT_FALSE(f.s->stateFlags & kAircraftLeftEngineRunning);
  EXPECT_FALSE(f.unit->flags & kUnitEnginesRunning);
  f.world.Step(400);
  EXPECT_LT(f.s->leftEngineSpeed, 90);
}

TEST(AircraftThink, FuelBurnsWithTheEngines) {
  Flight f({});
  ASSERT_NE(f.s, nullptr);
  const int32_t fuel = f.s->fuel;
  f.world.Step(160);  // ten fuel tasks at 90 + 90 percent, f just below 2 at 7000 feet
  // At 840000 units the factor is 2.0 - 0.14 = 1.86, and 180 * 1.86 * 0.01 = 3.348. The cast cuts
  // each task's burn to 3 before the multiplication, so ten tasks use 30, not 33.
  EXPECT_EQ(fuel - f.s->fuel, 10 * int32_t(180 * (2.0 - 840000.0 / 6000000.0) * 0.01));
}

TEST(AircraftThink, DestroyedEnginesScoreTheValueOnce) {
  // An enemy F16C worth 30 points loses both engines.
  SimHarness world({"F16C"});
  ASSERT_TRUE(world.ok());
  UnitRecord* u = world.AddUnit(kF16C, 3, {0x0d, 0, 0x11, 0, 0x13, 7, 0x17, 30}, {kStart});
  ASSERT_NE(u, nullptr);
  AircraftState* s = SimHarness::Aircraft(u);
  EXPECT_EQ(s->scoreValue, 30);
  s->damage |= kDamageLeftEngine | kDamageRightEngine;
  world.Step(1);
  // The loss is noticed only on steps that leave remainder 2 when divided by 16. Until then the
  // score must stay at zero although the damage is already set.
  while (gSimStep % 16 != 2) {
    EXPECT_EQ(gMissionSuccessPoints, 0);
    world.Step(1);
  }
  EXPECT_EQ(gMissionSuccessPoints, 30);
  // Four more rounds of sixteen steps find the engines still destroyed, yet must not add the 30
  // points again.
  world.Step(64);
  EXPECT_EQ(gMissionSuccessPoints, 30);
  EXPECT_FALSE(s->stateFlags & (kAircraftLeftEngineRunning | kAircraftRightEngineRunning));
}

// After one step from rest the smoothed value is eight times the stick: 100 gives 800. Pitch also
// changes sign, so -40 gives 320. Control damage divides the raw stick by four, keeping its sign:
// 100 becomes 25 and -40 becomes -10.
TEST(AircraftThink, StickIsSmoothedAndQuarteredByControlDamage) {
  Flight f({});
  ASSERT_NE(f.s, nullptr);
  gCurrentControlFrame.stickX = 100;
  gCurrentControlFrame.stickY = -40;
  f.world.Step(1);
  EXPECT_EQ(f.s->stickRoll, 100);
  EXPECT_EQ(f.s->smoothedRoll, 800);
  EXPECT_EQ(f.s->smoothedPitch, 320);
  f.s->damage |= kDamageRoll | kDamagePitch;
  f.world.Step(1);
  EXPECT_EQ(f.s->stickRoll, 25);
  EXPECT_EQ(f.s->stickPitch, -10);
}

TEST(AircraftThink, RearmAndRefuelRestoresStoresAndFuel) {
  Flight f({});
  ASSERT_NE(f.s, nullptr);
  f.s->fuel = 10;
  f.s->chaffCount = 0;
  f.s->flareCount = 2;
  f.s->damage = kDamageLeftEngine | kDamageRightEngine | kDamageRadar;
  f.s->stateFlags |= kAircraftBingoGiven | kAircraftLowFuelGiven;
  RearmAndRefuel(f.s);
  EXPECT_EQ(f.s->fuel, f.s->fuelCapacity + f.s->rack.externalFuel);
  EXPECT_EQ(f.s->chaffCount, 30);
  EXPECT_EQ(f.s->flareCount, 30);
  // Rearming mends the engines but not the radar, so only that bit is left of the three set above.
  EXPECT_EQ(f.s->damage, kDamageRadar);
  EXPECT_FALSE(f.s->stateFlags & (kAircraftBingoGiven | kAircraftLowFuelGiven));
}

TEST(AircraftThink, ThrottleForSpeedRampsBetweenSlowAndFast) {
  Flight f({});
  ASSERT_NE(f.s, nullptr);
  struct Case {
    int32_t distance, speed, throttle;
    bool brakes;
  };
  // wanted: 100 below 2400, 550 at 16800, 1000 from 31200; throttle (wanted - speed) / 2 + 60
  // in 60..100 (airborne: no taxi limit).
  const Case cases[] = {{1000, 0, 100, false},     {1000, 100, 60, true},
                        {16800, 550, 60, true},    {16800, 470, 100, false},
                        {16800, 530, 70, false},
                        {50000, 900, 100, false},  {50000, 1200, 60, true}};
  for (const Case& c : cases) {
    f.s->speed = c.speed;
    SetThrottleForSpeed(f.s, c.distance, 100, 1000);
    EXPECT_EQ(f.s->throttle, c.throttle) << c.distance << " " << c.speed;
    EXPECT_EQ((f.s->stateFlags & kAircraftWheelBrakesOn) != 0, c.brakes) << c.distance;
  }
}

// Without the 0x13 start opcode the aircraft begins on the slab. Position 2 is the taxi
// instruction to waypoint 1, 30000 units ahead, and position 4 the wait for standstill, which has
// no operand and so ends at 5.
TEST(AircraftThink, TaxiToWaypointReachesItOnTheGround) {
  const Vector3 start{kHarnessX, 1000, kHarnessZ - 200000};
  SimHarness world({"SV41"}, {SurfaceSlab{"SLAB", Vector3{kHarnessX, kHarnessGround + 400,
                                                          kHarnessZ}, 30000, 300000, 0}});
  ASSERT_TRUE(world.ok());
  UnitRecord* u = world.AddUnit(kSV41, 0, {0x11, 0, 0x19, 1, 0x2c},
                                {start, Vector3{kHarnessX, 0, kHarnessZ - 170000}});
  ASSERT_NE(u, nullptr);
  AircraftState* s = SimHarness::Aircraft(u);
  int32_t steps = 0;
  int32_t fastest = 0;
  while (u->commandPosition == 2 && steps < 6000) {
    world.Step();
    fastest = std::max(fastest, s->speed);
    ++steps;
  }
  EXPECT_EQ(u->commandPosition, 4);
  EXPECT_FALSE(s->aircraftFlags & kAircraftAirborne);
  EXPECT_GT(fastest, 50);
  EXPECT_LT(fastest, 600);
  EXPECT_LE(std::abs(s->position.z - (kHarnessZ - 170000)), 1200 + 600);
  // 0x2c then waits until the aircraft has stopped.
  for (int i = 0; i < 3000 && u->commandPosition == 4; ++i) world.Step();
  EXPECT_EQ(u->commandPosition, 5);
  EXPECT_LT(s->speed, 10);
}

TEST(Targeting, SeekerTestByMaskRangeAndCone) {
  Flight f({});
  ASSERT_NE(f.s, nullptr);
  // Operand 1 of 0x11 starts the target at its waypoint 1, 900000 units ahead of the searching
  // aircraft, and the cases below shift it from there.
  UnitRecord* t = f.world.AddUnit(kF16C, 4, {0x11, 1, 0x13, 7}, {kStart, Vector3{kHarnessX, 0, kHarnessZ + 900000}});
  ASSERT_NE(t, nullptr);
  Model* target = t->object;
  const Vector3 ahead = target->position;
  struct Case {
    const char* name;
    int32_t dx, dz;
    uint16_t mask;
    int32_t maximum, halfWidth;
    bool passes;
  };
  // At 900000 units the target is beyond a maximum of 800000 but within 3600000. Moved 100000
  // sideways it falls outside a half width of 20 and inside 100. Moved back by 1800000 it is
  // 900000 behind: the range still fits, but the cone rejects it. Mask 0x40 fails although the
  // position is the one that passes first.
  const Case cases[] = {
      {"ahead", 0, 0, 0x1c, 3600000, 20, true},
      {"tooFar", 0, 0, 0x1c, 800000, 20, false},
      {"notEmitting", 0, 0, 0x40, 3600000, 20, false},
      {"outsideNarrowCone", 100000, 0, 0x1c, 3600000, 20, false},
      {"insideWideCone", 100000, 0, 0x1c, 3600000, 100, true},
      {"behind", 0, -1800000, 0x1c, 3600000, 100, false},
  };
  for (const Case& c : cases) {
    target->position = Vector3{ahead.x + c.dx, ahead.y, ahead.z + c.dz};
    // An impossible range, so that a passing test proves it stored the new one.
    f.s->targetRange = -1;
    EXPECT_EQ(SeekerTest(f.s, target, c.mask, 12000, c.maximum, c.halfWidth), c.passes) << c.name;
    if (c.passes) {
      EXPECT_EQ(f.s->targetRange, ChebyshevDistance(target->position, f.s->position));
    }
  }
  EXPECT_FALSE(SeekerTest(f.s, nullptr, 0x1c, 0, 3600000, 100));
}

TEST(Targeting, BombImpactLiesAheadAlongTheTrackAtTheTerrain) {
  Flight f({});
  ASSERT_NE(f.s, nullptr);
  f.world.Step(2);
  const Vector3 level = BombBallistics(f.s);
  // The impact must lie on the line of the velocity: the sideways drift is the forward distance
  // scaled by x over z speed. This divides by velocity.z, which is not zero here because the
  // aircraft flies north.
  EXPECT_EQ(level.x, f.s->position.x + (level.z - f.s->position.z) / f.s->velocity.z * f.s->velocity.x);
  EXPECT_GT(level.z, f.s->position.z);
  EXPECT_EQ(level.y, GetTerrainHeightUnderPoint(level));
  // Falling faster shortens the fall: the impact comes nearer.
  f.s->velocity.y = -200;
  const Vector3 diving = BombBallistics(f.s);
  EXPECT_LT(diving.z, level.z);
}

// Each run has its own Flight inside the loop, so anything carried over from the first run would
// show in the second. Hashes are compared for every step, which also catches a difference that
// later disappears.
TEST(Determinism, TwoRunsOfOneFlightHashAlike) {
  std::vector<uint64_t> runs[2];
  for (auto& hashes : runs) {
    Flight f({0x1c, 1, 0x2d, 2, 0x1e, 20, 0x20, 3});
    ASSERT_NE(f.s, nullptr);
    for (int i = 0; i < 400; ++i) {
      // Stick roll swaps sides every 50 steps, beginning at -30, so the runs cover turning flight
      // as well as the program.
      gCurrentControlFrame.stickX = int8_t((i / 50) % 2 ? 30 : -30);
      f.world.Step();
      hashes.push_back(HashSimulationState() ^ uint64_t(f.s->position.y) ^
                       (uint64_t(f.s->angles.heading) << 32) ^ uint64_t(f.s->fuel) << 48);
    }
  }
  EXPECT_EQ(runs[0], runs[1]);
}

TEST(MultiStep, TaxiRouteHoldsShortUntilABaseCanBeClaimed) {
  ResetNavAidRegistry();
  const int32_t top = kHarnessGround + 400;
  SurfaceSlab base{"BASE00", Vector3{kHarnessX, top, kHarnessZ}, 30000, 300000, 0};
  base.modelClass = -1;
  // Route group 50: four points up the runway, in vertex order.
  base.groups.push_back({50, {{0, 0, -180000}, {0, 0, -160000}, {0, 0, -140000}, {0, 0, -120000}}});
  SimHarness world({"SV41"}, {base});
  ASSERT_TRUE(world.ok());
  // Must follow the building of the world, because the base it registers exists only from then on.
  BuildNavAidRegistry();
  ASSERT_NE(gBases[2], nullptr);
  // The claim number is the slot plus one, so slot 2 gives 3 and zero stays free to mean no base.
  // The release below takes the same number.
  ASSERT_EQ(ClaimNearestBase(gBases[2]->position), 3);  // someone else holds the base
  UnitRecord* u = world.AddUnit(kSV41, 0, {0x11, 0, 0x41, 50, 0x23, 0},
                                {Vector3{kHarnessX, 1000, kHarnessZ - 200000}});
  ASSERT_NE(u, nullptr);
  AircraftState* s = SimHarness::Aircraft(u);
  // Drive to the third point (the second-to-last) and hold there.
  int32_t steps = 0;
  while (steps < 8000 &&
         std::abs(s->position.z - (kHarnessZ - 140000)) > 1200) {
    world.Step();
    ++steps;
  }
  // The loop also ends when its limit runs out, so this tells arrival from a timeout before the
  // hold is tested.
  ASSERT_LT(steps, 8000);
  // A long pause at the hold point: position 2 shows that the route instruction is still waiting,
  // not finished.
  world.Step(600);
  EXPECT_EQ(u->commandPosition, 2);
  EXPECT_LT(s->speed, 10);
  EXPECT_LT(s->position.z, kHarnessZ - 140000 + 2400);
  // Once the base is free the aircraft claims it and goes on to the last point.
  ReleaseBaseClaim(3);
  steps = 0;
  while (steps < 8000 && u->commandPosition == 2) {
    world.Step();
    ++steps;
  }
  EXPECT_EQ(u->commandPosition, 4);
  EXPECT_EQ(s->nav.engagedMode, 4);  // heading hold along the last segment
  // The last segment runs from z offset -140000 to -120000 at the same x, due north, so the
  // heading is 0.
  EXPECT_EQ(s->nav.heldHeading, 0);
  ResetNavAidRegistry();
}

TEST(MultiStep, ApproachOnTheGroundEndsSlowOrAtOnceBeforeATakeOff) {
  for (bool touchAndGo : {false, true}) {
    const Vector3 start{kHarnessX, 1000, kHarnessZ - 200000};
    SimHarness world({"SV41"}, {SurfaceSlab{"SLAB", Vector3{kHarnessX, kHarnessGround + 400,
                                                            kHarnessZ}, 30000, 300000, 0}});
    ASSERT_TRUE(world.ok());
    std::vector<uint8_t> program = {0x11, 0, 0x24};
    if (touchAndGo) program.push_back(0x1a);
    UnitRecord* u = world.AddUnit(kSV41, 0, program, {start});
    ASSERT_NE(u, nullptr);
    AircraftState* s = SimHarness::Aircraft(u);
    // Fine velocity carries 256 parts per unit, so 1500 is stored as 384000. Three fields describe
    // the same motion and are set together; body and world velocity agree because the aircraft
    // points north.
    s->fineVelocity = Vector3{0, 0, 1500 * 256};
    s->bodyVelocity = s->fineVelocity;
    s->speed = 1500;
    world.Step(1);
    // With a take-off instruction next, the approach gives way on its first step and the position
    // moves from 2 to 3 at full speed.
    if (touchAndGo) {
      EXPECT_EQ(u->commandPosition, 3);
      continue;
    }
    EXPECT_EQ(u->commandPosition, 2);
    EXPECT_EQ(s->nav.approachCoupling, 1);
    int32_t steps = 0;
    while (steps < 3000 && u->commandPosition == 2) {
      world.Step();
      ++steps;
    }
    EXPECT_EQ(u->commandPosition, 3);
    // The approach ends while the aircraft is still rolling, soon after its speed falls to about
    // 800, and not at a standstill. It then releases the coupling and the engaged mode and leaves
    // the tanks full.
    EXPECT_LE(s->speed, 810);
    EXPECT_GT(s->speed, 700);
    EXPECT_EQ(s->nav.approachCoupling, 0);
    EXPECT_EQ(s->nav.engagedMode, 0);
    EXPECT_EQ(s->fuel, s->fuelCapacity + s->rack.externalFuel);
  }
}

// The approach drops six stores by the firing order, inert, and lands with nothing selected;
// the stations outside the firing orders keep theirs.
TEST(MultiStep, ApproachJettisonsSixStoresSafely) {
  SimHarness world{{"F16C"}};
  UnitRecord* unit = world.AddUnit(
      kF16C, 3, {0x0e, 'B', 'G', 'G', 'D', 'G', 'U', 'D', 'G', 'G', 'B', 0x11, 0, 0x13, 7, 0x24},
      {kStart, Vector3{kHarnessX, 0, kHarnessZ + 900000}});
  AircraftState* s = SimHarness::Aircraft(unit);
  ASSERT_NE(s, nullptr);
  // Selects a store first, so that finding nothing selected at the end is the work of the
  // approach.
  SelectNextAirStore(&s->rack);
  auto carried = [s] {
    int32_t n = 0;
    // The ten letters after 0x0e load stations 0 to 9 in order. Station 5, the one with 'U', is
    // left out of the count, which makes 14 before the drop and 8 after it.
    for (int32_t i = 0; i < kRackStations; ++i) n += i == 5 ? 0 : RackStationCount(&s->rack, i);
    return n;
  };
  const int32_t before = carried();
  ASSERT_EQ(before, 2 + 2 * 5 + 2);  // two AIM-9, five pairs of bombs, two AIM-120
  world.Step();                      // the approach's first step
  EXPECT_EQ(carried(), before - 6);
  EXPECT_EQ(fixtures::InertWeaponsInFlight(s->rack), 6);
  EXPECT_EQ(RackStationCount(&s->rack, 0), 1);  // the wingtips stay
  EXPECT_EQ(RackStationCount(&s->rack, 9), 1);
  EXPECT_EQ(s->rack.selectedStation, kNoStation);
  EXPECT_EQ(s->rack.weaponMode, kWeaponModeNone);
}

TEST(MultiStep, LandingPatternFliesTheBaseCornersInTurn) {
  ResetNavAidRegistry();
  const int32_t top = kHarnessGround + 400;
  SurfaceSlab base{"BASE00", Vector3{kHarnessX, top, kHarnessZ}, 30000, 300000, 0};
  base.modelClass = -1;
  // Pattern corners 1..5 (group 104), in vertex order.
  base.groups.push_back({104, {{600000, 0, 600000}, {600000, 0, -600000}, {-600000, 0, -600000},
                               {-600000, 0, 600000}, {0, 0, 900000}}});
  SimHarness world({"SV41"}, {base});
  ASSERT_TRUE(world.ok());
  BuildNavAidRegistry();
  ASSERT_NE(gBases[2], nullptr);
  // Outside the base's regions 1 and 2: the pattern starts at corner 4.
  UnitRecord* u = world.AddUnit(kSV41, 0, {0x11, 0, 0x13, 1, 0x42, 0},
                                {Vector3{kHarnessX - 600000, 0, kHarnessZ - 900000}});
  ASSERT_NE(u, nullptr);
  AircraftState* s = SimHarness::Aircraft(u);
  world.Step(2);
  EXPECT_EQ(u->commandPosition, 4);
  // During the pattern aiTimer holds the number of the corner being flown to, not a time.
  EXPECT_EQ(s->aiTimer, 4);
  EXPECT_EQ(s->aiTarget, gBases[2]);
  EXPECT_EQ(s->nav.engagedMode, 3);
  // The pattern is flown 1000 feet, or 120000 units, above the base, not above sea level.
  EXPECT_EQ(s->nav.heldAltitude, gBases[2]->position.y + 120000);
  int32_t steps = 0;
  while (steps < 3000 && s->aiTimer == 4) {
    world.Step();
    ++steps;
  }
  EXPECT_EQ(s->aiTimer, 5);
  EXPECT_EQ(s->fuel, s->fuelCapacity / 2);
  // Corner 4 lies at x -600000 and z +600000 from the base. The turn to corner 5 comes within
  // 240000 units of it on both axes, and the extra 3000 allows for movement within a step.
  EXPECT_LE(std::abs(s->position.x - (kHarnessX - 600000)), 240000 + 3000);
  EXPECT_LE(std::abs(s->position.z - (kHarnessZ + 600000)), 240000 + 3000);
  EXPECT_EQ(s->stateFlags & kAircraftKilled, 0u);
  ResetNavAidRegistry();
}

}  // namespace
