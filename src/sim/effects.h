// Pooled effects: explosions, splashes, fires, smoke trails, muzzle and exhaust flames and the
// nuclear blast. They are not units but models taken from 16 fixed pools that are loaded at the
// start of a flight. Starting an effect takes the next model of its pool in turn (the oldest is
// reused when all are busy, cutting it short), places it and hangs an EffectInstance on the
// model's draw-callback field; an effect ends by giving its model the inactive flag.
//
// Rules of use:
// - LoadEffectPools at flight start (after the world scene), FreeEffectPools at its end, before
//   the databases are unloaded. Nothing here allocates between the two.
// - AdvanceEffects runs once at the end of every simulation step. Everything an effect does to
//   the world (where its model is, when it ends, which pool entry comes next, the vertices of a
//   rotating radar or a bird's wings) happens there and depends only on the step counter, the
//   step generator, the effect's own parameters and its owner; the draw callbacks only read
//   that and paint (particles, sizes, colours), so drawing, the draw rate and the render mode
//   never change the simulation.
// - Every starter does nothing when its pool has no model (pools not loaded, or the start
//   failed). Owners are models that live for the whole flight (units' objects, wreck pieces,
//   stores, seats).
#pragma once

#include <cstdint>

#include "graphics/object_database.h"
#include "platform/vector_math.h"

struct Model;
struct View3D;

constexpr int32_t kEffectPoolCount = 16;
// The pools, in the order of gEffectPools.
constexpr int32_t kSplashPool = 0;
constexpr int32_t kFireSmokePool = 1;
constexpr int32_t kGroundExplosionPool = 2;
constexpr int32_t kMissileTrailPool = 3;
constexpr int32_t kBurningPool = 4;
constexpr int32_t kFuelFirePool = 5;
constexpr int32_t kWakePool = 6;          // loaded; no effect starts from it
constexpr int32_t kStrikePool = 7;        // bullet and shell strikes
constexpr int32_t kModelSlotPool = 8;     // empty model slots; no effect starts from it
constexpr int32_t kTracerPool = 9;        // tracer states (attached effects)
constexpr int32_t kFlarePool = 10;
constexpr int32_t kAttachedStatePool = 11;  // states hung on other models (attached effects)
constexpr int32_t kRubblePool = 12;
constexpr int32_t kWreckPool = 13;
constexpr int32_t kCraterPool = 14;
constexpr int32_t kFlamePool = 15;        // muzzle and exhaust flames

// EffectPool flags.
constexpr uint16_t kPoolHasModels = 0x0001;
constexpr uint16_t kPoolHasInstances = 0x0002;
constexpr uint16_t kPoolPrivateVertices = 0x0004;

// What an instance record is doing. None: the record is free.
enum class EffectKind : uint8_t {
  None,
  Splash,
  FireSmoke,
  GroundExplosion,
  MuzzleFlame,
  ExhaustFlame,
  MissileTrail,
  BurningTrail,
  FuelVapour,
  FuelFire,
  WaterColumn,
  DustColumn,
  Sparks,
  Nuclear,
  Flare,
  // Attached effects (attached_effects.h).
  Tracers,
  LightPoints,
  RunwayLights,
  LandingAid,
  ApproachLights,
  RotatingPart,
  BirdWings,
  Count
};

// The state of one effect. The draw-callback field of the model drawn with it points at
// `callback`, so the renderer calls callback.function(model, view) each time it draws the model.
struct EffectInstance {
  ModelDrawCallback callback;  // null function: free (attached pools)
  uint32_t startStep;          // gSimStep when the effect started
  int32_t parameters[8];       // sizes, counters, angles, vertex indices: per kind
  Model* owner;                // the model it follows or hangs on; null when none (or stopped)
  Model* linked;               // a second model: the nuclear blast's fireball
  EffectKind kind;
};

struct EffectPool {
  uint16_t count;
  uint16_t flags;
  const char* softwareDatabase;  // loaded in render mode 0; null: none
  const char* hardwareDatabase;  // loaded in render modes 1 and 2
  const char* prefix;            // entry i is the i-th model whose name begins with it
  int32_t next;                  // the entry handed out next (round robin)
  Model** models;                // count entries (kPoolHasModels)
  EffectInstance* instances;     // count entries (kPoolHasInstances)
};
extern EffectPool gEffectPools[kEffectPoolCount];

// 1 when every pool loaded, 0 as soon as one fails (a missing database or model, or no private
// vertices where the pool needs them). The nuclear objects load after the pools and may be
// missing: a nuclear explosion then shows only its ground explosion or splash.
int32_t LoadEffectPools();
// Detaches and clears every effect (also from the owners of attached states) and frees the
// records; the models go with their databases. Safe after a partial load.
void FreeEffectPools();

// The pool's next model (null when the pool has none) and the round robin moves on. With
// instance records the model's draw-callback field points at the record of its index, which
// starts as `kind` at the current step with cleared parameters; without, the field is cleared.
Model* AcquireEffect(int32_t pool, EffectKind kind);
// The instance drawn with a model, or null.
EffectInstance* EffectOfModel(const Model* model);
// The last live effect of the pool whose owner is `owner` (of `kind`, unless None): its owner
// is cleared and its model returned. Null and nothing changed when there is none.
Model* StopEffectOfOwner(int32_t pool, const Model* owner, EffectKind kind = EffectKind::None);
// Radius size + size / 4; every vertex = its loaded shape vertex x size / 8192 (the shapes are
// authored at a unit size of 8192). Needs the model's private vertices.
void ScaleEffectModel(Model* model, int32_t size);

// The starters.
// A water splash: a column of spray that grows and falls back (from the square root of size).
void StartSplash(const Vector3& point, int32_t size);
// A fire with a column of smoke 360 above the point, burning for 100 minutes.
void StartFireSmoke(const Vector3& point, int32_t size);
void StartGroundExplosion(const Vector3& point, int32_t size);
// A flame of five steps moving along `direction` (units per step) from the point.
void StartMuzzleFlame(const Vector3& point, const Vector3& direction);
// Mode 0 stops the owner's exhaust flame and smoke trail; 1 starts both; any other mode the
// smoke trail alone. The owner needs an orientation record. `value` is kept with the trail.
void StartMissileTrail(Model* owner, int32_t value, int32_t mode);
// The grey smoke trail of a burning object, on or off.
void SetModelBurning(Model* owner, int32_t value, int32_t on);
// Flames rising from the owner, half its radius below its centre, for 200 steps.
void StartFuelFire(Model* owner, int32_t size);
// Where a round or shell struck, by the surface kind found there: water (2) throws up a column
// of spray, other surfaces 1..15 one of dust; anything else (a hard object) a burst of sparks.
void StartImpactSplash(const Vector3& point, int32_t surfaceKind);
// A ground explosion of 60000 at the point, or a splash of 48000 on water (kind 2), then the
// next of the four nuclear objects rises there with its fireball.
void StartNuclearExplosion(int32_t surfaceKind, const Vector3& point);
// The vapour of dumped fuel: a white trail that leaves the owner for five steps and fades.
void StartFuelVapour(Model* owner);

// Runs every live effect one step (see the rules of use).
void AdvanceEffects();

// Feeds every value of the effects' simulation state, in a fixed order, to `feed` (the state
// hash): pool positions, each live record's kind, start, parameters and owner (its position and
// the index of its unit), each pool model's position and inactive flag, the craters' size, the
// nuclear objects. No address is fed. The values come in runs of many, in order.
using EffectStateFeed = void (*)(void* context, const int64_t* values, int32_t count);
void FeedEffectState(EffectStateFeed feed, void* context);
