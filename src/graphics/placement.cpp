/*
 * Places models in the world and brings their vertices, polygon normals and texture coordinates
 * into line with that placement. Orientation lives in a record that a model and its sub-model
 * levels can share, so the code replacing or freeing records gathers the distinct ones and frees
 * each once. Vertex rotation starts from the file vertices, so repeated calls replace the earlier
 * turn rather than add to it. It leaves normals alone; they need a separate recompute afterwards.
 * Texture coordinates are worked out once from world positions, so a model has to be in its final
 * place first.
 */
#include "graphics/placement.h"

#include <algorithm>
#include <vector>

#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/model_renderer.h"
#include "graphics/terrain_query.h"
#include "platform/fixed_math.h"

namespace {

// Keeps the low 32 bits, so sums done in 64 bits wrap instead of overflowing a signed type:
// 2147483647 + 1 becomes -2147483648.
int32_t Wrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

// Every model of the sub-model chain: each sub-model, its siblings and their own sub-models.
template <typename Visit>
void ForEachLevel(Model* first, Visit& visit) {
  // Siblings of `first` are included, so callers pass a model's firstSubModel to keep the model's
  // own siblings out. The links are read after the visit, which therefore must not free a model.
  for (Model* s = first; s != nullptr; s = s->next) {
    visit(s);
    ForEachLevel(s->firstSubModel, visit);
  }
}

// Points the model and all its levels at `record`; a level that held another record of its own
// has that record freed (once), so nothing is lost or left pointing at freed memory.
void ShareOrientation(Model* model, ModelOrientation* record) {
  // Several levels may hold the same old record, hence the list of distinct ones. Freeing waits
  // until every pointer has been moved to `record`. The model's own pointer is overwritten without
  // a free, so `record` has to be the one the model already holds, as both callers ensure.
  std::vector<ModelOrientation*> replaced;
  auto visit = [&](Model* m) {
    if (m->orientation != nullptr && m->orientation != record &&
        std::find(replaced.begin(), replaced.end(), m->orientation) == replaced.end()) {
      replaced.push_back(m->orientation);
    }
    m->orientation = record;
  };
  ForEachLevel(model->firstSubModel, visit);
  model->orientation = record;
  for (ModelOrientation* r : replaced) FreeBlock(r);
}

ModelOrientation* EnsureOrientation(Model* model) {
  if (model->orientation == nullptr) {
    // Zeroed memory means a new record starts with all angles at 0, which adding a delta relies
    // on. The result may be null, and callers test for it.
    model->orientation = static_cast<ModelOrientation*>(AllocZeroed(int32_t(sizeof(ModelOrientation))));
  }
  return model->orientation;
}

// Visits a node before its front, back and coplanar branches, in no drawing order, so it suits
// changes that touch each polygon independently.
template <typename Visit>
void WalkAllPolygons(ModelPolygon* p, Visit& visit) {
  if (p == nullptr) return;
  visit(p);
  WalkAllPolygons(p->front, visit);
  WalkAllPolygons(p->back, visit);
  WalkAllPolygons(p->coplanar, visit);
}

bool RadiusRotatable(const Model* model) { return model->radius >= 0 && model->radius <= 65535; }

}  // namespace

void SetModelPosition(Model* model, const Vector3& position) {
  if (model == nullptr) return;
  model->position = position;
  NoteModelMoved(model);
}

void MoveModel(Model* model, const Vector3& delta) {
  if (model == nullptr) return;
  model->position.x = Wrap(int64_t(model->position.x) + delta.x);
  model->position.y = Wrap(int64_t(model->position.y) + delta.y);
  model->position.z = Wrap(int64_t(model->position.z) + delta.z);
  NoteModelMoved(model);
}

uint16_t SetModelPositionOnGround(Model* model, const Model* excluded, const Vector3& point) {
  if (model == nullptr) return 0;
  model->position = point;
  NoteModelMoved(model);
  // The height comes back in the global gHeightQueryResult, so it has to be read before another
  // query replaces it.
  const uint16_t surface = GetGroundHeightWithObjects(point, excluded);
  // With no terrain loaded and no object under the point nothing answers: the height stays.
  if (gHeightQueryResult != kNoHeight) model->position.y = gHeightQueryResult;
  return surface;
}

// Moves the model's origin while its vertices stay where they are in the world. Going from
// position x 100 to 130 turns a vertex x of 50 into 20, and both add up to 150. A model without
// vertices is not moved at all.
void TranslateModelVertices(Model* model, const Vector3& position) {
  if (model == nullptr || model->vertexSet == nullptr || model->vertexSet->vertices == nullptr) {
    return;
  }
  // The differences need the old position, so they are taken before it is overwritten.
  const int64_t dx = int64_t(position.x) - model->position.x;
  const int64_t dy = int64_t(position.y) - model->position.y;
  const int64_t dz = int64_t(position.z) - model->position.z;
  model->position = position;
  NoteModelMoved(model);
  VertexSet* v = model->vertexSet;
  for (int32_t i = 0; i < v->count && i < v->room; ++i) {
    ModelVertex& p = v->vertices[i];
    p = {Wrap(p.x - dx), Wrap(p.y - dy), Wrap(p.z - dz)};
  }
}

int32_t SetModelOrientation(Model* model, const Angles3* angles) {
  if (model == nullptr) return 0;
  ModelOrientation* record = EnsureOrientation(model);
  if (record == nullptr) return 0;
  ShareOrientation(model, record);
  // Null angles still make all levels share the model's record, but leave its angles and dirty
  // mark as they were.
  if (angles != nullptr) {
    record->angles = *angles;
    record->dirty = 1;
  }
  return 1;
}

int32_t AddToModelOrientation(Model* model, const Angles3& delta) {
  if (model == nullptr) return 0;
  ModelOrientation* record = EnsureOrientation(model);
  if (record == nullptr) return 0;
  // The 16-bit sum wraps, as angles should: 65000 + 1000 gives 464.
  record->angles.roll = uint16_t(record->angles.roll + delta.roll);
  record->angles.pitch = uint16_t(record->angles.pitch + delta.pitch);
  record->angles.heading = uint16_t(record->angles.heading + delta.heading);
  record->dirty = 1;
  // Only the first sub-model is checked. If it has a record already, the levels are left as they
  // are, including records of their own.
  if (model->firstSubModel != nullptr && model->firstSubModel->orientation == nullptr) {
    ShareOrientation(model, record);
  }
  return 1;
}

void FreeAllModelOrientations(Model* model) {
  if (model == nullptr) return;
  std::vector<ModelOrientation*> records;
  auto visit = [&](Model* m) {
    if (m->orientation != nullptr &&
        std::find(records.begin(), records.end(), m->orientation) == records.end()) {
      records.push_back(m->orientation);
    }
    // Pointers are cleared during the walk and the records freed after it, so a record shared by
    // many levels is freed once.
    m->orientation = nullptr;
  };
  visit(model);
  ForEachLevel(model->firstSubModel, visit);
  for (ModelOrientation* r : records) FreeBlock(r);
}

int32_t FreeModelOrientation(Model* model) {
  // The levels share the model's record (or held their own): each is freed once and no level
  // keeps a pointer to a freed record.
  FreeAllModelOrientations(model);
  return 1;
}

void AnglesFromVector(Angles3* out, const Vector3& v) {
  if (out == nullptr) return;
  // Negated in 64 bits because the negative of INT32_MIN does not fit in 32; the minimum below
  // brings the result back into range.
  const int64_t ax = v.x < 0 ? -int64_t(v.x) : v.x;
  const int64_t az = v.z < 0 ? -int64_t(v.z) : v.z;
  const int64_t larger = std::min<int64_t>(std::max(ax, az), INT32_MAX);
  out->roll = 0;
  out->heading = uint16_t(FixedAtan2(v.x, v.z));
  // Pitch is taken against the larger of |x| and |z|, not the true horizontal length, so diagonals
  // come out steeper: (100, 100, 100) gives 45 degrees where the exact angle is about 35.
  out->pitch = uint16_t(FixedAtan2(v.y, int32_t(larger)));
}

int32_t RotateModelVerticesYaw(Model* model, uint16_t heading) {
  if (model == nullptr || !RadiusRotatable(model) || !GiveModelPrivateVertices(model)) return 0;
  VertexSet* v = model->vertexSet;
  // Sine and cosine carry 14 fraction bits, removed by the shift below. A quarter turn (c = 0, s =
  // 16384) takes x 10, z 0 to x 0, z -10. Heights are not written.
  const int64_t c = FixedCos(heading), s = FixedSin(heading);
  const int32_t n = std::min<int32_t>(v->fileCount, v->room);
  for (int32_t i = 0; i < n; ++i) {
    const ModelVertex& f = v->fileVertices[i];
    v->vertices[i].x = Wrap((f.x * c + f.z * s) >> 14);
    v->vertices[i].z = Wrap((f.z * c - f.x * s) >> 14);
  }
  return 1;
}

int32_t RotateModelVertices(Model* model, const Angles3& angles) {
  if (model == nullptr || !RadiusRotatable(model) || !GiveModelPrivateVertices(model)) return 0;
  VertexSet* v = model->vertexSet;
  const int32_t n = std::min<int32_t>(v->fileCount, v->room);
  const AnglesTrig trig = TrigOfAngles(angles);
  for (int32_t i = 0; i < n; ++i) {
    const ModelVertex& f = v->fileVertices[i];
    // Body to world: roll about the forward axis, then pitch, then heading.
    Vector3 p{f.x, f.y, f.z};
    InverseRotateVectorByTrig(&p, trig, 0);
    // Only x and z of the turned point are kept and y becomes 0, so the result is the model's flat
    // outline seen from above.
    v->vertices[i] = {p.x, 0, p.z};
  }
  return 1;
}

void RecomputePolygonNormals(Model* model) {
  if (model == nullptr || model->vertexSet == nullptr) return;
  const VertexSet* vs = model->vertexSet;
  // A private tree is rebuilt from the loaded one over the file vertices.
  const bool privateTree = (model->flags & kModelPrivateTree) != 0;
  ModelPolygon* root = privateTree ? model->savedRoot : model->root;
  // A clone of a model with a private tree shares its vertex set but draws the loaded tree.
  const bool fileVertices = privateTree || vs->heldByTree;
  const ModelVertex* vertices = fileVertices ? vs->fileVertices : vs->vertices;
  const int32_t available = fileVertices ? vs->fileCount : std::min<int32_t>(vs->count, vs->room);
  if (vertices == nullptr) return;
  // Edge vectors are scaled down by the model's size before they are multiplied, which keeps the
  // cross product small; only the direction matters.
  const int32_t shift = CountShiftsToFit16(model->radius) + 2;
  // Every node is visited (coplanar lists too) and a node that gives no plane is skipped, so
  // no polygon keeps a stale normal after the vertices changed.
  auto visit = [&](ModelPolygon* p) {
    if (p->vertexCount < 3) return;
    // References are byte offsets into the vertex array, so dividing by the vertex size gives the
    // index.
    const int32_t ia = p->references[0] / kVertexBytes, ib = p->references[1] / kVertexBytes,
                  ic = p->references[2] / kVertexBytes;
    if (ia >= available || ib >= available || ic >= available) return;
    const ModelVertex &a = vertices[ia], &b = vertices[ib], &c = vertices[ic];
    const int64_t e1[3] = {(int64_t(a.x) - c.x) >> shift, (int64_t(a.y) - c.y) >> shift,
                           (int64_t(a.z) - c.z) >> shift};
    const int64_t e2[3] = {(int64_t(b.x) - c.x) >> shift, (int64_t(b.y) - c.y) >> shift,
                           (int64_t(b.z) - c.z) >> shift};
    // Cross product of the edges from the third vertex to the first and second; the order of the
    // vertices decides which side the normal points to.
    int64_t n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                    e1[0] * e2[1] - e1[1] * e2[0]};
    while (n[0] < INT16_MIN || n[0] > INT16_MAX || n[1] < INT16_MIN || n[1] > INT16_MAX ||
           n[2] < INT16_MIN || n[2] > INT16_MAX) {
      for (int64_t& k : n) k >>= 1;
    }
    // Three components near the 16-bit limit square to more than 31 bits: halve them (the
    // direction stays) until the length's square fits the root.
    while (n[0] * n[0] + n[1] * n[1] + n[2] * n[2] > INT32_MAX) {
      for (int64_t& k : n) k >>= 1;
    }
    // The sum now fits the 32-bit argument. Three components of 32767 would give 3221028867, and
    // one halving brings that to 805208067.
    const int32_t length = IntegerSqrt(int32_t(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]));
    if (length == 0) return;
    for (int i = 0; i < 3; ++i) {
      // Scales the normal to a length of 16384: (30, 40, 0) has length 50 and becomes (9830,
      // 13107, 0).
      const int64_t value = n[i] * 16384 / length;
      p->normal[i] = int16_t(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
    }
  };
  WalkAllPolygons(root, visit);
}

void SettleModelOnGround(Model* model) {
  if (model == nullptr) return;
  // Has to be decided before the terrain height is added, while y is still the height above
  // ground.
  const bool groundHugging = model->position.y < 10;
  // Adds the terrain height to y, so a second call would raise the model again. Names starting
  // with '*' keep their y.
  if (model->name[0] != '*') {
    model->position.y = Wrap(int64_t(model->position.y) + GetTerrainHeightUnderPoint(model->position));
  }
  VertexSet* v = model->vertexSet;
  if (groundHugging && v != nullptr && v->vertices != nullptr) {
    const bool large = model->modelClass >= kLargeModelClass;
    for (int32_t i = 0; i < v->count && i < v->room; ++i) {
      ModelVertex& p = v->vertices[i];
      // Large models only bend their lowest vertices to the ground and keep their upper shape;
      // smaller ones are laid on it entirely.
      if (large && p.y >= 10) continue;
      const Vector3 under{Wrap(int64_t(model->position.x) + p.x), 0,
                          Wrap(int64_t(model->position.z) + p.z)};
      // Stored relative to the model, so that the vertex lands on the terrain: with the model at
      // 125 and ground at 130 under the vertex, y becomes 5.
      p.y = Wrap(int64_t(GetTerrainHeightUnderPoint(under)) - model->position.y);
    }
  }
  if (model->modelClass < kLargeModelClass) {
    // Asked again at the model's own position because the vertex queries above have replaced the
    // global results. The plane is used only when no object gave the answer.
    const int32_t height = GetTerrainHeightUnderPoint(model->position);
    const int16_t* plane = gHeightQueryPlane;
    if (height != 0 && plane != nullptr && gHeightQueryModel == nullptr) {
      const int16_t normal[3] = {plane[0], plane[1], plane[2]};
      auto visit = [&](ModelPolygon* p) {
        p->normal[0] = normal[0];
        p->normal[1] = normal[1];
        p->normal[2] = normal[2];
      };
      WalkAllPolygons(model->root, visit);
    }
  }
}

void AssignModelTextureCoords(Model* model) {
  if (model == nullptr || (gRenderMode != 1 && gRenderMode != 2)) return;
  const VertexSet* vs = model->vertexSet;
  if (vs == nullptr || vs->vertices == nullptr) return;
  const int32_t available = std::min<int32_t>(vs->count, vs->room);
  auto visit = [&](ModelPolygon* p) {
    if (p->texture == 0) return;
    const TextureCoordTables tables = GetTextureCoordTables(p->texture);
    // Tables belong to the texture and are filled once; later calls leave them alone, even if the
    // model has moved since.
    if (tables.u != nullptr || tables.v != nullptr) return;
    TextureProjection projection;
    if (!GetTextureProjection(p->texture, &projection)) return;
    const int32_t n = p->vertexCount;
    // One extra entry is reserved to repeat the first vertex and close the outline. If there is no
    // memory the polygon loses its texture.
    if (!AllocateTextureCoordTables(p->texture, n + 1)) {
      p->texture = 0;
      return;
    }
    const TextureCoordTables out = GetTextureCoordTables(p->texture);
    if (out.u == nullptr || out.v == nullptr || out.count < n + 1) return;
    const double uScale = projection.uScale == 0 ? 30720.0 : projection.uScale;
    const double vScale = projection.vScale == 0 ? 30600.0 : projection.vScale;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t index = p->references[i] / kVertexBytes;
      if (index >= available) break;
      // World coordinates of the vertex: the projection lies across the theatre.
      const double x = double(model->position.x) + vs->vertices[index].x;
      const double y = double(model->position.y) + vs->vertices[index].y;
      const double z = double(model->position.z) + vs->vertices[index].z;
      const double a = projection.a, b = projection.b;
      double u = 0, w = 0;
      // The mode picks the plane: 0 and 1 project onto the ground (x and z), 2 and 3 onto z and y,
      // the others onto x and y. Within a pair, the reversed subtraction mirrors the picture.
      switch (projection.axisMode) {
        case 0: u = x - a; w = b - z; break;
        case 1: u = x - a; w = z - b; break;
        case 2: u = a - z; w = b - y; break;
        case 3: u = z - a; w = b - y; break;
        case 4: u = a - x; w = b - y; break;
        default: u = x - a; w = b - y; break;
      }
      // One full scale length spans 0 to 255: with a scale of 30720, an offset of 15360 gives
      // 127.5.
      out.u[i] = float(u * 255.0 / uScale);
      out.v[i] = float(w * 255.0 / vScale);
    }
    out.u[n] = out.u[0];
    out.v[n] = out.v[0];
  };
  WalkAllPolygons(model->root, visit);
}
