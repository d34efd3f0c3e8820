// Training mission 1 flown headless at 1024 x 768 from the cockpit by keys: take-off on
// afterburner, a climb, then a turn to the right. While it flies, the head-up display's
// heading tape, speed, altitude and pitch ladder show what the aircraft does, frame after
// frame; the captured frames show the HUD over the scene. The frames are written as PPM files
// to VESKA_FRAME_DUMP when that is set, to look at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/headless_window.h"
#include "fixtures/software_window.h"
#include "flight/cockpit_display.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "flight/frame_loops.h"
#include "flight/hud.h"
#include "graphics/graphics_core.h"
#include "host/headless.h"
#include "host/host.h"
#include "platform/fixed_math.h"
#include "sim/aircraft_state.h"
#include "sim/unit_table.h"

namespace {

// Keys of the flight, as milliseconds of the virtual clock (a step is 50 ms) and scan codes:
// Backspace three times (full throttle, then the afterburner), keypad 5 to rotate, G to raise
// the gear; the aircraft climbs at about 20 degrees. At step 800 keypad 6 rolls it into a right
// bank and keypad 4 stops the roll at about 35 degrees: a climbing turn.
struct Key {
  uint64_t ms;
  bool down;
  uint16_t scan;
};
const Key kKeys[] = {
    {1000, true, 0x0E},  {1100, false, 0x0E}, {2000, true, 0x0E},  {2100, false, 0x0E},
    {2500, true, 0x0E},  {2600, false, 0x0E}, {26000, true, 0x4C}, {26500, false, 0x4C},
    {31000, true, 0x22}, {31100, false, 0x22},
    {40000, true, 0x4D}, {40800, false, 0x4D}, {42200, true, 0x4B}, {42600, false, 0x4B},
};
constexpr uint32_t kClimbStep = 700;
constexpr uint32_t kTurnStep = 1250;
constexpr uint32_t kEndStep = 1260;

// What the HUD drew in the last frame, besides drawing it.
struct DrawnText {
  std::string text;
  int32_t x, y, font;
};
std::vector<DrawnText> gFrameTexts;
HudPainter gReal;
void RecordText(Viewport* vp, int32_t x, int32_t y, const char* t, int32_t colour, int32_t font) {
  gFrameTexts.push_back({t, x, y, font});
  gReal.text(vp, x, y, t, colour, font);
}
void RecordTextInClip(Viewport* vp, int32_t x, int32_t y, const char* t, int32_t colour,
                      int32_t font) {
  gFrameTexts.push_back({t, x, y, font});
  gReal.textInClip(vp, x, y, t, colour, font);
}

// The aircraft after a step and the HUD texts of the frame drawn after it.
struct Moment {
  bool present = false;
  int32_t headingDegrees = 0, pitchDegrees = 0, rollDegrees = 0, feet = 0, speed = 0, knots = 0;
  std::vector<DrawnText> texts;
  fixtures::ScreenCapture frame;
};
Moment gClimb, gTurn;
Moment* gPending = nullptr;  // sampled, waiting for its frame's texts
uint32_t gPendingStep = 0;

Moment Sample() {
  Moment m;
  const AircraftState* p = gPlayerAircraft;
  if (p == nullptr) return m;
  m.present = true;
  m.headingDegrees = int32_t(p->angles.heading) * 360 / 65536;
  m.pitchDegrees = int32_t(int16_t(p->angles.pitch)) * 360 / 65536;
  m.rollDegrees = int32_t(int16_t(p->angles.roll)) * 360 / 65536;
  m.feet = p->position.y / 120;
  m.speed = p->speed;
  m.knots = p->speed * 25 / (p->position.y / 18000 + 256);
  return m;
}

void Observe(uint32_t step) {
  if (gPending != nullptr && step == gPendingStep + 1) {
    gPending->texts = gFrameTexts;
    gPending->frame = fixtures::ScreenCapture::Take();
    gPending = nullptr;
  }
  gFrameTexts.clear();
  if (step == kClimbStep || step == kTurnStep) {
    gPending = step == kClimbStep ? &gClimb : &gTurn;
    *gPending = Sample();
    gPendingStep = step;
  }
  if (step >= kEndStep && gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitEnd;
}

bool Drew(const Moment& m, const std::string& text, int32_t* y = nullptr) {
  for (const DrawnText& t : m.texts) {
    if (t.text != text) continue;
    if (y != nullptr) *y = t.y;
    return true;
  }
  return false;
}

std::string Tens(int32_t degrees) {
  char s[8];
  std::snprintf(s, sizeof s, "%03d", (degrees / 10) * 10 % 360);
  return s;
}

class HudFlight : public fixtures::HeadlessFlightTest {};

TEST_F(HudFlight, TheHudFollowsAClimbAndATurn) {
  host::headless::SetIdleStep(1);
  for (const Key& k : kKeys) host::headless::QueueKey(k.down, 0, k.scan, 0, k.ms);
  SetFlightOptions(record_.get(), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 5, 5, 5);
  InitFlightRecord(record_.get(), "", "", MakeKindCode("SV41"), 0, 0, 0, 1);
  InitFlightSettings(&settings_, nullptr, 2, 0, 1, 1, 1, 1, 1, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0,
                     buttons_);
  gReal = ViewportHudPainter();
  gHudPainter = gReal;
  gHudPainter.text = RecordText;
  gHudPainter.textInClip = RecordTextInClip;
  gFlightStepObserver = Observe;
  const int32_t result = RunFlight(&settings_, record_.get());
  gHudPainter = ViewportHudPainter();
  ASSERT_EQ(result, kFlightExitEnd);
  gClimb.frame.DumpIfAsked("hud_climb.ppm");
  gTurn.frame.DumpIfAsked("hud_turn.ppm");

  for (const Moment* m : {&gClimb, &gTurn}) {
    SCOPED_TRACE(m == &gClimb ? "climb" : "turn");
    ASSERT_TRUE(m->present);
    ASSERT_FALSE(m->texts.empty()) << "no HUD drawn after the step";
    // The heading tape shows the tens of the heading (the caret's label and the next one).
    EXPECT_TRUE(Drew(*m, Tens(m->headingDegrees))) << m->headingDegrees;
    EXPECT_TRUE(Drew(*m, Tens(m->headingDegrees + 10))) << m->headingDegrees;
    // Speed and altitude.
    char text[16];
    std::snprintf(text, sizeof text, "%4d", m->knots);
    EXPECT_TRUE(Drew(*m, text)) << text;
    std::snprintf(text, sizeof text, "%2d", m->feet / 1000);
    EXPECT_TRUE(Drew(*m, text)) << text;
  }
  // The climb: nose up, so the ladder's labels are those of the climb angle; the turn changed
  // the heading and banked the aircraft.
  EXPECT_GT(gClimb.pitchDegrees, 4);
  EXPECT_TRUE(Drew(gClimb, std::to_string((gClimb.pitchDegrees + 2) / 5 * 5)))
      << gClimb.pitchDegrees;
  EXPECT_GT(gTurn.feet, gClimb.feet);
  const int32_t turned = (gTurn.headingDegrees - gClimb.headingDegrees + 360) % 360;
  EXPECT_GT(turned, 20);
  EXPECT_LT(turned, 180);
}

}  // namespace
