// The effect pools and their effects, run by the simulation step in the harness world (flat
// land, the game's effect databases): reuse of the oldest entry, each effect's life in steps,
// trails handed on from segment to segment, debris and craters, attached states, and that
// drawing an effect leaves the simulation's state as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/db3d_fixture.h"
#include "fixtures/sim_harness.h"
#include "fixtures/weapons_harness.h"
#include "graphics/model_renderer.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/scene_grid.h"
#include "graphics/terrain_query.h"
#include "graphics/view3d.h"
#include "platform/clock.h"
#include "platform/fixed_math.h"
#include "sim/attached_effects.h"
#include "sim/effects.h"
#include "sim/sim_state_hash.h"
#include "sim/unit_table.h"

namespace {

using fixtures::kHarnessGround;
using fixtures::kHarnessX;
using fixtures::kHarnessZ;
using fixtures::SimHarness;

const Vector3 kGround{kHarnessX, kHarnessGround, kHarnessZ};

std::string Text(const Vector3& v) {
  return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
}

bool Active(const Model* m) { return m != nullptr && !(m->flags & kModelInactive); }

int32_t ActiveModels(int32_t pool) {
  const EffectPool& p = gEffectPools[pool];
  int32_t n = 0;
  for (int32_t i = 0; i < p.count; ++i) n += Active(p.models[i]);
  return n;
}

int32_t LiveRecords(int32_t pool) {
  const EffectPool& p = gEffectPools[pool];
  int32_t n = 0;
  for (int32_t i = 0; i < p.count; ++i) n += p.instances[i].kind != EffectKind::None;
  return n;
}

// Every value the effects feed to the state hash, in order.
std::vector<int64_t> EffectState() {
  std::vector<int64_t> values;
  FeedEffectState(
      [](void* v, const int64_t* x, int32_t n) {
        static_cast<std::vector<int64_t>*>(v)->insert(static_cast<std::vector<int64_t>*>(v)->end(),
                                                       x, x + n);
      },
      &values);
  return values;
}

// A model that can own effects: a store of the game's database, turned and shown.
Model* Owner(const char* name = "AGM65", Angles3 angles = {0, 0, 16384}) {
  Model* m = CloneModel(FindModel(name));
  if (m == nullptr) return nullptr;
  SetModelOrientation(m, &angles);
  SetModelPosition(m, Vector3{kGround.x, kGround.y + 20000, kGround.z});
  RefileModelInScene(m);
  return m;
}

class Effects : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(world_.ok()); }
  SimHarness world_{{}};
};

// ---- Pools -----------------------------------------------------------------------------------

TEST_F(Effects, EveryPoolHoldsItsModelsAndRecords) {
  const struct {
    int32_t pool, count;
    bool models, records;
  } kPools[] = {{kSplashPool, 8, true, true},        {kFireSmokePool, 8, true, true},
                {kGroundExplosionPool, 8, true, true}, {kMissileTrailPool, 128, true, true},
                {kBurningPool, 32, true, true},      {kFuelFirePool, 8, true, true},
                {kWakePool, 8, true, true},          {kStrikePool, 32, true, true},
                {kModelSlotPool, 4, true, true},     {kTracerPool, 32, false, true},
                {kFlarePool, 32, true, true},        {kAttachedStatePool, 99, false, true},
                {kRubblePool, 16, true, false},      {kWreckPool, 16, true, false},
                {kCraterPool, 32, true, false},      {kFlamePool, 32, true, true}};
  for (const auto& c : kPools) {
    SCOPED_TRACE(c.pool);
    const EffectPool& p = gEffectPools[c.pool];
    EXPECT_EQ(p.count, c.count);
    EXPECT_EQ(p.models != nullptr, c.models);
    EXPECT_EQ(p.instances != nullptr, c.records);
    EXPECT_EQ(p.next, 0);
    // The named pools found a distinct model for every entry, hidden until started.
    if (c.models && p.prefix != nullptr) {
      for (int32_t i = 0; i < p.count; ++i) {
        ASSERT_NE(p.models[i], nullptr) << i;
        EXPECT_FALSE(Active(p.models[i])) << i;
        if (i > 0) {
          EXPECT_NE(p.models[i], p.models[i - 1]);
        }
        EXPECT_EQ(std::string(p.models[i]->name, 7), p.prefix);
      }
    }
  }
}

// The (n + 1)-th start of a full pool takes the oldest entry and starts it anew.
TEST(EffectPools, AFullPoolReusesItsOldestEntry) {
  using Start = std::function<void()>;
  const struct {
    const char* what;
    int32_t pool;
    Start start;
  } kStarters[] = {
      {"splash", kSplashPool, [] { StartSplash(kGround, 24000); }},
      {"ground explosion", kGroundExplosionPool, [] { StartGroundExplosion(kGround, 24000); }},
      {"strike", kStrikePool, [] { StartImpactSplash(kGround, 1); }},
      {"flare", kFlarePool, [] { StartFlare(Vector3{kGround.x, kGround.y + 50000, kGround.z}, {}); }},
      {"crater", kCraterPool, [] { PlaceCrater(kGround, 6000); }},
  };
  for (const auto& s : kStarters) {
    SCOPED_TRACE(s.what);
    const EffectPool& p = gEffectPools[s.pool];
    const int32_t count = p.count;
    for (int32_t starts : {1, count - 1, count, count + 1, 2 * count + 3}) {
      SCOPED_TRACE(starts);
      SimHarness world{{}};
      ASSERT_TRUE(world.ok());
      for (int32_t i = 0; i < starts; ++i) {
        gSimStep = uint32_t(1000 + i);
        s.start();
      }
      EXPECT_EQ(ActiveModels(s.pool), std::min<int32_t>(starts, p.count));
      EXPECT_EQ(gEffectPools[s.pool].next, starts % p.count);
      if (p.instances != nullptr && starts > p.count) {
        // The entry handed out last was started at the last start.
        const int32_t last = (starts - 1) % p.count;
        EXPECT_EQ(p.instances[last].startStep, uint32_t(1000 + starts - 1));
      }
    }
  }
}

TEST_F(Effects, AStarterWithoutItsPoolDoesNothing) {
  FreeEffectPools();
  StartSplash(kGround, 24000);
  StartGroundExplosion(kGround, 24000);
  PlaceCrater(kGround, 6000);
  StartFlare(kGround, Vector3{});
  EXPECT_EQ(AcquireEffect(kSplashPool, EffectKind::Splash), nullptr);
  EXPECT_EQ(StopEffectOfOwner(kBurningPool, Owner()), nullptr);
}

// ---- Lives -----------------------------------------------------------------------------------

// Each effect is alive for its last step and gone one step later.
TEST(EffectLives, EachEffectLivesItsSteps) {
  using Start = std::function<Model*()>;
  auto newest = [](int32_t pool) {
    const EffectPool& p = gEffectPools[pool];
    return p.models[(p.next + p.count - 1) % p.count];
  };
  const struct {
    const char* what;
    int32_t lastAlive;
    Start start;
  } kLives[] = {
      {"splash", 599, [&] { StartSplash(kGround, 24000); return newest(kSplashPool); }},
      {"ground explosion", 200,
       [&] { StartGroundExplosion(kGround, 24000); return newest(kGroundExplosionPool); }},
      {"muzzle flame", 4,
       [&] { StartMuzzleFlame(kGround, Vector3{0, 0, 300}); return newest(kFlamePool); }},
      {"fuel fire", 199, [&] { StartFuelFire(Owner(), 4000); return newest(kFuelFirePool); }},
      // The column's top falls below its foot at u = t + 20 = 84 (water) and 42 (dust).
      {"water column", 63, [&] { StartImpactSplash(kGround, 2); return newest(kStrikePool); }},
      {"dust column", 21, [&] { StartImpactSplash(kGround, 5); return newest(kStrikePool); }},
      {"sparks", 0, [&] { StartImpactSplash(kGround, 20); return newest(kStrikePool); }},
      {"flare", 60,
       [&] { StartFlare(Vector3{kGround.x, kGround.y + 90000, kGround.z}, {}); return newest(kFlarePool); }},
      // Five steps behind the owner, then 120 (missile), 80 (burning) or 120 (vapour) left behind.
      {"missile trail", 125,
       [&] {
         Model* o = Owner();
         StartMissileTrail(o, 0, 2);
         StartMissileTrail(o, 0, 0);
         return newest(kMissileTrailPool);
       }},
      {"burning trail", 85,
       [&] {
         Model* o = Owner();
         SetModelBurning(o, 500, 1);
         SetModelBurning(o, 0, 0);
         return newest(kBurningPool);
       }},
      {"fuel vapour", 125, [&] { StartFuelVapour(Owner()); return newest(kMissileTrailPool); }},
  };
  for (const auto& c : kLives) {
    SCOPED_TRACE(c.what);
    SimHarness world{{}};
    ASSERT_TRUE(world.ok());
    Model* m = c.start();
    ASSERT_NE(m, nullptr);
    const uint32_t start = gSimStep;
    EXPECT_TRUE(Active(m));
    while (gSimStep < start + uint32_t(c.lastAlive)) world.Step();
    EXPECT_TRUE(Active(m)) << "gone before age " << c.lastAlive;
    world.Step();
    EXPECT_FALSE(Active(m)) << "still there at age " << c.lastAlive + 1;
    EXPECT_EQ(EffectOfModel(m), nullptr);
    EXPECT_EQ(m->drawCallback, nullptr);
  }
}

// A fire burns 100 minutes; the blast's fireball climbs for two minutes and its cloud lasts five.
TEST_F(Effects, LongEffectsEndOnTime) {
  StartFireSmoke(kGround, 12000);
  Model* fire = gEffectPools[kFireSmokePool].models[0];
  const uint32_t start = gSimStep;
  gSimStep = start + 120000;
  AdvanceEffects();
  EXPECT_TRUE(Active(fire));
  gSimStep = start + 120001;
  AdvanceEffects();
  EXPECT_FALSE(Active(fire));

  Model* cloud = FindNthModelWithPrefix("NUCOBJ", 0);
  ASSERT_NE(cloud, nullptr);
  Model* fireball = cloud->firstSubModel;
  ASSERT_NE(fireball, nullptr);
  gSimStep = 10;
  StartNuclearExplosion(1, kGround);
  EXPECT_TRUE(Active(cloud));
  EXPECT_TRUE(Active(fireball));
  EXPECT_EQ(ActiveModels(kGroundExplosionPool), 1) << "the ground explosion under it";
  EXPECT_EQ(ActiveModels(kSplashPool), 0);
  const struct {
    uint32_t age;
    bool cloud, fireball;
    int32_t rise;  // fireball above the cloud's foot
  } kAges[] = {{100, true, true, 60000},   {200, true, true, 120000}, {400, true, true, 180000},
               {2400, true, true, 240000}, {2401, true, false, -1},   {6000, true, false, -1},
               {6001, false, false, -1}};
  for (const auto& a : kAges) {
    SCOPED_TRACE(a.age);
    gSimStep = 10 + a.age;
    AdvanceEffects();
    EXPECT_EQ(Active(cloud), a.cloud);
    EXPECT_EQ(Active(fireball), a.fireball);
    if (a.rise >= 0) {
      EXPECT_EQ(fireball->position.y - cloud->position.y, a.rise);
    }
  }
  // On water the blast throws up a splash instead.
  StartNuclearExplosion(kSurfaceWater, kGround);
  EXPECT_EQ(ActiveModels(kSplashPool), 1);
}

TEST(EffectsWithoutNuclearObjects, TheBlastShowsOnlyItsGroundExplosion) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
  for (const EffectPool& p : gEffectPools) {
    if (p.softwareDatabase != nullptr) {
      members.emplace_back(p.softwareDatabase, fixtures::GameArchiveMember(p.softwareDatabase));
    }
  }
  fixtures::LoadedArchive archive(members);
  ASSERT_TRUE(archive.ok());
  gRenderMode = 0;
  ASSERT_EQ(LoadEffectPools(), 1) << "the nuclear objects are not needed";
  StartNuclearExplosion(1, kGround);
  EXPECT_EQ(ActiveModels(kGroundExplosionPool), 1);
  FreeEffectPools();
}

// Every pool's database is required; the render mode picks the hardware forms of three.
TEST(EffectDatabases, TheRenderModeNamesThemAndEveryPoolNeedsOne) {
  const std::vector<std::string> software = {"SPLADB", "FIREDB", "GRNDDB", "MISLDB", "BURNDB",
                                             "FUELDB", "WAKEDB", "STRKDB", "FLARDB", "BLDGDB",
                                             "TANKDB", "CRTRDB", "FLAMDB", "NUCDB"};
  const std::vector<std::string> hardware = {"SPLADB.3D", "FIREDB", "GRNDDB", "MISLDB", "BURNDB",
                                             "FUELDB", "WAKEDB", "STRKDB", "FLARDB", "BLDGDB",
                                             "TANKDB", "CRTRDB.3D", "FLAMDB", "NUCDB.3D"};
  const struct {
    uint32_t mode;
    const std::vector<std::string>* expected;
    const char* missing;
    int32_t result;
  } kCases[] = {{0, &software, nullptr, 1}, {2, &hardware, nullptr, 1}, {1, &hardware, nullptr, 1},
                {0, &software, "GRNDDB", 0}, {2, &hardware, "CRTRDB.3D", 0},
                {0, &software, "CRTRDB.3D", 1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + (c.missing ? c.missing : ""));
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    for (const std::vector<std::string>* list : {&software, &hardware}) {
      for (const std::string& name : *list) {
        bool have = false;
        for (const auto& m : members) have = have || m.first == name;
        if (!have && (c.missing == nullptr || name != c.missing)) {
          members.emplace_back(name, fixtures::GameArchiveMember(name));
        }
      }
    }
    // Terrain, so that the collision grid exists.
    fixtures::LoadedTerrain terrain(fixtures::BuildTerrain([](int32_t, int32_t) -> uint8_t { return 20; },
                                                           [](int32_t, int32_t) -> uint8_t { return 20; }));
    ASSERT_TRUE(terrain.ok());
    fixtures::LoadedArchive archive(members);
    ASSERT_TRUE(archive.ok());
    gRenderMode = c.mode;
    EXPECT_EQ(LoadEffectPools(), c.result);
    if (c.result == 1) {
      std::vector<std::string> loaded;
      for (ObjectDatabase* db = gObjectDatabases; db != nullptr; db = db->next) {
        loaded.insert(loaded.begin(), std::string(db->name, strnlen(db->name, kDatabaseNameLength)));
      }
      EXPECT_EQ(loaded, *c.expected);
      // The hardware modes show models the file stores hidden: the pools hide them again, and
      // none of them may stand in the collision grid.
      for (const EffectPool& p : gEffectPools) {
        for (int32_t i = 0; p.models != nullptr && i < p.count; ++i) {
          if (p.models[i] == nullptr) continue;
          EXPECT_FALSE(Active(p.models[i]));
          EXPECT_FALSE(p.models[i]->flags & kModelInCollisionList);
        }
      }
    }
    FreeEffectPools();
    gRenderMode = 0;
  }
}

// ---- Owners ----------------------------------------------------------------------------------

// A missile's trail: every five steps the segment behind it stays where it is and a new one
// starts at the missile, so the segments join end to start; the exhaust flame rides behind it.
TEST_F(Effects, ATrailIsHandedOnEveryFiveStepsAndStopsWithItsOwner) {
  Model* missile = Owner();
  ASSERT_NE(missile, nullptr);
  StartMissileTrail(missile, 0, 1);
  EXPECT_EQ(LiveRecords(kMissileTrailPool), 1);
  Model* flame = gEffectPools[kFlamePool].models[0];
  EXPECT_TRUE(Active(flame));
  for (int i = 0; i < 22; ++i) {
    MoveModel(missile, Vector3{1500, 100, 0});
    world_.Step();
  }
  // The flame sits the missile's radius behind it (it flies east).
  EXPECT_NEAR(flame->position.x, missile->position.x - missile->radius, 2);
  EXPECT_NEAR(flame->position.z, missile->position.z, 2);
  const EffectPool& trails = gEffectPools[kMissileTrailPool];
  ASSERT_EQ(LiveRecords(kMissileTrailPool), 5);
  for (int32_t i = 0; i + 1 < 5; ++i) {
    const EffectInstance& older = trails.instances[i];
    const Model* newer = trails.models[i + 1];
    EXPECT_EQ(older.owner, nullptr) << i;
    EXPECT_EQ(Text(Vector3{older.parameters[3], older.parameters[4], older.parameters[5]}),
              Text(newer->position))
        << "segment " << i << " does not end where the next begins";
  }
  EXPECT_EQ(trails.instances[4].owner, missile);

  StartMissileTrail(missile, 0, 0);
  EXPECT_FALSE(Active(flame));
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(trails.instances[i].owner, nullptr);
  world_.Step(126);
  EXPECT_EQ(LiveRecords(kMissileTrailPool), 0);
  EXPECT_EQ(ActiveModels(kMissileTrailPool), 0);
}

// What a trail segment draws: a flat band and an upright one crossed along its length, from
// where it was left behind to its front, 480 wide at the missile and (3t + 45) x 4 each side at
// its back; a segment left behind widens at its front as the next one does at its back, so the
// trail runs on without a step. Each band fades with age on the 3D cards.
TEST_F(Effects, ATrailSegmentIsACrossedBandWideningWithAge) {
  Model* missile = Owner();  // flying east
  ASSERT_NE(missile, nullptr);
  StartMissileTrail(missile, 0, 2);
  for (int i = 0; i < 12; ++i) {
    MoveModel(missile, Vector3{1500, 0, 0});
    world_.Step();
  }
  View3D* view = CreateView3D(320, 2);
  ASSERT_NE(view, nullptr);
  const EffectPool& trails = gEffectPools[kMissileTrailPool];
  ASSERT_EQ(LiveRecords(kMissileTrailPool), 3);
  struct Band {
    int32_t back, front;  // half widths
    Vector3 end;          // the front end, from the segment's start
    uint32_t alpha;
  };
  std::vector<Band> bands;
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Model* m = trails.models[i];
    const EffectInstance& e = trails.instances[i];
    const int32_t t = int32_t(gSimStep - e.startStep);
    gRenderMode = 2;
    m->drawCallback->function(m, view);
    gRenderMode = 0;
    const ModelVertex* p = m->vertexSet->vertices;
    // Flat band: the corners lie level, across the flight (north and south); upright: above and
    // below the line.
    EXPECT_EQ(p[0].y, 0);
    EXPECT_EQ(p[1].y, 0);
    EXPECT_EQ(p[0].x, 0);
    EXPECT_EQ(p[1].z, -p[0].z);
    EXPECT_EQ(p[5].y, -p[4].y);
    const int32_t back = std::abs(p[1].z);
    EXPECT_EQ(p[5].y, back);
    EXPECT_EQ(back, (3 * t + 45) * 4) << "the back end's half width at age " << t;
    const Vector3 end{e.parameters[3] - m->position.x, e.parameters[4] - m->position.y,
                      e.parameters[5] - m->position.z};
    EXPECT_EQ(Text(Vector3{(p[2].x + p[3].x) / 2, p[2].y, (p[2].z + p[3].z) / 2}), Text(end));
    EXPECT_EQ(Text(Vector3{p[6].x, (p[6].y + p[7].y) / 2, p[6].z}), Text(end));
    const int32_t front = std::abs(p[2].z - p[3].z) / 2;
    EXPECT_EQ(p[6].y - end.y, front) << "both bands equally wide at the front";
    const ModelPolygon* face = m->root;
    ASSERT_NE(face, nullptr);
    bands.push_back({back, front, end, face->colour1 >> 24});
  }
  // The newest segment follows the missile: its front is at the missile, 480 wide.
  EXPECT_EQ(trails.instances[2].owner, missile);
  EXPECT_EQ(bands[2].front, 240);
  EXPECT_EQ(Text(bands[2].end), Text(Vector3{missile->position.x - trails.models[2]->position.x, 0,
                                             missile->position.z - trails.models[2]->position.z}));
  // Left behind, each segment's front is as wide as the next one's back, where that one starts.
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(bands[size_t(i)].front, bands[size_t(i) + 1].back) << i;
    EXPECT_GT(bands[size_t(i)].back, bands[size_t(i)].front);
    EXPECT_LT(bands[size_t(i)].alpha, bands[size_t(i) + 1].alpha) << "the older band is fainter";
  }
  FreeBlock(view);
}

TEST_F(Effects, StoppingAnOwnerWithoutAnEffectChangesNothing) {
  Model* a = Owner();
  Model* b = Owner("AGM88");
  SetModelBurning(a, 500, 1);
  const std::vector<int64_t> before = EffectState();
  EXPECT_EQ(StopEffectOfOwner(kBurningPool, b), nullptr);
  EXPECT_EQ(StopEffectOfOwner(kBurningPool, nullptr), nullptr);
  EXPECT_EQ(StopEffectOfOwner(kMissileTrailPool, a), nullptr);
  StartMissileTrail(b, 0, 0);
  EXPECT_EQ(EffectState(), before);
  EXPECT_NE(StopEffectOfOwner(kBurningPool, a), nullptr);
  EXPECT_NE(EffectState(), before);
}

// ---- Debris ----------------------------------------------------------------------------------

TEST_F(Effects, CratersFromTheSmallestSizeLieFlatInTheCollisionGrid) {
  PlaceCrater(kGround, 119);
  EXPECT_EQ(ActiveModels(kCraterPool), 0);
  EXPECT_EQ(gEffectPools[kCraterPool].next, 0);
  const Vector3 at{kGround.x + 5000, kGround.y + 3000, kGround.z};
  PlaceCrater(at, 6000);
  Model* crater = gEffectPools[kCraterPool].models[0];
  ASSERT_TRUE(Active(crater));
  EXPECT_EQ(crater->modelClass, 6);
  EXPECT_EQ(crater->radius, 7500);
  EXPECT_EQ(crater->position.x, at.x);
  EXPECT_EQ(crater->position.z, at.z);
  EXPECT_EQ(crater->position.y, kHarnessGround) << "on the ground, not at the blast";
  EXPECT_TRUE(crater->flags & kModelInCollisionList);
  const VertexSet* v = crater->vertexSet;
  int32_t reach = 0;
  for (int32_t i = 0; i < v->count; ++i) {
    EXPECT_EQ(v->vertices[i].y, 0) << i;
    reach = std::max(reach, v->vertices[i].x);
  }
  // The unit shape's earth reaches 0.55 of the unit size, give or take an eighth.
  EXPECT_GE(reach, 6000 * 55 / 100 * 7 / 8);
  EXPECT_LE(reach, 6000 * 55 / 100 * 9 / 8);
  // It is no surface: the ground under it is still the terrain.
  ResetHeightQuery();
  GetGroundHeightWithObjects(Vector3{at.x, kGround.y + 100, at.z}, nullptr);
  EXPECT_EQ(gHeightQueryModel, nullptr);
}

TEST_F(Effects, RubbleTakesTheDestroyedModelsPlaceAndSize) {
  Model* building = FindModel("AGM88");
  ASSERT_NE(building, nullptr);
  SetModelPosition(building, Vector3{kGround.x, kGround.y, kGround.z + 9000});
  RefileModelInScene(building);
  AddModelToCollisionGrid(0, building);
  int32_t largest[3] = {1, 1, 1};
  for (int32_t i = 0; i < building->vertexSet->count; ++i) {
    largest[0] = std::max(largest[0], building->vertexSet->vertices[i].x);
    largest[1] = std::max(largest[1], building->vertexSet->vertices[i].y);
    largest[2] = std::max(largest[2], building->vertexSet->vertices[i].z);
  }
  for (const int32_t pool : {kRubblePool, kWreckPool}) {
    SCOPED_TRACE(pool);
    building->flags &= uint16_t(~kModelInactive);
    if (!(building->flags & kModelInCollisionList)) AddModelToCollisionGrid(0, building);
    if (pool == kRubblePool) ReplaceWithRubble(building); else ReplaceWithWreck(building);
    EXPECT_FALSE(Active(building));
    EXPECT_FALSE(building->flags & kModelInCollisionList);
    Model* debris = gEffectPools[pool].models[0];
    ASSERT_TRUE(Active(debris));
    EXPECT_EQ(Text(debris->position), Text(building->position));
    EXPECT_EQ(debris->radius, building->radius);
    // The unit shape (8192 across each half axis) is stretched to the building's extents.
    int32_t reach[3] = {0, 0, 0};
    for (int32_t i = 0; i < debris->vertexSet->count; ++i) {
      reach[0] = std::max(reach[0], debris->vertexSet->vertices[i].x);
      reach[1] = std::max(reach[1], debris->vertexSet->vertices[i].y);
      reach[2] = std::max(reach[2], debris->vertexSet->vertices[i].z);
    }
    EXPECT_LE(reach[0], largest[0]);
    EXPECT_GE(reach[0], largest[0] * 9 / 10);
    EXPECT_LE(reach[2], largest[2]);
    EXPECT_GE(reach[2], largest[2] * 9 / 10);
    EXPECT_LE(reach[1], largest[1]);
  }
}

// A flare falls and slows until it lies on the ground, and goes out after 60 steps.
TEST_F(Effects, AFlareFallsToTheGroundAndStays) {
  StartFlare(Vector3{kGround.x, kGround.y + 3000, kGround.z}, Vector3{640, 0, 0});
  Model* flare = gEffectPools[kFlarePool].models[0];
  int32_t lastX = flare->position.x;
  int32_t fallen = 0;
  for (int32_t age = 1; age <= 60; ++age) {
    world_.Step();
    EXPECT_LE(flare->position.y, kGround.y + 3000);
    EXPECT_GE(flare->position.x, lastX);
    if (flare->position.y <= kGround.y && fallen == 0) fallen = age;
    lastX = flare->position.x;
  }
  ASSERT_GT(fallen, 0) << "never came down";
  EXPECT_LT(fallen, 40);
  // Once down it does not move.
  EXPECT_GE(flare->position.y, kGround.y - 600);
  EXPECT_TRUE(Active(flare));
  world_.Step();
  EXPECT_FALSE(Active(flare));
}

// ---- Attached states -------------------------------------------------------------------------

TEST(NightLights, FromQuarterPastSixInTheEveningToQuarterToSixInTheMorning) {
  const struct {
    int32_t hour, minute;
    bool night;
  } kTimes[] = {{18, 14, false}, {18, 15, true}, {5, 45, true}, {5, 46, false},
                {12, 0, false},  {0, 0, true},   {23, 59, true}};
  for (const auto& t : kTimes) {
    EXPECT_EQ(IsNightForLights(uint32_t(t.hour * 60 + t.minute)), t.night) << t.hour << ":" << t.minute;
  }
}

TEST_F(Effects, AnOwnerHasOneAttachedStateAndAFullPoolRefusesMore) {
  std::vector<Model*> owners;
  for (int32_t i = 0; i < 100; ++i) owners.push_back(CloneModel(FindModel("AGM65")));
  AttachLightPoints(owners[0], 2);
  AttachLightPoints(owners[0], 3);
  EXPECT_EQ(LiveRecords(kAttachedStatePool), 1);
  EXPECT_EQ(EffectOfModel(owners[0])->kind, EffectKind::LightPoints);
  EXPECT_EQ(EffectOfModel(owners[0])->parameters[4], 3);
  AttachLightPoints(owners[0], 7);
  EXPECT_EQ(LiveRecords(kAttachedStatePool), 0);
  EXPECT_EQ(owners[0]->drawCallback, nullptr);
  for (int32_t i = 0; i < 99; ++i) AttachLightPoints(owners[size_t(i)], 1);
  EXPECT_EQ(LiveRecords(kAttachedStatePool), 99);
  AttachLightPoints(owners[99], 1);
  EXPECT_EQ(owners[99]->drawCallback, nullptr);
  EXPECT_EQ(LiveRecords(kAttachedStatePool), 99);
  FreeEffectPools();
  for (Model* m : owners) EXPECT_EQ(m->drawCallback, nullptr) << "left pointing at a freed record";
}

// A rotating part turns 8 degrees a step from its shape; a bird's wing tips beat 32 steps round,
// each pair a little behind the one inside it.
TEST_F(Effects, RotatingPartsAndWingsMoveWithTheStep) {
  ModelVertex shape[12];
  for (int32_t i = 0; i < 12; ++i) shape[i] = ModelVertex{1000 + 100 * i, 50 * i, 300 - 80 * i};
  uint16_t references[4] = {2 * 12, 3 * 12, 4 * 12, 5 * 12};
  ModelPolygon turning{};
  turning.group = 100;
  turning.vertexCount = 4;
  turning.references = references;
  VertexSet set{};
  set.count = 12;
  set.fileCount = 12;
  set.vertices = shape;
  set.fileVertices = shape;
  set.room = 12;
  Model part{};
  part.root = &turning;
  part.vertexSet = &set;
  part.radius = 3000;

  gSimStep = 100;
  SetRotatingPart(&part, 1, 1);
  ASSERT_NE(EffectOfModel(&part), nullptr);
  ASSERT_NE(set.vertices, set.fileVertices);
  for (uint32_t step : {101u, 102u, 145u}) {
    SCOPED_TRACE(step);
    gSimStep = step;
    AdvanceEffects();
    const double turn = double(uint16_t(step * 1456)) / 65536.0 * 2 * M_PI;
    for (int32_t i = 0; i < 12; ++i) {
      const ModelVertex& s = shape[i];
      const ModelVertex& now = set.vertices[i];
      if (i < 2 || i > 5) {
        EXPECT_EQ(now.x, s.x) << "vertex " << i << " is not part of the group";
        continue;
      }
      const double was = std::atan2(s.x, s.z), is = std::atan2(now.x, now.z);
      EXPECT_NEAR(std::remainder(is - was - turn, 2 * M_PI), 0.0, 0.002) << i;
      EXPECT_NEAR(std::hypot(now.x, now.z), std::hypot(s.x, s.z), 2.0) << i;
      EXPECT_EQ(now.y, s.y);
    }
  }
  SetRotatingPart(&part, 1, 0);
  EXPECT_EQ(EffectOfModel(&part), nullptr);

  ModelOrientation orientation{};
  part.orientation = &orientation;
  SetBirdWings(&part, 1);
  const struct {
    uint32_t step;
    int32_t inner, middle, tip;  // height offsets of vertices 1 and 3, 5 and 7, 9 and 11
  } kBeats[] = {{0, 320, 200, -40}, {4, 0, -120, -280}, {8, -320, -200, 40}, {12, 0, 120, 280},
                {16, 320, 200, -40}};
  for (const auto& b : kBeats) {
    SCOPED_TRACE(b.step);
    gSimStep = b.step;
    AdvanceEffects();
    const int32_t expected[12] = {0, b.inner, 0, b.inner, 0, b.middle, 0, b.middle, 0, b.tip, 0, b.tip};
    for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(set.vertices[i].y - shape[i].y, expected[i]) << i;
  }
  SetBirdWings(&part, 0);
  EXPECT_EQ(part.drawCallback, nullptr);
  ReleasePrivateVertices(&part);
}

// ---- Drawing ---------------------------------------------------------------------------------

// Every kind drawn, in both render families, leaves every value of the state hash as it was.
TEST_F(Effects, DrawingEveryEffectLeavesTheSimulationAsItWas) {
  Model* missile = Owner();
  Model* wreck = Owner("AGM88");
  StartSplash(kGround, 24000);
  StartFireSmoke(kGround, 12000);
  StartGroundExplosion(kGround, 24000);
  StartMuzzleFlame(kGround, Vector3{0, 100, 300});
  StartMissileTrail(missile, 0, 1);
  SetModelBurning(wreck, 800, 1);
  StartFuelFire(wreck, 4000);
  StartFuelVapour(missile);
  for (int32_t kind : {2, 5, 30}) StartImpactSplash(kGround, kind);
  StartNuclearExplosion(1, Vector3{kGround.x + 200000, kGround.y, kGround.z});
  StartFlare(Vector3{kGround.x, kGround.y + 9000, kGround.z}, Vector3{100, 0, 0});
  AttachLightPoints(CloneModel(FindModel("AGM65")), 2);
  SetTracerEffect(CloneModel(FindModel("M61A")), 1);
  world_.Step(3);

  View3D* view = CreateView3D(320, 2);
  ASSERT_NE(view, nullptr);
  SetViewPosition(view, Vector3{kGround.x, kGround.y + 30000, kGround.z - 150000});
  SetViewAngles(view, Angles3{0, uint16_t(65536 - 1500), 0});
  ResetTimeOfDay(0, 0, 0);  // night: the lights draw
  const uint64_t before = HashSimulationState();
  for (uint32_t mode : {0u, 2u}) {
    gRenderMode = mode;
    for (int32_t frame = 0; frame < 3; ++frame) {
      for (const EffectPool& p : gEffectPools) {
        for (int32_t i = 0; i < p.count; ++i) {
          Model* m = p.models != nullptr ? p.models[i] : p.instances[i].owner;
          if (m == nullptr) continue;
          if (mode == 0) DrawModelSoftware(150000, view, m); else DrawModelHardware(150000, view, m);
        }
      }
      Model* cloud = FindNthModelWithPrefix("NUCOBJ", 0);
      if (mode == 0) DrawModelSoftware(250000, view, cloud); else DrawModelHardware(250000, view, cloud);
    }
  }
  gRenderMode = 0;
  EXPECT_EQ(HashSimulationState(), before);
  FreeBlock(view);
}

}  // namespace
