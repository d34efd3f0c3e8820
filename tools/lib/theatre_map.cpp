/*
 * Turns the generated terrain into a list of filled boxes for a map, merging neighbouring cells of
 * a row to keep the list short. The order of the list is the drawing order: sea, height bands from
 * low to high, then airbase ground, each meant to cover what came before.
 */
#include "theatre_map.h"

#include <cstdint>

namespace {

constexpr int32_t kSide = kTerrainCellsPerSide;
constexpr int32_t kCellShift = 21;
constexpr int32_t kMapShift = 13;
constexpr int32_t kMapOriginX = 20000000;

uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16) | 0xFF000000u; }

// Bands have a floor but no ceiling: ground at 5000 feet passes the first three, and the last one
// drawn shows. The table must therefore stay sorted by rising height.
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
  // Masking turns a signed cell number into its stored index: -1 becomes 255.
  const int32_t iz = sz & (kSide - 1);
  for (int32_t sx = -kSide / 2; sx <= kSide / 2; ++sx) {
    // The loop runs one step past the last column to close a run that reaches the east edge; the
    // bound is tested first, because the mask would wrap that step to the west edge.
    const bool in = sx < kSide / 2 && keep(t.cells[size_t(sx & (kSide - 1)) * kSide + size_t(iz)]);
    if (in && start < 0) start = sx;
    if (!in && start >= 0) {
      const int64_t x0 = int64_t(start) << kCellShift, x1 = int64_t(sx) << kCellShift;
      const int64_t z0 = int64_t(sz) << kCellShift, z1 = int64_t(sz + 1) << kCellShift;
      // The larger z is the top of the box.
      out->push_back(Box(MapX(x0), MapZ(z1), MapX(x1), MapZ(z0), rgba));
      start = -1;
    }
  }
}

}  // namespace

std::vector<ShapeSource> DrawTheatreMap(const GeneratedTerrain& t) {
  std::vector<ShapeSource> shapes;
  shapes.push_back(Box(-500, 500, 500, -500, kSea));
  for (const Band& band : kBands) {
    for (int32_t sz = -kSide / 2; sz < kSide / 2; ++sz) {
      RowRuns(
          t, sz, band.rgba,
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
