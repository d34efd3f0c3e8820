// Whole flights on the headless back end at 640 x 480 in software, as veska-fly runs them:
//
//   BM_FlightStart/B  a flight of training mission 1 from RunFlight to its first step (the flight
//                     ends there; its end is timed apart as end_ms), on the headless back end
//                     (B 0) and in a real SDL window (B 1, needs a display: xvfb-run); the first
//                     flight of the run, which opens the sound device, is timed as first_ms
//   BM_VerifyReplay   a replay of a 27,000-step flight of training mission 1 (full throttle and the
//                     autopilot's route mode, flown once, in fast mode, before the timing) played
//                     without drawing, as `veska-fly verify` plays it, hashing every step
//   BM_DrawnReplay    the same replay drawn, as `veska-fly replay` plays it
//
// One iteration is one whole run; the game folder is VESKA_GAME_DIR (else the current folder)
// and must hold VeskaDemo.Dat.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "flight_bench.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "flight/frame_loops.h"
#include "host/headless.h"
#include "host/host.h"
#include "platform/app_frame.h"
#include "sim/sim_state_hash.h"
#include "sim/unit_table.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kRecordedSteps = 27000;

using flight_bench::EnterGameFolder;
using flight_bench::kScreen640;
using flight_bench::TrainingOneRecord;

bool OpenHeadless(host::Backend backend = host::Backend::Headless) {
  return flight_bench::OpenFlightWindow(backend, kScreen640, "bench_replay");
}

// veska-fly's settings: 640 x 480, software, the 3-tick loop. runRequest 0 flies, 2 replays.
FlightSettings MakeSettings(int32_t runRequest) {
  return flight_bench::MakeSettings(kScreen640, runRequest);
}

// The step observers.
Clock::time_point gFirstStep;
uint32_t gStopAt = 0;
uint64_t gHashes = 0;
void StopAtFirstStep(uint32_t) {
  gFirstStep = Clock::now();
  if (gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitEnd;
}
void StopAtStep(uint32_t step) {
  if (step >= gStopAt && gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitEnd;
}
void HashStep(uint32_t) { gHashes ^= HashSimulationState(); }

// Keys at `ms` into the flight (the virtual clock starts at 0 with the flight's window).
void Press(uint16_t scan, uint64_t ms, bool shift = false) {
  if (shift) host::headless::QueueKey(true, 0, 0x2A, 0, ms);
  host::headless::QueueKey(true, 0, scan, 0, ms + 10);
  host::headless::QueueKey(false, 0, scan, 0, ms + 60);
  if (shift) host::headless::QueueKey(false, 0, 0x2A, 0, ms + 70);
}

// Training mission 1 flown for kRecordedSteps steps: full throttle, the autopilot's route mode
// selected and engaged, fast mode on. Null when it could not be flown.
const FlightRecord* RecordedFlight() {
  static std::unique_ptr<FlightRecord> recorded;
  static bool tried = false;
  if (tried) return recorded.get();
  tried = true;
  if (!OpenHeadless()) return nullptr;
  auto record = TrainingOneRecord();
  FlightSettings settings = MakeSettings(0);
  Press(0x0E, 50);          // Backspace: full throttle
  Press(0x1E, 500, true);   // Shift-A: the next autopilot mode (route)
  Press(0x1E, 1000);        // A: engaged
  host::headless::QueueKey(true, 0, 0x1D, 0, 1500);  // Ctrl-F: fast mode
  Press(0x21, 1500);
  host::headless::QueueKey(false, 0, 0x1D, 0, 1600);
  gStopAt = kRecordedSteps;
  gFlightStepObserver = StopAtStep;
  const int32_t result = RunFlight(&settings, record.get());
  gFlightStepObserver = nullptr;
  host::Shutdown();
  if (result >= 0) recorded = std::move(record);
  return recorded.get();
}

void BM_FlightStart(benchmark::State& state) {
  if (!EnterGameFolder()) return state.SkipWithError("no VeskaDemo.Dat in the game folder");
  const bool sdl = state.range(0) == 1;
  if (!OpenHeadless(sdl ? host::Backend::Sdl : host::Backend::Headless)) {
    return state.SkipWithError("no display");
  }
  // One flight before the timed ones: the run's first opens the sound device.
  auto fly = [](double* startSeconds, double* endSeconds) {
    auto record = TrainingOneRecord();
    FlightSettings settings = MakeSettings(0);
    gFlightStepObserver = StopAtFirstStep;
    const Clock::time_point start = Clock::now();
    const int32_t result = RunFlight(&settings, record.get());
    const Clock::time_point end = Clock::now();
    gFlightStepObserver = nullptr;
    *startSeconds = std::chrono::duration<double>(gFirstStep - start).count();
    *endSeconds = std::chrono::duration<double>(end - gFirstStep).count();
    return result >= 0;
  };
  double first = 0, end = 0, ends = 0;
  if (!fly(&first, &end)) return state.SkipWithError("the flight did not start");
  for (auto _ : state) {
    double started = 0;
    if (!fly(&started, &end)) return state.SkipWithError("the flight did not start");
    state.SetIterationTime(started);
    ends += end;
  }
  state.counters["first_ms"] = first * 1e3;
  state.counters["end_ms"] = ends * 1e3 / double(state.iterations());
  host::Shutdown();
}

void Replay(benchmark::State& state, bool draw) {
  if (!EnterGameFolder()) return state.SkipWithError("no VeskaDemo.Dat in the game folder");
  const FlightRecord* recorded = RecordedFlight();
  if (recorded == nullptr) return state.SkipWithError("the flight to replay could not be flown");
  if (!OpenHeadless()) return state.SkipWithError("no headless display");
  for (auto _ : state) {
    auto record = std::make_unique<FlightRecord>(*recorded);
    FlightSettings settings = MakeSettings(2);
    gFlightStepObserver = HashStep;
    gReplayWithoutDrawing = !draw;
    const int32_t result = RunFlight(&settings, record.get());
    gReplayWithoutDrawing = false;
    gFlightStepObserver = nullptr;
    if (result < 0) return state.SkipWithError("the replay did not start");
  }
  state.counters["steps"] = double(gSimStep);
  state.counters["x_real_time"] =
      benchmark::Counter(double(gSimStep) / 20.0, benchmark::Counter::kIsIterationInvariantRate);
  host::Shutdown();
}

void BM_VerifyReplay(benchmark::State& state) { Replay(state, false); }
void BM_DrawnReplay(benchmark::State& state) { Replay(state, true); }

BENCHMARK(BM_FlightStart)->Arg(0)->Arg(1)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyReplay)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)
    ->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawnReplay)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)
    ->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
