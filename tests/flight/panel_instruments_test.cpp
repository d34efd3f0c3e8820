// The panel's change-only widgets and the instruments made of them, at 1024 x 768 in a 3D mode
// (a device that takes the uploads) with the game's buffer font: fields redraw and queue only
// when their text changes, a needle restores what was under it, the up-front panel's modes and
// autopilot mark, the engine display's values, and the lamps' test and conditions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "flight/cockpit_display.h"
#include "flight/cockpit_instruments.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "flight/hud.h"
#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/fixed_math.h"
#include "sim/aircraft_state.h"
#include "sim/radio.h"
#include "sim/unit_table.h"

namespace {

const Device3DOps kQuietDevice{
    [](uint32_t*, const ScreenRect&) {},
    [](int32_t, int32_t) -> intptr_t { return 1; },
    [](intptr_t) {},
    [](uint32_t&, uint32_t&, uint32_t) -> int32_t { return 1; },
    [](uint32_t) {},
    [] {},
    [](intptr_t, const uint8_t*) {},
    [](intptr_t, const uint8_t*, const OverlayRect&) {},
    [](int32_t, int32_t, const uint16_t*) {},
    [] {},
    [](const char*, int32_t) -> uint32_t { return 0; },
    [](std::FILE*) {},
    [](int32_t) {},
    [](int32_t) {}};

// The field's text as characters (its glyph codes less the offset).
std::string Shown(const TextField& f) {
  std::string s;
  for (int32_t i = 0; i < f.format.width; ++i) s += char(uint8_t(f.text[i]) - f.glyphOffset);
  return s;
}

class PanelTest : public fixtures::GameArchiveTest {
 protected:
  void SetUp() override {
    fixtures::GameArchiveTest::SetUp();
    ASSERT_TRUE(LoadTrigTables(1));
    ASSERT_EQ(InitFlightPalette(), 1);
    SetDevice3DOverride(&kQuietDevice);
    uint32_t w = 1024, h = 768;
    ASSERT_EQ(InitGraphics(w, h, 2, 1), 1);
    settings_ = FlightSettings{};
    LayoutCockpitDisplays(&settings_, 2);
    gFlightSettings = &settings_;
    record_ = std::make_unique<FlightRecord>();
    record_->missionType = 0;
    gFlightRecord = record_.get();
    player_ = std::make_unique<AircraftState>();
    gPlayerAircraft = player_.get();
    gCockpit.upFront = CreateUpFrontPanel();
    gCockpit.engine = CreateEngineDisplay();
    gCockpit.lamps = CreateIndicatorLights();
    ASSERT_NE(gCockpit.upFront, nullptr);
    ASSERT_NE(gCockpit.engine, nullptr);
    ASSERT_NE(gCockpit.lamps, nullptr);
    gCockpitPanelShift = 0;
    gCockpitPanelRaised = 0;
    gInstrumentsHiddenNow = 0;
    FlushOverlay();
  }
  void TearDown() override {
    FreeUpFrontPanel(gCockpit.upFront);
    FreeEngineDisplay(gCockpit.engine);
    FreeIndicatorLights(gCockpit.lamps);
    gCockpit = CockpitInstruments{};
    gPlayerAircraft = nullptr;
    gFlightSettings = nullptr;
    gFlightRecord = nullptr;
    ShutdownGraphics();
    SetDevice3DOverride(nullptr);
    FreeFlightPalette();
    std::memset(gEngineGauges, 0, sizeof gEngineGauges);
    fixtures::GameArchiveTest::TearDown();
  }
  uint8_t Pixel(int x, int y) { return gOverlayBuffer[size_t(y) * gDisplayWidth + x]; }
  int Count(int x0, int y0, int x1, int y1, uint8_t colour) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += Pixel(x, y) == colour;
    return n;
  }

  FlightSettings settings_{};
  std::unique_ptr<FlightRecord> record_;
  std::unique_ptr<AircraftState> player_;
};

TEST_F(PanelTest, AFieldRedrawsAndQueuesOnlyWhenItsTextChanges) {
  TextField f = gCockpit.engine->fields[0];  // 3 digits, zero-padded, blank-glyph erase
  // The engine display is on the lower panel: shown with the panel raised.
  gCockpitPanelShift = 384;
  const int32_t cw = int32_t(GetFontCharWidth(176)), ch = int32_t(GetFontCharHeight(176));
  ASSERT_GT(cw, 0);
  EXPECT_EQ(DrawNumberField(&f, 87), 1);
  EXPECT_EQ(Shown(f), "087");
  EXPECT_EQ(GetOverlayRectCount(), 1);
  const OverlayRect r = GetOverlayRects()[0];
  f.y = int16_t(f.y - gCockpitPanelShift);  // where it stands on the screen now
  EXPECT_LE(r.left, f.x);
  EXPECT_GE(r.right, f.x + 3 * cw);
  EXPECT_EQ(r.bottom - r.top, ch);
  const int inked = Count(f.x, f.y - ch + 1, f.x + 3 * cw, f.y + 1, 243);
  EXPECT_GT(inked, 0);
  // The same value: nothing drawn, nothing queued.
  EXPECT_EQ(DrawNumberField(&f, 87), 0);
  EXPECT_EQ(GetOverlayRectCount(), 1);
  // A new value erases the old digits with the blank glyph in the erase colour first.
  f.y = int16_t(f.y + gCockpitPanelShift);
  EXPECT_EQ(DrawNumberField(&f, 111), 1);
  f.y = int16_t(f.y - gCockpitPanelShift);
  EXPECT_EQ(Shown(f), "111");
  EXPECT_GT(Count(f.x, f.y - ch + 1, f.x + 3 * cw, f.y + 1, 15), 0);
  EXPECT_LT(Count(f.x, f.y - ch + 1, f.x + 3 * cw, f.y + 1, 243), 3 * cw * ch);
  // A stale field draws again whatever it showed.
  f.y = int16_t(f.y + gCockpitPanelShift);
  MarkTextFieldStale(&f);
  EXPECT_EQ(DrawNumberField(&f, 111), 1);
}

TEST_F(PanelTest, ANeedleRestoresWhatWasUnderIt) {
  Needle& n = gCockpit.engine->needles[2];
  n.centreY = 600;  // on the screen with the panel lowered
  FillBufferRect(n.centreX - 60, n.centreY - 60, n.centreX + 60, n.centreY + 60, 7);
  EXPECT_EQ(DrawNeedle(&n, 0), 1);  // straight up
  EXPECT_EQ(Pixel(n.centreX, n.centreY - n.length / 2), n.colour);
  EXPECT_EQ(DrawNeedle(&n, 0), 0);
  EXPECT_EQ(DrawNeedle(&n, 16384), 1);  // to the right: the old line is gone
  EXPECT_EQ(Pixel(n.centreX, n.centreY - n.length / 2), 7);
  EXPECT_EQ(Pixel(n.centreX + n.length / 2, n.centreY), n.colour);
}

TEST_F(PanelTest, UpFrontModesAndTheAutopilotMark) {
  UpFrontPanel& u = *gCockpit.upFront;
  struct Case {
    int32_t mode, autopilot;
    const char* title;
    const char* option1;
    const char* option2;
  };
  const Case cases[] = {
      {1, 0, "ON    ", " ATTH", " HSEL"}, {1, 3, "ON    ", " ATTH", ":HSEL"},
      {1, 2, "ON    ", ":ATTH", " HSEL"}, {3, 3, "ON   0", ":T/R ", " RCV "},
      {6, 3, "      ", "     ", "     "}, {-2, 0, "      ", "     ", "     "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 10 + c.autopilot);
    SelectCockpitUpFrontMode(c.mode);
    player_->nav.engagedMode = c.autopilot;
    DrawUpFrontPanel();
    EXPECT_EQ(Shown(u.title), c.title);
    EXPECT_EQ(Shown(u.options[0]), c.option1);
    EXPECT_EQ(Shown(u.options[1]), c.option2);
    EXPECT_EQ(u.redrawRequest, 0);
  }
  gRadioRequest = 3;
  DrawUpFrontPanel();
  EXPECT_EQ(Shown(u.radioRequest), "G");
  // The approach and station pages name the station the navigation is tuned to; the other pages
  // keep their titles. An identifier without its ending NUL still fills only the title.
  struct Station {
    int32_t mode;
    char identifier[4];
    const char* title;
  };
  const Station stations[] = {{2, "BRP", "ON BRP"}, {3, "E65", "ON E65"}, {1, "E65", "ON    "},
                              {3, {'A', 'B', 'C', 'D'}, "ON ABC"}, {2, "", "ON  00"}};
  for (const Station& c : stations) {
    SCOPED_TRACE(c.title);
    std::memcpy(player_->nav.identifier, c.identifier, sizeof c.identifier);
    SelectCockpitUpFrontMode(c.mode);
    DrawUpFrontPanel();
    EXPECT_EQ(Shown(u.title), c.title);
  }
}

TEST_F(PanelTest, EngineDisplayShowsTheGaugesFuelAndTime) {
  EngineDisplay& e = *gCockpit.engine;
  gEngineGauges[0][2] = 92;
  gEngineGauges[1][2] = 91;
  gEngineGauges[0][4] = 4500;  // fuel flow, shown in tens
  gEngineGauges[1][4] = 4300;
  player_->fuel = 9800;
  player_->rack.externalFuel = 2400;
  DrawEngineDisplay();
  EXPECT_EQ(Shown(e.fields[0]), "092");
  EXPECT_EQ(Shown(e.fields[1]), "091");
  EXPECT_EQ(Shown(e.fields[4]), "450");
  EXPECT_EQ(Shown(e.fields[8]), "09800");
  EXPECT_EQ(Shown(e.fields[9]), "02400");
  EXPECT_EQ(Shown(e.fields[10]), "03200");
  const int32_t flow = (4500 + 4300) * 83 / 60;
  const int32_t seconds = 9800 * 64 / flow / 10;
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
  EXPECT_EQ(Shown(e.fields[11]), text);
}

TEST_F(PanelTest, LampTestAndConditions) {
  IndicatorLights& l = *gCockpit.lamps;
  // Both engines spooling up on the ground: every lamp lit.
  player_->leftEngineSpeed = 10;
  player_->rightEngineSpeed = 12;
  DrawIndicatorLights();
  for (const Lamp& lamp : l.lamps) EXPECT_EQ(lamp.state, 1);
  // Running engines: each lamp follows its condition.
  player_->leftEngineSpeed = player_->rightEngineSpeed = 80;
  player_->aircraftFlags = kAircraftHookDown | kAircraftAirborne | kAircraftGearDown;
  player_->damage = 0x80;
  player_->angleOfAttack = 1500;
  DrawIndicatorLights();
  EXPECT_EQ(l.lamps[0].state, 0);
  EXPECT_EQ(l.lamps[1].state, 1);   // any damage
  EXPECT_EQ(l.lamps[3].state, 1);   // hook down
  EXPECT_EQ(l.lamps[4].state, 0);
  EXPECT_EQ(l.lamps[10].state, 1);  // always
  EXPECT_EQ(l.lamps[17].state, 1);  // right engine damage
  EXPECT_EQ(l.lamps[35].state, 0);  // the angle-of-attack indexer: on speed
  EXPECT_EQ(l.lamps[36].state, 1);
  EXPECT_EQ(l.lamps[37].state, 0);
}

// The up-front panel's message area holds the station lamps of a training flight; in a network
// flight it holds the players' message lines, which no lamp may cover, not even the lamp test's.
TEST_F(PanelTest, NoLampCoversTheNetworkMessageLines) {
  struct Case {
    int32_t screenSize;
    int32_t missionType;
    bool lampsShow;
  };
  const Case cases[] = {{0, 1, false}, {1, 1, false}, {2, 1, false}, {0, 0, true}, {2, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("screen size " + std::to_string(c.screenSize) + ", mission type " +
                 std::to_string(c.missionType));
    FreeUpFrontPanel(gCockpit.upFront);
    FreeIndicatorLights(gCockpit.lamps);
    ShutdownGraphics();
    LayoutCockpitDisplays(&settings_, c.screenSize);
    uint32_t w = uint32_t(settings_.displayWidth), h = uint32_t(settings_.displayHeight);
    ASSERT_EQ(InitGraphics(w, h, 2, 1), 1);
    record_->missionType = c.missionType;
    gCockpit.upFront = CreateUpFrontPanel();
    gCockpit.lamps = CreateIndicatorLights();
    ASSERT_NE(gCockpit.upFront, nullptr);
    ASSERT_NE(gCockpit.lamps, nullptr);
    std::snprintf(gCockpitMessages[3], sizeof gCockpitMessages[3], "R1:ROOKIE CLEARED HOT");
    std::snprintf(gCockpitMessages[2], sizeof gCockpitMessages[2], "B1:MAVERICK IS BLUE LEADER");
    DrawUpFrontPanel();
    // The area as it stands on the screen (at 800 its last lines fall below the screen's edge).
    ScreenBox a = gCockpit.upFront->messageArea;
    a.bottom = int16_t(std::min<int32_t>(a.bottom, int32_t(gDisplayHeight)));
    std::vector<uint8_t> before;
    for (int y = a.top; y < a.bottom; ++y)
      for (int x = a.left; x < a.right; ++x) before.push_back(Pixel(x, y));
    // Both engines spooling up: the lamp test lights every lamp.
    player_->leftEngineSpeed = 10;
    player_->rightEngineSpeed = 12;
    DrawIndicatorLights();
    size_t changed = 0, i = 0;
    for (int y = a.top; y < a.bottom; ++y)
      for (int x = a.left; x < a.right; ++x) changed += Pixel(x, y) != before[i++];
    if (c.lampsShow) {
      EXPECT_GT(changed, 0u);
    } else {
      EXPECT_EQ(changed, 0u);
    }
  }
  std::memset(gCockpitMessages, 0, sizeof gCockpitMessages);
}

}  // namespace

namespace {

// The panel clock over the forward panel picture: its hands show the mission clock's time of day
// and move with it, leaving the face as the picture has it where they stood.
TEST_F(PanelTest, TheClocksHandsShowTheTimeOfDay) {
  char name[16];
  PanelPictureName(name, sizeof name, 1024, 0);
  auto* picture = static_cast<uint8_t*>(LoadArchiveMember(name));
  ASSERT_NE(picture, nullptr) << name;
  DrawRleSprite(picture, 0, int32_t(GetArchiveMemberSize(name)));
  FreeBlock(picture);
  const Needle& minute = gCockpit.lamps->clockHands[kClockMinuteHand];
  const int cx = minute.centreX, cy = minute.centreY;
  // Whether a hand's colour is at 10 pixels from the centre in the direction of the clock face's
  // hour (a hand is two pixels thick).
  auto handAt = [&](double hour) {
    const double a = hour * 3.14159265358979 / 6;
    const int x = cx + int(std::lround(10 * std::sin(a))), y = cy - int(std::lround(10 * std::cos(a)));
    int n = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) n += Pixel(x + dx, y + dy) == minute.colour;
    return n > 0;
  };
  for (int hour : {0, 3, 6, 9}) EXPECT_FALSE(handAt(hour)) << "the face is bare before the hands";
  struct Case {
    uint16_t hours, minutes, seconds;
    double hourHand, minuteHand;  // where each points, in hours of the face
  };
  const Case cases[] = {
      {3, 0, 0, 3, 0},
      {21, 30, 0, 9.5, 6},
      {12, 45, 0, 0.75, 9},
      {6, 15, 30, 6.25, 3.1},
  };
  const Case* last = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hours << ":" << c.minutes << ":" << c.seconds);
    gClockHours = c.hours, gClockMinutes = c.minutes, gClockSeconds = c.seconds;
    DrawIndicatorLights();
    EXPECT_TRUE(handAt(c.hourHand));
    EXPECT_TRUE(handAt(c.minuteHand));
    if (last != nullptr) {
      for (double gone : {last->hourHand, last->minuteHand}) {
        if (std::abs(gone - c.hourHand) > 1 && std::abs(gone - c.minuteHand) > 1) {
          EXPECT_FALSE(handAt(gone)) << "the hand left " << gone << " o'clock";
        }
      }
    }
    last = &c;
  }
  EXPECT_EQ(ClockHourHandAngle(15, 0, 0), 16384);
  EXPECT_EQ(ClockMinuteHandAngle(45, 0), 49152);
}

}  // namespace
