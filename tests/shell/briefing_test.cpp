// The briefing and single-mission screens: their page and label tables, the page curl's turn,
// the campaign's notes files, the moves through the campaign's stages and the pairs of training
// and network missions, the mission file's texts through the mission-file reader, and the
// flights the two screens lead to (through a stand-in loadout screen): a campaign mission flies
// its own table, and a single mission leaves the career alone.
#include "shell/briefing.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/mission_document.h"
#include "fixtures/game_folder.h"
#include "fixtures/headless_window.h"
#include "fixtures/temp_folder.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "host/host.h"
#include "host/keys.h"
#include "platform/screen_manager.h"
#include "platform/settings_file.h"
#include "platform/text_fonts.h"
#include "platform/text_wrap.h"
#include "shell/career_scoring.h"
#include "shell/flight_launcher.h"
#include "shell/shell_frame.h"
#include "shell/shell_screens.h"

namespace {

KeyEvent Key(uint32_t vk) { return KeyEvent{vk, vk, 0, 0, 0, 0, 0}; }

TEST(BriefingTables, PagesAndLabelsOfTheMissions) {
  struct Case {
    int32_t mission, page;
    uint32_t want;
  };
  const Case pages[] = {{1, 1, 301},  {1, 2, 302},  {2, 1, 303},  {27, 1, 353}, {27, 2, 354},
                        {28, 1, 356}, {28, 2, 355}, {5, 3, 1043}, {0, 3, 1043}, {0, 1, 0},
                        {29, 1, 0},   {5, 4, 0},    {5, 0, 0}};
  for (const Case& c : pages) {
    EXPECT_EQ(CampaignPagePicture(c.mission, c.page), c.want) << c.mission << " " << c.page;
  }
  EXPECT_EQ(CampaignMissionLabel(1), 373u);
  EXPECT_EQ(CampaignMissionLabel(27), 399u);
  EXPECT_EQ(CampaignMissionLabel(28), 358u);
  EXPECT_EQ(CampaignMissionLabel(29), 0u);
  EXPECT_EQ(TrainingPagePicture(1, 1), 436u);
  EXPECT_EQ(TrainingPagePicture(1, 2), 420u);
  EXPECT_EQ(TrainingPagePicture(6, 2), 430u);
  EXPECT_EQ(TrainingPagePicture(6, 3), 0u);
  EXPECT_EQ(NetworkPagePicture(1), 431u);
  EXPECT_EQ(NetworkPagePicture(6), 419u);
  EXPECT_EQ(NetworkMissionLabel(1), 371u);
  EXPECT_EQ(NetworkMissionLabel(2), 366u);
  EXPECT_EQ(TrainingMissionLabel(6), 364u);
}

TEST(BriefingTables, ThePageCurlTurnsBackNearItsRightEdgeAndOnNearItsTop) {
  struct Case {
    int32_t page, pages, x, y, want;
  };
  // The corner's right edge at x 625, its top at y 429.
  const Case cases[] = {
      {1, 3, 624, 450, 3},  // nearer the right edge: back, from page 1 round to the notes
      {3, 3, 624, 450, 2},  {2, 3, 605, 431, 3},  // nearer the top: on
      {3, 3, 605, 431, 1},  {2, 2, 605, 431, 1},  {1, 2, 624, 455, 2},
      {1, 3, 615, 439, 2},  // as far from both: on
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TurnedPage(c.page, c.pages, c.x, c.y, 625, 429), c.want)
        << c.page << " of " << c.pages << " at " << c.x << ", " << c.y;
  }
  EXPECT_EQ(BriefingPageCount(kMissionCampaign), 3);
  EXPECT_EQ(BriefingPageCount(kMissionTraining), 2);
  EXPECT_EQ(BriefingPageCount(kMissionFile), 2);
  EXPECT_EQ(BriefingPageCount(kMissionNetwork), 1);
}

TEST(BriefingTables, TheUpAndDownKeysOverAPairOfMissions) {
  struct Case {
    PairChoice now;
    bool up;
    PairChoice want;
  };
  const Case cases[] = {
      {{3, 3}, true, {2, 2}},   // the upper one chosen: the list moves up
      {{3, 4}, true, {3, 3}},   // the lower one chosen: the upper becomes the choice
      {{1, 2}, true, {1, 1}},   {{1, 1}, true, {1, 1}},
      {{3, 4}, false, {4, 5}},  // the lower one chosen: the list moves down
      {{3, 3}, false, {3, 4}},  {{5, 5}, false, {5, 6}}, {{5, 6}, false, {5, 6}},
  };
  for (const Case& c : cases) {
    const PairChoice got = PairAfterKey(c.now, c.up, 5);
    EXPECT_EQ(got.first, c.want.first) << c.now.first << "/" << c.now.chosen << (c.up ? " up" : " down");
    EXPECT_EQ(got.chosen, c.want.chosen) << c.now.first << "/" << c.now.chosen << (c.up ? " up" : " down");
  }
}

class NotesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string strings;
    for (int n = 1; n < 18; ++n) strings += "line " + std::to_string(n) + "\n";
    strings += "No notes available.\n";
    ASSERT_TRUE(folder_.WriteFile("TEXT/strings.txt", strings));
  }
  fixtures::TempFolder folder_;
};

TEST_F(NotesTest, TheNotesOfAMissionWithTheirLineEndsAndTheirLimit) {
  ASSERT_TRUE(folder_.WriteFile("Notes/notes205.txt", "Two SAM sites.\nFly low.\r\nGood luck"));
  ASSERT_TRUE(folder_.WriteFile("Notes/notes212.txt", "Mission twelve."));
  char buffer[kCampaignNotesBytes];
  ReadCampaignNotes(5, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "Two SAM sites.\r\nFly low.\r\nGood luck");
  ReadCampaignNotes(12, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "Mission twelve.");
  ReadCampaignNotes(3, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "No notes available.");

  // Longer than the buffer: cut so that the text and its NUL fit, never between CR and LF.
  std::string longText(998, 'x');
  longText += "\nyyyyy";
  ASSERT_TRUE(folder_.WriteFile("Notes/notes207.txt", longText));
  std::vector<char> big(kCampaignNotesBytes + 8, '#');
  ReadCampaignNotes(7, big.data(), kCampaignNotesBytes);
  EXPECT_EQ(std::strlen(big.data()), 998u);  // no room for both CR and LF
  EXPECT_EQ(big[kCampaignNotesBytes], '#');
  ASSERT_TRUE(folder_.WriteFile("Notes/notes208.txt", std::string(2000, 'z')));
  ReadCampaignNotes(8, big.data(), kCampaignNotesBytes);
  EXPECT_EQ(std::strlen(big.data()), kCampaignNotesBytes - 1);
  EXPECT_EQ(big[kCampaignNotesBytes], '#');
}

// Every campaign mission's notes, as the game reads them, fit the notes page whole in both of
// its faces (the briefing's font 2 at 9 points, the single mission's font 1 at 8 points): the
// page clips its text to the box, so a longer note loses its last lines.
TEST(CampaignNotes, EveryMissionsNotesFitTheirPage) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(fixtures::GameFolder().c_str()), 0) << fixtures::GameFolder();
  ASSERT_TRUE(host::Init(host::Backend::Headless));
  struct Face {
    uint32_t id;
    int32_t points;
  };
  for (const Face face : {Face{2, 9}, Face{1, 8}}) {
    SetTextFontId(face.id);
    SetTextPointSize(face.points);
    ClearTextBold();
    const int font = CurrentStyleFont();
    ASSERT_NE(font, 0);
    for (int32_t m = 1; m <= 28; ++m) {
      char notes[kCampaignNotesBytes];
      ReadCampaignNotes(m, notes, sizeof notes);
      const size_t lines =
          WrapText(font, notes, std::strlen(notes), kNotesBoxWidth - 2 * kEditTextMargin).size();
      EXPECT_LE(int32_t(lines) * GetTextLineHeight(), kNotesBoxHeight)
          << "mission " << m << " in font " << face.id << " at " << face.points << " points: "
          << lines << " lines";
    }
  }
  DeleteCachedFonts();
  host::Shutdown();
  ASSERT_EQ(chdir(cwd), 0);
}

// What the stand-in flight was asked to fly.
struct Flown {
  int calls = 0;
  int32_t type = -1, number = -1;
} gFlown;

int32_t StandInFlight(FlightSettings*, FlightRecord* record) {
  ++gFlown.calls;
  gFlown.type = record->missionType;
  gFlown.number = record->missionNumber;
  record->outcome = 2;
  return 1;
}

// The loadout screen's place: opening it flies the mission the way its fly button will.
class StandInLoadout : public ShellSubScreen {
 public:
  void Open() override {
    ScreenBase::Open();
    ++opened;
    returnTo = gLoadoutReturnScreen;
    ScreenBase::Close();
    if (gFlyingOutsideCampaign != 0) {
      FlyMission(gMissionType, gCurrentMission);
    } else {
      FlyCampaignMission();
    }
  }
  int opened = 0;
  int32_t returnTo = -1;
};

class BriefingScreens : public fixtures::HeadlessShellTest {
 protected:
  void SetUp() override {
    HeadlessShellTest::SetUp();
    ResetSettings();
    gSettingsCalls = SettingsCalls{};
    gLauncherCalls = LauncherCalls{};
    gCareerScreenCalls = CareerScreenCalls{};
    gFlown = Flown{};
    gRunFlightCall = StandInFlight;
    gFlyingOutsideCampaign = 0;
    gLoadoutReturnScreen = 0;
    CreateShellScreenObjects(gScreens);
    InstallShellScreens();
    delete gScreens[kLoadoutSlot];
    gScreens[kLoadoutSlot] = loadout_ = new StandInLoadout;
    gSettings.pilot.missionType = kMissionCampaign;
    gMissionType = kMissionCampaign;
    OpenScreen(kShellFrameSlot);
  }
  void TearDown() override {
    CloseAllScreens();
    FreeBriefingMission();
    for (ScreenBase*& slot : gScreens) delete slot, slot = nullptr;
    gRunFlightCall = nullptr;
    gFlyingOutsideCampaign = 0;
    HeadlessShellTest::TearDown();
  }
  MissionBriefingScreen* Briefing() {
    return dynamic_cast<MissionBriefingScreen*>(GetScreen(kBriefingSlot));
  }
  SingleMissionScreen* Single() { return dynamic_cast<SingleMissionScreen*>(GetScreen(kSingleMissionSlot)); }
  void OpenBriefing() {
    ASSERT_TRUE(HostBriefingScreen());
    ASSERT_TRUE(Briefing()->IsScreenOpen());
  }
  fixtures::TempFolder folder_;
  StandInLoadout* loadout_ = nullptr;
};

// From the briefing a campaign mission m flies as type 2 with the number m (table PDB(200 + m)),
// at either end of a stage and at either end of the campaign.
TEST_F(BriefingScreens, ACampaignMissionFliesItsOwnTable) {
  for (const int32_t mission : {1, 4, 5, 10, 17, 27, 28}) {
    SCOPED_TRACE(mission);
    gFlown = Flown{};
    gSettings.pilot.status = kPilotActive;
    gSettings.pilot.stageDone = 0;
    gSettings.pilot.campaignMission = mission;
    CloseAllScreens();
    SetShellHostedScreen(kPilotRecordSlot);
    OpenScreen(kShellFrameSlot);
    OpenBriefing();
    EXPECT_EQ(gCurrentMission, mission);
    Briefing()->HandleEvent(Key(host::kVkReturn));
    EXPECT_EQ(loadout_->returnTo, kBriefingSlot);
    ASSERT_EQ(gFlown.calls, 1);
    EXPECT_EQ(gFlown.type, kMissionCampaign);
    EXPECT_EQ(gFlown.number, mission);
    EXPECT_EQ(gSettings.lastResult.kind, kResultCampaign);
    EXPECT_EQ(gSettings.lastResult.missionNumber, uint32_t(mission));
    EXPECT_EQ(gSettings.pilot.stageDone, 1);
  }
}

TEST_F(BriefingScreens, TheCampaignStepsThroughItsStages) {
  gSettings.pilot.campaignMission = 4;
  OpenBriefing();
  MissionBriefingScreen* b = Briefing();
  // Down from the fourth mission of the stage changes nothing; Up takes the third.
  b->HandleEvent(Key(host::kVkDown));
  EXPECT_EQ(gSettings.pilot.campaignMission, 4);
  b->HandleEvent(Key(host::kVkUp));
  EXPECT_EQ(gSettings.pilot.campaignMission, 3);
  EXPECT_EQ(gCurrentMission, 3);
  b->OnSideButton(7);  // the stage's first mission
  EXPECT_EQ(gSettings.pilot.campaignMission, 1);
  EXPECT_EQ(b->LaunchLabel() == 581 || b->LaunchLabel() == 582, true);

  // A flown stage offers the next mission; pressing it picks one of the next stage.
  gSettings.pilot.stageDone = 1;
  b->Redraw();
  EXPECT_TRUE(b->LaunchLabel() == 583 || b->LaunchLabel() == 584);
  b->OnSideButton(8);  // the stage is done: no choice
  EXPECT_EQ(gSettings.pilot.campaignMission, 1);
  b->OnSideButton(6);
  EXPECT_GE(gSettings.pilot.campaignMission, 5);
  EXPECT_LE(gSettings.pilot.campaignMission, 8);
  EXPECT_EQ(gSettings.pilot.stageDone, 0);
  EXPECT_EQ(b->page(), 1);
  EXPECT_EQ(gFlown.calls, 0);

  // A pilot whose career is over is sent to the pilot record's reset prompt.
  gSettings.pilot.status = kPilotDead;
  b->HandleEvent(Key('R'));
  EXPECT_FALSE(b->IsScreenOpen());
  EXPECT_EQ(GetShellFrame()->HostedScreen(), kPilotRecordSlot);
  EXPECT_EQ(loadout_->opened, 0);
}

TEST_F(BriefingScreens, TrainingAndNetworkMissionsAreChosenInPairs) {
  gSettings.pilot.missionType = kMissionTraining;
  gSettings.pilot.trainingChoice = 6;
  OpenBriefing();
  MissionBriefingScreen* b = Briefing();
  EXPECT_EQ(b->firstShown(), 5);
  EXPECT_EQ(gCurrentMission, 6);
  b->OnSideButton(10);  // DN at the last pair: nothing
  EXPECT_EQ(b->firstShown(), 5);
  b->OnSideButton(7);
  b->OnSideButton(7);
  EXPECT_EQ(b->firstShown(), 3);
  b->OnSideButton(9);  // the lower of 3 and 4
  EXPECT_EQ(gSettings.pilot.trainingChoice, 4);
  EXPECT_EQ(gCurrentMission, 4);
  b->HandleEvent(Key(host::kVkDown));  // the lower one chosen: the pair moves on
  EXPECT_EQ(b->firstShown(), 4);
  EXPECT_EQ(gSettings.pilot.trainingChoice, 5);

  // The network pick is kept apart from the training pick.
  b->OnSideButton(3);
  ASSERT_TRUE(GetScreen(kTheatreMapSlot)->IsScreenOpen());
  GetShellFrame()->ForwardSideButton(7);  // NETWORK on the theatre map
  EXPECT_EQ(gSettings.pilot.missionType, kMissionNetwork);
  GetShellFrame()->ForwardSideButton(4);
  ASSERT_TRUE(b->IsScreenOpen());
  EXPECT_EQ(gCurrentMission, 1);
  b->OnSideButton(9);
  EXPECT_EQ(gSettings.pilot.networkChoice, 2);
  EXPECT_EQ(gSettings.pilot.trainingChoice, 5);
  b->OnSideButton(6);
  EXPECT_EQ(loadout_->opened, 1);
}

// The mission file's briefing comes from the file through the mission-file reader; without a
// file that exists there is nothing to fly.
TEST_F(BriefingScreens, AMissionFilesBriefingAndNoFile) {
  gSettings.pilot.missionType = kMissionFile;
  std::strcpy(gSettings.lastMissionPath, "/nonexistent/none.msn");
  OpenBriefing();
  MissionBriefingScreen* b = Briefing();
  EXPECT_EQ(gCurrentMission, 1);
  EXPECT_EQ(gBriefingMission, nullptr);
  b->HandleEvent(Key(host::kVkReturn));
  EXPECT_EQ(loadout_->opened, 0);
  EXPECT_TRUE(b->IsScreenOpen());

  // The editor's new mission, as the game folder holds it.
  const std::string path = fixtures::GameFolder() + "/Missions/new.msn";
  std::strcpy(gSettings.lastMissionPath, path.c_str());
  LoadBriefingMission();
  ASSERT_NE(gBriefingMission, nullptr);
  char name[128] = "";
  GetMissionName(*gBriefingMission, name, sizeof name);
  EXPECT_STREQ(name, "New Mission");
  char briefing[512] = "";
  GetMissionBriefing(*gBriefingMission, briefing, sizeof briefing);
  EXPECT_STREQ(briefing, "Enter the briefing of the mission here.");

  // A file that is not a mission reads as none.
  ASSERT_TRUE(folder_.WriteFile("bad.msn", "not a mission at all"));
  std::strcpy(gSettings.lastMissionPath, (folder_.path() + "/bad.msn").c_str());
  LoadBriefingMission();
  EXPECT_EQ(gBriefingMission, nullptr);
}

// A single mission is flown outside the career: kind 4, the career untouched, its table flown.
TEST_F(BriefingScreens, ASingleMissionLeavesTheCareerAlone) {
  gSettings.pilot.singleChoice = 28;
  gSettings.pilot.campaignMission = 2;
  ASSERT_TRUE(HostSingleMissionScreen());
  SingleMissionScreen* s = Single();
  ASSERT_TRUE(s->IsScreenOpen());
  EXPECT_EQ(s->firstShown(), 27);
  EXPECT_EQ(gCurrentMission, 28);
  s->OnSideButton(10);  // DN at the last pair: nothing
  EXPECT_EQ(s->firstShown(), 27);
  s->HandleEvent(Key(host::kVkUp));  // the lower one chosen: the upper becomes the pick
  EXPECT_EQ(gSettings.pilot.singleChoice, 27);
  s->OnSideButton(7);
  s->OnSideButton(8);
  EXPECT_EQ(gSettings.pilot.singleChoice, 26);
  const int32_t flownBefore = gSettings.pilot.missionsFlown;
  s->OnSideButton(6);
  EXPECT_EQ(loadout_->returnTo, kSingleMissionSlot);
  ASSERT_EQ(gFlown.calls, 1);
  EXPECT_EQ(gFlown.type, kMissionCampaign);
  EXPECT_EQ(gFlown.number, 26);
  EXPECT_EQ(gSettings.lastResult.kind, kResultSingleMission);
  EXPECT_EQ(gSettings.pilot.missionsFlown, flownBefore);
  EXPECT_EQ(gSettings.pilot.campaignMission, 2);
  EXPECT_EQ(gSettings.pilot.stageDone, 0);
}

}  // namespace
