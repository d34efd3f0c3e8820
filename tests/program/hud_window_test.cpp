// The head-up display at 1024 x 768 as a real window shows it (under Xvfb in the test run), in
// level flight, in a climb and in a climbing turn: each flight is flown by veska-fly from its
// script, and its replay is played in the software mode in the window; the HUD's box of the
// frame after the chosen step is compared with its golden picture in golden/hud/ (full size;
// VESKA_UPDATE_GOLDEN=1 rewrites them). The frames are written to VESKA_FRAME_DUMP when that is
// set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/golden_png.h"
#include "fixtures/software_window.h"
#include "fixtures/temp_folder.h"
#include "flight/cockpit_display.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "flight/frame_loops.h"
#include "flight/hud.h"
#include "flight/replay_file.h"
#include "fly_tool.h"
#include "flight_setup.h"
#include "host/host.h"
#include "platform/app_frame.h"
#include "private_display.h"

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

struct Shot {
  const char* name;
  uint32_t step;  // the frame drawn after this step is kept
};

struct Flight {
  const char* script;
  int32_t mission;  // of the training missions
  std::vector<Shot> shots;
  uint32_t lastStep;
};

const Flight* gFlight = nullptr;
std::vector<std::pair<std::string, fixtures::RgbPicture>> gHuds;

void Observe(uint32_t step) {
  for (const Shot& s : gFlight->shots) {
    if (step != s.step + 1 || gCockpit.hud == nullptr) continue;
    // The window stands in the middle of the screen that the capture shows.
    const fixtures::ScreenCapture c = fixtures::ScreenCapture::Take();
    c.DumpIfAsked(std::string("hud_window_") + s.name + ".ppm");
    const HudBox& b = gCockpit.hud->screenBox;
    const int x0 = (c.width - 1024) / 2, y0 = (c.height - 768) / 2;
    fixtures::RgbPicture p;
    p.width = b.right - b.left;
    p.height = b.bottom - b.top;
    for (int y = b.top; y < b.bottom; ++y)
      for (int x = b.left; x < b.right; ++x) p.pixels.push_back(c.at(x0 + x, y0 + y));
    gHuds.emplace_back(s.name, std::move(p));
  }
  if (step >= gFlight->lastStep && gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitEnd;
}

// The picture against its golden one at full size: each channel within `tolerance`.
void ExpectMatchesGolden(const fixtures::RgbPicture& p, const std::string& name, int tolerance) {
  const std::string path = fixtures::GoldenFolder(__FILE__) + "/hud/" + name + ".png";
  const char* update = std::getenv("VESKA_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    EXPECT_TRUE(fixtures::WriteRgbPng(path, p)) << path;
    return;
  }
  fixtures::RgbPicture golden;
  ASSERT_TRUE(fixtures::ReadRgbPng(path, &golden)) << "no golden picture " << path;
  ASSERT_EQ(golden.width, p.width);
  ASSERT_EQ(golden.height, p.height);
  int differing = 0;
  for (size_t i = 0; i < p.pixels.size(); ++i) {
    for (int shift = 0; shift < 24; shift += 8) {
      if (std::abs(int(p.pixels[i] >> shift & 0xFF) - int(golden.pixels[i] >> shift & 0xFF)) >
          tolerance) {
        ++differing;
        break;
      }
    }
  }
  if (differing > 0) fixtures::WriteRgbPng(path.substr(0, path.size() - 4) + ".actual.png", p);
  EXPECT_EQ(differing, 0) << name << ": pixels differ from " << path;
}

TEST(HudWindow, LevelFlightAClimbAndATurnMatchTheirGoldenPicturesAt1024) {
  program_test::PrivateDisplay display;
  ASSERT_FALSE(display.name().empty()) << "no display server of our own (Xvfb)";
  program_test::FakeKeyboard keyboard(display.name());
  if (keyboard.ok()) keyboard.MovePointer(640, 512);
  fixtures::TempFolder folder;
  static const Flight kFlights[] = {
      {"hud_level.txt", 2, {{"level", 80}}, 85},
      {"hud_climb_turn.txt", 1, {{"climb", 700}, {"turn", 1250}}, 1255},
  };
  for (const Flight& flight : kFlights) {
    SCOPED_TRACE(flight.script);
    const std::string replay = folder.path() + "/hud.rpl";
    const program_test::ToolRun flown = program_test::RunFlyTool(
        "fly --script '" + program_test::FlyScript(flight.script) + "' --out '" + replay + "' 0 " +
        std::to_string(flight.mission));
    ASSERT_EQ(flown.status, 0);
    auto record = std::make_unique<FlightRecord>();
    std::memset(record.get(), 0, sizeof(FlightRecord));
    ASSERT_EQ(ReadFlightRecord(record.get(), replay.c_str()), 1) << ReplayFileProblem();
    ASSERT_EQ(chdir(VESKA_GAME_FOLDER), 0);
    FlightSettings settings{};
    InitFlightSettings(&settings, nullptr, 2, 0, 2, 1, 1, 1, 1, 0, 1, 0, 2, 1, 1, 1, 0, 0, 0,
                       nullptr);
    program_test::ScopedEnv privateDisplay("DISPLAY", display.name());
    ASSERT_TRUE(host::Init(host::Backend::Sdl));
    ASSERT_TRUE(host::OpenWindow("hud window test", 1024, 768, false));
    gAppFrameCalls.suspendFlight = SuspendFlight;
    gAppFrameCalls.resumeFlight = ResumeFlight;
    gFlight = &flight;
    gHuds.clear();
    gFlightStepObserver = Observe;
    const int32_t result = RunFlight(&settings, record.get());
    gFlightStepObserver = nullptr;
    host::Shutdown();
    ASSERT_GE(result, 0) << "the replay did not start";
    ASSERT_EQ(gHuds.size(), flight.shots.size());
    for (const auto& [name, picture] : gHuds) ExpectMatchesGolden(picture, name, 20);
  }
}

}  // namespace
