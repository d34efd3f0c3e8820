#include "graphics/terrain_query.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/terrain_map.h"
#include "platform/fixed_math.h"

Model* gGlobalCollisionList = nullptr;
int32_t gHeightQueryResult = kNoHeight;
uint16_t gHeightQuerySurface = 0;
Model* gHeightQueryModel = nullptr;
const int16_t* gHeightQueryPlane = nullptr;
ModelPolygon* gHeightQueryPolygon = nullptr;
int32_t gHeightQueryRawHeight = 0;
const Model* gHeightQueryExcluded = nullptr;

namespace {

int32_t ClampToInt32(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

// Triangle of a cell under the local position: 0 high z, 1 low z, 2 high x, 3 low x. On a
// diagonal the z triangles win.
int32_t TriangleAt(int32_t lx, int32_t lz) {
  const int32_t dx = lx - kTerrainHalfCell, dz = lz - kTerrainHalfCell;
  const int32_t ax = dx < 0 ? -dx : dx, az = dz < 0 ? -dz : dz;
  if (az >= ax) return dz >= 0 ? 0 : 1;
  return dx >= 0 ? 2 : 3;
}

bool InsideAxis(int32_t a, int32_t b, int64_t reach) {
  const int64_t d = int64_t(a) - b;
  return d <= reach && d >= -reach;
}

// The height of the terrain under (x, z) from the cell's centre root and triangle plane; the
// triangle's plane and the cell's surface byte go to the out parameters.
int32_t RawTerrainHeight(int32_t x, int32_t z, const int16_t** plane, uint8_t* surface) {
  const int32_t lx = x & 0x1FFFFF, lz = z & 0x1FFFFF;
  TerrainCell& cell = TerrainCellAt(x >> kTerrainCellShift, z >> kTerrainCellShift);
  const int16_t* p = cell.planes[TriangleAt(lx, lz)];
  const int32_t dx = (kTerrainHalfCell - lx) >> 6, dz = (kTerrainHalfCell - lz) >> 6;
  *plane = p;
  *surface = cell.surface;
  // The map never holds a plane with b = 0 (refused at load). A steep plane (small b) from a
  // damaged map could carry the offset past 32 bits: it is taken wide and held at the limits.
  const int64_t height =
      int64_t(TerrainRootHeight(cell.centreRoot)) + int64_t((p[0] * dx + p[2] * dz) / p[1]) * 64;
  return int32_t(std::clamp<int64_t>(height, INT32_MIN, INT32_MAX));
}

// The terrain stage of a query: true when the ground is above the point.
bool TerrainStage(const Vector3& point) {
  if (gTerrainMap == nullptr) return false;
  const int16_t* plane;
  uint8_t surface;
  const int32_t raw = RawTerrainHeight(point.x, point.z, &plane, &surface);
  gHeightQueryRawHeight = raw;
  const int32_t height = raw < 0 ? 0 : raw;
  if (raw > gHeightQueryResult) {
    gHeightQueryResult = height;
    gHeightQuerySurface = raw < 0 ? kSurfaceWater : uint16_t(surface >> 4);
    gHeightQueryPlane = plane;
    gHeightQueryModel = nullptr;
    gHeightQueryPolygon = nullptr;
  }
  return height > point.y;
}

const ModelVertex& VertexOf(const Model* model, const ModelPolygon* polygon, int32_t i) {
  return model->vertexSet->vertices[polygon->references[i] / kVertexBytes];
}

bool HasVertices(const Model* model) {
  return model->vertexSet != nullptr && model->vertexSet->vertices != nullptr;
}

// True when the crossing of the edge from a to b with the line z = pz lies right of px: the
// cross product of the edge with the vertex-to-point vector has the sign of the edge's z
// direction. Exact: the differences take 33 bits, their products are taken in 64 bits when they
// fit and in 128 bits otherwise.
bool CrossingRightOf(const ModelVertex& a, const ModelVertex& b, int32_t px, int32_t pz) {
  const int64_t ex = int64_t(b.x) - a.x, ez = int64_t(b.z) - a.z;
  const int64_t wx = int64_t(px) - a.x, wz = int64_t(pz) - a.z;
  constexpr int64_t kFits = int64_t(1) << 31;
  int sign;
  if (ex > -kFits && ex < kFits && ez > -kFits && ez < kFits && wx > -kFits && wx < kFits &&
      wz > -kFits && wz < kFits) {
    const int64_t cross = ex * wz - ez * wx;
    sign = cross > 0 ? 1 : cross < 0 ? -1 : 0;
  } else {
    const __int128 cross = __int128(ex) * wz - __int128(ez) * wx;
    sign = cross > 0 ? 1 : cross < 0 ? -1 : 0;
  }
  return ez > 0 ? sign > 0 : ez < 0 && sign < 0;
}

// Odd-count rule over the half-line from (px, pz) towards +x, edges walked from the last vertex
// reference to the first: an edge counts when it straddles the line z = pz (one end below it)
// and meets it right of the point.
bool OutlineContains(const Model* model, const ModelPolygon* polygon, int32_t px, int32_t pz) {
  const int32_t n = polygon->vertexCount;
  if (n == 0 || !HasVertices(model)) return false;
  const ModelVertex* const vertices = model->vertexSet->vertices;
  const uint16_t* const references = polygon->references;
  const ModelVertex* prev = &vertices[references[0] / kVertexBytes];
  bool prevBelow = prev->z < pz, prevLeft = prev->x < px;
  bool inside = false;
  for (int32_t i = n - 1; i >= 0; --i) {
    const ModelVertex* cur = &vertices[references[i] / kVertexBytes];
    const bool curBelow = cur->z < pz, curLeft = cur->x < px;
    if (curBelow != prevBelow) {
      if (!prevLeft && !curLeft) {
        inside = !inside;
      } else if (prevLeft != curLeft && CrossingRightOf(*prev, *cur, px, pz)) {
        inside = !inside;
      }
    }
    prev = cur;
    prevBelow = curBelow;
    prevLeft = curLeft;
  }
  return inside;
}

// The point relative to the model, turned by the model's heading only.
Vector3 LocalByHeading(const Vector3& point, const Model* model) {
  const Vector3 offset{int32_t(uint32_t(point.x) - uint32_t(model->position.x)),
                       int32_t(uint32_t(point.y) - uint32_t(model->position.y)),
                       int32_t(uint32_t(point.z) - uint32_t(model->position.z))};
  if (model->orientation == nullptr) return offset;
  Vector3 local;
  RotateAboutVerticalInverse(&local, offset, model->orientation->angles.heading);
  return local;
}

// The point's offset from the model turned into the model's frame by its orientation.
Vector3 LocalByOrientation(const Vector3& point, const Model* model) {
  const Vector3 offset{int32_t(uint32_t(point.x) - uint32_t(model->position.x)),
                       int32_t(uint32_t(point.y) - uint32_t(model->position.y)),
                       int32_t(uint32_t(point.z) - uint32_t(model->position.z))};
  if (model->orientation == nullptr) return offset;
  Vector3 local;
  RotateVectorScaled(&local, offset, model->orientation->angles);
  return local;
}

struct SurfaceCount {
  int32_t above = 0;
  bool hasAbove = false, hasBelow = false;
  int32_t lowestAbove = 0, highestBelow = 0;
  ModelPolygon* abovePolygon = nullptr;
  ModelPolygon* belowPolygon = nullptr;
};

// The height of a surface's plane under the local point, the point's offsets taken at the
// model's shift so that they fit the plane's 16-bit arithmetic.
int32_t SurfaceHeight(const Model* model, const ModelPolygon* p, const Vector3& local,
                      int32_t shift) {
  const ModelVertex& v = VertexOf(model, p, 0);
  const int64_t ex = (int64_t(v.x) - local.x) >> shift;
  const int64_t ez = (int64_t(v.z) - local.z) >> shift;
  const int64_t h =
      int64_t(v.y) + ((ex * p->normal[0] + ez * p->normal[2]) / p->normal[1]) * (int64_t(1) << shift);
  return ClampToInt32(h);
}

// Weighs one surface whose outline contains the point.
void CountSurface(const Model* model, ModelPolygon* p, const Vector3& local, int32_t shift,
                  SurfaceCount* count) {
  const int32_t height = SurfaceHeight(model, p, local, shift);
  if (height <= local.y) {
    if (!count->hasBelow || height > count->highestBelow) {
      count->hasBelow = true;
      count->highestBelow = height;
      count->belowPolygon = p;
    }
  } else {
    ++count->above;
    if (!count->hasAbove || height < count->lowestAbove) {
      count->hasAbove = true;
      count->lowestAbove = height;
      count->abovePolygon = p;
    }
  }
}

// Surfaces (polygons with the surface flag) whose outline contains the point, above and below
// it: node, front subtree, back subtree.
void WalkSurfaces(const Model* model, ModelPolygon* p, const Vector3& local, int32_t shift,
                  SurfaceCount* count) {
  for (; p != nullptr; p = p->back) {
    if ((p->flags & kPolygonSurface) && p->normal[1] != 0 &&
        OutlineContains(model, p, local.x, local.z)) {
      CountSurface(model, p, local, shift, count);
    }
    WalkSurfaces(model, p->front, local, shift, count);
  }
}

// ---- The trees' surface lists ---------------------------------------------------------------
//
// A big object (an airfield) has hundreds of polygons and a handful of surfaces, most objects
// have none, and every vehicle asks for the ground under it several times a step. The surfaces
// of each tree are listed once, in the walk's order, and kept while no tree is freed or grafted
// onto (ModelTreeGeneration). The lists live in storage of fixed size made with the program, so
// that a flight never allocates for them: a tree that finds no room is walked as before.

constexpr size_t kSurfaceListSlots = 1024;  // a power of two
constexpr size_t kSurfaceListProbes = 8;
constexpr uint32_t kSurfacePoolSize = 16384;

struct SurfaceList {
  const ModelPolygon* root = nullptr;
  uint64_t generation = 0;  // the lists' generation it was made in; older: a free slot
  uint32_t first = 0, count = 0;
};

struct SurfaceLists {
  uint64_t generation = 0;  // ModelTreeGeneration() + 1 when the lists were last emptied; 0 never
  uint32_t used = 0;        // entries of the pool in use
  SurfaceList slots[kSurfaceListSlots];
  ModelPolygon* pool[kSurfacePoolSize];
};
SurfaceLists gSurfaceLists;

// Appends the tree's surfaces to the pool in the walk's order; false when they do not fit.
bool ListSurfaces(ModelPolygon* p, uint32_t* used) {
  for (; p != nullptr; p = p->back) {
    if (p->flags & kPolygonSurface) {
      if (*used >= kSurfacePoolSize) return false;
      gSurfaceLists.pool[(*used)++] = p;
    }
    if (!ListSurfaces(p->front, used)) return false;
  }
  return true;
}

// The tree's list, made when it is first asked for; null when there is no room for it.
const SurfaceList* SurfacesOf(ModelPolygon* root) {
  SurfaceLists& lists = gSurfaceLists;
  const uint64_t generation = ModelTreeGeneration() + 1;
  if (lists.generation != generation) {
    lists.generation = generation;
    lists.used = 0;
  }
  size_t at = size_t((uint64_t(reinterpret_cast<uintptr_t>(root)) >> 4) * 0x9E3779B97F4A7C15ull >>
                     54) & (kSurfaceListSlots - 1);
  for (size_t probe = 0; probe < kSurfaceListProbes; ++probe, at = (at + 1) & (kSurfaceListSlots - 1)) {
    SurfaceList& slot = lists.slots[at];
    if (slot.generation == generation && slot.root == root) return &slot;
    if (slot.generation == generation) continue;
    uint32_t used = lists.used;
    if (!ListSurfaces(root, &used)) return nullptr;
    slot = SurfaceList{root, generation, lists.used, used - lists.used};
    lists.used = used;
    return &slot;
  }
  return nullptr;
}

#ifdef VESKA_CHECK_COLLISION_GRID
// The list still the tree's surfaces: a tree changed without NoteModelTreesChanged would keep
// a stale one.
void CheckSurfaceList(ModelPolygon* root, const SurfaceList& list) {
  static ModelPolygon* now[kSurfacePoolSize];
  uint32_t n = 0;
  const auto walk = [&](auto&& self, ModelPolygon* p) -> bool {
    for (; p != nullptr; p = p->back) {
      if (p->flags & kPolygonSurface) {
        if (n >= kSurfacePoolSize) return false;
        now[n++] = p;
      }
      if (!self(self, p->front)) return false;
    }
    return true;
  };
  if (!walk(walk, root) || n != list.count ||
      !std::equal(now, now + n, gSurfaceLists.pool + list.first)) {
    std::fprintf(stderr, "height query: a polygon tree changed without NoteModelTreesChanged\n");
    std::abort();
  }
}
#else
void CheckSurfaceList(ModelPolygon*, const SurfaceList&) {}
#endif

// The surfaces of the model's tree whose outline contains the point, above and below it.
void CountSurfaces(const Model* model, const Vector3& local, SurfaceCount* count) {
  const SurfaceList* list = SurfacesOf(model->root);
  if (list == nullptr) {
    WalkSurfaces(model, model->root, local, CountShiftsToFit16(model->radius) + 1, count);
    return;
  }
  CheckSurfaceList(model->root, *list);
  if (list->count == 0) return;
  const int32_t shift = CountShiftsToFit16(model->radius) + 1;
  ModelPolygon* const* p = gSurfaceLists.pool + list->first;
  for (ModelPolygon* const* end = p + list->count; p != end; ++p) {
    if ((*p)->normal[1] != 0 && OutlineContains(model, *p, local.x, local.z)) {
      CountSurface(model, *p, local, shift, count);
    }
  }
}

void TakeSurface(Model* model, ModelPolygon* polygon, int64_t height) {
  gHeightQueryResult = ClampToInt32(height);
  gHeightQueryModel = model;
  gHeightQueryPolygon = polygon;
  gHeightQuerySurface = polygon->group;
  gHeightQueryPlane = polygon->normal;
}

bool Queryable(const Model* model, const Model* excluded) {
  return model != excluded && model->root != nullptr && !(model->flags & kModelInactive);
}

// ---- The global list's grid ----------------------------------------------------------------
//
// A query stops at the first model of a list that holds the point, so its answer depends on the
// list's order. The grid only tells which models of the global list can be near a point; those
// are then visited in list order. A model is filed in every square of a hashed grid (squares of
// 1/32 of a terrain cell, 128 x 128 of them folded over the world) that its square of half side
// `radius` about its position meets; a model wider than kWideSquares squares is filed apart and
// visited by every query. A query visits the models filed in the squares its point (and margin)
// meets: every model within its radius (plus the margin) of the point on the x and z axes is
// among them, and the others would fail the walk's own distance test.

constexpr int32_t kGridSide = 128;
constexpr int64_t kWideSquares = 8;
// Squares of 1/32 of a terrain cell (about 550 ft): vehicles parked or driving in a column stand
// a few hundred feet apart, and squares as large as a cell put a whole depot in one list that
// every vehicle's height query walked.
constexpr int32_t kSquareShift = kTerrainCellShift - 5;

struct GlobalEntry {
  Model* model = nullptr;
  int32_t rank = 0;  // position in gGlobalCollisionList
  // What the model was filed by, and the squares it was filed in (wide: filed apart).
  int32_t x = 0, z = 0, radius = 0;
  int64_t x0 = 0, z0 = 0, x1 = -1, z1 = -1;
  bool wide = false;
};

struct GlobalGrid {
  std::vector<GlobalEntry> entries;  // by slot - 1
  std::vector<int32_t> freeSlots;
  std::vector<int32_t> squares[kGridSide * kGridSide];
  std::vector<int32_t> wide;
  std::vector<int32_t> candidates;  // a query's models
};
GlobalGrid gGrid;

int64_t SquareOf(int64_t u) { return u >> kSquareShift; }
size_t SquareIndex(int64_t sx, int64_t sz) {
  return size_t((sx & (kGridSide - 1)) * kGridSide + (sz & (kGridSide - 1)));
}

// Each square's list (and the wide list) stays in the global list's order, by rank: a query
// of one square visits it as it stands. Ranks are renumbered when the list's members change,
// but the others keep their order then, so the lists stay sorted.
void EraseSlot(std::vector<int32_t>* list, int32_t slot) {
  const auto at = std::find(list->begin(), list->end(), slot);
  if (at != list->end()) list->erase(at);
}

GlobalEntry& Entry(int32_t slot);

void InsertSlot(std::vector<int32_t>* list, int32_t slot) {
  const int32_t rank = Entry(slot).rank;
  auto at = list->end();
  while (at != list->begin() && Entry(*(at - 1)).rank > rank) --at;
  list->insert(at, slot);
}

GlobalEntry& Entry(int32_t slot) { return gGrid.entries[size_t(slot) - 1]; }

GlobalEntry* EntryOf(const Model* model) {
  const int32_t slot = model->globalSlot;
  if (slot <= 0 || size_t(slot) > gGrid.entries.size()) return nullptr;
  GlobalEntry& e = Entry(slot);
  return e.model == model ? &e : nullptr;
}

// The squares of the model's square of half side `radius` about (x, z).
void SquaresOf(int32_t x, int32_t z, int32_t radius, GlobalEntry* e) {
  const int64_t reach = radius < 0 ? 0 : radius;
  e->x0 = SquareOf(x - reach);
  e->x1 = SquareOf(x + reach);
  e->z0 = SquareOf(z - reach);
  e->z1 = SquareOf(z + reach);
  e->wide = e->x1 - e->x0 >= kWideSquares || e->z1 - e->z0 >= kWideSquares;
}

void FileEntry(int32_t slot) {
  GlobalEntry& e = Entry(slot);
  if (e.wide) {
    InsertSlot(&gGrid.wide, slot);
    return;
  }
  for (int64_t sx = e.x0; sx <= e.x1; ++sx) {
    for (int64_t sz = e.z0; sz <= e.z1; ++sz) InsertSlot(&gGrid.squares[SquareIndex(sx, sz)], slot);
  }
}

void UnfileEntry(int32_t slot) {
  const GlobalEntry& e = Entry(slot);
  if (e.wide) {
    EraseSlot(&gGrid.wide, slot);
    return;
  }
  for (int64_t sx = e.x0; sx <= e.x1; ++sx) {
    for (int64_t sz = e.z0; sz <= e.z1; ++sz) EraseSlot(&gGrid.squares[SquareIndex(sx, sz)], slot);
  }
}

// Files the entry where its model stands now (only when that changes its squares).
void RefileEntry(int32_t slot) {
  GlobalEntry& e = Entry(slot);
  const Model* m = e.model;
  GlobalEntry now = e;
  SquaresOf(m->position.x, m->position.z, m->radius, &now);
  e.x = m->position.x;
  e.z = m->position.z;
  e.radius = m->radius;
  if (now.wide == e.wide && (e.wide || (now.x0 == e.x0 && now.x1 == e.x1 && now.z0 == e.z0 &&
                                        now.z1 == e.z1))) {
    return;
  }
  UnfileEntry(slot);
  e.x0 = now.x0;
  e.x1 = now.x1;
  e.z0 = now.z0;
  e.z1 = now.z1;
  e.wide = now.wide;
  FileEntry(slot);
}

// The ranks follow the list after every change of its members.
void RankGlobalList() {
  int32_t rank = 0;
  for (Model* m = gGlobalCollisionList; m != nullptr; m = m->collisionNext) {
    if (GlobalEntry* e = EntryOf(m)) e->rank = rank;
    ++rank;
  }
}

// Room for a crowded theatre made once, before the first model is filed: the grid's lists keep
// their room when cleared, so a flight's models moving from square to square allocate nothing.
void EnsureGridRoom() {
  static bool made = false;
  if (made) return;
  made = true;
  gGrid.entries.reserve(512);
  gGrid.freeSlots.reserve(512);
  for (std::vector<int32_t>& square : gGrid.squares) square.reserve(16);
  gGrid.wide.reserve(128);
  gGrid.candidates.reserve(1024);
}

void AddToGrid(Model* model) {
  EnsureGridRoom();
  int32_t slot;
  if (!gGrid.freeSlots.empty()) {
    slot = gGrid.freeSlots.back();
    gGrid.freeSlots.pop_back();
  } else {
    gGrid.entries.emplace_back();
    slot = int32_t(gGrid.entries.size());
  }
  GlobalEntry& e = Entry(slot);
  e = GlobalEntry{};
  e.model = model;
  e.x = model->position.x;
  e.z = model->position.z;
  e.radius = model->radius;
  SquaresOf(e.x, e.z, e.radius, &e);
  model->globalSlot = slot;
  RankGlobalList();
  FileEntry(slot);
}

void RemoveFromGrid(Model* model) {
  if (EntryOf(model) == nullptr) return;
  const int32_t slot = model->globalSlot;
  UnfileEntry(slot);
  Entry(slot) = GlobalEntry{};
  gGrid.freeSlots.push_back(slot);
  model->globalSlot = 0;
  RankGlobalList();
}

void ClearGrid() {
  for (GlobalEntry& e : gGrid.entries) {
    if (e.model != nullptr) e.model->globalSlot = 0;
  }
  gGrid.entries.clear();
  gGrid.freeSlots.clear();
  for (std::vector<int32_t>& square : gGrid.squares) square.clear();
  gGrid.wide.clear();
}

#ifdef VESKA_CHECK_COLLISION_GRID
// Every model of the global list filed where it stands: a model moved or resized behind the
// grid's back would be missed by the queries.
void CheckGlobalGrid() {
  for (const Model* m = gGlobalCollisionList; m != nullptr; m = m->collisionNext) {
    const GlobalEntry* e = EntryOf(m);
    if (e == nullptr || e->x != m->position.x || e->z != m->position.z || e->radius != m->radius) {
      std::fprintf(stderr,
                   "collision grid: model %.8s of the global list was moved or resized without "
                   "NoteModelMoved\n",
                   m->name);
      std::abort();
    }
  }
}
// A square's list out of the global list's order would change which model answers first.
void CheckListOrder(const std::vector<int32_t>& list) {
  for (size_t i = 1; i < list.size(); ++i) {
    if (Entry(list[i - 1]).rank >= Entry(list[i]).rank) {
      std::fprintf(stderr, "collision grid: a square's models are out of the global list's order\n");
      std::abort();
    }
  }
}
#else
void CheckGlobalGrid() {}
void CheckListOrder(const std::vector<int32_t>&) {}
#endif

// The models of the global list that may lie within their radius plus `margin` of the point on
// the x and z axes, in list order; `visit` returns true to stop.
template <typename Visit>
void ForGlobalModelsNear(const Vector3& point, int64_t margin, Visit&& visit) {
  CheckGlobalGrid();
  if (gGlobalCollisionList == nullptr) return;
  std::vector<int32_t>& c = gGrid.candidates;
  c.clear();
  if (margin < 0) margin = 0;
  const int64_t x0 = SquareOf(point.x - margin), x1 = SquareOf(point.x + margin);
  const int64_t z0 = SquareOf(point.z - margin), z1 = SquareOf(point.z + margin);
  if (x1 - x0 >= kWideSquares || z1 - z0 >= kWideSquares) {
    for (Model* m = gGlobalCollisionList; m != nullptr; m = m->collisionNext) {
      if (visit(m)) return;
    }
    return;
  }
  if (x0 == x1 && z0 == z1) {
    // One square: its list and the wide list, each in list order, merged.
    const std::vector<int32_t>& square = gGrid.squares[SquareIndex(x0, z0)];
    const std::vector<int32_t>& wide = gGrid.wide;
    CheckListOrder(square);
    CheckListOrder(wide);
    size_t i = 0, j = 0;
    while (i < square.size() || j < wide.size()) {
      const bool fromSquare =
          j == wide.size() || (i < square.size() && Entry(square[i]).rank < Entry(wide[j]).rank);
      if (visit(Entry(fromSquare ? square[i++] : wide[j++]).model)) return;
    }
    return;
  }
  for (int64_t sx = x0; sx <= x1; ++sx) {
    for (int64_t sz = z0; sz <= z1; ++sz) {
      const std::vector<int32_t>& square = gGrid.squares[SquareIndex(sx, sz)];
      c.insert(c.end(), square.begin(), square.end());
    }
  }
  c.insert(c.end(), gGrid.wide.begin(), gGrid.wide.end());
  if (c.size() > 1) {
    std::sort(c.begin(), c.end(),
              [](int32_t a, int32_t b) { return Entry(a).rank < Entry(b).rank; });
    c.erase(std::unique(c.begin(), c.end()), c.end());
  }
  for (int32_t slot : c) {
    if (visit(Entry(slot).model)) return;
  }
}

// The models of one cell's list in order; `visit` returns true to stop.
template <typename Visit>
void ForListModels(Model* list, Visit&& visit) {
  for (Model* m = list; m != nullptr; m = m->collisionNext) {
    if (visit(m)) return;
  }
}

// The height query over a list's models (given by a ForGlobalModelsNear or ForListModels call):
// true when the point is inside a model.
template <typename ForModels>
bool HeightStage(ForModels forModels, const Vector3& point, const Model* excluded) {
  bool inside = false;
  forModels([&](Model* m) {
    if (!Queryable(m, excluded)) return false;
    if (!InsideAxis(m->position.x, point.x, m->radius) ||
        !InsideAxis(m->position.z, point.z, m->radius)) {
      return false;
    }
    if (m->flags & kModelBoxCollider) {
      const int64_t bottom = int64_t(m->position.y) - m->radius;
      const int64_t top = int64_t(m->position.y) + m->radius;
      if (point.y > bottom && bottom > gHeightQueryResult) {
        TakeSurface(m, m->root, top);
        if (point.y < top) return inside = true;
      }
      return false;
    }
    const Vector3 local = LocalByOrientation(point, m);
    SurfaceCount count;
    CountSurfaces(m, local, &count);
    if (count.above & 1) {
      TakeSurface(m, count.abovePolygon, int64_t(m->position.y) + count.lowestAbove);
      return inside = true;
    }
    if (count.hasBelow && int64_t(m->position.y) + count.highestBelow >= gHeightQueryResult) {
      TakeSurface(m, count.belowPolygon, int64_t(m->position.y) + count.highestBelow);
      if (m->modelClass < kLargeModelClass) return true;
    }
    return false;
  });
  return inside;
}

// Point contact over a list's models.
template <typename ForModels>
bool ContactStage(ForModels forModels, const Vector3& point, const Model* excluded) {
  bool hit = false;
  forModels([&](Model* m) {
    if (!Queryable(m, excluded)) return false;
    if (!InsideAxis(m->position.x, point.x, m->radius) ||
        !InsideAxis(m->position.y, point.y, m->radius) ||
        !InsideAxis(m->position.z, point.z, m->radius)) {
      return false;
    }
    if (m->flags & kModelBoxCollider) {
      TakeSurface(m, m->root, int64_t(m->position.y) + m->radius);
      return hit = true;
    }
    const Vector3 local = LocalByOrientation(point, m);
    SurfaceCount count;
    CountSurfaces(m, local, &count);
    if (count.above & 1) {
      TakeSurface(m, count.abovePolygon, int64_t(m->position.y) + count.lowestAbove);
      return hit = true;
    }
    return false;
  });
  return hit;
}

// The two lists a point query searches, the global list first.
auto GlobalModelsNear(const Vector3& point, int64_t margin) {
  return [&point, margin](auto&& visit) { ForGlobalModelsNear(point, margin, visit); };
}
auto ListModels(Model* list) {
  return [list](auto&& visit) { ForListModels(list, visit); };
}

Model* CellList(int32_t x, int32_t z) {
  if (gTerrainCellLists == nullptr) return nullptr;
  return gTerrainCellLists[TerrainCellIndexX(x) * kTerrainCellsPerSide + TerrainCellIndexX(z)];
}

Model** CellListHead(const Model* model) {
  return &gTerrainCellLists[TerrainCellIndexX(model->position.x) * kTerrainCellsPerSide +
                            TerrainCellIndexX(model->position.z)];
}

bool Unlink(Model** head, Model* model) {
  for (Model** link = head; *link != nullptr; link = &(*link)->collisionNext) {
    if (*link == model) {
      *link = model->collisionNext;
      model->collisionNext = nullptr;
      model->flags &= uint16_t(~kModelInCollisionList);
      return true;
    }
  }
  return false;
}

// Raw heights of the map's corners and centres by world cell (wrapping at 256).
constexpr double kCell = double(kTerrainCellSize);
constexpr double kHalf = double(kTerrainHalfCell);

double CornerHeight(int64_t i, int64_t j) {
  return TerrainRootHeight(TerrainCellAt(int32_t(i & 255), int32_t(j & 255)).cornerRoot);
}
double CentreHeight(int64_t i, int64_t j) {
  return TerrainRootHeight(TerrainCellAt(int32_t(i & 255), int32_t(j & 255)).centreRoot);
}

// Grid lines u = k x cell strictly between u0 and u1: k from first to last.
bool LinesBetween(double u0, double u1, int64_t* first, int64_t* last) {
  const double lo = u0 < u1 ? u0 : u1, hi = u0 < u1 ? u1 : u0;
  *first = int64_t(std::floor(lo / kCell)) + 1;
  *last = int64_t(std::ceil(hi / kCell)) - 1;
  return *first <= *last;
}

}  // namespace

void ResetHeightQuery() {
  gHeightQueryResult = kNoHeight;
  gHeightQuerySurface = 0;
  gHeightQueryModel = nullptr;
  gHeightQueryPolygon = nullptr;
  gHeightQueryPlane = nullptr;
}

uint16_t GetGroundHeightWithObjects(const Vector3& point, const Model* excluded) {
  ResetHeightQuery();
  gHeightQueryExcluded = excluded;
  if (!HeightStage(GlobalModelsNear(point, 0), point, excluded) &&
      !HeightStage(ListModels(CellList(point.x, point.z)), point, excluded)) {
    TerrainStage(point);
  }
  return gHeightQuerySurface;
}

int32_t GetTerrainHeightUnderPoint(const Vector3& point) {
  ResetHeightQuery();
  if (gTerrainMap == nullptr) return 0;
  TerrainStage(point);
  return gHeightQueryResult;
}

int32_t GetTerrainTriangleCorners(const Vector3& point, Vector3* centre, Vector3* cornerA,
                                  Vector3* cornerB) {
  const int32_t h = kTerrainHalfCell;
  const int32_t lx = point.x & 0x1FFFFF, lz = point.z & 0x1FFFFF;
  const int32_t cx = int32_t(uint32_t(point.x & ~0x1FFFFF) + uint32_t(h));
  const int32_t cz = int32_t(uint32_t(point.z & ~0x1FFFFF) + uint32_t(h));
  static constexpr int32_t kCorners[4][4] = {
      {-1, +1, +1, +1}, {+1, -1, -1, -1}, {+1, +1, +1, -1}, {-1, -1, -1, +1}};
  const int32_t* k = kCorners[TriangleAt(lx, lz)];
  const auto height = [](int32_t x, int32_t z) -> int32_t {
    if (gTerrainMap == nullptr) return 0;
    const int16_t* plane;
    uint8_t surface;
    return RawTerrainHeight(x, z, &plane, &surface);
  };
  *centre = {cx, height(cx, cz), cz};
  const int32_t ax = int32_t(uint32_t(cx) + uint32_t(k[0] * h));
  const int32_t az = int32_t(uint32_t(cz) + uint32_t(k[1] * h));
  const int32_t bx = int32_t(uint32_t(cx) + uint32_t(k[2] * h));
  const int32_t bz = int32_t(uint32_t(cz) + uint32_t(k[3] * h));
  *cornerA = {ax, height(ax, az), az};
  *cornerB = {bx, height(bx, bz), bz};
  return cornerB->y < 0 ? 0 : cornerB->y;
}

int32_t DoesPointHitObjectsOrTerrain(const Vector3& point, const Model* excluded) {
  ResetHeightQuery();
  gHeightQueryExcluded = excluded;
  if (ContactStage(GlobalModelsNear(point, 0), point, excluded)) return 1;
  if (ContactStage(ListModels(CellList(point.x, point.z)), point, excluded)) return 1;
  return TerrainStage(point) ? 1 : 0;
}

void CollectModelsNearPoint(Model** models, int32_t max, const Vector3& point, int32_t margin) {
  if (models == nullptr || max <= 0) return;
  int32_t n = 0;
  const auto collect = [&](Model* m) {
    if (n >= max - 1) return true;
    if (m->modelClass < kLargeModelClass) return false;
    const int64_t reach = int64_t(m->radius) + margin;
    if (InsideAxis(m->position.x, point.x, reach) && InsideAxis(m->position.y, point.y, reach) &&
        InsideAxis(m->position.z, point.z, reach)) {
      models[n++] = m;
    }
    return false;
  };
  ForGlobalModelsNear(point, margin, collect);
  ForListModels(CellList(point.x, point.z), collect);
  models[n] = nullptr;
}

int32_t IsSegmentBlockedByTerrain(const Vector3& first, const Vector3& second) {
  if (gTerrainMap == nullptr) return 0;
  const Vector3& a = first.x <= second.x ? first : second;
  const Vector3& b = first.x <= second.x ? second : first;
  const double ax = a.x, ay = a.y, az = a.z;
  const double dx = double(b.x) - ax, dy = double(b.y) - ay, dz = double(b.z) - az;
  const auto cellOf = [](double u) { return int64_t(std::floor(u / kCell)); };
  const auto local = [](double u) { return u - std::floor(u / kCell) * kCell; };
  int64_t k0, k1;

  // Vertical grid lines x = k x cell: the edge between corners (k, iz) and (k, iz + 1).
  if (LinesBetween(ax, ax + dx, &k0, &k1)) {
    for (int64_t k = k0; k <= k1; ++k) {
      const double t = (double(k) * kCell - ax) / dx;
      const double y = ay + t * dy, z = az + t * dz;
      const int64_t iz = cellOf(z);
      const double f = local(z) / kCell;
      const double c0 = CornerHeight(k, iz), c1 = CornerHeight(k, iz + 1);
      if (y < c0 + (c1 - c0) * f) return 1;
    }
  }
  // Horizontal grid lines z = k x cell: the edge between corners (ix, k) and (ix + 1, k).
  if (LinesBetween(az, az + dz, &k0, &k1)) {
    for (int64_t k = k0; k <= k1; ++k) {
      const double t = (double(k) * kCell - az) / dz;
      const double y = ay + t * dy, x = ax + t * dx;
      const int64_t ix = cellOf(x);
      const double f = local(x) / kCell;
      const double c0 = CornerHeight(ix, k), c1 = CornerHeight(ix + 1, k);
      if (y < c0 + (c1 - c0) * f) return 1;
    }
  }
  // Lines x + z = k x cell: the cells' anti-diagonals through their centres.
  const double s0 = ax + az, ds = dx + dz;
  if (LinesBetween(s0, s0 + ds, &k0, &k1)) {
    for (int64_t k = k0; k <= k1; ++k) {
      const double t = (double(k) * kCell - s0) / ds;
      const double x = ax + t * dx, y = ay + t * dy, z = az + t * dz;
      const int64_t ix = cellOf(x), iz = cellOf(z);
      const double lx = local(x), lz = local(z);
      const double f = std::fmod(lx, kHalf) / kHalf;
      double ground;
      if (lx >= lz) {
        const double c = CentreHeight(ix, iz), e = CornerHeight(ix + 1, iz);
        ground = c + (e - c) * f;
      } else {
        const double e = CornerHeight(ix, iz + 1), c = CentreHeight(ix, iz);
        ground = e + (c - e) * f;
      }
      if (y < ground) return 1;
    }
  }
  // Lines x - z = k x cell: the cells' diagonals through their centres.
  const double d0 = ax - az, dd = dx - dz;
  if (LinesBetween(d0, d0 + dd, &k0, &k1)) {
    for (int64_t k = k0; k <= k1; ++k) {
      const double t = (double(k) * kCell - d0) / dd;
      const double x = ax + t * dx, y = ay + t * dy, z = az + t * dz;
      const int64_t ix = cellOf(x), iz = cellOf(z);
      const double lx = local(x), lz = local(z);
      const double f = std::fmod(lx, kHalf) / kHalf;
      double ground;
      if (lx <= kCell - lz) {
        const double e = CornerHeight(ix, iz), c = CentreHeight(ix, iz);
        ground = e + (c - e) * f;
      } else {
        const double c = CentreHeight(ix, iz), e = CornerHeight(ix + 1, iz + 1);
        ground = c + (e - c) * f;
      }
      if (y < ground) return 1;
    }
  }
  return 0;
}

int32_t DoesSegmentHitTerrain(Vector3* hit, const Vector3& a, const Vector3& b) {
  if (gTerrainMap == nullptr) return 0;
  const int64_t x0 = (a.x < b.x ? a.x : b.x) >> kTerrainCellShift;
  const int64_t x1 = (a.x < b.x ? b.x : a.x) >> kTerrainCellShift;
  const int64_t z0 = (a.z < b.z ? a.z : b.z) >> kTerrainCellShift;
  const int64_t z1 = (a.z < b.z ? b.z : a.z) >> kTerrainCellShift;
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, dz = double(b.z) - a.z;
  for (int64_t ix = x0; ix <= x1; ++ix) {
    for (int64_t iz = z0; iz <= z1; ++iz) {
      const TerrainCell& cell = TerrainCellAt(int32_t(ix & 255), int32_t(iz & 255));
      const double cx = double(ix) * kCell + kHalf, cz = double(iz) * kCell + kHalf;
      const double cy = TerrainRootHeight(cell.centreRoot);
      for (int32_t t = 0; t < 4; ++t) {
        const double na = cell.planes[t][0], nb = cell.planes[t][1], nc = cell.planes[t][2];
        const double denom = na * dx + nb * dy + nc * dz;
        if (denom == 0) continue;
        const double s = (na * (cx - a.x) + nb * (cy - a.y) + nc * (cz - a.z)) / denom;
        const double px = a.x + s * dx, py = a.y + s * dy, pz = a.z + s * dz;
        if (std::floor(px / kCell) != double(ix) || std::floor(pz / kCell) != double(iz)) continue;
        const double lx = px - double(ix) * kCell, lz = pz - double(iz) * kCell;
        if (TriangleAt(int32_t(lx), int32_t(lz)) != t) continue;
        if (hit != nullptr) {
          const auto clamp = [](double v) {
            return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : int32_t(v);
          };
          *hit = {clamp(px), clamp(py), clamp(pz)};
        }
        return 1;
      }
    }
  }
  return 0;
}

int32_t GetPointPlaneDistance(const Vector3& point, const Model* model,
                              const ModelPolygon* polygon) {
  if (model == nullptr || polygon == nullptr || polygon->vertexCount == 0 || !HasVertices(model)) {
    return 0;
  }
  const ModelVertex& v = VertexOf(model, polygon, 0);
  int64_t d[3] = {int64_t(point.x) - model->position.x - v.x,
                  int64_t(point.y) - model->position.y - v.y,
                  int64_t(point.z) - model->position.z - v.z};
  int shift = 0;
  while (d[0] < INT16_MIN || d[0] > INT16_MAX || d[1] < INT16_MIN || d[1] > INT16_MAX ||
         d[2] < INT16_MIN || d[2] > INT16_MAX) {
    for (int64_t& c : d) c >>= 1;
    ++shift;
  }
  const int64_t dot = d[0] * polygon->normal[0] + d[1] * polygon->normal[1] +
                      d[2] * polygon->normal[2];
  return ClampToInt32((dot * (int64_t(1) << shift)) >> 14);
}

int32_t IsPointInsideModelPolygon(const Vector3& point, const Model* model,
                                  const ModelPolygon* polygon) {
  if (model == nullptr || polygon == nullptr) return 0;
  const Vector3 local = LocalByHeading(point, model);
  return OutlineContains(model, polygon, local.x, local.z) ? 1 : 0;
}

namespace {

// Node, back subtree, then along the front links.
const ModelPolygon* FindOutline(const Model* model, const ModelPolygon* p, const Vector3& local) {
  for (; p != nullptr; p = p->front) {
    if (OutlineContains(model, p, local.x, local.z)) return p;
    if (const ModelPolygon* found = FindOutline(model, p->back, local)) return found;
  }
  return nullptr;
}

}  // namespace

uint16_t FindModelPolygonAtPoint(const Vector3& point, const Model* model) {
  if (model == nullptr) return kNoPolygonGroup;
  const ModelPolygon* p = FindOutline(model, model->root, LocalByHeading(point, model));
  return p == nullptr ? kNoPolygonGroup : p->group;
}

uint16_t FindModelPolygonAtPointByName(const Vector3& point, const char* name) {
  const Model* model = FindModel(name);
  return model == nullptr ? 0 : FindModelPolygonAtPoint(point, model);
}

int32_t AddModelToCollisionGrid(int32_t global, Model* model) {
  if (gTerrainCellLists == nullptr || model == nullptr || (model->flags & kModelInCollisionList)) {
    return 0;
  }
  Model** link = global ? &gGlobalCollisionList : CellListHead(model);
  while (*link != nullptr) {
    const Model* entry = *link;
    if (entry->modelClass < model->modelClass ||
        (entry->modelClass == model->modelClass && entry->radius >= model->radius)) {
      break;
    }
    link = &(*link)->collisionNext;
  }
  model->collisionNext = *link;
  *link = model;
  model->flags |= kModelInCollisionList;
  if (global) AddToGrid(model);
  return 1;
}

int32_t RemoveModelFromCollisionGrid(Model* model) {
  if (model == nullptr || !(model->flags & kModelInCollisionList)) return 0;
  if (Unlink(&gGlobalCollisionList, model)) {
    RemoveFromGrid(model);
    return 1;
  }
  if (gTerrainCellLists == nullptr) return 0;
  if (Unlink(CellListHead(model), model)) return 1;
  for (int32_t i = 0; i < kTerrainCellCount; ++i) {
    if (Unlink(&gTerrainCellLists[i], model)) return 1;
  }
  return 0;
}

void NoteModelMoved(Model* model) {
  if (model == nullptr || model->globalSlot == 0) return;
  if (EntryOf(model) != nullptr) RefileEntry(model->globalSlot);
}

void ClearCollisionState() {
  ClearGrid();
  gGlobalCollisionList = nullptr;
  gHeightQueryModel = nullptr;
  gHeightQueryPolygon = nullptr;
  gHeightQueryPlane = nullptr;
  gHeightQueryExcluded = nullptr;
}
