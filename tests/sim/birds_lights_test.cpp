// Birds and light objects: map objects of the harness world turned into units.
#include "sim/birds_lights.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/terrain_query.h"
#include "sim/aircraft_state.h"
#include "sim/kinds.h"
#include "sim/unit_table.h"
#include "fixtures/sim_harness.h"

namespace {

using fixtures::kHarnessGround;
using fixtures::kHarnessX;
using fixtures::kHarnessZ;

constexpr uint32_t kBird = MakeKindCode("BIRD");

fixtures::SurfaceSlab Object(const char* name, int32_t height) {
  fixtures::SurfaceSlab s{name, {kHarnessX, kHarnessGround + height, kHarnessZ}, 600, 600, 0};
  s.modelClass = 1;
  return s;
}

uint16_t Heading(const UnitRecord* u) { return u->object->orientation->angles.heading; }

// A bird flies 101 a step along its heading; at 1400 steps into its cycle it turns about (180
// steps at a degree a step), and at the start of the next it climbs to 600 above the ground and
// picks a heading from its number and the step generator.
TEST(Birds, CirclesTurnsAboutAndClimbs) {
  fixtures::SimHarness world({}, {Object("BIRD03", 300)}, {});
  ASSERT_TRUE(world.ok());
  UnitRecord* u = world.AddUnit(kBird, 3, {});
  ASSERT_NE(u, nullptr);
  ASSERT_NE(u->object, nullptr);
  EXPECT_EQ(BirdWantedHeading(u), 0);
  const Vector3 start = u->object->position;
  world.Step(10);
  EXPECT_EQ(u->object->position.z - start.z, 10 * 101);
  EXPECT_EQ(u->object->position.x, start.x);
  while (gSimStep < 1400) world.Step();
  EXPECT_EQ(BirdWantedHeading(u), 32760);
  int steps = 1;  // the turn began on the step that asked for it
  while (Heading(u) != 32760 && steps < 400) {
    world.Step();
    ++steps;
  }
  EXPECT_EQ(steps, 180);
  while (gSimStep < 2800) world.Step();
  const uint16_t expected = uint16_t(uint32_t(3) * uint16_t(gStepRandom1));
  EXPECT_EQ(BirdWantedHeading(u), expected);
  EXPECT_GE(u->object->position.y, GetTerrainHeightUnderPoint(u->object->position) + 600);
}

// Without its map object there is no bird; two birds keep headings of their own.
TEST(Birds, EachBirdItsOwnMapObjectAndHeading) {
  fixtures::SimHarness world({}, {Object("BIRD01", 300), Object("BIRD02", 900)}, {});
  ASSERT_TRUE(world.ok());
  EXPECT_EQ(world.AddUnit(kBird, 7, {}), nullptr);
  UnitRecord* a = world.AddUnit(kBird, 1, {});
  UnitRecord* b = world.AddUnit(kBird, 2, {});
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  while (gSimStep < 2800) world.Step();
  EXPECT_NE(BirdWantedHeading(a), BirdWantedHeading(b));
}

// A light object is made from its map object and lives on by itself: the unit keeps no record
// and is never stepped, hit or destroyed through the table; without its object it is refused.
TEST(Lights, LightObjectsLiveOnTheirOwn) {
  fixtures::SimHarness world({}, {Object("~LITE02", 10), Object("~STRB04", 10)}, {});
  ASSERT_TRUE(world.ok());
  UnitRecord unit{};
  unit.kind = MakeKindCode("LITE");
  unit.number = 2;
  EXPECT_EQ(CreateUnitObject(&unit), 1);
  EXPECT_EQ(unit.object, nullptr);
  EXPECT_EQ(unit.state, nullptr);
  EXPECT_EQ(unit.think, nullptr);
  EXPECT_FALSE(unit.created);
  unit = UnitRecord{};
  unit.kind = MakeKindCode("STRB");
  unit.number = 4;
  EXPECT_EQ(CreateUnitObject(&unit), 1);
  unit = UnitRecord{};
  unit.kind = MakeKindCode("SEQU");
  unit.number = 4;
  EXPECT_EQ(CreateUnitObject(&unit), 0) << "no ~SEQU04";
}

}  // namespace
