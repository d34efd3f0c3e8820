// Effects in a real window (under Xvfb in the test run), drawn in the software mode through the
// flight palette: a bomb's ground explosion with the fire it leaves, and a missile's smoke trail
// crossing the view, at noon and at night. The picture must show the fireball in fire colours
// where the explosion projects, grey smoke along the trail's path and the fire's smoke above
// it, each against the same view drawn without effects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "fixtures/software_window.h"
#include "graphics/camera_rigs.h"
#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/scene_grid.h"
#include "graphics/terrain_query.h"
#include "graphics/view3d.h"
#include "graphics/viewport.h"
#include "graphics/world_scene.h"
#include "host/host.h"
#include "platform/clock.h"
#include "platform/vector_math.h"
#include "sim/attached_effects.h"
#include "sim/effects.h"
#include "sim/unit_table.h"
#include "editor/place_table.h"

// The window system's libraries keep allocations that LeakSanitizer cannot attribute.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

constexpr int kWidth = fixtures::kWindowWidth;
constexpr int kHeight = fixtures::kWindowHeight;
constexpr int32_t kBombBlast = 24000;  // a 500 lb bomb
const Angles3 kEastward{0, 0, 16384};

struct Screen : fixtures::ScreenCapture {
  explicit Screen(fixtures::ScreenCapture c) : fixtures::ScreenCapture(std::move(c)) {}
};

int Red(uint32_t p) { return int((p >> 16) & 255); }
int Green(uint32_t p) { return int((p >> 8) & 255); }
int Blue(uint32_t p) { return int(p & 255); }

bool FireColoured(uint32_t p) {
  return Red(p) > 170 && Red(p) > Blue(p) + 90 && Green(p) > Blue(p) + 20;
}
bool Grey(uint32_t p) {
  return std::abs(Red(p) - Green(p)) < 24 && std::abs(Green(p) - Blue(p)) < 24;
}

struct Box {
  int left, top, right, bottom;
};

// Pixels of the box that differ from the reference and pass the test.
template <typename Test>
int Count(const Screen& now, const Screen& reference, const Box& box, Test test) {
  int n = 0;
  for (int y = std::max(0, box.top); y < std::min(kHeight, box.bottom); ++y) {
    for (int x = std::max(0, box.left); x < std::min(kWidth, box.right); ++x) {
      if (now.at(x, y) != reference.at(x, y) && test(now.at(x, y))) ++n;
    }
  }
  return n;
}

class EffectsWindow : public fixtures::SceneWindowTest {
 protected:
  void SetUp() override {
    fixtures::SceneWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(LoadEffectPools(), 1);
    poolsUp_ = true;
    ASSERT_EQ(LoadObjectDatabase("STORES"), 1);
    missile_ = FindModel("AGM65");
    ASSERT_NE(missile_, nullptr);
    gSimStep = 1;
  }
  void TearDown() override {
    if (poolsUp_) FreeEffectPools();
    fixtures::SceneWindowTest::TearDown();
  }
  static View3D* View() { return gCameraSlots[0].view; }

  // Flat ground in front of the first airbase, and the camera south of it looking north.
  void Aim() {
    const TheatrePlace* base = nullptr;
    for (const TheatrePlace& p : kTheatrePlaces) {
      if (p.type == PlaceType::Airbase && p.name != nullptr) {
        base = &p;
        break;
      }
    }
    ASSERT_NE(base, nullptr);
    const int32_t x = PlaceWorldX(*base), z = PlaceWorldZ(*base);
    ground_ = Vector3{x, GetTerrainHeightUnderPoint(Vector3{x, 0, z}), z};
    SetViewPosition(View(), Vector3{x, ground_.y + 20000, z - 120000});
    SetViewAngles(View(), Angles3{0, uint16_t(65536 - 1000), 0});
  }
  // The screen position of a world point.
  static bool Project(const Vector3& world, int* sx, int* sy) {
    const Vector3& c = View()->position;
    Vector3 p{world.x - c.x, world.y - c.y, world.z - c.z};
    Vector3 out;
    if (!ProjectPoint(&out, p, *View())) return false;
    *sx = kWidth / 2 + out.x;
    *sy = kHeight / 2 - out.y;
    return true;
  }
  // One step of the simulation: the missile flies on across the view.
  void Step() {
    StepSimulation();
    MoveModel(missile_, Vector3{1500, 60, 0});
    RefileModelInScene(missile_);
  }
  Screen Take() { return Screen(fixtures::ScreenCapture::Take()); }
  void Run(int16_t hours);

  bool poolsUp_ = false;
  Model* missile_ = nullptr;
  Vector3 ground_{};
};

// The explosion, the fire and the trail at the hour, each checked where it must show.
void EffectsWindow::Run(int16_t hours) {
  Aim();
  if (HasFatalFailure()) return;
  const std::string when = hours == 12 ? "noon" : "night";
  Settle(hours);
  const Screen reference = Take();
  reference.DumpIfAsked("effects_" + when + "_before.ppm");

  // The missile crosses from the left, 40000 in front of the explosion.
  const Vector3 start{ground_.x - 60000, ground_.y + 9000, ground_.z - 40000};
  SetModelPosition(missile_, start);
  SetModelOrientation(missile_, &kEastward);
  RefileModelInScene(missile_);
  StartMissileTrail(missile_, 0, 1);
  StartGroundExplosion(ground_, kBombBlast);
  StartFireSmoke(ground_, kBombBlast / 2);
  for (int i = 0; i < 8; ++i) Step();
  DrawFrame();
  const Screen blast = Take();
  blast.DumpIfAsked("effects_" + when + "_blast.ppm");
  int bx = 0, by = 0;
  ASSERT_TRUE(Project(Vector3{ground_.x, ground_.y + 3000, ground_.z}, &bx, &by));
  const Box fireball{bx - 40, by - 50, bx + 40, by + 20};
  EXPECT_GT(Count(blast, reference, fireball, FireColoured), 150)
      << "no fireball at " << bx << " " << by;

  // Forty steps on: the smoke trail stretches behind the missile and the fire smokes.
  for (int i = 0; i < 40; ++i) Step();
  DrawFrame();
  const Screen trail = Take();
  trail.DumpIfAsked("effects_" + when + "_trail.ppm");
  int ax = 0, ay = 0, mx = 0, my = 0;
  ASSERT_TRUE(Project(start, &ax, &ay));
  ASSERT_TRUE(Project(missile_->position, &mx, &my));
  const Box path{std::min(ax, mx) + 10, std::min(ay, my) - 6, std::max(ax, mx) - 10,
                 std::max(ay, my) + 6};
  const int smoke = Count(trail, reference, path, Grey);
  EXPECT_GT(smoke, (path.right - path.left) * 2) << "no smoke along the trail";
  const Box column{bx - 60, by - 160, bx + 60, by - 20};
  EXPECT_GT(Count(trail, reference, column, Grey), 100) << "no smoke above the fire";
}

TEST_F(EffectsWindow, AnExplosionAndASmokeTrailAtNoon) { Run(12); }
TEST_F(EffectsWindow, AnExplosionAndASmokeTrailAtNight) { Run(0); }

// Tarsley's runway seen from a mile out on its approach, 170 feet up: its edge lights and the
// green threshold bar shine at night, and nothing of them shows at noon.
TEST_F(EffectsWindow, RunwayLightsShineAtNightOnly) {
  ASSERT_EQ(LoadNumberedDatabase("TDB000", 0), 1);
  Model* runway = FindModelNumbered("RUNW00A", 1);
  ASSERT_NE(runway, nullptr);
  SetRunwayLights(runway, 0, 1);
  const Vector3 at{runway->position.x, runway->position.y + 20000, runway->position.z - 700000};
  SetViewPosition(View(), at);
  SetViewAngles(View(), Angles3{0, uint16_t(65536 - 600), 0});
  auto lights = [](const Screen& s) {
    int white = 0, green = 0;
    for (uint32_t p : s.pixels) {
      white += Red(p) > 200 && Green(p) > 200 && Blue(p) > 200;
      green += Green(p) > 200 && Red(p) < 80 && Blue(p) < 80;
    }
    return std::make_pair(white, green);
  };
  ResetTimeOfDay(0, 0, 0);
  Settle(0);
  const Screen night = Take();
  night.DumpIfAsked("runway_night.ppm");
  const auto [nightWhite, nightGreen] = lights(night);
  EXPECT_GE(nightWhite, 24) << "no edge lights";
  EXPECT_GE(nightGreen, 4) << "no threshold bar";
  Settle(12);
  const Screen noon = Take();
  noon.DumpIfAsked("runway_noon.ppm");
  EXPECT_EQ(lights(noon).second, 0);
}

}  // namespace
