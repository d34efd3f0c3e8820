// The training screens' rules: the lesson pages' topics and clip names, the practice flight's
// own loadout (the pilot's comes back), where a topic's clip plays, what deactivating the
// application stops, and the movie player's counter.
#include "shell/training.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "fixtures/game_folder.h"
#include "fixtures/headless_window.h"
#include "fixtures/temp_folder.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "platform/app_frame.h"
#include "platform/movies.h"
#include "platform/screen_manager.h"
#include "platform/settings_file.h"
#include "shell/career_scoring.h"
#include "shell/career_screens.h"

namespace {

namespace fs = std::filesystem;

TEST(LessonTable, TopicsPicturesAndClipNames) {
  struct Case {
    int32_t lesson, topics;
    uint32_t first, second, last;
  };
  const Case cases[] = {{0, 11, 173, 686, 713}, {1, 5, 722, 725, 734},  {2, 10, 773, 776, 800},
                        {3, 13, 821, 824, 857}, {4, 13, 884, 887, 920}, {5, 11, 941, 944, 971}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lesson);
    ASSERT_EQ(LessonTopicCount(c.lesson), c.topics);
    const LessonClipPictures* row = kLessonClipTable[c.lesson];
    EXPECT_EQ(row[0].normal, c.first);
    EXPECT_EQ(row[1].normal, c.second);
    EXPECT_EQ(row[c.topics - 1].normal, c.last);
    for (int32_t i = 0; i < c.topics; ++i) {
      EXPECT_EQ(row[i].pressed, row[i].normal - 2);
      EXPECT_EQ(row[i].hover, row[i].normal - 1);
    }
  }
  char name[32];
  FormatLessonMovieName(name, sizeof name, 'A', 0, 3);
  EXPECT_STREQ(name, "CDROM:MOVIES:A103");
  FormatLessonMovieName(name, sizeof name, 'B', 3, 12);
  EXPECT_STREQ(name, "CDROM:MOVIES:B412");
  EXPECT_EQ(CounterDigitPicture(0), 548u);
  EXPECT_EQ(CounterDigitPicture(7), 555u);
  EXPECT_EQ(CounterDigitPicture(10), 548u);
  EXPECT_EQ(CounterDigitPicture(-1), 548u);
}

struct Seen {
  int calls = 0;
  int32_t type = -1, number = -1;
  std::string loadout;
  int32_t result = 0;
} gSeen;

int32_t StandInFlight(FlightSettings*, FlightRecord* record) {
  ++gSeen.calls;
  gSeen.type = record->missionType;
  gSeen.number = record->missionNumber;
  gSeen.loadout = record->loadout;
  return gSeen.result;
}

class TrainingScreens : public fixtures::HeadlessShellTest {
 protected:
  void SetUp() override {
    HeadlessShellTest::SetUp();
    ResetSettings();
    gSeen = Seen{};
    gRunFlightCall = StandInFlight;
    gLoadoutReturnScreen = 0;
    CreateCareerScreenObjects(gScreens);
    gAppActive = 1;
  }
  void TearDown() override {
    CloseAllScreens();
    for (ScreenBase*& slot : gScreens) delete slot, slot = nullptr;
    gRunFlightCall = nullptr;
    gAppActive = 1;
    HeadlessShellTest::TearDown();
  }
  TrainingScreen* Training() { return dynamic_cast<TrainingScreen*>(GetScreen(kTrainingSlot)); }
  LessonClipsScreen* Page(int32_t lesson) {
    return dynamic_cast<LessonClipsScreen*>(GetScreen(kFirstLessonClipsSlot + lesson));
  }
  MoviePlayerScreen* Player() { return dynamic_cast<MoviePlayerScreen*>(GetScreen(kMoviePlayerSlot)); }
  // The clips the folder holds (the start movie copied under the clips' names).
  void Clips(std::initializer_list<const char*> names) {
    ASSERT_TRUE(folder_.MakeFolders("MOVIES"));
    for (const char* n : names) {
      fs::copy_file(fixtures::GameFolder() + "/MOVIES/LOGO.AVI", folder_.path() + "/MOVIES/" + n);
    }
  }
  fixtures::TempFolder folder_;
};

// Each lesson flies as training mission (0, lesson) with its own stores; the pilot's loadout is
// the same afterwards, and the whiteboard comes back whether or not the flight was flown.
TEST_F(TrainingScreens, EachLessonFliesWithItsOwnLoadoutAndThePilotsComesBack) {
  struct Case {
    int32_t lesson, result;
    const char* code;
  };
  const Case cases[] = {{1, 0, "BAAAAUAAAB"}, {4, 1, "BAAAAUAAAB"}, {5, 1, "BEFSGUDFIB"},
                        {6, 0, "BCFDQUDFCB"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lesson);
    gSeen = Seen{};
    gSeen.result = c.result;
    for (int32_t i = 0; i < kStations; ++i) gSettings.pilot.loadout[i] = 1u << (i + 2);
    uint32_t own[kStations];
    std::memcpy(own, gSettings.pilot.loadout, sizeof own);
    OpenScreen(kTrainingSlot);
    if (c.lesson != 1) Training()->HandleControl(uint32_t(c.lesson));
    ASSERT_EQ(Training()->shownPage(), kFirstLessonClipsSlot + c.lesson - 1);
    EXPECT_TRUE(Page(c.lesson - 1)->isOpen);
    Training()->HandleControl(7);
    EXPECT_EQ(gSeen.calls, 1);
    EXPECT_EQ(gSeen.type, kMissionTraining);
    EXPECT_EQ(gSeen.number, c.lesson);
    EXPECT_EQ(gSeen.loadout, c.code);
    EXPECT_EQ(std::memcmp(own, gSettings.pilot.loadout, sizeof own), 0);
    EXPECT_EQ(gLoadoutReturnScreen, 0);
    EXPECT_TRUE(Training()->isOpen);
    EXPECT_TRUE(Page(c.lesson - 1)->isOpen);
    CloseAllScreens();
  }
}

// A topic's "A" clip plays in the movie player, else its "B" clip in place, else nothing; a
// deactivated application stops the clip in place and switches the player off.
TEST_F(TrainingScreens, WhereATopicsClipPlaysAndWhatDeactivationStops) {
  Clips({"A102.AVI", "B103.AVI"});
  OpenScreen(kTrainingSlot);
  LessonClipsScreen* page = Page(0);
  ASSERT_TRUE(page->isOpen);

  page->HandleControl(4);  // neither clip
  EXPECT_FALSE(IsMovieOpen());
  EXPECT_FALSE(Player()->isOpen);
  EXPECT_FALSE(page->playingInPlace());

  page->HandleControl(3);  // only the in-place clip
  EXPECT_TRUE(page->playingInPlace());
  EXPECT_FALSE(Player()->isOpen);
  EXPECT_TRUE(IsMoviePlaying());
  gAppActive = 0;
  page->Idle();
  EXPECT_FALSE(page->playingInPlace());
  EXPECT_FALSE(IsMovieOpen());
  gAppActive = 1;

  page->HandleControl(2);  // the player's clip
  ASSERT_TRUE(Player()->isOpen);
  EXPECT_TRUE(IsMoviePlaying());
  EXPECT_FALSE(Player()->poweredOff());
  gAppActive = 0;
  Player()->Idle();
  EXPECT_TRUE(Player()->poweredOff());
  EXPECT_FALSE(IsMovieOpen());
  gAppActive = 1;

  // Another topic closes the player first.
  page->HandleControl(3);
  EXPECT_FALSE(Player()->isOpen);
  EXPECT_TRUE(page->playingInPlace());
  // Leaving the page stops its clip.
  Training()->HandleControl(2);
  EXPECT_FALSE(page->isOpen);
  EXPECT_FALSE(IsMovieOpen());
}

// The counter takes steps of up to five seconds and ignores a jump of six or more.
TEST_F(TrainingScreens, TheCounterIgnoresJumpsOfSixSecondsOrMore) {
  MoviePlayerScreen* player = Player();
  struct Step {
    int32_t minutes, seconds, shownMinutes, shownSeconds;
  };
  const Step steps[] = {{0, 3, 0, 3},   {0, 9, 0, 3},  {0, 8, 0, 8}, {0, 13, 0, 13},
                        {1, 13, 0, 13}, {0, 7, 0, 13}, {0, 8, 0, 8}};
  for (const Step& s : steps) {
    player->DrawCounter(s.minutes, s.seconds);
    EXPECT_EQ(player->shownMinutes(), s.shownMinutes) << s.minutes << ":" << s.seconds;
    EXPECT_EQ(player->shownSeconds(), s.shownSeconds) << s.minutes << ":" << s.seconds;
  }
}

}  // namespace
