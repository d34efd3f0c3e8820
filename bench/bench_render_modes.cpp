// The same theatre scene and camera path at 1024 x 768 drawn in the software mode (our span
// rasteriser, one core, through the 8-bit surface and its present) and in the OpenGL mode (the
// world scene sent to OpenGL, the 2D overlay uploaded and the frame swapped; under Xvfb that is
// Mesa's llvmpipe), in one process in a real window. The scene is the campaign-sized table of
// the step benchmarks, stepped once a frame (untimed) so that everything in it moves:
//
//   scene 0  land: a low pass over a defended place, its vehicles driving, its helicopters
//            shuttling, aircraft flying between the places
//   scene 1  sea: a low pass over the carrier, its escorts and the tanker, fighters above
//
// The software mode is timed as it draws in a flight (writing only the spans that changed) and
// with a full repaint every frame (every line written whole). Each variant reports its median
// frame time; the ratios are OpenGL's time over the software mode's. llvmpipe starts a
// rasterising thread for each core it may run on unless LP_NUM_THREADS says otherwise; pinned to
// one core (taskset) it starts none and rasterises in the drawing thread, like the software
// mode. The llvmpipe_threads counter says which was measured. VESKA_BENCH_PICTURES=<folder>
// saves a frame of each variant there.
//
// Needs a display (xvfb-run) and the game folder (VESKA_GAME_DIR, else ./game).
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/step_tables.h"
#include "graphics/camera_rigs.h"
#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/object_database.h"
#include "graphics/scene_grid.h"
#include "graphics/texture_table.h"
#include "graphics/view3d.h"
#include "graphics/viewport.h"
#include "graphics/world_scene.h"
#include "host/host.h"
#include "platform/clock.h"
#include "sim/kinds.h"
#include "sim/unit_table.h"

namespace {

constexpr int kFrames = 200;
constexpr int kSettleFrames = 10;  // the first frames load and settle; the rest are timed
constexpr int kPictureFrame = 60;  // the one saved: the first vehicle a thousand feet ahead
constexpr uint32_t kWidth = 1024, kHeight = 768;
constexpr int32_t kSceneRadius = 18;
constexpr int32_t kFoot = 120;  // world units

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// llvmpipe's rasterising threads in this process (named llvmpipe-N), 0 before it starts.
int LlvmpipeThreads() {
  int threads = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return 0;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
    std::string name;
    if (std::getline(comm, name) && name.rfind("llvmpipe", 0) == 0) ++threads;
  }
  closedir(tasks);
  return threads;
}

// The object of the unit of this kind and number in the loaded table, or null.
const Model* UnitObject(uint32_t kind, int16_t number) {
  for (int32_t i = 0; i < gUnitCount; ++i) {
    const UnitRecord& u = gUnitTable->units[i];
    if (u.kind == kind && u.number == number) return u.object;
  }
  return nullptr;
}

// The units' models drawn this frame (a model or its detail level), their marks cleared.
int32_t UnitsDrawn() {
  int32_t drawn = 0;
  for (int32_t i = 0; i < gUnitCount; ++i) {
    Model* m = gUnitTable->units[i].object;
    bool seen = false;
    for (Model* level = m; level != nullptr; level = level->firstSubModel) {
      if (level->flags & kModelDrawnThisFrame) {
        seen = true;
        level->flags &= uint16_t(~kModelDrawnThisFrame);
      }
    }
    drawn += seen ? 1 : 0;
  }
  return drawn;
}

void SavePicture(const char* variant) {
  const char* folder = std::getenv("VESKA_BENCH_PICTURES");
  if (folder == nullptr) return;
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr || chdir(folder) != 0) return;
  const uint32_t number = GetScreenshotCounter();
  if (SaveScreenshot()) std::printf("%s: VESKA%02u.BMP in %s\n", variant, number, folder);
  if (chdir(here) != 0) std::perror("chdir");
}

struct Path {
  std::vector<double> times;  // milliseconds a frame
  double pixels = 0;          // written by the flushes a frame (the software mode)
  double unitsDrawn = 0;      // a frame
  int threads = 0;            // llvmpipe's
};

// Draws the scene's path in one render mode; empty times when the mode or the scene would not
// start.
Path FlyPath(uint32_t mode, bool repaint, int32_t scene, const char* variant) {
  Path path;
  uint32_t w = kWidth, h = kHeight;
  SetTextureDetailLevel(2);
  std::string error;
  if (!fixtures::OpenGameArchiveForDrawing()) return path;
  if (!InitGraphics(w, h, mode, 1) || !LoadTextureSets(0, 0) || !InitFlightPalette() ||
      !fixtures::LoadCampaignScene(int32_t(w), kSceneRadius, &error)) {
    std::fprintf(stderr, "the scene does not load %s\n", error.c_str());
    UnloadWorldScene();
    fixtures::UnloadStepTable();
    FreeFlightPalette();
    ShutdownGraphics();
    return path;
  }
  SetVisibility(16, 18);
  SetSceneDetailMode(1, 2);
  Viewport* viewport = CreateViewport(60000, int32_t(gFramePitch), 0, 0, int32_t(w), int32_t(h));
  SetViewportClearLines(viewport, int32_t(h));
  AttachViewportToCamera(0, viewport);
  SetCameraFov(0, 12376);
  View3D* view = gCameraSlots[0].view;
  // The theatre's objects (the airfields, the bridge) are shown by the units that own them: all
  // of them here.
  for (ObjectDatabase* d = gObjectDatabases; d != nullptr; d = d->next) {
    if (std::strncmp(d->name, "TDB", 3) != 0) continue;
    for (Model* m = d->firstModel; m != nullptr; m = m->next) RefileModelInScene(m);
  }
  // 250 feet up, 3,000 feet west of the first vehicle of the place (the first of a column of
  // four a thousand feet apart) or of the carrier, heading east at about 400 knots, looking down
  // 8 degrees: the path passes over them.
  const Model* mark = scene == 0 ? UnitObject(MakeKindCode("T72A"), 1)
                                 : UnitObject(MakeKindCode("CARR"), 0);
  if (mark == nullptr) std::fprintf(stderr, "the scene's units are missing\n");
  const int frames = mark != nullptr ? kFrames : 0;
  const Vector3 start = mark == nullptr ? Vector3{}
                                        : Vector3{mark->position.x - 3000 * kFoot,
                                                  mark->position.y + 250 * kFoot, mark->position.z};
  SetViewAngles(view, Angles3{0, uint16_t(65536 - 1456), 16384});
  ResetTimeOfDay(12, 0, 0);
  ResetWorldScene();
  uint64_t pixelsBefore = gViewportPixelsWritten;
  int32_t drawn = 0;
  for (int frame = 0; frame < frames; ++frame) {
    StepSimulation();
    Vector3 p = start;
    p.x += frame * 4000;  // 400 knots at 20 frames a second
    SetViewPosition(view, p);
    AdvanceClock();
    if (repaint) {
      // Every line of the rectangle is unknown: the flush writes each one whole.
      SetViewportClearLines(viewport, 0);
      SetViewportClearLines(viewport, int32_t(h));
    }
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
    host::Event event;
    while (host::PollEvent(&event)) {
    }
    if (frame == kPictureFrame) SavePicture(variant);
    const int32_t units = UnitsDrawn();
    if (frame < kSettleFrames) {
      pixelsBefore = gViewportPixelsWritten;
      continue;
    }
    path.times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    drawn += units;
    if (frame == kSettleFrames) path.threads = LlvmpipeThreads();
  }
  const double timed = double(kFrames - kSettleFrames);
  path.pixels = double(gViewportPixelsWritten - pixelsBefore) / timed;
  path.unitsDrawn = double(drawn) / timed;
  DestroyViewport(viewport);
  UnloadWorldScene();
  fixtures::UnloadStepTable();
  FreeFlightPalette();
  ShutdownGraphics();
  gRenderMode = 0;
  return path;
}

void BM_SoftwareAgainstOpenGl(benchmark::State& state) {
  const int32_t scene = int32_t(state.range(0));
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("needs a display (xvfb-run)");
    return;
  }
  // The tables' loader opens the archive from VESKA_GAME_DIR: a whole path, as the benchmark
  // works inside the folder.
  const char* given = std::getenv("VESKA_GAME_DIR");
  char* folder = realpath(given != nullptr ? given : "game", nullptr);
  char here[4096];
  if (folder == nullptr || getcwd(here, sizeof here) == nullptr || chdir(folder) != 0 ||
      setenv("VESKA_GAME_DIR", folder, 1) != 0 || !host::Init(host::Backend::Sdl) ||
      !host::OpenWindow("bench", int(kWidth), int(kHeight), false)) {
    std::free(folder);
    state.SkipWithError("no game folder or window (set VESKA_GAME_DIR)");
    return;
  }
  std::free(folder);
  Path software, repaint, opengl;
  const std::string name = scene == 0 ? "land" : "sea";
  for (auto _ : state) {
    software = FlyPath(0, false, scene, (name + " software").c_str());
    repaint = FlyPath(0, true, scene, (name + " software repainted").c_str());
    opengl = FlyPath(2, false, scene, (name + " opengl").c_str());
  }
  host::Shutdown();
  if (chdir(here) != 0) return;
  const double sw = Median(software.times), full = Median(repaint.times);
  const double gl = Median(opengl.times);
  if (sw == 0 || full == 0 || gl == 0) {
    state.SkipWithError("a mode or the scene did not start");
    return;
  }
  state.counters["software_ms"] = sw;
  state.counters["software_repaint_ms"] = full;
  state.counters["opengl_ms"] = gl;
  state.counters["opengl_over_software"] = gl / sw;
  state.counters["opengl_over_repaint"] = gl / full;
  state.counters["software_pixels"] = software.pixels;
  state.counters["repaint_pixels"] = repaint.pixels;
  state.counters["units_drawn"] = software.unitsDrawn;
  state.counters["llvmpipe_threads"] = opengl.threads;
}

BENCHMARK(BM_SoftwareAgainstOpenGl)
    ->ArgName("scene")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
