// Training mission 1 flown live in a real window in the software mode: after a few seconds of
// frames the picture must show a world (sky above, ground below), in the cockpit and from the
// chase camera; the aircraft must answer the keys pressed in the window (full throttle, the
// keypad stick); the flight must end with the end-of-flight exit when that is asked for; and
// the replay file it leaves, played back headless, must give the live flight's state hash after
// every step. The pictures are written as PPM files to VESKA_FRAME_DUMP when that is set, to
// look at. The view from the cockpit must show the cockpit in front of the world and the
// head-up display over it; the chase view shows no head-up display.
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
#include "flight/cockpit_display.h"
#include "flight/cockpit_model.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "flight/frame_loops.h"
#include "flight/hud.h"
#include "flight/replay_file.h"
#include "graphics/camera_rigs.h"
#include "graphics/flight_palette.h"
#include "graphics/object_database.h"
#include "host/headless.h"
#include "host/host.h"
#include "platform/app_frame.h"
#include "flight_setup.h"
#include "private_display.h"
#include "sim/aircraft_state.h"
#include "sim/cockpit_calls.h"
#include "sim/sim_state_hash.h"
#include "sim/unit_table.h"

// The window system's libraries keep allocations that LeakSanitizer cannot attribute.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using Picture = fixtures::ScreenCapture;

// The flight's timeline, in steps (20 a second). The aircraft waits on the runway with its
// engines off. The pilot gives full throttle at the first step that reads the keys, holds the
// keypad stick forward for a moment, and ends the flight once the engines, spooled up from
// cold, have the aircraft rolling down the runway.
constexpr uint32_t kThrottleDownStep = 2;
constexpr uint32_t kThrottleUpStep = 4;
constexpr uint32_t kStickDownStep = 40;
constexpr uint32_t kStickHeldStep = 52;  // still held: the stick has answered by now
constexpr uint32_t kStickUpStep = 56;
constexpr uint32_t kCockpitStep = 60;  // three seconds into the flight
// The chase camera comes in from ahead of the aircraft, over it, and settles behind it.
constexpr uint32_t kChaseStep = 220;
constexpr uint32_t kRollStep = 300;
constexpr uint32_t kEndStep = 300;

// What the player's aircraft did at a step.
struct AircraftSample {
  bool present = false;
  int32_t throttle = 0;
  int32_t engineSpeed = 0;
  int32_t speed = 0;
  int32_t stickPitch = 0;
  Vector3 position{};
};

AircraftSample Sample() {
  AircraftSample sample;
  if (gPlayerAircraft == nullptr) return sample;
  sample.present = true;
  sample.throttle = gPlayerAircraft->throttle;
  sample.engineSpeed = gPlayerAircraft->leftEngineSpeed;
  sample.speed = gPlayerAircraft->speed;
  sample.stickPitch = gPlayerAircraft->stickPitch;
  sample.position = gPlayerAircraft->position;
  return sample;
}

Picture gCockpitView;
Picture gChaseView;
// Where the chase view showed the aircraft: a pixel of the display, and whether it stood ahead.
int gAircraftX = 0, gAircraftY = 0;
bool gAircraftAhead = false;
// The colour the head-up display was drawn in when the cockpit view was captured, as the screen
// shows it.
uint32_t gHudScreenColour = 0;
uint32_t gLastStep = 0;
program_test::FakeKeyboard* gKeyboard = nullptr;
AircraftSample gBeforeThrottle, gAfterThrottle, gBeforeStick, gStickHeld, gRolled;
// The state hash after every step, in step order, and whether the steps came in order.
std::vector<uint64_t> gHashes;
bool gStepsInOrder = true;

void RecordHash(uint32_t step) {
  if (step != gHashes.size() + 1) gStepsInOrder = false;
  gHashes.push_back(HashSimulationState());
}

void Capture(Picture* picture) { *picture = Picture::Take(); }

void Observe(uint32_t step) {
  RecordHash(step);
  gLastStep = step;
  switch (step) {
    case kThrottleDownStep:
      gBeforeThrottle = Sample();
      gKeyboard->Key(program_test::kKeysymBackSpace, true);
      break;
    case kThrottleUpStep:
      gKeyboard->Key(program_test::kKeysymBackSpace, false);
      break;
    case kStickDownStep:
      gAfterThrottle = Sample();
      gBeforeStick = gAfterThrottle;
      gKeyboard->Key(program_test::kKeysymKeypad8, true);
      break;
    case kStickHeldStep:
      gStickHeld = Sample();
      break;
    case kStickUpStep:
      gKeyboard->Key(program_test::kKeysymKeypad8, false);
      break;
    case kCockpitStep:
      Capture(&gCockpitView);
      if (gCockpit.hud != nullptr) {
        const uint16_t* c = GetCommittedColour(gCockpit.hud->colour);
        gHudScreenColour = uint32_t(c[0] >> 8) << 16 | uint32_t(c[1] >> 8) << 8 | (c[2] >> 8);
      }
      ChaseView();
      break;
    case kRollStep:
      gRolled = Sample();
      break;
    case kChaseStep:
      Capture(&gChaseView);
      if (gCockpitViewObject != nullptr && gFlightSettings != nullptr) {
        // Camera slot 0 still holds the view of the frame captured; its centre stands the
        // cockpit panel's height above the display's.
        Vector3 screen{};
        gAircraftAhead = ProjectToCamera(0, &screen, gCockpitViewObject->position);
        gAircraftX = gFlightSettings->displayWidth / 2 + screen.x;
        gAircraftY = gFlightSettings->displayHeight / 2 - gFlightSettings->panelHeight - screen.y;
      }
      break;
    default:
      break;
  }
  if (step >= kEndStep && gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitEnd;
}

void ObserveReplay(uint32_t step) { RecordHash(step); }

// The flight's 640 x 480 display, centred on the screen.
struct Area {
  int left, top;
};

Area DisplayArea(const Picture& picture) {
  return {(picture.width - 640) / 2, (picture.height - 480) / 2};
}

// The colours of a band of rows [top, bottom) and columns [left, right) of the display.
std::set<uint32_t> ColoursOfRows(const Picture& picture, int top, int bottom, int left = 0,
                                 int right = 640) {
  const Area area = DisplayArea(picture);
  std::set<uint32_t> colours;
  for (int y = area.top + top; y < area.top + bottom; ++y) {
    for (int x = area.left + left; x < area.left + right; ++x) {
      colours.insert(picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)] & 0xFFFFFF);
    }
  }
  return colours;
}

// A world, not a flat fill: several colours, and the top of the display (sky) shares no
// colour with the ground in front of the aircraft (rows [groundTop, groundTop + 40)), in the
// columns [left, right).
void ExpectAWorld(const Picture& picture, int groundTop, int left = 0, int right = 640) {
  ASSERT_GE(picture.width, 640);
  ASSERT_GE(picture.height, 480);
  ASSERT_EQ(picture.pixels.size(), size_t(picture.width) * size_t(picture.height));
  EXPECT_GE(ColoursOfRows(picture, 0, 480).size(), 6u) << "a nearly flat picture";
  const std::set<uint32_t> sky = ColoursOfRows(picture, 0, 40, left, right);
  const std::set<uint32_t> ground = ColoursOfRows(picture, groundTop, groundTop + 40, left, right);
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

// The cockpit sits in front of the world: the glare shield runs black across the whole width
// under the view ahead, the two square displays below it show their dark instrument background,
// the panel round them is darker than the ground ahead, and the posts of the canopy bow frame
// both sides of the view in a colour the world between them lacks.
void ExpectTheCockpitFrame(const Picture& picture) {
  ASSERT_GE(picture.width, 640);
  ASSERT_GE(picture.height, 480);
  for (int x : {0, 4, 60, 600, 635, 639}) {
    EXPECT_EQ(PixelAt(picture, x, 300), 0u) << "glare shield " << x;
  }
  const uint32_t weapons = PixelAt(picture, 132, 396), radar = PixelAt(picture, 504, 396);
  EXPECT_EQ(weapons, radar);
  EXPECT_GT((weapons >> 8) & 255, (weapons >> 16) & 255) << std::hex << weapons;
  EXPECT_LT(Brightness(PixelAt(picture, 60, 330)), Brightness(PixelAt(picture, 200, 200)));
  const uint32_t leftPost = PixelAt(picture, 4, 100);
  EXPECT_EQ(PixelAt(picture, 635, 100), leftPost);
  EXPECT_NE(PixelAt(picture, 200, 100), leftPost);
}

// How many pixels of the head-up display's area (the middle of the view ahead) show `colour`.
int CountInHud(const Picture& picture, uint32_t colour) {
  int n = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 220; x < 420; ++x) n += PixelAt(picture, x, y) == colour;
  return n;
}


// A flight of training mission 1 as the launcher sets it up for 640 x 480, software drawing,
// medium detail, keyboard and mouse, the 3-tick loop; runRequest 0 flies it, 2 replays it.
void MakeFlightSettings(FlightSettings* settings, int32_t runRequest) {
  *settings = FlightSettings{};
  InitFlightSettings(settings, nullptr, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0, runRequest, 1, 1, 1, 0, 0,
                     0, nullptr);
}

TEST(FlightWindow, TrainingMissionOneFliesInAWindowAnswersKeysAndReplaysHashByHash) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: ctest runs every test program on one of its own";
  // The keys go to the window under the pointer: a display of the test's own, so that they
  // reach no other test's window.
  program_test::PrivateDisplay display;
  ASSERT_FALSE(display.name().empty()) << "no display server of our own (Xvfb)";
  program_test::FakeKeyboard keyboard(display.name());
  ASSERT_TRUE(keyboard.ok()) << "no X test extension (libXtst)";
  // The window opens centred on the 1280 x 1024 screen, under the pointer.
  keyboard.MovePointer(640, 512);
  gKeyboard = &keyboard;
  ASSERT_EQ(chdir(VESKA_GAME_FOLDER), 0);

  auto record = program_test::TrainingRecord(1);
  FlightSettings settings{};
  int32_t result = 0;
  {
    program_test::ScopedEnv privateDisplay("DISPLAY", display.name());
    ASSERT_TRUE(host::Init(host::Backend::Sdl));
    ASSERT_TRUE(host::OpenWindow("flight window test", 640, 480, false));
    gAppFrameCalls.suspendFlight = SuspendFlight;
    gAppFrameCalls.resumeFlight = ResumeFlight;
    MakeFlightSettings(&settings, 0);
    gHashes.clear();
    gStepsInOrder = true;
    gFlightStepObserver = Observe;
    result = RunFlight(&settings, record.get());
    gFlightStepObserver = nullptr;
    host::Shutdown();
  }
  gKeyboard = nullptr;

  EXPECT_EQ(result, kFlightExitEnd);
  EXPECT_GE(gLastStep, kEndStep);
  gCockpitView.DumpIfAsked("cockpit.ppm");
  gChaseView.DumpIfAsked("chase.ppm");
  {
    SCOPED_TRACE("cockpit");
    // Between the canopy bow and the head-up display's posts, the sky over the ground ahead.
    ExpectAWorld(gCockpitView, 200, 80, 200);
    ExpectTheCockpitFrame(gCockpitView);
    // The head-up display is drawn over the view ahead in its colour.
    EXPECT_NE(gHudScreenColour, 0u);
    EXPECT_GT(CountInHud(gCockpitView, gHudScreenColour), 100);
  }
  {
    SCOPED_TRACE("chase");
    ExpectAWorld(gChaseView, 440);
    // No head-up display outside the cockpit.
    EXPECT_EQ(CountInHud(gChaseView, gHudScreenColour), 0);
    // The chase camera shows the aircraft: where it stands on the display the picture holds
    // colours of neither the sky nor the ground in front of it, the shades of its faces (its
    // shadow alone gives one).
    ASSERT_TRUE(gAircraftAhead);
    const std::set<uint32_t> sky = ColoursOfRows(gChaseView, 0, 40);
    const std::set<uint32_t> ground = ColoursOfRows(gChaseView, 440, 480);
    int own = 0;
    for (uint32_t colour : ColoursOfRows(gChaseView, gAircraftY - 6, gAircraftY + 6, gAircraftX - 6, gAircraftX + 6)) {
      own += sky.count(colour) == 0 && ground.count(colour) == 0;
    }
    EXPECT_GE(own, 3) << "no aircraft at (" << gAircraftX << ", " << gAircraftY << ")";
  }
  {
    SCOPED_TRACE("keys");
    ASSERT_TRUE(gBeforeThrottle.present && gAfterThrottle.present && gStickHeld.present &&
                gRolled.present);
    // Full throttle with the engines off: the throttle goes to 100, the engines spool up, and
    // once they give enough thrust the aircraft rolls down the runway.
    EXPECT_LT(gBeforeThrottle.throttle, 100);
    EXPECT_EQ(gAfterThrottle.throttle, 100);
    EXPECT_GT(gAfterThrottle.engineSpeed, gBeforeThrottle.engineSpeed);
    EXPECT_GT(gRolled.engineSpeed, gAfterThrottle.engineSpeed);
    EXPECT_EQ(gAfterThrottle.speed, 0);
    EXPECT_GT(gRolled.speed, 0);
    EXPECT_FALSE(gRolled.position.x == gBeforeThrottle.position.x &&
                 gRolled.position.z == gBeforeThrottle.position.z)
        << "the aircraft did not move";
    // The keypad's 8 held: the stick goes forward.
    EXPECT_EQ(gBeforeStick.stickPitch, 0);
    EXPECT_NE(gStickHeld.stickPitch, 0);
  }

  // The replay file the flight leaves, played back headless, gives the same hash after every
  // step.
  const std::vector<uint64_t> live = gHashes;
  ASSERT_TRUE(gStepsInOrder);
  char path[] = "/tmp/flight-window-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_EQ(WriteReplayFile(record.get(), nullptr, "flight window test", path), 1);
  auto replayed = std::make_unique<FlightRecord>();
  std::memset(replayed.get(), 0, sizeof(FlightRecord));
  const int32_t read = ReadFlightRecord(replayed.get(), path);
  unlink(path);
  ASSERT_EQ(read, 1);
  ASSERT_TRUE(host::Init(host::Backend::Headless));
  ASSERT_TRUE(host::OpenWindow("flight window replay", 640, 480, false));
  MakeFlightSettings(&settings, 2);
  gHashes.clear();
  gStepsInOrder = true;
  gFlightStepObserver = ObserveReplay;
  const int32_t replayResult = RunFlight(&settings, replayed.get());
  gFlightStepObserver = nullptr;
  host::Shutdown();
  EXPECT_GE(replayResult, 0);
  EXPECT_TRUE(gStepsInOrder);
  ASSERT_EQ(gHashes.size(), live.size());
  for (size_t i = 0; i < live.size(); ++i) {
    ASSERT_EQ(gHashes[i], live[i]) << "step " << i + 1;
  }
}

}  // namespace
