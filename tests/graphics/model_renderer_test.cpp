// The model renderer on small hand-made models seen through hand-set views: culling, level of
// detail, the size threshold, both tree walks, near clipping, callbacks, the hardware form's
// content (OpenGL camera space and Glide's clipped screen space), points and lines, the buffer
// limits, and a small golden image of a lit box drawn through the span rasteriser.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/archive_fixture.h"
#include "fixtures/db3d_fixture.h"
#include "fixtures/raster_fixture.h"
#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/model_renderer.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/polygon_commands.h"
#include "graphics/shading.h"
#include "graphics/view3d.h"
#include "graphics/viewport.h"
#include "platform/fixed_math.h"

using fixtures::ModelSpec;
using fixtures::PolygonSpec;

namespace {

constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
  return r | (g << 8) | (b << 16) | (a << 24);
}

uint8_t FlatRoot(int32_t, int32_t) { return 100; }

struct SoftwareCommand {
  uint32_t flags;
  uint32_t colour;
  std::vector<int32_t> xy;
};

std::vector<SoftwareCommand> SoftwareList() {
  std::vector<SoftwareCommand> out;
  const uint32_t* c = gPolygonCommandBuffer;
  while (*c != 0 && c < gPolygonCommandBuffer + kPolygonCommandWords) {
    SoftwareCommand s{CommandFlags(*c), c[1], {}};
    for (uint32_t i = 0; i < 2 * CommandVertexCount(*c); ++i) s.xy.push_back(int32_t(c[2 + i]));
    out.push_back(s);
    c += SoftwareCommandWords(*c);
  }
  return out;
}

struct HardwareCommand {
  uint32_t texture, flags;
  std::vector<HardwareVertex> vertices;
};

std::vector<HardwareCommand> HardwareList() {
  std::vector<HardwareCommand> out;
  const uint32_t* c = gPolygonCommandBuffer;
  while (*c != 0 && c < gPolygonCommandBuffer + kPolygonCommandWords) {
    HardwareCommand h{CommandTexture(*c), CommandFlags(*c), {}};
    const uint32_t words = HardwareVertexWords(*c);
    for (uint32_t i = 0; i < CommandVertexCount(*c); ++i) {
      h.vertices.push_back(ReadHardwareVertex(c + 1 + i * words, h.texture != 0));
    }
    out.push_back(h);
    c += HardwareCommandWords(*c);
  }
  return out;
}

// A square of half size h in the plane z = z0 of the model, facing -z (towards a camera on the
// model's -z side).
PolygonSpec Square(std::vector<ModelVertex>* vertices, int32_t h, int32_t z0, uint32_t colour) {
  PolygonSpec p;
  const uint16_t first = uint16_t(vertices->size());
  vertices->push_back({-h, -h, z0});
  vertices->push_back({h, -h, z0});
  vertices->push_back({h, h, z0});
  vertices->push_back({-h, h, z0});
  p.vertices = {first, uint16_t(first + 1), uint16_t(first + 2), uint16_t(first + 3)};
  p.normal[0] = 0;
  p.normal[1] = 0;
  p.normal[2] = -16384;
  p.colour = colour;
  p.size = 100;
  return p;
}

ModelSpec SquareModel(const std::string& name, uint32_t colour, Vector3 position = {0, 0, 1000}) {
  ModelSpec m;
  m.name = name;
  m.position = position;
  m.radius = 150;
  m.polygons.push_back(Square(&m.vertices, 100, 0, colour));
  return m;
}

std::string Golden(const std::string& name) {
  std::string path = std::string(__FILE__);
  path = path.substr(0, path.find_last_of('/')) + "/golden/" + name;
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Renderer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    trig_ = new fixtures::LoadedTrigTables();
    terrain_ = new fixtures::LoadedTerrain(fixtures::BuildTerrain(FlatRoot, FlatRoot));
  }
  static void TearDownTestSuite() {
    delete terrain_;
    delete trig_;
  }
  void SetUp() override {
    ASSERT_TRUE(trig_->ok());
    ASSERT_TRUE(terrain_->ok());
    ASSERT_NE(gPolygonCommandBuffer, nullptr);
    savedMode_ = gRenderMode;
    savedLight_ = gSceneLighting;
    gRenderMode = 0;
    ASSERT_EQ(InitFlightPalette(), 1);
    SetSceneLight(ShortVector3{0, 16384, 0}, 255, 0);
    SetSceneFog(Rgba(0, 0, 0), 0, INT32_MAX);
    view_ = CreateView3D(640, 0);
    ASSERT_NE(view_, nullptr);
    scale_ = view_->projectionScale;
  }
  void TearDown() override {
    for (ObjectDatabase* d : databases_) FreeParsedDatabase(d);
    FreeBlock(view_);
    FreeFlightPalette();
    SetRendererTextureTablesLookup(nullptr);
    gRenderMode = savedMode_;
    gSceneLighting = savedLight_;
  }
  // Parses the models (in the current render mode) and returns the first.
  Model* Parse(const std::vector<ModelSpec>& models) {
    const std::vector<uint8_t> image = fixtures::BuildDatabaseImage(models);
    DatabaseError error = DatabaseError::None;
    ObjectDatabase* db = ParseObjectDatabase(image.data(), image.size(), "T.3D", &error);
    EXPECT_NE(db, nullptr) << int(error);
    if (db == nullptr) return nullptr;
    databases_.push_back(db);
    return db->firstModel;
  }
  void Look(Vector3 position, uint16_t heading = 0, uint16_t pitch = 0) {
    SetViewPosition(view_, position);
    SetViewAngles(view_, Angles3{0, pitch, heading});
  }
  // Points and lines are written for the model being drawn: a view set up as for a model at
  // the camera position.
  void StartEffectList() {
    view_->modelOffset = Vector3{0, 0, 0};
    view_->shift = 0;
    view_->matrixInUse = &view_->matrix;
    view_->commandListPosition = gPolygonCommandBuffer;
    gPolygonCommandBuffer[0] = 0;
  }
  std::vector<ModelPolygon*> Collected() const {
    std::vector<ModelPolygon*> out;
    for (ModelPolygon** p = gCollectedPolygons; *p != nullptr; ++p) out.push_back(*p);
    return out;
  }
  int32_t P(int64_t c, int64_t depth) const { return int32_t(scale_ * c / depth); }

  static fixtures::LoadedTrigTables* trig_;
  static fixtures::LoadedTerrain* terrain_;
  uint32_t savedMode_;
  SceneLighting savedLight_;
  View3D* view_ = nullptr;
  int32_t scale_ = 0;
  std::vector<ObjectDatabase*> databases_;
};

fixtures::LoadedTrigTables* Renderer::trig_ = nullptr;
fixtures::LoadedTerrain* Renderer::terrain_ = nullptr;

TEST_F(Renderer, ModelsBehindOrBesideTheViewAreCulledWithoutWriting) {
  struct Case {
    Vector3 position;
    uint16_t flags;
    int32_t result;
  } cases[] = {
      {{0, 0, 1000}, 0, 1},
      {{0, 0, -5000}, 0, 0},
      {{0, 0, -150}, 0, 0},   // depth + radius = 0: behind
      {{0, 0, -149}, 0, 1},   // reaches the camera
      {{1225, 0, 1000}, 0, 1},  // lateral = radius / 2 + depth + radius
      {{1226, 0, 1000}, 0, 0},
      {{0, -1226, 1000}, 0, 0},
      {{0, 0, 1000}, kModelInactive, 0},
      {{0, 0, 1000}, kModelHidden, 0},
  };
  Model* m = Parse({SquareModel("SQ", Rgba(200, 0, 0))});
  ASSERT_NE(m, nullptr);
  Look({0, 0, 0});
  for (const Case& c : cases) {
    m->position = c.position;
    m->flags = c.flags;
    gPolygonCommandBuffer[0] = 0xDEADBEEF;
    EXPECT_EQ(DrawModelSoftware(0, view_, m), c.result) << c.position.x << "," << c.position.z;
    EXPECT_EQ(DrawModelHardware(0, view_, m), c.result) << c.position.x << "," << c.position.z;
    if (c.result == 0) {
      EXPECT_EQ(gPolygonCommandBuffer[0], 0xDEADBEEF);
    }
  }
}

TEST_F(Renderer, SoftwareListHoldsTheProjectedVerticesInReverseOrder) {
  ModelSpec desc = SquareModel("SQ", Rgba(200, 100, 40));
  desc.polygons[0].flags = kPolygonDoubleSided;
  Model* m = Parse({desc});
  ASSERT_NE(m, nullptr);
  Look({0, 0, 0});
  ASSERT_EQ(DrawModelSoftware(0, view_, m), 1);
  const std::vector<SoftwareCommand> list = SoftwareList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].flags, kPolygonDoubleSided);
  // References 0 1 2 3 are (-h,-h) (h,-h) (h,h) (-h,h): written 3 2 1 0.
  const int32_t a = P(100, 1000);
  EXPECT_EQ(list[0].xy, (std::vector<int32_t>{-a, a, a, a, a, -a, -a, -a}));
  // The palette index holds the polygon's shaded colour and is kept as its hint.
  EXPECT_EQ(gColourSlots[list[0].colour].colour, Rgba(200, 100, 40));
  EXPECT_EQ(m->root->paletteColour, list[0].colour);
  EXPECT_EQ(view_->commandListPosition, static_cast<void*>(gPolygonCommandBuffer + 10));

  // Far away the coordinates are shifted to stay within 16 bits; the projection still holds.
  ModelSpec big = SquareModel("BIG", Rgba(200, 100, 40), {0, 0, 1000000});
  big.vertices.clear();
  big.polygons = {Square(&big.vertices, 20000, 0, Rgba(200, 100, 40))};
  big.radius = 30000;
  Model* far = Parse({big});
  ASSERT_NE(far, nullptr);
  ASSERT_EQ(DrawModelSoftware(0, view_, far), 1);
  EXPECT_EQ(view_->shift, 6);
  const std::vector<SoftwareCommand> list2 = SoftwareList();
  ASSERT_EQ(list2.size(), 1u);
  const int32_t b = int32_t(std::lround(scale_ * 20000.0 / 1000000.0));
  ASSERT_GT(b, 5);
  for (size_t i = 0; i < list2[0].xy.size(); ++i) EXPECT_NEAR(std::abs(list2[0].xy[i]), b, 1) << i;
}

TEST_F(Renderer, LevelOfDetailSwitchesAtItsDistance) {
  ModelSpec far = SquareModel("FAR", Rgba(200, 0, 0));
  far.lodDistance = 100000;
  far.subModels.push_back(SquareModel("NEAR", Rgba(0, 0, 200)));
  Model* m = Parse({far});
  ASSERT_NE(m, nullptr);
  Look({0, 0, 0});
  struct Case {
    int32_t distance;
    uint32_t colour;
    bool nearDrawn;
  } cases[] = {{99999, Rgba(0, 0, 200), true}, {100000, Rgba(200, 0, 0), false}};
  for (const Case& c : cases) {
    m->flags &= uint16_t(~kModelDrawnThisFrame);
    m->firstSubModel->flags &= uint16_t(~kModelDrawnThisFrame);
    ASSERT_EQ(DrawModelSoftware(c.distance, view_, m), 1);
    const std::vector<SoftwareCommand> list = SoftwareList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(gColourSlots[list[0].colour].colour, c.colour) << c.distance;
    EXPECT_EQ((m->firstSubModel->flags & kModelDrawnThisFrame) != 0, c.nearDrawn);
    EXPECT_EQ((m->flags & kModelDrawnThisFrame) != 0, !c.nearDrawn);
  }
}

TEST_F(Renderer, FixedWalkTakesBackNodeCoplanarFrontAndDropsSmallAndHiddenPolygons) {
  ModelSpec m;
  m.name = "TREE";
  m.position = {0, 0, 1000};
  m.radius = 150;
  // Root 0 with back 1, coplanar 2 and front 3; 4 (below 3's front) is hidden.
  const int32_t sizes[5] = {100, 99, 500, 150, -100};
  for (int i = 0; i < 5; ++i) {
    PolygonSpec p = Square(&m.vertices, 10 + i, 0, Rgba(10 * i, 0, 0));
    p.size = sizes[i];
    m.polygons.push_back(p);
  }
  m.polygons[0].back = 1;
  m.polygons[0].coplanar = 2;
  m.polygons[0].front = 3;
  m.polygons[3].front = 4;
  // The coplanar one is a card, seen from both sides; the others face -z only.
  m.polygons[2].flags = kPolygonDoubleSided;
  Model* model = Parse({m});
  ASSERT_NE(model, nullptr);
  struct Case {
    int32_t distance;
    int16_t factor;
    std::vector<int32_t> fromFront, fromBehind;
  } cases[] = {
      {0, 0, {99, 100, 500, 150}, {500}},
      {50 << 16, 2, {100, 500, 150}, {500}},  // threshold 100
      {75 << 16, 2, {150}, {}},               // a node too small takes its coplanar list with it
  };
  for (const Case& c : cases) {
    // The order is the tree's from either side; from behind only the card is left.
    for (int side : {1, -1}) {
      Look({0, 0, 1000 - side * 2000}, side > 0 ? 0 : 32768);
      view_->detailFactor = c.factor;
      ASSERT_EQ(DrawModelSoftware(c.distance, view_, model), 1);
      std::vector<int32_t> got;
      for (ModelPolygon* p : Collected()) got.push_back(p->size);
      const std::vector<int32_t>& wanted = side > 0 ? c.fromFront : c.fromBehind;
      EXPECT_EQ(got, wanted) << "distance " << c.distance << " side " << side;
      EXPECT_EQ(SoftwareList().size(), wanted.size());
    }
  }
}

// A closed body walked in a fixed order: a box whose faces come far side first from -z. From
// every side only the faces turned to the camera are drawn, so no far wall covers a near one.
TEST_F(Renderer, FixedWalkLeavesOutTheFacesOfABodyTurnedFromTheCamera) {
  ModelSpec m;
  m.name = "HOUSE";
  m.position = {0, 0, 0};
  m.radius = 300;
  m.vertices = {{-100, -100, -100}, {100, -100, -100}, {100, 100, -100}, {-100, 100, -100},
                {-100, -100, 100},  {100, -100, 100},  {100, 100, 100},  {-100, 100, 100}};
  auto face = [&](std::vector<uint16_t> corners, int16_t nx, int16_t nz, uint32_t colour) {
    PolygonSpec p;
    p.vertices = std::move(corners);
    p.normal[0] = nx;
    p.normal[1] = 0;
    p.normal[2] = nz;
    p.colour = colour;
    m.polygons.push_back(p);
  };
  // Each face's normal points out of the box.
  face({4, 5, 6, 7}, 0, 16384, Rgba(1, 0, 0));   // +z
  face({0, 3, 2, 1}, 0, -16384, Rgba(2, 0, 0));  // -z
  face({1, 2, 6, 5}, 16384, 0, Rgba(3, 0, 0));   // +x
  face({0, 4, 7, 3}, -16384, 0, Rgba(4, 0, 0));  // -x
  for (size_t i = 0; i + 1 < m.polygons.size(); ++i) m.polygons[i].front = int32_t(i + 1);
  Model* model = Parse({m});
  ASSERT_NE(model, nullptr);
  struct Case {
    Vector3 eye;
    uint16_t heading;
    std::vector<uint32_t> drawn;
  } cases[] = {
      {{0, 0, -1000}, 0, {2}},
      {{0, 0, 1000}, 32768, {1}},
      {{1000, 0, 0}, 49152, {3}},
      {{-1000, 0, 0}, 16384, {4}},
      {{700, 0, -700}, 57344, {2, 3}},
  };
  for (const Case& c : cases) {
    Look(c.eye, c.heading);
    ASSERT_EQ(DrawModelSoftware(0, view_, model), 1) << "eye " << c.eye.x << " " << c.eye.z;
    std::vector<uint32_t> got;
    for (ModelPolygon* p : Collected()) got.push_back(p->colour1 & 0xFF);
    EXPECT_EQ(got, c.drawn) << "eye " << c.eye.x << " " << c.eye.z;
  }
}

// Class 7: root R (single-sided, plane z = 0, facing -z) with F in front (z = -50, opaque) and
// B behind (z = +50, translucent), both double-sided.
TEST_F(Renderer, PlaneSortedWalkOrdersByTheCameraSideAndMarksBackFaces) {
  ModelSpec m;
  m.name = "BSP";
  m.modelClass = kLargeModelClass;
  m.position = {0, 0, 0};
  m.radius = 200;
  m.polygons.push_back(Square(&m.vertices, 100, 0, Rgba(1, 0, 0)));
  m.polygons.push_back(Square(&m.vertices, 100, -50, Rgba(2, 0, 0)));
  m.polygons.push_back(Square(&m.vertices, 100, 50, Rgba(3, 0, 0, 128)));
  m.polygons[1].flags = kPolygonDoubleSided;
  m.polygons[2].flags = kPolygonDoubleSided;
  m.polygons[0].front = 1;
  m.polygons[0].back = 2;
  Model* model = Parse({m});
  ASSERT_NE(model, nullptr);
  auto order = [&]() {
    std::vector<std::pair<uint32_t, bool>> out;
    for (ModelPolygon* p : Collected()) {
      out.push_back({p->colour1 & 0xFF, (p->flags & kPolygonSeenFromBehind) != 0});
    }
    return out;
  };
  using Order = std::vector<std::pair<uint32_t, bool>>;
  // From the -z side every face is seen from the front: far (B) to near (F).
  Look({0, 0, -1000});
  ASSERT_EQ(DrawModelSoftware(0, view_, model), 1);
  EXPECT_EQ(order(), (Order{{3, false}, {1, false}, {2, false}}));
  // From +z: F is now the far one; R is single-sided and dropped; only the opaque F is marked.
  Look({0, 0, 1000}, 32768);
  ASSERT_EQ(DrawModelSoftware(0, view_, model), 1);
  EXPECT_EQ(order(), (Order{{2, true}, {3, false}}));
  // Back to the front: the mark is cleared.
  Look({0, 0, -1000});
  ASSERT_EQ(DrawModelSoftware(0, view_, model), 1);
  EXPECT_EQ(order(), (Order{{3, false}, {1, false}, {2, false}}));
}

// A small model's walk keeps its order from either side, but its double-sided faces are lit
// from the side the camera sees: an opaque card (1) is marked seen from behind from +z and
// cleared again from -z; a translucent card (2) is never marked, and a single-sided face (3)
// is drawn only from its front.
TEST_F(Renderer, FixedWalkMarksTheOpaqueDoubleSidedFacesSeenFromBehind) {
  ModelSpec m;
  m.name = "CARDS";
  m.position = {0, 0, 0};
  m.radius = 200;
  m.polygons.push_back(Square(&m.vertices, 100, -50, Rgba(1, 0, 0)));
  m.polygons.push_back(Square(&m.vertices, 100, 0, Rgba(2, 0, 0, 128)));
  m.polygons.push_back(Square(&m.vertices, 100, 50, Rgba(3, 0, 0)));
  m.polygons[0].flags = kPolygonDoubleSided | kPolygonLit;
  m.polygons[1].flags = kPolygonDoubleSided | kPolygonLit;
  m.polygons[2].flags = kPolygonLit;
  m.polygons[0].front = 1;
  m.polygons[1].front = 2;
  Model* model = Parse({m});
  ASSERT_NE(model, nullptr);
  using Order = std::vector<std::pair<uint32_t, bool>>;
  struct Case {
    Vector3 eye;
    uint16_t heading;
    Order order;
  } cases[] = {
      {{0, 0, -1000}, 0, {{1, false}, {2, false}, {3, false}}},
      {{0, 0, 1000}, 32768, {{1, true}, {2, false}}},
      {{0, 0, -1000}, 0, {{1, false}, {2, false}, {3, false}}},
  };
  for (const Case& c : cases) {
    Look(c.eye, c.heading);
    ASSERT_EQ(DrawModelSoftware(0, view_, model), 1);
    Order got;
    for (ModelPolygon* p : Collected()) got.push_back({p->colour1 & 0xFF, (p->flags & kPolygonSeenFromBehind) != 0});
    EXPECT_EQ(got, c.order) << "eye z " << c.eye.z;
  }
}

TEST_F(Renderer, NearClippingCutsEdgesAtDepthOneAndDropsPolygonsBehind) {
  ModelSpec m;
  m.name = "NEAR";
  m.position = {0, 0, 0};
  m.radius = 150;
  m.vertices = {{0, -50, -10}, {100, -50, 90}, {-100, -50, 90},               // crossing
                {-100, -50, -300}, {100, -50, -300}, {0, -50, -200}};        // behind
  PolygonSpec crossing;
  crossing.vertices = {0, 1, 2};
  PolygonSpec behind;
  behind.vertices = {3, 4, 5};
  crossing.back = 1;
  m.polygons = {crossing, behind};
  Model* model = Parse({m});
  ASSERT_NE(model, nullptr);
  Look({0, 0, 0});
  ASSERT_EQ(DrawModelSoftware(0, view_, model), 1);
  ASSERT_EQ(Collected().size(), 2u);
  const std::vector<SoftwareCommand> list = SoftwareList();
  ASSERT_EQ(list.size(), 1u);
  const int64_t s = scale_;
  // Walked 2, 1, 0 with 0 as the first "previous": the edge 0-2 enters at x = -11, the edge
  // 1-0 leaves at x = 11 (depth 1: camera x and y times the scale).
  EXPECT_EQ(list[0].xy, (std::vector<int32_t>{int32_t(-11 * s), int32_t(-50 * s), P(-100, 90),
                                              P(-50, 90), P(100, 90), P(-50, 90),
                                              int32_t(11 * s), int32_t(-50 * s)}));
}

TEST_F(Renderer, TurnedModelsDrawLikeTheirTurnedGeometry) {
  const Angles3 angles{1000, 2000, 8192};
  ModelSpec plain = fixtures::BoxModel("BOX", 100);
  plain.position = {300, -200, 2000};
  Model* turned = Parse({plain});
  ASSERT_NE(turned, nullptr);
  ASSERT_EQ(SetModelOrientation(turned, &angles), 1);
  turned->orientation->dirty = 1;
  // The same box with its vertices turned into the world beforehand.
  Matrix3 r;
  BuildRotationMatrix(&r, angles);
  ModelSpec world = plain;
  for (ModelVertex& v : world.vertices) {
    const double x = v.x, y = v.y, z = v.z;
    auto row = [&](int i) {
      return int32_t(std::lround((r.m[i][0] * x + r.m[i][1] * y + r.m[i][2] * z) / 16384.0));
    };
    v = ModelVertex{row(0), row(1), row(2)};
  }
  // Its normals turned with it: a face turned from the camera is left out of both alike.
  for (PolygonSpec& p : world.polygons) {
    const double x = p.normal[0], y = p.normal[1], z = p.normal[2];
    for (int i = 0; i < 3; ++i) {
      p.normal[i] = int16_t(std::lround((r.m[i][0] * x + r.m[i][1] * y + r.m[i][2] * z) / 16384.0));
    }
  }
  Model* reference = Parse({world});
  ASSERT_NE(reference, nullptr);
  Look({0, 0, 0}, 300, 200);
  ASSERT_EQ(DrawModelSoftware(0, view_, turned), 1);
  const std::vector<SoftwareCommand> a = SoftwareList();
  ASSERT_EQ(DrawModelSoftware(0, view_, reference), 1);
  const std::vector<SoftwareCommand> b = SoftwareList();
  ASSERT_EQ(a.size(), b.size());
  for (size_t k = 0; k < a.size(); ++k) {
    ASSERT_EQ(a[k].xy.size(), b[k].xy.size());
    for (size_t i = 0; i < a[k].xy.size(); ++i) EXPECT_NEAR(a[k].xy[i], b[k].xy[i], 2) << k;
  }
  EXPECT_EQ(turned->orientation->dirty, 0);
}

// A callback that writes one triangle of colour 9 and may make its model inactive.
bool gCallbackWrites = false;
bool gCallbackHides = false;
void TriangleCallback(Model* model, View3D* view) {
  auto* p = static_cast<uint32_t*>(view->commandListPosition);
  if (gCallbackWrites) {
    const uint32_t words[8] = {SoftwareCommandHeader(0, 3), 9, 0, 0, 5, 0, 0, 5};
    for (uint32_t w : words) *p++ = w;
  }
  view->commandListPosition = p;
  if (gCallbackHides) model->flags |= kModelInactive;
}

TEST_F(Renderer, DrawCallbacksWriteFirstAndMayReplaceTheGeometry) {
  Model* m = Parse({SquareModel("SQ", Rgba(200, 0, 0))});
  ASSERT_NE(m, nullptr);
  ModelDrawCallback callback{TriangleCallback};
  m->drawCallback = &callback;
  Look({0, 0, 0});
  struct Case {
    bool writes, hides;
    int32_t result;
    std::vector<uint32_t> colours;  // 0 for the model's own square
  } cases[] = {
      {true, true, 1, {9}},
      {false, true, 0, {}},
      {true, false, 1, {9, 0}},
      {false, false, 1, {0}},
  };
  for (const Case& c : cases) {
    m->flags = 0;
    gCallbackWrites = c.writes;
    gCallbackHides = c.hides;
    EXPECT_EQ(DrawModelSoftware(0, view_, m), c.result);
    std::vector<uint32_t> colours;
    for (const SoftwareCommand& s : SoftwareList()) colours.push_back(s.colour == 9 ? 9 : 0);
    EXPECT_EQ(colours, c.colours) << c.writes << c.hides;
  }
}

TEST_F(Renderer, MonochromeViewsRecolour) {
  Model* m = Parse({SquareModel("SQ", Rgba(200, 150, 40))});  // green 150: top bits 2
  ASSERT_NE(m, nullptr);
  Look({0, 0, 0});
  struct Case {
    uint32_t mode;
    uint16_t flags;
    bool paletteIndex;  // else: colour 2 checked
    uint32_t expected;
  } cases[] = {
      {0, 4, true, 251},
      {0, 2, true, 252},
      {0, 0, false, Rgba(200, 150, 40)},
      {1, 2, false, Rgba(0, 150, 0)},
      {2, 4, false, Rgba(0, 150, 0)},
  };
  for (const Case& c : cases) {
    gRenderMode = c.mode;
    view_->flags = c.flags;
    ASSERT_EQ(DrawModelSoftware(0, view_, m), 1);
    const std::vector<SoftwareCommand> list = SoftwareList();
    ASSERT_EQ(list.size(), 1u);
    if (c.paletteIndex) {
      EXPECT_EQ(list[0].colour, c.expected) << c.mode << " " << c.flags;
    } else {
      EXPECT_EQ(m->root->colour2, c.expected) << c.mode << " " << c.flags;
    }
  }
}

TextureCoordTables TestTables(int32_t entry) {
  static float u[4] = {10, 20, 30, 40};
  static float v[4] = {1, 2, 3, 4};
  if (entry == 7 || entry == 20) return {u, v, 4};
  return {nullptr, nullptr, 0};
}

TEST_F(Renderer, OpenGlFormHoldsCameraSpaceVerticesColoursAndTexels) {
  gRenderMode = 2;
  SetRendererTextureTablesLookup(TestTables);
  ModelSpec desc = SquareModel("SQ", Rgba(200, 100, 40));
  desc.polygons[0].flags = kPolygonTextured;
  desc.polygons[0].texture = 7;
  desc.polygons.push_back(Square(&desc.vertices, 50, 10, Rgba(1, 2, 3)));
  desc.polygons[1].texture = 8;  // no tables: drawn untextured
  desc.polygons[0].back = 1;
  Model* m = Parse({desc});
  ASSERT_NE(m, nullptr);
  Look({0, 0, 0});
  ASSERT_EQ(DrawModelHardware(0, view_, m), 1);
  const std::vector<HardwareCommand> list = HardwareList();
  ASSERT_EQ(list.size(), 2u);
  const HardwareCommand& untextured = list[0];  // the back subtree comes first
  EXPECT_EQ(untextured.texture, 0u);
  const HardwareCommand& textured = list[1];
  EXPECT_EQ(textured.texture, 7u);
  EXPECT_EQ(textured.flags, kPolygonTextured);
  const float expected[4][2] = {{-100, 100}, {100, 100}, {100, -100}, {-100, -100}};
  ASSERT_EQ(textured.vertices.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    const HardwareVertex& v = textured.vertices[k];
    EXPECT_FLOAT_EQ(v.x, expected[k][0]);
    EXPECT_FLOAT_EQ(v.y, expected[k][1]);
    EXPECT_FLOAT_EQ(v.z, 1000);
    // Texel entries follow the reference positions: position 3 first.
    EXPECT_FLOAT_EQ(v.u, 40 - 10 * k);
    EXPECT_FLOAT_EQ(v.v, 4 - k);
    EXPECT_EQ(v.colour, Rgba(255, 255, 255));  // white: the texture gives the colour
  }
  for (const HardwareVertex& v : untextured.vertices) {
    EXPECT_EQ(v.colour, Rgba(1, 2, 3));
    EXPECT_FLOAT_EQ(v.z, 1010);
  }
  // Without shading the base colour is used as it stands.
  m->flags |= kModelUnshaded;
  m->root->colour1 = Rgba(9, 9, 9, 100);
  ASSERT_EQ(DrawModelHardware(0, view_, m), 1);
  EXPECT_EQ(HardwareList()[1].vertices[0].colour, Rgba(9, 9, 9, 100));
}

// The software mode draws a polygon given one of the cockpit's fixed slots (1-21) in the slot's
// colour, whatever its own: the canopy frame takes its shade by the aircraft's attitude so. The
// hardware form shows the same colour, unshaded; another palette byte (the cloud tile's 254, a
// slot of the allocated range) leaves the polygon's own shaded colour.
TEST_F(Renderer, HardwareFormShowsTheCockpitsFixedSlotsAsTheSoftwareModeDoes) {
  gRenderMode = 2;
  struct Case {
    uint8_t palette;
    bool slotColour;
  };
  for (const Case& c : {Case{3, true}, Case{21, true}, Case{254, false}, Case{40, false}}) {
    SCOPED_TRACE(int(c.palette));
    ModelSpec desc = SquareModel("SQ", Rgba(200, 100, 40));
    desc.polygons[0].flags = kPolygonLit;
    Model* m = Parse({desc});
    ASSERT_NE(m, nullptr);
    m->root->paletteColour = c.palette;
    Look({0, 0, 0});
    ASSERT_EQ(DrawModelHardware(0, view_, m), 1);
    const std::vector<HardwareCommand> list = HardwareList();
    ASSERT_EQ(list.size(), 1u);
    const uint32_t slot = (gColourSlots[c.palette].colour & 0x00FFFFFFu) | 0xFF000000u;
    for (const HardwareVertex& v : list[0].vertices) {
      if (c.slotColour) {
        EXPECT_EQ(v.colour, slot);
      } else {
        EXPECT_EQ(v.colour, m->root->colour2);
        EXPECT_NE(v.colour, slot);
      }
    }
  }
}

TEST_F(Renderer, SmoothColoursComeFromTheVertexNormals) {
  gRenderMode = 2;
  ModelSpec desc = SquareModel("SQ", Rgba(200, 100, 40));
  desc.polygons[0].flags = kPolygonLit;
  desc.normals = {{0, 16384, 0}, {16384, 0, 0}, {0, -16384, 0}, {0, 16384, 0}};
  Model* m = Parse({desc});
  ASSERT_NE(m, nullptr);
  Look({0, 0, 0});
  ASSERT_EQ(DrawModelHardware(0, view_, m), 1);
  const std::vector<HardwareCommand> list = HardwareList();
  ASSERT_EQ(list.size(), 1u);
  std::vector<uint32_t> colours;
  for (const HardwareVertex& v : list[0].vertices) colours.push_back(v.colour);
  // Written from reference 3 to 0: lit, dark (the least light), half, lit (with the highlight).
  const uint32_t lit = Rgba(206, 118, 66), half = Rgba(99, 49, 19), dark = Rgba(12, 6, 2);
  EXPECT_EQ(colours, (std::vector<uint32_t>{lit, dark, half, lit}));
}

// The Glide form is projected and clipped at a near plane: an eighth of the projection scale for
// a model of ordinary size, the scale itself for one so large (the sky, a terrain cell) that its
// corners projected from nearer would pass the card's float range.
TEST_F(Renderer, GlideFormIsProjectedAndClippedAtTheNearPlane) {
  gRenderMode = 1;
  const int32_t s = scale_;
  struct Case {
    int32_t radius;
    float near;
  };
  for (const Case& c : {Case{4 * s, float(s) / 8}, Case{1 << 22, float(s)}}) {
    SCOPED_TRACE(c.radius);
    ModelSpec m;
    m.name = "TRI";
    m.position = {0, 0, 0};
    m.radius = c.radius;
    // Vertex 0 nearer than the plane (at half its depth), 1 and 2 at twice the scale.
    const int32_t nearer = int32_t(c.near) / 2;
    m.vertices = {{0, 0, nearer}, {200, 100, 2 * s}, {-200, 100, 2 * s}};
    PolygonSpec p;
    p.vertices = {0, 1, 2};
    p.normal[1] = 0;
    p.normal[2] = -16384;  // turned to the camera
    p.colour = Rgba(5, 6, 7);
    m.polygons = {p};
    Model* model = Parse({m});
    ASSERT_NE(model, nullptr);
    Look({0, 0, 0});
    ASSERT_EQ(DrawModelHardware(0, view_, model), 1);
    const std::vector<HardwareCommand> list = HardwareList();
    ASSERT_EQ(list.size(), 1u);
    const std::vector<HardwareVertex>& v = list[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    // The edge 0-2 enters the plane, 2 and 1 are projected (at half size), the edge 1-0 leaves;
    // the crossings are projected from the plane's depth.
    const float sc = float(s), near = c.near;
    auto crossing = [&](float fx, float fy, float fz, float nx, float ny, float nz) {
      const float t = (near - fz) / (nz - fz);
      return std::pair<float, float>{(fx + t * (nx - fx)) * sc / near, (fy + t * (ny - fy)) * sc / near};
    };
    const auto in = crossing(-200, 100, float(2 * s), 0, 0, float(nearer));
    const auto out = crossing(0, 0, float(nearer), 200, 100, float(2 * s));
    const float expected[4][3] = {{in.first, in.second, near},
                                  {-200 * sc / float(2 * s), 100 * sc / float(2 * s), float(2 * s)},
                                  {200 * sc / float(2 * s), 100 * sc / float(2 * s), float(2 * s)},
                                  {out.first, out.second, near}};
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(v[k].x, expected[k][0], 1e-2) << k;
      EXPECT_NEAR(v[k].y, expected[k][1], 1e-2) << k;
      EXPECT_NEAR(v[k].z, expected[k][2], 1e-3) << k;
      EXPECT_EQ(v[k].colour, Rgba(5, 6, 7));
    }
  }
}

TEST_F(Renderer, SoftwarePointsArePixelsSquaresOrOctagonsBySize) {
  Look({0, 0, 0});
  const int32_t d = scale_;  // at this depth the projected size is the size
  const Vector3 at{10, 20, d};
  StartEffectList();
  ProjectPointsSoftware(view_, &at, 1, 1, 30);
  ProjectPointsSoftware(view_, &at, 4, 1, 31);
  ProjectPointsSoftware(view_, &at, 7, 1, 32);
  const Vector3 tooNear{0, 0, 10};
  ProjectPointsSoftware(view_, &tooNear, 7, 1, 33);
  const std::vector<SoftwareCommand> list = SoftwareList();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].colour, 30u);
  EXPECT_EQ(list[0].xy, (std::vector<int32_t>{10, 20, 10, 19, 11, 19, 11, 20}));
  EXPECT_EQ(list[1].xy, (std::vector<int32_t>{8, 18, 8, 22, 12, 22, 12, 18}));
  EXPECT_EQ(list[2].xy,
            (std::vector<int32_t>{7, 19, 7, 21, 9, 23, 11, 23, 13, 21, 13, 19, 11, 17, 9, 17}));
  for (const SoftwareCommand& c : list) EXPECT_EQ(c.flags, 0u);

  gRenderMode = 2;  // software points belong to the software mode
  StartEffectList();
  ProjectPointsSoftware(view_, &at, 4, 1, 31);
  EXPECT_TRUE(SoftwareList().empty());
}

TEST_F(Renderer, LineSegmentsAreCutWhereTheyPassBehindTheCamera) {
  Look({0, 0, 0});
  const int64_t s = scale_;
  struct Case {
    Vector3 from, to;
    std::vector<int32_t> xy;
  } cases[] = {
      {{0, 0, 100}, {100, 50, 200}, {0, 0, P(100, 200), P(50, 200)}},
      // The near end is replaced by the depth-1 point and written second.
      {{0, 0, 5}, {100, 0, 105}, {P(100, 105), 0, int32_t(-4 * s), 0}},
      {{100, 0, 105}, {0, 0, 5}, {P(100, 105), 0, int32_t(-4 * s), 0}},
      {{0, 0, 5}, {100, 0, -105}, {}},
  };
  for (const Case& c : cases) {
    StartEffectList();
    ProjectLineSegment(view_, c.from, c.to, 77);
    const std::vector<SoftwareCommand> list = SoftwareList();
    if (c.xy.empty()) {
      EXPECT_TRUE(list.empty());
      continue;
    }
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(gPolygonCommandBuffer[0], 0x40002u);
    EXPECT_EQ(list[0].colour, 77u);
    EXPECT_EQ(list[0].xy, c.xy) << c.from.z;
  }
}

TEST_F(Renderer, HardwarePointsAreQuadsOfTheLightTexture) {
  Look({0, 0, 0});
  const Vector3 at{0, 0, 1000};
  const float s = float(scale_);
  SetRendererTextureTablesLookup(TestTables);

  gRenderMode = 1;  // Glide: projected, half-size in pixels
  StartEffectList();
  ProjectPointsHardware(view_, &at, 100, 1, Rgba(1, 2, 3), 0);
  std::vector<HardwareCommand> list = HardwareList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].texture, 20u);
  const float h = s * 50 / 1000;
  ASSERT_EQ(list[0].vertices.size(), 4u);
  EXPECT_FLOAT_EQ(list[0].vertices[0].x, h);
  EXPECT_FLOAT_EQ(list[0].vertices[0].y, -h);
  EXPECT_FLOAT_EQ(list[0].vertices[2].x, -h);
  EXPECT_FLOAT_EQ(list[0].vertices[2].y, h);
  EXPECT_FLOAT_EQ(list[0].vertices[3].u, 40);
  EXPECT_FLOAT_EQ(list[0].vertices[0].z, 1000);

  gRenderMode = 2;  // OpenGL: camera space; a sub-pixel point is kept one pixel wide
  StartEffectList();
  ProjectPointsHardware(view_, &at, 100, 1, Rgba(1, 2, 3), 0);
  const Vector3 far{0, 0, 100000};
  ProjectPointsHardware(view_, &far, 1, 1, Rgba(1, 2, 3), 0);
  const Vector3 tooNear{0, 0, 119};
  ProjectPointsHardware(view_, &tooNear, 100, 1, Rgba(1, 2, 3), 0);
  list = HardwareList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_FLOAT_EQ(list[0].vertices[0].x, 50);
  EXPECT_FLOAT_EQ(list[1].vertices[0].x, 100000 / s);

  // A texture without tables and a one-unit half-size give an untextured unit quad.
  SetRendererTextureTablesLookup(nullptr);
  StartEffectList();
  const Vector3 near{0, 0, 200};
  ProjectPointsHardware(view_, &near, 2, 1, Rgba(1, 2, 3), 0);
  list = HardwareList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].texture, 0u);
  EXPECT_FLOAT_EQ(list[0].vertices[2].x, 1);
  EXPECT_FLOAT_EQ(list[0].vertices[2].y, 1);

  view_->flags = 4;  // monochrome views draw no hardware points
  StartEffectList();
  ProjectPointsHardware(view_, &at, 100, 1, Rgba(1, 2, 3), 0);
  EXPECT_TRUE(HardwareList().empty());
}

TEST_F(Renderer, ListsStayInsideTheirBuffers) {
  // 2,100 polygons of 16 vertices: more than the polygon list holds, and more words than the
  // command buffer has.
  ModelSpec m;
  m.name = "MANY";
  m.position = {0, 0, 1000};
  m.radius = 150;
  for (int i = 0; i < 16; ++i) {
    const double a = i * 2 * M_PI / 16;
    m.vertices.push_back({int32_t(100 * std::cos(a)), int32_t(100 * std::sin(a)), 0});
  }
  for (int i = 0; i < 2100; ++i) {
    PolygonSpec p;
    for (uint16_t k = 0; k < 16; ++k) p.vertices.push_back(k);
    p.normal[1] = 0;
    p.normal[2] = -16384;  // turned to the camera
    if (i + 1 < 2100) p.back = i + 1;
    m.polygons.push_back(p);
  }
  Model* model = Parse({m});
  ASSERT_NE(model, nullptr);
  Look({0, 0, 0});
  for (bool hardware : {false, true}) {
    gRenderMode = hardware ? 2 : 0;
    ASSERT_EQ(hardware ? DrawModelHardware(0, view_, model) : DrawModelSoftware(0, view_, model),
              1);
    EXPECT_EQ(Collected().size(), size_t(kCollectedPolygonEntries - 1));
    const uint32_t* end = static_cast<uint32_t*>(view_->commandListPosition);
    ASSERT_LT(end, gPolygonCommandBuffer + kPolygonCommandWords);
    EXPECT_EQ(*end, 0u);
    const size_t commands = hardware ? HardwareList().size() : SoftwareList().size();
    EXPECT_GT(commands, 100u);
    EXPECT_LT(commands, size_t(kCollectedPolygonEntries - 1));
  }
}

TEST_F(Renderer, PointSideOfAPolygonPlane) {
  Model* m = Parse({SquareModel("SQ", Rgba(1, 1, 1), {0, 0, 1000})});
  ASSERT_NE(m, nullptr);
  // The square faces -z: points with smaller z are in front.
  EXPECT_EQ(IsPointOnPolygonFrontSide({0, 0, 0}, m, m->root), 1);
  EXPECT_EQ(IsPointOnPolygonFrontSide({5, 5, 1000}, m, m->root), 1);  // on the plane
  EXPECT_EQ(IsPointOnPolygonFrontSide({0, 0, 1001}, m, m->root), 0);
  EXPECT_EQ(IsPointOnPolygonFrontSide({0, 0, 2000000000}, m, m->root), 0);  // halved to fit
}

TEST_F(Renderer, GoldenLitBox) {
  fixtures::RasterFrame frame(64, 48);
  Viewport* viewport = frame.NewViewport(64, 48);
  ASSERT_NE(viewport, nullptr);
  View3D* view = CreateView3D(64, 0);
  ASSERT_NE(view, nullptr);
  ModelSpec box = fixtures::BoxModel("BOX", 100);
  box.modelClass = kLargeModelClass;
  for (size_t i = 0; i < box.polygons.size(); ++i) {
    box.polygons[i].flags |= kPolygonLit;
    box.polygons[i].colour = Rgba(220, 180, 120);
  }
  box.position = {0, 0, 0};
  Model* m = Parse({box});
  ASSERT_NE(m, nullptr);
  SetSceneLight(ShortVector3{-12000, 10000, -4000}, 255, 0);
  SetViewPosition(view, {-260, 220, -380});
  SetViewAngles(view, Angles3{0, uint16_t(65536 - 4000), 6000});
  ASSERT_EQ(DrawModelSoftware(0, view, m), 1);
  ScanPolygonList(viewport, gPolygonCommandBuffer);
  FlushViewport(viewport);
  std::string legend(255, '?');
  for (int i = kFirstFreeSlot; i < kFirstFreeSlot + 26; ++i) legend[i - 1] = char('a' + i - 22);
  const std::string art = frame.Art(0, 0, 64, 48, legend);
  EXPECT_EQ(art, Golden("lit_box.txt")) << art;
  FreeBlock(view);
}

}  // namespace
