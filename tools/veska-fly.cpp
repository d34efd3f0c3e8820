// veska-fly: flies a mission without a window from a script of timed key events and writes the
// flight's replay file, or plays a replay file back; either way it prints the simulation state
// hash after every step, so that a flight and its replay can be compared hash by hash.
//
//   veska-fly fly [--game DIR] [--slow] [--steps N] [--script FILE] [NETWORK] --out REPLAY TYPE
//                 MISSION
//   veska-fly replay [--game DIR] [--slow] REPLAY
//
// The game folder (default: the current folder) holds VeskaDemo.Dat. `fly` starts a live
// flight of mission MISSION of mission type TYPE (0 training, 2 and 4 campaigns), runs it for
// N steps (default 600) unless the flight ends before, ends it as the pilot's "end flight" key
// would and writes the replay file REPLAY. --slow flies with the 6-tick loop (two steps a
// frame) instead of the 3-tick loop. `replay` plays REPLAY back, with the 3-tick loop unless
// --slow is given (a log replays alike under either loop, whichever loop recorded it).
//
// Output: one line per step, "<step> <16 hexadecimal digits>", then "exit <code>" (the flight's
// exit code: 2 the player is down and the mission decided, 4 ended), then
// "points <success> <failure>": the mission's success and failure points as the last step left
// them (100 of either decides the mission). A replay prints the points its flight reached.
// Exit status 0 when the flight ran, 1 when it could not be started or a file could not be
// read or written (the reason on stderr), 2 for a bad command line.
//
// Network flights (TYPE 1): NETWORK is --host or --join ADDRESS (a.b.c.d), with --port N (default
// 28041), --name NAME (the callsign the others see), --slot N (the slot asked for, 0..3),
// --players N (the lobby waits until that many players hold slots), --airstart (start in the
// air) and --pace MS (each step takes at least MS real milliseconds, so that machines fly side
// by side). The host flies MISSION; a joiner flies the host's. The flight ends after N steps in
// all, however often it restarted after the player went down. After "points" come
// "slot <own slot>", "player <slot> <name>" for every player, "kills <k0> <k1> <k2> <k3>" (how
// often each slot's aircraft went down), "destroyed <names...>" (the ground objects of the
// kill-report table) and "seen <slot> <steps> <distance>" for each other player: the steps its
// aircraft was shown and how far it moved in them (largest axis difference, world units).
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
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "flight/flight_record.h"
#include "flight/flight_start.h"
#include "flight/frame_loops.h"
#include "flight/replay_file.h"
#include "graphics/object_database.h"
#include "host/headless.h"
#include "host/host.h"
#include "host/net_session.h"
#include "net/network_play.h"
#include "net/network_player.h"
#include "net/network_session.h"
#include "platform/app_frame.h"
#include "sim/aircraft_state.h"
#include "sim/sim_state_hash.h"
#include "sim/unit_table.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: veska-fly fly [--game DIR] [--slow] [--steps N] [--script FILE] [--host | "
               "--join ADDRESS] [--port N] [--name NAME] [--slot N] [--players N] [--airstart] "
               "[--pace MS] --out REPLAY TYPE MISSION\n"
               "       veska-fly replay [--game DIR] [--slow] REPLAY\n");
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

struct NetworkOptions {
  net::NetworkSettings settings;
  std::string name = "Talvor";
  bool airstart = false;
  int64_t paceMs = 0;
};

struct Options {
  NetworkOptions network;
  bool fly = false;
  std::string game;
  bool slow = false;
  int64_t steps = 600;
  std::string script;
  std::string replay;
  int32_t type = -1;
  int32_t mission = -1;
};

// The network options at argv[*i] (their values taken too); false when argv[*i] is none of
// them or its value is bad.
bool ParseNetworkOption(int argc, char** argv, int* i, NetworkOptions* n) {
  const std::string arg = argv[*i];
  const bool more = *i + 1 < argc;
  int64_t v;
  net::NetworkSettings& s = n->settings;
  if (arg == "--host") {
    s.role = net::kNetworkRoleHost;
    s.address = host::kLocalHostAddress;
  } else if (arg == "--join" && more) {
    s.role = net::kNetworkRoleJoin;
    if (!host::ParseIpv4Address(argv[++*i], &s.address)) return false;
  } else if (arg == "--port" && more && ParseNumber(argv[*i + 1], 1, 65535, &v)) {
    s.port = uint16_t(v);
    ++*i;
  } else if (arg == "--name" && more) {
    n->name = argv[++*i];
  } else if (arg == "--slot" && more && ParseNumber(argv[*i + 1], 0, 3, &v)) {
    s.wantedSlot = uint8_t(v);
    ++*i;
  } else if (arg == "--players" && more && ParseNumber(argv[*i + 1], 1, 4, &v)) {
    s.players = uint8_t(v);
    ++*i;
  } else if (arg == "--airstart") {
    n->airstart = true;
  } else if (arg == "--pace" && more && ParseNumber(argv[*i + 1], 0, 1000, &v)) {
    n->paceMs = v;
    ++*i;
  } else {
    return false;
  }
  return true;
}

bool ParseOptions(int argc, char** argv, Options* o) {
  if (argc < 2) return false;
  const std::string mode = argv[1];
  if (mode != "fly" && mode != "replay") return false;
  o->fly = mode == "fly";
  int positional = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    int64_t v;
    if (arg == "--game" && i + 1 < argc) {
      o->game = argv[++i];
    } else if (arg == "--slow") {
      o->slow = true;
    } else if (o->fly && arg == "--steps" && i + 1 < argc) {
      if (!ParseNumber(argv[++i], 1, 1000000, &v)) return false;
      o->steps = v;
    } else if (o->fly && arg == "--script" && i + 1 < argc) {
      o->script = argv[++i];
    } else if (o->fly && arg == "--out" && i + 1 < argc) {
      o->replay = argv[++i];
    } else if (o->fly && arg.rfind("--", 0) == 0 && ParseNetworkOption(argc, argv, &i, &o->network)) {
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
  // A network flight is of the network type, and only a network flight has a session.
  if (o->fly && (o->network.settings.role != net::kNetworkRoleNone) != (o->type == 1)) return false;
  if (o->network.settings.role != net::kNetworkRoleNone && o->network.settings.port == 0) {
    o->network.settings.port = net::kDefaultNetworkPort;
  }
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
// software drawing, medium detail, keyboard and mouse, every sound.
void MakeSettings(FlightSettings* settings, int32_t runRequest, bool slow) {
  InitFlightSettings(settings, nullptr, 0, 0, 1, 1, 1, 1, 1, 0, slow ? 0 : 1, 0, runRequest, 1,
                     1, 1, 0, 0, 0, nullptr);
}

// What a network flight saw of the other players: the steps each one's aircraft was shown and
// where it was first and last seen.
struct SeenPlayer {
  int64_t steps = 0;
  Vector3 first{}, last{};
};
SeenPlayer gSeen[kNetworkSlots];
std::chrono::steady_clock::time_point gPaceStart;
int64_t gPaceMs = 0;

void WatchNetworkPlayers(uint32_t step) {
  for (int32_t slot = 0; slot < kNetworkSlots; ++slot) {
    const AircraftState* a = net::gNetworkAircraft[slot];
    if (slot == net::GetOwnPlayerSlot() || a == nullptr || a->mainModel == nullptr ||
        (a->mainModel->flags & kModelInactive)) {
      continue;
    }
    if (gSeen[slot].steps++ == 0) gSeen[slot].first = a->position;
    gSeen[slot].last = a->position;
  }
  if (gPaceMs > 0) {
    std::this_thread::sleep_until(gPaceStart + std::chrono::milliseconds(gPaceMs * step));
  }
}

// A network flight restarts after the player goes down; its steps are counted over every pass.
int64_t gNetworkSteps = 0;

void PrintNetworkStep(uint32_t step) {
  PrintStep(step);
  if (++gNetworkSteps >= gStopStep && gFlightExitCode == kFlightExitNone) {
    gFlightExitCode = kFlightExitEnd;
  }
  WatchNetworkPlayers(uint32_t(gNetworkSteps));
}

// Hosts or joins, and waits in the lobby until the players are there (a minute at most). The
// flight's clock starts at 0 after it, so the script's times count from the flight's start.
bool OpenNetworkFlight(const Options& o) {
  if (!net::OpenNetworkSession(o.network.settings, o.network.name.c_str(), o.mission, 60000)) {
    std::fprintf(stderr, "veska-fly: no network session\n");
    return false;
  }
  host::headless::SetClock(0);
  gPaceMs = o.network.paceMs;
  gPaceStart = std::chrono::steady_clock::now();
  return true;
}

void PrintNetworkResults(const FlightRecord& record) {
  std::printf("slot %d\n", int(record.unitNumber));
  for (int32_t slot = 0; slot < kNetworkSlots; ++slot) {
    if (record.names[slot][0] != '\0') std::printf("player %d %.31s\n", int(slot), record.names[slot]);
  }
  std::printf("kills %d %d %d %d\n", int(record.resultCounters[0]), int(record.resultCounters[1]),
              int(record.resultCounters[2]), int(record.resultCounters[3]));
  std::printf("destroyed");
  for (int32_t i = 0; i < net::gKillReportCount; ++i) std::printf(" %.8s", net::gKillReports[i]);
  std::printf("\n");
  for (int32_t slot = 0; slot < kNetworkSlots; ++slot) {
    if (slot == record.unitNumber) continue;
    const SeenPlayer& p = gSeen[slot];
    const int64_t moved = std::max({std::llabs(int64_t(p.last.x) - p.first.x),
                                    std::llabs(int64_t(p.last.y) - p.first.y),
                                    std::llabs(int64_t(p.last.z) - p.first.z)});
    std::printf("seen %d %" PRId64 " %" PRId64 "\n", int(slot), p.steps, moved);
  }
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
  net::InstallNetworkPlay();
  const bool network = o.network.settings.role != net::kNetworkRoleNone;
  if (network && !OpenNetworkFlight(o)) {
    host::Shutdown();
    return 1;
  }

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
    MakeSettings(&settings, 0, o.slow);
    settings.networkAircraft = o.network.airstart ? 1 : 0;
    gFlightStepObserver = network ? PrintNetworkStep : PrintAndStop;
  } else {
    if (!ReadFlightRecord(record.get(), o.replay.c_str())) {
      std::fprintf(stderr, "veska-fly: %s is not a replay file\n", o.replay.c_str());
      host::Shutdown();
      return 1;
    }
    MakeSettings(&settings, 2, o.slow);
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
    if (network) PrintNetworkResults(*record);
    if (o.fly && !WriteReplayFile(record.get(), nullptr, "veska-fly", o.replay.c_str())) {
      std::fprintf(stderr, "veska-fly: cannot write %s\n", o.replay.c_str());
      status = 1;
    }
  }
  net::ShutdownNetwork();
  host::Shutdown();
  return status;
}
