/*
 * Moves, arms, scripts and destroys ground units, one simulation step at a time. VehicleTick lands
 * a shell that is due, updates rack and radar, moves the hull and then runs at most one
 * instruction of the command list, so a new order takes effect in the following step.
 * DestroyVehicle swaps the think handler to VehicleWreckThink, which moves the wreck parts until
 * they settle. The terrain queries leave their findings in the gHeightQuery globals, which must be
 * read before another query replaces them. The shared start, wait and explosion helpers at the end
 * take their state through parameters and so do not depend on VehicleBehaviour.
 */
#include "sim/ground_units.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/scene_grid.h"
#include "graphics/terrain_map.h"
#include "graphics/terrain_query.h"
#include "platform/sound_bank.h"
#include "sim/aircraft_state.h"
#include "sim/attached_effects.h"
#include "sim/effects.h"
#include "sim/kinds.h"
#include "sim/unit_table.h"

namespace {

constexpr int32_t kStepsPerSecond = 20;
constexpr int32_t kStepsPerMinute = 1200;
// Added to the distance of a "unit near" wait, so an operand of 0 still leaves a reach of 30000.
constexpr int32_t kNearUnitSlack = 30000;
constexpr int32_t kAreaBlastRadius = 420000;
// The burning part 0 explodes when it strikes the ground falling faster than this; a slower one
// bounces.
constexpr int32_t kWreckCrashSpeed = 303;
constexpr int32_t kGravity = 9;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

Vector3 Add(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// A model-relative offset turned into the world by the angles.
Vector3 Turned(const Vector3& offset, const Angles3& angles) {
  Vector3 out;
  InverseRotateVectorScaled(&out, offset, angles);
  return out;
}

// The world point of a polygon group's vertex `index` (model-relative, turned by the model's
// orientation); false when the group or the vertex does not exist.
bool GroupVertex(const Model* model, int32_t group, int32_t index, Vector3* out) {
  // The index must not be negative, since only its upper end is tested below.
  if (!model || !model->vertexSet || !model->vertexSet->vertices) return false;
  ModelPolygon* p = FindPolygonGroup(const_cast<Model*>(model), group);
  if (!p || index >= p->vertexCount) return false;
  // The references are byte offsets into the vertex array, so dividing by the vertex size gives
  // the vertex number. That number is checked separately, because a valid reference slot can still
  // hold an offset past the set.
  const uint32_t v = p->references[index] / kVertexBytes;
  if (v >= model->vertexSet->count) return false;
  const ModelVertex& mv = model->vertexSet->vertices[v];
  const Vector3 local{mv.x, mv.y, mv.z};
  *out = model->orientation ? Turned(local, model->orientation->angles) : local;
  *out = Add(*out, model->position);
  return true;
}

// Where a speed goes in one step: by the acceleration toward the target, never past it (a target
// that is not a multiple of the acceleration would otherwise be overshot each way in turn).
int16_t StepSpeed(int32_t speed, int32_t target, int32_t acceleration) {
  // With speed 95, target 100 and acceleration 10 the step goes to 100 and not to 105.
  if (speed < target) return int16_t(std::min(speed + acceleration, target));
  if (speed > target) return int16_t(std::max(speed - acceleration, target));
  return int16_t(speed);
}

// Rounds towards zero to a multiple of the step: 151 with a step of 4 gives 148. A step of 0
// returns the value unchanged, which avoids a division by zero for units without acceleration.
int32_t RoundDownTo(int32_t value, int32_t step) { return step > 0 ? value / step * step : value; }

int16_t ClampSkill(int32_t skill) { return int16_t(Clamp(skill, 0, 5)); }

// The ground under a point (objects and terrain, the own model excluded): its height, or the
// point's own height when the query found nothing.
int32_t QueryGround(const Vector3& point, const Model* excluded, uint16_t* surface) {
  *surface = GetGroundHeightWithObjects(point, excluded);
  // The query has to run first, because it sets the result read here. Callers also use
  // gHeightQueryModel and gHeightQueryPlane from this same query, so no other query may come
  // between.
  return gHeightQueryResult == kNoHeight ? point.y : gHeightQueryResult;
}

struct StartContext {
  VehicleBehaviour* state;
};

// The start opcodes of a ground unit.
StartResult GroundStart(void* context, UnitRecord* unit, const StartInstruction& start) {
  VehicleBehaviour* s = static_cast<StartContext*>(context)->state;
  Model* m = s->model;
  // Score values and copied waypoints are handled first, in the form other unit families can
  // share; what remains concerns this state.
  if (ApplySharedStart(unit, start, &s->scoreValue)) return StartResult::kApplied;
  switch (start.fixedOpcode) {
    case 0x0c:
      if (m->root) m->root->group = uint8_t(start.n);
      return StartResult::kApplied;
    case 0x0d:  // the side bits are set by the start runner
    case 0x0e:  // an aircraft's loadout
      return StartResult::kApplied;
    case 0x0f:
      s->skill = ClampSkill(DrawStartValue(start));
      return StartResult::kApplied;
    case 0x11: {
      const int32_t w = DrawStartValue(start);
      // A drawn number outside the waypoint table counts as applied but moves nothing, so the
      // start list continues.
      if (w < 0 || w >= kUnitWaypoints) return StartResult::kApplied;
      Vector3& wp = unit->waypoints[w];
      // The height stored in the waypoint is replaced by the terrain height, and heightOffset then
      // lifts the model above it.
      wp.y = GetTerrainHeightUnderPoint(wp);
      SetModelPosition(m, Vector3{wp.x, wp.y + s->heightOffset, wp.z});
      return StartResult::kApplied;
    }
    case 0x15:
      // The value counts tens of degrees in a binary angle where 65536 is a full turn: 9 gives
      // 16384, a quarter turn, and 36 wraps to 0.
      s->angles.heading = uint16_t(uint32_t(DrawStartValue(start)) * 16384u / 9u);
      return StartResult::kApplied;
    default:
      return StartResult::kEnd;
  }
}

// One instruction of a ground unit's command list; the position moves on when it completes.
void RunGroundInstruction(VehicleBehaviour* s, UnitRecord* unit) {
  UnitInstruction in;
  // The position is left alone on failure, so the same instruction is tried again in the next
  // step.
  if (!DecodeUnitInstruction(*unit, &in)) return;  // outside the list or a bad operand: halted
  Model* m = s->model;
  const ListWaits waits{&s->waitUntil, &s->nearCursor, &s->watchObject, &s->watchArea};
  // A shared instruction has already moved the list on, jumped or chosen to wait, so nothing below
  // may touch the position again.
  if (RunSharedListInstruction(unit, m, in, waits) != ListStep::kNotShared) return;
  const uint8_t* op = in.operands;
  bool next = false;
  switch (in.opcode) {
    case 25: {
      // A unit with no target speed is sent off at half its top speed, rounded to its
      // acceleration: a top speed of 303 and an acceleration of 4 give 148. A speed ordered
      // earlier is kept.
      if (s->targetSpeed == 0) s->targetSpeed = int16_t(RoundDownTo(s->maxSpeed / 2, s->acceleration));
      const Vector3& wp = unit->waypoints[op[0]];
      s->destination.x = wp.x;
      s->destination.z = wp.z;
      // Arrival is judged on the larger of the two axis distances, so the goal is a square
      // reaching 6000 to each side. Until then the instruction repeats and sets the destination
      // again.
      next = std::max(std::abs(wp.x - m->position.x), std::abs(wp.z - m->position.z)) < 6000;
      break;
    }
    // These have no effect on a ground unit but must be stepped over; left to the default they
    // would halt the list.
    case 26: case 36: case 43:
    case 32: case 46: case 64: case 65: case 66: case 67: case 70:
    case 33:
      next = true;
      break;
    // Unlike 25, this sets the destination without waiting for arrival and without starting a
    // stopped unit.
    case 28: case 29: {
      const Vector3& wp = unit->waypoints[DrawUnitOperand(in)];
      s->destination.x = wp.x;
      s->destination.z = wp.z;
      next = true;
      break;
    }
    case 34:
      // The operand is a percentage of top speed: 50 of 303 gives 151, and an acceleration of 4
      // rounds it to 148.
      s->targetSpeed = int16_t(RoundDownTo(op[0] * s->maxSpeed / 100, s->acceleration));
      next = true;
      break;
    case 39:
      // The unit's flags follow the radar in both directions, so what the flags say about emission
      // stays in step with the set.
      if (op[0] == 0) {
        SwitchGroundUnitRadar(&s->radar, false);
        unit->flags &= uint16_t(~(kUnitSeenBeyondRange | kUnitRadarEmitting));
      } else {
        SwitchGroundUnitRadar(&s->radar, true);
        unit->flags |= kUnitSeenBeyondRange | kUnitRadarEmitting;
      }
      next = true;
      break;
    case 40:
      // The operand is a letter, and 'A' selects type 0.
      SelectStoreType(&s->rack, op[0] - 'A');
      next = true;
      break;
    case 41:
      if (s->flags & kVehicleShellGun) {
        Vector3 muzzle, back;
        // Vertex 0 of group 100 is the muzzle and vertex 1 a point behind it; their difference is
        // the direction of the flame. A model without them fires without a flame.
        if (GroupVertex(m, 100, 0, &muzzle) && GroupVertex(m, 100, 1, &back)) {
          StartMuzzleFlame(muzzle, Vector3{muzzle.x - back.x, muzzle.y - back.y, muzzle.z - back.z});
        }
        FireShell(s, m, op[0]);
      } else {
        Model* target = s->radar.lockedTarget;
        // A locked target is used only while it belongs to a unit; otherwise the store is released
        // at the current destination.
        if (target && target->unit) {
          ReleaseStore(&s->rack, target, target->position);
        } else {
          ReleaseStoreAt(&s->rack, nullptr, &s->destination);
        }
      }
      next = true;
      break;
    case 44:
      // Waits until the unit has nearly stopped, so a list normally lowers the target speed first.
      next = s->speed < 10;
      break;
    case 45:
      // An operand of 0 asks for the same 6000 as instruction 25, and each further unit adds
      // 120000.
      next = std::max(std::abs(s->destination.x - m->position.x),
                      std::abs(s->destination.z - m->position.z)) < op[0] * 120000 + 6000;
      break;
    case 53:
      next = (s->flags & (kVehicleDestroyed | kVehicleReported)) != 0;
      break;
    case 54:
      next = (s->flags & kVehicleDamaged) != 0;
      break;
    case 59:
      // The restart forgets what the list waits on (damage, a timed wait). What the unit is
      // (fragile, its gun, water-borne) and what happened to it (destroyed, scored) stays: a
      // restarted list must not unmake a land unit's rules or score a unit twice.
      s->flags = uint16_t(s->flags & ~kVehicleDamaged);
      s->waitUntil = 0;
      unit->commandPosition = op[0];
      return;
    case 60: case 61:
      // The flag is the one DestroyVehicle tests before it counts the unit's own score value, so
      // the script and the destruction share a single award.
      AddScriptPointsOnce<uint16_t>(&s->flags, kVehicleScored, in.opcode == 60, op[0]);
      next = true;
      break;
    case 62:
      s->skill = ClampSkill(op[0]);
      next = true;
      break;
    case 68: case 69:
      // An operand of 3 gives 303. The result is neither limited to maxSpeed nor rounded to the
      // acceleration; StepSpeed still lands on it exactly.
      s->targetSpeed = int16_t(DrawUnitOperand(in) * 101);
      next = true;
      break;
    default:
      return;  // no meaning for a ground unit: the list halts here
  }
  // The position is one byte wide, matching the single-byte targets of the jump instructions.
  if (next) unit->commandPosition = uint8_t(unit->commandPosition + in.length);
}

// The normal of the last ground query in the hull's heading frame: x to the right, z forward.
void SlopeAngles(const VehicleBehaviour* s, uint16_t surface, int32_t* roll, int32_t* pitch) {
  const int16_t* plane = gHeightQueryPlane;
  // Water and surfaces whose normal does not point upwards give a level hull, which also keeps b
  // positive for the angles below.
  if (!plane || surface == kSurfaceWater || plane[1] <= 0) {
    *roll = 0;
    *pitch = 0;
    return;
  }
  const int32_t ch = FixedCos(s->angles.heading), sh = FixedSin(s->angles.heading);
  const int32_t a = plane[0], b = plane[1], c = plane[2];
  // Sines and cosines carry 14 fraction bits, hence the shift. At heading 0 the two results are
  // simply a and c. Ground that falls away ahead has a normal leaning forward, so the pitch comes
  // out negative.
  const int32_t right = (ch * a - sh * c) >> 14;
  const int32_t forward = (ch * c + sh * a) >> 14;
  *roll = FixedAtan2(right, b);
  *pitch = -FixedAtan2(forward, b);
}

void Move(VehicleBehaviour* s, UnitRecord* unit, Model* m) {
  const uint16_t h = s->angles.heading;
  // The probe ahead: one of 16 distances a step.
  if (unit->flags & kUnitSurface) {
    // The distance runs from the model's radius to the radius plus 18000 and starts over after 16
    // steps, so the stretch ahead is scanned with one query a step.
    const int32_t d = int32_t(gSimStep % 16) * 1200 + m->radius;
    const Vector3 probe{m->position.x + int32_t((int64_t(FixedSin(h)) * d) >> 14),
                        m->position.y + d / 4,
                        m->position.z + int32_t((int64_t(FixedCos(h)) * d) >> 14)};
    uint16_t surface;
    const int32_t ground = QueryGround(probe, m, &surface);
    // The surface ahead is kept for the water test below, which lets a unit react before its hull
    // reaches the shore.
    s->lastSurface = surface;
    const bool unitAhead = gHeightQueryModel && gHeightQueryModel->unit;
    // A unit ahead, a rise of more than a quarter of the distance or a drop of more than half of
    // it stops the hull. At a distance of 12000 that is 3000 up or 6000 down. The 60 steps last
    // three seconds and start again whenever a probe finds an obstacle.
    if (unitAhead || ground - m->position.y > d / 4 || m->position.y - ground > d / 2) {
      s->stopTimer = 60;
    }
  }
  // Speed.
  if (s->stopTimer > 0) {
    // Braking takes 4 a step whatever the unit's acceleration, and targetSpeed is kept, so the
    // unit drives on when the timer runs out.
    s->speed = int16_t(std::max(s->speed - 4, 0));
    --s->stopTimer;
  } else {
    s->speed = StepSpeed(s->speed, s->targetSpeed, s->acceleration);
  }
  // Water and land: a unit's own last query decides.
  const bool water = s->lastSurface == kSurfaceWater;
  // For a unit that probes, the last query is the one ahead; for others it is the hull query of
  // the step before. The speed of this step is already set, so the 200 steps of braking begin with
  // the next one.
  if ((s->flags & kVehicleWaterUnit) ? !water : water) s->stopTimer = 200;
  // The ground under the hull.
  uint16_t surface;
  const int32_t ground = QueryGround(m->position, m, &surface);
  s->lastSurface = surface;
  s->groundHeight = ground;
  int32_t slopeRoll, slopePitch;
  SlopeAngles(s, surface, &slopeRoll, &slopePitch);
  // Moving flags and the wake.
  if (s->speed != 0) {
    // The group is switched only when the moving flag changes, so this test has to come before the
    // flag is updated.
    if ((s->flags & kVehicleWaterUnit) && !(s->flags & kVehicleMoving)) ShowPolygonGroup(m, 100);
    s->flags |= kVehicleMoving;
    unit->flags |= kUnitGroundMoving;
  } else {
    if ((s->flags & kVehicleWaterUnit) && (s->flags & kVehicleMoving)) HidePolygonGroup(m, 100);
    s->flags = uint16_t(s->flags & ~kVehicleMoving);
    unit->flags &= uint16_t(~kUnitGroundMoving);
  }
  // Motion along the model's heading.
  const uint16_t heading = m->orientation ? m->orientation->angles.heading : h;
  const Vector3 from = m->position;
  const Vector3 to{from.x + int32_t((int64_t(FixedSin(heading)) * s->speed) >> 14),
                   ground + s->heightOffset,
                   from.z + int32_t((int64_t(FixedCos(heading)) * s->speed) >> 14)};
  // The velocity is the displacement of this step, including the change of height over the ground.
  s->velocity = Vector3{to.x - from.x, to.y - from.y, to.z - from.z};
  SetModelPosition(m, to);
  // Steering toward the destination, at most the turn rate a step.
  const int32_t bearing = FixedAtan2((s->destination.x - to.x) >> 8, (s->destination.z - to.z) >> 8);
  const int32_t turn = Clamp(AngleDelta(bearing, heading), -s->turnRate, s->turnRate);
  s->angles.heading = AngleAdd(s->angles.heading, turn);
  // The hull follows the slope a quarter of the way each step.
  s->angles.roll = AngleAdd(s->angles.roll, AngleDelta(slopeRoll, s->angles.roll) / 4);
  s->angles.pitch = AngleAdd(s->angles.pitch, AngleDelta(slopePitch, s->angles.pitch) / 4);
  SetModelOrientation(m, &s->angles);
  RefileModelInScene(m);
}

// A shell that lands: an impact at the ground where it falls, against whatever stands there.
void LandShell(VehicleBehaviour* s) {
  Vector3 p = s->shellImpact;
  // The query point is set far above the terrain, so that it lies over anything standing there,
  // and the impact gets the height the query finds.
  p.y = GetTerrainHeightUnderPoint(p) + 6336000;
  uint16_t surface;
  p.y = QueryGround(p, nullptr, &surface);
  // Just below the ground found: inside the object the shell falls on, if it is one.
  const Vector3 test{p.x, p.y - 1, p.z};
  // Called for the gHeightQueryModel it leaves behind, which the next line passes on as the object
  // struck.
  DoesPointHitObjectsOrTerrain(test, nullptr);
  ApplyWeaponImpact(gHeightQueryModel, p, kShellBlast, s->rack.side);
}

// The wreck parts of a destroyed unit fly off from the hull.
void LaunchWreckParts(VehicleBehaviour* s, Model* m, int32_t blast) {
  const Angles3 angles = m->orientation ? m->orientation->angles : s->angles;
  for (int32_t i = 0; i < kVehicleWreckParts; ++i) {
    Model* part = s->wreckParts[i];
    if (!part) continue;
    // The offsets belong to the undamaged hull, so they are turned by its angles to put the parts
    // where they sat.
    SetModelPosition(part, Add(m->position, Turned(s->wreckOffset[i], angles)));
    SetModelOrientation(part, &angles);
    RefileModelInScene(part);
    RefileInCollisionGrid(part, 0);
    if (i == 0) SetModelBurning(part, part->radius, 1);
    s->wreckVelocity[i] = Vector3{};
    // A hull at least as large as the blast keeps its parts at zero velocity; they just drop under
    // gravity.
    if (m->radius >= blast) continue;
    // The step generator, shifted by the unit's number (each part by its own amount, so the
    // three do not fly off together).
    const int32_t k = (s->unit ? s->unit->number + 5 * i : 5 * i) & 31;
    const int32_t a32 = gStepRandom1 >> k, b32 = gStepRandom2 >> k;
    const int32_t a = int8_t(a32), b = int8_t(b32);
    const int32_t c = int8_t(uint32_t(a32) * uint32_t(b32) >> 16);
    // The bytes run from -128 to 127. With a blast of 3600 the sideways speed is -57 to 55, and
    // the added 56 makes the vertical speed -1 to 111, so parts fly up rather than into the
    // ground.
    s->wreckVelocity[i] = Vector3{int32_t((int64_t(a) * blast) >> 13),
                                  int32_t((int64_t(c) * blast) >> 13) + (blast >> 6),
                                  int32_t((int64_t(b) * blast) >> 13)};
  }
}

// VehicleWreckThink skips a part whose bit is set, so settling is final.
void SettlePart(VehicleBehaviour* s, int32_t i) { s->wreckSettled = uint8_t(s->wreckSettled | (1 << i)); }

void HidePart(VehicleBehaviour* s, int32_t i, Model* part) {
  // Only part 0 is set burning at launch, so it alone has a fire to put out.
  if (i == 0) SetModelBurning(part, part->radius, 0);
  part->flags |= kModelInactive;
  if (part->flags & kModelInCollisionList) RemoveModelFromCollisionGrid(part);
  SettlePart(s, i);
}

// One step of one wreck part: drag, gravity, spin, then the ground.
void MoveWreckPart(VehicleBehaviour* s, int32_t i) {
  Model* part = s->wreckParts[i];
  Vector3& v = s->wreckVelocity[i];
  switch (i) {
    case 0:
      // Drag removes a fixed fraction by integer division: 640 loses 5, while anything below 128
      // loses nothing. Part 1 uses 32 and slows four times as fast.
      v.x -= v.x / 128;
      v.y -= v.y / 128;
      v.z -= v.z / 128;
      break;
    case 1:
      v.x -= v.x / 32;
      v.y -= v.y / 32;
      v.z -= v.z / 32;
      break;
    default:
      v.x -= v.x / 128;
      v.y -= v.y / 64;
      v.z -= v.z / 128;
      break;
  }
  v.y -= kGravity;
  Angles3 angles = part->orientation ? part->orientation->angles : Angles3{};
  const int32_t number = s->unit ? s->unit->number : 0;
  // The unit number varies the spin between wrecks. Part 0 of unit 3 rolls by 91 + 69 = 160 and
  // pitches by 274 + 93 = 367 a step.
  angles.roll = AngleAdd(angles.roll, 91 * (1 + i) + (number & 7) * 23);
  angles.pitch = AngleAdd(angles.pitch, 137 * (2 - i) + (number & 3) * 31);
  angles.heading = AngleAdd(angles.heading, 45 * (i + 1));
  // One number stands for the terrain cell, so a move into another cell shows as a change at the
  // end.
  const int32_t oldCell = (part->position.x >> kTerrainCellShift) * 256 + (part->position.z >> kTerrainCellShift);
  Vector3 p = Add(part->position, v);
  uint16_t surface;
  const int32_t ground = QueryGround(p, part, &surface);
  // Kept at once, because the explosion and grid calls below may replace the global.
  Model* onObject = gHeightQueryModel;
  if (p.y < ground) {
    if (part->flags & kModelInCollisionList) RemoveModelFromCollisionGrid(part);
    // Parts that reach water vanish instead of bouncing.
    if (surface == kSurfaceWater) {
      HidePart(s, i, part);
      return;
    }
    if (i == 0 && v.y < -kWreckCrashSpeed) {
      SetModelBurning(part, part->radius, 0);
      StartGroundExplosion(p, part->radius);
      PlaceCrater(p, part->radius / 2);
      HidePart(s, i, part);
      return;
    }
    if (onObject) {
      // On top of an object the velocity moves an eighth of the way towards a quarter of the
      // offset between the two centres, which pushes the part off. A part 800 to one side and
      // standing still gains 25. Its height is not corrected here.
      v.x += ((part->position.x - onObject->position.x) / 4 - v.x) / 8;
      v.y += ((part->position.y - onObject->position.y) / 4 - v.y) / 8;
      v.z += ((part->position.z - onObject->position.z) / 4 - v.z) / 8;
    } else {
      p.y = ground;
      v.x -= v.x / 8;
      v.y -= v.y / 8;
      v.z -= v.z / 8;
    }
    if (v.y < 0) {
      // The part bounces back with half its falling speed, so -40 becomes 20, and the first bounce
      // puts out the fire of part 0.
      v.y = -v.y / 2;
      if (i == 0) SetModelBurning(part, part->radius, 0);
    }
    angles.pitch = 0;
    // Fixed attitudes for a part on the ground: about 5 degrees of roll for part 0, level for part
    // 1 and about 8 degrees for part 2.
    angles.roll = uint16_t(i == 0 ? -910 : i == 1 ? 0 : 1456);
    if (i == 1) angles.heading = 0;
    // At rest on the ground: the part is left where it lies.
    if (!onObject && std::abs(v.x) < 8 && std::abs(v.z) < 8 && v.y < 2 * kGravity) {
      v = Vector3{};
      SettlePart(s, i);
    }
    RefileInCollisionGrid(part, 0);
  }
  SetModelPosition(part, p);
  SetModelOrientation(part, &angles);
  RefileModelInScene(part);
  const int32_t newCell = (p.x >> kTerrainCellShift) * 256 + (p.z >> kTerrainCellShift);
  // The grid entry made on ground contact precedes the move, so a part that crossed into another
  // cell is filed again at its new position.
  if (newCell != oldCell && (part->flags & kModelInCollisionList)) RefileInCollisionGrid(part, 0);
}

}  // namespace

void ScoreMissionPoints(int32_t value) {
  // Both totals grow upwards: 5 adds 5 to the successes, -3 adds 3 to the failures, and 0 changes
  // nothing.
  if (value > 0) gMissionSuccessPoints += value;
  if (value < 0) gMissionFailurePoints += -value;
}

void RefileInCollisionGrid(Model* model, int32_t global) {
  if (!model) return;
  // A model already listed is taken out first, so it is not entered twice.
  if (model->flags & kModelInCollisionList) RemoveModelFromCollisionGrid(model);
  AddModelToCollisionGrid(global, model);
}

void PlaceModelInGrid(Model* model, const Vector3& position, int32_t global) {
  if (!model) return;
  // The model leaves the grid before its position changes and enters it again at the new place.
  if (model->flags & kModelInCollisionList) RemoveModelFromCollisionGrid(model);
  SetModelPosition(model, position);
  AddModelToCollisionGrid(global, model);
}

int32_t InitVehicleBehaviour(VehicleBehaviour* s, UnitRecord* unit, Model* model, int32_t turnRate,
                             int32_t maxSpeed, int32_t acceleration) {
  s->turnRate = int16_t(turnRate);
  s->maxSpeed = int16_t(maxSpeed);
  s->acceleration = int16_t(acceleration);
  s->unit = unit;
  s->model = model;
  // Waypoint 1 is the first destination. The fields up to here must be set before the start
  // opcodes run, because GroundStart works through s->model. heightOffset is read during
  // placement, so it must hold its value before this call.
  s->destination = Vector3{unit->waypoints[1].x, 0, unit->waypoints[1].z};
  InitRadar(&s->radar);
  model->flags |= kModelSeenFromFar;
  StartContext context{s};
  RunStartOpcodes(unit, GroundStart, &context);
  // Zero in both x and z is taken to mean that no start opcode placed the unit, so waypoint 0 is
  // used.
  if (model->position.x == 0 && model->position.z == 0) {
    Vector3& wp = unit->waypoints[0];
    wp.y = GetTerrainHeightUnderPoint(wp);
    SetModelPosition(model, Vector3{wp.x, wp.y + s->heightOffset, wp.z});
  }
  // The orientation waits for the start opcodes, which may set the heading. Failure returns 0
  // before the ground is looked up.
  if (!SetModelOrientation(model, &s->angles)) return 0;
  PushVehicleClearOfObstacles(s, model);
  uint16_t surface;
  s->groundHeight = QueryGround(model->position, model, &surface);
  // Gives the first call of Move a surface to judge, for units that do not probe ahead.
  s->lastSurface = surface;
  return 1;
}

void PushVehicleClearOfObstacles(VehicleBehaviour* s, Model* model) {
  // A unit standing in a row of small objects backs off through them; the bound keeps a unit in
  // a field of them from backing away for ever.
  for (int32_t tries = 0; tries < 64; ++tries) {
    if (!DoesPointHitObjectsOrTerrain(model->position, model)) return;
    const Model* hit = gHeightQueryModel;
    // Backing off applies only to objects of class kLargeModelClass or above with a radius of at
    // most 12000. Terrain and bigger objects leave the unit where it stands.
    if (!hit || hit->modelClass < kLargeModelClass || hit->radius > 12000) return;
    const uint16_t h = s->angles.heading;
    // Each try moves the model 6000 against its heading, so the bound of 64 limits the whole
    // retreat to 384000.
    MoveModel(model, Vector3{-int32_t((int64_t(FixedSin(h)) * 6000) >> 14), 0,
                             -int32_t((int64_t(FixedCos(h)) * 6000) >> 14)});
  }
}

void VehicleTick(VehicleBehaviour* s, UnitRecord* unit) {
  Model* m = s->model;
  if (!m) return;
  // The timer falls to 0 exactly once per shell, and 0 means that none is in flight.
  if (s->shellTimer > 0 && --s->shellTimer == 0) LandShell(s);
  if (!(s->flags & kVehicleDestroyed)) {
    UpdateRack(&s->rack);
    RadarSweep(&s->radar, m, m->position, s->angles);
    // A unit with no top speed skips the move altogether and so keeps the position and ground
    // height of its start.
    if (s->maxSpeed != 0) Move(s, unit, m);
  }
  RunGroundInstruction(s, unit);
}

void VehicleThink(UnitRecord* unit) {
  if (auto* s = static_cast<VehicleBehaviour*>(unit->state)) VehicleTick(s, unit);
}

void FireShell(VehicleBehaviour* s, Model* m, int32_t range) {
  // One shell at a time: an order given while another is in flight is dropped, though the command
  // list still moves on.
  if (s->shellTimer > 0 || !m) return;
  if (range == 0) {
    const int32_t d = std::max(std::abs(s->destination.x - m->position.x),
                               std::abs(s->destination.z - m->position.z));
    // The time of flight is at least one step, because a timer of 0 would mean no shell and the
    // impact would not happen.
    s->shellTimer = std::max(d / kShellSpeed, 1);
    s->shellImpact = s->destination;
    return;
  }
  const int32_t reach = range * 12000;
  s->shellTimer = std::max(reach / kShellSpeed, 1);
  // The scatter to either side: the generator's second byte taken signed.
  const int32_t r = int8_t(gStepRandom2 >> 8);
  // The scatter reaches a sixteenth of the range. For range 4 the reach is 48000, and a byte of
  // -128 shifts the impact by -3000. The height is of no account, since LandShell finds the ground
  // itself.
  const Vector3 offset = Turned(Vector3{int32_t(int64_t(r) * reach / 2048), 0, reach}, s->angles);
  s->shellImpact = Add(m->position, offset);
}

void DestroyVehicle(VehicleBehaviour* s, int32_t blast) {
  // The flag is set before anything else, so a second call, even one made while this one is still
  // running, returns at once.
  if (s->flags & kVehicleDestroyed) return;
  s->flags |= kVehicleDestroyed;
  Model* m = s->model;
  if (!m) return;
  UnitRecord* unit = s->unit;
  SwitchGroundUnitRadar(&s->radar, false);
  m->flags |= kModelInactive;
  if (m->flags & kModelInCollisionList) RemoveModelFromCollisionGrid(m);
  if (unit) {
    unit->flags &= uint16_t(~(kUnitEnginesRunning | kUnitSeenBeyondRange | kUnitRadarEmitting |
                              kUnitGroundMoving));
  }
  s->rack.rackFlags &= uint8_t(~kRackGunFiring);
  if (s->scoreValue != 0 && !(s->flags & kVehicleScored)) {
    ScoreMissionPoints(s->scoreValue);
    s->flags |= kVehicleScored;
  }
  // A blast of 0 means the unit was destroyed without an explosion of its own, so one is made
  // here, and its 3600 also drives the wreck parts.
  if (blast == 0) {
    blast = 3600;
    ApplyWeaponImpact(m, m->position, blast, 0);
  }
  LaunchWreckParts(s, m, blast);
  // From the next step the command list no longer runs. GetGroundUnitState also stops recognising
  // the unit, because it goes by the think handler.
  if (unit) unit->think = VehicleWreckThink;
}

void VehicleWreckThink(UnitRecord* unit) {
  auto* s = static_cast<VehicleBehaviour*>(unit->state);
  if (!s) return;
  // The rack is still updated, and a shell fired before the destruction still lands.
  UpdateRack(&s->rack);
  if (s->shellTimer > 0 && --s->shellTimer == 0) LandShell(s);
  for (int32_t i = 0; i < kVehicleWreckParts; ++i) {
    if (s->wreckParts[i] && !(s->wreckSettled & (1 << i))) MoveWreckPart(s, i);
  }
}

int32_t GroundObjectHit(UnitRecord* unit, int32_t, int32_t blast) {
  auto* s = static_cast<VehicleBehaviour*>(unit->state);
  if (!s) return 0;
  // A hit without blast harms only units marked fragile.
  if (blast == 0 && !(s->flags & kVehicleFragile)) return 0;
  DestroyVehicle(s, blast);
  // The result is 1 for the first destroying hit and 0 for later ones, so a caller can count a
  // kill once. The flag also satisfies list instruction 53.
  if (s->flags & kVehicleReported) return 0;
  s->flags |= kVehicleReported;
  return 1;
}

void DestroyGroundObjectState(UnitRecord* unit) {
  FreeBlock(unit->state);
  // The think handlers return early on a null state, so a unit may stay in the table after this.
  unit->state = nullptr;
}

VehicleBehaviour* GetGroundUnitState(const Model* model) {
  if (!model || !model->unit || !model->unit->state) return nullptr;
  const UnitThinkHandler think = model->unit->think;
  // The state pointer carries no type, so the think handler decides whether the cast is valid. A
  // new handler that uses VehicleBehaviour has to be added here.
  if (think == VehicleThink || think == ShipThink || think == SamSiteThink ||
      think == GunVehicleThink || think == Ss1cSiteThink) {
    return static_cast<VehicleBehaviour*>(model->unit->state);
  }
  return nullptr;
}

int32_t GetVehicleBehaviourKind(const UnitRecord* unit) {
  return unit != nullptr && unit->state != nullptr && unit->think == ShipThink
             ? kVehicleBehaviourShip
             : 0;
}

void SwitchGroundUnitRadar(RadarState* radar, bool on) {
  SetRadarMasterMode(radar, on ? kRadarGround : kRadarOff);
}

bool PlaceSiteFromMapObject(UnitRecord* unit, const char* name) {
  // A unit that already has a command list keeps it, and the marker is not consulted.
  if (unit->commands[0] != 0) return true;
  const Model* marker = FindModelNumbered(name, unit->number);
  if (!marker) return false;
  unit->waypoints[0] = marker->position;
  const int32_t skill = marker->spare >= 1 && marker->spare <= 5 ? marker->spare : 3;
  auto inside = [&](const char* area) {
    const uint16_t g = FindModelPolygonAtPointByName(marker->position, area);
    // Both 0 and kNoPolygonGroup count as outside the area.
    return g != 0 && g != kNoPolygonGroup;
  };
  std::vector<uint8_t> list = {0x0f, uint8_t(skill)};
  if (inside("RED")) {
    list.insert(list.end(), {0x0d, 1, 0x0c, 27});
  } else if (inside("BLUE")) {
    list.insert(list.end(), {0x0d, 0, 0x0c, 59});
  } else {
    list.insert(list.end(), {0, 0});  // no side: the list ends here
  }
  // Places the unit at waypoint 0 and then switches its radar on (0x27 is list instruction 39).
  // For skill 4 inside RED the whole list is 0f 04 0d 01 0c 1b 11 00 27 01.
  list.insert(list.end(), {0x11, 0, 0x27, 1});
  // Zeroing the whole list first leaves no old bytes behind the new ones.
  std::memset(unit->commands, 0, sizeof unit->commands);
  std::memcpy(unit->commands, list.data(), list.size());
  unit->commandPosition = 0;
  return true;
}

Model* FindNearestEnemy(const UnitRecord* unit, const Vector3& position, int32_t range,
                        bool airborneOnly) {
  if (!gUnitTable || !unit) return nullptr;
  const uint16_t side = unit->flags & (kUnitFriendly | kUnitEnemy);
  uint16_t enemy = 0;
  if (side == kUnitFriendly) enemy = kUnitEnemy;
  if (side == kUnitEnemy) enemy = kUnitFriendly;
  // A unit with no side, or with both side bits set, has no enemies.
  if (enemy == 0) return nullptr;
  Model* best = nullptr;
  int32_t bestDistance = 0;
  for (const UnitRecord& other : gUnitTable->units) {
    if (&other == unit || !other.created || !other.object) continue;
    // A candidate carrying both side bits is passed over as well.
    if (!(other.flags & enemy) || (other.flags & side)) continue;
    if (airborneOnly && !(other.flags & kUnitAirborne)) continue;
    Model* m = other.object;
    if (m->flags & kModelInactive) continue;
    const int32_t d = ChebyshevDistance(position, m->position);
    // A distance equal to the range still counts, and of two equally near units the earlier one in
    // the table wins.
    if (d > range) continue;
    if (!best || d < bestDistance) {
      best = m;
      bestDistance = d;
    }
  }
  return best;
}

bool IsUnitNear(UnitRecord* unit, Model* model, const uint8_t* operands, uint16_t* cursor,
                Model** cached) {
  UnitReference ref;
  // A reference of no known shape names a unit that is not there: it counts as near.
  if (!model || !DecodeUnitReference(operands + 1, &ref)) return true;
  Model* candidate = nullptr;
  if (ref.form == UnitReference::Form::kUnit) {
    // The name is looked up once and kept in the cache for later steps. A unit that does not exist
    // ends the wait, so the list cannot hang on it.
    if (!*cached) {
      char name[8];
      FormatUnitName(ref.kind, ref.number, name);
      *cached = FindUnitObjectByName(name);
      if (!*cached) return true;
    }
    candidate = *cached;
  } else {
    // The cursor continues from the previous call, and one candidate is judged per call, so a
    // search over many units spreads over several steps.
    int16_t c = int16_t(*cursor);
    const uint16_t mask = ref.form == UnitReference::Form::kAnyFriendly ? kUnitFriendly
                          : ref.form == UnitReference::Form::kAnyEnemy  ? kUnitEnemy
                                                                        : 0;
    for (int32_t guard = 0; guard <= kUnitTableRecords; ++guard) {
      candidate = FindNextUnitWithFlags(&c, mask);
      if (!candidate) break;
      if (ref.form != UnitReference::Form::kAnyOfKind) break;
      if (candidate->unit && candidate->unit->kind == ref.kind) break;
    }
    *cursor = uint16_t(c);
    if (!candidate) return false;
  }
  if (candidate == model || !candidate->unit || candidate->unit == unit) return false;
  // A parked unit does not count, however close it is: the candidate has to be flying or moving on
  // the ground.
  if (!(candidate->unit->flags & (kUnitAirborne | kUnitGroundMoving))) return false;
  // An operand of 2 reaches 240000 + 30000 = 270000, and the distance has to be below that.
  return ChebyshevDistance(candidate->position, model->position) < operands[0] * 120000 + kNearUnitSlack;
}

void CopyObjectPointToWaypoint(UnitRecord* unit, uint8_t waypoint, uint8_t vertex, uint8_t group,
                               const char* modelName) {
  if (!unit || waypoint >= kUnitWaypoints) return;
  Model* m = FindModel(modelName);
  if (!m || !m->vertexSet || !m->vertexSet->vertices) return;
  // The model's own position is the fallback when the group or the vertex is missing. The vertex
  // is added without turning it by the model's orientation, unlike in GroupVertex.
  Vector3 point = m->position;
  ModelPolygon* p = FindPolygonGroup(m, group);
  if (p && vertex < p->vertexCount) {
    const uint32_t index = p->references[vertex] / kVertexBytes;
    if (index < m->vertexSet->count) {
      const ModelVertex& v = m->vertexSet->vertices[index];
      point = Vector3{point.x + v.x, point.y + v.y, point.z + v.z};
    }
  }
  unit->waypoints[waypoint] = point;
}

void ExplodeAsGroundUnit(UnitRecord*, Model* model, int32_t n) {
  if (!model) return;
  if (n >= 4) {
    // From 4 upwards the number no longer matters and the radius is fixed; below that the blast
    // grows by 12000 for each unit, so 3 gives 36000.
    LargeExplosion(model, nullptr, model->position, kAreaBlastRadius);
  } else {
    ApplyWeaponImpact(model, model->position, n * 12000, 0);
  }
}

// The score is kept with its sign until the unit is destroyed: 0x18 with 50 stores -50, which
// ScoreMissionPoints then counts as 50 failure points.
bool ApplySharedStart(UnitRecord* unit, const StartInstruction& start, int16_t* scoreValue) {
  switch (start.opcode) {
    case 0x17:
      *scoreValue = int16_t(start.n);
      return true;
    case 0x18:
      *scoreValue = int16_t(-start.n);
      return true;
    case 0x3f:
      CopyObjectPointToWaypoint(unit, start.waypoint, start.vertex, start.group, start.modelName);
      return true;
    default:
      return false;
  }
}

ListStep RunSharedListInstruction(UnitRecord* unit, Model* model, const UnitInstruction& in,
                                  const ListWaits& w) {
  const uint8_t* op = in.operands;
  bool over = false;
  switch (in.opcode) {
    case 42:
      ExplodeAsGroundUnit(unit, model, op[0]);
      over = true;
      break;
    case 47: case 48: case 49: case 50:
      over = TimedWaitOver(w.waitUntil, in);
      break;
    case 52:
      over = IsUnitNear(unit, model, op, w.nearCursor, w.watchObject);
      // The cached unit must go when the wait ends, or the next wait of this kind would test the
      // old unit without looking up its own.
      if (over) {
        *w.nearCursor = 0;
        *w.watchObject = nullptr;
      }
      break;
    case 55:
      over = InsideWaitOver(w.watchArea, w.watchObject, in);
      break;
    case 57:
      PlaySoundEffect(op[0]);
      over = true;
      break;
    case 58:
      unit->commandPosition = op[0];
      // Returns before the length is added, because the new position is already absolute.
      return ListStep::kJumped;
    default:
      return ListStep::kNotShared;
  }
  if (!over) return ListStep::kWaiting;
  unit->commandPosition = uint8_t(unit->commandPosition + in.length);
  return ListStep::kNext;
}

// A value of 0 in waitUntil means that no wait is running. The operand is drawn once at the start
// and only the end step is kept, so a random wait does not change its length while it runs.
bool TimedWaitOver(int32_t* waitUntil, const UnitInstruction& in) {
  if (*waitUntil <= 0) {
    // Opcodes 47 and 48 count seconds, 49 and 50 minutes. A wait of 5 seconds begun at step 1000
    // ends at 1100 and is over when step 1101 comes.
    const int32_t per = in.opcode <= 0x30 ? kStepsPerSecond : kStepsPerMinute;
    *waitUntil = int32_t(gSimStep) + DrawUnitOperand(in) * per;
    // A wait of nothing ends at the next step.
    if (*waitUntil <= 0) *waitUntil = 1;
  }
  if (int32_t(gSimStep) <= *waitUntil) return false;
  *waitUntil = 0;
  return true;
}

bool InsideWaitOver(Model** area, Model** object, const UnitInstruction& in) {
  // Names are resolved only while a pointer is missing, so later steps go straight to the test.
  if (!*area || !*object) {
    char areaName[kUnitModelNameBytes + 1], name[kUnitModelNameBytes + 1];
    CopyUnitTextOperand(in, 0, kUnitModelNameBytes, areaName);
    CopyUnitTextOperand(in, kUnitModelNameBytes, kUnitModelNameBytes, name);
    *area = FindModel(areaName);
    *object = FindUnitObjectByName(name);
    // The name is tried as a unit first and then as a plain model.
    if (!*object) *object = FindModel(name);
  }
  // A missing area or object, or an area without polygons, ends the wait instead of holding the
  // list for ever.
  const bool over = !*area || !*object || !(*area)->root ||
                    FindModelPolygonAtPoint((*object)->position, *area) != kNoPolygonGroup;
  // Both pointers are cleared because watchObject also serves the "unit near" wait, which would
  // take a leftover object for its own.
  if (over) {
    *area = nullptr;
    *object = nullptr;
  }
  return over;
}
