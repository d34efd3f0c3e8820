#include "sim/structures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "sim/cockpit_calls.h"
#include "sim/kinds.h"
#include "sim/unit_table.h"
#include "fixtures/sim_harness.h"

namespace {

constexpr uint32_t kBldg = MakeKindCode("BLDG");
constexpr uint32_t kFlow = MakeKindCode("FLOW");
constexpr uint32_t kTowr = MakeKindCode("TOWR");

// Map objects on the harness ground: slabs whose radius is twice their larger half size.
fixtures::SurfaceSlab Object(const std::string& name, int32_t half, int32_t dx = 0) {
  return {name, Vector3{fixtures::kHarnessX + dx, fixtures::kHarnessGround + 400, fixtures::kHarnessZ}, half, half, 4};
}

StructureState* StateOf(UnitRecord* unit) { return static_cast<StructureState*>(unit->state); }

class StructuresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gMissionSuccessPoints = 0;
    gMissionFailurePoints = 0;
    ClearViewableObjects();
  }
  void TearDown() override {
    gMissionSuccessPoints = 0;
    gMissionFailurePoints = 0;
  }
};

// A structure is destroyed by a blast of more than a third of its radius, or by any blast when
// its target class makes it fragile; the hit reaches it through the damage entry of any object.
TEST_F(StructuresTest, BlastAgainstRadiusAndFragileClasses) {
  struct Case {
    const char* what;
    uint8_t targetClass;
    uint16_t modelFlags;
    int32_t blast;
    bool destroyed;
  };
  const Case cases[] = {
      {"radius 36000, blast 12000: 36000 >= 3 x 12000", 16, 0, 12000, false},
      {"radius 36000, blast 12001", 16, 0, 12001, true},
      {"fuel class, blast 1", 17, 0, 1, true},
      {"class 20, blast 1", 20, 0, 1, true},
      {"class 63, blast 1", 63, 0, 1, true},
      {"generic class 26 without the box bit, blast 1", 26, 0, 1, false},
      {"generic class 26 with the box bit, blast 1", 26, kModelBoxCollider, 1, true},
      {"class 59 with the box bit, blast 1", 59, kModelBoxCollider, 1, true},
      {"class 59 with other bits of 128 and more, blast 1", 59, kModelHidden, 1, false},
      {"class 16, blast 1", 16, kModelBoxCollider, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::SimHarness world({}, {Object("BLDG07", 18000)});
    ASSERT_TRUE(world.ok());
    Model* model = FindModel("BLDG07");
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->radius, 36000);
    model->flags = uint16_t(model->flags | c.modelFlags);
    UnitRecord* unit = world.AddUnit(kBldg, 7, {0x0c, c.targetClass, 0x0d, 0, 0x17, 40});
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->object, model);
    EXPECT_EQ(model->unit, unit);
    EXPECT_EQ(model->root->group, c.targetClass);
    EXPECT_EQ(unit->flags & kUnitEnemy, kUnitEnemy);
    DamageModel(model, model->position, c.blast, 3);
    EXPECT_EQ((StateOf(unit)->flags & kStructureDestroyed) != 0, c.destroyed);
    EXPECT_EQ(gMissionSuccessPoints, c.destroyed ? 40 : 0);
  }
}

// The score counts once however often the structure is hit; a cost goes to the failure points
// as its magnitude, and a worth above 127 stays a worth.
TEST_F(StructuresTest, ScoreCountsOnce) {
  struct Case {
    std::vector<uint8_t> program;
    int32_t success, failure;
  };
  const Case cases[] = {
      {{0x17, 40}, 40, 0},
      {{0x18, 25}, 0, 25},
      {{0x17, 200}, 200, 0},
      {{0x17, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    fixtures::SimHarness world({}, {Object("BLDG03", 1000)});
    ASSERT_TRUE(world.ok());
    gMissionSuccessPoints = 0;
    gMissionFailurePoints = 0;
    UnitRecord* unit = world.AddUnit(kBldg, 3, c.program);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(StructureHit(unit, 3, 100000), 1);
    EXPECT_EQ(StructureHit(unit, 3, 100000), 0) << "a second hit reports nothing";
    DamageModel(unit->object, unit->object->position, 100000, 3);
    EXPECT_EQ(gMissionSuccessPoints, c.success);
    EXPECT_EQ(gMissionFailurePoints, c.failure);
  }
}

// A flow station is replaced once by its wreck and its fire; the fire column then grows until
// its radius reaches the cap, faster for the runway class.
TEST_F(StructuresTest, FlowStationBurnsOnce) {
  fixtures::SimHarness world({}, {Object("FLOW02", 1000), Object("FLOWa02", 1000, 5000),
                                  Object("FLOWb02", 1000, 10000)});
  ASSERT_TRUE(world.ok());
  Model* station = FindModel("FLOW02");
  Model* wreck = FindModel("FLOWa02");
  Model* fire = FindModel("FLOWb02");
  ASSERT_TRUE(station && wreck && fire);
  wreck->flags |= kModelInactive;
  fire->flags |= kModelInactive;
  // Inactive at the map's load, they were never settled: stored at sea level, under the ground.
  SetModelPosition(wreck, Vector3{wreck->position.x, 0, wreck->position.z});
  SetModelPosition(fire, Vector3{fire->position.x, 0, fire->position.z});
  UnitRecord* unit = world.AddUnit(kFlow, 2, {0x17, 30});
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->object, station);

  EXPECT_EQ(StructureHit(unit, 3, 100000), 1);
  EXPECT_NE(station->flags & kModelInactive, 0);
  // They appear on the station's ground.
  EXPECT_GT(station->position.y, 0);
  EXPECT_EQ(wreck->position.y, station->position.y);
  EXPECT_EQ(fire->position.y, station->position.y);
  EXPECT_EQ(wreck->flags & kModelInactive, 0);
  EXPECT_EQ(fire->flags & kModelInactive, 0);
  EXPECT_EQ(unit->object, fire);
  EXPECT_EQ(StateOf(unit)->model, fire);
  EXPECT_NE(StateOf(unit)->flags & kStructureBurning, 0);
  EXPECT_EQ(gMissionSuccessPoints, 30);

  // A second destruction changes nothing: the wreck hidden again stays hidden.
  wreck->flags |= kModelInactive;
  EXPECT_EQ(StructureHit(unit, 3, 100000), 0);
  EXPECT_NE(wreck->flags & kModelInactive, 0);
  EXPECT_EQ(unit->object, fire);
  EXPECT_EQ(gMissionSuccessPoints, 30);

  // Growth: the vertices above the base rise by r a step, the base stays on the ground, the
  // radius grows by r.
  const int32_t radius = fire->radius;
  std::vector<ModelVertex> before(fire->vertexSet->vertices, fire->vertexSet->vertices + fire->vertexSet->count);
  world.Step(3);
  EXPECT_EQ(fire->radius, radius + 3 * 120);
  for (size_t i = 0; i < before.size(); ++i) {
    const ModelVertex& v = fire->vertexSet->vertices[i];
    EXPECT_EQ(v.y, before[i].y > 0 ? before[i].y + 3 * 120 : before[i].y) << i;
  }
  int32_t lowest = INT32_MAX, lowestBefore = INT32_MAX;
  for (size_t i = 0; i < before.size(); ++i) {
    lowest = std::min(lowest, fire->vertexSet->vertices[i].y);
    lowestBefore = std::min(lowestBefore, before[i].y);
  }
  EXPECT_EQ(lowest, lowestBefore) << "the column never reaches into the ground";
  // The loaded vertices stay as they were.
  EXPECT_NE(fire->vertexSet->vertices, fire->vertexSet->fileVertices);
  EXPECT_EQ(fire->vertexSet->fileVertices[0].y, before[0].y);

  fire->root->group = 2;
  world.Step(1);
  EXPECT_EQ(fire->radius, radius + 3 * 120 + 1200);
  fire->radius = kStructureFireMaxRadius - 100;
  world.Step(1);
  EXPECT_EQ(fire->radius, kStructureFireMaxRadius + 1100);
  world.Step(2);
  EXPECT_EQ(fire->radius, kStructureFireMaxRadius + 1100) << "the column stops at the cap";
}

// Without its wreck and fire a flow station still goes out; a structure without its numbered map
// object is not created.
TEST_F(StructuresTest, MissingObjectsAreSkipped) {
  fixtures::SimHarness world({}, {Object("FLOW04", 1000), Object("TOWR05", 1000)});
  ASSERT_TRUE(world.ok());
  UnitRecord* flow = world.AddUnit(kFlow, 4, {});
  ASSERT_NE(flow, nullptr);
  Model* station = flow->object;
  EXPECT_EQ(StructureHit(flow, 0, 100000), 1);
  EXPECT_NE(station->flags & kModelInactive, 0);
  EXPECT_EQ(flow->object, station);
  EXPECT_EQ(StateOf(flow)->flags & kStructureBurning, 0);
  world.Step(2);
  EXPECT_EQ(station->radius, 2000);

  EXPECT_EQ(world.AddUnit(kBldg, 9, {}), nullptr);
  EXPECT_EQ(world.AddUnit(kFlow, 6, {}), nullptr);
  EXPECT_EQ(world.AddUnit(kTowr, 6, {}), nullptr);
  UnitRecord* tower = world.AddUnit(kTowr, 5, {});
  ASSERT_NE(tower, nullptr);
  EXPECT_EQ(tower->object, FindModel("TOWR05"));
  ASSERT_EQ(gViewableObjectCount, 1);
  EXPECT_EQ(gViewableObjects[0], tower->object);
}

// The start program: the class, the side and the scores apply; loadout, skill, start waypoint and
// heading are skipped with their lengths; an airborne start or any run-time opcode ends it.
TEST_F(StructuresTest, StartProgram) {
  struct Case {
    const char* what;
    std::vector<uint8_t> program;
    uint8_t position;
    int16_t score;
    uint16_t side;
  };
  const Case cases[] = {
      {"skipped forms", {0x0e, 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 0x0f, 3, 0x10, 1, 4,
                         0x11, 2, 0x12, 1, 2, 0x15, 9, 0x16, 1, 3, 0x18, 12, 0x23, 0},
       28, -12, 0},
      {"side friendly, then a run-time opcode", {0x0d, 1, 0x17, 20, 0x2f, 5}, 4, 20, kUnitFriendly},
      {"an airborne start ends it", {0x17, 9, 0x13, 5, 0x18, 3}, 2, 9, 0},
      {"a random airborne start ends it", {0x14, 1, 5, 0x17, 3}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::SimHarness world({}, {Object("BLDG01", 1000)});
    ASSERT_TRUE(world.ok());
    UnitRecord* unit = world.AddUnit(kBldg, 1, c.program);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->commandPosition, c.position);
    EXPECT_EQ(StateOf(unit)->scoreValue, c.score);
    EXPECT_EQ(unit->flags & (kUnitFriendly | kUnitEnemy), c.side);
  }
}

// The reduced program, one instruction a step: what moves on by its length, what jumps, what
// waits and what halts the program.
TEST_F(StructuresTest, CommandListOneInstructionAStep) {
  struct Case {
    const char* what;
    std::vector<uint8_t> program;
    int32_t steps;
    uint8_t position;
  };
  const Case cases[] = {
      {"one-byte opcodes", {26, 36, 26, 0}, 2, 2},
      {"two-byte opcodes", {27, 1, 28, 1, 30, 1, 32, 1, 34, 1, 35, 1, 39, 1, 40, 'A', 41, 1, 62, 1,
                            64, 1, 65, 1, 66, 1, 67, 1, 68, 1, 70, 1, 0}, 16, 32},
      {"three-byte opcodes", {29, 1, 2, 31, 1, 2, 33, 1, 2, 69, 1, 2, 0}, 4, 12},
      {"explode moves on", {42, 2, 0}, 1, 2},
      {"sound moves on", {57, 3, 0}, 1, 2},
      {"goto", {26, 58, 0}, 2, 0},
      {"goto then on", {58, 3, 0, 26, 0}, 2, 4},
      {"reset jumps", {59, 4, 0, 0, 26, 0}, 2, 5},
      {"a unit near that no search finds", {52, 1, 'E', 'N', 'M', 'Y', ' ', ' ', ' ', 0}, 5, 0},
      {"a named unit that does not exist is near", {52, 1, 'F', '1', '6', 'C', '-', '0', '9', 0}, 1, 9},
      {"wait until destroyed", {53, 26, 0}, 5, 0},
      {"the flag nothing sets", {54, 26, 0}, 5, 0},
      {"inside wait with missing names moves on", {55, 'N', 'O', 'N', 'E', 0, 0, 0, 0, 'N', 'O', 'N', 'E', '-', '0', '1', 0, 0}, 1, 17},
      {"halting 25", {25, 1}, 3, 0},
      {"halting 37", {37, 1}, 3, 0},
      {"halting 38", {38, 1}, 3, 0},
      {"halting 43", {43}, 3, 0},
      {"halting 44", {44}, 3, 0},
      {"halting 45", {45, 1}, 3, 0},
      {"halting 46", {46, 1}, 3, 0},
      {"halting 51", {51, 1}, 3, 0},
      {"halting 56", {56, 1}, 3, 0},
      {"halting 63 after the start", {26, 63, 0, 0, 0, 'X', 0, 0, 0, 0, 0, 0, 0}, 3, 1},
      {"halting 71", {71, 1}, 3, 0},
      {"halting 11", {11, 1}, 3, 0},
      {"halting 0", {0}, 3, 0},
      {"goto outside the program halts", {58, 250}, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::SimHarness world({}, {Object("BLDG02", 1000)});
    ASSERT_TRUE(world.ok());
    UnitRecord* unit = world.AddUnit(kBldg, 2, c.program);
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(unit->commandPosition, 0);
    world.Step(c.steps);
    EXPECT_EQ(unit->commandPosition, c.position);
  }
}

// Timed waits hold n seconds (20 steps each) or minutes (1,200 steps) after the step that arms
// them, and leave on the first step past the end.
TEST_F(StructuresTest, TimedWaits) {
  struct Case {
    std::vector<uint8_t> program;
    int32_t lo, hi;  // steps the wait holds, counted from its arming step
  };
  const Case cases[] = {
      {{47, 3, 26}, 60, 60},
      {{49, 1, 26}, 1200, 1200},
      {{48, 2, 4, 26}, 40, 80},
      {{50, 1, 2, 26}, 1200, 2400},
  };
  for (const Case& c : cases) {
    fixtures::SimHarness world({}, {Object("BLDG02", 1000)});
    ASSERT_TRUE(world.ok());
    UnitRecord* unit = world.AddUnit(kBldg, 2, c.program);
    ASSERT_NE(unit, nullptr);
    int32_t held = 0;
    world.Step(1);  // arms it
    while (unit->commandPosition == 0 && held < 5000) {
      world.Step(1);
      ++held;
    }
    EXPECT_GE(held, c.lo + 1) << int(c.program[0]);
    EXPECT_LE(held, c.hi + 1) << int(c.program[0]);
    EXPECT_EQ(StateOf(unit)->waitUntil, 0) << "leaving disarms it";
    world.Step(1);
    EXPECT_EQ(unit->commandPosition, c.program.size()) << "then the next instruction runs";
  }
}

// A program that waits for its structure's destruction, then adds its points once; the restart
// keeps the structure destroyed and scored.
TEST_F(StructuresTest, ProgramScoresAfterTheDestruction) {
  fixtures::SimHarness world({}, {Object("BLDG08", 1000)});
  ASSERT_TRUE(world.ok());
  UnitRecord* unit = world.AddUnit(kBldg, 8, {53, 60, 50, 61, 9, 59, 0});
  ASSERT_NE(unit, nullptr);
  world.Step(10);
  EXPECT_EQ(unit->commandPosition, 0);
  EXPECT_EQ(gMissionSuccessPoints, 0);
  DamageModel(unit->object, unit->object->position, 100000, 3);
  world.Step(1);
  EXPECT_EQ(unit->commandPosition, 1);
  world.Step(1);
  EXPECT_EQ(gMissionSuccessPoints, 50);
  world.Step(10);  // the failure points are not added: the points were given
  EXPECT_EQ(gMissionSuccessPoints, 50);
  EXPECT_EQ(gMissionFailurePoints, 0);
  EXPECT_NE(StateOf(unit)->flags & kStructureDestroyed, 0);
  EXPECT_NE(StateOf(unit)->flags & kStructureScored, 0);
}

// Programs come from mission and replay files: any bytes run as one instruction a step without
// leaving the record (the sanitisers check), and a destroyed flow station still burns.
TEST_F(StructuresTest, AnyProgramStaysInsideTheRecord) {
  fixtures::SimHarness world({}, {Object("BLDG06", 1000), Object("FLOW06", 1000, 5000),
                                  Object("FLOWb06", 1000, 10000)});
  ASSERT_TRUE(world.ok());
  uint32_t x = 12345;
  auto next = [&x]() {
    x = x * 1103515245u + 12345u;
    return uint8_t(x >> 16);
  };
  for (int round = 0; round < 40; ++round) {
    std::vector<uint8_t> program(kUnitCommandBytes);
    for (uint8_t& b : program) {
      // Mostly the opcodes a structure knows, with their operands anything.
      const uint8_t r = next();
      b = r < 160 ? uint8_t(26 + r % 45) : next();
    }
    UnitRecord* building = world.AddUnit(kBldg, 6, program);
    UnitRecord* flow = world.AddUnit(kFlow, 6, program);
    ASSERT_TRUE(building && flow);
    world.Step(30);
    StructureHit(flow, 3, 100000);
    world.Step(30);
    EXPECT_LT(building->commandPosition, kUnitCommandBytes);
    EXPECT_LT(flow->commandPosition, kUnitCommandBytes);
    EXPECT_NE(StateOf(flow)->flags & kStructureDestroyed, 0);
  }
}

}  // namespace
