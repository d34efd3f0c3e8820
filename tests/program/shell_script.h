// Runs veska-shell on a script in a fresh shell (no start movies) and reads back its event lines,
// for the tests that drive whole screens through the tool.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/game_folder.h"

namespace shell_script {

inline std::string ShellTool() { return std::string(VESKA_TOOLS_FOLDER) + "/veska-shell"; }

// The tool's event lines without their times; `status` gets its exit status (-1: it died).
inline std::vector<std::string> RunShell(const std::string& script, const std::string& out,
                                         const std::string& extra, int* status) {
  std::vector<std::string> events;
  std::ofstream(out + "/script.txt") << script;
  const std::string command = "'" + ShellTool() + "' --fresh --game '" + fixtures::GameFolder() +
                              "' --out '" + out + "' " + extra + " '" + out + "/script.txt' 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return events;
  std::string line;
  for (int c; (c = std::fgetc(pipe)) != EOF;) {
    if (c != '\n') {
      line += char(c);
      continue;
    }
    const size_t space = line.find(' ');
    events.push_back(space == std::string::npos ? line : line.substr(space + 1));
    line.clear();
  }
  const int s = pclose(pipe);
  *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return events;
}

// True when the event begins with these whole words.
inline bool StartsWithWords(const std::string& event, const std::string& words) {
  return event.rfind(words, 0) == 0 && (event.size() == words.size() || event[words.size()] == ' ');
}

// True when events beginning with the words of `wanted` come in this order (others between);
// else `missing` names the first that did not come.
inline bool InOrder(const std::vector<std::string>& events, const std::vector<std::string>& wanted,
                    std::string* missing) {
  size_t at = 0;
  for (const std::string& w : wanted) {
    while (at < events.size() && !StartsWithWords(events[at], w)) ++at;
    if (at == events.size()) {
      *missing = w;
      return false;
    }
    ++at;
  }
  return true;
}

inline std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

}  // namespace shell_script
