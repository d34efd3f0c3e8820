// The live loop of a real flight: training mission 1 started as the launcher starts it, on the
// headless back end with a 1024 x 768 display drawn in software, timed pass by pass.
//
// The software renderer redraws only the spans that changed since the last frame, so an
// aircraft parked on the runway costs next to nothing to draw. Every flight here is therefore
// first flown up and away: full throttle and the autopilot's route mode (the keys a player
// presses), in fast mode until the aircraft is airborne and climbing out, and only then timed,
// with the world moving across the whole view every frame.
//
//   BM_LivePass      one pass of the live loop (pump, simulation step, drawing, present) in the
//                    cockpit view: the median wall time of a drawn frame, and passes per second
//                    as a multiple of real time (20 steps a second). The head-up display is
//                    switched off and on again in blocks of 100 passes (which cancels the drift
//                    of a shared machine); hud_share is the median pass with it over the median
//                    pass without it, minus 1, in the thread's CPU time (the passes just after a
//                    switch are left out)
//   BM_FastMode      the live loop in fast mode (Ctrl-F: one frame drawn every 8 steps): steps
//                    per second and the multiple of real time
//   BM_Replay/<size> a replay of such a flight, headless, at screen size 0 (640 x 480, as the
//                    replay tool plays) and 2 (1024 x 768), timed from the same step: steps per
//                    second and the multiple of real time
//
// One benchmark iteration is one simulation step: the flight's step observer advances the
// benchmark's state, so neither the flight start nor the warm-up is timed. The game folder is
// VESKA_GAME_DIR (else the current folder) and must hold VeskaDemo.Dat.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "flight/cockpit_display.h"
#include "flight_bench.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "flight/frame_loops.h"
#include "flight/hud.h"
#include "flight/in_flight_commands.h"
#include "host/headless.h"
#include "host/host.h"
#include "platform/app_frame.h"
#include "sim/aircraft_state.h"
#include "sim/unit_table.h"

namespace {

constexpr double kRealTimeStepsPerSecond = 20.0;
using flight_bench::EnterGameFolder;
using flight_bench::kScreen1024;
using flight_bench::kScreen640;
using flight_bench::MakeSettings;
using flight_bench::TrainingOneRecord;
constexpr uint16_t kScanLeftCtrl = 0x1D;
constexpr uint16_t kScanLeftShift = 0x2A;
constexpr uint16_t kScanF = 0x21;             // with Ctrl: fast mode on / off
constexpr uint16_t kScanA = 0x1E;             // autopilot: engage; with Shift: next mode
constexpr uint16_t kScanFullThrottle = 0x0E;  // Backspace
constexpr int32_t kRouteMode = 3;

// The warm-up: at least this many steps, and on until the aircraft is airborne and this high
// above the ground (the aircraft's height units), climbing out on its route.
constexpr uint32_t kWarmupSteps = 600;
constexpr int32_t kWarmupHeight = 3000;
constexpr uint32_t kWarmupLimit = 6000;

// The recorded flight the replays play: longer than any replay benchmark runs after its
// warm-up.
constexpr uint32_t kRecordedSteps = 2600;
constexpr benchmark::IterationCount kReplaySteps = 2000;

using Clock = std::chrono::steady_clock;

// CPU time of this thread: a shared machine's other work does not count in it.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

bool OpenHeadless(int32_t screenSize) {
  return flight_bench::OpenFlightWindow(host::Backend::Headless, screenSize, "bench_live_loop");
}

void QueueKeyNow(uint16_t scan, bool down, uint64_t later) {
  host::headless::QueueKey(down, 0, scan, 0, host::Milliseconds() + later);
}

// Ctrl-F pressed and released: fast mode toggles.
void QueueFastModeKey() {
  QueueKeyNow(kScanLeftCtrl, true, 1);
  QueueKeyNow(kScanF, true, 3);
  QueueKeyNow(kScanF, false, 60);
  QueueKeyNow(kScanLeftCtrl, false, 62);
}

void QueuePress(uint16_t scan, bool shift) {
  if (shift) QueueKeyNow(kScanLeftShift, true, 1);
  QueueKeyNow(scan, true, 3);
  QueueKeyNow(scan, false, 60);
  if (shift) QueueKeyNow(kScanLeftShift, false, 62);
}

// The pilot of the warm-up: full throttle, then the autopilot's route mode selected and
// engaged, one key at a time (the next only once the last has been taken and has had a few
// steps to act). Live flights only: a replay repeats the keys from its log.
uint32_t gPilotBusyUntil = 0;
void PilotStep(uint32_t step) {
  const AircraftState* s = gPlayerAircraft;
  if (s == nullptr || step < gPilotBusyUntil || host::headless::PendingEvents() > 0) return;
  if (s->throttle < 100) {
    QueuePress(kScanFullThrottle, false);
  } else if (s->nav.selectedMode != kRouteMode) {
    QueuePress(kScanA, true);
  } else if (s->nav.engagedMode != kRouteMode) {
    QueuePress(kScanA, false);
  } else {
    return;
  }
  gPilotBusyUntil = step + 6;
}

bool ClimbingOut() {
  const AircraftState* s = gPlayerAircraft;
  return s != nullptr && (s->aircraftFlags & kAircraftAirborne) != 0 &&
         s->heightAboveGround > kWarmupHeight;
}

// The observer that turns a flight's steps into benchmark iterations once the warm-up is over.
struct TimedFlight {
  benchmark::State* state = nullptr;
  bool live = true;         // the pilot flies (a replay repeats its log)
  bool fastMode = false;    // fast mode while timed
  uint32_t timedFrom = 0;   // the first timed step (0: still warming up)
  bool fastKeyQueued = false;
  bool switchHud = false;   // the head-up display off and on in blocks while timed
  bool started = false;
  bool finished = false;
  bool warmupFailed = false;
  uint32_t steps = 0;       // timed steps
  Clock::time_point last{};
  std::vector<double> passSeconds;  // wall time from each timed step to the next
  std::vector<double> hudOnSeconds, hudOffSeconds;  // the thread's CPU time, by the HUD's state
  double lastCpu = 0;
};
constexpr uint32_t kHudBlock = 100;
constexpr uint32_t kHudSettle = 3;
TimedFlight gTimed;

// True once the flight may be timed from this step on.
bool WarmedUp(uint32_t step) {
  TimedFlight& t = gTimed;
  if (t.timedFrom != 0) return step >= t.timedFrom;
  if (t.live) {
    PilotStep(step);
    if (step < kWarmupSteps || !ClimbingOut()) return false;
    // Fast mode as the timed part needs it (the warm-up runs in fast mode).
    if ((gFastMode != 0) != t.fastMode) {
      if (!t.fastKeyQueued && host::headless::PendingEvents() == 0) QueueFastModeKey();
      t.fastKeyQueued = t.fastKeyQueued || host::headless::PendingEvents() > 0;
      return false;
    }
    t.timedFrom = step + 1;
  } else if (step >= t.timedFrom) {
    return true;
  }
  return false;
}

void TimedStep(uint32_t step) {
  TimedFlight& t = gTimed;
  if (t.finished) {
    // A pass or two may still run while the flight winds down after its end was asked for.
    if (gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitEnd;
    return;
  }
  if (!t.started) {
    if (step > kWarmupLimit) {
      t.warmupFailed = true;
      t.finished = true;
      if (gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitEnd;
      return;
    }
    if (!WarmedUp(step)) return;
    t.started = true;
  }
  const Clock::time_point now = Clock::now();
  const double cpu = ThreadCpuSeconds();
  if (t.steps > 0) {
    t.passSeconds.push_back(std::chrono::duration<double>(now - t.last).count());
    // The pass that ended now drew the display as the last block left it.
    const uint32_t inBlock = (t.steps - 1) % kHudBlock;
    if (t.switchHud && inBlock >= kHudSettle) {
      auto& block = (t.steps - 1) / kHudBlock % 2 == 0 ? t.hudOnSeconds : t.hudOffSeconds;
      block.push_back(cpu - t.lastCpu);
    }
  }
  t.last = now;
  t.lastCpu = cpu;
  if (t.switchHud && t.steps % kHudBlock == 0 && t.steps > 0 && gCockpit.hud != nullptr) {
    ControlHud(2);
  }
  ++t.steps;
  if (!t.state->KeepRunning()) {
    t.finished = true;
    if (gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitEnd;
  }
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(middle), values.end());
  return values[middle];
}

// Runs one flight whose steps after the warm-up are the benchmark's iterations (a replay is
// timed from step timedFrom); false (the reason given to the state) when it could not start,
// did not get airborne, or ended before the benchmark had its iterations.
bool RunTimedFlight(benchmark::State& state, FlightSettings* settings, FlightRecord* record,
                    bool fastMode, uint32_t timedFrom, bool switchHud = false) {
  gTimed = TimedFlight{};
  gTimed.switchHud = switchHud;
  gTimed.state = &state;
  gTimed.live = timedFrom == 0;
  gTimed.fastMode = fastMode;
  gTimed.timedFrom = timedFrom;
  gTimed.passSeconds.reserve(size_t(state.max_iterations));
  gPilotBusyUntil = 0;
  // The warm-up of a live flight runs in fast mode.
  if (gTimed.live) QueueFastModeKey();
  gFlightStepObserver = TimedStep;
  const int32_t result = RunFlight(settings, record);
  gFlightStepObserver = nullptr;
  if (result < 0) {
    state.SkipWithError(("the flight did not start, error " + std::to_string(-result)).c_str());
    return false;
  }
  if (gTimed.warmupFailed) {
    state.SkipWithError("the aircraft did not climb out on its route");
    return false;
  }
  if (!gTimed.finished) {
    state.SkipWithError(("the flight ended after " + std::to_string(gTimed.steps) +
                         " timed steps, exit " + std::to_string(result))
                            .c_str());
    return false;
  }
  return true;
}

void ReportRates(benchmark::State& state) {
  state.counters["steps_per_s"] =
      benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["x_real_time"] = benchmark::Counter(
      1.0 / kRealTimeStepsPerSecond, benchmark::Counter::kIsIterationInvariantRate);
}

void ReportPresents(benchmark::State& state, int presentsBefore) {
  state.counters["presents_per_step"] =
      double(host::headless::PresentCount() - presentsBefore) / double(gTimed.steps);
}

void BM_LivePass(benchmark::State& state) {
  if (!EnterGameFolder()) return state.SkipWithError("no VeskaDemo.Dat in the game folder");
  if (!OpenHeadless(kScreen1024)) return state.SkipWithError("no headless display");
  auto record = TrainingOneRecord();
  FlightSettings settings = MakeSettings(kScreen1024, 0);
  const int presents = host::headless::PresentCount();
  const bool ran = RunTimedFlight(state, &settings, record.get(), false, 0, true);
  if (ran && gCockpitViewState != 0) state.SkipWithError("not flown from the cockpit");
  if (ran && gCockpitViewState == 0) {
    ReportRates(state);
    ReportPresents(state, presents);
    state.counters["median_frame_ms"] = Median(gTimed.passSeconds) * 1e3;
    const double on = Median(gTimed.hudOnSeconds), off = Median(gTimed.hudOffSeconds);
    state.counters["hud_on_cpu_ms"] = on * 1e3;
    state.counters["hud_off_cpu_ms"] = off * 1e3;
    state.counters["hud_share"] = off > 0 ? on / off - 1 : 0;
  }
  host::Shutdown();
}

void BM_FastMode(benchmark::State& state) {
  if (!EnterGameFolder()) return state.SkipWithError("no VeskaDemo.Dat in the game folder");
  if (!OpenHeadless(kScreen1024)) return state.SkipWithError("no headless display");
  auto record = TrainingOneRecord();
  FlightSettings settings = MakeSettings(kScreen1024, 0);
  const int presents = host::headless::PresentCount();
  const bool ran = RunTimedFlight(state, &settings, record.get(), true, 0);
  const int32_t fastMode = gFastMode;
  if (ran && fastMode == 0) state.SkipWithError("fast mode did not come on");
  if (ran && fastMode != 0) {
    ReportRates(state);
    ReportPresents(state, presents);
  }
  host::Shutdown();
}

// Records a flight for the replays: warmed up as the timed flights are, then flown on for
// kRecordedSteps steps. Its warm-up ends at gRecordedTimedFrom.
uint32_t gRecordedTimedFrom = 0;
void RecordStep(uint32_t step) {
  TimedFlight& t = gTimed;
  if (step > kWarmupLimit) {
    if (gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitEnd;
    return;
  }
  if (!t.started) {
    if (!WarmedUp(step)) return;
    t.started = true;
  }
  if (++t.steps >= kRecordedSteps) {
    t.finished = true;
    if (gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitEnd;
  }
}

// Training mission 1 warmed up and flown on for kRecordedSteps steps at 640 x 480 in fast mode
// (to record it quickly): the flight the replays play. Null when it could not be flown.
const FlightRecord* RecordedFlight() {
  static std::unique_ptr<FlightRecord> recorded;
  static bool tried = false;
  if (tried) return recorded.get();
  tried = true;
  if (!OpenHeadless(kScreen640)) return nullptr;
  auto record = TrainingOneRecord();
  FlightSettings settings = MakeSettings(kScreen640, 0);
  gTimed = TimedFlight{};
  gTimed.fastMode = true;
  gPilotBusyUntil = 0;
  QueueFastModeKey();
  gFlightStepObserver = RecordStep;
  const int32_t result = RunFlight(&settings, record.get());
  gFlightStepObserver = nullptr;
  host::Shutdown();
  if (result >= 0 && gTimed.finished) {
    recorded = std::move(record);
    gRecordedTimedFrom = gTimed.timedFrom;
  }
  return recorded.get();
}

void BM_Replay(benchmark::State& state) {
  const int32_t screenSize = int32_t(state.range(0));
  if (!EnterGameFolder()) return state.SkipWithError("no VeskaDemo.Dat in the game folder");
  const FlightRecord* recorded = RecordedFlight();
  if (recorded == nullptr) return state.SkipWithError("the flight to replay could not be flown");
  if (!OpenHeadless(screenSize)) return state.SkipWithError("no headless display");
  auto record = std::make_unique<FlightRecord>(*recorded);
  FlightSettings settings = MakeSettings(screenSize, 2);
  const int presents = host::headless::PresentCount();
  if (RunTimedFlight(state, &settings, record.get(), false, gRecordedTimedFrom)) {
    ReportRates(state);
    ReportPresents(state, presents);
    state.counters["median_frame_ms"] = Median(gTimed.passSeconds) * 1e3;
  }
  host::Shutdown();
}

// Fixed step counts: a flight has a bounded log, and the medians are over whole runs.
BENCHMARK(BM_LivePass)
    ->Iterations(2000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FastMode)
    ->Iterations(2000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Replay)
    ->Arg(kScreen640)
    ->Arg(kScreen1024)
    ->Iterations(kReplaySteps)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
