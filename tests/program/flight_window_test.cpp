// Training mission 1 flown live in a real window in the software mode: after a few seconds of
// frames the picture must show a world (sky above, ground below), in the cockpit and from the
// chase camera, and the flight must end with the end-of-flight exit when that is asked for. The
// pictures are written as PPM files to VESKA_FRAME_DUMP when that is set, to look at. The view
// from the cockpit must show the cockpit frame in front of the world.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fixtures/software_window.h"
#include "flight/cockpit_model.h"
#include "flight/flight_record.h"
#include "flight/flight_start.h"
#include "flight/frame_loops.h"
#include "host/host.h"
#include "platform/app_frame.h"
#include "sim/unit_table.h"

// The window system's libraries keep allocations that LeakSanitizer cannot attribute.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using Picture = fixtures::ScreenCapture;

constexpr uint32_t kCockpitStep = 60;  // three seconds into the flight
constexpr uint32_t kChaseStep = 120;
constexpr uint32_t kEndStep = 130;

Picture gCockpit;
Picture gChase;
uint32_t gLastStep = 0;

void Capture(Picture* picture) { *picture = Picture::Take(); }

void Observe(uint32_t step) {
  gLastStep = step;
  if (step == kCockpitStep) {
    Capture(&gCockpit);
    ChaseView();
  } else if (step == kChaseStep) {
    Capture(&gChase);
  } else if (step >= kEndStep && gFlightExitCode == kFlightExitNone) {
    gFlightExitCode = kFlightExitEnd;
  }
}

// The flight's 640 x 480 display, centred on the screen.
struct Area {
  int left, top;
};

Area DisplayArea(const Picture& picture) {
  return {(picture.width - 640) / 2, (picture.height - 480) / 2};
}

// The colours of a band of rows [top, bottom) of the display.
std::set<uint32_t> ColoursOfRows(const Picture& picture, int top, int bottom) {
  const Area area = DisplayArea(picture);
  std::set<uint32_t> colours;
  for (int y = area.top + top; y < area.top + bottom; ++y) {
    for (int x = area.left; x < area.left + 640; ++x) {
      colours.insert(picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)] & 0xFFFFFF);
    }
  }
  return colours;
}

// A world, not a flat fill: several colours, and the top of the display (sky) shares no
// colour with its bottom (the ground in front of the aircraft).
void ExpectAWorld(const Picture& picture) {
  ASSERT_GE(picture.width, 640);
  ASSERT_GE(picture.height, 480);
  ASSERT_EQ(picture.pixels.size(), size_t(picture.width) * size_t(picture.height));
  EXPECT_GE(ColoursOfRows(picture, 0, 480).size(), 6u) << "a nearly flat picture";
  const std::set<uint32_t> sky = ColoursOfRows(picture, 0, 40);
  const std::set<uint32_t> ground = ColoursOfRows(picture, 440, 480);
  EXPECT_FALSE(sky.empty());
  for (uint32_t colour : sky) {
    EXPECT_EQ(ground.count(colour), 0u) << std::hex << colour;
    // Daylight: the sky is not black.
    EXPECT_NE(colour, 0u);
  }
}

uint32_t PixelAt(const Picture& picture, int x, int y) {
  const Area area = DisplayArea(picture);
  return picture.pixels[size_t(area.top + y) * size_t(picture.width) + size_t(area.left + x)] &
         0xFFFFFF;
}

int Brightness(uint32_t rgb) { return int((rgb >> 16) & 255) + int((rgb >> 8) & 255) + int(rgb & 255); }

// The cockpit frame sits in front of the world: the panel and glare shield cover a band across
// the whole width of the lower display, darker than the ground ahead, and the posts of the
// canopy bow frame both sides of the view above it in a colour the world between them lacks.
void ExpectTheCockpitFrame(const Picture& picture) {
  ASSERT_GE(picture.width, 640);
  ASSERT_GE(picture.height, 480);
  const uint32_t panel = PixelAt(picture, 320, 370);
  const uint32_t ahead = PixelAt(picture, 320, 200);
  EXPECT_LT(Brightness(panel) * 2, Brightness(ahead)) << std::hex << panel << " " << ahead;
  for (int x = 0; x < 640; x += 8) {
    EXPECT_EQ(PixelAt(picture, x, 370), panel) << "panel column " << x;
  }
  const uint32_t leftPost = PixelAt(picture, 4, 100);
  EXPECT_EQ(PixelAt(picture, 635, 100), leftPost);
  EXPECT_NE(PixelAt(picture, 320, 100), leftPost);
}


TEST(FlightWindow, TrainingMissionOneShowsSkyAndGroundInTheCockpitAndFromTheChaseCamera) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  ASSERT_EQ(chdir(VESKA_GAME_FOLDER), 0);
  ASSERT_TRUE(host::Init(host::Backend::Sdl));
  ASSERT_TRUE(host::OpenWindow("flight window test", 640, 480, false));
  gAppFrameCalls.suspendFlight = SuspendFlight;
  gAppFrameCalls.resumeFlight = ResumeFlight;

  auto record = std::make_unique<FlightRecord>();
  std::memset(record.get(), 0, sizeof(FlightRecord));
  SetFlightOptions(record.get(), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 5, 5, 5);
  InitFlightRecord(record.get(), "", "", MakeKindCode("SV41"), 0, 0, 0, 1);
  // 640 x 480, software drawing, medium detail, keyboard and mouse, the 3-tick loop.
  FlightSettings settings{};
  InitFlightSettings(&settings, nullptr, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0,
                     nullptr);
  gFlightStepObserver = Observe;
  const int32_t result = RunFlight(&settings, record.get());
  gFlightStepObserver = nullptr;
  host::Shutdown();

  EXPECT_EQ(result, kFlightExitEnd);
  EXPECT_GE(gLastStep, kEndStep);
  gCockpit.DumpIfAsked("cockpit.ppm");
  gChase.DumpIfAsked("chase.ppm");
  {
    SCOPED_TRACE("cockpit");
    ExpectAWorld(gCockpit);
    ExpectTheCockpitFrame(gCockpit);
  }
  {
    SCOPED_TRACE("chase");
    ExpectAWorld(gChase);
    // The chase camera shows the aircraft: more colours than the view from the cockpit.
    EXPECT_GT(ColoursOfRows(gChase, 0, 480).size(), ColoursOfRows(gCockpit, 0, 480).size());
  }
}

}  // namespace
