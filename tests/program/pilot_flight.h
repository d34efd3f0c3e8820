// A flight flown in the test's own process the way veska-fly flies it (the same record, settings
// and headless display), with a pilot called after every step that presses keys as a player
// would; the keys it pressed, with their times, become a veska-fly script, so that the tool can
// fly the same flight again and be compared with it hash by hash.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "fly_tool.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "flight/frame_loops.h"
#include "host/headless.h"
#include "host/host.h"
#include "platform/app_frame.h"
#include "sim/unit_table.h"

namespace program_test {

struct ScriptKey {
  uint64_t ms;
  bool down;
  uint16_t scan;
};

// Queues a key event for the flight and remembers it for the script.
inline void QueueScriptKey(std::vector<ScriptKey>* keys, uint64_t ms, bool down, uint16_t scan) {
  host::headless::QueueKey(down, 0, scan, 0, ms);
  keys->push_back(ScriptKey{ms, down, scan});
}

// The veska-fly script of the keys, ending the flight after `stop` steps.
inline bool WriteFlyScript(const std::string& path, const std::vector<ScriptKey>& keys,
                           uint32_t stop) {
  std::ofstream script(path);
  for (const ScriptKey& k : keys) {
    script << "key " << k.ms << (k.down ? " down " : " up ") << k.scan << "\n";
  }
  script << "stop " << stop << "\n";
  return bool(script);
}

// veska-fly flying the keys twice (scripts and replays written in `folder`) and replaying the
// first flight; `loadout` gives the player's stores as ten store letters (empty: none).
struct RepeatedRuns {
  ToolRun first, second, replay;
};
inline RepeatedRuns FlyTwiceAndReplay(const std::string& folder, const std::vector<ScriptKey>& keys,
                                      uint32_t stop, int32_t type, int32_t mission,
                                      const std::string& loadout = "") {
  RepeatedRuns runs;
  if (!WriteFlyScript(folder + "/script.txt", keys, stop)) return runs;
  const std::string stores = loadout.empty() ? "" : "--loadout " + loadout + " ";
  const std::string fly = "fly --steps 1000000 " + stores + "--script '" + folder + "/script.txt' " +
                          std::to_string(type) + " " + std::to_string(mission) + " --out ";
  runs.first = RunFlyTool(fly + "'" + folder + "/a.rpl'");
  runs.second = RunFlyTool(fly + "'" + folder + "/b.rpl'");
  runs.replay = RunFlyTool("replay '" + folder + "/a.rpl'");
  return runs;
}

// Flies mission `mission` of mission type `type` in the game folder, calling `observe` after
// every step (it ends the flight by setting gFlightExitCode). The flight's exit code, or -1 when
// the headless display or the game folder is missing; the record is left in *record when given.
// `loadout` gives the player's stores as veska-fly's --loadout does (empty: none).
inline int32_t FlyInProcess(int32_t type, int32_t mission, void (*observe)(uint32_t),
                            FlightRecord* out = nullptr, const char* loadout = "") {
  int32_t exitCode = -1;
  char previous[4096];
  if (!getcwd(previous, sizeof previous)) return exitCode;
  if (chdir(fixtures::GameFolder().c_str()) != 0) return exitCode;
  if (host::Init(host::Backend::Headless) && host::OpenWindow("veska-fly", 640, 480, false)) {
    gAppFrameCalls.suspendFlight = SuspendFlight;
    gAppFrameCalls.resumeFlight = ResumeFlight;
    auto record = std::make_unique<FlightRecord>();
    std::memset(record.get(), 0, sizeof(FlightRecord));
    SetFlightOptions(record.get(), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 5, 5, 5);
    InitFlightRecord(record.get(), "", loadout, MakeKindCode("SV41"), 0, 0, int8_t(type),
                     int8_t(mission));
    FlightSettings settings{};
    InitFlightSettings(&settings, nullptr, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0,
                       nullptr);
    gFlightStepObserver = observe;
    exitCode = RunFlight(&settings, record.get());
    gFlightStepObserver = nullptr;
    if (out) *out = *record;
  }
  host::Shutdown();
  if (chdir(previous) != 0) return -1;
  return exitCode;
}

}  // namespace program_test
