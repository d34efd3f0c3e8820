// Running veska-fly from a test: the game folder, the tool, the scripts kept next to the tests,
// and one run's output split into its step lines, its exit line and its points line.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/game_folder.h"

namespace program_test {

using fixtures::GameFolder;

inline std::string FlyTool() { return std::string(VESKA_TOOLS_FOLDER) + "/veska-fly"; }

// A script of tests/program/scripts/.
inline std::string FlyScript(const std::string& name) {
  std::string here = __FILE__;
  const size_t slash = here.rfind('/');
  here = slash == std::string::npos ? std::string(".") : here.substr(0, slash);
  return here + "/scripts/" + name;
}

struct ToolRun {
  int status = -1;                 // the tool's exit status (-1: it did not run or was killed)
  std::vector<std::string> steps;  // "<step> <hash>"
  std::string exit;                // "exit <code>"
  std::string points;              // "points <success> <failure>"
  std::string results;             // "results <outcome> <pilot state> <lost> <10 counters>"
  std::vector<std::string> other;  // anything else: a network flight's report, else nothing
};

// Splits one run's output (read to its end) into its lines.
inline ToolRun ReadFlyToolOutput(std::FILE* in) {
  ToolRun run;
  std::string line;
  for (int c; (c = std::fgetc(in)) != EOF;) {
    if (c != '\n') {
      line += char(c);
      continue;
    }
    if (line.rfind("exit ", 0) == 0) {
      run.exit = line;
    } else if (line.rfind("points ", 0) == 0) {
      run.points = line;
    } else if (line.rfind("results ", 0) == 0) {
      run.results = line;
    } else if (run.exit.empty() && line.find(' ') != std::string::npos) {
      run.steps.push_back(line);
    } else {
      run.other.push_back(line);
    }
    line.clear();
  }
  return run;
}

// A run that wrote its output to `base`.out and its exit status to `base`.rc, read once it has
// ended (status -1 when it left none).
inline ToolRun ReadFinishedFlyToolRun(const std::string& base) {
  ToolRun run;
  if (std::FILE* f = std::fopen((base + ".out").c_str(), "r")) {
    run = ReadFlyToolOutput(f);
    std::fclose(f);
  }
  if (std::FILE* f = std::fopen((base + ".rc").c_str(), "r")) {
    if (std::fscanf(f, "%d", &run.status) != 1) run.status = -1;
    std::fclose(f);
  }
  return run;
}

// What a network flight's run reported after its results: "slot <own slot>", "player <slot>
// <name>" lines, "kills <k0> .. <k3>", "destroyed <names>", "seen <slot> <steps> <distance>",
// and the pilot state of its "results" line (-1 for what it did not say).
struct NetworkReport {
  int slot = -1;
  std::vector<std::string> players;
  int kills[4] = {-1, -1, -1, -1};
  std::string killsLine, destroyed;
  int seenSteps[4] = {};
  long long moved[4] = {};
  int pilotState = -1;
};
inline NetworkReport ParseNetworkReport(const ToolRun& run) {
  NetworkReport r;
  for (const std::string& line : run.other) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "slot") {
      in >> r.slot;
    } else if (word == "player") {
      r.players.push_back(line);
    } else if (word == "kills") {
      r.killsLine = line;
      in >> r.kills[0] >> r.kills[1] >> r.kills[2] >> r.kills[3];
    } else if (word == "destroyed") {
      r.destroyed = line;
    } else if (word == "seen") {
      int slot = -1;
      in >> slot;
      if (slot >= 0 && slot < 4) in >> r.seenSteps[slot] >> r.moved[slot];
    }
  }
  std::istringstream results(run.results);
  std::string word;
  int outcome = -1;
  results >> word >> outcome >> r.pilotState;
  return r;
}

// The command line that runs veska-fly with `arguments` (quoted by the caller) on the game
// folder.
inline std::string FlyToolCommand(const std::string& arguments) {
  // Appended piece by piece: gcc 12 warns of a false overlap when a literal is prepended.
  return std::string("'").append(FlyTool()).append("' ").append(arguments).append(" --game '")
      .append(GameFolder()).append("'");
}

// Runs veska-fly with `arguments` (quoted by the caller) on the game folder.
inline ToolRun RunFlyTool(const std::string& arguments) {
  std::FILE* pipe = popen((FlyToolCommand(arguments) + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return ToolRun{};
  ToolRun run = ReadFlyToolOutput(pipe);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Runs a tool of the build (`tool` "veska-fly" or "veska-sim") with `arguments` and answers its
// exit status and what it said on stderr (its stdout is dropped).
inline std::pair<int, std::string> RunToolForErrors(const std::string& tool,
                                                    const std::string& arguments) {
  const std::string command =
      "'" + std::string(VESKA_TOOLS_FOLDER) + "/" + tool + "' " + arguments + " 2>&1 >/dev/null";
  std::string said;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, said};
  for (int c; (c = std::fgetc(pipe)) != EOF;) said += char(c);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said};
}

}  // namespace program_test
