// Models compiled by the content tools, read back by the game's loader: every polygon of a
// plane-sorted tree lies on the correct side of every ancestor's plane, and the stored normals
// are the ones the game recomputes from the vertices.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "db3d_writer.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "model_compiler.h"
#include "obj_reader.h"

namespace {

// A box in OBJ text, faces counter-clockwise seen from outside.
void AddBox(std::ostringstream& out, int* base, double cx, double cy, double cz, double hx,
            double hy, double hz, const char* group) {
  const double v[8][3] = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1},
                          {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}};
  for (const auto& p : v) {
    out << "v " << cx + p[0] * hx << ' ' << cy + p[1] * hy << ' ' << cz + p[2] * hz << '\n';
  }
  out << "g " << group << '\n';
  const int faces[6][4] = {{1, 2, 3, 4}, {6, 5, 8, 7}, {5, 1, 4, 8},
                           {2, 6, 7, 3}, {4, 3, 7, 8}, {5, 6, 2, 1}};
  for (const auto& f : faces) {
    out << "f " << *base + f[0] << ' ' << *base + f[1] << ' ' << *base + f[2] << ' '
        << *base + f[3] << '\n';
  }
  *base += 8;
}

std::string gObjText;

bool LoadMesh(const std::string&, ObjMesh* mesh, std::string* error) {
  return ParseObj(gObjText, mesh, error);
}

struct Node {
  double normal[3];
  double point[3];
};

double Side(const Node& n, const ModelVertex& v) {
  return (n.normal[0] * (v.x - n.point[0]) + n.normal[1] * (v.y - n.point[1]) +
          n.normal[2] * (v.z - n.point[2])) / 16384.0;
}

// Checks every polygon below `p` against the ancestors' planes (sign +1 front, -1 back).
void CheckSubtree(const Model* m, const ModelPolygon* p, std::vector<std::pair<Node, int>>& ancestors,
                  int* checked) {
  if (p == nullptr) return;
  const ModelVertex* vertices = m->vertexSet->vertices;
  for (const ModelPolygon* q = p; q != nullptr; q = q->coplanar) {
    for (uint16_t i = 0; i < q->vertexCount; ++i) {
      const ModelVertex& v = vertices[q->references[i] / 12];
      for (const auto& [node, sign] : ancestors) {
        const double d = Side(node, v);
        const double reach = std::hypot(v.x - node.point[0], v.y - node.point[1], v.z - node.point[2]);
        // The 2.14 normal and the whole-unit vertices allow a small error.
        EXPECT_GE(d * sign, -(2.0 + reach * 4.0 / 16384.0)) << "polygon group " << int(q->group);
        ++*checked;
      }
    }
  }
  if (p->vertexCount == 0) {
    ADD_FAILURE() << "a splitting node without vertices";
    return;
  }
  const ModelVertex& first = vertices[p->references[0] / 12];
  const Node node{{double(p->normal[0]), double(p->normal[1]), double(p->normal[2])},
                  {double(first.x), double(first.y), double(first.z)}};
  ancestors.push_back({node, +1});
  CheckSubtree(m, p->front, ancestors, checked);
  ancestors.back().second = -1;
  CheckSubtree(m, p->back, ancestors, checked);
  ancestors.pop_back();
}

TEST(CompiledModels, PlaneSortedTreeKeepsEveryPolygonOnItsSide) {
  std::ostringstream obj;
  int base = 0;
  AddBox(obj, &base, 0, 0, 0, 30, 5, 5, "hullx");
  AddBox(obj, &base, 0, 2, 0, 5, 4, 30, "hullz");
  AddBox(obj, &base, 10, 6, 10, 4, 4, 4, "tower");
  gObjText = obj.str();

  ModelSpec spec;
  spec.name = "SHIP";
  spec.objPath = "ship.obj";
  spec.modelClass = 8;
  spec.tree = TreeKind::Bsp;
  DbModel compiled;
  std::string error;
  ASSERT_TRUE(CompileModel(spec, LoadMesh, &compiled, &error)) << error;
  DbDatabase database;
  database.name = "SHIPS";
  database.models.push_back(compiled);
  std::vector<uint8_t> image;
  ASSERT_TRUE(EncodeObjectDatabase(database, &image, &error)) << error;

  DatabaseError refused = DatabaseError::None;
  ObjectDatabase* db = ParseObjectDatabase(image.data(), image.size(), "SHIPS", &refused);
  ASSERT_NE(db, nullptr) << int(refused);
  Model* ship = db->firstModel;
  ASSERT_NE(ship, nullptr);
  ASSERT_NE(ship->root, nullptr);
  std::vector<std::pair<Node, int>> ancestors;
  int checked = 0;
  CheckSubtree(ship, ship->root, ancestors, &checked);
  EXPECT_GT(checked, 100);  // the three boxes cut each other: a tree of some depth

  // The stored normals are those the game recomputes from the first three references.
  std::vector<std::array<int16_t, 3>> stored;
  auto collect = [&](auto&& self, const ModelPolygon* p) -> void {
    if (p == nullptr) return;
    stored.push_back({p->normal[0], p->normal[1], p->normal[2]});
    self(self, p->front);
    self(self, p->back);
    self(self, p->coplanar);
  };
  collect(collect, ship->root);
  RecomputePolygonNormals(ship);
  size_t i = 0;
  auto compare = [&](auto&& self, const ModelPolygon* p) -> void {
    if (p == nullptr) return;
    EXPECT_EQ(p->normal[0], stored[i][0]);
    EXPECT_EQ(p->normal[1], stored[i][1]);
    EXPECT_EQ(p->normal[2], stored[i][2]);
    ++i;
    self(self, p->front);
    self(self, p->back);
    self(self, p->coplanar);
  };
  compare(compare, ship->root);
  FreeParsedDatabase(db);
}

}  // namespace
