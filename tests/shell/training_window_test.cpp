// The training whiteboard in a real window under Xvfb: the window's pixels (read back from the
// renderer) are the picture the headless runner keeps as its golden, a click on a lesson tab
// sent through SDL's own queue turns the page, and a click on a topic plays its clip.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fixtures/game_folder.h"
#include "fixtures/golden_png.h"
#include "fixtures/window_pump.h"
#include "host/host.h"
#include "host/sdl/sdl_test_hooks.h"
#include "platform/app_frame.h"
#include "platform/draw_port.h"
#include "platform/edit_field.h"
#include "platform/key_events.h"
#include "platform/movies.h"
#include "platform/screen_manager.h"
#include "platform/text_fonts.h"
#include "shell/career_screens.h"
#include "shell_window_fixture.h"
#include "shell/training.h"

// The window system's libraries keep allocations to the end that LeakSanitizer cannot
// attribute; the screens' own code is leak-checked by their headless module tests.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// The headless runner's golden pictures of the shell screens.
std::string ShellGoldenFolder() {
  return (std::filesystem::path(__FILE__).parent_path().parent_path() / "program/golden/shell").string();
}

class TrainingWindow : public shell_window::ShellWindowTest {
 protected:
  static fixtures::RgbPicture Window() {
    host::PresentNow();
    fixtures::RgbPicture p;
    EXPECT_TRUE(host::sdl::ReadWindowPixelsForTest(&p.pixels, &p.width, &p.height));
    return p;
  }
};

TEST_F(TrainingWindow, TheWhiteboardShowsAndATabTurnsThePage) {
  OpenScreen(kTrainingSlot);
  fixtures::RgbPicture board;
  EXPECT_TRUE(fixtures::PumpShellUntil("the whiteboard", [&] {
    board = Window();
    return board.width == 640 && (fixtures::UpdatingGoldenPictures() ||
                                  fixtures::MatchesGoldenRgbPng(board, ShellGoldenFolder(), "training"));
  }));
  ASSERT_EQ(board.width, 640);
  fixtures::ExpectMatchesGoldenRgbPng(board, ShellGoldenFolder(), "training");
  const int32_t x = gCentredPort.originX + 218, y = gCentredPort.originY + 30;
  host::sdl::InjectMouseMotionForTest(x, y, 0, 0);
  host::sdl::InjectMouseButtonForTest(true, 1, x, y);
  host::sdl::InjectMouseButtonForTest(false, 1, x, y);
  auto* training = dynamic_cast<TrainingScreen*>(GetScreen(kTrainingSlot));
  ASSERT_NE(training, nullptr);
  EXPECT_TRUE(fixtures::PumpShellUntil("the lesson tab to turn the page", [&] {
    return training->shownPage() == kFirstLessonClipsSlot + 1;
  }));
  EXPECT_TRUE(GetScreen(kFirstLessonClipsSlot + 1)->IsScreenOpen());
  EXPECT_FALSE(GetScreen(kFirstLessonClipsSlot)->IsScreenOpen());
}

// In a real window: a topic with an "A" clip opens the movie player and the clip plays on its
// television, a picture with light and detail in the movie's rectangle (the clock is the real
// one here, so the frame it stands on is not fixed). The picture is left in the test's temporary
// folder to look at.
TEST_F(TrainingWindow, ATopicsClipPlaysOnTheTelevision) {
  // The focus a desktop gives the window (Xvfb has no window manager to give it): without it the
  // player switches itself off.
  host::sdl::InjectWindowEventForTest(host::sdl::WindowEventForTest::FocusGained);
  OpenScreen(kTrainingSlot);
  ASSERT_TRUE(fixtures::PumpShellUntil("the window to be active", [] { return IsAppActive(); }));
  const int32_t x = gCentredPort.originX + 60, y = gCentredPort.originY + 114;  // Takeoff Roll
  host::sdl::InjectMouseMotionForTest(x, y, 0, 0);
  host::sdl::InjectMouseButtonForTest(true, 1, x, y);
  host::sdl::InjectMouseButtonForTest(false, 1, x, y);
  // The mean grey of the movie's rectangle and its spread between darkest and lightest.
  fixtures::RgbPicture shown;
  uint32_t mean = 0, spread = 0;
  const auto measure = [&] {
    shown = Window();
    if (shown.width != 640) return;
    uint64_t sum = 0;
    uint32_t lo = 255, hi = 0, count = 0;
    for (int32_t py = 200; py < 430; ++py) {
      for (int32_t px = 312; px < 626; ++px) {
        const uint32_t p = shown.pixels[size_t(py) * size_t(shown.width) + size_t(px)];
        const uint32_t grey = (((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255)) / 3;
        sum += grey;
        lo = std::min(lo, grey);
        hi = std::max(hi, grey);
        ++count;
      }
    }
    mean = uint32_t(sum / count);
    spread = hi - lo;
  };
  EXPECT_TRUE(fixtures::PumpShellUntil("the clip to play on the television", [&] {
    if (!GetScreen(kMoviePlayerSlot)->IsScreenOpen() || !IsMoviePlaying()) return false;
    measure();
    return mean > 40 && spread > 100;
  }));
  ASSERT_TRUE(GetScreen(kMoviePlayerSlot)->IsScreenOpen());
  EXPECT_TRUE(IsMoviePlaying());
  ASSERT_EQ(shown.width, 640);
  fixtures::WriteRgbPng(::testing::TempDir() + "training_movie_window.png", shown);
  EXPECT_GT(mean, 40u);
  EXPECT_GT(spread, 100u);
}

}  // namespace
