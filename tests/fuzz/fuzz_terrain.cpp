// Fuzzes the terrain map reader and the terrain queries: the input, repeated to the map's size,
// is decoded (or refused), and every query on the decoded map answers without reading outside it.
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

int WriteSeeds(const std::string& folder) {
  std::vector<std::vector<uint8_t>> seeds;
  // Points first (24 bytes), then one cell repeated: a flat cell with b = 16384 in every plane.
  std::vector<uint8_t> flat(24 + 30, 0);
  for (int t = 0; t < 4; ++t) flat[24 + 6 * t + 2] = 0x40;
  flat[24 + 24] = 30;
  flat[24 + 25] = 31;
  seeds.push_back(flat);
  std::vector<uint8_t> tilted = flat;
  for (int t = 0; t < 4; ++t) tilted[24 + 6 * t] = 0x08;
  for (int i = 0; i < 24; ++i) tilted[i] = uint8_t(0x11 * i);
  seeds.push_back(tilted);
  seeds.push_back(std::vector<uint8_t>(7, 0x80));
  return WriteSeedFiles(folder, seeds) ? 0 : 1;
}

int32_t Read32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}

std::vector<uint8_t> gImage(kTerrainMapBytes);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("VESKA_WRITE_SEEDS")) std::exit(WriteSeeds(folder));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A short input is refused as a map of its own size.
  TerrainCell* cells = static_cast<TerrainCell*>(
      AllocZeroed(int32_t(sizeof(TerrainCell) * kTerrainCellCount)));
  if (cells == nullptr) std::abort();
  if (DecodeTerrainMap(data, size, cells) != TerrainError::WrongSize &&
      size != kTerrainMapBytes) {
    std::abort();
  }
  if (size <= 24) {
    FreeBlock(cells);
    return 0;
  }
  Vector3 a{Read32(data), Read32(data + 4), Read32(data + 8)};
  Vector3 b{Read32(data + 12), Read32(data + 16), Read32(data + 20)};
  const uint8_t* body = data + 24;
  const size_t bodySize = size - 24;
  for (size_t i = 0; i < kTerrainMapBytes; ++i) gImage[i] = body[i % bodySize];
  if (DecodeTerrainMap(gImage.data(), gImage.size(), cells) != TerrainError::None) {
    FreeBlock(cells);
    return 0;
  }
  for (int32_t i = 0; i < kTerrainCellCount; ++i) {
    for (const auto& plane : cells[i].planes) {
      if (plane[1] == 0) std::abort();
    }
  }
  gTerrainMap = cells;
  GetTerrainHeightUnderPoint(a);
  GetGroundHeightWithObjects(b, nullptr);
  DoesPointHitObjectsOrTerrain(a, nullptr);
  Vector3 centre, cornerA, cornerB, hit;
  GetTerrainTriangleCorners(b, &centre, &cornerA, &cornerB);
  // Keep the segments to a few dozen cells so each input stays quick.
  b.x = int32_t(uint32_t(a.x) + uint32_t(b.x >> 5));
  b.z = int32_t(uint32_t(a.z) + uint32_t(b.z >> 5));
  IsSegmentBlockedByTerrain(a, b);
  DoesSegmentHitTerrain(&hit, a, b);
  gTerrainMap = nullptr;
  FreeBlock(cells);
  return 0;
}
