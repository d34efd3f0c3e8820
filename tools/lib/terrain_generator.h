// The theatre's terrain: a seeded generator of one 256 x 256 cell map (sea, coast, islands, hills,
// rivers) that leaves the carrier's sea area open, flattens every airbase, puts water under the
// bridges and land under the other places of the place table, quantises every height to a root
// and computes every triangle plane from the quantised heights, so that the height query, the
// drawn tile and the line of sight all agree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/terrain_map.h"

// A town: the cell holding the point and the cells whose centres lie within the radius (cell
// units, signed like the continent) are built up, where they are open land.
struct TerrainTown {
  double x = 0, z = 0, radius = 0;
};

struct TerrainParams {
  uint32_t seed = 1;
  // Land mass: an ellipse (cell units, signed) distorted by noise.
  double continentX = -18, continentZ = 22;
  double continentRadiusX = 32, continentRadiusZ = 24;
  double mountainFeet = 8000;   // peak height of the hills
  int32_t islands = 9;          // small islands scattered in the open sea
  double carrierSeaCells = 6;   // open sea kept around the carrier's position
  std::vector<TerrainTown> towns;
};

// Reads "key value" lines ('#' comments): seed, continent X Z, radius X Z, mountains FEET,
// islands N, carriersea CELLS, and any number of town X Z RADIUS. False with `error`
// ("line N: ...").
bool ParseTerrainParams(const std::string& text, TerrainParams* params, std::string* error);

// Surface types written into the cells (high nibble of byte 28).
constexpr uint8_t kSurfaceGrass = 1;
constexpr uint8_t kSurfaceWaterType = 2;
constexpr uint8_t kSurfaceForest = 3;
constexpr uint8_t kSurfaceHills = 5;
constexpr uint8_t kSurfaceRock = 6;
constexpr uint8_t kSurfaceSnow = 11;
constexpr uint8_t kSurfaceHard = 0;  // airbase ground: hard enough to land on

// Colour indices of the generated colour table.
enum TerrainColour : uint8_t {
  kColourDeepSea, kColourSea, kColourShallows, kColourBeach, kColourGrass, kColourMeadow,
  kColourForest, kColourHills, kColourRock, kColourHighRock, kColourSnow, kColourAirbase,
  kColourTargetGround, kColourRiver, kColourFarmland, kColourTown, kColourCount
};

struct GeneratedTerrain {
  std::vector<TerrainCell> cells;   // 65,536, ix-major
  std::vector<uint32_t> colours;    // red in the lowest byte
};

// The root whose height (r x r - 375) x 64 is nearest to `height` (0..255).
uint8_t QuantiseHeightToRoot(int32_t height);

// The unit normal (16384 = 1.0, b > 0) of the plane through the centre (height hc) and two outer
// corners of a cell's triangle t (0..3), corner heights by corner: low-x low-z, high-x low-z,
// low-x high-z, high-x high-z.
void ComputeTerrainPlane(int triangle, int32_t centreHeight, const int32_t cornerHeights[4],
                         int16_t plane[3]);

// Generates the theatre.
void GenerateTerrain(const TerrainParams& params, GeneratedTerrain* terrain);
