// What a player sees drawn alike in the software mode and in the OpenGL mode, each in a real
// window (under Xvfb with Mesa's software OpenGL in the test run): the head-up display at
// 640 x 480 on the autopilot's turn towards the Merrow railyard, where the heading tape, the
// steering mark, the threats round the yard and the ladder all meet; aircraft seen from below in
// the midday and the late afternoon sun; a tree near the eye in the late afternoon sun; the
// carrier's flight deck with its painted lines over the open sea; and the cockpit at 800 x 600
// with the canopy's frame. Each flight is flown (live
// in the OpenGL mode, or by veska-fly from its script) and replayed in the software mode; the
// simulation's state hash is the same after every step in both. Every view matches its golden
// picture in golden/views/ (VESKA_UPDATE_GOLDEN=1 rewrites them), and each also carries a check
// of its own of what the two modes must share: the underside's shade, the tree's crown, the
// deck's lines, the frame's grey. The frames are written to VESKA_FRAME_DUMP when that is set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/golden_png.h"
#include "flight/cockpit_display.h"
#include "flight/cockpit_model.h"
#include "flight/hud.h"
#include "flight/in_flight_commands.h"
#include "flight_pictures.h"
#include "flight_setup.h"
#include "fly_tool.h"
#include "graphics/camera_rigs.h"
#include "graphics/graphics_core.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/scene_grid.h"
#include "graphics/terrain_query.h"
#include "graphics/view3d.h"
#include "graphics/world_scene.h"
#include "platform/fixed_math.h"
#include "private_display.h"
#include "sim/aircraft_state.h"
#include "sim/flight_record.h"
#include "sim/sim_state_hash.h"
#include "sim/unit_table.h"

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using fixtures::RgbPicture;

struct Rect {
  int left, top, right, bottom;  // pixels of the display, right and bottom excluded
};

// One view: set up at step `at` (by `view`, none: the cockpit the flight starts in) and kept at
// step `shot`, cut to `crop` for its golden picture (kept at half size), or to the HUD's box
// (kept at its own size: its lines are a pixel wide).
struct Shot {
  uint32_t at, shot;
  void (*view)();
  const char* name;
  Rect crop;
  bool hudBox = false;
};

struct Flight {
  const char* what;
  int8_t missionType, mission;
  int32_t screenSize;  // 0 640 x 480, 1 800 x 600
  std::vector<Shot> shots;
  const char* script = nullptr;  // flown by veska-fly from tests/program/scripts, and replayed
};

using program_test::UnitObject;

// A camera below an aircraft and behind it, in the world's frame whatever the aircraft's
// attitude, looking up at it: what a pilot underneath or a gunner sees of it.
Model* gLookedAt = nullptr;
void FromBelowController(CameraSlot* s) {
  if (gLookedAt == nullptr || s->view == nullptr) return;
  const Vector3 at = gLookedAt->position;
  const int32_t heading = gLookedAt->orientation != nullptr ? gLookedAt->orientation->angles.heading : 0;
  constexpr int32_t kBack = 14000, kBelow = 14000;
  const Vector3 from{at.x - ((FixedSin(heading) * kBack) >> 14), at.y - kBelow,
                     at.z - ((FixedCos(heading) * kBack) >> 14)};
  SetViewPosition(s->view, from);
  const int32_t dx = (at.x - from.x) / 16, dz = (at.z - from.z) / 16;
  const int32_t across = IntegerSqrt(dx * dx + dz * dz) * 16;
  SetViewAngles(s->view, Angles3{0, uint16_t(FixedAtan2(at.y - from.y, across)),
                                 uint16_t(FixedAtan2(at.x - from.x, at.z - from.z))});
}
void FromBelow(const char* unit) {
  gLookedAt = UnitObject(unit);
  if (gLookedAt == nullptr) return;
  ChaseView();
  gCameraSlots[0].controller = FromBelowController;
}
void Mig27FromBelow() { FromBelow("MG27-01"); }
void A10FromBelow() { FromBelow("A10A-01"); }

// A conifer of the ground clutter (the 3D cards' card, the software mode's body), seen from 70
// feet on the side the sun lights, 15 feet up. Where the clutter stands depends on which frames
// a machine had time to draw, so the tree is set on the first open ground of a ring round the
// aircraft (the terrain's, the same in every run) and the rest of the clutter is hidden.
void TreeOnItsSunnySide() {
  Model* tree = nullptr;
  for (Model* h : gWorldScene.clutter) {
    if (h == nullptr || h->root == nullptr) continue;
    bool conifer = false;
    VisitModelPolygons(h, [](ModelPolygon* p, void* found) {
      // The card's picture, or the body's crown colour.
      if (p->texture == 44 || p->colour1 == 0xFF23501Eu) *static_cast<bool*>(found) = true;
    }, &conifer);
    if (conifer && tree == nullptr) {
      tree = h;
    } else {
      h->flags |= kModelHidden;
      if (h->firstSubModel != nullptr) h->firstSubModel->flags |= kModelHidden;
    }
  }
  if (tree == nullptr || gPlayerAircraft == nullptr) return;
  constexpr int32_t kRing = 1000 * 120;
  const Vector3 centre = gPlayerAircraft->position;
  bool placed = false;
  for (int32_t turn = 0; turn < 32 && !placed; ++turn) {
    const uint16_t heading = uint16_t(turn * 2048);
    const Vector3 at{int32_t(centre.x + int64_t(kRing) * FixedSin(heading) / 16384), 6336000,
                     int32_t(centre.z + int64_t(kRing) * FixedCos(heading) / 16384)};
    ResetHeightQuery();
    const uint16_t kind = GetGroundHeightWithObjects(at, nullptr);
    if (gHeightQueryResult == kNoHeight || gHeightQueryModel != nullptr || kind == 0 ||
        kind == kSurfaceWater) {
      continue;
    }
    for (Model* m : {tree, tree->firstSubModel}) {
      if (m == nullptr) continue;
      m->flags &= uint16_t(~kModelHidden);
      m->position = {at.x, gHeightQueryResult, at.z};
      RemoveModelFromScene(m);
      RefileModelInScene(m);
    }
    placed = true;
  }
  if (!placed) return;
  const int32_t sx = gWorldScene.sunDirection[0], sz = gWorldScene.sunDirection[2];
  const int32_t across = std::max<int32_t>(1, IntegerSqrt(sx * sx + sz * sz));
  constexpr int32_t kBack = 70 * 120, kUp = 15 * 120, kCrown = 20 * 120;
  const Vector3 offset{sx * kBack / across, kUp, sz * kBack / across};
  const Angles3 angles{0, uint16_t(FixedAtan2(kCrown - kUp, kBack)),
                       uint16_t(FixedAtan2(-offset.x, -offset.z))};
  ChaseView();
  SetCameraFixed(0, tree, &offset, &angles);
}

// The carrier's flight deck from above its stern, 330 feet up and 750 feet back.
void DeckFromAbove() {
  Model* carrier = UnitObject("CARR-00");
  if (carrier == nullptr) return;
  ChaseView();
  const Vector3 offset{0, 40000, -90000};
  const Angles3 angles{0, uint16_t(-3000), 0};
  SetCameraFixed(0, carrier, &offset, &angles);
}

const std::vector<Flight>& Flights() {
  static const std::vector<Flight> flights = {
      // Campaign mission 1 on the autopilot, in its first turn: the HUD's box.
      {"hud", 2, 1, 0, {{0, 2100, nullptr, "hud_640_turn", {}, true}}, "hud_route_campaign1.txt"},
      // Campaign mission 3 at 13:40: the MiG-27 with the sun high above it.
      {"midday", 2, 3, 0, {{10, 30, Mig27FromBelow, "mig27_from_below", {160, 0, 480, 240}}}},
      // Campaign mission 8 at 16:30: the A-10, the sun low; and a tree by then standing near.
      {"afternoon", 2, 8, 0, {{10, 30, A10FromBelow, "a10_from_below", {160, 0, 480, 240}}}},
      {"tree", 2, 8, 0, {{200, 210, TreeOnItsSunnySide, "tree_sunny_side", {160, 0, 480, 270}}}},
      // Training 3: the deck from above, the sea round the ship.
      {"deck", 0, 3, 0, {{10, 30, DeckFromAbove, "carrier_deck", {0, 0, 640, 480}}}},
      // Training 2 aloft at 800 x 600: the cockpit's left half, the frame's post at its edge.
      {"cockpit", 0, 2, 1, {{0, 30, nullptr, "cockpit_800", {0, 0, 400, 340}}}},
  };
  return flights;
}

const Flight* gFlight = nullptr;
int32_t gMode = 0;
std::vector<uint64_t> gHashes;
std::vector<std::pair<const Shot*, RgbPicture>> gPictures;

// The picture the flight last presented, cut to the shot's rectangle of the display.
RgbPicture Capture(const Shot& s) {
  const RgbPicture frame = program_test::CaptureWindowPicture(gMode);
  // The GL frame is the display's; the software mode's window stands in the middle of the
  // screen that its capture shows.
  const bool screen = gMode != 2;
  const int x0 = screen ? (frame.width - int(gDisplayWidth)) / 2 : 0;
  const int y0 = screen ? (frame.height - int(gDisplayHeight)) / 2 : 0;
  Rect r = s.crop;
  if (s.hudBox && gCockpit.hud != nullptr) {
    const HudBox& b = gCockpit.hud->screenBox;
    r = Rect{b.left, b.top, b.right, b.bottom};
  }
  RgbPicture p;
  p.width = r.right - r.left;
  p.height = r.bottom - r.top;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      p.pixels.push_back(frame.pixels[size_t(y0 + y) * size_t(frame.width) + size_t(x0 + x)]);
  return p;
}

void Observe(uint32_t step) {
  gHashes.push_back(HashSimulationState());
  uint32_t first = UINT32_MAX, last = 0;
  for (const Shot& s : gFlight->shots) first = std::min(first, s.at == 0 ? s.shot : s.at);
  // A scripted flight's replay runs in fast mode (drawing every eighth step) until its views.
  if (gFlight->script != nullptr) gFastMode = step + 10 < first ? 1 : 0;
  for (const Shot& s : gFlight->shots) {
    if (step == s.at && s.view != nullptr) s.view();
    if (step == s.shot) gPictures.emplace_back(&s, Capture(s));
    last = std::max(last, s.shot);
  }
  if (step >= last + 2 && gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitEnd;
}

std::unique_ptr<FlightRecord> Record(const Flight& f) {
  if (f.script == nullptr) {
    auto record = program_test::TrainingRecord(f.mission);
    InitFlightRecord(record.get(), "", "", MakeKindCode("SV41"), 0, 0, f.missionType, f.mission);
    return record;
  }
  return program_test::ReplayFlownByTool(f.what, [&](const std::string&) {
    return "fly --script '" + program_test::FlyScript(f.script) + "' " +
           std::to_string(f.missionType) + " " + std::to_string(f.mission);
  });
}

// Red + green + blue.
int Brightness(uint32_t c) { return int(c >> 16 & 255) + int(c >> 8 & 255) + int(c & 255); }

// The pictures of one flight in both modes, by shot name: [0] OpenGL, [1] software.
struct BothModes {
  std::vector<std::pair<std::string, RgbPicture>> pictures[2];
  const RgbPicture* Of(int which, const std::string& name) const {
    for (const auto& [n, p] : pictures[which])
      if (n == name) return &p;
    return nullptr;
  }
};

// Each flight in the OpenGL mode (live, unless veska-fly flew it) and then replayed in the
// software mode, its pictures against their golden pictures and its hashes compared step by step.
BothModes FlyBothModes(const Flight& flight, const std::string& display) {
  BothModes both;
  auto record = Record(flight);
  if (record == nullptr) {
    ADD_FAILURE() << "no record of " << flight.what;
    return both;
  }
  const std::string folder = fixtures::GoldenFolder(__FILE__) + "/views";
  program_test::FlyInOpenGlThenSoftware(display, "views in both modes", gHashes, [&](int32_t mode) {
    gFlight = &flight;
    gMode = mode;
    gHashes.clear();
    gPictures.clear();
    gLookedAt = nullptr;
    const bool live = mode == 2 && flight.script == nullptr;
    ASSERT_GE(program_test::FlyRecordInMode(record.get(), mode, live, Observe, flight.screenSize), 0)
        << "the flight did not start";
    ASSERT_EQ(gPictures.size(), flight.shots.size()) << "the flight ended before its shots";
    for (auto& [shot, picture] : gPictures) {
      const std::string name = std::string(mode == 2 ? "opengl_" : "software_") + shot->name;
      program_test::ExpectMatchesGoldenPicture(picture, folder, name, 20, shot->hudBox);
      both.pictures[mode == 2 ? 0 : 1].emplace_back(shot->name, std::move(picture));
    }
  }, flight.screenSize);
  return both;
}

class ViewsShowTheirObject : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(display_.name().empty()) << "no display server of our own (Xvfb)";
    ASSERT_EQ(chdir(VESKA_GAME_FOLDER), 0);
    // The pointer rests at the window's centre, where it moves no stick.
    program_test::FakeKeyboard keyboard(display_.name());
    if (keyboard.ok()) keyboard.MovePointer(640, 512);
  }
  BothModes FlyNamed(const std::string& what) {
    for (const Flight& f : Flights())
      if (f.what == what) return FlyBothModes(f, display_.name());
    ADD_FAILURE() << "no flight " << what;
    return BothModes{};
  }
  program_test::PrivateDisplay display_;
};

// At 640 x 480 the display is laid out for 1024 pixels and scaled down while its fonts are not:
// on the turn the threats ahead, the steering mark, the ladder's rungs and the heading tape's
// labels would print over each other. Each element keeps its place; what would touch the tape,
// a box or a fixed text is cut or left out, in both modes alike.
TEST_F(ViewsShowTheirObject, TheHudAt640KeepsTheTapeTheBoxesAndTheTextsClearInATurn) {
  const BothModes both = FlyNamed("hud");
  EXPECT_NE(both.Of(0, "hud_640_turn"), nullptr);
  EXPECT_NE(both.Of(1, "hud_640_turn"), nullptr);
}

// Seen from below, an aircraft shows its underside turned from the sun. It keeps a dim shade of
// its own in the midday sun, and the 3D cards show the shade the software mode shows.
TEST_F(ViewsShowTheirObject, AnAircraftFromBelowKeepsItsShadeAndTheModesShowItAlike) {
  struct Case {
    const char* flight;
    const char* shot;
  };
  for (const Case& c : {Case{"midday", "mig27_from_below"}, Case{"afternoon", "a10_from_below"}}) {
    SCOPED_TRACE(c.shot);
    const BothModes both = FlyNamed(c.flight);
    double mean[2] = {0, 0};
    for (int which : {0, 1}) {
      const RgbPicture* p = both.Of(which, c.shot);
      ASSERT_NE(p, nullptr);
      // The aircraft: what is much darker than the sky round it.
      int64_t sum = 0, count = 0;
      for (uint32_t px : p->pixels) {
        if (Brightness(px) >= 300) continue;
        sum += Brightness(px);
        ++count;
      }
      ASSERT_GT(count, 500) << "no aircraft in the picture";
      mean[which] = double(sum) / double(count);
      EXPECT_GT(mean[which], 40) << (which == 0 ? "OpenGL" : "software") << ": a black silhouette";
    }
    EXPECT_NEAR(mean[0], mean[1], 0.35 * mean[1]) << "OpenGL " << mean[0] << ", software " << mean[1];
  }
}

// A tree near the eye in the late afternoon, on the side the low sun lights: its crown is green
// and lit in both modes (the 3D cards' card lit from the side seen, the software mode's round
// crown standing whole from every side), not a black card or a bare trunk.
TEST_F(ViewsShowTheirObject, ATreeOnItsSunnySideShowsItsLitCrownInBothModes) {
  const BothModes both = FlyNamed("tree");
  double mean[2] = {0, 0};
  for (int which : {0, 1}) {
    SCOPED_TRACE(which == 0 ? "OpenGL" : "software");
    const RgbPicture* p = both.Of(which, "tree_sunny_side");
    ASSERT_NE(p, nullptr);
    // The crown above the trunk in the middle, clear of the far fields: green over the brown
    // ground and the sky.
    int64_t sum = 0, count = 0;
    for (int y = 0; y < 260; ++y) {
      for (int x = 90; x < 230; ++x) {
        const uint32_t c = p->pixels[size_t(y) * size_t(p->width) + size_t(x)];
        const int r = int(c >> 16 & 255), g = int(c >> 8 & 255), b = int(c & 255);
        if (g <= r + 12 || g <= b + 12) continue;
        sum += Brightness(c);
        ++count;
      }
    }
    ASSERT_GT(count, 3000) << "no green crown";
    mean[which] = double(sum) / double(count);
    EXPECT_GT(mean[which], 120) << "the crown is dark on its sunny side";
  }
  EXPECT_NEAR(mean[0], mean[1], 0.4 * mean[1]) << "OpenGL " << mean[0] << ", software " << mean[1];
}

// The deck's painted lines (the landing area's edges, the centre line, the wires) show in both
// modes. (The sea round the ship, even water without blotches, is the golden pictures' to hold,
// and the water tiles' own test's.)
TEST_F(ViewsShowTheirObject, TheCarriersDeckShowsItsLinesInBothModes) {
  const BothModes both = FlyNamed("deck");
  int64_t lines[2] = {0, 0};
  for (int which : {0, 1}) {
    const RgbPicture* p = both.Of(which, "carrier_deck");
    ASSERT_NE(p, nullptr);
    // The deck's middle, clear of the island and the wake: the paint is about twice as bright
    // as the deck's dark grey.
    for (int y = 160; y < 420; ++y)
      for (int x = 200; x < 440; ++x)
        lines[which] += Brightness(p->pixels[size_t(y) * size_t(p->width) + size_t(x)]) > 300;
  }
  EXPECT_GT(lines[1], 1000) << "the software deck has lost its lines";
  EXPECT_GT(lines[0], lines[1] / 2) << "OpenGL " << lines[0] << ", software " << lines[1];
}

// The canopy's frame stands at the edges of the view a few feet from the eye, nearer than the
// 3D cards' projection plane: it is drawn, and in the frame's grey, in both modes.
TEST_F(ViewsShowTheirObject, TheCockpitAt800WearsTheSameFrameInBothModes) {
  const BothModes both = FlyNamed("cockpit");
  const RgbPicture* gl = both.Of(0, "cockpit_800");
  const RgbPicture* sw = both.Of(1, "cockpit_800");
  ASSERT_NE(gl, nullptr);
  ASSERT_NE(sw, nullptr);
  // The frame's post at the left edge, above the panel.
  int close = 0, total = 0;
  for (int y = 60; y < 240; ++y) {
    for (int x = 4; x < 40; ++x) {
      const uint32_t a = gl->pixels[size_t(y) * size_t(gl->width) + size_t(x)];
      const uint32_t b = sw->pixels[size_t(y) * size_t(sw->width) + size_t(x)];
      ++total;
      close += std::abs(Brightness(a) - Brightness(b)) < 60;
    }
  }
  EXPECT_GT(close, total * 9 / 10) << close << " of " << total << " pixels alike";
}

}  // namespace
