// A software frame of models: the S/V-41 near the camera, turning a little every frame, and the
// stores at several distances behind it (a few hundred polygons in all), rendered into command
// lists, scanned into a Viewport and flushed, at the three display modes. Needs the game archive
// (VESKA_GAME_DIR, else ./game). Counters: frames per second on one core, polygons drawn per
// frame, and the share of the frame spent in the renderer (DrawModelSoftware), the edge scan
// (ScanPolygonList) and the span writer (FlushViewport); pixels written per frame and the share
// of the picture covered by models.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/raster_fixture.h"
#include "graphics/graphics_core.h"
#include "graphics/model_renderer.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/shading.h"
#include "graphics/terrain_map.h"
#include "graphics/view3d.h"
#include "graphics/viewport.h"
#include "platform/archive.h"
#include "platform/fixed_math.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Placed {
  Model* model;
  int32_t distance;
};

// The loaded game data, once per process.
struct GameData {
  bool ok = false;
  std::string error;
  Model* fighter = nullptr;
  std::vector<Model*> stores;

  GameData() {
    const char* folder = std::getenv("VESKA_GAME_DIR");
    const std::string path = std::string(folder != nullptr ? folder : "game") + "/VeskaDemo.Dat";
    if (!OpenArchive(path.c_str())) {
      error = "no game archive at " + path;
      return;
    }
    const bool loaded = LoadTrigTables(1) && LoadTerrainMap(0) == 1 &&
                        LoadObjectDatabase("STDOBJ") == 1 && LoadObjectDatabase("STORES") == 1 &&
                        LoadObjectDatabase("SV41") == 1;
    CloseArchive();
    if (!loaded) {
      error = "the game data does not load";
      return;
    }
    fighter = FindModel("SV41");
    for (ObjectDatabase* d = gObjectDatabases; d != nullptr; d = d->next) {
      if (std::string(d->name, strnlen(d->name, kDatabaseNameLength)) != "STORES") continue;
      for (Model* m = d->firstModel; m != nullptr; m = m->next) {
        if (m->name[0] != '~' && m->vertexSet != nullptr) stores.push_back(m);
      }
    }
    ok = fighter != nullptr && !stores.empty();
    if (!ok) error = "no SV41 or no stores";
  }
};

GameData& Data() {
  static GameData data;
  return data;
}

struct Scene {
  fixtures::RasterFrame frame;
  Viewport* viewport;
  View3D* view;
  std::vector<Placed> placed;  // far to near

  Scene(int w, int h) : frame(w, h), viewport(frame.NewViewport(w, h, 0, 0, 30000)) {
    view = CreateView3D(w, 6);
    SetViewPosition(view, Vector3{0, 400000, 0});
    SetViewAngles(view, Angles3{0, 0, 0});
    SetSceneLight(ShortVector3{-6000, 14000, -6000}, 230, 0);
    SetSceneFog(0xFFB09080u, 0, 38016000);
    GameData& data = Data();
    const int32_t r = std::max(data.fighter->radius, 1000);
    placed.push_back({data.fighter, 0});
    data.fighter->position = Vector3{0, 400000, 2 * r};
    // The stores in rows across the view, each row farther away.
    int32_t i = 0;
    for (int row = 0; row < 4; ++row) {
      for (Model* m : data.stores) {
        const int32_t z = 3 * r + row * 4 * r;
        const int32_t x = ((i % 9) - 4) * z / 6;
        const int32_t y = 400000 - z / 5 + ((i / 9) % 3) * z / 12;
        m = row == 0 ? m : CloneModel(m);
        if (m == nullptr) continue;
        m->position = Vector3{x, y, z};
        placed.push_back({m, 0});
        ++i;
      }
    }
    for (Placed& p : placed) {
      p.model->flags &= uint16_t(~(kModelInactive | kModelHidden));
      p.distance = ChebyshevDistance(p.model->position, view->position);
    }
    std::sort(placed.begin(), placed.end(),
              [](const Placed& a, const Placed& b) { return a.distance > b.distance; });
  }
  ~Scene() { FreeBlock(view); }
};

void Frame(benchmark::State& state) {
  GameData& data = Data();
  if (!data.ok) {
    state.SkipWithError(data.error.c_str());
    return;
  }
  Scene scene(int(state.range(0)), int(state.range(1)));
  Angles3 turn{0, 0, 0};
  double render = 0, scan = 0, flush = 0;
  int64_t polygons = 0;
  const uint64_t pixelsBefore = gViewportPixelsWritten;
  for (auto _ : state) {
    turn.heading = uint16_t(turn.heading + 300);
    SetModelOrientation(data.fighter, &turn);
    data.fighter->orientation->dirty = 1;
    for (const Placed& p : scene.placed) {
      // The renderer runs as in the software mode (fog included); the frame itself is an
      // in-memory 8-bit buffer, which the rasteriser writes in the other modes.
      gRenderMode = 0;
      const Clock::time_point t0 = Clock::now();
      const int32_t drawn = DrawModelSoftware(p.distance, scene.view, p.model);
      const Clock::time_point t1 = Clock::now();
      gRenderMode = 1;
      if (drawn == 1) {
        ScanPolygonList(scene.viewport, gPolygonCommandBuffer);
        for (ModelPolygon** q = gCollectedPolygons; *q != nullptr; ++q) ++polygons;
      }
      const Clock::time_point t2 = Clock::now();
      render += std::chrono::duration<double>(t1 - t0).count();
      scan += std::chrono::duration<double>(t2 - t1).count();
    }
    const Clock::time_point t3 = Clock::now();
    FlushViewport(scene.viewport);
    flush += std::chrono::duration<double>(Clock::now() - t3).count();
  }
  const double frames = double(std::max<int64_t>(1, state.iterations()));
  const double total = std::max(render + scan + flush, 1e-12);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["polygons"] = double(polygons) / frames;
  state.counters["models"] = double(scene.placed.size());
  state.counters["pixels/frame"] = double(gViewportPixelsWritten - pixelsBefore) / frames;
  const std::vector<uint8_t>& pixels = scene.frame.pixels();
  state.counters["covered%"] =
      100.0 * double(pixels.size() - size_t(std::count(pixels.begin(), pixels.end(), 0))) /
      double(pixels.size());
  state.counters["renderer%"] = 100 * render / total;
  state.counters["edge_scan%"] = 100 * scan / total;
  state.counters["span_writer%"] = 100 * flush / total;
}

}  // namespace

BENCHMARK(Frame)->Args({640, 480})->Args({800, 600})->Args({1024, 768})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
