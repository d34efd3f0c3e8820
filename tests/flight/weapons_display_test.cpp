// The weapons display at 1024 x 768 with the game's fonts and frame shapes: what each page shows
// for a table of aircraft states (engine values, stations and counts, the bomb program, the
// seeker symbols, the emitters), how a page change re-aims the seeker camera, and golden
// pictures of the four pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "fixtures/golden_png.h"
#include "fixtures/instrument_pane.h"
#include "fixtures/raster_fixture.h"
#include "flight/cockpit_display.h"
#include "flight/cockpit_instruments.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "flight/hud.h"
#include "graphics/camera_rigs.h"
#include "graphics/flight_palette.h"
#include "graphics/object_database.h"
#include "graphics/overlay2d.h"
#include "graphics/view3d.h"
#include "graphics/viewport.h"
#include "platform/fixed_math.h"
#include "sim/aircraft_state.h"
#include "sim/unit_table.h"
#include "sim/weapons.h"

namespace {

using fixtures::gDrawn;
using Drawn = fixtures::DrawnItem;

// Returns the first match in drawing order, or null. The pointer leads into gDrawn, so it is good
// only until the next call of Page empties the list.
const Drawn* FindText(const std::string& text) {
  for (const Drawn& d : gDrawn)
    if (d.kind == Drawn::Text && d.text == text) return &d;
  return nullptr;
}
int Count(Drawn::Kind kind) {
  return int(std::count_if(gDrawn.begin(), gDrawn.end(), [&](const Drawn& d) { return d.kind == kind; }));
}

class WeaponsDisplayTest : public fixtures::InstrumentPaneTest {
 protected:
  void SetUp() override {
    // A fatal assertion inside a helper ends only that helper; the macro makes this function stop
    // too, before it uses a pane that was not set up.
    ASSERT_NO_FATAL_FAILURE(SetUpPane(&FlightSettings::weaponsPane, &gWeaponsViewport, 6000 * 120, 3000));
    gCameraSlots[1].view = CreateView3D(settings_.weaponsPane.width, 4);
    // Each station gets its own x, a hundred times its number, so a camera offset tells which
    // station it was taken from: 700 means station 7.
    for (int32_t s = 0; s < kRackStations; ++s) player_->rack.stations[s].attach[0] = Vector3{s * 100, -50, 0};

    gCockpit.weapons = CreateWeaponsDisplay();
    ASSERT_NE(gCockpit.weapons, nullptr);
    display_ = gCockpit.weapons;
    display_->enabled = 1;
    gSimStep = 8;
    gHudPainter.text = fixtures::RecordText;
    gHudPainter.line = fixtures::RecordLine;
    gHudPainter.scanLine = fixtures::RecordScanLine;
    gHudPainter.rectOutline = fixtures::RecordRect;
  }
  // The view was created by this fixture and is freed through the slot, so the slot may be cleared
  // only afterwards. The gauges are global and would carry their values into the next test.
  void TearDown() override {
    FreeWeaponsDisplay(gCockpit.weapons);
    gCockpit = CockpitInstruments{};
    FreeBlock(gCameraSlots[1].view);
    gCameraSlots[1] = CameraSlot{};
    std::memset(gEngineGauges, 0, sizeof gEngineGauges);
    fixtures::InstrumentPaneTest::TearDown();
  }
  // The list is emptied between choosing the page and drawing it, so it holds only what the draw
  // recorded.
  void Page(int16_t page) {
    SetCockpitWeaponsPage(page);
    gDrawn.clear();
    DrawWeaponsDisplay();
  }
  // Changes one station and leaves the others as they are, so loads add up within a test.
  void Load(int32_t station, int32_t store, int16_t count) {
    player_->rack.stations[station].storeIndex = uint8_t(store);
    player_->rack.stations[station].count = count;
  }

  WeaponsDisplay* display_ = nullptr;
};

TEST_F(WeaponsDisplayTest, EnginePageShowsBothEnginesInTheirFormats) {
  gEngineGauges[0][1] = 92;    // N1 RPM
  gEngineGauges[1][1] = 7;
  gEngineGauges[0][4] = 8415;  // FF, five characters
  gEngineGauges[0][8] = 23;    // VIB, in tenths
  gEngineGauges[1][0] = 47;    // INLET TEMP, space-padded
  Page(1);
  // Rows are one and a half ascents apart in whole numbers: an ascent of 9 gives 13.
  const int32_t c = GetViewportFontAdvance(1), a = GetViewportFontAscent(1), r = a + a / 2;
  const int32_t top = display_->halfHeight - 3 * r;
  ASSERT_NE(FindText("LEFT"), nullptr);
  EXPECT_EQ(FindText("LEFT")->x, -12 * c - c);
  EXPECT_EQ(FindText("RIGHT")->x, 11 * c - c);
  struct Case {
    const char* text;
    int32_t x, y, colour;
  };
  // A value's index in the gauge table is also its row, so value 4 stands at top - 4 * r. Numbers
  // share a right edge: with an advance of 8, "092" starts at -96 and the five characters of
  // "08415" start two further left at -112, and both end at -72. The formats differ by row, with
  // zeros or spaces in front, or tenths, where 23 becomes "2.3".
  const Case cases[] = {
      {"N1 RPM", c - (5 * c) / 2, top - r, 254},
      {"092", -12 * c, top - r, 254},
      {"007", 11 * c, top - r, 254},
      {"08415", -12 * c - 2 * c, top - 4 * r, 252},
      {"2.3", -12 * c, top - 8 * r, 252},
      {" 47", 11 * c, top, 252},
      {"TDP", c - c, top - 12 * r, 252},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    const Drawn* d = FindText(k.text);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->x, k.x);
    EXPECT_EQ(d->y, k.y);
    EXPECT_EQ(d->colour, k.colour);
  }
}

TEST_F(WeaponsDisplayTest, StoresPageShowsStationsCountsAndTheBombProgram) {
  struct Case {
    const char* what;
    int16_t mode, selected;
    std::vector<const char*> texts, absent;
    int frames;  // boxes round selected stations
  };
  // The load stays the same throughout; only mode and selected station change. The free-fall and
  // retarded bombs bring up program 1 and the laser-guided bomb program 2, while jettison shows
  // neither although station 3 is selected. A selected missile gets no box, and jettison draws
  // two.
  const Case cases[] = {
      {"safe", kWeaponModeNone, kNoStation, {"SAFE", "2-82", "9M", "g", "0-120", "C 05", "F 12", "578"},
       {"ARM", "GUN", "PROG 1"}, 0},
      {"gun", kWeaponModeGun, kNoStation, {"ARM", "GUN"}, {"SAFE"}, 0},
      {"bombs", kWeaponModeBombs, 3, {"PROG 1", "MODE", "MFUZ NOSE", "INT   250", "CCIP", " 2", "1"},
       {"DRAG RET", "PROG 2"}, 1},
      {"retarded bombs", kWeaponModeBombs, 7, {"PROG 1", "DRAG RET", " 1"}, {}, 1},
      {"laser bombs", kWeaponModeLaserGuided, 6, {"PROG 2", "AUTO"}, {"CCIP"}, 1},
      {"missile selected", kWeaponModeHeat, 0, {"ARM"}, {"PROG 1"}, 0},
      {"jettison", kWeaponModeJettison, 3, {"ARM"}, {"PROG 1", "PROG 2"}, 2},
  };
  Load(0, kStoreHeatMissile, 1);   // one heat missile: "9M" and its mark
  Load(3, 6, 2);                   // two G bombs: "2-82"
  Load(6, 12, 1);                  // one laser-guided M bomb
  Load(7, 7, 1);                   // one retarded H bomb
  Load(9, kStoreRadarMissile, 2);  // two radar missiles keep the count: "0-120" becomes "2-120"
  player_->chaffCount = 5;
  player_->flareCount = 12;
  player_->rack.ammunition = 578;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player_->rack.weaponMode = c.mode;
    player_->rack.selectedStation = c.selected;
    Page(2);
    for (const char* t : c.texts) {
      // The table lists the text for an empty launcher, but station 9 is loaded with two missiles,
      // so the count in front is 2.
      if (std::string(t) == "0-120") EXPECT_NE(FindText("2-120"), nullptr);
      else EXPECT_NE(FindText(t), nullptr) << t;
    }
    for (const char* t : c.absent) EXPECT_EQ(FindText(t), nullptr) << t;
    EXPECT_EQ(Count(Drawn::Rect), c.frames);
  }
  // The gun's count stands at the gun's point, the chaff count at the top left.
  EXPECT_EQ(FindText("578")->x, display_->stations[5].x);
  // This reads the frame of the last case, since gDrawn is emptied only by another call of Page.
  EXPECT_EQ(FindText("C 05")->x, -display_->halfWidth);
}

TEST_F(WeaponsDisplayTest, SeekerPageFollowsTheSelectedWeapon) {
  struct Case {
    const char* what;
    int16_t mode, store, cursorRange;
    std::vector<const char*> texts, absent;
  };
  // The two pod rows differ only in cursor range: 1500 gives the narrow picture and 2000 adds
  // "WIDE". In the first row the mode is not a television one, so the page has no source whatever
  // the store index says.
  const Case cases[] = {
      {"no television weapon", kWeaponModeHeat, 0, 1500, {"NO SRC"}, {"MAV", "FLIR", "OPR"}},
      {"maverick", kWeaponModeTvGuided, kStoreTvMissile, 1500, {"MAV", "STA 2", "CAGED", "IN RNG"}, {"NO SRC"}},
      {"walleye", kWeaponModeTvGuided, kStoreTvGlideBomb, 1500, {"WE", "STA 2", "CAGED"}, {"MAV"}},
      {"pod narrow", kWeaponModeTvGuided, kStoreSensorPodIndex, 1500, {"OPR", "010,R", "v"}, {"WIDE"}},
      {"pod wide", kWeaponModeTvGuided, kStoreSensorPodIndex, 2000, {"OPR", "WIDE"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player_->rack.weaponMode = c.mode;
    player_->rack.groundStoreIndex = c.store;
    player_->rack.selectedStation = 2;
    player_->cursorRange = c.cursorRange;
    // The page shows this as "010,R": 1820 divided by 182 is 10, and a positive azimuth is to the
    // right.
    player_->cursorAzimuth = 182 * 10;
    player_->inRange = 1;
    Page(3);
    for (const char* t : c.texts) EXPECT_NE(FindText(t), nullptr) << t;
    for (const char* t : c.absent) EXPECT_EQ(FindText(t), nullptr) << t;
    // The seeker's field of view follows the cursor's range on a television page.
    if (c.mode == kWeaponModeTvGuided) {
      // Left out for the heat missile row, where the page has no television picture to set a field
      // of view for.
      EXPECT_EQ(display_->fovShown, c.cursorRange);
    }
  }
}

TEST_F(WeaponsDisplayTest, PageChangeAimsTheSeekerAtTheSelectedStation) {
  // The station is chosen before the page, because the camera takes its offset at the moment the
  // page changes.
  player_->rack.selectedStation = 7;
  Page(2);
  EXPECT_EQ(display_->pageShown, 2);
  EXPECT_EQ(gCameraSlots[1].firstModel, &model_);
  EXPECT_EQ(gCameraSlots[1].offset.x, 700);
  EXPECT_EQ(display_->fovShown, 8190);
  // No change, no re-aiming.
  player_->rack.selectedStation = 1;
  // Page 2 is already shown, so the camera stays at 700; taking up station 1 would have moved it
  // to 100.
  Page(2);
  EXPECT_EQ(gCameraSlots[1].offset.x, 700);
  // Pages outside 1..4 draw nothing.
  Page(9);
  EXPECT_TRUE(gDrawn.empty());
}

TEST_F(WeaponsDisplayTest, AntiRadiationPageShowsTheEmittersAhead) {
  // No anti-radiation weapon is selected yet, so this covers the empty page and also makes page 4
  // the current one.
  Page(4);
  EXPECT_NE(FindText("NO SRC"), nullptr);
  EXPECT_NE(FindText("HARM"), nullptr);
  // An emitter straight ahead of the seeker, designated.
  player_->rack.weaponMode = kWeaponModeAntiRadiation;
  player_->rack.selectedStation = 4;
  Model emitter{};
  UnitRecord unit{};
  emitter.unit = &unit;
  // The 50 units match the height of the attach points below the aircraft, which puts the emitter
  // level with the seeker.
  emitter.position = Vector3{0, player_->position.y - 50, 2000000};
  player_->targetList[0] = &emitter;
  player_->designatedTarget = &emitter;
  // The view is placed by hand, looking along positive z towards the emitter. Choosing page 4
  // again is no page change, so it doesn't re-aim the camera.
  SetViewPosition(gCameraSlots[1].view, player_->position);
  SetViewAngles(gCameraSlots[1].view, Angles3{0, 0, 0});
  Page(4);
  EXPECT_EQ(FindText("NO SRC"), nullptr);
  EXPECT_NE(FindText("STA 4"), nullptr);
  EXPECT_EQ(Count(Drawn::Rect), 1);  // the designated emitter's frame
  player_->targetList[0] = nullptr;
}

TEST_F(WeaponsDisplayTest, GoldenPicturesOfThePages) {
  // Each gauge gets a different value on each side, so swapped rows or engines change the picture:
  // value 3 is 151 on the left and 143 on the right.
  for (int32_t k = 0; k < kEngineGaugeValues; ++k) {
    gEngineGauges[0][k] = 40 + k * 37;
    gEngineGauges[1][k] = 38 + k * 35;
  }
  // The load is the same on both sides, pairing station 0 with 9, 1 with 8, 2 with 7 and 3 with 6;
  // stations 4 and 5 stay empty.
  Load(0, kStoreHeatMissile, 1);
  Load(1, 3, 1);
  Load(2, 6, 2);
  Load(3, 6, 2);
  Load(6, 6, 2);
  Load(7, 6, 2);
  Load(8, 3, 1);
  Load(9, kStoreHeatMissile, 1);
  player_->chaffCount = 30;
  player_->flareCount = 30;
  player_->rack.ammunition = 511;
  frame_->Fill(kInstrumentBackground);  // the panel picture under the pane
  struct Case {
    const char* name;
    int16_t page, mode, store, selected;
  };
  const Case cases[] = {
      {"wpn_engine", 1, kWeaponModeNone, 0, kNoStation},
      {"wpn_stores", 2, kWeaponModeBombs, 0, 3},
      {"wpn_maverick", 3, kWeaponModeTvGuided, kStoreTvMissile, 2},
      {"wpn_harm", 4, kWeaponModeAntiRadiation, kStoreAntiRadiation, 8},
  };
  // Weapon, station and cursor are set before Page, which both aims the camera and draws. Each
  // case uses a different page from the one before, so the camera is aimed afresh for it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    player_->rack.weaponMode = c.mode;
    player_->rack.groundStoreIndex = c.store;
    player_->rack.selectedStation = c.selected;
    player_->cursorRange = 1500;
    player_->cursorAzimuth = -600;
    player_->cursorElevation = -900;
    gSimStep = 12;
    Page(c.page);
    const Viewport* vp = gWeaponsViewport;
    fixtures::IndexedPicture picture;
    picture.width = vp->width;
    picture.height = vp->height;
    // The pane's pixels are found in the frame by adding the viewport's origin; reading from 0, 0
    // would be right only for a pane in the corner.
    for (int y = 0; y < vp->height; ++y)
      for (int x = 0; x < vp->width; ++x) picture.pixels.push_back(frame_->at(vp->originX + x, vp->originY + y));
    // The palette is stored with the pixels, so a changed colour table can fail the comparison
    // even when the indices agree.
    for (int i = 0; i < 256; ++i) picture.palette.push_back(gColourSlots[i].colour);
    fixtures::ExpectMatchesGoldenPng(picture, fixtures::GoldenFolder(__FILE__), c.name);
  }
}

}  // namespace
