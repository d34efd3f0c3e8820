// The debriefing as veska-shell runs it on the headless back end: the main menu's printer feeds
// out the last flight's report, a missing pilot's sheet hangs under his own prisoner photograph,
// and a replay whose units cannot be created ends in the error report naming the unit and goes
// back to the replay library. Each sheet matches its golden picture in golden/shell/.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "fixtures/golden_png.h"
#include "fixtures/temp_folder.h"
#include "sim/flight_record.h"
#include "flight/replay_file.h"
#include "platform/settings_file.h"
#include "shell_script.h"
#include "sim/unit_table.h"

namespace {

using shell_script::InOrder;
using shell_script::Joined;
using shell_script::RunShell;

std::string GoldenShellFolder() { return fixtures::GoldenFolder(__FILE__) + "/shell"; }

class DebriefShell : public ::testing::Test {
 protected:
  // A settings file whose pilot flew the result.
  std::string Settings(const MissionResult& result) {
    ResetSettings();
    CopyFieldText(gSettings.pilot.name, "Dana Kell", sizeof gSettings.pilot.name);
    gSettings.pilot.squadron = result.squadron;
    gSettings.pilot.rank = result.rank;
    gSettings.pilot.portrait = result.portrait;
    gSettings.lastResult = result;
    std::vector<uint8_t> bytes(kSettingsFileBytes);
    EXPECT_TRUE(EncodeSettings(gSettings, bytes.data(), bytes.size()));
    const std::string path = folder_.path() + "/pilot.cfg";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
    return "--settings '" + path + "'";
  }
  static MissionResult Campaign(int32_t status) {
    MissionResult r{};
    r.kind = kResultCampaign;
    std::strcpy(r.pilotName, "Dana Kell");
    r.status = status;
    r.portrait = 4;
    r.rank = 1;
    r.squadron = 1;
    const uint32_t counters[9] = {1, 0, 0, 0, 0, 0, 2, 3, 4};
    std::memcpy(r.counters, counters, sizeof counters);
    r.missionNumber = 1;
    r.success = status == kPilotActive ? 1 : 0;
    r.unhurt = status == kPilotActive ? 1 : 0;
    r.promoted = status == kPilotActive ? 1 : 0;
    return r;
  }
  void ExpectGolden(const char* name) {
    SCOPED_TRACE(name);
    fixtures::RgbPicture picture;
    ASSERT_TRUE(fixtures::ReadRgbPng(folder_.path() + "/" + name + ".png", &picture));
    fixtures::ExpectMatchesGoldenRgbPng(picture, GoldenShellFolder(), name);
  }
  fixtures::TempFolder folder_;
};

// The printer of the main menu: the sheet comes out line by line, Space finishes it, Escape goes
// back to the main menu.
TEST_F(DebriefShell, ThePrinterFeedsOutTheLastCampaignFlight) {
  int status = -1;
  const auto events = RunShell(
      "wait 200\nclick 560 240\nwait 2600\nshot debrief_printing\nkey space\nwait 400\n"
      "shot debrief_campaign\nkey escape\nwait 500\n",
      folder_.path(), Settings(Campaign(kPilotActive)), &status);
  ASSERT_EQ(status, 0) << Joined(events);
  std::string missing;
  EXPECT_TRUE(InOrder(events,
                      {"open 20 main-menu", "close 20 main-menu", "open 10 debriefing",
                       "shot debrief_printing.png", "shot debrief_campaign.png",
                       "close 10 debriefing", "open 20 main-menu"},
                      &missing))
      << missing << " in\n" << Joined(events);
  ExpectGolden("debrief_printing");
  ExpectGolden("debrief_campaign");
}

TEST_F(DebriefShell, AMissingPilotHangsUnderHisPrisonerPhotograph) {
  int status = -1;
  const auto events = RunShell("wait 200\nopen 10\nwait 400\nshot debrief_missing\n", folder_.path(),
                               Settings(Campaign(kPilotMissing)), &status);
  ASSERT_EQ(status, 0) << Joined(events);
  ExpectGolden("debrief_missing");
}

// A replay carrying a unit the simulation does not know: the flight cannot start, the report names
// the unit, and Escape goes back to the library that played it.
TEST_F(DebriefShell, AReplayWhoseUnitCannotBeCreatedEndsInTheErrorReport) {
  const std::string replays = folder_.path() + "/replays";
  ASSERT_TRUE(folder_.MakeFolders("replays"));
  auto record = std::make_unique<FlightRecord>();
  InitFlightRecord(record.get(), "Dana", "BAAAAUAAAB", 0, 0, 1, 0, 1);
  auto table = std::make_unique<UnitTable>();
  table->units[0].kind = uint32_t('S') << 24 | uint32_t('A') << 16 | uint32_t('M') << 8 | 'Q';
  table->units[0].number = 4;
  ASSERT_EQ(WriteReplayFile(record.get(), table.get(), "Night strike on the ford",
                            (replays + "/ford.rpl").c_str()),
            1);
  int status = -1;
  const auto events = RunShell(
      "wait 200\nclick 60 220\nwait 1200\nclick 80 410\nwait 1500\nkey space\nwait 300\n"
      "shot debrief_error\nkey escape\nwait 800\n",
      folder_.path(), Settings(Campaign(kPilotActive)) + " --replays '" + replays + "'", &status);
  ASSERT_EQ(status, 0) << Joined(events);
  std::string missing;
  EXPECT_TRUE(InOrder(events,
                      {"open 19 replay-library", "close 19 replay-library", "open 10 debriefing",
                       "shot debrief_error.png", "close 10 debriefing", "open 19 replay-library"},
                      &missing))
      << missing << " in\n" << Joined(events);
  ExpectGolden("debrief_error");
}

// A practice flight flown into the ground: outside the campaign the debriefing keeps its default
// picture, which must claim no outcome (no "back on deck" over a crash).
TEST_F(DebriefShell, APracticeFlightThatEndedInACrashShowsTheDefaultPicture) {
  MissionResult practice = Campaign(kPilotActive);
  practice.kind = kResultSingleMission;
  practice.success = 0;
  practice.unhurt = 0;
  practice.promoted = 0;
  int status = -1;
  const auto events = RunShell("wait 200\nopen 10\nwait 400\nkey space\nwait 300\nshot debrief_practice\n",
                               folder_.path(), Settings(practice), &status);
  ASSERT_EQ(status, 0) << Joined(events);
  ExpectGolden("debrief_practice");
  // The picture's title band, pixel for pixel: a claim such as "back on deck" is a few words
  // of a whole screen.
  fixtures::RgbPicture shot;
  ASSERT_TRUE(fixtures::ReadRgbPng(folder_.path() + "/debrief_practice.png", &shot));
  fixtures::RgbPicture band{442, 28, {}};
  for (int y = 12; y < 40; ++y) {
    for (int x = 198; x < 640; ++x) band.pixels.push_back(shot.pixels[size_t(y) * 640 + size_t(x)]);
  }
  fixtures::ExpectMatchesGoldenRgbPng(band, GoldenShellFolder(), "debrief_default_title", 0);
}

}  // namespace
