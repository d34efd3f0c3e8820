// Fuzzes the 3D database reader: any image is refused or becomes records whose every link and
// vertex reference stays inside what was built; the model utilities then work on it safely.
//
// With VESKA_WRITE_SEEDS=<folder> set, the first call writes a few seed images there and exits.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "file_output.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "platform/fixed_math.h"

namespace {

// Stores the high byte first, and the caller must have sized the buffer already because nothing
// here grows it.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  // Big-endian as well: the shift runs 24, 16, 8, 0, so 500 is stored as 00 00 01 F4.
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

// Header, one model with three vertices and two triangles (root and its front), optionally a
// sub-model sharing nothing.
std::vector<uint8_t> Seed(bool withSubModel, bool withNormals) {
  // The terms follow the order of the records: header, model, vertex set head, three 12-byte
  // vertices, three 6-byte normals, two triangles with their references, sub-model. That puts the
  // triangles at 166 and 208, the sub-model at 250 and the end at 318.
  std::vector<uint8_t> b(32 + 68 + 12 + 36 + 6 * 3 + 2 * (36 + 6) + 68, 0);
  std::memcpy(b.data(), "NVX1", 4);
  const size_t model = 32, vertices = model + 68, normals = vertices + 12 + 36;
  const size_t first = normals + 18, second = first + 42, sub = second + 42;
  Put32(b, 28, uint32_t(model));
  std::memcpy(&b[model + 4], "TRI", 3);
  b[model + 3] = 7;
  Put32(b, model + 24, 500);
  Put32(b, model + 28, uint32_t(first));
  Put32(b, model + 36, uint32_t(vertices));
  Put32(b, model + 40, kNoOffset);
  Put32(b, model + 52, withSubModel ? uint32_t(sub) : kNoOffset);
  Put16(b, vertices, 3);
  Put16(b, vertices + 2, 3);
  // The normals are filled in either way; only this offset decides whether the vertex set links to
  // them.
  Put32(b, vertices + 4, withNormals ? uint32_t(normals) : kNoOffset);
  const int32_t xyz[3][3] = {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}};
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) Put32(b, vertices + 12 + 12 * i + 4 * k, uint32_t(xyz[i][k]));
    Put16(b, normals + 6 * i + 2, 16384);
  }
  for (size_t p : {first, second}) {
    b[p] = 0x21;
    Put16(b, p + 2, 3);
    Put32(b, p + 4, p == first ? uint32_t(second) : kNoOffset);
    Put32(b, p + 8, kNoOffset);
    Put32(b, p + 12, kNoOffset);
    Put32(b, p + 16, 50);
    Put16(b, p + 22, 16384);
    // References are byte offsets into the vertices, not indices: 0, 12 and 24.
    for (int i = 0; i < 3; ++i) Put16(b, p + 36 + 2 * i, uint16_t(12 * i));
  }
  std::memcpy(&b[sub + 4], "SUB", 3);
  Put32(b, sub + 28, kNoOffset);
  Put32(b, sub + 36, kNoOffset);
  Put32(b, sub + 40, kNoOffset);
  Put32(b, sub + 52, kNoOffset);
  // The sub-model is the last record, so cutting at its start (250 bytes) leaves every other
  // offset valid.
  if (!withSubModel) b.resize(sub);
  return b;
}

int WriteSeeds(const std::string& folder) {
  const std::vector<std::vector<uint8_t>> seeds = {Seed(false, false), Seed(true, true),
                                                   std::vector<uint8_t>(32, 0)};
  return WriteSeedFiles(folder, seeds) ? 0 : 1;
}

// Polygons visited since the last reset, shared by all the recursive CheckTree calls.
int32_t gPolygons = 0;

// Aborts on a bad link or reference. The depth limit stops cycles, and the polygon limit stops
// shared children from multiplying the walk.
void CheckTree(const Model* m, const ModelPolygon* p, int depth) {
  if (p == nullptr) return;
  if (depth > kMaxLinkDepth + 1 || ++gPolygons > 1000000) std::abort();
  // Without a vertex set the count is 0, so any reference at all aborts before the set is
  // dereferenced.
  const int32_t count = m->vertexSet != nullptr ? m->vertexSet->count : 0;
  for (uint16_t i = 0; i < p->vertexCount; ++i) {
    if (p->references[i] % kVertexBytes != 0 || int64_t(p->references[i] / kVertexBytes) >= count) {
      std::abort();
    }
    // The volatile read keeps the access from being optimised away, so a sanitizer can see it.
    volatile int32_t x = m->vertexSet->vertices[p->references[i] / kVertexBytes].x;
    (void)x;
  }
  CheckTree(m, p->front, depth + 1);
  CheckTree(m, p->back, depth + 1);
  CheckTree(m, p->coplanar, depth + 1);
}

// Siblings are walked in the loop at one depth; only sub-models recurse and add to it.
void CheckChain(Model* m, int depth) {
  for (; m != nullptr; m = m->next) {
    if (depth > kMaxLinkDepth + 1) std::abort();
    // A freshly parsed model must not carry pointers or flags from the file that belong to run
    // time.
    if (m->orientation != nullptr || m->drawCallback != nullptr || m->unit != nullptr ||
        (m->flags & kModelRunTimeFlags) != 0) {
      std::abort();
    }
    if (m->vertexSet != nullptr) {
      const VertexSet* v = m->vertexSet;
      if (v->fileCount < 0 || v->fileCount > kMaxModelVertices || v->count != v->fileCount) {
        std::abort();
      }
    }
    CheckTree(m, m->root, 1);
    CheckChain(m->firstSubModel, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("VESKA_WRITE_SEEDS")) std::exit(WriteSeeds(folder));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DatabaseError error = DatabaseError::None;
  ObjectDatabase* db = ParseObjectDatabase(data, size, "FUZZ", &error);
  if (db == nullptr) {
    // A refusal must give its reason.
    if (error == DatabaseError::None) std::abort();
    return 0;
  }
  gPolygons = 0;
  CheckChain(db->firstModel, 0);
  // The utilities that copy and rebuild geometry, on the first model.
  if (Model* m = db->firstModel) {
    SetGroupColour(m, 7, -1);
    HidePolygonGroup(m, 0);
    uint16_t indices[16];
    ListGroupVertices(indices, 16, m, 0);
    CloneModel(m);
    ClipModelAtPlane(nullptr, m);
    // The second walk gets a full polygon allowance of its own.
    gPolygons = 0;
    CheckTree(m, m->root, 1);
  }
  FreeParsedDatabase(db);
  return 0;
}
