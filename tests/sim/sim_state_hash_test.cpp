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
  table.units[0].kind = table.units[1].kind = table.units[2].kind = MakeKindCode("JEEP");
  gUnitTable = &table;
  gUnitCount = 4;
  const uint64_t base = HashSimulationState();
  EXPECT_EQ(HashSimulationState(), base);

  struct Case { const char* what; void (*change)(UnitTable&, Model&); bool moves; };
  const Case cases[] = {
      {"a waypoint", [](UnitTable& t, Model&) { t.units[3].waypoints[5].y += 1; }, true},
      {"a flag of a unit", [](UnitTable& t, Model&) { t.units[2].flags ^= kUnitAirborne; }, true},
      {"a record past the used ones taking a kind",
       [](UnitTable& t, Model&) { t.units[40].kind = MakeKindCode("JEEP"); }, true},
      {"that record's program", [](UnitTable& t, Model&) { t.units[40].commands[7] = 9; }, true},
      // A record that names no kind and was never created cannot act: it is not state.
      {"an empty record past the used ones",
       [](UnitTable& t, Model&) { t.units[60].flags ^= kUnitAirborne; }, false},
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
  gUnitCount = 0;
}

}  // namespace
