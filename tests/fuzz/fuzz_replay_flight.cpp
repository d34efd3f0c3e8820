// Fuzzes a replay played back with its own unit table: an input is the stored unit table the
// flight started from (its first 51,408 bytes; a shorter input keeps the seed table's rest) and,
// after it, the input log as four-byte control frames (repeat, command, stick x, stick y). The
// table is loaded as a replay's table, and the log drives the player's aircraft step by step for
// up to a few hundred steps, whatever its commands and the table's kinds, programs and numbers
// say, without reading or writing out of bounds.
//
// With VESKA_WRITE_SEEDS=<folder> set, the first call writes a few seed replays there and exits.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "flight_fuzz_models.h"
#include "file_output.h"
#include "sim/flight_record.h"
#include "graphics/object_database.h"
#include "mission_text.h"
#include "platform/archive.h"
#include "platform/control_frame.h"
#include "platform/fixed_math.h"
#include "sim/flight_context.h"
#include "sim/unit_table.h"
#include "trig_tables.h"

namespace {

constexpr int32_t kSteps = 200;
std::string gFolder, gPath;
std::vector<uint8_t> gSeedTable;

void Remove() {
  std::remove(gPath.c_str());
  rmdir(gFolder.c_str());
}

int WriteSeeds(const std::string& folder) {
  std::vector<std::vector<uint8_t>> seeds;
  // The player in the air, a wingman and an enemy fighter, with a log of throttle, stick and
  // weapon commands.
  std::vector<uint8_t> seed = gSeedTable;
  const uint8_t log[] = {10, 13, 0, 0,  40, 0, 60, 216, 3, 57, 0, 0,   20, 17, 0, 0,
                         1, 25, 0, 0,   30, 5, 236, 10, 2, 63, 0, 0,   50, 98, 0, 0};
  seed.insert(seed.end(), log, log + sizeof log);
  seeds.push_back(seed);
  std::vector<uint8_t> shortTable(gSeedTable.begin(), gSeedTable.begin() + 600);
  shortTable.insert(shortTable.end(), log, log + 8);
  seeds.push_back(shortTable);
  return WriteSeedFiles(folder, seeds) ? 0 : 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  {
    UnitTable table;
    std::string error;
    const char* text =
        "time 10:00\nunit SV41-00\n wp 0 0ft 7000ft 0ft\n wp 1 0ft 7000ft 90000ft\n side 1\n"
        " startwp 0\n airstart 7\nend\nunit SV41-01\n wp 0 2000ft 7000ft 0ft\n side 1\n"
        " startwp 0\n airstart 7\nend\nunit F16C-02\n wp 0 0ft 9000ft 40000ft\n side 0\n"
        " skill 3 5\n startwp 0\n airstart 9\nend\n";
    if (!AssembleMissionText(text, &table, &error)) {
      std::fprintf(stderr, "seed mission: %s\n", error.c_str());
      std::abort();
    }
    gSeedTable.resize(kUnitTableBytes);
    if (!EncodeUnitTable(table, gSeedTable.data(), gSeedTable.size())) std::abort();
  }
  if (const char* folder = std::getenv("VESKA_WRITE_SEEDS")) std::exit(WriteSeeds(folder));
  gFolder = MakeScratchFolder("fuzz-replay");
  if (gFolder.empty()) std::abort();
  gPath = gFolder + "/r.dat";
  ArchiveWriter writer;
  std::string error;
  bool ok = writer.Add("SIN", SineMemberBytes(), &error) && writer.Add("TAN", TanMemberBytes(), &error) &&
            writer.Add("ATAN", AtanMemberBytes(), &error) &&
            writer.Add("TDB000", EmptyMissionDatabase(), &error) &&
            writer.Add("MDB001", EmptyMissionDatabase(), &error);
  for (const char* type : {"SV41", "F16C"}) {
    ok = ok && writer.Add(type, fuzz_models::AircraftDatabase(type), &error);
  }
  if (!ok || !writer.WriteFile(gPath, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::abort();
  }
  std::atexit(Remove);
  if (!OpenArchive(gPath.c_str())) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static UnitTable table;
  std::vector<uint8_t> image = gSeedTable;
  const size_t tableBytes = size < kUnitTableBytes ? size : kUnitTableBytes;
  std::memcpy(image.data(), data, tableBytes);
  if (!DecodeUnitTable(image.data(), image.size(), &table)) std::abort();  // a whole table decodes

  auto record = std::make_unique<FlightRecord>();
  std::memset(record.get(), 0, sizeof(FlightRecord));
  InitFlightRecord(record.get(), "", "", MakeKindCode("SV41"), 0, 0, 0, 1);
  gSimRecord = record.get();
  // The tables stay loaded from input to input (a load keeps what is in memory and seeds).
  if (!LoadTrigTables(uint32_t(size))) std::abort();
  gSimFlightLink = SimFlightLink{};
  gSimFlightLink.preloadedTable = &table;
  gMissionSuccessPoints = gMissionFailurePoints = 0;
  if (LoadMissionUnits(1, 0, uint32_t(size))) {
    int32_t step = 0;
    for (size_t at = kUnitTableBytes; at + 4 <= size && step < kSteps; at += 4) {
      const ControlFrame frame{0, data[at + 1], int8_t(data[at + 2]), int8_t(data[at + 3])};
      for (int32_t n = 0; n <= data[at] && step < kSteps; ++n, ++step) {
        gCurrentControlFrame = frame;
        StepSimulation();
      }
    }
    for (; step < 40; ++step) StepSimulation();  // every table flies a little
  }
  DestroyAllUnits();
  UnloadAllObjectData();
  gSimFlightLink = SimFlightLink{};
  gSimRecord = nullptr;
  gCurrentControlFrame = ControlFrame{};
  return 0;
}
