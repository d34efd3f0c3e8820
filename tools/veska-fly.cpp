// veska-fly: flies a mission without a window from a script of timed key events and writes the
// flight's replay file, or plays a replay file back; either way it prints the simulation state
// hash after every step, so that a flight and its replay can be compared hash by hash.
//
//   veska-fly fly [--game DIR] [--slow] [--mode M] [--steps N] [--script FILE] [--loadout CODE]
//                 [--pictures DIR [--picture-every N]] [--audio FILE] [--census] [NETWORK]
//                 --out REPLAY TYPE MISSION
//   veska-fly replay [--game DIR] [--slow] [--mode M] [--script FILE] [--max-steps N]
//                    [--pictures DIR [--picture-every N]] [--audio FILE] [--census] REPLAY
//   veska-fly verify [--game DIR] [--slow] [--mode M] [--every N] REPLAY
//
// The game folder (default: the current folder) holds VeskaDemo.Dat. `fly` starts a live flight of
// mission MISSION of mission type TYPE (the archive's unit table PDB<TYPE><MISSION>, as veska-sim
// numbers them: 0 training, missions 1 to 6; 2 the campaign, missions 1 to 28,
// data/missions/campaign.md; the usage lists what the game folder's archive holds), runs it for N
// steps (default 600) unless the flight ends before, ends it as the pilot's "end flight" key would
// and writes the replay file REPLAY, its notes the mission's name from the game folder's strings
// file (the name a saved replay's notes start with).
// --loadout gives the player's stores as ten store letters, one per station ("BAGGAUGGAB"), for
// missions whose text gives the player none (default: none). --slow flies with the 6-tick loop
// (two steps a frame) instead of the 3-tick loop. `replay` plays REPLAY back, with the 3-tick
// loop unless --slow is given (a log replays alike under either loop, whichever loop recorded
// it), from the replay's own unit table when the file has one; --script presses the viewer's
// keys during it (fast mode, views, taking the views over) and --max-steps ends it after N
// steps. --mode draws in render mode M: 0 software (the default), 1 the Glide mode (its driver
// library, libglide2x.so or the one VESKA_GLIDE_LIBRARY names, must be there); without a window
// there is no OpenGL, so mode 2 cannot start. The hashes are the same in every mode.
// --pictures writes the picture the flight last presented as a PPM file DIR/stepNNNNNN.ppm
// after every N-th step (default 100), to look at what a flight shows; the folder must exist.
// --audio writes what the flight's four voices and the menu and movie channels sound like over
// the whole run, mixed as the audio device's mixer mixes them, as a mono 16-bit WAV file at
// 44,100 Hz (the rate the game asks its device for), to listen to a flight and measure it.
// --census takes a census of the computer-flown aircraft after every step and prints it after
// the results, one line per aircraft (tools/lib/unit_census.h): "census <name> [wingman] tasks
// <AI task changes> thrash <most changes in 200 steps> circling <longest span of three or more turns
// without a step of its program> from <its first step> bank <its bank> land <none | landed |
// not-landed> strike <none | reached | not-reached>", then "killed", "ejected", "damaged" as
// they happened and "flying" when it was in the air at the end.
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
// read or written (the reason on stderr, in words), 2 for a bad command line, 3 for a verified
// replay that did not run to its end, 4 for a replay with an empty input log to verify (a network
// flight's: its loops keep no log, since the other players' flights are not in it).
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
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "flight/frame_loops.h"
#include "flight/replay_file.h"
#include "flight/start_errors.h"
#include "graphics/object_database.h"
#include "host/headless.h"
#include "file_output.h"
#include "flight_script.h"
#include "host/host.h"
#include "host/net_session.h"
#include "mission_list.h"
#include "picture_writer.h"
#include "net/network_play.h"
#include "net/network_player.h"
#include "net/network_session.h"
#include "platform/app_frame.h"
#include "sim/aircraft_state.h"
#include "sim/sim_state_hash.h"
#include "sim/unit_table.h"
#include "unit_census.h"

namespace {

int Usage(const std::string& game) {
  std::fprintf(stderr,
               "usage: veska-fly fly [--game DIR] [--slow] [--mode M] [--steps N] [--script FILE] "
               "[--loadout CODE] [--pictures DIR [--picture-every N]] [--audio FILE] [--census] "
               "[--host | --join ADDRESS] "
               "[--port N] [--name NAME] [--slot N] [--players N] [--airstart] [--pace MS] "
               "--out REPLAY TYPE MISSION\n"
               "       veska-fly replay [--game DIR] [--slow] [--mode M] [--script FILE] "
               "[--max-steps N] [--pictures DIR [--picture-every N]] [--audio FILE] [--census] "
               "REPLAY\n"
               "       veska-fly verify [--game DIR] [--slow] [--mode M] [--every N] REPLAY\n"
               "TYPE is the mission type (0 training, 1 network, 2 campaign) and MISSION its "
               "number; %s\n"
               "CODE is ten store letters A to Z, one per station (A empty, U the gun)\n",
               DescribeArchiveMissions(game.empty() ? "VeskaDemo.Dat" : game + "/VeskaDemo.Dat")
                   .c_str());
  return 2;
}

struct NetworkOptions {
  net::NetworkSettings settings;
  std::string name = "Talvor";
  bool airstart = false;
  int64_t paceMs = 0;
};

// The rate of --audio's file: the one the game asks its audio device for.
constexpr uint32_t kAudioRate = 44100;

struct Options {
  NetworkOptions network;
  bool fly = false;
  bool verify = false;
  int64_t every = 1;  // verify: the hash every N steps
  std::string game;
  bool slow = false;
  int32_t mode = 0;
  int64_t steps = 600;      // fly: the flight's length; replay: at most this many (0 all)
  std::string script;
  std::string loadout;      // fly: ten store letters, or empty for none
  std::string replay;
  std::string pictures;     // fly, replay: the folder of the pictures, or empty for none
  std::string audio;        // fly, replay: the WAV file of the flight's sound, or empty for none
  int64_t pictureEvery = 100;
  bool census = false;      // fly, replay: the census of the AI aircraft after the results
  int32_t type = -1;
  int32_t mission = -1;
};

// Ten store letters, each 'A' to 'Z'.
bool IsLoadoutCode(const std::string& code) {
  if (code.size() != 10) return false;
  for (const char c : code) {
    if (c < 'A' || c > 'Z') return false;
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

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
  } else if (arg == "--port" && more && ParseWholeNumber(argv[*i + 1], 1, 65535, &v)) {
    s.port = uint16_t(v);
    ++*i;
  } else if (arg == "--name" && more) {
    n->name = argv[++*i];
  } else if (arg == "--slot" && more && ParseWholeNumber(argv[*i + 1], 0, 3, &v)) {
    s.wantedSlot = uint8_t(v);
    ++*i;
  } else if (arg == "--players" && more && ParseWholeNumber(argv[*i + 1], 1, 4, &v)) {
    s.players = uint8_t(v);
    ++*i;
  } else if (arg == "--airstart") {
    n->airstart = true;
  } else if (arg == "--pace" && more && ParseWholeNumber(argv[*i + 1], 0, 1000, &v)) {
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
  if (mode != "fly" && mode != "replay" && mode != "verify") return false;
  o->fly = mode == "fly";
  o->verify = mode == "verify";
  if (!o->fly) o->steps = 0;
  int positional = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    int64_t v;
    if (arg == "--game" && i + 1 < argc) {
      o->game = argv[++i];
    } else if (arg == "--slow") {
      o->slow = true;
    } else if (arg == "--mode" && i + 1 < argc) {
      if (!ParseWholeNumber(argv[++i], 0, 2, &v)) return false;
      o->mode = int32_t(v);
    } else if (o->fly && arg == "--steps" && i + 1 < argc) {
      if (!ParseWholeNumber(argv[++i], 1, 1000000, &v)) return false;
      o->steps = v;
    } else if (o->verify && arg == "--every" && i + 1 < argc) {
      if (!ParseWholeNumber(argv[++i], 1, 1000000, &v)) return false;
      o->every = v;
    } else if (!o->fly && !o->verify && arg == "--max-steps" && i + 1 < argc) {
      if (!ParseWholeNumber(argv[++i], 1, 1000000, &v)) return false;
      o->steps = v;
    } else if (!o->verify && arg == "--pictures" && i + 1 < argc) {
      o->pictures = argv[++i];
    } else if (!o->verify && arg == "--picture-every" && i + 1 < argc) {
      if (!ParseWholeNumber(argv[++i], 1, 1000000, &v)) return false;
      o->pictureEvery = v;
    } else if (!o->verify && arg == "--audio" && i + 1 < argc) {
      o->audio = argv[++i];
    } else if (!o->verify && arg == "--census") {
      o->census = true;
    } else if (!o->verify && arg == "--script" && i + 1 < argc) {
      o->script = argv[++i];
    } else if (o->fly && arg == "--loadout" && i + 1 < argc) {
      o->loadout = argv[++i];
      if (!IsLoadoutCode(o->loadout)) return false;
    } else if (o->fly && arg == "--out" && i + 1 < argc) {
      o->replay = argv[++i];
    } else if (o->fly && arg.rfind("--", 0) == 0 && ParseNetworkOption(argc, argv, &i, &o->network)) {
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
  // A network flight is of the network type, and only a network flight has a session.
  if (o->fly && (o->network.settings.role != net::kNetworkRoleNone) != (o->type == 1)) return false;
  if (o->network.settings.role != net::kNetworkRoleNone && o->network.settings.port == 0) {
    o->network.settings.port = net::kDefaultNetworkPort;
  }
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

// --pictures: the folder and the step interval; empty for none.
std::string gPictureFolder;
int64_t gPictureEvery = 100;

// The picture the flight presented last, as a PPM file named by the step.
void WritePicture(uint32_t step) {
  if (gPictureFolder.empty() || step % uint64_t(gPictureEvery) != 0) return;
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  host::CaptureScreen(&pixels, &width, &height);
  if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height)) return;
  char name[32];
  std::snprintf(name, sizeof name, "/step%06u.ppm", unsigned(step));
  std::ofstream out(gPictureFolder + name, std::ios::binary);
  out << "P6\n" << width << ' ' << height << "\n255\n";
  std::string row;
  for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
    const uint32_t p = pixels[i];
    row += char((p >> 16) & 255);
    row += char((p >> 8) & 255);
    row += char(p & 255);
  }
  out.write(row.data(), std::streamsize(row.size()));
  if (!out) {
    std::fprintf(stderr, "veska-fly: cannot write the picture %s%s\n", gPictureFolder.c_str(),
                 name);
  }
}

// The mission points after the last step; the flight's teardown is not trusted to keep them.
bool gStepped = false;
int32_t gLastSuccessPoints = 0;
int32_t gLastFailurePoints = 0;

std::unique_ptr<census::UnitCensus> gCensus;

void PrintStep(uint32_t step) {
  std::printf("%" PRIu32 " %016" PRIx64 "\n", step, HashSimulationState());
  if (gCensus) gCensus->Observe();
  gStepped = true;
  gLastSuccessPoints = gMissionSuccessPoints;
  gLastFailurePoints = gMissionFailurePoints;
}

void PrintAndStop(uint32_t step) {
  PrintStep(step);
  WritePicture(step);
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
  WritePicture(step);
}

// The replay's record and, when the file has one, the unit table its flight started from (the
// flight then takes its units from it, as the replay library plays it). False with the reason
// on stderr.
bool ReadReplay(const std::string& path, FlightRecord* record, UnitTable* table, bool* haveTable) {
  if (!host::PathExists(path)) {
    std::fprintf(stderr, "veska-fly: the replay file %s is missing\n", path.c_str());
    return false;
  }
  if (!ReadFlightRecord(record, path.c_str())) {
    std::fprintf(stderr, "veska-fly: %s is not a replay file: %s\n", path.c_str(),
                 ReplayFileProblem());
    return false;
  }
  *haveTable = ReadReplayUnits(table, path.c_str()) != 0;
  gStartUnitTableSource = *haveTable ? "the replay " + path : std::string();
  return true;
}

// A flight's settings as the launcher makes them for this machine's defaults: 640 x 480,
// medium detail, keyboard and mouse, every sound, drawn in render mode `mode`; the units from
// `table` when it is given (a replay's own), else from the archive.
void MakeSettings(FlightSettings* settings, int32_t runRequest, bool slow, int32_t mode,
                  UnitTable* table) {
  InitFlightSettings(settings, table, 0, 0, 1, 1, 1, 1, 1, 0, slow ? 0 : 1, 0, runRequest, 1,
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
int64_t gVerifyLogged = 0;  // the steps the replay's log holds
int64_t gVerifySteps = 0;   // the steps run so far
uint32_t gVerifyLastStep = 0;
uint64_t gVerifyLastHash = 0;
bool gVerifyLastHashed = false;
bool gVerifyLastPrinted = false;

// The hash is taken only for the steps whose hash is printed: every N-th, and the last one,
// printed after the replay. A step may be the last when the log ends with it or when the flight
// has been told to end (the replay stops after such a step, or after the next one in the slow
// loop).
void VerifyStep(uint32_t step) {
  ++gVerifySteps;
  gVerifyLastStep = step;
  gVerifyLastPrinted = step % uint64_t(gVerifyEvery) == 0;
  gVerifyLastHashed = gVerifyLastPrinted || gVerifySteps >= gVerifyLogged ||
                      gFlightExitCode != kFlightExitNone;
  if (gVerifyLastHashed) gVerifyLastHash = HashSimulationState();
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

// A log nothing was ever written to: every entry as a new record leaves it, no end of flight.
// (A flight's frames never give such a log: equal frames share one entry by its repeat count.)
bool LogIsEmpty(const FlightRecord& record) {
  for (int32_t i = 0; i <= kLastUsableLogEntry; ++i) {
    const ControlFrame& f = record.log[i];
    if (f.repeat != 0 || f.command != 0 || f.stickX != 0 || f.stickY != 0) return false;
  }
  return true;
}

// Plays the replay without drawing: 0 when it ran to the end of its log, 3 when it stopped
// before, 1 when it could not be started, 4 when it holds no log to play.
int VerifyReplay(FlightSettings* settings, FlightRecord* record) {
  if (LogIsEmpty(*record)) {
    std::fprintf(stderr, "veska-fly: the replay holds no input log%s: there is nothing to verify\n",
                 record->missionType == 1 ? " (a network flight keeps none)" : "");
    return 4;
  }
  const int64_t logged = LoggedSteps(*record);
  gVerifyLogged = logged;
  gVerifySteps = 0;
  gVerifyLastStep = 0;
  gFlightStepObserver = VerifyStep;
  gReplayWithoutDrawing = true;
  const int32_t result = RunFlight(settings, record);
  gReplayWithoutDrawing = false;
  gFlightStepObserver = nullptr;
  if (result < 0) {
    std::fprintf(stderr, "veska-fly: the flight could not be started: %s\n",
                 DescribeStartError(-result, record->names[0]).c_str());
    return 1;
  }
  if (gStepped && !gVerifyLastHashed) {
    // The flight ended after a step no one could tell was the last: its state is gone.
    std::fprintf(stderr, "veska-fly: the replay ended at step %" PRIu32
                 " without its hash taken\n", gVerifyLastStep);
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
  if (!ParseOptions(argc, argv, &o)) return Usage(o.game);
  // The replay path stays valid after the change to the game folder.
  if (!o.replay.empty() && o.replay[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) o.replay = std::string(cwd) + "/" + o.replay;
  }
  if (!o.pictures.empty() && o.pictures[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) o.pictures = std::string(cwd) + "/" + o.pictures;
  }
  gPictureFolder = o.pictures;
  gPictureEvery = o.pictureEvery;
  if (!o.audio.empty() && o.audio[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) o.audio = std::string(cwd) + "/" + o.audio;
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
  if (!o.audio.empty()) host::headless::StartAudioCapture(kAudioRate);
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
  auto table = std::make_unique<UnitTable>();
  bool haveTable = false;
  FlightSettings settings{};
  int status = 0;
  if (o.census) gCensus = std::make_unique<census::UnitCensus>();
  gStopStep = o.steps;
  if (!o.script.empty() && !LoadScript(o.script, &gStopStep)) {
    host::Shutdown();
    return 1;
  }
  if (o.fly) {
    SetFlightOptions(record.get(), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 5, 5, 5);
    InitFlightRecord(record.get(), "", o.loadout.c_str(), MakeKindCode("SV41"), 0, 0,
                     int8_t(o.type), int8_t(o.mission));
    MakeSettings(&settings, 0, o.slow, o.mode, nullptr);
    settings.networkAircraft = o.network.airstart ? 1 : 0;
    gFlightStepObserver = network ? PrintNetworkStep : PrintAndStop;
  } else {
    if (!ReadReplay(o.replay, record.get(), table.get(), &haveTable)) {
      host::Shutdown();
      return 1;
    }
    MakeSettings(&settings, 2, o.slow, o.mode, haveTable ? table.get() : nullptr);
    if (o.verify) {
      gVerifyEvery = o.every;
      status = VerifyReplay(&settings, record.get());
      host::Shutdown();
      return status;
    }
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
    PrintResults(*record);
    if (network) PrintNetworkResults(*record);
    if (gCensus) std::fputs(gCensus->Report().c_str(), stdout);
    // The replay's notes say what was flown, as a saved replay's do.
    const std::string notes = ReplayMissionName(uint32_t(record->missionType), uint32_t(record->missionNumber));
    if (o.fly && !WriteReplayFile(record.get(), nullptr, notes.c_str(), o.replay.c_str())) {
      std::fprintf(stderr, "veska-fly: cannot write %s\n", o.replay.c_str());
      status = 1;
    }
  }
  if (!o.audio.empty()) {
    std::string error;
    if (!WriteBinaryFile(o.audio, EncodeWave16(host::headless::StopAudioCapture(), kAudioRate),
                         &error)) {
      std::fprintf(stderr, "veska-fly: %s\n", error.c_str());
      status = 1;
    }
  }
  net::ShutdownNetwork();
  host::Shutdown();
  return status;
}
