// The effect pools and the pooled effects' simulation side: loading and freeing the pools and the
// nuclear objects, handing out entries, the starters and each effect's step.
#include "sim/effects.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <type_traits>

#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/flight_palette.h"
#include "graphics/scene_grid.h"
#include "graphics/terrain_query.h"
#include "platform/archive.h"
#include "platform/fixed_math.h"
#include "sim/effect_internal.h"
#include "sim/unit_table.h"

// The row number is the pool's index, so the order must match the pool constants. AcquireEffect
// reuses entries in turn, so the count in the first column limits how many effects of a pool can
// run before the oldest is replaced. Rows without a prefix take no models from a database.
EffectPool gEffectPools[kEffectPoolCount] = {
    {8, 7, "SPLADB", "SPLADB.3D", "SPLAOBJ", 0, nullptr, nullptr},
    {8, 3, "FIREDB", "FIREDB", "FIREOBJ", 0, nullptr, nullptr},
    {8, 3, "GRNDDB", "GRNDDB", "GRNDOBJ", 0, nullptr, nullptr},
    {128, 3, "MISLDB", "MISLDB", "MISLOBJ", 0, nullptr, nullptr},
    {32, 3, "BURNDB", "BURNDB", "BURNOBJ", 0, nullptr, nullptr},
    {8, 3, "FUELDB", "FUELDB", "FUELOBJ", 0, nullptr, nullptr},
    {8, 3, "WAKEDB", "WAKEDB", "WAKEOBJ", 0, nullptr, nullptr},
    {32, 3, "STRKDB", "STRKDB", "STRKOBJ", 0, nullptr, nullptr},
    {4, 3, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    {32, 2, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    {32, 3, "FLARDB", "FLARDB", "FLAROBJ", 0, nullptr, nullptr},
    {99, 2, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    {16, 5, "BLDGDB", "BLDGDB", "BLDGOBJ", 0, nullptr, nullptr},
    {16, 5, "TANKDB", "TANKDB", "TANKOBJ", 0, nullptr, nullptr},
    {32, 5, "CRTRDB", "CRTRDB.3D", "CRTROBJ", 0, nullptr, nullptr},
    {32, 3, "FLAMDB", "FLAMDB", "FLAMOBJ", 0, nullptr, nullptr},
};

namespace {

// A file coordinate of this value becomes exactly the requested size in ScaleEffectModel.
constexpr int32_t kShapeUnit = 8192;
constexpr int32_t kFireSmokeRing = 64;
constexpr int32_t kFireSmokeLife = 120000;
constexpr int32_t kFireSmokeLift = 360;
// DrawSplash's fade is fitted to this life: at step 599 the alpha is down to 1, and its modulo
// would start the fade again soon after.
constexpr int32_t kSplashLife = 600;
constexpr int32_t kGroundExplosionLife = 200;
constexpr int32_t kMuzzleFlameLife = 5;
// DrawTrail repeats this number in its front width and in its total lives of 125 and 85, so change
// them together.
constexpr int32_t kTrailFollowSteps = 5;
constexpr int32_t kMissileTrailLife = 120;
constexpr int32_t kBurningTrailLife = 80;
constexpr int32_t kTrailRadius = 1200000;
constexpr int32_t kFuelFireLife = 200;
constexpr int32_t kFuelFireRadius = 60000;
constexpr int32_t kStrikeRadius = 12000;
constexpr int32_t kNuclearLife = 6000;
// The fireball goes long before the blast itself, which stays until kNuclearLife.
constexpr int32_t kFireballLife = 2400;
constexpr int32_t kNuclearObjectCount = 4;
constexpr int32_t kNuclearFrames = 12;
constexpr int32_t kNuclearRadius = 120000;
constexpr int32_t kFireballRadius = 240000;
constexpr int32_t kNuclearGroundExplosion = 60000;
constexpr int32_t kNuclearSplash = 48000;

// The pools whose effects rewrite their models' vertices (the smoke ring, the trail bands, the
// strike column) get private copies as well, so the loaded shapes stay as they were.
bool RewritesVertices(int32_t pool) {
  return pool == kFireSmokePool || pool == kMissileTrailPool || pool == kBurningPool ||
         pool == kStrikePool;
}

// The nuclear objects: four blasts in turn, each with its own record, and the fireball's frames.
struct NuclearObjects {
  Model* objects[kNuclearObjectCount];
  EffectInstance instances[kNuclearObjectCount];
  // Each object's fireball (its first sub-model) with the polygon data it was loaded with.
  ModelPolygon* fireballRoot[kNuclearObjectCount];
  // Kept because DrawNuclear points the fireball at the polygons and vertices of the sequence
  // frames. The originals must be back in place before the objects are given up.
  VertexSet* fireballVertices[kNuclearObjectCount];
  int32_t next;
  // Frame 0 is the sequence model itself and the others are its nested sub-models. Entries stay
  // null when the sequence is shorter.
  Model* frames[kNuclearFrames];
};
NuclearObjects gNuclear;

// Frees the two arrays but not the models they point at. Clearing the pointers lets the rest of
// the code see the pool as empty, and lets this run again on the same pool.
void FreePoolArrays(EffectPool& p) {
  FreeBlock(p.models);
  FreeBlock(p.instances);
  p.models = nullptr;
  p.instances = nullptr;
  p.next = 0;
}

// A pool model waits hidden and out of the collision grid (the hardware modes' loader shows and
// files every model that is not software-only).
void Stow(Model* m) {
  // The model leaves the grid before it is hidden. Clearing the callback matters as well, because
  // EffectOfModel finds a record through it.
  if (m->flags & kModelInCollisionList) RemoveModelFromCollisionGrid(m);
  m->flags |= kModelInactive;
  m->drawCallback = nullptr;
}

// False means that memory, a database or a model was lacking. The pool may then be partly filled:
// its arrays are zeroed, so missing models read as null, and FreeEffectPools can release what was
// made.
bool LoadEffectPool(int32_t index) {
  EffectPool& p = gEffectPools[index];
  FreePoolArrays(p);
  if (p.flags & kPoolHasModels) {
    p.models = static_cast<Model**>(AllocZeroed(int32_t(sizeof(Model*)) * p.count));
    if (p.models == nullptr) return false;
  }
  if (p.flags & kPoolHasInstances) {
    p.instances =
        static_cast<EffectInstance*>(AllocZeroed(int32_t(sizeof(EffectInstance)) * p.count));
    if (p.instances == nullptr) return false;
  }
  const char* database = gRenderMode == 0 ? p.softwareDatabase : p.hardwareDatabase;
  if (database != nullptr && !LoadObjectDatabase(database)) return false;
  // Pools without a prefix are ready at this point with just their arrays. Their effects either
  // hang on models of other objects or get models elsewhere.
  if (p.prefix == nullptr || p.models == nullptr) return true;
  for (int32_t i = 0; i < p.count; ++i) {
    Model* m = FindNthModelWithPrefix(p.prefix, i);
    if (m == nullptr) {
      NoteMemberProblem(database, "is damaged: it holds " + std::to_string(i) + " " + p.prefix +
                                      " models of the " + std::to_string(p.count) + " needed");
      return false;
    }
    if (((p.flags & kPoolPrivateVertices) || RewritesVertices(index)) &&
        !GiveModelPrivateVertices(m)) {
      return false;
    }
    // Flames turn with what they leave; the record is made now, not during the flight.
    if (index == kFlamePool && !SetModelOrientation(m, nullptr)) return false;
    Stow(m);
    p.models[i] = m;
  }
  return true;
}

void LoadNuclearObjects() {
  gNuclear = NuclearObjects{};
  // A missing nuclear database is not an error. The objects stay null, and StartNuclearExplosion
  // then shows just its splash or ground explosion.
  if (!LoadObjectDatabase(gRenderMode == 0 ? "NUCDB" : "NUCDB.3D")) return;
  for (int32_t i = 0; i < kNuclearObjectCount; ++i) {
    Model* m = FindNthModelWithPrefix("NUCOBJ", i);
    if (m == nullptr) break;
    // The blast flattens some of its vertices where it stands.
    if (!GiveModelPrivateVertices(m)) break;
    m->radius = kNuclearRadius;
    Stow(m);
    gNuclear.objects[i] = m;
    if (Model* fireball = m->firstSubModel) {
      gNuclear.fireballRoot[i] = fireball->root;
      gNuclear.fireballVertices[i] = fireball->vertexSet;
    }
  }
  Model* sequence = FindModel("NUCSEQ");
  if (sequence == nullptr) return;
  Stow(sequence);
  gNuclear.frames[0] = sequence;
  // The nesting gives the frames in reverse: the first sub-model is frame 11, the one inside it
  // frame 10, and so on down to 1.
  int32_t frame = kNuclearFrames - 1;
  for (Model* m = sequence->firstSubModel; m != nullptr && frame >= 1; m = m->firstSubModel) {
    gNuclear.frames[frame--] = m;
  }
}

void FreeNuclearObjects() {
  for (int32_t i = 0; i < kNuclearObjectCount; ++i) {
    Model* m = gNuclear.objects[i];
    if (m == nullptr) continue;
    m->drawCallback = nullptr;
    // Undoes the frame swapping, so the fireball ends with the polygon data it was loaded with and
    // not with a pointer into the sequence.
    if (Model* fireball = m->firstSubModel) {
      fireball->root = gNuclear.fireballRoot[i];
      fireball->vertexSet = gNuclear.fireballVertices[i];
      fireball->drawCallback = nullptr;
    }
  }
  gNuclear = NuclearObjects{};
}

// Null when the pool has no records. The index is not checked, so it must be below the pool's
// count.
EffectInstance* InstanceOf(int32_t pool, int32_t index) {
  EffectPool& p = gEffectPools[pool];
  return p.instances != nullptr ? &p.instances[index] : nullptr;
}

// Places a started effect's model and shows it.
void Place(Model* m, const Vector3& point, int32_t radius) {
  SetModelPosition(m, point);
  m->radius = radius;
  RefileModelInScene(m);
}

// The owner's angles (zero without an orientation record).
Angles3 AnglesOf(const Model* owner) {
  return owner->orientation != nullptr ? owner->orientation->angles : Angles3{};
}

// The point `distance` behind the owner along its own axis.
Vector3 BehindOwner(const Model* owner, int32_t distance) {
  // The offset is given along the owner's own axes, where minus z is behind, and turned into world
  // axes before ModelToWorld adds the position.
  Vector3 offset;
  InverseRotateVectorScaled(&offset, Vector3{0, 0, -distance}, AnglesOf(owner));
  return ModelToWorld(owner, offset);
}

// A new segment of a smoke trail, starting at the owner.
void StartTrailSegment(int32_t pool, EffectKind kind, Model* owner, int32_t value) {
  Model* m = AcquireEffect(pool, kind);
  if (m == nullptr) return;
  EffectInstance* e = EffectOfModel(m);
  const Angles3 a = AnglesOf(owner);
  e->owner = owner;
  e->parameters[0] = int16_t(a.pitch);
  e->parameters[1] = a.heading;
  e->parameters[2] = value;
  // The front end starts at the same point as the back, so the segment has no length at first.
  // AdvanceTrail then pulls the front along with the owner.
  e->parameters[3] = owner->position.x;
  e->parameters[4] = owner->position.y;
  e->parameters[5] = owner->position.z;
  Place(m, owner->position, kTrailRadius);
}

// The height of an impact column's top at step t: dust falls back twice as fast as water.
int64_t ColumnHeight(EffectKind kind, int32_t t) {
  // The 20 steps added to the age make the column start with some height: 1539 for water and 1058
  // for dust. The height first drops below zero at step 64 for water and at step 22 for dust,
  // which ends the effect.
  const int64_t u = int64_t(t) + 20;
  return 101 * u - ((2464 * u * u) >> (kind == EffectKind::DustColumn ? 10 : 11));
}

void SetColumnTop(Model* m, int64_t height) {
  VertexSet* v = m->vertexSet;
  // Vertex 1 is the top of the column. It is moved in a private copy only, so that other users of
  // the loaded shape are not affected.
  if (v != nullptr && v->vertices != v->fileVertices && v->count > 1) {
    v->vertices[1].y = int32_t(height);
  }
}

void AdvanceFireSmoke(EffectInstance* e, Model* m, int32_t t) {
  VertexSet* v = m->vertexSet;
  if (v == nullptr || v->vertices == v->fileVertices) return;
  const int32_t ring = v->count < kFireSmokeRing ? v->count : kFireSmokeRing;
  if (ring == 0) return;
  // Counts the puffs born since the start, not those in the ring, and is a reference so that the
  // increment below is kept. DrawFireSmoke works out the age order of the slots from it.
  int32_t& counter = e->parameters[0];
  const int32_t rise = 4 * e->parameters[1] + 40;
  const int32_t born = counter < ring ? counter : ring;
  for (int32_t j = 0; j < born; ++j) {
    ModelVertex& p = v->vertices[j];
    // The puffs share three sideways drifts, taken from three bytes of the step's random values by
    // slot. Each is between -32 and 31 a step on either axis, after the signed byte is divided by
    // four.
    const int32_t shift = 8 * (j % 3);
    p.x += SignedByte(gStepRandom1 >> shift) >> 2;
    p.z += SignedByte(gStepRandom2 >> shift) >> 2;
    p.y += rise;
  }
  // A new puff every eight steps fills a ring of 64 after about 500 steps, and from then on each
  // birth overwrites the oldest puff. It comes after the movement, so the new puff starts at
  // height 0.
  if (t % 8 == 0) {
    v->vertices[counter % ring] =
        ModelVertex{SignedByte(gStepRandom2) * 4, 0, SignedByte(gStepRandom1) * 4};
    ++counter;
  }
}

void AdvanceTrail(int32_t pool, EffectInstance* e, Model* m, int32_t t) {
  const int32_t life = e->kind == EffectKind::BurningTrail ? kBurningTrailLife : kMissileTrailLife;
  // The life is counted from the moment the segment is left behind, so a missile trail segment is
  // still there at step 125 and ends at step 126.
  if (t > kTrailFollowSteps + life) {
    EndEffect(m, e);
    return;
  }
  Model* owner = e->owner;
  if (owner == nullptr) return;
  // The front is updated before the segment is let go at step 5. It therefore ends exactly where
  // StartTrailSegment begins the next one, and the trail has no gap.
  e->parameters[3] = owner->position.x;
  e->parameters[4] = owner->position.y;
  e->parameters[5] = owner->position.z;
  if (t < kTrailFollowSteps) return;
  // The segment stays where it was left behind; the owner goes on with a new one (the vapour of
  // dumped fuel is a single segment).
  e->owner = nullptr;
  // An owner that has been hidden leaves no further segments. The new segment takes an entry of
  // the same pool, so e should not be used after this call: the round robin may have handed out
  // this very record.
  if (e->kind != EffectKind::FuelVapour && !(owner->flags & kModelInactive)) {
    StartTrailSegment(pool, e->kind, owner, e->parameters[2]);
  }
}

// One step of a pooled effect. AdvanceEffects skips effects started in the current step, so the
// age here is at least 1. The cases differ in using >= or > for the life, and the draw callbacks
// are fitted to the last step that remains.
void AdvancePooled(int32_t pool, EffectInstance* e, Model* m) {
  const int32_t t = EffectAge(*e);
  switch (e->kind) {
    case EffectKind::Splash:
      if (t >= kSplashLife) EndEffect(m, e);
      break;
    case EffectKind::FireSmoke:
      if (t > kFireSmokeLife) {
        EndEffect(m, e);
      } else {
        AdvanceFireSmoke(e, m, t);
      }
      break;
    case EffectKind::GroundExplosion:
      if (t > kGroundExplosionLife) EndEffect(m, e);
      break;
    case EffectKind::MuzzleFlame:
      if (t >= kMuzzleFlameLife) {
        EndEffect(m, e);
      } else {
        // The stored direction is the movement for one step. The flame moves at steps 1 to 4 and
        // ends at step 5.
        MoveModel(m, Vector3{e->parameters[3], e->parameters[4], e->parameters[5]});
      }
      break;
    case EffectKind::ExhaustFlame:
      // An exhaust flame has no life of its own. It burns until its owner is taken from the
      // record, as StopEffectOfOwner does.
      if (e->owner == nullptr) {
        EndEffect(m, e);
      } else {
        SetModelPosition(m, BehindOwner(e->owner, e->owner->radius));
        const Angles3 a = AnglesOf(e->owner);
        SetModelOrientation(m, &a);
      }
      break;
    case EffectKind::MissileTrail:
    case EffectKind::BurningTrail:
    case EffectKind::FuelVapour:
      AdvanceTrail(pool, e, m, t);
      break;
    case EffectKind::FuelFire:
      // The fire follows its owner, half a radius below the centre, and burns out after its fixed
      // life whether or not the owner is still set.
      if (t >= kFuelFireLife) {
        EndEffect(m, e);
      } else if (e->owner != nullptr) {
        const Model* o = e->owner;
        SetModelPosition(m, Vector3{o->position.x, o->position.y - o->radius / 2, o->position.z});
      }
      break;
    case EffectKind::WaterColumn:
    case EffectKind::DustColumn: {
      const int64_t h = ColumnHeight(e->kind, t);
      if (h < 0) {
        EndEffect(m, e);
      } else {
        SetColumnTop(m, h);
      }
      break;
    }
    case EffectKind::Sparks:
      // Sparks are seen in the step of the impact alone, which is also the one age DrawSparks
      // draws.
      if (t >= 1) EndEffect(m, e);
      break;
    case EffectKind::Flare:
      AdvanceAttachedEffect(e, m);
      break;
    default:
      break;
  }
}

// The fireball rises on its column and churns; the object goes at the end of the blast.
void AdvanceNuclear(int32_t i) {
  EffectInstance& e = gNuclear.instances[i];
  Model* object = gNuclear.objects[i];
  // Record i belongs to object i for good. A record of kind None means that no blast is running on
  // that object.
  if (e.kind != EffectKind::Nuclear || object == nullptr) return;
  Model* fireball = e.linked;
  const int32_t t = EffectAge(e);
  if (t > kNuclearLife) {
    if (fireball != nullptr) fireball->flags |= kModelInactive;
    object->flags |= kModelInactive;
    object->drawCallback = nullptr;
    // Clearing the record sets its kind back to None, so later steps skip it until the object's
    // turn comes again.
    e = EffectInstance{};
    return;
  }
  if (fireball == nullptr) return;
  if (t > kFireballLife) {
    fireball->flags |= kModelInactive;
  } else if (t >= 8) {
    // The same curve as in DrawNuclear, and the two must agree. The fireball is 120000 up at step
    // 200, 150000 at step 300 and stops at 240000 from step 599.
    int32_t s = t;
    if (t > 200) s -= (t - 200) >> 1;
    if (s > 400) s = 400;
    fireball->position.y = object->position.y + 600 * s;
  }
}

// The values gathered to be fed in runs of many: the feed is called when the buffer may not
// hold another pool entry's values, and once at the end.
struct FeedRun {
  FeedRun(EffectStateFeed f, void* c) : feed(f), context(c) {}
  EffectStateFeed feed;
  void* context;
  int64_t values[512];  // the first `count` hold values
  int32_t count = 0;
  // The values, in order: the count is read and written once for all of them.
  template <typename... Values>
  void Add(Values... v) {
    // There is no check for room here. MakeRoom has to be called before the values of each entry,
    // or the write could pass the end of the buffer.
    int64_t* to = values + count;
    ((*to++ = int64_t(v)), ...);
    count += int32_t(sizeof...(Values));
  }
  void Flush() {
    // An empty buffer makes no call, so the feed does not see runs of zero values.
    if (count != 0) feed(context, values, count);
    count = 0;
  }
  // Room for one entry's values (the most an entry gives: kEntryValues).
  void MakeRoom();
};

void FeedModel(FeedRun* run, const Model* m) {
  // A leading 0 or 1 tells a missing model from one that is present, since the number of values
  // that follow differs.
  if (m == nullptr) {
    run->Add(0);
    return;
  }
  run->Add(1, m->position.x, m->position.y, m->position.z, m->flags & kModelInactive);
}

void FeedInstance(FeedRun* run, const EffectInstance& e) {
  // A free record gives its kind and nothing else, so the run for idle pools stays short.
  if (e.kind == EffectKind::None) {
    run->Add(int64_t(e.kind));
    return;
  }
  run->Add(int64_t(e.kind), e.startStep);
  for (int32_t p : e.parameters) run->Add(p);
  if (e.owner == nullptr) {
    run->Add(0);
  } else {
    // The owner is fed by position and unit index, not by its address, because addresses can
    // differ between two runs of the same simulation.
    const Model* o = e.owner;
    run->Add(1, o->position.x, o->position.y, o->position.z);
    // The owner's unit by its index in the table (-1 when its record is not one of the table's).
    int64_t unit = -1;
    if (gUnitTable != nullptr && o->unit != nullptr) {
      const uintptr_t first = reinterpret_cast<uintptr_t>(&gUnitTable->units[0]);
      const uintptr_t at = reinterpret_cast<uintptr_t>(o->unit);
      const uintptr_t i = (at - first) / sizeof(UnitRecord);
      // An address below the table wraps to a large index and is refused by the first test. The
      // last test refuses an address that falls inside a record instead of at its start.
      if (at >= first && i < uintptr_t(kUnitTableRecords) && &gUnitTable->units[i] == o->unit) {
        unit = int64_t(i);
      }
    }
    run->Add(unit);
  }
}
// The most values one entry gives, a nuclear object's: an instance (kind, start, the parameters,
// the owner's flag, position and unit) and two models (flag, position, inactive); a crater's is
// an instance, a model and three values.
constexpr int32_t kEntryValues =
    1 + 1 + int32_t(std::extent_v<decltype(EffectInstance::parameters)>) + 1 + 3 + 1 + 2 * 5;
// MakeRoom can at best empty the buffer, so a single entry has to fit into it whole.
static_assert(kEntryValues <= int32_t(std::extent_v<decltype(FeedRun::values)>));

void FeedRun::MakeRoom() {
  // Flushes while the free space may still be too small for the largest entry, which can leave a
  // few places unused at the end of a run.
  if (count > int32_t(std::extent_v<decltype(values)>) - kEntryValues) Flush();
}

}  // namespace

// The unsigned subtraction stays right when the step counter wraps: a start at 0xFFFFFFFE and a
// current step of 3 give an age of 5.
int32_t EffectAge(const EffectInstance& effect) { return int32_t(gSimStep - effect.startStep); }

Vector3 ModelToWorld(const Model* model, const Vector3& relative) {
  // No rotation is applied, so the relative point must already be in world axes, as BehindOwner
  // arranges.
  return Vector3{model->position.x + relative.x, model->position.y + relative.y,
                 model->position.z + relative.z};
}

void EndEffect(Model* model, EffectInstance* effect) {
  if (model != nullptr) {
    model->flags |= kModelInactive;
    // The callback is cleared only if it belongs to this record, because the model may carry
    // another one by now. This must come before the record is emptied. Either argument may be
    // null.
    if (effect != nullptr && model->drawCallback == &effect->callback) model->drawCallback = nullptr;
  }
  if (effect != nullptr) *effect = EffectInstance{};
}

int32_t LoadEffectPools() {
  for (int32_t i = 0; i < kEffectPoolCount; ++i) {
    // Stops at the first pool that fails and returns 0. The pools loaded before it stay as they
    // are until FreeEffectPools.
    if (!LoadEffectPool(i)) return 0;
  }
  LoadNuclearObjects();
  return 1;
}

void FreeEffectPools() {
  for (EffectPool& p : gEffectPools) {
    if (p.instances != nullptr) {
      // Owners of attached states still point at the records.
      for (int32_t i = 0; i < p.count; ++i) {
        EffectInstance& e = p.instances[i];
        // This has to happen before the arrays are freed, or the owner would keep a callback
        // inside released memory. An owner that has since been given another callback keeps it.
        if (e.owner != nullptr && e.owner->drawCallback == &e.callback) {
          e.owner->drawCallback = nullptr;
        }
      }
    }
    if (p.models != nullptr) {
      for (int32_t i = 0; i < p.count; ++i) {
        if (Model* m = p.models[i]) {
          DetachModel(m);
          m->drawCallback = nullptr;
        }
      }
    }
    FreePoolArrays(p);
  }
  FreeNuclearObjects();
}

// Hands out the next entry in turn, even when its effect is still running, which is then cut
// short. The record comes back cleared, with its kind, start step and draw callback set. The
// caller fills in the parameters and places the model. Null means the pool has no models or the
// entry is missing.
Model* AcquireEffect(int32_t pool, EffectKind kind) {
  if (pool < 0 || pool >= kEffectPoolCount) return nullptr;
  EffectPool& p = gEffectPools[pool];
  if (p.models == nullptr || p.count <= 0) return nullptr;
  const int32_t index = p.next;
  p.next = (p.next + 1) % p.count;
  Model* m = p.models[index];
  if (m == nullptr) return nullptr;
  // An entry handed out again may still hang on its old owner.
  DetachModel(m);
  if (EffectInstance* e = InstanceOf(pool, index)) {
    *e = EffectInstance{};
    e->callback.function = DrawFunctionOf(kind);
    e->startStep = gSimStep;
    e->kind = kind;
    // The link from model to record is this pointer into the record, and EffectOfModel follows it
    // back.
    m->drawCallback = &e->callback;
  } else {
    m->drawCallback = nullptr;
  }
  return m;
}

EffectInstance* EffectOfModel(const Model* model) {
  if (model == nullptr || model->drawCallback == nullptr) return nullptr;
  // The cast relies on the callback being at the very start of EffectInstance. The address is not
  // read through until it has been found inside one of the pools or among the nuclear records, so
  // callbacks of other modules give null.
  const auto* at = reinterpret_cast<const EffectInstance*>(model->drawCallback);
  for (const EffectPool& p : gEffectPools) {
    if (p.instances != nullptr && at >= p.instances && at < p.instances + p.count) {
      return const_cast<EffectInstance*>(at);
    }
  }
  for (EffectInstance& e : gNuclear.instances) {
    if (at == &e) return &e;
  }
  return nullptr;
}

Model* StopEffectOfOwner(int32_t pool, const Model* owner, EffectKind kind) {
  if (owner == nullptr || pool < 0 || pool >= kEffectPoolCount) return nullptr;
  EffectPool& p = gEffectPools[pool];
  if (p.instances == nullptr || p.models == nullptr) return nullptr;
  // Searches from the last entry and lets go of the first match only. The effect is not ended:
  // without an owner a trail segment fades out where it is, and an exhaust flame ends at its next
  // step. Passing None as the kind matches effects of any kind.
  for (int32_t i = p.count - 1; i >= 0; --i) {
    EffectInstance& e = p.instances[i];
    if (e.kind == EffectKind::None || e.owner != owner || p.models[i] == nullptr) continue;
    if (kind != EffectKind::None && e.kind != kind) continue;
    e.owner = nullptr;
    return p.models[i];
  }
  return nullptr;
}

void ScaleEffectModel(Model* model, int32_t size) {
  if (model == nullptr) return;
  // A quarter is added to the radius, so a size of 4000 gives 5000.
  model->radius = size + size / 4;
  VertexSet* v = model->vertexSet;
  if (v == nullptr || v->vertices == nullptr || v->vertices == v->fileVertices) return;
  const int32_t n = v->count < v->fileCount ? v->count : v->fileCount;
  for (int32_t i = 0; i < n; ++i) {
    // Reads from the file vertices and writes to the private ones, so repeated calls do not build
    // on each other. A coordinate of 4096 at size 16384 becomes 8192.
    const ModelVertex& s = v->fileVertices[i];
    v->vertices[i] = ModelVertex{int32_t(int64_t(s.x) * size / kShapeUnit),
                                 int32_t(int64_t(s.y) * size / kShapeUnit),
                                 int32_t(int64_t(s.z) * size / kShapeUnit)};
  }
}

// ---- Starters ------------------------------------------------------------------------------

namespace {

constexpr uint32_t kWhiteSpray = 0x00FFFFFFu | 250u << 24;
constexpr uint32_t kSplashColour = 84u | 142u << 8 | 156u << 16;  // alpha 0
constexpr uint32_t kDustColour = 180u | 155u << 8 | 50u << 16 | 128u << 24;

// A visitor for VisitModelPolygons. The context points at the group number, and polygons of that
// group get a normal straight up, with 16384 standing for one.
void FaceUp(ModelPolygon* p, void* context) {
  const int32_t group = *static_cast<const int32_t*>(context);
  if (p->group != group) return;
  p->normal[0] = 0;
  p->normal[1] = 16384;
  p->normal[2] = 0;
}

void HideGroupZero(ModelPolygon* p, void*) {
  if (p->group == 0) HidePolygon(p);
}

}  // namespace

void StartSplash(const Vector3& point, int32_t size) {
  Model* m = AcquireEffect(kSplashPool, EffectKind::Splash);
  if (m == nullptr) return;
  EffectInstance* e = EffectOfModel(m);
  // The root keeps large splashes in check. For a size of 48000 it is 219, which gives 219 * 64 +
  // 2400 = 16416, while the smallest splash is still 2400.
  const int32_t s = IntegerSqrt(size) * 64 + 2400;
  e->parameters[0] = s;
  e->parameters[1] = s / 8;
  e->parameters[2] = s / 16;
  e->parameters[3] = s / 32;
  e->parameters[4] = s / 64;
  ScaleEffectModel(m, s);
  for (int32_t group = 102; group <= 106; ++group) {
    VisitModelPolygons(m, FaceUp, &group);
    // Set again on every start, because a reused entry still has the faded colours of its last
    // splash.
    SetGroupColourWords(m, kWhiteSpray, group);
  }
  SetGroupColourWords(m, kSplashColour, 101);
  SetModelPosition(m, point);
  RefileModelInScene(m);
}

void StartFireSmoke(const Vector3& point, int32_t size) {
  Model* m = AcquireEffect(kFireSmokePool, EffectKind::FireSmoke);
  if (m == nullptr) return;
  EffectInstance* e = EffectOfModel(m);
  // The first puff leaves at once; the ring keeps only the puffs born so far.
  if (VertexSet* v = m->vertexSet; v != nullptr && v->vertices != v->fileVertices && v->count > 0) {
    v->vertices[0] = ModelVertex{0, 0, 0};
  }
  // One puff is already born, the one at vertex 0. AdvanceFireSmoke therefore puts the next into
  // slot 1.
  e->parameters[0] = 1;
  e->parameters[1] = size / 512;
  e->parameters[2] = size / 2;
  e->parameters[3] = size / 32;
  e->parameters[4] = size / 64;
  Place(m, Vector3{point.x, point.y + kFireSmokeLift, point.z}, size * 16);
}

void StartGroundExplosion(const Vector3& point, int32_t size) {
  Model* m = AcquireEffect(kGroundExplosionPool, EffectKind::GroundExplosion);
  if (m == nullptr) return;
  EffectInstance* e = EffectOfModel(m);
  // Each parameter is half the one before: a size of 1024 gives 1024, 512, 256, 128, 64 and 32.
  // DrawGroundExplosion takes its reach, puff size and lift from these.
  for (int32_t i = 0; i < 6; ++i) e->parameters[i] = size >> i;
  Place(m, point, size * 8);
}

void StartMuzzleFlame(const Vector3& point, const Vector3& direction) {
  Model* m = AcquireEffect(kFlamePool, EffectKind::MuzzleFlame);
  if (m == nullptr) return;
  EffectInstance* e = EffectOfModel(m);
  e->parameters[0] = point.x;
  e->parameters[1] = point.y;
  e->parameters[2] = point.z;
  e->parameters[3] = direction.x;
  e->parameters[4] = direction.y;
  e->parameters[5] = direction.z;
  Angles3 a{};
  AnglesFromVector(&a, direction);
  SetModelOrientation(m, &a);
  // Place is not used here, so the model keeps the radius it has.
  SetModelPosition(m, point);
  RefileModelInScene(m);
}

void StartMissileTrail(Model* owner, int32_t value, int32_t mode) {
  if (owner == nullptr) return;
  if (mode == 0) {
    // The flame is put out at once, while the trail's last segment is merely let go and fades
    // where it is.
    if (Model* flame = StopEffectOfOwner(kFlamePool, owner, EffectKind::ExhaustFlame)) {
      EndEffect(flame, EffectOfModel(flame));
    }
    StopEffectOfOwner(kMissileTrailPool, owner, EffectKind::MissileTrail);
    return;
  }
  if (owner->orientation == nullptr) return;
  // Mode 1 gives a flame and a trail, and other values except 0 give the trail alone. If no flame
  // can be had, the trail still starts.
  if (mode == 1) {
    if (Model* flame = AcquireEffect(kFlamePool, EffectKind::ExhaustFlame)) {
      EffectOfModel(flame)->owner = owner;
      flame->flags |= kModelSeenFromFar;
      const Angles3 a = AnglesOf(owner);
      SetModelOrientation(flame, &a);
      Place(flame, BehindOwner(owner, owner->radius), owner->radius * 8);
    }
  }
  StartTrailSegment(kMissileTrailPool, EffectKind::MissileTrail, owner, value);
}

void SetModelBurning(Model* owner, int32_t value, int32_t on) {
  if (owner == nullptr) return;
  // The old segment is let go even when burning is being switched on, so an owner that is set
  // burning twice does not drag two trails.
  StopEffectOfOwner(kBurningPool, owner, EffectKind::BurningTrail);
  if (on == 0 || owner->orientation == nullptr) return;
  StartTrailSegment(kBurningPool, EffectKind::BurningTrail, owner, value);
}

void StartFuelVapour(Model* owner) {
  if (owner == nullptr || owner->orientation == nullptr) return;
  // Shares the missile trail pool, so much vapour and many missiles compete for the same entries.
  StartTrailSegment(kMissileTrailPool, EffectKind::FuelVapour, owner, 0);
}

void StartFuelFire(Model* owner, int32_t size) {
  if (owner == nullptr) return;
  Model* m = AcquireEffect(kFuelFirePool, EffectKind::FuelFire);
  if (m == nullptr) return;
  EffectInstance* e = EffectOfModel(m);
  e->owner = owner;
  e->parameters[0] = owner->position.x;
  e->parameters[1] = owner->position.y;
  e->parameters[2] = owner->position.z;
  // DrawFuelFire takes the puff size from parameter 3 and the sideways drift from parameter 5.
  e->parameters[3] = size / 16;
  e->parameters[4] = size / 32;
  e->parameters[5] = size / 64;
  e->parameters[6] = size / 128;
  const Vector3& o = owner->position;
  Place(m, Vector3{o.x, o.y - owner->radius / 2, o.z}, kFuelFireRadius);
}

void StartImpactSplash(const Vector3& point, int32_t surfaceKind) {
  // Water is tested first. Kinds 1 to 15 raise dust, and the rest, including 0, give sparks.
  const EffectKind kind = surfaceKind == kSurfaceWater              ? EffectKind::WaterColumn
                          : surfaceKind >= 1 && surfaceKind <= 15 ? EffectKind::DustColumn
                                                                    : EffectKind::Sparks;
  Model* m = AcquireEffect(kStrikePool, kind);
  if (m == nullptr) return;
  Place(m, point, kStrikeRadius);
  if (kind != EffectKind::Sparks) {
    // The top is set now because the effect is not advanced in its first step, and a reused model
    // would show the height its last column ended with.
    SetColumnTop(m, ColumnHeight(kind, 0));
    // Spray takes the water slot of the palette; dust its own colour.
    const bool onWater = kind == EffectKind::WaterColumn;
    if (gRenderMode == 0) {
      SetGroupColour(m, onWater ? 1 : 0, 0);
    } else {
      const uint32_t water = gColourSlots != nullptr ? gColourSlots[1].colour : 0xFEFEFEu;
      const uint32_t spray = (water & 0x00FFFFFFu) | 128u << 24;
      SetGroupColourWords(m, onWater ? spray : kDustColour, 0);
    }
  }
}

void StartNuclearExplosion(int32_t surfaceKind, const Vector3& point) {
  if (surfaceKind == kSurfaceWater) {
    StartSplash(point, kNuclearSplash);
  } else {
    StartGroundExplosion(point, kNuclearGroundExplosion);
  }
  const int32_t i = gNuclear.next;
  // The turn moves on even if this object turns out to be missing, so one gap does not block the
  // others.
  gNuclear.next = (gNuclear.next + 1) % kNuclearObjectCount;
  Model* object = gNuclear.objects[i];
  if (object == nullptr || object->firstSubModel == nullptr) return;
  Model* fireball = object->firstSubModel;
  SetModelPosition(object, Vector3{point.x, point.y + 120, point.z});
  VertexSet* v = object->vertexSet;
  if (v != nullptr && v->vertices != v->fileVertices) {
    for (int32_t k : {18, 19, 21, 23, 25}) {
      if (k < v->count) v->vertices[k].y = 0;
    }
  }
  RefileModelInScene(object);
  VisitModelPolygons(object, HideGroupZero, nullptr);
  EffectInstance& e = gNuclear.instances[i];
  // The nuclear objects are not in a pool, so the record is filled in here in the way
  // AcquireEffect does it for pools.
  e = EffectInstance{};
  e.callback.function = DrawFunctionOf(EffectKind::Nuclear);
  e.startStep = gSimStep;
  e.kind = EffectKind::Nuclear;
  e.linked = fireball;
  object->drawCallback = &e.callback;
  SetModelPosition(fireball, point);
  if (Model* frame = gNuclear.frames[0]) {
    // A reused object still shows the last frame of its previous blast, so the first frame is put
    // back before the fireball is shown.
    fireball->root = frame->root;
    fireball->vertexSet = frame->vertexSet;
  }
  fireball->radius = kFireballRadius;
  RefileModelInScene(fireball);
}

Model* NuclearFrame(int32_t frame) {
  // Out-of-range numbers give null as well, which DrawNuclear takes as a reason to keep the
  // current shape.
  return frame >= 0 && frame < kNuclearFrames ? gNuclear.frames[frame] : nullptr;
}

// ---- The step ------------------------------------------------------------------------------

void AdvanceEffects() {
  for (int32_t pool = 0; pool < kEffectPoolCount; ++pool) {
    EffectPool& p = gEffectPools[pool];
    if (p.instances == nullptr) continue;
    // Entries handed out during the pass (a trail's next segment) start at age 0 and are not
    // advanced before the next step.
    for (int32_t i = 0; i < p.count; ++i) {
      EffectInstance* e = &p.instances[i];
      if (e->kind == EffectKind::None || e->startStep == gSimStep) continue;
      if (p.models != nullptr) {
        if (p.models[i] != nullptr) AdvancePooled(pool, e, p.models[i]);
      } else {
        // A pool without models holds attached states, whose model is the owner itself.
        AdvanceAttachedEffect(e, e->owner);
      }
    }
  }
  for (int32_t i = 0; i < kNuclearObjectCount; ++i) AdvanceNuclear(i);
}

void FeedEffectState(EffectStateFeed feed, void* context) {
  FeedRun run{feed, context};
  for (int32_t pool = 0; pool < kEffectPoolCount; ++pool) {
    const EffectPool& p = gEffectPools[pool];
    run.MakeRoom();
    // The turn counter is part of the state, since it decides which entry the next effect
    // replaces.
    run.Add(p.next);
    for (int32_t i = 0; i < p.count; ++i) {
      run.MakeRoom();
      if (p.instances != nullptr) FeedInstance(&run, p.instances[i]);
      if (p.models == nullptr) continue;
      const Model* m = p.models[i];
      FeedModel(&run, m);
      // A crater is part of the collision grid.
      if (pool == kCraterPool && m != nullptr) {
        run.Add(m->radius, m->modelClass, m->flags & kModelInCollisionList);
      }
    }
  }
  run.MakeRoom();
  run.Add(gNuclear.next);
  for (int32_t i = 0; i < kNuclearObjectCount; ++i) {
    run.MakeRoom();
    FeedInstance(&run, gNuclear.instances[i]);
    FeedModel(&run, gNuclear.objects[i]);
    // The fireball is the object's first sub-model and is fed after it, because AdvanceNuclear
    // moves and hides it separately.
    FeedModel(&run, gNuclear.objects[i] ? gNuclear.objects[i]->firstSubModel : nullptr);
  }
  // Hands over what is left, since MakeRoom flushes only when space runs short.
  run.Flush();
}
