// Writers (and a checking reader) of the stored 3D formats: ".3D" object databases ("NVX1") and
// the terrain map and colour table members.
//
// A database is described by plain records (DbDatabase, DbModel, DbPolygon) that name their links
// by index; EncodeObjectDatabase lays them out as the big-endian image the game loads: the 32-byte
// head, then for each model of a chain its 68-byte record, its vertex set and normals, its polygon
// nodes, its sub-model chain, then the next model. Every record starts on a 4-byte boundary; every
// run-time word is written as 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file_output.h"
#include "graphics/terrain_map.h"

struct DbVertex {
  int32_t x = 0, y = 0, z = 0;
  bool operator==(const DbVertex&) const = default;
};

struct DbNormal {
  int16_t x = 0, y = 0, z = 0;
  bool operator==(const DbNormal&) const = default;
};

struct DbPolygon {
  uint8_t flags = 0;
  uint8_t group = 0;
  int32_t size = 1;
  int16_t normal[3] = {0, 0, 0};
  uint8_t colour1[4] = {0, 0, 0, 255};  // red, green, blue, alpha
  uint8_t colour2[4] = {0, 0, 0, 255};
  uint8_t palette = 0;
  uint8_t texture = 0;
  std::vector<uint16_t> vertices;  // vertex indices (stored as byte offsets, 12 x index)
  int32_t front = -1;              // indices into DbModel::polygons, -1: none
  int32_t back = -1;
  int32_t coplanar = -1;
};

struct DbModel {
  uint16_t flags = 0;
  uint8_t spare = 0;               // byte 2: a map object's own value (a site's skill)
  int8_t modelClass = 0;
  std::string name;                // at most 7 characters
  int32_t x = 0, y = 0, z = 0;
  int32_t radius = 0;
  int32_t lodDistance = 0;
  bool hasVertexSet = false;       // a vertex set is written (possibly with no vertices)
  std::vector<DbVertex> vertices;
  std::vector<DbNormal> normals;   // empty, or one per vertex
  std::vector<DbPolygon> polygons;
  int32_t root = -1;               // index of the root polygon, -1: no tree
  // The sub-model chain: subModels[0] is the first sub-model, the others follow it through their
  // next links. A level-of-detail chain nests: subModels[0].subModels[0] ...
  std::vector<DbModel> subModels;
};

struct DbDatabase {
  std::string name;                // written into the 20-byte name field (the loader replaces it)
  std::vector<DbModel> models;     // the top-level chain
};

// The stored image; false with `error` for a name over 7 characters, a link or vertex index out
// of range, a normals array of the wrong length, a polygon reached twice through the links, more
// vertices than a reference can address, or an image past 4 GiB.
bool EncodeObjectDatabase(const DbDatabase& database, std::vector<uint8_t>* out, std::string* error);

// Reads an image back into the description, checking it as strictly as the game's loader does:
// magic, every offset inside the image, no record reached twice, vertex counts 0..4,096, every
// reference a multiple of 12 inside its vertex set, names terminated within 8 bytes. Polygon links
// come back as indices in the order the nodes are met (node, front, back, coplanar). False with
// `error` on the first fault.
bool DecodeObjectDatabase(const std::vector<uint8_t>& image, DbDatabase* database, std::string* error);

// The stored terrain map (1,966,080 bytes) of 65,536 cells, ix-major.
std::vector<uint8_t> EncodeTerrainCells(const std::vector<TerrainCell>& cells);
// The stored colour table: each colour red, green, blue, alpha.
std::vector<uint8_t> EncodeTerrainColourTable(const std::vector<uint32_t>& colours);

