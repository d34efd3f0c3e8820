#include "shell/flight_launcher.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "editor/mission_file.h"
#include "sim/flight_record.h"
#include "flight/replay_file.h"
#include "flight/start_errors.h"
#include "graphics/graphics_core.h"
#include "host/message_box.h"
#include "net/network_play.h"
#include "platform/app_frame.h"
#include "platform/key_events.h"
#include "platform/mac_paths.h"
#include "platform/screen_manager.h"
#include "platform/settings_file.h"
#include "platform/text_fonts.h"
#include "shell/career_scoring.h"
#include "flight/flight_start.h"
#include "shell/network_dialog.h"
#include "shell/replay_library.h"
#include "sim/unit_table.h"

MissionDocument* gBriefingMission = nullptr;
LauncherCalls gLauncherCalls;

namespace {

constexpr int32_t kPathBytes = 1024;
constexpr int32_t kUnsavedReplayLine = 21;

struct FlightNames {
  char names[4][kFlightNameBytes] = {};
  int16_t landingPlace = 0, pilotState = 0, aircraftLost = 0, outcome = 0;
  int16_t counters[kFlightResultCount] = {};
};

FlightNames ReadResults(const FlightRecord& record) {
  FlightNames info;
  GetFlightRecordInfo(record, info.names[0], info.names[1], info.names[2], info.names[3],
                      &info.landingPlace, &info.pilotState, &info.aircraftLost, &info.outcome,
                      info.counters);
  return info;
}

void ApplyFlightOptions(FlightRecord* record) {
  const Preferences& o = gSettings.prefs;
  SetFlightOptions(record, o.hydraulicsDamage, o.engineDamage, o.radarDamage, o.avionicsDamage,
                   o.weaponsDamage, o.otherDamage, o.highFidelityRadar, o.realisticMissiles,
                   o.crashEnable, o.limitedRounds, int16_t(o.enemyPilotSkill),
                   int16_t(o.enemySamSkill), int16_t(o.enemyAaaSkill),
                   int16_t(o.friendlyLethality), int16_t(o.enemyLethality));
}

void MakeFlightSettings(FlightSettings* settings, UnitTable* table, int32_t runRequest) {
  Preferences& o = gSettings.prefs;
  InitFlightSettings(settings, table, o.videoMode, o.autoSetResolution, o.visibility,
                     o.groundClutter, o.shadows, o.cloudsAndStars, o.atmospherics,
                     o.normalSensitivity == 0 ? 1 : 0, o.normalFrameRate,
                     o.joystick + o.programmableJoystick, runRequest, o.cockpitSounds,
                     o.engineSounds, o.radioVoice, 0, o.airStartInNetwork, o.renderMode,
                     o.buttonBindings);
}

void BeforeFlight() {
  SetHudColour(gSettings.prefs.hudColour);
  PrepareShellForFlight();
  gInShell = 0;
}

void AfterFlight() {
  gInShell = 1;
  RestoreShellAfterFlight();
  gSettings.prefs.hudColour = uint16_t(GetHudColour());
  SaveSettings();
  FlushKeyEvents();
  SetArrowCursor();
  RepaintAllScreens();
}

// Back to the frame after a flight that did not fly.
void ReturnToFrame() {
  if (gLoadoutReturnScreen != 0) {
    if (gLauncherCalls.setHostedScreen != nullptr) {
      gLauncherCalls.setHostedScreen(gLoadoutReturnScreen);
    }
    OpenScreen(kFrameScreen);
    gLoadoutReturnScreen = 0;
  } else {
    OpenScreen(kFrameScreen);
  }
  gFlyingOutsideCampaign = 0;
}

// The replay of the last flight; a flight that started from a table of its own (a mission file's)
// keeps that table in the file, so that it replays without the archive's.
void WriteLastReplay(FlightRecord* record, const UnitTable* table = nullptr) {
  char text[256];
  GetStringLine(kUnsavedReplayLine, text, sizeof text);
  char path[kPathBytes];
  int32_t written = 0;
  if (TranslateMacPath(path, sizeof path, kLastReplayPath)) {
    written = WriteReplayFile(record, table, text, path);
  }
  // A replay that cannot be kept is said once, until one is written again: the same folder in
  // the way would otherwise be told after every flight.
  static bool told = false;
  if (written == 0 && !told) {
    told = true;
    TellPlayer(kGameBoxCaption, std::string("The flight's replay could not be written (") +
                                    ReplayWriteProblem() +
                                    "): it cannot be saved or played again");
  }
  if (written != 0) told = false;
  MissionResult& result = gSettings.lastResult;
  result.replayWritten = written != 0 ? 1 : 0;
  result.replayMission = uint32_t(gCurrentMission);
  result.replayType = uint32_t(gMissionType);
}

void PutResults(const FlightNames& info, uint32_t missionNumber) {
  MissionResult& result = gSettings.lastResult;
  CopyFieldText(result.pilotName, gSettings.pilot.name, sizeof result.pilotName);
  result.portrait = gSettings.pilot.portrait;
  for (int i = 0; i < 9; ++i) result.counters[i] = uint32_t(int32_t(info.counters[i]));
  result.missionNumber = missionNumber;
  result.success = info.outcome == 2 ? 1 : 0;
}

void OpenDebriefing() {
  if (gLauncherCalls.showLoadingBanner != nullptr) gLauncherCalls.showLoadingBanner();
  if (gLauncherCalls.prepareDebriefReport != nullptr) gLauncherCalls.prepareDebriefReport();
  OpenScreen(kDebriefScreen);
}

std::unique_ptr<FlightRecord> NewRecord() { return std::make_unique<FlightRecord>(); }

// The launch sequence shared by the campaign, mission and network launchers, up to the flight's
// result; `fly` false skips the flight (no network session). A mission file's flight starts from
// `table`, the file's units, instead of the archive's table of the mission.
int32_t Launch(FlightRecord* record, const char* callsign, int32_t unitNumber, int32_t type,
               int32_t number, bool fly = true, UnitTable* table = nullptr) {
  ApplyFlightOptions(record);
  char loadout[11];
  BuildLoadoutCode(loadout);
  InitFlightRecord(record, callsign, loadout, 0, int16_t(unitNumber),
                   int16_t(gSettings.pilot.squadron), int8_t(type), int8_t(number));
  FlightSettings settings{};
  MakeFlightSettings(&settings, table, 0);
  BeforeFlight();
  const int32_t r = fly ? RunFlight(&settings, record) : 0;
  AfterFlight();
  return r;
}

// The replay and demonstration players: the record as read, no options of this machine.
int32_t Replay(FlightRecord* record, UnitTable* table, int32_t runRequest) {
  FlightSettings settings{};
  MakeFlightSettings(&settings, table, runRequest);
  PrepareShellForFlight();
  gInShell = 0;
  SetHudColour(gSettings.prefs.hudColour);
  const int32_t r = RunFlight(&settings, record);
  AfterFlight();
  return r;
}

}  // namespace

int32_t gLastFlightStartError = 0;

void ShowFlightError(int32_t code, const char* name, const std::string& damagedReplay) {
  // Said on stderr as well: a failed start is never silent, with or without the report screen.
  gLastFlightStartError = code < 0 ? -code : code;
  std::fprintf(stderr, "veska: %s\n", DescribeStartError(gLastFlightStartError, name).c_str());
  ClearScreenToBlack();
  if (gLauncherCalls.showErrorReport != nullptr) {
    gLauncherCalls.showErrorReport(code, name, damagedReplay.c_str());
  }
}

void RemoveUnfinishedSaves() {
  char folder[kPathBytes];
  if (TranslateMacPath(folder, sizeof folder, kReplayFolderPath)) RemoveUnfinishedReplays(folder);
  RemoveUnfinishedScreenshots();
}

void FlyCampaignMission() {
  SaveSettings();
  auto record = NewRecord();
  const int32_t r = Launch(record.get(), gSettings.pilot.callsign, 0, gMissionType, gCurrentMission);
  const FlightNames info = ReadResults(*record);
  if (r < 0) {
    ShowFlightError(r, info.names[0]);
    return;
  }
  if (r == 0) {
    ReturnToFrame();
    return;
  }
  MissionResult& result = gSettings.lastResult;
  if (r == kFlightExitAbort) {
    result.kind = kResultAborted;
    gSettings.pilot.stageDone = 0;
  } else {
    result.kind = kResultCampaign;
    gSettings.pilot.stageDone = 1;
    ScoreCareerFlight(*record);
  }
  PutResults(info, uint32_t(gSettings.pilot.campaignMission));
  WriteLastReplay(record.get());
  SaveSettings();
  record.reset();
  OpenDebriefing();
}

// The units of the briefing's mission file as the flight's table, or null when it cannot be
// flown: the player is then told why and the frame comes back.
std::unique_ptr<UnitTable> MissionFileUnits() {
  std::string why;
  if (gBriefingMission == nullptr) LoadBriefingMission(&why);
  auto table = std::make_unique<UnitTable>();
  if (gBriefingMission != nullptr && gLauncherCalls.missionFileUnits != nullptr &&
      gLauncherCalls.missionFileUnits(gBriefingMission, table.get(), &why)) {
    return table;
  }
  PlayBeep();
  host::ShowMessageBox(kMissionFileBoxCaption, ("This mission cannot be flown: " + why + ".").c_str());
  ReturnToFrame();
  return nullptr;
}

void FlyMission(int32_t missionType, int32_t missionNumber) {
  std::unique_ptr<UnitTable> table;
  if (missionType == kMissionFile) {
    table = MissionFileUnits();
    if (table == nullptr) return;
    // Every mission file flies the one set of the mission-file theatre's members.
    missionNumber = 0;
  }
  auto record = NewRecord();
  const int32_t recordType = missionType == kMissionRedFlag ? 9 : missionType;
  const int32_t r = Launch(record.get(), gSettings.pilot.callsign, 0, recordType, missionNumber,
                           true, table.get());
  const FlightNames info = ReadResults(*record);
  if (r < 0) {
    ShowFlightError(r, info.names[0]);
    return;
  }
  if (r == 0) {
    if (gLoadoutReturnScreen == kTrainingScreen) {
      OpenScreen(kTrainingScreen);
      gLoadoutReturnScreen = 0;
      gFlyingOutsideCampaign = 0;
    } else {
      ReturnToFrame();
    }
    return;
  }
  WriteLastReplay(record.get(), table.get());
  record.reset();
  table.reset();
  MissionResult& result = gSettings.lastResult;
  if (r == kFlightExitAbort || r == kFlightExitEnd) {
    result.kind = kResultAborted;
  } else {
    switch (gMissionType) {
      case kMissionCampaign: result.kind = kResultSingleMission; break;
      case kMissionRedFlag: result.kind = kResultRedFlag; break;
      case kMissionFile: result.kind = kResultMissionFile; break;
      default: result.kind = kResultTraining; break;
    }
  }
  const PilotRecord& pilot = gSettings.pilot;
  result.status = pilot.status;
  result.rank = pilot.rank;
  result.squadron = pilot.squadron;
  result.unhurt = info.pilotState == 0 ? 1 : 0;
  PutResults(info, uint32_t(missionNumber));
  if (gLauncherCalls.prepareDebriefReport != nullptr) gLauncherCalls.prepareDebriefReport();
  if (gLoadoutReturnScreen == kTrainingScreen) {
    OpenScreen(kTrainingScreen);
  } else {
    if (gLauncherCalls.showLoadingBanner != nullptr) gLauncherCalls.showLoadingBanner();
    OpenScreen(kDebriefScreen);
  }
}

void NetworkCallsign(int32_t variant, char out[kPilotNameBytes]) {
  CopyFieldText(out, gSettings.pilot.callsign, kPilotNameBytes);
  if (out[0] == '\0') std::strcpy(out, variant == 0 ? "Talvor One" : "Talvor");
}

void FlyNetworkMission(int32_t variant) {
  // HOST and JOIN choose the role; a port or a number of players never set (or unusable) is
  // the one the network card shows.
  net::NetworkSettings chosen = net::DecodeNetworkSettings(gSettings.networkSettings);
  chosen.role = variant == 0 ? net::kNetworkRoleHost : net::kNetworkRoleJoin;
  if (chosen.port < kLowestSessionPort) chosen.port = net::kDefaultNetworkPort;
  if (chosen.players == 0) chosen.players = net::kDefaultNetworkPlayers;
  net::EncodeNetworkSettings(chosen, gSettings.networkSettings);
  auto record = NewRecord();
  char callsign[kPilotNameBytes];
  NetworkCallsign(variant, callsign);
  const bool session = gLauncherCalls.openNetworkSession != nullptr &&
                       gLauncherCalls.openNetworkSession(gSettings.networkSettings, 1);
  if (session) {
    SaveSettings();
    // The flight has the screen to itself: whatever shell screens led here (the frame and the
    // preferences under the network card) close first, as the loadout's way closes them.
    CloseAllScreens();
    ClearScreenToBlack();
  }
  const int32_t r = Launch(record.get(), callsign, variant, gMissionType, gCurrentMission, session);
  const FlightNames info = ReadResults(*record);
  record.reset();
  if (r < 0) {
    ShowFlightError(r, info.names[0]);
    return;
  }
  if (r == 0) {
    ReturnToFrame();
    return;
  }
  MissionResult& result = gSettings.lastResult;
  result.kind = kResultNetwork;
  for (int i = 0; i < 9; ++i) result.counters[i] = uint32_t(int32_t(info.counters[i]));
  result.replayWritten = 0;
  if (gLauncherCalls.setNetworkNames != nullptr) gLauncherCalls.setNetworkNames(info.names);
  if (gLauncherCalls.showLoadingBanner != nullptr) gLauncherCalls.showLoadingBanner();
  OpenScreen(kDebriefScreen);
}

void PlayReplayFile(const char* path) {
  char platformPath[kPathBytes];
  auto record = NewRecord();
  // The replay's name: the path's last part without its ".rpl".
  std::string name = path != nullptr ? path : "";
  name = name.substr(name.find_last_of(':') + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".rpl") == 0) name.resize(name.size() - 4);
  if (path == nullptr || !TranslateMacPath(platformPath, sizeof platformPath, path) ||
      ReadFlightRecord(record.get(), platformPath) == 0) {
    // Said in words, and beside the replay in the library, which closed itself to play: it
    // opens again rather than leave no screen.
    const std::string why = path == nullptr || ReplayFileProblem()[0] == '\0'
                                ? std::string("its name is no path of the game")
                                : std::string(ReplayFileProblem());
    std::fprintf(stderr, "veska: the replay \"%s\" cannot be played: %s\n",
                 PrintableText(name.c_str(), name.size()).c_str(), why.c_str());
    SetReplayLibraryProblem(name, why);
    PlayBeep();
    OpenScreen(kReplayLibraryScreen);
    return;
  }
  SetReplayLibraryProblem("", "");
  auto table = std::make_unique<UnitTable>();
  const bool haveTable = ReadReplayUnits(table.get(), platformPath) != 0;
  const int32_t runRequest = IsControlDown() ? 3 : 2;
  gStartUnitTableSource =
      haveTable ? "the replay \"" + PrintableText(name.c_str(), name.size()) + "\"" : std::string();
  const int32_t r = Replay(record.get(), haveTable ? table.get() : nullptr, runRequest);
  const FlightNames info = ReadResults(*record);
  record.reset();
  table.reset();
  if (r < 0) {
    // A replay whose own data stopped the start is said to be damaged, in the report and beside
    // it in the library the report returns to.
    const std::string damage = DescribeReplayDamage(-r, info.names[0]);
    if (!damage.empty()) SetReplayLibraryProblem(name, damage);
    ShowFlightError(r, info.names[0], damage);
  } else {
    OpenScreen(kReplayLibraryScreen);
  }
  gStartUnitTableSource.clear();
}

bool PlayIdleDemo() {
  char name[64];
  std::snprintf(name, sizeof name, "TALVOR:Demo:Demo%d.rpl", int(LibraryRandomBetween(1, 6)));
  char platformPath[kPathBytes];
  auto record = NewRecord();
  if (!TranslateMacPath(platformPath, sizeof platformPath, name) ||
      ReadFlightRecord(record.get(), platformPath) == 0) {
    // The menu goes on without it, but not without a word.
    std::fprintf(stderr, "veska: the demonstration replay %s is skipped: %s\n",
                 std::strrchr(name, ':') + 1,
                 ReplayFileProblem()[0] != '\0' ? ReplayFileProblem() : "it cannot be found");
    return true;
  }
  const int32_t r = Replay(record.get(), nullptr, 1);
  const FlightNames info = ReadResults(*record);
  if (r >= 0) return true;
  ShowFlightError(r, info.names[0]);
  return false;
}

void FreeBriefingMission() {
  if (gBriefingMission != nullptr && gLauncherCalls.freeMissionDocument != nullptr) {
    gLauncherCalls.freeMissionDocument(gBriefingMission);
  }
  gBriefingMission = nullptr;
}

bool LoadBriefingMission(std::string* why) {
  FreeBriefingMission();
  std::string problem = "no mission file is loaded: choose one with LOAD MISSION";
  if (gSettings.lastMissionPath[0] != '\0' && FileExists(gSettings.lastMissionPath) &&
      gLauncherCalls.loadMissionDocument != nullptr) {
    gBriefingMission = gLauncherCalls.loadMissionDocument(gSettings.lastMissionPath, &problem);
  }
  if (gBriefingMission == nullptr && why != nullptr) *why = problem;
  return gBriefingMission != nullptr;
}
