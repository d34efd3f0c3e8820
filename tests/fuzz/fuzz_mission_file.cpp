// Fuzzes the mission file reader: any bytes decode or are refused with a message; a decoded
// mission encodes and decodes again to the same bytes; and everything the editor then does with
// its units (icons, places, photos, armament, objective counts, the base and landing rules,
// drawing order and numbering) stays inside its tables, whatever the file said.
//
// With VESKA_WRITE_SEEDS=<folder> set, the first call writes the seed missions there and exits.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/mission_document.h"
#include "editor/mission_file.h"
#include "file_output.h"
#include "mission_file_writer.h"
#include "platform/bytes.h"
#include "sample_missions.h"

namespace {

std::vector<uint8_t> Sample(SampleMission which) {
  MissionDocument doc;
  if (!BuildSampleMission(which, &doc)) std::abort();
  return EncodeMissionFile(doc);
}

int WriteSeeds(const std::string& folder) {
  std::vector<std::vector<uint8_t>> seeds;
  seeds.push_back(Sample(SampleMission::Empty));
  seeds.push_back(Sample(SampleMission::NewMission));
  seeds.push_back(Sample(SampleMission::Full));
  // Cut inside the last command, and a unit count far beyond the file.
  std::vector<uint8_t> cut = seeds.back();
  cut.resize(cut.size() - 3);
  seeds.push_back(cut);
  std::vector<uint8_t> huge = seeds[1];
  StoreBE32(&huge[kMissionUnitTableBytes + 2090], 0xFFFFFFFFu);
  seeds.push_back(huge);
  return WriteSeedFiles(folder, seeds) ? 0 : 1;
}

void Exercise(MissionDocument& doc) {
  uint32_t sum = 0;
  for (const auto& unit : doc.units) {
    MissionUnit* u = unit.get();
    sum += GetUnitIcon(u) + IconFor(u, true) + GetTargetPlace(u) + CountPlaceItems(u);
    sum += GetUnitPhoto(u, 1) + GetUnitPhoto(u, 8) + GetUnitLoadout(u) + MaxWaypoints(u);
    for (uint32_t c = 0; c < 5; ++c) sum += CountUnitObjectiveItems(u, c);
    sum += IsAirborneStart(u) ? 1 : 0;
    sum += uint32_t(KindLongName(u->kind)[0]) + uint32_t(KindShortName(u->kind)[0]);
    SetArmamentText(u);
    for (uint32_t base = 0; base <= 9; ++base) {
      sum += uint32_t(BaseAvailability(doc, u->kind, base, u) + LandingStatus(doc, u->kind, base, u));
    }
    for (const auto& w : u->waypoints) {
      for (const auto& c : w->commands) {
        sum += uint32_t(GetCommandPanel(c.get())) + uint32_t(CommandTypeName(c->type)[0]);
      }
    }
  }
  RenumberAllKinds(doc);
  if (!doc.units.empty()) SelectUnit(doc, doc.units.front().get());
  ClearEditorSelection();
  if (sum == 0xFFFFFFFFu) std::puts("");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("VESKA_WRITE_SEEDS")) std::exit(WriteSeeds(folder));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MissionDocument doc;
  std::string error;
  if (!DecodeMission(data, size, &doc, &error)) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  const std::vector<uint8_t> once = EncodeMissionFile(doc);
  MissionDocument again;
  if (!DecodeMission(once.data(), once.size(), &again, &error)) std::abort();
  if (EncodeMissionFile(again) != once) std::abort();
  Exercise(doc);
  return 0;
}
