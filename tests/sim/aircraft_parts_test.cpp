// The moving parts of the S/V-41 as the game's own aircraft database builds them: each pilot
// input moves (or shows) the polygon groups it works, vertices and plane normals together, and
// leaves the rest of the model as loaded.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/db3d_fixture.h"
#include "fixtures/game_folder.h"
#include "fixtures/sim_harness.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/terrain_map.h"
#include "platform/clock.h"
#include "platform/fixed_math.h"
#include "sim/aircraft_state.h"
#include "sim/kinds.h"
#include "sim/pilot_commands.h"
#include "sim/weapons.h"
#include "sim/unit_table.h"

namespace {

constexpr uint32_t kSV41 = MakeKindCode("SV41");

class AircraftPartsTest : public fixtures::GameArchiveTest {
 protected:
  void SetUp() override {
    // Flat ground (the game's theatre map is not needed for the parts); then the game's archive.
    terrain_ = std::make_unique<fixtures::LoadedTerrain>(
        fixtures::BuildTerrain([](int32_t, int32_t) -> uint8_t { return 20; },
                               [](int32_t, int32_t) -> uint8_t { return 20; }));
    ASSERT_TRUE(terrain_->ok());
    fixtures::GameArchiveTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(LoadTrigTables(5));
    ResetTimeOfDay(12, 0, 0);
    gUnitTable = static_cast<UnitTable*>(AllocZeroed(int32_t(sizeof(UnitTable))));
    ASSERT_NE(gUnitTable, nullptr);
    gSimStep = 0;
    gStepRandomState = 1;
  }
  void TearDown() override {
    DestroyAllUnits();
    FreeTrigTables();
    gPlayerAircraft = nullptr;
    fixtures::GameArchiveTest::TearDown();
    terrain_.reset();
  }
  std::unique_ptr<fixtures::LoadedTerrain> terrain_;

  // An S/V-41 (not the player) airborne at 7,000 feet.
  AircraftState* Create(const std::vector<uint8_t>& program = {0x13, 7, 0}) {
    if (!gUnitTable) gUnitTable = static_cast<UnitTable*>(AllocZeroed(int32_t(sizeof(UnitTable))));
    if (!gUnitTable) return nullptr;
    UnitRecord* u = &gUnitTable->units[0];
    *u = UnitRecord{};
    u->kind = kSV41;
    u->number = 3;
    std::memcpy(u->commands, program.data(), program.size());
    u->waypoints[0] = Vector3{fixtures::kHarnessX, 0, fixtures::kHarnessZ};
    u->waypoints[1] = Vector3{fixtures::kHarnessX, 0, fixtures::kHarnessZ + 1200000};
    if (!CreateUnitObject(u)) return nullptr;
    gUnitCount = 1;
    return static_cast<AircraftState*>(u->state);
  }
};

// Vertices of the part that no longer lie where the file put them.
int MovedVertices(const MovingPart& part, const Model* m) {
  int moved = 0;
  for (int i = 0; i < part.vertexCount; ++i) {
    const ModelVertex& a = m->vertexSet->vertices[part.vertices[i]];
    const ModelVertex& b = m->vertexSet->fileVertices[part.vertices[i]];
    if (a.x != b.x || a.y != b.y || a.z != b.z) ++moved;
  }
  return moved;
}

// Polygons of the part whose plane normal was turned away from the loaded one.
int TurnedNormals(const MovingPart& part) {
  int turned = 0;
  for (int i = 0; i < part.polygonCount; ++i) {
    if (std::memcmp(part.polygons[i]->normal, part.storedNormals[i], sizeof(int16_t) * 3) != 0) {
      ++turned;
    }
  }
  return turned;
}

struct PartCase {
  const char* name;
  int32_t command;   // pilot command given once (0: none)
  int8_t stickY;     // held stick pitch
  int steps;         // steps flown: the part is still on its way (the hook is stored down, at
                     // angle 0, so a hook all the way down lies as loaded)
  std::function<const MovingPart&(const AircraftState&)> part;
  std::function<bool(const AircraftState&)> moved;  // the state shows the input took effect
};

TEST_F(AircraftPartsTest, EachInputMovesItsPartVerticesAndNormals) {
  const PartCase cases[] = {
      {"stick back turns the stabilators", 0, -60, 12,
       [](const AircraftState& s) -> const MovingPart& { return s.leftStabilator; },
       [](const AircraftState& s) { return s.smoothedPitch != 0; }},
      {"gear lowered", 15, 0, 12,
       [](const AircraftState& s) -> const MovingPart& { return s.noseGear; },
       [](const AircraftState& s) { return s.gearAngle < 16384; }},
      {"main gear lowered", 15, 0, 12,
       [](const AircraftState& s) -> const MovingPart& { return s.rightGear; },
       [](const AircraftState& s) { return s.gearAngle < 16384; }},
      {"flaps down", 10, 0, 12,
       [](const AircraftState& s) -> const MovingPart& { return s.leftFlap; },
       [](const AircraftState& s) { return s.flapAngle > 0; }},
      {"hook down", 14, 0, 2,
       [](const AircraftState& s) -> const MovingPart& { return s.hook; },
       [](const AircraftState& s) { return s.hookAngle < 8192; }},
  };
  for (const PartCase& c : cases) {
    SCOPED_TRACE(c.name);
    AircraftState* s = Create();
    ASSERT_NE(s, nullptr);
    Model* d = s->detailedModel;
    ASSERT_NE(d->vertexSet->vertices, d->vertexSet->fileVertices);
    const MovingPart& part = c.part(*s);
    ASSERT_GT(part.vertexCount, 0);
    ASSERT_GT(part.polygonCount, 0);
    // Nothing but the parts placed at creation has moved yet: the flaps and stabilators rest.
    if (c.command == 10 || c.stickY != 0) {
      EXPECT_EQ(MovedVertices(part, d), 0);
      EXPECT_EQ(TurnedNormals(part), 0);
    }
    const int before = MovedVertices(part, d);
    s->ownFrame.command = uint8_t(c.command);
    for (int i = 0; i < c.steps; ++i) {
      s->ownFrame.stickY = c.stickY;
      StepSimulation();
      s->ownFrame.command = 0;
    }
    // Parts only drawing sees are turned when the aircraft is drawn.
    TurnAircraftPartsForDrawing();
    EXPECT_TRUE(c.moved(*s)) << "flags " << s->aircraftFlags << " y " << s->position.y << " h "
                             << s->heightAboveGround << " damage " << s->damage << " state "
                             << s->stateFlags;
    EXPECT_GT(MovedVertices(part, d), 0);
    if (c.command != 15 && c.command != 14) {
      EXPECT_GT(MovedVertices(part, d), before);
    }
    EXPECT_GT(TurnedNormals(part), 0);
    DestroyAllUnits();
    gPlayerAircraft = nullptr;
  }
}

TEST_F(AircraftPartsTest, TheHookShowsWhenLoweredAndTheRestStaysAsLoaded) {
  AircraftState* s = Create();
  ASSERT_NE(s, nullptr);
  Model* d = s->detailedModel;
  ModelPolygon* hook = FindPolygonGroup(d, kGroupHook);
  ASSERT_NE(hook, nullptr);
  EXPECT_LT(hook->size, 0);  // up and hidden
  // The hull is no part: its vertices stay where the file put them through every input.
  uint16_t hull[400];
  const int32_t n = ListGroupVertices(hull, 400, d, 12);
  ASSERT_GT(n, 0);
  s->ownFrame.command = 14;
  StepSimulation();
  s->ownFrame.command = 10;
  StepSimulation();
  s->ownFrame.command = 0;
  for (int i = 0; i < 30; ++i) StepSimulation();
  EXPECT_GE(hook->size, 0);
  for (int32_t i = 0; i < n; ++i) {
    const ModelVertex& a = d->vertexSet->vertices[hull[i]];
    const ModelVertex& b = d->vertexSet->fileVertices[hull[i]];
    EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << "hull vertex " << hull[i];
  }
}

}  // namespace

// The stores of stations 1, 2, 4, 7 and 8 join the detailed model under their station's group
// (the first of a pair one above the second), shifted to their attach points; the other stations'
// stores do not. Releasing a store hides its station's group.
TEST_F(AircraftPartsTest, CarriedStoresJoinTheDetailedModelByStation) {
  ASSERT_EQ(LoadStoresObjects(), 1);
  AircraftState* s = Create({0x0e, 'B', 'G', 'G', 'D', 'G', 'U', 'D', 'G', 'G', 'B', 0x13, 7, 0});
  ASSERT_NE(s, nullptr);
  Model* d = s->detailedModel;
  ASSERT_NE(d, nullptr);
  const int32_t fileCount = d->vertexSet->fileCount;
  auto grafted = [&](int32_t group) {
    int32_t n = 0;
    for (ModelPolygon* p; (p = FindNthPolygonOfGroup(d, n, group)) != nullptr; ++n) {
      if (p->vertexCount > 0 && int32_t(p->references[0] / 12) < fileCount) return -1;  // not a store
    }
    return n;
  };
  for (int32_t station = 0; station < kRackStations; ++station) {
    const bool merged = station == 1 || station == 2 || station == 4 || station == 7 || station == 8;
    for (int32_t k = 0; k < 2; ++k) {
      const int32_t group = 0x8f + 2 * (station - 1) - k;
      if (station == 0 || station == 9 || group < 140) continue;
      const int32_t polygons = grafted(group);
      if (merged && k < RackStationCount(&s->rack, station)) {
        EXPECT_GT(polygons, 0) << "station " << station << " store " << k;
      } else {
        EXPECT_EQ(polygons, 0) << "station " << station << " store " << k;
      }
    }
  }
  // A grafted store stands at its attach point: its vertices lie around it.
  ModelPolygon* bomb = FindPolygonGroup(d, 0x8f + 2 * (7 - 1));
  ASSERT_NE(bomb, nullptr);
  const ModelVertex& v = d->vertexSet->vertices[bomb->references[0] / 12];
  const Vector3& attach = s->rack.stations[7].attach[0];
  EXPECT_LT(std::abs(v.x - attach.x), 2000);
  EXPECT_LT(std::abs(v.y - attach.y), 2000);

  // Both Mk 82s of station 7 leave: its groups hide.
  s->rack.selectedStation = 7;
  s->rack.selectedType = &gStoreTypes[s->rack.stations[7].storeIndex];
  s->rack.weaponMode = kWeaponModeBombs;
  s->aircraftFlags |= kAircraftAirborne;
  for (int32_t press = 0; press < 2; ++press) {
    s->rack.selectedStation = 7;
    RunPilotCommand(s, 25);
    RunPilotCommand(s, 25);
    EXPECT_LT(FindPolygonGroup(d, 141 + 2 * 7)->size, 0) << press;
    EXPECT_EQ(FindPolygonGroup(d, 140 + 2 * 7)->size < 0, press == 1) << press;
  }
  EXPECT_GT(FindPolygonGroup(d, 141 + 2 * 8)->size, 0);  // station 8 untouched
}
