// Finding, changing, copying, grafting, scaling and clipping loaded models.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixtures/archive_fixture.h"
#include "fixtures/db3d_fixture.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"

using fixtures::BoxModel;
using fixtures::ModelSpec;

namespace {

// Loads small databases of made-up box models through an archive and checks how the model
// functions find, change, copy, join, scale and clip them. Each test calls Load once and then
// fetches its models by name, because the functions work on the loaded records, not on the
// ModelSpec values. Most tests turn on the vertex set: its arrays point at the loaded file data
// until a private copy is made, and releasing the copy points them back. Merging and appending
// need such a copy with spare room, so that call has to come first.
class ModelUtils : public ::testing::Test {
 protected:
  void Load(const std::vector<ModelSpec>& models) {
    archive_ = std::make_unique<fixtures::LoadedArchive>(
        std::vector<std::pair<std::string, std::vector<uint8_t>>>{
            {"DB.3D", fixtures::BuildDatabaseImage(models)}});
    ASSERT_TRUE(archive_->ok());
    // gtest's fatal assertions need a void function, so Load cannot return a result; a failure
    // ends Load, not the test that called it.
    ASSERT_EQ(LoadObjectDatabase("DB.3D"), 1);
  }
  // TearDown runs before the members are destroyed, so the archive goes while trig_ still exists.
  void TearDown() override { archive_.reset(); }
  fixtures::LoadedTrigTables trig_;
  std::unique_ptr<fixtures::LoadedArchive> archive_;
};

// Recurses through all three links of a node, with null counting as 0. A node reached by two links
// would be counted twice, and a cycle would never end.
int32_t CountPolygons(const ModelPolygon* p) {
  return p == nullptr ? 0 : 1 + CountPolygons(p->front) + CountPolygons(p->back) +
                                CountPolygons(p->coplanar);
}

TEST_F(ModelUtils, NamesAreFoundWithNumbersWrittenIntoTheirDigits) {
  Load({BoxModel("ILS23", 5), BoxModel("~LITE07", 5), BoxModel("CILS", 5), BoxModel("CILS", 6)});
  // The name has two zeros to fill, so 123 is written as 23 and its hundreds are dropped.
  EXPECT_TRUE(ModelNameEquals(FindModelNumbered("ILS00", 123), "ILS23"));
  EXPECT_TRUE(ModelNameEquals(FindModelNumbered("~LITE00", 7), "~LITE07"));
  // The index counts from 0. The boxes differ only in size, and a radius of 12 belongs to the one
  // built with 6, the second.
  EXPECT_EQ(FindNthModel("CILS", 1)->radius, 12);
  EXPECT_EQ(FindModel("CIL"), nullptr);
  EXPECT_EQ(FindModel("CILS "), nullptr);
}

TEST_F(ModelUtils, GroupsAreChangedInTheModelAndItsLevels) {
  ModelSpec m = BoxModel("TANK", 100);
  ModelSpec near = BoxModel("TANKN", 50);
  near.subModels.push_back(BoxModel("TANKNN", 25));
  // push_back copies near, so TANKNN must already be inside it.
  m.subModels.push_back(near);
  m.subModels.push_back(BoxModel("TANKS", 40));  // a sibling level
  Load({m});
  Model* tank = FindModel("TANK");
  // Group -1 stands for all groups: the loop below expects colour 77 on faces of group 0 and group
  // 1 alike.
  SetGroupColour(tank, 77, -1);
  HidePolygonGroup(tank, 1);
  SetGroupColourWords(tank, 0x11223344, 1);
  for (const char* name : {"TANK", "TANKN", "TANKNN", "TANKS"}) {
    const Model* level = FindModel(name);
    for (const ModelPolygon* p = level->root; p != nullptr; p = p->back) {
      EXPECT_EQ(p->paletteColour, 77) << name;
      // A hidden polygon is marked by a negative size, so this checks that group 1 is hidden and
      // the rest is not.
      EXPECT_EQ(p->size < 0, p->group == 1) << name;
    }
    // Colour words follow the first-level chain only.
    const bool inChain = std::string(name) != "TANKS";
    // The result of the comparison is itself compared with inChain, so TANKS must hold some other
    // colour word; it is not merely skipped.
    EXPECT_EQ(FindPolygonGroup(const_cast<Model*>(level), 1)->colour1 == 0x11223344u, inChain)
        << name;
  }
  ShowPolygonGroup(tank, 1);
  EXPECT_GT(FindPolygonGroup(FindModel("TANKNN"), 1)->size, 0);
  EXPECT_EQ(FindNthPolygonOfGroup(tank, 4, 0), FindNthPolygonOfGroup(tank, 4, 0));
  // The index comes before the group: 4 asks for the fifth polygon of group 0, the last one there
  // is.
  EXPECT_NE(FindNthPolygonOfGroup(tank, 4, 0), nullptr);
  EXPECT_EQ(FindNthPolygonOfGroup(tank, 5, 0), nullptr);  // five faces of group 0
}

TEST_F(ModelUtils, ListGroupVerticesGivesTheLowestIndicesUpToMax) {
  ModelSpec m;
  m.name = "FAN";
  for (int i = 0; i < 40; ++i) m.vertices.push_back({i, 0, 0});
  // Ten quads share no vertex and run downwards: the first uses 39 to 36, the last 3 to 0. The
  // lowest indices therefore sit at the far end of the tree.
  for (int i = 0; i < 40; i += 4) {
    fixtures::PolygonSpec p;
    p.vertices = {uint16_t(39 - i), uint16_t(38 - i), uint16_t(37 - i), uint16_t(36 - i)};
    p.group = 3;
    // The size before push_back is the index the new polygon will get, so this hangs it on the
    // front of the previous one.
    if (!m.polygons.empty()) m.polygons.back().front = int32_t(m.polygons.size());
    m.polygons.push_back(p);
  }
  Load({m});
  uint16_t indices[40] = {};
  // Indices 0 to 9 belong to the last three quads of the chain, so a search that stopped at its
  // first ten finds would return 30 to 39 instead.
  EXPECT_EQ(ListGroupVertices(indices, 10, FindModel("FAN"), 3), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(indices[i], i);
  EXPECT_EQ(ListGroupVertices(indices, 40, FindModel("FAN"), 3), 40);
  EXPECT_EQ(ListGroupVertices(indices, 40, FindModel("FAN"), 2), 0);
}

TEST_F(ModelUtils, PrivateVerticesAreMadeOnceAndReleased) {
  ModelSpec m = BoxModel("BOX", 10);
  m.normals.assign(8, ShortVector3{0, 16384, 0});
  Load({m});
  Model* box = FindModel("BOX");
  VertexSet* v = box->vertexSet;
  ASSERT_EQ(GiveModelPrivateVertices(box), 1);
  ModelVertex* copy = v->vertices;
  EXPECT_NE(copy, v->fileVertices);
  // A second call succeeds without a new array; otherwise pointers such as copy would go stale.
  ASSERT_EQ(GiveModelPrivateVertices(box), 1);
  EXPECT_EQ(v->vertices, copy);
  ASSERT_EQ(GiveModelPrivateVerticesWithRoom(box, 20), 1);
  // The 20 is added to the eight vertices in use, which gives 28.
  EXPECT_EQ(ModelVertexRoom(box), 28);
  EXPECT_EQ(box->flags & kModelPrivateNormals, kModelPrivateNormals);
  EXPECT_EQ(GiveModelPrivateVerticesWithRoom(box, kMaxModelVertices), 0);  // past 4,096
  ReleasePrivateVertices(box);
  EXPECT_EQ(v->vertices, v->fileVertices);
  EXPECT_EQ(v->normals, v->fileNormals);
  EXPECT_EQ(box->flags & kModelPrivateNormals, 0);
}

TEST_F(ModelUtils, CloneSharesGeometryAndKeepsTheSourceLevels) {
  ModelSpec m = BoxModel("JEEP", 100);
  m.subModels.push_back(BoxModel("JEEPN", 50));
  m.subModels.push_back(BoxModel("JEEPS", 40));
  Load({m, BoxModel("NEXT", 5)});
  Model* jeep = FindModel("JEEP");
  ASSERT_EQ(SetModelOrientation(jeep, nullptr), 1);
  Model* copy = CloneModel(jeep);
  ASSERT_NE(copy, nullptr);
  // The clone is linked in directly behind its source, ahead of NEXT, which is also why
  // FindNthModel reaches it at index 1.
  EXPECT_EQ(jeep->next, copy);
  EXPECT_TRUE(ModelNameEquals(copy->next, "NEXT"));
  EXPECT_EQ(copy->flags & kModelOwnedCopy, kModelOwnedCopy);
  EXPECT_EQ(copy->root, jeep->root);
  EXPECT_EQ(copy->vertexSet, jeep->vertexSet);
  EXPECT_EQ(copy->orientation, nullptr);
  ASSERT_NE(copy->firstSubModel, nullptr);
  // The first level gets a record of its own over the same polygons. JEEPS is not cloned, so the
  // copy's level chain ends here while the source keeps both levels.
  EXPECT_NE(copy->firstSubModel, jeep->firstSubModel);
  EXPECT_EQ(copy->firstSubModel->root, jeep->firstSubModel->root);
  EXPECT_EQ(copy->firstSubModel->next, nullptr);
  EXPECT_TRUE(ModelNameEquals(jeep->firstSubModel->next, "JEEPS"));
  EXPECT_EQ(FindNthModel("JEEP", 1), copy);
  Model* empty = InsertEmptyModel(copy);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(copy->next, empty);
  EXPECT_EQ(empty->flags, kModelOwnedCopy);
  // Unloading frees the copies (the leak checker would report them otherwise).
}

TEST_F(ModelUtils, MergeGraftsAShiftedCopyAndNeedsRoom) {
  Load({BoxModel("HULL", 100), BoxModel("GUN", 10)});
  Model* hull = FindModel("HULL");
  Model* gun = FindModel("GUN");
  const Vector3 offset{0, 200, 0};
  EXPECT_EQ(MergeModelInto(hull, gun, offset, 1), 0);  // no room in the file array
  // Eight spare places are just enough for the eight vertices of GUN, so one merge fits and a
  // second does not.
  ASSERT_EQ(GiveModelPrivateVerticesWithRoom(hull, 8), 1);
  EXPECT_EQ(MergeModelInto(hull, gun, offset, 42), 0);  // no such group
  ASSERT_EQ(MergeModelInto(hull, gun, offset, 1), 1);
  EXPECT_EQ(hull->vertexSet->count, 16);
  EXPECT_EQ(hull->vertexSet->vertices[8].y, -10 + 200);
  ModelPolygon* roof = FindPolygonGroup(hull, 1);
  // A loaded box links its six faces through back alone, so anything on the front of the roof must
  // be the graft.
  ModelPolygon* graft = roof->front != nullptr ? roof->front : roof->back;
  ASSERT_NE(graft, nullptr);
  EXPECT_NE(graft, gun->root);
  for (const ModelPolygon* p = graft; p != nullptr; p = p->back) {
    // References are byte offsets of 12 per vertex. HULL owns 0 to 95, so the vertices added from
    // GUN start at 8 * 12 = 96.
    for (uint16_t i = 0; i < p->vertexCount; ++i) EXPECT_GE(p->references[i], 8 * 12);
  }
  EXPECT_LT(gun->root->references[0], 8 * 12);  // the source tree is untouched
  EXPECT_EQ(MergeModelInto(hull, gun, offset, 1), 0);  // the room is used up
}

// Two grafts on the same side of one polygon: the second goes below the first, which stays.
TEST_F(ModelUtils, MergeOnATakenSideKeepsWhatIsThere) {
  Load({BoxModel("HULL", 100), BoxModel("GUN", 10)});
  Model* hull = FindModel("HULL");
  Model* gun = FindModel("GUN");
  ASSERT_EQ(GiveModelPrivateVerticesWithRoom(hull, 16), 1);
  ModelPolygon* roof = FindPolygonGroup(hull, 1);
  // Both links are kept from before the merges, so the last check can tell which side was left
  // alone.
  ModelPolygon* const front = roof->front;
  ModelPolygon* const back = roof->back;
  ASSERT_EQ(MergeModelInto(hull, gun, Vector3{0, 200, 0}, 1), 1);
  ASSERT_EQ(MergeModelInto(hull, gun, Vector3{0, 300, 0}, 1), 1);
  int32_t grafted = 0;
  // The lambda gets itself as an argument because it has no name to call, and the stated return
  // type lets it recurse before deduction. It follows front and back but not coplanar, so a graft
  // hung in a coplanar list would be missed here.
  auto count = [&](auto&& self, const ModelPolygon* p) -> void {
    for (; p != nullptr; p = p->front) {
      self(self, p->back);
      if (p->vertexCount > 0 && p->references[0] >= 8 * 12) ++grafted;
    }
  };
  count(count, hull->root);
  EXPECT_EQ(grafted, 2 * 6);                       // both copies are reached
  EXPECT_EQ(CountPolygons(hull->root), 6 + 2 * 6);  // and every polygon of the hull still is
  EXPECT_TRUE(roof->front == front || roof->back == back);  // one side of the roof kept as it was
}

TEST_F(ModelUtils, AppendMovesTheSourceTreeOntoTheTargetVertices) {
  Load({BoxModel("BASE", 100), BoxModel("ADD", 10)});
  Model* base = FindModel("BASE");
  Model* add = FindModel("ADD");
  EXPECT_EQ(AppendModelGeometry(base, add), 0);
  ASSERT_EQ(GiveModelPrivateVerticesWithRoom(base, 8), 1);
  ASSERT_EQ(AppendModelGeometry(base, add), 1);
  EXPECT_EQ(base->vertexSet->count, 16);
  // Vertex 15 is 8 + 7, the last corner of ADD, still at x = 10: appending applies no offset.
  EXPECT_EQ(base->vertexSet->vertices[15].x, 10);
  // Unlike a merge, this rewrites the source's own polygons. They now index the vertices of BASE
  // and no longer fit ADD's own eight.
  EXPECT_GE(add->root->references[0], 8 * 12);
  // The source's top face now hangs in the coplanar list of the target's top face.
  ModelPolygon* top = FindPolygonGroup(base, 1);
  bool joined = false;
  for (const ModelPolygon* c = top->coplanar; c != nullptr; c = c->coplanar) {
    // Compares addresses: the very polygon of ADD is linked in, not a copy.
    joined = joined || c == FindPolygonGroup(add, 1);
  }
  EXPECT_TRUE(joined);
}

TEST_F(ModelUtils, ScaleChangesVerticesRadiusAndNormals) {
  ModelSpec m = BoxModel("BOX", 100);
  Load({m});
  Model* box = FindModel("BOX");
  ASSERT_EQ(GiveModelPrivateVertices(box), 1);
  ASSERT_EQ(ScaleModel(box, 1.5), 1);
  EXPECT_EQ(box->vertexSet->vertices[7].x, 150);
  // The radius scales with the vertices: 200 * 1.5 = 300.
  EXPECT_EQ(box->radius, 300);
  // Stretched along x only, a face normal made slanted by hand is recomputed.
  ModelPolygon* top = FindPolygonGroup(box, 1);
  top->normal[0] = 5000;
  ASSERT_EQ(ScaleModelAxes(box, 2.0, 1.0, 1.0), 1);
  EXPECT_EQ(box->vertexSet->vertices[7].x, 300);
  // The radius follows the factor of x, 300 * 2 = 600, although y and z stay as they are.
  EXPECT_EQ(box->radius, 600);
  EXPECT_EQ(top->normal[0], 0);
  // 16384 stands for a length of one in a normal; the tolerance allows for rounding.
  EXPECT_NEAR(top->normal[1], 16384, 2);
}

TEST_F(ModelUtils, ClipAtTheWaterKeepsOnlyWhatIsAbove) {
  ModelSpec hull = BoxModel("SHIP", 100);
  hull.position = {0, 50, 0};  // from -50 to 150 in the world: the bottom is under water
  hull.normals.assign(8, ShortVector3{0, 0, 0});
  for (int i = 0; i < 8; ++i) hull.normals[i].x = int16_t(i);
  Load({hull});
  Model* ship = FindModel("SHIP");
  // The array is input and output at once: it goes in with one normal per loaded vertex and comes
  // back with one per clipped vertex, hence the size.
  ShortVector3 normals[kMaxClippedVertices];
  // Values from 100 up differ from the 0 to 7 stored in the model, so the later check shows that
  // the normals came from this array.
  for (int i = 0; i < 8; ++i) normals[i] = {int16_t(100 + i), 0, 0};
  ClipModelAtPlane(normals, ship);
  ASSERT_EQ(ship->flags & kModelPrivateTree, kModelPrivateTree);
  EXPECT_EQ(CountPolygons(ship->root), 6);
  const VertexSet* v = ship->vertexSet;
  ASSERT_GT(v->count, 0);
  // The model stands at y = 50, so the water at world height 0 is -50 in its own coordinates.
  for (int i = 0; i < v->count; ++i) EXPECT_GE(v->vertices[i].y, -50) << i;
  int32_t empty = 0, sides = 0;
  for (const ModelPolygon* p = ship->root; p != nullptr; p = p->back) {
    if (p->vertexCount == 0) ++empty;
    for (uint16_t i = 0; i < p->vertexCount; ++i) {
      // Fatal, because the next line uses the same index to read the array.
      ASSERT_LT(p->references[i] / 12, v->count);
      EXPECT_GE(v->vertices[p->references[i] / 12].y, -50);
    }
    if (p->vertexCount == 4 && p->group == 0) ++sides;
  }
  EXPECT_EQ(empty, 1);  // the bottom: a node with no vertices
  EXPECT_EQ(sides, 4);  // each side cut to a quad at the waterline
  // Every clipped vertex carries the normal of a vertex of its edge.
  for (int i = 0; i < v->count; ++i) EXPECT_GE(normals[i].x, 100);
  // The loaded tree is untouched and comes back on release.
  const ModelPolygon* loaded = ship->savedRoot;
  ReleasePrivatePolygonTree(ship);
  EXPECT_EQ(ship->root, loaded);
  EXPECT_EQ(ship->root->vertexCount, 4);
  EXPECT_EQ(v->vertices, v->fileVertices);
  // A clone shares the vertex set: while the source's private tree holds the array, the clone
  // can neither take nor free it.
  ClipModelAtPlane(nullptr, ship);
  Model* copy = CloneModel(ship);
  ASSERT_NE(copy, nullptr);
  // The clone takes the loaded tree, not the clipped one that the source is showing.
  EXPECT_EQ(copy->root, ship->savedRoot);
  ModelVertex* clipped = v->vertices;
  EXPECT_EQ(GiveModelPrivateVertices(copy), 0);
  ReleasePrivateVertices(copy);
  EXPECT_EQ(v->vertices, clipped);
  ReleasePrivatePolygonTree(ship);
  EXPECT_EQ(v->vertices, v->fileVertices);
  EXPECT_EQ(GiveModelPrivateVertices(copy), 1);
  ReleasePrivateVertices(copy);
  // A ship wholly above the water keeps every polygon whole.
  ship->position.y = 1000;
  ClipModelAtPlane(nullptr, ship);
  for (const ModelPolygon* p = ship->root; p != nullptr; p = p->back) EXPECT_EQ(p->vertexCount, 4);
}

}  // namespace
