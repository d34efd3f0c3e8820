// Mission files as a player flies them, through veska-shell on the headless back end: a mission
// file loaded on the briefing page flies from the loadout's FLY with the file's own units, is
// debriefed as a mission-file flight, and its replay, which keeps the file's units, plays back
// from the replay library and runs hash by hash to the end of its log. A file that can't be
// flown says why and flies nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "fixtures/golden_png.h"
#include "fixtures/temp_folder.h"
#include "sim/flight_record.h"
#include "flight/replay_file.h"
#include "platform/settings_file.h"
#include "private_display.h"
#include "scratch_game_folder.h"
#include "shell_script.h"

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using shell_script::InOrder;
using shell_script::Joined;
using shell_script::RunShell;
using shell_script::StartsWithWords;

// A settings file whose pilot has a mission file chosen: the briefing shows it.
std::string MissionFileSettings(const std::string& folder, const std::string& mission) {
  ResetSettings();
  gSettings.pilot.missionType = kMissionFile;
  gSettings.prefs.enemyPilotSkill = 1;
  std::snprintf(gSettings.lastMissionPath, sizeof gSettings.lastMissionPath, "%s/Missions/%s",
                fixtures::GameFolder().c_str(), mission.c_str());
  std::vector<uint8_t> bytes(kSettingsFileBytes);
  EXPECT_TRUE(EncodeSettings(gSettings, bytes.data(), bytes.size()));
  const std::string path = folder + "/" + mission + ".cfg";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

int Count(const std::vector<std::string>& events, const std::string& words) {
  int n = 0;
  for (const std::string& e : events) n += StartsWithWords(e, words);
  return n;
}

// Reads the settings file a run left into gSettings.
void LoadSavedSettings(const std::string& saved) {
  fixtures::TempFolder read;
  {
    std::ifstream from(saved, std::ios::binary);
    ASSERT_TRUE(from.good()) << saved;
    std::ofstream(read.path() + "/Veska.cfg", std::ios::binary) << from.rdbuf();
  }
  LoadSettings();
}

// The frame's FLIGHT tab leads to the loadout of the chosen file's mission, where F flies. The
// S/V-41 of the carrier approach is flown into the sea (stick forward, keypad 8 held) and the
// mission ends with it; the printer's report is let out (the picture) and Escape leaves the
// debriefing.
constexpr const char* kToTheFlight = "wait 200\nkey enter\nwait 1200\nclick 633 186\nwait 800\nkey f\nwait 1500\n";
constexpr const char* kLetOutTheReport = "key space\nwait 400\n";
const std::string kFlyToTheReport =
    std::string(kToTheFlight) + "hold kp8 8000\nwait 15000\n" + kLetOutTheReport;
const std::string kFlyTheApproach =
    kFlyToTheReport + "shot mission_file_report\nkey escape\nwait 800\n";

std::string GoldenShellFolder() { return fixtures::GoldenFolder(__FILE__) + "/shell"; }

TEST(MissionFileFlight, TheApproachFliesFromTheFileIsDebriefedAndReplaysFromTheLibrary) {
  fixtures::TempFolder folder;
  const std::string settings = MissionFileSettings(folder.path(), "night_approach.msn");
  const std::string saved = folder.path() + "/saved.cfg";
  const std::string replays = folder.path() + "/replays";
  ASSERT_EQ(system(("mkdir -p '" + replays + "'").c_str()), 0);
  int status = -1;
  const auto events = RunShell(kFlyTheApproach, folder.path(),
                               "--settings '" + settings + "' --settings-out '" + saved +
                                   "' --replays-out '" + replays + "'",
                               &status);
  ASSERT_EQ(status, 0) << Joined(events);
  std::string missing;
  // A mission file flies as type 4, number 0 (the mission-file theatre's members) and ends with
  // the player down.
  EXPECT_TRUE(InOrder(events,
                      {"open 11 loadout", "flight live 4 0", "landed 2", "open 10 debriefing",
                       "close 10 debriefing"},
                      &missing))
      << missing << " is missing or out of order in\n" << Joined(events);
  EXPECT_EQ(Count(events, "beep"), 0) << Joined(events);
  EXPECT_EQ(Count(events, "box"), 0) << Joined(events);
  fixtures::RgbPicture report;
  ASSERT_TRUE(fixtures::ReadRgbPng(folder.path() + "/mission_file_report.png", &report));
  fixtures::ExpectMatchesGoldenRgbPng(report, GoldenShellFolder(), "mission_file_report");

  LoadSavedSettings(saved);
  const MissionResult& result = gSettings.lastResult;
  EXPECT_EQ(result.kind, uint32_t(kResultMissionFile));
  EXPECT_EQ(result.replayWritten, 1);
  EXPECT_EQ(result.replayType, uint32_t(kMissionFile));

  // The last replay keeps the file's units: its record is type 4 and a whole table follows it.
  const std::string last = replays + "/__lastreplay__.rpl";
  FlightRecord record{};
  ASSERT_EQ(ReadFlightRecord(&record, last.c_str()), 1);
  EXPECT_EQ(record.missionType, kMissionFile);
  static UnitTable table;
  ASSERT_EQ(ReadReplayUnits(&table, last.c_str()), 1);
  EXPECT_EQ(table.visibility, 2);  // the file's weather, Obscured: fog under an overcast sky
  EXPECT_EQ(table.skyFlag, 1);

  // Saved under a name and played from the library it flies the same flight: it ends as the
  // flight did and the library comes back.
  const std::string library = folder.path() + "/library";
  ASSERT_EQ(system(("mkdir -p '" + library + "' && cp '" + last + "' '" + library +
                    "/approach.rpl'").c_str()),
            0);
  int replayStatus = -1;
  const auto replay = RunShell("wait 200\nclick 60 220\nwait 1200\nclick 80 410\nwait 20000\n",
                               folder.path(),
                               "--settings '" + settings + "' --replays '" + library + "'",
                               &replayStatus);
  ASSERT_EQ(replayStatus, 0) << Joined(replay);
  EXPECT_TRUE(InOrder(replay,
                      {"open 19 replay-library", "flight replay 4 0", "landed 2",
                       "open 19 replay-library"},
                      &missing))
      << missing << " is missing or out of order in\n" << Joined(replay);

  // And step by step: the replay runs to the end of its log with the file's table.
  const std::string verify = std::string(VESKA_TOOLS_FOLDER) + "/veska-fly verify --game '" +
                             fixtures::GameFolder() + "' --every 100000 '" + last + "' 2>&1";
  std::FILE* pipe = popen(verify.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  for (int c; (c = std::fgetc(pipe)) != EOF;) output += char(c);
  const int verified = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(verified) && WEXITSTATUS(verified) == 0) << output;
  EXPECT_NE(output.find("exit 2"), std::string::npos) << output;
}

// The same flight in the program's own window, its keys sent through the X test extension: it
// ends on the same report, and the settings file holds a mission-file flight.
TEST(MissionFileFlight, TheApproachFliesInTheProgramsWindowToTheSameReport) {
  program_test::PrivateDisplay display;
  ASSERT_FALSE(display.name().empty()) << "no display server of our own (Xvfb)";
  program_test::ScratchGameFolder folder;
  ASSERT_FALSE(folder.path().empty());
  std::filesystem::copy_file(MissionFileSettings(folder.path(), "night_approach.msn"),
                             folder.path() + "/Veska.cfg");
  const pid_t child = program_test::StartProgramOnDisplay(VESKA_BINARY, folder.path(), display.name());
  ASSERT_GE(child, 0);
  program_test::FakeKeyboard keyboard(display.name());
  ASSERT_TRUE(program_test::KeyboardReadyOrKill(keyboard, child));
  // The stick is held forward until the debriefing shows, however long the flight takes here.
  program_test::WindowPlayer player(keyboard);
  fixtures::RgbPicture shown;
  ::testing::AssertionResult played = player.Play(kToTheFlight);
  if (played) {
    keyboard.Key(program_test::kKeysymKeypad8, true);
    played = program_test::AwaitShell(keyboard, "the debriefing", program_test::ShowsTheDebriefing, &shown);
    keyboard.Key(program_test::kKeysymKeypad8, false);
  }
  if (played) played = player.Play(kLetOutTheReport);
  if (played) played = program_test::AwaitGoldenShell(keyboard, GoldenShellFolder(), "mission_file_report", 5, &shown);
  program_test::StopProgram(child);
  ASSERT_TRUE(played);
  fixtures::ExpectMatchesGoldenRgbPng(shown, GoldenShellFolder(), "mission_file_report");
  LoadSavedSettings(folder.path() + "/Veska.cfg");
  EXPECT_EQ(gSettings.lastResult.kind, uint32_t(kResultMissionFile));
}

// Files that can't be flown: the editor's empty sample has no units, the full deck sample no
// table for the flight (the editor's units alone); each is said in a box and nothing flies.
TEST(MissionFileFlight, AFileThatCannotBeFlownSaysWhyAndFliesNothing) {
  struct Case {
    const char* file;
    const char* why;
  };
  for (const Case& c : {Case{"empty.msn", "has no units for the flight"},
                        Case{"fulldeck.msn", "has no units for the flight"}}) {
    SCOPED_TRACE(c.file);
    fixtures::TempFolder folder;
    const std::string settings = MissionFileSettings(folder.path(), c.file);
    int status = -1;
    const auto events = RunShell("wait 200\nkey enter\nwait 1200\nclick 633 186\nwait 800\n"
                                 "key f\nwait 1500\n",
                                 folder.path(), "--settings '" + settings + "'", &status);
    ASSERT_EQ(status, 0) << Joined(events);
    EXPECT_EQ(Count(events, "flight"), 0) << Joined(events);
    bool said = false;
    for (const std::string& e : events) {
      said = said || (StartsWithWords(e, "box") && e.find(c.why) != std::string::npos);
    }
    EXPECT_TRUE(said) << Joined(events);
    std::string missing;
    EXPECT_TRUE(InOrder(events, {"open 11 loadout", "beep", "open 1 shell-frame"}, &missing))
        << missing << " is missing or out of order in\n" << Joined(events);
  }
}

}  // namespace
