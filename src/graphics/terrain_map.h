// The terrain map: 256 x 256 square cells, each cut by its two diagonals into four planar
// triangles that meet at the cell centre, with quantised corner and centre heights, a colour, a
// texture tile and a surface type; the terrain colour table; and the renderer's work buffers,
// which live as long as the map.
//
// Stored form ("TTM000" numbered 100 x n): 65,536 cells of 30 bytes, cell (ix, iz) at byte
// (ix x 256 + iz) x 30, the twelve plane values of each cell big-endian; no header. The colour
// table ("TTC000" numbered 100 x n) is an array of four-byte colours red, green, blue, alpha.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/vector_math.h"

struct Model;
struct ModelPolygon;

constexpr int32_t kTerrainCellsPerSide = 256;
constexpr int32_t kTerrainCellCount = kTerrainCellsPerSide * kTerrainCellsPerSide;
constexpr int32_t kTerrainCellShift = 21;
constexpr int32_t kTerrainCellSize = 0x200000;
constexpr int32_t kTerrainHalfCell = 0x100000;
constexpr size_t kTerrainCellBytes = 30;
constexpr size_t kTerrainMapBytes = kTerrainCellBytes * kTerrainCellCount;  // 1,966,080

// Triangles of a cell: 0 at the high-z edge, 1 at the low-z edge, 2 at the high-x edge, 3 at the
// low-x edge.
struct TerrainCell {
  int16_t planes[4][3];  // unit normal a, b, c of each triangle (16384 = 1.0; b vertical, never 0)
  uint8_t cornerRoot;    // height root of the low-x, low-z corner
  uint8_t centreRoot;    // height root of the centre
  uint8_t colour;        // index into the colour table
  uint8_t texture;       // 0 none; else bits 0-4 tile number, bits 5-6 rotation
  uint8_t surface;       // bits 4-7: surface type reported by height queries
  uint8_t spare;
};
static_assert(sizeof(TerrainCell) == 30, "cells keep their stored size");

// Height of a root: (r x r - 375) x 64 world units; below 0 lies under the water level.
constexpr int32_t TerrainRootHeight(uint8_t root) { return (int32_t(root) * root - 375) * 64; }

// Entry in the renderer's vertex projection cache (one per vertex of the model being drawn).
struct VertexProjection {
  uint8_t projected;
  uint8_t inFront;
  uint16_t spare;
  int32_t x, y;
};
static_assert(sizeof(VertexProjection) == 12);

constexpr int32_t kPolygonCommandBufferBytes = 102400;
constexpr int32_t kCollectedPolygonEntries = 2048;  // 2,047 polygons and the null end
constexpr int32_t kVertexColourEntries = 2048;
constexpr int32_t kWorkBufferVertices = 4096;

// Loaded map and colour table; null while none is loaded.
extern TerrainCell* gTerrainMap;           // kTerrainCellCount cells, ix-major
extern uint32_t* gTerrainColours;          // red in the lowest byte
extern int32_t gTerrainColourCount;
// Work buffers, allocated with the map.
extern Model** gTerrainCellLists;                // 65,536 collision list heads (ix-major)
extern uint32_t* gPolygonCommandBuffer;          // 102,400 bytes of command words
extern ModelPolygon** gCollectedPolygons;        // kCollectedPolygonEntries
extern const uint32_t** gVertexColourPointers;   // kVertexColourEntries
extern VertexProjection* gVertexProjectionCache; // kWorkBufferVertices
extern Vector3* gCameraVertices;                 // kWorkBufferVertices

// The cell of a world point: ((x >> 21) & 255, (z >> 21) & 255).
inline int32_t TerrainCellIndexX(int32_t x) { return (x >> kTerrainCellShift) & 255; }
inline TerrainCell& TerrainCellAt(int32_t ix, int32_t iz) {
  return gTerrainMap[(ix & 255) * kTerrainCellsPerSide + (iz & 255)];
}

// Loads "TTM000" and "TTC000" numbered 100 x n and allocates the work buffers (each only when not
// allocated yet). 0 when a member is missing or refused or memory is short; what was allocated
// stays until UnloadAllObjectData.
int32_t LoadTerrainMap(int32_t n);
// Frees the map, the colour table and the work buffers (part of UnloadAllObjectData).
void FreeTerrainMap();

// Why a terrain member was refused.
enum class TerrainError {
  None,
  WrongSize,        // the map is not 1,966,080 bytes, or the colour table not whole words
  ZeroVertical,     // a triangle plane with b = 0 (a vertical plane has no height)
  ColourOutOfRange, // a cell's colour index past the colour table
};

// The codecs: decode a stored map into 65,536 cells (which the caller provides), a colour table
// into at most 256 words (*count of them), and check that every cell's colour index lies in
// the table.
TerrainError DecodeTerrainMap(const uint8_t* data, size_t size, TerrainCell* cells);
// One stored cell record (kTerrainCellBytes at `data`), as the map decoder reads each.
TerrainError DecodeTerrainCell(const uint8_t* data, TerrainCell* cell);
TerrainError DecodeTerrainColours(const uint8_t* data, size_t size, uint32_t* words,
                                  int32_t* count);
constexpr int32_t kMaxTerrainColours = 256;
TerrainError CheckTerrainColourIndices(const TerrainCell* cells, int32_t colourCount);
// The stored form of one map (the inverse of DecodeTerrainMap), kTerrainMapBytes into `out`.
void EncodeTerrainMap(const TerrainCell* cells, uint8_t* out);
