// One simulation step over the unit tables of tests/fixtures/step_tables.h, loaded as a flight
// loads them. Reports microseconds per step and how many times real time (20 steps a second)
// one core sustains.
//
//   BM_SimulationStep                 100 units of every creatable kind (by the end of a long run
//                                     few of its aircraft still fly: it mostly times the rest)
//   BM_SimulationStepTwentyAircraft   twenty aircraft in flight, nothing else
//   BM_SimulationStepAircraft/N       N aircraft in flight in a table of 100 units (the rest
//                                     ground vehicles): microseconds per aircraft show whether
//                                     the step grows linearly with the aircraft
//   BM_SimulationStepAirCombat        eight fighters with their radars fighting in the fighter
//                                     sweep (campaign 3)
//   BM_SimulationStepCampaign         a campaign-sized table: ships, sites, vehicles, helicopters
//                                     and thirty aircraft
//   BM_StateHash/N                    the state hash of that table after 200 steps (taken once a
//                                     step by the replay check and the flight tools)
//
// The aircraft tables need VESKA_GAME_DIR with the game's archive.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "fixtures/step_tables.h"
#include "fixtures/temp_folder.h"
#include "sim/kinds.h"
#include "sim/sim_state_hash.h"
#include "sim/unit_table.h"

namespace {

constexpr double kStepsPerSecond = 20.0;

int32_t AircraftUnits() {
  int32_t aircraft = 0;
  for (int32_t i = 0; i < gUnitCount; ++i) {
    if (gUnitTable->units[i].think == AircraftThink) ++aircraft;
  }
  return aircraft;
}

// Times the steps of the loaded table; the wall clock around the loop (the benchmark's own
// clock is not readable from inside it).
double TimeSteps(benchmark::State& state) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) StepSimulation();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double perStep = state.iterations() ? seconds / double(state.iterations()) : 0.0;
  state.counters["units"] = double(gUnitCount);
  state.counters["us_per_step"] = perStep * 1e6;
  state.counters["x_real_time"] = perStep > 0 ? 1.0 / (perStep * kStepsPerSecond) : 0.0;
  return perStep;
}

void BM_SimulationStep(benchmark::State& state) {
  fixtures::TempFolder folder;
  std::string error;
  if (!fixtures::LoadEveryKindTable(&error)) return state.SkipWithError(error.c_str());
  TimeSteps(state);
  state.counters["aircraft"] = double(AircraftUnits());
  fixtures::UnloadStepTable();
}
BENCHMARK(BM_SimulationStep);

// The aircraft table loaded and flown past the start programs; false (the reason given to the
// state) when it does not load.
bool StartAircraftTable(benchmark::State& state, bool (*load)(std::string*)) {
  std::string error;
  if (!load(&error)) {
    state.SkipWithError(error.c_str());
    return false;
  }
  for (int i = 0; i < 200; ++i) StepSimulation();
  state.counters["in_flight_at_start"] = double(fixtures::AircraftInFlight());
  return true;
}

void BM_SimulationStepTwentyAircraft(benchmark::State& state) {
  fixtures::TempFolder folder;
  if (!StartAircraftTable(state, fixtures::LoadTwentyAircraft)) return;
  TimeSteps(state);
  state.counters["in_flight_at_end"] = double(fixtures::AircraftInFlight());
  fixtures::UnloadStepTable();
}
// The aircraft tables run a fixed number of steps from the same start, so that two builds time
// the same flights (aircraft that crash stop costing what a flying one costs).
constexpr benchmark::IterationCount kAircraftSteps = 6000;
BENCHMARK(BM_SimulationStepTwentyAircraft)
    ->Iterations(kAircraftSteps)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int32_t gAircraft = 0;
bool LoadAircraft(std::string* error) { return fixtures::LoadFlyingAircraft(gAircraft, error); }

void BM_SimulationStepAircraft(benchmark::State& state) {
  fixtures::TempFolder folder;
  gAircraft = int32_t(state.range(0));
  if (!StartAircraftTable(state, LoadAircraft)) return;
  const double perStep = TimeSteps(state);
  state.counters["in_flight_at_end"] = double(fixtures::AircraftInFlight());
  state.counters["us_per_aircraft"] = perStep * 1e6 / double(gAircraft);
  fixtures::UnloadStepTable();
}
BENCHMARK(BM_SimulationStepAircraft)
    ->Arg(20)
    ->Arg(50)
    ->Arg(99)
    ->Iterations(kAircraftSteps)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_StateHash(benchmark::State& state) {
  fixtures::TempFolder folder;
  gAircraft = int32_t(state.range(0));
  if (!StartAircraftTable(state, LoadAircraft)) return;
  uint64_t hash = 0;
  for (auto _ : state) benchmark::DoNotOptimize(hash ^= HashSimulationState());
  fixtures::UnloadStepTable();
}
BENCHMARK(BM_StateHash)->Arg(20)->Arg(99)->Unit(benchmark::kMicrosecond);

void BM_SimulationStepCampaign(benchmark::State& state) {
  fixtures::TempFolder folder;
  if (!StartAircraftTable(state, fixtures::LoadCampaignTable)) return;
  TimeSteps(state);
  state.counters["in_flight_at_end"] = double(fixtures::AircraftInFlight());
  fixtures::UnloadStepTable();
}
BENCHMARK(BM_SimulationStepCampaign)->Iterations(kAircraftSteps)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_SimulationStepAirCombat(benchmark::State& state) {
  fixtures::TempFolder folder;
  std::string error;
  if (!fixtures::LoadAirCombat(&error)) return state.SkipWithError(error.c_str());
  for (int i = 0; i < 300; ++i) StepSimulation();  // the radars' first frames: the fight begins
  int32_t fighting = 0;
  state.counters["fighters_at_start"] = double(fixtures::FightersFlying(&fighting));
  state.counters["fighting_at_start"] = double(fighting);
  TimeSteps(state);
  state.counters["fighters_at_end"] = double(fixtures::FightersFlying(&fighting));
  fixtures::UnloadStepTable();
  gPlayerAircraft = nullptr;
}
BENCHMARK(BM_SimulationStepAirCombat)->Iterations(6000);

}  // namespace

BENCHMARK_MAIN();
