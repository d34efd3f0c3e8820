/*
 * Runs the career code on a headless host: a flight outcome goes into ScoreCareerOutcome, and the
 * pilot's score, rank, status and medals and the last result are read back from gSettings. Further
 * tests take the same pilot record through the top pilot table, the loadout code and the moves
 * between campaign stages. Tick counts are passed in as plain arguments, so results that depend on
 * the clock are repeatable. Everything works on shared globals, which the fixture sets anew before
 * each test.
 */
#include "shell/career_scoring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/headless.h"
#include "host/host.h"
#include "platform/settings_file.h"

namespace {

class CareerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host::Init(host::Backend::Headless));
    host::headless::SetIdleStep(0);
    gSettingsCalls = SettingsCalls{};
    ResetSettings();
    // StageMoves fills these hooks with its own lambdas; the empty set keeps them from being
    // called in a later test.
    gCareerScreenCalls = CareerScreenCalls{};
    gLoadoutReturnScreen = 0;
    gMissionType = kMissionCampaign;
    gCurrentMission = 1;
  }
  void TearDown() override { host::Shutdown(); }
};

// The gains follow from comparing rows: a win alone pays 4000, and 2500 more comes only with an
// unhurt pilot and a kept aircraft, hence 6500 for the clean win. A lost flight without counters
// pays nothing, and losing the aircraft with it takes 1000 down to 0.
TEST_F(CareerTest, ScoringRanksAndStatus) {
  struct Case {
    const char* what;
    int32_t rank, score, mission;
    // Landing 1 is another base and 2 elsewhere; pilotState 0 is unhurt and 2 killed; outcome 2 is
    // a win and 3 a loss.
    int16_t landing, pilotState, lost, outcome;
    std::vector<int16_t> counters;  // the first ones; the rest 0
    uint32_t ticks;
    int32_t wantScore, wantRank, wantStatus;
    uint8_t wantPromoted;
  };
  // Rank 0 rises at a score of 5000 exactly, by one step even at 26500, and rank 5 is the top.
  // Ticks decide only after a landing away: at another base 6 means missing and 7 does not;
  // elsewhere 16 does and 12 does not. Counter 9 brings the court-martial, which holds the rank at
  // 0 despite 6500 points.
  const Case cases[] = {
      {"clean win, no kills", 0, 0, 3, 0, 0, 0, 2, {}, 1, 6500, 1, kPilotActive, 1},
      {"lost with the aircraft", 0, 1000, 3, 0, 1, 1, 3, {}, 1, 0, 0, kPilotActive, 0},
      {"won, aircraft lost: no penalty", 0, 0, 3, 0, 0, 1, 2, {}, 1, 4000, 0, kPilotActive, 0},
      {"exactly the threshold", 0, 1000, 3, 0, 1, 0, 2, {}, 1, 5000, 1, kPilotActive, 1},
      {"one rank a flight", 0, 20000, 3, 0, 0, 0, 2, {}, 1, 26500, 1, kPilotActive, 1},
      {"rank 5 stays", 5, 100000, 3, 0, 0, 0, 2, {}, 1, 106500, 5, kPilotActive, 0},
      {"rank 4 to 5", 4, 70000, 3, 0, 0, 0, 2, {}, 1, 76500, 5, kPilotActive, 1},
      {"killed, still promoted", 0, 1000, 3, 0, 2, 0, 2, {}, 1, 5000, 1, kPilotDead, 1},
      {"court-martial cancels promotion", 0, 0, 3, 0, 0, 0, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 1,
       6500, 0, kPilotCourtMartialled, 0},
      {"last stage retires", 2, 0, 25, 0, 0, 0, 3, {}, 1, 0, 2, kPilotRetired, 0},
      {"mission 24 stays active", 2, 0, 24, 0, 0, 0, 3, {}, 1, 0, 2, kPilotActive, 0},
      {"other base, even ticks: missing", 0, 0, 3, 1, 0, 0, 3, {}, 6, 0, 0, kPilotMissing, 0},
      {"other base, odd ticks", 0, 0, 3, 1, 0, 0, 3, {}, 7, 0, 0, kPilotActive, 0},
      {"elsewhere, ticks of 8: missing", 0, 0, 3, 2, 0, 0, 3, {}, 16, 0, 0, kPilotMissing, 0},
      {"elsewhere, other ticks", 0, 0, 3, 2, 0, 0, 3, {}, 12, 0, 0, kPilotActive, 0},
      {"every weight", 1, 0, 3, 0, 0, 0, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 1, 13850, 2,
       kPilotActive, 1},
      {"weights by class", 1, 0, 3, 0, 0, 0, 3, {0, 0, 0, 0, 0, 2, 3}, 1, 1850, 1, kPilotActive,
       0},
  };
  for (const Case& c : cases) {
    // The medal count and missions flown are expected to be 1 at most, so nothing may carry over
    // from the row before.
    ResetSettings();
    PilotRecord& pilot = gSettings.pilot;
    pilot.rank = c.rank;
    pilot.score = c.score;
    // A start above zero shows that the flight's counter is added, not stored: 10 becomes 12 in
    // the row with two.
    pilot.totals[5] = 10;
    gCurrentMission = c.mission;
    gLoadoutReturnScreen = 0;
    FlightOutcome flight{c.landing, c.pilotState, c.lost, c.outcome, {}};
    for (size_t i = 0; i < c.counters.size(); ++i) flight.counters[i] = c.counters[i];
    ScoreCareerOutcome(flight, c.ticks);
    EXPECT_EQ(pilot.score, c.wantScore) << c.what;
    EXPECT_EQ(pilot.rank, c.wantRank) << c.what;
    EXPECT_EQ(pilot.status, c.wantStatus) << c.what;
    EXPECT_EQ(pilot.missionsFlown, 1) << c.what;
    EXPECT_EQ(pilot.totals[5], 10u + uint32_t(flight.counters[5])) << c.what;
    const MissionResult& result = gSettings.lastResult;
    EXPECT_EQ(result.promoted, c.wantPromoted) << c.what;
    EXPECT_EQ(result.rank, c.wantRank) << c.what;
    EXPECT_EQ(result.status, c.wantStatus) << c.what;
    EXPECT_EQ(result.unhurt, c.pilotState == 0 ? 1 : 0) << c.what;
    // A career that ended shows the pilot record next.
    EXPECT_EQ(gLoadoutReturnScreen, c.wantStatus == kPilotActive ? 0 : 12) << c.what;
    // The medal depends on the win alone: the killed and the court-martialled pilot get theirs
    // too.
    EXPECT_EQ(pilot.medalCount, c.outcome == 2 ? 1 : 0) << c.what;
    if (c.outcome == 2) {
      EXPECT_EQ(pilot.medals[0], uint32_t(c.mission)) << c.what;
    }
  }
}

// Twenty wins against a list of fourteen: the last six must be counted as flights but write no
// medal.
TEST_F(CareerTest, TheMedalListStopsAtFourteen) {
  PilotRecord& pilot = gSettings.pilot;
  const int32_t campaign = pilot.campaignMission;
  for (int i = 0; i < 20; ++i) {
    gCurrentMission = 1 + i % 4;
    ScoreCareerOutcome(FlightOutcome{0, 0, 0, 2, {}}, 1);
  }
  // The fourteenth win has i = 13, so its mission is 1 + 13 % 4 = 2.
  EXPECT_EQ(pilot.medalCount, 14);
  EXPECT_EQ(pilot.medals[13], 2u);
  // The fields after the list are untouched.
  EXPECT_EQ(pilot.campaignMission, campaign);
  EXPECT_EQ(pilot.missionType, 0);
  EXPECT_EQ(pilot.missionsFlown, 20);
}

TEST_F(CareerTest, TopPilotTable) {
  TopPilotTable& top = gSettings.topPilots;
  PilotRecord& pilot = gSettings.pilot;
  // Serials run from 1000 in order of rank, so a list of serials shows who moved. Only the first
  // rows are written; with no scores just the count becomes 0 and old rows stay behind it.
  auto fill = [&top](std::vector<int32_t> scores) {
    top.count = int32_t(scores.size());
    for (size_t i = 0; i < scores.size(); ++i) {
      top.scores[i] = scores[i];
      top.serials[i] = 1000 + uint32_t(i);
      std::snprintf(top.names[i], sizeof top.names[i], "P%zu", i);
    }
  };
  auto serials = [&top] {
    std::vector<uint32_t> out(top.serials, top.serials + top.count);
    return out;
  };
  std::strcpy(pilot.name, "Me");
  pilot.serial = 77;

  // A full table of better or equal scores keeps the pilot out, with his standing.
  fill({9000, 8000, 7000, 6000, 5000, 4000});
  pilot.score = 4000;
  pilot.standing = 3;
  UpdateTopPilotTable();
  EXPECT_EQ(top.count, 6);
  EXPECT_EQ(pilot.standing, 3);
  EXPECT_EQ(serials(), (std::vector<uint32_t>{1000, 1001, 1002, 1003, 1004, 1005}));

  // Entering a full table drops the sixth; an equal score ranks below the older entry.
  pilot.score = 7000;
  UpdateTopPilotTable();
  EXPECT_EQ(top.count, 6);
  EXPECT_EQ(pilot.standing, 4);
  EXPECT_EQ(serials(), (std::vector<uint32_t>{1000, 1001, 1002, 77, 1003, 1004}));
  EXPECT_STREQ(top.names[3], "Me");
  EXPECT_EQ(top.scores[3], 7000);

  // A pilot already in the table always re-enters it, once.
  pilot.score = 100;
  // The old row is taken out before the new one is placed, so even 100 points find room, in sixth
  // place.
  UpdateTopPilotTable();
  EXPECT_EQ(top.count, 6);
  EXPECT_EQ(pilot.standing, 6);
  EXPECT_EQ(serials(), (std::vector<uint32_t>{1000, 1001, 1002, 1003, 1004, 77}));
  pilot.score = 9500;
  UpdateTopPilotTable();
  EXPECT_EQ(pilot.standing, 1);
  EXPECT_EQ(serials(), (std::vector<uint32_t>{77, 1000, 1001, 1002, 1003, 1004}));

  // A table with room takes anyone.
  fill({});
  pilot.score = 0;
  UpdateTopPilotTable();
  EXPECT_EQ(top.count, 1);
  EXPECT_EQ(pilot.standing, 1);
}

// The letters follow no alphabetical order, so each of the bits 1 to 18 is checked by itself.
TEST_F(CareerTest, StoreLettersAndTheLoadoutCode) {
  const char letters[] = "BCDEFOIKMGJLHNPTQS";
  for (int bit = 1; bit <= 18; ++bit) {
    EXPECT_EQ(StationMaskToStoreLetter(1u << bit), letters[bit - 1]) << bit;
  }
  // No bit, bit 0, two bits at once and bits above 18 all fall back to A.
  for (uint32_t mask : {0u, 1u, 3u, 6u, 1u << 19, 0x80000000u}) {
    EXPECT_EQ(StationMaskToStoreLetter(mask), 'A') << mask;
  }
  char code[11];
  for (uint32_t& mask : gSettings.pilot.loadout) mask = 0;
  // Ten letters come from nine masks: the sixth is a fixed U, which stands even when each station
  // is empty.
  EXPECT_STREQ(BuildLoadoutCode(code), "AAAAAUAAAA");
  // The fifth mask, 0x20000, is bit 17 and gives Q; the sixth, 8, gives the D after the U.
  const uint32_t masks[9] = {2, 4, 0x20, 8, 0x20000, 8, 0x20, 4, 0x40000};
  std::memcpy(gSettings.pilot.loadout, masks, sizeof masks);
  EXPECT_STREQ(BuildLoadoutCode(code), "BCFDQUDFCS");
}

TEST_F(CareerTest, RankNames) {
  char name[16];
  GetRankName(1, 3, name, sizeof name);
  EXPECT_STREQ(name, "Maj.");
  GetRankName(3, 0, name, sizeof name);
  EXPECT_STREQ(name, "2ndLt");
  // A field of 3 holds two letters and the end, so the name is cut rather than overrun.
  GetRankName(2, 5, name, 3);
  EXPECT_STREQ(name, "Co");
  // Rank 6 is past the last name; the buffer must be emptied, not left with the "Co" of the call
  // before.
  GetRankName(2, 6, name, sizeof name);
  EXPECT_STREQ(name, "");
}

// Global because the hooks below are lambdas without captures.
std::vector<std::string> gCalls;

TEST_F(CareerTest, StageMoves) {
  gCareerScreenCalls.drawShellHeaderPictures = [] { gCalls.push_back("header"); };
  gCareerScreenCalls.showRingedTrainingTab = [] { gCalls.push_back("tab"); };
  gCareerScreenCalls.briefingFirstPage = [] { gCalls.push_back("page"); };
  gCareerScreenCalls.closeBriefingShowPilotRecord = [] { gCalls.push_back("record"); };
  PilotRecord& pilot = gSettings.pilot;

  // Mission 3 lies in the stage of 1 to 4, so the next stage starts at 5. The largest tick value
  // leaves remainder 3 and must give 8, not a negative step.
  for (uint32_t ticks : {0u, 1u, 2u, 3u, 0xFFFFFFFFu}) {
    pilot.campaignMission = 3;
    pilot.stageDone = 1;
    gCalls.clear();
    AdvanceCampaignStageAt(ticks);
    EXPECT_EQ(pilot.campaignMission, 5 + int32_t(ticks % 4)) << ticks;
    EXPECT_EQ(gCurrentMission, pilot.campaignMission);
    EXPECT_EQ(pilot.stageDone, 0);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"header", "page", "tab"}));
  }

  // Past the last stage the career ends with a new pilot.
  pilot.campaignMission = 26;
  pilot.score = 50000;
  const uint32_t serial = pilot.serial;
  gCalls.clear();
  AdvanceCampaignStageAt(2);
  EXPECT_EQ(pilot.score, 0);
  EXPECT_NE(pilot.serial, serial);
  EXPECT_GE(pilot.campaignMission, 1);
  EXPECT_LE(pilot.campaignMission, 4);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"header", "record", "page", "tab"}));

  pilot.campaignMission = 6;
  gCalls.clear();
  // The choice counts within the current stage: mission 6 belongs to 5 to 8, so the third is 7.
  ChooseStageMission(3);
  EXPECT_EQ(pilot.campaignMission, 7);
  EXPECT_EQ(gCurrentMission, 7);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"header", "page", "tab"}));
  // A network mission redraws the header and page but leaves the training tab alone.
  gMissionType = kMissionNetwork;
  gCalls.clear();
  ChooseStageMission(1);
  EXPECT_EQ(pilot.campaignMission, 5);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"header", "page"}));
  // A stage has four missions; a fifth choice changes nothing.
  ChooseStageMission(5);
  EXPECT_EQ(pilot.campaignMission, 5);
}

}  // namespace
