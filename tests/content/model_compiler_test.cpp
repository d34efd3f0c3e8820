// The model compiler: polygon trees, straddling splits, stored normals and the content rules,
// on small OBJ sources held in memory.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "db3d_writer.h"
#include "graphics/object_database.h"
#include "model_compiler.h"
#include "obj_reader.h"

namespace {

// Sources by path, read by the compiler through the two loaders below.
std::map<std::string, std::string>& Sources() {
  // One map serves all tests of the program run and is not emptied between them, so a test stores
  // each source it needs before compiling. The cases of missing files rely on no test storing
  // m/other.obj or m/none.model.
  static std::map<std::string, std::string> sources;
  return sources;
}

bool ReadSource(const std::string& path, std::string* text) {
  auto it = Sources().find(path);
  if (it == Sources().end()) return false;
  *text = it->second;
  return true;
}

// The path arrives already joined to the sidecar's folder: obj other.obj in m/test.model is looked
// up as m/other.obj. A missing source and a parse error both end up in error, which
// CompileAndCheck returns as its message.
bool LoadSourceMesh(const std::string& path, ObjMesh* mesh, std::string* error) {
  std::string text;
  if (!ReadSource(path, &text)) {
    *error = "no source " + path;
    return false;
  }
  return ParseObj(text, mesh, error);
}

// An axis-aligned box as OBJ faces (counter-clockwise seen from outside, OBJ frame).
std::string Box(const std::string& group, double x0, double y0, double z0, double x1, double y1, double z1, int base) {
  // The bits of a corner's number choose its coordinates: 4 for x, 2 for y, 1 for z. Corner 5 is
  // therefore (x1, y0, z1).
  std::string s;
  for (int i = 0; i < 8; ++i) {
    s += "v " + std::to_string(i & 4 ? x1 : x0) + " " + std::to_string(i & 2 ? y1 : y0) + " " +
         std::to_string(i & 1 ? z1 : z0) + "\n";
  }
  // OBJ counts vertices from 1 through the whole file, so base must be the number of vertices
  // written before this box. With base 8 the face (0, 1, 3, 2) becomes f 9 10 12 11.
  auto f = [&](int a, int b, int c, int d) {
    return "f " + std::to_string(base + a + 1) + " " + std::to_string(base + b + 1) + " " + std::to_string(base + c + 1) +
           " " + std::to_string(base + d + 1) + "\n";
  };
  s += "g " + group + "\n";
  // The faces come in the order x0, x1, y0, y1, z0, z1. Their corner order decides which way the
  // normals point, so reordering the corners of one turns it inward.
  s += f(0, 1, 3, 2) + f(4, 6, 7, 5) + f(0, 4, 5, 1) + f(2, 3, 7, 6) + f(0, 2, 6, 4) + f(1, 5, 7, 3);
  return s;
}

// Compiles a sidecar (and its sources) and runs the content check; the first message, or "".
std::string CompileAndCheck(const std::string& sidecar, DbModel* out = nullptr, bool units = false) {
  // The stages run in the order parse, compile, check, encode, and the first to fail supplies the
  // message. A test can thus expect a refusal without knowing which stage makes it.
  Sources()["m/test.model"] = sidecar;
  ModelSpec spec;
  std::string error;
  if (!ParseModelSidecar(sidecar, "m/test.model", ReadSource, &spec, &error)) return error;
  DbModel model;
  if (!CompileModel(spec, LoadSourceMesh, &model, &error)) return error;
  DbDatabase db;
  db.name = "TEST";
  db.models.push_back(model);
  std::vector<std::string> faults;
  CheckOptions options;
  options.allowUnitNames = units;
  if (!CheckDatabase(db, options, &faults)) return faults.front();
  std::vector<uint8_t> image;
  // The image is thrown away; encoding is run so that a model counts as accepted only if it can
  // also be written.
  if (!EncodeObjectDatabase(db, &image, &error)) return error;
  // The caller's model is written only after every stage has passed, and stays as it was on a
  // refusal.
  if (out) *out = model;
  return "";
}

struct Plane {
  double n[3];
  double d;
};

// Newell's method: summing over all edges gives a normal that does not hang on three chosen
// corners, which matters for split pieces with corners in a straight line. The modulo closes the
// loop from the last corner to the first. The polygon must have an area, or the length divided by
// is 0.
Plane PlaneOf(const DbModel& m, const DbPolygon& p) {
  double n[3] = {0, 0, 0};
  for (size_t i = 0; i < p.vertices.size(); ++i) {
    const DbVertex& a = m.vertices[p.vertices[i]];
    const DbVertex& b = m.vertices[p.vertices[(i + 1) % p.vertices.size()]];
    n[0] += (double(a.y) - b.y) * (double(a.z) + b.z);
    n[1] += (double(a.z) - b.z) * (double(a.x) + b.x);
    n[2] += (double(a.x) - b.x) * (double(a.y) + b.y);
  }
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  Plane pl{{n[0] / len, n[1] / len, n[2] / len}, 0};
  const DbVertex& v = m.vertices[p.vertices[0]];
  pl.d = pl.n[0] * v.x + pl.n[1] * v.y + pl.n[2] * v.z;
  return pl;
}

// Signed distance in game units, positive on the side the normal points to.
double Distance(const Plane& p, const DbVertex& v) { return p.n[0] * v.x + p.n[1] * v.y + p.n[2] * v.z - p.d; }

// Walks the tree; every vertex of a polygon in a node's front subtree lies on or in front of the
// node's plane, every one in its back subtree on or behind it, every coplanar one on it.
void CheckTree(const DbModel& m, int32_t node, std::vector<std::pair<Plane, int>>* ancestors, int* visited) {
  // A negative link means no child. The walk has no guard against loops, so it needs a model that
  // has passed CheckDatabase, which refuses a polygon reached twice. Each ancestor is held with
  // the side this node hangs on: 1 front, -1 back, 0 coplanar.
  if (node < 0) return;
  ++*visited;
  const DbPolygon& p = m.polygons[size_t(node)];
  for (const auto& [plane, side] : *ancestors) {
    for (uint16_t v : p.vertices) {
      const double d = Distance(plane, m.vertices[v]);
      if (side > 0) {
        // The slack of 2 game units, a sixtieth of an OBJ unit, leaves room for cut points rounded
        // to whole coordinates.
        EXPECT_GE(d, -2.0) << "polygon " << node << " behind an ancestor it is in front of";
      } else if (side < 0) {
        EXPECT_LE(d, 2.0) << "polygon " << node << " in front of an ancestor it is behind";
      } else {
        EXPECT_NEAR(d, 0.0, 2.0) << "coplanar polygon " << node << " off its plane";
      }
    }
  }
  const Plane own = PlaneOf(m, p);
  // One entry serves all three subtrees, with its side changed before each descent. Every call
  // pops what it pushed, so back() is again this node's entry when a descent returns.
  ancestors->push_back({own, 0});
  CheckTree(m, p.coplanar, ancestors, visited);
  ancestors->back().second = 1;
  CheckTree(m, p.front, ancestors, visited);
  ancestors->back().second = -1;
  CheckTree(m, p.back, ancestors, visited);
  ancestors->pop_back();
}

TEST(ModelCompiler, TreeKeepsEveryPolygonOnItsSideOfEveryAncestorAndSplitsStraddlers) {
  // Two boxes crossing each other: many faces straddle the other box's planes.
  Sources()["m/cross.obj"] = Box("long", -10, -1, -2, 10, 1, 2, 0) + Box("tall", -2, -8, -1, 2, 8, 1, 8);
  DbModel m;
  // The sidecar path m/test.model makes obj cross.obj resolve to the source stored above. Class 8
  // gets a real polygon tree; below class 7 the faces are only chained.
  ASSERT_EQ(CompileAndCheck("name CROSS\nobj cross.obj\nclass 8\n", &m), "");
  int visited = 0;
  std::vector<std::pair<Plane, int>> ancestors;
  CheckTree(m, m.root, &ancestors, &visited);
  // Equal counts show that no polygon is left out of the tree, where the walk could not have
  // checked it.
  EXPECT_EQ(size_t(visited), m.polygons.size());
  // Straddling faces were split: more polygons than faces, and new vertices where faces were cut.
  EXPECT_GT(m.polygons.size(), 12u);
  // The two boxes bring 8 vertices each, so indices from 16 on belong to points made by cutting.
  EXPECT_GT(m.vertices.size(), 16u);
  // Each new vertex lies on the plane of some face of the other box (x = ±2 or y = ±1 and so on).
  for (size_t i = 16; i < m.vertices.size(); ++i) {
    const DbVertex& v = m.vertices[i];
    // One OBJ unit is 120 game units, so the planes at 1, 2, 8 and 10 lie at 120, 240, 960 and
    // 1200. They are parallel to the axes and at whole numbers, which allows an exact comparison.
    const bool onPlane = std::abs(v.x) == 240 || std::abs(v.x) == 1200 || std::abs(v.y) == 120 ||
                         std::abs(v.y) == 960 || std::abs(v.z) == 120 || std::abs(v.z) == 240;
    EXPECT_TRUE(onPlane) << v.x << " " << v.y << " " << v.z;
  }
}

TEST(ModelCompiler, StoredNormalsAreTheOnesTheGameRecomputesAndFaceOutward) {
  Sources()["m/box.obj"] = Box("b", -1, -1, -1, 1, 3, 1, 0);
  DbModel m;
  ASSERT_EQ(CompileAndCheck("name BOX\nobj box.obj\nclass 8\n", &m), "");
  ASSERT_EQ(m.polygons.size(), 6u);
  int up = 0, down = 0;
  for (const DbPolygon& p : m.polygons) {
    int16_t n[3];
    // The normal is worked out afresh from the stored whole-number vertices and the radius, and
    // must match in every bit, not just nearly.
    ASSERT_TRUE(ComputeStoredNormal(m.vertices, p.vertices, m.radius, n));
    EXPECT_EQ(std::vector<int16_t>(n, n + 3), std::vector<int16_t>(p.normal, p.normal + 3));
    // Outward: the normal points away from the box's centre (y = 120).
    double c[3] = {0, 0, 0};
    for (uint16_t v : p.vertices) {
      // The sum is the offset of the face's middle from the box's centre times the number of
      // corners. Only the sign of the product below counts, so it is not divided.
      c[0] += m.vertices[v].x;
      c[1] += m.vertices[v].y - 120;
      c[2] += m.vertices[v].z;
    }
    // Mirroring z reverses the winding of a face. If the corner order were not reversed along with
    // it, the normals would point inward and this would fail.
    EXPECT_GT(c[0] * p.normal[0] + c[1] * p.normal[1] + c[2] * p.normal[2], 0);
    // Normals are stored with 16384 as length 1, so a level face has exactly 16384 or -16384 in y.
    if (p.normal[1] == 16384) ++up;
    if (p.normal[1] == -16384) ++down;
    EXPECT_GT(p.size, 0);
  }
  EXPECT_EQ(up, 1);
  EXPECT_EQ(down, 1);
  // The game frame mirrors OBJ's z: the face at OBJ z = +1 lies at game z = -120.
  bool found = false;
  for (const DbPolygon& p : m.polygons) found |= p.normal[2] == -16384 && m.vertices[p.vertices[0]].z == -120;
  EXPECT_TRUE(found);
}

TEST(ModelCompiler, GroupsSurfacesAndSourceOrderTrees) {
  // A flat apron (two faces) under a box.
  Sources()["m/two.obj"] = "v -4 0 -4\nv 4 0 -4\nv 4 0 4\nv -4 0 4\nv 8 0 -4\nv 8 0 4\ng low\nf 1 4 3 2\nf 2 3 6 5\n" +
                           Box("high", -1, 2, -1, 1, 3, 1, 6);
  DbModel m;
  // The faces of low come first in the source, yet root high must put a face of the box at the
  // root. The number after surface becomes the group of those faces, as the check for 24 below
  // shows.
  ASSERT_EQ(CompileAndCheck("name TWO\nobj two.obj\nclass 3\ngroup high 104\nsurface low 24\nroot high\n", &m), "");
  // Below class 7 the faces are chained through front links in source order, root first.
  ASSERT_EQ(m.polygons.size(), 8u);
  EXPECT_EQ(m.polygons[size_t(m.root)].group, 104);
  int chained = 0;
  // With two apron faces and six of the box, the walk along front must count 8; fewer would mean
  // that faces had dropped out of the chain.
  for (int32_t i = m.root; i >= 0; i = m.polygons[size_t(i)].front) {
    EXPECT_EQ(m.polygons[size_t(i)].back, -1);
    ++chained;
  }
  EXPECT_EQ(chained, 8);
  int surfaces = 0;
  for (const DbPolygon& p : m.polygons) {
    if (p.flags & kPolygonSurface) {
      ++surfaces;
      EXPECT_EQ(p.group, 24);
      // 16300 of 16384 is about 0.995, so the surface must face almost straight up.
      EXPECT_GT(p.normal[1], 16300);
    }
  }
  EXPECT_EQ(surfaces, 2);
}

TEST(ModelCompiler, WholeFacesStayInOnePiece) {
  Sources()["m/cross.obj"] = Box("long", -10, -1, -2, 10, 1, 2, 0) + Box("tall", -2, -8, -1, 2, 8, 1, 8);
  DbModel m;
  // Without the whole statement the faces of tall would be cut by the planes of long, and more
  // than six polygons would carry group 90.
  ASSERT_EQ(CompileAndCheck("name CROSS\nobj cross.obj\nclass 8\ngroup tall 90\nwhole tall\n", &m), "");
  int whole = 0;
  for (const DbPolygon& p : m.polygons) whole += p.group == 90;
  EXPECT_EQ(whole, 6);
}

// A skin leaves the model as it is without one: the same tree, vertex order and normals; the
// faces (and split pieces of up to four corners) wear the entry, and a texture statement's
// faces alone are kept whole.
TEST(ModelCompiler, SkinsLeaveTheTreeAndNormalsOfThePlainModel) {
  Sources()["m/cross.obj"] = Box("long", -10, -1, -2, 10, 1, 2, 0) + Box("tall", -2, -8, -1, 2, 8, 1, 8);
  const std::string plain = "name CROSS\nobj cross.obj\nclass 8\n";
  DbModel a, b;
  ASSERT_EQ(CompileAndCheck(plain, &a), "");
  // The entries 64 and 112 differ so that a polygon wearing neither shows up below.
  ASSERT_EQ(CompileAndCheck(plain + "skin long 64\nskin tall 112\n", &b), "");
  ASSERT_EQ(a.polygons.size(), b.polygons.size());
  EXPECT_EQ(a.root, b.root);
  int worn = 0;
  for (size_t i = 0; i < a.polygons.size(); ++i) {
    const DbPolygon &p = a.polygons[i], &q = b.polygons[i];
    EXPECT_EQ(p.vertices, q.vertices) << i;
    EXPECT_EQ(std::vector<int16_t>(p.normal, p.normal + 3), std::vector<int16_t>(q.normal, q.normal + 3)) << i;
    EXPECT_EQ(std::make_tuple(p.front, p.back, p.coplanar), std::make_tuple(q.front, q.back, q.coplanar)) << i;
    // Setting the textured bit on both sides takes it out of the comparison, so any other flag
    // that differs still fails.
    EXPECT_EQ(p.flags | kPolygonTextured, q.flags | kPolygonTextured) << i;
    if (q.flags & kPolygonTextured) {
      ++worn;
      EXPECT_LE(q.vertices.size(), 4u);
      EXPECT_TRUE(q.texture == 64 || q.texture == 112) << i;
    }
  }
  EXPECT_GT(a.polygons.size(), 12u) << "the crossing boxes split each other";
  // Pieces of more than four corners would stay bare. The cuts of this model leave none, so every
  // polygon wears a skin.
  EXPECT_EQ(worn, int(b.polygons.size()));
  // A texture statement keeps its faces whole, and so the tree is another one.
  DbModel c;
  // A split face of tall would be counted more than once with entry 112, so exactly six shows that
  // none was cut.
  ASSERT_EQ(CompileAndCheck(plain + "texture tall 112\n", &c), "");
  int tall = 0;
  for (const DbPolygon& p : c.polygons) tall += p.texture == 112;
  EXPECT_EQ(tall, 6);
  EXPECT_NE(CompileAndCheck(plain + "skin long 0\n").find("skin needs 1..255"), std::string::npos);
}

// The fields only point at text, so the strings behind obj must live as long as the table that
// uses them.
struct BadCase {
  const char* what;
  const char* sidecar;
  const char* obj;       // source of m/bad.obj
  const char* message;   // a fragment of the refusal
};

TEST(ModelCompiler, EveryContentRuleIsRefusedWithAClearMessage) {
  const std::string box = Box("b", -1, -1, -1, 1, 1, 1, 0);
  // Each source breaks one rule: bent lifts its fourth corner to z = 3, concave has its third
  // corner (1, 1) inside the triangle of the others, twice returns to vertex 1, flat stands
  // upright in the plane x = 0, and line has a face of two corners on its third line.
  const std::string bent = "v 0 0 0\nv 4 0 0\nv 4 4 0\nv 0 4 3\nf 1 2 3 4\n";
  const std::string concave = "v 0 0 0\nv 4 0 0\nv 1 1 0\nv 0 4 0\nf 1 2 3 4\n";
  const std::string twice = "v 0 0 0\nv 4 0 0\nv 4 4 0\nf 1 2 3 1\n";
  const std::string flat = "v 0 0 0\nv 0 0 4\nv 0 4 4\nv 0 4 0\ng wall\nf 1 2 3 4\n";
  const std::string line = "v 0 0 0\nv 4 0 0\nf 1 2\n";
  const BadCase cases[] = {
      {"name too long", "name ABCDEFGH\nobj bad.obj\n", box.c_str(), "1 to 7 characters"},
      {"no name", "obj bad.obj\n", box.c_str(), "no name"},
      {"unknown statement", "name A\nobj bad.obj\nshiny yes\n", box.c_str(), "unknown statement shiny"},
      {"class out of range", "name A\nobj bad.obj\nclass 200\n", box.c_str(), "class needs -128..127"},
      {"unknown flag", "name A\nobj bad.obj\nflags glowing\n", box.c_str(), "unknown model flag glowing"},
      {"run-time model flag", "name A\nobj bad.obj\nflags 0x0001\n", box.c_str(), "only the running game sets"},
      {"unit name outside a theatre", "name CARR01\nobj bad.obj\n", box.c_str(), "map-object unit"},
      {"lod sidecar missing", "name A\nobj bad.obj\nlod 1000 none.model\n", box.c_str(), "cannot read m/none.model"},
      {"texture 0", "name A\nobj bad.obj\ntexture b 0\n", box.c_str(), "texture needs 1..255"},
      {"root group missing", "name A\nobj bad.obj\nroot wing\n", box.c_str(), "no face of the root group wing"},
      {"bent face", "name A\nobj bad.obj\n", bent.c_str(), "not planar"},
      {"concave face", "name A\nobj bad.obj\n", concave.c_str(), "not convex"},
      {"vertex used twice", "name A\nobj bad.obj\n", twice.c_str(), "uses a vertex twice"},
      {"vertical surface", "name A\nobj bad.obj\nsurface wall 1\n", flat.c_str(), "vertical surface"},
      {"face of two vertices", "name A\nobj bad.obj\n", line.c_str(), "line 3"},
      {"negative repeat", "name A\nobj bad.obj\nrepeat 0\n", box.c_str(), "repeat needs 1..600"},
      {"missing source", "name A\nobj other.obj\n", box.c_str(), "no source m/other.obj"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case replaces the same path, so the sidecars can all name bad.obj.
    Sources()["m/bad.obj"] = c.obj;
    const std::string message = CompileAndCheck(c.sidecar);
    EXPECT_NE(message.find(c.message), std::string::npos) << "got: " << message;
  }
}

TEST(ModelCompiler, TooManyVerticesAreRefused) {
  std::string points;
  for (int i = 0; i < 4097; ++i) points += "v " + std::to_string(i) + " 0 0\n";
  Sources()["m/bad.obj"] = points;
  EXPECT_NE(CompileAndCheck("name STARS0\nobj bad.obj\npoints\n").find("4,096 vertices"), std::string::npos);
  // Cutting the text at its last vertex line leaves 4096 points, the largest number accepted, so
  // both sides of the limit are tested.
  points.resize(points.rfind("v "));
  Sources()["m/bad.obj"] = points;
  EXPECT_EQ(CompileAndCheck("name STARS0\nobj bad.obj\npoints\n"), "");
}

TEST(ModelCompiler, CheckRefusesWhatOnlyAHandMadeDatabaseCouldHold) {
  // Faults the compiler never makes but a database built another way (or edited) may hold.
  auto base = [] {
    // A level square that faces up. FinishModelGeometry fills in the values derived from its
    // vertices, so that each case starts from a model that passes and spoils it in one respect.
    DbModel m;
    m.name = "QUAD";
    m.modelClass = 8;
    m.vertices = {{100, 0, -100}, {-100, 0, -100}, {-100, 0, 100}, {100, 0, 100}};
    m.hasVertexSet = true;
    DbPolygon p;
    p.flags = kPolygonLit;
    p.vertices = {0, 1, 2, 3};
    m.polygons.push_back(p);
    m.root = 0;
    std::string error;
    // ASSERT_TRUE cannot be used here, since it returns without a value and this lambda returns a
    // model.
    EXPECT_TRUE(FinishModelGeometry(&m, false, &error)) << error;
    return m;
  };
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*spoil)(DbModel*);
    const char* message;
  };
  const Case cases[] = {
      {"sound", [](DbModel*) {}, ""},
      {"normal not recomputable", [](DbModel* m) { m->polygons[0].normal[1] = 16000; }, "not the one the game recomputes"},
      {"size 0", [](DbModel* m) { m->polygons[0].size = 0; }, "size of 0"},
      {"run-time polygon flag", [](DbModel* m) { m->polygons[0].flags |= 0x80; }, "only the running game sets"},
      {"radius too small", [](DbModel* m) { m->radius = 10; }, "radius does not enclose"},
      {"texture flag without texture", [](DbModel* m) { m->polygons[0].flags |= kPolygonTextured; }, "textured flag"},
      {"unshaded colours differ", [](DbModel* m) { m->flags |= kModelUnshaded; m->polygons[0].colour2[0] = 1; },
       "colour 2"},
      {"sibling sub-models", [](DbModel* m) { m->subModels = {*m, *m}; }, "sibling sub-models"},
      {"lod away from its model", [](DbModel* m) { m->subModels = {*m}; m->subModels[0].x = 5; }, "placed away"},
      {"unit-named level of detail", [](DbModel* m) { m->subModels = {*m}; m->subModels[0].name = "SAMS01"; },
       "second unit"},
      {"polygon outside the tree", [](DbModel* m) { m->polygons.push_back(m->polygons[0]); }, "outside the tree"},
      {"polygon reached twice", [](DbModel* m) { m->polygons[0].front = 0; }, "reached twice"},
      {"box without root", [](DbModel* m) { m->flags |= kModelBoxCollider; m->root = -1; m->polygons.clear(); },
       "root polygon"},
      {"level never drawn", [](DbModel* m) { m->subModels = {*m}; m->lodDistance = 0; }, "never drawn"},
      {"surface drawn as a line", [](DbModel* m) { m->polygons[0].flags |= kPolygonSurface | kPolygonLineLoop; },
       "line polygon marked as a surface"},
      {"moving part too large",
       [](DbModel* m) {
         // Two strips of a gear leg sharing nothing: 2 x 50 vertices in group 112.
         for (int k = 0; k < 2; ++k) {
           // In the second round polygon 0 already links to the first strip, so the copy's front
           // must be set back to -1 or the new strip would link back to the first.
           DbPolygon strip = m->polygons[0];
           strip.group = 112;
           strip.flags = kPolygonLineStrip;
           strip.front = -1;
           strip.vertices.clear();
           for (int i = 0; i < 50; ++i) {
             strip.vertices.push_back(uint16_t(m->vertices.size()));
             // The points stay within the square's radius, so the strips do not also break the
             // rule that the radius encloses the model.
             m->vertices.push_back({i * 2, 10 + k, i * i % 7});
           }
           // The size before the push is the index the new strip will get. Linking it from the
           // last polygon keeps it inside the tree. Two strips of 50 make 100 vertices, one over
           // the limit of 99.
           m->polygons.back().front = int32_t(m->polygons.size());
           m->polygons.push_back(strip);
         }
       },
       "moves more than 99 vertices"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DbModel m = base();
    c.spoil(&m);
    DbDatabase db;
    db.name = "TEST";
    db.models.push_back(m);
    std::vector<std::string> faults;
    const bool sound = CheckDatabase(db, CheckOptions{}, &faults);
    // An empty message marks the unspoiled model, which must pass; without it the other cases
    // could be refused for a fault of the base itself.
    if (*c.message == 0) {
      EXPECT_TRUE(sound) << (faults.empty() ? "" : faults[0]);
      continue;
    }
    ASSERT_FALSE(sound);
    bool found = false;
    // One change can break several rules, so the expected message may stand anywhere in the list.
    for (const std::string& f : faults) found |= f.find(c.message) != std::string::npos;
    EXPECT_TRUE(found) << "got: " << faults[0];
  }
}

TEST(ModelCompiler, DatabaseListsNumberRepeatedModelsAndNestLevels) {
  Sources()["d/box.obj"] = Box("b", -1, -1, -1, 1, 1, 1, 0);
  Sources()["d/near.model"] = "name NEARB\nobj box.obj\nclass -1\n";
  // The repeat makes three models of one sidecar, counting up the number at the end of the name
  // from 00. The near sidecar has no position of its own; its model must still take x = 7 from
  // this one, since a level placed away from its model is refused.
  Sources()["d/far.model"] = "name GCOBJ00\nobj box.obj\nclass -1\nrepeat 3\nlod 5000 near.model\nposition 7 8 9\n";
  Sources()["d/list.db"] = "name STDOBJ\nmodel far.model\n";
  DatabaseSpec spec;
  std::string error;
  ASSERT_TRUE(ParseDatabaseList(Sources()["d/list.db"], "d/list.db", ReadSource, &spec, &error)) << error;
  DbDatabase db;
  ASSERT_TRUE(CompileDatabase(spec, LoadSourceMesh, &db, &error)) << error;
  ASSERT_EQ(db.models.size(), 3u);
  const char* names[] = {"GCOBJ00", "GCOBJ01", "GCOBJ02"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(db.models[i].name, names[i]);
    ASSERT_EQ(db.models[i].subModels.size(), 1u);
    EXPECT_EQ(db.models[i].subModels[0].name, "NEARB");
    EXPECT_EQ(db.models[i].subModels[0].x, 7);
    EXPECT_EQ(db.models[i].lodDistance, 5000);
  }
  // Written and read back unchanged, then accepted by the game's own loader.
  std::vector<uint8_t> image;
  ASSERT_TRUE(EncodeObjectDatabase(db, &image, &error)) << error;
  DbDatabase back;
  ASSERT_TRUE(DecodeObjectDatabase(image, &back, &error)) << error;
  ASSERT_EQ(back.models.size(), 3u);
  EXPECT_EQ(back.models[2].name, "GCOBJ02");
  // The last model is compared because it comes right only if everything before it in the image
  // was read with the right length.
  EXPECT_EQ(back.models[2].vertices, db.models[2].vertices);
  DatabaseError why = DatabaseError::None;
  ObjectDatabase* loaded = ParseObjectDatabase(image.data(), image.size(), "STDOBJ", &why);
  ASSERT_NE(loaded, nullptr) << int(why);
  EXPECT_EQ(loaded->firstModel->position.x, 7);
  // The near model has no finer level below it, so its distance is 0; the 5000 belongs to the
  // model above it.
  EXPECT_EQ(loaded->firstModel->firstSubModel->lodDistance, 0);
  // The loaded database belongs to the caller and is released through its own function.
  FreeParsedDatabase(loaded);
}

}  // namespace

TEST(ModelCompiler, StoredNormalOfCoordinatesAtTheEndsOfTheirRangeIsWellDefined) {
  // A checked database may hold any 32-bit coordinates: their differences need 33 bits.
  const std::vector<DbVertex> vertices = {
      {INT32_MAX, 0, 0}, {0, INT32_MIN, 0}, {INT32_MIN, 0, INT32_MAX}};
  // From the first vertex to the third, x changes by -4294967295, which no 32-bit integer can
  // hold. The cross product of the two edges from the first vertex has the proportions -1 : 1 :
  // -2, so the normal is about (-6689, 6689, -13377), which gives the signs checked below.
  int16_t n[3];
  ASSERT_TRUE(ComputeStoredNormal(vertices, {0, 1, 2}, INT32_MAX, n));
  const int64_t length2 = int64_t(n[0]) * n[0] + int64_t(n[1]) * n[1] + int64_t(n[2]) * n[2];
  // Storing each component as a whole number moves the length slightly off 16384, hence the
  // tolerance; a wrapped difference would upset the signs or the length.
  EXPECT_NEAR(std::sqrt(double(length2)), 16384, 64);
  EXPECT_LT(n[0], 0);
  EXPECT_GT(n[1], 0);
  EXPECT_LT(n[2], 0);
}
