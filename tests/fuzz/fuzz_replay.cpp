// Fuzzes the replay file reader: any file is read or refused cleanly; a record that is read has
// its data-naming fields in range and writes back to the same bytes; a unit table that is read
// carries no run-time words, and every unit program in it walks without leaving its record.
//
// With VESKA_WRITE_SEEDS=<folder> set, the first call writes a few seed replays there and exits.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "file_output.h"
#include "flight/replay_file.h"
#include "host/host.h"
#include "platform/bytes.h"
#include "platform/fixed_math.h"
#include "sim/unit_commands.h"

namespace {

std::string gInputFolder;
std::string gInputPath;
std::string gOutputPath;

void RemoveFiles() {
  std::remove(gInputPath.c_str());
  std::remove(gOutputPath.c_str());
  rmdir(gInputFolder.c_str());
}

std::unique_ptr<FlightRecord> SeedRecord() {
  auto r = std::make_unique<FlightRecord>();
  std::memset(r.get(), 0, sizeof(FlightRecord));
  std::strcpy(r->description, "seed flight");
  r->version = kFlightRecordVersion;
  std::strcpy(r->callsign, "zep:F16C 3");
  r->damageMask = 0x1FFFFF;
  r->radarOption = 1;
  r->missionType = 2;
  r->missionNumber = 4;
  r->aircraftKind = MakeKindCode("F16C");
  r->startTick = -1234;
  r->unitNumber = 3;
  r->squadron = 2;
  std::memcpy(r->loadout, "BCAAAUAACB", 10);
  for (int i = 0; i < 40; ++i) {
    r->log[i] = ControlFrame{uint8_t(i % 5), uint8_t(i * 7), int8_t(i - 20), int8_t(20 - i)};
  }
  r->log[40].command = kControlCommandEndOfFlight;
  return r;
}

std::unique_ptr<UnitTable> SeedTable() {
  auto t = std::make_unique<UnitTable>();
  t->hour = 6;
  t->minute = 30;
  const uint8_t program[] = {0x0c, 21, 0x0d, 1, 0x10, 1, 5, 0x13, 7, 0x1c, 1, 0x34, 3, 'F',
                             'R', 'N', 'D', ' ', ' ', ' ', 0x3a, 9, 0x24, 0};
  for (int i = 0; i < 4; ++i) {
    UnitRecord& u = t->units[i];
    u.kind = i == 0 ? MakeKindCode("SV41") : MakeKindCode("F16C");
    u.number = int16_t(i);
    u.flags = 0x0001;
    std::memcpy(u.commands, program, sizeof program);
    for (int w = 0; w < kUnitWaypoints; ++w) u.waypoints[w] = Vector3{w * 120000, 6000, -w};
    u.appearance = uint32_t(25 * i);
  }
  return t;
}

std::vector<uint8_t> Encode(const FlightRecord& record, const UnitTable* table) {
  std::vector<uint8_t> bytes(table ? kReplayFileBytes : kFlightRecordBytes);
  if (!EncodeFlightRecord(record, bytes.data(), kFlightRecordBytes)) std::abort();
  if (table && !EncodeUnitTable(*table, bytes.data() + kReplayUnitTableOffset, kUnitTableBytes)) {
    std::abort();
  }
  return bytes;
}

int WriteSeeds(const std::string& folder) {
  auto record = SeedRecord();
  auto table = SeedTable();
  std::vector<std::vector<uint8_t>> seeds;
  seeds.push_back(Encode(*record, table.get()));
  seeds.push_back(Encode(*record, nullptr));
  {
    std::vector<uint8_t> cut = Encode(*record, table.get());
    cut.resize(kFlightRecordBytes + 600);
    seeds.push_back(cut);
  }
  {
    auto damaged = SeedRecord();
    damaged->squadron = 40;
    std::memset(damaged->names[0], 'N', sizeof damaged->names[0]);
    seeds.push_back(Encode(*damaged, nullptr));
  }
  seeds.push_back(std::vector<uint8_t>(1004, 'x'));
  return WriteSeedFiles(folder, seeds) ? 0 : 1;
}

// Walks a program the ways the simulation does; every instruction found must lie inside it.
void WalkProgram(const UnitRecord& unit) {
  UnitRecord copy = unit;
  RunStartOpcodes(&copy, nullptr, nullptr);
  UnitInstruction instruction;
  if (DecodeUnitInstruction(copy, &instruction) &&
      copy.commandPosition + instruction.length > kUnitCommandBytes) {
    std::abort();
  }
  UnitRecord rejoin = unit;
  int16_t saved = 0;
  if (RejoinCommandList(&rejoin, &saved) &&
      (rejoin.commandPosition >= kUnitCommandBytes ||
       rejoin.commands[rejoin.commandPosition] != 0x1c)) {
    std::abort();
  }
  for (int32_t p = 0; p < kUnitCommandBytes; ++p) {
    if (unit.commands[p] == 0x34 && CheckUnitInstruction(unit.commands, p)) {
      UnitReference reference;
      DecodeUnitReference(&unit.commands[p + 2], &reference);
    }
    UnitResetTarget(unit.commands, p);
  }
  int32_t success = 0, failure = 0;
  DroppedUnitScore(unit, &success, &failure);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("VESKA_WRITE_SEEDS")) std::exit(WriteSeeds(folder));
  gInputFolder = MakeScratchFolder("fuzz");
  if (gInputFolder.empty()) std::abort();
  gInputPath = gInputFolder + "/in.rpl";
  gOutputPath = gInputFolder + "/out.rpl";
  std::atexit(RemoveFiles);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WriteBinaryFile(gInputPath, data, size)) std::abort();

  // The records live from input to input: large blocks allocated afresh each time would cost
  // more than the reading they are there for.
  static auto record = std::make_unique<FlightRecord>();
  static auto table = std::make_unique<UnitTable>();
  std::memset(record.get(), 0x5A, sizeof(FlightRecord));
  const int32_t readRecord = ReadFlightRecord(record.get(), gInputPath.c_str());
  if (readRecord != 0) {
    if (size < kFlightRecordBytes || !CheckFlightRecordFields(*record)) std::abort();
    char name[kFlightNameBytes];
    GetFlightRecordInfo(*record, name, name, name, name, nullptr, nullptr, nullptr, nullptr,
                        nullptr);
  }

  *table = UnitTable{};
  const int32_t readUnits = ReadReplayUnits(table.get(), gInputPath.c_str());
  if (readUnits != 0) {
    if (size < kReplayFileBytes) std::abort();
    for (const UnitRecord& unit : table->units) {
      if (unit.think || unit.hit || unit.object || unit.state || unit.created) std::abort();
      WalkProgram(unit);
    }
  }

  char text[kReplayTextBytes];
  if (ReadReplayText(text, gInputPath.c_str()) != 0 && std::memchr(text, '\0', sizeof text) ==
                                                            nullptr) {
    std::abort();
  }

  // The codec is exact: what was read writes back as the very bytes it came from.
  if (readRecord != 0) {
    char description[kReplayTextBytes];
    std::memcpy(description, record->description, kFlightDescriptionBytes);
    description[kFlightDescriptionBytes] = '\0';
    if (!WriteReplayFile(record.get(), readUnits ? table.get() : nullptr, description,
                         gOutputPath.c_str())) {
      std::abort();
    }
    std::FILE* out = std::fopen(gOutputPath.c_str(), "rb");
    if (out == nullptr) std::abort();
    static std::vector<uint8_t> written(kFlightRecordBytes);
    const bool whole = std::fread(written.data(), 1, written.size(), out) == written.size();
    std::fclose(out);
    // The description is written as far as its first NUL, padded with NULs; the rest as read.
    if (!whole ||
        std::memcmp(written.data(), record->description, kFlightDescriptionBytes) != 0 ||
        std::memcmp(written.data() + kFlightDescriptionBytes, data + kFlightDescriptionBytes,
                    kFlightRecordBytes - kFlightDescriptionBytes) != 0) {
      std::abort();
    }
  }
  return 0;
}
