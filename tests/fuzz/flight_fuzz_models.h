// Small object databases for the fuzz targets that fly: models made of flat quads, one per
// polygon group, so that the code which looks groups up by number finds them.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "db3d_writer.h"
#include "graphics/object_database.h"
#include "model_compiler.h"

namespace fuzz_models {

// An inactive model of class 8 with one 200 x 200 quad for each group, in a chain of fronts.
inline DbModel Quads(const std::string& name, const std::vector<uint8_t>& groups) {
  DbModel m;
  m.name = name;
  m.modelClass = 8;
  m.flags = kModelInactive;
  m.hasVertexSet = true;
  for (size_t i = 0; i < groups.size(); ++i) {
    const int32_t z = int32_t(i) * 300 - 1500, x = int32_t(i % 3) * 200 - 200;
    const uint16_t base = uint16_t(m.vertices.size());
    m.vertices.push_back({x - 100, -int32_t(i) * 10, z - 100});
    m.vertices.push_back({x + 100, -int32_t(i) * 10, z - 100});
    m.vertices.push_back({x + 100, -int32_t(i) * 10, z + 100});
    m.vertices.push_back({x - 100, -int32_t(i) * 10, z + 100});
    DbPolygon p;
    p.flags = 0x20;
    p.group = groups[i];
    p.vertices = {base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 3)};
    if (i + 1 < groups.size()) p.front = int32_t(i) + 1;
    m.polygons.push_back(p);
  }
  m.root = 0;
  std::string error;
  if (!FinishModelGeometry(&m, false, &error)) std::abort();
  return m;
}

inline std::vector<uint8_t> Encode(const DbDatabase& db) {
  std::vector<uint8_t> image;
  std::string error;
  if (!EncodeObjectDatabase(db, &image, &error)) std::abort();
  return image;
}

// An aircraft database: a main model with the polygon groups the creation looks for (gear,
// hook, stabilators, flaps, attach points, stores) as small quads, and its shadow.
inline std::vector<uint8_t> AircraftDatabase(const std::string& type) {
  DbDatabase db;
  db.name = type;
  db.models.push_back(Quads(type, {12, 90, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110,
                                   111, 112, 113, 118, 119, 123, 124, 140, 141, 210, 211}));
  db.models.push_back(Quads("~" + type, {12}));
  return Encode(db);
}

}  // namespace fuzz_models
