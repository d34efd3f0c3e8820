// mktrig <folder>: writes the trigonometric table members SIN, TAN and ATAN into <folder>.
#include <cstdio>
#include <string>
#include <vector>

#include "file_output.h"
#include "trig_tables.h"

// Builds all three tables in memory before the first write, then writes them in order. The first
// failure ends the run with status 1, leaving members already written in place; a wrong argument
// count gives 2.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mktrig <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } members[] = {
      {"SIN", SineMemberBytes()},
      {"TAN", TanMemberBytes()},
      {"ATAN", AtanMemberBytes()},
  };
  for (const auto& m : members) {
    const std::string path = folder + "/" + m.name;
    if (!WriteBinaryFile(path, m.bytes)) {
      std::fprintf(stderr, "mktrig: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
