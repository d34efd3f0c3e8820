#include "sim/sim_state_hash.h"

#include <gtest/gtest.h>

#include "graphics/object_database.h"
#include "sim/unit_table.h"

namespace {

// What the state hash covers decides what a replay check can catch: every simulated change must
// move it, and nothing that only drawing touches may.
TEST(SimStateHash, MovesWithTheSimulationAndNotWithDrawing) {
  static UnitTable table{};
  Model model{};
  table.units[3].kind = MakeKindCode("F16C");
  table.units[3].object = &model;
  gUnitTable = &table;
  const uint64_t base = HashSimulationState();
  EXPECT_EQ(HashSimulationState(), base);

  struct Case { const char* what; void (*change)(UnitTable&, Model&); bool moves; };
  const Case cases[] = {
      {"a waypoint", [](UnitTable& t, Model&) { t.units[3].waypoints[5].y += 1; }, true},
      {"a flag of a unit", [](UnitTable& t, Model&) { t.units[9].flags ^= kUnitAirborne; }, true},
      {"the program position", [](UnitTable& t, Model&) { t.units[3].commandPosition += 2; }, true},
      {"the object's position", [](UnitTable&, Model& m) { m.position.z -= 1; }, true},
      {"the object going inactive", [](UnitTable&, Model& m) { m.flags ^= kModelInactive; }, true},
      {"the step counter", [](UnitTable&, Model&) { gSimStep += 1; }, true},
      {"the step generator", [](UnitTable&, Model&) { gStepRandomState ^= 0x100; }, true},
      {"drawn this frame", [](UnitTable&, Model& m) { m.flags ^= kModelDrawnThisFrame; }, false},
      {"filed in the scene", [](UnitTable&, Model& m) { m.flags ^= kModelInSceneGrid; }, false},
  };
  for (const Case& c : cases) {
    const uint64_t before = HashSimulationState();
    c.change(table, model);
    EXPECT_EQ(HashSimulationState() != before, c.moves) << c.what;
  }
  gUnitTable = nullptr;
}

}  // namespace
