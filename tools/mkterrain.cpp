// mkterrain <params> <out folder> <mission type>...: generates the theatre from its parameters and
// writes the terrain map "TTM<n>", its colour table "TTC<n>" and the situation display's map of it
// "MAP<n>" (n = 100 x the mission type, three digits) for each mission type given.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "db3d_writer.h"
#include "obj_reader.h"
#include "shape_writer.h"
#include "terrain_generator.h"
#include "theatre_map.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: mkterrain <params> <out folder> <mission type>...\n");
    return 2;
  }
  std::string text, error;
  if (!ReadTextFile(argv[1], &text)) {
    std::fprintf(stderr, "mkterrain: cannot read %s\n", argv[1]);
    return 1;
  }
  TerrainParams params;
  if (!ParseTerrainParams(text, &params, &error)) {
    std::fprintf(stderr, "mkterrain: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  GeneratedTerrain terrain;
  GenerateTerrain(params, &terrain);
  const std::vector<uint8_t> map = EncodeTerrainCells(terrain.cells);
  const std::vector<uint8_t> colours = EncodeTerrainColourTable(terrain.colours);
  const std::vector<uint8_t> picture = WriteShapeFile(DrawTheatreMap(terrain));
  const std::string folder = argv[2];
  for (int i = 3; i < argc; ++i) {
    char* end = nullptr;
    const long type = std::strtol(argv[i], &end, 10);
    if (*end != '\0' || type < 0 || type > 9) {
      std::fprintf(stderr, "mkterrain: mission type %s is not 0..9\n", argv[i]);
      return 1;
    }
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "%03ld", type * 100);
    if (!WriteBinaryFile(folder + "/TTM" + suffix, map, &error) ||
        !WriteBinaryFile(folder + "/TTC" + suffix, colours, &error) ||
        !WriteBinaryFile(folder + "/MAP" + suffix, picture, &error)) {
      std::fprintf(stderr, "mkterrain: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
