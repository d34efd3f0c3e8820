/*
 * Looks up loaded models, edits the polygons of their trees, and swaps file data for private
 * copies that can be rewritten. A Model points to a polygon tree and to a vertex set that several
 * models may share, so ownership is tracked twice: by flags on the model and by heldByTree on the
 * set. A private tree takes over the set's vertex array; until it is released, the functions that
 * give or release private vertices refuse to touch that array. Grafting appends at the set's
 * working count and so needs room allocated beforehand, while clipping makes its own private tree
 * and rewrites the array from index 0. The savedRoot field holds the loaded tree while a private
 * tree is in use, and the block to be freed on a clone made for a graft. ReleaseModel undoes these
 * steps in the order their ownership requires.
 */
#include "graphics/model_utils.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/model_renderer.h"
#include "platform/fixed_math.h"

namespace {

// ---- Lookup -------------------------------------------------------------------------------

// Depth first over one chain: a model, its sub-models recursively, then the next model.
template <typename Visit>
Model* FindInChain(Model* m, Visit& visit) {
  // Siblings are handled by the loop and sub-models by recursion, so call depth follows the
  // nesting of levels, not the length of the chain.
  for (; m != nullptr; m = m->next) {
    if (visit(m)) return m;
    if (Model* found = FindInChain(m->firstSubModel, visit)) return found;
  }
  return nullptr;
}

// The walk ends at the first model for which the visitor returns true. When a name occurs in
// several databases, the one earliest in the list wins.
template <typename Visit>
Model* FindInDatabases(Visit visit) {
  for (ObjectDatabase* db = gObjectDatabases; db != nullptr; db = db->next) {
    if (Model* found = FindInChain(db->firstModel, visit)) return found;
  }
  return nullptr;
}

// ---- Polygon walks ------------------------------------------------------------------------

// Group order: back subtree, the node, its coplanar list (followed by its links alone, as the
// renderer draws it), front subtree.
template <typename Visit>
void WalkGroupOrder(ModelPolygon* p, Visit& visit) {
  if (p == nullptr) return;
  WalkGroupOrder(p->back, visit);
  visit(p);
  // The counter bounds the coplanar walk, so a list that links back on itself ends after 65,536
  // polygons instead of hanging.
  int32_t guard = 0;
  for (ModelPolygon* c = p->coplanar; c != nullptr && guard < 65536; c = c->coplanar, ++guard) {
    visit(c);
  }
  WalkGroupOrder(p->front, visit);
}

// The model and every model of its sub-model chain (sub-models, their siblings, recursively).
template <typename Apply>
void ForModelAndLevels(Model* model, Apply& apply) {
  if (model == nullptr) return;
  apply(model);
  // Siblings are followed for sub-models but not for the model passed in, so its neighbours in the
  // database chain stay unchanged.
  for (Model* s = model->firstSubModel; s != nullptr; s = s->next) ForModelAndLevels(s, apply);
}

// `everyPolygon`: the change applies to every polygon whatever its group.
template <typename Change>
void ChangeGroup(Model* model, int32_t group, bool everyPolygon, Change change) {
  auto apply = [&](Model* m) {
    auto visit = [&](ModelPolygon* p) {
      if (everyPolygon || p->group == group) change(p);
    };
    // A model without a tree has a null root, from which the walk returns at once.
    WalkGroupOrder(m->root, visit);
  };
  ForModelAndLevels(model, apply);
}

// ---- Vertex arrays ------------------------------------------------------------------------

bool HasPrivateVertices(const VertexSet* v) {
  // A set without vertices counts as having no private array, so there is nothing to free.
  return v->vertices != nullptr && v->vertices != v->fileVertices;
}

// The flag sits on the model while the array pointers sit on the vertex set. The comparison with
// fileNormals keeps the file's own array from being freed, and the flag is cleared even when there
// is no vertex set.
void FreePrivateNormals(Model* model) {
  VertexSet* v = model->vertexSet;
  if (v != nullptr && (model->flags & kModelPrivateNormals)) {
    if (v->normals != v->fileNormals) FreeBlock(v->normals);
    v->normals = v->fileNormals;
  }
  model->flags &= uint16_t(~kModelPrivateNormals);
}

// True while a private polygon tree (of this model or of a model sharing its vertex set) uses
// the vertex array.
bool TreeHoldsVertices(const Model* model) {
  return (model->flags & kModelPrivateTree) ||
         (model->vertexSet != nullptr && model->vertexSet->heldByTree);
}

// Releases private vertices and normals (the tree code calls it for its own array too).
void DropPrivateVertices(Model* model) {
  VertexSet* v = model->vertexSet;
  // While a tree holds the array nothing is released here. ReleasePrivatePolygonTree therefore has
  // to clear heldByTree before it comes this way.
  if (v == nullptr || v->heldByTree) return;
  if (HasPrivateVertices(v)) {
    FreeBlock(v->vertices);
    v->vertices = v->fileVertices;
  }
  // The room describes whichever array the set points to, so it goes back to the file count
  // together with the pointer.
  v->room = v->fileCount;
  // The file array holds only the file's vertices: a count raised by grafts or clipping would
  // read past it.
  v->count = uint16_t(v->fileCount);
  FreePrivateNormals(model);
}

// ---- Tree copies --------------------------------------------------------------------------

void CountTree(const ModelPolygon* p, int32_t* nodes, int32_t* references) {
  // Follows the same three links as TreeCopier::Copy, so the totals match what the copy will
  // consume. The totals are added to, so callers start them at zero.
  if (p == nullptr) return;
  ++*nodes;
  *references += p->vertexCount;
  CountTree(p->front, nodes, references);
  CountTree(p->back, nodes, references);
  CountTree(p->coplanar, nodes, references);
}

// Hands out nodes and reference slots one after the other from a single block. There is no bounds
// check here: the block must have been sized from CountTree with the same roomFactor.
struct TreeCopier {
  ModelPolygon* nodes;
  uint16_t* references;
  int32_t nextNode = 0;
  int32_t nextReference = 0;
  int32_t roomFactor;  // reference room per stored reference

  ModelPolygon* Copy(const ModelPolygon* p) {
    if (p == nullptr) return nullptr;
    ModelPolygon* q = &nodes[nextNode++];
    *q = *p;
    // The structure copy brought over the source's reference pointer. It must be redirected before
    // the memcpy, or the copy would share the source's references.
    q->references = references + nextReference;
    // With a roomFactor of 2, a node of 4 references takes slots 0 to 7 and the next node starts
    // at slot 8; only the first 4 are filled.
    nextReference += roomFactor * p->vertexCount;
    std::memcpy(q->references, p->references, sizeof(uint16_t) * p->vertexCount);
    q->front = Copy(p->front);
    q->back = Copy(p->back);
    q->coplanar = Copy(p->coplanar);
    return q;
  }
};

// A copy of the tree in one block whose first node is the copy's root (the block is freed
// through the root). Each node has room for roomFactor times its references. Null when the
// tree is empty or memory is short.
ModelPolygon* CopyTree(const ModelPolygon* root, int32_t roomFactor) {
  int32_t nodes = 0, references = 0;
  CountTree(root, &nodes, &references);
  if (nodes == 0) return nullptr;
  const size_t nodeBytes = sizeof(ModelPolygon) * size_t(nodes);
  // The references follow the nodes in the block. They need no padding, as a 16-bit value has no
  // stricter alignment than the node structure before it.
  const size_t bytes = nodeBytes + sizeof(uint16_t) * size_t(roomFactor) * size_t(references);
  // The size is narrowed to 32 bits for the allocation below, so a larger total is refused instead
  // of wrapping.
  if (bytes > size_t(INT32_MAX)) return nullptr;
  auto* block = static_cast<uint8_t*>(AllocZeroed(int32_t(bytes)));
  if (block == nullptr) return nullptr;
  TreeCopier copier{reinterpret_cast<ModelPolygon*>(block),
                    reinterpret_cast<uint16_t*>(block + nodeBytes), 0, 0, roomFactor};
  return copier.Copy(root);
}

// Unlike WalkGroupOrder, this also enters the front and back links of coplanar polygons. It
// reaches the same nodes as CountTree, in no particular drawing order.
template <typename Visit>
void WalkAllNodes(ModelPolygon* p, Visit& visit) {
  if (p == nullptr) return;
  visit(p);
  WalkAllNodes(p->front, visit);
  WalkAllNodes(p->back, visit);
  WalkAllNodes(p->coplanar, visit);
}

// References are byte offsets, so the amount added is a vertex index times kVertexBytes. Adding 10
// * kVertexBytes turns a reference to vertex 3 into one to vertex 13.
void AddToReferences(ModelPolygon* root, uint32_t add) {
  auto visit = [&](ModelPolygon* p) {
    for (uint16_t i = 0; i < p->vertexCount; ++i) {
      p->references[i] = uint16_t(p->references[i] + add);
    }
  };
  WalkAllNodes(root, visit);
}

// Room to graft `extra` more vertices after the working count.
bool HasRoomFor(const Model* target, int32_t extra) {
  const VertexSet* v = target->vertexSet;
  // The sum is formed in 64 bits so that a large extra cannot wrap. With a count of 100 and room
  // for 120, an extra of 20 fits and 21 does not. The target must have a vertex set.
  const int64_t needed = int64_t(v->count) + extra;
  return extra >= 0 && needed <= v->room && needed <= kMaxModelVertices;
}

// ---- Clipping -----------------------------------------------------------------------------

struct ClipState {
  const ModelVertex* source;   // the file vertices
  // Bounds the indices taken from polygon references before source is read.
  int32_t sourceCount;
  ModelVertex* out;            // the private array, filled from index 0
  int32_t limit;               // vertices that may be appended
  int32_t appended = 0;
  const ShortVector3* sourceNormals = nullptr;  // by source vertex index, or null
  int32_t sourceNormalCount = 0;
  ShortVector3* outNormals = nullptr;
  // False selects the horizontal case, which works in integers on y alone; true selects the plane
  // given by normal and point.
  bool oriented = false;
  int32_t clipY = 0;           // horizontal case: the plane's height in model coordinates
  double normal[3] = {0, 0, 0};  // oriented case
  double point[3] = {0, 0, 0};
};

// The test is strict: a vertex exactly on the plane counts as not above. In the oriented case only
// the sign of the product matters, so the normal need not have unit length.
bool Above(const ClipState& s, const ModelVertex& v) {
  if (!s.oriented) return v.y > s.clipY;
  return s.normal[0] * (v.x - s.point[0]) + s.normal[1] * (v.y - s.point[1]) +
             s.normal[2] * (v.z - s.point[2]) > 0;
}

// Where the edge a-b meets the plane, as a fraction t from a.
double CrossingFraction(const ClipState& s, const ModelVertex& a, const ModelVertex& b) {
  if (!s.oriented) {
    const double denominator = double(b.y) - a.y;
    // With a.y = 0, b.y = 100 and the plane at 25 the fraction is 0.25. An edge parallel to the
    // plane has no crossing, and 1.0 then stands for its end b.
    return denominator == 0 ? 1.0 : (double(s.clipY) - a.y) / denominator;
  }
  const double d[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
  const double denominator = s.normal[0] * d[0] + s.normal[1] * d[1] + s.normal[2] * d[2];
  if (denominator == 0) return 1.0;
  return (s.normal[0] * (s.point[0] - a.x) + s.normal[1] * (s.point[1] - a.y) +
          s.normal[2] * (s.point[2] - a.z)) /
         denominator;
}

// The horizontal case ignores t and computes again in integers, setting y to exactly clipY so that
// cut edges lie on one height. From (0, 0, 0) to (40, 100, 80) with the plane at 25, num is 25 and
// dy is 100, which gives (10, 25, 20).
ModelVertex Crossing(const ClipState& s, const ModelVertex& a, const ModelVertex& b, double t) {
  if (!s.oriented) {
    const int64_t dy = int64_t(b.y) - a.y;
    if (dy == 0) return b;
    const int64_t num = int64_t(s.clipY) - a.y;
    return {int32_t(a.x + (int64_t(b.x) - a.x) * num / dy), s.clipY,
            int32_t(a.z + (int64_t(b.z) - a.z) * num / dy)};
  }
  return {int32_t(a.x + t * (double(b.x) - a.x)), int32_t(a.y + t * (double(b.y) - a.y)),
          int32_t(a.z + t * (double(b.z) - a.z))};
}

// Appends a vertex (with the normal of source vertex `normalFrom`); false when full.
bool Append(ClipState& s, const ModelVertex& v, int32_t normalFrom, uint16_t* reference) {
  // When the limit is reached nothing is written, neither the vertex nor the reference, and the
  // caller must not advance its own count.
  if (s.appended >= s.limit) return false;
  s.out[s.appended] = v;
  if (s.outNormals != nullptr) {
    // A source index beyond the supplied normals yields a zero normal, so outNormals stays in step
    // with the vertices.
    s.outNormals[s.appended] = normalFrom < s.sourceNormalCount ? s.sourceNormals[normalFrom]
                                                                : ShortVector3{0, 0, 0};
  }
  *reference = uint16_t(s.appended * kVertexBytes);
  ++s.appended;
  return true;
}

// Cuts one polygon by walking its edges and keeping the part above the plane. Each edge adds at
// most two vertices, which is why the private tree has room for twice the references. Positions
// are taken from the last down to 0, so an uncut triangle 0, 1, 2 is written as 2, 1, 0.
void ClipPolygon(ClipState& s, const ModelPolygon* in, ModelPolygon* out) {
  const uint16_t n = in->vertexCount;
  uint16_t written = 0;
  bool removed = false;
  // Texel coordinates follow the clipped edges for the terrain tile's entries 1-4 (written to
  // 5-8); u/v of the source polygon by the position of each reference.
  const bool remapTexture = in->texture >= 1 && in->texture <= 4;
  const TextureCoordTables from = remapTexture ? GetTextureCoordTables(in->texture)
                                               : TextureCoordTables{nullptr, nullptr, 0};
  const TextureCoordTables to = remapTexture ? GetTextureCoordTables(in->texture + 4)
                                             : TextureCoordTables{nullptr, nullptr, 0};
  // Source coordinates are indexed by position in the polygon, so the table needs at least n
  // entries. Otherwise the coordinates are left alone while the geometry is still clipped.
  const bool haveUv = from.u != nullptr && from.v != nullptr && to.u != nullptr &&
                      to.v != nullptr && from.count >= n;
  const auto writeUv = [&](int32_t previous, int32_t current, double t) {
    // Writes to the slot the next vertex will take, so it has to run before written is advanced.
    if (!haveUv || written >= to.count) return;
    to.u[written] = float(from.u[previous] + t * (double(from.u[current]) - from.u[previous]));
    to.v[written] = float(from.v[previous] + t * (double(from.v[current]) - from.v[previous]));
  };
  if (n > 0) {
    // Starting with position 0 as the previous vertex and n - 1 as the current one makes the
    // closing edge the first to be tested.
    int32_t previousIndex = 0;
    for (int32_t i = n - 1; i >= 0; --i) {
      const int32_t pv = in->references[previousIndex] / kVertexBytes;
      const int32_t cv = in->references[i] / kVertexBytes;
      // A reference beyond the file vertices ends the polygon with what has been written so far.
      if (pv >= s.sourceCount || cv >= s.sourceCount) break;
      const ModelVertex& a = s.source[pv];
      const ModelVertex& b = s.source[cv];
      const bool previousAbove = Above(s, a), currentAbove = Above(s, b);
      bool full = false;
      // The edge rises through the plane: first the crossing is added, then the vertex above. With
      // the plane at 0 and heights 10, 10, -10 for vertices 0, 1, 2, the result is crossing 0-2,
      // crossing 2-1, vertex 1, vertex 0, so a triangle becomes four-sided.
      if (currentAbove && !previousAbove) {
        removed = true;
        const double t = CrossingFraction(s, a, b);
        writeUv(previousIndex, i, t);
        full = !Append(s, Crossing(s, a, b, t), cv, &out->references[written]);
        if (!full) ++written;
        // The end vertex is tried only when the crossing found room; both results end up in full.
        if (!full) {
          writeUv(i, i, 0);
          full = !Append(s, b, cv, &out->references[written]);
          if (!full) ++written;
        }
      } else if (currentAbove) {
        writeUv(i, i, 0);
        full = !Append(s, b, cv, &out->references[written]);
        if (!full) ++written;
      } else if (previousAbove) {
        // The edge sinks through the plane: only the crossing is added, with the normal of the
        // previous vertex, since that is the end above.
        removed = true;
        const double t = CrossingFraction(s, a, b);
        writeUv(previousIndex, i, t);
        full = !Append(s, Crossing(s, a, b, t), pv, &out->references[written]);
        if (!full) ++written;
      } else {
        removed = true;
      }
      if (full) break;
      previousIndex = i;
    }
  }
  // A polygon wholly below the plane keeps its node with a count of 0, so the private tree stays
  // the same shape as the loaded one.
  out->vertexCount = written;
  // Entries 1-4 switch to their rewritten counterpart whether or not the polygon was cut. For
  // other entries no new coordinates are computed, so a polygon that lost a vertex gets entry 0.
  if (remapTexture) {
    out->texture = uint8_t(in->texture + 4);
  } else if (removed) {
    out->texture = 0;
  } else {
    out->texture = in->texture;
  }
  // These fields are taken afresh from the loaded tree at each clip, so changes made to them in
  // the private tree are overwritten. Size and group are not touched: a polygon hidden in the
  // private tree stays hidden.
  out->flags = in->flags;
  std::memcpy(out->normal, in->normal, sizeof out->normal);
  out->colour1 = in->colour1;
  out->colour2 = in->colour2;
  out->paletteColour = in->paletteColour;
}

// The loaded tree and its private copy have the same shape.
void ClipTree(ClipState& s, const ModelPolygon* in, ModelPolygon* out) {
  if (in == nullptr || out == nullptr) return;
  // Visiting order decides who gets the vertices when the limit is reached: polygons visited after
  // that come out with a count of 0.
  ClipPolygon(s, in, out);
  ClipTree(s, in->front, out->front);
  ClipTree(s, in->back, out->back);
  ClipTree(s, in->coplanar, out->coplanar);
}

}  // namespace

// ---- Lookup -------------------------------------------------------------------------------

Model* FindModel(const char* name) {
  if (name == nullptr) return nullptr;
  return FindInDatabases([&](Model* m) { return ModelNameEquals(m, name); });
}

Model* FindModelNumbered(const char* name, int32_t number) {
  if (name == nullptr) return nullptr;
  char buffer[32];
  // The name is cut to 31 characters to leave room for the terminator.
  const size_t length = strnlen(name, sizeof buffer - 1);
  std::memcpy(buffer, name, length);
  buffer[length] = '\0';
  size_t start = 0;
  while (start < length && !(buffer[start] >= '0' && buffer[start] <= '9')) ++start;
  size_t end = start;
  while (end < length && buffer[end] >= '0' && buffer[end] <= '9') ++end;
  // Only the magnitude is written. The unsigned negation also covers INT32_MIN, which has no
  // positive signed counterpart.
  uint32_t value = number < 0 ? 0u - uint32_t(number) : uint32_t(number);
  // Digits are filled from the right and the rest become zeros, so "ILS00" and 7 give "ILS07". A
  // name without digits leaves start equal to end and is looked up as it is.
  for (size_t i = end; i > start; --i) {
    buffer[i - 1] = char('0' + value % 10);
    value /= 10;
  }
  return FindModel(buffer);
}

Model* FindNthModel(const char* name, int32_t n) {
  if (name == nullptr || n < 0) return nullptr;
  int32_t seen = 0;
  // The counter advances only on a name match, because && skips it otherwise. For n = 2 the first
  // two matches raise it to 2 and the third is returned.
  return FindInDatabases([&](Model* m) { return ModelNameEquals(m, name) && seen++ == n; });
}

Model* FindNthModelWithPrefix(const char* prefix, int32_t n) {
  if (prefix == nullptr || n < 0) return nullptr;
  const size_t length = strnlen(prefix, kModelNameLength);
  int32_t seen = 0;
  return FindInDatabases([&](Model* m) {
    return strncmp(m->name, prefix, length) == 0 && seen++ == n;
  });
}

// ---- Polygon groups -----------------------------------------------------------------------

ModelPolygon* FindNthPolygonOfGroup(Model* model, int32_t n, int32_t group) {
  if (model == nullptr || n < 0) return nullptr;
  ModelPolygon* found = nullptr;
  int32_t seen = 0;
  auto visit = [&](ModelPolygon* p) {
    // The walk has no early exit, so the test for null keeps the first hit while the rest of the
    // tree is still visited.
    if (found == nullptr && p->group == group && seen++ == n) found = p;
  };
  WalkGroupOrder(model->root, visit);
  return found;
}

void VisitModelPolygons(Model* model, void (*visit)(ModelPolygon* polygon, void* context),
                        void* context) {
  if (model == nullptr || visit == nullptr) return;
  // The walk reads a polygon's coplanar and front links after the callback returns, so a callback
  // that relinks polygons changes where the walk goes.
  auto call = [&](ModelPolygon* p) { visit(p, context); };
  WalkGroupOrder(model->root, call);
}

ModelPolygon* FindPolygonGroup(Model* model, int32_t group) {
  return FindNthPolygonOfGroup(model, 0, group);
}

void HidePolygon(ModelPolygon* polygon) {
  // The sign of size is the hidden state and its magnitude is kept for showing again. Hiding twice
  // changes nothing, and a size of 0 cannot be hidden this way.
  if (polygon != nullptr && polygon->size > 0) polygon->size = -polygon->size;
}

void ShowPolygon(ModelPolygon* polygon) {
  // INT32_MIN is left alone because negating it would overflow.
  if (polygon != nullptr && polygon->size < 0 && polygon->size != INT32_MIN) {
    polygon->size = -polygon->size;
  }
}

void HidePolygonGroup(Model* model, int32_t group) {
  ChangeGroup(model, group, false, [](ModelPolygon* p) { HidePolygon(p); });
}

void ShowPolygonGroup(Model* model, int32_t group) {
  ChangeGroup(model, group, false, [](ModelPolygon* p) { ShowPolygon(p); });
}

void SetGroupTexture(Model* model, int32_t group, uint8_t texture) {
  ChangeGroup(model, group, false, [&](ModelPolygon* p) { p->texture = texture; });
}

void SetGroupColour(Model* model, uint8_t paletteColour, int32_t group) {
  ChangeGroup(model, group, group < 0, [&](ModelPolygon* p) { p->paletteColour = paletteColour; });
}

void SetGroupColourWords(Model* model, uint32_t colour, int32_t group) {
  // Follows first sub-models alone; their siblings are not recoloured, unlike in the functions
  // built on ChangeGroup.
  for (Model* m = model; m != nullptr; m = m->firstSubModel) {
    auto visit = [&](ModelPolygon* p) {
      if (p->group == group) p->colour1 = p->colour2 = colour;
    };
    WalkGroupOrder(m->root, visit);
  }
}

void SetGroupColourWordsCached(Model* model, uint32_t colour, int32_t group,
                               GroupPolygonCache* cache) {
  if (model == nullptr) return;
  // The group is not part of the key, so one cache must serve one group. A changed root pointer
  // forces a new search because the stored polygons belong to the old tree.
  if (cache->model != model || cache->root != model->root) {
    cache->model = model;
    cache->root = model->root;
    cache->written = false;
    cache->count = model->firstSubModel != nullptr ? -1 : 0;
    auto visit = [&](ModelPolygon* p) {
      // Once the count has turned to -1 the remaining polygons are ignored. That happens at the
      // 65th match, when the 64 entries are already used.
      if (p->group != group || cache->count < 0) return;
      if (cache->count == kGroupPolygonCacheSize) {
        cache->count = -1;
        return;
      }
      cache->polygons[cache->count++] = p;
    };
    if (cache->count == 0) WalkGroupOrder(model->root, visit);
  }
  // The walking case records neither the colour nor written, so it repeats the full walk on each
  // call.
  if (cache->count < 0) {
    SetGroupColourWords(model, colour, group);
    return;
  }
  // A group with no polygons stays at a count of 0 under the same key, so later calls do not
  // search the tree again.
  if (cache->written && cache->colour == colour) return;
  for (int32_t i = 0; i < cache->count; ++i) {
    cache->polygons[i]->colour1 = cache->polygons[i]->colour2 = colour;
  }
  cache->written = true;
  cache->colour = colour;
}

int32_t ListGroupVertices(uint16_t* indices, int32_t max, Model* model, int32_t group) {
  if (indices == nullptr || model == nullptr || max <= 0) return 0;
  constexpr int32_t kFlags = 2048;
  // Marking first and listing afterwards gives ascending order without duplicates: references to
  // vertices 5, 2, 5 produce 2, 5.
  bool marked[kFlags] = {};
  auto visit = [&](ModelPolygon* p) {
    if (p->group != group) return;
    for (uint16_t i = 0; i < p->vertexCount; ++i) {
      const int32_t index = p->references[i] / kVertexBytes;
      if (index < kFlags) marked[index] = true;
    }
  };
  WalkGroupOrder(model->root, visit);
  int32_t written = 0;
  for (int32_t i = 0; i < kFlags && written < max; ++i) {
    if (marked[i]) indices[written++] = uint16_t(i);
  }
  return written;
}

// ---- Private data -------------------------------------------------------------------------

int32_t ModelVertexRoom(const Model* model) {
  if (model == nullptr || model->vertexSet == nullptr) return 0;
  return model->vertexSet->room;
}

int32_t GiveModelPrivateVertices(Model* model) {
  if (model == nullptr || model->vertexSet == nullptr || TreeHoldsVertices(model)) {
    return 0;
  }
  VertexSet* v = model->vertexSet;
  // An array that is already private is kept with its contents and room, and counts as success.
  if (HasPrivateVertices(v)) return 1;
  auto* copy = static_cast<ModelVertex*>(AllocZeroed(int32_t(kVertexBytes * v->fileCount)));
  if (copy == nullptr) return 0;
  std::memcpy(copy, v->fileVertices, kVertexBytes * size_t(v->fileCount));
  v->vertices = copy;
  // The room equals the file count, which leaves nothing for grafts; those need
  // GiveModelPrivateVerticesWithRoom.
  v->room = v->fileCount;
  return 1;
}

int32_t GiveModelPrivateVerticesWithRoom(Model* model, int32_t extra) {
  if (model == nullptr || model->vertexSet == nullptr || TreeHoldsVertices(model)) {
    return 0;
  }
  VertexSet* v = model->vertexSet;
  // References are 16-bit byte offsets and the renderer's buffers hold 4,096 vertices.
  if (extra < 0 || int32_t(v->fileCount) + extra > kMaxModelVertices) return 0;
  // Earlier private vertices are discarded first, including edits and grafted vertices. If an
  // allocation below fails, the model is left on its file arrays.
  DropPrivateVertices(model);
  const int32_t room = v->fileCount + extra;
  auto* copy = static_cast<ModelVertex*>(AllocZeroed(int32_t(kVertexBytes) * room));
  if (copy == nullptr) return 0;
  std::memcpy(copy, v->fileVertices, kVertexBytes * size_t(v->fileCount));
  if (v->fileNormals != nullptr) {
    auto* normals = static_cast<ShortVector3*>(AllocZeroed(int32_t(kNormalBytes) * room));
    // The vertex copy is not installed until the normals have succeeded, so the set gets both
    // arrays or neither.
    if (normals == nullptr) {
      FreeBlock(copy);
      return 0;
    }
    std::memcpy(normals, v->fileNormals, kNormalBytes * size_t(v->fileCount));
    v->normals = normals;
    model->flags |= kModelPrivateNormals;
  }
  v->vertices = copy;
  v->room = room;
  return 1;
}

void ReleasePrivateVertices(Model* model) {
  if (model == nullptr || TreeHoldsVertices(model)) return;
  DropPrivateVertices(model);
}

namespace {
uint64_t gModelTreeGeneration = 0;
}  // namespace

uint64_t ModelTreeGeneration() { return gModelTreeGeneration; }
void NoteModelTreesChanged() { ++gModelTreeGeneration; }

int32_t MakePrivatePolygonTree(Model* model) {
  if (model == nullptr) return 0;
  // A second call keeps the existing tree, including any changes made to it.
  if (model->flags & kModelPrivateTree) return 1;
  VertexSet* v = model->vertexSet;
  // A set held by another model's tree is refused, since both trees would otherwise rewrite one
  // array.
  if (v == nullptr || model->root == nullptr || v->heldByTree) return 0;
  int32_t nodes = 0, references = 0;
  CountTree(model->root, &nodes, &references);
  // Room for the file vertices and for what clipping appends (twice the references, two
  // vertices per 24 bytes of the original sizing), never more than the renderer can hold.
  const int32_t r = 2 * references;
  // With 100 file vertices and 90 references, r is 180 and the room becomes 360. The lower bound
  // of 1 avoids an empty allocation.
  int32_t room = std::max<int32_t>(v->fileCount, 2 * std::min<int32_t>(r, 2048));
  room = std::clamp<int32_t>(room, 1, kMaxModelVertices);
  // This must come before heldByTree is set, which would block it. Edits to earlier private
  // vertices are lost: the new array starts from the file's data.
  DropPrivateVertices(model);
  auto* vertices = static_cast<ModelVertex*>(AllocZeroed(int32_t(kVertexBytes) * room));
  if (vertices == nullptr) return 0;
  ModelPolygon* copy = CopyTree(model->root, 2);
  if (copy == nullptr) {
    FreeBlock(vertices);
    return 0;
  }
  std::memcpy(vertices, v->fileVertices, kVertexBytes * size_t(v->fileCount));
  v->vertices = vertices;
  v->room = room;
  // The model is switched over only after both allocations have succeeded. heldByTree warns other
  // models sharing the set, while savedRoot keeps the loaded tree for clipping and for the way
  // back.
  v->heldByTree = true;
  model->flags |= kModelPrivateTree;
  model->savedRoot = model->root;
  model->root = copy;
  return 1;
}

void ReleasePrivatePolygonTree(Model* model) {
  if (model == nullptr || !(model->flags & kModelPrivateTree)) return;
  // The count moves before the block is freed, so that results kept under the old root are no
  // longer taken as valid.
  NoteModelTreesChanged();
  FreeBlock(model->root);
  model->root = model->savedRoot;
  model->savedRoot = nullptr;
  model->flags &= uint16_t(~kModelPrivateTree);
  // Clearing the hold has to come first, or the release on the next line would return without
  // freeing the array.
  if (model->vertexSet != nullptr) model->vertexSet->heldByTree = false;
  ReleasePrivateVertices(model);
}

void ReleaseModelBlock(Model* model) {
  if (model == nullptr || !(model->flags & kModelOwnsBlock)) return;
  model->flags &= uint16_t(~kModelOwnsBlock);
  NoteModelTreesChanged();
  // Under kModelOwnsBlock, savedRoot is a block to free and not a loaded tree to return to, so
  // root is left as it is.
  FreeBlock(model->savedRoot);
  model->savedRoot = nullptr;
}

// ---- Copies and grafts --------------------------------------------------------------------

namespace {

Model* CloneOne(Model* source) {
  auto* copy = static_cast<Model*>(AllocZeroed(int32_t(sizeof(Model))));
  if (copy == nullptr) return nullptr;
  *copy = *source;
  // The copy shares the loaded tree and the vertex set; what the source owns stays the source's.
  if (source->flags & kModelPrivateTree) copy->root = source->savedRoot;
  // A saved root copied from the source would give the clone a claim on a tree it does not own.
  copy->savedRoot = nullptr;
  // The clone keeps the source's other flags but drops list membership and ownership.
  // kModelOwnedCopy makes ReleaseModel free its record.
  copy->flags = uint16_t((source->flags | kModelOwnedCopy) &
                         ~(kModelInCollisionList | kModelInSceneGrid | kModelPrivateTree |
                           kModelOwnsBlock | kModelPrivateNormals));
  copy->collisionNext = nullptr;
  copy->globalSlot = 0;
  copy->orientation = nullptr;
  copy->drawCallback = nullptr;
  copy->unit = nullptr;
  copy->firstSubModel = nullptr;
  copy->next = source->next;
  source->next = copy;
  if (source->firstSubModel != nullptr) {
    Model* sub = source->firstSubModel;
    // CloneOne links the new record right after the one it copies, which here would add a level to
    // the source. The old sibling is remembered so that the link can be restored.
    Model* siblings = sub->next;
    Model* subCopy = CloneOne(sub);
    // If memory runs short here, the clone is still returned but without sub-models. Siblings of
    // the first sub-model are not cloned in either case.
    if (subCopy != nullptr) {
      // The sub-model's copy belongs to the copy's level chain alone; the source keeps its own
      // levels as they were.
      sub->next = siblings;
      subCopy->next = nullptr;
      copy->firstSubModel = subCopy;
    }
  }
  return copy;
}

}  // namespace

Model* CloneModel(Model* model) {
  if (model == nullptr) return nullptr;
  return CloneOne(model);
}

Model* InsertEmptyModel(Model* model) {
  if (model == nullptr) return nullptr;
  auto* copy = static_cast<Model*>(AllocZeroed(int32_t(sizeof(Model))));
  if (copy == nullptr) return nullptr;
  // The rest of the record stays zeroed, so there is no tree or vertex set to share or release.
  // The flag lets ReleaseModel free the record.
  copy->flags = kModelOwnedCopy;
  copy->next = model->next;
  model->next = copy;
  return copy;
}

int32_t MergeModelInto(Model* target, Model* source, const Vector3& offset, int32_t group) {
  if (target == nullptr || source == nullptr || source->vertexSet == nullptr ||
      source->vertexSet->vertices == nullptr || target->vertexSet == nullptr ||
      target->vertexSet->vertices == nullptr) {
    return 0;
  }
  ModelPolygon* p = FindPolygonGroup(target, group);
  if (p == nullptr) return 0;
  VertexSet* tv = target->vertexSet;
  const VertexSet* sv = source->vertexSet;
  if (!HasRoomFor(target, sv->fileCount)) return 0;
  const ModelPolygon* tree =
      (source->flags & kModelPrivateTree) ? source->savedRoot : source->root;
  // A factor of 1 is enough because the graft's references are changed in number value but not in
  // count.
  ModelPolygon* copy = CopyTree(tree, 1);
  if (copy == nullptr) return 0;  // no geometry to graft, or memory is short
  Model* clone = CloneModel(source);
  if (clone == nullptr) {
    FreeBlock(copy);
    return 0;
  }
  // The graft is drawn as part of the target, but its memory belongs to the clone and lasts until
  // ReleaseModelBlock runs on the clone.
  clone->flags |= kModelOwnsBlock;
  clone->savedRoot = copy;
  // A side that holds a subtree already keeps it: the copy goes on down that side, by the same
  // test, to the first free place, so no polygon of the target is cut off.
  ModelPolygon* at = p;
  for (int32_t depth = 0;; ++depth) {
    // A reference to the link itself, so that assigning to it below attaches the copy. The side is
    // tested afresh against each polygon on the way down.
    ModelPolygon*& side = IsPointOnPolygonFrontSide(offset, target, at) ? at->front : at->back;
    if (side == nullptr || depth >= 65536) {
      if (side == nullptr) {
        side = copy;
        NoteModelTreesChanged();
      }
      break;
    }
    at = side;
  }
  // The graft goes after the working count: with 50 vertices in the target and 8 in the source it
  // fills 50 to 57, the count becomes 58, and the graft's vertex 3 becomes 53.
  const int32_t base = tv->count;
  for (int32_t i = 0; i < sv->fileCount; ++i) {
    const ModelVertex& s = sv->vertices[i];
    // Adding as unsigned makes an out-of-range sum wrap instead of being undefined signed
    // overflow.
    tv->vertices[base + i] = {int32_t(uint32_t(s.x) + uint32_t(offset.x)),
                              int32_t(uint32_t(s.y) + uint32_t(offset.y)),
                              int32_t(uint32_t(s.z) + uint32_t(offset.z))};
  }
  // Normals go only into a private normals array, which has the same room as the vertices.
  if (sv->normals != nullptr && tv->normals != nullptr && (target->flags & kModelPrivateNormals)) {
    std::memcpy(tv->normals + base, sv->normals, kNormalBytes * size_t(sv->fileCount));
  }
  // Starting at the copy's root reaches the grafted nodes alone, although they are already linked
  // into the target.
  AddToReferences(copy, uint32_t(base) * kVertexBytes);
  tv->count = uint16_t(base + sv->fileCount);
  return 1;
}

int32_t AppendModelGeometry(Model* target, Model* source) {
  if (target == nullptr || source == nullptr || target->vertexSet == nullptr ||
      source->vertexSet == nullptr || target->vertexSet->vertices == nullptr ||
      source->vertexSet->vertices == nullptr || target == source) {
    return 0;
  }
  VertexSet* tv = target->vertexSet;
  const VertexSet* sv = source->vertexSet;
  if (!HasRoomFor(target, sv->fileCount)) return 0;
  const int32_t base = tv->count;
  std::memcpy(tv->vertices + base, sv->vertices, kVertexBytes * size_t(sv->fileCount));
  // The source's tree is changed in place, not copied, so from here on its references count from
  // the start of the target's array.
  AddToReferences(source->root, uint32_t(base) * kVertexBytes);
  tv->count = uint16_t(base + sv->fileCount);
  // Each source polygon joins the coplanar list of the target's first polygon of its group, so
  // it is drawn with that polygon: the source polygon (and its own coplanar list) goes in front
  // of that polygon's list.
  std::vector<ModelPolygon*> order;
  // The polygons are gathered before the joining starts changing links. Coplanar members are not
  // listed, because they move along with the polygon that heads their list.
  auto collect = [&](auto&& self, ModelPolygon* p) -> void {
    for (; p != nullptr; p = p->front) {
      order.push_back(p);
      self(self, p->back);
    }
  };
  collect(collect, source->root);
  for (ModelPolygon* sp : order) {
    ModelPolygon* tp = FindPolygonGroup(target, sp->group);
    // A polygon whose group does not occur in the target is left unattached.
    if (tp == nullptr || tp == sp) continue;
    // Finds the end of the source polygon's own list so the target's can be hung behind it. If the
    // target polygon leads to A, B and the source polygon to X, the result is target, source, X,
    // A, B.
    ModelPolygon* last = sp;
    int32_t guard = 0;
    while (last->coplanar != nullptr && guard++ < 65536) {
      if (last->coplanar == tp) break;  // already joined
      last = last->coplanar;
    }
    if (last->coplanar == tp) continue;
    last->coplanar = tp->coplanar;
    tp->coplanar = sp;
  }
  return 1;
}

int32_t ScaleModel(Model* model, double factor) {
  if (model == nullptr || model->vertexSet == nullptr || model->vertexSet->vertices == nullptr) {
    return 0;
  }
  VertexSet* v = model->vertexSet;
  // The limits are tested while the value is still a double, because converting an out-of-range
  // double to an integer is undefined.
  const auto scale = [](int32_t value, double f) {
    const double s = double(value) * f;
    return s >= 2147483647.0 ? INT32_MAX : s <= -2147483648.0 ? INT32_MIN : int32_t(s);
  };
  // Scales the array the set points to at present, so other models sharing the set change size as
  // well. Without private vertices that is the file's own array.
  for (int32_t i = 0; i < v->count && i < v->room; ++i) {
    v->vertices[i] = {scale(v->vertices[i].x, factor), scale(v->vertices[i].y, factor),
                      scale(v->vertices[i].z, factor)};
  }
  model->radius = scale(model->radius, factor);
  return 1;
}

int32_t ScaleModelAxes(Model* model, double fx, double fy, double fz) {
  if (model == nullptr || model->vertexSet == nullptr || model->vertexSet->vertices == nullptr) {
    return 0;
  }
  VertexSet* v = model->vertexSet;
  const auto scale = [](int32_t value, double f) {
    const double s = double(value) * f;
    return s >= 2147483647.0 ? INT32_MAX : s <= -2147483648.0 ? INT32_MIN : int32_t(s);
  };
  for (int32_t i = 0; i < v->count && i < v->room; ++i) {
    v->vertices[i] = {scale(v->vertices[i].x, fx), scale(v->vertices[i].y, fy),
                      scale(v->vertices[i].z, fz)};
  }
  // The largest factor is used so that the radius still covers the longest axis: factors 1, 2 and
  // 0.5 turn a radius of 100 into 200.
  model->radius = scale(model->radius, std::max({fx, fy, fz}));
  // Unequal factors tilt sloping faces, so their normals no longer match. ScaleModel uses one
  // factor for all axes and leaves the normals as they are.
  RecomputePolygonNormals(model);
  return 1;
}

void ClipModelAtPlane(ShortVector3* clippedNormals, Model* model) {
  // An existing private tree is reused, so clipping the same model repeatedly does not allocate a
  // new tree each time.
  if (model == nullptr || !MakePrivatePolygonTree(model)) return;
  VertexSet* v = model->vertexSet;
  v->count = 0;
  ClipState s;
  // The file vertices are the source: the private array is being rewritten from index 0.
  s.source = v->fileVertices;
  s.sourceCount = v->fileCount;
  s.out = v->vertices;
  s.limit = std::min<int32_t>(v->room, kMaxClippedVertices);
  std::vector<ShortVector3> normalsIn;
  if (clippedNormals != nullptr) {
    // On entry the buffer holds the normals of the file vertices by index; it is rewritten with
    // the normals of the clipped vertices.
    const int32_t n = std::min<int32_t>(v->fileCount, kMaxClippedVertices);
    // The buffer is both input and output. Without this copy, normals still to be read would be
    // overwritten by clipped ones.
    normalsIn.assign(clippedNormals, clippedNormals + n);
    s.sourceNormals = normalsIn.data();
    s.sourceNormalCount = n;
    s.outNormals = clippedNormals;
  }
  if (model->orientation == nullptr) {
    // World height 0 lies at minus the model's height in model coordinates: a position.y of 300
    // puts the plane at -300. The unsigned negation lets INT32_MIN wrap instead of overflowing.
    s.clipY = int32_t(0u - uint32_t(model->position.y));
  } else {
    Vector3 n, p;
    // The upward direction and a point of the plane are turned by the same angles, so they still
    // describe one plane. The length 16383 does not matter, as the side test uses the sign and the
    // fraction divides it out.
    RotateVectorScaled(&n, Vector3{0, 16383, 0}, model->orientation->angles);
    RotateVectorScaled(&p, Vector3{0, int32_t(0u - uint32_t(model->position.y)), 0},
                       model->orientation->angles);
    s.oriented = true;
    s.normal[0] = n.x;
    s.normal[1] = n.y;
    s.normal[2] = n.z;
    s.point[0] = p.x;
    s.point[1] = p.y;
    s.point[2] = p.z;
  }
  // Clipping reads the loaded tree each time, so cuts do not build up as the model moves, and
  // parts that rise above the plane reappear.
  ClipTree(s, model->savedRoot, model->root);
  v->count = uint16_t(s.appended);
}

// ---- Release ------------------------------------------------------------------------------

void ReleaseModel(Model* model) {
  if (model == nullptr) return;
  // Every level of the sub-model chain, siblings included: none is reachable any other way.
  Model* sub = model->firstSubModel;
  // The list is detached before its members are freed, so the model does not point at released
  // records.
  model->firstSubModel = nullptr;
  while (sub != nullptr) {
    // The link is read first because ReleaseModel may free the record that holds it.
    Model* next = sub->next;
    ReleaseModel(sub);
    sub = next;
  }
  // The tree goes first: it gives up its hold on the vertex array and clears savedRoot, which the
  // next call would otherwise read as an owned block.
  ReleasePrivatePolygonTree(model);
  ReleaseModelBlock(model);
  // Needed for models with private vertices but no private tree; after a tree release it finds
  // nothing left to free.
  ReleasePrivateVertices(model);
  // The record is not unlinked from its chain here, so a caller walking that chain must read next
  // beforehand and drop its pointer to the model afterwards.
  if (model->flags & kModelOwnedCopy) {
    // A made model (a billboard) carries its polygon in its own block.
    NoteModelTreesChanged();
    FreeBlock(model);
  }
}
