#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "fixtures/sim_harness.h"
#include "graphics/placement.h"
#include "sim/aircraft_state.h"
#include "sim/aircraft_think.h"
#include "sim/flight_dynamics.h"
#include "sim/flight_context.h"
#include "sim/kinds.h"
#include "sim/pilot_commands.h"
#include "sim/sim_state_hash.h"

namespace {

using fixtures::kHarnessGround;
using fixtures::kHarnessX;
using fixtures::kHarnessZ;
using fixtures::SimHarness;
using fixtures::SurfaceSlab;

constexpr uint32_t kSV41 = MakeKindCode("SV41");
constexpr uint32_t kF16C = MakeKindCode("F16C");
const Vector3 kStart{kHarnessX, 0, kHarnessZ};
constexpr int32_t kSlabTop = kHarnessGround + 400;

SurfaceSlab Slab(uint8_t surface) {
  return SurfaceSlab{"SLAB", Vector3{kHarnessX, kSlabTop, kHarnessZ}, 30000, 300000, surface};
}

// An aircraft in level flight at 7000 feet, its autopilot holding the heading and altitude.
struct AirWorld {
  SimHarness world{{"SV41"}};
  UnitRecord* unit = nullptr;
  AircraftState* s = nullptr;
  explicit AirWorld(std::vector<uint8_t> program = {0x11, 0, 0x13, 7}) {
    unit = world.AddUnit(kSV41, 0, program, {kStart});
    s = SimHarness::Aircraft(unit);
    gCurrentControlFrame = ControlFrame{};
  }
  ~AirWorld() { gCurrentControlFrame = ControlFrame{}; }
};

TEST(FlightDynamics, LevelFlightOnAltitudeHoldKeepsHeightAndGainsSpeedTowardsItsMaximum) {
  AirWorld air({0x11, 0, 0x13, 7, 0x1e, 0});
  ASSERT_NE(air.s, nullptr);
  AircraftState* s = air.s;
  int32_t lowest = s->position.y, highest = s->position.y;
  for (int i = 0; i < 1000; ++i) {
    air.world.Step();
    if (i > 100) {
      lowest = std::min(lowest, s->position.y);
      highest = std::max(highest, s->position.y);
    }
  }
  EXPECT_GT(lowest, 840000 - 12000);
  EXPECT_LT(highest, 840000 + 12000);
  EXPECT_GT(s->speed, 2531);
  EXPECT_LT(s->speed, s->maximumSpeed);
  EXPECT_EQ(AngleDelta(s->angles.heading, 0), 0);
  EXPECT_TRUE(s->aircraftFlags & kAircraftAirborne);
}

TEST(FlightDynamics, PullingClimbsPushingDivesAndRollingTurns) {
  // Pull (stick y positive) for 60 steps.
  {
    AirWorld air;
    ASSERT_NE(air.s, nullptr);
    const int32_t y0 = air.s->position.y;
    gCurrentControlFrame.stickY = 60;
    air.world.Step(60);
    EXPECT_GT(AngleDelta(air.s->angles.pitch, 0), 1000);
    EXPECT_GT(air.s->position.y, y0 + 5000);
    EXPECT_LT(air.s->speed, 2600);  // climbing costs speed
  }
  {
    AirWorld air;
    ASSERT_NE(air.s, nullptr);
    const int32_t y0 = air.s->position.y;
    gCurrentControlFrame.stickY = -60;
    air.world.Step(60);
    EXPECT_LT(AngleDelta(air.s->angles.pitch, 0), -1000);
    EXPECT_LT(air.s->position.y, y0 - 5000);
    EXPECT_GT(air.s->speed, 2600);  // diving gains speed
  }
  for (int8_t side : {int8_t(100), int8_t(-100)}) {
    AirWorld air;
    ASSERT_NE(air.s, nullptr);
    gCurrentControlFrame.stickX = side;
    air.world.Step(8);
    gCurrentControlFrame.stickX = 0;
    gCurrentControlFrame.stickY = 40;
    air.world.Step(80);
    const int32_t roll = AngleDelta(air.s->angles.roll, 0);
    const int32_t turned = AngleDelta(air.s->angles.heading, 0);
    // A right roll (positive) turns to a larger heading, a left roll to a smaller one.
    EXPECT_GT(roll * side, 0);
    EXPECT_GT(turned * side, 500) << "roll " << roll << " heading " << turned;
  }
}

// The chase byte tells how far the flight path points from the drawn nose: in a banked pull the
// angle of attack turns the drawn heading off the path, and the byte is the difference in 64ths.
// Only an aircraft's own model has one.
TEST(FlightDynamics, TheChaseByteIsThePathsHeadingFromTheDrawnNose) {
  AirWorld air;
  ASSERT_NE(air.s, nullptr);
  AircraftState* s = air.s;
  gCurrentControlFrame.stickX = 40;
  air.world.Step(12);
  gCurrentControlFrame.stickX = 0;
  gCurrentControlFrame.stickY = 80;
  air.world.Step(20);
  const int32_t drawn = s->mainModel->orientation->angles.heading;
  const int32_t expected = int16_t(uint16_t(s->angles.heading - drawn)) / 64;
  EXPECT_NE(expected, 0) << "the drawn nose should be off the path in a banked pull";
  EXPECT_EQ(GetChaseHeadingByte(s->mainModel), std::clamp(expected, -128, 127));
  EXPECT_EQ(GetChaseHeadingByte(s->shadowModel), 0);
  EXPECT_EQ(GetChaseHeadingByte(nullptr), 0);
}

// A type without a control speed flying backwards (a tail slide) takes the plain roll rate: the
// rate that scales with the speed would divide by zero.
TEST(FlightDynamics, NoControlSpeedStillGivesAFiniteRollRate) {
  AirWorld air({0x11, 0, 0x13, 7, 0x1e, 0});
  ASSERT_NE(air.s, nullptr);
  AircraftState* s = air.s;
  s->controlSpeed = 0;
  s->speed = -300;
  s->stickRoll = 40;
  FlightDynamics(s);
  EXPECT_LT(std::abs(s->rollRate), 1 << 20);
}

// A unit table from a file can put an aircraft far past the ceiling, at any speed and turning at
// any rate: the dynamics stay defined there (the sanitizer build halts on an overflow) and give
// the same state from the same start.
TEST(FlightDynamics, StatesFarOutsideTheEnvelopeStayDefined) {
  struct Case {
    const char* what;
    void (*spoil)(AircraftState*);
  };
  const Case cases[] = {
      {"at the top of the world", [](AircraftState* s) { s->position.y = 1 << 29; }},
      {"yawing at the limit", [](AircraftState* s) { s->yawRate = INT32_MAX; s->sideslip = INT32_MIN; }},
      {"rolling at the limit", [](AircraftState* s) { s->rollRate = INT32_MIN; s->stickRoll = 127; }},
      {"at the fastest", [](AircraftState* s) {
         s->fineVelocity = Vector3{INT32_MAX, INT32_MIN, INT32_MAX};
         s->speed = INT32_MAX / 256;
       }},
      {"high and fast", [](AircraftState* s) {
         s->position.y = 1 << 29;
         s->fineVelocity = Vector3{INT32_MIN, INT32_MAX, INT32_MIN};
         s->yawRate = INT32_MIN;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint64_t hashes[2] = {};
    for (uint64_t& hash : hashes) {
      AirWorld air;
      ASSERT_NE(air.s, nullptr);
      c.spoil(air.s);
      for (int i = 0; i < 20; ++i) FlightDynamics(air.s);
      hash = HashSimulationState();
    }
    EXPECT_EQ(hashes[0], hashes[1]);
  }
}

TEST(FlightDynamics, NoThrustFromTheCeilingUp) {
  // The same aircraft at full throttle and with the engines idle behaves alike above 7,200,000.
  int32_t speeds[2] = {};
  for (int k = 0; k < 2; ++k) {
    AirWorld air;
    ASSERT_NE(air.s, nullptr);
    air.s->position.y = 7200001;
    air.s->throttle = k == 0 ? 100 : 60;
    air.s->leftEngineSpeed = air.s->rightEngineSpeed = air.s->throttle;
    air.s->afterburnerStage = k == 0 ? 60 : 0;
    air.s->leftAfterburner = air.s->rightAfterburner = air.s->afterburnerStage;
    FlightDynamics(air.s);
    speeds[k] = air.s->fineVelocity.z;
  }
  EXPECT_EQ(speeds[0], speeds[1]);
  // Just below the fade is complete the engines still push.
  int32_t below[2] = {};
  for (int k = 0; k < 2; ++k) {
    AirWorld air;
    ASSERT_NE(air.s, nullptr);
    air.s->position.y = 3000000;
    air.s->leftEngineSpeed = air.s->rightEngineSpeed = k == 0 ? 100 : 60;
    FlightDynamics(air.s);
    below[k] = air.s->fineVelocity.z;
  }
  EXPECT_GT(below[0], below[1]);
}

TEST(GroundTables, RollingDragAndGripBySurface) {
  struct Case {
    int32_t surface, drag, grip;
  };
  const Case cases[] = {{0, 246, 221130},  {1, 492, 221130},  {2, 1971, 221130},
                        {3, 1971, 221130}, {4, 246, 221130},  {5, 1971, 221130},
                        {6, 492, 221130},  {8, 246, 221130},  {9, 246, 221130},
                        {10, 246, 221130}, {11, 492, 136500}, {30, 246, 221130}};
  for (const Case& c : cases) {
    EXPECT_EQ(SurfaceRollingDrag(c.surface), c.drag) << c.surface;
    EXPECT_EQ(SurfaceGripLimit(c.surface), c.grip) << c.surface;
  }
}

// An aircraft on a slab, standing or rolling along +z.
struct GroundWorld {
  SimHarness world;
  UnitRecord* unit = nullptr;
  AircraftState* s = nullptr;
  GroundWorld(uint8_t surface, std::vector<uint8_t> program = {0x11, 0})
      : world({"SV41", "F16C"}, {Slab(surface)}) {
    unit = world.AddUnit(kSV41, 0, program, {Vector3{kHarnessX, 1000, kHarnessZ - 200000}});
    s = SimHarness::Aircraft(unit);
    gCurrentControlFrame = ControlFrame{};
  }
  ~GroundWorld() { gCurrentControlFrame = ControlFrame{}; }
};

TEST(GroundContact, AircraftStartsOnTheSlabSurface) {
  GroundWorld g(0);
  ASSERT_NE(g.s, nullptr);
  EXPECT_EQ(g.s->position.y, kSlabTop + g.s->wheelHeight - 100);
  g.world.Step(40);
  EXPECT_EQ(g.s->surfaceKind, 0);
  EXPECT_TRUE(g.s->stateFlags & kAircraftOnTheGround);
  EXPECT_FALSE(g.s->aircraftFlags & kAircraftAirborne);
  EXPECT_EQ(g.s->stateFlags & kAircraftKilled, 0u);
  EXPECT_NEAR(g.s->position.y, kSlabTop + g.s->wheelHeight, 300);
  EXPECT_EQ(g.s->speed, 0);
}

TEST(GroundContact, TakeOffLeavesTheRunwayBetweenStallAndLiftSpeedAndCompletesHigh) {
  GroundWorld g(0, {0x11, 0, 0x1a, 0x1e, 0});
  ASSERT_NE(g.s, nullptr);
  AircraftState* s = g.s;
  int32_t liftOffSpeed = -1;
  for (int i = 0; i < 3000 && g.unit->commandPosition == 2; ++i) {
    const bool before = s->aircraftFlags & kAircraftAirborne;
    g.world.Step();
    if (!before && (s->aircraftFlags & kAircraftAirborne) && liftOffSpeed < 0) liftOffSpeed = s->speed;
  }
  EXPECT_EQ(g.unit->commandPosition, 3);  // TakeOff completed
  EXPECT_GE(liftOffSpeed, s->stallSpeed);
  EXPECT_LE(liftOffSpeed, s->liftSpeed);
  EXPECT_GT(s->heightAboveGround, 60000);
  EXPECT_EQ(s->stateFlags & kAircraftKilled, 0u);
  EXPECT_EQ(s->damage, 0u);
  EXPECT_EQ(s->throttle, 100);
  g.world.Step(200);
  EXPECT_FALSE(s->aircraftFlags & kAircraftGearDown);  // raised after 12000 up
}

// Puts the aircraft just above the slab, descending with the given sink, speed and attitude.
void Approach(AircraftState* s, int32_t sink, int32_t speed, int32_t roll = 0, int32_t pitch = 200) {
  s->aircraftFlags |= kAircraftAirborne;
  s->stateFlags &= ~kAircraftOnTheGround;
  if (s->unit) s->unit->flags |= kUnitAirborne;
  s->angles = Angles3{uint16_t(roll), uint16_t(pitch), 0};
  s->drawnPitch = int16_t(pitch);
  s->position.y = kSlabTop + s->wheelHeight + 50;
  s->fineVelocity = Vector3{0, sink * 256, speed * 256};
  s->velocity = Vector3{0, sink, speed};
  s->bodyVelocity = Vector3{0, 0, speed * 256};
  s->speed = speed;
  s->throttle = 60;
  s->leftEngineSpeed = s->rightEngineSpeed = 60;
}

struct TouchCase {
  const char* name;
  int32_t sink, speed, roll, pitch;
  bool crashes, breaksGear;
};

class Touchdown : public ::testing::TestWithParam<TouchCase> {};

TEST_P(Touchdown, FirstTouchThresholds) {
  const TouchCase& c = GetParam();
  GroundWorld g(0);
  ASSERT_NE(g.s, nullptr);
  AircraftState* s = g.s;
  // Touchdown on the runway: the contact itself decides.
  Approach(s, c.sink, c.speed, c.roll, c.pitch);
  s->heightAboveGround = -10;
  s->arrivalSink = c.sink;
  s->surfaceKind = 0;
  GroundContact(s);
  EXPECT_EQ((s->stateFlags & kAircraftKilled) != 0, c.crashes) << c.name;
  // A crash destroys the aircraft (every damage bit); otherwise only a gear break damages it.
  if (c.crashes) EXPECT_EQ(s->damage, 0xFFFFFFFFu) << c.name;
  else EXPECT_EQ((s->damage & kDamageGearBreak) == kDamageGearBreak, c.breaksGear) << c.name;
  EXPECT_EQ((s->aircraftFlags & kAircraftGearDown) == 0, c.breaksGear) << c.name;
  EXPECT_FALSE(s->aircraftFlags & kAircraftAirborne);
}

// The sink limits are those of the algorithm (crash below -2 x value 14 = -360, gear from -360
// to -181); roll 6370, pitch 8192 / -1456 crash, pitch below -911 breaks the gear; hard-runway
// speeds 2684 crash and above 2582 break the gear.
INSTANTIATE_TEST_SUITE_P(
    Cases, Touchdown,
    ::testing::Values(TouchCase{"gentle", -100, 1500, 0, 200, false, false},
                      TouchCase{"sink180", -180, 1500, 0, 200, false, false},
                      TouchCase{"sink181", -181, 1500, 0, 200, false, true},
                      TouchCase{"sink360", -360, 1500, 0, 200, false, true},
                      TouchCase{"sink361", -361, 1500, 0, 200, true, false},
                      TouchCase{"roll6370", -100, 1500, 6370, 200, false, false},
                      TouchCase{"roll6371", -100, 1500, 6371, 200, true, false},
                      TouchCase{"rollLeft", -100, 1500, 65536 - 6371, 200, true, false},
                      TouchCase{"noseHigh", -100, 1500, 0, 8193, true, false},
                      TouchCase{"noseDown", -100, 1500, 0, 65536 - 1000, false, true},
                      TouchCase{"noseDownHard", -100, 1500, 0, 65536 - 1457, true, false},
                      TouchCase{"fast2582", -100, 2582, 0, 200, false, false},
                      TouchCase{"fast2583", -100, 2583, 0, 200, false, true},
                      TouchCase{"fast2684", -100, 2684, 0, 200, true, true}),
    [](const ::testing::TestParamInfo<TouchCase>& info) { return std::string(info.param.name); });

struct SurfaceCase {
  const char* name;
  uint8_t surface;
  bool gearDown;
  int32_t speed;
  bool crashes, breaksGear;
};

class SurfaceContact : public ::testing::TestWithParam<SurfaceCase> {};

TEST_P(SurfaceContact, RollingOnASurface) {
  const SurfaceCase& c = GetParam();
  GroundWorld g(0);
  ASSERT_NE(g.s, nullptr);
  AircraftState* s = g.s;
  s->stateFlags |= kAircraftOnTheGround;
  if (!c.gearDown) s->aircraftFlags &= uint16_t(~kAircraftGearDown);
  s->speed = c.speed;
  s->drawnPitch = 300;
  s->heightAboveGround = -10;
  s->surfaceKind = c.surface;
  GroundContact(s);
  EXPECT_EQ((s->stateFlags & kAircraftKilled) != 0, c.crashes) << c.name;
  // A crash destroys the aircraft (every damage bit); otherwise only a gear break damages it.
  if (c.crashes) EXPECT_EQ(s->damage, 0xFFFFFFFFu) << c.name;
  else EXPECT_EQ((s->damage & kDamageGearBreak) == kDamageGearBreak, c.breaksGear) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SurfaceContact,
    ::testing::Values(SurfaceCase{"rough1215", 1, true, 1215, false, false},
                      SurfaceCase{"rough1216", 3, true, 1216, false, true},
                      SurfaceCase{"rough1520", 11, true, 1520, true, true},
                      SurfaceCase{"waterGearUpSlow", 2, false, 1000, false, false},
                      SurfaceCase{"waterGearUpFast", 2, false, 1621, true, false},
                      SurfaceCase{"waterGearDown", 2, true, 1000, false, true},
                      SurfaceCase{"waterGearDownFast", 2, true, 1114, true, true},
                      SurfaceCase{"softGearDown", 8, true, 300, false, true},
                      SurfaceCase{"softGearUp", 8, false, 300, false, false},
                      SurfaceCase{"bellySlow", 0, false, 2126, false, false},
                      SurfaceCase{"bellyFast", 0, false, 2127, true, false}),
    [](const ::testing::TestParamInfo<SurfaceCase>& info) { return std::string(info.param.name); });

TEST(GroundContact, CrashOptionOffSparesThePlayerAndOnlyThePlayer) {
  FlightRecord record{};
  record.aircraftKind = kSV41;
  record.crashOption = 0;
  gSimRecord = &record;
  GroundWorld g(0);
  ASSERT_NE(g.s, nullptr);
  AircraftState* s = g.s;
  s->aircraftFlags &= uint16_t(~kAircraftGearDown);
  s->speed = 3000;
  s->heightAboveGround = -10;
  s->drawnPitch = 300;
  GroundContact(s);
  EXPECT_EQ(s->stateFlags & kAircraftKilled, 0u);
  EXPECT_EQ(s->damage, 0u);
  record.crashOption = 1;
  s->speed = 3000;
  GroundContact(s);
  EXPECT_TRUE(s->stateFlags & kAircraftKilled);
  gSimRecord = nullptr;
}

TEST(GroundContact, APlayerGearBreakFailsTheMission) {
  FlightRecord record{};
  record.aircraftKind = kSV41;
  record.crashOption = 1;
  gSimRecord = &record;
  GroundWorld g(0);
  ASSERT_NE(g.s, nullptr);
  Approach(g.s, -250, 1500);
  g.s->heightAboveGround = -10;
  g.s->arrivalSink = -250;
  GroundContact(g.s);
  EXPECT_EQ(gMissionFailurePoints, 100);
  EXPECT_EQ(record.pilotState, 1);
  gSimRecord = nullptr;
}

TEST(GroundContact, CatapultHoldsOnBrakesAndStrokesOnlyAtFullThrottle) {
  for (int16_t throttle : {int16_t(99), int16_t(100)}) {
    GroundWorld g(10);
    ASSERT_NE(g.s, nullptr);
    AircraftState* s = g.s;
    g.world.Step(2);
    ASSERT_EQ(s->surfaceKind, 10);
    SetBrakes(s, true);
    s->heightAboveGround = -10;
    GroundContact(s);
    EXPECT_TRUE(s->stateFlags & kAircraftHeldOnCatapult);
    SetBrakes(s, false);
    s->throttle = throttle;
    GroundContact(s);
    EXPECT_EQ((s->stateFlags & kAircraftCatapultStroke) != 0, throttle == 100) << throttle;
  }
}

TEST(GroundContact, CatapultStrokeLaunchesTheAircraft) {
  GroundWorld g(10);
  ASSERT_NE(g.s, nullptr);
  AircraftState* s = g.s;
  g.world.Step(2);
  SetBrakes(s, true);
  s->stateFlags |= kAircraftLeftEngineRunning | kAircraftRightEngineRunning;
  s->throttle = 100;
  s->leftEngineSpeed = s->rightEngineSpeed = 100;
  g.world.Step(2);
  EXPECT_TRUE(s->stateFlags & kAircraftHeldOnCatapult);
  SetBrakes(s, false);
  g.world.Step(20);
  EXPECT_TRUE(s->stateFlags & kAircraftCatapultStroke);
  EXPECT_GT(s->speed, 20 * 7680 / 256 / 2);
}

TEST(GroundContact, WireCatchStopsALandingOnTheDeck) {
  GroundWorld g(9);
  ASSERT_NE(g.s, nullptr);
  AircraftState* s = g.s;
  s->aircraftFlags |= kAircraftHookDown;
  Approach(s, -30, 1600);
  g.world.Step(60);
  EXPECT_TRUE(s->stateFlags & kAircraftCaughtByWire);
  EXPECT_EQ(s->stateFlags & kAircraftKilled, 0u);
  EXPECT_FALSE(s->aircraftFlags & kAircraftAirborne);
  EXPECT_LT(s->speed, 10);
}

TEST(GroundContact, RunwayLandingRollsOutOnItsWheels) {
  GroundWorld g(0);
  ASSERT_NE(g.s, nullptr);
  AircraftState* s = g.s;
  Approach(s, -30, 1500);
  g.world.Step(20);
  EXPECT_FALSE(s->aircraftFlags & kAircraftAirborne);
  EXPECT_TRUE(s->aircraftFlags & kAircraftGearDown);
  EXPECT_EQ(s->damage, 0u);
  SetBrakes(s, true);
  s->throttle = 0;
  s->stateFlags &= ~(kAircraftLeftEngineRunning | kAircraftRightEngineRunning);
  for (int i = 0; i < 2000 && s->speed >= 10; ++i) g.world.Step();
  EXPECT_LT(s->speed, 10);
  EXPECT_EQ(s->stateFlags & kAircraftKilled, 0u);
  // The nose has come down onto the wheel once the wing stopped lifting.
  EXPECT_TRUE(s->stateFlags & kAircraftOnTheGround);
  EXPECT_LT(s->drawnPitch, 365);
}

// An S/V-41 rolling along the runway with both engines at idle, braked in one of the ways the
// pilot or the AI can brake it. The wheel brakes act through the aircraft's brake flag: the pilot
// holding them (command 16 while moving sets only the held flag), the AI setting them, and not at
// all with brake damage, where idle thrust keeps the aircraft rolling.
struct IdleBrakeCase {
  const char* name;
  bool held, set, damaged, stops;
};

TEST(GroundContact, WheelBrakesStopAnAircraftAtIdleThrust) {
  const IdleBrakeCase cases[] = {{"held", true, false, false, true},
                                 {"set", false, true, false, true},
                                 {"heldDamaged", true, false, true, false},
                                 {"none", false, false, false, false}};
  for (const IdleBrakeCase& c : cases) {
    GroundWorld g(0);
    ASSERT_NE(g.s, nullptr);
    AircraftState* s = g.s;
    g.world.Step(20);
    ASSERT_TRUE(s->stateFlags & kAircraftOnTheGround) << c.name;
    s->stateFlags |= kAircraftLeftEngineRunning | kAircraftRightEngineRunning;
    s->throttle = 60;
    s->leftEngineSpeed = s->rightEngineSpeed = 60;
    s->fineVelocity = Vector3{0, 0, 300 * 256};
    s->bodyVelocity = s->fineVelocity;
    s->speed = 300;
    s->fuel = 3000;  // light, late in a flight: idle thrust then exceeds the runway's rolling drag
    if (c.damaged) s->damage |= kDamageBrakes;
    if (c.held) RunPilotCommand(s, 16);
    if (c.set) SetBrakes(s, true);
    ASSERT_EQ((s->stateFlags & kAircraftWheelBrakesOn) != 0, c.set) << c.name;
    int32_t slowest = s->speed;
    for (int i = 0; i < 600; ++i) {
      g.world.Step();
      if (s->speed < slowest) slowest = s->speed;
    }
    EXPECT_EQ(s->leftEngineSpeed, 60) << c.name;
    EXPECT_EQ(slowest < 10, c.stops) << c.name << " slowest " << slowest;
    if (c.stops) {
      EXPECT_EQ(s->speed, 0) << c.name;  // and stays stopped against the idle thrust
    }
    EXPECT_EQ(s->stateFlags & kAircraftKilled, 0u) << c.name;
  }
}

TEST(GroundContact, HardTouchdownCrashes) {
  GroundWorld g(0);
  ASSERT_NE(g.s, nullptr);
  AircraftState* s = g.s;
  Approach(s, -600, 1500);
  g.world.Step(3);
  EXPECT_TRUE(s->stateFlags & kAircraftKilled);
}

TEST(GroundContact, SkidsStartAtALowerTurnDemandOnSurface11) {
  // A turn demand of speed 200 x steer 800 = 160000 lies between the two grip limits: the nose
  // wheel turns the aircraft on a runway and skids on surface 11.
  int32_t yaw[2] = {};
  const uint8_t surfaces[2] = {0, 11};
  for (int k = 0; k < 2; ++k) {
    GroundWorld g(surfaces[k]);
    ASSERT_NE(g.s, nullptr);
    AircraftState* s = g.s;
    g.world.Step(5);
    ASSERT_EQ(s->surfaceKind, surfaces[k]);
    s->fineVelocity = Vector3{0, 0, 200 * 256};
    s->bodyVelocity = s->fineVelocity;
    s->speed = 200;
    s->rudder = 1600;
    s->yawRate = 0;
    FlightDynamics(s);
    yaw[k] = s->yawRate;
  }
  // Both first take the small yaw of the sideslip filter (1); the runway then adds an eighth of
  // demand x 4 / stall speed.
  EXPECT_EQ(yaw[0], 1 + ((((200 * 800 * 4) / 1215) - 1) >> 3));
  EXPECT_EQ(yaw[1], 1);
}

}  // namespace
