// The scene grid: filing models into the cell lists of the window around the camera, keeping
// the lists in drawing order, and the drawing passes over the visible cells. The terrain tile
// itself is prepared and drawn by terrain_draw.cpp.
#include "graphics/scene_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/graphics_core.h"
#include "graphics/hardware_output.h"
#include "graphics/model_renderer.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/scene_calls.h"
#include "graphics/terrain_draw.h"
#include "graphics/terrain_map.h"
#include "graphics/viewport.h"
#include "platform/fixed_math.h"

namespace {

struct CellLists {
  SceneNode* head[2];
  SceneNode* tail[2];
};

// Filed models that others stand on: large objects drawn in the order of their root planes (a
// carrier's or a ship's deck). Scenes hold a few; beyond this many the rest are not hosts.
constexpr int32_t kMaxSceneHosts = 16;

struct SceneGrid {
  SceneNode* hosts[kMaxSceneHosts];
  int32_t hostCount;
  int32_t visibilityFactor;
  int32_t radius;
  int32_t originX, originZ;
  ObjectDatabase* scanDatabase;
  Model* scanModel;
  Vector3 camera;
  SceneNode nodes[kSceneNodeCount];
  SceneNode* freeList;
  int32_t freeCount;
  uint8_t facing[kSceneGridSide][kSceneGridSide][4];
  CellLists cells[kSceneGridSide][kSceneGridSide];
  bool inDisc[kSceneGridSide][kSceneGridSide];
};

SceneGrid* gGrid = nullptr;
VisibleCell* gVisibleCells = nullptr;
AttachedModelEntry gAttachedModels[kAttachedModelRows];
// Scratch of the re-filing pass: the nodes of one list, taken before they are filed again.
SceneNode* gListScratch[kSceneNodeCount];

// Triangle of a cell under a local position: 0 high z, 1 low z, 2 high x, 3 low x; on a
// diagonal the z triangles win (the rule of the terrain queries).
int32_t TriangleAt(int32_t lx, int32_t lz) {
  const int32_t dx = lx - kTerrainHalfCell, dz = lz - kTerrainHalfCell;
  const int32_t ax = dx < 0 ? -dx : dx, az = dz < 0 ? -dz : dz;
  if (az >= ax) return dz >= 0 ? 0 : 1;
  return dx >= 0 ? 2 : 3;
}

CellLists& CellOf(int32_t dx, int32_t dz) {
  return gGrid->cells[dx + kSceneGridHalf][dz + kSceneGridHalf];
}

bool IsDatabaseListed(const ObjectDatabase* database) {
  for (const ObjectDatabase* d = gObjectDatabases; d != nullptr; d = d->next) {
    if (d == database) return true;
  }
  return false;
}

void Unlink(SceneNode* node) {
  CellLists& c = CellOf(node->cellDx, node->cellDz);
  const int32_t list = node->list;
  if (node->previous != nullptr) {
    node->previous->next = node->next;
  } else {
    c.head[list] = node->next;
  }
  if (node->next != nullptr) {
    node->next->previous = node->previous;
  } else {
    c.tail[list] = node->previous;
  }
  node->next = node->previous = nullptr;
}

void Append(SceneNode* node, int32_t dx, int32_t dz, int32_t list) {
  node->cellDx = int8_t(dx);
  node->cellDz = int8_t(dz);
  node->list = uint8_t(list);
  CellLists& c = CellOf(dx, dz);
  node->next = nullptr;
  node->previous = c.tail[list];
  if (c.tail[list] != nullptr) {
    c.tail[list]->next = node;
  } else {
    c.head[list] = node;
  }
  c.tail[list] = node;
}

bool IsHostModel(const Model* m) {
  return m->modelClass >= kLargeModelClass && (m->flags & kModelRootPlaneOrdered) != 0 &&
         m->root != nullptr;
}

void ForgetHost(SceneNode* node) {
  for (int32_t i = 0; i < gGrid->hostCount; ++i) {
    if (gGrid->hosts[i] != node) continue;
    gGrid->hosts[i] = gGrid->hosts[--gGrid->hostCount];
    gGrid->hosts[gGrid->hostCount] = nullptr;
    return;
  }
}

void NoteHost(SceneNode* node) {
  for (int32_t i = 0; i < gGrid->hostCount; ++i) {
    if (gGrid->hosts[i] == node) return;
  }
  if (gGrid->hostCount < kMaxSceneHosts) gGrid->hosts[gGrid->hostCount++] = node;
}

void ReturnNode(SceneNode* node) {
  ForgetHost(node);
  Unlink(node);
  if (node->model != nullptr) node->model->flags &= uint16_t(~kModelInSceneGrid);
  node->model = nullptr;
  node->next = gGrid->freeList;
  node->previous = nullptr;
  gGrid->freeList = node;
  ++gGrid->freeCount;
}

SceneNode* FindNode(const Model* model) {
  if (gGrid == nullptr || model == nullptr) return nullptr;
  for (SceneNode& n : gGrid->nodes) {
    if (n.model == model) return &n;
  }
  return nullptr;
}

// True when the point lies on the same side of the model's root polygon as the camera.
bool SameSideAsCamera(const Vector3& point, const SceneNode* node) {
  const Model* m = node->model;
  return uint8_t(IsPointOnPolygonFrontSide(point, m, m->root)) == node->rootSide;
}

bool CubesOverlap(const Model* a, const Model* b) {
  const int64_t reach = std::max(a->radius, b->radius);
  return std::llabs(int64_t(a->position.x) - b->position.x) < reach &&
         std::llabs(int64_t(a->position.y) - b->position.y) < reach &&
         std::llabs(int64_t(a->position.z) - b->position.z) < reach;
}

// The stop rule of the re-sort: true when the node stays after its predecessor p.
bool StaysAfter(const SceneNode* p, const SceneNode* n) {
  const Model* pm = p->model;
  const Model* nm = n->model;
  if (nm->modelClass < kLargeModelClass) return pm->modelClass <= nm->modelClass;
  if (pm->modelClass < kLargeModelClass) return true;
  const bool pFlag = (pm->flags & kModelRootPlaneOrdered) && pm->root != nullptr;
  const bool nFlag = (nm->flags & kModelRootPlaneOrdered) && nm->root != nullptr;
  if ((pFlag || nFlag) && CubesOverlap(pm, nm)) {
    if (pFlag && nFlag) {
      if (pm->radius < nm->radius && SameSideAsCamera(nm->position, p)) return true;
      return !SameSideAsCamera(pm->position, n);
    }
    if (pFlag) return SameSideAsCamera(nm->position, p);
    return !SameSideAsCamera(pm->position, n);
  }
  return p->distance >= n->distance;
}

void Resort(SceneNode* node) {
  Model* m = node->model;
  if ((m->flags & kModelRootPlaneOrdered) && m->root != nullptr) {
    node->rootSide = uint8_t(IsPointOnPolygonFrontSide(gGrid->camera, m, m->root));
  }
  CellLists& c = CellOf(node->cellDx, node->cellDz);
  const int32_t list = node->list;
  while (node->previous != nullptr && !StaysAfter(node->previous, node)) {
    SceneNode* p = node->previous;
    // Swap node and p: ... a p node b ...  ->  ... a node p b ...
    SceneNode* a = p->previous;
    SceneNode* b = node->next;
    if (a != nullptr) {
      a->next = node;
    } else {
      c.head[list] = node;
    }
    if (b != nullptr) {
      b->previous = p;
    } else {
      c.tail[list] = p;
    }
    node->previous = a;
    node->next = p;
    p->previous = node;
    p->next = b;
  }
}

int32_t FloorCell(int64_t coordinate) { return int32_t(coordinate >> kTerrainCellShift); }

// The point that decides a model's cell: its position; a large object counts from the point of
// its horizontal circle nearest to the camera, so one standing across cells is drawn with the
// cell the camera sees first.
void ReferencePoint(const Model* m, int64_t* rx, int64_t* rz) {
  const Vector3& cam = gGrid->camera;
  *rx = m->position.x;
  *rz = m->position.z;
  if (m->modelClass < kLargeModelClass) return;
  const double dx = double(m->position.x) - cam.x;
  const double dz = double(m->position.z) - cam.z;
  const double h = std::sqrt(dx * dx + dz * dz);
  if (h <= double(m->radius)) {
    *rx = cam.x;
    *rz = cam.z;
  } else {
    *rx = int64_t(double(m->position.x) - dx * double(m->radius) / h);
    *rz = int64_t(double(m->position.z) - dz * double(m->radius) / h);
  }
}

// The host a smaller model stands on or over (within its horizontal circle and its height), or
// none. Such a model is filed in its host's cell, where the root planes put it after the deck:
// filed by its own place, in a cell the passes draw before the host's, the deck would cover it
// (an aircraft on a carrier that stands across cells).
const SceneNode* HostOf(const Model* m) {
  for (int32_t i = 0; i < gGrid->hostCount; ++i) {
    const SceneNode* host = gGrid->hosts[i];
    const Model* h = host->model;
    if (h == m || h->radius <= m->radius) continue;
    const int64_t dx = int64_t(m->position.x) - h->position.x;
    const int64_t dy = int64_t(m->position.y) - h->position.y;
    const int64_t dz = int64_t(m->position.z) - h->position.z;
    const int64_t r = h->radius;
    if (std::llabs(dy) < r && dx * dx + dz * dz < r * r) return host;
  }
  return nullptr;
}

// Files a node again after any move; returns false when the node left the grid.
bool FileNode(SceneNode* node) {
  Model* m = node->model;
  const Vector3& cam = gGrid->camera;
  const double dx = double(m->position.x) - cam.x;
  const double dy = double(m->position.y) - cam.y;
  const double dz = double(m->position.z) - cam.z;
  const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (distance > double(node->visibility)) {
    ReturnNode(node);
    return false;
  }
  node->distance = int32_t(distance);
  int64_t rx, rz;
  const SceneNode* host = IsHostModel(m) ? nullptr : HostOf(m);
  ReferencePoint(host != nullptr ? host->model : m, &rx, &rz);
  const int32_t cx = FloorCell(rx) - gGrid->originX;
  const int32_t cz = FloorCell(rz) - gGrid->originZ;
  // Outside the window, or in a window cell that no pass visits (the disc of visible cells can
  // be smaller than the window): the node would only be held, never drawn or filed again.
  if (cx < -kSceneFilingReach || cx > kSceneFilingReach || cz < -kSceneFilingReach ||
      cz > kSceneFilingReach || !gGrid->inDisc[cx + kSceneGridHalf][cz + kSceneGridHalf]) {
    ReturnNode(node);
    return false;
  }
  int32_t list = 1;
  if (m->modelClass >= 0) {
    const int32_t tri = TriangleAt(int32_t(rx & 0x1FFFFF), int32_t(rz & 0x1FFFFF));
    list = gGrid->facing[cx + kSceneGridHalf][cz + kSceneGridHalf][tri] ? 1 : 0;
  }
  if (host != nullptr) list = host->list;
  if (node->cellDx != cx || node->cellDz != cz || node->list != list) {
    Unlink(node);
    Append(node, cx, cz, list);
  }
  if (IsHostModel(m)) NoteHost(node);
  Resort(node);
  return true;
}

SceneNode* TakeNode(Model* model) {
  SceneNode* node = gGrid->freeList;
  if (node == nullptr) return nullptr;
  gGrid->freeList = node->next;
  --gGrid->freeCount;
  std::memset(node, 0, sizeof *node);
  node->model = model;
  node->visibility = SceneVisibilityDistance(model);
  model->flags |= kModelInSceneGrid;
  // Start at the end of the origin's front list; filing moves it where it belongs.
  Append(node, 0, 0, 1);
  return node;
}

bool WithinReach(const Model* m, int32_t reach) {
  const Vector3& c = gGrid->camera;
  return std::llabs(int64_t(m->position.x) - c.x) <= reach &&
         std::llabs(int64_t(m->position.y) - c.y) <= reach &&
         std::llabs(int64_t(m->position.z) - c.z) <= reach;
}

void ConsiderForFiling(Model* m) {
  if (m->flags & (kModelInactive | kModelInSceneGrid)) return;
  if (!WithinReach(m, SceneVisibilityDistance(m))) return;
  SceneNode* node = TakeNode(m);
  if (node != nullptr) FileNode(node);
}

void ComputeFacing(int32_t dx, int32_t dz) {
  uint8_t* out = gGrid->facing[dx + kSceneGridHalf][dz + kSceneGridHalf];
  if (gTerrainMap == nullptr) {
    std::memset(out, 1, 4);
    return;
  }
  const int32_t ix = gGrid->originX + dx, iz = gGrid->originZ + dz;
  const TerrainCell& cell = TerrainCellAt(ix, iz);
  const int64_t vx = int64_t(ix) * kTerrainCellSize + kTerrainHalfCell - gGrid->camera.x;
  const int64_t vy = int64_t(TerrainRootHeight(cell.centreRoot)) - gGrid->camera.y;
  const int64_t vz = int64_t(iz) * kTerrainCellSize + kTerrainHalfCell - gGrid->camera.z;
  for (int32_t t = 0; t < 4; ++t) {
    const int64_t dot = cell.planes[t][0] * vx + cell.planes[t][1] * vy + cell.planes[t][2] * vz;
    out[t] = dot < 0 ? 1 : 0;
  }
}

// Files again every node of one list of the cell (array position dx, dz).
void RefileList(int32_t dx, int32_t dz, int32_t list) {
  int32_t count = 0;
  for (SceneNode* n = CellOf(dx, dz).head[list]; n != nullptr && count < kSceneNodeCount;
       n = n->next) {
    gListScratch[count++] = n;
  }
  for (int32_t i = 0; i < count; ++i) {
    // A node filed earlier in this loop may have been returned; only nodes still filed here.
    SceneNode* n = gListScratch[i];
    if (n->model != nullptr) FileNode(n);
  }
}

void DrawNodeSoftware(SceneNode* node, Viewport* viewport, View3D* view) {
  if (DrawModelSoftware(node->distance, view, node->model) == 1) {
    ScanPolygonList(viewport, gPolygonCommandBuffer,
                    uint32_t(kPolygonCommandBufferBytes / sizeof(uint32_t)));
  }
}

void DrawNodeHardware(SceneNode* node, Viewport* viewport, View3D* view) {
  if (DrawModelHardware(node->distance, view, node->model) == 1) {
    OutputHardwareList(viewport, gPolygonCommandBuffer);
  }
}

enum class HeightFilter { None, Below, Above };

bool PassesFilter(const Model* m, HeightFilter filter, int32_t split) {
  switch (filter) {
    case HeightFilter::Below:
      return m->position.y < split;
    case HeightFilter::Above:
      return m->position.y >= split;
    default:
      return true;
  }
}

void DrawPass(HeightFilter filter, int32_t split, bool terrain, bool hardware, Viewport* viewport,
              View3D* view) {
  if (gGrid == nullptr || gVisibleCells == nullptr || view == nullptr) return;
  if (!hardware && viewport == nullptr) return;
  for (int32_t i = 0; i < kVisibleCellEntries && gVisibleCells[i].distance != kVisibleCellEnd;
       ++i) {
    VisibleCell& cell = gVisibleCells[i];
    CellLists& c = CellOf(cell.dx, cell.dz);
    // Large objects behind the terrain of the cell come before its tile, so the tile covers
    // what it hides; smaller ones there are hidden by the ridge and not drawn at all.
    for (SceneNode* n = c.head[0]; n != nullptr; n = n->next) {
      if (n->model->modelClass < kLargeModelClass || !PassesFilter(n->model, filter, split)) {
        continue;
      }
      hardware ? DrawNodeHardware(n, viewport, view) : DrawNodeSoftware(n, viewport, view);
    }
    if (terrain) DrawTerrainCell(&cell, hardware, filter == HeightFilter::Below, viewport, view);
    for (SceneNode* n = c.head[1]; n != nullptr; n = n->next) {
      if (!PassesFilter(n->model, filter, split)) continue;
      hardware ? DrawNodeHardware(n, viewport, view) : DrawNodeSoftware(n, viewport, view);
    }
  }
}

}  // namespace

int32_t SceneVisibilityDistance(const Model* model) {
  if (model == nullptr) return 0;
  int64_t v;
  if (model->flags & kModelSeenFromFar) {
    v = int64_t(model->flags & kModelBoxCollider ? 600 : 400) * model->radius;
  } else {
    v = int64_t(gGrid != nullptr ? gGrid->visibilityFactor : 300) * model->radius;
  }
  if (model->modelClass < kLargeModelClass) v /= 2;
  const int64_t cap = int64_t(kTerrainCellSize) * (gGrid != nullptr ? gGrid->radius : 0);
  v = std::min(v, cap);
  return int32_t(std::clamp<int64_t>(v, 0, INT32_MAX));
}

namespace {

constexpr int32_t kCameraClearance = 600;  // above a box the camera was inside

// True when the point lies inside the box of the model's corners, turned into its frame; `top`
// is then the world height that clears the box.
bool InsideModelBox(const Model* m, const Vector3& point, int64_t* top) {
  const VertexSet* set = m->vertexSet;
  if (set == nullptr || set->vertices == nullptr || set->count == 0) return false;
  const int64_t dx = int64_t(point.x) - m->position.x;
  const int64_t dy = int64_t(point.y) - m->position.y;
  const int64_t dz = int64_t(point.z) - m->position.z;
  const int64_t r = m->radius;
  if (std::llabs(dx) >= r || std::llabs(dy) >= r || std::llabs(dz) >= r) return false;
  Vector3 local{int32_t(dx), int32_t(dy), int32_t(dz)};
  if (m->orientation != nullptr) RotateVectorScaled(&local, local, m->orientation->angles);
  int32_t lo[3] = {INT32_MAX, INT32_MAX, INT32_MAX}, hi[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
  for (uint16_t i = 0; i < set->count; ++i) {
    const ModelVertex& v = set->vertices[i];
    const int32_t c[3] = {v.x, v.y, v.z};
    for (int32_t k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], c[k]);
      hi[k] = std::max(hi[k], c[k]);
    }
  }
  const int32_t l[3] = {local.x, local.y, local.z};
  for (int32_t k = 0; k < 3; ++k) {
    if (l[k] <= lo[k] || l[k] >= hi[k]) return false;
  }
  *top = int64_t(m->position.y) + hi[1] + kCameraClearance;
  return true;
}

}  // namespace

int32_t SceneHeightClearOfModels(const Vector3& point) {
  Vector3 p = point;
  if (gGrid == nullptr) return p.y;
  // Each lift may bring the point into a box above: a few rounds settle any pile of models.
  for (int32_t round = 0; round < 4; ++round) {
    int64_t highest = p.y;
    for (const SceneNode& n : gGrid->nodes) {
      const Model* m = n.model;
      if (m == nullptr || (m->flags & (kModelInactive | kModelHidden)) != 0 ||
          m->drawCallback != nullptr || m->modelClass < 0) {
        continue;
      }
      int64_t top;
      if (InsideModelBox(m, p, &top)) highest = std::max(highest, top);
    }
    if (highest == p.y) break;
    p.y = int32_t(std::min<int64_t>(highest, INT32_MAX));
  }
  return p.y;
}

int32_t InitSceneGrid(int32_t visibilityFactor, int32_t radius) {
  if (gGrid != nullptr) FreeSceneGrid();
  if (!SetUpTerrainObjects()) return 0;
  gGrid = static_cast<SceneGrid*>(AllocZeroed(int32_t(sizeof(SceneGrid))));
  gVisibleCells =
      static_cast<VisibleCell*>(AllocZeroed(int32_t(sizeof(VisibleCell) * kVisibleCellEntries)));
  if (gGrid == nullptr || gVisibleCells == nullptr) {
    FreeSceneGrid();
    return 0;
  }
  gGrid->visibilityFactor = 3 * visibilityFactor;
  gGrid->radius = std::clamp(radius, 0, kSceneGridHalf);
  for (int32_t i = kSceneNodeCount - 1; i >= 0; --i) {
    gGrid->nodes[i].next = gGrid->freeList;
    if (gGrid->freeList != nullptr) gGrid->freeList->previous = &gGrid->nodes[i];
    gGrid->freeList = &gGrid->nodes[i];
  }
  gGrid->freeCount = kSceneNodeCount;
  std::memset(gGrid->facing, 1, sizeof gGrid->facing);
  // The disc of visible cells, farthest first.
  int32_t count = 0;
  const int32_t r = gGrid->radius;
  for (int32_t dz = -r; dz <= r; ++dz) {
    for (int32_t dx = -r; dx <= r; ++dx) {
      if (dx * dx + dz * dz > r * r) continue;
      VisibleCell& v = gVisibleCells[count++];
      v.dx = dx;
      v.dz = dz;
      v.distance = int32_t(16.0 * std::sqrt(double(dx * dx + dz * dz)));
      gGrid->inDisc[dx + kSceneGridHalf][dz + kSceneGridHalf] = true;
    }
  }
  std::stable_sort(
      gVisibleCells, gVisibleCells + count,
      [](const VisibleCell& a, const VisibleCell& b) { return a.distance > b.distance; });
  if (count < kVisibleCellEntries) gVisibleCells[count].distance = kVisibleCellEnd;
  std::memset(gAttachedModels, 0, sizeof gAttachedModels);
  return 1;
}

void FreeSceneGrid() {
  ReleaseTerrainObjects();
  if (gGrid != nullptr) {
    for (SceneNode& n : gGrid->nodes) {
      if (n.model != nullptr) n.model->flags &= uint16_t(~kModelInSceneGrid);
      n.model = nullptr;
    }
  }
  FreeBlock(gGrid);
  FreeBlock(gVisibleCells);
  gGrid = nullptr;
  gVisibleCells = nullptr;
  std::memset(gAttachedModels, 0, sizeof gAttachedModels);
}

bool SceneGridExists() { return gGrid != nullptr; }

void SetSceneCamera(const Vector3& position) {
  if (gGrid == nullptr) return;
  gGrid->camera = position;
  gGrid->originX = position.x >> kTerrainCellShift;
  gGrid->originZ = position.z >> kTerrainCellShift;
}

Vector3 GetSceneCameraPosition() { return gGrid != nullptr ? gGrid->camera : Vector3{0, 0, 0}; }

void RefileSceneGrid() {
  if (gGrid == nullptr || gVisibleCells == nullptr) return;
  for (int32_t dx = -kSceneGridHalf; dx <= kSceneGridHalf; ++dx) {
    for (int32_t dz = -kSceneGridHalf; dz <= kSceneGridHalf; ++dz) {
      if (gGrid->inDisc[dx + kSceneGridHalf][dz + kSceneGridHalf]) ComputeFacing(dx, dz);
    }
  }
  for (int32_t i = 0; i < kVisibleCellEntries && gVisibleCells[i].distance != kVisibleCellEnd;
       ++i) {
    RefileList(gVisibleCells[i].dx, gVisibleCells[i].dz, 1);
    RefileList(gVisibleCells[i].dx, gVisibleCells[i].dz, 0);
  }
  // Nodes left in window cells outside the disc (the origin moved under them) are filed again
  // too, which moves them into the disc or returns them to the pool.
  for (int32_t dx = -kSceneGridHalf; dx <= kSceneGridHalf; ++dx) {
    for (int32_t dz = -kSceneGridHalf; dz <= kSceneGridHalf; ++dz) {
      if (gGrid->inDisc[dx + kSceneGridHalf][dz + kSceneGridHalf]) continue;
      RefileList(dx, dz, 1);
      RefileList(dx, dz, 0);
    }
  }
}

void FileNewModels(int32_t n) {
  if (gGrid == nullptr) return;
  if (gGrid->scanDatabase != nullptr && !IsDatabaseListed(gGrid->scanDatabase)) {
    gGrid->scanDatabase = nullptr;
    gGrid->scanModel = nullptr;
  }
  int32_t examined = 0;
  int32_t restarts = 0;
  while (examined < n) {
    if (gGrid->scanModel == nullptr) {
      gGrid->scanDatabase =
          gGrid->scanDatabase == nullptr ? gObjectDatabases : gGrid->scanDatabase->next;
      if (gGrid->scanDatabase == nullptr) {
        // The end of the last database: the next call starts with the first again; twice in
        // one call means there are no models at all.
        if (++restarts > 1) return;
        continue;
      }
      gGrid->scanModel = gGrid->scanDatabase->firstModel;
      continue;
    }
    Model* m = gGrid->scanModel;
    gGrid->scanModel = m->next;
    ConsiderForFiling(m);
    ++examined;
  }
}

void RebuildSceneGrid() {
  if (gGrid == nullptr) return;
  UpdateAttachedModels();
  for (ObjectDatabase* d = gObjectDatabases; d != nullptr; d = d->next) {
    for (Model* m = d->firstModel; m != nullptr; m = m->next) ConsiderForFiling(m);
  }
  RefileSceneGrid();
}

void UpdateSceneGrid() {
  if (gGrid == nullptr) return;
  UpdateAttachedModels();
  FileNewModels(kNewModelsPerFrame);
  RefileSceneGrid();
}

void RefileModelInScene(Model* model) {
  if (model == nullptr) return;
  // Shown whether or not a grid is there to draw it: the inactive flag is the simulation's, and a
  // run without drawing must leave it as a drawn one does.
  model->flags &= uint16_t(~kModelInactive);
  if (gGrid == nullptr || (model->flags & kModelInSceneGrid)) return;
  SceneNode* node = TakeNode(model);
  if (node != nullptr) FileNode(node);
}

void RemoveModelFromScene(Model* model) {
  if (model == nullptr || !(model->flags & kModelInSceneGrid)) return;
  SceneNode* node = FindNode(model);
  if (node != nullptr) {
    ReturnNode(node);
  } else {
    model->flags &= uint16_t(~kModelInSceneGrid);
    DetachModel(model);
  }
}

void AttachModel(Model* model, Model* parent, int32_t x, int32_t y, int32_t z) {
  if (model == nullptr) return;
  DetachModel(model);
  for (int32_t row = kAttachedModelRows - 1; row >= 0; --row) {
    AttachedModelEntry& e = gAttachedModels[row];
    if (e.model != nullptr) continue;
    e = {model, parent, x, y, z};
    return;
  }
}

void DetachModel(Model* model) {
  if (model == nullptr) return;
  for (AttachedModelEntry& e : gAttachedModels) {
    if (e.model == model) e = {};
  }
}

void UpdateAttachedModels() {
  for (AttachedModelEntry& e : gAttachedModels) {
    if (e.model == nullptr || e.parent == nullptr) continue;
    Vector3 p = e.parent->position;
    if (e.parent->orientation != nullptr) {
      Vector3 turned;
      InverseRotateVectorScaled(&turned, Vector3{e.x, e.y, e.z}, e.parent->orientation->angles);
      p = {int32_t(uint32_t(p.x) + uint32_t(turned.x)), int32_t(uint32_t(p.y) + uint32_t(turned.y)),
           int32_t(uint32_t(p.z) + uint32_t(turned.z))};
    }
    e.model->position = p;
  }
}

void DrawSceneSoftwareAll(Viewport* viewport, View3D* view) {
  DrawPass(HeightFilter::None, 0, true, false, viewport, view);
}
void DrawSceneSoftwareBelow(int32_t split, Viewport* viewport, View3D* view) {
  DrawPass(HeightFilter::Below, split, true, false, viewport, view);
}
void DrawSceneSoftwareAbove(int32_t split, Viewport* viewport, View3D* view) {
  DrawPass(HeightFilter::Above, split, false, false, viewport, view);
}
void DrawSceneHardwareBelow(int32_t split, Viewport* viewport, View3D* view) {
  DrawPass(HeightFilter::Below, split, true, true, viewport, view);
}
void DrawSceneHardwareAbove(int32_t split, Viewport* viewport, View3D* view) {
  DrawPass(HeightFilter::Above, split, false, true, viewport, view);
}

const SceneNode* FindSceneNode(const Model* model) { return FindNode(model); }

const SceneNode* SceneCellList(int32_t dx, int32_t dz, int32_t list) {
  if (gGrid == nullptr || dx < -kSceneGridHalf || dx > kSceneGridHalf || dz < -kSceneGridHalf ||
      dz > kSceneGridHalf || list < 0 || list > 1) {
    return nullptr;
  }
  return CellOf(dx, dz).head[list];
}

int32_t FreeSceneNodeCount() { return gGrid != nullptr ? gGrid->freeCount : 0; }
const VisibleCell* GetVisibleCells() { return gVisibleCells; }
const AttachedModelEntry* GetAttachedModels() { return gAttachedModels; }

uint8_t SceneCellFacing(int32_t dx, int32_t dz, int32_t triangle) {
  if (gGrid == nullptr || dx < -kSceneGridHalf || dx > kSceneGridHalf || dz < -kSceneGridHalf ||
      dz > kSceneGridHalf || triangle < 0 || triangle > 3) {
    return 0;
  }
  return gGrid->facing[dx + kSceneGridHalf][dz + kSceneGridHalf][triangle];
}

int32_t GetSceneOriginX() { return gGrid != nullptr ? gGrid->originX : 0; }
int32_t GetSceneOriginZ() { return gGrid != nullptr ? gGrid->originZ : 0; }
