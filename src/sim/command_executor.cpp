// The aircraft's command program at run time: one instruction per step, a waiting instruction
// tried again on the next step, and the multi-step instructions (taxi, take-off, approach, taxi
// route, landing pattern) with the throttle control they share.
#include <cstdlib>
#include <cstring>

#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/terrain_query.h"
#include "platform/fixed_math.h"
#include "platform/sound_bank.h"
#include "sim/ai_pilot.h"
#include "sim/aircraft_state.h"
#include "sim/aircraft_think.h"
#include "sim/cockpit_calls.h"
#include "sim/flight_context.h"
#include "sim/kinds.h"
#include "sim/nav_aids.h"
#include "sim/pilot_commands.h"
#include "sim/unit_commands.h"
#include "sim/weapons.h"

namespace {

// Runs an aircraft's command program by decoding the instruction at the unit's command position on
// each call and trying it once. RunAircraftCommand tells the handler whether this is the first
// try, and moves the position on only when the handler reports completion. The multi-step handlers
// keep their progress in the aircraft state, mainly routePoint, aiTarget and aiTimer, and set
// these up again on their first try. They steer by setting the autopilot and leave speed to
// SetThrottleForSpeed, which also brakes and keeps distance on the ground.
constexpr int32_t kFireCommand = 25;
// Compared with HorizontalDistance, so a point is reached inside a square reaching 1200 to each
// side, not inside a circle.
constexpr int32_t kReachedDistance = 1200;
constexpr int32_t kFarWaypoint = 7291341;
constexpr int32_t kLaserInRange = 72184266;
constexpr int32_t kWeaponModeBomb = 4;
constexpr int32_t kWeaponModeTv = 5;
constexpr int32_t kWeaponModeLaser = 8;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
bool Airborne(const AircraftState* s) { return (s->aircraftFlags & kAircraftAirborne) != 0; }
bool IsPlayer(const AircraftState* s) { return s == gPlayerAircraft; }

// Takes the larger of the two axis distances and ignores height: offsets of 900 and 1200 give
// 1200.
int32_t HorizontalDistance(const Vector3& a, const Vector3& b) {
  const int32_t dx = std::abs(a.x - b.x), dz = std::abs(a.z - b.z);
  return dx > dz ? dx : dz;
}
uint16_t BearingTo(const Vector3& from, const Vector3& to) {
  // The cast wraps a negative angle into the unsigned 16-bit range that headings use.
  return uint16_t(FixedAtan2(to.x - from.x, to.z - from.z));
}

// A throttle setting from idle up starts both engines.
void SetThrottle(AircraftState* s, int32_t throttle) {
  s->throttle = int16_t(throttle);
  // A setting below 60 leaves the running flags as they are; this function never stops an engine.
  if (throttle >= 60) {
    s->stateFlags |= kAircraftLeftEngineRunning | kAircraftRightEngineRunning;
    if (s->unit) s->unit->flags |= kUnitEnginesRunning;
  }
}

void FlapsUp(AircraftState* s) {
  // The rate is set only when there is something to retract, so repeated calls with the flaps up
  // start no movement.
  if (s->flapAngle > 0 || (s->aircraftFlags & kAircraftFlapsDown)) s->flapRate = -182;
  s->aircraftFlags &= uint16_t(~kAircraftFlapsDown);
}
void FlapsDown(AircraftState* s) {
  if (s->damage & kDamageFlaps) return;
  // The flag below records the command, not the arrival: it is set at once while the flaps are
  // still moving.
  if (s->flapAngle < 7280) s->flapRate = 182;
  s->aircraftFlags |= kAircraftFlapsDown;
}
void GearUp(AircraftState* s) {
  if (s->damage & kDamageGear) return;
  // The gear angle grows from 0 when down to 16384 when up. Only the rate is set here; the
  // gear-down flag is left alone.
  if (s->gearAngle < 16384) s->gearRate = 546;
}
void GearDown(AircraftState* s) {
  if (s->damage & kDamageGear) return;
  // Extends while the gear is not flagged down or still has an angle left, so FlyApproach can call
  // this on every step.
  if (!(s->aircraftFlags & kAircraftGearDown) || s->gearAngle > 0) s->gearRate = -546;
}

void EngageMode(AircraftState* s, int32_t mode) {
  SetAutopilotMode(&s->nav, mode);
  EngageAutopilot(&s->nav, 1);
}

void SteerToPoint(AircraftState* s, const Vector3& point) {
  // Overwrites the waypoint position in the nav block, so distances to the waypoint then refer to
  // this point.
  s->nav.waypointPosition = point;
  s->nav.steerByWaypoint = 1;
  // Mode 3 is engaged only when it is not already, since callers repeat this on every step.
  if (s->nav.engagedMode != 3) EngageMode(s, 3);
}

// The taxi speed towards a point: faster while the nose points at it.
void TaxiTowards(AircraftState* s, const Vector3& point) {
  const int32_t distance = HorizontalDistance(s->position, point);
  const int32_t off = std::abs(int32_t(AngleDelta(BearingTo(s->position, point), s->angles.heading)));
  // With the nose more than 182 off the bearing both limits are 50, so the aircraft turns slowly
  // before it speeds up.
  SetThrottleForSpeed(s, distance, 50, off <= 182 ? 405 : 50);
}

// The n-th vertex (ascending index) of a polygon group of a model, in world units.
bool GroupPoint(Model* model, int32_t group, int32_t n, Vector3* out, int32_t* count) {
  if (!model || !model->vertexSet || !model->vertexSet->vertices) return false;
  uint16_t indices[64];
  const int32_t total = ListGroupVertices(indices, 64, model, group);
  // The count is reported even when n is out of range, but stays unwritten when the model has no
  // vertices.
  if (count) *count = total;
  if (n < 0 || n >= total) return false;
  // Vertices are only shifted by the model's position; its orientation is not applied.
  const ModelVertex& v = model->vertexSet->vertices[indices[n]];
  *out = Vector3{model->position.x + v.x, model->position.y + v.y, model->position.z + v.z};
  return true;
}

bool ReferenceMatches(const UnitReference& ref, const UnitRecord& unit) {
  switch (ref.form) {
    case UnitReference::Form::kUnit: return unit.kind == ref.kind && unit.number == ref.number;
    case UnitReference::Form::kAnyOfKind: return unit.kind == ref.kind;
    case UnitReference::Form::kAnyFriendly: return (unit.flags & kUnitFriendly) != 0;
    case UnitReference::Form::kAnyEnemy: return (unit.flags & kUnitEnemy) != 0;
  }
  return false;
}

bool ReferencedUnitNear(const AircraftState* s, const uint8_t* reference, int32_t range) {
  UnitReference ref;
  if (!gUnitTable || !DecodeUnitReference(reference, &ref)) return false;
  for (const UnitRecord& u : gUnitTable->units) {
    // The first record of kind 0 ends the search, so used records must lie together at the front
    // of the table.
    if (u.kind == 0) break;
    if (&u == s->unit || !u.object || !ReferenceMatches(ref, u)) continue;
    // A matching unit counts only while it is flagged airborne or surface.
    if (!(u.flags & (kUnitAirborne | kUnitSurface))) continue;
    if (ChebyshevDistance(u.object->position, s->position) <= range) return true;
  }
  return false;
}

// Runs one instruction: true when it completed (the position then moves on unless the
// instruction set it itself, reported through *jumped).
bool RunInstruction(AircraftState* s, const UnitInstruction& in, bool first, bool* jumped) {
  UnitRecord* unit = s->unit;
  NavBlock* nav = &s->nav;
  const uint8_t* op = in.operands;
  switch (in.opcode) {
    // For the multi-step handlers 0 means still running, which keeps the program on this
    // instruction.
    case 0x19:
      return TaxiToWaypoint(s, op[0], first) != 0;
    case 0x1a:
      return TakeOff(s, first) != 0;
    case 0x1c:
    case 0x1d: {
      const int32_t n = DrawUnitOperand(in);
      SelectNavWaypoint(nav, n);
      EngageMode(s, 3);
      // Only the player's own program may change the panel; other aircraft run the same
      // instruction without touching it.
      if (IsPlayer(s)) SelectUpFrontPanelMode(nav->engagedMode != 0 ? 1 : 0);
      return true;
    }
    case 0x1e:
    case 0x1f:
      EngageMode(s, 4);
      SetHoldHeading(nav, CommandHeading(DrawUnitOperand(in)));
      return true;
    case 0x20:
      SetHoldAltitude(nav, op[0] * 120000);
      return true;
    case 0x21:
      SetHoldAltitude(nav, DrawHeldAltitude(op[0], op[1]));
      return true;
    case 0x22: {
      // The operand is a percentage of the maximum speed, capped at 6076. With a maximum of 7000,
      // operand 80 gives 80 * 6076 / 100 = 4860.
      const int32_t maximum = s->maximumSpeed < 6076 ? s->maximumSpeed : 6076;
      s->wantedSpeed = op[0] * maximum / 100;
      return true;
    }
    case 0x23:
      return true;
    case 0x24:
      return FlyApproach(s, first) != 0;
    case 0x25:
      SetSpeedBrake(s, op[0] != 0);
      return true;
    case 0x26: {
      const bool down = (s->aircraftFlags & kAircraftHookDown) != 0;
      // Acts only on a real change and with an undamaged hook. The instruction completes either
      // way, without waiting for the hook to finish moving.
      if ((op[0] != 0) != down && !(s->damage & kDamageHook)) {
        if (down) {
          s->hookRate = 364;
          s->aircraftFlags &= uint16_t(~kAircraftHookDown);
        } else {
          s->hookRate = -1456;
          s->aircraftFlags |= kAircraftHookDown;
        }
      }
      return true;
    }
    case 0x27:
      if (op[0] == 0) {
        SetRadarMasterMode(&s->radar, kRadarOff);
      } else if (s->radar.masterMode == kRadarOff) {
        SetRadarMasterMode(&s->radar, kRadarAir);
      }
      // The unit's flag is taken from the radar after the mode change, so that it agrees with what
      // the radar now does.
      if (unit) {
        if (RadarEmitting(&s->radar)) {
          unit->flags |= kUnitRadarEmitting;
        } else {
          unit->flags &= uint16_t(~kUnitRadarEmitting);
        }
      }
      return true;
    case 0x28: {
      // While steering to a waypoint the instruction waits until it is near enough; under any
      // other steering it goes ahead at once.
      if (nav->engagedMode == 3 && nav->steerByWaypoint && nav->waypointDistance >= kFarWaypoint) {
        return false;
      }
      // Store types are written as letters: 'A' selects type 0 and 'C' type 2. The weapon mode
      // tested below is read after this selection.
      SelectStoreType(&s->rack, op[0] - 'A');
      Vector3 point = nav->waypointPosition;
      // The target lies on the ground under the waypoint, so the waypoint's own height is
      // replaced.
      point.y = GetTerrainHeightUnderPoint(point);
      s->targetPoint = point;
      // Set in advance and taken back below when the weapon mode takes no ground target or no
      // model is found at the point.
      s->stateFlags |= kAircraftTargetDesignated;
      if (s->rack.weaponMode == kWeaponModeBomb || s->rack.weaponMode == kWeaponModeLaser) {
        s->rack.weaponMode = kWeaponModeLaser;
        s->inRange = kLaserInRange;
      } else if (s->rack.weaponMode == kWeaponModeTv) {
        Model* near[2] = {nullptr, nullptr};
        CollectModelsNearPoint(near, 2, point, 0);
        s->designatedTarget = near[0];
        if (!near[0]) s->stateFlags &= ~kAircraftTargetDesignated;
      } else {
        s->stateFlags &= ~kAircraftTargetDesignated;
      }
      return true;
    }
    case 0x29: {
      if (first) {
        // The timer counts rounds here, not steps. The store type is remembered so that a later
        // change of selection can be noticed.
        s->taskTimer = op[0];
        s->targetWork[0] = SelectedStoreType(&s->rack);
      }
      // When the selection no longer holds the remembered type the instruction ends, even with
      // rounds left.
      if (SelectedStoreType(&s->rack) != s->targetWork[0]) return true;
      if (s->taskTimer <= 0) return true;
      // A round is two fire commands on a step divisible by eight. Operand 3 therefore gives six
      // commands over three such steps, and the last one completes the instruction.
      if ((gSimStep & 7) == 0) {
        RunPilotCommand(s, kFireCommand);
        RunPilotCommand(s, kFireCommand);
        --s->taskTimer;
      }
      return s->taskTimer <= 0;
    }
    case 0x2a:
      // The explosion is set at the aircraft's own position. Operand 2 gives a strength of 24000;
      // 4 and above give the large explosion.
      if (op[0] < 4) {
        ApplyWeaponImpact(s->mainModel, s->position, op[0] * 12000, 0);
      } else {
        LargeExplosion(s->mainModel, s->mainModel, s->position, 420000);
      }
      return true;
    case 0x2b:
      // Completes close to the waypoint, or as soon as no target is designated, which is looked at
      // only on every 16th step.
      if (nav->waypointDistance < 120000) return true;
      return (gSimStep & 15) == 0 && !(s->stateFlags & kAircraftTargetDesignated);
    case 0x2c:
      return s->speed < 10;
    case 0x2d:
      // Operand 2 completes at less than 264000 from the waypoint.
      return nav->waypointDistance < op[0] * 120000 + 24000;
    case 0x2e:
      // The height is rounded to the nearest 120000 and must match exactly: operand 3 accepts
      // 300000 to 419999, so an aircraft above that band keeps waiting.
      return (s->position.y + 60000) / 120000 == op[0];
    case 0x2f:
    case 0x30:
    case 0x31:
    case 0x32: {
      if (first) {
        const int32_t per = in.opcode <= 0x30 ? 20 : 1200;
        // The end step is fixed on the first try. Operand 5 waits 100 steps for 0x2f and 0x30, and
        // 6000 steps for 0x31 and 0x32.
        s->taskTimer = int32_t(gSimStep) + DrawUnitOperand(in) * per;
      }
      // Comparing the signed difference keeps the wait right when the step counter wraps.
      return int32_t(gSimStep - uint32_t(s->taskTimer)) >= 0;
    }
    case 0x34:
      // The first operand byte is the range and the reference follows it: range 1 reaches 150000.
      return ReferencedUnitNear(s, op + 1, op[0] * 120000 + 30000);
    case 0x35:
      return (s->stateFlags & kAircraftKilled) != 0;
    case 0x36:
      return s->damage != 0;
    case 0x37: {
      char model[kUnitModelNameBytes + 1], name[kUnitModelNameBytes + 1];
      CopyUnitTextOperand(in, 0, kUnitModelNameBytes, model);
      CopyUnitTextOperand(in, kUnitModelNameBytes, kUnitModelNameBytes, name);
      Model* area = FindModel(model);
      Model* object = FindUnitObjectByName(name);
      // A name that finds nothing completes the instruction, so a missing object cannot hold up
      // the program.
      if (!area || !object) return true;
      return FindModelPolygonAtPoint(object->position, area) != kNoPolygonGroup;
    }
    case 0x38: {
      if ((gSimStep & 15) != 0) return false;
      // The old claim is given up before a new one is asked for, so an aircraft does not hold two
      // bases.
      ReleaseBaseClaim(s->claimedBase);
      s->claimedBase = 0;
      const int32_t claim = ClaimNearestBase(s->position);
      // 0 means refused and is tried again on a later 16th step; a negative result lets the
      // program go on with no base recorded.
      if (claim == 0) return false;
      s->claimedBase = claim > 0 ? claim : 0;
      return true;
    }
    case 0x39:
      PlaySoundEffect(op[0]);
      return true;
    case 0x3a:
      // Setting jumped stops RunAircraftCommand from adding this instruction's length to the new
      // position.
      unit->commandPosition = op[0];
      *jumped = true;
      return true;
    case 0x3b: {
      const int32_t target = UnitResetTarget(unit->commands, op[0]);
      // Without a target the instruction never completes and the program stays here.
      if (target < 0) return false;
      // Clears every state flag, the killed and score-counted ones included, so the aircraft can
      // score again after the reset.
      s->stateFlags = 0;
      s->damage = 0;
      unit->commandPosition = uint8_t(target);
      *jumped = true;
      return true;
    }
    case 0x3c:
    case 0x3d:
      // One flag serves both success and failure: after either has been counted, further score
      // instructions add nothing until 0x3b clears it.
      if (!(s->stateFlags & kAircraftScoreCounted)) {
        if (in.opcode == 0x3c) {
          gMissionSuccessPoints += op[0];
        } else {
          gMissionFailurePoints += op[0];
        }
        s->stateFlags |= kAircraftScoreCounted;
      }
      return true;
    case 0x3e:
      s->skill = int16_t(Clamp(op[0], 0, 5));
      return true;
    case 0x40:
    case 0x41:
      return TaxiRoute(s, op[0], in.opcode == 0x41, first) != 0;
    case 0x42:
    case 0x43:
      return FlyBaseLandingPattern(s, in.opcode == 0x43, first) != 0;
    case 0x44:
    case 0x45:
      s->wantedSpeed = DrawUnitOperand(in) * 101;
      return true;
    case 0x46:
      s->attackMode = int16_t(op[0]);
      return true;
    default:
      return false;  // no meaning for aircraft: the program stops here
  }
}

// The waits that leave the AI idle when they complete.
bool LeavesAiIdle(uint8_t opcode) {
  switch (opcode) {
    case 0x2b: case 0x2c: case 0x2d: case 0x2e: case 0x2f: case 0x30: case 0x34: return true;
    default: return false;
  }
}

}  // namespace

void SetThrottleForSpeed(AircraftState* s, int32_t distance, int32_t slow, int32_t fast) {
  const bool airborne = Airborne(s);
  bool stop = false;
  // Only on the ground does traffic matter; in the air the distance passed in is used unchanged.
  if (!airborne && gUnitTable) {
    // The nearest aircraft ahead on the ground limits the distance.
    for (const UnitRecord& u : gUnitTable->units) {
      if (u.kind == 0) break;
      if (&u == s->unit || !u.object) continue;
      const AircraftState* other = GetAircraftOfObject(u.object);
      if (!other) continue;
      const Vector3 d{other->position.x - s->position.x, other->position.y - s->position.y,
                      other->position.z - s->position.z};
      if (std::abs(d.y) > 1800) continue;
      const int32_t ch = FixedCos(s->angles.heading), sh = FixedSin(s->angles.heading);
      // Turns the offset into the aircraft's own axes, z ahead and x to the side. The shift by 14
      // removes the scale of the sine and cosine, and the 64-bit products keep large distances
      // from overflowing.
      const Vector3 local{int32_t((int64_t(ch) * d.x - int64_t(sh) * d.z) >> 14), d.y,
                          int32_t((int64_t(ch) * d.z + int64_t(sh) * d.x) >> 14)};
      // Aircraft behind are ignored, as are those further to the side than their own model radius.
      if (local.z <= 0 || std::abs(local.x) >= u.object->radius) continue;
      if (local.z < 2400) stop = true;
      if (local.z < distance) distance = local.z;
    }
  }
  int32_t wanted;
  if (stop) {
    wanted = 0;
  } else if (distance < 2400) {
    wanted = slow;
  } else if (distance < 31200) {
    // Rises evenly from slow at 2400 to fast at 31200. With limits 50 and 405, a distance of 16800
    // gives 50 + 355 * 14400 / 28800 = 227.
    wanted = slow + int32_t(int64_t(fast - slow) * (distance - 2400) / (31200 - 2400));
  } else {
    wanted = fast;
  }
  // Half the missing speed is added to idle, 60: wanted 405 at speed 365 gives 80. The lower limit
  // keeps the engines running.
  int32_t throttle = Clamp((wanted - s->speed) / 2 + 60, 60, 100);
  if (!airborne && throttle > 90) throttle = 90;
  SetThrottle(s, throttle);
  // Brakes come on only with the throttle at idle and the speed already reached, so they never
  // work against thrust.
  SetBrakes(s, s->speed >= wanted && throttle == 60);
  // Ends the afterburner that TakeOff may have left on, in both the stage and the unit's flag.
  if (s->afterburnerStage != 0) {
    s->afterburnerStage = 0;
    if (s->unit) s->unit->flags &= uint16_t(~kUnitAfterburner);
  }
}

int32_t TaxiToWaypoint(AircraftState* s, int32_t waypoint, bool first) {
  // The setup runs once, so selecting the waypoint and engaging the autopilot are not repeated on
  // later steps.
  if (first) {
    FlapsUp(s);
    SetBrakes(s, false);
    SetThrottle(s, 60);
    SelectNavWaypoint(&s->nav, waypoint);
    EngageMode(s, 3);
  }
  const Vector3 target = s->nav.waypointPosition;
  if (HorizontalDistance(s->position, target) <= kReachedDistance) {
    SetBrakes(s, false);
    return 1;
  }
  TaxiTowards(s, target);
  return 0;
}

int32_t TakeOff(AircraftState* s, bool first) {
  // An aircraft already flying has nothing to do. The test needs first, because later in a normal
  // take-off the aircraft is airborne too and must still climb out.
  if (Airborne(s) && first) return 1;
  const bool onCatapult = s->surfaceKind == 10;
  // instructionStep: 1 turning onto the autopilot's heading, 2 rolling.
  if (first) s->routePoint = (s->nav.engagedMode != 0 && !onCatapult) ? 1 : 0;
  // routePoint holds the phase: 1 while turning, 0 when ready for setup, 2 while rolling and
  // climbing. On a catapult the turn is left out.
  if (s->routePoint == 1) {
    const int32_t off = std::abs(int32_t(AngleDelta(s->nav.heldHeading, s->angles.heading)));
    if (off > 182) {
      // Distance 0 with both limits at 50 gives a slow turning roll, or a stop when another
      // aircraft is close ahead.
      SetThrottleForSpeed(s, 0, 50, 50);
      return 0;
    }
    s->routePoint = 0;
  }
  // Follows the end of the turn in the same step, as that sets the phase to 0.
  if (s->routePoint == 0) {
    s->routePoint = 2;
    // The heading is taken before the autopilot is disengaged and switched to mode 4, then handed
    // back once it is engaged again.
    const int32_t heading = s->nav.engagedMode != 0 ? s->nav.heldHeading : s->angles.heading;
    EngageAutopilot(&s->nav, 0);
    SetAutopilotMode(&s->nav, 4);
    EngageAutopilot(&s->nav, 1);
    SetHoldHeading(&s->nav, heading);
    SetHoldAltitude(&s->nav, s->position.y + 480000);
    if ((s->aircraftFlags & kAircraftHasAfterburner) && !(s->aircraftFlags & kAircraftFlapsDown)) {
      FlapsDown(s);
    }
    // On the catapult the brakes hold for this step; the check near the end releases them on a
    // later one, once the throttle is at 100.
    SetBrakes(s, onCatapult);
    s->afterburnerStage = (s->aircraftFlags & kAircraftHasAfterburner) ? 60 : 10;
    if (s->unit && (s->aircraftFlags & kAircraftHasAfterburner)) s->unit->flags |= kUnitAfterburner;
    SetThrottle(s, 100);
    RearmAndRefuel(s);
    return 0;
  }
  const int32_t h = s->heightAboveGround;
  // The gear and flaps wait for a height of 12000, and the take-off counts as finished only above
  // 60000.
  if (h > 12000 && (s->aircraftFlags & kAircraftGearDown)) {
    FlapsUp(s);
    GearUp(s);
    SetThrottle(s, 100);
  }
  if (h > 60000) return 1;
  if (!Airborne(s) && s->throttle == 100 && (s->stateFlags & kAircraftWheelBrakesOn)) {
    SetBrakes(s, false);
  }
  return 0;
}

namespace {

// Before landing the stores leave safe: six releases by the firing order, each falling inert as
// jettisoned stores do, then nothing is selected.
void ClearStoresForLanding(WeaponRack* rack) {
  for (int32_t i = 0; i < 6; ++i) {
    SelectNextStation(rack);
    // Fewer than six stores end the loop early.
    if (rack->selectedStation == kNoStation) break;
    ReleaseStoreAt(rack, kNoTarget, nullptr);
  }
  DeselectWeapons(rack);
}

}  // namespace

int32_t FlyApproach(AircraftState* s, bool first) {
  if (first) {
    SetApproachCoupling(&s->nav, 1);
    EngageMode(s, 6);
    ClearStoresForLanding(&s->rack);
    s->fuel = s->fuelCapacity + s->rack.externalFuel / 2;
  }
  // Repeated on every step below 2531, which is harmless because both calls act only on parts that
  // are not yet down.
  if (s->speed < 2531) {
    FlapsDown(s);
    GearDown(s);
  }
  if (Airborne(s)) {
    const int32_t approach = s->stallSpeed + 243;
    // Equal limits make the distance irrelevant: the aircraft holds 243 above its stall speed all
    // the way down.
    SetThrottleForSpeed(s, s->nav.coupledDistance, approach, approach);
    return 0;
  }
  SetThrottle(s, 60);
  // On the ground the brakes are on for one step in four, which slows the aircraft gently.
  SetBrakes(s, (gSimStep & 3) == 0);
  const UnitRecord* unit = s->unit;
  const int32_t next = unit->commandPosition + 1;
  // The byte after this instruction is looked at ahead of time. If it is a take-off, 0x1a, the
  // roll ends on touchdown instead of waiting for 810; the bounds test keeps the look inside the
  // program.
  const bool touchAndGo = next < kUnitCommandBytes && unit->commands[next] == 0x1a;
  if (s->speed <= 810 || touchAndGo) {
    EngageAutopilot(&s->nav, 0);
    SetApproachCoupling(&s->nav, 0);
    s->fuel = s->fuelCapacity + s->rack.externalFuel;
    return 1;
  }
  return 0;
}

int32_t TaxiRoute(AircraftState* s, int32_t group, bool holdShort, bool first) {
  if (first) {
    // The base is chosen once and kept in aiTarget, so the route cannot switch to another base on
    // the way.
    s->aiTarget = FindNearestBase(s->position, nullptr, nullptr);
    s->routePoint = 0;
    FlapsUp(s);
    SetBrakes(s, false);
    SetThrottle(s, 60);
  }
  Model* base = s->aiTarget;
  Vector3 point;
  int32_t count = 0;
  // With no base, or no such vertex in the group, the route counts as finished.
  if (!base || !GroupPoint(base, group, s->routePoint, &point, &count)) return 1;
  // Holds at the last vertex but one, so a route of five vertices stops at index 3 until a claim
  // is granted.
  if (holdShort && count >= 2 && s->routePoint == count - 2 &&
      HorizontalDistance(s->position, point) <= kReachedDistance) {
    SetBrakes(s, true);
    SetThrottle(s, 60);
    if ((gSimStep & 15) != 0) return 0;
    const int32_t claim = ClaimNearestBase(s->position);
    // Refused: the aircraft stays braked and asks again on a later 16th step. A negative result
    // lets it pass with no claim recorded.
    if (claim == 0) return 0;
    s->claimedBase = claim > 0 ? claim : 0;
    SetBrakes(s, false);
    ++s->routePoint;
    return 0;
  }
  if (HorizontalDistance(s->position, point) <= kReachedDistance) {
    if (s->routePoint + 1 >= count) {
      Vector3 previous;
      // At the end the autopilot is set to the direction of the last leg. A take-off that follows
      // finds this held heading and turns the aircraft onto it.
      if (count >= 2 && GroupPoint(base, group, count - 2, &previous, nullptr)) {
        EngageAutopilot(&s->nav, 0);
        SetAutopilotMode(&s->nav, 4);
        EngageAutopilot(&s->nav, 1);
        SetHoldHeading(&s->nav, BearingTo(previous, point));
      }
      return 1;
    }
    ++s->routePoint;
    return 0;
  }
  SteerToPoint(s, point);
  TaxiTowards(s, point);
  return 0;
}

int32_t FlyBaseLandingPattern(AircraftState* s, bool needClaim, bool first) {
  if (first) {
    s->aiTarget = FindNearestBase(s->position, nullptr, nullptr);
    Model* base = s->aiTarget;
    const uint16_t region = base ? FindModelPolygonAtPoint(s->position, base) : kNoPolygonGroup;
    // aiTimer is the number of the corner, 1 to 5. Starting in region 1 or 2 of the base begins at
    // corner 1, elsewhere at corner 4.
    s->aiTimer = (region == 1 || region == 2) ? 1 : 4;  // the corner flown to
    s->routePoint = 0;                                    // 1 once on the final approach
  }
  Model* base = s->aiTarget;
  if (!base) return FlyApproach(s, first);
  // The approach had its first step when routePoint was set to 1, so it must not be set up again.
  if (s->routePoint == 1) return FlyApproach(s, false);
  Vector3 corner;
  // Corner n is vertex n - 1 of group 104; a base without it is approached directly.
  if (!GroupPoint(base, 104, s->aiTimer - 1, &corner, nullptr)) {
    s->routePoint = 1;
    return FlyApproach(s, true);
  }
  corner.y = base->position.y + 120000;
  SteerToPoint(s, corner);
  SetHoldAltitude(&s->nav, base->position.y + 120000);
  if ((gSimStep & 3) == 0) KeepFormationSpeed(s, 2329);
  // The pattern is left only on the way to corner 5 and below 180000 above the base. A refused
  // claim keeps an aircraft that needs one circling, while one that does not goes on to land.
  if (s->aiTimer == 5 && s->position.y - base->position.y < 180000) {
    const int32_t claim = ClaimNearestBase(s->position);
    if (claim != 0) s->claimedBase = claim > 0 ? claim : 0;
    if (claim != 0 || !needClaim) {
      s->routePoint = 1;
      return FlyApproach(s, true);
    }
  }
  if (HorizontalDistance(s->position, corner) <= 240000) {
    // Every corner reached sets the fuel to half capacity, so waiting laps do not use it up.
    s->fuel = s->fuelCapacity / 2;
    // After corner 5 comes corner 1, which begins another lap.
    s->aiTimer = int16_t(s->aiTimer >= 5 ? 1 : s->aiTimer + 1);
  }
  return 0;
}

void RunAircraftCommand(AircraftState* s) {
  UnitRecord* unit = s->unit;
  if (!unit) return;
  UnitInstruction in;
  if (!DecodeUnitInstruction(*unit, &in)) return;  // outside the program or unsound: stopped
  // These opcodes have no case for aircraft. Returning without moving the position stops the
  // program here.
  if (in.opcode < 0x19 || in.opcode > 0x46 || in.opcode == 0x1b || in.opcode == 0x33 ||
      in.opcode == 0x3f) {
    return;
  }
  // A position changed from elsewhere restarts the count, so the new instruction gets its first
  // try.
  if (s->instructionPosition != unit->commandPosition) {
    s->instructionPosition = unit->commandPosition;
    s->instructionStep = 0;
  }
  const bool first = s->instructionStep == 0;
  bool jumped = false;
  // The waits that leave the AI idle let it patrol while they wait, and hold while it is busy
  // with an attack, so that the program goes on only once the AI is back on patrol. The player
  // flies the player's aircraft: its program's waits only watch (a patrol would hold its speed
  // with the throttle).
  const bool patrols = LeavesAiIdle(in.opcode) && !IsPlayer(s);
  if (patrols && s->aiState == kAiIdle) SetAiState(s, kAiPatrol);
  // The instruction is tried even while the AI is busy, but its result counts only on patrol. A
  // wait that has been met is therefore tested again later.
  const bool done = RunInstruction(s, in, first, &jumped) && (!patrols || s->aiState == kAiPatrol);
  if (!done) {
    // The count stops at its limit; wrapping round to 0 would make the instruction look new and
    // set it up again.
    if (s->instructionStep < 0x7fff) ++s->instructionStep;
    return;
  }
  if (patrols) SetAiState(s, kAiIdle);
  // Only an instruction that did not set the position itself is stepped over by its length.
  if (!jumped) unit->commandPosition = uint8_t(unit->commandPosition + in.length);
  // Step 0 gives the next instruction its first try, even when a jump leads back to the same
  // position.
  s->instructionStep = 0;
  s->instructionPosition = unit->commandPosition;
}
