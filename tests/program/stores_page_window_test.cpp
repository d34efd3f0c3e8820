// The weapons display's stores page with a bomb program, as a real window shows it (under Xvfb
// in the test run) at 640 x 480, 800 x 600 and 1024 x 768 (each in a test process of its own):
// the Tarsley patrol flown with Mk 82s under the wings, the ground-attack weapon chosen with ]
// as a player chooses it, and the display's pane of the frame some steps later compared with
// its golden picture in golden/stores/ (at half size, every pixel alike; VESKA_UPDATE_GOLDEN=1
// rewrites them): the program's rows ("MODE CCIP", "MFUZ NOSE", "EFUZ OFF" and their values)
// stand one under the other with a row of pixels between, none drawn over another. The frames
// are written to VESKA_FRAME_DUMP when that is set.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fixtures/golden_png.h"
#include "fixtures/software_window.h"
#include "flight/cockpit_display.h"
#include "flight/cockpit_instruments.h"
#include "flight/frame_loops.h"
#include "private_display.h"
#include "sim/aircraft_state.h"
#include "sim/flight_record.h"
#include "window_flight.h"

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

constexpr unsigned long kKeysymBracketRight = 0x5d;  // next ground-attack weapon
constexpr uint32_t kPressStep = 40, kShotStep = 120;

struct Flown {
  program_test::FakeKeyboard* keyboard = nullptr;
  CockpitPane pane{};
  int width = 0, height = 0;
  fixtures::RgbPicture page;
  int32_t pageShown = 0;
};
Flown* gRun = nullptr;

void Observe(uint32_t step) {
  Flown& r = *gRun;
  if (step == kPressStep) r.keyboard->Key(kKeysymBracketRight, true);
  if (step == kPressStep + 4) r.keyboard->Key(kKeysymBracketRight, false);
  if (step == kShotStep && gPlayerAircraft != nullptr) {
    const fixtures::ScreenCapture c = fixtures::ScreenCapture::Take();
    c.DumpIfAsked("stores_page_" + std::to_string(r.width) + ".ppm");
    const int x0 = (c.width - r.width) / 2, y0 = (c.height - r.height) / 2;
    r.page.width = r.pane.width;
    r.page.height = r.pane.height;
    for (int y = r.pane.top; y < r.pane.top + r.pane.height; ++y)
      for (int x = r.pane.left; x < r.pane.left + r.pane.width; ++x)
        r.page.pixels.push_back(c.at(x0 + x, y0 + y));
    r.pageShown = gCockpit.weapons != nullptr ? gCockpit.weapons->pageShown : 0;
  }
  if (step >= kShotStep && gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitEnd;
}

class StoresPageWindow : public testing::TestWithParam<int32_t> {};

TEST_P(StoresPageWindow, TheBombProgramsLinesStandApart) {
  program_test::PrivateDisplay display;
  ASSERT_FALSE(display.name().empty()) << "no display server of our own (Xvfb)";
  program_test::FakeKeyboard keyboard(display.name());
  ASSERT_TRUE(keyboard.ok()) << "no X test extension (libXtst)";
  const int32_t size = GetParam();
  Flown run;
  run.keyboard = &keyboard;
  run.width = program_test::kDisplayWidths[size];
  run.height = program_test::kDisplayHeights[size];
  FlightSettings layout{};
  LayoutCockpitDisplays(&layout, size);
  run.pane = layout.weaponsPane;
  gRun = &run;
  keyboard.MovePointer(640, 512);
  const int32_t result =
      program_test::FlyCampaignInWindow(display, size, 3, "BAGGAUGGAB", "stores page test", Observe);
  gRun = nullptr;
  EXPECT_EQ(result, kFlightExitEnd);
  EXPECT_EQ(run.pageShown, 2) << "the stores page";
  ASSERT_EQ(run.page.pixels.size(), size_t(run.pane.width) * size_t(run.pane.height));
  fixtures::ExpectMatchesGoldenRgbPng(run.page, fixtures::GoldenFolder(__FILE__) + "/stores",
                                      "stores_page_" + std::to_string(run.width), 0);
}

std::string SizeName(const testing::TestParamInfo<int32_t>& info) {
  static const char* kNames[3] = {"At640", "At800", "At1024"};
  return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(WholeTexts, StoresPageWindow, testing::Values(0, 1, 2), SizeName);

}  // namespace
