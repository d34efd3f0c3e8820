// The theatre's generated terrain as the tools that draw it into pictures (the editor's map, the
// theatre charts) read it: heights and the share of a cell colour at any world point, smoothed
// between cells, and colours mixed and tinted by height in 0..255 RGB.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "terrain_generator.h"

struct Rgb {
  double r, g, b;
};
inline Rgb Mix(Rgb a, Rgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A tint of a height scale; a scale lists its stops by rising height.
struct TintStop {
  double feet;
  Rgb colour;
};
// The colour of a height between the stops around it (the end stops beyond the scale).
template <size_t N>
Rgb TintAt(const TintStop (&stops)[N], double feet) {
  if (feet <= stops[0].feet) return stops[0].colour;
  for (size_t i = 1; i < N; ++i) {
    if (feet <= stops[i].feet) {
      return Mix(stops[i - 1].colour, stops[i].colour,
                 (feet - stops[i - 1].feet) / (stops[i].feet - stops[i - 1].feet));
    }
  }
  return stops[N - 1].colour;
}

class TerrainSampler {
 public:
  explicit TerrainSampler(const GeneratedTerrain& t) : t_(t) {}

  const TerrainCell& Cell(int64_t ix, int64_t iz) const {
    return t_.cells[size_t(ix & 255) * 256 + size_t(iz & 255)];
  }
  // Feet above the sea at a world point, between the four corners around it.
  double HeightFeet(double x, double z) const {
    const double fx = x / kTerrainCellSize, fz = z / kTerrainCellSize;
    const int64_t ix = int64_t(std::floor(fx)), iz = int64_t(std::floor(fz));
    const double u = fx - double(ix), v = fz - double(iz);
    auto h = [&](int64_t cx, int64_t cz) {
      return TerrainRootHeight(Cell(cx, cz).cornerRoot) / 120.0;
    };
    return (h(ix, iz) * (1 - u) + h(ix + 1, iz) * u) * (1 - v) +
           (h(ix, iz + 1) * (1 - u) + h(ix + 1, iz + 1) * u) * v;
  }
  // The share of cells of a colour around a world point, smoothed between cell centres.
  double Share(double x, double z, uint8_t colour) const {
    const double fx = x / kTerrainCellSize - 0.5, fz = z / kTerrainCellSize - 0.5;
    const int64_t ix = int64_t(std::floor(fx)), iz = int64_t(std::floor(fz));
    const double u = fx - double(ix), v = fz - double(iz);
    auto c = [&](int64_t cx, int64_t cz) { return Cell(cx, cz).colour == colour ? 1.0 : 0.0; };
    return (c(ix, iz) * (1 - u) + c(ix + 1, iz) * u) * (1 - v) +
           (c(ix, iz + 1) * (1 - u) + c(ix + 1, iz + 1) * u) * v;
  }

 private:
  const GeneratedTerrain& t_;
};
