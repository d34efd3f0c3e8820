// veska-fly: flies a mission without a window from a script of timed key events and writes the
// flight's replay file, or plays a replay file back; either way it prints the simulation state
// hash after every step, so that a flight and its replay can be compared hash by hash.
//
//   veska-fly fly [--game DIR] [--slow] [--mode M] [--steps N] [--script FILE] --out REPLAY TYPE
//                 MISSION
//   veska-fly replay [--game DIR] [--slow] [--mode M] REPLAY
//   veska-fly verify [--game DIR] [--slow] [--mode M] [--every N] REPLAY
//
// The game folder (default: the current folder) holds VeskaDemo.Dat. `fly` starts a live
// flight of mission MISSION of mission type TYPE (0 training, 2 and 4 campaigns), runs it for
// N steps (default 600) unless the flight ends before, ends it as the pilot's "end flight" key
// would and writes the replay file REPLAY. --slow flies with the 6-tick loop (two steps a
// frame) instead of the 3-tick loop. `replay` plays REPLAY back, with the 3-tick loop unless
// --slow is given (a log replays alike under either loop, whichever loop recorded it). --mode
// draws in render mode M: 0 software (the default), 1 the Glide mode (its driver library,
// libglide2x.so or the one VESKA_GLIDE_LIBRARY names, must be there); without a window there is
// no OpenGL, so mode 2 cannot start. The hashes are the same in every mode.
// `verify` plays REPLAY as `replay` does but draws nothing, presents nothing and does not wait
// for the clock, and prints the hash every N steps (default 1) and after the last step: the
// lines it prints are those `replay` prints for those steps. Its exit status is 0 only when
// the replay ran to the end of its log (a flight the simulation ended itself may have logged one
// step more); a replay that stopped before (its flight went another way) gives 3.
//
// Output: one line per step, "<step> <16 hexadecimal digits>", then "exit <code>" (the flight's
// exit code: 2 the player is down and the mission decided, 4 ended), then
// "points <success> <failure>": the mission's success and failure points as the last step left
// them (100 of either decides the mission), then "results <outcome> <pilot state> <aircraft
// lost> <counter 0> .. <counter 9>": what the flight record holds at the end (outcome 2 won, 3
// lost; pilot state 1 down, 2 killed; the counters tally the player's kills by target group). A
// replay prints the points and results its flight reached.
// Exit status 0 when the flight ran, 1 when it could not be started or a file could not be
// read or written (the reason on stderr), 2 for a bad command line, 3 for a verified replay
// that did not run to its end.
//
// Script: a text file, one event a line; '#' starts a comment, blank lines are skipped.
//   key MS down|up SCAN    a key goes down or up MS milliseconds into the flight; SCAN is the
//                          key's scan code (decimal, or hexadecimal with 0x), e.g. 0x48 the
//                          keypad's 8 (stick forward), 0x39 the space bar
//   stop STEP              the flight ends after STEP steps (the same as --steps)
// Events may stand in any order; they happen in the order of their times.
// The flight's clock is virtual: a step lasts 50 ms of it (3 ticks), so MS / 50 is about the
// step at which the key acts.
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "flight/flight_record.h"
#include "flight/flight_start.h"
#include "flight/frame_loops.h"
#include "flight/replay_file.h"
#include "host/headless.h"
#include "host/host.h"
#include "platform/app_frame.h"
#include "sim/sim_state_hash.h"
#include "sim/unit_table.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: veska-fly fly [--game DIR] [--slow] [--mode M] [--steps N] [--script FILE] "
               "--out REPLAY TYPE MISSION\n"
               "       veska-fly replay [--game DIR] [--slow] [--mode M] REPLAY\n"
               "       veska-fly verify [--game DIR] [--slow] [--mode M] [--every N] REPLAY\n");
  return 2;
}

bool ParseNumber(const std::string& text, int64_t lo, int64_t hi, int64_t* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  *out = v;
  return true;
}

struct Options {
  bool fly = false;
  bool verify = false;
  int64_t every = 1;  // verify: the hash every N steps
  std::string game;
  bool slow = false;
  int32_t mode = 0;
  int64_t steps = 600;
  std::string script;
  std::string replay;
  int32_t type = -1;
  int32_t mission = -1;
};

bool ParseOptions(int argc, char** argv, Options* o) {
  if (argc < 2) return false;
  const std::string mode = argv[1];
  if (mode != "fly" && mode != "replay" && mode != "verify") return false;
  o->fly = mode == "fly";
  o->verify = mode == "verify";
  int positional = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    int64_t v;
    if (arg == "--game" && i + 1 < argc) {
      o->game = argv[++i];
    } else if (arg == "--slow") {
      o->slow = true;
    } else if (arg == "--mode" && i + 1 < argc) {
      if (!ParseNumber(argv[++i], 0, 2, &v)) return false;
      o->mode = int32_t(v);
    } else if (o->fly && arg == "--steps" && i + 1 < argc) {
      if (!ParseNumber(argv[++i], 1, 1000000, &v)) return false;
      o->steps = v;
    } else if (o->verify && arg == "--every" && i + 1 < argc) {
      if (!ParseNumber(argv[++i], 1, 1000000, &v)) return false;
      o->every = v;
    } else if (o->fly && arg == "--script" && i + 1 < argc) {
      o->script = argv[++i];
    } else if (o->fly && arg == "--out" && i + 1 < argc) {
      o->replay = argv[++i];
    } else if (!o->fly && positional == 0 && arg[0] != '-') {
      o->replay = arg;
      ++positional;
    } else if (o->fly && positional == 0 && ParseNumber(arg, 0, 9, &v)) {
      o->type = int32_t(v);
      ++positional;
    } else if (o->fly && positional == 1 && ParseNumber(arg, 0, 99, &v)) {
      o->mission = int32_t(v);
      ++positional;
    } else {
      return false;
    }
  }
  if (o->replay.empty()) return false;
  return o->fly ? positional == 2 : positional == 1;
}

struct KeyEvent {
  uint64_t ms;
  bool down;
  uint16_t scan;
};

// Queues the script's key events on the headless back end in the order of their times (the
// back end hands events out in queue order); false (with the line on stderr) for a line that is
// not an event.
bool LoadScript(const std::string& path, int64_t* steps) {
  std::vector<KeyEvent> events;
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "veska-fly: cannot read the script %s\n", path.c_str());
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb)) continue;
    std::string a, b, c, extra;
    bool ok = false;
    int64_t ms = 0, scan = 0, step = 0;
    if (verb == "key" && (words >> a >> b >> c) && !(words >> extra) &&
        ParseNumber(a, 0, INT64_C(1) << 40, &ms) && (b == "down" || b == "up") &&
        ParseNumber(c, 1, 255, &scan)) {
      events.push_back(KeyEvent{uint64_t(ms), b == "down", uint16_t(scan)});
      ok = true;
    } else if (verb == "stop" && (words >> a) && !(words >> extra) &&
               ParseNumber(a, 1, 1000000, &step)) {
      *steps = step;
      ok = true;
    }
    if (!ok) {
      std::fprintf(stderr, "veska-fly: %s:%d: not an event: %s\n", path.c_str(), number,
                   line.c_str());
      return false;
    }
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const KeyEvent& a, const KeyEvent& b) { return a.ms < b.ms; });
  for (const KeyEvent& e : events) host::headless::QueueKey(e.down, 0, e.scan, 0, e.ms);
  return true;
}

int64_t gStopStep = 0;

// The mission points after the last step; the flight's teardown is not trusted to keep them.
bool gStepped = false;
int32_t gLastSuccessPoints = 0;
int32_t gLastFailurePoints = 0;

void PrintStep(uint32_t step) {
  std::printf("%" PRIu32 " %016" PRIx64 "\n", step, HashSimulationState());
  gStepped = true;
  gLastSuccessPoints = gMissionSuccessPoints;
  gLastFailurePoints = gMissionFailurePoints;
}

void PrintAndStop(uint32_t step) {
  PrintStep(step);
  if (int64_t(step) >= gStopStep && gFlightExitCode == kFlightExitNone) {
    gFlightExitCode = kFlightExitEnd;
  }
}

// A flight's settings as the launcher makes them for this machine's defaults: 640 x 480,
// medium detail, keyboard and mouse, every sound, drawn in render mode `mode`.
void MakeSettings(FlightSettings* settings, int32_t runRequest, bool slow, int32_t mode) {
  InitFlightSettings(settings, nullptr, 0, 0, 1, 1, 1, 1, 1, 0, slow ? 0 : 1, 0, runRequest, 1,
                     1, 1, 0, 0, mode, nullptr);
}

// The flight record's outcome, pilot state, aircraft lost and kill counters.
void PrintResults(const FlightRecord& record) {
  std::printf("results %d %d %d", int(record.outcome), int(record.pilotState),
              int(record.aircraftLost));
  for (int32_t counter : record.resultCounters) std::printf(" %d", int(counter));
  std::printf("\n");
}

// ---- verify ------------------------------------------------------------------------------

int64_t gVerifyEvery = 1;
uint32_t gVerifyLastStep = 0;
uint64_t gVerifyLastHash = 0;
bool gVerifyLastPrinted = false;

// The hash is taken once a step; every N-th is printed, the last one after the replay.
void VerifyStep(uint32_t step) {
  gVerifyLastStep = step;
  gVerifyLastHash = HashSimulationState();
  gVerifyLastPrinted = step % uint64_t(gVerifyEvery) == 0;
  if (gVerifyLastPrinted) std::printf("%" PRIu32 " %016" PRIx64 "\n", step, gVerifyLastHash);
  gStepped = true;
  gLastSuccessPoints = gMissionSuccessPoints;
  gLastFailurePoints = gMissionFailurePoints;
}

// The steps the log holds: every entry's frame and its repeats, up to the end-of-flight entry
// (or the last usable entry of a full log).
int64_t LoggedSteps(const FlightRecord& record) {
  int64_t steps = 0;
  for (int32_t i = 0; i <= kLastUsableLogEntry; ++i) {
    if (record.log[i].command == kEndOfLogCommand) break;
    steps += int64_t(record.log[i].repeat) + 1;
  }
  return steps;
}

// Plays the replay without drawing: 0 when it ran to the end of its log, 3 when it stopped
// before, 1 when it could not be started.
int VerifyReplay(FlightSettings* settings, FlightRecord* record) {
  const int64_t logged = LoggedSteps(*record);
  gVerifyLastStep = 0;
  gFlightStepObserver = VerifyStep;
  gReplayWithoutDrawing = true;
  const int32_t result = RunFlight(settings, record);
  gReplayWithoutDrawing = false;
  gFlightStepObserver = nullptr;
  if (result < 0) {
    std::fprintf(stderr, "veska-fly: the flight could not be started (error %d)\n", int(-result));
    return 1;
  }
  if (gStepped && !gVerifyLastPrinted) {
    std::printf("%" PRIu32 " %016" PRIx64 "\n", gVerifyLastStep, gVerifyLastHash);
  }
  std::printf("exit %d\n", int(result));
  std::printf("points %d %d\n", int(gLastSuccessPoints), int(gLastFailurePoints));
  PrintResults(*record);
  // A flight that ended itself logged the frames up to the read after its end: one step more
  // at most.
  if (int64_t(gVerifyLastStep) + 1 < logged) {
    std::fprintf(stderr,
                 "veska-fly: the replay ended at step %" PRIu32 " but its log runs to step %" PRId64
                 "\n",
                 gVerifyLastStep, logged);
    return 3;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, &o)) return Usage();
  // The replay path stays valid after the change to the game folder.
  if (!o.replay.empty() && o.replay[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) o.replay = std::string(cwd) + "/" + o.replay;
  }
  if (!o.script.empty() && o.script[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) o.script = std::string(cwd) + "/" + o.script;
  }
  if (!o.game.empty() && chdir(o.game.c_str()) != 0) {
    std::fprintf(stderr, "veska-fly: no game folder %s\n", o.game.c_str());
    return 1;
  }
  if (!host::Init(host::Backend::Headless) || !host::OpenWindow("veska-fly", 640, 480, false)) {
    std::fprintf(stderr, "veska-fly: the headless display could not be started\n");
    return 1;
  }
  gAppFrameCalls.suspendFlight = SuspendFlight;
  gAppFrameCalls.resumeFlight = ResumeFlight;

  auto record = std::make_unique<FlightRecord>();
  std::memset(record.get(), 0, sizeof(FlightRecord));
  FlightSettings settings{};
  int status = 0;
  if (o.fly) {
    gStopStep = o.steps;
    if (!o.script.empty() && !LoadScript(o.script, &gStopStep)) {
      host::Shutdown();
      return 1;
    }
    SetFlightOptions(record.get(), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 5, 5, 5);
    InitFlightRecord(record.get(), "", "", MakeKindCode("SV41"), 0, 0, int8_t(o.type),
                     int8_t(o.mission));
    MakeSettings(&settings, 0, o.slow, o.mode);
    gFlightStepObserver = PrintAndStop;
  } else {
    if (!ReadFlightRecord(record.get(), o.replay.c_str())) {
      std::fprintf(stderr, "veska-fly: %s is not a replay file\n", o.replay.c_str());
      host::Shutdown();
      return 1;
    }
    MakeSettings(&settings, 2, o.slow, o.mode);
    if (o.verify) {
      gVerifyEvery = o.every;
      status = VerifyReplay(&settings, record.get());
      host::Shutdown();
      return status;
    }
    gFlightStepObserver = PrintStep;
  }
  const int32_t result = RunFlight(&settings, record.get());
  gFlightStepObserver = nullptr;
  if (result < 0) {
    std::fprintf(stderr, "veska-fly: the flight could not be started (error %d)", int(-result));
    if (-result == kStartErrorUnits && record->names[0][0] != '\0') {
      std::fprintf(stderr, " (unit %.31s)", record->names[0]);
    }
    std::fprintf(stderr, "\n");
    status = 1;
  } else {
    std::printf("exit %d\n", int(result));
    if (!gStepped) {
      gLastSuccessPoints = gMissionSuccessPoints;
      gLastFailurePoints = gMissionFailurePoints;
    }
    std::printf("points %d %d\n", int(gLastSuccessPoints), int(gLastFailurePoints));
    PrintResults(*record);
    if (o.fly && !WriteReplayFile(record.get(), nullptr, "veska-fly", o.replay.c_str())) {
      std::fprintf(stderr, "veska-fly: cannot write %s\n", o.replay.c_str());
      status = 1;
    }
  }
  host::Shutdown();
  return status;
}
