// The world scene over the generated theatre and standard databases of the game folder: loading,
// the light by the time of day, the sky objects under an overcast, the cloud puffs laid out the
// same for a cell whenever the camera comes back, and the ground clutter's turn.
#include "graphics/world_scene.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "fixtures/archive_fixture.h"
#include "fixtures/raster_fixture.h"
#include "graphics/camera_rigs.h"
#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/overlay2d.h"
#include "graphics/placement.h"
#include "graphics/scene_grid.h"
#include "graphics/surface8.h"
#include "graphics/terrain_map.h"
#include "graphics/view3d.h"
#include "graphics/viewport.h"
#include "host/host.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/fixed_math.h"
#include "platform/vector_math.h"

namespace {

std::string GameFolder() {
  const char* env = std::getenv("VESKA_GAME_DIR");
  return env && *env ? env : VESKA_GAME_FOLDER;
}

uint32_t Red(uint32_t c) { return c & 255; }
uint32_t Blue(uint32_t c) { return (c >> 16) & 255; }

class WorldSceneTest : public ::testing::Test {
 protected:
  void Load(uint32_t mode) {
    ASSERT_TRUE(trig_.ok());
    ASSERT_EQ(chdir(GameFolder().c_str()), 0) << GameFolder();
    ASSERT_TRUE(OpenArchive("VeskaDemo.Dat"));
    ASSERT_EQ(LoadTerrainMap(0), 1);
    ASSERT_EQ(InitFlightPalette(), 1);
    gRenderMode = mode;
    ASSERT_EQ(LoadWorldScene(640, 256, 12), 1);
  }
  void TearDown() override {
    UnloadWorldScene();
    UnloadAllObjectData();
    FreeFlightPalette();
    CloseArchive();
    gRenderMode = 0;
    gWorldScene = WorldSceneState{};
  }
  static View3D* View() { return gCameraSlots[0].view; }

  fixtures::LoadedTrigTables trig_;
};

TEST_F(WorldSceneTest, LoadsTheStandardModelsAndLocksItsSlots) {
  Load(0);
  const WorldSceneState& w = gWorldScene;
  EXPECT_NE(w.sky, nullptr);
  EXPECT_NE(w.earth, nullptr);
  EXPECT_NE(w.sunDay, nullptr);
  EXPECT_NE(w.sunNight, nullptr);
  for (Model* s : w.stars) EXPECT_NE(s, nullptr);
  for (Model* c : w.clouds) EXPECT_NE(c, nullptr);
  for (Model* h : w.clutter) ASSERT_NE(h, nullptr);
  for (const ModelPolygon* p : w.earthParts) ASSERT_NE(p, nullptr);
  // Every scene model stays out of the scene grid.
  for (Model* m : {w.sky, w.earth, w.sun, w.stars[0], w.clouds[0], w.clutter[0]}) {
    EXPECT_TRUE(m->flags & kModelInactive) << m->name;
  }
  std::set<int32_t> slots = {w.skySlots[0], w.skySlots[1], w.skySlots[2], w.fogSlot, w.cloudSlot};
  EXPECT_EQ(slots.size(), 5u);
  for (int32_t s : slots) {
    EXPECT_GE(s, kFirstFreeSlot);
    EXPECT_LE(s, kLastFreeSlot);
    EXPECT_EQ(gColourSlots[s].key, kFixedSlotKey) << s;
  }
  EXPECT_EQ(gFogColourSlot, w.fogSlot);
  EXPECT_EQ(w.splitHeight, w.cloudOrigin[0].y);
  const VertexSet* sky = w.sky->vertexSet;
  for (int32_t i = 0; i < sky->count; ++i) ASSERT_GE(sky->vertices[i].y, 0);
  EXPECT_EQ(w.discHalfSize, 500);
  EXPECT_EQ(w.glareHalfSize, 250);
  EXPECT_EQ(w.flares[0].right - w.flares[0].left, 2 * (640 * 60 / 1024 / 2));
  EXPECT_EQ(IsCameraSlotValid(0), 1);
  EXPECT_EQ(IsCameraSlotValid(1), 1);
  EXPECT_TRUE(SceneGridExists());
}

TEST_F(WorldSceneTest, LightByTimeOfDay) {
  Load(0);
  struct Case {
    int16_t hours, minutes;
    int32_t level, nightAlpha;
    uint32_t light;  // 0: a warm colour (more red than blue) is expected
  } cases[] = {
      {12, 0, 255, 0, kWhite}, {0, 0, 48, 255, 0xFF3F3F3Fu},
      {7, 0, 255, 0, kWhite},  {19, 0, 48, 255, 0xFF3F3F3Fu},
      {6, 0, -1, 0, 0},        {18, 0, -1, 0, 0},
  };
  for (const Case& c : cases) {
    ResetTimeOfDay(c.hours, c.minutes, 0);
    UpdateSunAndLight(true);
    const WorldSceneState& w = gWorldScene;
    SCOPED_TRACE(c.hours);
    if (c.level >= 0) {
      EXPECT_EQ(w.lightLevel, c.level);
    } else {
      EXPECT_GT(w.lightLevel, 240);  // sunrise and sunset: the sun on the horizon
    }
    EXPECT_EQ(w.nightAlpha, c.nightAlpha);
    EXPECT_EQ(int32_t(w.sunNight->colour1 >> 24), c.nightAlpha);
    if (c.light != 0) {
      EXPECT_EQ(w.lightColour, c.light);
    } else {
      EXPECT_GT(Red(w.lightColour), Blue(w.lightColour));
      EXPECT_NE(w.skyBase, kDaylight);  // the sky takes the sunset colour
    }
  }
  // Noon: the sun straight up and the day part opaque; midnight: straight down.
  ResetTimeOfDay(12, 0, 0);
  UpdateSunAndLight(true);
  EXPECT_EQ(gWorldScene.sunDirection[1], 16384);
  EXPECT_EQ(int32_t(gWorldScene.sunDay->colour1 >> 24), 255);
  ResetTimeOfDay(0, 0, 0);
  UpdateSunAndLight(true);
  EXPECT_EQ(gWorldScene.sunDirection[1], -16384);
  EXPECT_EQ(int32_t(gWorldScene.sunDay->colour1 >> 24), 0);
}

TEST_F(WorldSceneTest, SunModelDiscStandsWhereTheSunDirectionPoints) {
  Load(0);
  const WorldSceneState& w = gWorldScene;
  for (int16_t hours : {0, 6, 9, 12, 15, 18, 21}) {
    ResetTimeOfDay(hours, 0, 0);
    UpdateSunAndLight(true);
    ASSERT_NE(w.sun->orientation, nullptr);
    Matrix3 m;
    BuildRotationMatrix(&m, w.sun->orientation->angles);
    // The centre of the day disc in the world frame, against the sun direction.
    const ModelPolygon* day = w.sunDay;
    int64_t c[3] = {0, 0, 0};
    for (int32_t k = 0; k < day->vertexCount; ++k) {
      const ModelVertex& v = w.sun->vertexSet->vertices[day->references[k] / kVertexBytes];
      const int64_t body[3] = {v.x, v.y, v.z};
      for (int32_t i = 0; i < 3; ++i) {
        c[i] += (m.m[i][0] * body[0] + m.m[i][1] * body[1] + m.m[i][2] * body[2]) >> 14;
      }
    }
    const double length =
        std::sqrt(double(c[0]) * c[0] + double(c[1]) * c[1] + double(c[2]) * c[2]);
    const double dot = (c[0] * double(w.sunDirection[0]) + c[1] * double(w.sunDirection[1]) +
                        c[2] * double(w.sunDirection[2])) /
                       (length * 16384.0);
    EXPECT_GT(dot, 0.99) << hours;
  }
}

TEST_F(WorldSceneTest, OvercastNeverShowsStarsOrCloudTilesInSoftwareMode) {
  Load(0);
  ResetTimeOfDay(0, 0, 0);
  UpdateSunAndLight(true);
  for (int32_t flags : {1, 1 | 16, 1 | 16 | 32}) {
    SetVisibility(flags, 14);
    for (int32_t height : {1000, 1200000, 30000000, 2000000000}) {
      SetViewPosition(View(), Vector3{100 << 21, height, 100 << 21});
      UpdateSkyColours();
      EXPECT_EQ(gWorldScene.skyObjects, 0) << flags << " " << height;
    }
  }
  // Without the overcast the clouds-and-stars option shows them above the (zero) cloud base.
  SetVisibility(16, 14);
  UpdateSkyColours();
  EXPECT_EQ(gWorldScene.skyObjects, 1);
  SetVisibility(0, 14);
  UpdateSkyColours();
  EXPECT_EQ(gWorldScene.skyObjects, 0);
}

TEST_F(WorldSceneTest, CloudPuffsAreTheSameEachTimeTheCameraReturnsToACell) {
  Load(2);
  ResetTimeOfDay(12, 0, 0);
  UpdateSunAndLight(true);
  SetVisibility(16, 14);
  for (Model* p : gWorldScene.puffs) ASSERT_NE(p, nullptr);
  const auto layout = [] {
    std::vector<int32_t> values;
    for (const Model* p : gWorldScene.puffs) {
      values.insert(values.end(), {p->position.x, p->position.y, p->position.z, p->radius});
    }
    return values;
  };
  SetViewPosition(View(), Vector3{100 << 21, 600000, 100 << 21});
  UpdateCloudPuffs(true);
  const std::vector<int32_t> first = layout();
  for (const Model* p : gWorldScene.puffs) {
    EXPECT_GE(p->position.y, 504000 - 4 * 12000);
    EXPECT_GE(p->radius, int32_t(0.7 * 30 * 12000));
    EXPECT_LE(p->radius, int32_t(0.7 * 70 * 12000));
  }
  // Another cell lays the puffs out anew; back in the first cell they are as they were.
  SetViewPosition(View(), Vector3{(100 << 21) + 3 * 0x2000000, 600000, 100 << 21});
  UpdateCloudPuffs(true);
  EXPECT_NE(layout(), first);
  // Laying the puffs out leaves the generator the rest of the flight shares where it was.
  LibrarySeedRandom(77);
  const int32_t next = LibraryRandom();
  LibrarySeedRandom(77);
  SetViewPosition(View(), Vector3{(100 << 21) + 12345, 600000, (100 << 21) + 5000});
  UpdateCloudPuffs(true);
  EXPECT_EQ(layout(), first);
  EXPECT_EQ(LibraryRandom(), next);
}

TEST_F(WorldSceneTest, StaticClutterHolderDrawnAtItsTurnKeepsItsPlace) {
  Load(0);
  SetNightLights(1);
  SetViewPosition(View(), Vector3{100 << 21, 300000, 100 << 21});
  Model* holder = gWorldScene.clutter[5];
  gWorldScene.clutterTurn = 4;
  holder->flags |= kModelDrawnThisFrame;
  holder->position = {1, 2, 3};
  UpdateGroundClutter();
  EXPECT_EQ(gWorldScene.clutterTurn, 5);
  EXPECT_FALSE(holder->flags & kModelDrawnThisFrame);
  EXPECT_EQ(holder->position.x, 1);
  EXPECT_EQ(holder->position.z, 3);
  // At its next turn it is placed afresh (or made inactive where no shape fits the ground).
  gWorldScene.clutterTurn = 4;
  UpdateGroundClutter();
  EXPECT_TRUE(holder->position.x != 1 || (holder->flags & kModelInactive));
  // Night lights off: every holder is inactive and out of the grid.
  SetNightLights(0);
  for (const Model* h : gWorldScene.clutter) {
    EXPECT_TRUE(h->flags & kModelInactive);
    EXPECT_FALSE(h->flags & kModelInSceneGrid);
  }
}

TEST_F(WorldSceneTest, BillboardGeometry) {
  Load(0);
  Model* b = CreateBillboard(1000, 400, 125);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->modelClass, 7);
  EXPECT_EQ(b->radius, 700);
  EXPECT_EQ(gWorldScene.sky->next, b);
  const ModelVertex* v = b->vertexSet->vertices;
  EXPECT_EQ(v[0].x, 500);
  EXPECT_EQ(v[0].y, 200);
  EXPECT_EQ(v[2].x, -500);
  EXPECT_EQ(v[2].y, -200);
  EXPECT_EQ(b->root->texture, 125);
  EXPECT_EQ(b->root->vertexCount, 4);
  SetBillboardSize(b, 300, 900);
  EXPECT_EQ(b->radius, 630);
}

TEST(WeaponVideoBackground, GreenByLightLevelAndTheMarkRemoved) {
  View3D view{};
  struct Case {
    int32_t mode, level, centre;  // centre -1: left as it was (no fill)
  } cases[] = {{0, 255, 252}, {0, 192, 252}, {0, 191, 251}, {0, 100, 250}, {0, 48, 250},
               {1, 255, -1}};
  for (const Case& c : cases) {
    fixtures::RasterFrame frame(64, 48);
    Viewport* viewport = frame.NewViewport(64, 48);
    ASSERT_NE(viewport, nullptr);
    SetViewportClearLines(viewport, 48);
    gCameraSlots[1].view = &view;
    gCameraSlots[1].viewport = viewport;
    gWorldScene.lightLevel = c.level;
    ClearViewBackground(1, c.mode);
    FlushViewport(viewport);
    EXPECT_EQ(frame.at(32, 24), c.centre < 0 ? 0 : c.centre) << c.level;
    EXPECT_EQ(frame.at(0, 47), c.centre < 0 ? 0 : c.centre) << c.level;
    EXPECT_EQ(view.flags, 0);
  }
  gCameraSlots[1] = CameraSlot{};
  gWorldScene = WorldSceneState{};
}

// A whole frame of the software mode over the coast: sky above, terrain below, and the night
// darker than the noon.
class WorldSceneFrameTest : public WorldSceneTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host::Init(host::Backend::Headless));
    SetDesktopDisplayMode(1024, 768, 32);
  }
  void TearDown() override {
    if (viewport_ != nullptr) DestroyViewport(viewport_);
    WorldSceneTest::TearDown();
    CloseDirectDraw();
    host::Shutdown();
  }
  // A cell of sea two cells from land, and the direction (+1 or -1 along x) of the land.
  static void FindCoast(int32_t* ix, int32_t* iz, int32_t* towardsLand) {
    for (int32_t r = 0; r < 128; ++r) {
      for (int32_t x = 128 - r; x <= 128 + r; ++x) {
        for (int32_t z : {128 - r, 128 + r}) {
          for (int32_t d : {1, -1}) {
            if (TerrainCellAt(x, z).cornerRoot < 15 &&
                TerrainCellAt(x + 2 * d, z).cornerRoot > 40) {
              *ix = x;
              *iz = z;
              *towardsLand = d;
              return;
            }
          }
        }
      }
    }
    *ix = *iz = -1;
  }
  // Renders frames at the hour, as the flight does (update, scan, one flush each), until the
  // palette has no commit pending, so that the committed colours are those of the last frame's
  // pixels; a flush with nothing scanned would show the background only. Gives the mean
  // brightness of the top and bottom quarters (through the committed palette) and the share of
  // the bottom quarter left at the background colour.
  void Render(int16_t hours, double* top, double* bottom, double* bottomBackground) {
    ResetTimeOfDay(hours, 0, 0);
    UpdateWorldScene();
    ResetWorldScene();
    for (int32_t frame = 0; frame < 8 && (frame == 0 || GetCommitCountdown() >= 0); ++frame) {
      if (frame > 0) UpdateWorldScene();
      RenderSceneSoftware(0);
      FlushViewport(viewport_);
    }
    ASSERT_LT(GetCommitCountdown(), 0) << "the palette never settles";
    const uint8_t* p = LockFrameSurface();
    ASSERT_NE(p, nullptr);
    const int32_t background = SetViewportBackground(viewport_, -1);
    double sums[2] = {0, 0};
    int32_t counts[2] = {0, 0}, backgroundCount = 0;
    for (int32_t y = 0; y < 480; ++y) {
      const int32_t band = y < 120 ? 0 : y >= 360 ? 1 : -1;
      if (band < 0) continue;
      for (int32_t x = 0; x < 640; ++x) {
        const uint8_t i = p[size_t(y) * gFramePitch + x];
        const uint16_t* c = GetCommittedColour(i);
        sums[band] += (c[0] >> 8) + (c[1] >> 8) + (c[2] >> 8);
        ++counts[band];
        if (band == 1 && i == background) ++backgroundCount;
      }
    }
    UnlockFrameSurface();
    *top = sums[0] / counts[0] / 3;
    *bottom = sums[1] / counts[1] / 3;
    *bottomBackground = double(backgroundCount) / counts[1];
  }
  Viewport* viewport_ = nullptr;
};

TEST_F(WorldSceneFrameTest, LowPassOverTheCoastAtNoonAndAtNight) {
  uint32_t w = 640, h = 480;
  ASSERT_EQ(OpenDirectDrawDisplay(w, h, 1), 1);
  Load(0);
  SetVisibility(16, 14);
  SetSceneDetailMode(1, 2);
  SetNightLights(0);
  viewport_ = CreateViewport(20000, int32_t(gFramePitch), 0, 0, 640, 480);
  ASSERT_NE(viewport_, nullptr);
  SetViewportClearLines(viewport_, 480);
  ASSERT_EQ(AttachViewportToCamera(0, viewport_), 1);
  int32_t ix, iz, towardsLand;
  FindCoast(&ix, &iz, &towardsLand);
  ASSERT_GE(ix, 0) << "no coast in the theatre";
  // 2,500 feet over the water, looking at the land and a little down.
  SetViewPosition(View(), Vector3{(ix << 21) + 0x100000, 300000, (iz << 21) + 0x100000});
  SetViewAngles(View(),
                Angles3{0, uint16_t(65536 - 1200), uint16_t(towardsLand > 0 ? 16384 : 49152)});
  double noonTop, noonBottom, noonBackground;
  Render(12, &noonTop, &noonBottom, &noonBackground);
  EXPECT_LT(noonBackground, 0.5) << "the ground is not drawn";
  EXPECT_GT(noonTop, 60.0) << "the noon sky is dark";
  // Turned out to sea: no tile is drawn for the cells under water, the earth model shows there.
  SetViewAngles(View(),
                Angles3{0, uint16_t(65536 - 1200), uint16_t(towardsLand > 0 ? 49152 : 16384)});
  double seaTop, seaBottom, seaBackground;
  Render(12, &seaTop, &seaBottom, &seaBackground);
  EXPECT_LT(seaBackground, 0.05) << "the sea is not drawn";
  SetViewAngles(View(),
                Angles3{0, uint16_t(65536 - 1200), uint16_t(towardsLand > 0 ? 16384 : 49152)});
  double nightTop, nightBottom, nightBackground;
  Render(0, &nightTop, &nightBottom, &nightBackground);
  EXPECT_LT(nightTop, noonTop * 0.6);
  EXPECT_LT(nightBottom, noonBottom * 0.8);
}

}  // namespace
