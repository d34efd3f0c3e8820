// The terrain generator: the same seed gives the same map, heights are whole roots, every plane
// comes from the quantised heights, and the place table's airbases, bridges and carrier find the
// ground they need.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "db3d_writer.h"
#include "fixtures/game_folder.h"
#include "graphics/texture_table.h"
#include "graphics/terrain_map.h"
#include "graphics/terrain_query.h"
#include "host/host.h"
#include "terrain_generator.h"
#include "editor/place_table.h"

namespace {

// One generated theatre, shared by the tests (generation takes a fraction of a second).
const GeneratedTerrain& Theatre() {
  static const GeneratedTerrain terrain = [] {
    GeneratedTerrain t;
    GenerateTerrain(TerrainParams{}, &t);
    return t;
  }();
  return terrain;
}

const TerrainCell& Cell(const GeneratedTerrain& t, int ix, int iz) { return t.cells[size_t(ix & 255) * 256 + size_t(iz & 255)]; }

int CellOf(int32_t world) { return (world >> kTerrainCellShift) & 255; }

TEST(TerrainGenerator, SameSeedSameBytesOtherSeedOtherMap) {
  GeneratedTerrain again, other;
  GenerateTerrain(TerrainParams{}, &again);
  TerrainParams p;
  p.seed = 2;
  GenerateTerrain(p, &other);
  EXPECT_EQ(EncodeTerrainCells(again.cells), EncodeTerrainCells(Theatre().cells));
  EXPECT_EQ(EncodeTerrainColourTable(again.colours), EncodeTerrainColourTable(Theatre().colours));
  EXPECT_NE(EncodeTerrainCells(other.cells), EncodeTerrainCells(Theatre().cells));
  EXPECT_EQ(EncodeTerrainCells(Theatre().cells).size(), kTerrainMapBytes);
}

TEST(TerrainGenerator, HeightsQuantiseToTheNearestRoot) {
  struct Case {
    int32_t height;
    uint8_t root;
  };
  const Case cases[] = {
      {-24000, 0},  {-30000, 0},  {-896, 19},  {-1, 19},   {300, 19},  {400, 20},   {1600, 20},
      {4200, 21},   {4137600, 255}, {9000000, 255}, {TerrainRootHeight(100), 100},
      {TerrainRootHeight(100) + 100, 100},  // (2r+1) x 64 between neighbours: nearer the lower
  };
  for (const Case& c : cases) EXPECT_EQ(QuantiseHeightToRoot(c.height), c.root) << c.height;
  for (int r = 0; r < 256; ++r) EXPECT_EQ(QuantiseHeightToRoot(TerrainRootHeight(uint8_t(r))), r);
}

TEST(TerrainGenerator, EveryPlaneComesFromTheQuantisedHeights) {
  const GeneratedTerrain& t = Theatre();
  int slopes = 0;
  for (int ix = 0; ix < 256; ++ix) {
    for (int iz = 0; iz < 256; ++iz) {
      const TerrainCell& c = Cell(t, ix, iz);
      const int32_t corners[4] = {TerrainRootHeight(Cell(t, ix, iz).cornerRoot),
                                  TerrainRootHeight(Cell(t, ix + 1, iz).cornerRoot),
                                  TerrainRootHeight(Cell(t, ix, iz + 1).cornerRoot),
                                  TerrainRootHeight(Cell(t, ix + 1, iz + 1).cornerRoot)};
      for (int k = 0; k < 4; ++k) {
        int16_t plane[3];
        ComputeTerrainPlane(k, TerrainRootHeight(c.centreRoot), corners, plane);
        ASSERT_EQ(std::memcmp(plane, c.planes[k], sizeof plane), 0) << ix << " " << iz << " triangle " << k;
        ASSERT_GT(c.planes[k][1], 0);
        const double length = std::sqrt(double(plane[0]) * plane[0] + double(plane[1]) * plane[1] + double(plane[2]) * plane[2]);
        ASSERT_NEAR(length, 16384, 2);
        slopes += plane[1] < 16300;
      }
      ASSERT_LT(c.colour, t.colours.size());
    }
  }
  EXPECT_GT(slopes, 100);  // hills, not a flat sheet
}

// Water's colours stand only on water: a cell whose ground is land (not the water surface) never
// shows the sea's or the river's blue, and every place's own cell (the ranges and targets) shows
// land.
TEST(TerrainGenerator, LandNeverWearsTheColourOfWater) {
  const GeneratedTerrain& t = Theatre();
  int banks = 0;
  for (int ix = 0; ix < 256; ++ix) {
    for (int iz = 0; iz < 256; ++iz) {
      const TerrainCell& c = Cell(t, ix, iz);
      const bool waterColour = c.colour == kColourDeepSea || c.colour == kColourSea ||
                               c.colour == kColourShallows || c.colour == kColourRiver;
      if ((c.surface >> 4) != kSurfaceWaterType) {
        EXPECT_FALSE(waterColour) << ix << " " << iz << " colour " << int(c.colour);
        banks += c.colour == kColourMeadow && (c.surface >> 4) == kSurfaceHills;
      }
    }
  }
  EXPECT_GT(banks, 0) << "the river banks are there, as land";
}

// On the 3D cards a cell with water wears its tile over the water as well as on its bank, so the
// tile of the river's cells is the one the player sees as the river: it must read as the river's
// blue of the colour table (put through the palette's gamma, as every ground tile is), not as
// the grass around it. Read from the pictures the build painted for this theatre.
TEST(TerrainGenerator, TheRiversTileOnThe3DCardsIsWater) {
  ASSERT_TRUE(host::Init(host::Backend::Headless));
  const GeneratedTerrain& t = Theatre();
  const uint32_t river = t.colours[kColourRiver];
  double want[3];
  for (int k = 0; k < 3; ++k) want[k] = 255.0 * std::pow(double((river >> (8 * k)) & 255) / 255.0, 0.7);
  std::vector<bool> seen(32, false);
  for (const TerrainCell& c : t.cells) {
    if (c.colour != kColourRiver || c.texture == 0 || seen[c.texture & 31]) continue;
    seen[c.texture & 31] = true;
    char name[32];
    std::snprintf(name, sizeof name, "/Textures HRO/TTEX0%02d.TGA", c.texture & 31);
    SCOPED_TRACE(name);
    TgaImage tile;
    ASSERT_TRUE(ReadTgaFile(fixtures::GameFolder() + name, &tile));
    double mean[3] = {0, 0, 0};
    const size_t pixels = size_t(tile.width) * size_t(tile.height);
    for (size_t i = 0; i < pixels; ++i) {
      for (int k = 0; k < 3; ++k) mean[k] += tile.pixels[i * size_t(tile.channels) + size_t(k)];
    }
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(mean[k] / double(pixels), want[k], 16.0) << "channel " << k;
  }
  EXPECT_TRUE(std::find(seen.begin(), seen.end(), true) != seen.end()) << "the rivers wear a tile";
  host::Shutdown();
}

// The game's height query over the generated map meets each triangle's outer corners and the
// cell centre at their root heights (up to the normal's rounding).
TEST(TerrainGenerator, HeightQueryMeetsTheRootsAtTheTriangleCorners) {
  std::vector<TerrainCell> cells = Theatre().cells;
  TerrainCell* saved = gTerrainMap;
  gTerrainMap = cells.data();
  int tested = 0;
  for (int ix = 200; ix < 256; ix += 3) {
    for (int iz = 0; iz < 45; iz += 2) {
      const int32_t x0 = ix << kTerrainCellShift, z0 = iz << kTerrainCellShift;
      const TerrainCell& c = Cell(Theatre(), ix, iz);
      const int32_t centre = TerrainRootHeight(c.centreRoot);
      Vector3 mid{x0 + kTerrainHalfCell, 0, z0 + kTerrainHalfCell};
      GetTerrainHeightUnderPoint(mid);
      EXPECT_EQ(gHeightQueryRawHeight, centre);
      // Near the low-x, low-z corner inside triangle 1 (the low-z edge).
      Vector3 corner{x0 + 64, 0, z0 + 1};
      GetTerrainHeightUnderPoint(corner);
      const int32_t want = TerrainRootHeight(c.cornerRoot);
      EXPECT_NEAR(gHeightQueryRawHeight, want, 400 + std::abs(want - centre) / 50) << ix << " " << iz;
      ++tested;
    }
  }
  gTerrainMap = saved;
  EXPECT_GT(tested, 100);
}

TEST(TerrainGenerator, PlacesFindTheirGround) {
  const GeneratedTerrain& t = Theatre();
  // The carrier's sea: every cell within five cells of the carrier is wholly under water.
  for (int dx = -5; dx <= 5; ++dx) {
    for (int dz = -5; dz <= 5; ++dz) {
      const TerrainCell& c = Cell(t, dx, dz);
      EXPECT_LT(c.centreRoot, 20);
      EXPECT_LT(c.cornerRoot, 20);
      EXPECT_EQ(c.surface >> 4, kSurfaceWaterType);
    }
  }
  int airbases = 0;
  for (int i = 1; i < kPlaceCount; ++i) {
    const TheatrePlace& p = kTheatrePlaces[i];
    SCOPED_TRACE(p.name);
    const int ix = CellOf(PlaceWorldX(p)), iz = CellOf(PlaceWorldZ(p));
    const TerrainCell& c = Cell(t, ix, iz);
    if (p.type == PlaceType::Airbase) {
      // Flat and hard: five equal roots above the water, four level planes.
      ++airbases;
      EXPECT_GE(c.centreRoot, 20);
      EXPECT_EQ(Cell(t, ix, iz).cornerRoot, c.centreRoot);
      EXPECT_EQ(Cell(t, ix + 1, iz).cornerRoot, c.centreRoot);
      EXPECT_EQ(Cell(t, ix, iz + 1).cornerRoot, c.centreRoot);
      EXPECT_EQ(Cell(t, ix + 1, iz + 1).cornerRoot, c.centreRoot);
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(c.planes[k][0], 0);
        EXPECT_EQ(c.planes[k][1], 16384);
        EXPECT_EQ(c.planes[k][2], 0);
      }
      EXPECT_EQ(c.surface >> 4, kSurfaceHard);
      EXPECT_EQ(c.colour, kColourAirbase);
    } else if (p.type == PlaceType::Bridge) {
      // Water under the bridge: the cell has points under the water level.
      const int under = (c.centreRoot < 20) + (Cell(t, ix, iz).cornerRoot < 20) + (Cell(t, ix + 1, iz).cornerRoot < 20) +
                        (Cell(t, ix, iz + 1).cornerRoot < 20) + (Cell(t, ix + 1, iz + 1).cornerRoot < 20);
      EXPECT_GE(under, 1);
    } else if (p.type != PlaceType::Carrier) {
      // Land under the other places: some point of their cell above the water.
      const int over = (c.centreRoot >= 20) + (Cell(t, ix, iz).cornerRoot >= 20) + (Cell(t, ix + 1, iz).cornerRoot >= 20) +
                       (Cell(t, ix, iz + 1).cornerRoot >= 20) + (Cell(t, ix + 1, iz + 1).cornerRoot >= 20);
      EXPECT_GE(over, 1);
    }
  }
  EXPECT_EQ(airbases, 7);
  // Open land is never the hard surface outside the airbases, and water never rough land.
  int hard = 0;
  for (const TerrainCell& c : t.cells) hard += (c.surface >> 4) == kSurfaceHard;
  EXPECT_EQ(hard, 7);
}

TEST(TerrainGenerator, ParametersAreReadAndBadOnesRefused) {
  TerrainParams p;
  std::string error;
  ASSERT_TRUE(ParseTerrainParams("seed 7 # comment\ncontinent -3 4\nradius 10 12\nmountains 900\nislands 2\ncarriersea 5\n"
                                 "town -8.5 4.3 1.2\ntown 1 2 0\n",
                                 &p, &error))
      << error;
  ASSERT_EQ(p.towns.size(), 2u);
  EXPECT_EQ(p.towns[0].x, -8.5);
  EXPECT_EQ(p.towns[0].radius, 1.2);
  EXPECT_EQ(p.towns[1].z, 2);
  EXPECT_EQ(p.seed, 7u);
  EXPECT_EQ(p.continentX, -3);
  EXPECT_EQ(p.continentRadiusZ, 12);
  EXPECT_EQ(p.mountainFeet, 900);
  EXPECT_EQ(p.islands, 2);
  EXPECT_EQ(p.carrierSeaCells, 5);
  const struct {
    const char* text;
    const char* message;
  } bad[] = {
      {"seed -1\n", "line 1: bad value for seed"},
      {"\nradius 0 5\n", "line 2: bad value for radius"},
      {"islands 2 3\n", "bad value for islands"},
      {"mountains 99999\n", "bad value for mountains"},
      {"lakes 3\n", "unknown statement lakes"},
      {"town 1 2\n", "bad value for town"},
      {"town 1 2 -1\n", "bad value for town"},
  };
  for (const auto& b : bad) {
    TerrainParams q;
    error.clear();
    EXPECT_FALSE(ParseTerrainParams(b.text, &q, &error)) << b.text;
    EXPECT_NE(error.find(b.message), std::string::npos) << error;
  }
}

// Towns are built over open land only (banks too, where the river covers less than most of the
// cell), in their own colour and tile, and leave every height,
// plane and surface as it was: the simulation finds the same ground.
TEST(TerrainGenerator, TownsBuildOverOpenLandAndLeaveTheGroundAsItWas) {
  TerrainParams params;
  params.towns = {{-8.5, 4.3, 1.2}, {-9.49, 20.66, 0}};
  GeneratedTerrain t;
  GenerateTerrain(params, &t);
  const GeneratedTerrain& plain = Theatre();
  ASSERT_EQ(t.colours.size(), size_t(kColourCount));
  int built = 0;
  for (size_t i = 0; i < t.cells.size(); ++i) {
    const TerrainCell& a = t.cells[i];
    const TerrainCell& b = plain.cells[i];
    SCOPED_TRACE(i);
    ASSERT_EQ(std::memcmp(a.planes, b.planes, sizeof a.planes), 0);
    ASSERT_EQ(a.cornerRoot, b.cornerRoot);
    ASSERT_EQ(a.centreRoot, b.centreRoot);
    ASSERT_EQ(a.surface, b.surface);
    if (a.colour != kColourTown) {
      EXPECT_EQ(a.colour, b.colour);
      EXPECT_EQ(a.texture, b.texture);
      continue;
    }
    ++built;
    EXPECT_EQ(a.texture & 31, 15);
    EXPECT_TRUE(b.colour == kColourGrass || b.colour == kColourMeadow || b.colour == kColourFarmland ||
                b.colour == kColourTargetGround)
        << "a town over colour " << int(b.colour);
  }
  // Grisby's own cell, and more round Ostmar.
  EXPECT_EQ(Cell(t, -10, 20).colour, kColourTown);
  EXPECT_GE(built, 3);
}

// The place table's item lists, written out in full as the mission editor counts them.
TEST(TheatrePlaces, ItemListsExpandRunsAndPrefixes) {
  const struct {
    int place;
    std::vector<std::string> items;
  } cases[] = {
      {1, {"CARR"}},
      {9, {"BLDG97", "BLDG98", "BLDG99"}},
      {18, {"BLDG01", "BLDG02", "BLDG03", "BLDG04", "BLDG05", "BLDG06", "BLDG07", "BLDG08", "BLDG11", "BLDG21"}},
      {25, {"FLOW00", "FLOW01", "BLDG00", "BLDG01", "BLDG02"}},
      {27, {"BLDG13", "BLDG15", "BLDG18", "BLDG00", "BLDG01", "BLDG02", "BLDG03", "BLDG04"}},
  };
  for (const auto& c : cases) EXPECT_EQ(PlaceItems(kTheatrePlaces[c.place]), c.items) << c.place;
  for (int i = 1; i < kPlaceCount; ++i) {
    EXPECT_GE(PlaceItems(kTheatrePlaces[i]).size(), 1u);
    EXPECT_LE(PlaceItems(kTheatrePlaces[i]).size(), 15u);
  }
}

}  // namespace
