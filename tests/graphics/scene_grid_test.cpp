// The scene grid over a small terrain with a ridge: filing by distance and by the window, the
// back and front lists by the facing of the triangle under a model, the order of a list, the
// node pool, the camera-jump rebuild, attached models and the terrain tile's preparation.
#include "graphics/scene_grid.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixtures/archive_fixture.h"
#include "fixtures/db3d_fixture.h"
#include "fixtures/raster_fixture.h"
#include "graphics/camera_rigs.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/terrain_draw.h"
#include "graphics/terrain_map.h"
#include "graphics/view3d.h"
#include "graphics/viewport.h"
#include "platform/fixed_math.h"

using fixtures::ModelSpec;
using fixtures::PolygonSpec;

namespace {

constexpr int32_t kCell = kTerrainCellSize;

// A ridge across x at ix = 20 (root 120), the land around at root 30: cell 19 rises towards the
// ridge, cell 20 falls away from it.
uint8_t RidgeCorner(int32_t ix, int32_t) { return ix == 20 ? 120 : 30; }
uint8_t RidgeCentre(int32_t ix, int32_t) { return ix == 19 || ix == 20 ? 80 : 30; }
// Sea at ix 40..42 (roots 5); a shore cell at ix 39 with its high-x corners under water.
uint8_t SeaCorner(int32_t ix, int32_t iz) {
  if (ix >= 40 && ix <= 42) return 5;
  return RidgeCorner(ix, iz);
}
uint8_t SeaCentre(int32_t ix, int32_t iz) {
  if (ix >= 40 && ix <= 42) return 5;
  return RidgeCentre(ix, iz);
}

// The terrain tile: corners 0 (high x, low z), 1 (high x, high z), 3 (low x, high z), 4 (low x,
// low z), the centre 2; triangles 0-3 as groups 0-3, chained through their back links.
ModelSpec TerrainTileSpec() {
  ModelSpec m;
  m.name = "TERR";
  m.flags = kModelInactive;
  m.modelClass = -1;
  m.radius = 1500000;
  const int32_t h = kTerrainHalfCell;
  m.vertices = {{h, 0, -h}, {h, 0, h}, {0, 0, 0}, {-h, 0, h}, {-h, 0, -h}};
  const std::vector<std::vector<uint16_t>> tris = {{3, 1, 2}, {0, 4, 2}, {1, 0, 2}, {4, 3, 2}};
  for (int32_t t = 0; t < 4; ++t) {
    PolygonSpec p;
    p.vertices = tris[t];
    p.group = uint8_t(t);
    p.size = 1000000;
    p.back = t < 3 ? t + 1 : -1;
    m.polygons.push_back(p);
  }
  return m;
}

// "P12": a letter and a number. (Appended rather than prepended: gcc 12 warns of a false
// overlap in the prepending operator+.)
std::string Numbered(const char* letter, int32_t i) { return std::string(letter).append(std::to_string(i)); }

ModelSpec PointModel(const std::string& name, int8_t modelClass, int32_t radius) {
  ModelSpec m;
  m.name = name;
  m.modelClass = modelClass;
  m.radius = radius;
  m.vertices = {{0, 0, 0}};
  m.root = -1;
  return m;
}

Vector3 At(double cellX, double cellZ, int32_t y = 40000) {
  return {int32_t(cellX * kCell), y, int32_t(cellZ * kCell)};
}

class SceneGridTest : public ::testing::Test {
 protected:
  void Load(std::vector<ModelSpec> models, fixtures::RootFunction corner = RidgeCorner,
            fixtures::RootFunction centre = RidgeCentre, int32_t radius = 12) {
    terrain_ = std::make_unique<fixtures::LoadedTerrain>(fixtures::BuildTerrain(corner, centre));
    if (models.empty()) models.push_back(PointModel("SPARE", 3, 1000));
    archive_ = std::make_unique<fixtures::LoadedArchive>(
        std::vector<std::pair<std::string, std::vector<uint8_t>>>{
            {"STDOBJ", fixtures::BuildDatabaseImage({TerrainTileSpec()})},
            {"TDB000", fixtures::BuildDatabaseImage(models)}});
    ASSERT_TRUE(terrain_->ok());
    ASSERT_TRUE(archive_->ok());
    // The tile in a database of its own, so that the test models' one can be unloaded.
    ASSERT_EQ(LoadObjectDatabase("STDOBJ"), 1);
    ASSERT_EQ(LoadObjectDatabase("TDB000"), 1);
    ASSERT_EQ(InitSceneGrid(100, radius), 1);
  }
  void TearDown() override {
    FreeSceneGrid();
    archive_.reset();
    terrain_.reset();
  }
  // Moves a model and makes it active (a loaded model of class 0 and above sits on the ground).
  Model* Place(const char* name, const Vector3& p, uint16_t flags = 0) {
    Model* m = FindModel(name);
    EXPECT_NE(m, nullptr) << name;
    if (m == nullptr) return nullptr;
    m->position = p;
    m->flags = uint16_t((m->flags & ~kModelInactive) | flags);
    return m;
  }
  static void Camera(const Vector3& p) { SetSceneCamera(p); }
  static std::vector<std::string> ListNames(int32_t dx, int32_t dz, int32_t list) {
    std::vector<std::string> names;
    for (const SceneNode* n = SceneCellList(dx, dz, list); n != nullptr; n = n->next) {
      names.emplace_back(n->model->name, strnlen(n->model->name, 8));
    }
    return names;
  }

  fixtures::LoadedTrigTables trig_;
  std::unique_ptr<fixtures::LoadedTerrain> terrain_;
  std::unique_ptr<fixtures::LoadedArchive> archive_;
};

TEST_F(SceneGridTest, RefusesWithoutTheTerrainTile) {
  fixtures::LoadedArchive archive(
      {{"TDB000", fixtures::BuildDatabaseImage({PointModel("A", 3, 10)})}});
  ASSERT_EQ(LoadObjectDatabase("TDB000"), 1);
  EXPECT_EQ(InitSceneGrid(100, 12), 0);
  EXPECT_FALSE(SceneGridExists());
}

TEST_F(SceneGridTest, VisibleCellsFormADiscFarthestFirst) {
  Load({});
  const VisibleCell* cells = GetVisibleCells();
  int32_t count = 0;
  while (count < kVisibleCellEntries && cells[count].distance != kVisibleCellEnd) ++count;
  int32_t expected = 0;
  for (int32_t dz = -12; dz <= 12; ++dz) {
    for (int32_t dx = -12; dx <= 12; ++dx) expected += dx * dx + dz * dz <= 144 ? 1 : 0;
  }
  EXPECT_EQ(count, expected);
  EXPECT_EQ(cells[0].distance, 16 * 12);
  EXPECT_EQ(cells[count - 1].dx, 0);
  EXPECT_EQ(cells[count - 1].dz, 0);
  for (int32_t i = 1; i < count; ++i) ASSERT_GE(cells[i - 1].distance, cells[i].distance);
}

TEST_F(SceneGridTest, VisibilityDistanceByFlagsAndClass) {
  Load({});
  struct Case {
    uint16_t flags;
    int8_t modelClass;
    int32_t radius;
    int32_t expected;
  } cases[] = {
      {0, 7, 1000, 300000},  // 3 x the grid's factor 100
      {0, 3, 1000, 150000},  // halved below class 7
      {kModelSeenFromFar, 7, 1000, 400000},
      {kModelSeenFromFar | kModelBoxCollider, 7, 1000, 600000},
      {kModelSeenFromFar | kModelBoxCollider, 7, 3000000, 12 * kCell},  // at most the disc
      {0, -1, 1000, 150000},
  };
  for (const Case& c : cases) {
    Model m{};
    m.flags = c.flags;
    m.modelClass = c.modelClass;
    m.radius = c.radius;
    EXPECT_EQ(SceneVisibilityDistance(&m), c.expected) << c.flags << " " << int(c.modelClass);
  }
}

TEST_F(SceneGridTest, FilesByDistanceAndByTheWindow) {
  Load({PointModel("NEAR", 3, 1000), PointModel("FAR", 3, 1000), PointModel("TEN", 7, 200000),
        PointModel("ELEVEN", 7, 200000), PointModel("CORNER", 7, 200000)});
  Camera(At(12.5, 12.5, 200000));
  Place("NEAR", At(12.5, 12.55, 100000));  // 100,000 from the camera: within 150,000
  Place("FAR", At(12.5, 12.6, 100000));    // about 230,000: beyond
  Place("TEN", At(22.5, 12.5), kModelSeenFromFar);
  Place("ELEVEN", At(23.5, 12.5), kModelSeenFromFar);
  // Within its distance and the window, but in cell (9, 8), outside the disc of radius 12 that
  // the passes visit: never drawn, so never held.
  Place("CORNER", At(21.1, 20.1), kModelSeenFromFar);
  RebuildSceneGrid();
  EXPECT_NE(FindSceneNode(FindModel("NEAR")), nullptr);
  EXPECT_EQ(FindSceneNode(FindModel("FAR")), nullptr);
  EXPECT_NE(FindSceneNode(FindModel("TEN")), nullptr);
  EXPECT_EQ(FindSceneNode(FindModel("ELEVEN")), nullptr);
  EXPECT_EQ(FindSceneNode(FindModel("CORNER")), nullptr);
  EXPECT_FALSE(FindModel("CORNER")->flags & kModelInSceneGrid);
  EXPECT_EQ(FreeSceneNodeCount(), kSceneNodeCount - 2);
  // The camera moves on a cell: ELEVEN comes within ten cells, NEAR leaves its distance.
  Camera(At(13.5, 12.5, 200000));
  UpdateSceneGrid();
  EXPECT_NE(FindSceneNode(FindModel("ELEVEN")), nullptr);
  EXPECT_EQ(FindSceneNode(FindModel("NEAR")), nullptr);
  EXPECT_FALSE(FindModel("NEAR")->flags & kModelInSceneGrid);
  const SceneNode* ten = FindSceneNode(FindModel("TEN"));
  ASSERT_NE(ten, nullptr);
  EXPECT_EQ(ten->cellDx, 9);
  EXPECT_EQ(ten->cellDz, 0);
}

TEST_F(SceneGridTest, ListsFollowTheFacingOfTheTriangleUnderTheModel) {
  Load({PointModel("SMALL", 3, 200000), PointModel("LARGE", 7, 200000),
        PointModel("FRONT", 3, 200000), PointModel("FREE", -1, 200000)});
  Camera(At(12.5, 12.5, 60000));
  Place("SMALL", At(20.8, 12.5));  // behind the ridge: triangle 2 of cell 20 faces away
  Place("LARGE", At(20.85, 12.5));
  Place("FRONT", At(19.2, 12.5));  // the slope up to the ridge faces the camera
  Place("FREE", At(20.8, 12.6));   // negative class: never hidden by the terrain
  RebuildSceneGrid();
  EXPECT_EQ(SceneCellFacing(8, 0, 2), 0);
  EXPECT_EQ(SceneCellFacing(7, 0, 3), 1);
  struct Case {
    const char* name;
    int32_t dx, list;
  } cases[] = {{"SMALL", 8, 0}, {"LARGE", 8, 0}, {"FRONT", 7, 1}, {"FREE", 8, 1}};
  for (const Case& c : cases) {
    const SceneNode* n = FindSceneNode(FindModel(c.name));
    ASSERT_NE(n, nullptr) << c.name;
    EXPECT_EQ(n->cellDx, c.dx) << c.name;
    EXPECT_EQ(n->list, c.list) << c.name;
  }
  // Seen from high above, the far slope faces the camera too.
  Camera(At(12.5, 12.5, 8000000));
  UpdateSceneGrid();
  EXPECT_EQ(FindSceneNode(FindModel("SMALL"))->list, 1);
}

TEST_F(SceneGridTest, PassesDrawLargeModelsBehindTheRidgeAndHideSmallOnes) {
  Load({PointModel("SMALL", 3, 200000), PointModel("LARGE", 7, 200000),
        PointModel("FRONT", 3, 200000), PointModel("HIGH", 3, 200000)});
  fixtures::RasterFrame frame(640, 480);
  Viewport* viewport = frame.NewViewport(640, 480);
  ASSERT_NE(viewport, nullptr);
  View3D* view = CreateView3D(640, 4);
  ASSERT_NE(view, nullptr);
  view->position = At(12.5, 12.5, 60000);
  SetViewAngles(view, Angles3{0, 0, 16384});  // looking along +x at the ridge
  Camera(view->position);
  Place("SMALL", At(20.8, 12.5));
  Place("LARGE", At(20.85, 12.5));
  Place("FRONT", At(19.2, 12.5));
  Place("HIGH", At(19.3, 12.5, 3000000));
  RebuildSceneGrid();
  struct Case {
    const char* name;
    bool all, below, above;  // drawn by the pass (split at 1,000,000)
  } cases[] = {
      {"SMALL", false, false, false},
      {"LARGE", true, true, false},
      {"FRONT", true, true, false},
      {"HIGH", true, false, true},
  };
  const auto drawn = [](const char* name) {
    Model* m = FindModel(name);
    const bool d = (m->flags & kModelDrawnThisFrame) != 0;
    m->flags &= uint16_t(~kModelDrawnThisFrame);
    return d;
  };
  DrawSceneSoftwareAll(viewport, view);
  for (const Case& c : cases) EXPECT_EQ(drawn(c.name), c.all) << c.name;
  DrawSceneSoftwareBelow(1000000, viewport, view);
  for (const Case& c : cases) EXPECT_EQ(drawn(c.name), c.below) << c.name;
  DrawSceneSoftwareAbove(1000000, viewport, view);
  for (const Case& c : cases) EXPECT_EQ(drawn(c.name), c.above) << c.name;
  // The terrain tile is drawn and left inactive again between the passes.
  EXPECT_TRUE(GetTerrainTile()->flags & kModelInactive);
  FlushViewport(viewport);
  FreeBlock(view);
}

TEST_F(SceneGridTest, ListsAreOrderedByClassThenFartherFirst) {
  Load({PointModel("C5", 5, 100000), PointModel("C2", 2, 100000), PointModel("C7NEAR", 7, 100000),
        PointModel("C7FAR", 7, 100000), PointModel("C3", 3, 100000), PointModel("C2B", 2, 100000)});
  Camera(At(12.5, 12.5, 60000));
  // All in cell (14, 12) on the triangle facing the camera, in this order of filing.
  Place("C5", At(14.3, 12.5));
  Place("C2", At(14.4, 12.5));
  Place("C7NEAR", At(14.2, 12.5));
  Place("C7FAR", At(14.3, 12.5));
  Place("C3", At(14.45, 12.5));
  Place("C2B", At(14.35, 12.5));
  RebuildSceneGrid();
  EXPECT_EQ(ListNames(2, 0, 1),
            (std::vector<std::string>{"C2", "C2B", "C3", "C5", "C7FAR", "C7NEAR"}));
  // The near large one moves behind the other: the order follows on the next frame.
  FindModel("C7NEAR")->position = At(14.45, 12.5);
  UpdateSceneGrid();
  EXPECT_EQ(ListNames(2, 0, 1),
            (std::vector<std::string>{"C2", "C2B", "C3", "C5", "C7NEAR", "C7FAR"}));
}

TEST_F(SceneGridTest, PoolOf600NodesFilesNoMoreAndReusesFreedNodes) {
  std::vector<ModelSpec> models;
  for (int32_t i = 0; i < kSceneNodeCount + 5; ++i) {
    models.push_back(PointModel(Numbered("P", i), 3, 100000));
  }
  Load(models);
  Camera(At(12.5, 12.5, 60000));
  for (int32_t i = 0; i < kSceneNodeCount + 5; ++i) {
    Place(Numbered("P", i).c_str(), At(12.5 + (i % 20) * 0.01, 12.5 + (i / 20) * 0.001));
  }
  RebuildSceneGrid();
  EXPECT_EQ(FreeSceneNodeCount(), 0);
  int32_t filed = 0;
  Model* unfiled = nullptr;
  for (int32_t i = 0; i < kSceneNodeCount + 5; ++i) {
    Model* m = FindModel(Numbered("P", i).c_str());
    if (FindSceneNode(m) != nullptr) {
      ++filed;
    } else {
      EXPECT_FALSE(m->flags & kModelInSceneGrid);
      unfiled = m;
    }
  }
  EXPECT_EQ(filed, kSceneNodeCount);
  ASSERT_NE(unfiled, nullptr);
  Model* first = FindModel("P0");
  ASSERT_NE(FindSceneNode(first), nullptr);
  RemoveModelFromScene(first);
  EXPECT_EQ(FindSceneNode(first), nullptr);
  EXPECT_FALSE(first->flags & kModelInSceneGrid);
  EXPECT_EQ(FreeSceneNodeCount(), 1);
  RefileModelInScene(unfiled);
  EXPECT_NE(FindSceneNode(unfiled), nullptr);
  EXPECT_EQ(FreeSceneNodeCount(), 0);
}

TEST_F(SceneGridTest, UnloadingADatabaseReturnsItsNodes) {
  Load({PointModel("A", 3, 100000), PointModel("B", 3, 100000)});
  Camera(At(12.5, 12.5, 60000));
  Place("A", At(12.5, 12.51));
  Place("B", At(12.5, 12.52));
  RebuildSceneGrid();
  EXPECT_EQ(FreeSceneNodeCount(), kSceneNodeCount - 2);
  ASSERT_EQ(UnloadObjectDatabase(gObjectDatabases), 1);
  EXPECT_EQ(FreeSceneNodeCount(), kSceneNodeCount);
  UpdateSceneGrid();  // nothing dangles
}

TEST_F(SceneGridTest, IncrementalScanTakesTwentyModelsAFrame) {
  std::vector<ModelSpec> models;
  for (int32_t i = 0; i < 50; ++i) models.push_back(PointModel(Numbered("S", i), 3, 100000));
  Load(models);
  Camera(At(12.5, 12.5, 60000));
  for (int32_t i = 0; i < 50; ++i) {
    Place(Numbered("S", i).c_str(), At(12.5 + i * 0.001, 12.5));
  }
  UpdateSceneGrid();
  EXPECT_LE(kSceneNodeCount - FreeSceneNodeCount(), kNewModelsPerFrame);
  EXPECT_GT(kSceneNodeCount - FreeSceneNodeCount(), 0);
  for (int32_t frame = 0; frame < 3; ++frame) UpdateSceneGrid();
  EXPECT_EQ(kSceneNodeCount - FreeSceneNodeCount(), 50);
}

TEST_F(SceneGridTest, CameraJumpRebuildsInTheSameFrame) {
  std::vector<ModelSpec> models;
  for (int32_t i = 0; i < 30; ++i) models.push_back(PointModel(Numbered("J", i), 3, 100000));
  Load(models);
  for (int32_t i = 0; i < 30; ++i)
    Place(Numbered("J", i).c_str(), At(30.5 + i * 0.001, 12.5));
  View3D view{};
  view.position = At(12.5, 12.5, 60000);
  SyncSceneCamera(&view);
  RebuildSceneGrid();
  EXPECT_EQ(FreeSceneNodeCount(), kSceneNodeCount);
  // A small move files nothing by itself.
  view.position.x += kSceneJumpDistance / 2;
  SyncSceneCamera(&view);
  EXPECT_EQ(FreeSceneNodeCount(), kSceneNodeCount);
  // A jump onto the models files all thirty at once.
  view.position = At(30.5, 12.5, 60000);
  SyncSceneCamera(&view);
  EXPECT_EQ(kSceneNodeCount - FreeSceneNodeCount(), 30);
  EXPECT_EQ(GetSceneOriginX(), 30);
}

TEST_F(SceneGridTest, AttachedModelsFollowTheirParentAndTheTableHas32Rows) {
  std::vector<ModelSpec> models = {PointModel("PARENT", 3, 1000)};
  for (int32_t i = 0; i < kAttachedModelRows + 1; ++i) {
    models.push_back(PointModel(Numbered("K", i), 3, 1000));
  }
  Load(models);
  Model* parent = Place("PARENT", At(5, 5, 70000));
  for (int32_t i = 0; i < kAttachedModelRows + 1; ++i) {
    AttachModel(FindModel(Numbered("K", i).c_str()), parent, 10, 20, 30);
  }
  const AttachedModelEntry* rows = GetAttachedModels();
  EXPECT_EQ(rows[kAttachedModelRows - 1].model, FindModel("K0"));  // highest free row first
  EXPECT_EQ(rows[0].model, FindModel("K31"));
  Model* last = FindModel("K32");
  UpdateAttachedModels();
  EXPECT_EQ(FindModel("K5")->position.x, parent->position.x);  // no orientation: the position
  EXPECT_NE(last->position.x, parent->position.x);             // never attached
  // Detaching frees a row for the next one; attaching again does not take a second row.
  DetachModel(FindModel("K0"));
  AttachModel(last, parent, 0, 0, 0);
  AttachModel(last, parent, 0, 0, 0);
  int32_t rowsOfLast = 0;
  for (int32_t i = 0; i < kAttachedModelRows; ++i) rowsOfLast += rows[i].model == last ? 1 : 0;
  EXPECT_EQ(rowsOfLast, 1);
}

TEST_F(SceneGridTest, TerrainTileTakesTheCellsHeightsAndIsClippedAtTheWater) {
  Load({}, SeaCorner, SeaCentre);
  Model* tile = GetTerrainTile();
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->radius, kTerrainCellSize);
  ASSERT_NE(tile->drawCallback, nullptr);
  VisibleCell entry{0, 0, 0, {31, 32, 33, 34}};
  // A land cell: cell 19, rising to the ridge at its high-x corners.
  EXPECT_EQ(PrepareTerrainTile(19, 12, &entry, false), 0);
  EXPECT_EQ(tile->position.x, 19 * kCell + kTerrainHalfCell);
  EXPECT_EQ(tile->position.y, TerrainRootHeight(80));
  const ModelVertex* v = tile->vertexSet->fileVertices;
  EXPECT_EQ(v[0].y, TerrainRootHeight(120) - tile->position.y);  // high x
  EXPECT_EQ(v[4].y, TerrainRootHeight(30) - tile->position.y);   // low x, low z
  EXPECT_EQ(v[2].y, 0);
  tile->flags &= uint16_t(~kModelInactive);  // as the pass does around the draw
  tile->drawCallback->function(tile, nullptr);
  EXPECT_FALSE(tile->flags & kModelInactive);
  EXPECT_EQ(tile->vertexSet->count, 5);
  const TerrainCell& cell = TerrainCellAt(19, 12);
  for (int32_t t = 0; t < 4; ++t) {
    const ModelPolygon* p = FindPolygonGroup(tile, t);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->normal[0], cell.planes[t][0]);
    EXPECT_EQ(p->paletteColour, entry.slots[t]);
    EXPECT_EQ(p->colour1, gTerrainColours[cell.colour]);
  }
  // The shore: its high-x corners lie under water, so the tile is clipped at height 0.
  EXPECT_EQ(PrepareTerrainTile(39, 12, &entry, false), 2);
  tile->flags &= uint16_t(~kModelInactive);  // as the pass does around the draw
  tile->drawCallback->function(tile, nullptr);
  EXPECT_FALSE(tile->flags & kModelInactive);
  EXPECT_GT(tile->vertexSet->count, 0);
  for (int32_t i = 0; i < tile->vertexSet->count; ++i) {
    EXPECT_GE(tile->position.y + tile->vertexSet->vertices[i].y, -1) << i;
  }
  // The open sea: all five points under water, nothing is drawn.
  EXPECT_EQ(PrepareTerrainTile(41, 12, &entry, false), 5);
  tile->flags &= uint16_t(~kModelInactive);  // as the pass does around the draw
  tile->drawCallback->function(tile, nullptr);
  EXPECT_TRUE(tile->flags & kModelInactive);
}

// A deck: one flat quad facing up (its root), on a large model of half size `half`.
ModelSpec DeckModel(const std::string& name, int32_t half) {
  ModelSpec m;
  m.name = name;
  m.modelClass = 7;
  m.radius = half * 3 / 2;
  m.vertices = {{-half, 0, -half}, {-half, 0, half}, {half, 0, half}, {half, 0, -half}};
  PolygonSpec deck;
  deck.vertices = {0, 1, 2, 3};
  deck.size = 1000000;
  m.polygons.push_back(deck);
  return m;
}

// A carrier at the corner of four cells, the camera over its deck in one of them and an aircraft
// on it in another. The passes draw the camera's cell last: filed by its own place the aircraft
// comes before the deck, which covers it. On a deck ordered by its root plane it is filed with
// the deck, after it; a large model without a root plane hosts nothing.
TEST_F(SceneGridTest, AModelOnADeckOrderedByItsRootPlaneIsFiledAfterTheDeck) {
  struct Case {
    const char* what;
    uint16_t deckFlags;
    int32_t cellDx, cellDz;  // the aircraft's cell
    bool afterTheDeck;       // in the deck's list, after it
  } cases[] = {
      {"a deck ordered by its root plane", kModelRootPlaneOrdered, 0, 0, true},
      {"a large model without one", 0, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load({DeckModel("DECK", 100000), PointModel("PLANE", 8, 3000)});
    Camera(At(13.97, 11.97, 60000));
    Place("DECK", At(14.0, 12.0, 40000), c.deckFlags);
    Place("PLANE", At(14.02, 12.02, 42000));
    RebuildSceneGrid();
    const SceneNode* deck = FindSceneNode(FindModel("DECK"));
    const SceneNode* plane = FindSceneNode(FindModel("PLANE"));
    ASSERT_NE(deck, nullptr);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(deck->cellDx, 0);  // the camera stands inside the deck's circle
    EXPECT_EQ(deck->cellDz, 0);
    EXPECT_EQ(plane->cellDx, c.cellDx);
    EXPECT_EQ(plane->cellDz, c.cellDz);
    EXPECT_EQ(ListNames(0, 0, deck->list) == (std::vector<std::string>{"DECK", "PLANE"}), c.afterTheDeck);
    TearDown();
  }
}

// A camera inside a model's box is lifted over the box; outside it, over it, or inside a
// hidden model's box it keeps its height.
TEST_F(SceneGridTest, ACameraInsideAModelsBoxStandsClearAboveIt) {
  ModelSpec hangar = fixtures::BoxModel("HANGAR", 20000);
  hangar.modelClass = 8;
  ModelSpec hidden = fixtures::BoxModel("HIDDEN", 20000);
  hidden.modelClass = 8;
  Load({hangar, hidden});
  Camera(At(12.5, 12.5, 60000));
  Place("HANGAR", At(12.5, 12.5, 40000));
  Place("HIDDEN", At(12.6, 12.5, 40000), kModelHidden);
  RebuildSceneGrid();
  const Vector3 hangarAt = At(12.5, 12.5, 40000), hiddenAt = At(12.6, 12.5, 40000);
  struct Case {
    const char* what;
    Vector3 point;
    int32_t height;
  } cases[] = {
      {"inside", {hangarAt.x + 5000, 45000, hangarAt.z - 5000}, 40000 + 20000 + 600},
      {"beside", {hangarAt.x + 25000, 45000, hangarAt.z}, 45000},
      {"above", {hangarAt.x, 61000, hangarAt.z}, 61000},
      {"inside a hidden model", {hiddenAt.x, 45000, hiddenAt.z}, 45000},
  };
  for (const Case& c : cases) EXPECT_EQ(SceneHeightClearOfModels(c.point), c.height) << c.what;
}

TEST(SceneGridAbsent, RefilingStillShowsTheModel) {
  // The simulation makes models visible the same way whether or not a scene is drawn.
  ASSERT_FALSE(SceneGridExists());
  Model m{};
  m.flags = kModelInactive;
  RefileModelInScene(&m);
  EXPECT_EQ(m.flags, 0);
  RemoveModelFromScene(&m);
  UpdateSceneGrid();
  DrawSceneSoftwareAll(nullptr, nullptr);
}

TEST(TerrainTileDistance, ComputedOnCoarseCoordinates) {
  EXPECT_EQ(TerrainTileDistance(3 * 4096, 4 * 4096, 0), 5 * 4096);
  EXPECT_EQ(TerrainTileDistance(4095, 4095, 4095), 0);
  EXPECT_EQ(TerrainTileDistance(-8192, 0, 0), 2 * 4096);
}

}  // namespace
