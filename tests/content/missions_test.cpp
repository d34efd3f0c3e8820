// The generated mission unit tables in the game folder's archive follow the authoring rules the
// loader relies on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/archive.h"
#include "platform/fixed_math.h"
#include "sim/kinds.h"
#include "sim/unit_commands.h"
#include "sim/unit_table.h"

namespace {

std::string GameFolder() {
  const char* env = std::getenv("VESKA_GAME_DIR");
  return env && *env ? env : VESKA_GAME_FOLDER;
}

bool IsModelUnitKind(uint32_t kind) {
  for (uint32_t k : gModelUnitKinds) {
    if (k == kind) return true;
  }
  return false;
}

TEST(Missions, EveryTableHasThePlayerAndOnlyTableKinds) {
  // Read from the game folder as the current folder, as the game reads it, whatever the length
  // of the path to it (every member load opens the file again by that name).
  ASSERT_EQ(chdir(GameFolder().c_str()), 0) << GameFolder();
  ASSERT_TRUE(OpenArchive("VeskaDemo.Dat")) << GameFolder();
  const char* const members[] = {"PDB001", "PDB002", "PDB003", "PDB004",
                                 "PDB005", "PDB006", "PDB201", "PDB202"};
  static UnitTable table;
  for (const char* name : members) {
    SCOPED_TRACE(name);
    const uint32_t size = GetArchiveMemberSize(name);
    ASSERT_EQ(size, kUnitTableBytes);
    auto* bytes = static_cast<uint8_t*>(LoadArchiveMember(name));
    ASSERT_NE(bytes, nullptr);
    const bool decoded = DecodeUnitTable(bytes, size, &table);
    FreeBlock(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_LE(table.hour, 23);
    EXPECT_LE(table.minute, 59);
    bool player = false;
    int units = 0;
    for (const UnitRecord& u : table.units) {
      if (u.kind == 0) break;
      ++units;
      char unitName[8];
      FormatUnitName(u.kind, u.number, unitName);
      SCOPED_TRACE(unitName);
      player = player || (u.kind == MakeKindCode("SV41") && u.number == 0);
      EXPECT_NE(FindObjectKind(u.kind), nullptr);
      // Model-backed kinds come from the databases; listing them would put two units on a model.
      EXPECT_FALSE(IsModelUnitKind(u.kind));
      EXPECT_NE(u.kind, MakeKindCode("MG33"));
      EXPECT_LE(u.appearance, 100u);
      EXPECT_EQ(u.commandPosition, 0);
      for (int32_t p = 0; p < kUnitCommandBytes && u.commands[p] != 0;) {
        ASSERT_TRUE(CheckUnitInstruction(u.commands, p)) << "position " << p;
        p += UnitInstructionLength(u.commands[p]);
      }
    }
    EXPECT_TRUE(player);
    EXPECT_GE(units, 3);
  }
  CloseArchive();
}

}  // namespace
