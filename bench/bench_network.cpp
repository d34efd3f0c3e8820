// What network play costs a simulation step: a network flight of mission 1 (four network
// players, the own one the blue leader in the air) stepped without drawing, on the loopback hub.
//
//   BM_NetworkStepQuiet     a step while the other players send nothing: the reference
//   BM_NetworkStepBusy      a step while both scripted peers send a state every step (four times
//                           what players send at send interval 1), each on a path of its own,
//                           with a missile in flight and a kill report that must be looked up
//   BM_ApplyPlayerState     one state packet received, checked and applied
//
// The game folder is VESKA_GAME_DIR (else the current folder) and must hold VeskaDemo.Dat.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fixtures/network_flight.h"
#include "host/host.h"
#include "net/network_player.h"
#include "sim/aircraft_state.h"
#include "sim/remote_aircraft.h"
#include "sim/unit_table.h"

namespace {

bool EnterGameFolder() {
  static const bool entered = [] {
    const char* folder = std::getenv("VESKA_GAME_DIR");
    if (folder != nullptr && *folder != '\0' && chdir(folder) != 0) return false;
    return access("VeskaDemo.Dat", R_OK) == 0;
  }();
  return entered;
}

// One flight for the benchmark's length.
struct Flight {
  std::unique_ptr<FlightRecord> record = std::make_unique<FlightRecord>();
  FlightSettings settings{};
  uint16_t buttons[32] = {};
  std::unique_ptr<fixtures::NetworkFlight> flight;

  bool Start(benchmark::State& state) {
    if (!EnterGameFolder() || !host::Init(host::Backend::Headless) ||
        !host::OpenWindow("bench", 640, 480, false)) {
      state.SkipWithError("no game folder or headless display");
      return false;
    }
    std::memset(record.get(), 0, sizeof(FlightRecord));
    flight = std::make_unique<fixtures::NetworkFlight>();
    std::string why;
    if (!flight->Start(record.get(), &settings, buttons, &why)) {
      state.SkipWithError(why.c_str());
      return false;
    }
    return true;
  }
  ~Flight() {
    flight.reset();
    host::Shutdown();
  }

  // The peer of `slot` says where it is at `step`: flying east at 2,500 a step, a missile ahead.
  void Tell(int32_t slot, uint32_t step) {
    const AircraftState* own = gPlayerAircraft;
    Vector3 at{own->position.x + 729134 * (slot + 1) + int32_t(step % 4000) * 2500, own->position.y,
               own->position.z};
    PlayerStateRecord r = fixtures::StateAt(slot, at, kRemoteEngines | kRemoteLights);
    r.missiles[0][0] = at.x + 20000;
    r.missiles[0][1] = at.y;
    r.missiles[0][2] = at.z;
    std::memcpy(r.killReport, "NOSUCH", 6);
    flight->Tell(slot == 0 ? flight->lead() : flight->wing().get(), slot, r);
  }
};

void BM_NetworkStepQuiet(benchmark::State& state) {
  Flight f;
  if (!f.Start(state)) return;
  f.flight->Step(20);
  for (auto _ : state) f.flight->Step();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NetworkStepQuiet)->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_NetworkStepBusy(benchmark::State& state) {
  Flight f;
  if (!f.Start(state)) return;
  f.flight->Step(20);
  uint32_t step = 0;
  for (auto _ : state) {
    f.Tell(0, step);
    f.Tell(1, step);
    f.flight->Step();
    ++step;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NetworkStepBusy)->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_ApplyPlayerState(benchmark::State& state) {
  Flight f;
  if (!f.Start(state)) return;
  f.flight->Step(20);
  uint32_t step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    f.Tell(0, step++);
    state.ResumeTiming();
    net::ApplyPlayerState();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ApplyPlayerState)->Iterations(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
