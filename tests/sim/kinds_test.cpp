#include "sim/kinds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "graphics/object_database.h"
#include "fixtures/sim_harness.h"

namespace {

uint32_t Code(const char* text) {
  return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
         uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

std::string CodeText(uint32_t code) {
  return {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
}

// The registry's rows in their fixed order: the loader searches from the top, and mission files,
// replays and the editor name kinds by these codes.
TEST(ObjectKinds, SixtyRowsInTheirOrder) {
  const char* const order[kObjectKindCount] = {
      "SV41", "F16C", "F14D", "SU27", "NETW", "A10A", "F111", "MG27", "MG23", "MG33",
      "MG21", "F117", "DRNE", "AWAC", "C5BA", "B52G", "TU20", "DC10", "B727", "E2CA",
      "B2AA", "UH60", "MI24", "CH47", "AV8B", "TNKR", "HOSP", "ASLT", "BSHP", "HOVR",
      "BOAT", "TRAN", "DIAB", "JEEP", "HUMV", "MTLB", "BT60", "T72A", "M1A1", "BIRD",
      "TOWR", "BLDG", "FLOW", "CARR", "FFGA", "DDGA", "SAMS", "SAM1", "SAM2", "SAM3",
      "SAM4", "SAM5", "GRAL", "SS1C", "AAAS", "ZS23", "LITE", "LITD", "SEQU", "STRB"};
  std::set<uint32_t> seen;
  for (int i = 0; i < kObjectKindCount; ++i) {
    EXPECT_EQ(CodeText(gObjectKinds[i].code), order[i]) << "row " << i;
    EXPECT_TRUE(seen.insert(gObjectKinds[i].code).second) << order[i];
    EXPECT_EQ(FindObjectKind(gObjectKinds[i].code), &gObjectKinds[i]);
    EXPECT_NE(gObjectKinds[i].create, nullptr) << order[i];
    EXPECT_NE(gObjectKinds[i].destroy, nullptr) << order[i];
  }
  EXPECT_EQ(FindObjectKind(0), nullptr);
  EXPECT_EQ(FindObjectKind(MakeKindCode("XXXX")), nullptr);
  for (uint32_t k : gModelUnitKinds) EXPECT_NE(FindObjectKind(k), nullptr) << CodeText(k);
}

// Which families share handlers decides what the radar, the damage code and the views treat
// alike.
TEST(ObjectKinds, FamiliesShareTheirHandlers) {
  struct Case {
    const char* code;
    UnitThinkHandler think;
    UnitHitHandler hit;
    UnitDestroyHandler destroy;
  };
  const Case cases[] = {
      {"SV41", AircraftThink, AircraftHit, DestroyAircraft},
      {"B2AA", AircraftThink, AircraftHit, DestroyAircraft},
      {"NETW", NetworkPlayerThink, NetworkPlayerHit, DestroyNetworkPlayer},
      {"AV8B", RotorcraftThink, RotorcraftHit, DestroyRotorcraftState},
      {"TNKR", ShipThink, ShipHit, DestroyRotorcraftState},
      {"CARR", ShipThink, ShipHit, DestroyRotorcraftState},
      {"HOSP", VehicleThink, GroundObjectHit, DestroyGroundObjectState},
      {"M1A1", VehicleThink, GroundObjectHit, DestroyGroundObjectState},
      {"HOVR", GunVehicleThink, GroundObjectHit, DestroyGroundObjectState},
      {"ZS23", GunVehicleThink, GroundObjectHit, DestroyGroundObjectState},
      {"BIRD", BirdThink, AlwaysFalse, FlushPort},
      {"FLOW", StructureThink, StructureHit, DestroyGroundObjectState},
      {"SAMS", SamSiteThink, SamSiteHit, DestroyGroundObjectState},
      {"SAM5", SamSiteThink, SamSiteHit, DestroyGroundObjectState},
      {"GRAL", GralSiteThink, GroundObjectHit, DestroyGroundObjectState},
      {"SS1C", Ss1cSiteThink, GroundObjectHit, DestroyGroundObjectState},
      {"STRB", nullptr, nullptr, DestroyLightObject},
  };
  for (const Case& c : cases) {
    const ObjectKind* row = FindObjectKind(Code(c.code));
    ASSERT_NE(row, nullptr) << c.code;
    EXPECT_EQ(row->think, c.think) << c.code;
    EXPECT_EQ(row->hit, c.hit) << c.code;
    EXPECT_EQ(row->destroy, c.destroy) << c.code;
  }
}

// Creation through the registry, whatever the kind's own creation needs: a unit either exists
// (its row's handlers, its state, destroyed without leaking: the sanitiser checks) or is refused
// with nothing of it left in the record. Without an archive, nothing here supplies a kind's
// databases. MG33 has no aircraft type and is never created; a kind without a think handler
// lives by itself and keeps nothing in its record.
TEST(ObjectKinds, EveryKindCreatesOrIsRefusedCleanly) {
  for (const ObjectKind& row : gObjectKinds) {
    UnitRecord unit{};
    unit.kind = row.code;
    unit.number = 3;
    const int16_t created = CreateUnitObject(&unit);
    const std::string code = CodeText(row.code);
    if (code == "MG33") {
      EXPECT_EQ(created, 0);
    }
    if (created == 0) {
      EXPECT_EQ(unit.state, nullptr) << code;
      EXPECT_EQ(unit.think, nullptr) << code;
      EXPECT_EQ(unit.hit, nullptr) << code;
      EXPECT_FALSE(unit.created) << code;
      continue;
    }
    EXPECT_EQ(unit.think, row.think) << code;
    if (row.think == nullptr) {
      EXPECT_EQ(unit.state, nullptr) << code;
      EXPECT_EQ(unit.object, nullptr) << code;
      EXPECT_FALSE(unit.created) << code;
    } else {
      EXPECT_EQ(unit.hit, row.hit) << code;
      EXPECT_NE(unit.state, nullptr) << code;
      EXPECT_TRUE(unit.created) << code;
      if (unit.object) {
        EXPECT_EQ(unit.object->unit, &unit) << code;
      }
      row.destroy(&unit);
    }
  }
}

// Creation runs the unit's start opcodes and leaves its program at the first run-time
// instruction; the carrier, frigate and destroyer never run them (their side comes from the
// flags word). Each kind is built from its own database, as a flight builds it.
TEST(ObjectKinds, CreationRunsTheStartOpcodes) {
  struct Case { const char* code; bool runs; };
  const Case cases[] = {{"TNKR", true}, {"T72A", true}, {"HOVR", true},
                        {"SAM3", true}, {"UH60", true}, {"NETW", true},
                        {"CARR", false}, {"FFGA", false}, {"DDGA", false}};
  fixtures::HarnessWorld w;
  w.gameMembers = {"TNKR", "T72A", "HOVR", "SAM3", "UH60", "CARR", "FFGA", "DDGA"};
  w.terrain = fixtures::CoastRoot;
  // The ships' map objects, out at sea.
  std::vector<fixtures::SurfaceSlab> markers;
  int32_t x = fixtures::kCoastX - 4000000;
  for (const char* name : {"CARR04", "FFGA04", "DDGA04"}) {
    fixtures::SurfaceSlab m{name, Vector3{x, 0, fixtures::kHarnessZ}, 10, 10, 0};
    m.modelClass = -1;
    markers.push_back(m);
    x += 1000000;
  }
  fixtures::SimHarness world({}, markers, w);
  ASSERT_TRUE(world.ok());
  // side 0, startwp 2, startheading 3 9 (random form), then flyto 1.
  const std::vector<uint8_t> program = {0x0d, 0, 0x11, 2, 0x16, 3, 9, 0x1c, 1};
  const Vector3 sea{fixtures::kCoastX - 3000000, 0, fixtures::kHarnessZ};
  const Vector3 land{fixtures::kHarnessX, 0, fixtures::kHarnessZ};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const bool water = std::string(c.code) == "HOVR" || std::string(c.code) == "TNKR";
    const Vector3 at = water ? sea : land;
    UnitRecord* unit = world.AddUnit(Code(c.code), 4, program, {at, at, at});
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->commandPosition, c.runs ? 7 : 0);
    EXPECT_EQ(unit->flags & (kUnitFriendly | kUnitEnemy), c.runs ? kUnitEnemy : 0);
  }
}

}  // namespace
