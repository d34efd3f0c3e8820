/*
 * Runs the shell's flight launchers on a headless host with the flight itself swapped for a
 * function, and checks what a launcher hands to a flight and what it does with the result. The
 * fixture points gRunFlightCall at FlyStandIn, which copies the settings and record it receives
 * into gFlight and writes back the results a test put there beforehand. Screens, banner, report
 * preparation and sounds append to gLog, so one vector comparison checks both which steps ran and
 * their order. Failed starts land in gError. All of this is global state, so a test that launches
 * several times has to reset what it compares between launches.
 */
#include "shell/flight_launcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/temp_folder.h"
#include "sim/flight_record.h"
#include "flight/replay_file.h"
#include "host/headless.h"
#include "host/host.h"
#include "host/keys.h"
#include "host/message_box.h"
#include "net/network_play.h"
#include "platform/app_frame.h"
#include "platform/key_events.h"
#include "platform/screen_manager.h"
#include "platform/settings_file.h"
#include "shell/career_scoring.h"
#include "flight/flight_start.h"
#include "sim/unit_table.h"

namespace {

namespace fs = std::filesystem;

// Entries read "open 10", "sound 1029", "banner" or "prepare". Comparing the whole vector also
// catches an extra step or a swapped pair, which separate counters would miss.
std::vector<std::string> gLog;

// The base Open still runs, so the open state that GetScreen, CloseScreen and IsScreenOpen work
// with stays real and the log entry comes on top of it.
class LoggingScreen : public ShellScreen {
 public:
  explicit LoggingScreen(int32_t slot) : slot_(slot) {}
  void Open() override {
    ScreenBase::Open();
    gLog.push_back("open " + std::to_string(slot_));
  }

 private:
  int32_t slot_;
};

// What the stand-in flight saw and what it brings back.
struct StandInFlight {
  // The exit code handed back to the launcher. Below zero the tests expect an error report, at
  // zero no result, and above zero a result to debrief.
  int32_t result = 0;
  // These go into the record when the flight ends. The default outcome 2 with pilotState 0 is
  // expected to score as a success in CampaignRouting; outcome 3 with pilotState 1 gives success 0
  // and unhurt 0 in MissionRouting.
  int16_t outcome = 2, pilotState = 0, aircraftLost = 0, landingPlace = 0;
  int16_t counters[10] = {};
  // Written to names[0] of the record. The launcher reads that slot as the name for an error
  // report after a failed start, and as the first player's name after a network flight.
  const char* failingUnit = "";
  int calls = 0;
  // Starts at 1, the value a flight must not see, so a launcher that never calls the flight cannot
  // pass the check for 0.
  uint8_t inShellDuring = 1;
  int32_t missionType = -1, missionNumber = -1, unitNumber = -1, squadron = -1;
  std::string callsign, loadout;
  // A copy by value, so it can be read after the launcher has returned. Pointers inside it are
  // copied as pointers, which is why the tests compare preloadedUnitTable with null and do not
  // look through it.
  FlightSettings settings{};
  int32_t damageMask = 0;
};
StandInFlight gFlight;

// Takes down the input first and then writes the results into the same record, where the launcher
// looks for them after the return. The texts are copied into std::string because the record
// belongs to the caller.
int32_t FlyStandIn(FlightSettings* settings, FlightRecord* record) {
  ++gFlight.calls;
  // Sampled while the flight runs: the launcher has to clear gInShell before this call and set it
  // again after it.
  gFlight.inShellDuring = gInShell;
  gFlight.settings = *settings;
  gFlight.missionType = record->missionType;
  gFlight.missionNumber = record->missionNumber;
  gFlight.unitNumber = record->unitNumber;
  gFlight.squadron = record->squadron;
  gFlight.callsign = record->callsign;
  gFlight.loadout = record->loadout;
  gFlight.damageMask = int32_t(record->damageMask);
  record->outcome = gFlight.outcome;
  record->pilotState = gFlight.pilotState;
  record->aircraftLost = gFlight.aircraftLost;
  record->landingPlace = gFlight.landingPlace;
  for (int i = 0; i < 10; ++i) record->resultCounters[i] = gFlight.counters[i];
  // The text and its terminating zero must fit the record's name field, as strcpy checks no
  // length.
  std::strcpy(record->names[0], gFlight.failingUnit);
  return gFlight.result;
}

// The count tells one report from none or two, which the code and the name alone would not show.
struct ErrorReport {
  int32_t code = 0;
  std::string name;
  std::string damagedReplay;
  int count = 0;
};
ErrorReport gError;
int32_t gHosted = 0;

class LauncherTest : public ::testing::Test {
 protected:
  // Order matters here. The host is up before the window opens, ResetSettings comes before the
  // pilot's fields because it would wipe them, and gLauncherCalls is emptied before its hooks are
  // set, so a hook a test leaves unset stays at its default.
  void SetUp() override {
    ASSERT_TRUE(host::Init(host::Backend::Headless));
    host::headless::SetIdleStep(0);
    ASSERT_TRUE(host::OpenWindow("test", 640, 480, false));
    gSettingsCalls = SettingsCalls{};
    ResetSettings();
    std::strcpy(gSettings.pilot.name, "Ari Vantos");
    std::strcpy(gSettings.pilot.callsign, "Hawk");
    gSettings.pilot.squadron = 4;
    // The pilot's campaign mission and gCurrentMission below agree, so FlyCampaignMission starts
    // from a consistent career.
    gSettings.pilot.campaignMission = 6;
    gMissionType = kMissionCampaign;
    gCurrentMission = 6;
    gLoadoutReturnScreen = 0;
    gFlyingOutsideCampaign = 0;
    gInShell = 1;
    gLog.clear();
    gFlight = StandInFlight{};
    gError = ErrorReport{};
    gHosted = 0;
    gRunFlightCall = FlyStandIn;
    gLauncherCalls = LauncherCalls{};
    gLauncherCalls.setHostedScreen = [](int32_t slot) { gHosted = slot; };
    gLauncherCalls.showLoadingBanner = [] { gLog.push_back("banner"); };
    gLauncherCalls.prepareDebriefReport = [] { gLog.push_back("prepare"); };
    // The texts are copied into strings that outlast the call. Both pointers have to point at
    // text, an empty one included, since assigning a null pointer to std::string is undefined.
    gLauncherCalls.showErrorReport = [](int32_t code, const char* name, const char* damagedReplay) {
      gError.code = code, gError.name = name, gError.damagedReplay = damagedReplay, ++gError.count;
    };
    gMenuSoundCalls.play = [](uint32_t id) { gLog.push_back("sound " + std::to_string(id)); };
    // In the log these are slots 1 for the frame, 2 for training, 10 for the debriefing and 19 for
    // the replay library. The casts give the list one element type.
    for (int32_t slot : {int32_t(kFrameScreen), int32_t(kTrainingScreen), int32_t(kDebriefScreen),
                         int32_t(kReplayLibraryScreen), int32_t(kPreferencesSlot)}) {
      gScreens[slot] = new LoggingScreen(slot);
    }
  }
  void TearDown() override {
    // The loop variable is a reference, so the table entry itself becomes null after the delete
    // and no later code finds a dead screen. Deleting an empty slot does nothing.
    for (ScreenBase*& slot : gScreens) delete slot, slot = nullptr;
    gRunFlightCall = nullptr;
    gMenuSoundCalls = MenuSoundCalls{};
    host::Shutdown();
  }
  // True for a folder of that name as well, so the test that puts a folder in the replay's place
  // asks for a regular file instead.
  static bool LastReplayExists() { return fs::exists("Replays/__lastreplay__.rpl"); }
  // As a member it is made before SetUp and goes after TearDown, so the relative paths the tests
  // use hold for the whole test, the host's shutdown included.
  fixtures::TempFolder folder_;
};

TEST_F(LauncherTest, TheProductionFlightStartReportsAMissingArchive) {
  // Without the seam the real flight start runs: the tests' folder has no data archive.
  gRunFlightCall = nullptr;
  FlightSettings settings{};
  // The record takes 109316 bytes, as the messages expected further down say, so it is kept off
  // the stack. RunFlight leaves it to the caller, who deletes it even after a failed start.
  FlightRecord* record = new FlightRecord();
  EXPECT_EQ(RunFlight(&settings, record), -2);
  delete record;
}

TEST_F(LauncherTest, ACampaignFlightCarriesThePilotAndThePreferences) {
  // The preference and the flight's setting run opposite ways: normalSensitivity 0 must arrive as
  // stickSensitivity 1.
  gSettings.prefs.normalSensitivity = 0;
  gSettings.prefs.joystick = 1;
  gSettings.prefs.hydraulicsDamage = 0;
  gSettings.prefs.videoMode = 1;
  gSettingsCalls.isOpenGlAvailable = [] { return true; };
  // The OpenGL hook is set before this call so that mode 2 can be accepted. A refusal ends the
  // test here, as the renderer check below would then mean nothing.
  ASSERT_TRUE(SetRenderModePreference(2));
  // With the other masks at zero, the expected text shows what the first one does: mask 2 has bit
  // 1 set and gives B, one letter after A. The sixth letter is U although no mask asks for it.
  for (uint32_t& mask : gSettings.pilot.loadout) mask = 0;
  gSettings.pilot.loadout[0] = 2;
  gFlight.result = kFlightExitEnd;
  FlyCampaignMission();
  EXPECT_EQ(gFlight.calls, 1);
  EXPECT_EQ(gFlight.inShellDuring, 0);
  EXPECT_EQ(gInShell, 1);
  EXPECT_EQ(gFlight.missionType, kMissionCampaign);
  EXPECT_EQ(gFlight.missionNumber, 6);  // campaign mission 6 flies its own table, PDB206
  EXPECT_EQ(gFlight.unitNumber, 0);
  EXPECT_EQ(gFlight.squadron, 4);
  EXPECT_EQ(gFlight.callsign, "Hawk");
  EXPECT_EQ(gFlight.loadout, "BAAAAUAAAA");
  EXPECT_EQ(gFlight.settings.stickSensitivity, 1);
  EXPECT_EQ(gFlight.settings.inputDevice, 1);
  EXPECT_EQ(gFlight.settings.displayWidth, 800);
  EXPECT_EQ(gFlight.settings.runMode, 0);
  EXPECT_EQ(gFlight.settings.renderer, 2);  // the render mode the preferences chose
  EXPECT_EQ(gFlight.damageMask & 0x7, 0);  // hydraulics off
  // Turning hydraulics off must clear its own bits and leave others alone. This passes when either
  // of bits 7 and 8 is set.
  EXPECT_NE(gFlight.damageMask & 0x180, 0);
  EXPECT_TRUE(fs::is_directory("Replays"));
}

// A flight's replay that cannot be kept is said in the game's box as the flight ends, once: later
// flights that fail alike say nothing more, until a replay is written again.
class FilesAndMessages : public LauncherTest {};

// The steps share one launcher state and work only in this order. The first failure is told, the
// next two are silent even though the third has another cause, the successful write rearms the
// message, and the last failure is told again with its own reason.
TEST_F(FilesAndMessages, ALastReplayThatCannotBeWrittenIsToldOnceUntilOneIs) {
  const std::string folderAFile =
      "S/V-41 Veska: The flight's replay could not be written (Replays is a file, not a folder): "
      "it cannot be saved or played again";
  const std::string lastAFolder =
      "S/V-41 Veska: The flight's replay could not be written (Replays/__lastreplay__.rpl is a "
      "folder, not a replay file): it cannot be saved or played again";
  enum Way { kFolderAFile, kLastAFolder, kNothing };
  const struct Step {
    const char* what;
    Way inTheWay;
    std::vector<std::string> boxes;
  } steps[] = {
      {"the folder a file", kFolderAFile, {folderAFile}},
      {"still", kFolderAFile, {}},
      {"the last replay a folder", kLastAFolder, {}},
      {"written again", kNothing, {}},
      {"the last replay a folder again", kLastAFolder, {lastAFolder}},
  };
  gFlight.result = kFlightExitEnd;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Removes the last step's obstacle whether it was a file or a folder, so each step meets just
    // its own.
    fs::remove_all("Replays");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the flight starts.
    if (step.inTheWay == kFolderAFile) std::ofstream("Replays") << "not a folder";
    // Makes Replays as well, so the folder itself is usable and only the replay's own name is
    // blocked.
    if (step.inTheWay == kLastAFolder) fs::create_directories("Replays/__lastreplay__.rpl");
    (void)host::TakeShownMessageBoxes();
    testing::internal::CaptureStderr();
    FlyCampaignMission();
    const std::string said = testing::internal::GetCapturedStderr();
    // Compares the whole list, so a second box for the same flight fails as surely as none. The
    // check after it requires stderr to speak and stay silent along with the box.
    EXPECT_EQ(host::TakeShownMessageBoxes(), step.boxes);
    EXPECT_EQ(said.find("replay could not be written") != std::string::npos, !step.boxes.empty()) << said;
    // A replay that cannot be kept does not stop the flight from being recorded: the result is
    // there, with replayWritten at 0.
    EXPECT_EQ(gSettings.lastResult.replayWritten, step.inTheWay == kNothing ? 1 : 0);
    EXPECT_EQ(fs::is_regular_file("Replays/__lastreplay__.rpl"), step.inTheWay == kNothing);
  }
}

// Sorts the exits of a career flight. A failed start reports an error and opens nothing, a zero
// exit returns to the frame, and positive exits keep a replay and open the debriefing. Of these an
// abort is not scored: its stage stays undone and its flight is not counted.
TEST_F(LauncherTest, CampaignRouting) {
  struct Case {
    int32_t result;
    // The slot the loadout was entered from. With 13 and a zero exit the frame opens and is told
    // to host 13; with 0 nothing is hosted.
    int32_t returnScreen;
    uint32_t wantKind;  // kResultNothing: no result written
    uint8_t wantStageDone;
    bool scored;
    std::vector<std::string> wantLog;
    int32_t wantHosted;
  };
  const Case cases[] = {
      {-5, 0, kResultNothing, 0, false, {}, 0},
      {0, 0, kResultNothing, 0, false, {"open 1"}, 0},
      {0, 13, kResultNothing, 0, false, {"open 1"}, 13},
      {kFlightExitRestart, 0, kResultCampaign, 1, true, {"banner", "prepare", "open 10"}, 0},
      {kFlightExitDown, 0, kResultCampaign, 1, true, {"banner", "prepare", "open 10"}, 0},
      {kFlightExitAbort, 0, kResultAborted, 0, false, {"banner", "prepare", "open 10"}, 0},
      {kFlightExitEnd, 0, kResultCampaign, 1, true, {"banner", "prepare", "open 10"}, 0},
  };
  for (const Case& c : cases) {
    // Comes first because it would undo the values set below. It also empties the last result,
    // which the rows expecting kResultNothing rely on.
    ResetSettings();
    gSettings.pilot.campaignMission = 6;
    gSettings.pilot.stageDone = 0;
    gSettings.lastResult.rank = 4;  // kept by flights that are not scored
    gCurrentMission = 6;
    gLoadoutReturnScreen = c.returnScreen;
    // Set to 1 so that the check after a zero exit sees the launcher clear it.
    gFlyingOutsideCampaign = 1;
    CloseAllScreens();
    gLog.clear();
    gHosted = 0;
    gError = ErrorReport{};
    fs::remove_all("Replays");
    gFlight = StandInFlight{};
    gFlight.result = c.result;
    gFlight.failingUnit = "SA-6 12";
    gFlight.counters[0] = 2;
    FlyCampaignMission();
    // A reference into gSettings, not a copy: once the settings are reloaded at the end of the
    // loop it shows the loaded values.
    const MissionResult& result = gSettings.lastResult;
    EXPECT_EQ(result.kind, c.wantKind) << c.result;
    EXPECT_EQ(gSettings.pilot.stageDone, c.wantStageDone) << c.result;
    EXPECT_EQ(gSettings.pilot.missionsFlown, c.scored ? 1 : 0) << c.result;
    EXPECT_EQ(gLog, c.wantLog) << c.result;
    EXPECT_EQ(gHosted, c.wantHosted) << c.result;
    EXPECT_EQ(gError.count, c.result < 0 ? 1 : 0) << c.result;
    if (c.result < 0) {
      EXPECT_EQ(gError.code, c.result);
      EXPECT_EQ(gError.name, "SA-6 12");
    }
    if (c.result == 0) {
      EXPECT_EQ(gFlyingOutsideCampaign, 0);
    }
    EXPECT_EQ(LastReplayExists(), c.result > 0) << c.result;
    if (c.result > 0) {
      EXPECT_STREQ(result.pilotName, "");  // the default pilot's name (no strings file)
      EXPECT_EQ(result.counters[0], 2u);
      EXPECT_EQ(result.missionNumber, 6u);
      EXPECT_EQ(result.success, 1);
      EXPECT_EQ(result.replayWritten, 1);
      EXPECT_EQ(result.replayMission, 6u);
      EXPECT_EQ(result.replayType, uint32_t(kMissionCampaign));
      // 2 fighters and a clean win promote the new pilot.
      EXPECT_EQ(result.rank, c.scored ? 1 : 4) << c.result;
      // The result is in the settings file.
      SettingsBlock saved = gSettings;
      // Blanking the block first means a matching kind can come only from the file that the
      // launcher saved. The next case starts with a reset, so the reloaded block does no harm.
      gSettings = SettingsBlock{};
      LoadSettings();
      EXPECT_EQ(gSettings.lastResult.kind, saved.lastResult.kind);
    }
  }
}

TEST_F(LauncherTest, MissionRouting) {
  struct Case {
    int32_t type, number, result, returnScreen;
    // The type written in the record, which is not always the type launched: campaign mission 17
    // flown outside the career goes in as 2 and a mission file as 4.
    int32_t wantRecordType;
    uint32_t wantKind;
    std::vector<std::string> wantLog;
  };
  // The same exit can mean something else than in the career: kFlightExitEnd counts as aborted
  // here, while FlyCampaignMission scores it. The report is also prepared before the banner, the
  // reverse of the career's order.
  const Case cases[] = {
      {kMissionTraining, 3, kFlightExitDown, 0, 0, kResultTraining, {"prepare", "banner", "open 10"}},
      {kMissionCampaign, 17, kFlightExitDown, 0, 2, kResultSingleMission, {"prepare", "banner", "open 10"}},
      {kMissionCampaign, 17, kFlightExitEnd, 0, 2, kResultAborted, {"prepare", "banner", "open 10"}},
      {kMissionRedFlag, 2, kFlightExitRestart, 0, 9, kResultRedFlag, {"prepare", "banner", "open 10"}},
      {kMissionFile, 1, kFlightExitDown, 0, 4, kResultMissionFile, {"prepare", "banner", "open 10"}},
      {kMissionFile, 1, kFlightExitAbort, 0, 4, kResultAborted, {"prepare", "banner", "open 10"}},
      // A lesson goes back to the training screen.
      {kMissionTraining, 4, kFlightExitDown, kTrainingScreen, 0, kResultTraining, {"prepare", "open 2"}},
      {kMissionTraining, 4, 0, kTrainingScreen, 0, kResultNothing, {"open 2"}},
      {kMissionCampaign, 17, 0, 0, 2, kResultNothing, {"open 1"}},
      {kMissionTraining, 1, -3, 0, 0, kResultNothing, {}},
  };
  for (const Case& c : cases) {
    ResetSettings();
    gSettings.pilot.rank = 3;
    gSettings.pilot.status = 0;
    // Set beforehand and expected to be still 1 afterwards, which shows that a flight outside the
    // career leaves the promotion mark alone.
    gSettings.lastResult.promoted = 1;
    gMissionType = c.type;
    gCurrentMission = c.number;
    gLoadoutReturnScreen = c.returnScreen;
    CloseAllScreens();
    gLog.clear();
    gError = ErrorReport{};
    fs::remove_all("Replays");
    gFlight = StandInFlight{};
    gFlight.result = c.result;
    gFlight.pilotState = 1;
    gFlight.outcome = 3;
    // A mission file flies the briefing's document: its units as the flight's table.
    static MissionDocument* const kDocument = reinterpret_cast<MissionDocument*>(0x1000);
    // Static, so the hook below can reach it without a capture.
    static UnitTable fileUnits;
    fileUnits.hour = 19;
    gBriefingMission = c.type == kMissionFile ? kDocument : nullptr;
    gLauncherCalls.missionFileUnits = [](const MissionDocument* document, UnitTable* table,
                                         std::string*) {
      if (document != kDocument) return false;
      *table = fileUnits;
      return true;
    };
    FlyMission(c.type, c.number);
    // The pointer is a made-up address that stands for no object, so it must be gone before
    // anything tries to free or read a briefing mission.
    gBriefingMission = nullptr;
    EXPECT_EQ(gFlight.missionType, c.wantRecordType) << c.type << " " << c.result;
    if (c.type == kMissionFile) {
      ASSERT_NE(gFlight.settings.preloadedUnitTable, nullptr);
    } else {
      EXPECT_EQ(gFlight.settings.preloadedUnitTable, nullptr);
    }
    // Campaign mission 17 flies table 217, its own number; every mission file the one set of
    // members of the mission-file theatre, 0.
    const int32_t wantNumber = c.type == kMissionFile ? 0 : c.number;
    EXPECT_EQ(gFlight.missionNumber, wantNumber) << c.type << " " << c.result;
    EXPECT_EQ(gSettings.lastResult.kind, c.wantKind) << c.type << " " << c.result;
    EXPECT_EQ(gLog, c.wantLog) << c.type << " " << c.result;
    EXPECT_EQ(LastReplayExists(), c.result > 0);
    EXPECT_EQ(gError.count, c.result < 0 ? 1 : 0);
    // Outside the career nothing is scored.
    EXPECT_EQ(gSettings.pilot.missionsFlown, 0);
    if (c.result > 0) {
      const MissionResult& r = gSettings.lastResult;
      EXPECT_EQ(r.rank, 3);
      EXPECT_EQ(r.unhurt, 0);
      EXPECT_EQ(r.success, 0);
      EXPECT_EQ(r.promoted, 1);
      // The result takes its number from the record, so mission file 1 reports 0, while replayType
      // keeps the type that was launched.
      EXPECT_EQ(r.missionNumber, uint32_t(wantNumber));
      EXPECT_EQ(r.replayType, uint32_t(c.type));
    }
  }
}

// A mission file that can't be flown (none loaded, or one the hook refuses) flies nothing: a
// beep, a box that says why, and the frame back.
TEST_F(LauncherTest, AMissionFileThatCannotBeFlownFliesNothingAndSaysWhy) {
  static MissionDocument* const kDocument = reinterpret_cast<MissionDocument*>(0x1000);
  // The reason written to why has to reach the player's box. With no document at all the launcher
  // must give its own reason instead, which the two expected texts tell apart.
  gLauncherCalls.missionFileUnits = [](const MissionDocument*, UnitTable*, std::string* why) {
    *why = "\"Empty sky\" has no units for the flight";
    return false;
  };
  for (MissionDocument* document : {static_cast<MissionDocument*>(nullptr), kDocument}) {
    gMissionType = kMissionFile;
    gBriefingMission = document;
    CloseAllScreens();
    gLog.clear();
    gFlight = StandInFlight{};
    (void)host::TakeShownMessageBoxes();
    FlyMission(kMissionFile, 0);
    gBriefingMission = nullptr;
    EXPECT_EQ(gFlight.calls, 0);
    EXPECT_EQ(gLog, (std::vector<std::string>{"sound 1029", "open 1"}));  // the beep, the frame
    const std::vector<std::string> boxes = host::TakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(document == nullptr ? "no mission file is loaded" : "has no units"),
              std::string::npos)
        << boxes[0];
    // A refused mission must not look like a flight afterwards, so no result is stored.
    EXPECT_EQ(gSettings.lastResult.kind, uint32_t(kResultNothing));
  }
}

TEST_F(LauncherTest, NetworkFlightsNeedASession) {
  gSettings.pilot.callsign[0] = '\0';
  gMissionType = kMissionNetwork;
  gCurrentMission = 2;
  gFlight.result = kFlightExitDown;
  // Run before openNetworkSession is set, so this is the launcher without a session layer.
  FlyNetworkMission(0);
  // No session layer: nothing flies and the frame comes back.
  EXPECT_EQ(gFlight.calls, 0);
  EXPECT_EQ(gLog, std::vector<std::string>{"open 1"});

  static std::vector<uint32_t> sessionSettings;
  // Keeps the four words the launcher asks with and accepts mode 1 alone, so a launcher that
  // opened the session in another mode would fly nothing and fail the checks below.
  gLauncherCalls.openNetworkSession = [](const uint32_t settings[4], int32_t mode) {
    sessionSettings.assign(settings, settings + 4);
    return mode == 1;
  };
  static std::string firstName;
  gLauncherCalls.setNetworkNames = [](const char names[4][32]) { firstName = names[0]; };
  struct Case {
    int32_t variant;
    const char* callsign;
    const char* want;
  };
  // With no callsign the name depends on the variant, 0 giving "Talvor One" and 1 giving "Talvor";
  // a callsign of the pilot's own wins over both.
  for (const Case& c : {Case{0, "", "Talvor One"}, Case{1, "", "Talvor"}, Case{1, "Hawk", "Hawk"}}) {
    std::strcpy(gSettings.pilot.callsign, c.callsign);
    // Stored: the other role, three players, an address and a port no session can use.
    const uint32_t stored[4] = {uint32_t(c.variant == 0 ? net::kNetworkRoleJoin : net::kNetworkRoleHost) | 3u << 16,
                                0x0A000001, 0xC0FFEE, 2};
    // The launcher must replace the stored role and port and keep the rest. The player count sits
    // from bit 16 up, so 3u << 16 has to come back as 3 players.
    std::copy(stored, stored + 4, gSettings.networkSettings);
    // Started from the network card: the frame and the preferences are open under it.
    CloseAllScreens();
    OpenScreen(kFrameScreen);
    OpenScreen(kPreferencesSlot);
    gLog.clear();
    // The flight leaves this in names[0], and the launcher has to pass the names on once it is
    // over.
    gFlight.failingUnit = "Wingman";
    FlyNetworkMission(c.variant);
    EXPECT_EQ(gFlight.callsign, c.want);
    EXPECT_EQ(gFlight.unitNumber, c.variant);
    EXPECT_EQ(gFlight.missionType, kMissionNetwork);
    EXPECT_EQ(gSettings.lastResult.kind, kResultNetwork);
    EXPECT_EQ(gSettings.lastResult.replayWritten, 0);
    EXPECT_EQ(firstName, "Wingman");
    EXPECT_EQ(gLog, (std::vector<std::string>{"banner", "open 10"}));
    // The debriefing alone is open.
    for (int32_t slot = 1; slot < kScreenSlots; ++slot) {
      // Slots that the fixture did not fill have no screen and are skipped. Of the others, the
      // frame and the preferences opened above must now be closed.
      const ScreenBase* screen = GetScreen(slot);
      if (screen != nullptr) EXPECT_EQ(screen->IsScreenOpen(), slot == kDebriefScreen) << slot;
    }
    // HOST and JOIN choose the role; the port is the one the network card shows.
    const net::NetworkSettings asked = net::DecodeNetworkSettings(sessionSettings.data());
    EXPECT_EQ(asked.role, c.variant == 0 ? net::kNetworkRoleHost : net::kNetworkRoleJoin);
    EXPECT_EQ(asked.port, net::kDefaultNetworkPort);
    EXPECT_EQ(asked.players, 3);
    EXPECT_EQ(asked.address, 0x0A000001u);
  }
  EXPECT_FALSE(LastReplayExists());
}

// A replay file of a flight, as the launchers write them.
void WriteTestReplay(const std::string& path, int32_t mission) {
  FlightRecord* record = new FlightRecord();
  // The mission is narrowed to int8_t, so it must stay at 127 or below; the callers use 7 and 21
  // to 26.
  InitFlightRecord(record, "Hawk", "AAAAAUAAAA", 0, 0, 0, 2, int8_t(mission));
  ASSERT_EQ(WriteReplayFile(record, nullptr, "test", path.c_str()), 1);
  delete record;
}

TEST_F(LauncherTest, ReplaysFromTheLibrary) {
  ASSERT_TRUE(folder_.MakeFolders("Replays"));
  WriteTestReplay("Replays/good.rpl", 7);
  ASSERT_TRUE(folder_.WriteFile("Replays/short.rpl", "too short"));

  {
    FlightRecord* record = new FlightRecord();
    InitFlightRecord(record, "Hawk", "AAAAAUAAAA", 0, 0, 0, 2, 3);
    // Changed after the record is set up. Writing does not object, as the result 1 shows, so it is
    // the reading that has to find the bad squadron.
    record->squadron = 9;
    ASSERT_EQ(WriteReplayFile(record, nullptr, "test", "Replays/damaged.rpl"), 1);
    delete record;
  }
  // A file that cannot be read flies nothing, says why and brings the library back.
  testing::internal::CaptureStderr();
  PlayReplayFile("TALVOR:Replays:short.rpl");
  // The library is closed again so that each refused replay has to open it anew; the expected log
  // holds three openings.
  CloseScreen(kReplayLibraryScreen);
  PlayReplayFile("TALVOR:Replays:missing.rpl");
  CloseScreen(kReplayLibraryScreen);
  PlayReplayFile("TALVOR:Replays:damaged.rpl");
  // The 9 bytes are the length of the text "too short" written above. The three messages come in
  // the order of the calls.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "veska: the replay \"short\" cannot be played: it is cut short: 9 bytes of the "
            "109316 of a flight record\n"
            "veska: the replay \"missing\" cannot be played: it cannot be read (it is missing or "
            "not a file)\n"
            "veska: the replay \"damaged\" cannot be played: its flight record is damaged: its "
            "squadron 9 is outside 0 to 7\n");
  EXPECT_EQ(gFlight.calls, 0);
  EXPECT_EQ(gLog, (std::vector<std::string>{"sound 1029", "open 19", "sound 1029", "open 19",
                                            "sound 1029", "open 19"}));

  struct Case {
    bool control;
    int32_t result;
    int32_t wantRepeat;
    std::vector<std::string> wantLog;
  };
  const Case cases[] = {
      {false, kFlightExitDown, 0, {"open 19"}},
      {true, kFlightExitNone, 1, {"open 19"}},
      {false, -2, 0, {}},
  };
  for (const Case& c : cases) {
    CloseScreen(kReplayLibraryScreen);
    gLog.clear();
    gError = ErrorReport{};
    // Queues Control as pressed or released, and the poll below takes the event in before the
    // replay starts. The release in the last case undoes the press of the one before.
    host::headless::QueueKey(c.control, host::kVkControl, 0x1D);
    host::Event event;
    ASSERT_TRUE(host::PollEvent(&event));
    gFlight.result = c.result;
    // Cleared so that the 7 expected below comes from this replay and not from the one before.
    gFlight.missionNumber = -1;
    const uint32_t kindBefore = gSettings.lastResult.kind;
    PlayReplayFile("TALVOR:Replays:good.rpl");
    EXPECT_EQ(gFlight.missionNumber, 7);
    EXPECT_EQ(gFlight.settings.runMode, 1);
    EXPECT_EQ(gFlight.settings.replayRepeat, c.wantRepeat);
    EXPECT_EQ(gFlight.settings.preloadedUnitTable, nullptr);
    EXPECT_EQ(gLog, c.wantLog);
    EXPECT_EQ(gError.count, c.result < 0 ? 1 : 0);
    // Watching a replay is not flying: the last result stays what it was.
    EXPECT_EQ(gSettings.lastResult.kind, kindBefore);
  }
}

TEST_F(LauncherTest, DemonstrationsPlayOnceAndAnyOfTheSixCanCome) {
  // No demonstration files: nothing flies, and that is said.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(PlayIdleDemo());  // nothing on the screen in the way of the credits
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(gFlight.calls, 0);
  // rfind from position 0 tests for a prefix. The text stops before the number because any of the
  // six may have been picked.
  EXPECT_EQ(said.rfind("veska: the demonstration replay Demo", 0), 0u) << said;
  EXPECT_NE(said.find(".rpl is skipped: it cannot be read"), std::string::npos) << said;
  ASSERT_TRUE(folder_.MakeFolders("Demo"));
  // A damaged one is skipped with a word each time it comes up; the others fly.
  for (int i = 1; i <= 6; ++i) WriteTestReplay("Demo/Demo" + std::to_string(i) + ".rpl", 20 + i);
  ASSERT_TRUE(folder_.WriteFile("Demo/Demo3.rpl", "damaged"));
  int skipped = 0, flown = 0;
  // The choice varies from call to call. If the six are equally likely, 60 plays miss Demo3 about
  // once in 56,000 runs.
  for (int i = 0; i < 60; ++i) {
    const int before = gFlight.calls;
    testing::internal::CaptureStderr();
    PlayIdleDemo();
    const std::string line = testing::internal::GetCapturedStderr();
    // A raised call count is the sign that a demonstration flew; otherwise it must have been
    // Demo3, whose 7 bytes are the text "damaged".
    if (gFlight.calls > before) {
      ++flown;
      EXPECT_EQ(line, "");
      continue;
    }
    ++skipped;
    EXPECT_EQ(line, "veska: the demonstration replay Demo3.rpl is skipped: it is cut short: 7 "
                    "bytes of the 109316 of a flight record\n");
  }
  EXPECT_GT(skipped, 0);
  EXPECT_GT(flown, 0);
  // Writes all six again, which makes Demo3 playable for the count below.
  for (int i = 1; i <= 6; ++i) WriteTestReplay("Demo/Demo" + std::to_string(i) + ".rpl", 20 + i);
  // Indexed by demonstration number, so entry 0 stays unused. Mission 24, for example, comes from
  // Demo4 and counts in seen[4].
  std::vector<int> seen(7, 0);
  for (int i = 0; i < 120; ++i) {
    PlayIdleDemo();
    // These two stop the test before a mission outside 21 to 26 could index past the vector.
    ASSERT_GE(gFlight.missionNumber, 21);
    ASSERT_LE(gFlight.missionNumber, 26);
    ++seen[gFlight.missionNumber - 20];
    EXPECT_EQ(gFlight.settings.runMode, 1);
    EXPECT_EQ(gFlight.settings.replayRepeat, 0);
  }
  for (int i = 1; i <= 6; ++i) EXPECT_GT(seen[i], 0) << "Demo" << i;
  // No demonstration, flown or skipped, has opened a screen or made a sound.
  EXPECT_TRUE(gLog.empty());

  // A demonstration that fails to start reports it, and says so to the attract loop.
  gFlight.result = -2;
  testing::internal::CaptureStderr();
  // A skipped file gives true and a failed start false, so the caller can tell the two apart.
  EXPECT_FALSE(PlayIdleDemo());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(gError.count, 1);
}

TEST_F(LauncherTest, TheBriefingMissionIsReadOnlyWhenItsFileExists) {
  static int loads = 0, frees = 0;
  // Statics keep their values when the test is repeated in one process, so they are set to zero
  // here.
  loads = frees = 0;
  static MissionDocument* const kDocument = reinterpret_cast<MissionDocument*>(0x1000);
  // The comma counts the load and then returns the document. The pointer serves as a mark to
  // compare and is not read.
  gLauncherCalls.loadMissionDocument = [](const char*, std::string*) { return ++loads, kDocument; };
  gLauncherCalls.freeMissionDocument = [](MissionDocument*) { ++frees; };
  std::strcpy(gSettings.lastMissionPath, "Missions/none.msn");
  LoadBriefingMission();
  // The loader was not asked for the file that does not exist: the total of 2 loads at the end
  // leaves no room for a third.
  EXPECT_EQ(gBriefingMission, nullptr);
  ASSERT_TRUE(folder_.WriteFile("Missions/strike.msn", "x"));
  std::strcpy(gSettings.lastMissionPath, "Missions/strike.msn");
  LoadBriefingMission();
  EXPECT_EQ(gBriefingMission, kDocument);
  // Loading again replaces the mission in hand and frees the old one first or after, so the counts
  // stand at 2 loads and 1 free. FreeBriefingMission then brings the frees level with the loads.
  LoadBriefingMission();
  EXPECT_EQ(frees, 1);
  FreeBriefingMission();
  EXPECT_EQ(gBriefingMission, nullptr);
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(frees, 2);
}

}  // namespace
