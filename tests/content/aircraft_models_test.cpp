// The aircraft type databases as the build packs them into the game's archive, loaded the way a
// flight loads them (by the type's name) and looked up through the game's model and group
// queries: every type with a performance row has its pieces, the groups its creation finds, the
// moving parts within the vertex budget, wheels and belly where the flight model puts them, and
// shapes the load leaves as stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/terrain_map.h"
#include "platform/archive.h"
#include "platform/fixed_math.h"
#include "sim/aircraft_state.h"

namespace {

class AircraftModelsTest : public fixtures::GameArchiveTest {
 protected:
  void TearDown() override {
    UnloadAllObjectData();
    FreeTerrainMap();
    fixtures::GameArchiveTest::TearDown();
  }
};

struct TypeCase {
  const char* type;
  int rootGroup;  // target class until a mission's class opcode replaces it
  bool seat;      // ejection seat and its shadow
  bool stores;    // attach points and the store groups of ten stations
  bool hook;      // arresting hook (carrier types)
};

const TypeCase kTypes[] = {
    {"F16C", 52, true, true, false},  {"MG21", 52, true, true, false},
    {"MG27", 52, true, true, false},  {"SU27", 53, true, true, false},
    {"F111", 54, true, true, false},  {"MG23", 52, true, true, false},
    {"F14D", 53, true, true, true},   {"A10A", 52, true, true, false},
    {"F117", 53, true, true, false},  {"DRNE", 52, false, false, false},
    {"E2CA", 54, false, false, true}, {"C5BA", 54, false, false, false},
    {"B52G", 54, true, true, false},  {"TU20", 54, false, false, false},
    {"B727", 20, false, false, false}, {"DC10", 20, false, false, false},
    {"AWAC", 54, false, false, false}, {"B2AA", 53, true, true, false},
};

Model* Find(const std::string& name) { return FindModel(name.c_str()); }

Model* LastOfChain(Model* m) {
  while (m && m->firstSubModel) m = m->firstSubModel;
  return m;
}

// Lowest vertex height of a group, or INT32_MAX when the group has no vertices.
int32_t LowestOfGroup(Model* m, int32_t group) {
  uint16_t idx[2048];
  const int32_t n = ListGroupVertices(idx, 2048, m, group);
  int32_t low = INT32_MAX;
  for (int32_t i = 0; i < n; ++i) low = std::min(low, m->vertexSet->vertices[idx[i]].y);
  return low;
}

// Every type of the performance table flies on a database of its own name: creation fails
// without the main model and its shadow.
TEST_F(AircraftModelsTest, EveryPerformanceRowHasItsDatabase) {
  for (const AircraftPerformance& row : gAircraftTypes) {
    SCOPED_TRACE(row.type);
    ASSERT_EQ(LoadObjectDatabase(row.type), 1);
    EXPECT_NE(Find(row.type), nullptr);
    EXPECT_NE(Find(std::string("~") + row.type), nullptr);
    UnloadAllObjectData();
  }
}

// The loader drapes a model stored near the ground over the terrain. The aircraft's pieces are
// placed by the flight, so loading them into a flight must leave their shapes exactly as stored.
TEST_F(AircraftModelsTest, LoadingIntoAFlightKeepsEveryPieceAsStored) {
  ASSERT_EQ(LoadTerrainMap(2), 1);
  for (const AircraftPerformance& row : gAircraftTypes) {
    SCOPED_TRACE(row.type);
    const uint32_t size = GetArchiveMemberSize(row.type);
    void* block = size ? LoadArchiveMember(row.type) : nullptr;
    ASSERT_NE(block, nullptr);
    DatabaseError error = DatabaseError::None;
    ObjectDatabase* stored = ParseObjectDatabase(static_cast<const uint8_t*>(block), size, row.type, &error);
    FreeBlock(block);
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(LoadObjectDatabase(row.type), 1);
    for (Model* s = stored->firstModel; s; s = s->next) {
      const std::string name(s->name, strnlen(s->name, kModelNameLength));
      Model* loaded = Find(name);
      ASSERT_NE(loaded, nullptr) << name;
      if (!s->vertexSet) continue;
      ASSERT_NE(loaded->vertexSet, nullptr) << name;
      ASSERT_EQ(loaded->vertexSet->count, s->vertexSet->count) << name;
      int changed = 0;
      for (int i = 0; i < s->vertexSet->count; ++i) {
        const ModelVertex& a = s->vertexSet->vertices[i];
        const ModelVertex& b = loaded->vertexSet->vertices[i];
        changed += a.x != b.x || a.y != b.y || a.z != b.z;
      }
      EXPECT_EQ(changed, 0) << name << " was draped over the terrain at load";
    }
    FreeParsedDatabase(stored);
    UnloadAllObjectData();
  }
}

TEST_F(AircraftModelsTest, EachTypeHoldsThePiecesAndGroupsItsCreationLooksUp) {
  for (const TypeCase& c : kTypes) {
    SCOPED_TRACE(c.type);
    const std::string t = c.type;
    ASSERT_EQ(LoadObjectDatabase(c.type), 1);
    Model* main = Find(t);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->root, nullptr);
    EXPECT_EQ(main->root->group, c.rootGroup);
    ASSERT_NE(main->firstSubModel, nullptr) << "the detail chain must end in a detailed model";
    Model* detailed = LastOfChain(main);
    ASSERT_NE(detailed->vertexSet, nullptr);

    EXPECT_NE(Find("~" + t), nullptr);
    for (const char* piece : {"a", "b", "c"}) EXPECT_NE(Find(t + piece), nullptr) << "wreck " << piece;
    Model* seat = Find(t + "e");
    EXPECT_EQ(seat != nullptr, c.seat);
    EXPECT_EQ(Find("~" + t + "e") != nullptr, c.seat);
    if (seat) {
      Model* last = LastOfChain(seat);
      EXPECT_NE(last, seat) << "the parachute is on a nearer level";
      EXPECT_NE(FindPolygonGroup(last, 102), nullptr);
      uint16_t idx[2048];
      EXPECT_LE(ListGroupVertices(idx, 2048, last, 102), 39);
      for (int g : {101, 103}) EXPECT_NE(FindPolygonGroup(seat, g), nullptr) << g;
    }

    // Groups the creation hides or shows on the main model.
    for (int g : {106, 107, 108, 109, 110, 111, 118, 119}) {
      EXPECT_NE(FindPolygonGroup(main, g), nullptr) << "main group " << g;
    }
    EXPECT_EQ(FindPolygonGroup(main, 103) != nullptr, c.hook);
    EXPECT_EQ(FindPolygonGroup(detailed, 103) != nullptr, c.hook);
    EXPECT_EQ(FindPolygonGroup(main, 90) != nullptr, c.stores);
    for (int g = 140; g < 160; ++g) {
      EXPECT_EQ(FindPolygonGroup(main, g) != nullptr, c.stores) << "store group " << g;
    }
    if (c.stores) {
      uint16_t idx[2048];
      const int32_t stations = ListGroupVertices(idx, 2048, main, 90);
      EXPECT_GE(stations, 3);
      EXPECT_LE(stations, 10);
    }
    // Moving parts, exhaust, lights and side number on the detailed model.
    for (int g : {100, 101, 102, 104, 105, 106, 107, 108, 109, 110, 111, 114, 118, 119, 123, 124, 210, 211}) {
      EXPECT_NE(FindPolygonGroup(detailed, g), nullptr) << "detailed group " << g;
    }
    UnloadAllObjectData();
  }
}

// A stabilator pair where the type has a horizontal tail (the tailless and V-tailed types turn
// nothing there).
TEST_F(AircraftModelsTest, StabilatorsOnTheTypesWithAHorizontalTail) {
  for (const TypeCase& c : kTypes) {
    SCOPED_TRACE(c.type);
    ASSERT_EQ(LoadObjectDatabase(c.type), 1);
    Model* detailed = LastOfChain(Find(c.type));
    ASSERT_NE(detailed, nullptr);
    const bool tailless = std::string(c.type) == "B2AA" || std::string(c.type) == "F117";
    EXPECT_EQ(FindPolygonGroup(detailed, 112) != nullptr, !tailless);
    EXPECT_EQ(FindPolygonGroup(detailed, 113) != nullptr, !tailless);
    UnloadAllObjectData();
  }
}

// Parts turn through a table of 99 vertices; a larger group would be moved only in part.
TEST_F(AircraftModelsTest, MovingPartsFitTheirVertexTable) {
  for (const TypeCase& c : kTypes) {
    SCOPED_TRACE(c.type);
    ASSERT_EQ(LoadObjectDatabase(c.type), 1);
    for (Model* m = Find(c.type); m; m = m->firstSubModel) {
      for (int g = 100; g < 256; ++g) {
        uint16_t idx[2048];
        EXPECT_LE(ListGroupVertices(idx, 2048, m, g), 99) << "group " << g;
      }
    }
    UnloadAllObjectData();
  }
}

// The flight model sets a parked aircraft on its wheels at the gear height of its performance
// row (value 4 + 120) and a gear-up landing on its belly (value 5 + 120): the wheels and the
// lowest point of the structure must be there, or it floats or sinks into the runway.
TEST_F(AircraftModelsTest, WheelsAndBellyAtThePerformanceHeights) {
  for (const TypeCase& c : kTypes) {
    SCOPED_TRACE(c.type);
    const AircraftPerformance* perf = FindAircraftPerformance(c.type);
    ASSERT_NE(perf, nullptr);
    ASSERT_EQ(LoadObjectDatabase(c.type), 1);
    Model* main = Find(c.type);
    Model* detailed = LastOfChain(main);
    const int32_t wheel = perf->value[3] + 120;
    const int32_t belly = perf->value[4] + 120;
    for (int g : {100, 101, 102}) {
      EXPECT_NEAR(LowestOfGroup(detailed, g), -wheel, 12) << "gear group " << g;
    }
    // The structure (root group) of the main model reaches down to the belly height, give or
    // take a foot, and never below the wheels.
    const int32_t low = LowestOfGroup(main, c.rootGroup);
    EXPECT_LE(low, -belly + 120);
    EXPECT_GT(low, -wheel);
    UnloadAllObjectData();
  }
}

}  // namespace
