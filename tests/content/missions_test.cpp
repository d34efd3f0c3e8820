// The generated mission unit tables in the game folder's archive follow the authoring rules the
// loader relies on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/world_scene.h"
#include "platform/archive.h"
#include "platform/fixed_math.h"
#include "sim/kinds.h"
#include "sim/unit_commands.h"
#include "sim/unit_table.h"

namespace {

using fixtures::GameFolder;

bool IsModelUnitKind(uint32_t kind) {
  for (uint32_t k : gModelUnitKinds) {
    if (k == kind) return true;
  }
  return false;
}

// A mission's unit table as the archive holds it, decoded.
void LoadMissionTable(const char* member, UnitTable* table) {
  const uint32_t size = GetArchiveMemberSize(member);
  ASSERT_EQ(size, kUnitTableBytes) << member;
  auto* bytes = static_cast<uint8_t*>(LoadArchiveMember(member));
  ASSERT_NE(bytes, nullptr) << member;
  const bool decoded = DecodeUnitTable(bytes, size, table);
  FreeBlock(bytes);
  ASSERT_TRUE(decoded) << member;
}

// Every mission table of the archive: training, network and the campaign's 28.
const std::vector<std::string>& MissionTables() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (int theatre : {0, 1}) {
      for (int m = 1; m <= 6; ++m) n.push_back("PDB" + std::to_string(100 * theatre + m + 1000).substr(1));
    }
    for (int m = 1; m <= 28; ++m) n.push_back("PDB" + std::to_string(200 + m));
    return n;
  }();
  return names;
}
bool IsNetworkTable(const char* name) { return name[3] == '1'; }

TEST(Missions, EveryTableHasThePlayerAndOnlyTableKinds) {
  // Read from the game folder as the current folder, as the game reads it, whatever the length
  // of the path to it (every member load opens the file again by that name).
  ASSERT_EQ(chdir(GameFolder().c_str()), 0) << GameFolder();
  ASSERT_TRUE(OpenArchive("VeskaDemo.Dat")) << GameFolder();
  static UnitTable table;
  for (const std::string& member : MissionTables()) {
    const char* name = member.c_str();
    SCOPED_TRACE(name);
    LoadMissionTable(name, &table);
    if (HasFatalFailure()) return;
    EXPECT_LE(table.hour, 23);
    EXPECT_LE(table.minute, 59);
    // The player: SV41-00, or in a network table one network player for each slot 0..3.
    bool player = false;
    int slots = 0;
    int units = 0;
    for (const UnitRecord& u : table.units) {
      if (u.kind == 0) break;
      ++units;
      char unitName[8];
      FormatUnitName(u.kind, u.number, unitName);
      SCOPED_TRACE(unitName);
      player = player || (u.kind == MakeKindCode("SV41") && u.number == 0);
      if (u.kind == MakeKindCode("NETW")) {
        EXPECT_TRUE(IsNetworkTable(name));
        ASSERT_GE(u.number, 0);
        ASSERT_LT(u.number, 4);
        EXPECT_FALSE(slots & (1 << u.number));
        slots |= 1 << u.number;
      }
      EXPECT_NE(FindObjectKind(u.kind), nullptr);
      // Model-backed kinds come from the databases; listing them would put two units on a model.
      // The carrier is the exception: a mission lists it to have it there before the aircraft on
      // its deck, and its creation refuses the second unit of its name.
      if (u.kind != MakeKindCode("CARR")) {
        EXPECT_FALSE(IsModelUnitKind(u.kind));
      }
      EXPECT_NE(u.kind, MakeKindCode("MG33"));
      EXPECT_LE(u.appearance, 100u);
      EXPECT_EQ(u.commandPosition, 0);
      for (int32_t p = 0; p < kUnitCommandBytes && u.commands[p] != 0;) {
        ASSERT_TRUE(CheckUnitInstruction(u.commands, p)) << "position " << p;
        p += UnitInstructionLength(u.commands[p]);
      }
    }
    if (IsNetworkTable(name)) {
      EXPECT_EQ(slots, 0xF);
    } else {
      EXPECT_TRUE(player);
    }
    EXPECT_GE(units, 3);
  }
  CloseArchive();
}

// Every structure a mission lists stands in its theatre's or its own database as the numbered
// map object of its kind (a missing one would silently drop the target), and the structures of
// the air-to-ground training mission are worth its success.
TEST(Missions, StructuresNameTheirMapObjects) {
  ASSERT_EQ(chdir(GameFolder().c_str()), 0) << GameFolder();
  ASSERT_TRUE(OpenArchive("VeskaDemo.Dat")) << GameFolder();
  struct Object { uint32_t kind; const char* name; };
  const Object objects[] = {{MakeKindCode("BLDG"), "BLDG00"}, {MakeKindCode("FLOW"), "FLOW00"}};
  static UnitTable table;
  for (const std::string& name : MissionTables()) {
    const char* member = name.c_str();
    const struct { const char* table; std::string theatre; } m = {
        member, std::string("TDB") + member[3] + "00"};
    SCOPED_TRACE(m.table);
    LoadMissionTable(m.table, &table);
    if (HasFatalFailure()) return;
    ASSERT_EQ(LoadObjectDatabase(m.theatre.c_str()), 1);
    const std::string own = "MDB" + std::string(m.table).substr(3);
    ASSERT_EQ(LoadObjectDatabase(own.c_str()), 1);
    int32_t worth = 0;
    for (const UnitRecord& u : table.units) {
      if (u.kind == 0) break;
      for (const Object& o : objects) {
        if (u.kind != o.kind) continue;
        char unitName[8];
        FormatUnitName(u.kind, u.number, unitName);
        EXPECT_NE(FindModelNumbered(o.name, u.number), nullptr) << unitName;
        for (int32_t p = 0; p + 1 < kUnitCommandBytes && IsStartOpcode(u.commands[p]);
             p += UnitInstructionLength(u.commands[p])) {
          if (u.commands[p] == 0x17) worth += u.commands[p + 1];
        }
      }
    }
    if (std::string(m.table) == "PDB005") {
      EXPECT_GE(worth, 100);
    }
    UnloadAllObjectData();
  }
  CloseArchive();
}

// What the shell shows before a flight agrees with the flight: the sky of the header pictures
// (night for training mission 4 and campaign missions 6, 7, 10, 12, 13, 20 and 24, day for the
// others) is the mission's time of day, and a lesson's mission leaves the player's stores to the
// lesson (its loadout is the lesson's own, so the player's unit sets none).
TEST(Missions, TimesMatchTheHeaderSkyAndLessonsKeepTheirLoadouts) {
  ASSERT_EQ(chdir(GameFolder().c_str()), 0) << GameFolder();
  ASSERT_TRUE(OpenArchive("VeskaDemo.Dat")) << GameFolder();
  ASSERT_TRUE(LoadTrigTables(1));
  const struct { const char* table; bool night; } members[] = {
      {"PDB001", false}, {"PDB002", false}, {"PDB003", false}, {"PDB004", true},
      {"PDB005", false}, {"PDB006", false}, {"PDB201", false}, {"PDB202", false}};
  static UnitTable table;
  for (const auto& m : members) {
    SCOPED_TRACE(m.table);
    LoadMissionTable(m.table, &table);
    if (HasFatalFailure()) return;
    int16_t sun[3];
    SunDirectionAt(int32_t(table.hour) * 3600 + int32_t(table.minute) * 60, sun);
    EXPECT_EQ(sun[1] < 0, m.night) << table.hour << ":" << table.minute;
    if (std::string(m.table) >= "PDB201") continue;
    for (const UnitRecord& u : table.units) {
      if (u.kind == 0) break;
      if (u.kind != MakeKindCode("SV41") || u.number != 0) continue;
      for (int32_t p = 0; p < kUnitCommandBytes && IsStartOpcode(u.commands[p]);
           p += UnitInstructionLength(u.commands[p])) {
        EXPECT_NE(u.commands[p], 0x0e) << "the player's unit sets a loadout";
      }
    }
  }
  FreeTrigTables();
  CloseArchive();
}

// A computer-flown aircraft that waits to come near a waypoint measures the distance on every
// axis, height too, and its autopilot flies the height it holds, not the waypoint's: a wait on
// a waypoint far above or below that height is never met, and the aircraft circles it for the
// rest of the flight. Every such wait in every mission table is within reach of the height the
// program holds when it waits: the height the aircraft is at when an instruction first engages
// its autopilot (its airborne start), or a later hold-altitude instruction's (after a take-off
// or a hold above the ground the height is not known here and not checked).
TEST(AiPilots, EveryWaypointWaitIsWithinReachOfTheHeightHeld) {
  ASSERT_EQ(chdir(GameFolder().c_str()), 0) << GameFolder();
  ASSERT_TRUE(OpenArchive("VeskaDemo.Dat")) << GameFolder();
  const std::vector<std::string>& members = MissionTables();
  constexpr int32_t kUnknown = -1;
  static UnitTable table;
  for (const std::string& member : members) {
    SCOPED_TRACE(member);
    LoadMissionTable(member.c_str(), &table);
    if (HasFatalFailure()) return;
    for (const UnitRecord& u : table.units) {
      if (u.kind == 0) break;
      const ObjectKind* row = FindObjectKind(u.kind);
      if (row == nullptr || row->destroy != DestroyAircraft) continue;
      if (u.kind == MakeKindCode("SV41") && u.number == 0) continue;  // the player flies it
      char unitName[8];
      FormatUnitName(u.kind, u.number, unitName);
      int32_t start = kUnknown, held = kUnknown;
      int32_t waypoint = 1;
      bool engaged = false;
      for (int32_t p = 0; p < kUnitCommandBytes && u.commands[p] != 0;) {
        const uint8_t op = u.commands[p];
        const int32_t length = UnitInstructionLength(op);
        if (length <= 0 || p + length > kUnitCommandBytes) break;
        const uint8_t n = p + 1 < kUnitCommandBytes ? u.commands[p + 1] : 0;
        if (op == 0x13) start = n >= 100 ? kUnknown : n * 120000;
        if (op == 0x1c || op == 0x1d || op == 0x1e || op == 0x1f) {
          if (!engaged) held = start;  // engaging from off holds the height it is at
          engaged = true;
        }
        if (op == 0x21 || op == 0x1a || op == 0x42 || op == 0x43) {
          held = kUnknown;
          engaged = true;
        }
        if (op == 0x20) held = n * 120000;
        if (op == 0x1c) waypoint = n;
        if (op == 0x1d) waypoint = kUnknown;  // drawn when it runs
        if (op == 0x2d && held != kUnknown && waypoint >= 0 && waypoint < kUnitWaypoints) {
          const int32_t within = n * 120000 + 24000;
          EXPECT_LT(std::abs(u.waypoints[waypoint].y - held), within)
              << unitName << " waits at byte " << p << " to come within " << within
              << " of waypoint " << waypoint << " at height " << u.waypoints[waypoint].y
              << " holding " << held;
        }
        p += length;
      }
    }
  }
  CloseArchive();
}

}  // namespace
