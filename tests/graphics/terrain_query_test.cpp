// Terrain height, line of sight and collision over synthetic terrains and small models.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fixtures/archive_fixture.h"
#include "fixtures/db3d_fixture.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/terrain_map.h"
#include "graphics/terrain_query.h"

using fixtures::BuildTerrain;

namespace {

uint8_t Flat30(int32_t, int32_t) { return 30; }
// Rises along x by one root every cell, up to 250.
uint8_t TiltedCorner(int32_t ix, int32_t) { return uint8_t(ix < 200 ? 20 + ix : 220); }
uint8_t TiltedCentre(int32_t ix, int32_t) {
  // The centre root of a straight slope: the root whose height is nearest the corners' mean.
  const double mean = (TerrainRootHeight(TiltedCorner(ix, 0)) +
                       TerrainRootHeight(TiltedCorner(ix + 1, 0))) / 2.0;
  return uint8_t(std::lround(std::sqrt(mean / 64.0 + 375.0)));
}
// A ridge along z at ix = 10: corners 60 there, 20 elsewhere; centres 20.
uint8_t RidgeCorner(int32_t ix, int32_t) { return ix == 10 ? 60 : 20; }
uint8_t Low20(int32_t, int32_t) { return 20; }
// An island: land (root 40) within 4 cells of (50, 50), sea (root 10) around.
uint8_t IslandCorner(int32_t ix, int32_t iz) {
  return (std::abs(ix - 50) <= 4 && std::abs(iz - 50) <= 4) ? 40 : 10;
}
uint8_t IslandCentre(int32_t ix, int32_t iz) {
  return (std::abs(ix - 50) <= 3 && std::abs(iz - 50) <= 3) ? 40 : 10;
}

Vector3 Point(double cellX, double cellZ, int32_t y = 0) {
  return {int32_t(cellX * kTerrainCellSize), y, int32_t(cellZ * kTerrainCellSize)};
}

TEST(TerrainMap, RootHeightsAroundTheWaterLevel) {
  EXPECT_EQ(TerrainRootHeight(19), -896);
  EXPECT_EQ(TerrainRootHeight(20), 1600);
}

TEST(TerrainMap, DecodeRefusesDamagedMaps) {
  std::vector<TerrainCell> cells = BuildTerrain(Flat30, Flat30);
  std::vector<uint8_t> image = fixtures::TerrainImage(cells);
  std::vector<TerrainCell> out(kTerrainCellCount);
  EXPECT_EQ(DecodeTerrainMap(image.data(), image.size(), out.data()), TerrainError::None);
  EXPECT_EQ(out[300].planes[2][1], cells[300].planes[2][1]);
  EXPECT_EQ(DecodeTerrainMap(image.data(), image.size() - 1, out.data()), TerrainError::WrongSize);
  // A vertical plane (b = 0) in the last cell.
  const size_t last = kTerrainMapBytes - kTerrainCellBytes;
  image[last + 14] = 0;
  image[last + 15] = 0;
  EXPECT_EQ(DecodeTerrainMap(image.data(), image.size(), out.data()), TerrainError::ZeroVertical);
  cells[77].colour = 4;
  EXPECT_EQ(CheckTerrainColourIndices(cells.data(), 4), TerrainError::ColourOutOfRange);
  EXPECT_EQ(CheckTerrainColourIndices(cells.data(), 5), TerrainError::None);
  std::vector<uint8_t> encoded(kTerrainMapBytes);
  EncodeTerrainMap(cells.data(), encoded.data());
  EXPECT_EQ(encoded, fixtures::TerrainImage(cells));
}

TEST(TerrainMap, LoadRefusesAShortMapAndAColourPastTheTable) {
  std::vector<TerrainCell> cells = BuildTerrain(Flat30, Flat30);
  std::vector<uint8_t> shortMap = fixtures::TerrainImage(cells);
  shortMap.pop_back();
  {
    fixtures::LoadedArchive archive({{"TTM000", shortMap}, {"TTC000", fixtures::ColourImage(4)}});
    ASSERT_TRUE(archive.ok());
    EXPECT_EQ(LoadTerrainMap(0), 0);
    EXPECT_EQ(gTerrainMap, nullptr);
  }
  {
    fixtures::LoadedArchive archive({{"TTM100", fixtures::TerrainImage(cells)},
                                     {"TTC100", fixtures::ColourImage(3)}});
    ASSERT_TRUE(archive.ok());
    EXPECT_EQ(LoadTerrainMap(1), 0);  // colours 0..3 used, 3 in the table
    EXPECT_EQ(gTerrainMap, nullptr);
  }
  UnloadAllObjectData();
}

// The height formula reproduces the quantised roots at the centre and the corners of a cell,
// within the rounding of the 2.14 plane normals.
struct TerrainCase {
  const char* name;
  fixtures::RootFunction corner, centre;
  int32_t ix, iz;
};

class TerrainHeights : public ::testing::TestWithParam<TerrainCase> {};

TEST_P(TerrainHeights, MatchRootsAtCentreAndCorners) {
  const TerrainCase& c = GetParam();
  fixtures::LoadedTerrain terrain(BuildTerrain(c.corner, c.centre));
  ASSERT_TRUE(terrain.ok());
  const auto raw = [](const Vector3& p) {
    GetTerrainHeightUnderPoint(p);
    return gHeightQueryRawHeight;
  };
  EXPECT_EQ(raw(Point(c.ix + 0.5, c.iz + 0.5)), TerrainRootHeight(c.centre(c.ix, c.iz)));
  // Just inside each corner, in the triangle that holds it.
  const double in = 1.0 / 4096;
  const struct { double x, z; int dx, dz; } corners[] = {
      {in, in, 0, 0}, {1 - in, in, 1, 0}, {in, 1 - in, 0, 1}, {1 - in, 1 - in, 1, 1}};
  for (const auto& k : corners) {
    const int32_t expected = TerrainRootHeight(c.corner((c.ix + k.dx) & 255, (c.iz + k.dz) & 255));
    const int32_t got = raw(Point(c.ix + k.x, c.iz + k.z));
    // The plane's slope error (1/16384 per unit of run over half a cell) and the point's offset
    // from the corner give a few hundred units at most on these slopes.
    EXPECT_NEAR(got, expected, 400) << "corner " << k.dx << "," << k.dz;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Synthetic, TerrainHeights,
    ::testing::Values(TerrainCase{"flat", Flat30, Flat30, 7, 9},
                      TerrainCase{"tilted", TiltedCorner, TiltedCentre, 40, 3},
                      TerrainCase{"ridge", RidgeCorner, Low20, 9, 100},
                      TerrainCase{"ridge_far_side", RidgeCorner, Low20, 10, 100},
                      TerrainCase{"island_shore", IslandCorner, IslandCentre, 54, 50},
                      TerrainCase{"wrap", Flat30, Flat30, 255, 255}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TerrainQuery, SeaIsHeightZeroAndWaterWhileLandReportsItsSurface) {
  fixtures::LoadedTerrain terrain(BuildTerrain(IslandCorner, IslandCentre));
  ASSERT_TRUE(terrain.ok());
  EXPECT_EQ(GetTerrainHeightUnderPoint(Point(20.5, 20.5)), 0);
  EXPECT_EQ(gHeightQuerySurface, kSurfaceWater);
  EXPECT_LT(gHeightQueryRawHeight, 0);
  EXPECT_EQ(GetTerrainHeightUnderPoint(Point(50.5, 50.5)), TerrainRootHeight(40));
  EXPECT_EQ(gHeightQuerySurface, 3);  // the high nibble of the surface byte
  EXPECT_NE(gHeightQueryPlane, nullptr);
  EXPECT_EQ(gHeightQueryModel, nullptr);
}

TEST(TerrainQuery, TriangleCornersFollowTheTriangleUnderThePoint) {
  fixtures::LoadedTerrain terrain(BuildTerrain(TiltedCorner, TiltedCentre));
  ASSERT_TRUE(terrain.ok());
  Vector3 centre, a, b;
  // High-x triangle of cell (40, 3): corners (cx + h, cz + h) and (cx + h, cz - h).
  const int32_t h = kTerrainHalfCell;
  const int32_t got = GetTerrainTriangleCorners(Point(40.9, 3.5), &centre, &a, &b);
  EXPECT_EQ(centre.x, 40 * kTerrainCellSize + h);
  EXPECT_EQ(centre.z, 3 * kTerrainCellSize + h);
  EXPECT_EQ(a.x, centre.x + h);
  EXPECT_EQ(a.z, centre.z + h);
  EXPECT_EQ(b.x, centre.x + h);
  EXPECT_EQ(b.z, centre.z - h);
  EXPECT_EQ(got, b.y < 0 ? 0 : b.y);
  EXPECT_GT(a.y, centre.y);  // the slope rises along x
}

TEST(TerrainQuery, LineOfSightOverARidge) {
  fixtures::LoadedTerrain terrain(BuildTerrain(RidgeCorner, Low20));
  ASSERT_TRUE(terrain.ok());
  const int32_t ridge = TerrainRootHeight(60);  // 205,600
  const Vector3 west = Point(8.5, 100.5, 3000), east = Point(12.5, 100.5, 3000);
  EXPECT_EQ(IsSegmentBlockedByTerrain(west, east), 1);
  EXPECT_EQ(IsSegmentBlockedByTerrain(east, west), 1);  // either order
  EXPECT_EQ(IsSegmentBlockedByTerrain(Point(8.5, 100.5, ridge + 1000), Point(12.5, 100.5, ridge + 1000)), 0);
  // Slanting across the ridge, so the diagonal lines are crossed too.
  EXPECT_EQ(IsSegmentBlockedByTerrain(Point(8.2, 97.1, 5000), Point(12.7, 103.9, 5000)), 1);
  // Along the valley, never crossing the ridge.
  EXPECT_EQ(IsSegmentBlockedByTerrain(Point(5.5, 90.5, 3000), Point(5.5, 120.5, 3000)), 0);
  // Both ends inside one triangle: never blocked, even under the ground.
  EXPECT_EQ(IsSegmentBlockedByTerrain(Point(10.45, 100.1, -5000), Point(10.55, 100.1, -5000)), 0);

  Vector3 hit{0, 0, 0};
  ASSERT_EQ(DoesSegmentHitTerrain(&hit, Point(10.5, 100.5, ridge * 2), Point(10.5, 100.5, -100)), 1);
  GetTerrainHeightUnderPoint(hit);
  EXPECT_NEAR(hit.y, gHeightQueryRawHeight, 64);
  EXPECT_EQ(DoesSegmentHitTerrain(&hit, Point(3.5, 3.5, 500000), Point(4.5, 3.5, 500000)), 0);
}

// ---- Objects -----------------------------------------------------------------------------

class ObjectQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    trig_ = std::make_unique<fixtures::LoadedTrigTables>();
    terrain_ = std::make_unique<fixtures::LoadedTerrain>(BuildTerrain(Flat30, Flat30));
    ModelSpec hut = fixtures::BoxModel("HUT", 1000);  // surfaces on top (group 1) and bottom
    hut.position = base_;
    hut.radius = 1500;
    ModelSpec crate = fixtures::BoxModel("CRATE", 500);
    crate.flags = kModelBoxCollider;
    crate.position = {base_.x + 40000, base_.y, base_.z};
    crate.radius = 500;
    crate.polygons[0].group = 9;
    archive_ = std::make_unique<fixtures::LoadedArchive>(
        std::vector<std::pair<std::string, std::vector<uint8_t>>>{
            {"OBJ.3D", fixtures::BuildDatabaseImage({hut, crate})}});
    ASSERT_EQ(LoadObjectDatabase("OBJ.3D"), 1);
    hut_ = FindModel("HUT");
    crate_ = FindModel("CRATE");
  }
  void TearDown() override {
    archive_.reset();
    terrain_.reset();
    trig_.reset();
  }
  using ModelSpec = fixtures::ModelSpec;
  const Vector3 base_ = Point(30.5, 30.5, 100000);
  std::unique_ptr<fixtures::LoadedTrigTables> trig_;
  std::unique_ptr<fixtures::LoadedTerrain> terrain_;
  std::unique_ptr<fixtures::LoadedArchive> archive_;
  Model* hut_ = nullptr;
  Model* crate_ = nullptr;
};

TEST_F(ObjectQueries, OddCountOfSurfacesAboveMeansInside) {
  ASSERT_NE(hut_, nullptr);
  ASSERT_EQ(hut_->flags & kModelInCollisionList, kModelInCollisionList);
  struct { int32_t dy; int32_t hit; int32_t height; } cases[] = {
      {2000, 0, base_.y + 1000},          // above: the roof is the ground
      {900, 1, base_.y + 1000},           // inside: one surface above (the roof)
      {-1100, 0, TerrainRootHeight(30)},   // under the floor: two above, even: the terrain
  };
  for (const auto& c : cases) {
    const Vector3 p{base_.x + 100, base_.y + c.dy, base_.z - 200};
    EXPECT_EQ(DoesPointHitObjectsOrTerrain(p, nullptr), c.hit) << c.dy;
    GetGroundHeightWithObjects(p, nullptr);
    EXPECT_EQ(gHeightQueryResult, c.height) << c.dy;
  }
  // The roof's group id is the surface type, and the excluded model is not seen.
  GetGroundHeightWithObjects({base_.x, base_.y + 5000, base_.z}, nullptr);
  EXPECT_EQ(gHeightQueryModel, hut_);
  EXPECT_EQ(gHeightQuerySurface, 1);
  GetGroundHeightWithObjects({base_.x, base_.y + 5000, base_.z}, hut_);
  EXPECT_EQ(gHeightQueryModel, nullptr);
  EXPECT_EQ(gHeightQueryResult, TerrainRootHeight(30));
}

TEST_F(ObjectQueries, BoxModelTopIsTheHeightAndInsideIsReported) {
  ASSERT_NE(crate_, nullptr);
  const Vector3 inside{crate_->position.x, crate_->position.y + 100, crate_->position.z};
  EXPECT_EQ(DoesPointHitObjectsOrTerrain(inside, nullptr), 1);
  EXPECT_EQ(gHeightQueryModel, crate_);
  GetGroundHeightWithObjects(inside, nullptr);
  EXPECT_EQ(gHeightQueryResult, crate_->position.y + 500);
  EXPECT_EQ(gHeightQuerySurface, 9);
  const Vector3 over{crate_->position.x, crate_->position.y + 900, crate_->position.z};
  EXPECT_EQ(DoesPointHitObjectsOrTerrain(over, nullptr), 0);
}

TEST_F(ObjectQueries, CollisionListsOrderByClassThenRadiusAndRemovalSearchesEverywhere) {
  Model* big = CloneModel(hut_);
  Model* small = CloneModel(hut_);
  Model* low = CloneModel(hut_);
  big->modelClass = small->modelClass = 7;
  low->modelClass = 2;
  big->radius = 500;
  small->radius = 200;
  ASSERT_EQ(AddModelToCollisionGrid(1, low), 1);
  ASSERT_EQ(AddModelToCollisionGrid(1, big), 1);
  ASSERT_EQ(AddModelToCollisionGrid(1, small), 1);
  EXPECT_EQ(AddModelToCollisionGrid(1, small), 0);  // filed already
  EXPECT_EQ(gGlobalCollisionList, small);
  EXPECT_EQ(small->collisionNext, big);
  EXPECT_EQ(big->collisionNext, low);

  Model* list[3];
  CollectModelsNearPoint(list, 3, base_, 0);
  EXPECT_EQ(list[0], small);
  EXPECT_EQ(list[1], big);
  EXPECT_EQ(list[2], nullptr);  // the end mark fits in the array
  CollectModelsNearPoint(list, 2, base_, 0);
  EXPECT_EQ(list[0], small);
  EXPECT_EQ(list[1], nullptr);

  // A cell-filed model that moved away is still found.
  ASSERT_EQ(RemoveModelFromCollisionGrid(hut_), 1);
  ASSERT_EQ(AddModelToCollisionGrid(0, hut_), 1);
  hut_->position.x += 10 * kTerrainCellSize;
  EXPECT_EQ(RemoveModelFromCollisionGrid(hut_), 1);
  EXPECT_EQ(hut_->flags & kModelInCollisionList, 0);
  EXPECT_EQ(RemoveModelFromCollisionGrid(hut_), 0);
  for (Model* m : {small, big, low}) EXPECT_EQ(RemoveModelFromCollisionGrid(m), 1);
}

// The moving models are found by place: wherever the placement calls put them (across grid
// squares, on a square's border, in a square that folds onto the same bucket, far wider than a
// square), a query finds the same model the walk of the list in its order would.
TEST_F(ObjectQueries, GlobalModelsAreFoundWherePlacementPutThem) {
  ASSERT_EQ(RemoveModelFromCollisionGrid(hut_), 1);
  Model* first = CloneModel(hut_);
  Model* second = CloneModel(hut_);
  first->modelClass = second->modelClass = 7;
  first->radius = 1200;
  second->radius = 1500;
  ASSERT_EQ(AddModelToCollisionGrid(1, second), 1);
  ASSERT_EQ(AddModelToCollisionGrid(1, first), 1);
  ASSERT_EQ(gGlobalCollisionList, first);  // the smaller radius first
  const auto hit = [](const Vector3& at) {
    return DoesPointHitObjectsOrTerrain(at, nullptr) == 1 ? gHeightQueryModel : nullptr;
  };
  const auto inside = [](const Model* m) {
    return Vector3{m->position.x + 100, m->position.y + 500, m->position.z - 100};
  };
  // Both hold the point: the list's first answers.
  EXPECT_EQ(hit(inside(first)), first);

  struct Move {
    const char* what;
    Vector3 to;
  };
  const int32_t cell = kTerrainCellSize;
  const Move moves[] = {
      {"the next square", {base_.x + 3 * cell, base_.y, base_.z}},
      {"a square's corner", {2 * cell * 20, base_.y, 2 * cell * 20}},
      {"the square folded onto the same bucket", {base_.x + 64 * cell, base_.y, base_.z}},
      {"far out", {INT32_MAX - 2000, base_.y, INT32_MIN + 2000}},
  };
  for (const Move& m : moves) {
    SetModelPosition(second, m.to);
    EXPECT_EQ(hit(inside(second)), second) << m.what;
    EXPECT_EQ(hit(inside(first)), first) << m.what;
    // Either side of the model's position, inside its box (on the corner: in other squares).
    EXPECT_EQ(hit({m.to.x - 900, m.to.y + 500, m.to.z + 900}), second) << m.what;
    EXPECT_EQ(hit({m.to.x + 900, m.to.y + 500, m.to.z - 900}), second) << m.what;
  }
  // Back where the first stands, the second is found after it only by the list's order.
  SetModelPosition(second, first->position);
  EXPECT_EQ(hit(inside(first)), first);
  MoveModel(first, Vector3{64 * cell, 0, 0});
  EXPECT_EQ(hit(inside(second)), second);
  // A margin reaches models filed in the squares next to the point's.
  Model* near[3];
  const Vector3 beside{second->position.x + 2 * cell - 10, second->position.y, second->position.z};
  CollectModelsNearPoint(near, 3, beside, 2 * cell);
  EXPECT_EQ(near[0], second);
  CollectModelsNearPoint(near, 3, beside, cell);
  EXPECT_EQ(near[0], nullptr);

  // Wider than the grid's squares: found from squares away, and after a resize told to the grid.
  second->radius = 12 * cell;
  NoteModelMoved(second);
  const Vector3 away{second->position.x + 11 * cell, second->position.y + 500, second->position.z};
  GetGroundHeightWithObjects(away, nullptr);
  EXPECT_EQ(gHeightQueryModel, nullptr);  // outside the box's outline: the terrain answers
  CollectModelsNearPoint(near, 3, away, 0);
  EXPECT_EQ(near[0], second);
  // A wide model and a square's model over one point: the list's order decides, either way.
  SetModelPosition(first, second->position);
  EXPECT_EQ(hit(inside(first)), first);
  ASSERT_EQ(RemoveModelFromCollisionGrid(second), 1);
  second->modelClass = 8;
  ASSERT_EQ(AddModelToCollisionGrid(1, second), 1);
  EXPECT_EQ(hit(inside(first)), second);

  for (Model* m : {first, second}) EXPECT_EQ(RemoveModelFromCollisionGrid(m), 1);
  EXPECT_EQ(hit(inside(second)), nullptr);
}

// What the queries keep of a tree's surfaces follows the tree: the surfaces of a graft are
// found by the next query.
TEST_F(ObjectQueries, ASurfaceGraftedOntoAModelIsFoundByTheNextQuery) {
  const Vector3 above{base_.x + 100, base_.y + 5000, base_.z - 100};
  GetGroundHeightWithObjects(above, nullptr);
  EXPECT_EQ(gHeightQueryResult, base_.y + 1000);
  ASSERT_EQ(GiveModelPrivateVerticesWithRoom(hut_, 8), 1);
  ASSERT_EQ(MergeModelInto(hut_, crate_, Vector3{0, 2000, 0}, 1), 1);
  GetGroundHeightWithObjects(above, nullptr);
  EXPECT_EQ(gHeightQueryModel, hut_);
  EXPECT_EQ(gHeightQueryResult, base_.y + 2500);  // the crate's top, grafted over the roof
}

#ifdef VESKA_CHECK_COLLISION_GRID
// A model of the global list moved behind the grid's back stops the checked build at once.
TEST_F(ObjectQueries, AMovingModelMovedBehindTheGridsBackIsCaught) {
  Model* mover = CloneModel(hut_);
  ASSERT_EQ(AddModelToCollisionGrid(1, mover), 1);
  mover->position.x += 3 * kTerrainCellSize;
  EXPECT_DEATH(DoesPointHitObjectsOrTerrain(mover->position, nullptr), "moved or resized");
  NoteModelMoved(mover);
  EXPECT_EQ(DoesPointHitObjectsOrTerrain(mover->position, nullptr), 1);
  EXPECT_EQ(RemoveModelFromCollisionGrid(mover), 1);
}
#endif

TEST_F(ObjectQueries, PolygonOutlinesByPointAndByName) {
  // The roof's outline holds points over the hut; the walk finds a face there.
  const Vector3 over{base_.x + 10, base_.y + 50000, base_.z + 10};
  EXPECT_NE(FindModelPolygonAtPoint(over, hut_), kNoPolygonGroup);
  EXPECT_EQ(FindModelPolygonAtPoint({base_.x + 5000, base_.y, base_.z}, hut_), kNoPolygonGroup);
  EXPECT_EQ(FindModelPolygonAtPointByName(over, "NOSUCH"), 0);
  ModelPolygon* roof = FindPolygonGroup(hut_, 1);
  ASSERT_NE(roof, nullptr);
  EXPECT_EQ(IsPointInsideModelPolygon(over, hut_, roof), 1);
  EXPECT_EQ(IsPointInsideModelPolygon({base_.x + 1001, 0, base_.z}, hut_, roof), 0);
  // Turned by 45 degrees, a point just off the side lies inside the turned outline.
  const Vector3 side{base_.x + 1200, 0, base_.z};
  EXPECT_EQ(IsPointInsideModelPolygon(side, hut_, roof), 0);
  ASSERT_EQ(SetModelOrientation(hut_, nullptr), 1);
  hut_->orientation->angles.heading = 8192;
  EXPECT_EQ(IsPointInsideModelPolygon(side, hut_, roof), 1);
  EXPECT_EQ(GetPointPlaneDistance({base_.x, base_.y + 3000, base_.z}, hut_, roof), 2000);
}

}  // namespace

namespace {

TEST(TerrainQuery, SteepPlaneOfADamagedMapHoldsItsHeightAtTheLimits) {
  // The loader takes any plane with b != 0; b = 1 under a steep a carries the plane's offset
  // far past 32 bits at the cell's edge.
  std::vector<TerrainCell> cells = BuildTerrain(Flat30, Flat30);
  TerrainCell& cell = cells[7 * 256 + 3];  // cell (7, 3)
  for (auto& plane : cell.planes) {
    plane[0] = 32767;
    plane[1] = 1;
    plane[2] = 32767;
  }
  fixtures::LoadedTerrain terrain(cells);
  ASSERT_TRUE(terrain.ok());
  GetTerrainHeightUnderPoint(Point(7.01, 3.01));
  EXPECT_EQ(gHeightQueryRawHeight, INT32_MAX);
  GetTerrainHeightUnderPoint(Point(7.99, 3.99));
  EXPECT_EQ(gHeightQueryRawHeight, INT32_MIN);
}

}  // namespace
