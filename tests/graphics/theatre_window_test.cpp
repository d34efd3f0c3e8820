// A flight over the theatre in a real window (under Xvfb in the test run): the camera follows a
// short scripted path from over the water past the coast, over the highest hill near it and on
// to an airbase, at noon and at night, each frame of the software mode presented through the
// flight palette and read back from the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/software_window.h"
#include "graphics/camera_rigs.h"
#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/object_database.h"
#include "graphics/surface8.h"
#include "graphics/terrain_map.h"
#include "graphics/terrain_query.h"
#include "graphics/view3d.h"
#include "graphics/viewport.h"
#include "graphics/world_scene.h"
#include "host/host.h"
#include "platform/clock.h"
#include "platform/fixed_math.h"
#include "platform/vector_math.h"
#include "editor/place_table.h"

// The window system's libraries (X11, Mesa's drivers loaded and unloaded at run time, D-Bus)
// keep allocations to the end that LeakSanitizer cannot attribute. The renderer's own code is
// leak-checked by the tests that draw into memory.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

constexpr int kWidth = fixtures::kWindowWidth;
constexpr int kHeight = fixtures::kWindowHeight;
constexpr int32_t kCell = 1 << 21;
constexpr int32_t kAltitude = 300000;  // 2,500 feet over the ground below
constexpr int kFrames = 36;

using fixtures::Brightness;

struct Capture : fixtures::ScreenCapture {
  explicit Capture(fixtures::ScreenCapture c) : fixtures::ScreenCapture(std::move(c)) {}
  // Mean brightness (0..765) of the rows [top, bottom).
  double Band(int top, int bottom) const {
    double sum = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < width; ++x) sum += Brightness(at(x, y));
    return sum / (double(bottom - top) * width);
  }
  // How far apart the mean colours of two row bands are (summed over red, green and blue).
  double BandColourDistance(int top1, int bottom1, int top2, int bottom2) const {
    double d = 0;
    for (int shift : {16, 8, 0}) {
      double sums[2] = {0, 0};
      for (int y = top1; y < bottom1; ++y)
        for (int x = 0; x < width; ++x) sums[0] += (at(x, y) >> shift) & 255;
      for (int y = top2; y < bottom2; ++y)
        for (int x = 0; x < width; ++x) sums[1] += (at(x, y) >> shift) & 255;
      d += std::abs(sums[0] / (double(bottom1 - top1) * width) -
                    sums[1] / (double(bottom2 - top2) * width));
    }
    return d;
  }
};

// Single bright pixels against the sky in the rows [top, bottom): brighter by a margin than the
// pixels two to the left and two to the right.
int64_t PointLights(const Capture& c, int top, int bottom) {
  int64_t n = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = 2; x + 2 < c.width; ++x) {
      const uint32_t b = Brightness(c.at(x, y));
      n += b > Brightness(c.at(x - 2, y)) + 60 && b > Brightness(c.at(x + 2, y)) + 60;
    }
  }
  return n;
}

struct Waypoint {
  int32_t x, z;
};

class TheatreWindow : public fixtures::SceneWindowTest {
 protected:
  void SetUp() override {
    fixtures::SceneWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    SetNightLights(0);
  }
  static View3D* View() { return gCameraSlots[0].view; }

  // The path: over the sea two cells off the coast, the highest hill within a few cells of that
  // shore, then the first airbase of the theatre.
  static std::vector<Waypoint> Path() {
    int32_t sx = -1, sz = -1, d = 1;
    for (int32_t r = 0; r < 128 && sx < 0; ++r) {
      for (int32_t x = 128 - r; x <= 128 + r && sx < 0; ++x) {
        for (int32_t z : {128 - r, 128 + r}) {
          for (int32_t dd : {1, -1}) {
            if (sx < 0 && TerrainCellAt(x, z).cornerRoot < 15 &&
                TerrainCellAt(x + 2 * dd, z).cornerRoot > 40) {
              sx = x, sz = z, d = dd;
            }
          }
        }
      }
    }
    if (sx < 0) return {};
    int32_t hx = sx + 2 * d, hz = sz;
    for (int32_t x = sx - 6; x <= sx + 6; ++x)
      for (int32_t z = sz - 6; z <= sz + 6; ++z)
        if (x > 0 && z > 0 && x < 255 && z < 255 &&
            TerrainCellAt(x, z).cornerRoot > TerrainCellAt(hx, hz).cornerRoot)
          hx = x, hz = z;
    std::vector<Waypoint> path{{sx * kCell + kCell / 2, sz * kCell + kCell / 2},
                               {hx * kCell, hz * kCell}};
    // The airbase nearest the hill.
    double nearest = 0;
    Waypoint base{0, 0};
    for (const TheatrePlace& p : kTheatrePlaces) {
      if (p.type != PlaceType::Airbase || p.name == nullptr) continue;
      const double dx = double(PlaceWorldX(p)) - path[1].x, dz = double(PlaceWorldZ(p)) - path[1].z;
      if (nearest == 0 || dx * dx + dz * dz < nearest) {
        nearest = dx * dx + dz * dz;
        base = {PlaceWorldX(p), PlaceWorldZ(p)};
      }
    }
    if (nearest == 0) return {};
    path.push_back(base);
    return path;
  }
  // The camera's place and heading at a step of the path: straight legs between the waypoints,
  // at the altitude over the highest ground the leg passes, facing along the leg.
  static void Place(const std::vector<Waypoint>& path, int step, int steps, uint16_t pitch) {
    const int legs = int(path.size()) - 1;
    const double t = double(step) / steps * legs;
    const int leg = std::min(int(t), legs - 1);
    const double f = t - leg;
    const Waypoint& a = path[size_t(leg)];
    const Waypoint& b = path[size_t(leg) + 1];
    const int32_t x = int32_t(a.x + (double(b.x) - a.x) * f);
    const int32_t z = int32_t(a.z + (double(b.z) - a.z) * f);
    const int32_t ground = std::max(0, GetTerrainHeightUnderPoint(Vector3{x, 0, z}));
    const double heading = std::atan2(double(b.x) - a.x, double(b.z) - a.z);
    SetViewPosition(View(), Vector3{x, ground + kAltitude, z});
    SetViewAngles(View(), Angles3{0, pitch, uint16_t(int32_t(std::lround(heading / (2 * M_PI) * 65536.0)))});
  }
  static Capture Take() { return Capture(fixtures::ScreenCapture::Take()); }
};

TEST_F(TheatreWindow, ScriptedPathAtNoonAndAtNight) {
  const std::vector<Waypoint> path = Path();
  ASSERT_GE(path.size(), 3u) << "no coast or airbase in the theatre";
  const uint16_t level = uint16_t(65536 - 1200);  // a little down

  double noonTop = 0, noonBottom = 0, nightTop = 0, nightBottom = 0;
  for (int16_t hours : {int16_t(12), int16_t(0)}) {
    SCOPED_TRACE(hours);
    Place(path, 0, kFrames, level);
    Settle(hours);
    Capture previous = Take();
    ASSERT_EQ(previous.width, kWidth);
    ASSERT_EQ(previous.height, kHeight);
    double top = 0, bottom = 0;
    int moving = 0;
    int64_t stars = 0;
    std::vector<Capture> marks{previous};
    for (int step = 1; step <= kFrames; ++step) {
      Place(path, step, kFrames, level);
      DrawFrame();
      host::PresentNow();
      const Capture now = Take();
      int64_t changed = 0;
      for (size_t i = 0; i < now.pixels.size(); ++i) changed += now.pixels[i] != previous.pixels[i];
      moving += changed > 1000;
      // Sky above and ground below are told apart.
      const double t = now.Band(0, kHeight / 5), b = now.Band(kHeight * 4 / 5, kHeight);
      // (At night the sky and the unlit ground are both dark, but still told apart.)
      EXPECT_GT(now.BandColourDistance(0, kHeight / 5, kHeight * 4 / 5, kHeight),
                hours == 12 ? 20.0 : 5.0)
          << "frame " << step;
      top += t;
      bottom += b;
      if (step % 12 == 0) marks.push_back(now);
      stars += PointLights(now, kHeight / 10, kHeight * 3 / 8);
      if (step % 12 == 0)
        now.DumpIfAsked(std::string(hours == 12 ? "noon_" : "night_") + std::to_string(step) + ".ppm");
      previous = now;
    }
    // Off the coast, over the hill, at the airbase: different pictures, and the view moves on
    // most frames (over open water a frame may repeat the one before).
    EXPECT_GT(moving, kFrames / 2);
    for (size_t i = 0; i < marks.size(); ++i) {
      for (size_t j = i + 1; j < marks.size(); ++j) {
        int64_t changed = 0;
        for (size_t k = 0; k < marks[i].pixels.size(); ++k)
          changed += marks[i].pixels[k] != marks[j].pixels[k];
        EXPECT_GT(changed, 20000) << "steps " << i * 12 << " and " << j * 12;
      }
    }
    if (hours == 0) {
      EXPECT_GT(stars, kFrames) << "no stars in the night sky";
    } else {
      EXPECT_EQ(stars, 0) << "stars in the noon sky";
    }
    (hours == 12 ? noonTop : nightTop) = top / kFrames;
    (hours == 12 ? noonBottom : nightBottom) = bottom / kFrames;
  }
  EXPECT_GT(noonTop, 180.0) << "the noon sky is dark";
  EXPECT_LT(nightTop, noonTop * 0.6);
  EXPECT_LT(nightBottom, noonBottom * 0.8);

  // Looking steeply up at noon: the sun straight overhead shows as a near-white disc where its
  // direction projects, brighter than the sky beside it.
  Place(path, 0, kFrames, 15500);
  Settle(12);
  const Capture up = Take();
  up.DumpIfAsked("noon_sun.ppm");
  ShortVector3 sun;
  ASSERT_TRUE(ProjectShortPoint(&sun, ShortVector3{gWorldScene.sunDirection[0],
                                                   gWorldScene.sunDirection[1],
                                                   gWorldScene.sunDirection[2]},
                                *View()));
  const int sx = kWidth / 2 + sun.x, sy = kHeight / 2 - sun.y;
  ASSERT_TRUE(sx >= 0 && sx < kWidth && sy >= 0 && sy < kHeight) << sx << " " << sy;
  const uint32_t disc = up.at(sx, sy);
  for (int shift : {16, 8, 0}) EXPECT_GT((disc >> shift) & 255, 220u) << std::hex << disc;
  const int besideY = std::min(sy + 60, kHeight - 1);
  const uint32_t beside = up.at(sx, besideY);
  EXPECT_GT(Brightness(disc), Brightness(beside));
  // At midnight the moon stands there instead, in a dark sky.
  Settle(0);
  const Capture night = Take();
  night.DumpIfAsked("midnight_moon.ppm");
  EXPECT_GT(Brightness(night.at(sx, sy)), 2 * Brightness(night.at(sx, besideY))) << "no moon";
  EXPECT_LT(Brightness(night.at(sx, besideY)), Brightness(beside) / 2);
}

}  // namespace
