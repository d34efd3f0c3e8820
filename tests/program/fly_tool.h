// Running veska-fly from a test: the game folder, the tool, the scripts kept next to the tests,
// and one run's output split into its step lines, its exit line and its points line.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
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
    } else if (run.exit.empty() && line.find(' ') != std::string::npos) {
      run.steps.push_back(line);
    } else {
      run.other.push_back(line);
    }
    line.clear();
  }
  return run;
}

// The command line that runs veska-fly with `arguments` (quoted by the caller) on the game
// folder.
inline std::string FlyToolCommand(const std::string& arguments) {
  return "'" + FlyTool() + "' " + arguments + " --game '" + GameFolder() + "'";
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

}  // namespace program_test
