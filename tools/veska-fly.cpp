// veska-fly: flies a mission without a window from a script of timed key events and writes the
// flight's replay file, or plays a replay file back; either way it prints the simulation state
// hash after every step, so that a flight and its replay can be compared hash by hash.
//
//   veska-fly fly [--game DIR] [--slow] [--steps N] [--script FILE] [--loadout CODE]
//                 --out REPLAY TYPE MISSION
//   veska-fly replay [--game DIR] [--slow] [--script FILE] [--max-steps N] REPLAY
//
// The game folder (default: the current folder) holds VeskaDemo.Dat. `fly` starts a live
// flight of mission MISSION of mission type TYPE (the archive's unit table PDB<TYPE><MISSION>,
// as veska-sim numbers them: 0 training, missions 1 to 6; 2 the campaign, missions 1 and 2; the
// usage lists what the game folder's archive holds), runs it for N steps (default 600) unless
// the flight ends before, ends it as the pilot's "end flight" key would and writes the replay
// file REPLAY. --loadout gives the player's stores as ten store letters, one per station
// ("BAGGAUGGAB"), for missions whose text gives the player none (default: none). --slow flies
// with the 6-tick loop (two steps a frame) instead of the 3-tick loop. `replay` plays REPLAY back,
// with the 3-tick loop unless --slow is given (a log replays alike under either loop, whichever
// loop recorded it), from the replay's own unit table when the file has one; --script presses
// the viewer's keys during it (fast mode, views, taking the views over) and --max-steps ends it
// after N steps.
//
// Output: one line per step, "<step> <16 hexadecimal digits>", then "exit <code>" (the flight's
// exit code: 2 the player is down and the mission decided, 4 ended), then
// "points <success> <failure>": the mission's success and failure points as the last step left
// them (100 of either decides the mission). A replay prints the points its flight reached.
// Exit status 0 when the flight ran, 1 when it could not be started or a file could not be
// read or written (the reason on stderr, in words), 2 for a bad command line.
//
// Script: a text file, one event a line; '#' starts a comment, blank lines are skipped.
//   key MS down|up SCAN    a key goes down or up MS milliseconds into the flight; SCAN is the
//                          key's scan code (decimal, or hexadecimal with 0x), e.g. 0x48 the
//                          keypad's 8 (stick forward), 0x39 the space bar (docs/keys.md)
//   stop STEP              the flight ends after STEP steps (the same as --steps, or
//                          --max-steps for a replay)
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
#include "flight/start_errors.h"
#include "host/headless.h"
#include "flight_script.h"
#include "host/host.h"
#include "mission_list.h"
#include "platform/app_frame.h"
#include "sim/sim_state_hash.h"
#include "sim/unit_table.h"

namespace {

int Usage(const std::string& game) {
  std::fprintf(stderr,
               "usage: veska-fly fly [--game DIR] [--slow] [--steps N] [--script FILE] "
               "[--loadout CODE] --out REPLAY TYPE MISSION\n"
               "       veska-fly replay [--game DIR] [--slow] [--script FILE] [--max-steps N] "
               "REPLAY\n"
               "TYPE is the mission type (0 training, 2 campaign) and MISSION its number; %s\n"
               "CODE is ten store letters A to Z, one per station (A empty, U the gun)\n",
               DescribeArchiveMissions(game.empty() ? "VeskaDemo.Dat" : game + "/VeskaDemo.Dat")
                   .c_str());
  return 2;
}

struct Options {
  bool fly = false;
  std::string game;
  bool slow = false;
  int64_t steps = 600;      // fly: the flight's length; replay: at most this many (0 all)
  std::string script;
  std::string loadout;      // fly: ten store letters, or empty for none
  std::string replay;
  int32_t type = -1;
  int32_t mission = -1;
};

// Ten store letters, each 'A' to 'Z'.
bool IsLoadoutCode(const std::string& code) {
  if (code.size() != 10) return false;
  for (const char c : code) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

bool ParseOptions(int argc, char** argv, Options* o) {
  if (argc < 2) return false;
  const std::string mode = argv[1];
  if (mode != "fly" && mode != "replay") return false;
  o->fly = mode == "fly";
  if (!o->fly) o->steps = 0;
  int positional = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    int64_t v;
    if (arg == "--game" && i + 1 < argc) {
      o->game = argv[++i];
    } else if (arg == "--slow") {
      o->slow = true;
    } else if (o->fly && arg == "--steps" && i + 1 < argc) {
      if (!ParseWholeNumber(argv[++i], 1, 1000000, &v)) return false;
      o->steps = v;
    } else if (!o->fly && arg == "--max-steps" && i + 1 < argc) {
      if (!ParseWholeNumber(argv[++i], 1, 1000000, &v)) return false;
      o->steps = v;
    } else if (arg == "--script" && i + 1 < argc) {
      o->script = argv[++i];
    } else if (o->fly && arg == "--loadout" && i + 1 < argc) {
      o->loadout = argv[++i];
      if (!IsLoadoutCode(o->loadout)) return false;
    } else if (o->fly && arg == "--out" && i + 1 < argc) {
      o->replay = argv[++i];
    } else if (!o->fly && positional == 0 && arg[0] != '-') {
      o->replay = arg;
      ++positional;
    } else if (o->fly && positional == 0 && ParseWholeNumber(arg, 0, 9, &v)) {
      o->type = int32_t(v);
      ++positional;
    } else if (o->fly && positional == 1 && ParseWholeNumber(arg, 0, 99, &v)) {
      o->mission = int32_t(v);
      ++positional;
    } else {
      return false;
    }
  }
  if (o->replay.empty()) return false;
  return o->fly ? positional == 2 : positional == 1;
}

// Queues the script's key events on the headless back end in the order of their times (the
// back end hands events out in queue order); false (with the line on stderr) for a line that is
// not an event.
bool LoadScript(const std::string& path, int64_t* steps) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "veska-fly: cannot read the script %s\n", path.c_str());
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<ScriptKey> keys;
  std::string error;
  if (!ParseFlightScript(text.str(), &keys, steps, &error)) {
    std::fprintf(stderr, "veska-fly: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  for (const ScriptKey& k : keys) host::headless::QueueKey(k.down, 0, k.scan, 0, k.ms);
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

// A replay with a limit (gStopStep above 0) prints the steps up to it and ends at the next step
// the loop checks; without one it plays to the end of its log.
void PrintUpToTheLimit(uint32_t step) {
  if (gStopStep > 0 && int64_t(step) > gStopStep) {
    if (gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitEnd;
    return;
  }
  PrintStep(step);
}

// The replay's record and, when the file has one, the unit table its flight started from (the
// flight then takes its units from it, as the replay library plays it). False with the reason
// on stderr.
bool ReadReplay(const std::string& path, FlightRecord* record, UnitTable* table, bool* haveTable) {
  if (!host::PathExists(path)) {
    std::fprintf(stderr, "veska-fly: the replay file %s is missing\n", path.c_str());
    return false;
  }
  if (host::IsFolder(path) || !ReadFlightRecord(record, path.c_str())) {
    std::fprintf(stderr, "veska-fly: %s is not a replay file (too short or damaged)\n", path.c_str());
    return false;
  }
  *haveTable = ReadReplayUnits(table, path.c_str()) != 0;
  return true;
}

// A flight's settings as the launcher makes them for this machine's defaults: 640 x 480,
// software drawing, medium detail, keyboard and mouse, every sound.
void MakeSettings(FlightSettings* settings, int32_t runRequest, bool slow, UnitTable* table) {
  InitFlightSettings(settings, table, 0, 0, 1, 1, 1, 1, 1, 0, slow ? 0 : 1, 0, runRequest, 1,
                     1, 1, 0, 0, 0, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, &o)) return Usage(o.game);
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
  auto table = std::make_unique<UnitTable>();
  bool haveTable = false;
  FlightSettings settings{};
  int status = 0;
  gStopStep = o.steps;
  if (!o.script.empty() && !LoadScript(o.script, &gStopStep)) {
    host::Shutdown();
    return 1;
  }
  if (o.fly) {
    SetFlightOptions(record.get(), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 5, 5, 5);
    InitFlightRecord(record.get(), "", o.loadout.c_str(), MakeKindCode("SV41"), 0, 0,
                     int8_t(o.type), int8_t(o.mission));
    MakeSettings(&settings, 0, o.slow, nullptr);
    gFlightStepObserver = PrintAndStop;
  } else {
    if (!ReadReplay(o.replay, record.get(), table.get(), &haveTable)) {
      host::Shutdown();
      return 1;
    }
    MakeSettings(&settings, 2, o.slow, haveTable ? table.get() : nullptr);
    gFlightStepObserver = PrintUpToTheLimit;
  }
  const int32_t result = RunFlight(&settings, record.get());
  gFlightStepObserver = nullptr;
  if (result < 0) {
    std::fprintf(stderr, "veska-fly: the flight could not be started: %s\n",
                 DescribeStartError(-result, record->names[0]).c_str());
    status = 1;
  } else {
    std::printf("exit %d\n", int(result));
    if (!gStepped) {
      gLastSuccessPoints = gMissionSuccessPoints;
      gLastFailurePoints = gMissionFailurePoints;
    }
    std::printf("points %d %d\n", int(gLastSuccessPoints), int(gLastFailurePoints));
    if (o.fly && !WriteReplayFile(record.get(), nullptr, "veska-fly", o.replay.c_str())) {
      std::fprintf(stderr, "veska-fly: cannot write %s\n", o.replay.c_str());
      status = 1;
    }
  }
  host::Shutdown();
  return status;
}
