// The head-up display at 1024 x 768 with the game's fonts and glass: what it draws for a table of
// flight states (heading tape, speed and altitude, angle of attack, gear, pitch ladder, navigation
// texts), the cues of each weapon by selected store and lock, the pilot's HUD controls, the
// warning receiver's threat list, and golden pictures of three flight states.
#include "flight/hud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "fixtures/golden_png.h"
#include "fixtures/raster_fixture.h"
#include "flight/cockpit_display.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "graphics/camera_rigs.h"
#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/object_database.h"
#include "graphics/overlay2d.h"
#include "graphics/placement.h"
#include "graphics/view3d.h"
#include "graphics/viewport.h"
#include "platform/fixed_math.h"
#include "sim/aircraft_state.h"
#include "sim/radar.h"
#include "sim/unit_table.h"
#include "sim/weapons.h"

namespace {

// One call of the HUD's drawing.
struct Drawn {
  enum Kind { Text, TextClipped, TextInClip, Line, ScanLine, RasterLine, Rect, Point } kind;
  int32_t x, y, x2, y2;  // a text's position; a line from (x, y) to (x2, y2)
  std::string text;
  int32_t font;
};
std::vector<Drawn> gDrawn;

void RecText(Viewport*, int32_t x, int32_t y, const char* t, int32_t, int32_t font) {
  gDrawn.push_back({Drawn::Text, x, y, 0, 0, t, font});
}
void RecTextClipped(Viewport*, int32_t x, int32_t y, const char* t, int32_t, int32_t font) {
  gDrawn.push_back({Drawn::TextClipped, x, y, 0, 0, t, font});
}
void RecTextInClip(Viewport*, int32_t x, int32_t y, const char* t, int32_t, int32_t font) {
  gDrawn.push_back({Drawn::TextInClip, x, y, 0, 0, t, font});
}
template <Drawn::Kind K>
void RecLine(Viewport*, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t) {
  gDrawn.push_back({K, x1, y1, x2, y2, "", 0});
}
void RecPoint(Viewport*, int32_t x, int32_t y, int32_t size, int32_t) {
  gDrawn.push_back({Drawn::Point, x, y, size, 0, "", 0});
}
const HudPainter kRecorder{RecText,
                           RecTextClipped,
                           RecTextInClip,
                           RecLine<Drawn::Line>,
                           RecLine<Drawn::ScanLine>,
                           RecLine<Drawn::RasterLine>,
                           RecLine<Drawn::Rect>,
                           RecPoint};

// The texts drawn with this content, in drawing order.
std::vector<Drawn> TextsNamed(const std::string& text) {
  std::vector<Drawn> out;
  for (const Drawn& d : gDrawn)
    if (d.kind <= Drawn::TextInClip && d.text == text) out.push_back(d);
  return out;
}
bool HasText(const std::string& text) { return !TextsNamed(text).empty(); }
int Count(Drawn::Kind kind) {
  return int(std::count_if(gDrawn.begin(), gDrawn.end(), [&](const Drawn& d) { return d.kind == kind; }));
}

constexpr uint16_t Degrees(double d) { return uint16_t(int32_t(d * 65536.0 / 360.0)); }

// A 3D device that takes the overlay uploads and does nothing with them, so that a frame's
// queue can be emptied.
const Device3DOps kNoDevice{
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

class HudTest : public fixtures::GameArchiveTest {
 protected:
  void SetUp() override {
    fixtures::GameArchiveTest::SetUp();
    ASSERT_TRUE(LoadTrigTables(1));
    record_ = std::make_unique<FlightRecord>();
    gFlightRecord = record_.get();
    ASSERT_EQ(LoadViewportFonts(), 1);
    UseDisplay(2);

    player_ = std::make_unique<AircraftState>();
    unit_ = UnitRecord{};
    unit_.flags = kUnitFriendly;
    model_ = Model{};
    model_.unit = &unit_;
    unit_.object = &model_;
    player_->unit = &unit_;
    player_->mainModel = &model_;
    player_->nav.steerByWaypoint = 1;
    player_->nav.coupledDistance = kNoCoupledStationDistance;
    gPlayerAircraft = player_.get();

    gHudColour = 254;
    MakeHud();
    gCockpitViewState = 0;
    gCockpitFirstFrame = 0;
    gSimStep = 0;
    ResetGunSight();
    gHudPainter = kRecorder;
    gDrawn.clear();
    SetDevice3DOverride(&kNoDevice);
    FlushOverlay();
  }
  void TearDown() override {
    SetDevice3DOverride(nullptr);
    gHudPainter = ViewportHudPainter();
    FreeHud(gCockpit.hud);
    gCockpit = CockpitInstruments{};
    gPlayerAircraft = nullptr;
    gUnitTable = nullptr;
    FreeBlock(gCameraSlots[0].view);
    gCameraSlots[0] = CameraSlot{};
    gMainViewport = nullptr;
    frame_.reset();
    FreeViewportFonts();
    gFlightSettings = nullptr;
    gFlightRecord = nullptr;
    gSimStep = 0;
    fixtures::GameArchiveTest::TearDown();
  }


 public:
  // The display of a size (0 640 x 480, 1 800 x 600, 2 1024 x 768) and its viewport and camera.
  void UseDisplay(int32_t size) {
    settings_ = FlightSettings{};
    LayoutCockpitDisplays(&settings_, size);
    gFlightSettings = &settings_;
    const int32_t w = settings_.displayWidth, h = settings_.displayHeight;
    if (gCameraSlots[0].view != nullptr) FreeBlock(gCameraSlots[0].view);
    gCameraSlots[0] = CameraSlot{};
    if (gCockpit.hud != nullptr) FreeHud(gCockpit.hud), gCockpit.hud = nullptr;
    gMainViewport = nullptr;
    frame_.reset();  // the frame being replaced gives its globals back first
    frame_ = std::make_unique<fixtures::RasterFrame>(w, h);
    gMainViewport = frame_->NewViewport(w, h);
    ASSERT_NE(gMainViewport, nullptr);
    SetViewportCentre(gMainViewport, 0, settings_.panelHeight);
    SetViewportClearLines(gMainViewport, h);
    gCameraSlots[0].view = CreateView3D(w, 4);
    AttachViewportToCamera(0, gMainViewport);
    SetViewFieldOfView(gCameraSlots[0].view, 10920);
  }
  void MakeHud() {
    if (gCockpit.hud != nullptr) FreeHud(gCockpit.hud);
    gCockpit.hud = CreateHud();
    ASSERT_NE(gCockpit.hud, nullptr);
    hud_ = gCockpit.hud;
  }
  // The aircraft in the air, the camera at its eye looking along its path.
  void Fly(int32_t heightFeet, int32_t speed, double headingDeg, double pitchDeg = 0,
           double rollDeg = 0) {
    AircraftState& p = *player_;
    p.aircraftFlags = kAircraftAirborne;
    p.position = Vector3{0, heightFeet * 120, 0};
    p.heightAboveGround = p.position.y;
    p.speed = speed;
    p.angles = Angles3{Degrees(rollDeg), Degrees(pitchDeg), Degrees(headingDeg)};
    InverseRotateVectorScaled(&p.velocity, Vector3{0, 0, speed}, Angles3{0, p.angles.pitch, p.angles.heading});
    p.fineVelocity = Vector3{p.velocity.x * 256, p.velocity.y * 256, p.velocity.z * 256};
    model_.position = p.position;
    SetViewPosition(gCameraSlots[0].view, p.position);
    SetViewAngles(gCameraSlots[0].view, p.angles);
  }
  void Draw() {
    gDrawn.clear();
    DrawHud();
  }

 protected:
  FlightSettings settings_{};
  std::unique_ptr<FlightRecord> record_;
  std::unique_ptr<fixtures::RasterFrame> frame_;
  std::unique_ptr<AircraftState> player_;
  UnitRecord unit_{};
  Model model_{};
  HudObject* hud_ = nullptr;
};

TEST_F(HudTest, HeadingTapeShowsTheTensAroundTheCaret) {
  struct Case {
    double heading;
    const char* at;    // the label under the caret's side
    const char* next;
    int32_t x0;        // the tape's offset
  };
  // x0 = ((heading >> 1) mod 910) x -34 / 455: 0 at each ten, -34 half way.
  const Case cases[] = {{0, "000", "010", 0},   {5, "000", "010", -34},
                        {90, "090", "100", 0},  {355, "350", "000", -34},
                        {359.9, "350", "000", -67}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    Fly(5500, 3000, c.heading);
    Draw();
    const auto at = TextsNamed(c.at), next = TextsNamed(c.next);
    ASSERT_EQ(at.size(), 1u);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(at[0].y, 75);
    EXPECT_EQ(at[0].x, c.x0 - hud_->smallAdvance3Half);
    EXPECT_EQ(next[0].x, c.x0 + 67 - hud_->smallAdvance3Half);
    EXPECT_EQ(at[0].font, 1);
    const auto caret = TextsNamed("^");
    ASSERT_EQ(caret.size(), 1u);
    EXPECT_EQ(caret[0].x, 0);
    EXPECT_EQ(TextsNamed("'").size(), 2u);
  }
}

TEST_F(HudTest, SpeedAndAltitudeTexts) {
  struct Case {
    int32_t feet, speed, radarFeet;
    bool radarAltitude;
    std::vector<std::pair<const char*, int32_t>> texts;  // text and font
  };
  const Case cases[] = {
      // 4000 x 25 / (12,345 x 120 / 18,000 + 256) = 295; thousands large, hundreds small.
      {12345, 4000, 0, false, {{" 295", 2}, {"12", 2}, {"345", 1}}},
      {999, 4000, 0, false, {{" 381", 2}, {"  999", 2}}},
      {5000, 2560, 300, true, {{" 221", 2}, {"  300", 2}, {"R", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feet);
    Fly(c.feet, c.speed, 45);
    player_->heightAboveGround = c.radarFeet * 120;
    hud_->radarAltitude = c.radarAltitude;
    Draw();
    for (const auto& [text, font] : c.texts) {
      const auto t = TextsNamed(text);
      ASSERT_EQ(t.size(), 1u) << text;
      EXPECT_EQ(t[0].font, font) << text;
    }
  }
  EXPECT_EQ(TextsNamed("  300")[0].x, 66 - 2);
  EXPECT_EQ(TextsNamed("R")[0].x, hud_->altitudeBox.right + 1);
}

TEST_F(HudTest, GearAngleOfAttackAndNoseWheelSteering) {
  struct Case {
    bool airborne, gear;
    int32_t aoa, speed;
    bool waterline, aoaText, mach;
    const char* noseWheel;
  };
  const Case cases[] = {
      {true, false, 700, 3000, false, true, true, nullptr},
      {true, true, 1473, 1500, true, false, false, nullptr},  // on the approach angle
      {true, true, 2000, 1500, true, true, false, nullptr},
      {false, true, 0, 100, true, true, false, "NWS HI"},
      {false, true, 0, 500, true, true, false, "NWS"},
      {false, true, 0, 1100, true, true, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.airborne << c.gear << " aoa " << c.aoa << " v " << c.speed);
    Fly(1000, c.speed, 0);
    player_->aircraftFlags = uint16_t((c.airborne ? kAircraftAirborne : 0) | (c.gear ? kAircraftGearDown : 0));
    player_->angleOfAttack = c.aoa;
    Draw();
    EXPECT_EQ(HasText("w"), c.waterline);
    bool aoaText = false, mach = false;
    for (const Drawn& d : gDrawn) {
      aoaText |= d.text.rfind("a ", 0) == 0;
      mach |= d.text.rfind("M ", 0) == 0;
    }
    EXPECT_EQ(aoaText, c.aoaText);
    EXPECT_EQ(mach, c.mach);
    EXPECT_EQ(HasText("NWS HI"), c.noseWheel != nullptr && std::string(c.noseWheel) == "NWS HI");
    EXPECT_EQ(HasText("NWS"), c.noseWheel != nullptr && std::string(c.noseWheel) == "NWS");
  }
  Fly(1000, 3000, 0);
  player_->angleOfAttack = 1001;  // 5.5 degrees
  player_->lift = 2464 * 3;
  Draw();
  EXPECT_TRUE(HasText("a  5.5"));
  EXPECT_TRUE(HasText("G  3.0"));
  EXPECT_TRUE(HasText("M  0.4"));
}

// The rungs of the ladder: the labels drawn and how many lines each kind of rung takes.
TEST_F(HudTest, PitchLadderRungsByPitch) {
  struct Case {
    double pitch;
    std::vector<const char*> labels;  // both ends of each labelled rung
    int32_t lines;
  };
  // Solid rungs: 2 halves and 2 ticks; the horizon: 2 lengthened halves and 2 ticks; dashed
  // rungs: 4 dashes and 2 ticks. In level flight the horizon's ends reach the speed and altitude
  // boxes: its halves stop short of them and its end ticks, which would stand on them, are left
  // out.
  const Case cases[] = {
      {0, {"5", "  5", "5", "  5"}, 4 + 2 + 6},
      {10, {"15", " 15", "10", " 10", "5", "  5"}, 12},
      {-10, {"5", "  5", "10", " 10", "15", " 15"}, 18},
      // Near the vertical the top rung would lie on the heading tape: it is cut below it.
      {88, {"90", " 90", "85", " 85"}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    Fly(5000, 3000, 0, c.pitch);
    Draw();
    std::vector<std::string> labels;
    for (const Drawn& d : gDrawn)
      if (d.kind == Drawn::TextInClip) labels.push_back(d.text);
    EXPECT_EQ(labels, std::vector<std::string>(c.labels.begin(), c.labels.end()));
    EXPECT_EQ(Count(Drawn::ScanLine), c.lines);
  }
  // The horizon, lengthened outwards to twice its halves' span: clear of everything 2.5 degrees
  // nose-up (34 pixels below the marker); in level flight it lies across the speed and altitude
  // boxes and stops a pixel short of each.
  struct Horizon {
    double pitch;
    int32_t y, left, right;
  };
  const Horizon horizons[] = {{2.5, -33, -48 - 32, 48 + 32},
                              {0, 0, hud_->speedBox.right + 2, hud_->altitudeBox.left - 2}};
  for (const Horizon& c : horizons) {
    SCOPED_TRACE(c.pitch);
    Fly(5000, 3000, 0, c.pitch);
    Draw();
    int32_t left = 0, right = 0;
    for (const Drawn& d : gDrawn) {
      if (d.kind != Drawn::ScanLine || d.y != c.y || d.y2 != c.y) continue;
      left = std::min({left, d.x, d.x2});
      right = std::max({right, d.x, d.x2});
    }
    EXPECT_EQ(right, c.right);
    EXPECT_EQ(left, c.left);
  }
}

TEST_F(HudTest, BankedLadderTurnsAboutTheMarker) {
  Fly(5000, 3000, 0, 0, 90);
  Draw();
  // Banked 90 degrees the rungs stand upright: every horizon line is vertical.
  int vertical = 0, horizontal = 0;
  for (const Drawn& d : gDrawn) {
    if (d.kind != Drawn::ScanLine) continue;
    vertical += d.x == d.x2;
    horizontal += d.y == d.y2;
  }
  EXPECT_GT(vertical, 6);
  EXPECT_LT(horizontal, vertical);
}

TEST_F(HudTest, FlightPathMarkerFollowsTheVelocityAndBlinksAtItsLimits) {
  // Flying level with the nose 5 degrees up, the marker sits below the boresight.
  Fly(5000, 3000, 0);
  SetViewAngles(gCameraSlots[0].view, Angles3{0, Degrees(5), 0});
  Draw();
  auto v = TextsNamed("v");
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].x, 0);
  EXPECT_LT(v[0].y, -40);
  EXPECT_GT(v[0].y, -90);
  // 40 degrees of sideslip pins it to the side limit: drawn only while bit 2 of the step is set.
  SetViewAngles(gCameraSlots[0].view, Angles3{0, 0, Degrees(-40)});
  for (uint32_t step : {3u, 4u}) {
    gSimStep = step;
    Draw();
    v = TextsNamed("v");
    ASSERT_EQ(v.size(), step & 4 ? 1u : 0u) << step;
    if (!v.empty()) {
      EXPECT_EQ(v[0].x, 90);
    }
  }
}

TEST_F(HudTest, NavigationTexts) {
  Model cils{}, ils{};
  std::memcpy(cils.name, "CILS", 5);
  std::memcpy(ils.name, "ILS00", 6);
  struct Case {
    int32_t coupling, mode;
    Model* station;
    const char* text;
  };
  const Case cases[] = {{0, 0, nullptr, nullptr},     {0, 6, nullptr, "CPL HDG"},
                        {1, 0, nullptr, "TILT"},      {1, 6, &cils, "CPL P/R"},
                        {1, 3, &cils, "ACL RDY"},     {1, 3, &ils, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.coupling << " " << c.mode);
    Fly(2000, 2000, 0);
    player_->nav.approachCoupling = c.coupling;
    player_->nav.engagedMode = c.mode;
    player_->nav.coupledStation = c.station;
    Draw();
    for (const char* t : {"CPL HDG", "TILT", "CPL P/R", "ACL RDY"}) {
      EXPECT_EQ(HasText(t), c.text != nullptr && std::string(c.text) == t) << t;
    }
  }
  // Steering range: the waypoint's, the station's, or the designated point's.
  Fly(2000, 2000, 0);
  player_->nav.approachCoupling = 0;
  player_->nav.coupledStation = nullptr;
  player_->nav.selectedWaypoint = 3;
  player_->nav.waypointDistance = 72913 * 125;
  Draw();
  EXPECT_TRUE(HasText("12.5 W3"));
  player_->nav.steerByWaypoint = 0;
  player_->nav.stationDistance = 72913 * 1200;  // beyond 99.9 miles
  std::memcpy(player_->nav.identifier, "BRP", 4);
  Draw();
  EXPECT_TRUE(HasText("99.9 BRP"));
  player_->stateFlags |= kAircraftTargetDesignated;
  player_->targetRange = 72913 * 7;
  Draw();
  EXPECT_TRUE(HasText(" 0.7 TGT"));
  player_->rack.weaponMode = kWeaponModeGun;
  player_->stateFlags = 0;
  Draw();
  EXPECT_FALSE(HasText("99.9 BRP")) << "no steering range with a weapon selected";
}

// The radar's message: the acquisition pattern it searches with, at its place under the mode
// lines; nothing without a pattern, in the ground mode or with the radar off.
TEST_F(HudTest, TheRadarsAcquisitionPatternIsItsMessage) {
  struct Case {
    int32_t mode, acquisition;
    const char* text;
  };
  const Case cases[] = {{kRadarAir, 0, nullptr}, {kRadarAir, 1, "AACQ"}, {kRadarAir, 2, "WACQ"},
                        {kRadarAir, 3, "VACQ"},  {kRadarAir, 4, "GACQ"}, {kRadarAir, 5, "BST"},
                        {kRadarGround, 0, nullptr}, {kRadarOff, 0, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.acquisition);
    Fly(8000, 2500, 0);
    InitRadar(&player_->radar);
    SetRadarMasterMode(&player_->radar, c.mode);
    if (c.acquisition != 0) SetRadarAcquisition(&player_->radar, c.acquisition);
    Draw();
    int32_t atMessage = 0;
    for (const Drawn& d : gDrawn) {
      if (d.kind != Drawn::Text || d.x != hud_->radarMessage.x || d.y != hud_->radarMessage.y) continue;
      ++atMessage;
      EXPECT_EQ(d.text, c.text != nullptr ? c.text : "");
    }
    EXPECT_EQ(atMessage, c.text != nullptr ? 1 : 0);
  }
}

TEST_F(HudTest, ColourStepsAndSwitchingOff) {
  const int32_t order[] = {254, 253, 252, 251, 250, 245, 244, 243, 242, 254};
  hud_->colour = 254;
  for (int i = 1; i < 10; ++i) {
    ControlHud(3);
    EXPECT_EQ(hud_->colour, order[i]);
    EXPECT_EQ(gHudColour, order[i]);
  }
  ControlHud(2);
  EXPECT_EQ(hud_->colour, -254);
  EXPECT_EQ(gHudColour, 254) << "switching off keeps the pilot's colour";
  Fly(5000, 3000, 0);
  Draw();
  EXPECT_TRUE(gDrawn.empty()) << "a switched-off HUD draws nothing";
  ControlHud(9);  // any other action steps the colour: a switched-off HUD comes back at 254
  EXPECT_EQ(hud_->colour, 254);
  ControlHud(1);
  ControlHud(4);
  EXPECT_EQ(hud_->radarAltitude, 1);
  EXPECT_EQ(hud_->declutter, 1);
  // A replay steps what it shows, not the colour kept in the settings.
  settings_.runMode = 1;
  ControlHud(3);
  EXPECT_EQ(hud_->colour, 253);
  EXPECT_EQ(gHudColour, 254);
}

TEST_F(HudTest, DestroyedHudDrawsNothingButKeepsItsBoxQueued) {
  Fly(5000, 3000, 0);
  player_->damage = 0x40000;
  const int32_t before = GetOverlayRectCount();
  Draw();
  EXPECT_TRUE(gDrawn.empty());
  ASSERT_EQ(GetOverlayRectCount(), before + 1);
  EXPECT_EQ(GetOverlayRects()[before].kind, 2u);
}

// --- Weapon cues --------------------------------------------------------------------------

class HudCueTest : public HudTest {
 protected:
  void Select(int16_t mode, int16_t groundStore = 0, uint8_t selection = 0) {
    player_->rack.weaponMode = mode;
    player_->rack.groundStoreIndex = groundStore;
    player_->rack.selectionFlags = selection;
  }
  void Lock() {
    target_ = Model{};
    target_.position = Vector3{0, player_->position.y, 1200000};
    player_->radar.lockedTarget = &target_;
    player_->radar.closure = 1010;
    player_->radar.targetRange = 72913 * 35;
  }
  Model target_{};
};

TEST_F(HudCueTest, EachWeaponModeShowsItsTexts) {
  struct Case {
    const char* what;
    int16_t mode, store;
    uint8_t selection, storeFlags;
    int32_t ammunition, count;
    bool lock;
    std::vector<const char*> texts;
    std::vector<const char*> absent;
  };
  const Case cases[] = {
      {"heat", kWeaponModeHeat, 0, 1, 0, 0, 2, false, {"9M 2", "s"}, {"l", "    0 c"}},
      {"heat locked", kWeaponModeHeat, 0, 1, 0, 0, 1, true,
       {"9M 1", "l", "n", "s", "  100 c", " 3.5 RNG"}, {}},
      {"radar", kWeaponModeRadar, 0, 1, 0, 0, 4, false, {"120 4"}, {"s", "l"}},
      {"gun air", kWeaponModeGun, 0, 1, 0, 578, 0, false, {"GUN", "578", "s"}, {"CCIP"}},
      {"gun strafe", kWeaponModeGun, 0, 0, 0, 578, 0, false, {"CCIP", "GUN 578", "r"}, {"SHOOT"}},
      {"gun empty", kWeaponModeGun, 0, 0, 0, 0, 0, false, {"GUN XXX"}, {}},
      {"bombs", kWeaponModeBombs, 7, 2, 0, 0, 0, false, {"CCIP"}, {"LST"}},
      {"laser bombs", kWeaponModeLaserGuided, 8, 2, kStoreFixedPoint, 0, 0, false,
       {"LST", "AUTO", "-- REL"}, {}},
      {"flir", kWeaponModeTvGuided, kStoreSensorPodIndex, 2, 0, 0, 0, false, {"FLIR"}, {"C"}},
      {"flir locked", kWeaponModeTvGuided, kStoreSensorPodIndex, 2, 0, 0, 0, true, {"FLIR", "C"}, {}},
      {"maverick", kWeaponModeTvGuided, kStoreTvMissile, 2, 0, 0, 0, false, {"MAV"}, {"WE"}},
      {"walleye", kWeaponModeTvGuided, kStoreTvGlideBomb, 2, 0, 0, 0, false, {"WE", "r"}, {}},
      {"harm", kWeaponModeAntiRadiation, kStoreAntiRadiation, 2, 0, 0, 0, false, {"HARM"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fly(5000, 0, 0);
    Select(c.mode, c.store, c.selection);
    player_->rack.ammunition = c.ammunition;
    player_->rack.selectedCount = int16_t(c.count);
    player_->rack.selectedType = nullptr;
    for (const StoreType& type : gStoreTypes)
      if (c.storeFlags != 0 && (type.flags & c.storeFlags) == c.storeFlags) player_->rack.selectedType = &type;
    player_->radar.lockedTarget = nullptr;
    if (c.lock) Lock();
    gSimStep = 8;  // blinking items show
    Draw();
    for (const char* t : c.texts) EXPECT_TRUE(HasText(t)) << t;
    for (const char* t : c.absent) EXPECT_FALSE(HasText(t)) << t;
    // The flight symbols give way to the cues: no vertical speed while a weapon is selected.
    EXPECT_FALSE(HasText("     0"));
  }
}

TEST_F(HudCueTest, MissileLabelIsCrossedOutOnTheGround) {
  Fly(0, 0, 0);
  Select(kWeaponModeHeat, 0, 1);
  player_->rack.selectedCount = 2;
  player_->aircraftFlags = 0;
  Draw();
  const Drawn label = TextsNamed("9M 2").at(0);
  std::vector<Drawn> cross;
  for (const Drawn& d : gDrawn)
    if (d.kind == Drawn::RasterLine && (d.x == label.x || d.x2 == label.x)) cross.push_back(d);
  ASSERT_EQ(cross.size(), 2u);
  EXPECT_EQ(cross[0].x2 - cross[0].x, 4 * hud_->largeAdvance);
  EXPECT_EQ(std::abs(cross[0].y2 - cross[0].y), hud_->largeAscent);
  player_->aircraftFlags = kAircraftAirborne;
  Draw();
  int crossing = 0;
  for (const Drawn& d : gDrawn) crossing += d.kind == Drawn::RasterLine && d.x == label.x;
  EXPECT_EQ(crossing, 0);
}

// The launch-zone tick of the radar missile goes round the reticle with the target's range:
// 72 degrees at the minimum range, 180 at the maximum, none beyond twice the maximum.
TEST_F(HudCueTest, LaunchZoneTickFollowsTheRange) {
  struct Case {
    int32_t range;
    double degrees;  // negative: no tick
  };
  const Case cases[] = {{360000, 72}, {10800000, 180}, {21600000, 291.6}, {21700000, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    Fly(5000, 3000, 0);
    Select(kWeaponModeRadar, 0, 1);
    Lock();
    player_->targetRange = c.range;
    gSimStep = 0;  // no blinking: the break X and the shoot cue stay away
    Draw();
    std::vector<Drawn> ticks;
    for (const Drawn& d : gDrawn)
      if (d.kind == Drawn::RasterLine) ticks.push_back(d);
    if (c.degrees < 0) {
      EXPECT_TRUE(ticks.empty());
      continue;
    }
    ASSERT_EQ(ticks.size(), 3u);
    const double angle = std::atan2(double(ticks[0].x), double(ticks[0].y)) * 180 / std::numbers::pi;
    EXPECT_NEAR(angle < 0 ? angle + 360 : angle, c.degrees, 1.5);
  }
}

// The gun sight's rounds fall as the real rounds do: the pipper of a level stream sits below the
// boresight, lower for a farther target, and the same whether every step is drawn or every
// second one.
TEST_F(HudCueTest, GunSightPredictsFallingRoundsWhateverTheDrawRate) {
  auto pipperAfter = [&](int32_t range, uint32_t drawEvery) {
    ResetGunSight();
    Fly(5000, 3000, 0);
    Select(kWeaponModeGun, 0, 1);
    player_->rack.ammunition = 578;
    player_->targetRange = range;
    for (uint32_t step = 1; step <= 40; ++step) {
      gSimStep = step;
      // The aircraft flies on at its velocity; the camera rides with it.
      player_->position.z += player_->velocity.z;
      SetViewPosition(gCameraSlots[0].view, player_->position);
      if (step % drawEvery == 0) Draw();
    }
    return hud_->pipper;
  };
  const HudPoint nearer = pipperAfter(20488 * 16, 1), farther = pipperAfter(20488 * 31, 1);
  EXPECT_EQ(nearer.x, 0);
  EXPECT_LT(nearer.y, 0);
  EXPECT_LT(farther.y, nearer.y);
  const HudPoint everySecond = pipperAfter(20488 * 31, 2);
  EXPECT_EQ(everySecond.x, farther.x);
  EXPECT_EQ(everySecond.y, farther.y);
}

TEST_F(HudCueTest, GroundCueRisesAsTheGroundNears) {
  struct Case {
    int32_t heightFeet, descent;
    bool chevrons, breakX;
  };
  // 86 pixels per 2,000 feet of the height 80 steps ahead: past the marker at 1,000 feet
  // descending 2,000 units a step; nothing when more than 2,000 feet would be left.
  const Case cases[] = {{1000, 2000, true, true}, {1000, 0, true, false}, {3000, 0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heightFeet);
    Fly(c.heightFeet, 3000, 0);
    player_->velocity.y = -c.descent;
    Select(kWeaponModeAntiRadiation, kStoreAntiRadiation, 2);
    gSimStep = 8;
    Draw();
    // The ladder (its horizon's end ticks left out at the boxes), the chevrons.
    EXPECT_EQ(Count(Drawn::ScanLine), c.chevrons ? 12 + 4 : 12);
    EXPECT_EQ(Count(Drawn::RasterLine), c.breakX ? 2 : 0);
  }
}

// --- Threats --------------------------------------------------------------------------------

class ThreatTest : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    table_ = std::make_unique<UnitTable>();
    gUnitTable = table_.get();
    Fly(5000, 3000, 0);
  }
  // An enemy with its radar on at (x, z) from the player.
  void Enemy(int index, int32_t x, int32_t z, uint16_t flags = 0) {
    UnitRecord& u = table_->units[index];
    u = UnitRecord{};
    u.flags = uint16_t(kUnitEnemy | kUnitRadarEmitting | flags);
    models_[index] = Model{};
    models_[index].position = Vector3{x, player_->position.y, z};
    models_[index].unit = &u;
    u.object = &models_[index];
  }
  std::unique_ptr<UnitTable> table_;
  Model models_[kUnitTableRecords];
};

TEST_F(ThreatTest, ListsEmittersInRangeByKindAndLeavesTheirFlags) {
  Enemy(10, 0, 1000000);                                   // ahead, within 20 miles
  Enemy(11, 16000000, 0);                                  // right, beyond 20 miles
  Enemy(12, 0, -2000000, kUnitTracksPlayer);               // behind, tracking
  Enemy(13, 0, 30000000);                                  // beyond 30 miles
  Enemy(14, -1000000, 0, kUnitMissileAtPlayer);            // left, missile in flight
  table_->units[15] = UnitRecord{};                        // a friend is no threat
  ThreatEntry e[kMaxThreats];
  const int32_t n = BuildThreatList(e, 120, 50, 75, 100);
  ASSERT_EQ(n, 4);
  // The walk runs from the top of the table down.
  EXPECT_EQ(e[0].kind, 'C');
  EXPECT_EQ(e[0].lineX, -50);
  EXPECT_EQ(e[1].kind, 'C');
  EXPECT_EQ(e[1].lineY, -50);
  EXPECT_EQ(e[2].kind, 'N');
  EXPECT_EQ(e[2].textX, 120);
  EXPECT_EQ(e[2].lineX, 100);
  EXPECT_EQ(e[3].kind, 'L');
  EXPECT_EQ(e[3].textY, 120);
  EXPECT_EQ(e[3].lineY, 75);
  EXPECT_EQ(table_->units[12].flags & kUnitTracksPlayer, kUnitTracksPlayer) << "flags are only read";
  EXPECT_EQ(table_->units[14].flags & kUnitMissileAtPlayer, kUnitMissileAtPlayer);
}

TEST_F(ThreatTest, AThirteenthThreatIsNotListed) {
  for (int i = 0; i < 13; ++i) Enemy(20 + i, 100000 * (i + 1), 0);
  ThreatEntry e[kMaxThreats];
  EXPECT_EQ(BuildThreatList(e, 120, 50, 75, 100), kMaxThreats);
}

TEST_F(ThreatTest, TheHudShowsThemUnlessTheWarningReceiverIsDestroyed) {
  Enemy(10, 0, 1000000);
  Draw();
  EXPECT_EQ(Count(Drawn::Line), 1);
  EXPECT_EQ(Count(Drawn::TextClipped), 1);
  player_->damage = 0x100000;
  Draw();
  EXPECT_EQ(Count(Drawn::Line), 0);
}

// The elements that keep their places (the heading tape's labels and marks, the speed and
// altitude boxes and their texts, angle of attack, Mach, g, the steering range) stay whole at
// every display size, in level flight, climbs, dives and turns, with threats ahead and to the
// sides: no line of the ladder, the threats or the bank scale runs into one, and no ladder label
// or threat symbol covers one.
TEST_F(ThreatTest, WhatMovesKeepsClearOfWhatKeepsItsPlaceAtEverySize) {
  struct Attitude {
    double pitch, roll;
  };
  const Attitude attitudes[] = {{0, 0}, {2, 0}, {7, -20}, {-4, 45}, {15, 60}, {-10, -35}};
  for (int32_t size : {0, 1, 2}) {
    UseDisplay(size);
    MakeHud();
    for (const Attitude& a : attitudes) {
      SCOPED_TRACE(testing::Message() << "size " << size << " pitch " << a.pitch << " roll " << a.roll);
      Fly(17403, 3300, 10, a.pitch, a.roll);
      player_->nav.selectedWaypoint = 1;
      player_->nav.waypointDistance = 72913 * 3553;
      player_->nav.waypointBearing = Degrees(12);
      Enemy(10, 200000, 1000000);                      // ahead, a little right
      Enemy(11, -300000, 1000000, kUnitTracksPlayer);  // ahead, left
      Enemy(12, 900000, 400000);                       // right
      Draw();
      std::vector<HudBox> fixed = {hud_->speedBox, hud_->altitudeBox};
      for (const Drawn& d : gDrawn) {
        if (d.kind != Drawn::Text || d.text == "v" || d.text == "w") continue;
        int32_t l, t, r, b;
        if (GetViewportInkBox(d.font, d.x, d.y, d.text.c_str(), &l, &t, &r, &b)) {
          fixed.push_back(HudBox{int16_t(l), int16_t(t), int16_t(r), int16_t(b)});
        }
      }
      auto within = [&](int32_t x, int32_t y) -> const HudBox* {
        for (const HudBox& f : fixed)
          if (x >= f.left && x <= f.right && y >= f.bottom && y <= f.top) return &f;
        return nullptr;
      };
      for (const Drawn& d : gDrawn) {
        if (d.kind == Drawn::Line || d.kind == Drawn::ScanLine || d.kind == Drawn::RasterLine) {
          const int32_t n = std::max({std::abs(d.x2 - d.x), std::abs(d.y2 - d.y), 1});
          for (int32_t k = 0; k <= n; ++k) {
            const int32_t x = int32_t(std::lround(d.x + double(d.x2 - d.x) * k / n));
            const int32_t y = int32_t(std::lround(d.y + double(d.y2 - d.y) * k / n));
            const HudBox* f = within(x, y);
            EXPECT_EQ(f, nullptr) << "a line from " << d.x << "," << d.y << " to " << d.x2 << ","
                                  << d.y2 << " runs into " << (f ? f->left : 0) << ","
                                  << (f ? f->top : 0) << " " << (f ? f->right : 0) << ","
                                  << (f ? f->bottom : 0);
            if (f != nullptr) break;
          }
        } else if (d.kind == Drawn::TextClipped || d.kind == Drawn::TextInClip) {
          int32_t l, t, r, b;
          if (!GetViewportInkBox(d.font, d.x, d.y, d.text.c_str(), &l, &t, &r, &b)) continue;
          for (const HudBox& f : fixed) {
            EXPECT_FALSE(l <= f.right && r >= f.left && t >= f.bottom && b <= f.top)
                << "\"" << d.text << "\" at " << d.x << "," << d.y;
          }
        }
      }
    }
  }
}

// --- Golden pictures --------------------------------------------------------------------------

// The HUD box of a frame drawn through the real viewport over black, at three flight states.
TEST_F(HudTest, GoldenFramesOfThreeFlightStates) {
  gHudPainter = ViewportHudPainter();
  struct Case {
    const char* name;
    void (*set)(HudTest*, AircraftState*);
  };
  const Case cases[] = {
      {"hud_cruise",
       [](HudTest* t, AircraftState* p) {
         t->Fly(12000, 4200, 45);
         p->nav.selectedWaypoint = 2;
         p->nav.waypointDistance = 72913 * 184;
         p->nav.waypointBearing = Degrees(60);
         p->lift = 2464;
       }},
      {"hud_climbing_turn",
       [](HudTest* t, AircraftState* p) {
         t->Fly(7400, 3300, 300, 15, -30);
         p->velocity.y = 850;
         p->lift = 2464 * 2 + 400;
         p->angleOfAttack = 1500;
         p->nav.selectedWaypoint = 4;
         p->nav.waypointDistance = 72913 * 62;
         p->nav.waypointBearing = Degrees(270);
       }},
      {"hud_approach",
       [](HudTest* t, AircraftState* p) {
         t->Fly(900, 1500, 180, -3);
         p->aircraftFlags |= kAircraftGearDown;
         p->heightAboveGround = 780 * 120;
         p->angleOfAttack = 1473;
         p->velocity.y = -90;
         p->nav.approachCoupling = 1;
         static Model station{};
         std::memcpy(station.name, "ILS00", 6);
         p->nav.coupledStation = &station;
         p->nav.glideDeviation = -900;
         p->nav.localizerDeviation = 1400;
         p->nav.steerByWaypoint = 0;
         p->nav.stationDistance = 72913 * 41;
         std::memcpy(p->nav.identifier, "TRS", 4);
         p->nav.stationBearing = Degrees(182);
       }},
  };
  for (int32_t size : {2, 0})
  for (const Case& c : cases) {
    const std::string name = std::string(c.name) + (size == 0 ? "_640" : "");
    SCOPED_TRACE(name);
    UseDisplay(size);
    MakeHud();
    *player_ = AircraftState{};
    player_->unit = &unit_;
    player_->mainModel = &model_;
    player_->nav.steerByWaypoint = 1;
    c.set(this, player_.get());
    if (c.name == std::string("hud_approach")) hud_->radarAltitude = 1;
    frame_->Fill(0);
    SetViewportClearLines(gMainViewport, 0);
    SetViewportClearLines(gMainViewport, settings_.displayHeight);
    SetViewportBackground(gMainViewport, 0);
    gSimStep = 12;
    DrawHud();
    FlushViewport(gMainViewport);
    hud_->radarAltitude = 0;
    const HudBox& b = hud_->screenBox;
    fixtures::IndexedPicture picture;
    picture.width = b.right - b.left;
    picture.height = b.bottom - b.top;
    for (int y = b.top; y < b.bottom; ++y)
      for (int x = b.left; x < b.right; ++x) picture.pixels.push_back(frame_->at(x, y));
    for (int i = 0; i < 256; ++i) picture.palette.push_back(gColourSlots[i].colour);
    fixtures::ExpectMatchesGoldenPng(picture, fixtures::GoldenFolder(__FILE__), name);
  }
}

// At every display size, in climbs, dives and banks, the pitch ladder leaves the heading tape and
// the speed and altitude boxes clear: no rung rises to the tape's base line and no label touches
// the tape band or a box.
TEST_F(HudTest, TheLadderKeepsClearOfTheTapeAndTheBoxesAtEverySize) {
  for (int32_t size : {0, 1, 2}) {
    UseDisplay(size);
    MakeHud();
    const HudObject& h = *hud_;
    const int32_t ascent = GetViewportFontAscent(h.smallFont);
    const int32_t advance = h.smallAdvance3 / 3;
    auto inBox = [](const HudBox& b, int32_t l, int32_t t, int32_t r, int32_t bt) {
      return l <= b.right && r >= b.left && t >= b.bottom && bt <= b.top;
    };
    for (double pitch : {-40.0, -12.0, -3.0, 0.0, 2.0, 7.0, 13.0, 20.0, 33.0, 60.0, 88.0}) {
      for (double roll : {0.0, 25.0, -60.0}) {
        SCOPED_TRACE(testing::Message() << "size " << size << " pitch " << pitch << " roll " << roll);
        Fly(17403, 3300, 10, pitch, roll);
        Draw();
        for (const Drawn& d : gDrawn) {
          if (d.kind == Drawn::ScanLine) {
            EXPECT_LT(std::max(d.y, d.y2), h.tapeBox.bottom) << d.x << "," << d.y << " " << d.x2 << "," << d.y2;
          } else if (d.kind == Drawn::TextInClip) {
            const int32_t right = d.x + int32_t(d.text.size()) * advance, top = d.y + ascent;
            EXPECT_LT(top, h.tapeBox.bottom) << d.text;
            EXPECT_FALSE(inBox(h.speedBox, d.x, top, right, d.y)) << d.text;
            EXPECT_FALSE(inBox(h.altitudeBox, d.x, top, right, d.y)) << d.text;
          }
        }
      }
    }
  }
}

}  // namespace

namespace {

// What a frame's overlay flush uploaded, as rectangles of the 2D buffer.
std::vector<OverlayRect> gUploaded;
const Device3DOps kRecordingDevice{
    [](uint32_t*, const ScreenRect&) {},
    [](int32_t, int32_t) -> intptr_t { return 1; },
    [](intptr_t) {},
    [](uint32_t&, uint32_t&, uint32_t) -> int32_t { return 1; },
    [](uint32_t) {},
    [] {},
    [](intptr_t, const uint8_t*) {
      gUploaded.push_back(OverlayRect{0, 0, 0, int16_t(gDisplayWidth), int16_t(gDisplayHeight)});
    },
    [](intptr_t, const uint8_t*, const OverlayRect& r) { gUploaded.push_back(r); },
    [](int32_t, int32_t, const uint16_t*) {},
    [] {},
    [](const char*, int32_t) -> uint32_t { return 0; },
    [](std::FILE*) {},
    [](int32_t) {},
    [](int32_t) {}};

// In the 3D modes only the uploaded rectangles of the 2D buffer reach the screen: every pixel a
// cockpit frame changes must lie in one of them, or the old picture stays on the screen there
// (digits and ladder rungs left behind where they were). Pairs of frames of the cockpit layer
// in which the symbols move across the whole HUD, drawn for real into the buffer.
TEST_F(HudCueTest, EveryPixelAFrameChangesIsUploaded) {
  gHudPainter = ViewportHudPainter();
  SetDevice3DOverride(&kRecordingDevice);
  SetViewportBackground(gMainViewport, 240);
  hud_->enabled = 1;
  struct State {
    const char* what;
    double pitch, roll;
    int32_t heightFeet;
    int16_t mode, store;
    uint8_t selection;
    bool lock;
  };
  const State states[] = {
      {"level", 0, 0, 5000, 0, 0, 0, false},
      {"steep dive, banked", -40, 35, 9000, 0, 0, 0, false},
      {"steep climb", 45, -20, 3000, 0, 0, 0, false},
      {"dive with the gun, locked", -25, 10, 4000, kWeaponModeGun, 0, 1, true},
      {"bombs in a dive", -35, 0, 2500, kWeaponModeBombs, 7, 2, false},
      {"heat missile locked", 5, 60, 8000, kWeaponModeHeat, 0, 1, true},
      {"dive with the walleye", -30, -15, 6000, kWeaponModeTvGuided, kStoreTvGlideBomb, 2, false},
  };
  auto draw = [&](const State& s, uint32_t step) {
    Fly(s.heightFeet, 3000, 10, s.pitch, s.roll);
    Select(s.mode, s.store, s.selection);
    player_->rack.ammunition = 578;
    player_->rack.selectedCount = 2;
    player_->radar.lockedTarget = nullptr;
    if (s.lock) Lock();
    gSimStep = step;
    gUploaded.clear();
    DrawCockpitOverlay();
  };
  for (const State& a : states) {
    for (const State& b : states) {
      if (&a == &b) continue;
      SCOPED_TRACE(std::string(a.what) + " -> " + b.what);
      draw(a, 8);
      const std::vector<uint8_t> before = frame_->pixels();
      draw(b, 12);
      int outside = 0, firstX = -1, firstY = -1;
      for (int y = 0; y < frame_->height(); ++y) {
        for (int x = 0; x < frame_->width(); ++x) {
          if (frame_->at(x, y) == before[size_t(y) * frame_->width() + x]) continue;
          const bool uploaded = std::any_of(gUploaded.begin(), gUploaded.end(), [&](const OverlayRect& r) {
            return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
          });
          if (!uploaded && outside++ == 0) {
            firstX = x;
            firstY = y;
          }
        }
      }
      EXPECT_EQ(outside, 0) << "first at (" << firstX << ", " << firstY << ")";
    }
  }
}

}  // namespace
