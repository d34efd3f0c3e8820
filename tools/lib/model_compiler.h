// The model compiler: turns Wavefront OBJ sources and their sidecars into the models of a ".3D"
// database, and checks a database against the content rules the game depends on.
//
// Coordinates. OBJ sources are right-handed with +Y up and -Z forward (the usual OBJ export
// frame); the game's frame has x right, y up and z forward. A source point (x, y, z) becomes
// (x, y, -z) x scale world units (scale 120 by default: OBJ units are feet), rounded to integers,
// relative to the model's position. Faces are listed counter-clockwise seen from their front, as
// OBJ has them; the compiler orders each polygon's vertices so that the stored normal, which the
// game recomputes from the first three vertex references, points to the front.
//
// Sidecar (NAME.model, one statement per line, '#' comments; OBJ group names as in the source):
//   name SV41                 model name, 1 to 7 characters (required)
//   obj sv41.obj              the geometry, beside the sidecar (none: a model without polygons)
//   class 8                   model class, -128..127 (default 0)
//   flags far box ...         model flags by name (far 0x2, inactive 0x4, rootplane 0x20,
//                             box 0x80, selflit 0x400, unshaded 0x1000, hidden 0x2000,
//                             software 0x8000) or as numbers
//   position X Y Z            world position (default 0 0 0)
//   scale S                   world units per OBJ unit (default 120)
//   radius R                  bounding radius (default: the farthest vertex)
//   skill N                   byte 2 of the model record, 0..255 (a map object's own value: the
//                             skill 1..5 of a site placed from it; default 0)
//   lod DISTANCE FILE.model   the first sub-model, the nearer level, drawn while the draw
//                             distance is below DISTANCE; chains nest through the sub-model's own lod
//   repeat N                  N copies; a name ending in digits is numbered from them
//   tree bsp|front|back       polygon tree: a BSP tree with splitting (default for class 7 and
//                             above), or the faces in source order chained through front links
//                             (drawn in that order; default below class 7) or through back links
//   root GROUP                the first face of GROUP is the root of the tree
//   group GROUP ID            polygon group id of the faces of GROUP (default 0)
//   surface GROUP TYPE        the faces are surfaces (flag 0x01) whose group id is the type
//   double GROUP              double-sided faces (0x02)
//   strip GROUP / loop GROUP  drawn as a line strip (0x04) / closed loop (0x08) by the 3D cards
//   texture GROUP INDEX       textured faces (0x10) with that texture entry. The entry's tables
//                             go by vertex position: position 0 is the face's first written
//                             vertex, the next positions its others from the last written back
//                             (the mirror into the game's frame reverses the order)
//   skin GROUP INDEX          a texture that leaves the model as it is without it: the tree,
//                             the vertex order and the stored normals are those of the plain
//                             faces; each face or split piece of up to four corners wears the
//                             picture whole, a larger one keeps the plain colour. The
//                             entry's tables go by the face's vertex order as stored (a quad's
//                             picture may lie turned). For models whose surfaces and shape the
//                             simulation reads, so that a texture cannot move them
//   unlit GROUP               faces without the lit flag (0x20); every other face is lit
//   whole GROUP               faces never split by the polygon tree (their vertices are looked
//                             up by the game): a face across a splitting plane stays whole on the
//                             side holding most of it. Textured faces are always kept whole.
//   colour GROUP R G B [A]    colour of the faces (default: the material's Kd and d, else grey)
//   palette GROUP N           palette slot hint
//   points                    keep every source vertex, also those no face uses (star sets)
//   novertices                no vertex set at all
//   normals                   store a normal per vertex (the mean of the faces using it)
// GROUP "*" stands for every face.
//
// Database list (NAME.db): "name NAME" (the database name), "units" (model names of the map-object
// kinds are allowed: theatre and mission databases), and one "model FILE.model" per top-level model.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db3d_writer.h"
#include "obj_reader.h"

struct GroupStyle {
  bool hasGroup = false;
  uint8_t group = 0;
  bool surface = false;
  bool doubleSided = false;
  uint8_t lineFlags = 0;
  bool textured = false;
  uint8_t texture = 0;
  uint8_t skin = 0;  // 0: none
  bool unlit = false;
  bool hasColour = false;
  uint8_t colour[4] = {0, 0, 0, 255};
  bool hasPalette = false;
  uint8_t palette = 0;
  bool whole = false;
};

enum class TreeKind { Default, Bsp, Front, Back };

struct ModelSpec {
  std::string name;
  std::string objPath;           // resolved against the sidecar's folder; empty: no geometry
  int8_t modelClass = 0;
  uint16_t flags = 0;
  int32_t position[3] = {0, 0, 0};
  double scale = 120.0;
  int32_t radius = -1;           // -1: computed
  uint8_t spare = 0;             // the record's byte 2 ("skill")
  int32_t lodDistance = 0;
  std::unique_ptr<ModelSpec> lod;  // the first sub-model
  int32_t repeat = 1;
  TreeKind tree = TreeKind::Default;
  std::string rootGroup;
  bool keepAllVertices = false;
  bool noVertices = false;
  bool vertexNormals = false;
  std::map<std::string, GroupStyle> styles;  // by OBJ group name; "*" for all
  std::string source;            // the sidecar's path, for messages
};

struct DatabaseSpec {
  std::string name;
  bool allowUnitNames = false;
  std::vector<std::unique_ptr<ModelSpec>> models;
};

// Parses a sidecar; `folder` (ending in '/', or empty) resolves the obj and lod file names. Lod
// sidecars are read through `readFile`. False with `error` ("FILE:LINE: ...").
using TextFileReader = bool (*)(const std::string& path, std::string* text);
bool ParseModelSidecar(const std::string& text, const std::string& path, TextFileReader readFile,
                       ModelSpec* spec, std::string* error);
bool ParseDatabaseList(const std::string& text, const std::string& path, TextFileReader readFile,
                       DatabaseSpec* spec, std::string* error);

// Compiles one model (and its level-of-detail chain) from its mesh; `meshes` gives the mesh of
// each obj path. Copies of a repeated model are made by CompileDatabase.
using MeshLoader = bool (*)(const std::string& path, ObjMesh* mesh, std::string* error);
bool CompileModel(const ModelSpec& spec, MeshLoader loadMesh, DbModel* model, std::string* error);
bool CompileDatabase(const DatabaseSpec& spec, MeshLoader loadMesh, DbDatabase* database,
                     std::string* error);

// The plane normal that the game recomputes for a polygon from its first three vertex references
// (A, B, C): the cross product of (A - C) >> s and (B - C) >> s, s = CountShiftsToFit16(radius)
// + 2, halved until each component fits 16 bits, then each scaled by 16,384 / IntegerSqrt(sum
// of squares). False for fewer than 3 references, a zero length, or a sum of squares past the
// 32-bit range (a corner whose recomputed normal would not be well defined).
bool ComputeStoredNormal(const std::vector<DbVertex>& vertices, const std::vector<uint16_t>& refs,
                         int32_t radius, int16_t normal[3]);

// Recomputes the size and stored normal of every polygon (rotating an untextured polygon's vertex
// list until its first three give its plane), the vertex normals when the model has them, and the
// radius unless `keepRadius`. False with `error` for a polygon without such a corner.
bool FinishModelGeometry(DbModel* model, bool keepRadius, std::string* error);

// The content rules. Each fault is one line of `faults` ("MODEL: ..."); true when there is none.
struct CheckOptions {
  bool allowUnitNames = false;  // theatre and mission databases place map-object units by name
};
bool CheckDatabase(const DbDatabase& database, const CheckOptions& options, std::vector<std::string>* faults);

// True for a name of a map-object unit ("KKKKdd" or "~KKKKdd", KKKK one of CARR FFGA DDGA TOWR
// SAMS AAAS LITD LITE SEQU STRB BIRD): the mission loader makes a unit of every model so named.
bool IsMapObjectUnitName(const std::string& name);
