// The software span rasteriser on a reference scene of a few hundred polygons (triangles to
// heptagons, from a few pixels to a third of the screen) at the three display modes. Frames
// alternate between the scene and the scene moved by (3, 2) pixels, as a moving picture does,
// so each flush has pixels to write. Frame = scan + flush; Scan and Flush time one part of that
// frame each (the other part runs with the timer paused), giving the share of the edge scan and
// of the span writer. FullChange alternates two unrelated scenes (nearly every pixel changes);
// StillFrame draws one scene over and over (no pixel changes); StillCrowd does so with 3,000
// polygons (some 200 edges a line), which must still write no pixel.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "fixtures/raster_fixture.h"
#include "graphics/viewport.h"

namespace {

constexpr int kPolygons = 300;
constexpr int kCrowd = 3000;

struct Scene {
  fixtures::RasterFrame frame;
  Viewport* viewport;
  fixtures::PolygonList lists[2];
  // Up to three records an edge of a heptagon: room for every polygon.
  Scene(int w, int h, bool unrelated = false, int polygons = kPolygons)
      : frame(w, h), viewport(frame.NewViewport(w, h, 0, 0, std::max(6000, polygons * 22))) {
    lists[0] = fixtures::ReferencePolygons(w * 5 / 4, h * 5 / 4, polygons, 11);
    lists[1] = unrelated ? fixtures::ReferencePolygons(w * 5 / 4, h * 5 / 4, polygons, 12)
                         : fixtures::ReferencePolygons(w * 5 / 4, h * 5 / 4, polygons, 11, 3, 2);
  }
  void Scan(int i) { ScanPolygonList(viewport, lists[i & 1].data(), lists[i & 1].words()); }
};

void Run(benchmark::State& state, bool unrelated) {
  Scene scene(int(state.range(0)), int(state.range(1)), unrelated);
  int i = 0;
  const uint64_t before = gViewportPixelsWritten;
  for (auto _ : state) {
    scene.Scan(i++);
    FlushViewport(scene.viewport);
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["pixels/frame"] =
      double(gViewportPixelsWritten - before) / double(std::max<int64_t>(1, state.iterations()));
}

void Frame(benchmark::State& state) { Run(state, false); }
void FullChange(benchmark::State& state) { Run(state, true); }

// The same scene every frame: the flush finds nothing changed and writes no pixel.
void Still(benchmark::State& state, int polygons) {
  Scene scene(int(state.range(0)), int(state.range(1)), false, polygons);
  scene.Scan(0);
  FlushViewport(scene.viewport);
  const uint64_t before = gViewportPixelsWritten;
  for (auto _ : state) {
    scene.Scan(0);
    FlushViewport(scene.viewport);
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["pixels/frame"] =
      double(gViewportPixelsWritten - before) / double(std::max<int64_t>(1, state.iterations()));
}

void StillFrame(benchmark::State& state) { Still(state, kPolygons); }
void StillCrowd(benchmark::State& state) { Still(state, kCrowd); }

void Scan(benchmark::State& state) {
  Scene scene(int(state.range(0)), int(state.range(1)));
  int i = 0;
  for (auto _ : state) {
    scene.Scan(i++);
    state.PauseTiming();
    FlushViewport(scene.viewport);
    state.ResumeTiming();
  }
}

void Flush(benchmark::State& state) {
  Scene scene(int(state.range(0)), int(state.range(1)));
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    scene.Scan(i++);
    state.ResumeTiming();
    FlushViewport(scene.viewport);
  }
}

void Modes(benchmark::internal::Benchmark* b) {
  b->Args({640, 480})->Args({800, 600})->Args({1024, 768})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(Frame)->Apply(Modes);
BENCHMARK(FullChange)->Apply(Modes);
BENCHMARK(StillFrame)->Apply(Modes);
BENCHMARK(StillCrowd)->Args({1024, 768})->Unit(benchmark::kMicrosecond);
BENCHMARK(Scan)->Apply(Modes);
BENCHMARK(Flush)->Apply(Modes);

}  // namespace

BENCHMARK_MAIN();
