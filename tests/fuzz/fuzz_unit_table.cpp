// Fuzzes the unit-table reader and the mission load behind it: any bytes decode or are refused
// cleanly; a decoded table encodes back to the same bytes (the run-time words as 0); and the
// table, handed to the load as a replay's table, is rolled, created, stepped and destroyed
// without reading or writing out of bounds, whatever its kinds, numbers and programs say.
//
// With VESKA_WRITE_SEEDS=<folder> set, the first call writes a few seed tables there and exits.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "file_output.h"
#include "graphics/object_database.h"
#include "mission_text.h"
#include "platform/archive.h"
#include "platform/fixed_math.h"
#include "sim/unit_table.h"
#include "trig_tables.h"

namespace {

std::string gFolder;
std::string gArchivePathName;

void RemoveArchive() {
  std::remove(gArchivePathName.c_str());
  rmdir(gFolder.c_str());
}

std::vector<uint8_t> Encoded(const UnitTable& table) {
  std::vector<uint8_t> bytes(kUnitTableBytes);
  EncodeUnitTable(table, bytes.data(), bytes.size());
  return bytes;
}

int WriteSeeds(const std::string& folder) {
  std::vector<std::vector<uint8_t>> seeds;
  const char* const texts[] = {
      "time 09:30\nunit SV41-00\n side 1\n startwp 0\n airstart 7\nend\n"
      "unit F16C-01\n appear 50\n side 0\n skill 3 5\n loadout BCAAAUAACB\n"
      "top:\n flyto 1\n wait 5 20\n goto top\nend\n"
      "unit T72A-02\n worth 5\n setwp 3 2 100 RUNW00A\n taxi 3\nend\n",
      "sky overcast\nvisibility fog\nunit SV41-00\nend\nunit MG33-07\nend\n",
      "unit F16C-01\n cost 9\nend\nunit SV41-00\n appear 1\nend\n",
  };
  for (const char* text : texts) {
    UnitTable table;
    std::string error;
    if (!AssembleMissionText(text, &table, &error)) {
      std::fprintf(stderr, "seed mission: %s\n", error.c_str());
      return 1;
    }
    seeds.push_back(Encoded(table));
  }
  // Garbage run-time words, a position past the program, waypoint and jump operands out of range.
  UnitTable hostile{};
  hostile.units[0].kind = MakeKindCode("SV41");
  hostile.units[0].commandPosition = 250;
  hostile.units[1].kind = MakeKindCode("F14D");
  hostile.units[1].number = -300;
  const uint8_t program[] = {0x11, 200, 0x12, 30, 250, 0x3f, 99, 255, 255, 'X', 'X', 'X', 'X',
                             'X', 'X', 'X', 'X', 0x3a, 255};
  std::memcpy(hostile.units[1].commands, program, sizeof program);
  hostile.units[1].appearance = 0xFFFFFFFFu;
  std::vector<uint8_t> bytes = Encoded(hostile);
  for (int r = 0; r < 4; ++r) std::memset(&bytes[kUnitTableHeadBytes + r * kUnitRecordBytes + 498], 0xAB, 12);
  seeds.push_back(bytes);
  seeds.push_back(std::vector<uint8_t>(kUnitTableBytes - 1, 0));
  return WriteSeedFiles(folder, seeds) ? 0 : 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("VESKA_WRITE_SEEDS")) std::exit(WriteSeeds(folder));
  // The archive of a load: the tables that seed the appearance roll and the theatre and mission
  // databases (without models) of theatre 0, mission 1.
  gFolder = MakeScratchFolder("fuzz");
  if (gFolder.empty()) std::abort();
  gArchivePathName = gFolder + "/u.dat";
  ArchiveWriter writer;
  std::string error;
  if (!writer.Add("SIN", SineMemberBytes(), &error) || !writer.Add("TAN", TanMemberBytes(), &error) ||
      !writer.Add("ATAN", AtanMemberBytes(), &error) ||
      !writer.Add("TDB000", EmptyMissionDatabase(), &error) ||
      !writer.Add("MDB001", EmptyMissionDatabase(), &error) ||
      !writer.WriteFile(gArchivePathName, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::abort();
  }
  std::atexit(RemoveArchive);
  if (!OpenArchive(gArchivePathName.c_str())) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static UnitTable table;
  if (!DecodeUnitTable(data, size, &table)) {
    if (size >= kUnitTableBytes) std::abort();  // every whole table decodes
    return 0;
  }
  std::vector<uint8_t> again = Encoded(table);
  for (size_t i = 0; i < kUnitTableBytes; ++i) {
    const size_t inRecord = (i - kUnitTableHeadBytes) % kUnitRecordBytes;
    const bool runTimeWord = i >= kUnitTableHeadBytes && inRecord >= 498 && inRecord < 510;
    if (again[i] != (runTimeWord ? 0 : data[i])) std::abort();
  }

  // Half the inputs also load as a replay's table (the other half ends at the codec, so the
  // fuzzer explores the reader quickly too).
  if (data[0] & 1) return 0;
  const uint32_t seed = uint32_t(data[1]) | uint32_t(data[2]) << 8;
  if (!LoadTrigTables(seed)) std::abort();
  const UnitTable original = table;
  gSimFlightLink = SimFlightLink{};
  gSimFlightLink.preloadedTable = &table;
  if (LoadMissionUnits(1, 0, seed)) {
    for (int step = 0; step < 8; ++step) StepSimulation();
  }
  DestroyAllUnits();
  UnloadAllObjectData();
  FreeTrigTables();
  gSimFlightLink = SimFlightLink{};
  // The caller's table is never changed by a load.
  if (Encoded(original) != Encoded(table)) std::abort();
  return 0;
}
