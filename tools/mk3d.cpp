// mk3d <database.db> <out>: compiles the models a database list names (OBJ sources and their
// sidecars) into a ".3D" database, checks it against the content rules and writes it.
#include <cstdio>
#include <string>
#include <vector>

#include "db3d_writer.h"
#include "model_compiler.h"
#include "obj_reader.h"

namespace {

// Gives ReadObjFile the form in which CompileDatabase takes its mesh loader.
bool LoadMesh(const std::string& path, ObjMesh* mesh, std::string* error) {
  return ReadObjFile(path, mesh, error);
}

}  // namespace

// Runs parse, compile, check, encode and write in that order, and the output file is written only
// after all the earlier stages succeed. Returns 2 for wrong usage and 1 for a failed stage.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mk3d <database.db> <out>\n");
    return 2;
  }
  std::string text;
  if (!ReadTextFile(argv[1], &text)) {
    std::fprintf(stderr, "mk3d: cannot read %s\n", argv[1]);
    return 1;
  }
  DatabaseSpec spec;
  std::string error;
  if (!ParseDatabaseList(text, argv[1], ReadTextFile, &spec, &error)) {
    std::fprintf(stderr, "mk3d: %s\n", error.c_str());
    return 1;
  }
  DbDatabase database;
  if (!CompileDatabase(spec, LoadMesh, &database, &error)) {
    std::fprintf(stderr, "mk3d: %s\n", error.c_str());
    return 1;
  }
  std::vector<std::string> faults;
  CheckOptions options;
  // The permission comes from the database list, so it has to be carried over to the check by
  // hand.
  options.allowUnitNames = spec.allowUnitNames;
  if (!CheckDatabase(database, options, &faults)) {
    // Prints all the faults collected, not just the first.
    for (const std::string& f : faults) std::fprintf(stderr, "mk3d: %s: %s\n", spec.name.c_str(), f.c_str());
    return 1;
  }
  std::vector<uint8_t> image;
  DbDatabase readBack;
  // The encoded image must also decode before it is written. Only the success of the decoding
  // counts; readBack is not used further.
  if (!EncodeObjectDatabase(database, &image, &error) || !DecodeObjectDatabase(image, &readBack, &error)) {
    std::fprintf(stderr, "mk3d: %s: %s\n", spec.name.c_str(), error.c_str());
    return 1;
  }
  if (!WriteBinaryFile(argv[2], image, &error)) {
    std::fprintf(stderr, "mk3d: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
