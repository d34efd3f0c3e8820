// The first 6,000 steps of the scripted strike of training mission 5, flown by veska-fly and then
// replayed inside this program twice on the headless back end: once without drawing anything,
// once drawing every frame, from the bombs' impact on with a camera riding the aircraft and
// looking at the range. Both replays must give the flight's state hash after every step; neither
// may allocate memory once the flight runs; the window's frames must show the fireballs of the
// bombs and, later, the fires they leave and their smoke.
//
// This program is linked with the allocation functions and the flight's view drawing wrapped
// (tests/CMakeLists.txt): the wrappers below count every allocation the game's code asks for and
// let a replay skip the drawing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/software_window.h"
#include "flight/cockpit_model.h"
#include "fly_tool.h"
#include "range_views.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "flight/frame_loops.h"
#include "flight/replay_file.h"
#include "graphics/camera_rigs.h"
#include "graphics/model_utils.h"
#include "graphics/viewport.h"
#include "host/host.h"
#include "platform/app_frame.h"
#include "sim/cockpit_calls.h"
#include "sim/effects.h"
#include "sim/sim_state_hash.h"
#include "sim/unit_table.h"

namespace {
bool gCounting = false;
int64_t gAllocations = 0;
bool gDrawing = true;
void Count() {
  if (gCounting) ++gAllocations;
}
}  // namespace

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
void* __real__Znwm(size_t size);
void* __real__Znam(size_t size);
void __real__Z16RenderFlightViewv();

void* __wrap_malloc(size_t size) {
  Count();
  return __real_malloc(size);
}
void* __wrap_calloc(size_t count, size_t size) {
  Count();
  return __real_calloc(count, size);
}
void* __wrap_realloc(void* block, size_t size) {
  Count();
  return __real_realloc(block, size);
}
void* __wrap__Znwm(size_t size) {
  Count();
  return __real__Znwm(size);
}
void* __wrap__Znam(size_t size) {
  Count();
  return __real__Znam(size);
}
void __wrap__Z16RenderFlightViewv() {
  if (gDrawing) __real__Z16RenderFlightViewv();
}
}

namespace {

using program_test::AnyGroundExplosion;
using program_test::FlyScript;
using program_test::LookAtTheRange;
using program_test::RunFlyTool;
using Picture = fixtures::ScreenCapture;

constexpr uint32_t kSteps = 6000;

struct Replay {
  std::vector<std::string> steps;  // "<step> <hash>", as veska-fly prints them
  int64_t allocations = -1;        // during steps 2 .. the last
  uint32_t firstExplosion = 0;     // the first step with a ground explosion
  bool draw = false;
  // With drawing: the camera turns to the range at `lookFrom`; the last frame taken at `lookTo`.
  uint32_t lookFrom = 0, lookTo = 0;
  Picture before, blast, smoke;
  int targetX = 0, targetY = 0;    // where the range's buildings show in the frames
};
Replay* gReplay = nullptr;


// The pixel of the display where the world point shows in the main view.
bool PixelOf(const Vector3& world, int* x, int* y) {
  Vector3 screen{};
  if (gMainViewport == nullptr || !ProjectToCamera(0, &screen, world)) return false;
  *x = gMainViewport->originX + gMainViewport->centreX + screen.x;
  *y = gMainViewport->originY + gMainViewport->centreY - screen.y;
  return true;
}

void Observe(uint32_t step) {
  // What the test itself keeps is not the flight's.
  const bool counting = gCounting;
  gCounting = false;
  Replay& r = *gReplay;
  char line[64];
  std::snprintf(line, sizeof line, "%" PRIu32 " %016" PRIx64, step, HashSimulationState());
  r.steps.emplace_back(line);
  if (r.firstExplosion == 0 && AnyGroundExplosion()) r.firstExplosion = step;
  if (r.draw && r.lookTo != 0) {
    if (step == r.lookFrom) LookAtTheRange();
    // The window shows the frame drawn after the step before.
    if (step == r.lookFrom + 20) {
      r.before = Picture::Take();
      if (Model* building = FindModel("BLDG80")) PixelOf(building->position, &r.targetX, &r.targetY);
      // The 640 x 480 flight is shown centred on the desktop the capture takes whole.
      r.targetX += (r.before.width - 640) / 2;
      r.targetY += (r.before.height - 480) / 2;
    }
    if (step == r.firstExplosion + 12) r.blast = Picture::Take();
    if (step == r.lookTo) r.smoke = Picture::Take();
  }
  gCounting = counting;
  if (step == 1) {
    gAllocations = 0;
    gCounting = true;
  }
  if (step == kSteps) {
    gCounting = false;
    r.allocations = gAllocations;
  }
}

// Replays the file on the back end with the 3-tick loop.
bool Play(const std::string& path, host::Backend backend, Replay* replay) {
  auto record = std::make_unique<FlightRecord>();
  std::memset(record.get(), 0, sizeof(FlightRecord));
  if (ReadFlightRecord(record.get(), path.c_str()) != 1) return false;
  if (!host::Init(backend) || !host::OpenWindow("strike effects", 640, 480, false)) return false;
  gAppFrameCalls.suspendFlight = SuspendFlight;
  gAppFrameCalls.resumeFlight = ResumeFlight;
  FlightSettings settings{};
  InitFlightSettings(&settings, nullptr, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0, 2, 1, 1, 1, 0, 0, 0,
                     nullptr);
  gReplay = replay;
  gDrawing = replay->draw;
  gFlightStepObserver = Observe;
  const int32_t result = RunFlight(&settings, record.get());
  gFlightStepObserver = nullptr;
  gCounting = false;
  gDrawing = true;
  gReplay = nullptr;
  host::Shutdown();
  return result >= 0;
}

int Red(uint32_t p) { return int((p >> 16) & 255); }
int Green(uint32_t p) { return int((p >> 8) & 255); }
int Blue(uint32_t p) { return int(p & 255); }
bool FireColoured(uint32_t p) {
  return Red(p) > 170 && Red(p) > Blue(p) + 90 && Green(p) > Blue(p) + 20;
}
bool SmokeGrey(uint32_t p) {
  const int b = Red(p) + Green(p) + Blue(p);
  return std::abs(Red(p) - Green(p)) < 20 && std::abs(Green(p) - Blue(p)) < 20 && b > 90 && b < 600;
}
// Pixels that pass the test in the part of the frame around the range: from 200 pixels above
// its buildings to 200 below them (the ripple's first bombs fall short of them, nearer the
// camera), 200 to either side.
template <typename Test>
int Count(const Picture& p, const Replay& r, Test test) {
  int n = 0;
  for (int y = std::max(0, r.targetY - 200); y < std::min(p.height, r.targetY + 200); ++y) {
    for (int x = std::max(0, r.targetX - 200); x < std::min(p.width, r.targetX + 200); ++x) {
      n += test(p.at(x, y));
    }
  }
  return n;
}

class StrikeEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/veska-strike-effects-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    ASSERT_EQ(chdir(fixtures::GameFolder().c_str()), 0);
  }
  void TearDown() override {
    for (const char* name : {"/strike.txt", "/strike.rpl"}) std::remove((folder_ + name).c_str());
    rmdir(folder_.c_str());
  }
  std::string folder_;
};

TEST_F(StrikeEffects, BombsExplodeBurnAndSmokeWithoutAllocatingAndDrawingChangesNothing) {
  // The strike's keys without its stop: the flight ends after the first 6,000 steps.
  std::ifstream in(FlyScript("strike_training5.txt"));
  std::ofstream out(folder_ + "/strike.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("stop", 0) != 0) out << line << '\n';
  }
  out.close();
  const program_test::ToolRun live =
      RunFlyTool("fly --steps " + std::to_string(kSteps) + " --loadout BAGGAUGGAB --script '" + folder_ +
                 "/strike.txt' --out '" + folder_ + "/strike.rpl' 0 5");
  ASSERT_EQ(live.status, 0);
  ASSERT_EQ(live.steps.size(), kSteps);

  Replay dark;
  ASSERT_TRUE(Play(folder_ + "/strike.rpl", host::Backend::Headless, &dark)) << "no replay";
  ASSERT_GE(dark.steps.size(), kSteps - 1);
  for (size_t i = 0; i < dark.steps.size(); ++i) {
    ASSERT_EQ(dark.steps[i], live.steps[i]) << "drawing nothing parts the replay at line " << i + 1;
  }
  EXPECT_EQ(dark.allocations, 0) << "the flight allocated memory";
  ASSERT_GT(dark.firstExplosion, 0u) << "no bomb exploded";

  Replay lit;
  lit.draw = true;
  lit.lookFrom = dark.firstExplosion - 40;
  lit.lookTo = dark.firstExplosion + 400;
  ASSERT_TRUE(Play(folder_ + "/strike.rpl", host::Backend::Headless, &lit));
  ASSERT_EQ(lit.steps.size(), dark.steps.size());
  for (size_t i = 0; i < lit.steps.size(); ++i) {
    ASSERT_EQ(lit.steps[i], dark.steps[i]) << "drawing parts the replay at line " << i + 1;
  }
  EXPECT_EQ(lit.allocations, 0) << "the drawn flight allocated memory";
  EXPECT_EQ(lit.firstExplosion, dark.firstExplosion);
  lit.before.DumpIfAsked("strike_before.ppm");
  lit.blast.DumpIfAsked("strike_blast.ppm");
  lit.smoke.DumpIfAsked("strike_smoke.ppm");
  ASSERT_FALSE(lit.before.pixels.empty());
  ASSERT_FALSE(lit.blast.pixels.empty());
  ASSERT_FALSE(lit.smoke.pixels.empty());
  ASSERT_GT(lit.targetY, 0) << "the range is not in view";
  // The bombs' fireballs, where the range showed no fire before them.
  const int fireBefore = Count(lit.before, lit, FireColoured);
  const int fireAfter = Count(lit.blast, lit, FireColoured);
  EXPECT_GT(fireAfter, fireBefore + 2000) << fireBefore << " " << fireAfter;
  // Twenty seconds on, the fires burn and their smoke stands over the range.
  EXPECT_GT(Count(lit.smoke, lit, SmokeGrey), Count(lit.before, lit, SmokeGrey) + 500);
  EXPECT_GT(Count(lit.smoke, lit, FireColoured), fireBefore + 30) << "the fires have gone out";
}

}  // namespace
