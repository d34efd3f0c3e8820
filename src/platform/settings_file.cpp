#include "platform/settings_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/app_frame.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/text_fonts.h"

SettingsBlock gSettings{};
int32_t gMissionType = kMissionTraining;
int32_t gCurrentMission = 1;
bool gSettingsFileMissing = false;
SettingsCalls gSettingsCalls;

namespace {

// The render modes the preferences may hold: the 3D devices the graphics layer finds present.
bool GlideOffered() {
  return gSettingsCalls.isGlideAvailable != nullptr && gSettingsCalls.isGlideAvailable();
}
bool OpenGlOffered() {
  return gSettingsCalls.isOpenGlAvailable != nullptr && gSettingsCalls.isOpenGlAvailable();
}

// The mode a new settings file starts in: the 3D card, else OpenGL where it runs on graphics
// hardware; a software OpenGL draws the same picture far slower than the software mode.
uint8_t DefaultRenderMode() {
  if (GlideOffered()) return 1;
  const bool hardware =
      gSettingsCalls.isOpenGlOnHardware != nullptr && gSettingsCalls.isOpenGlOnHardware();
  return OpenGlOffered() && hardware ? 2 : 0;
}

}  // namespace

bool IsRedFlagAvailable() {
  return gSettingsCalls.isRedFlagAvailable != nullptr && gSettingsCalls.isRedFlagAvailable();
}

bool IsRenderModeOffered(int32_t mode) {
  return mode == 0 || (mode == 1 && GlideOffered()) || (mode == 2 && OpenGlOffered());
}

bool SetRenderModePreference(int32_t mode) {
  if (!IsRenderModeOffered(mode)) return false;
  gSettings.prefs.renderMode = uint8_t(mode);
  return true;
}

namespace {

// One walk over the stored fields serves both directions, so the two can never disagree. The
// walker checks that every field lands at its stored offset.
struct Writer {
  uint8_t* p;
  size_t at = 0;
  bool ok = true;
  void Expect(size_t offset) { ok = ok && at == offset; }
  void U8(const uint8_t& v) { p[at++] = v; }
  void U16(const uint16_t& v) { StoreLE16(p + at, v), at += 2; }
  void U32(const uint32_t& v) { StoreLE32(p + at, v), at += 4; }
  void I32(const int32_t& v) { U32(uint32_t(v)); }
  void Bytes(const char* v, size_t n) { std::memcpy(p + at, v, n), at += n; }
};

struct Reader {
  const uint8_t* p;
  size_t at = 0;
  bool ok = true;
  void Expect(size_t offset) { ok = ok && at == offset; }
  void U8(uint8_t& v) { v = p[at++]; }
  void U16(uint16_t& v) { v = LoadLE16(p + at), at += 2; }
  void U32(uint32_t& v) { v = LoadLE32(p + at), at += 4; }
  void I32(int32_t& v) { v = int32_t(LoadLE32(p + at)), at += 4; }
  void Bytes(char* v, size_t n) { std::memcpy(v, p + at, n), at += n; }
};

// The pilot's fields from `base`; a roster record stores the score before the squadron and
// ends with its HUD colour, the current pilot the other way round and without it.
template <class IO, class Pilot>
void WalkPilot(IO& io, Pilot& pilot, size_t base, bool roster) {
  io.Expect(base);
  io.Bytes(pilot.name, kPilotNameBytes);
  io.I32(pilot.rank);
  io.U32(pilot.serial);
  io.Bytes(pilot.callsign, kPilotNameBytes);
  io.I32(pilot.status);
  io.I32(pilot.missionsFlown);
  io.I32(pilot.standing);
  io.Bytes(pilot.notes, kPilotNotesBytes);
  io.Expect(base + 0x47C);
  io.I32(pilot.portrait);
  for (auto& total : pilot.totals) io.U32(total);
  io.Expect(base + 0x4A4);
  if (roster) {
    io.I32(pilot.score);
    io.I32(pilot.squadron);
  } else {
    io.I32(pilot.squadron);
    io.I32(pilot.score);
  }
  io.I32(pilot.medalCount);
  for (auto& medal : pilot.medals) io.U32(medal);
  io.Expect(base + 0x4E8);
  io.I32(pilot.campaignMission);
  io.I32(pilot.missionType);
  io.U8(pilot.stageDone);
  io.U8(pilot.reserved);
  io.I32(pilot.networkChoice);
  io.I32(pilot.trainingChoice);
  io.I32(pilot.singleChoice);
  io.I32(pilot.redFlagChoice);
  io.Expect(base + 0x502);
  for (auto& mask : pilot.loadout) io.U32(mask);
  for (auto& mask : pilot.preset1) io.U32(mask);
  for (auto& mask : pilot.preset2) io.U32(mask);
  io.Expect(base + 0x56E);
  if (roster) io.U16(pilot.hudColour);
}

template <class IO, class Block>
void WalkSettings(IO& io, Block& b) {
  WalkPilot(io, b.pilot, 0, false);
  io.Expect(0x056E);
  auto& top = b.topPilots;
  io.I32(top.count);
  for (auto& name : top.names) io.Bytes(name, kPilotNameBytes);
  for (auto& v : top.serials) io.U32(v);
  for (auto& v : top.ranks) io.U32(v);
  for (auto& v : top.squadrons) io.U32(v);
  for (auto& v : top.scores) io.I32(v);
  io.Expect(0x0752);
  auto& o = b.prefs;
  io.U8(o.groundClutter);
  io.U8(o.atmospherics);
  io.U8(o.shadows);
  io.U8(o.cloudsAndStars);
  io.I32(o.visibility);
  io.U8(o.crashEnable);
  io.U8(o.limitedRounds);
  io.U8(o.radarDamage);
  io.U8(o.hydraulicsDamage);
  io.U8(o.avionicsDamage);
  io.U8(o.engineDamage);
  io.U8(o.weaponsDamage);
  io.U8(o.otherDamage);
  io.U8(o.airStartInNetwork);
  io.U8(o.highFidelityRadar);
  io.U8(o.realisticMissiles);
  io.U8(o.reserved1);
  io.Expect(0x0766);
  io.I32(o.friendlyLethality);
  io.I32(o.enemyLethality);
  io.I32(o.enemyPilotSkill);
  io.I32(o.enemyAaaSkill);
  io.I32(o.enemySamSkill);
  io.U8(o.radioVoice);
  io.U8(o.cockpitSounds);
  io.U8(o.engineSounds);
  io.U8(o.joystick);
  io.U8(o.programmableJoystick);
  io.U8(o.normalSensitivity);
  io.U8(o.normalFrameRate);
  io.U8(o.reserved2);
  io.Expect(0x0782);
  for (auto& v : o.buttonBindings) io.U16(v);
  io.U32(o.bindingMarker);
  io.I32(o.videoMode);
  io.U8(o.autoSetResolution);
  io.U8(o.renderMode);
  io.U16(o.hudColour);
  io.Expect(0x07CE);
  auto& r = b.lastResult;
  io.U32(r.kind);
  io.Bytes(r.pilotName, kPilotNameBytes);
  io.I32(r.status);
  io.I32(r.portrait);
  io.U32(r.unused);
  io.I32(r.rank);
  io.I32(r.squadron);
  for (auto& v : r.counters) io.U32(v);
  io.U8(r.promoted);
  io.U8(r.unhurt);
  io.U32(r.missionNumber);
  io.U8(r.success);
  io.U8(r.replayWritten);
  io.U32(r.replayMission);
  io.U32(r.replayType);
  io.Expect(0x085A);
  io.Bytes(b.lastReplayName, kSettingsPathBytes);
  for (auto& v : b.networkSettings) io.U32(v);
  io.U8(b.reserved1);
  io.U8(b.reserved2);
  io.U32(b.serialCounter);
  io.I32(b.currentPilotNumber);
  for (int i = 0; i < kRosterPilots; ++i) WalkPilot(io, b.roster[i], 0x0974 + i * kPilotRecordBytes, true);
  io.Expect(0x34F4);
  io.Bytes(b.lastMissionPath, kSettingsPathBytes);
  io.Expect(kSettingsFileBytes);
}

template <size_t N>
void Terminate(char (&text)[N]) {
  text[N - 1] = '\0';
}

void DefaultLoadout(PilotRecord& pilot) {
  for (auto& mask : pilot.loadout) mask = 1;
}

void DefaultPresets(PilotRecord& pilot) {
  static constexpr uint32_t kPreset1[kStations] = {2, 4, 0x20, 8, 0x20000, 8, 0x20, 4, 2};
  static constexpr uint32_t kPreset2[kStations] = {2, 0x20, 0x400, 8, 0x400, 8, 0x400, 0x20, 2};
  std::memcpy(pilot.preset1, kPreset1, sizeof kPreset1);
  std::memcpy(pilot.preset2, kPreset2, sizeof kPreset2);
}

void DefaultTexts(PilotRecord& pilot) {
  GetStringLine(12, pilot.name, sizeof pilot.name);
  GetStringLine(13, pilot.callsign, sizeof pilot.callsign);
  GetStringLine(14, pilot.notes, sizeof pilot.notes);
}

int32_t TickMission() { return int32_t(GetTicks() % 4) + 1; }

int32_t Clamp(int32_t value, int32_t lo, int32_t hi, int32_t replacement) {
  return value < lo || value > hi ? replacement : value;
}

void ClampPilot(PilotRecord& p) {
  p.status = Clamp(p.status, 0, 4, 0);
  p.rank = Clamp(p.rank, 0, 5, 0);
  p.squadron = Clamp(p.squadron, 0, 7, 0);
  if (p.missionsFlown < 0) p.missionsFlown = 0;
  if (p.standing < 0) p.standing = 0;
  if (p.score < 0) p.score = 0;
  for (auto& total : p.totals) {
    if (int32_t(total) < 0) total = 0;
  }
  p.portrait = Clamp(p.portrait, 0, 10, 0);
  p.medalCount = Clamp(p.medalCount, 0, kMedalSlots, 0);
  for (int32_t i = 0; i < p.medalCount; ++i) {
    if (p.medals[i] < 1 || p.medals[i] > 28) p.medals[i] = 1;
  }
  p.campaignMission = Clamp(p.campaignMission, 1, 28, 1);
  p.networkChoice = Clamp(p.networkChoice, 1, 6, 1);
  p.trainingChoice = Clamp(p.trainingChoice, 1, 6, 1);
  p.singleChoice = Clamp(p.singleChoice, 1, 28, 1);
  p.redFlagChoice = Clamp(p.redFlagChoice, 1, 8, 1);
  p.missionType = Clamp(p.missionType, 0, 4, 0);
  for (uint32_t* masks : {p.loadout, p.preset1, p.preset2}) {
    for (int i = 0; i < kStations; ++i) {
      if (masks[i] < 1 || masks[i] > kMaxStationMask) masks[i] = 1;
    }
  }
  // Texts from a damaged file may lack their terminator; every reader treats them as C strings.
  Terminate(p.name);
  Terminate(p.callsign);
  Terminate(p.notes);
}

// The pilot fields that travel between the current pilot and a roster record.
void CopyPilot(PilotRecord& to, const PilotRecord& from) {
  CopyFieldText(to.name, from.name, sizeof to.name);
  CopyFieldText(to.callsign, from.callsign, sizeof to.callsign);
  CopyFieldText(to.notes, from.notes, sizeof to.notes);
  to.rank = from.rank;
  to.serial = from.serial;
  to.status = from.status;
  to.missionsFlown = from.missionsFlown;
  to.standing = from.standing;
  to.portrait = from.portrait;
  std::memcpy(to.totals, from.totals, sizeof to.totals);
  to.medalCount = from.medalCount;
  std::memcpy(to.medals, from.medals, sizeof to.medals);
  to.campaignMission = from.campaignMission;
  to.missionType = from.missionType;
  to.stageDone = from.stageDone;
  to.networkChoice = from.networkChoice;
  to.trainingChoice = from.trainingChoice;
  to.singleChoice = from.singleChoice;
  to.redFlagChoice = from.redFlagChoice;
  std::memcpy(to.loadout, from.loadout, sizeof to.loadout);
  std::memcpy(to.preset1, from.preset1, sizeof to.preset1);
  std::memcpy(to.preset2, from.preset2, sizeof to.preset2);
  to.squadron = from.squadron;
  to.score = from.score;
}

void AfterPilotChange() {
  if (gSettingsCalls.setTheatreMapType != nullptr) {
    gSettingsCalls.setTheatreMapType(gSettings.pilot.missionType);
  }
  if (gSettingsCalls.drawShellHeaderPictures != nullptr) gSettingsCalls.drawShellHeaderPictures();
}

}  // namespace

void CopyFieldText(char* to, const char* from, size_t size) {
  if (to == nullptr || size == 0) return;
  const size_t length = from != nullptr ? strnlen(from, size - 1) : 0;
  if (length > 0) std::memmove(to, from, length);
  std::memset(to + length, 0, size - length);
}

bool EncodeSettings(const SettingsBlock& block, uint8_t* out, size_t size) {
  if (out == nullptr || size < kSettingsFileBytes) return false;
  Writer writer{out};
  WalkSettings(writer, block);
  return writer.ok;
}

bool DecodeSettings(const uint8_t* data, size_t size, SettingsBlock* out) {
  if (data == nullptr || out == nullptr || size != kSettingsFileBytes) return false;
  SettingsBlock block{};
  Reader reader{data};
  WalkSettings(reader, block);
  if (!reader.ok) return false;
  *out = block;
  return true;
}

void EncodePilotRecord(const PilotRecord& pilot, uint8_t* out) {
  Writer writer{out};
  WalkPilot(writer, pilot, 0, true);
}

void DecodePilotRecord(const uint8_t* data, PilotRecord* out) {
  Reader reader{data};
  WalkPilot(reader, *out, 0, true);
}

void DeriveCurrentMission() {
  PilotRecord& pilot = gSettings.pilot;
  gMissionType = pilot.missionType;
  switch (pilot.missionType) {
    case kMissionTraining:
      gCurrentMission = pilot.trainingChoice;
      break;
    case kMissionNetwork:
      gCurrentMission = pilot.networkChoice;
      break;
    case kMissionRedFlag:
      if (IsRedFlagAvailable()) {
        gCurrentMission = pilot.redFlagChoice;
        break;
      }
      pilot.missionType = kMissionCampaign;
      gMissionType = kMissionCampaign;
      gCurrentMission = 1;
      break;
    default:
      gCurrentMission = 1;
      break;
  }
}

void ResetOptions() {
  Preferences& o = gSettings.prefs;
  o.groundClutter = o.atmospherics = o.shadows = o.cloudsAndStars = 1;
  o.visibility = 2;
  o.crashEnable = o.limitedRounds = 1;
  o.radarDamage = o.hydraulicsDamage = o.avionicsDamage = 1;
  o.engineDamage = o.weaponsDamage = o.otherDamage = 1;
  o.airStartInNetwork = 0;
  o.highFidelityRadar = 1;
  o.realisticMissiles = 0;
  o.friendlyLethality = o.enemyLethality = o.enemyPilotSkill = 5;
  o.enemyAaaSkill = o.enemySamSkill = 5;
  o.radioVoice = o.cockpitSounds = o.engineSounds = 1;
  o.joystick = o.programmableJoystick = 0;
  o.normalSensitivity = 0;
  o.normalFrameRate = 1;
  std::memset(o.buttonBindings, 0, sizeof o.buttonBindings);
  o.bindingMarker = kBindingMarker;
  o.videoMode = 0;
  o.autoSetResolution = 1;
  o.renderMode = DefaultRenderMode();
  o.hudColour = 0;
}

void ResetCurrentPilot() {
  PilotRecord& p = gSettings.pilot;
  DefaultTexts(p);
  p.serial = gSettings.serialCounter++;
  p.rank = p.squadron = p.status = p.missionsFlown = p.standing = p.portrait = 0;
  std::memset(p.totals, 0, sizeof p.totals);
  p.score = 0;
  p.medalCount = 0;
  std::memset(p.medals, 0, sizeof p.medals);
  p.campaignMission = TickMission();
  p.stageDone = 0;
  gSettings.reserved1 = 0;
  p.networkChoice = p.trainingChoice = p.singleChoice = p.redFlagChoice = 1;
  gMissionType = kMissionCampaign;
  gCurrentMission = p.campaignMission;
  DefaultLoadout(p);
}

void ResetSettings() {
  gSettings = SettingsBlock{};
  gSettings.serialCounter = kFirstPilotSerial;
  ResetCurrentPilot();
  DefaultPresets(gSettings.pilot);
  gSettings.lastResult.replayWritten = 0;
  gSettings.topPilots.count = 0;
  ResetOptions();
  gSettings.lastResult.kind = kResultNothing;
  gSettings.lastReplayName[0] = '\0';
  gSettings.currentPilotNumber = 1;
  for (PilotRecord& r : gSettings.roster) {
    r = PilotRecord{};
    DefaultTexts(r);
    r.serial = gSettings.serialCounter++;
    r.campaignMission = TickMission();
    r.networkChoice = r.trainingChoice = r.singleChoice = r.redFlagChoice = 1;
    DefaultLoadout(r);
    DefaultPresets(r);
  }
  gSettings.lastMissionPath[0] = '\0';
}

void ClampPilotFields() {
  ClampPilot(gSettings.pilot);
  for (PilotRecord& r : gSettings.roster) ClampPilot(r);
  gSettings.currentPilotNumber = Clamp(gSettings.currentPilotNumber, 1, kRosterPilots, 1);
}

bool ValidateSettings() {
  ClampPilotFields();
  SettingsBlock& s = gSettings;
  TopPilotTable& top = s.topPilots;
  top.count = Clamp(top.count, 0, kTopPilots, 0);
  for (int i = 0; i < kTopPilots; ++i) {
    Terminate(top.names[i]);
    // Ranks and squadrons pick rank names and badges.
    if (top.ranks[i] > 5) top.ranks[i] = 0;
    if (top.squadrons[i] > 7) top.squadrons[i] = 0;
  }
  Preferences& o = s.prefs;
  o.visibility = Clamp(o.visibility, 0, 2, 2);
  for (int32_t* level : {&o.friendlyLethality, &o.enemyLethality, &o.enemyPilotSkill,
                         &o.enemyAaaSkill, &o.enemySamSkill}) {
    *level = Clamp(*level, 1, 9, 5);
  }
  // Only three flight video modes exist.
  o.videoMode = Clamp(o.videoMode, 0, 2, 0);
  if (o.bindingMarker != kBindingMarker) {
    std::memset(o.buttonBindings, 0, sizeof o.buttonBindings);
    o.bindingMarker = kBindingMarker;
  }
  // The input mode is the sum of the two device flags (0..2); the render mode picks a back end.
  if (o.joystick > 1) o.joystick = 0;
  if (o.programmableJoystick > 1) o.programmableJoystick = 0;
  if (o.renderMode > 2) o.renderMode = DefaultRenderMode();

  MissionResult& r = s.lastResult;
  bool keep = false;
  switch (r.kind) {
    case kResultNothing:
    case kResultNetwork:
    case kResultAborted:
    case kResultMissionFile:
      keep = true;
      break;
    case kResultCampaign:
    case kResultSingleMission:
      keep = r.missionNumber >= 1 && r.missionNumber <= 28;
      break;
    case kResultTraining:
      keep = r.missionNumber >= 1 && r.missionNumber <= 6;
      break;
    case kResultRedFlag:
      keep = r.missionNumber >= 1 && r.missionNumber <= 8 && IsRedFlagAvailable();
      break;
    default:
      break;
  }
  if (!keep) r.kind = kResultNothing;
  // The debriefing picks pictures and names by these.
  r.status = Clamp(r.status, 0, 4, 0);
  r.portrait = Clamp(r.portrait, 0, 10, 0);
  r.rank = Clamp(r.rank, 0, 5, 0);
  r.squadron = Clamp(r.squadron, 0, 7, 0);
  Terminate(r.pilotName);
  Terminate(s.lastReplayName);
  Terminate(s.lastMissionPath);
  return true;
}

namespace {

constexpr const char* kSettingsKeptSuffix = ".damaged";

// Set while a damaged file could not be put aside: no save may replace it.
bool sSaveBlocked = false;
// A failed save is told once, until a save succeeds again.
bool sSaveFailureTold = false;

// True when the image is a block as this game writes it: validation would change nothing in it.
// A binding area from before its marker is an older file, not a damaged one.
bool PassesValidation(const uint8_t* image) {
  SettingsBlock stored{};
  if (!DecodeSettings(image, kSettingsFileBytes, &stored)) return false;
  if (stored.prefs.bindingMarker != kBindingMarker) {
    std::memset(stored.prefs.buttonBindings, 0, sizeof stored.prefs.buttonBindings);
    stored.prefs.bindingMarker = kBindingMarker;
  }
  const SettingsBlock kept = gSettings;
  gSettings = stored;
  ValidateSettings();
  std::vector<uint8_t> expected(kSettingsFileBytes), repaired(kSettingsFileBytes);
  EncodeSettings(stored, expected.data(), expected.size());
  EncodeSettings(gSettings, repaired.data(), repaired.size());
  gSettings = kept;
  return expected == repaired;
}

// The player is told on stderr and in the game's error box: a player who starts the game from a
// desktop sees no terminal. Each fault is told once: at the load, or at the first failed save.
void Tell(const std::string& text) { TellPlayer(kGameBoxCaption, text); }

// A file that cannot be taken as it stands is put aside before anything can overwrite it.
void KeepDamagedFile(const char* why) {
  std::string kept;
  if (host::KeepFileAside(kSettingsFileName, kSettingsKeptSuffix, &kept)) {
    const size_t slash = kept.rfind('/');
    if (slash != std::string::npos) kept = kept.substr(slash + 1);
    Tell(std::string(kSettingsFileName) + " " + why + ": it is kept as " + kept +
         " and a new one is written");
    return;
  }
  sSaveBlocked = true;
  Tell(std::string(kSettingsFileName) + " " + why + " and cannot be renamed to keep it (" +
       std::strerror(errno) + "): the settings are not saved while it is there");
}

}  // namespace

void LoadSettings() {
  sSaveBlocked = false;
  sSaveFailureTold = false;
  // A save cut short leaves its temporary behind; the file itself is whole either way.
  const std::string stale = std::string(kSettingsFileName) + kSettingsTemporarySuffix;
  if (host::PathExists(stale) && !host::IsFolder(stale)) host::DeleteFile(stale);
  std::vector<uint8_t> bytes;
  const bool present = host::PathExists(kSettingsFileName);
  const bool folder = present && host::IsFolder(kSettingsFileName);
  // Never more than one byte past a settings file is read, and only from a regular file: a FIFO
  // or a device is not read at all.
  const bool read = present && !folder &&
                    host::ReadWholeFile(kSettingsFileName, &bytes, kSettingsFileBytes + 1);
  gSettingsFileMissing = !present;
  if (folder) {
    sSaveBlocked = true;
    Tell(std::string(kSettingsFileName) + " is a folder, not a settings file: the settings start "
         "afresh and are not saved while it is there");
    ResetSettings();
  } else if (!present) {
    ResetSettings();
  } else if (!read) {
    KeepDamagedFile("is not a file that can be read");
    ResetSettings();
  } else if (bytes.size() >= kSettingsFileBytes && PassesValidation(bytes.data())) {
    // Bytes after a sound block are left over from elsewhere; the next save writes the block
    // alone.
    DecodeSettings(bytes.data(), kSettingsFileBytes, &gSettings);
    ValidateSettings();
  } else if (bytes.size() > kSettingsFileBytes) {
    KeepDamagedFile("is longer than a settings file and damaged");
    ResetSettings();
  } else {
    KeepDamagedFile(bytes.size() < kSettingsFileBytes ? "is cut short" : "is damaged");
    // What a short file lacks is taken from the defaults of a new file, not left at zero: a
    // cut-off file keeps its pilots and still gets sensible options and serial numbers.
    std::vector<uint8_t> image(kSettingsFileBytes, 0);
    if (bytes.size() < kSettingsFileBytes) {
      ResetSettings();
      EncodeSettings(gSettings, image.data(), image.size());
    }
    if (!bytes.empty()) std::memcpy(image.data(), bytes.data(), bytes.size());
    DecodeSettings(image.data(), image.size(), &gSettings);
    ValidateSettings();
  }
  DeriveCurrentMission();
  if (gSettings.prefs.autoSetResolution != 0) SwitchDisplayTo640x480();
}

bool SaveSettings() {
  std::vector<uint8_t> image(kSettingsFileBytes, 0);
  if (!EncodeSettings(gSettings, image.data(), image.size())) return false;
  // What could not be put aside is not overwritten while it is there.
  if (sSaveBlocked && host::PathExists(kSettingsFileName)) return false;
  sSaveBlocked = false;
  if (host::ReplaceFile(kSettingsFileName, kSettingsTemporarySuffix, image)) {
    sSaveFailureTold = false;
    return true;
  }
  if (!sSaveFailureTold) {
    sSaveFailureTold = true;
    Tell(std::string("The settings could not be saved to ") + kSettingsFileName + " (" +
         host::LastReplaceFileFailure() + "): what changed since the last save is not kept");
  }
  return false;
}

void SelectPilot(int32_t n) {
  SettingsBlock& s = gSettings;
  PilotRecord& slot = s.roster[Clamp(s.currentPilotNumber, 1, kRosterPilots, 1) - 1];
  CopyPilot(slot, s.pilot);
  slot.hudColour = s.prefs.hudColour;
  if (n < 1 || n > kRosterPilots) return;
  s.currentPilotNumber = n;
  CopyPilot(s.pilot, s.roster[n - 1]);
  s.prefs.hudColour = s.roster[n - 1].hudColour;
  ClampPilotFields();
  DeriveCurrentMission();
  AfterPilotChange();
}
