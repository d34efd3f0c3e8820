// veska-sim: runs a mission's simulation without a window and prints a hash of the simulation
// state, to check that the same mission, seed and data always give the same flight.
//
//   veska-sim [--archive PATH] [--seed N] [--steps N] [--every] TYPE MISSION
//
// TYPE and MISSION number a mission as veska-fly and the flight record do: the mission type (which
// is also its theatre: 0 training, 2 the campaign) and its number, the archive's unit table
// PDB<TYPE><MISSION> (the usage lists the missions the archive holds); campaign mission m (1 to 28)
// of the career is mission m of type 2. The archive defaults to VeskaDemo.Dat in the current folder
// and must be of the version a flight takes. The mission's units are loaded as a flight start loads
// them (trigonometric tables seeded with the seed, the theatre's terrain when the archive has it,
// then the unit table and its databases), the fixed step runs N times (default 1000) and the hash
// is printed after every step (--every) or after the last one only, one line each: "<step> <16
// hexadecimal digits>". Exit status 0 on success, 1 when the archive or the mission can't be loaded
// (said in words on stderr, naming the failing unit when there is one), 2 for a bad command line.
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "flight/start_errors.h"
#include "graphics/object_database.h"
#include "graphics/terrain_map.h"
#include "platform/archive.h"
#include "platform/fixed_math.h"
#include "sim/sim_state_hash.h"
#include "sim/unit_table.h"
#include "sim/weapons.h"
#include "archive_opening.h"
#include "mission_list.h"

namespace {

int Usage(const std::string& archive) {
  std::fprintf(stderr,
               "usage: veska-sim [--archive PATH] [--seed N] [--steps N] [--every] TYPE "
               "MISSION\n"
               "TYPE is the mission type (0 training, 2 campaign) and MISSION its number; %s\n",
               DescribeArchiveMissions(archive).c_str());
  return 2;
}

// A whole-word decimal number in [lo, hi].
bool ParseNumber(const char* text, int64_t lo, int64_t hi, int64_t* out) {
  if (text == nullptr || *text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  *out = v;
  return true;
}

struct Options {
  std::string archive = "VeskaDemo.Dat";
  uint32_t seed = 1;
  int64_t steps = 1000;
  bool every = false;
  int32_t type = -1;
  int32_t mission = -1;
};

bool ParseOptions(int argc, char** argv, Options* o) {
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    int64_t v;
    if (arg == "--every") {
      o->every = true;
    } else if (arg == "--archive" && i + 1 < argc) {
      o->archive = argv[++i];
    } else if (arg == "--seed" && i + 1 < argc) {
      if (!ParseNumber(argv[++i], 0, UINT32_MAX, &v)) return false;
      o->seed = uint32_t(v);
    } else if (arg == "--steps" && i + 1 < argc) {
      if (!ParseNumber(argv[++i], 0, INT32_MAX, &v)) return false;
      o->steps = v;
    } else if (positional == 0 && ParseNumber(argv[i], 0, 9, &v)) {
      o->type = int32_t(v);
      ++positional;
    } else if (positional == 1 && ParseNumber(argv[i], 0, 99, &v)) {
      o->mission = int32_t(v);
      ++positional;
    } else {
      return false;
    }
  }
  return positional == 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) return Usage(options.archive);

  std::string why;
  if (!OpenArchiveInItsFolder(options.archive, &why)) {
    std::fprintf(stderr, "veska-sim: the archive %s cannot be opened: %s\n", options.archive.c_str(),
                 why.c_str());
    return 1;
  }
  // The same archive a flight would refuse is refused here.
  if (GetArchiveVersion() != kArchiveVersion) {
    std::fprintf(stderr, "veska-sim: %s is of another version (%u, not %u)\n",
                 options.archive.c_str(), unsigned(GetArchiveVersion()), unsigned(kArchiveVersion));
    CloseArchive();
    return 1;
  }
  if (!LoadTrigTables(options.seed)) {
    std::fprintf(stderr, "veska-sim: the trigonometric tables are refused: %s\n",
                 TrigTablesProblem());
    CloseArchive();
    return 1;
  }
  if (!LoadTerrainMap(options.type)) {
    std::fprintf(stderr, "veska-sim: no terrain for mission type %d; flying over a flat sea\n",
                 int(options.type));
  }
  // The racks of the mission's units are built from the stores, as at a flight's start.
  if (!LoadStoresObjects()) {
    std::fprintf(stderr, "veska-sim: the archive has no stores\n");
    UnloadAllObjectData();
    FreeTrigTables();
    CloseArchive();
    return 1;
  }
  int status = 0;
  ClearMemberProblem();
  if (!LoadMissionUnits(options.mission, options.type, options.seed)) {
    std::fprintf(stderr, "veska-sim: mission %d of type %d can't be loaded", int(options.mission),
                 int(options.type));
    if (!MemberProblem().empty()) std::fprintf(stderr, ": %s", MemberProblem().c_str());
    if (gFailingUnitName[0] != '\0') {
      std::fprintf(stderr, ": unit \"%s\" cannot be created",
                   PrintableText(gFailingUnitName, sizeof gFailingUnitName).c_str());
    }
    std::fprintf(stderr, "\n");
    status = 1;
  } else {
    for (int64_t step = 1; step <= options.steps; ++step) {
      StepSimulation();
      if (options.every || step == options.steps) {
        std::printf("%" PRId64 " %016" PRIx64 "\n", step, HashSimulationState());
      }
    }
    if (options.steps == 0) std::printf("0 %016" PRIx64 "\n", HashSimulationState());
  }
  DestroyAllUnits();
  UnloadAllObjectData();
  FreeTrigTables();
  CloseArchive();
  return status;
}
