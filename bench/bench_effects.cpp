// The effects of a heavy strike, all pools busy at once: five missiles trailing smoke with their
// exhaust flames, two burning wrecks trailing smoke with flames rising off them, fires, a ground
// explosion and a splash every eight steps, a strike every step, a flare every other step.
// BM_EffectStep times one simulation step of an otherwise empty world with them (the effects'
// share of a step) against the same step with no effect alive; BM_EffectDraw the software
// renderer's pass over every live effect model (the callbacks' particles and the polygon lists,
// not the rasteriser). Needs the game folder's archive (VESKA_GAME_DIR, else ./game).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/model_renderer.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/scene_grid.h"
#include "graphics/terrain_map.h"
#include "graphics/terrain_query.h"
#include "graphics/view3d.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/fixed_math.h"
#include "sim/attached_effects.h"
#include "sim/effects.h"
#include "sim/unit_table.h"

namespace {

constexpr double kStepsPerSecond = 20.0;

std::string GameArchive() {
  const char* folder = std::getenv("VESKA_GAME_DIR");
  return std::string(folder != nullptr ? folder : "game") + "/VeskaDemo.Dat";
}

// The world of the strike: the game's archive, trigonometric tables, theatre 0's terrain and the
// effect pools; owners cloned from the stores.
struct StrikeWorld {
  bool ok = false;
  std::vector<Model*> missiles, wrecks;
  Vector3 ground{};
  StrikeWorld() {
    if (!OpenArchive(GameArchive().c_str()) || !LoadTrigTables(1)) return;
    if (!LoadTerrainMap(0) || !LoadEffectPools() || !LoadObjectDatabase("STORES")) return;
    ground = Vector3{5241600, 0, 40896000};
    ground.y = GetTerrainHeightUnderPoint(ground);
    const Angles3 east{0, 0, 16384};
    for (int32_t i = 0; i < 7; ++i) {
      Model* m = CloneModel(FindModel(i < 5 ? "AGM65" : "MK84LD"));
      if (m == nullptr) return;
      SetModelOrientation(m, &east);
      SetModelPosition(m, Vector3{ground.x - 200000, ground.y + 20000 + 3000 * i, ground.z + 9000 * i});
      RefileModelInScene(m);
      (i < 5 ? missiles : wrecks).push_back(m);
    }
    ok = true;
  }
  ~StrikeWorld() {
    FreeEffectPools();
    UnloadAllObjectData();
    FreeTrigTables();
    CloseArchive();
  }
  void Start() {
    for (Model* m : missiles) StartMissileTrail(m, 0, 1);
    for (Model* m : wrecks) {
      SetModelBurning(m, m->radius, 1);
      StartFuelFire(m, 4 * m->radius);
    }
  }
  // One step of the strike.
  void Step() {
    const uint32_t s = gSimStep;
    for (Model* m : missiles) MoveModel(m, Vector3{2000, 0, 0});
    for (Model* m : wrecks) MoveModel(m, Vector3{600, -40, 0});
    if (s % 8 == 0) {
      const Vector3 at{ground.x + int32_t(s % 64) * 4000, ground.y, ground.z};
      StartGroundExplosion(at, 24000);
      StartFireSmoke(at, 12000);
      StartSplash(Vector3{at.x, 0, at.z + 80000}, 24000);
      PlaceCrater(at, 6000);
    }
    StartImpactSplash(Vector3{ground.x + int32_t(s % 32) * 500, ground.y, ground.z - 5000},
                      int32_t(s % 3) == 0 ? 2 : 5);
    if (s % 2 == 0) StartFlare(Vector3{ground.x, ground.y + 30000, ground.z}, Vector3{300, 0, 0});
    for (Model* m : wrecks) {
      if (s % 200 == 0) StartFuelFire(m, 4 * m->radius);
    }
    StepSimulation();
  }
};

void BM_EffectStep(benchmark::State& state) {
  const bool busy = state.range(0) != 0;
  StrikeWorld world;
  if (!world.ok) {
    state.SkipWithError("no game archive (set VESKA_GAME_DIR)");
    return;
  }
  gSimStep = 0;
  if (busy) {
    world.Start();
    for (int32_t i = 0; i < 400; ++i) world.Step();  // every pool filled
  }
  for (auto _ : state) {
    if (busy) {
      world.Step();
    } else {
      StepSimulation();
    }
  }
  // Simulated seconds per second of one core.
  state.counters["x_realtime"] =
      benchmark::Counter(double(state.iterations()) / kStepsPerSecond, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EffectStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_EffectDraw(benchmark::State& state) {
  StrikeWorld world;
  if (!world.ok) {
    state.SkipWithError("no game archive (set VESKA_GAME_DIR)");
    return;
  }
  gSimStep = 0;
  world.Start();
  for (int32_t i = 0; i < 400; ++i) world.Step();
  View3D* view = CreateView3D(1024, 2);
  SetViewPosition(view, Vector3{world.ground.x, world.ground.y + 30000, world.ground.z - 250000});
  SetViewAngles(view, Angles3{0, uint16_t(65536 - 1200), 0});
  std::vector<Model*> live;
  for (const EffectPool& p : gEffectPools) {
    for (int32_t i = 0; p.models != nullptr && i < p.count; ++i) {
      if (p.models[i] != nullptr && !(p.models[i]->flags & kModelInactive)) live.push_back(p.models[i]);
    }
  }
  int64_t drawn = 0;
  for (auto _ : state) {
    for (Model* m : live) drawn += DrawModelSoftware(250000, view, m);
  }
  state.counters["models"] = double(live.size());
  state.counters["drawn"] = double(drawn) / double(std::max<int64_t>(1, state.iterations()));
  FreeBlock(view);
}
BENCHMARK(BM_EffectDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
