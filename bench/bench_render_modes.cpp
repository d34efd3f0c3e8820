// The same scene and camera path at 1024 x 768 drawn in the software mode (our span rasteriser,
// one core, through the 8-bit surface and its present) and in the OpenGL mode (the world scene
// sent to OpenGL, the 2D overlay uploaded and the frame swapped; under Xvfb that is Mesa's
// llvmpipe, which rasterises on every core), in one process in a real window. Reports the
// median frame time of each mode and their ratio. Needs a display (xvfb-run) and the game folder
// (VESKA_GAME_DIR, else ./game).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "fixtures/archive_fixture.h"
#include "graphics/camera_rigs.h"
#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/object_database.h"
#include "graphics/scene_grid.h"
#include "graphics/terrain_map.h"
#include "graphics/terrain_query.h"
#include "graphics/texture_table.h"
#include "graphics/view3d.h"
#include "graphics/viewport.h"
#include "graphics/world_scene.h"
#include "host/host.h"
#include "platform/archive.h"
#include "platform/clock.h"

namespace {

constexpr int kFrames = 200;
constexpr uint32_t kWidth = 1024, kHeight = 768;

std::string GameFolder() {
  const char* folder = std::getenv("VESKA_GAME_DIR");
  return folder != nullptr ? folder : "game";
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Draws the path's frames in one render mode; their times in milliseconds, or empty when the
// mode would not start.
std::vector<double> FlyPath(uint32_t mode) {
  std::vector<double> times;
  uint32_t w = kWidth, h = kHeight;
  SetTextureDetailLevel(2);
  if (!InitGraphics(w, h, mode, 1) || !LoadTextureSets(0, 0) || !InitFlightPalette() ||
      !LoadTerrainMap(0) || !LoadNumberedDatabase("TDB000", 0) ||
      !LoadWorldScene(int32_t(w), 256, 18)) {
    ShutdownGraphics();
    return times;
  }
  SetVisibility(16, 18);
  SetSceneDetailMode(1, 2);
  Viewport* viewport = CreateViewport(60000, int32_t(gFramePitch), 0, 0, int32_t(w), int32_t(h));
  SetViewportClearLines(viewport, int32_t(h));
  AttachViewportToCamera(0, viewport);
  SetCameraFov(0, 12376);
  View3D* view = gCameraSlots[0].view;
  // A low pass towards the theatre's first object (an airbase), its objects all shown.
  Vector3 start{128 << 21, 400000, 128 << 21};
  for (ObjectDatabase* d = gObjectDatabases; d != nullptr; d = d->next) {
    for (Model* m = d->firstModel; m != nullptr; m = m->next) {
      if (start.x == (128 << 21)) {
        start = {m->position.x - 6 * kTerrainCellSize, m->position.y + 400000, m->position.z};
      }
      RefileModelInScene(m);
    }
  }
  SetViewAngles(view, Angles3{0, uint16_t(65536 - 900), 16384});
  ResetTimeOfDay(12, 0, 0);
  ResetWorldScene();
  for (int frame = 0; frame < kFrames; ++frame) {
    Vector3 p = start;
    p.x += frame * 4000;  // about 400 knots at 20 frames a second
    SetViewPosition(view, p);
    AdvanceClock();
    const auto t0 = std::chrono::steady_clock::now();
    UpdateWorldScene();
    if (mode == 0) {
      RenderSceneSoftware(0);
      FlushViewport(viewport);
      host::PresentNow();
    } else {
      RenderSceneHardware(0);
      FlushViewport(viewport);
      AddOverlayRect(nullptr, 2);
      FlushOverlay();
    }
    const auto t1 = std::chrono::steady_clock::now();
    // The first frames load and settle; the rest are timed.
    if (frame >= 10) times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    host::Event event;
    while (host::PollEvent(&event)) {
    }
  }
  DestroyViewport(viewport);
  UnloadWorldScene();
  UnloadAllObjectData();
  FreeFlightPalette();
  ShutdownGraphics();
  gRenderMode = 0;
  return times;
}

void BM_SoftwareAgainstOpenGl(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("needs a display (xvfb-run)");
    return;
  }
  fixtures::LoadedTrigTables trig;
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr || chdir(GameFolder().c_str()) != 0 ||
      !host::Init(host::Backend::Sdl) || !host::OpenWindow("bench", int(kWidth), int(kHeight), false) ||
      !OpenArchive("VeskaDemo.Dat")) {
    state.SkipWithError("no game folder or window (set VESKA_GAME_DIR)");
    return;
  }
  double software = 0, opengl = 0;
  for (auto _ : state) {
    software = Median(FlyPath(0));
    opengl = Median(FlyPath(2));
  }
  CloseArchive();
  host::Shutdown();
  if (chdir(here) != 0) return;
  if (software == 0 || opengl == 0) {
    state.SkipWithError("a mode did not start");
    return;
  }
  state.counters["software_ms"] = software;
  state.counters["opengl_ms"] = opengl;
  state.counters["opengl_over_software"] = opengl / software;
}

BENCHMARK(BM_SoftwareAgainstOpenGl)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
