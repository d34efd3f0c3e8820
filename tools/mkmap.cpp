// mkmap <terrain params> <out folder> <mission type>...: draws the situation display's moving map
// of the theatre that mkterrain generates from the same parameters, and writes it as the shape
// file "MAP<n>" (n = 100 x the mission type, three digits) for each mission type given.
//
// The map is the sea (the first shape, a box behind everything) with the land painted over it
// in height bands, lowlands first: every row of terrain cells becomes runs of cells at or above a
// band, one filled rectangle per run, so the hills lie over the lowlands and the peaks over the
// hills; the airbases' hard ground goes on top. Points are the world position >> 13 with x moved
// by 20,000,000 (the map's own origin); every shape carries its colour as RGBA, which the display
// gives a palette slot of its own.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "file_output.h"
#include "obj_reader.h"
#include "shape_writer.h"
#include "terrain_generator.h"

namespace {

constexpr int32_t kSide = kTerrainCellsPerSide;
constexpr int32_t kCellShift = 21;
constexpr int32_t kMapShift = 13;
constexpr int32_t kMapOriginX = 20000000;

uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16) | 0xFF000000u; }

struct Band {
  int32_t minimumHeight;  // world units
  uint32_t rgba;
};

// Lowlands, hills and high ground; the sea is the background.
const Band kBands[] = {
    {0, Rgba(62, 98, 46)},
    {1500 * 120, Rgba(112, 104, 62)},
    {4000 * 120, Rgba(150, 136, 104)},
    {6500 * 120, Rgba(214, 210, 200)},
};
const uint32_t kSea = Rgba(18, 40, 86);
const uint32_t kHardGround = Rgba(150, 150, 146);

int16_t MapX(int64_t worldX) { return int16_t((worldX + kMapOriginX) >> kMapShift); }
int16_t MapZ(int64_t worldZ) { return int16_t(worldZ >> kMapShift); }

ShapeSource Box(int16_t left, int16_t top, int16_t right, int16_t bottom, uint32_t rgba) {
  ShapeSource s;
  s.rgba = rgba;
  s.points = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  return s;
}

// The cells of one map row (a constant signed z) from west to east that pass `keep`, as runs.
template <typename Keep>
void RowRuns(const GeneratedTerrain& t, int32_t sz, uint32_t rgba, Keep keep,
             std::vector<ShapeSource>* out) {
  int32_t start = -1;
  const int32_t iz = sz & (kSide - 1);
  for (int32_t sx = -kSide / 2; sx <= kSide / 2; ++sx) {
    const bool in = sx < kSide / 2 && keep(t.cells[size_t(sx & (kSide - 1)) * kSide + size_t(iz)]);
    if (in && start < 0) start = sx;
    if (!in && start >= 0) {
      const int64_t x0 = int64_t(start) << kCellShift, x1 = int64_t(sx) << kCellShift;
      const int64_t z0 = int64_t(sz) << kCellShift, z1 = int64_t(sz + 1) << kCellShift;
      out->push_back(Box(MapX(x0), MapZ(z1), MapX(x1), MapZ(z0), rgba));
      start = -1;
    }
  }
}

std::vector<ShapeSource> DrawMap(const GeneratedTerrain& t) {
  std::vector<ShapeSource> shapes;
  shapes.push_back(Box(-500, 500, 500, -500, kSea));
  for (const Band& band : kBands) {
    for (int32_t sz = -kSide / 2; sz < kSide / 2; ++sz) {
      RowRuns(t, sz, band.rgba,
              [&](const TerrainCell& c) { return TerrainRootHeight(c.centreRoot) >= band.minimumHeight; },
              &shapes);
    }
  }
  for (int32_t sz = -kSide / 2; sz < kSide / 2; ++sz) {
    RowRuns(t, sz, kHardGround, [](const TerrainCell& c) { return c.colour == kColourAirbase; },
            &shapes);
  }
  return shapes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: mkmap <terrain params> <out folder> <mission type>...\n");
    return 2;
  }
  std::string text, error;
  if (!ReadTextFile(argv[1], &text)) {
    std::fprintf(stderr, "mkmap: cannot read %s\n", argv[1]);
    return 1;
  }
  TerrainParams params;
  if (!ParseTerrainParams(text, &params, &error)) {
    std::fprintf(stderr, "mkmap: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  GeneratedTerrain terrain;
  GenerateTerrain(params, &terrain);
  const std::vector<uint8_t> map = WriteShapeFile(DrawMap(terrain));
  for (int i = 3; i < argc; ++i) {
    char* end = nullptr;
    const long type = std::strtol(argv[i], &end, 10);
    if (*end != '\0' || type < 0 || type > 9) {
      std::fprintf(stderr, "mkmap: mission type %s is not 0..9\n", argv[i]);
      return 1;
    }
    char name[16];
    std::snprintf(name, sizeof name, "/MAP%03ld", type * 100);
    if (!WriteBinaryFile(argv[2] + std::string(name), map, &error)) {
      std::fprintf(stderr, "mkmap: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
