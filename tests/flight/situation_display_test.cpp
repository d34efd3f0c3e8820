// The situation display at 1024 x 768 with the game's fonts, ball and the theatre's map: the map
// scale stepping with the page command, the waypoint marker inside and outside the display, the
// aircraft symbol's drift, the steering needles parking off the ball, and golden pictures of the
// compass and map pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "fixtures/golden_png.h"
#include "fixtures/raster_fixture.h"
#include "flight/cockpit_display.h"
#include "flight/cockpit_instruments.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "flight/hud.h"
#include "graphics/flight_palette.h"
#include "graphics/object_database.h"
#include "graphics/overlay2d.h"
#include "graphics/terrain_map.h"
#include "graphics/vector_shapes.h"
#include "graphics/viewport.h"
#include "platform/clock.h"
#include "platform/fixed_math.h"
#include "sim/aircraft_state.h"
#include "sim/unit_table.h"

namespace {

// One recorded paint call. Text entries use x, y and text and leave the second point at zero; Line
// entries use both points and an empty text.
struct Drawn {
  enum Kind { Text, Line } kind;
  int32_t x, y, x2, y2;
  std::string text;
};
// Holds the calls of the latest frame only, because Draw empties it first.
std::vector<Drawn> gDrawn;
// The painter the recorders pass their calls on to. It is a separate copy because calling through
// gHudPainter would lead straight back into the recorders.
HudPainter gReal;

void RecText(Viewport* vp, int32_t x, int32_t y, const char* t, int32_t colour, int32_t font) {
  gDrawn.push_back({Drawn::Text, x, y, 0, 0, t});
  gReal.text(vp, x, y, t, colour, font);
}
void RecLine(Viewport* vp, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
  gDrawn.push_back({Drawn::Line, x1, y1, x2, y2, ""});
  gReal.line(vp, x1, y1, x2, y2, colour);
}
// The whole string must match, so looking for "f" isn't satisfied by a longer text that contains
// the letter.
bool HasText(const std::string& t) {
  return std::any_of(gDrawn.begin(), gDrawn.end(), [&](const Drawn& d) { return d.kind == Drawn::Text && d.text == t; });
}
// The ends are compared in the order they were drawn; the same line drawn backwards doesn't match.
bool HasLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return std::any_of(gDrawn.begin(), gDrawn.end(), [&](const Drawn& d) {
    return d.kind == Drawn::Line && d.x == x1 && d.y == y1 && d.x2 == x2 && d.y2 == y2;
  });
}

class SituationDisplayTest : public fixtures::GameArchiveTest {
 protected:
  void SetUp() override {
    fixtures::GameArchiveTest::SetUp();
    ASSERT_TRUE(LoadTrigTables(1));
    // The terrain brings the software renderer's work buffers, which the attitude ball needs.
    ASSERT_EQ(LoadTerrainMap(0), 1);
    settings_ = FlightSettings{};
    // The layout fills in the pane sizes, so it has to run before the frame and viewport are made
    // from them below.
    LayoutCockpitDisplays(&settings_, 2);
    gFlightSettings = &settings_;
    record_ = std::make_unique<FlightRecord>();
    record_->missionType = 0;
    gFlightRecord = record_.get();
    const CockpitPane& pane = settings_.situationPane;
    frame_ = std::make_unique<fixtures::RasterFrame>(1024, pane.height);
    frame_->Fill(246);
    ASSERT_EQ(LoadViewportFonts(), 1);
    gSituationViewport = frame_->NewViewport(pane.width, pane.height, 0, 0);
    ASSERT_NE(gSituationViewport, nullptr);
    SetViewportClearLines(gSituationViewport, pane.height);

    player_ = std::make_unique<AircraftState>();
    model_ = Model{};
    player_->mainModel = &model_;
    player_->position = Vector3{1000000, 8000 * 120, -2000000};
    player_->speed = 3000;
    player_->nav.selectedWaypoint = 3;
    gPlayerAircraft = player_.get();
    gUnitTable = nullptr;

    // Created last, when the settings, record, viewport and player that the globals point to are
    // in place.
    gCockpit.situation = CreateSituationDisplay();
    ASSERT_NE(gCockpit.situation, nullptr);
    display_ = gCockpit.situation;
    gCockpitViewState = 0;
    gInstrumentsHiddenNow = 0;
    gSimStep = 0;
    // The real painter is saved before the recorders go in. Text and lines are then both recorded
    // and drawn, which the golden pictures need.
    gReal = ViewportHudPainter();
    gHudPainter = ViewportHudPainter();
    gHudPainter.text = RecText;
    gHudPainter.line = RecLine;
  }
  // The recorders are taken out first, and the display is freed before the viewport and fonts go.
  // The globals are then cleared, as they point to members that end with the fixture and would
  // dangle in the next test.
  void TearDown() override {
    gHudPainter = ViewportHudPainter();
    FreeSituationDisplay(gCockpit.situation);
    gCockpit = CockpitInstruments{};
    gPlayerAircraft = nullptr;
    gSituationViewport = nullptr;
    frame_.reset();
    FreeViewportFonts();
    UnloadAllObjectData();
    gFlightSettings = nullptr;
    gFlightRecord = nullptr;
    fixtures::GameArchiveTest::TearDown();
  }
  void Draw() {
    gDrawn.clear();
    DrawSituationDisplay();
  }

  FlightSettings settings_{};
  std::unique_ptr<FlightRecord> record_;
  std::unique_ptr<fixtures::RasterFrame> frame_;
  std::unique_ptr<AircraftState> player_;
  Model model_{};
  SituationDisplay* display_ = nullptr;
};

// Page 1 is the starting page, so each call chooses the current page again and halves the scale
// from 160 down to 10, after which it wraps round to 160.
TEST_F(SituationDisplayTest, ChoosingThePageAgainStepsTheMapScale) {
  Draw();
  EXPECT_TRUE(HasText("SCL/160"));
  const char* const scales[] = {"SCL/80", "SCL/40", "SCL/20", "SCL/10", "SCL/160"};
  for (const char* s : scales) {
    SetCockpitSituationPage(1);
    Draw();
    EXPECT_TRUE(HasText(s)) << s;
  }
  // Moving to another page must not step the scale: it stays at 160, where a step would have shown
  // 80.
  SetCockpitSituationPage(2);
  Draw();
  EXPECT_EQ(display_->page, 2);
  EXPECT_TRUE(HasText("SCL/160"));
}

TEST_F(SituationDisplayTest, TheWaypointMarkerShowsOnlyInsideTheDisplay) {
  struct Case {
    int32_t ahead;  // world units north of the aircraft
    bool shown;
  };
  // At step 4 the half-size covers 16 x 7,291,340 units.
  const Case cases[] = {{16 * 7291340 / 2, true}, {16 * 7291340 * 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ahead);
    player_->nav.waypointPosition = Vector3{player_->position.x, 0, player_->position.z + c.ahead};
    Draw();
    EXPECT_EQ(HasText("f"), c.shown);
  }
}

TEST_F(SituationDisplayTest, SlowTheAircraftSymbolPointsStraightUp) {
  const int32_t h = display_->half, ch = display_->charHeight;
  player_->angles.heading = 9000;
  player_->speed = 300;  // below 405: no drift
  Draw();
  // Both ends have x 0, so the line is upright, and it is four character heights long. With a
  // half-size of 100 and a height of 8 it runs from 84 to 52.
  EXPECT_TRUE(HasLine(0, h - 2 * ch, 0, h - 6 * ch));
  player_->speed = 900;  // the wind's cross component turns it
  player_->position.y = 1200000;
  Draw();
  // Only the upright line is ruled out; the angle it turns to isn't checked here.
  EXPECT_FALSE(HasLine(0, h - 2 * ch, 0, h - 6 * ch));
}

TEST_F(SituationDisplayTest, WithoutAReceiverTheNeedlesGlideOffTheBall) {
  const int32_t rn = display_->needleHalf;
  // The needles move a little with each frame, so many frames are drawn before looking. The
  // parking place is needleHalf + 10 with 8 units of slack: for a half of 40, y must reach 42 and
  // x must reach -42.
  for (int i = 0; i < 60; ++i) Draw();
  EXPECT_GE(display_->needleY, rn + 10 - 8);
  EXPECT_LE(display_->needleX, -(rn + 10) + 8);
}

TEST_F(SituationDisplayTest, GoldenPicturesOfTheCompassAndMap) {
  player_->angles.heading = 6000;
  player_->nav.waypointBearing = 12000;
  // Multiplying before dividing keeps the fraction of 2.3: the product 16,770,082 fits in 32 bits
  // and gives 1,677,008.
  player_->nav.waypointDistance = 729134 * 23 / 10;
  player_->nav.stationBearing = 40000;
  player_->nav.waypointPosition = Vector3{player_->position.x + 3000000, 0, player_->position.z + 5000000};
  // A fixed time keeps any clock reading in the picture the same from run to run.
  gClockHours = 14;
  gClockMinutes = 5;
  gClockSeconds = 30;
  for (const char* name : {"sit_compass", "sit_map"}) {
    SCOPED_TRACE(name);
    if (std::string(name) == "sit_map") {
      // The first call only changes the page and the second steps the scale. The compass picture
      // has to come first, while the display is still on its starting page.
      SetCockpitSituationPage(2);
      SetCockpitSituationPage(2);  // one step in: 80 miles
    }
    // Needle positions carry over from frame to frame, so the number of frames is part of what the
    // golden pictures show.
    for (int i = 0; i < 3; ++i) Draw();
    const Viewport* vp = gSituationViewport;
    fixtures::IndexedPicture picture;
    // From the left edge of the round display to the threat ring on the right, past the ball.
    const int32_t left = vp->width / 2 - display_->half - 8, top = 0;
    const int32_t ringRight = vp->width / 2 - display_->ringX + display_->ringLengths[5] + 8;
    picture.width = ringRight - left;
    picture.height = vp->height;
    for (int y = top; y < top + picture.height; ++y)
      for (int x = left; x < left + picture.width; ++x) picture.pixels.push_back(frame_->at(x, y));
    for (int i = 0; i < 256; ++i) picture.palette.push_back(gColourSlots[i].colour);
    fixtures::ExpectMatchesGoldenPng(picture, fixtures::GoldenFolder(__FILE__), name);
  }
}

// At every scale the theatre's land is cut to the map's square: nothing of it reaches the
// instruments beside the display.
TEST_F(SituationDisplayTest, TheMapsLandStaysInsideItsSquare) {
  SetCockpitSituationPage(2);
  ASSERT_NE(display_->map, nullptr);
  // Five scales exist, so six passes see each of them and then the first one again after the wrap.
  for (int step = 0; step < 6; ++step) {
    SCOPED_TRACE(step);
    // Wipes the previous scale's picture, whose land pixels could otherwise be counted in this
    // pass.
    frame_->Fill(246);
    for (int i = 0; i < 2; ++i) Draw();
    std::vector<uint8_t> land;
    // Counting starts at shape 1, so the colour of shape 0 is not looked for.
    for (int32_t i = 1; i < display_->map->count; ++i) land.push_back(display_->map->shapes[i].colour);
    const Viewport* vp = gSituationViewport;
    const int32_t h = display_->half;
    int outside = 0;
    for (int y = 0; y < vp->height; ++y) {
      for (int x = 0; x < vp->width; ++x) {
        // The edge belongs to the square: with the centre at 200 and a half-size of 100, columns
        // 100 to 300 are skipped and 301 is checked.
        if (std::abs(x - vp->centreX) <= h && std::abs(y - vp->centreY) <= h) continue;
        // Land is recognised by colour alone, so an instrument drawn in one of these colours would
        // be counted as well.
        if (std::find(land.begin(), land.end(), frame_->at(x, y)) != land.end()) ++outside;
      }
    }
    EXPECT_EQ(outside, 0);
    // Stepping at the end lets the first pass look at the starting scale.
    SetCockpitSituationPage(2);
  }
}

}  // namespace
