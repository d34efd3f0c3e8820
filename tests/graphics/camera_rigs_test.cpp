// Camera rigs: the controllers holding their limits (look-at target dropped behind a hill or by a
// look key, pitch limits, the chase camera's lowest height, orbit and fixed placement) and the
// scene settings (visibility by weather and render mode, the detail mode's polygon groups).
#include "graphics/camera_rigs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "fixtures/archive_fixture.h"
#include "fixtures/db3d_fixture.h"
#include "graphics/graphics_core.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/scene_calls.h"
#include "graphics/terrain_map.h"
#include "graphics/terrain_query.h"
#include "graphics/view3d.h"
#include "graphics/world_scene.h"
#include "platform/fixed_math.h"

using fixtures::ModelSpec;
using fixtures::PolygonSpec;

namespace {

constexpr int32_t kCell = kTerrainCellSize;

// A hill at ix = 20 (roots 200, about 2.5 million high), flat land at root 30 elsewhere.
uint8_t HillCorner(int32_t ix, int32_t) { return ix == 20 ? 200 : 30; }
uint8_t HillCentre(int32_t ix, int32_t) { return ix == 19 || ix == 20 ? 150 : 30; }

ModelSpec PointModel(const std::string& name, int32_t radius = 1000) {
  ModelSpec m;
  m.name = name;
  m.modelClass = -1;
  m.radius = radius;
  m.vertices = {{0, 0, 0}};
  m.root = -1;
  return m;
}

// A model whose polygons carry the groups first .. last (one triangle each).
ModelSpec GroupsModel(const std::string& name, int32_t first, int32_t last) {
  ModelSpec m = PointModel(name);
  m.vertices = {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}};
  m.root = 0;
  for (int32_t g = first; g <= last; ++g) {
    PolygonSpec p;
    p.vertices = {0, 1, 2};
    p.group = uint8_t(g);
    p.back = g < last ? int32_t(m.polygons.size()) + 1 : -1;
    m.polygons.push_back(p);
  }
  return m;
}

Vector3 At(double cellX, double cellZ, int32_t y) {
  return {int32_t(cellX * kCell), y, int32_t(cellZ * kCell)};
}

class CameraRigsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    terrain_ =
        std::make_unique<fixtures::LoadedTerrain>(fixtures::BuildTerrain(HillCorner, HillCentre));
    archive_ = std::make_unique<fixtures::LoadedArchive>(
        std::vector<std::pair<std::string, std::vector<uint8_t>>>{
            {"TDB000", fixtures::BuildDatabaseImage(
                           {PointModel("CARRIER"), PointModel("TARGET"), PointModel("BASE"),
                            GroupsModel("EARTH", 4, 18), GroupsModel("SKY", 0, 3)})}});
    ASSERT_TRUE(trig_.ok());
    ASSERT_TRUE(terrain_->ok());
    ASSERT_EQ(LoadObjectDatabase("TDB000"), 1);
    gCameraSlots[0].view = CreateView3D(640, 4);
    gCameraSlots[1].view = CreateView3D(256, 3);
    ASSERT_NE(gCameraSlots[0].view, nullptr);
    carrier_ = FindModel("CARRIER");
    target_ = FindModel("TARGET");
    base_ = FindModel("BASE");
    gCameraFrameCounter = 0;
  }
  void TearDown() override {
    for (CameraSlot& s : gCameraSlots) {
      FreeBlock(s.view);
      s = CameraSlot{};
    }
    gWorldScene = WorldSceneState{};
    gRenderMode = 0;
    archive_.reset();
    terrain_.reset();
  }
  // One frame of slot 0's controller.
  static void Frame() {
    CameraSlot& s = gCameraSlots[0];
    s.controller(&s);
    ++gCameraFrameCounter;
  }
  static View3D* View() { return gCameraSlots[0].view; }

  fixtures::LoadedTrigTables trig_;
  std::unique_ptr<fixtures::LoadedTerrain> terrain_;
  std::unique_ptr<fixtures::LoadedArchive> archive_;
  Model* carrier_ = nullptr;
  Model* target_ = nullptr;
  Model* base_ = nullptr;
};

TEST_F(CameraRigsTest, SlotsNeedAView) {
  EXPECT_EQ(IsCameraSlotValid(0), 1);
  EXPECT_EQ(IsCameraSlotValid(2), 0);
  EXPECT_EQ(IsCameraSlotValid(3), 0);
  EXPECT_EQ(IsCameraSlotValid(-1), 0);
  EXPECT_EQ(SetCameraFixed(2, carrier_, nullptr, nullptr), 0);
  EXPECT_EQ(SetCameraLookAt(0, target_, nullptr, Vector3{0, 0, 0}), 0);
}

TEST_F(CameraRigsTest, LookAtTargetBehindAHillIsDroppedWithinEightFrames) {
  carrier_->position = At(12.5, 12.5, 200000);
  target_->position = At(18.5, 12.5, 100000);  // in plain sight in front of the hill
  ASSERT_EQ(SetCameraLookAt(0, target_, carrier_, Vector3{0, 0, 0}), 1);
  for (int32_t i = 0; i < 16; ++i) Frame();
  EXPECT_EQ(gCameraSlots[0].firstModel, target_);
  // Looking along +x at a target ahead and a little below.
  EXPECT_GT(gCameraSlots[0].heading, 16384 - 200);
  EXPECT_LT(gCameraSlots[0].heading, 16384 + 200);
  EXPECT_LT(gCameraSlots[0].pitch, 0);
  target_->position = At(26.5, 12.5, 100000);  // now behind the hill
  int32_t frames = 0;
  while (gCameraSlots[0].firstModel != nullptr && frames < 20) {
    Frame();
    ++frames;
  }
  EXPECT_LE(frames, 8);
  EXPECT_EQ(gCameraSlots[0].firstModel, nullptr);
  // The view keeps its last heading and pitch relative to the carrier.
  const int16_t heading = gCameraSlots[0].heading;
  const int16_t pitch = gCameraSlots[0].pitch;
  for (int32_t i = 0; i < 3; ++i) Frame();
  EXPECT_NEAR(gCameraSlots[0].heading, heading, 2);
  EXPECT_NEAR(gCameraSlots[0].pitch, pitch, 2);
}

TEST_F(CameraRigsTest, LookKeyDropsThePadlockAtOnce) {
  carrier_->position = At(12.5, 12.5, 200000);
  target_->position = At(14.5, 12.5, 200000);
  ASSERT_EQ(SetCameraLookAt(0, target_, carrier_, Vector3{0, 0, 0}), 1);
  Frame();
  ASSERT_EQ(gCameraSlots[0].firstModel, target_);
  SetCameraExtraAngles(0, 0, 0, 300);
  Frame();
  EXPECT_EQ(gCameraSlots[0].firstModel, nullptr);
}

TEST_F(CameraRigsTest, LookPitchStaysWithinItsLimits) {
  struct Case {
    int32_t targetHeight;
    int16_t pitchStep;
    int32_t expected;
  } cases[] = {
      {20000000, 0, kLookPitchMax},   // straight above
      {-20000000, 0, kLookPitchMin},  // straight below
  };
  for (const Case& c : cases) {
    carrier_->position = At(12.5, 12.5, 200000);
    target_->position = carrier_->position;
    target_->position.x += 1000;
    target_->position.y += c.targetHeight;
    ASSERT_EQ(SetCameraLookAt(0, target_, carrier_, Vector3{0, 0, 0}), 1);
    Frame();
    EXPECT_EQ(gCameraSlots[0].pitch, c.expected) << c.targetHeight;
  }
  // Without a target the look keys stop at the limits too.
  ASSERT_EQ(SetCameraLookAt(0, nullptr, carrier_, Vector3{0, 0, 0}), 1);
  SetCameraExtraAngles(0, 0, 2000, 0);
  for (int32_t i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(gCameraSlots[0].pitch, kLookPitchMax);
  SetCameraExtraAngles(0, 0, -2000, 0);
  for (int32_t i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(gCameraSlots[0].pitch, kLookPitchMin);
}

TEST_F(CameraRigsTest, ChaseCameraOverTheSeaStaysAbove1200) {
  target_->position = At(12.5, 12.5, 0);
  const Vector3 offset{0, -20000, -40000};  // would put the camera under the water
  const Angles3 angles{0, 0, 0};
  for (int32_t lagged : {0, 1}) {
    ASSERT_EQ(SetCameraChase(0, lagged, target_, offset, angles), 1);
    for (int32_t i = 0; i < 40; ++i) {
      Frame();
      ASSERT_GE(View()->position.y, kChaseMinHeight) << lagged << " " << i;
    }
  }
}

// A chase camera that starts on a model stands behind it turned by the flight model's byte
// (64ths of a binary angle): a byte of 64 turns the start a sixteenth of a turn round the model.
TEST_F(CameraRigsTest, AFreshChaseStartsTurnedByTheFlightModelsByte) {
  target_->position = At(12.5, 12.5, 500000);
  const Vector3 offset{0, 0, 30000};
  const auto startBearing = [&](int32_t (*byte)(const Model*)) {
    gSceneCalls.chaseHeadingByte = byte;
    EXPECT_EQ(SetCameraFixed(0, carrier_, &offset, nullptr), 1);  // the next chase starts afresh
    EXPECT_EQ(SetCameraChase(0, 1, target_, offset, Angles3{0, 0, 0}), 1);
    return std::atan2(double(View()->position.x) - target_->position.x,
                      double(View()->position.z) - target_->position.z) * 180.0 / std::numbers::pi;
  };
  const double none = startBearing(nullptr);
  const double zero = startBearing([](const Model*) -> int32_t { return 0; });
  const double turned = startBearing([](const Model*) -> int32_t { return 64; });
  const double back = startBearing([](const Model*) -> int32_t { return -64; });
  gSceneCalls = SceneCalls{};
  EXPECT_NEAR(zero, none, 0.01);
  EXPECT_NEAR(std::abs(turned - none), 22.5, 1.0);
  EXPECT_NEAR(turned - none, -(back - none), 1.0);
}

TEST_F(CameraRigsTest, LaggedChaseCatchesUpWithAMovingModel) {
  target_->position = At(12.5, 12.5, 500000);
  const Vector3 offset{0, 0, 30000};
  ASSERT_EQ(SetCameraChase(0, 1, target_, offset, Angles3{0, 0, 0}), 1);
  // The model flies along +x; the camera keeps its distance after the lag settles.
  for (int32_t i = 0; i < 400; ++i) {
    target_->position.x += 3000;
    Frame();
  }
  const int64_t dx = int64_t(View()->position.x) - target_->position.x;
  const int64_t dz = int64_t(View()->position.z) - target_->position.z;
  EXPECT_NEAR(std::sqrt(double(dx * dx + dz * dz)), 30000.0, 3000.0);
}

TEST_F(CameraRigsTest, FixedAndOrbitPlacement) {
  carrier_->position = At(12.5, 12.5, 300000);
  const Vector3 offset{100, 2000, -3000};
  ASSERT_EQ(SetCameraFixed(0, carrier_, &offset, nullptr), 1);
  EXPECT_EQ(View()->position.x, carrier_->position.x + 100);
  EXPECT_EQ(View()->position.y, carrier_->position.y + 2000);
  EXPECT_EQ(View()->position.z, carrier_->position.z - 3000);
  // With a turned carrier the offset turns with it: a quarter turn takes +z to +x.
  const Angles3 turned{0, 0, 16384};
  ASSERT_EQ(SetModelOrientation(carrier_, &turned), 1);
  const Vector3 ahead{0, 0, 10000};
  ASSERT_EQ(SetCameraFixed(0, carrier_, &ahead, nullptr), 1);
  EXPECT_NEAR(View()->position.x - carrier_->position.x, 10000, 10);
  EXPECT_NEAR(View()->position.z - carrier_->position.z, 0, 10);
  // Orbit: beyond the base on the line from the target, never lower than the offset's height.
  base_->position = At(12.5, 12.5, 300000);
  target_->position = At(12.5, 13.5, 300000);
  const Vector3 orbitOffset{0, 5000, 20000};
  ASSERT_EQ(SetCameraOrbit(0, base_, target_, orbitOffset), 1);
  EXPECT_GE(View()->position.y, base_->position.y + 5000);
  EXPECT_LT(View()->position.z, base_->position.z);  // on the far side from the target
  SetCameraExtraAngles(0, 0, 4000, 0);
  for (int32_t i = 0; i < 8; ++i) Frame();
  EXPECT_GE(View()->position.y, base_->position.y + 5000);
}

TEST_F(CameraRigsTest, MainCameraStaysAboveTheGround) {
  // A fixed camera on a model sunk into the hill is lifted to 600 above the terrain under it.
  carrier_->position = At(20.0, 12.5, 0);
  ASSERT_EQ(SetCameraFixed(0, carrier_, nullptr, nullptr), 1);
  ASSERT_EQ(SetCameraFixed(1, carrier_, nullptr, nullptr), 1);
  UpdateCameras();
  EXPECT_EQ(View()->position.y, GetTerrainHeightUnderPoint(View()->position) + 600);
  EXPECT_EQ(gCameraSlots[1].view->position.y, 0);  // only the main camera
  carrier_->position.y = 5000000;
  UpdateCameras();
  EXPECT_EQ(View()->position.y, 5000000);
}

TEST_F(CameraRigsTest, VisibilityByWeatherAndRenderMode) {
  struct Case {
    uint32_t mode;
    int32_t flags, setting;
    int32_t range, cloudBase, baseFade, puffs;
  } cases[] = {
      {0, 0, 14, 38016000, 0, 0, 0},
      {0, 64, 14, 20275200, 0, 0, 0},
      {0, 32 | 1, 14, 20275200, INT32_MAX, 160, 0},
      {0, 16, 14, 38016000, 0, 0, 1},
      {2, 32, 18, 2534400, 0, 160, 0},
      {2, 32, 12, 2534400, 0, 160, 0},
      {2, 64, 12, 12 * 10560 * 120, 0, 0, 0},
      {2, 0, 12, 12 * 14520 * 120, 0, 0, 0},
  };
  for (const Case& c : cases) {
    gRenderMode = c.mode;
    gWorldScene.cloudTop = 12345;
    SetVisibility(c.flags, c.setting);
    EXPECT_EQ(gWorldScene.visibilityRange, c.range) << c.mode << " " << c.flags;
    EXPECT_EQ(gWorldScene.cloudBase, c.cloudBase) << c.flags;
    EXPECT_EQ(gWorldScene.cloudTop, 0);
    EXPECT_EQ(gWorldScene.baseFade, c.baseFade) << c.flags;
    EXPECT_EQ(gWorldScene.cloudPuffsOn, c.puffs) << c.flags;
  }
}

TEST_F(CameraRigsTest, DetailModeShowsGroundAndSkyGroups) {
  gWorldScene.earth = FindModel("EARTH");
  gWorldScene.sky = FindModel("SKY");
  const auto shown = [](Model* m, int32_t group) { return FindPolygonGroup(m, group)->size > 0; };
  struct Case {
    int32_t skyBands, detail;
    const char* ground;  // parts 0-14, '1' shown
    const char* bands;   // sky groups 1-3
    int32_t viewDetail;
  } cases[] = {
      {0, 2, "111100011111111", "000", 4}, {1, 2, "111100011111111", "111", 4},
      {1, 1, "101000001010101", "111", 5}, {1, 0, "100000001000100", "110", 6},
      {0, 0, "100000001000100", "000", 6},
  };
  for (const Case& c : cases) {
    SetSceneDetailMode(c.skyBands, c.detail);
    std::string ground, bands;
    for (int32_t k = 0; k < kEarthParts; ++k) ground += shown(gWorldScene.earth, 4 + k) ? '1' : '0';
    for (int32_t g = 1; g <= 3; ++g) bands += shown(gWorldScene.sky, g) ? '1' : '0';
    EXPECT_EQ(ground, c.ground) << c.skyBands << " " << c.detail;
    EXPECT_EQ(bands, c.bands) << c.skyBands << " " << c.detail;
    EXPECT_EQ(View()->detailLevel, c.viewDetail);
    EXPECT_TRUE(shown(gWorldScene.sky, 0));
  }
}

TEST_F(CameraRigsTest, ProjectionInFrontAndBehind) {
  carrier_->position = At(12.5, 12.5, 300000);
  ASSERT_EQ(SetCameraFixed(0, carrier_, nullptr, nullptr), 1);
  Vector3 screen;
  Vector3 ahead = carrier_->position;
  ahead.z += 100000;
  ahead.x += 10000;
  EXPECT_TRUE(ProjectToCamera(0, &screen, ahead));
  EXPECT_GT(screen.x, 0);
  Vector3 behind = carrier_->position;
  behind.z -= 100000;
  EXPECT_FALSE(ProjectToCamera(0, &screen, behind));
  EXPECT_TRUE(ProjectToCameraRaw(0, &screen, Vector3{0, 1000, 50000}));
  EXPECT_GT(screen.y, 0);
  EXPECT_FALSE(ProjectToCamera(2, &screen, ahead));
}

}  // namespace
