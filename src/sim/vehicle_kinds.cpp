// The vehicle kinds that use the ground-unit behaviour directly: the land vehicles, the slow
// hulls and the gun vehicles (anti-aircraft guns on foot, on tracks and on the water). Each loads
// its own copy of the kind's database ("DIAB" holds the model "DIAB", its wreck parts "DIABa",
// "DIABb", "DIABc", and a gun vehicle's gun "ZS23a").
#include <cmath>
#include <cstdio>
#include <cstring>

#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/scene_grid.h"
#include "graphics/terrain_query.h"
#include "sim/aircraft_state.h"
#include "sim/cockpit_calls.h"
#include "sim/flight_context.h"
#include "sim/ground_units.h"
#include "sim/kinds.h"
#include "sim/vehicle_kinds.h"

namespace {

// World units. This is wider than any firing range up to skill 5, (5 + 4) * 60000 = 540000, so a
// target is picked up and followed before it can be fired on.
constexpr int32_t kGunSearchRange = 1440000;
// World units a round covers per simulation step; distance divided by it gives the lead in whole
// steps.
constexpr int32_t kGunRoundSpeed = 20488;
// The most the aim heading may change in one think, either way.
constexpr int32_t kGunTraverse = 910;
// Lower pitch limit, and also the pitch a new gun vehicle starts with.
constexpr int32_t kGunElevationLow = 546;
constexpr int32_t kGunElevationHigh = 16380;
// Where the rounds leave the gun vehicle, above its origin.
constexpr Vector3 kGunMuzzle = {0, 600, 0};

// Wide enough for a skill plus any offset a replay file holds.
int32_t Clamp(int64_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : int32_t(v); }

bool IsEnemy(const UnitRecord* unit) { return (unit->flags & kUnitEnemy) != 0; }

bool IsPlayerModel(const Model* model) {
  return model && gPlayerAircraft && gPlayerAircraft->mainModel == model;
}

// Undoes a half-built create. The model is only retired, not freed, while the state block is
// released; callers run this before they write `object`, so the caller's pointer is never set to a
// retired model.
void Fail(VehicleBehaviour* s, Model* model) {
  DiscardKindModel(model);
  FreeBlock(s);
}

// The wreck parts "KINDa", "KINDb", "KINDc" of the newest copy of the kind's database, with their
// offsets from the hull as loaded.
void FindWreckParts(VehicleBehaviour* s, const char* name, const Vector3& hullAtLoad) {
  // Only CreateVehicle looks for these parts, because in a gun vehicle the suffix "a" names the
  // gun. A missing part leaves a null entry and the loop goes on.
  for (int32_t i = 0; i < kVehicleWreckParts; ++i) {
    char part[kModelNameLength + 1];
    std::snprintf(part, sizeof part, "%s%c", name, 'a' + i);
    Model* m = FindModel(part);
    s->wreckParts[i] = m;
    if (!m) continue;
    m->flags |= kModelSeenFromFar;
    m->radius *= 2;
    // A hull loaded at x 1000 with a part at x 1200 gives an offset of 200. The hull position must
    // therefore be the one read before the behaviour was set up.
    s->wreckOffset[i] = Vector3{m->position.x - hullAtLoad.x, m->position.y - hullAtLoad.y,
                                m->position.z - hullAtLoad.z};
  }
}

// The create handler of a vehicle kind of the table.
void* CreateVehicleOfKind(const char* code, UnitRecord* unit, Model** object) {
  // Picks the row, builds the plain or the gun state block, then applies the row's options. The
  // result goes out as a VehicleBehaviour pointer and GunVehicleThink casts the unit's state back
  // to GunVehicleState, so the shared base has to stay at the start of that struct.
  const VehicleKind* kind = FindVehicleKind(code);
  if (!kind) return nullptr;
  VehicleBehaviour* s = kind->gun ? nullptr : CreateVehicle(kind->code, kind->code, kind->turnRate,
                                                            kind->maxSpeed, kind->acceleration,
                                                            unit, object);
  if (kind->gun) {
    s = CreateGunVehicle(unit, object, kind->code, kind->turnRate, kind->maxSpeed, kind->acceleration);
  }
  if (!s) {
    // Only the first command byte is zeroed; the rest of the program stays. The surface flag is
    // set on failure as well as on success.
    if (kind->clearsListOnFailure) unit->commands[0] = 0;
    if (kind->surface) unit->flags |= kUnitSurface;
    return nullptr;
  }
  // The row's flags are merged only now, so InitVehicleBehaviour has run without them in
  // `s->flags`.
  s->flags |= kind->extraFlags;
  if (kind->surface) unit->flags |= kUnitSurface;
  Model* m = s->model;
  if (kind->hidesGroups) {
    for (int32_t g = 111; g <= 113; ++g) HidePolygonGroup(m, g);
  }
  if (kind->viewable) AddViewableObject(m);
  return s;
}

}  // namespace

// The gun column decides which state block is allocated, so a row with it set must be paired with
// GunVehicleThink. Each code has to match the literal in its create function below, or the lookup
// returns null and the unit isn't created.
const VehicleKind kVehicleKinds[kVehicleKindCount] = {
    // code, turn, speed, acceleration, extra flags, surface, gun, viewable, groups, clears
    {"DIAB", 409, 1417, 4, kVehicleFragile, true, false, false, false, true},
    {"TRAN", 409, 506, 4, kVehicleFragile, true, false, false, false, true},
    {"HUMV", 409, 405, 4, kVehicleFragile, true, false, false, false, true},
    {"JEEP", 409, 405, 4, kVehicleFragile, true, false, false, false, true},
    {"MTLB", 409, 455, 4, kVehicleFragile, true, false, false, false, true},
    {"BT60", 409, 455, 4, kVehicleFragile, true, false, false, false, true},
    {"T72A", 409, 455, 4, kVehicleFragile | kVehicleShellGun, true, false, false, true, true},
    {"M1A1", 409, 455, 4, kVehicleFragile | kVehicleShellGun, true, false, false, true, true},
    // The slow hulls sail: without the water-unit flag the water rule would stop them at sea
    // every step.
    {"HOSP", 18, 303, 1, kVehicleWaterUnit, false, false, false, false, false},
    {"ASLT", 18, 303, 1, kVehicleWaterUnit, false, false, true, false, false},
    {"BSHP", 18, 354, 1, kVehicleWaterUnit, false, false, true, false, false},
    {"AAAS", 45, 0, 0, kVehicleFragile | kVehicleFixedGun, false, true, false, false, true},
    {"ZS23", 45, 202, 4, kVehicleFragile, true, true, false, false, true},
    {"BOAT", 109, 455, 1, kVehicleFragile | kVehicleWaterUnit, true, true, false, false, true},
    {"HOVR", 109, 556, 1, kVehicleFragile | kVehicleWaterUnit, true, true, false, false, true},
};

// Accepts null. The inactive flag is what GunVehicleThink tests to ignore a target, and the model
// leaves the collision grid only if it is listed there.
void DiscardKindModel(Model* model) {
  if (!model) return;
  model->flags |= kModelInactive;
  if (model->flags & kModelInCollisionList) RemoveModelFromCollisionGrid(model);
}

// Compares four characters only, so a longer string such as "ZS23a" would also find the ZS23 row.
const VehicleKind* FindVehicleKind(const char* code) {
  for (const VehicleKind& kind : kVehicleKinds) {
    if (std::strncmp(kind.code, code, 4) == 0) return &kind;
  }
  return nullptr;
}

// The lookup runs only after a successful load; otherwise the name could match a copy that belongs
// to another unit.
Model* LoadKindModel(const char* database, const char* name) {
  if (!LoadObjectDatabase(database)) return nullptr;
  return FindModel(name);
}

VehicleBehaviour* CreateVehicle(const char* database, const char* name, int32_t turnRate,
                                int32_t maxSpeed, int32_t acceleration, UnitRecord* unit,
                                Model** object) {
  Model* m = LoadKindModel(database, name);
  if (!m) return nullptr;
  auto* s = NewGroundState<VehicleBehaviour>();
  if (!s) {
    DiscardKindModel(m);
    return nullptr;
  }
  // Must be read before InitVehicleBehaviour, since the wreck offsets are measured from the loaded
  // position.
  const Vector3 atLoad = m->position;
  if (!InitVehicleBehaviour(s, unit, m, turnRate, maxSpeed, acceleration)) {
    Fail(s, m);
    return nullptr;
  }
  if (object) *object = m;
  RefileModelInScene(m);
  RefileInCollisionGrid(m, 1);
  FindWreckParts(s, name, atLoad);
  return s;
}

// Builds a vehicle with a weapon rack and a separate gun model. Its steps depend on order: the
// behaviour is initialised before the rack, which takes its velocity and aim, and before the aim
// copies the hull heading.
VehicleBehaviour* CreateGunVehicle(UnitRecord* unit, Model** object, const char* name,
                                   int32_t turnRate, int32_t maxSpeed, int32_t acceleration) {
  Model* m = LoadKindModel(name, name);
  if (!m) return nullptr;
  if (gSimRecord && gSimRecord->missionType == 1) {
    // Every gun vehicle of a network flight gets a name of its own (the kill reports name it):
    // the kind and the unit's number, shaped like no map object so no second unit comes of it.
    char own[kModelNameLength + 1];
    // Unit 7 of kind ZS23 becomes "ZS23-07". The field is zeroed first because the copy brings no
    // terminator. The gun lookup further down uses `name`, so the renaming doesn't affect it.
    std::snprintf(own, sizeof own, "%.4s-%02d", name, int(unit->number % 100));
    std::memset(m->name, 0, sizeof m->name);
    std::memcpy(m->name, own, std::strlen(own));
  }
  auto* s = NewGroundState<GunVehicleState>();
  if (!s) {
    DiscardKindModel(m);
    return nullptr;
  }
  s->unitNumber = unit->number;
  const Vector3 atLoad = m->position;
  if (!InitVehicleBehaviour(s, unit, m, turnRate, maxSpeed, acceleration) ||
      !BuildWeaponRack(&s->rack, "AAAAUAAAAA", m, kGunMuzzle, s->velocity, s->aim)) {
    Fail(s, m);
    return nullptr;
  }
  // A unit that isn't flagged friendly gets side 1, even when it isn't flagged enemy either.
  s->rack.side = int16_t(unit->flags & kUnitFriendly ? 2 : 1);
  // Skill 4 with an offset of 3 ends at 5; a large negative offset ends at 0, which makes
  // GunVehicleThink neither search nor fire. Friendly units keep their skill unchanged.
  if (IsEnemy(unit) && gSimRecord) {
    s->skill = int16_t(Clamp(int64_t(s->skill) + gSimRecord->gunVehicleSkillOffset, 0, 5));
  }
  s->aim.heading = s->angles.heading;
  s->aim.pitch = uint16_t(kGunElevationLow);
  RefileModelInScene(m);
  RefileInCollisionGrid(m, 1);
  SelectStoreType(&s->rack, kStoreGun);
  if (object) *object = m;
  char gunName[kModelNameLength + 1];
  std::snprintf(gunName, sizeof gunName, "%sa", name);
  // A kind without this model is still created.
  if (Model* gun = FindModel(gunName)) {
    s->gunModel = gun;
    s->gunOffset = Vector3{gun->position.x - atLoad.x, gun->position.y - atLoad.y,
                           gun->position.z - atLoad.z};
    // The gun is part of the hull: it rides on it and turns with the aim, and it is no obstacle
    // of its own.
    if (gun->flags & kModelInCollisionList) RemoveModelFromCollisionGrid(gun);
    PlaceGunOnHull(s);
  }
  return s;
}

// The mounting point turns with the hull heading while the gun itself points along the aim
// heading, so a turning hull carries the gun round without swinging its direction. Aim pitch isn't
// shown on the model. Each think that gets past the destroyed test ends here, because the hull may
// have moved.
void PlaceGunOnHull(GunVehicleState* s) {
  Model* gun = s->gunModel;
  Model* hull = s->model;
  if (!gun || !hull) return;
  const Angles3 turn{0, 0, s->aim.heading};
  SetModelOrientation(gun, &turn);
  Vector3 offset;
  RotateAboutVertical(&offset, s->gunOffset, s->angles.heading);
  SetModelPosition(gun, Vector3{hull->position.x + offset.x, hull->position.y + offset.y,
                                hull->position.z + offset.z});
  RefileModelInScene(gun);
}

void GunVehicleThink(UnitRecord* unit) {
  auto* s = static_cast<GunVehicleState*>(unit->state);
  if (!s) return;
  VehicleTick(s, unit);
  // VehicleTick may have replaced the think handler or destroyed the vehicle. The handler is
  // tested first, so the state block isn't read once another handler has taken over.
  if (unit->think != GunVehicleThink || (s->flags & kVehicleDestroyed)) return;
  Model* m = s->model;
  // Firing is dropped every 16 steps and set again below while a target is engaged. If the last
  // aimed step is 21, the flag lasts until step 36.
  if ((gSimStep & 15) == 4) s->rack.rackFlags &= uint8_t(~kRackGunFiring);
  if (s->skill == 0) {
    PlaceGunOnHull(s);
    return;
  }
  // Each unit searches once in 32 steps, spread by number: unit 7 at steps 7, 39, 71 and so on. An
  // empty search clears the target. A new target starts with its present position as the last one,
  // so its first lead is zero.
  if ((uint32_t(s->unitNumber) & 31) == (gSimStep & 31)) {
    Model* found = FindNearestEnemy(unit, m->position, kGunSearchRange, false);
    if (found != s->target && found) s->lastTargetPosition = found->position;
    s->target = found;
  }
  Model* t = s->target;
  if (!t || (t->flags & kModelInactive)) {
    PlaceGunOnHull(s);
    return;
  }
  // The shift keeps the squares small, and shifting back makes the distance a multiple of 256:
  // 300000 along one axis gives 1171, then 299776.
  const int64_t dx = (t->position.x - m->position.x) >> 8;
  const int64_t dy = (t->position.y - m->position.y) >> 8;
  const int64_t dz = (t->position.z - m->position.z) >> 8;
  const int32_t d = int32_t(std::sqrt(double(dx * dx + dy * dy + dz * dz))) << 8;
  // A fixed gun doesn't aim while its vehicle moves; it waits for speed 0.
  if ((s->flags & kVehicleFixedGun) && s->speed != 0) {
    s->stopTimer = 200;
    PlaceGunOnHull(s);
    return;
  }
  // StepSimulation clears this flag every step, so it is set anew in each think. It comes before
  // the range test and thus also marks a player who is still too far away to be fired on.
  if (IsPlayerModel(t)) unit->flags |= kUnitTracksPlayer;
  // Skill 1 fires within 300000 units, skill 5 within 540000.
  if (d >= (s->skill + 4) * 60000) {
    PlaceGunOnHull(s);
    return;
  }
  // Lead: where the target will be when the rounds arrive.
  const int32_t lead = d / kGunRoundSpeed;
  // At distance 110080 the lead is 5 steps; a target that moved 300 in x since the stored position
  // is aimed at 1500 ahead.
  const Vector3 aimPoint{t->position.x + lead * (t->position.x - s->lastTargetPosition.x),
                         t->position.y + lead * (t->position.y - s->lastTargetPosition.y),
                         t->position.z + lead * (t->position.z - s->lastTargetPosition.z)};
  const int32_t ax = aimPoint.x - m->position.x, ay = aimPoint.y - m->position.y,
                az = aimPoint.z - m->position.z;
  const int32_t bearing = FixedAtan2(ax >> 8, az >> 8);
  // A fixed gun turns the whole hull and the aim follows; otherwise the aim turns independently of
  // the hull. A difference of 2500 takes three thinks: 910, 910 and 680.
  if (s->flags & kVehicleFixedGun) {
    s->angles.heading = AngleAdd(s->angles.heading,
                                 Clamp(AngleDelta(bearing, s->angles.heading), -kGunTraverse, kGunTraverse));
    s->aim.heading = s->angles.heading;
    SetModelOrientation(m, &s->angles);
  } else {
    s->aim.heading = AngleAdd(s->aim.heading,
                              Clamp(AngleDelta(bearing, s->aim.heading), -kGunTraverse, kGunTraverse));
  }
  const int64_t horizontal = int64_t(std::sqrt(double(int64_t(ax >> 8) * (ax >> 8) + int64_t(az >> 8) * (az >> 8))));
  // Pitch has no turning limit and jumps straight to its value; a target below the gun gives the
  // lower limit.
  s->aim.pitch = uint16_t(Clamp(FixedAtan2(ay >> 8, int32_t(horizontal)), kGunElevationLow, kGunElevationHigh));
  // Stored only after the lead has used the old position; earlier, the difference would be zero.
  s->lastTargetPosition = t->position;
  // Set as soon as the target is in range, even if the heading is still turning towards it.
  s->rack.rackFlags |= kRackGunFiring;
  PlaceGunOnHull(s);
}

// The site must be placed from its map object first; if that fails, no database is loaded and the
// row's failure options don't apply.
void* CreateAaaSite(UnitRecord* unit, Model** object) {
  if (!PlaceSiteFromMapObject(unit, "AAAS00")) return nullptr;
  return CreateVehicleOfKind("AAAS", unit, object);
}

// A create handler receives no kind code, so each kind needs a function of its own that supplies
// it.
void* CreateDiabVehicle(UnitRecord* unit, Model** object) { return CreateVehicleOfKind("DIAB", unit, object); }
void* CreateTranVehicle(UnitRecord* unit, Model** object) { return CreateVehicleOfKind("TRAN", unit, object); }
void* CreateHumvVehicle(UnitRecord* unit, Model** object) { return CreateVehicleOfKind("HUMV", unit, object); }
void* CreateJeepVehicle(UnitRecord* unit, Model** object) { return CreateVehicleOfKind("JEEP", unit, object); }
void* CreateMtlbVehicle(UnitRecord* unit, Model** object) { return CreateVehicleOfKind("MTLB", unit, object); }
void* CreateBt60Vehicle(UnitRecord* unit, Model** object) { return CreateVehicleOfKind("BT60", unit, object); }
void* CreateT72aVehicle(UnitRecord* unit, Model** object) { return CreateVehicleOfKind("T72A", unit, object); }
void* CreateM1a1Vehicle(UnitRecord* unit, Model** object) { return CreateVehicleOfKind("M1A1", unit, object); }
void* CreateHospVehicle(UnitRecord* unit, Model** object) { return CreateVehicleOfKind("HOSP", unit, object); }
void* CreateAsltVehicle(UnitRecord* unit, Model** object) { return CreateVehicleOfKind("ASLT", unit, object); }
void* CreateBshpVehicle(UnitRecord* unit, Model** object) { return CreateVehicleOfKind("BSHP", unit, object); }
// These three rows have the gun column set, so their state is a GunVehicleState.
void* CreateZsu23(UnitRecord* unit, Model** object) { return CreateVehicleOfKind("ZS23", unit, object); }
void* CreateBoat(UnitRecord* unit, Model** object) { return CreateVehicleOfKind("BOAT", unit, object); }
void* CreateHovercraft(UnitRecord* unit, Model** object) { return CreateVehicleOfKind("HOVR", unit, object); }
