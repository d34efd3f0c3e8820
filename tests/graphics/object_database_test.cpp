// The database loader: a stored image becomes native records; damaged images are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures/db3d_fixture.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/terrain_query.h"

using fixtures::BoxModel;
using fixtures::BuildDatabaseImage;
using fixtures::ModelOffsets;
using fixtures::ModelSpec;

namespace {

// Parses database images built in memory and checks both outcomes: the native records a good image
// yields and the exact error a damaged one gives. The parsing tests hold the result in a wrapper
// that frees it at the end of the test. The damage cases take one good image and spoil it in one
// place, at offsets reported by the image builder. The archive tests use the global list
// gObjectDatabases instead, where a newly loaded database goes to the front; lookup, unloading and
// the walk over models all depend on that order.
struct ParsedDatabase {
  ObjectDatabase* db = nullptr;
  DatabaseError error = DatabaseError::None;
  explicit ParsedDatabase(const std::vector<uint8_t>& image) {
    db = ParseObjectDatabase(image.data(), image.size(), "TEST", &error);
  }
  // Also runs after a refused image, when db is null, so FreeParsedDatabase has to accept null.
  ~ParsedDatabase() { FreeParsedDatabase(db); }
};

// Gives a model with one level under it, both named TANK. The level has half the size, so tests
// can tell the two apart by radius, 200 against 100.
ModelSpec BoxWithLevel() {
  ModelSpec far = BoxModel("TANK", 100);
  far.position = {1000, 20, -3000};
  far.normals.assign(8, ShortVector3{1, 2, 3});
  // One normal differs from the rest and has a negative part, so a lost sign or a wrong index
  // shows up.
  far.normals[7] = {-16384, 0, 5};
  far.lodDistance = 5000;
  ModelSpec near = BoxModel("TANK", 50);
  far.subModels.push_back(near);
  return far;
}

TEST(ObjectDatabaseLoad, RoundTripKeepsEveryStoredField) {
  ModelSpec spec = BoxWithLevel();
  spec.flags = kModelBoxCollider | kModelSeenFromFar;
  spec.modelClass = 7;
  // Four different bytes with the top bit set reveal a swapped byte order or a sign error.
  spec.polygons[2].colour = 0x80112233;
  spec.polygons[2].texture = 9;
  // Adds to the flags BoxModel has set; kPolygonSurface is among them and is expected back below.
  spec.polygons[2].flags |= kPolygonLit | kPolygonDoubleSided;
  ParsedDatabase parsed(BuildDatabaseImage({spec, BoxModel("HUT", 10)}));
  ASSERT_EQ(parsed.error, DatabaseError::None);
  ASSERT_NE(parsed.db, nullptr);
  EXPECT_EQ(std::string(parsed.db->name, 4), "TEST");

  const Model* m = parsed.db->firstModel;
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(ModelNameEquals(m, "TANK"));
  EXPECT_EQ(m->flags, kModelBoxCollider | kModelSeenFromFar);
  EXPECT_EQ(m->modelClass, 7);
  EXPECT_EQ(m->position.x, 1000);
  EXPECT_EQ(m->position.y, 20);
  EXPECT_EQ(m->position.z, -3000);
  EXPECT_EQ(m->radius, 200);
  EXPECT_EQ(m->lodDistance, 5000);
  ASSERT_NE(m->vertexSet, nullptr);
  EXPECT_EQ(m->vertexSet->count, 8);
  EXPECT_EQ(m->vertexSet->fileCount, 8);
  // Right after loading there is no private copy, so the working pointer and the file pointer are
  // the same.
  EXPECT_EQ(m->vertexSet->vertices, m->vertexSet->fileVertices);
  EXPECT_EQ(m->vertexSet->vertices[5].x, 100);
  EXPECT_EQ(m->vertexSet->vertices[5].y, -100);
  EXPECT_EQ(m->vertexSet->vertices[5].z, 100);
  ASSERT_NE(m->vertexSet->normals, nullptr);
  EXPECT_EQ(m->vertexSet->normals[7].x, -16384);
  EXPECT_EQ(m->vertexSet->normals[7].z, 5);

  // The root and its back chain of six faces, references as byte offsets of 12 per vertex.
  int32_t faces = 0;
  const ModelPolygon* third = nullptr;
  for (const ModelPolygon* p = m->root; p != nullptr; p = p->back) {
    // polygons[2] of the spec is the third face along the back chain. A shorter chain leaves third
    // null, which the assertion after the loop catches.
    if (faces == 2) third = p;
    ++faces;
    ASSERT_EQ(p->vertexCount, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p->references[i] % 12, 0);
  }
  EXPECT_EQ(faces, 6);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->colour1, 0x80112233u);  // bytes red, green, blue, alpha: red lowest
  EXPECT_EQ(third->colour2, 0x80112233u);
  EXPECT_EQ(third->texture, 9);
  EXPECT_EQ(third->flags, kPolygonLit | kPolygonDoubleSided | kPolygonSurface);
  // -16384 is minus one in the fixed-point form of normals, so this face looks straight down.
  EXPECT_EQ(third->normal[1], -16384);  // the bottom face

  ASSERT_NE(m->firstSubModel, nullptr);
  EXPECT_EQ(m->firstSubModel->radius, 100);
  // The level has a vertex set of its own: its first corner is at -50, not at the -100 of the
  // outer box.
  EXPECT_EQ(m->firstSubModel->vertexSet->vertices[0].x, -50);
  ASSERT_NE(m->next, nullptr);
  EXPECT_TRUE(ModelNameEquals(m->next, "HUT"));
  EXPECT_EQ(m->next->next, nullptr);
}

TEST(ObjectDatabaseLoad, RunTimeFieldsAndFlagsOfTheFileAreNotTaken) {
  ModelSpec spec = BoxModel("BOX", 10);
  // With all bits set, the loader has to drop the run-time flags and still keep stored ones such
  // as kModelSoftwareOnly.
  spec.flags = 0xFFFF;
  spec.polygons[0].flags = 0xFF;
  std::vector<ModelOffsets> at;
  std::vector<uint8_t> image = BuildDatabaseImage({spec}, &at);
  // Puts a non-zero value into five fields of the stored model. The loader must ignore them, so
  // the five pointers checked below come out null.
  for (uint32_t field : {32u, 44u, 56u, 60u, 64u}) fixtures::Put32(&image, at[0].model + field, 0x1234);
  ParsedDatabase parsed(image);
  ASSERT_NE(parsed.db, nullptr);
  const Model* m = parsed.db->firstModel;
  EXPECT_EQ(m->flags & kModelRunTimeFlags, 0);
  EXPECT_EQ(m->flags & kModelSoftwareOnly, kModelSoftwareOnly);
  EXPECT_EQ(m->savedRoot, nullptr);
  EXPECT_EQ(m->collisionNext, nullptr);
  EXPECT_EQ(m->orientation, nullptr);
  EXPECT_EQ(m->drawCallback, nullptr);
  EXPECT_EQ(m->unit, nullptr);
  EXPECT_EQ(m->root->flags & kPolygonSeenFromBehind, 0);
  // Software mode: textured colour is never kept.
  EXPECT_EQ(m->root->flags & kPolygonTextured, 0);
}

TEST(ObjectDatabaseLoad, EmptyDatabaseLoadsWithNoModels) {
  std::vector<uint8_t> image = BuildDatabaseImage({});
  ParsedDatabase parsed(image);
  ASSERT_NE(parsed.db, nullptr);
  // A database without models is valid: the parse succeeds and only the model list is null.
  EXPECT_EQ(parsed.db->firstModel, nullptr);
}

struct DamageCase {
  // Also becomes the name of the test, so it must stay unique after spaces and punctuation have
  // turned into underscores.
  const char* what;
  // A plain function pointer, so the lambdas cannot capture; all they need comes in through image
  // and at.
  void (*damage)(std::vector<uint8_t>* image, const std::vector<ModelOffsets>& at);
  DatabaseError expected;
};

class ObjectDatabaseDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(ObjectDatabaseDamage, IsRefused) {
  std::vector<ModelOffsets> at;
  // The offsets are in the order in which models are stored, a level after its parent: at[0] is
  // the outer TANK, at[1] its level, at[2] HUT.
  std::vector<uint8_t> image = BuildDatabaseImage({BoxWithLevel(), BoxModel("HUT", 10)}, &at);
  GetParam().damage(&image, at);
  ParsedDatabase parsed(image);
  EXPECT_EQ(parsed.db, nullptr);
  EXPECT_EQ(parsed.error, GetParam().expected);
}

using fixtures::Put16;
using fixtures::Put32;

// The numbers are byte offsets in the stored records and must follow any change of layout. In a
// model, 28 is the root, 36 the vertex set, 40 the next model and 52 the first sub-model. In a
// polygon, 4 and 8 are links, 36 and 38 references. In a vertex set, 2 is the count and 4 the
// normals. A record may be reached only once, so cycles, sharing and links into a record all give
// SharedRecord. With eight vertices the valid references are 0 to 84 in steps of 12: 96 is too
// far, and 13 falls between two.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObjectDatabaseDamage,
    ::testing::Values(
        DamageCase{"bad magic", [](auto* i, auto&) { (*i)[3] = '2'; }, DatabaseError::BadMagic},
        DamageCase{"short head", [](auto* i, auto&) { i->resize(20); }, DatabaseError::TooShort},
        DamageCase{"first model past the end",
                   [](auto* i, auto&) { Put32(i, 28, uint32_t(i->size()) - 10); },
                   DatabaseError::OffsetOutOfRange},
        DamageCase{"root past the end",
                   [](auto* i, auto& at) { Put32(i, at[0].model + 28, 0x7FFFFFF0); },
                   DatabaseError::OffsetOutOfRange},
        DamageCase{"vertex set head past the end",
                   [](auto* i, auto& at) { Put32(i, at[2].model + 36, uint32_t(i->size()) - 8); },
                   DatabaseError::OffsetOutOfRange},
        DamageCase{"polygon tree cycle",
                   [](auto* i, auto& at) { Put32(i, at[0].polygons[3] + 8, at[0].polygons[1]); },
                   DatabaseError::SharedRecord},
        DamageCase{"polygon links to itself",
                   [](auto* i, auto& at) { Put32(i, at[0].polygons[0] + 4, at[0].polygons[0]); },
                   DatabaseError::SharedRecord},
        DamageCase{"shared node between models",
                   [](auto* i, auto& at) { Put32(i, at[2].polygons[0] + 4, at[0].polygons[5]); },
                   DatabaseError::SharedRecord},
        DamageCase{"model chain cycle",
                   [](auto* i, auto& at) { Put32(i, at[2].model + 40, at[0].model); },
                   DatabaseError::SharedRecord},
        DamageCase{"sub-model is its own parent",
                   [](auto* i, auto& at) { Put32(i, at[1].model + 52, at[0].model); },
                   DatabaseError::SharedRecord},
        DamageCase{"link into the middle of a record",
                   [](auto* i, auto& at) { Put32(i, at[0].polygons[5] + 8, at[0].model + 8); },
                   DatabaseError::SharedRecord},
        DamageCase{"reference past the vertices",
                   [](auto* i, auto& at) { Put16(i, at[0].polygons[1] + 36, 12 * 8); },
                   DatabaseError::BadReference},
        DamageCase{"reference not on a vertex",
                   [](auto* i, auto& at) { Put16(i, at[0].polygons[1] + 38, 13); },
                   DatabaseError::BadReference},
        DamageCase{"references without a vertex set",
                   [](auto* i, auto& at) { Put32(i, at[2].model + 36, kNoOffset); },
                   DatabaseError::BadReference},
        DamageCase{"negative vertex count",
                   [](auto* i, auto& at) { Put16(i, at[0].vertexSet + 2, 0x8000); },
                   DatabaseError::BadVertexCount},
        DamageCase{"more vertices than the renderer holds",
                   [](auto* i, auto& at) { Put16(i, at[0].vertexSet + 2, 4097); },
                   DatabaseError::BadVertexCount},
        DamageCase{"normals past the end",
                   [](auto* i, auto& at) { Put32(i, at[0].vertexSet + 4, uint32_t(i->size()) - 6); },
                   DatabaseError::OffsetOutOfRange}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name) {
        // gtest takes only letters, digits and underscores here, so "bad magic" becomes
        // "bad_magic". The cast matters because isalnum is undefined for negative char values.
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(ObjectDatabaseLoad, DeepTreeIsRefusedNotOverflowingTheStack) {
  ModelSpec spec = BoxModel("DEEP", 10);
  spec.polygons.resize(1);
  // The face still names its old neighbour, which resize has removed; -1 means no link.
  spec.polygons[0].back = -1;
  for (int i = 1; i < kMaxLinkDepth + 10; ++i) {
    spec.polygons.push_back(spec.polygons[0]);
    // From the second round on, polygons[0].front is 1 and is copied along. Left in place, it
    // would link the last polygon back to index 1 and make a cycle instead of a deep chain.
    spec.polygons.back().front = -1;
    // Hangs the new polygon on the one before it, which ends in a single front chain of
    // kMaxLinkDepth + 10 nodes.
    spec.polygons[size_t(i) - 1].front = i;
  }
  ParsedDatabase parsed(BuildDatabaseImage({spec}));
  EXPECT_EQ(parsed.db, nullptr);
  EXPECT_EQ(parsed.error, DatabaseError::TooDeep);
}

// ---- Loading from the archive -------------------------------------------------------------

class LoadFromArchive : public ::testing::Test {
 protected:
  // The render mode is global and would otherwise carry over into the tests that follow.
  void TearDown() override { gRenderMode = 0; }
};

TEST_F(LoadFromArchive, MissingMemberAndWrongMagicLeaveTheListAlone) {
  std::vector<uint8_t> bad = BuildDatabaseImage({BoxModel("A", 5)});
  bad[0] = 'X';
  fixtures::LoadedArchive archive({{"BAD.3D", bad}});
  ASSERT_TRUE(archive.ok());
  EXPECT_EQ(LoadObjectDatabase("NONE.3D"), 0);
  EXPECT_EQ(LoadObjectDatabase("BAD.3D"), 0);
  // This holds only if the list was empty beforehand, so no earlier test may leave a database
  // loaded.
  EXPECT_EQ(gObjectDatabases, nullptr);
}

TEST_F(LoadFromArchive, RenderModeDecidesActivityAndTextures) {
  ModelSpec soft = BoxModel("SOFT", 5);
  soft.flags = kModelSoftwareOnly;
  ModelSpec stored = BoxModel("STORED", 5);
  stored.flags = kModelInactive;
  stored.polygons[0].flags |= kPolygonTextured;
  fixtures::LoadedArchive archive({{"DB.3D", BuildDatabaseImage({soft, stored})}});
  ASSERT_TRUE(archive.ok());

  // In mode 0 the software-only model stays active, a stored inactive flag is kept and textures
  // are stripped.
  ASSERT_EQ(LoadObjectDatabase("DB.3D"), 1);
  EXPECT_EQ(FindModel("SOFT")->flags & kModelInactive, 0);
  EXPECT_EQ(FindModel("STORED")->flags & kModelInactive, kModelInactive);
  EXPECT_EQ(FindModel("STORED")->root->flags & kPolygonTextured, 0);

  gRenderMode = 2;
  // Loads the same member again on top of the first copy. FindModel meets the newer database
  // first, so the checks below see the models loaded in mode 2, where both activity flags come out
  // the other way round.
  ASSERT_EQ(LoadObjectDatabase("DB.3D"), 1);
  EXPECT_EQ(FindModel("SOFT")->flags & kModelInactive, kModelInactive);
  EXPECT_EQ(FindModel("STORED")->flags & kModelInactive, 0);
  EXPECT_EQ(FindModel("STORED")->root->flags & kPolygonTextured, kPolygonTextured);
}

TEST_F(LoadFromArchive, SecondCopyIsFoundFirstAndUnloadsOnItsOwn) {
  ModelSpec a = BoxModel("CILS", 5);
  a.position.x = 1;
  fixtures::LoadedArchive archive({{"DB.3D", BuildDatabaseImage({a})}});
  ASSERT_TRUE(archive.ok());
  ASSERT_EQ(LoadObjectDatabase("DB.3D"), 1);
  ObjectDatabase* first = gObjectDatabases;
  ASSERT_EQ(LoadObjectDatabase("DB.3D"), 1);
  ObjectDatabase* second = gObjectDatabases;
  ASSERT_NE(first, second);
  EXPECT_EQ(second->next, first);
  EXPECT_EQ(FindModel("CILS"), second->firstModel);
  // The index runs on from one database to the next in list order, so 1 is the older copy and 2
  // finds nothing.
  EXPECT_EQ(FindNthModel("CILS", 1), first->firstModel);
  EXPECT_EQ(FindNthModel("CILS", 2), nullptr);

  ASSERT_EQ(UnloadObjectDatabase(second), 1);
  EXPECT_EQ(gObjectDatabases, first);
  EXPECT_EQ(UnloadObjectDatabase(second), 0);  // no longer listed (address compared only)
  EXPECT_EQ(FindModel("CILS"), first->firstModel);
}

TEST_F(LoadFromArchive, NumberedNamesFillTheDigits) {
  fixtures::LoadedArchive archive({{"TDB005", BuildDatabaseImage({BoxModel("T5", 5)})},
                                   {"MDB102", BuildDatabaseImage({BoxModel("M102", 5)})}});
  ASSERT_TRUE(archive.ok());
  // The three zeros are filled from the right and padded: 5 gives TDB005, and 102 below gives
  // MDB102.
  EXPECT_EQ(LoadNumberedDatabase("TDB000", 5), 1);
  EXPECT_NE(FindModel("T5"), nullptr);
  EXPECT_EQ(LoadNumberedDatabase("MDB000", 102), 1);
  EXPECT_NE(FindModel("M102"), nullptr);
  // The archive holds neither MDB1234 nor a shortened MDB234, so the result is 0 either way.
  EXPECT_EQ(LoadNumberedDatabase("MDB000", 1234), 0);
  EXPECT_EQ(LoadNumberedDatabase("TDB000", 6), 0);  // no such member
}

// RecordVisit is given only the database and the model, so the record of a walk has to live in
// globals, and the test clears the order before each walk.
int32_t gVisited = 0;
std::string gVisitOrder;

// Zero lets the walk go on and any other value ends it; 7 is easy to recognise when ForEachModel
// hands it back.
int32_t RecordVisit(ObjectDatabase*, Model* model) {
  ++gVisited;
  // Reads at most eight bytes, so a name that fills its field without a terminator is still
  // handled.
  gVisitOrder += std::string(model->name, strnlen(model->name, 8)) + " ";
  return ModelNameEquals(model, "STOP") ? 7 : 0;
}

TEST_F(LoadFromArchive, ForEachModelGoesDepthFirstAndStopsAtASubModel) {
  ModelSpec a = BoxModel("A", 5);
  ModelSpec a1 = BoxModel("A1", 4);
  // Each push_back stores a copy, so a1 has to be complete before it goes into a.
  a1.subModels.push_back(BoxModel("STOP", 3));
  a.subModels.push_back(a1);
  a.subModels.push_back(BoxModel("A2", 4));
  fixtures::LoadedArchive archive({{"DB.3D", BuildDatabaseImage({a, BoxModel("B", 5)})}});
  ASSERT_TRUE(archive.ok());
  ASSERT_EQ(LoadObjectDatabase("DB.3D"), 1);
  gVisited = 0;
  gVisitOrder.clear();
  // The 7 comes from two levels down and must pass through A1 and A unchanged, leaving A2 and B
  // unvisited.
  EXPECT_EQ(ForEachModel(RecordVisit), 7);
  EXPECT_EQ(gVisitOrder, "A A1 STOP ");
  // Renamed to XTOP, the model no longer matches STOP, so the second walk runs to its end.
  FindModel("STOP")->name[0] = 'X';
  gVisitOrder.clear();
  EXPECT_EQ(ForEachModel(RecordVisit), 0);
  // A parent comes before its sub-models, and a whole branch is finished before the next sibling:
  // XTOP under A1 precedes A2, and B comes last.
  EXPECT_EQ(gVisitOrder, "A A1 XTOP A2 B ");
}

}  // namespace
