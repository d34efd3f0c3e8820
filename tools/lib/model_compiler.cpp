/*
 * Turns model sidecars and meshes into the models of an object database, and checks databases
 * against the limits of the game. The parsers fill specs; CompileDatabase compiles each one by
 * loading its mesh, mirroring it into the game's frame, styling the faces, linking them into a
 * tree and then settling radius, sizes and normals. Normals wait for the tree because splitting
 * adds vertices and polygons, and skins wait for the normals because a textured polygon may not
 * have its vertices reordered. The checker works on the result alone: it recomputes the normals
 * with the stored radius and gathers its faults in a list.
 */
#include "model_compiler.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <sstream>
#include <tuple>

#include "graphics/object_database.h"
#include "platform/fixed_math.h"

namespace {

// ---------------------------------------------------------------- sidecars

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> w;
  std::istringstream in(line);
  std::string s;
  while (in >> s) w.push_back(s);
  return w;
}

// Base 0 takes decimal, 0x hexadecimal and, with a leading 0, octal, so "010" is 8. The whole word
// must be a number; its range is left to the caller.
bool ToLong(const std::string& s, long* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  *v = std::strtol(s.c_str(), &end, 0);
  return *end == '\0';
}

bool ToDouble(const std::string& s, double* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  *v = std::strtod(s.c_str(), &end);
  return *end == '\0';
}

// The slash is kept so that a file name can be appended directly: "models/a.txt" gives "models/",
// and a path without a folder gives "".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

struct FlagName {
  const char* name;
  uint16_t bit;
};
// "inactive" is a model hidden until the simulation shows it, in every render mode: the loader of
// the 3D modes activates each model not marked software-only, which would make what a unit
// starts with (its wreck parts, a fire, an alternative model) depend on the render mode.
constexpr FlagName kFlagNames[] = {
    {"far", kModelSeenFromFar},
    {"inactive", uint16_t(kModelInactive | kModelSoftwareOnly)},
    {"rootplane", kModelRootPlaneOrdered},
    {"box", kModelBoxCollider},         {"selflit", kModelSelfLit},   {"unshaded", kModelUnshaded},
    {"hidden", kModelHidden},           {"software", kModelSoftwareOnly},
};

// Model flags a stored file may carry; the others are the running program's own.
constexpr uint16_t kFileModelFlags = kModelSeenFromFar | kModelInactive | kModelRootPlaneOrdered |
                                     kModelBoxCollider | kModelSelfLit | kModelUnshaded | kModelHidden |
                                     kModelSoftwareOnly;
// The same for polygons; CheckModel reports a bit outside this set.
constexpr uint8_t kFilePolygonFlags = kPolygonSurface | kPolygonDoubleSided | kPolygonLineStrip |
                                      kPolygonLineLoop | kPolygonTextured | kPolygonLit;

}  // namespace

// Reads one statement a line into *spec and stops at the first bad one, which leaves the spec
// partly filled. Single values are replaced by a later line, while flags and group styles add up.
// File names are taken relative to the folder of this sidecar.
bool ParseModelSidecar(const std::string& text, const std::string& path, TextFileReader readFile,
                       ModelSpec* spec, std::string* error) {
  spec->source = path;
  const std::string folder = FolderOf(path);
  std::istringstream in(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = path + ":" + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    const std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    const std::string& key = w[0];
    long n = 0;
    if (key == "name") {
      if (w.size() != 2) return fail("name needs one word");
      spec->name = w[1];
    } else if (key == "obj") {
      if (w.size() != 2) return fail("obj needs a file name");
      spec->objPath = folder + w[1];
    } else if (key == "class") {
      if (w.size() != 2 || !ToLong(w[1], &n) || n < -128 || n > 127) return fail("class needs -128..127");
      spec->modelClass = int8_t(n);
    } else if (key == "flags") {
      // Names and numbers may be mixed and are or-ed together, also over several lines. A number
      // can set a bit that no name has, which CheckModel may then refuse.
      for (size_t i = 1; i < w.size(); ++i) {
        bool known = false;
        for (const FlagName& f : kFlagNames) {
          if (w[i] == f.name) { spec->flags |= f.bit; known = true; }
        }
        if (!known) {
          if (!ToLong(w[i], &n) || n < 0 || n > 0xFFFF) return fail("unknown model flag " + w[i]);
          spec->flags |= uint16_t(n);
        }
      }
    } else if (key == "position") {
      for (int k = 0; k < 3; ++k) {
        if (w.size() != 4 || !ToLong(w[1 + k], &n) || n < INT32_MIN || n > INT32_MAX) return fail("position needs x y z");
        spec->position[k] = int32_t(n);
      }
    } else if (key == "scale") {
      // Written as !(scale > 0) so that NaN, which strtod accepts, is refused too.
      if (w.size() != 2 || !ToDouble(w[1], &spec->scale) || !(spec->scale > 0)) return fail("scale needs a positive number");
    } else if (key == "radius") {
      // A radius given here, even 0, is stored as it stands; otherwise the compiler measures it
      // from the vertices.
      if (w.size() != 2 || !ToLong(w[1], &n) || n < 0 || n > INT32_MAX) return fail("radius needs a number");
      spec->radius = int32_t(n);
    } else if (key == "skill") {
      if (w.size() != 2 || !ToLong(w[1], &n) || n < 0 || n > 255) return fail("skill needs a number 0..255");
      spec->spare = uint8_t(n);
    } else if (key == "lod") {
      // The other sidecar is parsed at once and by the same rules, with its own folder:
      // "sub/far.txt" named in "m/a.txt" is read from "m/sub/far.txt" and looks for its mesh in
      // "m/sub/". Its error already names that file and line, so it is passed on unchanged.
      if (w.size() != 3 || !ToLong(w[1], &n) || n < 0 || n > INT32_MAX) return fail("lod needs a distance and a sidecar");
      spec->lodDistance = int32_t(n);
      std::string sub;
      const std::string subPath = folder + w[2];
      if (!readFile(subPath, &sub)) return fail("cannot read " + subPath);
      spec->lod = std::make_unique<ModelSpec>();
      if (!ParseModelSidecar(sub, subPath, readFile, spec->lod.get(), error)) return false;
    } else if (key == "repeat") {
      if (w.size() != 2 || !ToLong(w[1], &n) || n < 1 || n > 600) return fail("repeat needs 1..600");
      spec->repeat = int32_t(n);
    } else if (key == "tree") {
      if (w.size() != 2) return fail("tree needs bsp, front or back");
      if (w[1] == "bsp") spec->tree = TreeKind::Bsp;
      else if (w[1] == "front") spec->tree = TreeKind::Front;
      else if (w[1] == "back") spec->tree = TreeKind::Back;
      else return fail("tree needs bsp, front or back");
    } else if (key == "root") {
      // The first face of this group becomes the root of the tree; the compiler fails if the group
      // has no face.
      if (w.size() != 2) return fail("root needs a group");
      spec->rootGroup = w[1];
    } else if (key == "points") {
      spec->keepAllVertices = true;
    } else if (key == "novertices") {
      spec->noVertices = true;
    } else if (key == "normals") {
      spec->vertexNormals = true;
    } else if (key == "group" || key == "surface" || key == "texture" || key == "skin" || key == "palette") {
      // The first mention of a group creates its style and later lines add to it. The group name
      // "*" stands for all faces and is applied before a face's own group.
      if (w.size() != 3 || !ToLong(w[2], &n) || n < 0 || n > 255) return fail(key + " needs a group and 0..255");
      GroupStyle& s = spec->styles[w[1]];
      if (key == "group") { s.hasGroup = true; s.group = uint8_t(n); }
      if (key == "surface") { s.hasGroup = true; s.group = uint8_t(n); s.surface = true; }
      if (key == "texture") {
        // 0 means no texture in a stored polygon, and CheckModel wants the textured flag and a
        // nonzero texture to go together.
        if (n == 0) return fail("texture needs 1..255");
        s.textured = true; s.texture = uint8_t(n);
      }
      if (key == "skin") {
        // 0 is how the compiler marks a face without a skin.
        if (n == 0) return fail("skin needs 1..255");
        s.skin = uint8_t(n);
      }
      if (key == "palette") { s.hasPalette = true; s.palette = uint8_t(n); }
    } else if (key == "double" || key == "unlit" || key == "strip" || key == "loop" || key == "whole") {
      // "strip" and "loop" share one field, so the later of the two holds for a group.
      if (w.size() != 2) return fail(key + " needs a group");
      GroupStyle& s = spec->styles[w[1]];
      if (key == "double") s.doubleSided = true;
      if (key == "unlit") s.unlit = true;
      if (key == "strip") s.lineFlags = kPolygonLineStrip;
      if (key == "loop") s.lineFlags = kPolygonLineLoop;
      if (key == "whole") s.whole = true;
    } else if (key == "colour") {
      // Without a fourth component, colour[3] keeps the default of GroupStyle.
      if (w.size() != 5 && w.size() != 6) return fail("colour needs a group and r g b [a]");
      GroupStyle& s = spec->styles[w[1]];
      s.hasColour = true;
      for (size_t k = 2; k < w.size(); ++k) {
        if (!ToLong(w[k], &n) || n < 0 || n > 255) return fail("colour components are 0..255");
        s.colour[k - 2] = uint8_t(n);
      }
    } else {
      return fail("unknown statement " + key);
    }
  }
  if (spec->name.empty()) {
    number = 0;
    return fail("the model has no name");
  }
  return true;
}

// Models are parsed as they are met and keep the order of the list. A failure inside a sidecar is
// passed on with that sidecar's own path and line, while a file that cannot be read is reported
// against the list.
bool ParseDatabaseList(const std::string& text, const std::string& path, TextFileReader readFile,
                       DatabaseSpec* spec, std::string* error) {
  const std::string folder = FolderOf(path);
  std::istringstream in(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = path + ":" + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    const std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    if (w[0] == "name" && w.size() == 2) {
      spec->name = w[1];
    } else if (w[0] == "units" && w.size() == 1) {
      spec->allowUnitNames = true;
    } else if (w[0] == "model" && w.size() == 2) {
      std::string side;
      const std::string sidePath = folder + w[1];
      if (!readFile(sidePath, &side)) return fail("cannot read " + sidePath);
      auto m = std::make_unique<ModelSpec>();
      if (!ParseModelSidecar(side, sidePath, readFile, m.get(), error)) return false;
      spec->models.push_back(std::move(m));
    } else {
      return fail("expected name, units or model");
    }
  }
  if (spec->name.empty() || spec->name.size() > 12) {
    number = 0;
    return fail("the database needs a name of 1 to 12 characters");
  }
  return true;
}

// ---------------------------------------------------------------- normals

bool ComputeStoredNormal(const std::vector<DbVertex>& vertices, const std::vector<uint16_t>& refs,
                         int32_t radius, int16_t normal[3]) {
  // Only the first three vertices count: the normal is the cross product of a - c and b - c. Their
  // order decides the side it points to, and a starting corner with three points in line gives
  // none, which is why SettleNormal tries other corners.
  if (refs.size() < 3) return false;
  for (int i = 0; i < 3; ++i) {
    if (refs[i] >= vertices.size()) return false;
  }
  // The radius decides how many low bits the edges lose, so a normal belongs to the radius it was
  // computed with. Changing the radius later can change the result, and CheckModel would then
  // report a mismatch.
  const int32_t shift = CountShiftsToFit16(radius) + 2;
  const DbVertex& a = vertices[refs[0]];
  const DbVertex& b = vertices[refs[1]];
  const DbVertex& c = vertices[refs[2]];
  // Differences of two 32-bit coordinates need 33 bits.
  const int64_t ex = (int64_t(a.x) - c.x) >> shift, ey = (int64_t(a.y) - c.y) >> shift,
                ez = (int64_t(a.z) - c.z) >> shift;
  const int64_t fx = (int64_t(b.x) - c.x) >> shift, fy = (int64_t(b.y) - c.y) >> shift,
                fz = (int64_t(b.z) - c.z) >> shift;
  int64_t x = ey * fz - ez * fy;
  int64_t y = ez * fx - ex * fz;
  int64_t z = ex * fy - ey * fx;
  auto fits16 = [](int64_t v) { return v >= INT16_MIN && v <= INT16_MAX; };
  // All three are halved together, which keeps the direction: (40000, 0, 100) becomes (20000, 0,
  // 50).
  while (!fits16(x) || !fits16(y) || !fits16(z)) {
    x >>= 1;
    y >>= 1;
    z >>= 1;
  }
  // Three 16-bit components may square to more than a 32-bit sum holds; the game's length is
  // then not well defined, so such a corner is not used.
  if (x * x + y * y + z * z > INT32_MAX) return false;
  // Scales the vector to length 16384, so (0, 200, 0) becomes (0, 16384, 0). The components fit 16
  // bits, so the product with 16384 is at most 536870912 in size and stays within 32 bits. A
  // length of 0 comes from corners in line or from edges the shift reduced to nothing.
  const int32_t length = IntegerSqrt(int32_t(x * x + y * y + z * z));
  if (length == 0) return false;
  normal[0] = int16_t(int32_t(x) * 16384 / length);
  normal[1] = int16_t(int32_t(y) * 16384 / length);
  normal[2] = int16_t(int32_t(z) * 16384 / length);
  return true;
}

namespace {

// Working geometry in doubles; the integer arithmetic of the stored normals stays in
// ComputeStoredNormal.
struct Vec {
  double x = 0, y = 0, z = 0;
};
// Each coordinate is turned into a double before subtracting, as the difference of two 32-bit
// values may not fit 32 bits.
Vec Sub(const DbVertex& a, const DbVertex& b) { return {double(a.x) - b.x, double(a.y) - b.y, double(a.z) - b.z}; }
double Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(const Vec& a, const Vec& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(const Vec& v) { return std::sqrt(Dot(v, v)); }

// Newell's normal of a polygon (not normalised): the front side by its vertex order.
Vec NewellNormal(const std::vector<DbVertex>& verts, const std::vector<uint16_t>& refs) {
  // Every edge adds its share, so corners in line do no harm. The length is twice the area: the
  // unit square (0,0,0), (1,0,0), (1,1,0), (0,1,0) gives (0, 0, 2).
  Vec n;
  for (size_t i = 0; i < refs.size(); ++i) {
    const DbVertex& a = verts[refs[i]];
    const DbVertex& b = verts[refs[(i + 1) % refs.size()]];
    n.x += (double(a.y) - b.y) * (double(a.z) + b.z);
    n.y += (double(a.z) - b.z) * (double(a.x) + b.x);
    n.z += (double(a.x) - b.x) * (double(a.y) + b.y);
  }
  return n;
}

// The longest side of the bounding box, computed in 64 bits and held between 1 and INT32_MAX; a
// size of 0 would be refused by CheckModel. There must be at least one vertex, or the untouched
// start values would overflow in the subtraction.
int32_t PolygonSize(const std::vector<DbVertex>& verts, const std::vector<uint16_t>& refs) {
  int64_t lo[3] = {INT64_MAX, INT64_MAX, INT64_MAX}, hi[3] = {INT64_MIN, INT64_MIN, INT64_MIN};
  for (uint16_t r : refs) {
    const int64_t c[3] = {verts[r].x, verts[r].y, verts[r].z};
    for (int k = 0; k < 3; ++k) { lo[k] = std::min(lo[k], c[k]); hi[k] = std::max(hi[k], c[k]); }
  }
  int64_t size = 1;
  for (int k = 0; k < 3; ++k) size = std::max(size, hi[k] - lo[k]);
  return int32_t(std::min<int64_t>(size, INT32_MAX));
}

// Puts the polygon's vertices in the order whose first three give a stored normal that agrees
// with its front; textured polygons keep their order (their texture tables follow it).
bool SettleNormal(const std::vector<DbVertex>& verts, int32_t radius, DbPolygon* p, std::string* why) {
  const Vec front = NewellNormal(verts, p->vertices);
  const double len = Length(front);
  if (len == 0) {
    *why = "a polygon without area";
    return false;
  }
  const size_t n = p->vertices.size();
  // The agreement is the cosine between the stored normal and the front, so a start of -2 lets the
  // first usable corner win.
  double best = -2;
  size_t bestRotation = 0;
  int16_t bestNormal[3] = {0, 0, 0};
  // Tries each vertex as the start. With a, b and c in line, the quad a b c d gives no normal from
  // a, but b c d does. Rotation keeps the direction round the polygon and so its front side.
  for (size_t r = 0; r < n; ++r) {
    if (r > 0 && (p->flags & kPolygonTextured)) break;
    std::vector<uint16_t> rotated(n);
    for (size_t i = 0; i < n; ++i) rotated[i] = p->vertices[(i + r) % n];
    int16_t normal[3];
    if (!ComputeStoredNormal(verts, rotated, radius, normal)) continue;
    const double agree = (normal[0] * front.x + normal[1] * front.y + normal[2] * front.z) / (16384.0 * len);
    if (agree > best) {
      best = agree;
      bestRotation = r;
      std::copy(normal, normal + 3, bestNormal);
    }
    if (agree > 0.999) break;
  }
  // A cosine of 0.9 is about 26 degrees; a stored normal further off than that is refused.
  if (best < 0.9) {
    *why = "a polygon whose first three vertices do not give its plane (degenerate, bent or concave corner, or a corner too large for the game's integer normal)";
    return false;
  }
  std::rotate(p->vertices.begin(), p->vertices.begin() + bestRotation, p->vertices.end());
  std::copy(bestNormal, bestNormal + 3, p->normal);
  return true;
}

// The steps depend on each other: the radius comes first because it enters each stored normal, and
// vertex normals come last because they are summed from the polygon normals. With keepRadius the
// caller must have set model->radius already. Stops at the first polygon that cannot be settled.
bool FinishGeometry(DbModel* model, bool keepRadius, bool vertexNormals, std::string* why) {
  if (!keepRadius) {
    double r = 0;
    for (const DbVertex& v : model->vertices) {
      r = std::max(r, std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z));
    }
    model->radius = int32_t(std::min<double>(std::ceil(r), INT32_MAX));
  }
  for (DbPolygon& p : model->polygons) {
    if (p.vertices.size() < 3) continue;  // line polygons and splitting nodes have no plane of their own
    p.size = PolygonSize(model->vertices, p.vertices);
    if (!SettleNormal(model->vertices, model->radius, &p, why)) {
      *why += " in group " + std::to_string(p.group) + ", " + std::to_string(p.vertices.size()) + " vertices";
      // Where it lies, so that the face can be found in the source.
      *why += " at";
      for (uint16_t r : p.vertices) {
        const DbVertex& v = model->vertices[r];
        *why += " (" + std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z) + ")";
      }
      return false;
    }
  }
  if (vertexNormals) {
    // The polygon normals all have a length near 16384, so each face weighs about the same at a
    // vertex, whatever its area.
    std::vector<Vec> sums(model->vertices.size());
    for (const DbPolygon& p : model->polygons) {
      for (uint16_t r : p.vertices) {
        sums[r].x += p.normal[0]; sums[r].y += p.normal[1]; sums[r].z += p.normal[2];
      }
    }
    model->normals.assign(model->vertices.size(), DbNormal{});
    for (size_t i = 0; i < sums.size(); ++i) {
      const double l = Length(sums[i]);
      // The sum is scaled back to 16384: faces (16384, 0, 0) and (0, 16384, 0) give (11585, 11585,
      // 0). A vertex whose sum is zero, such as one no polygon uses, gets a normal straight up.
      if (l > 0) {
        model->normals[i] = {int16_t(std::lround(sums[i].x * 16384 / l)), int16_t(std::lround(sums[i].y * 16384 / l)),
                             int16_t(std::lround(sums[i].z * 16384 / l))};
      } else {
        model->normals[i] = {0, 16384, 0};
      }
    }
  }
  return true;
}

// ---------------------------------------------------------------- trees

struct Plane {
  Vec n;       // unit
  double d = 0;  // n . p for points p of the plane
};

// A face while the tree is built. Both pieces of a split inherit the plane of the source face, so
// the rounding of new points does not tilt it.
struct WorkPolygon {
  DbPolygon attrs;     // flags, group, colours, texture (vertices and links unused)
  std::vector<int> v;  // vertex indices
  Plane plane;
  size_t face = 0;     // source face, for messages
  bool whole = false;  // never split (textured faces, faces whose vertices are looked up)
};

// Builds a binary space partition: each node holds one polygon, a chain of others in the same
// plane facing the same way, and a subtree on either side. It appends to the model's polygons and,
// when it splits, to its vertices. emittedFaces grows in step with the polygons, so both lists
// share an index only if the model had no polygons before.
class TreeBuilder {
 public:
  TreeBuilder(DbModel* model, const std::string& name, int32_t radius)
      : model_(model), name_(name), radius_(radius) {
    // Vertices are found by position so that a split point falling on an existing vertex reuses
    // it. Where several share a position, the last index is the one found.
    for (size_t i = 0; i < model->vertices.size(); ++i) {
      const DbVertex& v = model->vertices[i];
      index_[std::make_tuple(v.x, v.y, v.z)] = int(i);
    }
  }

  // The source face of each polygon emitted.
  std::vector<size_t> emittedFaces;

  // rootFirst is an index into polygons that forces the root, or negative to let the builder
  // choose. An empty list gives a root of -1.
  bool Build(std::vector<WorkPolygon> polygons, int rootFirst, int32_t* root, std::string* why) {
    why_ = why;
    *root = BuildNode(std::move(polygons), rootFirst);
    return ok_;
  }

  static constexpr double kEpsilon = 1.5;  // world units: rounding of source points

 private:
  // In world units, as the plane's normal has length 1; positive on the front side.
  double Distance(const Plane& p, int v) const {
    const DbVertex& x = model_->vertices[v];
    return p.n.x * x.x + p.n.y * x.y + p.n.z * x.z - p.d;
  }

  // -1 back, 0 on, 1 front, 2 straddling.
  int Classify(const Plane& p, const WorkPolygon& w) const {
    // Vertices within kEpsilon of the plane count for neither side: distances of 0.4, -1.2 and 300
    // make a front polygon, not a straddling one.
    bool front = false, back = false;
    for (int v : w.v) {
      const double d = Distance(p, v);
      if (d > kEpsilon) front = true;
      if (d < -kEpsilon) back = true;
    }
    if (front && back) return 2;
    if (front) return 1;
    if (back) return -1;
    return 0;
  }

  // Finds where edge a-b crosses the plane; the two ends must lie on opposite sides, or the
  // division fails. With distances 30 and -10, t is 30 / 40 = 0.75, three quarters of the way from
  // a to b. Taking the ends in index order makes neighbouring faces compute the same rounded
  // point.
  int SplitVertex(int a, int b, const Plane& p) {
    if (a > b) std::swap(a, b);  // one point for both faces that share the edge
    const double da = Distance(p, a), db = Distance(p, b);
    const double t = da / (da - db);
    const DbVertex& va = model_->vertices[a];
    const DbVertex& vb = model_->vertices[b];
    const DbVertex v{int32_t(std::lround(va.x + t * (double(vb.x) - va.x))),
                     int32_t(std::lround(va.y + t * (double(vb.y) - va.y))),
                     int32_t(std::lround(va.z + t * (double(vb.z) - va.z)))};
    const auto key = std::make_tuple(v.x, v.y, v.z);
    auto found = index_.find(key);
    if (found != index_.end()) return found->second;
    // v is complete by now: push_back may move the array, after which va and vb no longer refer to
    // anything.
    model_->vertices.push_back(v);
    const int i = int(model_->vertices.size()) - 1;
    index_[key] = i;
    return i;
  }

  // A piece of a split is kept unless it is a sliver too thin for the game's integer normal: such
  // a piece (a few units across, however long) is dropped rather than stored with a plane it
  // does not have.
  bool Keep(const WorkPolygon& w) const {
    if (w.v.size() < 3) return false;
    if (w.attrs.flags & (kPolygonLineStrip | kPolygonLineLoop)) return true;
    DbPolygon p = w.attrs;
    p.vertices.assign(w.v.begin(), w.v.end());
    std::string why;
    if (SettleNormal(model_->vertices, radius_, &p, &why)) return true;
    // No normal could be settled for this piece. If it is large enough to be seen as a hole it is
    // kept all the same, so that FinishGeometry fails with its position instead of the face going
    // missing without a word.
    const double area = Length(NewellNormal(model_->vertices, p.vertices)) / 2;
    double longest = 0;
    for (size_t i = 0; i < p.vertices.size(); ++i) {
      const Vec e = Sub(model_->vertices[p.vertices[i]], model_->vertices[p.vertices[(i + 1) % p.vertices.size()]]);
      longest = std::max(longest, Length(e));
    }
    // A strip 1000 long and 5 wide has an area of 5000, above the first limit, but below 8 * 1000,
    // so it counts as a sliver and is dropped.
    return area > kSliverArea && area > kSliverWidth * longest;
  }
  static constexpr double kSliverArea = 2500.0;  // square world units
  static constexpr double kSliverWidth = 8.0;    // world units across

  // A split point may turn out to be the vertex just added, because SplitVertex reuses vertices by
  // position; a repeated index would make an edge of no length.
  static void AddUnique(std::vector<int>* out, int v) {
    if (out->empty() || out->back() != v) out->push_back(v);
  }
  // The same for the place where the end of the ring meets its start, which AddUnique cannot see.
  static void CloseRing(std::vector<int>* ring) {
    while (ring->size() > 1 && ring->back() == ring->front()) ring->pop_back();
  }

  // Walks once round the polygon and deals its vertices to two rings, keeping the order and so the
  // front side of both. A vertex on the plane goes to both rings. A square at distances 10, 10,
  // -10, -10 gets two new points and gives two quads.
  void Split(const Plane& p, const WorkPolygon& w, std::vector<WorkPolygon>* front, std::vector<WorkPolygon>* back) {
    WorkPolygon f = w, b = w;
    f.v.clear();
    b.v.clear();
    const size_t n = w.v.size();
    for (size_t i = 0; i < n; ++i) {
      const int cur = w.v[i], next = w.v[(i + 1) % n];
      const double dc = Distance(p, cur), dn = Distance(p, next);
      // The same tolerance as in Classify, so a polygon found straddling there has vertices on
      // both sides here.
      const int sc = dc > kEpsilon ? 1 : (dc < -kEpsilon ? -1 : 0);
      const int sn = dn > kEpsilon ? 1 : (dn < -kEpsilon ? -1 : 0);
      if (sc >= 0) AddUnique(&f.v, cur);
      if (sc <= 0) AddUnique(&b.v, cur);
      // The product is -1 only when the edge really crosses; an edge that ends on the plane is
      // already divided by its own vertex.
      if (sc * sn < 0) {
        const int x = SplitVertex(cur, next, p);
        AddUnique(&f.v, x);
        AddUnique(&b.v, x);
      }
    }
    CloseRing(&f.v);
    CloseRing(&b.v);
    if (Keep(f)) front->push_back(std::move(f));
    if (Keep(b)) back->push_back(std::move(b));
  }

  // Tries each polygon of a non-empty list as the splitter and takes the lowest score, the first
  // one on a tie. A split costs 8 and each polygon of imbalance 1, so 2 splits with 10 in front
  // and 4 behind (22) beat no split with 30 and 5 (25). Cutting through a polygon that must stay
  // whole costs a million, so it happens only when no other choice is left.
  size_t ChooseSplitter(const std::vector<WorkPolygon>& list) const {
    size_t best = 0;
    int64_t bestScore = INT64_MAX;
    for (size_t i = 0; i < list.size(); ++i) {
      int64_t splits = 0, fronts = 0, backs = 0, texturedSplits = 0;
      for (size_t j = 0; j < list.size(); ++j) {
        if (j == i) continue;
        const int c = Classify(list[i].plane, list[j]);
        if (c == 2) {
          ++splits;
          if (list[j].whole) ++texturedSplits;
        } else if (c == 1) {
          ++fronts;
        } else if (c == -1) {
          ++backs;
        }
      }
      const int64_t score = texturedSplits * 1000000 + splits * 8 + std::llabs(fronts - backs);
      if (score < bestScore) {
        bestScore = score;
        best = i;
      }
    }
    return best;
  }

  // Returns the index of the new polygon. Its links start as -1, for no polygon, and are set by
  // BuildNode once the others have been emitted.
  int32_t Emit(const WorkPolygon& w) {
    DbPolygon p = w.attrs;
    p.vertices.assign(w.v.begin(), w.v.end());
    p.front = p.back = p.coplanar = -1;
    model_->polygons.push_back(std::move(p));
    emittedFaces.push_back(w.face);
    return int32_t(model_->polygons.size()) - 1;
  }

  // Divides the list by one polygon's plane and recurses on both sides; an empty list is the link
  // -1. A forced root holds for the top call only, as the index means nothing in the sublists.
  int32_t BuildNode(std::vector<WorkPolygon> list, int rootFirst) {
    if (!ok_ || list.empty()) return -1;
    const size_t s = rootFirst >= 0 ? size_t(rootFirst) : ChooseSplitter(list);
    const WorkPolygon splitter = list[s];
    std::vector<WorkPolygon> front, back, coplanar;
    for (size_t j = 0; j < list.size(); ++j) {
      if (j == s) continue;
      const int c = Classify(splitter.plane, list[j]);
      if (c == 0) {
        // A polygon in the same plane but facing the other way goes to the back list, as its front
        // side looks into the space behind the splitter.
        if (Dot(splitter.plane.n, list[j].plane.n) > 0) coplanar.push_back(list[j]);
        else back.push_back(list[j]);
      } else if (c == 1) {
        front.push_back(list[j]);
      } else if (c == -1) {
        back.push_back(list[j]);
      } else {
        if (list[j].whole) {
          // Kept in one piece on the side that holds most of it.
          double sum = 0;
          // The signed distances are added up: 40, 40, -10 and -10 give 60, so the polygon goes to
          // the front list.
          for (int v : list[j].v) sum += Distance(splitter.plane, v);
          (sum >= 0 ? front : back).push_back(list[j]);
          continue;
        }
        Split(splitter.plane, list[j], &front, &back);
      }
    }
    const int32_t node = Emit(splitter);
    int32_t last = node;
    for (const WorkPolygon& c : coplanar) {
      const int32_t i = Emit(c);
      model_->polygons[last].coplanar = i;
      last = i;
    }
    const int32_t f = BuildNode(std::move(front), -1);
    const int32_t b = BuildNode(std::move(back), -1);
    // The links are written by index after both recursions, because emitting polygons may move the
    // array and a reference taken earlier would dangle.
    model_->polygons[node].front = f;
    model_->polygons[node].back = b;
    return node;
  }

  DbModel* model_;
  std::string name_;
  int32_t radius_;
  std::map<std::tuple<int32_t, int32_t, int32_t>, int> index_;
  std::string* why_ = nullptr;
  bool ok_ = true;
};

const GroupStyle* FindStyle(const ModelSpec& spec, const std::string& group) {
  auto it = spec.styles.find(group);
  return it == spec.styles.end() ? nullptr : &it->second;
}

// Called with the style of "*" and then with that of the face's own group. Values are replaced by
// the second call, while flags are only added, apart from kPolygonLit, which "unlit" takes away; a
// group cannot undo a flag that "*" has set.
void ApplyStyle(const GroupStyle& s, DbPolygon* p, bool* colourSet) {
  if (s.hasGroup) p->group = s.group;
  if (s.surface) p->flags |= kPolygonSurface;
  if (s.doubleSided) p->flags |= kPolygonDoubleSided;
  if (s.lineFlags) p->flags |= s.lineFlags;
  if (s.textured) { p->flags |= kPolygonTextured; p->texture = s.texture; }
  if (s.unlit) p->flags &= uint8_t(~kPolygonLit);
  if (s.hasColour) { std::copy(s.colour, s.colour + 4, p->colour1); *colourSet = true; }
  if (s.hasPalette) p->palette = s.palette;
}

// Rounds to the nearest step and clamps, so 0.5 gives 128 and a component above 1 gives 255.
uint8_t ToByte(double v) { return uint8_t(std::clamp<long>(std::lround(v * 255.0), 0, 255)); }

// Builds the model in a local and moves it out at the end, so *model is unchanged on failure. A
// spec without a mesh skips the geometry and still yields a model, and its level of detail is
// compiled as well.
bool CompileOne(const ModelSpec& spec, MeshLoader loadMesh, DbModel* model, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = spec.source + ": " + why;
    return false;
  };
  DbModel m;
  m.name = spec.name;
  m.flags = spec.flags;
  m.modelClass = spec.modelClass;
  m.spare = spec.spare;
  m.x = spec.position[0];
  m.y = spec.position[1];
  m.z = spec.position[2];
  m.lodDistance = spec.lodDistance;
  m.hasVertexSet = !spec.noVertices;

  // The skin of each source face and the source face of each polygon.
  std::vector<uint8_t> skins;
  std::vector<size_t> facesOfPolygons;
  if (!spec.objPath.empty()) {
    ObjMesh mesh;
    if (!loadMesh(spec.objPath, &mesh, error)) return false;
    // Vertices in source order; those no face uses are dropped unless every point is kept.
    std::vector<int> used(mesh.vertices.size(), spec.keepAllVertices ? 1 : 0);
    for (const ObjFace& f : mesh.faces) for (int v : f.vertices) used[v] = 1;
    // Maps an index of the mesh to an index of the model; -1 marks a vertex that was dropped,
    // which no face refers to.
    std::vector<int> remap(mesh.vertices.size(), -1);
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
      if (!used[i]) continue;
      const ObjMesh::Vertex& s = mesh.vertices[i];
      // Negating z turns the source frame into the game's: at scale 100 the point (1, 2, 3)
      // becomes (100, 200, -300). This mirrors the mesh, so the faces below reverse their vertex
      // order to match.
      const double c[3] = {s.x * spec.scale, s.y * spec.scale, -s.z * spec.scale};
      for (double k : c) {
        // Keeps the rounded value well inside 32 bits; the negated comparison also refuses NaN.
        if (!(std::fabs(k) < 1.0e9)) return fail("a vertex outside the world's range");
      }
      remap[i] = int(m.vertices.size());
      m.vertices.push_back({int32_t(std::lround(c[0])), int32_t(std::lround(c[1])), int32_t(std::lround(c[2]))});
    }
    if (m.vertices.size() > size_t(kMaxModelVertices)) return fail("more than 4,096 vertices");
    if (spec.noVertices && !m.vertices.empty()) return fail("novertices with geometry");

    std::vector<WorkPolygon> work;
    int rootFirst = -1;
    for (size_t fi = 0; fi < mesh.faces.size(); ++fi) {
      const ObjFace& f = mesh.faces[fi];
      WorkPolygon w;
      w.face = fi;
      w.attrs.flags = kPolygonLit;
      bool colourSet = false;
      if (auto mat = mesh.materials.find(f.material); mat != mesh.materials.end()) {
        const ObjColour& c = mat->second;
        w.attrs.colour1[0] = ToByte(c.r); w.attrs.colour1[1] = ToByte(c.g);
        w.attrs.colour1[2] = ToByte(c.b); w.attrs.colour1[3] = ToByte(c.alpha);
        colourSet = true;
      }
      // A plain grey for faces without a material; a colour from the styles still replaces it.
      if (!colourSet) {
        w.attrs.colour1[0] = w.attrs.colour1[1] = w.attrs.colour1[2] = 160;
      }
      if (const GroupStyle* all = FindStyle(spec, "*")) ApplyStyle(*all, &w.attrs, &colourSet);
      if (const GroupStyle* s = FindStyle(spec, f.group)) ApplyStyle(*s, &w.attrs, &colourSet);
      const GroupStyle* allStyle = FindStyle(spec, "*");
      const GroupStyle* groupStyle = FindStyle(spec, f.group);
      // Textured faces stay in one piece because their texture follows the vertex order, which a
      // split would change.
      w.whole = (w.attrs.flags & kPolygonTextured) != 0 || (allStyle && allStyle->whole) ||
                (groupStyle && groupStyle->whole);
      // Must follow the styles: CheckModel wants both colours equal in an unshaded model, where
      // colour 2 is drawn as stored.
      std::copy(w.attrs.colour1, w.attrs.colour1 + 4, w.attrs.colour2);
      // Mirrored into the game's frame: the order is reversed to keep the front side.
      for (auto it = f.vertices.rbegin(); it != f.vertices.rend(); ++it) {
        const int v = remap[*it];
        if (std::find(w.v.begin(), w.v.end(), v) != w.v.end()) {
          return fail("face on line " + std::to_string(f.line) + " uses a vertex twice");
        }
        w.v.push_back(v);
      }
      // A face written 1 2 3 4 has become 4 3 2 1; moving the last vertex to the front gives 1 4 3
      // 2, which starts as written and keeps the new direction.
      if (w.attrs.flags & kPolygonTextured) {
        // Written order is kept: rotate back so that the face starts at its first written vertex.
        std::rotate(w.v.begin(), w.v.end() - 1, w.v.end());
      }
      std::vector<uint16_t> refs(w.v.begin(), w.v.end());
      const Vec n = NewellNormal(m.vertices, refs);
      const double len = Length(n);
      if (len == 0) return fail("face on line " + std::to_string(f.line) + " has no area");
      w.plane.n = {n.x / len, n.y / len, n.z / len};
      double d = 0;
      for (int v : w.v) {
        const DbVertex& x = m.vertices[v];
        d += w.plane.n.x * x.x + w.plane.n.y * x.y + w.plane.n.z * x.z;
      }
      // The average over all vertices, so that the error of a slightly bent face is shared and not
      // loaded on one corner.
      w.plane.d = d / double(w.v.size());
      // Planar and convex: every vertex on the plane, every corner turning the same way.
      const bool isLine = (w.attrs.flags & (kPolygonLineStrip | kPolygonLineLoop)) != 0;
      for (int v : w.v) {
        const DbVertex& x = m.vertices[v];
        const double off = w.plane.n.x * x.x + w.plane.n.y * x.y + w.plane.n.z * x.z - w.plane.d;
        // len is twice the area, so the tolerance grows with the face: a square of 1000 by 1000
        // has a len of 2000000 and may be off by about 14 units, while small faces are allowed 3.
        if (!isLine && std::fabs(off) > std::max(3.0, 0.01 * std::sqrt(len))) {
          return fail("face on line " + std::to_string(f.line) + " is not planar");
        }
      }
      if (!isLine) {
        for (size_t i = 0; i < w.v.size(); ++i) {
          const DbVertex& a = m.vertices[w.v[i]];
          const DbVertex& b = m.vertices[w.v[(i + 1) % w.v.size()]];
          const DbVertex& c = m.vertices[w.v[(i + 2) % w.v.size()]];
          // The cross product of two successive edges must not point against the face normal.
          // Corners in line give about 0 and pass; the tolerance is scaled by len because both are
          // measures of area.
          if (Dot(Cross(Sub(b, a), Sub(c, b)), w.plane.n) < -1e-6 * len) {
            return fail("face on line " + std::to_string(f.line) + " is not convex");
          }
        }
      }
      if (w.v.size() > 64) return fail("face on line " + std::to_string(f.line) + " has more than 64 vertices");
      // Only the first face of the group counts, and its index in work is what the tree builder
      // expects.
      if (rootFirst < 0 && !spec.rootGroup.empty() && f.group == spec.rootGroup) rootFirst = int(work.size());
      work.push_back(std::move(w));
    }
    if (!spec.rootGroup.empty() && rootFirst < 0) return fail("no face of the root group " + spec.rootGroup);

    // Put on once the tree and the normals are settled, as if the faces had none.
    skins.assign(work.size(), 0);
    // Done while work still holds one entry for each source face, so that skins is indexed by face
    // number. The builder then takes the list over and may split or drop faces. A group's own skin
    // wins over that of "*".
    for (size_t i = 0; i < work.size(); ++i) {
      const GroupStyle* all = FindStyle(spec, "*");
      const GroupStyle* own = FindStyle(spec, mesh.faces[work[i].face].group);
      if (own && own->skin) skins[i] = own->skin;
      else if (all && all->skin) skins[i] = all->skin;
    }
    TreeKind tree = spec.tree;
    // Without a choice in the sidecar, large model classes get a sorted tree and the others a
    // simple chain in source order.
    if (tree == TreeKind::Default) tree = spec.modelClass >= kLargeModelClass ? TreeKind::Bsp : TreeKind::Front;
    if (!work.empty()) {
      if (tree == TreeKind::Bsp) {
        // The builder needs a radius to judge its pieces before FinishGeometry has set one. Split
        // points lie on existing edges, so the value measured afterwards stays nearly the same.
        int32_t radius = spec.radius;
        if (radius < 0) {
          double r = 0;
          for (const DbVertex& v : m.vertices) r = std::max(r, std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z));
          radius = int32_t(std::min<double>(std::ceil(r), INT32_MAX));
        }
        TreeBuilder builder(&m, spec.name, radius);
        std::string why;
        if (!builder.Build(std::move(work), rootFirst, &m.root, &why)) return fail(why);
        facesOfPolygons = builder.emittedFaces;
      } else {
        // Brings the root face to the front and keeps the order of the rest: with a root of 2, a b
        // c d becomes c a b d.
        if (rootFirst > 0) std::rotate(work.begin(), work.begin() + rootFirst, work.begin() + rootFirst + 1);
        for (size_t i = 0; i < work.size(); ++i) {
          facesOfPolygons.push_back(work[i].face);
          DbPolygon p = work[i].attrs;
          p.vertices.assign(work[i].v.begin(), work[i].v.end());
          p.front = p.back = p.coplanar = -1;
          // A chain instead of a tree: each polygon links to the next on one side only, so three
          // of them run 0, 1, 2 and end with -1.
          if (i + 1 < work.size()) (tree == TreeKind::Front ? p.front : p.back) = int32_t(i + 1);
          m.polygons.push_back(std::move(p));
        }
        m.root = 0;
      }
    }
  }
  // Tested again because splitting may have added vertices.
  if (m.vertices.size() > size_t(kMaxModelVertices)) return fail("more than 4,096 vertices after splitting");
  std::string why;
  if (spec.radius >= 0) m.radius = spec.radius;
  if (!FinishGeometry(&m, spec.radius >= 0, spec.vertexNormals, &why)) return fail(why);
  // Pieces of a split face find their skin through the source face number, as polygon indices no
  // longer match the faces.
  for (size_t i = 0; i < m.polygons.size() && i < facesOfPolygons.size(); ++i) {
    const size_t face = facesOfPolygons[i];
    DbPolygon& p = m.polygons[i];
    // A face, or a piece of a split face, wears the skin when the entry's four corners go round
    // it; a larger one (an octagon's cap) keeps the plain colour.
    if (skins[face] == 0 || (p.flags & kPolygonTextured) || p.vertices.size() > 4) continue;
    if (p.flags & (kPolygonLineStrip | kPolygonLineLoop)) continue;
    p.flags |= kPolygonTextured;
    p.texture = skins[face];
  }
  // The nearer level is compiled in full from its own sidecar, but takes the position of this
  // model, since CheckModel refuses one placed elsewhere.
  if (spec.lod) {
    DbModel sub;
    if (!CompileModel(*spec.lod, loadMesh, &sub, error)) return false;
    sub.x = m.x;
    sub.y = m.y;
    sub.z = m.z;
    m.subModels.push_back(std::move(sub));
  }
  *model = std::move(m);
  return true;
}

// Counts on from the digits at the end and keeps their width: LITD08 with copy 3 becomes LITD11. A
// number that outgrows its width gets longer, so A9 with copy 1 is A10. A name without digits at
// the end stays the same for each copy.
std::string NumberedName(const std::string& name, int32_t copy) {
  size_t digits = 0;
  while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[name.size() - 1 - digits]))) ++digits;
  if (digits == 0) return name;
  const std::string stem = name.substr(0, name.size() - digits);
  const long start = std::strtol(name.c_str() + stem.size(), nullptr, 10);
  std::string number = std::to_string(start + copy);
  while (number.size() < digits) number = "0" + number;
  return stem + number;
}

}  // namespace

// Recomputes a model that is already built. Vertex normals are renewed only if the model has some;
// one without them stays without.
bool FinishModelGeometry(DbModel* model, bool keepRadius, std::string* error) {
  std::string why;
  if (FinishGeometry(model, keepRadius, !model->normals.empty(), &why)) return true;
  if (error) *error = model->name + ": " + why;
  return false;
}

bool CompileModel(const ModelSpec& spec, MeshLoader loadMesh, DbModel* model, std::string* error) {
  return CompileOne(spec, loadMesh, model, error);
}

// A repeated model is compiled once and copied, so its copies differ in name only; copy 0 keeps
// the name as written. *database is assigned after the last model, so a failure leaves it as it
// was.
bool CompileDatabase(const DatabaseSpec& spec, MeshLoader loadMesh, DbDatabase* database, std::string* error) {
  DbDatabase d;
  d.name = spec.name;
  for (const auto& m : spec.models) {
    DbModel compiled;
    if (!CompileModel(*m, loadMesh, &compiled, error)) return false;
    for (int32_t copy = 0; copy < m->repeat; ++copy) {
      DbModel c = compiled;
      c.name = NumberedName(compiled.name, copy);
      d.models.push_back(std::move(c));
    }
  }
  *database = std::move(d);
  return true;
}

// ---------------------------------------------------------------- content rules

bool IsMapObjectUnitName(const std::string& name) {
  static const char* const kKinds[] = {"CARR", "FFGA", "DDGA", "TOWR", "SAMS", "AAAS",
                                       "LITD", "LITE", "SEQU", "STRB", "BIRD"};
  // One leading '~' is ignored, so TOWR03 and ~TOWR03 both match, while TOWR3 lacks a digit and
  // does not.
  const std::string n = !name.empty() && name[0] == '~' ? name.substr(1) : name;
  if (n.size() != 6 || !std::isdigit(static_cast<unsigned char>(n[4])) ||
      !std::isdigit(static_cast<unsigned char>(n[5]))) {
    return false;
  }
  for (const char* k : kKinds) {
    if (n.compare(0, 4, k) == 0) return true;
  }
  return false;
}

namespace {

// Adds a message for each broken rule and goes on, so one run can show several. Only a bad polygon
// link makes it return early, as the tree cannot be followed then. parent is null for a model of
// the database itself and set for a level of detail.
void CheckModel(const DbModel& m, const CheckOptions& options, bool isSubModel, const DbModel* parent,
                std::vector<std::string>* faults) {
  const std::string who = m.name.empty() ? std::string("(unnamed)") : m.name;
  auto fault = [&](const std::string& why) { faults->push_back(who + ": " + why); };
  if (m.name.empty() || m.name.size() > 7) fault("a model name has 1 to 7 characters");
  for (char c : m.name) {
    if (c <= ' ' || c > '~') { fault("the name has a character outside '!'..'~'"); break; }
  }
  if (IsMapObjectUnitName(m.name) && (isSubModel || !options.allowUnitNames)) {
    fault(isSubModel ? "a level-of-detail model named like a map-object unit would become a second unit"
                     : "named like a map-object unit outside a theatre or mission database");
  }
  if (m.flags & ~kFileModelFlags) fault("model flags that only the running game sets");
  if (m.vertices.size() > size_t(kMaxModelVertices)) fault("more than 4,096 vertices");
  if (!m.normals.empty() && m.normals.size() != m.vertices.size()) fault("normals do not match the vertices");
  if (m.radius < 0) fault("a negative radius");
  if (parent && (m.x != parent->x || m.y != parent->y || m.z != parent->z)) {
    fault("a level of detail placed away from its model");
  }
  if (m.subModels.size() > 1) fault("sibling sub-models (a cloned model keeps only its first sub-model)");
  double farthest = 0;
  for (const DbVertex& v : m.vertices) {
    farthest = std::max(farthest, std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z));
  }
  // One unit of slack allows for the rounding of radius and vertices.
  if (!m.polygons.empty() && farthest > double(m.radius) + 1.0) fault("the radius does not enclose the vertices");
  if ((m.flags & (kModelBoxCollider | kModelRootPlaneOrdered)) &&
      (m.root < 0 || m.polygons[size_t(m.root)].vertices.empty())) {
    fault("a box or root-plane model needs a root polygon with vertices");
  }

  // Every polygon reachable from the root exactly once.
  std::vector<int> seen(m.polygons.size(), 0);
  // An explicit stack, because a chain tree is as deep as it has polygons. The seen counts end the
  // walk at the first polygon met twice, so links that form a loop cannot keep it running.
  std::vector<int32_t> stack;
  if (m.root >= 0) stack.push_back(m.root);
  size_t reached = 0;
  while (!stack.empty()) {
    const int32_t i = stack.back();
    stack.pop_back();
    if (i < 0 || size_t(i) >= m.polygons.size()) { fault("a polygon link out of range"); return; }
    if (seen[size_t(i)]++) { fault("a polygon reached twice"); return; }
    ++reached;
    const DbPolygon& p = m.polygons[size_t(i)];
    for (int32_t link : {p.front, p.back, p.coplanar}) {
      if (link >= 0) stack.push_back(link);
    }
  }
  if (reached != m.polygons.size()) fault("polygons outside the tree");
  if (m.polygons.size() > 2047) fault("more than 2,047 polygons");

  for (size_t i = 0; i < m.polygons.size(); ++i) {
    const DbPolygon& p = m.polygons[i];
    const std::string at = "polygon " + std::to_string(i) + " (group " + std::to_string(p.group) + "): ";
    if (p.flags & ~kFilePolygonFlags) fault(at + "polygon flags that only the running game sets");
    const bool line = (p.flags & (kPolygonLineStrip | kPolygonLineLoop)) != 0;
    if (p.vertices.empty()) fault(at + "no vertices (the tree walks use a node's first vertex)");
    else if (p.vertices.size() < 3 && !line) fault(at + "fewer than 3 vertices");
    if (p.vertices.size() > 64) fault(at + "more than 64 vertices");
    bool refsOk = true;
    for (uint16_t r : p.vertices) {
      if (r >= m.vertices.size()) { fault(at + "a vertex reference past the vertex set"); refsOk = false; break; }
    }
    if (p.size <= 0) fault(at + "a size of 0 or below (it could not be hidden)");
    if (((p.flags & kPolygonTextured) != 0) != (p.texture != 0)) fault(at + "the textured flag and the texture disagree");
    if ((m.flags & kModelUnshaded) && !std::equal(p.colour1, p.colour1 + 4, p.colour2)) {
      fault(at + "an unshaded model draws colour 2 as stored: it must equal colour 1");
    }
    if ((p.flags & kPolygonSurface) && p.normal[1] == 0) fault(at + "a vertical surface has no height");
    if (refsOk && p.vertices.size() >= 3) {
      int16_t n[3];
      // Runs the same function as the compiler with the stored radius and order, and wants an
      // exact match. A tool that changes vertices, order or radius must settle the normals again.
      if (!ComputeStoredNormal(m.vertices, p.vertices, m.radius, n)) {
        fault(at + "its first three vertices give no normal");
      } else if (n[0] != p.normal[0] || n[1] != p.normal[1] || n[2] != p.normal[2]) {
        fault(at + "the stored normal is not the one the game recomputes");
      }
    }
  }
  // Groups of moving parts (ids 100 and above) are turned vertex by vertex through a table of
  // 2,048 vertex flags, at most 99 vertices a group.
  std::map<int, std::set<uint16_t>> partVertices;
  for (const DbPolygon& p : m.polygons) {
    if (p.group >= 100) partVertices[p.group].insert(p.vertices.begin(), p.vertices.end());
  }
  for (const auto& [group, vertices] : partVertices) {
    if (vertices.size() > 99) fault("group " + std::to_string(group) + " moves more than 99 vertices");
    // The set is sorted, so its last element is the highest vertex index of the group.
    if (!vertices.empty() && *vertices.rbegin() >= 2048) {
      fault("group " + std::to_string(group) + " uses a vertex past the 2,048 the game can list");
    }
  }
  for (const DbPolygon& p : m.polygons) {
    if ((p.flags & kPolygonSurface) && (p.flags & (kPolygonLineStrip | kPolygonLineLoop))) {
      fault("a line polygon marked as a surface");
      break;
    }
  }
  if (!m.subModels.empty() && m.lodDistance <= 0) fault("a nearer level that is never drawn (level-of-detail distance 0)");
  // The nested model goes through the same rules, with this one as the parent its position is
  // compared to.
  for (const DbModel& sub : m.subModels) CheckModel(sub, options, true, &m, faults);
}

}  // namespace

// Adds to the list and compares its length with that at the start, so messages already in it do
// not count as a failure here.
bool CheckDatabase(const DbDatabase& database, const CheckOptions& options, std::vector<std::string>* faults) {
  const size_t before = faults->size();
  if (database.name.empty() || database.name.size() > 12) {
    faults->push_back("database: a name of 1 to 12 characters (an archive member name)");
  }
  for (const DbModel& m : database.models) CheckModel(m, options, false, nullptr, faults);
  return faults->size() == before;
}
