// The 3D databases and terrain maps as the build packs them into the game's archive, read back
// through the game's own loaders: every member loads without complaint and holds the models and
// polygon groups the flight looks up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "fixtures/game_folder.h"
#include "graphics/terrain_map.h"
#include "graphics/terrain_query.h"
#include "graphics/texture_table.h"
#include "platform/archive.h"
#include "platform/containers.h"
#include "platform/fixed_math.h"
#include "model_compiler.h"
#include "editor/place_table.h"

namespace {

class GameModelsTest : public fixtures::GameArchiveTest {
 protected:
  void TearDown() override {
    for (ObjectDatabase* d : parsed_) FreeParsedDatabase(d);
    UnloadAllObjectData();
    fixtures::GameArchiveTest::TearDown();
  }

  // The member parsed by the game's loader; fails the test when it is refused.
  ObjectDatabase* Parse(const char* member) {
    const uint32_t size = GetArchiveMemberSize(member);
    void* block = size ? LoadArchiveMember(member) : nullptr;
    EXPECT_NE(block, nullptr) << member << " is not in the archive";
    if (block == nullptr) return nullptr;
    DatabaseError error = DatabaseError::None;
    ObjectDatabase* db = ParseObjectDatabase(static_cast<const uint8_t*>(block), size, member, &error);
    FreeBlock(block);
    EXPECT_NE(db, nullptr) << member << " refused, reason " << int(error);
    if (db) parsed_.push_back(db);
    return db;
  }

  std::vector<ObjectDatabase*> parsed_;
};

std::string NameOf(const Model* m) { return std::string(m->name, strnlen(m->name, kModelNameLength)); }

void Walk(Model* m, std::vector<Model*>* out) {
  for (; m; m = m->next) {
    out->push_back(m);
    Walk(m->firstSubModel, out);
  }
}

std::vector<Model*> AllModels(ObjectDatabase* db) {
  std::vector<Model*> all;
  if (db) Walk(db->firstModel, &all);
  return all;
}

std::vector<Model*> Named(ObjectDatabase* db, const std::string& name) {
  std::vector<Model*> out;
  for (Model* m : AllModels(db)) {
    if (NameOf(m) == name) out.push_back(m);
  }
  return out;
}

void CollectGroups(const ModelPolygon* p, std::map<int, int>* groups, int depth = 0) {
  for (; p && depth < kMaxLinkDepth; p = p->coplanar) {
    ++(*groups)[p->group];
    CollectGroups(p->front, groups, depth + 1);
    CollectGroups(p->back, groups, depth + 1);
  }
}

std::map<int, int> Groups(const Model* m) {
  std::map<int, int> groups;
  CollectGroups(m->root, &groups);
  return groups;
}

std::string Missing(const std::map<int, int>& groups, std::initializer_list<int> wanted) {
  std::string missing;
  for (int g : wanted) {
    if (!groups.count(g)) missing.append(" ").append(std::to_string(g));
  }
  return missing;
}

std::string Two(int n) { return n < 10 ? std::string("0").append(std::to_string(n)) : std::to_string(n); }

TEST_F(GameModelsTest, WorldSceneDatabasesHoldTheSceneModels) {
  for (const char* member : {"STDOBJ", "STDOBJ.3D"}) {
    SCOPED_TRACE(member);
    ObjectDatabase* db = Parse(member);
    ASSERT_NE(db, nullptr);
    std::vector<std::string> names = {"TERR", "SKY", "EARTH", "SUN", "STARS0", "STARS1", "STARS2"};
    for (int k = 0; k < 5; ++k) names.push_back("CLOUD" + std::to_string(k));
    for (int k = 0; k < 64; ++k) names.push_back("GCOBJ" + Two(k));
    for (const char* prefix : {"GCA", "GCB", "GCC", "GCD"}) {
      for (int k = 0; k < 16; ++k) names.push_back(prefix + Two(k));
    }
    if (std::string(member) == "STDOBJ.3D") names.push_back("TERRw");
    for (const std::string& n : names) EXPECT_EQ(Named(db, n).size(), 1u) << n;
    // Nothing of the scene is settled or filed as an obstacle.
    for (Model* m : AllModels(db)) EXPECT_LT(m->modelClass, 0) << NameOf(m);

    Model* terr = Named(db, "TERR").at(0);
    EXPECT_EQ(terr->vertexSet->count, 5);
    const std::map<int, int> tiles = Groups(terr);
    EXPECT_EQ(tiles, (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
    // The four triangles are chained through their back links, each facing up.
    int chained = 0;
    for (const ModelPolygon* p = terr->root; p; p = p->back) {
      EXPECT_EQ(p->front, nullptr);
      EXPECT_EQ(p->normal[1], 16384);
      ++chained;
    }
    EXPECT_EQ(chained, 4);
    EXPECT_EQ(Missing(Groups(Named(db, "SKY").at(0)), {0, 1, 2, 3}), "");
    EXPECT_EQ(Missing(Groups(Named(db, "EARTH").at(0)), {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}), "");
    EXPECT_EQ(Missing(Groups(Named(db, "SUN").at(0)), {0, 1}), "");
    for (int s = 0; s < 3; ++s) {
      Model* stars = Named(db, "STARS" + std::to_string(s)).at(0);
      ASSERT_NE(stars->vertexSet, nullptr);
      EXPECT_GT(stars->vertexSet->count, 20);
    }
    for (int k = 0; k < 64; ++k) EXPECT_NE(Named(db, "GCOBJ" + Two(k)).at(0)->firstSubModel, nullptr);
  }
}

TEST_F(GameModelsTest, FighterDatabaseHoldsEveryPieceAndGroup) {
  ObjectDatabase* db = Parse("SV41");
  ASSERT_NE(db, nullptr);
  for (const char* n : {"SV41", "~SV41", "SV41e", "~SV41e", "SV41a", "SV41b", "SV41c"}) {
    EXPECT_EQ(Named(db, n).size(), 1u) << n;
  }
  Model* main = Named(db, "SV41").at(0);
  ASSERT_NE(main->firstSubModel, nullptr);
  Model* detailed = main->firstSubModel;
  while (detailed->firstSubModel) detailed = detailed->firstSubModel;
  std::map<int, int> onMain = Groups(main);
  EXPECT_EQ(Missing(onMain, {90, 103, 106, 107, 108, 109, 110, 111, 118, 119, 120}), "");
  for (int g = 140; g < 160; ++g) EXPECT_TRUE(onMain.count(g)) << "store group " << g;
  EXPECT_EQ(Missing(Groups(detailed), {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113,
                                       114, 118, 119, 120, 123, 124, 210, 211}),
            "");
  // The seat's last level carries the parachute within its vertex budget.
  Model* seat = Named(db, "SV41e").at(0);
  while (seat->firstSubModel) seat = seat->firstSubModel;
  EXPECT_TRUE(Groups(seat).count(102));
  EXPECT_LE(seat->vertexSet->count, 2000);
  // Weapon attach points: at most ten vertices in group 90.
  std::set<uint16_t> attach;
  std::vector<const ModelPolygon*> stack = {main->root};
  while (!stack.empty()) {
    const ModelPolygon* p = stack.back();
    stack.pop_back();
    if (!p) continue;
    if (p->group == 90) attach.insert(p->references, p->references + p->vertexCount);
    stack.push_back(p->front);
    stack.push_back(p->back);
    stack.push_back(p->coplanar);
  }
  EXPECT_GE(attach.size(), 3u);
  EXPECT_LE(attach.size(), 10u);
}

TEST_F(GameModelsTest, StoresDatabaseHoldsEveryStoreAndGuns) {
  ObjectDatabase* db = Parse("STORES");
  ASSERT_NE(db, nullptr);
  for (const char* n : {"AIM9L", "AIM120", "AGM65", "AGM88", "MK82LD", "MK82HD", "MK82LGB", "MK83LD", "MK83LGB",
                        "MK84LD", "MK84LGB", "CBU59", "AGM62", "B57", "FUEL", "AGMLNK", "FLIR", "BLU107", "SCUD",
                        "SA2"}) {
    EXPECT_EQ(Named(db, n).size(), 1u) << n;
  }
  const std::vector<Model*> guns = Named(db, "M61A");
  EXPECT_GE(guns.size(), 11u);
  for (Model* g : guns) EXPECT_GE(g->vertexSet->count, 64);
}

TEST_F(GameModelsTest, TheatreDatabasesHoldTheNavigationAidsAndAirbases) {
  for (const char* member : {"TDB000", "TDB100", "TDB200"}) {
    SCOPED_TRACE(member);
    ObjectDatabase* db = Parse(member);
    ASSERT_NE(db, nullptr);
    // The carrier brings its own landing system and deck base; the theatre places it.
    EXPECT_EQ(Named(db, "CILS").size(), 0u);
    EXPECT_EQ(Named(db, "CBAS").size(), 0u);
    ASSERT_EQ(Named(db, "CARR00").size(), 1u);
    EXPECT_EQ(Named(db, "CARR00").at(0)->position.x, PlaceWorldX(kTheatrePlaces[1]));
    EXPECT_EQ(Named(db, "CARR00").at(0)->position.z, PlaceWorldZ(kTheatrePlaces[1]));
    for (int k = 0; k < 7; ++k) {
      SCOPED_TRACE(k);
      ASSERT_EQ(Named(db, "ILS" + Two(k)).size(), 1u);
      ASSERT_EQ(Named(db, "BASE" + Two(k)).size(), 1u);
      EXPECT_EQ(Named(db, "RUNW" + Two(k) + "A").size(), 1u);
      EXPECT_EQ(Missing(Groups(Named(db, "ILS" + Two(k)).at(0)), {100, 101}), "");
      Model* base = Named(db, "BASE" + Two(k)).at(0);
      EXPECT_EQ(Missing(Groups(base), {1, 2, 5, 104, 27, 30, 24}), "");
      EXPECT_GE(Groups(base)[104], 1);
      // The approach lights are drawn (a hidden model draws no lights either): three bars of
      // six lights each, beside the runway (wider than its half width of 75 feet), their first
      // lights on one line along it, the downwind bar's south of the middle bar's, so that the
      // approach heading points south, the way the approach comes in.
      ASSERT_EQ(Named(db, "VASI" + Two(k)).size(), 1u);
      Model* vasi = Named(db, "VASI" + Two(k)).at(0);
      EXPECT_EQ(vasi->flags & kModelHidden, 0);
      ModelVertex first[3] = {};
      for (int g = 0; g < 3; ++g) {
        uint16_t indices[64];
        const int32_t n = ListGroupVertices(indices, 64, vasi, 100 + g);
        ASSERT_GE(n, 6) << "bar " << g;
        for (int i = 1; i < 6; ++i) EXPECT_EQ(indices[i], indices[0] + i) << "bar " << g;
        first[g] = vasi->vertexSet->vertices[indices[0]];
        for (int i = 0; i < 6; ++i) {
          EXPECT_GT(std::abs(vasi->vertexSet->vertices[indices[i]].x), 75 * 120) << "bar " << g;
        }
      }
      EXPECT_EQ(first[0].x, first[1].x);
      EXPECT_EQ(first[1].x, first[2].x);
      EXPECT_LT(first[0].z, first[1].z);
      EXPECT_LT(first[1].z, first[2].z);
      // The tower's blink light and turning bar (group 100) belong to its first level of detail:
      // one model, so that they show from every distance.
      ASSERT_EQ(Named(db, "TOWR" + Two(k)).size(), 1u);
      Model* tower = Named(db, "TOWR" + Two(k)).at(0);
      EXPECT_EQ(tower->firstSubModel, nullptr);
      EXPECT_EQ(Missing(Groups(tower), {100}), "");
    }
    // Every airbase has its building at its place.
    for (int i = 1; i < kPlaceCount; ++i) {
      const TheatrePlace& p = kTheatrePlaces[i];
      if (p.type != PlaceType::Airbase) continue;
      const std::vector<Model*> b = Named(db, p.items);
      ASSERT_EQ(b.size(), 1u) << p.name;
      EXPECT_EQ(b[0]->position.x, PlaceWorldX(p));
      EXPECT_EQ(b[0]->position.z, PlaceWorldZ(p));
      EXPECT_GE(b[0]->modelClass, 8);
    }
    // Every bridge's spans stand at its place, as targets on the water.
    for (int i = 1; i < kPlaceCount; ++i) {
      const TheatrePlace& p = kTheatrePlaces[i];
      if (p.type != PlaceType::Bridge) continue;
      for (const std::string& item : PlaceItems(p)) {
        const std::vector<Model*> span = Named(db, item);
        ASSERT_EQ(span.size(), 1u) << p.name << " " << item;
        EXPECT_LT(std::abs(span[0]->position.x - PlaceWorldX(p)), 200000) << item;
        EXPECT_EQ(span[0]->position.z, PlaceWorldZ(p)) << item;
        EXPECT_GE(span[0]->modelClass, 8) << item;
        EXPECT_EQ(span[0]->root->group, 16) << item;
      }
    }
  }
}

// The map objects that only place a unit (the carrier group, the gun and missile sites) draw
// nothing and stop nothing; birds and light groups carry what their units move and light.
TEST_F(GameModelsTest, TheatreMapObjectsOfTheUnits) {
  ObjectDatabase* db = Parse("TDB000");
  ASSERT_NE(db, nullptr);
  int markers = 0, birds = 0, lights = 0;
  for (Model* m : AllModels(db)) {
    const std::string name = NameOf(m);
    const std::string kind = name.substr(0, 4);
    if (kind == "CARR" || kind == "FFGA" || kind == "DDGA" || kind == "AAAS" || kind == "SAMS" ||
        kind == "GRAL") {
      ++markers;
      EXPECT_EQ(m->root, nullptr) << name;
      EXPECT_LT(m->modelClass, 0) << name;
      if (kind == "SAMS") {
        EXPECT_GE(m->spare, 1) << name << " has no skill";
        EXPECT_LE(m->spare, 5) << name;
      }
    } else if (kind == "BIRD") {
      ++birds;
      ASSERT_NE(m->vertexSet, nullptr);
      EXPECT_GE(m->vertexSet->count, 12) << name;
      EXPECT_EQ(Groups(m).count(0), 1u);
      for (const ModelPolygon* p = m->root; p; p = p->front) EXPECT_FALSE(p->flags & kPolygonSurface) << name;
    } else if (name[0] == '~') {
      ++lights;
      EXPECT_GE(Groups(m)[100], 1) << name;
    }
  }
  EXPECT_GE(markers, 10);
  EXPECT_GE(birds, 1);
  EXPECT_GE(lights, 4);
}

void CollectPolygons(ModelPolygon* p, std::vector<ModelPolygon*>* out, int depth = 0) {
  for (; p && depth < kMaxLinkDepth; p = p->coplanar) {
    out->push_back(p);
    CollectPolygons(p->front, out, depth + 1);
    CollectPolygons(p->back, out, depth + 1);
  }
}

std::vector<ModelPolygon*> PolygonsOfGroup(Model* m, int group) {
  std::vector<ModelPolygon*> all, out;
  CollectPolygons(m->root, &all);
  for (ModelPolygon* p : all) {
    if (p->group == group) out.push_back(p);
  }
  return out;
}

const ModelVertex& VertexOfPolygon(const Model* m, const ModelPolygon* p, int i) {
  return m->vertexSet->vertices[p->references[i] / kVertexBytes];
}

// Every unit kind's database holds what its unit looks up in it, as the kind's code expects it
// (a missing model fails the unit's creation; a missing group leaves its part undone).
TEST_F(GameModelsTest, UnitKindDatabasesHoldWhatTheirUnitsLookUp) {
  struct Case {
    const char* member;
    std::vector<std::string> models;  // must exist
    std::vector<std::string> inactive;  // must exist and start hidden
    std::map<std::string, std::vector<int>> groups;  // groups a model must have
  };
  auto wrecks = [](const char* k) {
    return std::vector<std::string>{std::string(k) + "a", std::string(k) + "b", std::string(k) + "c"};
  };
  const Case cases[] = {
      {"DIAB", {"DIAB"}, wrecks("DIAB"), {}},
      {"TRAN", {"TRAN"}, wrecks("TRAN"), {}},
      {"HUMV", {"HUMV"}, wrecks("HUMV"), {}},
      {"JEEP", {"JEEP"}, wrecks("JEEP"), {}},
      {"MTLB", {"MTLB"}, wrecks("MTLB"), {}},
      {"BT60", {"BT60"}, wrecks("BT60"), {}},
      {"T72A", {"T72A"}, wrecks("T72A"), {{"T72A", {100, 111, 112, 113}}}},
      {"M1A1", {"M1A1"}, wrecks("M1A1"), {{"M1A1", {100, 111, 112, 113}}}},
      {"HOSP", {"HOSP"}, {}, {{"HOSP", {100}}}},
      {"ASLT", {"ASLT"}, {}, {{"ASLT", {100}}}},
      {"BSHP", {"BSHP"}, {}, {{"BSHP", {100}}}},
      {"AAAS", {"AAAS"}, {"AAASa"}, {}},
      {"ZS23", {"ZS23"}, {"ZS23a"}, {}},
      {"BOAT", {"BOAT"}, {"BOATa"}, {{"BOAT", {100}}}},
      {"HOVR", {"HOVR"}, {"HOVRa"}, {{"HOVR", {100}}}},
      {"SAM1", {"SAM1", "SAM1P", "SAM1P3", "SAM11", "SAM12"}, {}, {{"SAM11", {100}}}},
      {"SAM2", {"SAM2", "SAM2P", "SAM2P3", "SAM21", "SAM23"}, {}, {{"SAM23", {100}}}},
      {"SAM3", {"SAM3", "SAM3P", "SAM3P3", "SAM31", "SAM34"}, {}, {{"SAM34", {100}}}},
      {"SAM4", {"SAM4", "SAM4P", "SAM4P3", "SAM41", "SAM46"}, {}, {{"SAM46", {100}}}},
      {"SAM5", {"SAM5", "SAM5P", "SAM5P3", "SAM51", "SAM56"}, {}, {{"SAM56", {100}}}},
      {"GRAL", {"GRAL"}, {}, {}},
      {"SS1C", {"SS1C"}, {}, {{"SS1C", {100}}}},
      {"CARR", {"CARR", "CWAK", "CWAKx", "CTOW", "CMET", "CFORK", "CACLS", "CFORKy", "CFORKx",
                "CSV410", "CSV411", "CILS", "CBAS", "CMET2", "CLIT"}, {},
       {{"CARR", {9, 10}}, {"CWAK", {100, 101}}, {"CWAKx", {100, 101}}, {"CTOW", {100}},
        {"CMET", {110}}, {"CILS", {100, 101}}, {"CBAS", {1, 2, 3, 4, 5, 104, 27, 30}}}},
      {"FFGA", {"FFGA", "FWAK", "FWAKx", "FTOW"}, {}, {{"FWAK", {100, 101}}, {"FTOW", {100}}}},
      {"DDGA", {"DDGA", "DWAK", "DWAKx", "DTOW"}, {}, {{"DWAK", {100, 101}}, {"DTOW", {100}}}},
      {"TNKR", {"TNKR", "TWAK", "TWAKx"}, {}, {{"TWAK", {100, 101}}}},
      {"UH60", {"UH60"}, {"~UH60"}, {{"UH60", {100, 101, 102, 103, 200, 201, 202, 204}}}},
      {"MI24", {"MI24"}, {"~MI24"}, {{"MI24", {100, 101, 102, 103, 200, 201, 202, 204}}}},
      {"CH47", {"CH47"}, {"~CH47"}, {{"CH47", {100, 101, 102, 103, 200, 201, 202, 204}}}},
      {"AV8B", {"AV8B"}, {"~AV8B"}, {{"AV8B", {100, 101, 102, 103, 200, 201, 202, 204}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    ObjectDatabase* db = Parse(c.member);
    ASSERT_NE(db, nullptr);
    for (const std::string& name : c.models) {
      const std::vector<Model*> m = Named(db, name);
      ASSERT_EQ(m.size(), 1u) << name;
      EXPECT_FALSE(m[0]->flags & kModelInactive) << name;
    }
    for (const std::string& name : c.inactive) {
      const std::vector<Model*> m = Named(db, name);
      ASSERT_EQ(m.size(), 1u) << name;
      EXPECT_TRUE(m[0]->flags & kModelInactive) << name << " would show at the origin";
    }
    for (const auto& [name, groups] : c.groups) {
      const std::vector<Model*> m = Named(db, name);
      ASSERT_EQ(m.size(), 1u) << name;
      for (int g : groups) EXPECT_EQ(Groups(m[0]).count(g), 1u) << name << " group " << g;
      // A rotorcraft's nearer level turns its rotors too.
      if (groups.size() > 4 && m[0]->firstSubModel) {
        EXPECT_EQ(Missing(Groups(m[0]->firstSubModel), {100, 101, 102, 103}), "") << name;
      }
    }
    // The kind's own model is the unit's body: a target that blasts reach, and no model of the
    // database is named like a map object (it would become a unit of its own).
    Model* body = Named(db, c.member == std::string("SAM5") ? "SAM5" : c.member).at(0);
    EXPECT_GE(body->modelClass, 7);
    ASSERT_NE(body->root, nullptr);
    for (Model* m : AllModels(db)) EXPECT_FALSE(IsMapObjectUnitName(NameOf(m))) << NameOf(m);
  }
}

// The texture table's entries that each kind wears on the 3D cards: a model of the kind carries
// at least one polygon of each listed set (any entry of a set will do), so that a table entry is
// not painted and loaded for nothing. The loader keeps the texture bytes whatever the mode.
TEST_F(GameModelsTest, EveryKindWearsTheTextureEntriesMadeForIt) {
  using Entries = std::vector<int>;
  auto range = [](int first, int last) {
    Entries e;
    for (int i = first; i <= last; ++i) e.push_back(i);
    return e;
  };
  const Entries camo = {112, 113}, metal = {64}, paintOrMetal = {35, 64}, hull = range(55, 62);
  const Entries vehiclePanels = range(85, 100), walls = range(101, 111), roofs = range(114, 117);
  struct Case {
    const char* member;
    const char* model;
    std::vector<Entries> wanted;
  };
  const Case cases[] = {
      {"CARR", "CARR", {range(48, 54), hull}},
      {"CARR", "CWAK", {{63}}},
      {"FFGA", "FFGA", {hull}},
      {"DDGA", "DDGA", {hull}},
      {"TNKR", "TNKR", {hull}},
      {"HOSP", "HOSP", {hull}},
      {"ASLT", "ASLT", {hull}},
      {"BSHP", "BSHP", {hull}},
      {"SAM1", "SAM1", {{124}}},
      {"SAM2", "SAM2", {{123}}},
      {"SAM3", "SAM3", {{122}}},
      {"SAM4", "SAM4", {{121}}},
      {"SAM5", "SAM5", {{120}}},
      {"T72A", "T72A", {camo, vehiclePanels}},
      {"M1A1", "M1A1", {camo, vehiclePanels}},
      {"TRAN", "TRAN", {camo}},
      {"JEEP", "JEEP", {camo}},
      {"HUMV", "HUMV", {camo}},
      {"ZS23", "ZS23", {camo}},
      {"UH60", "UH60", {{112, 64}}},
      {"TDB200", "BLDG53", {walls, roofs}},
      {"TDB200", "TOWR00", {walls}},
      {"F14D", "F14D", {paintOrMetal}},
      {"SU27", "SU27", {paintOrMetal}},
      {"B727", "B727", {paintOrMetal}},
      {"SPLADB.3D", "SPLAOBJ", {{24}, {25}}},
      {"CRTRDB.3D", "CRTROBJ", {{23}}},
      // The S/V-41 with its nearer level: the nozzles, the side number, the panels.
      {"SV41", "SV41", {{150}, {15}, range(140, 149), range(155, 177), range(184, 189)}},
      // The trees' cards: a conifer in the forest, an oak on the grass, a palm on the shore.
      {"STDOBJ.3D", "GCA03", {{44}}},
      {"STDOBJ.3D", "GCA01", {{45}}},
      {"STDOBJ.3D", "GCB05", {{40}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.member) + " " + c.model);
    ObjectDatabase* db = Parse(c.member);
    ASSERT_NE(db, nullptr);
    const std::vector<Model*> models = Named(db, c.model);
    ASSERT_FALSE(models.empty());  // an effect's pool holds several copies alike
    std::set<int> used;
    for (Model* m = models[0]; m; m = m->firstSubModel) {
      std::vector<ModelPolygon*> polygons;
      CollectPolygons(m->root, &polygons);
      for (const ModelPolygon* p : polygons) {
        if (p->texture == 0) continue;
        used.insert(p->texture);
      }
    }
    for (const Entries& set : c.wanted) {
      const bool worn = std::any_of(set.begin(), set.end(), [&](int e) { return used.count(e) > 0; });
      EXPECT_TRUE(worn) << "none of entries " << set.front() << ".." << set.back();
    }
  }
}

// The S/V-41's lettering (the squadron's badge on the fin, the side number, NAVY and the type
// number on the hull) reads as painted from outside: along each lettered face as its front is
// seen, the picture's u grows to the right and its v downwards. A face's corners run clockwise
// as its front is seen in the game's frame (x right, y up, z forward), so a table laid out
// counterclockwise shows the picture mirrored, and a face starting at another corner shows it
// turned.
TEST_F(GameModelsTest, TheSv41sLetteringReadsAsPaintedFromOutside) {
  ObjectDatabase* db = Parse("SV41");
  ASSERT_NE(db, nullptr);
  Model* detailed = Named(db, "SV41h").at(0);
  std::vector<ModelPolygon*> polygons;
  CollectPolygons(detailed->root, &polygons);
  const std::set<int> lettered = {9, 140, 141, 156, 157};
  int checked = 0;
  for (const ModelPolygon* p : polygons) {
    // The lettered faces are seen from the side (the fin's edges show a sliver of its badge).
    if (lettered.count(p->texture) == 0 || std::abs(p->normal[0]) < 8192) continue;
    SCOPED_TRACE("group " + std::to_string(p->group) + " entry " + std::to_string(p->texture));
    const TextureEntry& t = gTextureTable[p->texture];
    ASSERT_LT(p->vertexCount, t.count);
    // Seen from the front, with up the model's up: right is the normal across up. The
    // picture's u goes with right and its v against up over the face's corners.
    const double right[3] = {-double(p->normal[2]), 0.0, double(p->normal[0])};
    double meanAcross = 0, meanUp = 0, meanU = 0, meanV = 0;
    for (int i = 0; i < p->vertexCount; ++i) {
      const ModelVertex& v = VertexOfPolygon(detailed, p, i);
      meanAcross += right[0] * v.x + right[2] * v.z;
      meanUp += v.y;
      meanU += t.u[i];
      meanV += t.v[i];
    }
    meanAcross /= p->vertexCount, meanUp /= p->vertexCount, meanU /= p->vertexCount, meanV /= p->vertexCount;
    double uWithRight = 0, vWithUp = 0, uWithUp = 0;
    for (int i = 0; i < p->vertexCount; ++i) {
      const ModelVertex& v = VertexOfPolygon(detailed, p, i);
      const double across = right[0] * v.x + right[2] * v.z - meanAcross, up = v.y - meanUp;
      uWithRight += (t.u[i] - meanU) * across;
      vWithUp += (t.v[i] - meanV) * up;
      uWithUp += (t.u[i] - meanU) * up;
    }
    EXPECT_GT(uWithRight, 0) << "mirrored or turned";
    EXPECT_LT(vWithUp, 0) << "upside down or turned";
    EXPECT_LT(std::abs(uWithUp), std::abs(vWithUp)) << "turned a quarter";
    ++checked;
  }
  EXPECT_EQ(checked, 8);  // the fin's two sides, the two digits, NAVY and 41 on each side
}

// Every picture that a flight of the 3D modes loads (the squadron's, entries 9-14, and each name
// of the entries 15-223, loaded once for all the entries that share it) is worn by some polygon
// of some model in the archive through one of its entries, except the pictures the game draws
// with on its own, listed here with what draws them: a picture painted and loaded at every
// flight start that nothing shows is a fault. Each face that wears an entry has no more corners
// than the entry's tables.
TEST_F(GameModelsTest, EveryLoadedTexturePictureIsWornByAModelOrDrawnByTheGame) {
  const std::map<std::string, const char*> drawnByTheGame = {
      {"CLOUD", "the cloud layer's sheet, given it by the world scene"},
      {"SUN", "the sun's disc, a screen quad"},
      {"MOON", "the moon's disc, a screen quad"},
      {"LIGHT", "lights, glows and flashes: the point sprites' picture"},
      {"SMOKE", "smoke puffs of fires, blasts and wrecks: the effects' point sprites"},
      {"CLOUD_V1", "the clouds' puffs, from the world scene"},
      {"CLOUD_V2", "the clouds' puffs, from the world scene"},
      {"CLOUD_V3", "the clouds' puffs, from the world scene"},
      {"CLOUD_V4", "the clouds' puffs, from the world scene"},
      {"CLOUD_V5", "the clouds' puffs, from the world scene"},
      {"LENS", "the lens flare's rings, screen quads"},
  };
  std::set<int> worn;
  ASSERT_NE(gArchiveDirectory, nullptr);
  int databases = 0;
  for (uint32_t i = 0; i < gArchiveDirectory->count; ++i) {
    const ArchiveEntry& entry = gArchiveDirectory->entries[i];
    const std::string member(entry.name, strnlen(entry.name, kArchiveNameLength));
    uint8_t* block = static_cast<uint8_t*>(LoadArchiveMember(member.c_str()));
    const bool isDatabase = block != nullptr && entry.size >= 4 && std::memcmp(block, "NVX1", 4) == 0;
    FreeBlock(block);
    if (!isDatabase) continue;
    ObjectDatabase* db = Parse(member.c_str());
    ASSERT_NE(db, nullptr) << member;
    ++databases;
    for (Model* m : AllModels(db)) {
      std::vector<ModelPolygon*> polygons;
      CollectPolygons(m->root, &polygons);
      for (const ModelPolygon* p : polygons) {
        if (p->texture == 0) continue;
        worn.insert(p->texture);
        // A corner past the entry's tables would take the picture's corner (0, 0). The tables
        // repeat their first corner at the end.
        EXPECT_LT(p->vertexCount, gTextureTable[p->texture].count)
            << member << " " << NameOf(m) << ": a face of more corners than entry "
            << int(p->texture) << "'s tables";
      }
    }
  }
  EXPECT_GT(databases, 20);
  std::map<std::string, bool> pictures;  // loaded pictures: worn or not
  for (int e = kFirstSquadronTexture; e <= kLastNamedTexture; ++e) {
    const bool squadron = e <= kLastSquadronTexture;
    if (!squadron && gTextureTable[e].name == nullptr) continue;
    bool& wornPicture = pictures[squadron ? "SQUAD" : gTextureTable[e].name];
    wornPicture = wornPicture || worn.count(e) > 0;
  }
  for (const auto& [name, isWorn] : pictures) {
    if (drawnByTheGame.count(name)) {
      EXPECT_FALSE(isWorn) << name << " is worn by a model: take it off the list";
    } else {
      EXPECT_TRUE(isWorn) << name << " is loaded but no model wears it";
    }
  }
  for (const auto& [name, why] : drawnByTheGame) EXPECT_EQ(pictures.count(name), 1u) << name << " is not loaded";
}

// The carrier's deck as the flight model finds it: every deck point lies on one surface; the
// catapults' first edges run along the stroke (north, the carrier's heading); the arresting-wire
// area lies aft, under the landing system's touchdown point.
TEST_F(GameModelsTest, CarrierDeckHasItsCatapultsAndWiresWhereTheFlightModelLooks) {
  ASSERT_TRUE(LoadTrigTables(1));
  ObjectDatabase* db = Parse("CARR");
  ASSERT_NE(db, nullptr);
  Model* hull = Named(db, "CARR").at(0);
  const std::vector<ModelPolygon*> catapults = PolygonsOfGroup(hull, 10);
  ASSERT_EQ(catapults.size(), 2u);
  for (const ModelPolygon* p : catapults) {
    EXPECT_TRUE(p->flags & kPolygonSurface);
    const ModelVertex& a = VertexOfPolygon(hull, p, 0);
    const ModelVertex& b = VertexOfPolygon(hull, p, 1);
    EXPECT_EQ(FixedAtan2(b.x - a.x, b.z - a.z), 0) << "the stroke heading";
    EXPECT_GT(b.z - a.z, 30000) << "a stroke long enough to fly off";
  }
  const std::vector<ModelPolygon*> wires = PolygonsOfGroup(hull, 9);
  ASSERT_EQ(wires.size(), 1u);
  EXPECT_TRUE(wires[0]->flags & kPolygonSurface);
  Model* cils = Named(db, "CILS").at(0);
  int32_t lo = INT32_MAX, hi = INT32_MIN;
  for (int i = 0; i < wires[0]->vertexCount; ++i) {
    lo = std::min(lo, VertexOfPolygon(hull, wires[0], i).z);
    hi = std::max(hi, VertexOfPolygon(hull, wires[0], i).z);
    EXPECT_EQ(VertexOfPolygon(hull, wires[0], i).y, cils->position.y) << "the glide slope ends on the deck";
  }
  EXPECT_LT(lo, cils->position.z);
  EXPECT_GT(hi, cils->position.z);
  EXPECT_LT(hi, 0) << "the wires are aft";
  // The turning radar bar of the island fits the turning part's 18 vertices.
  uint16_t indices[64];
  EXPECT_LE(ListGroupVertices(indices, 64, Named(db, "CTOW").at(0), 100), 18);
}

// The stored normals are the ones the game recomputes from the vertices (after a scaling, say).
TEST_F(GameModelsTest, StoredNormalsAreTheOnesTheGameRecomputes) {
  for (const char* member : {"STDOBJ", "STDOBJ.3D", "SV41", "STORES", "TDB000", "TDB200"}) {
    SCOPED_TRACE(member);
    ObjectDatabase* db = Parse(member);
    ASSERT_NE(db, nullptr);
    int checked = 0;
    for (Model* m : AllModels(db)) {
      std::vector<ModelPolygon*> polygons;
      CollectPolygons(m->root, &polygons);
      std::vector<std::vector<int16_t>> stored;
      for (ModelPolygon* p : polygons) stored.push_back({p->normal[0], p->normal[1], p->normal[2]});
      RecomputePolygonNormals(m);
      for (size_t i = 0; i < polygons.size(); ++i) {
        if (polygons[i]->vertexCount < 3) continue;
        EXPECT_EQ(stored[i], std::vector<int16_t>(polygons[i]->normal, polygons[i]->normal + 3))
            << NameOf(m) << " polygon " << i << " group " << int(polygons[i]->group);
        ++checked;
      }
    }
    EXPECT_GT(checked, 10);
  }
}

TEST_F(GameModelsTest, TerrainPairsLoadForEveryMissionTypeThatFlies) {
  for (int type : {0, 1, 2, 4}) {
    SCOPED_TRACE(type);
    ASSERT_EQ(LoadTerrainMap(type), 1);
    // The carrier's sea: water at the carrier's place.
    Vector3 carrier{0, 0, 0};
    EXPECT_EQ(GetTerrainHeightUnderPoint(carrier), 0);
    EXPECT_LT(gHeightQueryRawHeight, 0);
    // Each airbase stands on level ground above the water.
    for (int i = 1; i < kPlaceCount; ++i) {
      const TheatrePlace& p = kTheatrePlaces[i];
      if (p.type != PlaceType::Airbase) continue;
      const int32_t x = PlaceWorldX(p), z = PlaceWorldZ(p);
      const int32_t cx = (x & ~(kTerrainCellSize - 1)) + kTerrainHalfCell;
      const int32_t cz = (z & ~(kTerrainCellSize - 1)) + kTerrainHalfCell;
      const int32_t h = GetTerrainHeightUnderPoint(Vector3{cx, 0, cz});
      EXPECT_GT(h, 0) << p.name;
      for (int32_t d : {-900000, -300000, 300000, 900000}) {
        EXPECT_EQ(GetTerrainHeightUnderPoint(Vector3{cx + d, 0, cz}), h) << p.name;
        EXPECT_EQ(GetTerrainHeightUnderPoint(Vector3{cx, 0, cz + d}), h) << p.name;
      }
    }
    UnloadAllObjectData();
  }
}

// The whole load of a flight: the terrain, then every database, each settled and filed.
TEST_F(GameModelsTest, TheatreLoadsOnItsTerrainWithTheAirbasesOnTheGround) {
  ASSERT_EQ(LoadTerrainMap(2), 1);
  for (const char* member : {"STDOBJ", "SV41", "STORES", "TDB200"}) EXPECT_EQ(LoadObjectDatabase(member), 1) << member;
  ObjectDatabase* theatre = gObjectDatabases;
  ASSERT_NE(theatre, nullptr);
  for (int i = 1; i < kPlaceCount; ++i) {
    const TheatrePlace& p = kTheatrePlaces[i];
    if (p.type != PlaceType::Airbase) continue;
    SCOPED_TRACE(p.name);
    const std::vector<Model*> b = Named(theatre, p.items);
    ASSERT_EQ(b.size(), 1u);
    const int32_t ground = GetTerrainHeightUnderPoint(Vector3{PlaceWorldX(p), 0, PlaceWorldZ(p)});
    EXPECT_GT(ground, 0);
    EXPECT_EQ(b[0]->position.y, ground);
    // The building stands on its roof polygon's footprint: the ground query finds its roof.
    Vector3 above{PlaceWorldX(p) + 120000, ground + 200000, PlaceWorldZ(p)};
    GetGroundHeightWithObjects(above, nullptr);
    EXPECT_GE(gHeightQueryResult, ground);
  }
}

}  // namespace
