// The OpenGL render mode in a real window (under Xvfb with Mesa's software OpenGL in the test
// run): the world scene drawn by the 3D device with the game's textures and read back from the
// frames it shows. Kept coarse: the device's own rasterising is not ours to test, where the sky,
// the ground, the fog, the textures and the 2D overlay land is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "fixtures/software_window.h"
#include "graphics/camera_rigs.h"
#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/hardware_output.h"
#include "graphics/object_database.h"
#include "graphics/overlay2d.h"
#include "graphics/terrain_map.h"
#include "graphics/terrain_query.h"
#include "graphics/texture_table.h"
#include "graphics/view3d.h"
#include "graphics/viewport.h"
#include "graphics/world_scene.h"
#include "host/host.h"
#include "platform/clock.h"
#include "platform/fixed_math.h"
#include "platform/vector_math.h"

// The window system's libraries and Mesa keep allocations to the end that LeakSanitizer cannot
// attribute.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int32_t kCell = 1 << 21;
constexpr int32_t kDefaultFov = 12376;

using fixtures::Brightness;

struct Frame {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  double RowBrightness(int y) const {
    double sum = 0;
    for (int x = 0; x < width; ++x) sum += Brightness(at(x, y));
    return sum / width;
  }
  void DumpIfAsked(const std::string& name) const {
    fixtures::ScreenCapture c;
    c.pixels = pixels;
    c.width = width;
    c.height = height;
    c.DumpIfAsked(name);
  }
};

// A flight's display in a render mode: the window, the graphics layer, the textures, the
// theatre's terrain, the palette, the world scene and a full-screen view on camera slot 0.
class SceneWindow : public fixtures::GameArchiveTest {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: ctest runs every test program on one of its own";
    fixtures::GameArchiveTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(LoadTrigTables(1));
    ASSERT_TRUE(host::Init(host::Backend::Sdl));
    hostUp_ = true;
    ASSERT_TRUE(host::OpenWindow("Veska test", kWidth, kHeight, false));
  }
  void TearDown() override {
    Close();
    if (hostUp_) host::Shutdown();
    fixtures::GameArchiveTest::TearDown();
  }

  void Open(uint32_t mode) {
    uint32_t w = kWidth, h = kHeight;
    SetTextureDetailLevel(2);
    ASSERT_EQ(InitGraphics(w, h, mode, 1), 1) << "error " << gGraphicsError;
    graphicsUp_ = true;
    ASSERT_EQ(LoadTextureSets(0, 0), 1) << "error " << gGraphicsError << " " << gDisplayDeviceName;
    ASSERT_EQ(LoadTerrainMap(0), 1);
    ASSERT_EQ(InitFlightPalette(), 1);
    ASSERT_EQ(LoadWorldScene(kWidth, 256, 12), 1);
    sceneUp_ = true;
    SetVisibility(16, 14);
    SetSceneDetailMode(1, 2);
    SetNightLights(0);
    viewport_ = CreateViewport(20000, int32_t(gFramePitch), 0, 0, kWidth, kHeight);
    ASSERT_NE(viewport_, nullptr);
    SetViewportClearLines(viewport_, kHeight);
    ASSERT_EQ(AttachViewportToCamera(0, viewport_), 1);
    // As the cockpit sets it at the first frame (the 3D device takes its perspective from it).
    SetCameraFov(0, kDefaultFov);
  }
  void Close() {
    if (viewport_ != nullptr) DestroyViewport(viewport_);
    viewport_ = nullptr;
    if (sceneUp_) UnloadWorldScene();
    sceneUp_ = false;
    UnloadAllObjectData();
    gWorldScene = WorldSceneState{};
    FreeFlightPalette();
    if (graphicsUp_) ShutdownGraphics();
    graphicsUp_ = false;
    gRenderMode = 0;
  }

  static View3D* View() { return gCameraSlots[0].view; }

  // The camera over cell (ix, iz) at `height` above the ground, heading north, pitched down a
  // little.
  static void Place(int32_t ix, int32_t iz, int32_t height, uint16_t pitch) {
    const int32_t x = ix * kCell + kCell / 2, z = iz * kCell + kCell / 2;
    const int32_t ground = std::max(0, GetTerrainHeightUnderPoint(Vector3{x, 0, z}));
    SetViewPosition(View(), Vector3{x, ground + height, z});
    SetViewAngles(View(), Angles3{0, pitch, 0});
  }

  // One frame as a flight draws it, in either mode, with `overlay` drawing 2D over the scene
  // into the main view; the picture it shows.
  template <typename Overlay>
  Frame DrawWith(Overlay overlay, int frames = 3) {
    for (int i = 0; i < frames; ++i) {
      UpdateWorldScene();
      if (gRenderMode == 0) {
        RenderSceneSoftware(0);
      } else {
        RenderSceneHardware(0);
      }
      overlay();
      FlushViewport(viewport_);
      if (gRenderMode != 0) {
        AddOverlayRect(nullptr, 2);
        FlushOverlay();
      }
      host::Event event;
      while (host::PollEvent(&event)) {
      }
      if (gRenderMode == 0) host::PresentNow();
    }
    Frame f;
    if (gRenderMode == 0) {
      host::CaptureScreen(&f.pixels, &f.width, &f.height);
    } else {
      int32_t w = 0, h = 0;
      EXPECT_TRUE(CaptureFrameGL(&f.pixels, &w, &h));
      f.width = w;
      f.height = h;
    }
    return f;
  }
  Frame Draw(int frames = 3) {
    return DrawWith([] {}, frames);
  }

  bool hostUp_ = false, graphicsUp_ = false, sceneUp_ = false;
  Viewport* viewport_ = nullptr;
};

// A cell with the given tile whose eight neighbours have it too, or (-1, -1).
std::pair<int32_t, int32_t> FindCell(uint8_t tile) {
  auto has = [&](int32_t x, int32_t z) {
    const uint8_t t = TerrainCellAt(x & 255, z & 255).texture;
    return t != 0 && (t & 31) == tile;
  };
  for (int32_t ix = 0; ix < 256; ++ix) {
    for (int32_t iz = 0; iz < 256; ++iz) {
      bool all = true;
      for (int32_t dx = -1; dx <= 1; ++dx)
        for (int32_t dz = -1; dz <= 1; ++dz) all = all && has(ix + dx, iz + dz);
      if (all) return {ix, iz};
    }
  }
  return {-1, -1};
}

// Mean colour of the rows [top, bottom) as doubles.
struct Mean {
  double r = 0, g = 0, b = 0;
  double DistanceTo(uint32_t rgba) const {
    return std::fabs(r - double(rgba & 255)) + std::fabs(g - double((rgba >> 8) & 255)) +
           std::fabs(b - double((rgba >> 16) & 255));
  }
};
Mean MeanOfRows(const Frame& f, int top, int bottom) {
  Mean m;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < f.width; ++x) {
      const uint32_t p = f.at(x, y);
      m.r += (p >> 16) & 255;
      m.g += (p >> 8) & 255;
      m.b += p & 255;
    }
  }
  const double n = double(bottom - top) * f.width;
  m.r /= n, m.g /= n, m.b /= n;
  return m;
}

// How much the brightness varies along the rows [top, bottom) about each row's mean: texture
// shows as variation, while shading and fog change only from row to row.
double Detail(const Frame& f, int top, int bottom) {
  double sum = 0;
  for (int y = top; y < bottom; ++y) {
    const double mean = f.RowBrightness(y);
    for (int x = 0; x < f.width; ++x) {
      const double d = Brightness(f.at(x, y)) - mean;
      sum += d * d;
    }
  }
  return std::sqrt(sum / (double(bottom - top) * f.width));
}

// The first row from the top whose mean brightness drops well below the sky's: the horizon.
int HorizonRow(const Frame& f) {
  const double sky = f.RowBrightness(2);
  for (int y = 3; y < f.height; ++y) {
    if (f.RowBrightness(y) < sky * 0.75) return y;
  }
  return f.height;
}

TEST_F(SceneWindow, OpenGlDrawsSkyOverTexturedFoggedGround) {
  Open(2);
  ASSERT_FALSE(HasFatalFailure());
  const auto [ix, iz] = FindCell(5);  // forest all round
  ASSERT_GE(ix, 0);
  Place(ix, iz, 60000, uint16_t(65536 - 1600));
  ResetTimeOfDay(12, 0, 0);
  const Frame f = Draw();
  f.DumpIfAsked("gl_forest.ppm");
  ASSERT_EQ(f.width, kWidth);
  ASSERT_EQ(f.height, kHeight);

  // The sky above, bright and blue; the forest below, dark and green.
  const Mean sky = MeanOfRows(f, 0, 40), ground = MeanOfRows(f, kHeight - 60, kHeight);
  EXPECT_GT(sky.b, 180.0);
  EXPECT_GT(sky.r + sky.g + sky.b, 2 * (ground.r + ground.g + ground.b));
  EXPECT_GT(ground.g, ground.r);
  EXPECT_GT(ground.g, ground.b);
  const int horizon = HorizonRow(f);
  EXPECT_GT(horizon, kHeight / 8);
  EXPECT_LT(horizon, kHeight * 3 / 4);

  // The ground is textured: drawn again with every texture forgotten, the same view's rows
  // hardly vary.
  const double textured = Detail(f, kHeight - 120, kHeight);
  ForgetTextureHandles();
  const Frame plain = Draw();
  plain.DumpIfAsked("gl_forest_plain.ppm");
  EXPECT_GT(textured, 4 * Detail(plain, kHeight - 120, kHeight) + 2);
}

TEST_F(SceneWindow, OpenGlFogThickensWithDistance) {
  Open(2);
  ASSERT_FALSE(HasFatalFailure());
  const auto [ix, iz] = FindCell(5);
  ASSERT_GE(ix, 0);
  // High enough that the ground ahead runs from clear to wholly fogged.
  Place(ix, iz, 900000, uint16_t(65536 - 3000));
  ResetTimeOfDay(12, 0, 0);
  const Frame f = Draw();
  f.DumpIfAsked("gl_fog.ppm");
  const int horizon = HorizonRow(f);
  ASSERT_LT(horizon, kHeight - 100);
  ASSERT_NE(gColourSlots, nullptr);
  const uint32_t fog = gColourSlots[gFogColourSlot & 255].colour;
  const double nearRows = MeanOfRows(f, kHeight - 20, kHeight).DistanceTo(fog);
  const double middleRows = MeanOfRows(f, horizon + 40, horizon + 60).DistanceTo(fog);
  const double farRows = MeanOfRows(f, horizon + 2, horizon + 8).DistanceTo(fog);
  EXPECT_LT(middleRows, nearRows - 10);
  EXPECT_LT(farRows, middleRows - 10);
}

TEST_F(SceneWindow, OverlayShowsOverTheSceneAndItsClearColourIsSeeThrough) {
  Open(2);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(LoadViewportFonts(), 1);
  const auto [ix, iz] = FindCell(5);
  ASSERT_GE(ix, 0);
  Place(ix, iz, 60000, uint16_t(65536 - 1600));
  ResetTimeOfDay(12, 0, 0);
  const Frame scene = Draw();
  // A box across the border of the first two overlay tiles (x 256) and text on the sky.
  const Frame f = DrawWith([this] {
    FillBox(viewport_, 256 - 320 - 20, 240 - 300, 256 - 320 + 20, 240 - 340, 254);
    DrawViewportText(viewport_, -100, 200, "VESKA", 254, 2);
  });
  FreeViewportFonts();
  f.DumpIfAsked("gl_overlay.ppm");
  const uint32_t ink = gColourSlots[254].colour;
  const uint32_t inkRgb = (ink & 255) << 16 | (ink & 0xFF00) | ((ink >> 16) & 255);
  // Both halves of the box show in its colour.
  EXPECT_EQ(f.at(256 - 10, 320) & 0xFFFFFF, inkRgb);
  EXPECT_EQ(f.at(256 + 10, 320) & 0xFFFFFF, inkRgb);
  // The text is there: pixels of the ink colour in its rows, which the scene alone lacks.
  int textPixels = 0, scenePixels = 0;
  for (int y = 10; y < 60; ++y) {
    for (int x = 200; x < 440; ++x) {
      textPixels += (f.at(x, y) & 0xFFFFFF) == inkRgb;
      scenePixels += (scene.at(x, y) & 0xFFFFFF) == inkRgb;
    }
  }
  EXPECT_GT(textPixels, 50);
  EXPECT_EQ(scenePixels, 0);
  // Away from what was drawn, the overlay is clear: the picture is the scene's.
  int same = 0, count = 0;
  for (int y = 100; y < 460; y += 7) {
    for (int x = 0; x < 200; x += 7) {
      ++count;
      same += f.at(x, y) == scene.at(x, y);
    }
  }
  EXPECT_GT(same, count * 9 / 10);
}

TEST_F(SceneWindow, WithoutClearLinesOnlyTheTopRowOfOverlayTilesShows) {
  Open(2);
  ASSERT_FALSE(HasFatalFailure());
  const auto [ix, iz] = FindCell(5);
  ASSERT_GE(ix, 0);
  Place(ix, iz, 60000, uint16_t(65536 - 1600));
  SetViewportClearLines(viewport_, 0);
  const uint32_t ink = gColourSlots[254].colour;
  const uint32_t inkRgb = (ink & 255) << 16 | (ink & 0xFF00) | ((ink >> 16) & 255);
  const Frame f = DrawWith([] {
    // Into the 2D buffer itself: a main view without clear lines writes nothing there.
    uint8_t* buffer = GetOverlayBuffer();
    for (int y : {100, 300}) {
      for (int k = 0; k < 10; ++k) std::memset(buffer + (y + k) * kWidth + 300, 254, 10);
    }
  });
  EXPECT_EQ(f.at(305, 105) & 0xFFFFFF, inkRgb) << "the top row of tiles";
  EXPECT_NE(f.at(305, 305) & 0xFFFFFF, inkRgb) << "below the top row of tiles";
}

TEST_F(SceneWindow, SoftwareAndOpenGlPutTheHorizonOnTheSameRows) {
  const auto place = [] {
    const auto [ix, iz] = FindCell(5);
    Place(ix, iz, 120000, uint16_t(65536 - 2400));
    ResetTimeOfDay(12, 0, 0);
  };
  int horizons[2] = {};
  int k = 0;
  for (uint32_t mode : {0u, 2u}) {
    SCOPED_TRACE(mode);
    Open(mode);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GE(FindCell(5).first, 0);
    place();
    const Frame f = Draw(6);
    f.DumpIfAsked(mode == 0 ? "horizon_software.ppm" : "horizon_gl.ppm");
    horizons[k++] = HorizonRow(f);
    Close();
  }
  EXPECT_GT(horizons[0], kHeight / 8);
  EXPECT_LT(horizons[0], kHeight * 7 / 8);
  EXPECT_NEAR(horizons[0], horizons[1], 4);
}

TEST_F(SceneWindow, ScreenshotOfTheOpenGlModeIsTheFrameShown) {
  Open(2);
  ASSERT_FALSE(HasFatalFailure());
  const auto [ix, iz] = FindCell(5);
  ASSERT_GE(ix, 0);
  Place(ix, iz, 60000, uint16_t(65536 - 1600));
  const Frame f = Draw();
  char folder[] = "/tmp/veska-shot-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(folder), 0);
  const bool written = SaveScreenshot();
  std::ifstream in("VESKA00.BMP", std::ios::binary);
  std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove("VESKA00.BMP");
  ASSERT_EQ(chdir(here), 0);
  rmdir(folder);
  ASSERT_TRUE(written);
  ASSERT_EQ(bmp.size(), size_t(54 + 3 * kWidth * kHeight));
  // Rows from the bottom up, blue, green, red.
  for (int y : {0, kHeight / 2, kHeight - 1}) {
    for (int x : {0, kWidth / 3, kWidth - 1}) {
      const size_t at = 54 + (size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 3;
      const uint32_t rgb = uint32_t(bmp[at + 2]) << 16 | uint32_t(bmp[at + 1]) << 8 | bmp[at];
      EXPECT_EQ(rgb, f.at(x, y) & 0xFFFFFF) << x << " " << y;
    }
  }
}

}  // namespace
