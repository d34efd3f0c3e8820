// Moving, turning and settling models, and the view records the renderer draws through.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/archive_fixture.h"
#include "fixtures/db3d_fixture.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/terrain_query.h"
#include "graphics/view3d.h"
#include "platform/fixed_math.h"

using fixtures::BoxModel;
using fixtures::ModelSpec;

namespace {

// Corners rise with x (root 20 + ix); centres follow.
uint8_t Slope(int32_t ix, int32_t) { return uint8_t(20 + (ix & 127)); }

// The trig tables and the terrain are built with the fixture itself, before Load is called,
// because loading a database already settles its models on the ground. Each test then only has to
// name its models.
class Placement : public ::testing::Test {
 protected:
  // Turns the specs into a database image in memory, offers it under the name DB.3D and loads it
  // from there, so a test reads back models that went through the real loading path.
  void Load(const std::vector<ModelSpec>& models) {
    archive_ = std::make_unique<fixtures::LoadedArchive>(
        std::vector<std::pair<std::string, std::vector<uint8_t>>>{
            {"DB.3D", fixtures::BuildDatabaseImage(models)}});
    ASSERT_TRUE(archive_->ok());
    ASSERT_EQ(LoadObjectDatabase("DB.3D"), 1);
  }
  void TearDown() override {
    // The models go before the terrain they were settled on, the reverse of the order in which the
    // two were made.
    archive_.reset();
    terrain_.reset();
  }
  fixtures::LoadedTrigTables trig_;
  std::unique_ptr<fixtures::LoadedTerrain> terrain_ =
      std::make_unique<fixtures::LoadedTerrain>(fixtures::BuildTerrain(Slope, Slope));
  std::unique_ptr<fixtures::LoadedArchive> archive_;
};

// Takes cell coordinates, so a fraction of .5 is the middle of a cell. The height is 0, which
// leaves the ground alone to decide where a settled model ends up.
Vector3 At(double cx, double cz) {
  return {int32_t(cx * kTerrainCellSize), 0, int32_t(cz * kTerrainCellSize)};
}

TEST_F(Placement, OrientationIsSharedByEveryLevelAndFreedOnce) {
  // Three levels deep on one branch (JET, JETN, JETNN) and a sibling JETS, so that both the nested
  // and the neighbouring links must be followed.
  ModelSpec m = BoxModel("JET", 100);
  ModelSpec near = BoxModel("JETN", 50);
  near.subModels.push_back(BoxModel("JETNN", 20));
  m.subModels.push_back(near);
  m.subModels.push_back(BoxModel("JETS", 30));
  Load({m});
  Model* jet = FindModel("JET");
  ASSERT_EQ(SetModelOrientation(jet, nullptr), 1);
  ASSERT_NE(jet->orientation, nullptr);
  EXPECT_EQ(jet->orientation->dirty, 0);
  for (const char* name : {"JETN", "JETNN", "JETS"}) {
    EXPECT_EQ(FindModel(name)->orientation, jet->orientation) << name;
  }
  // The third angle is the heading. 65535 is one step short of a full turn, and the 2 added next
  // makes 65537, which leaves 1 in sixteen bits.
  const Angles3 turn{1, 2, 65535};
  ASSERT_EQ(AddToModelOrientation(jet, turn), 1);
  ASSERT_EQ(AddToModelOrientation(jet, Angles3{0, 0, 2}), 1);
  EXPECT_EQ(jet->orientation->angles.heading, 1);  // 16-bit wrap
  EXPECT_EQ(jet->orientation->dirty, 1);
  // A level with a record of its own is given the shared one; its own is freed, not leaked.
  Model* nn = FindModel("JETNN");
  // The pointer is only cleared, not freed, since JET still holds the shared record. With it null,
  // the call on JETNN below gives that level a record of its own, which the call on JET must then
  // replace.
  nn->orientation = nullptr;
  Model* s = FindModel("JETS");
  s->orientation = nullptr;
  ASSERT_EQ(SetModelOrientation(nn, nullptr), 1);
  ASSERT_EQ(SetModelOrientation(jet, nullptr), 1);
  EXPECT_EQ(nn->orientation, jet->orientation);
  EXPECT_EQ(FreeModelOrientation(jet), 1);
  for (const char* name : {"JET", "JETN", "JETNN", "JETS"}) {
    EXPECT_EQ(FindModel(name)->orientation, nullptr) << name;
  }
}

TEST_F(Placement, SettlingFollowsNameClassAndStoredHeight) {
  ModelSpec star = BoxModel("*MAT", 5);
  star.modelClass = 3;
  star.position = At(10.5, 10.5);
  ModelSpec low = BoxModel("LOW", 5);
  low.modelClass = 3;
  low.position = At(20.5, 10.5);
  // Vertex 7 is the high corner (5, 5, 5) of the box. At 25 it tells the two drape rules apart:
  // LOW has it overwritten by the ground height, while BIG, copied from LOW, keeps it.
  low.vertices[7].y = 25;
  ModelSpec big = low;
  big.name = "BIG";
  big.modelClass = 7;
  big.position = At(30.5, 10.5);
  ModelSpec high = BoxModel("TOWER", 5);
  high.modelClass = 3;
  high.position = At(40.5, 10.5);
  high.position.y = 500;
  Load({star, low, big, high});
  const auto ground = [](int32_t x, int32_t z) { return GetTerrainHeightUnderPoint({x, 0, z}); };

  const Model* s = FindModel("*MAT");
  EXPECT_EQ(s->position.y, 0);  // a "*" name keeps its stored height; only the vertices drape
  // The model stays at height 0, so the vertex holds the full ground height. For LOW below, the
  // model's own height has to be taken off first.
  EXPECT_EQ(s->vertexSet->vertices[0].y,
            ground(s->position.x + s->vertexSet->vertices[0].x, s->position.z + s->vertexSet->vertices[0].z));

  const Model* l = FindModel("LOW");
  EXPECT_EQ(l->position.y, ground(l->position.x, l->position.z));
  EXPECT_EQ(l->vertexSet->vertices[7].y,
            ground(l->position.x + 5, l->position.z + 5) - l->position.y);  // draped
  // Lit like the ground under it: every polygon takes the terrain triangle's normal.
  GetTerrainHeightUnderPoint(l->position);
  // The plane compared here is the one left by the latest height query, so the query just above is
  // made again at the model's centre; the one before it was for a corner.
  for (const ModelPolygon* p = l->root; p != nullptr; p = p->back) {
    EXPECT_EQ(p->normal[0], gHeightQueryPlane[0]);
    EXPECT_EQ(p->normal[1], gHeightQueryPlane[1]);
  }

  const Model* b = FindModel("BIG");
  EXPECT_EQ(b->vertexSet->vertices[7].y, 25);  // large objects drape only their low vertices
  // -5 is the height the box was built with, so any other value shows that the low vertex was
  // moved.
  EXPECT_NE(b->vertexSet->vertices[0].y, -5);
  // 16384 is unit length on this scale, so the polygon points straight up.
  EXPECT_EQ(FindPolygonGroup(const_cast<Model*>(b), 1)->normal[1], 16384);

  const Model* t = FindModel("TOWER");
  // A stored height other than 0 counts as a height above the ground, here 500. TOWER has the same
  // class as LOW, so the class does not decide this.
  EXPECT_EQ(t->position.y, 500 + ground(t->position.x, t->position.z));
  EXPECT_EQ(t->vertexSet->vertices[0].y, -5);  // not ground hugging: vertices stay
}

TEST_F(Placement, TildeModelsStayOutOfTheCollisionGridButAreSettled) {
  ModelSpec hidden = BoxModel("~LAMP", 5);
  hidden.modelClass = 0;
  hidden.position = At(50.5, 50.5);
  hidden.position.y = 100;
  // A copy that differs only in its name, so the difference in the flag can come from nothing
  // else.
  ModelSpec shown = hidden;
  shown.name = "LAMP";
  Load({hidden, shown});
  const Model* h = FindModel("~LAMP");
  EXPECT_EQ(h->flags & kModelInCollisionList, 0);
  EXPECT_EQ(h->position.y, 100 + GetTerrainHeightUnderPoint(At(50.5, 50.5)));
  EXPECT_EQ(FindModel("LAMP")->flags & kModelInCollisionList, kModelInCollisionList);
}

TEST_F(Placement, RotatedCopiesComeFromTheFileVertices) {
  ModelSpec m = BoxModel("CAR", 100);
  ModelSpec huge = BoxModel("HUGE", 100);
  // Only the radius is raised; the vertices stay at 100. Both rotations refuse this model with 0
  // because of its radius, not its geometry.
  huge.radius = 70000;
  Load({m, huge});
  Model* car = FindModel("CAR");
  ASSERT_EQ(RotateModelVerticesYaw(car, 16384), 1);  // a quarter turn
  // A quarter turn takes (x, z) to (z, -x), so (100, 100) becomes (100, -100), give or take one
  // for rounding.
  const ModelVertex& v = car->vertexSet->vertices[7];  // file (100, 100, 100)
  EXPECT_EQ(v.y, 100);
  EXPECT_NEAR(v.x, 100, 1);
  EXPECT_NEAR(v.z, -100, 1);
  ASSERT_EQ(RotateModelVerticesYaw(car, 16384), 1);  // again from the file: the same
  EXPECT_NEAR(car->vertexSet->vertices[7].z, -100, 1);
  ASSERT_EQ(RotateModelVertices(car, Angles3{3000, 4000, 5000}), 1);
  // The three-angle rotation flattens the working copy to height 0. The file vertices keep their
  // heights, so a later rotation still has the whole shape to start from.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(car->vertexSet->vertices[i].y, 0);
  EXPECT_EQ(car->vertexSet->fileVertices[7].y, 100);
  EXPECT_EQ(RotateModelVerticesYaw(FindModel("HUGE"), 100), 0);
  EXPECT_EQ(RotateModelVertices(FindModel("HUGE"), Angles3{0, 0, 1}), 0);
}

TEST_F(Placement, PositionsMoveAndLandOnTheGround) {
  Load({BoxModel("UNIT", 10)});
  Model* unit = FindModel("UNIT");
  SetModelPosition(unit, {1, 2, 3});
  MoveModel(unit, {10, 20, 30});
  EXPECT_EQ(unit->position.z, 33);
  const Vector3 spot = At(12.5, 12.5);
  // The height passed in is far off on purpose: it must be ignored and replaced by the ground's.
  SetModelPositionOnGround(unit, unit, {spot.x, 9999999, spot.z});
  EXPECT_EQ(unit->position.y, GetTerrainHeightUnderPoint(spot));
  // The translation below rewrites the vertices, so the model is first given a set of its own.
  ASSERT_EQ(GiveModelPrivateVertices(unit), 1);
  const Vector3 before = unit->position;
  TranslateModelVertices(unit, {before.x + 100, before.y, before.z});
  EXPECT_EQ(unit->position.x, before.x + 100);
  // The position moves by +100 and the vertices by -100: -10 becomes -110, and the corner's place
  // in the world does not change.
  EXPECT_EQ(unit->vertexSet->vertices[0].x, -110);  // the geometry stays where it was

  Angles3 a;
  AnglesFromVector(&a, {0, 0, 1000});
  EXPECT_EQ(a.roll, 0);
  EXPECT_EQ(a.pitch, 0);
  AnglesFromVector(&a, {0, 1000, 1000});
  // Equal height and distance make 45 degrees, an eighth of the 65536 steps in a turn.
  EXPECT_NEAR(a.pitch, 8192, 16);
}

TEST(View3D, FieldOfViewAndDetailFollowTheirRules) {
  fixtures::LoadedTrigTables trig;
  View3D* view = CreateView3D(640, 4);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->detailFactor, 218);
  EXPECT_EQ(view->matrix.m[0][0], 16384);
  EXPECT_EQ(view->matrix.m[1][1], 16384);
  const int32_t scale = view->projectionScale;
  // Half the picture width, 320 of 640, over the tangent of half the angle.
  EXPECT_EQ(scale, int32_t(int64_t(320) * 65536 / FixedTan(kDefaultFieldOfView / 2)));
  SetViewDetail(view, 4);
  EXPECT_EQ(view->detailFactor, 218);
  // Both results grow by about 109.2 a level, cut to whole numbers, but at 4 and above
  // SetViewDetail gives half: level 5 makes 546 and is set to 273. Setting the field of view
  // afterwards works the factor out again without halving, so the order of the two calls matters.
  struct { int32_t level, detail, fov; } levels[] = {{0, 0, 0}, {1, 109, 109}, {3, 327, 327},
                                                     {5, 273, 546}, {6, 327, 655}};
  for (const auto& l : levels) {
    SetViewDetail(view, l.level);
    EXPECT_EQ(view->detailFactor, l.detail) << l.level;
    SetViewFieldOfView(view, kDefaultFieldOfView);
    EXPECT_EQ(view->detailFactor, l.fov) << l.level;
  }
  // Clamped angles and a narrow picture.
  SetViewFieldOfView(view, 0);
  // An angle of 0 is raised to the minimum, which keeps a zero tangent out of the division, and
  // 30000 is cut to the maximum. The narrowest angle gives the largest scale, so that is the one
  // held against the upper limit.
  const int32_t narrow = view->projectionScale;
  SetViewFieldOfView(view, kMinFieldOfView);
  EXPECT_EQ(view->projectionScale, narrow);
  SetViewFieldOfView(view, 30000);
  const int32_t wide = view->projectionScale;
  SetViewFieldOfView(view, kMaxFieldOfView);
  EXPECT_EQ(view->projectionScale, wide);
  EXPECT_LE(narrow, kMaxProjectionScale);
  // A width of 10 is treated as 32.
  View3D* small = CreateView3D(10, 0);
  View3D* at32 = CreateView3D(32, 0);
  EXPECT_EQ(small->projectionScale, at32->projectionScale);

  // Turning with no steps changes nothing; a yaw step turns the heading.
  SetViewAngles(view, Angles3{0, 1000, 2000});
  const View3D before = *view;
  TurnView(view, 0, 0);
  // Compared byte for byte, so even a rounding difference from rebuilding the matrix would show.
  EXPECT_EQ(std::memcmp(&before.matrix, &view->matrix, sizeof(Matrix3)), 0);
  TurnView(view, 500, 0);
  EXPECT_EQ(view->heading, 2500);
  EXPECT_EQ(view->pitch, 1000);
  // The caller owns the views it creates and must free each one; the copy taken above lives on the
  // stack.
  FreeBlock(view);
  FreeBlock(small);
  FreeBlock(at32);
}

}  // namespace

namespace {

// A triangle across the plane x + y + z = 0 big enough that every component of its raw cross
// product is near the 16-bit limit: the sum of their squares passes 31 bits.
TEST_F(Placement, NormalOfATriangleWithLargeCrossProductStaysUnitLength) {
  ModelSpec m;
  m.name = "TRI";
  m.radius = 1000;
  // Taken from the third corner, the edges have a cross product of 692 x 692 = 478,864 in size on
  // every axis, so the unit normal must have three equal parts.
  m.vertices = {{692, -692, 0}, {692, 0, -692}, {0, 0, 0}};
  fixtures::PolygonSpec p;
  p.vertices = {0, 1, 2};
  m.polygons = {p};
  Load({m});
  Model* tri = FindModel("TRI");
  ASSERT_NE(tri, nullptr);
  RecomputePolygonNormals(tri);
  const int16_t* n = tri->root->normal;
  // 16384 / sqrt(3), the same sign on every axis.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(std::abs(n[i]), 9459, 3) << "axis " << i;
  // The winding decides which of the two opposite ways the normal points, so only agreement
  // between the axes is checked. The absolute values above would hide one axis with the wrong
  // sign.
  EXPECT_TRUE((n[0] > 0) == (n[1] > 0) && (n[1] > 0) == (n[2] > 0));
}

}  // namespace
