// The Tarsley patrol of the campaign (mission 3) flown headless from the cockpit with the instrument panel
// raised, the radar in its air mode and the situation display on its map: two frames some
// seconds apart show every display with live values: the radar's picture and the map move
// with the aircraft and its contacts, the lamps are lit. The frames are written as PPM files to
// VESKA_FRAME_DUMP when that is set, to look at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/golden_png.h"
#include "fixtures/headless_window.h"
#include "fixtures/software_window.h"
#include "flight/cockpit_display.h"
#include "flight/cockpit_instruments.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "flight/frame_loops.h"
#include "graphics/viewport.h"
#include "host/headless.h"
#include "pilot_flight.h"
#include "sim/aircraft_state.h"
#include "sim/radar.h"
#include "sim/unit_table.h"

namespace {

constexpr int32_t kCampaign = 2;
constexpr int32_t kTarsleyPatrol = 3;
constexpr uint16_t kKeyThrottleUp = 0x4E;  // keypad +
constexpr uint16_t kKeyRadarMode = 0x13;   // R: air and ground modes swapped
constexpr uint16_t kKeyPanel = 0x03;       // 2: the instrument panel view
constexpr uint16_t kKeyMap = 0x32;         // M: the situation display's map
constexpr uint32_t kFirstFrame = 500, kSecondFrame = 620, kEnd = 630;

struct Shot {
  fixtures::ScreenCapture frame;
  int16_t radarMode = 0;
  int32_t situationPage = 0;
  int32_t contacts = 0;
};
Shot gFirst, gSecond;
std::vector<program_test::ScriptKey> gKeys;

void Press(uint64_t ms, uint16_t scan) {
  program_test::QueueScriptKey(&gKeys, ms, true, scan);
  program_test::QueueScriptKey(&gKeys, ms + 100, false, scan);
}

void Observe(uint32_t step) {
  if (step == 1) {
    program_test::QueueScriptKey(&gKeys, 1000, true, kKeyThrottleUp);
    Press(2000, kKeyRadarMode);
    Press(3000, kKeyPanel);
    Press(4000, kKeyMap);
  }
  Shot* shot = step == kFirstFrame + 1 ? &gFirst : step == kSecondFrame + 1 ? &gSecond : nullptr;
  if (shot != nullptr && gPlayerAircraft != nullptr) {
    shot->frame = fixtures::ScreenCapture::Take();
    shot->radarMode = gPlayerAircraft->radar.masterMode;
    shot->situationPage = gCockpit.situation != nullptr ? gCockpit.situation->page : 0;
    const RadarContact* frame = LatestRadarFrame(&gPlayerAircraft->radar);
    for (int32_t i = 0; i < kRadarFrameContacts && frame[i].object != nullptr; ++i) ++shot->contacts;
  }
  if (step >= kEnd && gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitEnd;
}

// Pixels that differ between the two frames inside a rectangle of the screen.
int Changed(const fixtures::ScreenCapture& a, const fixtures::ScreenCapture& b, int x0, int y0,
            int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += a.at(x, y) != b.at(x, y);
  return n;
}

TEST(InstrumentFlight, EveryDisplayShowsLiveValuesInTheTarsleyPatrol) {
  const int32_t exitCode = program_test::FlyInProcess(kCampaign, kTarsleyPatrol, Observe);
  ASSERT_EQ(exitCode, kFlightExitEnd);
  for (const Shot* s : {&gFirst, &gSecond}) {
    ASSERT_GT(s->frame.width, 0);
    EXPECT_EQ(s->radarMode, kRadarAir);
    EXPECT_EQ(s->situationPage, 2);
  }
  EXPECT_GT(gFirst.contacts + gSecond.contacts, 0) << "the radar sees the enemy fighters";
  gFirst.frame.DumpIfAsked("instruments_first.ppm");
  gSecond.frame.DumpIfAsked("instruments_second.ppm");
  // With the panel raised at 640 x 480: the two square displays in the upper half, the situation
  // display's map below them. Both move between the frames.
  const FlightSettings layout = [] {
    FlightSettings s{};
    LayoutCockpitDisplays(&s, 0);
    return s;
  }();
  const CockpitPane& radar = layout.radarPane;
  const CockpitPane& situation = layout.situationPane;
  const int shift = 240;
  EXPECT_GT(Changed(gFirst.frame, gSecond.frame, radar.left, radar.top - shift,
                    radar.left + radar.width, radar.top - shift + radar.height),
            20);
  EXPECT_GT(Changed(gFirst.frame, gSecond.frame, situation.left, situation.top - shift,
                    situation.left + situation.width, 480),
            200);
  // The whole raised panel of the first frame, below the strip of the view ahead over the glare
  // shield, at half size: every display, the lamps, the engine display and the dials.
  fixtures::RgbPicture panel;
  const int top = 44;
  panel.width = gFirst.frame.width;
  panel.height = gFirst.frame.height - top;
  for (int y = top; y < gFirst.frame.height; ++y)
    for (int x = 0; x < panel.width; ++x) panel.pixels.push_back(gFirst.frame.at(x, y) & 0xFFFFFF);
  fixtures::ExpectMatchesGoldenRgbPng(fixtures::HalveRgbPicture(panel),
                                      fixtures::GoldenFolder(__FILE__), "cockpit_panel_640");
}

}  // namespace
