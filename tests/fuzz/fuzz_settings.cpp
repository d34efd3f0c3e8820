// Fuzzes the settings file reader: any file loads into a block whose texts are terminated and
// whose fields are in their ranges, repairing it twice changes nothing, and switching pilots
// keeps it so; a file put aside as damaged is kept byte for byte.
//
// With VESKA_WRITE_SEEDS=<folder> set, the first call writes a few seed files there and exits.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "file_output.h"
#include "host/host.h"
#include "platform/settings_file.h"

namespace {

std::string gFolder;

std::vector<uint8_t> Image() {
  std::vector<uint8_t> image(kSettingsFileBytes);
  if (!EncodeSettings(gSettings, image.data(), image.size())) std::abort();
  return image;
}

int WriteSeeds(const std::string& folder) {
  std::vector<std::vector<uint8_t>> seeds;
  ResetSettings();
  seeds.push_back(Image());
  std::strcpy(gSettings.pilot.name, "Seed");
  gSettings.pilot.medalCount = 3;
  gSettings.pilot.medals[0] = 4;
  gSettings.roster[2].squadron = 5;
  gSettings.topPilots.count = 2;
  gSettings.lastResult.kind = 4;
  gSettings.lastResult.missionNumber = 12;
  gSettings.currentPilotNumber = 3;
  seeds.push_back(Image());
  std::vector<uint8_t> damaged = Image();
  for (size_t i = 0; i < damaged.size(); i += 7) damaged[i] = 0xFF;
  seeds.push_back(damaged);
  std::vector<uint8_t> cut = Image();
  cut.resize(1500);
  seeds.push_back(cut);
  seeds.push_back({});
  return WriteSeedFiles(folder, seeds) ? 0 : 1;
}

void RemoveFolder() {
  std::remove((gFolder + "/Veska.cfg").c_str());
  std::remove((gFolder + "/Veska.cfg.new").c_str());
  std::remove((gFolder + "/Veska.cfg.damaged").c_str());
  rmdir(gFolder.c_str());
}

template <size_t N>
void CheckText(const char (&text)[N]) {
  if (std::memchr(text, 0, N) == nullptr) std::abort();
}

void CheckPilot(const PilotRecord& p) {
  CheckText(p.name);
  CheckText(p.callsign);
  CheckText(p.notes);
  if (p.rank < 0 || p.rank > 5 || p.status < 0 || p.status > 4) std::abort();
  if (p.squadron < 0 || p.squadron > 7 || p.portrait < 0 || p.portrait > 10) std::abort();
  if (p.medalCount < 0 || p.medalCount > kMedalSlots || p.score < 0) std::abort();
  for (int i = 0; i < p.medalCount; ++i) {
    if (p.medals[i] < 1 || p.medals[i] > 28) std::abort();
  }
  if (p.campaignMission < 1 || p.campaignMission > 28 || p.missionType < 0 || p.missionType > 4) {
    std::abort();
  }
  for (int i = 0; i < kStations; ++i) {
    if (p.loadout[i] < 1 || p.loadout[i] > kMaxStationMask) std::abort();
  }
}

void CheckBlock() {
  const SettingsBlock& s = gSettings;
  CheckPilot(s.pilot);
  for (const PilotRecord& r : s.roster) CheckPilot(r);
  if (s.topPilots.count < 0 || s.topPilots.count > kTopPilots) std::abort();
  for (const auto& name : s.topPilots.names) CheckText(name);
  CheckText(s.lastResult.pilotName);
  CheckText(s.lastReplayName);
  CheckText(s.lastMissionPath);
  if (s.currentPilotNumber < 1 || s.currentPilotNumber > kRosterPilots) std::abort();
  if (s.prefs.videoMode < 0 || s.prefs.videoMode > 2 || s.prefs.renderMode > 2) std::abort();
  if (s.prefs.visibility < 0 || s.prefs.visibility > 2) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("VESKA_WRITE_SEEDS")) std::exit(WriteSeeds(folder));
  host::Init(host::Backend::Headless);
  gFolder = MakeScratchFolder("fuzz");
  if (gFolder.empty() || chdir(gFolder.c_str()) != 0) std::abort();
  std::atexit(RemoveFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WriteBinaryFile(kSettingsFileName, data, size)) std::abort();
  gSettings = SettingsBlock{};
  LoadSettings();
  CheckBlock();
  // A file not taken as it stands is kept aside whole, and nothing else is lost.
  const std::string kept = std::string(kSettingsFileName) + ".damaged";
  if (host::PathExists(kept)) {
    std::vector<uint8_t> back;
    if (!host::ReadWholeFile(kept, &back) || back != std::vector<uint8_t>(data, data + size)) {
      std::abort();
    }
    std::remove(kept.c_str());
  }
  const std::vector<uint8_t> once = Image();
  ValidateSettings();
  if (Image() != once) std::abort();
  for (int32_t n = 0; n <= kRosterPilots + 1; ++n) {
    SelectPilot(n);
    CheckBlock();
  }
  // What is saved loads back unchanged.
  if (!SaveSettings()) std::abort();
  const std::vector<uint8_t> saved = Image();
  gSettings = SettingsBlock{};
  LoadSettings();
  if (Image() != saved) std::abort();
  return 0;
}
