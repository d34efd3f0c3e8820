/*
 * Flies computer-controlled rotorcraft by a small control loop and a command list.
 * CreateRotorcraft builds the record and runs the start opcodes; from then on RotorcraftThink
 * steers, sets speed and height, moves and places the models, and ends with one list instruction.
 * Instructions mostly write a destination, a wanted speed or flags, which the next step's control
 * laws follow; the landing also shifts the position itself. RotorcraftHit starts a fall that the
 * think carries to the ground, and RotorcraftDestroyed ends the flying by removing the think. A
 * claimed landing spot is held until take-off or destruction and must be released there.
 */
#include "sim/rotorcraft.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/scene_grid.h"
#include "graphics/terrain_query.h"
#include "sim/aircraft_state.h"
#include "sim/attached_effects.h"
#include "sim/effects.h"
#include "sim/flight_context.h"
#include "sim/ground_units.h"
#include "sim/kinds.h"
#include "sim/nav_aids.h"
#include "sim/unit_commands.h"
#include "sim/unit_table.h"
#include "sim/vehicle_kinds.h"

namespace {

constexpr int32_t kStandingHeight = -1;
constexpr int32_t kMeasureFrom = 6336000;
constexpr int32_t kAvoidSteps = 80;
constexpr int32_t kTakeOffHeight = 30000;
constexpr int32_t kAirborneStartSpeed = 405;
constexpr int32_t kCrashBlast = 7200;
constexpr int32_t kDestroyedBlast = 9600;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// The nearer level of the hull that carries the second set of rotors.
Model* NearerLevel(Model* hull) { return hull->firstSubModel ? hull->firstSubModel : hull; }

// A rotorcraft is recognised by its think handler. RotorcraftDestroyed clears that handler, so a
// wreck no longer counts as one and GetRotorcraftState returns null for it.
bool IsRotorcraftModel(const Model* m) {
  return m && m->unit && m->unit->think == RotorcraftThink;
}

// Carries the record through the start runner's untyped pointer. It lives on CreateRotorcraft's
// stack, so it must not be kept after the run.
struct StartContext {
  RotorcraftState* state;
};

// Shared opcodes are tried first. An opcode neither part knows returns kEnd, while known ones
// without effect here return kApplied.
StartResult RotorcraftStart(void* context, UnitRecord* unit, const StartInstruction& start) {
  RotorcraftState* s = static_cast<StartContext*>(context)->state;
  if (ApplySharedStart(unit, start, &s->scoreValue)) return StartResult::kApplied;
  switch (start.fixedOpcode) {
    case 0x0c:
      if (s->hull->root) s->hull->root->group = uint8_t(start.n);
      return StartResult::kApplied;
    case 0x0d:  // the side bits are set by the start runner
    case 0x0e:
    case 0x0f:  // rotorcraft have no skill
      return StartResult::kApplied;
    case 0x11: {
      const int32_t w = DrawStartValue(start);
      // A waypoint number out of range counts as applied but leaves the position as it was.
      if (w < 0 || w >= kUnitWaypoints) return StartResult::kApplied;
      s->position.x = unit->waypoints[w].x;
      s->position.z = unit->waypoints[w].z;
      return StartResult::kApplied;
    }
    case 0x13:
      // A value of 2 asks for 240000 above the ground. The height and the search for clear air use
      // the position and heading set so far, so opcodes that change those belong before this one.
      StartRotorcraftAirborne(s, DrawStartValue(start) * 120000);
      unit->flags |= kUnitAirborne;
      return StartResult::kApplied;
    case 0x15:
      s->angles.heading = CommandHeading(DrawStartValue(start));
      return StartResult::kApplied;
    default:
      return StartResult::kEnd;
  }
}

// The hull takes all three angles, the shadow only the heading, so it stays flat on the ground.
void ApplyOrientation(RotorcraftState* s) {
  SetModelOrientation(s->hull, &s->angles);
  RotateModelVerticesYaw(s->shadow, s->angles.heading);
}

// Shadow on the ground under the hull, hull at the position.
void Place(RotorcraftState* s) {
  // The shadow is positioned even when it is not shown, because its y is the ground height that
  // heightAboveGround and the think rely on. It must therefore be placed before the subtraction
  // below.
  SetModelPositionOnGround(s->shadow, s->hull, s->position);
  SetModelPosition(s->hull, s->position);
  RefileModelInScene(s->hull);
  if (!(s->shadow->flags & kModelInactive)) RefileModelInScene(s->shadow);
  s->heightAboveGround = s->position.y - s->shadow->position.y;
}

void Rotors(RotorcraftState* s) {
  Model* hull = s->hull;
  // The two pairs take turns with an empty step between: step 1 shows 100 and 102, step 2 hides
  // them, step 3 shows 101 and 103, step 4 hides them.
  switch (gSimStep % 4) {
    case 0:
      HidePolygonGroup(hull, 101);
      HidePolygonGroup(hull, 103);
      break;
    case 1:
      ShowPolygonGroup(hull, 100);
      ShowPolygonGroup(hull, 102);
      break;
    case 2:
      HidePolygonGroup(hull, 100);
      HidePolygonGroup(hull, 102);
      break;
    default:
      ShowPolygonGroup(hull, 101);
      ShowPolygonGroup(hull, 103);
      break;
  }
}

// Tests one point a step instead of the whole space ahead. Four steps cover the corners of a
// square at one distance, then the distance grows by 3600, up to 111600, and the sweep starts
// again after 128 steps. Step 9 tests x -7200, y -7200, z 7200 in the hull's own axes.
void Probe(RotorcraftState* s) {
  static constexpr int32_t kSigns[4][2] = {{1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
  const int32_t k = int32_t(gSimStep % 4);
  const Vector3 local{kSigns[k][0] * 7200, kSigns[k][1] * 7200, int32_t((gSimStep / 4) % 32) * 3600};
  Vector3 offset;
  InverseRotateVectorScaled(&offset, local, s->angles);
  const Vector3 p{s->position.x + offset.x, s->position.y + offset.y, s->position.z + offset.z};
  // Each hit starts the full count again, so the craft keeps braking until 80 steps have passed
  // without one.
  if (DoesPointHitObjectsOrTerrain(p, s->hull)) s->avoidTimer = kAvoidSteps;
}

// An instruction whose condition is not met leaves commandPosition alone and is run again on the
// next step; this is how the list waits.
void RunRotorcraftInstruction(UnitRecord* unit, RotorcraftState* s) {
  UnitInstruction in;
  if (!DecodeUnitInstruction(*unit, &in)) return;
  const ListWaits waits{&s->waitUntil, &s->nearCursor, &s->watchObject, &s->watchArea};
  if (RunSharedListInstruction(unit, s->hull, in, waits) != ListStep::kNotShared) return;
  const uint8_t* op = in.operands;
  bool next = false;
  switch (in.opcode) {
    case 26:
      // The climb is left to the think. The spot stays claimed until the craft is more than 2400
      // above the ground, so no one else can be given it during the lift-off.
      s->destination.y = kTakeOffHeight;
      if (s->heightAboveGround > 2400) {
        unit->flags |= kUnitAirborne;
        ReleaseLandingSpot(s->landingSpot);
        s->landingSpot = 0;
        next = true;
      }
      break;
    case 28: case 29: {
      const Vector3& wp = unit->waypoints[DrawUnitOperand(in)];
      // Only x and z change; the target height stays as the last height command left it.
      s->destination.x = wp.x;
      s->destination.z = wp.z;
      s->flags |= kRotorcraftSteering;
      next = true;
      break;
    }
    case 32:
      // An operand of 3 gives 390000 above the ground, and 0 still keeps 30000.
      s->destination.y = op[0] * 120000 + 30000;
      next = true;
      break;
    case 33:
      s->destination.y = DrawHeldAltitude(op[0], op[1]) + 30000;
      next = true;
      break;
    case 34:
      s->wantedSpeed = op[0] * 1924 / 100;
      next = true;
      break;
    case 36:
      next = RotorcraftLand(unit, s);
      break;
    // These are stepped over without effect. Left to the default case, they would hold the list at
    // this point.
    case 39: case 40: case 41: case 62: case 64: case 65: case 66: case 67: case 70:
    case 43:
      next = true;
      break;
    case 44:
      next = s->speed < 10;
      break;
    case 45:
      next = s->distanceToGo < op[0] * 120000 + 24000;
      break;
    case 46:
      // Rounds to the nearest 120000 and uses the absolute height, not the height above ground: y
      // 300000 gives 3, y 299999 gives 2.
      next = (s->position.y + 60000) / 120000 == op[0];
      break;
    case 53:
      next = (s->flags & kRotorcraftDestroyed) != 0;
      break;
    case 54:
      next = (s->flags & kRotorcraftFalling) != 0;
      break;
    case 59:
      // The restart forgets its steering and waits; a hit rotorcraft keeps falling and is never
      // scored twice.
      s->flags = uint16_t(s->flags & ~kRotorcraftSteering);
      s->waitUntil = 0;
      // The operand is an absolute list position, so the return skips the length added below.
      unit->commandPosition = op[0];
      return;
    case 60: case 61:
      // Shares the scored flag with RotorcraftHit, so points from the list and points for a hit
      // exclude each other.
      AddScriptPointsOnce<uint16_t>(&s->flags, kRotorcraftScored, in.opcode == 60, op[0]);
      next = true;
      break;
    case 68: case 69:
      s->wantedSpeed = DrawUnitOperand(in) * 101;
      next = true;
      break;
    default:
      return;
  }
  if (next) unit->commandPosition = uint8_t(unit->commandPosition + in.length);
}

}  // namespace

RotorcraftState* CreateRotorcraft(const char* database, const char* model, const char* shadow,
                                  UnitRecord* unit, Model** object) {
  if (!LoadObjectDatabase(database)) return nullptr;
  Model* hull = FindModel(model);
  Model* shade = FindModel(shadow);
  // The zeroed record starts without flags, waits, damage or landing spot; the code below relies
  // on this and sets only what differs.
  auto* s = hull && shade ? static_cast<RotorcraftState*>(AllocZeroed(int32_t(sizeof(RotorcraftState))))
                          : nullptr;
  if (!s) {
    DiscardKindModel(hull);
    DiscardKindModel(shade);
    return nullptr;
  }
  s->hull = hull;
  s->shadow = shade;
  s->unit = unit;
  for (int32_t i = 0; i < 8; ++i) {
    // Index 6 is group 102 of the nearer level. A hull without a sub-model supplies the same four
    // groups twice. One missing group gives up the whole creation, and the record and both models
    // are released.
    s->rotorGroups[i] = FindPolygonGroup(i < 4 ? hull : NearerLevel(hull), 100 + i % 4);
    if (!s->rotorGroups[i]) {
      FreeBlock(s);
      DiscardKindModel(hull);
      DiscardKindModel(shade);
      return nullptr;
    }
  }
  // The markings of the flight's theatre.
  const int32_t theatre = gSimRecord ? gSimRecord->missionType : 0;
  // Mission type 2 shows group 202 and hides the other four. Without a flight record group 200 is
  // shown; a type outside 0 to 4 hides all five.
  for (int32_t g = 200; g <= 204; ++g) {
    if (g == 200 + theatre) {
      ShowPolygonGroup(hull, g);
    } else {
      HidePolygonGroup(hull, g);
    }
  }
  // The standing height is a marker that makes the first think measure the ground; an airborne
  // start replaces it.
  s->position = Vector3{unit->waypoints[0].x, kStandingHeight, unit->waypoints[0].z};
  StartContext context{s};
  RunStartOpcodes(unit, RotorcraftStart, &context);
  // Claimed after the start opcodes, since they may move the craft to another waypoint or put it
  // in the air, where it needs no spot.
  if (!(unit->flags & kUnitAirborne)) s->landingSpot = ClaimLandingSpot(s->position);
  Place(s);
  RefileInCollisionGrid(hull, 1);
  if (shade->flags & kModelInCollisionList) RemoveModelFromCollisionGrid(shade);
  if (gSimSettings && gSimSettings->shadows) {
    RefileModelInScene(shade);
  } else {
    shade->flags |= kModelInactive;
  }
  ApplyOrientation(s);
  unit->flags |= kUnitEnginesRunning | kUnitSeenBeyondRange;
  if (object) *object = hull;
  return s;
}

void StartRotorcraftAirborne(RotorcraftState* s, int32_t height) {
  const int32_t above = std::max(height, 30000);
  s->position.y = above + GetTerrainHeightUnderPoint(s->position);
  s->speed = kAirborneStartSpeed;
  s->wantedSpeed = kAirborneStartSpeed;
  // Until a height command it holds its start height above the ground.
  s->destination.y = above;
  // Each try moves sideways and back in the craft's own axes, by amounts that grow with both
  // radii: with r at 5000 it goes 22000 across and 20000 back. It stops when the point is free or
  // no model was recorded for the hit, and after 64 tries it stays where it is.
  for (int32_t tries = 0; tries < 64; ++tries) {
    if (!DoesPointHitObjectsOrTerrain(s->position, s->hull) || !gHeightQueryModel) return;
    const int32_t r = gHeightQueryModel->radius + s->hull->radius;
    Vector3 step;
    InverseRotateVectorScaled(&step, Vector3{r * 2 + 12000, 0, -r * 4}, s->angles);
    s->position = Vector3{s->position.x + step.x, s->position.y + step.y, s->position.z + step.z};
  }
}

// Called again each step by instruction 36 until it returns true, so each call makes only a small
// change.
bool RotorcraftLand(UnitRecord* unit, RotorcraftState* s) {
  if (s->landingSpot == 0) {
    // The first free point of a 3 x 3 grid around the destination, rows by z.
    static constexpr int32_t kOffsets[3] = {0, 12000, -12000};
    // The first point is the destination itself; k 5 is 12000 lower in x and 12000 higher in z. If
    // all nine are refused, the destination stays and the search runs again on the next call.
    for (int32_t k = 0; k < 9 && s->landingSpot == 0; ++k) {
      const Vector3 spot{s->destination.x + kOffsets[k % 3], 0, s->destination.z + kOffsets[k / 3]};
      s->landingSpot = ClaimLandingSpot(spot);
      if (s->landingSpot == 0) continue;
      s->destination.x = spot.x;
      s->destination.z = spot.z;
    }
  }
  if (s->distanceToGo < 60000) {
    // Without steering the heading is held, so the craft does not swing round while it drifts over
    // the last stretch.
    s->flags = uint16_t(s->flags & ~kRotorcraftSteering);
    s->wantedSpeed = 0;
    // Sinking starts once the craft is nearly over the spot. The target drops by 30 a call without
    // a lower limit, so it can pass below the ground and bring the hull down to its gear height.
    if (s->distanceToGo < 3600) s->destination.y -= 30;
    s->destination.y = std::min(s->destination.y, 18000);
    // Moves one axis by at most 24 and stops exactly on the target: from 10 to 0 is one move, not
    // an overshoot to -14.
    auto creep = [](int32_t* p, int32_t to) {
      if (*p < to) *p = std::min(*p + 24, to);
      if (*p > to) *p = std::max(*p - 24, to);
    };
    creep(&s->position.x, s->destination.x);
    creep(&s->position.z, s->destination.z);
  }
  // The distance was measured at the start of this think, before the move and the creep, so the
  // landing may be noticed a step late.
  if (s->heightAboveGround <= kRotorcraftGearHeight && s->distanceToGo < 1200) {
    unit->flags &= uint16_t(~kUnitAirborne);
    s->wantedSpeed = 0;
    return true;
  }
  return false;
}

// The first call does the work and later ones return at once. The record itself stays allocated
// until DestroyRotorcraftState, so a caller may still read it.
void RotorcraftDestroyed(RotorcraftState* s) {
  if (s->flags & kRotorcraftDestroyed) return;
  s->flags |= kRotorcraftDestroyed;
  if (s->unit) {
    s->unit->flags = 0;
    s->unit->think = nullptr;
  }
  s->hull->flags |= kModelInactive;
  s->shadow->flags |= kModelInactive;
  if (s->hull->flags & kModelInCollisionList) RemoveModelFromCollisionGrid(s->hull);
  SetModelBurning(s->hull, s->hull->radius, 0);
  s->flags = uint16_t(s->flags & ~kRotorcraftBurning);
  // Frees the spot for others when the craft is lost while standing or landing.
  ReleaseLandingSpot(s->landingSpot);
  s->landingSpot = 0;
  s->speed = 0;
  s->verticalSpeed = 0;
  s->wantedSpeed = 0;
}

RotorcraftState* GetRotorcraftState(const Model* model) {
  return IsRotorcraftModel(model) ? static_cast<RotorcraftState*>(model->unit->state) : nullptr;
}

void RotorcraftThink(UnitRecord* unit) {
  auto* s = static_cast<RotorcraftState*>(unit->state);
  if (!s || (s->flags & kRotorcraftDestroyed)) return;
  const bool falling = (s->flags & kRotorcraftFalling) != 0;
  if (s->position.y == kStandingHeight) {
    // A rotorcraft standing on the ground: its ground is measured from high above.
    const Vector3 above{s->position.x, kMeasureFrom, s->position.z};
    ResetHeightQuery();
    GetGroundHeightWithObjects(above, s->hull);
    const int32_t ground = gHeightQueryResult == kNoHeight ? 0 : gHeightQueryResult;
    // Overwrites the marker, so the measurement is not repeated on later steps.
    s->position.y = ground + kRotorcraftGearHeight;
    Place(s);
  }
  Rotors(s);
  // 2. The wanted heading and the distance to go.
  const int32_t dx = s->destination.x - s->position.x, dz = s->destination.z - s->position.z;
  // Taken before the move; the instruction at the end of the step, including the landing, uses
  // this value.
  s->distanceToGo = std::max(std::abs(dx), std::abs(dz));
  // At the destination itself there is no direction to compute, so the present heading is kept.
  const bool steering = (s->flags & kRotorcraftSteering) && (dx != 0 || dz != 0);
  s->wantedHeading = int16_t(steering ? FixedAtan2(dx >> 8, dz >> 8) : s->angles.heading);
  // 3. Obstacles ahead.
  Probe(s);
  // 4. Speed.
  int32_t target = s->wantedSpeed;
  if (s->avoidTimer > 0) {
    --s->avoidTimer;
    // Only the local target drops to 0. The wanted speed is kept, and the craft picks it up again
    // when the timer runs out.
    target = 0;
  }
  // Gains at most 4 a step and loses at most 5, as the shift rounds down: 810 >> 8 is 3, -1232 >>
  // 8 is -5. A speed less than 128 below the target jumps to it; from above it falls by at least 1
  // a step.
  const int32_t d = Clamp((target - s->speed) * 2, -1232, 1232);
  if (d >= 0 && d < 256) {
    s->speed = target;
  } else {
    s->speed += d >> 8;
  }
  // 5. The ground 100 steps ahead.
  const int32_t mx = int32_t((int64_t(FixedSin(s->angles.heading)) * s->speed) >> 14);
  const int32_t mz = int32_t((int64_t(FixedCos(s->angles.heading)) * s->speed) >> 14);
  const Vector3 ahead{s->position.x + 100 * mx, s->position.y, s->position.z + 100 * mz};
  ResetHeightQuery();
  GetGroundHeightWithObjects(ahead, s->hull);
  const int32_t aheadGround = gHeightQueryResult == kNoHeight ? 0 : gHeightQueryResult;
  // The higher ground counts: the craft climbs before a rise ahead but does not sink while still
  // over high ground. With 5000 ahead and 8000 below it uses 8000.
  const int32_t ground = std::max(aheadGround, s->shadow->position.y);
  // 6. Vertical.
  int32_t a = falling ? -2217
                      : Clamp((s->destination.y + ground - s->position.y) / 8 - 4 * s->verticalSpeed, -985, 985);
  // In flight the pull towards the target height is damped by the present vertical speed. A craft
  // 8000 too low and at rest gets 1000, cut to 985, which adds 3 a step. A fall ignores the
  // target, gains 9 a step downwards and may reach 600.
  const int32_t limit = falling ? 600 : 120;
  s->verticalSpeed = Clamp(s->verticalSpeed + (a >> 8), -limit, limit);
  // 7. Move.
  s->position = Vector3{s->position.x + mx, s->position.y + s->verticalSpeed, s->position.z + mz};
  Place(s);
  // 8. Touchdown.
  Model* under = gHeightQueryModel;
  if (s->heightAboveGround <= kRotorcraftGearHeight && !IsRotorcraftModel(under)) {
    // A height of 300 is a touchdown and is lifted to 480; 100 is a crash. A descent of at most
    // 120 a step from above 480 ends at 361 or more on level ground, so a normal landing stays
    // clear of the limit.
    if (s->heightAboveGround < kRotorcraftGearHeight - 360 || falling) {
      ApplyWeaponImpact(under, s->position, kCrashBlast, 0);
      RotorcraftDestroyed(s);
      return;
    }
    s->position.y = s->shadow->position.y + kRotorcraftGearHeight;
    // Only a downward speed is stopped; an upward one must survive, or the craft could not take
    // off.
    if (s->verticalSpeed < 0) s->verticalSpeed = 0;
    Place(s);
  }
  // 9. Attitude, each law from the values before this step.
  const int32_t roll = AngleDelta(s->angles.roll, 0);
  const int32_t pitch = AngleDelta(s->angles.pitch, 0);
  const int32_t delta = AngleDelta(s->wantedHeading, s->angles.heading);
  // The bank makes the turn: a roll of 320 turns the heading by 10 a step. The roll itself moves
  // towards half the heading error, by a thirty-second of the gap each step, so the turn eases out
  // as the error shrinks.
  s->angles.heading = AngleAdd(s->angles.heading, roll >> 5);
  s->angles.pitch = AngleAdd(s->angles.pitch, (s->speed - s->wantedSpeed - pitch) >> 3);
  s->angles.roll = AngleAdd(s->angles.roll, ((delta >> 1) - roll) >> 5);
  ApplyOrientation(s);
  // 10. One instruction.
  RunRotorcraftInstruction(unit, s);
}

// Any hit brings the craft down; the damage decides only whether it is destroyed at once. Returns
// 1 for the first hit and 0 for later ones or a craft already destroyed.
int32_t RotorcraftHit(UnitRecord* unit, int32_t sourceClass, int32_t blast) {
  auto* s = static_cast<RotorcraftState*>(unit->state);
  if (!s || (s->flags & kRotorcraftDestroyed)) return 0;
  s->flags |= kRotorcraftFalling;
  unit->flags &= uint16_t(~kUnitEnginesRunning);
  s->destination = Vector3{s->position.x, 0, s->position.z};
  if (!(s->flags & kRotorcraftBurning)) {
    SetModelBurning(s->hull, s->hull->radius, 1);
    s->flags |= kRotorcraftBurning;
  }
  // Hits on rotorcraft take the flight record's level for them (stored -4..4).
  const int32_t level = (gSimRecord ? gSimRecord->damageLevelClass23 : 0) + 4;
  // Bits are added and not removed, so damage builds up over hits until all 32 are set.
  s->damage |= RandomBitPattern(level);
  if (s->damage == 0xFFFFFFFFu) {
    // A hit that already carries a blast sets off no second one.
    if (blast == 0) ApplyWeaponImpact(s->hull, s->position, kDestroyedBlast, sourceClass);
    RotorcraftDestroyed(s);
  }
  if (s->flags & kRotorcraftHitReported) return 0;
  s->flags |= kRotorcraftHitReported;
  // The points are given once, and not at all if the command list has already scored this craft.
  if (s->scoreValue != 0 && !(s->flags & kRotorcraftScored)) {
    ScoreMissionPoints(s->scoreValue);
    s->flags |= kRotorcraftScored;
  }
  return 1;
}

void DestroyRotorcraftState(UnitRecord* unit) {
  FreeBlock(unit->state);
  unit->state = nullptr;
}

// The four kinds differ only in the names of their database, hull and shadow; the shadow is the
// hull's name with a leading tilde.
void* CreateUh60(UnitRecord* unit, Model** object) { return CreateRotorcraft("UH60", "UH60", "~UH60", unit, object); }
void* CreateMi24(UnitRecord* unit, Model** object) { return CreateRotorcraft("MI24", "MI24", "~MI24", unit, object); }
void* CreateCh47(UnitRecord* unit, Model** object) { return CreateRotorcraft("CH47", "CH47", "~CH47", unit, object); }
void* CreateAv8b(UnitRecord* unit, Model** object) { return CreateRotorcraft("AV8B", "AV8B", "~AV8B", unit, object); }
