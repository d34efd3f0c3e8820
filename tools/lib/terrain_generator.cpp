#include "terrain_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "editor/place_table.h"

namespace {

constexpr int kSide = kTerrainCellsPerSide;
constexpr double kFeetToUnits = 120.0;
constexpr double kCellUnits = double(kTerrainCellSize);

// ---------------------------------------------------------------- seeded noise

uint32_t Hash(uint32_t seed, int32_t x, int32_t z) {
  uint32_t h = seed * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA77u ^ uint32_t(z) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// The terrain tile of a cell in the 3D render modes (TTEX<theatre><tile>, data/textures): by
// what the cell holds, in one of its four turns so that neighbours do not repeat. Open water
// has none (the water texture covers it); grass and farmland alternate between two tiles.
uint8_t TileTextureByte(uint8_t colour, uint32_t random) {
  uint8_t tile = 0;
  switch (colour) {
    case kColourGrass: tile = (random & 1) ? 1 : 14; break;
    case kColourMeadow: tile = 2; break;
    case kColourFarmland: tile = (random & 1) ? 3 : 4; break;
    case kColourForest: tile = 5; break;
    case kColourHills: tile = 6; break;
    case kColourRock: tile = 7; break;
    case kColourHighRock: tile = 8; break;
    case kColourSnow: tile = 9; break;
    case kColourBeach: tile = 10; break;
    case kColourAirbase: return 11;  // the mown stripes run north and south
    case kColourTargetGround: tile = 12; break;
    case kColourRiver: tile = 13; break;
    case kColourTown: tile = 15; break;
    default: return 0;
  }
  return uint8_t(tile | ((random >> 4) & 3) << 5);
}

double Lattice(uint32_t seed, int32_t x, int32_t z) { return double(Hash(seed, x, z) & 0xFFFFFF) / 8388607.5 - 1.0; }

double Smooth(double t) { return t * t * (3 - 2 * t); }

// Value noise in -1..1 with a lattice period of one unit.
double ValueNoise(uint32_t seed, double x, double z) {
  const double fx = std::floor(x), fz = std::floor(z);
  const int32_t ix = int32_t(fx), iz = int32_t(fz);
  const double tx = Smooth(x - fx), tz = Smooth(z - fz);
  const double a = Lattice(seed, ix, iz), b = Lattice(seed, ix + 1, iz);
  const double c = Lattice(seed, ix, iz + 1), d = Lattice(seed, ix + 1, iz + 1);
  return (a + (b - a) * tx) * (1 - tz) + (c + (d - c) * tx) * tz;
}

double Fractal(uint32_t seed, double x, double z, int octaves) {
  double sum = 0, amplitude = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amplitude * ValueNoise(seed + uint32_t(o) * 7919u, x, z);
    norm += amplitude;
    amplitude *= 0.5;
    x *= 2.03;
    z *= 2.03;
  }
  return sum / norm;
}

// ---------------------------------------------------------------- the theatre's shape

struct Point { double x, z; };  // signed cell units

struct River {
  std::vector<Point> path;
  double halfWidth;
};

double SegmentDistance(const Point& p, const Point& a, const Point& b) {
  const double dx = b.x - a.x, dz = b.z - a.z;
  const double len2 = dx * dx + dz * dz;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.z - a.z) * dz) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = a.x + t * dx - p.x, ez = a.z + t * dz - p.z;
  return std::sqrt(ex * ex + ez * ez);
}

Point PlaceCell(const TheatrePlace& p) {
  return {PlaceWorldX(p) / kCellUnits, PlaceWorldZ(p) / kCellUnits};
}

class Shaper {
 public:
  explicit Shaper(const TerrainParams& params) : p_(params) {
    // Rivers run from the hills to the sea under the bridges.
    const Point tolvane = PlaceCell(kTheatrePlaces[12]);
    const Point ostmar = PlaceCell(kTheatrePlaces[10]);
    const Point merrow = PlaceCell(kTheatrePlaces[11]);
    const Point skarra = PlaceCell(kTheatrePlaces[9]);
    rivers_.push_back({{{-22, 33}, {-16, 27}, tolvane, {-10.5, 13}, {-9.6, 7}, ostmar, {-7.0, 1.0}, {-5.0, -4.0}}, 0.42});
    rivers_.push_back({{{9, 31}, {5, 23}, merrow, {2.2, 10}, {2.5, 4}}, 0.40});
    // The strait between the mainland and Skarra Isle.
    rivers_.push_back({{{-14.5, 8.0}, skarra, {-9.8, 2.2}, {-9.5, -1}}, 0.38});
    // Islands in the open sea, away from the carrier's area.
    uint32_t h = params.seed;
    int placed = 0;
    for (int attempt = 0; attempt < 400 && placed < params.islands; ++attempt) {
      h = Hash(h, attempt, 77);
      const double x = double(int32_t(h % 90)) - 35.0;
      const double z = double(int32_t((h >> 8) % 70)) - 35.0;
      const double radius = 1.4 + double((h >> 16) % 16) / 8.0;
      if (Continent(x, z) > -0.1) continue;
      if (std::hypot(x, z) < params.carrierSeaCells + radius + 3) continue;
      islands_.push_back({x, z});
      islandRadii_.push_back(radius);
      ++placed;
    }
  }

  // Above 0 on land: the distorted ellipse of the mainland.
  double Continent(double x, double z) const {
    const double warp = 0.22 * Fractal(p_.seed + 11, x / 9, z / 9, 3);
    const double dx = (x - p_.continentX) / p_.continentRadiusX;
    const double dz = (z - p_.continentZ) / p_.continentRadiusZ;
    return 1.0 - std::sqrt(dx * dx + dz * dz) + warp;
  }

  // Height in feet at a signed cell point before the places are applied.
  double HeightFeet(double x, double z) const {
    double land = Continent(x, z);
    for (size_t i = 0; i < islands_.size(); ++i) {
      const double d = std::hypot(x - islands_[i].x, z - islands_[i].z) / islandRadii_[i];
      land = std::max(land, 0.35 * (1 - d) + 0.05 * Fractal(p_.seed + 5, x, z, 2));
    }
    const double carrier = std::hypot(x, z) - p_.carrierSeaCells;
    if (carrier < 0) land = std::min(land, -0.3);
    else if (carrier < 3) land = std::min(land, -0.3 + carrier * 0.1);
    if (land <= 0) {
      // Sea floor: deeper away from the coast.
      return std::max(-200.0, -20.0 + land * 600.0);
    }
    const double hills = 0.5 + 0.5 * Fractal(p_.seed + 3, x / 4, z / 4, 5);
    const double ridge = 1 - std::fabs(Fractal(p_.seed + 9, x / 6, z / 6, 3));
    const double rough = Fractal(p_.seed + 13, x / 1.5, z / 1.5, 2);
    double feet = 30 + 600 * std::min(land, 1.0) + 300 * std::min(land * 3, 1.0) * (rough + 0.5) +
                  p_.mountainFeet * std::pow(std::min(land * 1.8, 1.0), 1.2) * hills * ridge * ridge;
    for (const River& r : rivers_) {
      double d = 1e9;
      for (size_t i = 0; i + 1 < r.path.size(); ++i) d = std::min(d, SegmentDistance({x, z}, r.path[i], r.path[i + 1]));
      if (d < r.halfWidth) return -15.0;
      if (d < r.halfWidth + 1.5) feet = std::min(feet, 20 + (d - r.halfWidth) * feet / 1.5);
    }
    return feet;
  }

 private:
  const TerrainParams& p_;
  std::vector<River> rivers_;
  std::vector<Point> islands_;
  std::vector<double> islandRadii_;
};

int32_t FeetToUnits(double feet) { return int32_t(std::lround(std::clamp(feet, -199.0, 34000.0) * kFeetToUnits)); }

// Whether the cell whose low corner is (x, z) (signed cell units) belongs to a town.
bool InTown(const TerrainParams& params, int x, int z) {
  for (const TerrainTown& t : params.towns) {
    if (std::floor(t.x) == x && std::floor(t.z) == z) return true;
    if (std::hypot(x + 0.5 - t.x, z + 0.5 - t.z) <= t.radius) return true;
  }
  return false;
}

uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | 0xFFu << 24; }

}  // namespace

bool ParseTerrainParams(const std::string& text, TerrainParams* params, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string key;
    if (!(words >> key)) continue;
    bool ok = true;
    if (key == "seed") {
      long long s = -1;
      ok = bool(words >> s) && s >= 0 && s <= 0xFFFFFFFFll;
      params->seed = uint32_t(s);
    } else if (key == "continent") {
      ok = bool(words >> params->continentX >> params->continentZ);
    } else if (key == "radius") {
      ok = bool(words >> params->continentRadiusX >> params->continentRadiusZ) && params->continentRadiusX > 0 &&
           params->continentRadiusZ > 0;
    } else if (key == "mountains") {
      ok = bool(words >> params->mountainFeet) && params->mountainFeet >= 0 && params->mountainFeet <= 30000;
    } else if (key == "islands") {
      ok = bool(words >> params->islands) && params->islands >= 0 && params->islands <= 64;
    } else if (key == "carriersea") {
      ok = bool(words >> params->carrierSeaCells) && params->carrierSeaCells >= 0;
    } else if (key == "town") {
      TerrainTown town;
      ok = bool(words >> town.x >> town.z >> town.radius) && town.radius >= 0 && town.radius <= 8 &&
           std::fabs(town.x) <= 128 && std::fabs(town.z) <= 128;
      if (ok) params->towns.push_back(town);
    } else {
      if (error) *error = "line " + std::to_string(number) + ": unknown statement " + key;
      return false;
    }
    std::string extra;
    if (!ok || (words >> extra)) {
      if (error) *error = "line " + std::to_string(number) + ": bad value for " + key;
      return false;
    }
  }
  return true;
}

uint8_t QuantiseHeightToRoot(int32_t height) {
  const double r = std::sqrt(std::max(0.0, double(height) / 64.0 + 375.0));
  int32_t root = std::clamp(int32_t(std::lround(r)), 0, 255);
  // The rounding of the square root may pick the farther neighbour; settle on the nearest.
  auto error = [&](int32_t c) { return std::llabs(int64_t(TerrainRootHeight(uint8_t(c))) - height); };
  if (root > 0 && error(root - 1) < error(root)) --root;
  if (root < 255 && error(root + 1) < error(root)) ++root;
  return uint8_t(root);
}

void ComputeTerrainPlane(int triangle, int32_t centreHeight, const int32_t cornerHeights[4], int16_t plane[3]) {
  // The outer corners of each triangle: (x offset, z offset, corner index).
  static const int kCorners[4][2][3] = {
      {{-1, 1, 2}, {1, 1, 3}},    // 0: high-z edge
      {{1, -1, 1}, {-1, -1, 0}},  // 1: low-z edge
      {{1, 1, 3}, {1, -1, 1}},    // 2: high-x edge
      {{-1, -1, 0}, {-1, 1, 2}},  // 3: low-x edge
  };
  const double h = kTerrainHalfCell;
  const auto& c = kCorners[triangle & 3];
  const double ax = c[0][0] * h, ay = double(cornerHeights[c[0][2]]) - centreHeight, az = c[0][1] * h;
  const double bx = c[1][0] * h, by = double(cornerHeights[c[1][2]]) - centreHeight, bz = c[1][1] * h;
  double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
  if (ny < 0) { nx = -nx; ny = -ny; nz = -nz; }
  const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
  plane[0] = int16_t(std::lround(nx * 16384 / len));
  plane[1] = int16_t(std::max<long>(1, std::lround(ny * 16384 / len)));
  plane[2] = int16_t(std::lround(nz * 16384 / len));
}

void GenerateTerrain(const TerrainParams& params, GeneratedTerrain* terrain) {
  const Shaper shaper(params);
  auto signedCell = [](int i) { return i < kSide / 2 ? i : i - kSide; };
  // Heights in world units at every corner (ix, iz) and every centre.
  std::vector<int32_t> corner(size_t(kSide) * kSide), centre(size_t(kSide) * kSide);
  auto at = [](int ix, int iz) { return size_t(ix & 255) * kSide + size_t(iz & 255); };
  for (int ix = 0; ix < kSide; ++ix) {
    for (int iz = 0; iz < kSide; ++iz) {
      const double x = signedCell(ix), z = signedCell(iz);
      corner[at(ix, iz)] = FeetToUnits(shaper.HeightFeet(x, z));
      centre[at(ix, iz)] = FeetToUnits(shaper.HeightFeet(x + 0.5, z + 0.5));
    }
  }

  // The places: the sample point nearest each gets water (bridges) or land (the rest); every
  // airbase's cell is made flat at its own height.
  constexpr int32_t kLowLand = 60 * 120;  // 60 feet
  std::vector<uint8_t> kind(size_t(kSide) * kSide, 0);  // 1 airbase cell, 2 target-area cell
  struct Sample { bool isCentre; int ix, iz; };
  auto nearest = [](const Point& p) {
    const int cx = int(std::lround(p.x)), cz = int(std::lround(p.z));
    const int mx = int(std::floor(p.x)), mz = int(std::floor(p.z));
    const double dc = std::hypot(p.x - cx, p.z - cz), dm = std::hypot(p.x - (mx + 0.5), p.z - (mz + 0.5));
    return dc <= dm ? Sample{false, cx, cz} : Sample{true, mx, mz};
  };
  std::vector<Sample> bridgeSamples;
  for (int i = 1; i < kPlaceCount; ++i) {
    if (kTheatrePlaces[i].type == PlaceType::Bridge) bridgeSamples.push_back(nearest(PlaceCell(kTheatrePlaces[i])));
  }
  auto isBridgeSample = [&](const Sample& s) {
    for (const Sample& b : bridgeSamples) {
      if (b.isCentre == s.isCentre && (b.ix & 255) == (s.ix & 255) && (b.iz & 255) == (s.iz & 255)) return true;
    }
    return false;
  };
  for (const Sample& b : bridgeSamples) (b.isCentre ? centre : corner)[at(b.ix, b.iz)] = -15 * 120;
  for (int i = 1; i < kPlaceCount; ++i) {
    const TheatrePlace& place = kTheatrePlaces[i];
    if (place.type == PlaceType::Bridge || place.type == PlaceType::Carrier) continue;
    const Point p = PlaceCell(place);
    const Sample s = nearest(p);
    if (!isBridgeSample(s)) {
      int32_t& h = (s.isCentre ? centre : corner)[at(s.ix, s.iz)];
      h = std::max(h, kLowLand);
    }
    const int cx = int(std::floor(p.x)), cz = int(std::floor(p.z));
    if (place.type == PlaceType::Airbase) {
      kind[at(cx, cz)] = 1;
    } else if (kind[at(cx, cz)] == 0) {
      kind[at(cx, cz)] = 2;
    }
  }
  for (int i = 1; i < kPlaceCount; ++i) {
    const TheatrePlace& place = kTheatrePlaces[i];
    if (place.type != PlaceType::Airbase) continue;
    const Point p = PlaceCell(place);
    const int cx = int(std::floor(p.x)), cz = int(std::floor(p.z));
    int32_t level = std::max(centre[at(cx, cz)], kLowLand);
    level = std::min(level, 1500 * 120);  // the field lies in the lowlands
    centre[at(cx, cz)] = level;
    for (int dx = 0; dx <= 1; ++dx) {
      for (int dz = 0; dz <= 1; ++dz) corner[at(cx + dx, cz + dz)] = level;
    }
  }

  // Quantise, then compute every plane from the quantised heights.
  std::vector<uint8_t> cornerRoot(corner.size()), centreRoot(centre.size());
  for (size_t i = 0; i < corner.size(); ++i) {
    cornerRoot[i] = QuantiseHeightToRoot(corner[i]);
    centreRoot[i] = QuantiseHeightToRoot(centre[i]);
  }
  // Land must not quantise into the water and water must not reach the land level.
  for (size_t i = 0; i < corner.size(); ++i) {
    if (corner[i] >= 0 && cornerRoot[i] < 20) cornerRoot[i] = 20;
    if (corner[i] < 0 && cornerRoot[i] >= 20) cornerRoot[i] = 19;
    if (centre[i] >= 0 && centreRoot[i] < 20) centreRoot[i] = 20;
    if (centre[i] < 0 && centreRoot[i] >= 20) centreRoot[i] = 19;
  }

  terrain->cells.assign(size_t(kTerrainCellCount), TerrainCell{});
  for (int ix = 0; ix < kSide; ++ix) {
    for (int iz = 0; iz < kSide; ++iz) {
      TerrainCell& cell = terrain->cells[at(ix, iz)];
      const uint8_t c = centreRoot[at(ix, iz)];
      const uint8_t roots[4] = {cornerRoot[at(ix, iz)], cornerRoot[at(ix + 1, iz)], cornerRoot[at(ix, iz + 1)],
                                cornerRoot[at(ix + 1, iz + 1)]};
      int32_t heights[4];
      int water = c < 20 ? 1 : 0;
      int32_t highest = TerrainRootHeight(c);
      for (int k = 0; k < 4; ++k) {
        heights[k] = TerrainRootHeight(roots[k]);
        highest = std::max(highest, heights[k]);
        if (roots[k] < 20) ++water;
      }
      for (int t = 0; t < 4; ++t) ComputeTerrainPlane(t, TerrainRootHeight(c), heights, cell.planes[t]);
      cell.cornerRoot = roots[0];
      cell.centreRoot = c;
      cell.texture = 0;
      cell.spare = 0;
      // Colour and surface by what the cell holds.
      const double x = signedCell(ix) + 0.5, z = signedCell(iz) + 0.5;
      const double variety = Fractal(params.seed + 21, x / 3, z / 3, 2);
      const double feet = TerrainRootHeight(c) / kFeetToUnits;
      uint8_t colour = kColourGrass, surface = kSurfaceGrass;
      int32_t texture = -1;  // by the colour, unless a case gives its own
      const bool inland = shaper.Continent(x, z) > 0.05;
      if (kind[at(ix, iz)] == 1) {
        colour = kColourAirbase;
        surface = kSurfaceHard;
      } else if (water == 5) {
        const double depth = shaper.HeightFeet(x, z);
        colour = inland ? kColourRiver : depth < -120 ? kColourDeepSea : depth < -50 ? kColourSea : kColourShallows;
        surface = kSurfaceWaterType;
      } else if (water > 0) {
        // A cell mostly under water wears the river's texture on the 3D cards, drawn over its
        // water tile. What the tile keeps above the water level is its bank, and the software
        // mode draws that in the cell's colour with the sea below it: the bank is land (a
        // target's ground, else meadow), not a flat patch of river blue over dry ground.
        colour = !inland ? kColourBeach : kind[at(ix, iz)] == 2 ? kColourTargetGround : kColourMeadow;
        if (inland && water >= 3) texture = TileTextureByte(kColourRiver, Hash(params.seed + 31, ix, iz));
        surface = water >= 3 ? kSurfaceWaterType : kSurfaceHills;
      } else if (kind[at(ix, iz)] == 2) {
        colour = kColourTargetGround;
        surface = kSurfaceGrass;
      } else if (highest / kFeetToUnits > 0.75 * params.mountainFeet + 400) {
        colour = kColourSnow;
        surface = kSurfaceSnow;
      } else if (feet > 0.45 * params.mountainFeet + 300) {
        colour = variety > 0 ? kColourHighRock : kColourRock;
        surface = kSurfaceRock;
      } else if (feet > 0.2 * params.mountainFeet + 250) {
        colour = kColourHills;
        surface = kSurfaceHills;
      } else if (variety > 0.25) {
        colour = kColourForest;
        surface = kSurfaceForest;
      } else if (variety < -0.3) {
        colour = kColourFarmland;
        surface = kSurfaceGrass;
      } else {
        colour = variety < 0 ? kColourMeadow : kColourGrass;
        surface = kSurfaceGrass;
      }
      // A town built over open land, down to a river's bank where the river does not cover
      // most of the cell; its surface stays what the land's is.
      const bool open = colour == kColourGrass || colour == kColourMeadow ||
                        colour == kColourFarmland || colour == kColourTargetGround;
      if (open && texture < 0 && InTown(params, signedCell(ix), signedCell(iz))) {
        colour = kColourTown;
        texture = -1;
      }
      cell.colour = colour;
      cell.surface = uint8_t(surface << 4);
      cell.texture = texture >= 0 ? uint8_t(texture) : TileTextureByte(colour, Hash(params.seed + 31, ix, iz));
    }
  }

  terrain->colours = {
      Rgb(12, 30, 72),    Rgb(20, 48, 100),  Rgb(44, 92, 128),  Rgb(196, 180, 130), Rgb(72, 122, 50),
      Rgb(96, 138, 62),   Rgb(40, 88, 42),   Rgb(116, 112, 72), Rgb(122, 110, 98),  Rgb(150, 144, 138),
      Rgb(236, 236, 242), Rgb(118, 120, 112), Rgb(134, 112, 80), Rgb(32, 72, 120),  Rgb(128, 132, 64),
      Rgb(146, 124, 108),
  };
}
