// Attached effects and debris, the simulation side: attaching and detaching states, the set-up
// of each attached effect from its owner's geometry, the flare's flight, the rotating part and
// the wings (moved by the step), rubble, wrecks and craters.
#include "sim/attached_effects.h"

#include <algorithm>

#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/scene_grid.h"
#include "graphics/terrain_query.h"
#include "platform/fixed_math.h"
#include "sim/effect_internal.h"
#include "sim/unit_table.h"

namespace {

// Coordinate of the debris unit shape that lands on the model's largest coordinate: with a largest
// x of 3000, a shape x of 8192 becomes 3000 and 4096 becomes 1500.
constexpr int32_t kShapeUnit = 8192;
constexpr int32_t kTracerRadius = 240000;
constexpr int32_t kFlareRadius = 6000;
constexpr int32_t kFlareLife = 60;
constexpr int32_t kFlareFall = 9;
constexpr int32_t kRotatingVertices = 18;
// A full turn is 65536, so this is just under 8 degrees, and 45 steps make 65520, almost one turn.
constexpr int32_t kRotationPerStep = 1456;
constexpr int32_t kSmallestCrater = 120;
constexpr int32_t kCraterNodeSize = 12000;
constexpr int8_t kCraterClass = 6;
constexpr int32_t kRunwaySteps = 20;
constexpr int32_t kLandingAidSteps = 16;
constexpr int32_t kMaxListedVertices = 2048;

// Tells by address alone whether a draw callback belongs to this pool; a callback from elsewhere
// gives null. The cast yields the record only while the callback is the first member of
// EffectInstance.
EffectInstance* InstanceIn(int32_t pool, const ModelDrawCallback* callback) {
  if (pool < 0 || pool >= kEffectPoolCount || callback == nullptr) return nullptr;
  EffectPool& p = gEffectPools[pool];
  const auto* at = reinterpret_cast<const EffectInstance*>(callback);
  if (p.instances == nullptr || at < p.instances || at >= p.instances + p.count) return nullptr;
  return const_cast<EffectInstance*>(at);
}

// The first vertex of the group and how many follow it without a gap (0 when the model has no
// such group).
int32_t GroupRun(Model* model, int32_t group, int32_t* first) {
  // One shared buffer, overwritten by each call, so nothing may keep a pointer into it; only the
  // first index and the length of the run leave the function.
  static uint16_t indices[kMaxListedVertices];
  const int32_t n = ListGroupVertices(indices, kMaxListedVertices, model, group);
  // `*first` stays untouched here, which is why the callers set it to 0 beforehand.
  if (n == 0) return 0;
  *first = indices[0];
  // Counts on while the indices rise by one: 40, 41, 42, 50 gives a run of 3, and vertex 50 is
  // left out.
  int32_t run = 1;
  while (run < n && indices[run] == indices[0] + run) ++run;
  return run;
}

int32_t VertexCount(const Model* model) {
  return model->vertexSet != nullptr && model->vertexSet->vertices != nullptr
             ? model->vertexSet->count
             : 0;
}

// An index out of range reads as the origin instead of touching memory past the array.
ModelVertex VertexAt(const Model* model, int32_t index) {
  if (index < 0 || index >= VertexCount(model)) return ModelVertex{0, 0, 0};
  return model->vertexSet->vertices[index];
}

// The moving parts write `vertices` and read `fileVertices` as the unmoved shape. Were both the
// same array, each step would distort the shape that the next step starts from.
bool HasPrivateVertices(const Model* model) {
  const VertexSet* v = model->vertexSet;
  return v != nullptr && v->vertices != nullptr && v->vertices != v->fileVertices;
}

// The shape positions of the group's turning vertices, turned about the vertical by the step.
void TurnRotatingPart(const EffectInstance& e, Model* model) {
  if (!HasPrivateVertices(model)) return;
  VertexSet* v = model->vertexSet;
  // The angle comes from the step number and not from the last angle, so no rounding error builds
  // up. It wraps at 65536: step 46 gives 66976, which becomes 1440.
  const int32_t angle = int32_t(uint16_t(gSimStep * kRotationPerStep));
  const int64_t s = FixedSin(angle), c = FixedCos(angle);
  // The run may reach past either array, so it ends at the shorter of the two.
  const int32_t last = std::min<int32_t>(e.parameters[0] + e.parameters[1],
                                         std::min<int32_t>(v->count, v->fileCount));
  for (int32_t i = e.parameters[0]; i < last; ++i) {
    const ModelVertex& shape = v->fileVertices[i];
    // Sine and cosine carry 14 fraction bits. At a quarter turn a shape point with x 0 and z 100
    // moves to x 100 and z 0.
    v->vertices[i].x = int32_t((shape.x * c + shape.z * s) >> 14);
    v->vertices[i].z = int32_t((shape.z * c - shape.x * s) >> 14);
    v->vertices[i].y = shape.y;
  }
}

// The wing beat: a triangle wave over 32 values of p (bit 4 picks the falling half).
int32_t WingOffset(int32_t ramp, bool falling) { return falling ? ramp * 5 - 40 : (8 - ramp) * 5; }

// Sets the heights of three vertex pairs from the file shape, each pair at its own phase of the
// same wave. As p grows by 2 a step, one beat of 32 values takes 16 steps.
void FlapWings(Model* model) {
  if (!HasPrivateVertices(model)) return;
  VertexSet* v = model->vertexSet;
  const int32_t p = int32_t(2 * gSimStep);
  // The second remainder keeps the result within 0 to 15 when x is negative: at p = 0 the tip asks
  // for -7, which gives 9.
  auto ramp = [](int32_t x) { return ((x % 16) + 16) % 16; };
  const int32_t front = WingOffset(ramp(p), (p & 16) != 0);
  const int32_t middle = WingOffset(ramp(p + 3), ((p + 3) & 16) != 0);
  // p - 7 and p + 9 have the same remainder by 16, so ramp and half both belong to phase p + 9. At
  // p = 0 the front offset is 40 and the tip's is -5.
  const int32_t tip = WingOffset(ramp(p - 7), ((p + 9) & 16) != 0);
  const int32_t offsets[6] = {front, front, middle, middle, tip, tip};
  for (int32_t k = 0; k < 6; ++k) {
    const int32_t i = 1 + 2 * k;
    // A model with fewer vertices flaps just the ones it has.
    if (i >= v->count || i >= v->fileCount) break;
    v->vertices[i].y = v->fileVertices[i].y + 8 * offsets[k];
  }
}

// The flare falls and slows unless it lies on something. Its ground test must leave the shared
// query state as the units' steps left it.
void FlyFlare(EffectInstance* e, Model* flare) {
  // Nothing moves in the step the flare was started; the record ends once its age passes 60.
  const int32_t t = EffectAge(*e);
  if (t < 1) return;
  if (t > kFlareLife) {
    EndEffect(flare, e);
    return;
  }
  // All seven globals are copied before the test and put back before the early return below, so a
  // resting flare restores them as well.
  const int32_t result = gHeightQueryResult;
  const uint16_t surface = gHeightQuerySurface;
  Model* model = gHeightQueryModel;
  const int16_t* plane = gHeightQueryPlane;
  ModelPolygon* polygon = gHeightQueryPolygon;
  const int32_t raw = gHeightQueryRawHeight;
  const Model* excluded = gHeightQueryExcluded;
  const bool resting = DoesPointHitObjectsOrTerrain(flare->position, flare) != 0;
  gHeightQueryResult = result;
  gHeightQuerySurface = surface;
  gHeightQueryModel = model;
  gHeightQueryPlane = plane;
  gHeightQueryPolygon = polygon;
  gHeightQueryRawHeight = raw;
  gHeightQueryExcluded = excluded;
  if (resting) return;
  int32_t* velocity = e->parameters;
  MoveModel(flare, Vector3{velocity[0], velocity[1], velocity[2]});
  // Each component loses a 32nd, 320 becoming 310; below 32 the division gives 0 and the drag
  // stops. With the 9 taken off the vertical one, the fall levels out at 288 units a step, where
  // the drag is also 9.
  for (int32_t k = 0; k < 3; ++k) velocity[k] -= velocity[k] / 32;
  velocity[1] -= kFlareFall;
}

// Visitor for VisitModelPolygons; the context pointer is not used.
void SetNodeSize(ModelPolygon* p, void*) { p->size = kCraterNodeSize; }

// Gives the debris the destroyed model's radius and stretches its unit shape to the model's
// largest vertex coordinates, axis by axis.
void FitModelToModel(Model* debris, const Model* model) {
  debris->radius = model->radius;
  // Starting from 1 keeps an axis without positive coordinates from scaling the debris to nothing.
  // Negative coordinates do not count towards the size.
  int32_t largest[3] = {1, 1, 1};
  const int32_t n = VertexCount(model);
  for (int32_t i = 0; i < n; ++i) {
    const ModelVertex& p = model->vertexSet->vertices[i];
    largest[0] = std::max(largest[0], p.x);
    largest[1] = std::max(largest[1], p.y);
    largest[2] = std::max(largest[2], p.z);
  }
  // Without vertices to measure, the radius stands in for all three axes.
  if (n == 0) largest[0] = largest[1] = largest[2] = std::max(1, model->radius);
  if (!HasPrivateVertices(debris)) return;
  VertexSet* v = debris->vertexSet;
  const int32_t count = std::min<int32_t>(v->count, v->fileCount);
  for (int32_t i = 0; i < count; ++i) {
    const ModelVertex& s = v->fileVertices[i];
    // Scaling from the file shape keeps a reused debris model from carrying over its last stretch.
    // The product needs 64 bits: 8192 times 300000 is already past the 32-bit range.
    v->vertices[i] = ModelVertex{int32_t(int64_t(s.x) * largest[0] / kShapeUnit),
                                 int32_t(int64_t(s.y) * largest[1] / kShapeUnit),
                                 int32_t(int64_t(s.z) * largest[2] / kShapeUnit)};
  }
}

// The model is made inactive and taken out of the collision grid before the debris is checked, so
// it disappears even when the pool yields no debris model.
void ReplaceWithDebris(int32_t pool, Model* model) {
  if (model == nullptr) return;
  Model* debris = AcquireEffect(pool, EffectKind::None);
  model->flags |= kModelInactive;
  if (model->flags & kModelInCollisionList) RemoveModelFromCollisionGrid(model);
  if (debris == nullptr) return;
  FitModelToModel(debris, model);
  // Stretched unevenly, its planes turned: the renderer orders and lights it by them.
  RecomputePolygonNormals(debris);
  // The position has to be set before refiling, since the scene files the model by where it
  // stands.
  SetModelPosition(debris, model->position);
  RefileModelInScene(debris);
}

}  // namespace

// Day lies strictly between 20700 and 65700 seconds. Minute 345 gives exactly 20700 and is still
// night, while minute 346 gives 20760 and is day.
bool IsNightForLights(uint32_t minuteOfDay) {
  const uint32_t seconds = minuteOfDay * 60;
  return !(seconds > 20700 && seconds < 65700);
}

// Detaching first returns the owner's own record to the pool, so an owner can change its effect
// even when all the other records are taken. If no record is free, the owner is left without its
// former effect.
EffectInstance* AttachEffectState(int32_t pool, Model* owner, EffectKind kind) {
  if (owner == nullptr) return nullptr;
  DetachEffectState(pool, owner);
  if (pool < 0 || pool >= kEffectPoolCount) return nullptr;
  EffectPool& p = gEffectPools[pool];
  if (p.instances == nullptr) return nullptr;
  for (int32_t i = p.count - 1; i >= 0; --i) {
    EffectInstance& e = p.instances[i];
    // A record is free only when both fields are clear, so a kind without a draw function still
    // holds its record.
    if (e.callback.function != nullptr || e.kind != EffectKind::None) continue;
    // Clears the parameters of the former owner; the set-up functions fill in only those their
    // effect uses.
    e = EffectInstance{};
    e.callback.function = DrawFunctionOf(kind);
    e.startStep = gSimStep;
    e.kind = kind;
    e.owner = owner;
    // The owner now points into the pool array, so the records must not move while anything is
    // attached.
    owner->drawCallback = &e.callback;
    return &e;
  }
  return nullptr;
}

void DetachEffectState(int32_t pool, Model* owner) {
  if (owner == nullptr) return;
  // A callback that is not from this pool is left in place.
  if (EffectInstance* e = InstanceIn(pool, owner->drawCallback)) {
    *e = EffectInstance{};
    owner->drawCallback = nullptr;
  }
}

void SetTracerEffect(Model* gun, int32_t on) {
  if (gun == nullptr) return;
  if (on == 0) {
    DetachEffectState(kTracerPool, gun);
    return;
  }
  // The radius changes only when a record was obtained.
  if (AttachEffectState(kTracerPool, gun, EffectKind::Tracers)) gun->radius = kTracerRadius;
}

void StartFlare(const Vector3& point, const Vector3& velocity) {
  Model* m = AcquireEffect(kFlarePool, EffectKind::Flare);
  if (m == nullptr) return;
  EffectInstance* e = EffectOfModel(m);
  // These three parameters are the live velocity, which FlyFlare reads and slows each step.
  e->parameters[0] = velocity.x;
  e->parameters[1] = velocity.y;
  e->parameters[2] = velocity.z;
  SetModelPosition(m, point);
  m->radius = kFlareRadius;
  RefileModelInScene(m);
}

void AttachLightPoints(Model* model, int32_t kind) {
  if (model == nullptr || model->root == nullptr) return;
  DetachEffectState(kAttachedStatePool, model);
  // The check comes after the detach, so a kind such as 0 serves to switch the lights off.
  if (kind < 1 || kind > 4) return;
  int32_t first = 0;
  int32_t count = GroupRun(model, 100, &first);
  if (count == 0) {
    first = 0;
    count = VertexCount(model);
  }
  if (count == 0) return;
  EffectInstance* e = AttachEffectState(kAttachedStatePool, model, EffectKind::LightPoints);
  if (e == nullptr) return;
  e->parameters[0] = first;
  e->parameters[1] = count;
  // Flag for lights that burn at night only, kept apart from the kind itself.
  e->parameters[3] = kind == 1;
  e->parameters[4] = kind;
}

void SetRunwayLights(Model* runway, int32_t barMode, int32_t on) {
  if (runway == nullptr) return;
  DetachEffectState(kAttachedStatePool, runway);
  const ModelPolygon* root = runway->root;
  // The far corner is reference 3, so the root polygon needs at least four vertices.
  if (on == 0 || root == nullptr || root->vertexCount < 4) return;
  // Polygon references are byte offsets into the vertex array; dividing by the vertex size gives
  // an index.
  const int32_t a = root->references[0] / int32_t(kVertexBytes);
  const int32_t b = root->references[1] / int32_t(kVertexBytes);
  const int32_t far = root->references[3] / int32_t(kVertexBytes);
  if (std::max({a, b, far}) >= VertexCount(runway)) return;
  EffectInstance* e = AttachEffectState(kAttachedStatePool, runway, EffectKind::RunwayLights);
  if (e == nullptr) return;
  const ModelVertex va = VertexAt(runway, a), vf = VertexAt(runway, far);
  e->parameters[0] = a;
  e->parameters[1] = b;
  // One twentieth of the edge from the near corner to the far one, in x and z only. The division
  // drops the remainder: an edge of 10010 gives 500, and twenty steps end 10 units short.
  e->parameters[2] = (vf.x - va.x) / kRunwaySteps;
  e->parameters[3] = (vf.z - va.z) / kRunwaySteps;
  e->parameters[4] = barMode;
}

void SetLandingAid(Model* ship, int32_t on) {
  if (ship == nullptr) return;
  DetachEffectState(kAttachedStatePool, ship);
  // Switching off leaves `aid` null, so the function returns with the old state already detached.
  const ModelPolygon* aid = on != 0 ? FindPolygonGroup(ship, 110) : nullptr;
  if (aid == nullptr || aid->vertexCount < 2) return;
  const int32_t base = aid->references[0] / int32_t(kVertexBytes);
  const int32_t end = aid->references[1] / int32_t(kVertexBytes);
  if (std::max(base, end) >= VertexCount(ship)) return;
  EffectInstance* e = AttachEffectState(kAttachedStatePool, ship, EffectKind::LandingAid);
  if (e == nullptr) return;
  const ModelVertex vb = VertexAt(ship, base), ve = VertexAt(ship, end);
  e->parameters[0] = base;
  // The aid's axis in sixteenths, from the base towards its far end; height is not kept.
  e->parameters[1] = (ve.x - vb.x) / kLandingAidSteps;
  e->parameters[2] = (ve.z - vb.z) / kLandingAidSteps;
}

void SetApproachLights(Model* lights, int32_t on) {
  if (lights == nullptr) return;
  DetachEffectState(kAttachedStatePool, lights);
  if (on == 0) return;
  int32_t first[3] = {0, 0, 0};
  for (int32_t g = 0; g < 3; ++g) {
    // All three groups must exist; if one is missing, no lights are attached.
    if (GroupRun(lights, 100 + g, &first[g]) == 0) return;
  }
  EffectInstance* e = AttachEffectState(kAttachedStatePool, lights, EffectKind::ApproachLights);
  if (e == nullptr) return;
  const ModelVertex to = VertexAt(lights, first[0]), from = VertexAt(lights, first[1]);
  e->parameters[0] = first[0];
  e->parameters[1] = first[1];
  e->parameters[2] = first[2];
  // The cast brings a negative bearing into 0 to 65535, so -16384 is stored as 49152.
  e->parameters[3] = uint16_t(FixedAtan2(to.x - from.x, to.z - from.z));
}

void SetRotatingPart(Model* model, int32_t blink, int32_t on) {
  if (model == nullptr) return;
  DetachEffectState(kAttachedStatePool, model);
  if (on == 0) return;
  int32_t first = 0;
  const int32_t count = GroupRun(model, 100, &first);
  // Private vertices are secured before a record is taken, so a failure here uses up nothing from
  // the pool.
  if (count == 0 || !GiveModelPrivateVertices(model)) return;
  EffectInstance* e = AttachEffectState(kAttachedStatePool, model, EffectKind::RotatingPart);
  if (e == nullptr) return;
  e->parameters[0] = first;
  e->parameters[1] = std::min(count, kRotatingVertices);
  e->parameters[2] = blink;
  // Turns the part at once, so it already has this step's angle before the first advance.
  TurnRotatingPart(*e, model);
}

void SetBirdWings(Model* bird, int32_t on) {
  if (bird == nullptr) return;
  DetachEffectState(kAttachedStatePool, bird);
  // A bird without an orientation record gets no wings, and its earlier state is gone by then.
  if (on == 0 || bird->orientation == nullptr || !GiveModelPrivateVertices(bird)) return;
  if (AttachEffectState(kAttachedStatePool, bird, EffectKind::BirdWings)) FlapWings(bird);
}

void ReplaceWithRubble(Model* model) { ReplaceWithDebris(kRubblePool, model); }
void ReplaceWithWreck(Model* model) { ReplaceWithDebris(kWreckPool, model); }

// Works on a pooled model that may still lie where its last crater was, so it is taken out of the
// collision grid, moved, settled and only then filed again. Filing it earlier would enter it at
// the wrong place.
void PlaceCrater(const Vector3& point, int32_t size) {
  if (size < kSmallestCrater) return;
  Model* m = AcquireEffect(kCraterPool, EffectKind::None);
  if (m == nullptr) return;
  ScaleEffectModel(m, size);
  VisitModelPolygons(m, SetNodeSize, nullptr);
  if (m->flags & kModelInCollisionList) RemoveModelFromCollisionGrid(m);
  SetModelPosition(m, Vector3{point.x, 0, point.z});
  if (HasPrivateVertices(m)) {
    VertexSet* v = m->vertexSet;
    // Flattens the shape, leaving the height to the settling on the ground that follows.
    for (int32_t i = 0; i < v->count; ++i) v->vertices[i].y = 0;
  }
  m->modelClass = kCraterClass;
  SettleModelOnGround(m);
  AddModelToCollisionGrid(0, m);
  RefileModelInScene(m);
}

// Moves the kinds whose state changes with the step; the others pass through untouched. The flare
// may end its own record in here, so a caller should not count on the effect still being live
// afterwards.
void AdvanceAttachedEffect(EffectInstance* effect, Model* model) {
  if (effect == nullptr || model == nullptr) return;
  switch (effect->kind) {
    case EffectKind::Flare:
      FlyFlare(effect, model);
      break;
    case EffectKind::RotatingPart:
      TurnRotatingPart(*effect, model);
      break;
    case EffectKind::BirdWings:
      FlapWings(model);
      break;
    default:
      break;
  }
}
