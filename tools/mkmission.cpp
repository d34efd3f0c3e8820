// mkmission <mission text> <unit table out> [<mission database out>]: assembles a mission text
// into the stored unit table of an archive member "PDBnnn". With a third path it also writes the
// mission's object database "MDBnnn" with no models, for missions whose objects all come from
// the theatre database.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_output.h"
#include "mission_text.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: mkmission <mission text> <unit table out> [<database out>]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "mkmission: cannot read %s\n", argv[1]);
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  static UnitTable table;
  std::string error;
  if (!AssembleMissionText(text.str(), &table, &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::vector<uint8_t> bytes(kUnitTableBytes);
  if (!EncodeUnitTable(table, bytes.data(), bytes.size()) || !WriteBinaryFile(argv[2], bytes)) {
    std::fprintf(stderr, "mkmission: cannot write %s\n", argv[2]);
    return 1;
  }
  if (argc == 4 && !WriteBinaryFile(argv[3], EmptyMissionDatabase())) {
    std::fprintf(stderr, "mkmission: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
