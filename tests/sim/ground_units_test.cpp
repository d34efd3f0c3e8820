// Ground vehicles and gun vehicles on the harness coast (sea west of cell 100, flat land east of
// it), built from the game's own kind databases.
#include "sim/ground_units.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sim/flight_record.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/terrain_query.h"
#include "platform/fixed_math.h"
#include "sim/aircraft_state.h"
#include "sim/flight_context.h"
#include "sim/kinds.h"
#include "sim/unit_table.h"
#include "sim/vehicle_kinds.h"
#include "fixtures/sim_harness.h"

namespace {

using fixtures::kHarnessX;
using fixtures::kHarnessZ;

constexpr int32_t kLand = fixtures::kCoastX + 600000;  // well inside the land
constexpr int32_t kSea = fixtures::kCoastX - 600000;   // well out at sea

std::vector<std::string> AllVehicleKinds() {
  std::vector<std::string> kinds;
  for (const VehicleKind& k : kVehicleKinds) kinds.push_back(k.code);
  return kinds;
}

fixtures::HarnessWorld CoastWorld() {
  fixtures::HarnessWorld w;
  w.gameMembers = AllVehicleKinds();
  w.terrain = fixtures::CoastRoot;
  return w;
}

uint32_t Kind(const char* code) { return MakeKindCode(*reinterpret_cast<const char(*)[5]>(code)); }

VehicleBehaviour* StateOf(UnitRecord* u) { return static_cast<VehicleBehaviour*>(u->state); }
GunVehicleState* GunOf(UnitRecord* u) { return static_cast<GunVehicleState*>(u->state); }

// side, start at waypoint 0, then the rest of the program.
std::vector<uint8_t> Program(uint8_t side, std::vector<uint8_t> rest) {
  rest.insert(rest.begin(), {0x0d, side, 0x11, 0});
  return rest;
}

class GroundUnits : public ::testing::Test {
 protected:
  void SetUp() override {
    gMissionSuccessPoints = 0;
    gMissionFailurePoints = 0;
  }
  void TearDown() override {
    gMissionSuccessPoints = 0;
    gMissionFailurePoints = 0;
  }
};

// Every kind of the table is created from its database with its row's turn rate, speeds and
// flags; the tanks hide their extra kit; a missing database refuses the unit.
TEST_F(GroundUnits, EveryKindIsCreatedWithItsRow) {
  struct Row {
    const char* code;
    int16_t turn, speed, acceleration;
    uint16_t flags;
    bool surface;
  };
  const Row rows[] = {
      {"DIAB", 409, 1417, 4, 0x0100, true}, {"TRAN", 409, 506, 4, 0x0100, true},
      {"HUMV", 409, 405, 4, 0x0100, true},  {"JEEP", 409, 405, 4, 0x0100, true},
      {"MTLB", 409, 455, 4, 0x0100, true},  {"BT60", 409, 455, 4, 0x0100, true},
      {"T72A", 409, 455, 4, 0x0500, true},  {"M1A1", 409, 455, 4, 0x0500, true},
      {"HOSP", 18, 303, 1, 0x0800, false},  {"ASLT", 18, 303, 1, 0x0800, false},
      {"BSHP", 18, 354, 1, 0x0800, false},  {"AAAS", 45, 0, 0, 0x0300, false},
      {"ZS23", 45, 202, 4, 0x0100, true},   {"BOAT", 109, 455, 1, 0x0900, true},
      {"HOVR", 109, 556, 1, 0x0900, true},
  };
  ASSERT_EQ(sizeof rows / sizeof rows[0], size_t(kVehicleKindCount));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    fixtures::SimHarness world({}, {}, CoastWorld());
    ASSERT_TRUE(world.ok());
    const bool water = (r.flags & kVehicleWaterUnit) != 0;
    const Vector3 at{water ? kSea : kLand, 0, kHarnessZ};
    // The AAA site is placed from its map object; the others start at their waypoint.
    UnitRecord* u = std::string(r.code) == "AAAS" ? nullptr : world.AddUnit(Kind(r.code), 3, Program(1, {}), {at});
    if (std::string(r.code) == "AAAS") {
      EXPECT_EQ(world.AddUnit(Kind(r.code), 3, {}, {at}), nullptr) << "no map object AAAS03";
      continue;
    }
    ASSERT_NE(u, nullptr);
    VehicleBehaviour* s = StateOf(u);
    EXPECT_EQ(s->turnRate, r.turn);
    EXPECT_EQ(s->maxSpeed, r.speed);
    EXPECT_EQ(s->acceleration, r.acceleration);
    EXPECT_EQ(s->flags & 0x0f00, r.flags);
    EXPECT_EQ((u->flags & kUnitSurface) != 0, r.surface);
    ASSERT_NE(u->object, nullptr);
    EXPECT_EQ(u->object->position.x, at.x);
    EXPECT_EQ(u->object->position.z, at.z);
    EXPECT_TRUE(u->object->flags & kModelInCollisionList);
    if (r.flags & kVehicleShellGun) {
      for (int g = 111; g <= 113; ++g) EXPECT_LT(FindPolygonGroup(u->object, g)->size, 0) << g;
    }
  }
  // Without its database a kind is refused, and its program is emptied.
  fixtures::SimHarness bare({}, {}, {});
  ASSERT_TRUE(bare.ok());
  EXPECT_EQ(bare.AddUnit(Kind("T72A"), 1, Program(0, {0x19, 1})), nullptr);
}

// A vehicle drives its route of waypoints to the end at the speed its program asks, then stops.
TEST_F(GroundUnits, DrivesItsRouteToTheEnd) {
  fixtures::SimHarness world({}, {}, CoastWorld());
  ASSERT_TRUE(world.ok());
  const Vector3 wp0{kLand, 0, kHarnessZ}, wp1{kLand + 60000, 0, kHarnessZ + 80000},
      wp2{kLand - 20000, 0, kHarnessZ + 160000};
  // speed 50 %, drive to 1, drive to 2, stop, wait for the stop.
  UnitRecord* u = world.AddUnit(Kind("TRAN"), 1, Program(1, {0x22, 50, 0x19, 1, 0x19, 2, 0x44, 0, 0x2c, 0}),
                                {wp0, wp1, wp2});
  ASSERT_NE(u, nullptr);
  VehicleBehaviour* s = StateOf(u);
  EXPECT_EQ(s->targetSpeed, 0);
  int32_t top = 0;
  for (int i = 0; i < 4000 && u->commandPosition != 13; ++i) {
    world.Step();
    top = std::max<int32_t>(top, s->speed);
  }
  EXPECT_EQ(u->commandPosition, 13) << "the route is driven and the stop is waited for";
  EXPECT_EQ(top, 252) << "half of 506, rounded down to the acceleration";
  EXPECT_LT(std::abs(u->object->position.x - wp2.x), 6000 + 506);
  EXPECT_LT(std::abs(u->object->position.z - wp2.z), 6000 + 506);
  EXPECT_LT(StateOf(u)->speed, 10);
  EXPECT_EQ(u->object->position.y, GetTerrainHeightUnderPoint(u->object->position));
}

// The water rule: a land unit stops at the sea and a water unit at the land, braking from where
// its probe (or its own ground) first finds the other; it waits there for 200 steps a try, and
// tries again only to be stopped again.
TEST_F(GroundUnits, StopsAtTheShore) {
  struct Case {
    const char* code;
    int32_t from, to;
  };
  const Case cases[] = {{"JEEP", kLand, kSea}, {"BOAT", kSea, kLand}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    fixtures::SimHarness world({}, {}, CoastWorld());
    ASSERT_TRUE(world.ok());
    UnitRecord* u = world.AddUnit(Kind(c.code), 1, Program(1, {0x22, 100, 0x19, 1}),
                                  {{c.from, 0, kHarnessZ}, {c.to, 0, kHarnessZ}});
    ASSERT_NE(u, nullptr);
    VehicleBehaviour* s = StateOf(u);
    world.Step(4000);
    // The water line between the start and the goal.
    int32_t line = c.from;
    const int32_t toward = c.to > c.from ? 1 : -1;
    for (int32_t x = c.from; x * toward < c.to * toward; x += toward * 1000) {
      ResetHeightQuery();
      const bool water = GetGroundHeightWithObjects(Vector3{x, 0, kHarnessZ}, nullptr) == kSurfaceWater;
      if (water != (c.from == kSea)) {
        line = x;
        break;
      }
    }
    ASSERT_NE(line, c.from);
    EXPECT_LT(std::abs(u->object->position.x - line), 30000) << "it stopped at the water line";
    EXPECT_EQ(s->speed, 0);
    EXPECT_GT(s->stopTimer, 0);
  }
}

// A vehicle whose probe finds another unit ahead brakes and waits while it stands there (at a
// speed it can brake from within the probe's reach).
TEST_F(GroundUnits, ProbeAheadStopsForAUnitInTheWay) {
  fixtures::SimHarness world({}, {}, CoastWorld());
  ASSERT_TRUE(world.ok());
  const Vector3 start{kLand, 0, kHarnessZ}, goal{kLand, 0, kHarnessZ + 200000};
  UnitRecord* blocker = world.AddUnit(Kind("BT60"), 2, Program(1, {}), {{kLand, 0, kHarnessZ + 60000}});
  UnitRecord* u = world.AddUnit(Kind("HUMV"), 1, Program(1, {0x22, 40, 0x19, 1}), {start, goal});
  ASSERT_NE(blocker, nullptr);
  ASSERT_NE(u, nullptr);
  world.Step(600);
  const int32_t gap = blocker->object->position.z - u->object->position.z;
  EXPECT_GT(gap, 0) << "it never drove through";
  EXPECT_LT(gap, 30000);
  EXPECT_LT(StateOf(u)->speed, 40);
}

// Speed steps by the acceleration and lands on targets between its steps; an acceleration of 0
// keeps an unrounded target.
TEST_F(GroundUnits, SpeedSettlesOnItsTarget) {
  fixtures::SimHarness world({}, {}, CoastWorld());
  ASSERT_TRUE(world.ok());
  // speed 1 x 101 units a step: not a multiple of 4.
  UnitRecord* u = world.AddUnit(Kind("T72A"), 1, Program(1, {0x44, 1, 0x19, 1}),
                                {{kLand, 0, kHarnessZ}, {kLand, 0, kHarnessZ + 4000000}});
  ASSERT_NE(u, nullptr);
  world.Step(80);
  std::vector<int16_t> speeds;
  for (int i = 0; i < 10; ++i) {
    world.Step();
    speeds.push_back(StateOf(u)->speed);
  }
  EXPECT_EQ(speeds, std::vector<int16_t>(10, 101));
  UnitRecord* site = world.AddUnit(Kind("HOSP"), 4, Program(1, {0x22, 33}), {{kSea, 0, kHarnessZ}});
  ASSERT_NE(site, nullptr);
  StateOf(site)->acceleration = 0;
  world.Step(2);
  EXPECT_EQ(StateOf(site)->targetSpeed, 99) << "33 % of 303, not rounded";
}

// Timed waits, destruction and the score: a wait armed at step s for n seconds ends at s + 20n +
// 1; a zero blast destroys a fragile vehicle but not a slow hull; a score counts once.
TEST_F(GroundUnits, WaitsDestructionAndScoreOnce) {
  fixtures::SimHarness world({}, {}, CoastWorld());
  ASSERT_TRUE(world.ok());
  UnitRecord* jeep = world.AddUnit(Kind("DIAB"), 1, Program(0, {0x18, 25, 0x2f, 3, 0x1a}), {{kLand, 0, kHarnessZ}});
  UnitRecord* hosp = world.AddUnit(Kind("HOSP"), 2, Program(0, {}), {{kSea, 0, kHarnessZ}});
  ASSERT_NE(jeep, nullptr);
  ASSERT_NE(hosp, nullptr);
  EXPECT_EQ(jeep->commandPosition, 6);
  world.Step();  // armed at step 1
  const uint32_t armed = gSimStep;
  while (jeep->commandPosition == 6 && gSimStep < 200) world.Step();
  EXPECT_EQ(gSimStep, armed + 60 + 1);
  EXPECT_EQ(GroundObjectHit(hosp, 3, 0), 0);
  EXPECT_FALSE(StateOf(hosp)->flags & kVehicleDestroyed);
  EXPECT_EQ(GroundObjectHit(jeep, 3, 0), 1);
  EXPECT_EQ(GroundObjectHit(jeep, 3, 24000), 0) << "reported once";
  EXPECT_TRUE(StateOf(jeep)->flags & kVehicleDestroyed);
  EXPECT_EQ(jeep->think, VehicleWreckThink);
  EXPECT_TRUE(jeep->object->flags & kModelInactive);
  EXPECT_EQ(gMissionFailurePoints, 25);
  EXPECT_EQ(gMissionSuccessPoints, 0);
  EXPECT_EQ(GroundObjectHit(hosp, 3, 1), 1) << "any blast destroys a hull";
}

// The wreck parts of a vehicle blown up by a large blast fly off, fall and come to rest on the
// ground, each on its own path.
TEST_F(GroundUnits, WreckPartsFlyFallAndRest) {
  fixtures::SimHarness world({}, {}, CoastWorld());
  ASSERT_TRUE(world.ok());
  UnitRecord* u = world.AddUnit(Kind("T72A"), 7, Program(0, {}), {{kLand, 0, kHarnessZ}});
  ASSERT_NE(u, nullptr);
  VehicleBehaviour* s = StateOf(u);
  for (Model* p : s->wreckParts) ASSERT_NE(p, nullptr);
  world.Step();
  DestroyVehicle(s, 180000);
  EXPECT_NE(s->wreckVelocity[0].y, s->wreckVelocity[1].y);
  for (Model* p : s->wreckParts) EXPECT_FALSE(p->flags & kModelInactive);
  int32_t highest = 0;
  for (int i = 0; i < 3000 && s->wreckSettled != 7; ++i) {
    world.Step();
    for (Model* p : s->wreckParts) highest = std::max(highest, p->position.y - fixtures::kHarnessGround);
  }
  EXPECT_GT(highest, 12000) << "they were thrown up";
  EXPECT_EQ(s->wreckSettled, 7) << "every part comes to rest or is gone";
  for (Model* p : s->wreckParts) {
    if (!(p->flags & kModelInactive)) { EXPECT_GE(p->position.y, fixtures::kHarnessGround - 1); }
  }
}

// The unit-near wait: a named unit that does not exist never holds a list up; a unit counts
// when it moves (or flies) within n x 120000 + 30000; a standing one does not.
TEST_F(GroundUnits, UnitNearWait) {
  fixtures::SimHarness world({}, {}, CoastWorld());
  ASSERT_TRUE(world.ok());
  const Vector3 at{kLand, 0, kHarnessZ};
  UnitRecord* watcher = world.AddUnit(Kind("JEEP"), 1, Program(1, {}), {at});
  UnitRecord* mover = world.AddUnit(Kind("HUMV"), 2, Program(0, {0x22, 100, 0x19, 1}),
                                    {{kLand, 0, kHarnessZ + 200000}, {kLand, 0, kHarnessZ - 200000}});
  ASSERT_NE(watcher, nullptr);
  ASSERT_NE(mover, nullptr);
  Model* cached = nullptr;
  uint16_t cursor = 0;
  auto near = [&](const char* ref, uint8_t miles) {
    uint8_t ops[8] = {miles};
    std::memcpy(ops + 1, ref, 7);
    return IsUnitNear(watcher, watcher->object, ops, &cursor, &cached);
  };
  EXPECT_TRUE(near("T72A-09", 0)) << "not found: no wait for ever";
  cached = nullptr;
  EXPECT_FALSE(near("HUMV-02", 1)) << "standing, and out of reach";
  world.Step(5);
  ASSERT_TRUE(mover->flags & kUnitGroundMoving);
  cached = nullptr;
  EXPECT_FALSE(near("HUMV-02", 0)) << "moving, 200000 away";
  cached = nullptr;
  EXPECT_TRUE(near("HUMV-02", 2)) << "moving, within 270000";
  cached = nullptr;
  EXPECT_FALSE(near("JEEP-01", 9)) << "itself";
  // The searches look at one candidate a step: an enemy is found in a few calls.
  bool found = false;
  for (int i = 0; i < 4 && !found; ++i) found = near("ENMY   ", 2);
  EXPECT_TRUE(found);
}

// Each run-time opcode of a ground unit moves on by its length, waits, jumps or halts the list.
TEST_F(GroundUnits, CommandListOneInstructionAStep) {
  struct Case {
    const char* what;
    std::vector<uint8_t> program;
    int32_t steps;
    uint8_t position;
  };
  const Case cases[] = {
      {"one-byte nothings", {0x1a, 0x24, 0x2b, 0}, 3, 3},
      {"two-byte nothings", {0x20, 1, 0x2e, 1, 0x40, 1, 0x41, 1, 0x42, 1, 0x43, 1, 0x46, 1, 0}, 7, 14},
      {"three-byte nothing", {0x21, 1, 2, 0}, 1, 3},
      {"destination, speed, radar, select, skill", {0x1c, 1, 0x1d, 1, 2, 0x22, 10, 0x27, 1, 0x28, 'U', 0x3e, 3, 0}, 6, 13},
      {"sound and points", {0x39, 5, 0x3c, 10, 0x3d, 10, 0}, 3, 6},
      {"goto", {0x3a, 4, 0, 0, 0x1a, 0}, 2, 5},
      {"reset", {0x3b, 4, 0, 0, 0x1a, 0}, 2, 5},
      {"wait for a stop", {0x2c, 0}, 1, 1},
      {"wait destroyed", {0x35, 0}, 4, 0},
      {"wait damaged", {0x36, 0}, 4, 0},
      {"inside wait with missing names", {0x37, 'N', 'O', 0, 0, 0, 0, 0, 0, 'N', 'O', 0, 0, 0, 0, 0, 0, 0}, 1, 17},
      {"halting 27", {0x1b, 1}, 3, 0},
      {"halting 30", {0x1e, 1}, 3, 0},
      {"halting 35", {0x23, 1}, 3, 0},
      {"halting 37", {0x25, 1}, 3, 0},
      {"halting 51", {0x33, 1}, 3, 0},
      {"halting 56", {0x38}, 3, 0},
      {"halting 63 after the start", {0x1a, 0x3f, 0, 0, 0, 'X', 0, 0, 0, 0, 0, 0, 0}, 3, 1},
      {"halting 71", {0x47, 1}, 3, 0},
      {"a waypoint that does not exist halts", {0x19, 24}, 3, 0},
      {"a jump outside the list halts", {0x3a, 250}, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::SimHarness world({}, {}, CoastWorld());
    ASSERT_TRUE(world.ok());
    UnitRecord* u = world.AddUnit(Kind("ZS23"), 1, c.program, {{kLand, 0, kHarnessZ}, {kLand, 0, kHarnessZ + 1000}});
    ASSERT_NE(u, nullptr);
    world.Step(c.steps);
    EXPECT_EQ(u->commandPosition, c.position);
  }
}

// The restart keeps what a unit is: a boat stays a water unit, a fragile vehicle fragile, and a
// score given is not given again.
TEST_F(GroundUnits, ResetKeepsWhatTheUnitIs) {
  fixtures::SimHarness world({}, {}, CoastWorld());
  ASSERT_TRUE(world.ok());
  UnitRecord* u = world.AddUnit(Kind("BOAT"), 1, Program(1, {0x3c, 20, 0x3b, 4}), {{kSea, 0, kHarnessZ}});
  ASSERT_NE(u, nullptr);
  world.Step(12);
  EXPECT_TRUE(StateOf(u)->flags & kVehicleWaterUnit);
  EXPECT_TRUE(StateOf(u)->flags & kVehicleFragile);
  EXPECT_EQ(gMissionSuccessPoints, 20);
}

// Programs of random bytes stay inside their records and the world, whatever they ask.
TEST_F(GroundUnits, RandomProgramsStayInBounds) {
  fixtures::SimHarness world({}, {}, CoastWorld());
  ASSERT_TRUE(world.ok());
  uint32_t seed = 12345;
  std::vector<UnitRecord*> units;
  for (int n = 0; n < 12; ++n) {
    std::vector<uint8_t> program;
    for (int i = 0; i < kUnitCommandBytes; ++i) {
      seed = seed * 1103515245u + 12345u;
      program.push_back(uint8_t(seed >> 16));
    }
    std::vector<Vector3> wps;
    for (int i = 0; i < kUnitWaypoints; ++i) wps.push_back({kLand + i * 3000, 0, kHarnessZ + n * 20000});
    const char* kinds[] = {"T72A", "JEEP", "ZS23", "BOAT", "HOSP", "DIAB"};
    if (UnitRecord* u = world.AddUnit(Kind(kinds[n % 6]), int16_t(n), program, wps)) units.push_back(u);
  }
  world.Step(400);
  for (UnitRecord* u : units) EXPECT_LT(u->commandPosition, kUnitCommandBytes);
}

// The flight record's offset moves an enemy gun vehicle's skill within 0..5, whatever a replay
// file holds there.
TEST_F(GroundUnits, GunVehicleSkillOffsetClampsAtAnyValue) {
  for (const fixtures::SkillOffsetCase& c : fixtures::kSkillOffsetCases) {
    SCOPED_TRACE(c.offset);
    fixtures::HarnessWorld w = CoastWorld();
    fixtures::SimHarness world({"F16C"}, {}, w);
    ASSERT_TRUE(world.ok());
    FlightRecord record{};
    record.gunVehicleSkillOffset = c.offset;
    gSimRecord = &record;
    UnitRecord* gun = world.AddUnit(Kind("ZS23"), 5, Program(0, {0x0f, 3}), {{kLand, 0, kHarnessZ}});
    gSimRecord = nullptr;
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(GunOf(gun)->skill, c.skill);
  }
}

// A gun vehicle finds an enemy aircraft within its search, on the step its number gives, and
// fires while it is within (skill + 4) x 60000; skill 0 never fires.
TEST_F(GroundUnits, GunVehicleSearchesAndFiresWithinItsRange) {
  struct Case {
    int32_t skill;
    int32_t distance;
    bool fires;
  };
  const Case cases[] = {{3, 300000, true}, {3, 430000, false}, {0, 100000, false}, {5, 470000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    fixtures::HarnessWorld w = CoastWorld();
    fixtures::SimHarness world({"F16C"}, {}, w);
    ASSERT_TRUE(world.ok());
    const Vector3 at{kLand, 0, kHarnessZ};
    UnitRecord* gun = world.AddUnit(Kind("ZS23"), 5, Program(0, {0x0f, uint8_t(c.skill)}), {at});
    // A friendly aircraft holding 2,000 feet above the gun, the distance away to the north.
    UnitRecord* f16 = world.AddUnit(MakeKindCode("F16C"), 1, {0x0d, 1, 0x11, 0, 0x13, 2, 0x15, 9},
                                    {{kLand, 0, kHarnessZ + c.distance}});
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(f16, nullptr);
    GunVehicleState* s = GunOf(gun);
    EXPECT_EQ(s->skill, c.skill);
    bool fired = false, found = false;
    for (int i = 0; i < 64; ++i) {
      world.Step();
      if (s->target == f16->object) {
        if (!found) { EXPECT_EQ(gSimStep & 31, 5u) << "the search runs on the unit's own step"; }
        found = true;
      }
      if (s->rack.rackFlags & kRackGunFiring) fired = true;
    }
    EXPECT_EQ(found, c.skill != 0);
    EXPECT_EQ(fired, c.fires);
    if (fired) {
      const int16_t elevation = int16_t(s->aim.pitch);
      EXPECT_GE(elevation, 546);
      EXPECT_LE(elevation, 16380);
      EXPECT_TRUE(s->rack.rackFlags & kRackRoundsAlive);
    }
  }
}

// A site placed from its map object gets a program from where it stands: skill, the side and
// target class of the territory, start there, radar on; outside both territories the list ends.
TEST_F(GroundUnits, SitesPlacedFromTheirMapObjects) {
  fixtures::SurfaceSlab red{"RED", {kLand, fixtures::kHarnessGround + 400, kHarnessZ}, 800000, 800000, 1};
  red.modelClass = -1;
  fixtures::SurfaceSlab marker{"AAAS04", {kLand + 10000, fixtures::kHarnessGround + 400, kHarnessZ}, 10, 10, 0};
  marker.modelClass = -1;
  fixtures::SurfaceSlab lone{"AAAS05", {kLand + 2000000, fixtures::kHarnessGround + 400, kHarnessZ}, 10, 10, 0};
  lone.modelClass = -1;
  fixtures::SimHarness world({}, {red, marker, lone}, CoastWorld());
  ASSERT_TRUE(world.ok());
  // The territory is its outline: every face of it names the area.
  for (ModelPolygon* p = FindModel("RED")->root; p; p = p->back) p->group = 1;
  UnitRecord* u = world.AddUnit(Kind("AAAS"), 4, {});
  ASSERT_NE(u, nullptr);
  const std::vector<uint8_t> expected = {0x0f, 3, 0x0d, 1, 0x0c, 27, 0x11, 0, 0x27, 1, 0};
  EXPECT_EQ(std::vector<uint8_t>(u->commands, u->commands + expected.size()), expected);
  EXPECT_EQ(u->flags & (kUnitFriendly | kUnitEnemy), kUnitFriendly);
  EXPECT_EQ(u->object->position.x, kLand + 10000);
  EXPECT_EQ(u->object->root->group, 27);
  world.Step();
  EXPECT_TRUE(u->flags & kUnitRadarEmitting) << "the radar came on";
  UnitRecord* v = world.AddUnit(Kind("AAAS"), 5, {});
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(v->commands, v->commands + 4), (std::vector<uint8_t>{0x0f, 3, 0, 0}));
  EXPECT_EQ(v->flags & (kUnitFriendly | kUnitEnemy), 0);
  EXPECT_EQ(v->object->position.x, kLand + 2000000) << "still placed at its object";
}

}  // namespace
