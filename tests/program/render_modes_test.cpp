// A training mission flown live in the OpenGL render mode, in a real window with textures on the
// screen (Mesa's software OpenGL under Xvfb in the test run), then replayed without a window in
// the software mode and in the Glide mode (the project's stand-in driver library): the
// simulation's state hash must be the same after every step in all three, because drawing never
// changes the simulation. The frames are written to VESKA_FRAME_DUMP when that is set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fixtures/software_window.h"
#include "flight/cockpit_model.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "flight/frame_loops.h"
#include "flight/replay_file.h"
#include "graphics/graphics_core.h"
#include "graphics/hardware_output.h"
#include "graphics/texture_table.h"
#include "host/host.h"
#include "platform/app_frame.h"
#include "flight_setup.h"
#include "private_display.h"
#include "sim/aircraft_state.h"
#include "sim/sim_state_hash.h"
#include "sim/unit_table.h"

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// Training 2 starts in the air at 3,000 feet; the stick goes forward a second in and the S/V-41
// dives into the ground, which ends the flight.
constexpr uint32_t kStickDownStep = 60;
constexpr uint32_t kCockpitStep = 30;
constexpr uint32_t kPlainStep = 34;
constexpr uint32_t kChaseStep = 70;
constexpr uint32_t kLastStep = 110;

struct Picture {
  std::vector<uint32_t> pixels;
  int32_t width = 0, height = 0;
  uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

std::vector<uint64_t> gHashes;
program_test::FakeKeyboard* gKeyboard = nullptr;
Picture gCockpit, gPlain, gChase;
uint32_t gModeSeen = 99;
uint32_t gSavedHandles[kTextureEntries];

void TakeFrame(Picture* p) {
  gModeSeen = gRenderMode;
  CaptureFrameGL(&p->pixels, &p->width, &p->height);
}

void ObserveLive(uint32_t step) {
  gHashes.push_back(HashSimulationState());
  if (step == kStickDownStep) gKeyboard->Key(program_test::kKeysymKeypad8, true);
  if (step == kCockpitStep) {
    TakeFrame(&gCockpit);
    // A few frames with every texture left out, for comparison.
    for (int32_t e = 0; e < kTextureEntries; ++e) gSavedHandles[e] = gTextureTable[e].handle;
    ForgetTextureHandles();
  }
  if (step == kPlainStep) {
    TakeFrame(&gPlain);
    for (int32_t e = 0; e < kTextureEntries; ++e) gTextureTable[e].handle = gSavedHandles[e];
    ChaseView();
  }
  if (step == kChaseStep) TakeFrame(&gChase);
  if (step >= kLastStep && gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitEnd;
}

void ObserveReplay(uint32_t) { gHashes.push_back(HashSimulationState()); }

void MakeSettings(FlightSettings* settings, int32_t runRequest, int32_t renderer) {
  *settings = FlightSettings{};
  InitFlightSettings(settings, nullptr, 0, 0, 2, 1, 1, 1, 1, 0, 1, 0, runRequest, 1, 1, 1, 0, 0,
                     renderer, nullptr);
}

uint32_t Brightness(uint32_t rgb) { return (rgb >> 16 & 255) + (rgb >> 8 & 255) + (rgb & 255); }

// How much the brightness varies along the rows [top, bottom) about each row's mean: texture
// shows as variation, while shading and fog mostly change from row to row.
double Detail(const Picture& p, int top, int bottom, int left = 0, int right = -1) {
  if (right < 0) right = p.width;
  double sum = 0;
  for (int y = top; y < bottom; ++y) {
    double mean = 0;
    for (int x = left; x < right; ++x) mean += Brightness(p.at(x, y));
    mean /= right - left;
    for (int x = left; x < right; ++x) {
      const double d = Brightness(p.at(x, y)) - mean;
      sum += d * d;
    }
  }
  return std::sqrt(sum / (double(bottom - top) * (right - left)));
}

double MeanBrightness(const Picture& p, int top, int bottom) {
  double sum = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < p.width; ++x) sum += Brightness(p.at(x, y));
  return sum / (double(bottom - top) * p.width);
}

void DumpIfAsked(const Picture& p, const std::string& name) {
  fixtures::ScreenCapture c;
  c.pixels = p.pixels;
  c.width = p.width;
  c.height = p.height;
  c.DumpIfAsked(name);
}

std::vector<uint64_t> Replay(const FlightRecord& flown, int32_t renderer) {
  auto record = std::make_unique<FlightRecord>(flown);
  FlightSettings settings;
  EXPECT_TRUE(host::Init(host::Backend::Headless));
  EXPECT_TRUE(host::OpenWindow("replay", 640, 480, false));
  MakeSettings(&settings, 2, renderer);
  gHashes.clear();
  gFlightStepObserver = ObserveReplay;
  const int32_t result = RunFlight(&settings, record.get());
  gFlightStepObserver = nullptr;
  host::Shutdown();
  EXPECT_GE(result, 0) << "mode " << renderer;
  return gHashes;
}

TEST(RenderModes, TrainingFlownInOpenGlReplaysHashByHashInEveryMode) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: ctest runs every test program on one of its own";
  program_test::PrivateDisplay display;
  ASSERT_FALSE(display.name().empty()) << "no display server of our own (Xvfb)";
  program_test::FakeKeyboard keyboard(display.name());
  ASSERT_TRUE(keyboard.ok()) << "no X test extension (libXtst)";
  keyboard.MovePointer(640, 512);
  gKeyboard = &keyboard;
  ASSERT_EQ(chdir(VESKA_GAME_FOLDER), 0);

  auto record = program_test::TrainingRecord(2);
  FlightSettings settings;
  int32_t result = 0;
  {
    program_test::ScopedEnv privateDisplay("DISPLAY", display.name());
    ASSERT_TRUE(host::Init(host::Backend::Sdl));
    ASSERT_TRUE(host::OpenWindow("render modes test", 640, 480, false));
    gAppFrameCalls.suspendFlight = SuspendFlight;
    gAppFrameCalls.resumeFlight = ResumeFlight;
    ASSERT_TRUE(IsOpenGlAvailable());
    MakeSettings(&settings, 0, 2);
    gHashes.clear();
    gFlightStepObserver = ObserveLive;
    result = RunFlight(&settings, record.get());
    gFlightStepObserver = nullptr;
    keyboard.Key(program_test::kKeysymKeypad8, false);
    host::Shutdown();
  }
  gKeyboard = nullptr;
  ASSERT_GT(result, 0) << "the flight did not start in the OpenGL mode";
  EXPECT_EQ(gModeSeen, 2u);
  const std::vector<uint64_t> live = gHashes;
  ASSERT_GT(live.size(), kChaseStep);

  // Textures on the screen: from the cockpit, sky above and textured ground below; without the
  // textures the same view is far plainer. The chase camera shows the aircraft over the ground.
  DumpIfAsked(gCockpit, "opengl_cockpit.ppm");
  DumpIfAsked(gPlain, "opengl_untextured.ppm");
  DumpIfAsked(gChase, "opengl_chase.ppm");
  for (const Picture* p : {&gCockpit, &gPlain, &gChase}) {
    ASSERT_EQ(p->width, 640);
    ASSERT_EQ(p->height, 480);
  }
  EXPECT_GT(MeanBrightness(gCockpit, 0, 8), MeanBrightness(gCockpit, 300, 480) + 60);
  // The ground right of the canopy frame, clear of the head-up display and the panel.
  EXPECT_GT(Detail(gCockpit, 130, 255, 430, 630), 2 * Detail(gPlain, 130, 255, 430, 630) + 2);
  EXPECT_GT(Detail(gChase, 0, 480), 2);

  // The same flight replayed in the software mode and in the Glide mode.
  for (int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    program_test::ScopedEnv glide("VESKA_GLIDE_LIBRARY", VESKA_GLIDE_STANDIN);
    const std::vector<uint64_t> replayed = Replay(*record, mode);
    ASSERT_EQ(replayed.size(), live.size());
    for (size_t i = 0; i < live.size(); ++i) ASSERT_EQ(replayed[i], live[i]) << "step " << i + 1;
  }
}

}  // namespace
