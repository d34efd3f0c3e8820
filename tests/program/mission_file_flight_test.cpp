// Mission files as a player flies them, through veska-shell on the headless back end: a mission
// file loaded on the briefing page flies from the loadout's FLY with the file's own units, is
// debriefed as a mission-file flight, and its replay, which keeps the file's units, plays back
// from the replay library and from veska-fly with the same state hash after every step as the
// flight had. Every mission file of the Missions folder that has units flies so, the editor's
// samples among them; a file that can't be flown says why and flies nothing, and a damaged one
// is named with what is wrong with it, at the flight's start and in the editor.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "editor/mission_document.h"
#include "editor/mission_file.h"
#include "mission_file_writer.h"
#include "platform/bytes.h"
#include "sample_missions.h"
#include "fixtures/game_folder.h"
#include "fixtures/golden_png.h"
#include "fixtures/temp_folder.h"
#include "sim/flight_record.h"
#include "flight/replay_file.h"
#include "platform/settings_file.h"
#include "fly_tool.h"
#include "private_display.h"
#include "scratch_game_folder.h"
#include "shell_script.h"

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using shell_script::InOrder;
using shell_script::Joined;
using shell_script::RunShell;
using shell_script::StartsWithWords;

// A settings file whose pilot has a mission file chosen: the briefing shows it. `mission` names
// a file of the game's Missions folder, or is a path of its own.
std::string MissionFileSettings(const std::string& folder, const std::string& mission) {
  ResetSettings();
  gSettings.pilot.missionType = kMissionFile;
  gSettings.prefs.enemyPilotSkill = 1;
  const std::string file =
      mission.find('/') != std::string::npos ? mission : fixtures::GameFolder() + "/Missions/" + mission;
  std::snprintf(gSettings.lastMissionPath, sizeof gSettings.lastMissionPath, "%s", file.c_str());
  std::vector<uint8_t> bytes(kSettingsFileBytes);
  EXPECT_TRUE(EncodeSettings(gSettings, bytes.data(), bytes.size()));
  const std::string path = folder + "/" + mission.substr(mission.rfind('/') + 1) + ".cfg";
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

// The state hashes of each flight a veska-shell run flew (its --hashes file): one list of
// "<step> <hash>" lines a flight, in the order they flew, each named by its "flight" line.
std::vector<std::pair<std::string, std::vector<std::string>>> FlightHashes(const std::string& path) {
  std::vector<std::pair<std::string, std::vector<std::string>>> flights;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("flight ", 0) == 0) {
      flights.push_back({line, {}});
    } else if (!flights.empty()) {
      flights.back().second.push_back(line);
    }
  }
  return flights;
}

// The first step at which two runs' hashes part, for the failure's message.
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i] != b[i]) return "\"" + a[i] + "\" against \"" + b[i] + "\"";
  }
  return a.size() == b.size() ? "none" : std::to_string(a.size()) + " steps against " + std::to_string(b.size());
}

// The frame's FLIGHT tab leads to the loadout of the chosen file's mission, where F flies. The
// S/V-41 of the carrier approach is flown into the sea (stick forward, keypad 8 held) and the
// mission ends with it; the printer's report is let out (the picture) and Escape leaves the
// debriefing.
constexpr const char* kPreflightAndFly = "wait 200\nkey enter\nwait 1200\nclick 633 186\nwait 800\nkey f\nwait 1500\n";
const std::string kFlyToTheReport =
    std::string(kPreflightAndFly) + "hold kp8 8000\nwait 15000\nkey space\nwait 400\n";
const std::string kFlyTheApproach = kFlyToTheReport + "shot mission_file_report\nkey escape\nwait 800\n";

std::string GoldenShellFolder() { return fixtures::GoldenFolder(__FILE__) + "/shell"; }

// A mission file flown from the shell with `script`, debriefed, and its last replay played
// from the replay library and verified by veska-fly: the flight ends with `landed`, is
// debriefed as a mission-file flight, and both replays give the flight's state hash after every
// one of its steps. What the flight left is kept for the caller's own checks.
struct FlownFile {
  std::vector<std::string> events;
  std::string lastReplay;
};
FlownFile ExpectFliesDebriefsAndReplaysHashByHash(const std::string& folder, const std::string& mission,
                                                  const std::string& script, const std::string& landed) {
  FlownFile flown;
  const std::string settings = MissionFileSettings(folder, mission);
  const std::string saved = folder + "/saved.cfg", replays = folder + "/replays";
  const std::string liveHashes = folder + "/live.hashes", replayHashes = folder + "/replay.hashes";
  EXPECT_EQ(system(("mkdir -p '" + replays + "'").c_str()), 0);
  int status = -1;
  flown.events = RunShell(script, folder,
                          "--settings '" + settings + "' --settings-out '" + saved + "' --replays-out '" +
                              replays + "' --hashes '" + liveHashes + "'",
                          &status);
  EXPECT_EQ(status, 0) << Joined(flown.events);
  std::string missing;
  // A mission file flies as type 4, number 0 (the mission-file theatre's members).
  EXPECT_TRUE(InOrder(flown.events,
                      {"open 11 loadout", "flight live 4 0", landed, "open 10 debriefing", "close 10 debriefing"},
                      &missing))
      << missing << " is missing or out of order in\n" << Joined(flown.events);
  EXPECT_EQ(Count(flown.events, "beep"), 0) << Joined(flown.events);
  EXPECT_EQ(Count(flown.events, "box"), 0) << Joined(flown.events);
  LoadSavedSettings(saved);
  const MissionResult& result = gSettings.lastResult;
  EXPECT_EQ(result.kind, uint32_t(kResultMissionFile));
  EXPECT_EQ(result.replayWritten, 1);
  EXPECT_EQ(result.replayType, uint32_t(kMissionFile));
  flown.lastReplay = replays + "/__lastreplay__.rpl";

  const auto live = FlightHashes(liveHashes);
  EXPECT_EQ(live.size(), 1u);
  if (live.empty()) return flown;
  EXPECT_EQ(live[0].first, "flight live 4 0");
  EXPECT_GT(live[0].second.size(), 100u);

  // Saved under a name and played from the library, it flies the same flight, step by step.
  const std::string library = folder + "/library";
  EXPECT_EQ(system(("mkdir -p '" + library + "' && cp '" + flown.lastReplay + "' '" + library + "/flown.rpl'").c_str()),
            0);
  const auto replay = RunShell("wait 200\nclick 60 220\nwait 1200\nclick 80 410\nwait 120000\n", folder,
                               "--settings '" + settings + "' --replays '" + library + "' --hashes '" +
                                   replayHashes + "'",
                               &status);
  EXPECT_EQ(status, 0) << Joined(replay);
  EXPECT_TRUE(InOrder(replay, {"open 19 replay-library", "flight replay 4 0", landed, "open 19 replay-library"},
                      &missing))
      << missing << " is missing or out of order in\n" << Joined(replay);
  const auto played = FlightHashes(replayHashes);
  EXPECT_EQ(played.size(), 1u);
  if (!played.empty()) {
    EXPECT_TRUE(played[0].second == live[0].second)
        << "the library's replay parts from the flight at " << FirstDifference(played[0].second, live[0].second);
  }
  // And veska-fly: the replay runs to the end of its log with the file's table, hash by hash.
  const program_test::ToolRun verified = program_test::RunFlyTool("verify --every 1 '" + flown.lastReplay + "'");
  EXPECT_EQ(verified.status, 0) << verified.exit;
  EXPECT_EQ(verified.exit, "exit " + landed.substr(landed.find(' ') + 1));
  EXPECT_TRUE(verified.steps == live[0].second)
      << "veska-fly's replay parts from the flight at " << FirstDifference(verified.steps, live[0].second);
  return flown;
}

TEST(MissionFileFlight, TheApproachFliesFromTheFileIsDebriefedAndReplaysFromTheLibrary) {
  fixtures::TempFolder folder;
  const FlownFile flown =
      ExpectFliesDebriefsAndReplaysHashByHash(folder.path(), "night_approach.msn", kFlyTheApproach, "landed 2");
  fixtures::RgbPicture report;
  ASSERT_TRUE(fixtures::ReadRgbPng(folder.path() + "/mission_file_report.png", &report));
  fixtures::ExpectMatchesGoldenRgbPng(report, GoldenShellFolder(), "mission_file_report");

  // The last replay keeps the file's units: its record is type 4 and a whole table follows it.
  FlightRecord record{};
  ASSERT_EQ(ReadFlightRecord(&record, flown.lastReplay.c_str()), 1);
  EXPECT_EQ(record.missionType, kMissionFile);
  static UnitTable table;
  ASSERT_EQ(ReadReplayUnits(&table, flown.lastReplay.c_str()), 1);
  EXPECT_EQ(table.visibility, 2);  // the file's weather, Obscured: fog under an overcast sky
  EXPECT_EQ(table.skyFlag, 1);
}

// The other mission files of the Missions folder that have units, the editor's samples among
// them: the S/V-41 is dived into the ground from wherever the file starts it.
TEST(EditorAndMissionFiles, EverySampleWithUnitsFliesIsDebriefedAndReplaysHashByHash) {
  const std::string dive = std::string(kPreflightAndFly) +
                           "hold kp8 40000\nwait 60000\nkey space\nwait 400\nkey escape\nwait 800\n";
  for (const char* mission : {"new.msn", "fulldeck.msn", "strike.msn", "sweep.msn"}) {
    SCOPED_TRACE(mission);
    fixtures::TempFolder folder;
    ExpectFliesDebriefsAndReplaysHashByHash(folder.path(), mission, dive, "landed 2");
  }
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
  ASSERT_TRUE(program_test::KeyboardReadyOrKill(keyboard, child)) << "no X test extension (libXtst)";
  program_test::WindowPlayer(keyboard).Play(kFlyToTheReport + "wait 2000\n");
  fixtures::RgbPicture shown;
  const bool captured = program_test::CaptureShell(keyboard, &shown);
  program_test::StopProgram(child);
  ASSERT_TRUE(captured);
  fixtures::ExpectMatchesGoldenRgbPng(shown, GoldenShellFolder(), "mission_file_report");
  LoadSavedSettings(folder.path() + "/Veska.cfg");
  EXPECT_EQ(gSettings.lastResult.kind, uint32_t(kResultMissionFile));
}

// The full sample, which the editor shows full of units, flies in the program's own window: the
// S/V-41 is dived into the ground until the flight ends and the settings file holds a
// mission-file flight (the flight's result, not a refusal).
TEST(EditorAndMissionFiles, TheFullDeckFliesInTheProgramsWindow) {
  program_test::PrivateDisplay display;
  ASSERT_FALSE(display.name().empty()) << "no display server of our own (Xvfb)";
  program_test::ScratchGameFolder folder;
  ASSERT_FALSE(folder.path().empty());
  std::filesystem::copy_file(MissionFileSettings(folder.path(), "fulldeck.msn"), folder.path() + "/Veska.cfg");
  const pid_t child = program_test::StartProgramOnDisplay(VESKA_BINARY, folder.path(), display.name());
  ASSERT_GE(child, 0);
  program_test::FakeKeyboard keyboard(display.name());
  ASSERT_TRUE(program_test::KeyboardReadyOrKill(keyboard, child)) << "no X test extension (libXtst)";
  program_test::WindowPlayer player(keyboard);
  player.Play(std::string(kPreflightAndFly) + "wait 1500\n");
  // In the air over the theatre: the window shows the flight, not a black screen.
  fixtures::RgbPicture flying;
  ASSERT_TRUE(program_test::CaptureShell(keyboard, &flying));
  size_t lit = 0;
  for (uint32_t c : flying.pixels) lit += (c & 0xFFFFFF) != 0 ? 1 : 0;
  EXPECT_GT(lit, flying.pixels.size() / 2);
  // Stick forward until the flight has ended: its replay is written (four minutes at most).
  const std::string replay = folder.path() + "/Replays/__lastreplay__.rpl";
  for (int i = 0; i < 120 && !std::filesystem::exists(replay); ++i) player.Play("hold kp8 2000\n");
  EXPECT_TRUE(std::filesystem::exists(replay));
  program_test::StopProgram(child);
  // The settings file, saved as the program ends, holds the mission-file flight's result.
  LoadSavedSettings(folder.path() + "/Veska.cfg");
  EXPECT_EQ(gSettings.lastResult.kind, uint32_t(kResultMissionFile));
}

// Files that can't be flown: the editor's empty sample holds no units at all, and a file with
// the editor's units but an empty table (as no tool of ours writes one) has nothing for the
// flight; each is said in a box that names what is missing, and nothing flies.
TEST(MissionFileFlight, AFileThatCannotBeFlownSaysWhyAndFliesNothing) {
  fixtures::TempFolder folder;
  MissionDocument doc;
  ASSERT_TRUE(BuildSampleMission(SampleMission::Full, &doc));
  doc.unitTable = UnitTable{};
  const std::vector<uint8_t> bytes = EncodeMissionFile(doc);
  const std::string tableless = folder.path() + "/tableless.msn";
  std::ofstream(tableless, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  struct Case {
    std::string file;
    std::string why;
  };
  for (const Case& c :
       {Case{"empty.msn", "\"Empty sky\" has nothing to fly: it holds no units, not even your S/V-41"},
        Case{tableless, "\"Operation Full Deck\" has no unit table for the flight: its " +
                            std::to_string(doc.units.size()) + " units are the mission editor's alone"}}) {
    SCOPED_TRACE(c.file);
    const std::string settings = MissionFileSettings(folder.path(), c.file);
    int status = -1;
    const auto events = RunShell(kPreflightAndFly, folder.path(), "--settings '" + settings + "'", &status);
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
  ClearMissionDocument(doc);
}

// Damaged files chosen for the briefing: FLY refuses with the beep and a box that names the file
// and what is wrong with it; the MISSION EDITOR button does the same in the editor's own box
// before it asks for another file (left here: the frame comes back).
TEST(EditorAndMissionFiles, ADamagedFileIsNamedWithWhatIsWrongAtTheFlightAndInTheEditor) {
  fixtures::TempFolder folder;
  MissionDocument doc;
  ASSERT_TRUE(BuildSampleMission(SampleMission::Full, &doc));
  const std::vector<uint8_t> whole = EncodeMissionFile(doc);
  const std::string cut = "it lists " + std::to_string(doc.units.size()) + " units, but ends before they do";
  ClearMissionDocument(doc);
  std::vector<uint8_t> crowded(whole.begin(), whole.begin() + long(kSmallestMissionFile));
  StoreBE32(crowded.data() + kMissionUnitTableBytes + 2090, 10000);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;  // none: a sparse gigabyte
    std::string why;
  };
  const Case cases[] = {
      {"cut.msn", std::vector<uint8_t>(whole.begin(), whole.begin() + 60000), cut},
      {"crowded.msn", crowded, "it lists 10000 units, and a mission holds at most 100"},
      {"huge.msn", {}, "it is larger than any mission file (16 MB at most)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.path() + "/" + c.name;
    if (c.bytes.empty()) {
      std::FILE* f = std::fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      ASSERT_EQ(ftruncate(fileno(f), 1L << 30), 0);
      std::fclose(f);
    } else {
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
    }
    const std::string settings = MissionFileSettings(folder.path(), path);
    int status = -1;
    const auto events = RunShell(std::string(kPreflightAndFly) + "key m\nwait 800\nkey e\nwait 1500\nkey escape\nwait 1500\n",
                                 folder.path(), "--settings '" + settings + "'", &status);
    ASSERT_EQ(status, 0) << Joined(events);
    EXPECT_EQ(Count(events, "flight"), 0) << Joined(events);
    const std::string problem = std::string("the mission file \"") + c.name + "\" can't be used: " + c.why;
    std::string missing;
    // (A box is told once the pass that showed it is over.)
    EXPECT_TRUE(InOrder(events,
                        {"open 11 loadout", "beep", "box Mission file: This mission cannot be flown: " + problem + ".",
                         "close 16 briefing", "beep", "open 16 briefing",
                         "box Mission file: The" + problem.substr(3) + "."},
                        &missing))
        << missing << " is missing or out of order in\n" << Joined(events);
  }
}

}  // namespace
