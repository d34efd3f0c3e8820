// The Tarsley patrol of the campaign (mission 3) flown live in a real window (under Xvfb in the test run) at
// 640 x 480 and at 1024 x 768 (each in a test process of its own, as CTest runs them), from the
// cockpit with the instrument panel raised, the radar in
// its air mode and the situation display on its map, the keys pressed in the window as a player
// presses them. Two frames some seconds apart show every display with live values: the radar's
// contacts and the map move. The X server's pictures of the screen are written as PPM files to
// VESKA_FRAME_DUMP when that is set, to look at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/software_window.h"
#include "flight/cockpit_display.h"
#include "flight/cockpit_instruments.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "flight/frame_loops.h"
#include "flight_setup.h"
#include "host/host.h"
#include "platform/app_frame.h"
#include "private_display.h"
#include "window_flight.h"
#include "sim/aircraft_state.h"
#include "sim/radar.h"
#include "sim/unit_table.h"

// The window system's libraries keep allocations that LeakSanitizer cannot attribute.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

constexpr unsigned long kKeysymKeypadPlus = 0xffab;  // throttle up, held
constexpr unsigned long kKeysymR = 0x72;             // radar: air and ground modes
constexpr unsigned long kKeysym2 = 0x32;             // the instrument panel view
constexpr unsigned long kKeysymM = 0x6d;             // the situation display's map
constexpr int kScreenWidth = 1280, kScreenHeight = 1024;

struct Shot {
  std::vector<uint32_t> screen;  // the X server's picture of the whole screen
  int16_t radarMode = 0;
  int32_t situationPage = 0;
  int32_t contacts = 0;
};

struct Flown {
  program_test::FakeKeyboard* keyboard = nullptr;
  uint32_t firstStep = 0, secondStep = 0, endStep = 0;
  Shot first, second;
};
Flown* gRun = nullptr;

void Take(Shot* shot) {
  gRun->keyboard->Capture(0, 0, kScreenWidth, kScreenHeight, &shot->screen);
  shot->radarMode = gPlayerAircraft->radar.masterMode;
  shot->situationPage = gCockpit.situation != nullptr ? gCockpit.situation->page : 0;
  const RadarContact* frame = LatestRadarFrame(&gPlayerAircraft->radar);
  for (int32_t i = 0; i < kRadarFrameContacts && frame[i].object != nullptr; ++i) ++shot->contacts;
}

// The pilot: full throttle, the radar to its air mode, the panel raised, the map chosen; each key
// held for a few steps so that the polled input sees it.
void Observe(uint32_t step) {
  program_test::FakeKeyboard& k = *gRun->keyboard;
  struct Press {
    uint32_t down;
    unsigned long keysym;
  };
  static constexpr Press kPresses[] = {{40, kKeysymR}, {60, kKeysym2}, {80, kKeysymM}};
  if (step == 2) k.Key(kKeysymKeypadPlus, true);
  for (const Press& p : kPresses) {
    if (step == p.down) k.Key(p.keysym, true);
    if (step == p.down + 4) k.Key(p.keysym, false);
  }
  if (gPlayerAircraft != nullptr) {
    if (step == gRun->firstStep) Take(&gRun->first);
    if (step == gRun->secondStep) Take(&gRun->second);
  }
  if (step >= gRun->endStep && gFlightExitCode == kFlightExitNone) {
    k.Key(kKeysymKeypadPlus, false);
    gFlightExitCode = kFlightExitEnd;
  }
}

void Dump(const Shot& shot, const std::string& name) {
  const char* folder = std::getenv("VESKA_FRAME_DUMP");
  if (folder == nullptr || shot.screen.empty()) return;
  FILE* f = std::fopen((std::string(folder) + "/" + name).c_str(), "wb");
  if (f == nullptr) return;
  std::fprintf(f, "P6\n%d %d\n255\n", kScreenWidth, kScreenHeight);
  for (uint32_t p : shot.screen) {
    const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
    std::fwrite(rgb, 1, 3, f);
  }
  std::fclose(f);
}

// Where the window shows the display on the X screen: the box of the pixels that are not black
// (the screen round the window is).
struct Box {
  int left = kScreenWidth, top = kScreenHeight, right = -1, bottom = -1;
};
Box DisplayBox(const Shot& shot) {
  Box b;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      if (shot.screen[size_t(y) * kScreenWidth + size_t(x)] != 0) {
        b.left = std::min(b.left, x), b.right = std::max(b.right, x);
        b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
      }
  return b;
}

// Pixels that differ between the two screens inside a rectangle of the display at `at`.
int Changed(const Shot& a, const Shot& b, const Box& at, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = at.top + y0; y < at.top + y1; ++y)
    for (int x = at.left + x0; x < at.left + x1; ++x) {
      const size_t i = size_t(y) * kScreenWidth + size_t(x);
      n += a.screen[i] != b.screen[i];
    }
  return n;
}

class CockpitWindow : public testing::TestWithParam<int32_t> {};

TEST_P(CockpitWindow, TheTarsleyPatrolShowsEveryDisplayLive) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: ctest runs every test program on one of its own";
  program_test::PrivateDisplay display;
  ASSERT_FALSE(display.name().empty()) << "no display server of our own (Xvfb)";
  program_test::FakeKeyboard keyboard(display.name());
  ASSERT_TRUE(keyboard.ok()) << "no X test extension (libXtst)";
  keyboard.MovePointer(kScreenWidth / 2, kScreenHeight / 2);
  const int32_t size = GetParam();
  const int width = program_test::kDisplayWidths[size], height = program_test::kDisplayHeights[size];
  Flown run;
  run.keyboard = &keyboard;
  run.firstStep = 500;
  run.secondStep = 620;
  run.endStep = 630;
  gRun = &run;
  const int32_t result =
      program_test::FlyCampaignInWindow(display, size, 3, "", "cockpit window test", Observe);
  gRun = nullptr;
  EXPECT_EQ(result, kFlightExitEnd);
  Dump(run.first, "cockpit_window_" + std::to_string(width) + "_first.ppm");
  Dump(run.second, "cockpit_window_" + std::to_string(width) + "_second.ppm");
  for (const Shot* s : {&run.first, &run.second}) {
    ASSERT_EQ(s->screen.size(), size_t(kScreenWidth) * kScreenHeight);
    EXPECT_EQ(s->radarMode, kRadarAir);
    EXPECT_EQ(s->situationPage, 2);
  }
  EXPECT_GT(run.first.contacts + run.second.contacts, 0) << "the radar sees the enemy fighters";
  // The panel raised: every pane stands half a screen higher. The radar's contacts and sweep and
  // the moving map change between the frames.
  FlightSettings layout{};
  LayoutCockpitDisplays(&layout, size);
  const int shift = height / 2;
  const CockpitPane& radar = layout.radarPane;
  const CockpitPane& situation = layout.situationPane;
  const Box at = DisplayBox(run.first);
  ASSERT_EQ(at.right - at.left + 1, width);
  ASSERT_EQ(at.bottom - at.top + 1, height);
  EXPECT_GT(Changed(run.first, run.second, at, radar.left, radar.top - shift,
                    radar.left + radar.width, radar.top - shift + radar.height),
            20);
  const int half = width * 232 / 1024 / 2;
  EXPECT_GT(Changed(run.first, run.second, at, width / 2 - half, situation.top - shift,
                    width / 2 + half, situation.top - shift + situation.height),
            50);
}

INSTANTIATE_TEST_SUITE_P(DisplaySizes, CockpitWindow, testing::Values(0, 2),
                         [](const testing::TestParamInfo<int32_t>& info) {
                           return info.param == 0 ? std::string("At640") : std::string("At1024");
                         });

}  // namespace
