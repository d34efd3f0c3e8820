// A career flight flown for real in a window under Xvfb, then its debriefing in the same window:
// campaign mission 1 starts at 9,000 feet, the stick goes fully forward (keypad 8 through SDL's
// own queue) and stays there until the S/V-41 hits the ground. The career takes the loss as its
// rules say, and the printer's sheet reports this flight. VESKA_DEBRIEF_PICTURE=FILE keeps the
// window's picture of the printed sheet.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "fixtures/game_folder.h"
#include "fixtures/golden_png.h"
#include "flight/frame_loops.h"
#include "host/host.h"
#include "host/sdl/sdl_test_hooks.h"
#include "platform/app_frame.h"
#include "platform/draw_port.h"
#include "platform/edit_field.h"
#include "platform/key_events.h"
#include "platform/screen_manager.h"
#include "platform/settings_file.h"
#include "platform/text_fonts.h"
#include "shell/career_screens.h"
#include "shell_window_fixture.h"
#include "shell/debriefing.h"
#include "shell/flight_launcher.h"

// The window system's libraries keep allocations to the end that LeakSanitizer cannot
// attribute; the screen's own code is leak-checked by its headless tests.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

constexpr int kKeypad8 = 96;  // its USB usage id

class DebriefWindow : public shell_window::ShellWindowTest {
 protected:
  DebriefWindow() {
    resetSettings_ = true;
  }
  void TearDown() override {
    gFlightStepObserver = nullptr;
    ShellWindowTest::TearDown();
  }
};

TEST_F(DebriefWindow, ACrashedCareerFlightIsScoredAndDebriefed) {
  PilotRecord& pilot = gSettings.pilot;
  CopyFieldText(pilot.name, "Dana Kell", sizeof pilot.name);
  pilot.squadron = 1;
  pilot.rank = 1;
  pilot.score = 10000;
  pilot.campaignMission = 1;
  const int32_t flown = pilot.missionsFlown;
  gMissionType = kMissionCampaign;
  gCurrentMission = 1;
  SaveSettings();
  gFlightStepObserver = [](uint32_t step) {
    if (step == 30) host::sdl::InjectKeyForTest(true, kKeypad8, 0, false);
  };
  {
    fixtures::WaitLimit limit("the campaign flight to hit the ground and end", 240);
    FlyCampaignMission();
  }
  gFlightStepObserver = nullptr;
  host::sdl::InjectKeyForTest(false, kKeypad8, 0, false);

  const MissionResult& result = gSettings.lastResult;
  ASSERT_EQ(result.kind, uint32_t(kResultCampaign)) << "the flight must have been flown";
  EXPECT_EQ(result.success, 0);
  EXPECT_EQ(pilot.missionsFlown, flown + 1);
  // Nothing destroyed and the aircraft lost: 2,500 points off, no promotion.
  EXPECT_EQ(pilot.score, 10000 - 2500);
  EXPECT_EQ(pilot.rank, 1);
  EXPECT_EQ(result.promoted, 0);

  auto* debrief = dynamic_cast<DebriefScreen*>(GetScreen(kDebriefSlot));
  ASSERT_NE(debrief, nullptr);
  ASSERT_TRUE(debrief->isOpen);
  EXPECT_TRUE(debrief->printing());
  const std::string text = debrief->text();
  EXPECT_NE(text.find("Dana Kell"), std::string::npos) << text;
  EXPECT_NE(text.find("Merrow railyard is still working"), std::string::npos) << text;
  EXPECT_EQ(debrief->resultPicture(), DebriefResultPicture(result));
  EXPECT_TRUE(fixtures::PumpShellUntil("the printer's first line",
                                       [&] { return debrief->printedLines() > 0; }));
  EXPECT_TRUE(debrief->printing());
  host::sdl::InjectKeyForTest(true, 44, 0, false);  // Space, held as a player presses it
  host::sdl::InjectWindowEventForTest(host::sdl::WindowEventForTest::FocusGained);
  Run(300);
  host::sdl::InjectKeyForTest(false, 44, 0, false);
  EXPECT_TRUE(fixtures::PumpShellUntil("Space to finish the printing",
                                       [&] { return !debrief->printing(); }));
  host::PresentNow();
  fixtures::RgbPicture window;
  ASSERT_TRUE(host::sdl::ReadWindowPixelsForTest(&window.pixels, &window.width, &window.height));
  ASSERT_EQ(window.width, 640);
  // The sheet is printed: its paper is under the text box.
  const uint32_t paper = window.pixels[size_t(300) * 640 + 300];
  EXPECT_GT((paper >> 16 & 0xFF) + (paper >> 8 & 0xFF) + (paper & 0xFF), 600u) << std::hex << paper;
  if (const char* keep = std::getenv("VESKA_DEBRIEF_PICTURE")) {
    EXPECT_TRUE(fixtures::WriteRgbPng(keep, window));
  }
}

}  // namespace
