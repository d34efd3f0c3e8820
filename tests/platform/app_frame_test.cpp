/*
 * Drives the shell's frame code without a real window: events are queued with times on a simulated
 * clock, the pump handles them, and the tests read the state that results. The clock moves when
 * the code under test waits, so delays can be checked exactly and take no real time. Much of that
 * state is global, such as the quit flag, the shell flag and the flight callbacks, and a test that
 * changes one of these puts it back at its end.
 */
#include "platform/app_frame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

#include "fixtures/headless_window.h"
#include "fixtures/temp_folder.h"
#include "host/headless.h"
#include "host/host.h"
#include "host/keys.h"
#include "platform/key_events.h"
#include "movie_writer.h"
#include "platform/clock.h"
#include "platform/draw_port.h"
#include "platform/edit_field.h"
#include "platform/movies.h"
#include "platform/fixed_math.h"
#include "platform/screen_manager.h"
#include "platform/settings_file.h"

namespace {

// The test framework builds a new fixture for each test, so the settings file and the movie are
// written into a fresh folder.
class AppFrameTest : public fixtures::HeadlessShellTest {
 protected:
  fixtures::TempFolder folder_;
};

TEST_F(AppFrameTest, DelayWithEventsWaitsTicksAndHandlesEvents) {
  host::headless::SetClock(10000);
  // The key falls due 500 ms into the wait, so it is handled only if the delay keeps pumping.
  host::headless::QueueKey(true, 'K', 0x25, 0, 10500);
  const uint32_t start = GetTicks();
  DelayWithEvents(60);
  // The signed difference stays right even if the tick counter wraps. One tick over is allowed
  // because the start may lie within a tick.
  EXPECT_GE(int32_t(GetTicks() - start), 60);
  EXPECT_LE(int32_t(GetTicks() - start), 61);
  EXPECT_EQ(QueuedKeyEventCount(), 1);
  const uint32_t now = GetTicks();
  // A delay of zero returns without moving the clock.
  DelayWithEvents(0);
  EXPECT_EQ(GetTicks(), now);
}

TEST_F(AppFrameTest, ACloseFromOutsideQuitsInOrderAndSaves) {
  ResetSettings();
  CreateScreens();
  host::headless::QueueClose();
  // The pump only notes the wish to close; the quitting itself is the separate call below.
  PumpOneMessage();
  ASSERT_TRUE(IsCloseRequested());
  QuitFromOutside();
  EXPECT_TRUE(IsQuitRequested());
  EXPECT_FALSE(IsCloseRequested());
  EXPECT_FALSE(host::IsWindowOpen());
  EXPECT_EQ(std::filesystem::file_size(kSettingsFileName), kSettingsFileBytes);
  // The flag is global and would make later tests look as if they were quitting.
  gQuitRequested = 0;
}

TEST_F(AppFrameTest, TheDisplayModeSwitchKeepsAndRestoresTheMode) {
  host::SetLogicalSize(1024, 768);
  SwitchDisplayTo640x480();
  int32_t w = 0, h = 0;
  GetScreenSize(&w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(GetCentredArea().left, 0);
  host::SetLogicalSize(800, 600);
  SwitchDisplayTo640x480();  // a mode is kept already: nothing happens
  GetScreenSize(&w, &h);
  EXPECT_EQ(w, 800);
  // The 640 by 480 area is centred: (800 - 640) / 2 = 80 and (600 - 480) / 2 = 60.
  EXPECT_EQ(GetCentredArea().left, 80);
  EXPECT_EQ(GetCentredArea().top, 60);
  RestoreDesktopDisplayMode();
  GetScreenSize(&w, &h);
  // Had the second switch stored its mode too, 800 by 600 would come back here.
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
}

TEST_F(AppFrameTest, ANewScreenSizeRecentresTheShellItsFieldsAndItsMovie) {
  InitShell();
  EXPECT_TRUE(HasBackBuffer());
  // The field's 10, 20 count from the origin of the centred port, as the rectangles below show.
  SetDrawPort(&gCentredPort);
  EditField* field = NewEditField(10, 20, 100, 16, false, false);
  ShowEditField(field);
  ASSERT_TRUE(folder_.MakeFolders("MOVIES"));
  MovieFormat format;
  format.width = 32;
  format.height = 24;
  MovieWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Begin(format, folder_.path() + "/MOVIES/M.AVI", &error)) << error;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(writer.AddFrame(std::vector<uint32_t>(32 * 24, 0x808080u), &error));
  ASSERT_TRUE(writer.Finish(&error)) << error;
  // The colon path finds MOVIES/M.AVI in the folder: its first part is dropped and the extension
  // added.
  ASSERT_TRUE(OpenMovie("TALVOR:MOVIES:M"));
  MoveMovie(100, 100);
  host::SetLogicalSize(800, 600);
  // Changing the size alone does not move the shell; this call makes the ports, the field and the
  // movie follow.
  TrackDisplayChanges();
  EXPECT_EQ(gScreenPort.bounds.right, 800);
  EXPECT_EQ(gCentredPort.originX, 80);
  EXPECT_EQ(gCentredPort.originY, 60);
  EXPECT_EQ(GetEditFieldRect(field).left, 80 + 10);
  EXPECT_EQ(GetEditFieldRect(field).top, 60 + 20);
  EXPECT_EQ(GetMovieRect().left, 80 + 100);
  EXPECT_EQ(GetMovieRect().top, 60 + 100);
  CloseMovie();
  FreeAllEditFields();
  DeleteBackBuffer();
}

TEST_F(AppFrameTest, CharacterClassesOfNamesAndFileNames) {
  for (char c : std::string("azAZ09 `~!@#$%^&()-_=+{}[];',.")) EXPECT_TRUE(IsTypableChar(c)) << c;
  for (char c : std::string("\"<>?/\\|:*\t\x80\xE9")) EXPECT_FALSE(IsTypableChar(c)) << int(c);
  for (char c : std::string("\\/:*?\"<>|")) EXPECT_TRUE(IsForbiddenFileNameChar(c)) << c;
  for (char c : std::string("a .-_")) EXPECT_FALSE(IsForbiddenFileNameChar(c)) << c;
  // In Shift-JIS 0x81 begins a two-byte character, but here it is not taken for one.
  EXPECT_FALSE(IsShiftJisLeadByte(0x81));
}

TEST_F(AppFrameTest, LibraryRandomBetweenReachesEveryValue) {
  LibrarySeedRandom(1234);
  std::set<int32_t> seen;
  int sixes = 0;
  for (int i = 0; i < 6000; ++i) {
    const int32_t v = LibraryRandomBetween(1, 6);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 6);
    seen.insert(v);
    sixes += v == 6;
  }
  EXPECT_EQ(seen.size(), 6u);
  // 6000 draws over six values give about 1000 each. The fixed seed makes the count the same on
  // every run.
  EXPECT_GT(sixes, 800);
  EXPECT_LT(sixes, 1200);
}

TEST_F(AppFrameTest, AnInactiveApplicationWaitsForItsNextEvent) {
  // The callbacks capture nothing, so the counters must be static, and they are zeroed in case the
  // test runs again.
  static int suspends, resumes;
  suspends = resumes = 0;
  gAppFrameCalls.suspendFlight = [] { ++suspends; };
  gAppFrameCalls.resumeFlight = [] { ++resumes; };
  host::Event focus{};
  focus.type = host::EventType::FocusLost;
  host::headless::QueueEvent(focus);
  PumpOneMessage();
  EXPECT_FALSE(IsAppActive());
  // In the background the pump sleeps until the next event, however far away.
  host::headless::QueueKey(true, 'W', 0x11, 0, 90000);
  PumpOneMessage();
  // The clock has jumped to the key's time, and the same pump has also handled the key.
  EXPECT_EQ(host::Milliseconds(), 90000u);
  EXPECT_EQ(QueuedKeyEventCount(), 1);
  focus.type = host::EventType::FocusGained;
  host::headless::QueueEvent(focus);
  PumpOneMessage();
  EXPECT_TRUE(IsAppActive());
  // Active, it only waits a moment.
  PumpOneMessage();
  EXPECT_LE(host::Milliseconds(), 90000u + 10);
  // During a flight focus changes suspend and resume it.
  gInShell = 0;
  focus.type = host::EventType::FocusLost;
  host::headless::QueueEvent(focus);
  focus.type = host::EventType::FocusGained;
  host::headless::QueueEvent(focus);
  PumpOneMessage();
  PumpOneMessage();
  EXPECT_EQ(suspends, 1);
  EXPECT_EQ(resumes, 1);
  gInShell = 1;
  // Puts back the empty callbacks so that later focus changes do not run these.
  gAppFrameCalls = AppFrameCalls{};
}

}  // namespace
