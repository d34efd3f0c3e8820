// A whole career turn as veska-shell plays it on the headless back end, from an empty settings
// file: a new pilot is named on the pilot record, the campaign is chosen on the theatre map,
// the briefing of the stage's first mission leads to the loadout, its F key flies the mission
// (campaign mission 1, the Merrow railyard strike), Ctrl+Q ends the flight and the debriefing
// follows with the flight scored into the pilot's career, and Escape goes back to the briefing;
// at the main menu the idle time brings the credits and then a demonstration replay, which
// Ctrl+Q ends in turn.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "fixtures/golden_png.h"
#include "fixtures/temp_folder.h"
#include "platform/settings_file.h"
#include "shell_script.h"

namespace {

using shell_script::InOrder;
using shell_script::Joined;
using shell_script::RunShell;
using shell_script::StartsWithWords;

int CountStartingWith(const std::vector<std::string>& events, const std::string& words) {
  int n = 0;
  for (const std::string& e : events) n += StartsWithWords(e, words);
  return n;
}

TEST(CareerShell, ANewPilotFliesCampaignMissionOneIsScoredAndTheIdleMenuPlaysADemo) {
  fixtures::TempFolder folder;
  const std::string empty = folder.path() + "/empty.cfg";
  std::ofstream(empty, std::ios::binary).flush();
  const std::string saved = folder.path() + "/saved.cfg";
  const std::string script =
      "wait 200\nkey enter\nwait 1200\n"                                   // the pilot record
      "click 500 200\nkey end\nkey backspace x12\ntype Mara Veldt\nwait 300\n"
      "click 150 350\nwait 400\nclick 270 352\nwait 400\n"                 // theatre: campaign
      "click 150 386\nwait 400\nclick 250 318\nwait 400\n"
      "key enter\nwait 800\n"                                              // preflight: loadout
      "key f\nwait 6000\nkey q ctrl\nwait 3000\n"                          // the flight
      "key space\nwait 400\nshot career_debriefing\nkey escape\nwait 800\n"
      "key escape\nwait 800\n"                                             // the main menu
      // Two idle minutes at the main menu: the credits, then a demonstration.
      "wait 125000\nkey q ctrl\nwait 2000\n";
  int status = -1;
  const auto events = RunShell(script, folder.path(),
                               "--settings '" + empty + "' --settings-out '" + saved + "'", &status);
  ASSERT_EQ(status, 0) << Joined(events);
  // The flight is campaign mission 1 (table 201) with a new pilot's empty
  // stations; the idle demonstration is any of the six.
  std::string missing;
  EXPECT_TRUE(InOrder(events,
                      {"open 20 main-menu", "open 1 shell-frame", "open 12 pilot-record",
                       "open 15 theatre-map", "open 16 briefing",
                       "open 11 loadout", "flight live 2 1 AAAAAUAAAA", "landed 4",
                       "open 10 debriefing", "shot career_debriefing.png", "close 10 debriefing",
                       "open 16 briefing", "close 1 shell-frame", "open 20 main-menu",
                       "close 20 main-menu", "open 14 credits", "close 14 credits",
                       "flight replay", "landed 4", "open 14 credits"},
                      &missing))
      << missing << " is missing or out of order in\n" << Joined(events);
  EXPECT_EQ(CountStartingWith(events, "flight live"), 1) << Joined(events);
  EXPECT_EQ(CountStartingWith(events, "beep"), 0) << Joined(events);
  // The report of this flight, as the printer gave it out (golden/shell/).
  fixtures::RgbPicture report;
  ASSERT_TRUE(fixtures::ReadRgbPng(folder.path() + "/career_debriefing.png", &report));
  fixtures::ExpectMatchesGoldenRgbPng(report, fixtures::GoldenFolder(__FILE__) + "/shell",
                                      "career_debriefing");

  fixtures::TempFolder read;
  {
    std::ifstream from(saved, std::ios::binary);
    ASSERT_TRUE(from.good());
    std::ofstream(read.path() + "/Veska.cfg", std::ios::binary) << from.rdbuf();
  }
  LoadSettings();
  const PilotRecord& pilot = gSettings.pilot;
  EXPECT_STREQ(pilot.name, "Mara Veldt");
  EXPECT_EQ(pilot.missionType, kMissionCampaign);
  EXPECT_EQ(pilot.campaignMission, 1);
  EXPECT_EQ(pilot.missionsFlown, 1);
  EXPECT_EQ(pilot.status, kPilotActive);
  EXPECT_EQ(pilot.stageDone, 1);
  const MissionResult& result = gSettings.lastResult;
  EXPECT_EQ(result.kind, uint32_t(kResultCampaign));
  EXPECT_STREQ(result.pilotName, "Mara Veldt");
  EXPECT_EQ(result.missionNumber, 1u);
  EXPECT_EQ(result.success, 0);
  // Ended over Tarsley before the yard: no kills, no win, nothing lost, so the career rules add
  // nothing, and the pilot heads the table of the best pilots with what he has.
  for (uint32_t counter : result.counters) EXPECT_EQ(counter, 0u);
  EXPECT_EQ(pilot.score, 0);
  EXPECT_EQ(pilot.standing, 1);
  EXPECT_STREQ(gSettings.topPilots.names[0], "Mara Veldt");
}

}  // namespace
