// The radar display at 1024 x 768 with the game's fonts and frame shapes: which page the radar
// state chooses, the status page by damage, contacts on the air scope at their bearings and
// ranges, the launch zone of a locked target, the antenna's sweep, and golden pictures of the
// status, air and ground pages.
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
#include "sim/radar.h"
#include "sim/unit_table.h"
#include "sim/weapons.h"

namespace {

using fixtures::gDrawn;
using Drawn = fixtures::DrawnItem;

int CountText(const std::string& text) {
  return int(std::count_if(gDrawn.begin(), gDrawn.end(),
                           [&](const Drawn& d) { return d.kind == Drawn::Text && d.text == text; }));
}
bool HasLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return std::any_of(gDrawn.begin(), gDrawn.end(), [&](const Drawn& d) {
    return d.kind == Drawn::Line && d.x == x1 && d.y == y1 && d.x2 == x2 && d.y2 == y2;
  });
}

class RadarDisplayTest : public fixtures::InstrumentPaneTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SetUpPane(&FlightSettings::radarPane, &gRadarViewport, 12000 * 120,
                                      3200, kInstrumentBackground));
    InitRadar(&player_->radar);

    gCockpit.radar = CreateRadarDisplay();
    ASSERT_NE(gCockpit.radar, nullptr);
    display_ = gCockpit.radar;
    gSimStep = 0;
    gHudPainter.text = fixtures::RecordText;
    gHudPainter.textClipped = fixtures::RecordTextClipped;
    gHudPainter.line = fixtures::RecordLine;
  }
  void TearDown() override {
    FreeRadarDisplay(gCockpit.radar);
    gCockpit = CockpitInstruments{};
    fixtures::InstrumentPaneTest::TearDown();
  }

 public:
  void Draw() {
    gDrawn.clear();
    DrawRadarDisplay();
  }
  // Air mode with its range set, and the newest complete frame holding the given contacts.
  void Air(int16_t submode) {
    SetRadarMasterMode(&player_->radar, kRadarAir);
    SetRadarSubmode(&player_->radar, submode);
    player_->radar.frameIndex = 1;  // the newest complete frame is frame 0
  }
  void Contact(int index, int32_t distance, int16_t bearing) {
    contacts_[index] = Model{};
    contacts_[index].position = Vector3{0, player_->position.y, distance};
    player_->radar.frames[0][index] = RadarContact{&contacts_[index], distance, bearing, kRadarContactInScan};
  }

  Model contacts_[8];

 protected:
  RadarDisplay* display_ = nullptr;
};

TEST_F(RadarDisplayTest, ThePageFollowsTheRadarState) {
  struct Case {
    const char* what;
    int16_t master;
    int32_t alternate;
    int32_t page;
  };
  const Case cases[] = {{"off", kRadarOff, 0, 4}, {"air", kRadarAir, 0, 2},
                        {"ground", kRadarGround, 0, 3}, {"status", kRadarAir, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetRadarMasterMode(&player_->radar, c.master);
    player_->radarAlternatePage = c.alternate;
    Draw();
    EXPECT_EQ(display_->pageShown, c.page);
    EXPECT_EQ(CountText("STDBY"), c.page == 4 ? 1 : 0);
  }
}

TEST_F(RadarDisplayTest, StatusPageSaysNogoForEachDamagedSystem) {
  player_->radarAlternatePage = 1;
  struct Case {
    uint32_t damage;
    int nogo;
  };
  const Case cases[] = {{0, 0}, {0x800, 1}, {0x100 | 0x80, 2}, {0x100000 | 0x1 | 0x20000, 3}, {0x1FFFFF, 19}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    player_->damage = c.damage;
    Draw();
    EXPECT_EQ(CountText("NOGO"), c.nogo);
    EXPECT_EQ(CountText("GO"), 19 - c.nogo);
  }
}

TEST_F(RadarDisplayTest, ContactsStandAtTheirBearingAndRange) {
  Air(kRadarTrackWhileScan);
  const int32_t scale = player_->radar.range;
  const int32_t S = display_->scope, h = display_->scopeHalf, q = S / 32;
  Contact(0, scale / 2, 0);            // dead ahead, half the range: the scope's middle
  Contact(1, scale / 4, 12740 / 2);    // 35 degrees right, a quarter of the range
  Contact(2, scale * 2, -12740);       // beyond the range, at the left edge: the top, blinking
  gSimStep = 0;
  Draw();
  // Brackets over each contact's point: x by bearing, y by range up from the scope's bottom.
  const int32_t middle = S / 2 - h, quarter = S / 4 - h, top = S - h;
  EXPECT_TRUE(HasLine(-q, middle + q, q, middle + q));
  EXPECT_TRUE(HasLine(h / 2 - q, quarter + q, h / 2 + q, quarter + q));
  EXPECT_TRUE(HasLine(-h - q, top + q, -h + q, top + q));  // held at the top edge
  gSimStep = 8;
  Draw();
  EXPECT_FALSE(HasLine(-h - q, top + q, -h + q, top + q));  // blinks off
  EXPECT_TRUE(HasLine(-q, middle + q, q, middle + q));
}

TEST_F(RadarDisplayTest, GunLaunchZoneOfTheLockedTarget) {
  Air(kRadarTrackWhileScan);
  SetRadarRange(&player_->radar, 0);
  const int32_t scale = player_->radar.range;
  Contact(0, scale / 2, 0);
  player_->radar.lockedTarget = &contacts_[0];
  player_->rack.weaponMode = kWeaponModeGun;
  Draw();
  const int32_t S = display_->scope, h = display_->scopeHalf, q = S / 32;
  const int32_t top = int32_t(double(S) * 720000 / scale) - h;
  const int32_t bottom = int32_t(double(S) * 24000 / scale) - h;
  EXPECT_TRUE(HasLine(q, top, -q, top));
  EXPECT_TRUE(HasLine(q, bottom, -q, bottom));
  // Track while scan also joins them along the contact's bearing.
  EXPECT_TRUE(HasLine(0, std::max(top, 0), 0, bottom));
  EXPECT_EQ(CountText("GUN"), 1);
}

TEST_F(RadarDisplayTest, TheAntennaSweepsToAnEdgeStepsUpAndSweepsBack) {
  Air(kRadarRangeWhileSearch);
  const int32_t h = display_->scopeHalf;
  const int32_t limit = player_->radar.halfWidth * h / 12740;
  const int32_t elevation = display_->antennaElevation;
  // The first frame finds the mark at its goal (both 0) and sends it to the left edge.
  Draw();
  EXPECT_EQ(display_->azimuthGoal, -limit);
  const int32_t stepped = elevation + 1820;
  EXPECT_EQ(display_->antennaElevation,
            stepped > player_->radar.halfHeight ? 455 - player_->radar.halfHeight : stepped);
  int frames = 0;
  while (display_->azimuthGoal == -limit && frames < 1000) {
    Draw();
    ++frames;
    EXPECT_GE(display_->azimuthMark, -limit);
  }
  EXPECT_EQ(display_->azimuthGoal, limit);
  EXPECT_EQ(display_->azimuthMark, -limit);
  EXPECT_GT(frames, 1);
}

TEST_F(RadarDisplayTest, GoldenPicturesOfThePages) {
  struct Case {
    const char* name;
    void (*set)(RadarDisplayTest*, AircraftState*);
  };
  const Case cases[] = {
      {"rdr_status",
       [](RadarDisplayTest*, AircraftState* p) {
         p->radarAlternatePage = 1;
         p->damage = 0x800 | 0x10;
       }},
      {"rdr_air_locked",
       [](RadarDisplayTest* t, AircraftState* p) {
         p->radarAlternatePage = 0;
         p->damage = 0;
         t->Air(kRadarTrackWhileScan);
         const int32_t scale = p->radar.range;
         t->Contact(0, scale * 3 / 5, -2000);
         t->Contact(1, scale / 3, 3500);
         t->Contact(2, scale * 4 / 5, 6000);
         p->radar.lockedTarget = &t->contacts_[0];
         p->radar.closure = 2100;
         p->rack.weaponMode = kWeaponModeRadar;
         p->angles.heading = 8192;
       }},
      {"rdr_ground_contacts",
       [](RadarDisplayTest* t, AircraftState* p) {
         SetRadarMasterMode(&p->radar, kRadarGround);
         SetRadarSubmode(&p->radar, kRadarSea);
         p->radar.frameIndex = 1;
         p->radar.lockedTarget = nullptr;
         const int32_t scale = p->radar.range;
         t->Contact(0, scale / 2, 3000);
         t->Contact(1, scale * 3 / 4, -4000);
         p->rack.weaponMode = kWeaponModeNone;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set(this, player_.get());
    gSimStep = 12;
    Draw();
    Draw();  // the ground contacts are plotted from the frame before
    const Viewport* vp = gRadarViewport;
    fixtures::IndexedPicture picture;
    picture.width = vp->width;
    picture.height = vp->height;
    for (int y = 0; y < vp->height; ++y)
      for (int x = 0; x < vp->width; ++x) picture.pixels.push_back(frame_->at(vp->originX + x, vp->originY + y));
    for (int i = 0; i < 256; ++i) picture.palette.push_back(gColourSlots[i].colour);
    fixtures::ExpectMatchesGoldenPng(picture, fixtures::GoldenFolder(__FILE__), c.name);
  }
}

}  // namespace
