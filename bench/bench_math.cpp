// Fixed-point maths beside the same computation in float, on varied inputs: the table sine, the
// table arctangent, the world-to-body rotation (three angles' sines and cosines and three plane
// turns) and the projection through a view (a 3 x 3 matrix and the divide by depth).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fixtures/archive_fixture.h"
#include "graphics/view3d.h"
#include "platform/fixed_math.h"
#include "platform/vector_math.h"

namespace {

// Pairs a fixed-point routine with a float counterpart, so that the two timings can be compared on
// identical data. Main loads the trigonometric tables before the library runs the registered
// benchmarks. Each benchmark fetches the shared inputs ahead of its timed loop, walks them with an
// index that wraps round, and hands its results to DoNotOptimize so that the work is not removed
// as unused.
constexpr int kInputs = 1024;  // a power of two
constexpr float kAngleToRadians = 6.28318530717958647692f / 65536.0f;

// Reproducible inputs from a small linear congruential generator.
struct Inputs {
  std::vector<int32_t> angles, ys, xs;
  std::vector<Angles3> orientations;
  std::vector<Vector3> vectors;       // world offsets of up to +-2^24
  std::vector<Vector3> cameraPoints;  // camera-relative, mostly in front
  Inputs() {
    uint32_t state = 12345;
    auto next = [&state] {
      // Unsigned arithmetic wraps modulo 2^32, which is the generator's modulus. Its low bits
      // repeat quickly, so the inputs below are taken from the high bits by shifting right.
      state = state * 1103515245u + 12345u;
      return state;
    };
    for (int i = 0; i < kInputs; ++i) {
      angles.push_back(int32_t(next() >> 16));
      // The cast to signed comes before the shift, so the sign is kept: values run from -524288 to
      // 524287.
      ys.push_back(int32_t(next()) >> 12);
      xs.push_back(int32_t(next()) >> 12);
      // Braces evaluate their items from left to right, so the draws land in the same fields on
      // every build; constructor parentheses would not promise that order.
      orientations.push_back(Angles3{uint16_t(next() >> 16), uint16_t(next() >> 16), uint16_t(next() >> 16)});
      vectors.push_back(Vector3{int32_t(next()) >> 8, int32_t(next()) >> 8, int32_t(next()) >> 8});
      // x and y stay within -8192 to 8191. The depth is shifted while still unsigned, so z runs
      // from 100 to 8291 before the view turns the point.
      cameraPoints.push_back(Vector3{int32_t(next()) >> 18, int32_t(next()) >> 18, int32_t(next() >> 19) + 100});
    }
  }
};

const Inputs& TheInputs() {
  // Built once, on the first call. The benchmarks call this before their loops, so the filling is
  // not timed.
  static const Inputs inputs;
  return inputs;
}

void BM_FixedSin(benchmark::State& state) {
  const auto& in = TheInputs();
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FixedSin(in.angles[i]));
    // The mask wraps the index without a division: 1023 + 1 = 1024, and 1024 & 1023 = 0. This
    // works only while kInputs is a power of two.
    i = (i + 1) & (kInputs - 1);
  }
}
BENCHMARK(BM_FixedSin);

void BM_FloatSin(benchmark::State& state) {
  const auto& in = TheInputs();
  int i = 0;
  for (auto _ : state) {
    // The conversion from integer units to radians is inside the timed work.
    benchmark::DoNotOptimize(std::sin(float(in.angles[i]) * kAngleToRadians));
    i = (i + 1) & (kInputs - 1);
  }
}
BENCHMARK(BM_FloatSin);

void BM_FixedAtan2(benchmark::State& state) {
  const auto& in = TheInputs();
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FixedAtan2(in.ys[i], in.xs[i]));
    i = (i + 1) & (kInputs - 1);
  }
}
BENCHMARK(BM_FixedAtan2);

void BM_FloatAtan2(benchmark::State& state) {
  const auto& in = TheInputs();
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::atan2(float(in.ys[i]), float(in.xs[i])));
    i = (i + 1) & (kInputs - 1);
  }
}
BENCHMARK(BM_FloatAtan2);

void BM_FixedRotateVectorScaled(benchmark::State& state) {
  const auto& in = TheInputs();
  int i = 0;
  Vector3 out;
  for (auto _ : state) {
    RotateVectorScaled(&out, in.vectors[i], in.orientations[i]);
    benchmark::DoNotOptimize(out);
    i = (i + 1) & (kInputs - 1);
  }
}
BENCHMARK(BM_FixedRotateVectorScaled);

void BM_FloatRotateVector(benchmark::State& state) {
  const auto& in = TheInputs();
  int i = 0;
  for (auto _ : state) {
    const Angles3& a = in.orientations[i];
    // The orientation changes with every pass, so the six sines and cosines are computed inside
    // the loop and count in the time.
    const float h = a.heading * kAngleToRadians, p = a.pitch * kAngleToRadians, r = a.roll * kAngleToRadians;
    const float ch = std::cos(h), sh = std::sin(h), cp = std::cos(p), sp = std::sin(p);
    const float cr = std::cos(r), sr = std::sin(r);
    const float x = float(in.vectors[i].x), y = float(in.vectors[i].y), z = float(in.vectors[i].z);
    // The same three turns as the fixed-point rotation: heading, pitch, roll.
    const float x1 = ch * x - sh * z, z1 = ch * z + sh * x;
    // Order matters: pitch uses the z1 that heading produced, and roll then uses x1 and y1.
    const float y1 = cp * y - sp * z1, z2 = sp * y + cp * z1;
    const float x2 = cr * x1 - sr * y1, y2 = cr * y1 + sr * x1;
    benchmark::DoNotOptimize(x2);
    benchmark::DoNotOptimize(y2);
    benchmark::DoNotOptimize(z2);
    i = (i + 1) & (kInputs - 1);
  }
}
BENCHMARK(BM_FloatRotateVector);

View3D MakeView() {
  View3D view{};
  BuildRotationMatrix(&view.matrix, Angles3{1200, 3400, 5600});
  view.projectionScale = 554;
  return view;
}

void BM_FixedProjectThroughView(benchmark::State& state) {
  const auto& in = TheInputs();
  const View3D view = MakeView();
  int i = 0;
  for (auto _ : state) {
    // A fresh copy for each pass, since the call gets a pointer to the point and the shared inputs
    // must stay unchanged.
    Vector3 p = in.cameraPoints[i];
    benchmark::DoNotOptimize(ProjectThroughView(&p, view, 0));
    benchmark::DoNotOptimize(p);
    i = (i + 1) & (kInputs - 1);
  }
}
BENCHMARK(BM_FixedProjectThroughView);

void BM_FloatProject(benchmark::State& state) {
  const auto& in = TheInputs();
  const View3D view = MakeView();
  float m[3][3];
  for (int r = 0; r < 3; ++r) {
    // Matrix entries are integers with 16384 standing for 1.0, so -8192 becomes -0.5. Converting
    // them before the loop keeps this out of the timing.
    for (int c = 0; c < 3; ++c) m[r][c] = view.matrix.m[r][c] / 16384.0f;
  }
  const float scale = float(view.projectionScale);
  int i = 0;
  for (auto _ : state) {
    const float x = float(in.cameraPoints[i].x), y = float(in.cameraPoints[i].y), z = float(in.cameraPoints[i].z);
    const float depth = m[2][0] * x + m[2][1] * y + m[2][2] * z;
    // Even with a positive z, the rotated view can put a point behind the camera. The limit of 10
    // skips such points and keeps the divisor away from zero; their sx and sy stay 0.
    bool visible = depth >= 10.0f;
    float sx = 0, sy = 0;
    if (visible) {
      // For example, 500 across at depth 1000 gives 500 * 554 / 1000 = 277.
      sx = (m[0][0] * x + m[0][1] * y + m[0][2] * z) * scale / depth;
      sy = (m[1][0] * x + m[1][1] * y + m[1][2] * z) * scale / depth;
    }
    benchmark::DoNotOptimize(visible);
    benchmark::DoNotOptimize(sx);
    benchmark::DoNotOptimize(sy);
    i = (i + 1) & (kInputs - 1);
  }
}
BENCHMARK(BM_FloatProject);

}  // namespace

int main(int argc, char** argv) {
  // Lives until main returns, so the tables stay loaded through every run. BENCHMARK_MAIN would
  // leave no place to load them first.
  fixtures::LoadedTrigTables tables;
  if (!tables.ok()) {
    std::fprintf(stderr, "bench_math: the trigonometric tables did not load\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  // Initialize has already taken out the flags it knows, so whatever is left is a mistyped option
  // and ends the run.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
