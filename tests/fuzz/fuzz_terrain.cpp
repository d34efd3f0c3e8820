// Fuzzes the terrain map reader and the terrain queries. An input is two points (24 bytes) and
// cell records: each record is decoded (or refused) by the map's own record decoder and the cells
// take a window of a flat map around the first point, where every query then answers without
// reading outside the map. An input of a whole map (24 + 1,966,080 bytes) goes through the map
// decoder instead; any other size is refused by it.
//
// With VESKA_WRITE_SEEDS=<folder> set, the first call writes a few seed inputs there and exits.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "file_output.h"
#include "graphics/terrain_map.h"
#include "graphics/terrain_query.h"
#include "platform/fixed_math.h"

namespace {

constexpr int32_t kWindow = 8;  // the window of cells an input replaces: 8 x 8 at most

int WriteSeeds(const std::string& folder) {
  std::vector<std::vector<uint8_t>> seeds;
  // Points first (24 bytes), then one cell: a flat cell with b = 16384 in every plane.
  std::vector<uint8_t> flat(24 + 30, 0);
  for (int t = 0; t < 4; ++t) flat[24 + 6 * t + 2] = 0x40;
  flat[24 + 24] = 30;
  flat[24 + 25] = 31;
  seeds.push_back(flat);
  // Tilted planes, points inside the window, four cells.
  std::vector<uint8_t> tilted = flat;
  for (int t = 0; t < 4; ++t) tilted[24 + 6 * t] = 0x08;
  for (int i = 0; i < 24; ++i) tilted[i] = uint8_t(0x11 * i);
  for (int c = 0; c < 3; ++c) tilted.insert(tilted.end(), tilted.begin() + 24, tilted.begin() + 54);
  seeds.push_back(tilted);
  // A water cell (roots below the water level) and a record with a vertical plane.
  std::vector<uint8_t> water = flat;
  water[24 + 24] = 2;
  water[24 + 25] = 3;
  water.insert(water.end(), 30, 0);
  seeds.push_back(water);
  seeds.push_back(std::vector<uint8_t>(7, 0x80));
  return WriteSeedFiles(folder, seeds) ? 0 : 1;
}

int32_t Read32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}

TerrainCell gFlat{};
TerrainCell* gCells = nullptr;

void RunQueries(Vector3 a, Vector3 b) {
  GetTerrainHeightUnderPoint(a);
  GetGroundHeightWithObjects(b, nullptr);
  DoesPointHitObjectsOrTerrain(a, nullptr);
  Vector3 centre, cornerA, cornerB, hit;
  GetTerrainTriangleCorners(b, &centre, &cornerA, &cornerB);
  // Keep the segments to a few cells so each input stays quick.
  b.x = int32_t(uint32_t(a.x) + uint32_t(b.x >> 8));
  b.z = int32_t(uint32_t(a.z) + uint32_t(b.z >> 8));
  IsSegmentBlockedByTerrain(a, b);
  DoesSegmentHitTerrain(&hit, a, b);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("VESKA_WRITE_SEEDS")) std::exit(WriteSeeds(folder));
  for (auto& plane : gFlat.planes) plane[1] = 16384;
  gFlat.cornerRoot = gFlat.centreRoot = 30;
  gCells = static_cast<TerrainCell*>(AllocZeroed(int32_t(sizeof(TerrainCell) * kTerrainCellCount)));
  if (gCells == nullptr) std::abort();
  for (int32_t i = 0; i < kTerrainCellCount; ++i) gCells[i] = gFlat;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 24) return 0;
  Vector3 a{Read32(data), Read32(data + 4), Read32(data + 8)};
  Vector3 b{Read32(data + 12), Read32(data + 16), Read32(data + 20)};
  const uint8_t* body = data + 24;
  const size_t bodySize = size - 24;

  // The whole map through the map decoder.
  if (bodySize == kTerrainMapBytes) {
    auto* cells = static_cast<TerrainCell*>(
        AllocZeroed(int32_t(sizeof(TerrainCell) * kTerrainCellCount)));
    if (cells == nullptr) std::abort();
    if (DecodeTerrainMap(body, bodySize, cells) == TerrainError::None) {
      gTerrainMap = cells;
      RunQueries(a, b);
      gTerrainMap = nullptr;
    }
    FreeBlock(cells);
    return 0;
  }
  if (DecodeTerrainMap(body, bodySize, gCells) != TerrainError::WrongSize) std::abort();

  // The records into the window round the first point's cell.
  const size_t records = bodySize / kTerrainCellBytes;
  if (records == 0 || records > size_t(kWindow * kWindow)) return 0;
  const int32_t ix0 = TerrainCellIndexX(a.x), iz0 = TerrainCellIndexX(a.z);
  for (size_t r = 0; r < records; ++r) {
    TerrainCell cell;
    if (DecodeTerrainCell(body + r * kTerrainCellBytes, &cell) != TerrainError::None) return 0;
    for (const auto& plane : cell.planes) {
      if (plane[1] == 0) std::abort();  // refused above
    }
    gCells[((ix0 + int32_t(r) / kWindow) & 255) * kTerrainCellsPerSide +
           ((iz0 + int32_t(r) % kWindow) & 255)] = cell;
  }
  gTerrainMap = gCells;
  RunQueries(a, b);
  gTerrainMap = nullptr;
  for (size_t r = 0; r < records; ++r) {
    gCells[((ix0 + int32_t(r) / kWindow) & 255) * kTerrainCellsPerSide +
           ((iz0 + int32_t(r) % kWindow) & 255)] = gFlat;
  }
  return 0;
}
