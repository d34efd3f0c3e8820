// The Glide render mode with the project's stand-in driver library (it records the calls and
// draws into frame buffers of its own), headless: the mode is offered only with a complete
// library, it opens, loads the 3DF textures, draws the scene's polygons, shows the overlay
// through its chroma key and closes; without the library a mode-1 flight cannot start.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fixtures/game_folder.h"
#include "fixtures/glide_standin_controls.h"
#include "graphics/camera_rigs.h"
#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/hardware_output.h"
#include "graphics/object_database.h"
#include "graphics/terrain_map.h"
#include "graphics/terrain_query.h"
#include "graphics/texture_table.h"
#include "graphics/view3d.h"
#include "graphics/viewport.h"
#include "graphics/world_scene.h"
#include "host/host.h"
#include "platform/clock.h"
#include "platform/fixed_math.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

uint16_t Rgb565(uint32_t rgba) {
  return uint16_t(((rgba & 255) >> 3) << 11 | (((rgba >> 8) & 255) >> 2) << 5 |
                  ((rgba >> 16) & 255) >> 3);
}

class GlideMode : public fixtures::GameArchiveTest {
 protected:
  void SetUp() override {
    fixtures::GameArchiveTest::SetUp();
    if (HasFatalFailure()) return;
    setenv("VESKA_GLIDE_LIBRARY", VESKA_GLIDE_STANDIN, 1);
    ASSERT_TRUE(host::Init(host::Backend::Headless));
    ASSERT_TRUE(host::OpenWindow("glide test", kWidth, kHeight, false));
    ASSERT_TRUE(LoadTrigTables(1));
  }
  void TearDown() override {
    if (viewport_ != nullptr) DestroyViewport(viewport_);
    if (sceneUp_) UnloadWorldScene();
    UnloadAllObjectData();
    gWorldScene = WorldSceneState{};
    FreeFlightPalette();
    if (graphicsUp_) ShutdownGraphics();
    gRenderMode = 0;
    host::Shutdown();
    unsetenv("VESKA_GLIDE_LIBRARY");
    fixtures::GameArchiveTest::TearDown();
  }
  // The flight's display in mode 1 with the scene over a forest at noon.
  void OpenScene(uint32_t width = kWidth) {
    uint32_t w = width, h = width * 3 / 4;
    SetTextureDetailLevel(2);
    ASSERT_EQ(InitGraphics(w, h, 1, 1), 1) << "error " << gGraphicsError;
    graphicsUp_ = true;
    ASSERT_EQ(LoadTextureSets(0, 0), 1) << "error " << gGraphicsError << " " << gDisplayDeviceName;
    ASSERT_EQ(LoadTerrainMap(0), 1);
    ASSERT_EQ(InitFlightPalette(), 1);
    ASSERT_EQ(LoadWorldScene(int32_t(w), 256, 12), 1);
    sceneUp_ = true;
    SetVisibility(16, 14);
    SetSceneDetailMode(1, 2);
    viewport_ = CreateViewport(20000, int32_t(gFramePitch), 0, 0, int32_t(w), int32_t(h));
    ASSERT_NE(viewport_, nullptr);
    SetViewportClearLines(viewport_, int32_t(h));
    ASSERT_EQ(AttachViewportToCamera(0, viewport_), 1);
    SetCameraFov(0, 12376);
    // Somewhere over land, looking a little down.
    for (int32_t ix = 0; ix < 256; ++ix) {
      for (int32_t iz = 0; iz < 256; ++iz) {
        if ((TerrainCellAt(ix, iz).texture & 31) == 5 && TerrainCellAt(ix, iz).texture != 0) {
          const Vector3 p{ix * (1 << 21) + (1 << 20), 0, iz * (1 << 21) + (1 << 20)};
          SetViewPosition(gCameraSlots[0].view,
                          Vector3{p.x, std::max(0, GetTerrainHeightUnderPoint(p)) + 60000, p.z});
          SetViewAngles(gCameraSlots[0].view, Angles3{0, uint16_t(65536 - 1600), 0});
          ResetTimeOfDay(12, 0, 0);
          return;
        }
      }
    }
    FAIL() << "no forest in the theatre";
  }
  void DrawFrame() {
    UpdateWorldScene();
    RenderSceneHardware(0);
    FlushViewport(viewport_);
    AddOverlayRect(nullptr, 2);
    FlushOverlay();
  }
  bool graphicsUp_ = false, sceneUp_ = false;
  Viewport* viewport_ = nullptr;
};

TEST_F(GlideMode, OfferedOnlyWithACompleteDriverLibrary) {
  EXPECT_TRUE(IsGlideAvailable());
  setenv("VESKA_GLIDE_LIBRARY", VESKA_GLIDE_STANDIN_LACKING, 1);
  EXPECT_FALSE(IsGlideAvailable()) << "a library without guTexSource";
  setenv("VESKA_GLIDE_LIBRARY", "/nonexistent/libglide2x.so", 1);
  EXPECT_FALSE(IsGlideAvailable());
  // A flight forced into mode 1 without the library fails with "no device".
  uint32_t w = kWidth, h = kHeight;
  EXPECT_EQ(InitGraphics(w, h, 1, 1), 0);
  EXPECT_EQ(gGraphicsError, 2u);
  ShutdownGraphics();
}

TEST_F(GlideMode, OpensLoadsTexturesDrawsTheSceneAndCloses) {
  fixtures::GlideStandin standin(VESKA_GLIDE_STANDIN);
  ASSERT_TRUE(standin.ok());
  OpenScene();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(standin.Calls("grGlideInit"), 1);
  EXPECT_EQ(standin.Last("grSstWinOpen"), "0,7,0,0,0,2,1");  // 640 x 480, a depth buffer
  EXPECT_EQ(gOverlayDirect, 0u);
  // Every texture file the table names went to the card once; the repeats share it.
  EXPECT_GT(standin.Textures(), 60);
  EXPECT_EQ(standin.Textures(), standin.Calls("guTexDownloadMipMap"));

  DrawFrame();
  DrawFrame();
  EXPECT_GT(standin.Triangles(), 200);
  EXPECT_GE(standin.Calls("grBufferSwap"), 2);
  EXPECT_GT(standin.Calls("guTexSource"), 0);
  // The shown picture: sky above, ground below, and the two differ.
  const uint16_t sky = standin.Pixel(0, kWidth / 2, 10);
  const uint16_t ground = standin.Pixel(0, kWidth / 2, kHeight - 10);
  EXPECT_NE(sky, ground);
  EXPECT_GT(sky & 31, 20) << "the sky is blue";
  EXPECT_GT(((ground >> 5) & 63) / 2, ground >> 11) << "the forest is green";
  EXPECT_GT(((ground >> 5) & 63) / 2, ground & 31) << "the forest is green";
  standin.DumpIfAsked("glide_forest.ppm", kWidth, kHeight);

  ShutdownGraphics();
  graphicsUp_ = false;
  EXPECT_EQ(standin.Calls("grSstWinClose"), 1);
  EXPECT_EQ(standin.Calls("grGlideShutdown"), 1);
  EXPECT_EQ(gRenderMode, 0u);
}

TEST_F(GlideMode, OverlayPixelsOfTheClearColourLeaveThePictureSeen) {
  fixtures::GlideStandin standin(VESKA_GLIDE_STANDIN);
  ASSERT_TRUE(standin.ok());
  for (bool twoMegabytes : {false, true}) {
    SCOPED_TRACE(twoMegabytes);
    standin.SetBoardMemory(twoMegabytes ? 2 : 4);
    // On a 2 MB card above 640 pixels the 2D buffer is written directly.
    OpenScene(twoMegabytes ? 800 : 640);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(gOverlayDirect, twoMegabytes ? 1u : 0u);
    DrawFrame();
    const int w = int(gDisplayWidth);
    const uint16_t before = standin.Pixel(0, 20, 20);
    // A box of ink at the top left; the rest of the 2D buffer stays the clear colour.
    uint8_t* buffer = GetOverlayBuffer();
    for (int y = 0; y < 10; ++y) std::memset(buffer + y * w, 254, 10);
    UpdateWorldScene();
    RenderSceneHardware(0);
    AddOverlayRect(nullptr, 0);
    FlushOverlay();
    EXPECT_EQ(standin.Pixel(0, 5, 5), Rgb565(gColourSlots[254].colour));
    EXPECT_EQ(standin.Pixel(0, 20, 20), before) << "the clear colour covered the scene";
    ShutdownGraphics();
    graphicsUp_ = false;
    if (viewport_ != nullptr) DestroyViewport(viewport_);
    viewport_ = nullptr;
    UnloadWorldScene();
    sceneUp_ = false;
    UnloadAllObjectData();
    gWorldScene = WorldSceneState{};
    FreeFlightPalette();
  }
}

// The card shows a colour as the software mode's palette does, through its gamma curve: a plain
// quad of red 40, green 80, blue 120 is shown as 69, 113, 150.
TEST_F(GlideMode, ColoursReachTheCardThroughThePalettesCurve) {
  fixtures::GlideStandin standin(VESKA_GLIDE_STANDIN);
  ASSERT_TRUE(standin.ok());
  OpenScene();
  ASSERT_FALSE(HasFatalFailure());
  UpdateWorldScene();
  RenderSceneHardware(0);
  const int32_t quad[4] = {-40, 30, 40, -30};
  DrawScreenQuad(viewport_, quad, 40u | 80u << 8 | 120u << 16 | 255u << 24, 0);
  FlushViewport(viewport_);
  AddOverlayRect(nullptr, 2);
  FlushOverlay();
  EXPECT_EQ(standin.Pixel(0, kWidth / 2, kHeight / 2), Rgb565(69u | 113u << 8 | 150u << 16));
}

TEST_F(GlideMode, ReadsSmallRectanglesOnlyAndSwapsTheFogColour) {
  fixtures::GlideStandin standin(VESKA_GLIDE_STANDIN);
  ASSERT_TRUE(standin.ok());
  OpenScene();
  ASSERT_FALSE(HasFatalFailure());
  uint32_t pixels[40 * 30] = {};
  const int before = standin.Calls("grLfbReadRegion");
  ReadScreenRect(pixels, ScreenRect{0, 0, 39, 29});  // 1,200 pixels: too many
  EXPECT_EQ(standin.Calls("grLfbReadRegion"), before);
  ReadScreenRect(pixels, ScreenRect{0, 0, 29, 29});  // 900
  EXPECT_EQ(standin.Calls("grLfbReadRegion"), before + 1);
  // RGBA bytes 10, 20, 30 go to the card as 0x00RRGGBB, through the palette's curve as every
  // colour the card shows (26, 42, 57); the stand-in writes the value with six figures.
  PresentFrame3D(10u | 20u << 8 | 30u << 16);
  EXPECT_NEAR(std::stod(standin.Last("grFogColorValue")), double(0x001A2A39), 10.0);
}

TEST_F(GlideMode, AFailedTestLockWritesTheOverlayDirectly) {
  fixtures::GlideStandin standin(VESKA_GLIDE_STANDIN);
  ASSERT_TRUE(standin.ok());
  standin.FailLock(true);
  uint32_t w = kWidth, h = kHeight;
  ASSERT_EQ(InitGraphics(w, h, 1, 1), 1);
  graphicsUp_ = true;
  EXPECT_EQ(gOverlayDirect, 1u);
}

}  // namespace
