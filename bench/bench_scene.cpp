// One whole software frame over the generated theatre at 1024 x 768: the world scene's update
// (sky colours, cameras, light, clouds, clutter and the scene grid's re-filing), the drawing of
// the sky, sun, earth, terrain (at a middle and at the largest detail radius) and the theatre's
// models into the Viewport, and the flush that writes the changed pixels. Frames per second on
// one core, the time and share of each pass as counters, and the theatre models drawn per frame.
// Needs the game folder's archive (VESKA_GAME_DIR, else ./game).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/archive_fixture.h"
#include "graphics/camera_rigs.h"
#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/scene_grid.h"
#include "graphics/surface8.h"
#include "graphics/terrain_map.h"
#include "graphics/terrain_query.h"
#include "graphics/view3d.h"
#include "graphics/viewport.h"
#include "graphics/world_scene.h"
#include "host/host.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/fixed_math.h"

namespace {

std::string GameArchive() {
  const char* folder = std::getenv("VESKA_GAME_DIR");
  const std::string dir = folder != nullptr ? folder : "game";
  const std::string path = dir + "/VeskaDemo.Dat";
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "";
  std::fclose(f);
  return path;
}

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

void BM_SoftwareFrame(benchmark::State& state) {
  const int16_t hours = int16_t(state.range(0));
  const int32_t radius = int32_t(state.range(1));
  const std::string archive = GameArchive();
  if (archive.empty()) {
    state.SkipWithError("no game archive (set VESKA_GAME_DIR)");
    return;
  }
  fixtures::LoadedTrigTables trig;
  if (!host::Init(host::Backend::Headless)) {
    state.SkipWithError("no headless host");
    return;
  }
  uint32_t w = 1024, h = 768;
  gRenderMode = 0;
  if (!OpenDirectDrawDisplay(w, h, 1) || !OpenArchive(archive.c_str()) || !InitFlightPalette() ||
      !LoadTerrainMap(0) || !LoadNumberedDatabase("TDB000", 0) || !LoadWorldScene(1024, 256, radius)) {
    state.SkipWithError("the theatre does not load");
    host::Shutdown();
    return;
  }
  gDisplayWidth = w;
  gDisplayHeight = h;
  SetVisibility(16, 18);
  SetSceneDetailMode(1, 2);
  SetNightLights(1);
  Viewport* viewport = CreateViewport(60000, int32_t(gFramePitch), 0, 0, int32_t(w), int32_t(h));
  SetViewportClearLines(viewport, int32_t(h));
  AttachViewportToCamera(0, viewport);
  View3D* view = gCameraSlots[0].view;
  // A low pass heading east towards the first object of the theatre (an airbase, the carrier).
  Vector3 position{128 << 21, 400000, 128 << 21};
  int32_t theatreModels = 0;
  for (ObjectDatabase* d = gObjectDatabases; d != nullptr; d = d->next) {
    if (std::strncmp(d->name, "TDB000", 6) != 0) continue;
    for (Model* m = d->firstModel; m != nullptr; m = m->next, ++theatreModels) {
      if (theatreModels == 0) {
        position = {m->position.x - 6 * kTerrainCellSize, m->position.y + 400000, m->position.z};
      }
    }
  }
  SetViewPosition(view, position);
  SetViewAngles(view, Angles3{0, uint16_t(65536 - 900), 16384});
  // The theatre's objects are shown by the units that own them: all of them here.
  for (ObjectDatabase* d = gObjectDatabases; d != nullptr; d = d->next) {
    if (std::strncmp(d->name, "TDB000", 6) != 0) continue;
    for (Model* m = d->firstModel; m != nullptr; m = m->next) RefileModelInScene(m);
  }
  // A few dozen more in view all along the path: copies of the theatre's buildings and towers
  // on an 8 x 6 field ahead (they stay ahead of the camera to the end of its run).
  std::vector<Model*> shapes;
  for (ObjectDatabase* d = gObjectDatabases; d != nullptr; d = d->next) {
    if (std::strncmp(d->name, "TDB000", 6) != 0) continue;
    for (Model* m = d->firstModel; m != nullptr; m = m->next) {
      if (std::strncmp(m->name, "BLDG", 4) == 0 || std::strncmp(m->name, "TOWR", 4) == 0) {
        shapes.push_back(m);
      }
    }
  }
  int32_t copies = 0;
  for (int32_t row = 0; row < 8 && !shapes.empty(); ++row) {
    for (int32_t column = 0; column < 6; ++column) {
      Model* copy = CloneModel(shapes[size_t(row * 6 + column) % shapes.size()]);
      if (copy == nullptr) continue;
      const int32_t x = position.x + 5000000 + row * 1000000;
      const int32_t z = position.z - 1500000 + column * 600000;
      copy->position = {x, GetTerrainHeightUnderPoint(Vector3{x, 0, z}), z};
      RefileModelInScene(copy);
      ++copies;
    }
  }
  ResetTimeOfDay(hours, 0, 0);
  ResetWorldScene();
  double update = 0, draw = 0, flush = 0, edges = 0, models = 0, drawn = 0;
  int64_t frames = 0;
  const uint64_t pixelsBefore = gViewportPixelsWritten;
  const Vector3 start = position;
  for (auto _ : state) {
    // About 400 knots at 20 frames a second, along the same 2.5 cells over and over (the jump
    // back rebuilds the grid once every 1,000 frames).
    position.x = start.x + int32_t(frames % 1000) * 4000;
    SetViewPosition(view, position);
    AdvanceClock();
    const auto t0 = std::chrono::steady_clock::now();
    UpdateWorldScene();
    const auto t1 = std::chrono::steady_clock::now();
    RenderSceneSoftware(0);
    const auto t2 = std::chrono::steady_clock::now();
    edges += double(viewport->pool->nextFree - viewport->pool->first);
    models += double(kSceneNodeCount - FreeSceneNodeCount());
    // The theatre's models the renderer drew this frame (outside the timed passes).
    for (ObjectDatabase* d = gObjectDatabases; d != nullptr; d = d->next) {
      if (std::strncmp(d->name, "TDB000", 6) != 0) continue;
      for (Model* m = d->firstModel; m != nullptr; m = m->next) {
        for (Model* level = m; level != nullptr; level = level->firstSubModel) {
          if (level->flags & kModelDrawnThisFrame) {
            drawn += level == m ? 1.0 : 0.0;
            level->flags &= uint16_t(~kModelDrawnThisFrame);
          }
        }
      }
    }
    FlushViewport(viewport);
    const auto t3 = std::chrono::steady_clock::now();
    update += Ms(t1 - t0);
    draw += Ms(t2 - t1);
    flush += Ms(t3 - t2);
    ++frames;
  }
  if (frames > 0) {
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["update_ms"] = update / double(frames);
    state.counters["draw_ms"] = draw / double(frames);
    state.counters["flush_ms"] = flush / double(frames);
    state.counters["edges"] = edges / double(frames);
    state.counters["pixels"] = double(gViewportPixelsWritten - pixelsBefore) / double(frames);
    state.counters["theatre_models"] = double(theatreModels);
    state.counters["copies"] = double(copies);
    state.counters["models"] = models / double(frames);
    state.counters["drawn_models"] = drawn / double(frames);
    const double total = update + draw + flush;
    if (total > 0) {
      state.counters["update_share"] = update / total;
      state.counters["draw_share"] = draw / total;
      state.counters["flush_share"] = flush / total;
    }
  }
  DestroyViewport(viewport);
  UnloadWorldScene();
  UnloadAllObjectData();
  FreeFlightPalette();
  CloseArchive();
  CloseDirectDraw();
  host::Shutdown();
}

// Noon and midnight, at a middle terrain detail radius and at the largest (20 cells).
BENCHMARK(BM_SoftwareFrame)
    ->ArgNames({"hour", "radius"})
    ->Args({12, 12})
    ->Args({12, 20})
    ->Args({0, 20})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
