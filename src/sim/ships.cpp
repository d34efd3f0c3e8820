/*
 * Assembles ships from tables of named part models and runs their wake, damage and sinking. The
 * create functions settle where a ship stands, then BuildShipParts finds the parts, shifts them
 * there together and hangs the wake on the hull. ShipHit adds up damage and, at three hits, starts
 * the sinking by setting flags and restarting phaseStart. ShipThink reads the same flags and
 * counts from phaseStart to fade the wake and lower the hull until it is gone. The tanker alone
 * goes through InitVehicleBehaviour; the others stay where they were built.
 */
#include "sim/ships.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "graphics/camera_rigs.h"
#include "graphics/flight_palette.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/scene_grid.h"
#include "graphics/terrain_query.h"
#include "sim/aircraft_state.h"
#include "sim/attached_effects.h"
#include "sim/cockpit_calls.h"
#include "sim/kinds.h"
#include "sim/unit_table.h"
#include "sim/vehicle_kinds.h"

// The order matters: the code takes entry 0 as hull, 1 as wake and 2 as tower. Flags add up:
// 0x0606 is refile, grid, hide on sinking and ungrid on sinking, so such deck equipment is a
// visible obstacle that vanishes when the ship goes down. A part with 0x0000 is only moved into
// place.
const ShipPart kCarrierParts[kShipParts] = {
    {"CARR", 0x0067},   {"CWAK", 0x0082},   {"CTOW", 0x004E},   {"CMET", 0x0212},
    {"CFORK", 0x0606},  {"CACLS", 0x0606},  {"CFORKy", 0x0606}, {"CFORKx", 0x0606},
    {"CSV410", 0x0606}, {"CSV411", 0x0606}, {"CILS", 0x0000},   {"CBAS", 0x0000},
    {"CMET2", 0x0202},  {"CLIT", 0x0802},
};
// Entries not written out are zero, so their names are null and the loops over kShipParts skip
// them.
const ShipPart kTankerParts[kShipParts] = {{"TNKR", 0x0066}, {"TWAK", 0x0082}};
const ShipPart kFrigateParts[kShipParts] = {{"FFGA", 0x0066}, {"FWAK", 0x0082}, {"FTOW", 0x004E}};
const ShipPart kDestroyerParts[kShipParts] = {{"DDGA", 0x0066}, {"DWAK", 0x0082}, {"DTOW", 0x004E}};

namespace {

constexpr int32_t kWakePart = 1;
constexpr int32_t kTowerPart = 2;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr int32_t kWakeBlend = 40;
constexpr int32_t kFoamBlend = 90;
constexpr int32_t kTankerLift = 360;

Model* Hull(const ShipState* s) { return s->parts[0]; }

// The wake's two colours: the sea's colour with some white in it, or (sinking, in the 3D card
// modes) white fading out.
void ColourWake(ShipState* s, int32_t fade) {
  Model* wake = s->parts[kWakePart];
  if (!wake) return;
  if (fade > 0 && gRenderMode != 0) {
    const uint32_t alpha = uint32_t(std::max(254 - fade, 0));
    const uint32_t c = (kWhite & 0x00FFFFFF) | alpha << 24;
    SetGroupColourWords(wake, c, 100);
    SetGroupColourWords(wake, c, 101);
    return;
  }
  const uint32_t water = GetWaterColour();
  SetGroupColourWords(wake, BlendColours(water, kWhite, std::max(kWakeBlend - fade / 4, 0)), 100);
  SetGroupColourWords(wake, BlendColours(water, kWhite, std::max(kFoamBlend - fade / 4, 0)), 101);
}

// A ship whose map object gives its position: none when there is no such object, or when a unit
// of the same name already stands for it (a mission's unit and the theatre's object of one ship).
bool MarkerPosition(UnitRecord* unit, const char* marker, Vector3* position) {
  char name[8];
  FormatUnitName(unit->kind, unit->number, name);
  if (FindUnitObjectByName(name)) return false;
  const Model* m = FindModelNumbered(marker, unit->number);
  if (!m) return false;
  *position = m->position;
  return true;
}

ShipState* BuildShip(UnitRecord* unit, Model** object, const char* database, const ShipPart* list,
                     const Vector3& position) {
  if (!LoadObjectDatabase(database)) return nullptr;
  auto* s = NewGroundState<ShipState>();
  if (!s) return nullptr;
  s->unit = unit;
  BuildShipParts(s, list, position);
  // The hull may be null if the database lacks it. The state is returned all the same, and
  // ShipThink then does nothing beyond the vehicle tick.
  Model* hull = Hull(s);
  s->model = hull;
  if (object) *object = hull;
  if (hull) AssignModelTextureCoords(hull);
  return s;
}

void* CreateEscort(UnitRecord* unit, Model** object, const char* marker, const char* database,
                   const ShipPart* list) {
  Vector3 position;
  if (!MarkerPosition(unit, marker, &position)) return nullptr;
  // The map object gives only the place on the map; its height is dropped so that the hull sits at
  // the water line.
  position.y = 0;
  return BuildShip(unit, object, database, list, position);
}

}  // namespace

int32_t ShipHitsOfBlast(int32_t blast) {
  if (blast >= 48000) return 3;
  if (blast >= 24000) return 2;
  if (blast >= 12000) return 1;
  return 0;
}

// The position is a displacement, not a destination: every part found is moved by the same amount
// and so keeps its place relative to the others. A part that is not found leaves a null entry,
// which later code must test for.
void BuildShipParts(ShipState* s, const ShipPart* list, const Vector3& position) {
  s->partList = list;
  s->phaseStart = int32_t(gSimStep);
  for (int32_t i = 0; i < kShipParts; ++i) {
    if (!list[i].name) continue;
    char name[kModelNameLength + 1];
    // In render modes other than 0 the wake is a different model, with x added to its name: CWAK
    // becomes CWAKx.
    std::snprintf(name, sizeof name, "%s%s", list[i].name, i == kWakePart && gRenderMode != 0 ? "x" : "");
    Model* part = FindModel(name);
    s->parts[i] = part;
    if (!part) continue;
    const uint16_t f = list[i].flags;
    if (f & kPartViewable) AddViewableObject(part);
    if (f & kPartRotating) {
      SetRotatingPart(part, 1, 1);
      // Must be read before the move below, while the position is still relative to the ship's
      // origin. Taken afterwards it would be a world position and throw the tower far off during
      // sinking.
      s->towerOffset = part->position;
    }
    if (f & kPartLandingAid) {
      SetLandingAid(part, 1);
      part->flags |= kModelSeenFromFar;
    }
    MoveModel(part, position);
    if (f & kPartRefile) RefileModelInScene(part);
    if (f & kPartGrid) {
      RefileInCollisionGrid(part, (f & kPartGlobalGrid) ? 1 : 0);
    } else if (part->flags & kModelInCollisionList) {
      // The loader filed it where the database holds it; a part outside the grid is no obstacle.
      RemoveModelFromCollisionGrid(part);
    }
  }
  Model* hull = Hull(s);
  if (!hull) return;
  // The hull turns (and rolls as it sinks) through its orientation, level at first.
  if (!hull->orientation) {
    const Angles3 level{0, 0, 0};
    SetModelOrientation(hull, &level);
  }
  // Done after the loop because the offsets need hull and wake both in place. The wake also starts
  // with the hull's angles.
  if (Model* wake = s->parts[kWakePart]) {
    AttachModel(wake, hull, wake->position.x - hull->position.x, wake->position.y - hull->position.y,
                wake->position.z - hull->position.z);
    if (hull->orientation) SetModelOrientation(wake, &hull->orientation->angles);
  }
  ClipModelAtPlane(nullptr, hull);
}

void* CreateCarrier(UnitRecord* unit, Model** object) {
  Vector3 position = unit->waypoints[0];
  // A first waypoint at x and z zero counts as not given, and the map object is used instead. The
  // check for an existing unit of the same name applies on that path only.
  if (position.x == 0 && position.z == 0 && !MarkerPosition(unit, "CARR00", &position)) return nullptr;
  position.y = -40;
  return BuildShip(unit, object, "CARR", kCarrierParts, position);
}

void* CreateFrigate(UnitRecord* unit, Model** object) {
  return CreateEscort(unit, object, "FFGA00", "FFGA", kFrigateParts);
}

void* CreateDestroyer(UnitRecord* unit, Model** object) {
  return CreateEscort(unit, object, "DDGA00", "DDGA", kDestroyerParts);
}

void* CreateTankerShip(UnitRecord* unit, Model** object) {
  Model* hull = LoadKindModel("TNKR", "TNKR");
  if (!hull) return nullptr;
  auto* s = NewGroundState<ShipState>();
  if (!s) return nullptr;
  // Kept before InitVehicleBehaviour moves the hull, because the displacement of the other parts
  // is measured from here.
  const Vector3 atLoad = hull->position;
  // The tanker floats higher than the others: the lift is kept by every step's move. It sails on
  // the water: without the water-unit flag the water rule would stop it at sea every step.
  s->heightOffset = kTankerLift;
  s->flags |= kVehicleWaterUnit;
  if (!InitVehicleBehaviour(s, unit, hull, 36, 303, 1)) {
    FreeBlock(s);
    return nullptr;
  }
  // The start put the hull where it sails from; the parts follow it there once.
  const Vector3 start = hull->position;
  // The hull is also entry 0 of the part list, so it must go back before the common move or it
  // would be shifted twice. Loaded at x 100 and started at 1000, it returns to 100 and moves by
  // 900 with the rest.
  SetModelPosition(hull, atLoad);
  const Angles3 angles = s->angles;
  BuildShipParts(s, kTankerParts, Vector3{start.x - atLoad.x, start.y - atLoad.y, start.z - atLoad.z});
  // The starting angles are put back from the copy, since BuildShipParts gives a hull without
  // orientation a level one.
  SetModelOrientation(hull, &angles);
  s->model = Hull(s);
  if (object) *object = s->model;
  return s;
}

void ShipThink(UnitRecord* unit) {
  auto* s = static_cast<ShipState*>(unit->state);
  if (!s) return;
  VehicleTick(s, unit);
  Model* hull = Hull(s);
  if (!hull) return;
  const int32_t t = int32_t(gSimStep) - s->phaseStart;
  Model* wake = s->parts[kWakePart];
  if (!(s->shipFlags & kShipSinking)) {
    // Once in 32 steps is enough to follow changes in the sea's colour and the ship's heading. The
    // wake takes the heading alone and stays flat.
    if (wake && t % 32 == 0) {
      ColourWake(s, 0);
      const Angles3 turn{0, 0, hull->orientation ? hull->orientation->angles.heading : uint16_t(0)};
      SetModelOrientation(wake, &turn);
    }
    return;
  }
  // ShipHit only sets the wanted speed to 0, so a moving ship first runs out its way and is marked
  // destroyed when it has stopped.
  if (s->speed == 0) s->flags |= kVehicleDestroyed;
  // On the step where sinking starts t can be 0, which ColourWake would take as an intact ship, so
  // at least 1 is passed.
  ColourWake(s, std::max(t, 1));
  // Called for its side effect: the result wanted is the raw height it leaves in
  // gHeightQueryRawHeight, which is read at once.
  GetTerrainHeightUnderPoint(hull->position);
  const int32_t seabed = gHeightQueryRawHeight;
  // Sinking ends when the hull is under the sea bed or deeper than its own radius. Only the
  // sinking flag is cleared; the destroyed flag stays, so ShipHit ignores further blasts.
  if (hull->position.y < seabed || hull->position.y < -hull->radius) {
    s->shipFlags = uint16_t(s->shipFlags & ~kShipSinking);
    if (wake) wake->flags |= kModelInactive;
    return;
  }
  AddToModelOrientation(hull, Angles3{2, 1, 0});
  // The descent speeds up with time: nothing for the first 32 steps, 10 a step at t = 320, and 50
  // a step from t = 1600 on.
  MoveModel(hull, Vector3{0, -std::min(t / 32, 50), 0});
  ClipModelAtPlane(nullptr, hull);
  RefileModelInScene(hull);
  // The tower is not attached to the hull, so it is set by hand each step: the stored offset is
  // turned by the hull's new angles and added to its new position. It therefore has to follow the
  // hull's own move.
  if (Model* tower = s->parts[kTowerPart]) {
    SetModelOrientation(tower, &hull->orientation->angles);
    Vector3 offset;
    InverseRotateVectorScaled(&offset, s->towerOffset, hull->orientation->angles);
    SetModelPosition(tower, Vector3{hull->position.x + offset.x, hull->position.y + offset.y,
                                    hull->position.z + offset.z});
    ClipModelAtPlane(nullptr, tower);
    RefileModelInScene(tower);
  }
}

// Returns 1 only for the blast that sinks the ship. One of 48000 does it alone, two of 24000 add
// up to 4, and 12000 takes three; anything weaker leaves no trace.
int32_t ShipHit(UnitRecord* unit, int32_t, int32_t blast) {
  auto* s = static_cast<ShipState*>(unit->state);
  if (!s || (s->shipFlags & kShipDestroyed)) return 0;
  const int32_t hits = ShipHitsOfBlast(blast);
  if (hits == 0) return 0;
  // Scripts waiting for damage see the hit.
  s->flags |= kVehicleDamaged;
  s->hits = int16_t(s->hits + hits);
  if (s->hits < 3) return 0;
  unit->flags &= uint16_t(~(kUnitEnginesRunning | kUnitSeenBeyondRange | kUnitRadarEmitting |
                            kUnitGroundMoving));
  if (s->scoreValue != 0 && !(s->flags & kVehicleScored)) {
    ScoreMissionPoints(s->scoreValue);
    s->flags |= kVehicleScored;
  }
  s->shipFlags |= kShipSinking | kShipDestroyed;
  // Restarts the count that ShipThink uses for fading and descent; without it an old ship would
  // plunge at full rate at once.
  s->phaseStart = int32_t(gSimStep);
  s->targetSpeed = 0;
  for (int32_t i = 0; i < kShipParts; ++i) {
    Model* part = s->parts[i];
    if (!part || !s->partList[i].name) continue;
    const uint16_t f = s->partList[i].flags;
    // The turning part stops on the model it was set turning on.
    if (f & kPartRotating) SetRotatingPart(part, 0, 0);
    if (f & kPartHideOnSinking) part->flags |= kModelInactive;
    if ((f & kPartUngridOnSinking) && (part->flags & kModelInCollisionList)) {
      RemoveModelFromCollisionGrid(part);
    }
  }
  // Unhung so that the wake stays on the surface and fades there instead of rolling and going down
  // with the hull.
  DetachModel(s->parts[kWakePart]);
  return 1;
}
