/*
 * Converts terrain maps and colour tables between stored bytes and memory, and owns the loaded
 * map, its colours and the renderer's work buffers. LoadTerrainMap decodes and checks both members
 * in fresh memory and replaces the current map only when everything has passed. The work buffers
 * are then allocated if absent and kept from one map to the next until FreeTerrainMap releases
 * everything.
 */
#include "graphics/terrain_map.h"

#include <cstdio>
#include <cstring>

#include "platform/archive.h"
#include "platform/bytes.h"
#include "platform/fixed_math.h"

TerrainCell* gTerrainMap = nullptr;
uint32_t* gTerrainColours = nullptr;
int32_t gTerrainColourCount = 0;
Model** gTerrainCellLists = nullptr;
uint32_t* gPolygonCommandBuffer = nullptr;
ModelPolygon** gCollectedPolygons = nullptr;
const uint32_t** gVertexColourPointers = nullptr;
VertexProjection* gVertexProjectionCache = nullptr;
Vector3* gCameraVertices = nullptr;

// Reads twelve 16-bit plane values and six single bytes, 30 in all, which must be readable at
// data. A refused cell is left partly filled.
TerrainError DecodeTerrainCell(const uint8_t* data, TerrainCell* cell) {
  ByteReader in(data, kTerrainCellBytes, ByteOrder::Big);
  TerrainCell& c = *cell;
  for (auto& plane : c.planes) {
    for (int16_t& v : plane) v = in.i16();
    // The height under a point divides by the vertical component.
    if (plane[1] == 0) return TerrainError::ZeroVertical;
  }
  c.cornerRoot = in.u8();
  c.centreRoot = in.u8();
  c.colour = in.u8();
  c.texture = in.u8();
  c.surface = in.u8();
  c.spare = in.u8();
  return in.ok() ? TerrainError::None : TerrainError::WrongSize;
}

// Stops at the first bad cell, so after an error the earlier cells are already written and the
// array should not be used.
TerrainError DecodeTerrainMap(const uint8_t* data, size_t size, TerrainCell* cells) {
  if (data == nullptr || size != kTerrainMapBytes) return TerrainError::WrongSize;
  for (int32_t i = 0; i < kTerrainCellCount; ++i) {
    const TerrainError e = DecodeTerrainCell(data + size_t(i) * kTerrainCellBytes, &cells[i]);
    if (e != TerrainError::None) return e;
  }
  return TerrainError::None;
}

// Must write the fields in the order DecodeTerrainCell reads them. Nothing is checked here: a
// plane with a zero vertical is written, though decoding would refuse it.
void EncodeTerrainMap(const TerrainCell* cells, uint8_t* out) {
  ByteWriter w(out, kTerrainMapBytes, ByteOrder::Big);
  for (int32_t i = 0; i < kTerrainCellCount; ++i) {
    const TerrainCell& c = cells[i];
    for (const auto& plane : c.planes) {
      for (int16_t v : plane) w.i16(v);
    }
    w.u8(c.cornerRoot);
    w.u8(c.centreRoot);
    w.u8(c.colour);
    w.u8(c.texture);
    w.u8(c.surface);
    w.u8(c.spare);
  }
}

TerrainError DecodeTerrainColours(const uint8_t* data, size_t size, uint32_t* words,
                                  int32_t* count) {
  *count = 0;
  if (data == nullptr || size == 0 || size % 4 != 0) return TerrainError::WrongSize;
  // Entries past 256 are dropped without an error, since a cell's one-byte index cannot reach
  // them: 2048 bytes hold 512 colours, of which 256 are kept.
  const size_t n = size / 4 < size_t(kMaxTerrainColours) ? size / 4 : size_t(kMaxTerrainColours);
  for (size_t i = 0; i < n; ++i) words[i] = LoadLE32(data + 4 * i);  // bytes r, g, b, a
  *count = int32_t(n);
  return TerrainError::None;
}

TerrainError CheckTerrainColourIndices(const TerrainCell* cells, int32_t colourCount) {
  for (int32_t i = 0; i < kTerrainCellCount; ++i) {
    // The index must be below the count: with 12 colours, 11 passes and 12 is refused.
    if (cells[i].colour >= colourCount) return TerrainError::ColourOutOfRange;
  }
  return TerrainError::None;
}

namespace {

// A buffer that exists is kept as it is, neither resized nor zeroed again.
template <typename T>
bool Allocate(T*& buffer, size_t bytes) {
  if (buffer == nullptr) buffer = static_cast<T*>(AllocZeroed(int32_t(bytes)));
  return buffer != nullptr;
}

// The null left behind is what lets Allocate make the buffer anew.
template <typename T>
void Release(T*& buffer) {
  FreeBlock(const_cast<void*>(static_cast<const void*>(buffer)));
  buffer = nullptr;
}

// Loads a member by the template numbered 100 x n; its size goes to *size.
uint8_t* LoadNumbered(const char* nameTemplate, int32_t number, uint32_t* size) {
  char name[16];
  std::snprintf(name, sizeof name, "%s", nameTemplate);
  char digits[12];
  const int written = std::snprintf(digits, sizeof digits, "%d", number);
  const size_t length = std::strlen(name);
  // At most three digits fit the template's zeros. On this return *size is not written.
  if (number < 0 || written <= 0 || size_t(written) > 3) return nullptr;
  // The digits replace the end of the name: 300 turns TTM000 into TTM300, while 0 overwrites one
  // zero and leaves TTM000.
  std::memcpy(name + length - size_t(written), digits, size_t(written));
  *size = GetArchiveMemberSize(name);
  return static_cast<uint8_t*>(LoadArchiveMember(name));
}

}  // namespace

// Accepts n from 0 to 9, that is members 000 to 900.
int32_t LoadTerrainMap(int32_t n) {
  if (n < 0 || n > 9) return 0;
  uint32_t mapSize = 0, colourSize = 0;
  uint8_t* map = LoadNumbered("TTM000", 100 * n, &mapSize);
  uint8_t* colours = LoadNumbered("TTC000", 100 * n, &colourSize);
  bool ok = map != nullptr && colours != nullptr;
  TerrainCell* cells = nullptr;
  uint32_t words[kMaxTerrainColours];
  int32_t count = 0;
  if (ok) {
    cells = static_cast<TerrainCell*>(AllocZeroed(int32_t(sizeof(TerrainCell) * kTerrainCellCount)));
    ok = cells != nullptr && DecodeTerrainMap(map, mapSize, cells) == TerrainError::None &&
         DecodeTerrainColours(colours, colourSize, words, &count) == TerrainError::None &&
         CheckTerrainColourIndices(cells, count) == TerrainError::None;
  }
  // The stored members are no longer needed once decoded, whether or not that succeeded.
  FreeBlock(map);
  FreeBlock(colours);
  if (ok) {
    // The table gets its exact size, and is allocated before the old map is released so that a
    // shortage here leaves that map in use.
    auto* table = static_cast<uint32_t*>(AllocZeroed(int32_t(sizeof(uint32_t) * size_t(count))));
    ok = table != nullptr;
    if (ok) {
      std::memcpy(table, words, sizeof(uint32_t) * size_t(count));
      Release(gTerrainMap);
      Release(gTerrainColours);
      gTerrainMap = cells;
      gTerrainColours = table;
      gTerrainColourCount = count;
      // The map now belongs to gTerrainMap; without this the FreeBlock below would free it.
      cells = nullptr;
    }
  }
  FreeBlock(cells);
  if (!ok) return 0;
  // The new map is already in place here, so a 0 from this point does not mean that the former one
  // was kept. Allocation stops at the first buffer that fails.
  return Allocate(gTerrainCellLists, sizeof(Model*) * kTerrainCellCount) &&
                 Allocate(gPolygonCommandBuffer, kPolygonCommandBufferBytes) &&
                 Allocate(gCollectedPolygons, sizeof(ModelPolygon*) * kCollectedPolygonEntries) &&
                 Allocate(gVertexColourPointers, sizeof(uint32_t*) * kVertexColourEntries) &&
                 Allocate(gVertexProjectionCache, sizeof(VertexProjection) * kWorkBufferVertices) &&
                 Allocate(gCameraVertices, sizeof(Vector3) * kWorkBufferVertices)
             ? 1
             : 0;
}

void FreeTerrainMap() {
  Release(gTerrainMap);
  Release(gTerrainColours);
  // The count goes to zero with the table, so no colour index passes a range test against it.
  gTerrainColourCount = 0;
  Release(gTerrainCellLists);
  Release(gPolygonCommandBuffer);
  Release(gCollectedPolygons);
  Release(gVertexColourPointers);
  Release(gVertexProjectionCache);
  Release(gCameraVertices);
}
