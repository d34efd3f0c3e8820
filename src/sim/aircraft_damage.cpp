/*
 * Turns hits on an aircraft into damage bits, and an aircraft with all bits set into falling
 * wreckage. AircraftHit merges new damage into the state and calls KillAircraft once the damage
 * equals kAllDamage; that call releases three wreck pieces and replaces the unit's think routine,
 * so later steps run the wreck. For a lost player aircraft, WreckThink first settles the mission
 * outcome and at a later check asks to leave the flight. DestroyAircraft comes last: it records
 * where the player ended up, clears the shared pointers and frees the state. The mission point
 * totals and gSimRecord carry results between these stages.
 */
#include "sim/aircraft_damage.h"

#include <cstdlib>

#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/scene_grid.h"
#include "graphics/terrain_query.h"
#include "platform/fixed_math.h"
#include "platform/sound_bank.h"
#include "sim/ai_pilot.h"
#include "sim/aircraft_state.h"
#include "sim/cockpit_calls.h"
#include "sim/attached_effects.h"
#include "sim/effects.h"
#include "sim/flight_context.h"
#include "sim/kinds.h"
#include "sim/network_calls.h"
#include "sim/nav_aids.h"
#include "sim/radio.h"

namespace {

constexpr uint32_t kAllDamage = 0xFFFFFFFFu;
constexpr uint32_t kSystemsKeptByRandomHits = kDamageRadar | kDamageRelease | kDamageGun;
constexpr uint32_t kEnginesDestroyed = kDamageLeftEngine | kDamageRightEngine;
constexpr uint32_t kVitalParts = kDamageRoll | kDamagePitch | kDamageRudder | kEnginesDestroyed;
constexpr uint32_t kRepairedOnTurning = 0x3980;  // control and engine damage
constexpr uint16_t kRadioShotByPlayer = 0x8000;  // a wingman the player has shot once
constexpr int32_t kSoundGunHit = 23;
constexpr int32_t kSoundWreckImpact = 25;
constexpr int32_t kSoundKilled = 26;
constexpr int32_t kCallHit = 84;
constexpr int32_t kCallShotByPlayer = 105;
constexpr int32_t kCallTurning = 106;
constexpr int32_t kGunKillExplosion = 7200;
constexpr int32_t kWreckAliveHeight = 12000;
constexpr int32_t kWreckFall = 9;
constexpr int32_t kWreckFastImpact = -202;
constexpr int8_t kShipClass = 7;

// Wreck piece working values.
enum { kPieceVx, kPieceVy, kPieceVz, kPieceState, kPieceRoll };
// A piece starts flying, turns to rolling at its first soft ground contact, and ends as gone. Zero
// means gone, so clearing the work array also retires a slot that has no model.
enum { kPieceGone = 0, kPieceFlying = 1, kPieceRolling = 2 };

// The cast checks nothing but null, so the unit must be one whose state block really is an
// AircraftState. After DestroyAircraft the result is null.
AircraftState* StateOf(UnitRecord* unit) {
  return unit ? static_cast<AircraftState*>(unit->state) : nullptr;
}
// The wingman who talks on the radio (unit number 1).
bool IsReportingWingman(const AircraftState* s) { return s && (s->radioFlags & kAiReportingWingman); }
// Keeps the low byte and reads it as -128 to 127, so 200 becomes -56.
int32_t SignedByte(int32_t v) { return int8_t(uint8_t(uint32_t(v) & 0xff)); }
int32_t Sign(int32_t random, int32_t bit) { return (random & bit) ? -1 : 1; }

// 1 means undecided, 2 success and 3 failure. A recorded outcome wins over the point totals, so
// with a record present a change in points shows here only after EndMission has copied it. Failure
// is tested before success.
int32_t Outcome() {
  if (gSimRecord) return gSimRecord->outcome;
  if (gMissionFailurePoints >= kMissionDecidingPoints) return 3;
  if (gMissionSuccessPoints >= kMissionDecidingPoints) return 2;
  return 1;
}

// Success already reached is kept: losing the aircraft afterwards does not turn the mission into a
// failure.
void FailMission() {
  if (gMissionSuccessPoints < kMissionDecidingPoints) gMissionFailurePoints = kMissionDecidingPoints;
}

// The flag makes the score count once per aircraft. A value of -30 adds 30 failure points, a value
// of 30 adds 30 success points.
void CountScore(AircraftState* s) {
  if (s->stateFlags & kAircraftScoreCounted) return;
  if (s->scoreValue < 0) gMissionFailurePoints += -s->scoreValue;
  if (s->scoreValue > 0) gMissionSuccessPoints += s->scoreValue;
  s->stateFlags |= kAircraftScoreCounted;
}

// The collision grid is touched only if the piece is listed there, so hiding a piece again is
// harmless.
void HidePiece(Model* piece) {
  piece->flags |= kModelInactive;
  if (piece->flags & kModelInCollisionList) RemoveModelFromCollisionGrid(piece);
}

// Advances one piece by one step: drag and tumbling while it flies, then gravity, movement and
// ground contact. Rolling pieces skip the drag and tumbling but still fall and bounce.
void StepPiece(AircraftState* s, int32_t i) {
  Model* piece = s->wreckPieces[i];
  int32_t* w = s->wreckWork[i];
  if (!piece || w[kPieceState] == kPieceGone) return;
  ModelOrientation* o = piece->orientation;
  Angles3 a = o ? o->angles : Angles3{0, 0, 0};
  if (w[kPieceState] == kPieceFlying) {
    switch (i) {
      case 0: {
        // Integer division drops the fraction, so this drag does nothing while the speed is below
        // 256 in size.
        w[kPieceVx] -= w[kPieceVx] / 256;
        w[kPieceVy] -= w[kPieceVy] / 256;
        w[kPieceVz] -= w[kPieceVz] / 256;
        // Closes an eighth of the remaining angle each step, which eases the nose down instead of
        // snapping it.
        a.pitch = uint16_t(a.pitch + AngleDelta(-2730, a.pitch) / 8);
        // The sine argument advances by 4096 of 65536 per step, so the wobble repeats every 16
        // steps and swings up to 546 either side of the roll saved at the kill.
        const int32_t wobble = (FixedSin(int32_t((gSimStep * 4096u) & 0xffffu)) * 546) >> 14;
        a.roll = uint16_t(a.roll + AngleDelta(wobble + w[kPieceRoll], a.roll) / 8);
        break;
      }
      case 1:
        w[kPieceVx] -= w[kPieceVx] / 128;
        w[kPieceVz] -= w[kPieceVz] / 128;
        // Stronger vertical drag limits the fall: at -576 the drag gives back 9, exactly what
        // gravity takes below.
        w[kPieceVy] -= w[kPieceVy] / 64;
        a.pitch = uint16_t(a.pitch + 910);
        a.heading = uint16_t(a.heading + 4550);
        break;
      default:
        w[kPieceVx] -= w[kPieceVx] / 128;
        w[kPieceVy] -= w[kPieceVy] / 128;
        w[kPieceVz] -= w[kPieceVz] / 256;
        a.roll = uint16_t(a.roll + 45);
        a.pitch = uint16_t(a.pitch + 4550);
        a.heading = uint16_t(a.heading + 27);
        break;
    }
  }
  w[kPieceVy] -= kWreckFall;
  Vector3 p = piece->position;
  p.x += w[kPieceVx];
  p.y += w[kPieceVy];
  p.z += w[kPieceVz];

  // The ground is looked for from the height the piece fell from, so a fast piece cannot pass
  // through a thin surface within one step.
  ResetHeightQuery();
  const uint16_t surface =
      GetGroundHeightWithObjects(Vector3{p.x, piece->position.y, p.z}, piece);
  const int32_t ground = gHeightQueryResult;
  const Model* under = gHeightQueryModel;
  // While a piece is this far above the ground the countdown restarts, so wreckage from a high
  // kill is not removed in mid-air.
  if (ground != kNoHeight && p.y > ground + kWreckAliveHeight) s->taskTimer = kWreckTimer;
  if (ground != kNoHeight && p.y <= ground) {
    p.y = ground;
    // Water swallows every piece, but on other surfaces only piece 0 can break up. Dropped with no
    // vertical speed it loses 9 per step: after 22 steps it has -198 and bounces, after 23 it has
    // -207 and is destroyed.
    if (surface == kSurfaceWater || (i == 0 && w[kPieceVy] < kWreckFastImpact)) {
      w[kPieceState] = kPieceGone;
      HidePiece(piece);
      if (i == 0) {
        PlaySoundEffect(kSoundWreckImpact);
        SetModelBurning(piece, 0, 0);
      }
      if (surface == kSurfaceWater) {
        StartSplash(p, piece->radius / (i == 0 ? 4 : 8));
      } else if (under && under->modelClass == kShipClass) {
        SetModelBurning(piece, piece->radius, 1);
      } else {
        StartGroundExplosion(p, piece->radius);
        PlaceCrater(p, piece->radius / 2);
        StartFireSmoke(p, piece->radius / 4);
      }
    } else {
      w[kPieceState] = kPieceRolling;
      // Each contact costs an eighth of the sideways speed and reverses half of the fall, so -100
      // becomes 50 upwards.
      w[kPieceVx] -= w[kPieceVx] / 8;
      w[kPieceVz] -= w[kPieceVz] / 8;
      w[kPieceVy] = -w[kPieceVy] / 2;
      a.roll = 0;
      a.pitch = uint16_t(i == 0 ? -911 : (i == 2 ? 1456 : 0));
    }
  }
  SetModelPosition(piece, p);
  SetModelOrientation(piece, &a);
}

}  // namespace

// Returns 1 only for the hit that kills, and 0 for a missing state or an aircraft already killed.
// A positive blast is handled as an explosion, anything else as a gun hit.
int32_t AircraftHit(UnitRecord* unit, int32_t sourceClass, int32_t blast) {
  AircraftState* s = StateOf(unit);
  if (!s || (s->stateFlags & kAircraftKilled)) return 0;
  const bool player = s == gPlayerAircraft;
  int32_t level = 0;
  if (sourceClass == 1) level = gSimRecord ? gSimRecord->damageLevelClass1 : 0;
  else if (sourceClass != 0) level = gSimRecord ? gSimRecord->damageLevelClass23 : 0;

  uint32_t added = 0;
  bool destroyed = false;
  const int32_t radius = s->mainModel ? s->mainModel->radius : 0;
  if (blast > 0) {
    // A blast above four times the model radius destroys outright: with radius 100, 401 does and
    // 400 does not. The 64-bit arithmetic keeps large values from overflowing.
    if (int64_t(blast) > 4 * int64_t(radius)) {
      destroyed = true;
      s->fineVelocity.x += int32_t((int64_t(SignedByte(gStepRandom1)) * blast) >> 14);
      s->fineVelocity.y += blast >> 8;
      s->fineVelocity.z += int32_t((int64_t(SignedByte(gStepRandom2)) * blast) >> 14);
    }
    if (!player) {
      // For other aircraft the first blast spares radar, release and gun; a later one may take
      // them too. Once both engines are gone, the next blast destroys.
      if (s->damage != 0) {
        if ((s->damage & kEnginesDestroyed) != kEnginesDestroyed) added |= RandomBitPattern(level + 7);
        else destroyed = true;
      } else {
        added |= RandomBitPattern(level + 7) & ~kSystemsKeptByRandomHits;
      }
      if (level >= 4) destroyed = true;
    } else {
      added |= RandomBitPattern(level + 5) & ~kSystemsKeptByRandomHits;
    }
    // One random sign drives both pitch rate and pitch angle, so the nose jumps the same way it
    // then keeps turning.
    const int32_t s1 = Sign(gStepRandom1, 0x1000), s2 = Sign(gStepRandom1, 0x2000);
    const int32_t s3 = Sign(gStepRandom2, 0x1000), s4 = Sign(gStepRandom2, 0x2000);
    s->pitchRate += s1 * 227;
    s->yawRate += s2 * 227;
    s->rollRate += s3 * 227;
    s->angles.roll = AngleAdd(s->angles.roll, s4 * 182);
    s->angles.pitch = AngleAdd(s->angles.pitch, s1 * 182);
    s->angles.heading = AngleAdd(s->angles.heading, s3 * 182);
  } else {
    if (player) PlaySoundEffect(kSoundGunHit);
    // Gives a nudge between -18 and 17, since the signed byte is multiplied by 18 and divided by
    // 128.
    s->sideslip += (SignedByte(gStepRandom1) * 18) >> 7;
    s->angleOfAttack += (SignedByte(gStepRandom2) * 18) >> 7;
    added |= RandomBitPattern(level + 6);
  }

  // Must be read before the flag is set further down, or the first-hit radio call would never be
  // made.
  const bool hitBefore = (s->stateFlags & kAircraftHasBeenHit) != 0;
  if (IsReportingWingman(s) && !(s->stateFlags & kAircraftEjected)) {
    if (sourceClass != 3) {
      if (!hitBefore) QueueRadioCall(kCallHit);
    } else if (!(s->radioFlags & kRadioShotByPlayer)) {
      s->radioFlags |= kRadioShotByPlayer;
      QueueRadioCall(kCallShotByPlayer);
    } else {
      // Shot twice by the player: the wingman turns on him.
      QueueRadioCall(kCallTurning);
      s->skill = 5;
      s->damage &= ~kRepairedOnTurning;
      // The new damage is cleared as well, otherwise this same hit would undo the repair when it
      // is merged below.
      added &= ~kRepairedOnTurning;
      if (unit) unit->flags = uint16_t((unit->flags & ~kUnitFriendly) | kUnitEnemy);
    }
  }

  // The invulnerability options keep the player's parts from every hit. A hit that destroys the
  // aircraft outright wrecks each part the options leave open, and kills the player only when
  // those include the vital ones, the flight controls and the engines: with every option on the
  // blast kills (the mask's 21 bits alone never make "all bits"), with every option off nothing
  // is damaged.
  const uint32_t open = player && gSimRecord ? gSimRecord->damageMask : kAllDamage;
  if (destroyed && (open & kVitalParts) == kVitalParts) {
    s->damage = kAllDamage;
  } else {
    s->damage |= (destroyed ? kAllDamage : added) & open;
  }

  // One damaged engine is enough, and the flag keeps the trail from being started twice. This
  // precedes the kill, which puts the main model's fire out again.
  if ((s->damage & (kDamageLeftEngine | kDamageRightEngine)) && !(s->stateFlags & kAircraftSmokeTrail)) {
    s->stateFlags |= kAircraftSmokeTrail;
    SetModelBurning(s->mainModel, radius * 2 / 3, 1);
  }

  bool killedNow = false;
  if (s->damage == kAllDamage) {
    // Read before the call, because KillAircraft sets this flag itself.
    killedNow = !(s->stateFlags & kAircraftKilled);
    KillAircraft(s);
  }
  s->stateFlags |= kAircraftHasBeenHit;
  if (!killedNow) return 0;
  // The kill (not the first hit) is what the caller tallies.
  if (sourceClass == 3 && !player && !IsReportingWingman(s) && unit && !(unit->flags & kUnitFriendly)) {
    // Rotates through calls 99, 100 and 101 by step number.
    QueueRadioCall(99 + int32_t(gSimStep % 3));
    if (blast <= 0 && s->mainModel) StartGroundExplosion(s->mainModel->position, kGunKillExplosion);
  }
  return 1;
}

// Setting the killed flag first makes a second call return at once, so score, counters and wreck
// pieces are handled once.
void KillAircraft(AircraftState* s) {
  if (!s || (s->stateFlags & kAircraftKilled)) return;
  s->stateFlags |= kAircraftKilled;
  UnitRecord* unit = s->unit;
  const bool player = s == gPlayerAircraft;
  const bool ejected = (s->stateFlags & kAircraftEjected) != 0;
  static const uint32_t kNetworkKind = (uint32_t('N') << 24) | (uint32_t('E') << 16) |
                                       (uint32_t('T') << 8) | uint32_t('W');
  // Only a network player's slot has a result counter; other numbers would write past them.
  if (gSimRecord && gSimRecord->missionType == 1 && unit && unit->kind == kNetworkKind &&
      unit->number >= 0 && unit->number < kFlightResultCounters) {
    ++gSimRecord->resultCounters[unit->number];
  }
  CountScore(s);
  s->rack.rackFlags &= uint8_t(~kRackGunFiring);
  s->damage = kAllDamage;
  if (unit) unit->flags &= uint16_t(kUnitFriendly | kUnitEnemy);
  if (s->claimedBase > 0) ReleaseBaseClaim(s->claimedBase);
  s->claimedBase = 0;
  // A player who has ejected is left out here; WreckThink settles the pilot's fate once the seat
  // is down.
  if (player && !ejected) {
    if (gSimRecord) {
      gSimRecord->pilotState = 2;
      gSimRecord->aircraftLost = 1;
    }
    FailMission();
    // The loss takes the engine's voice and silences every other sound at once.
    for (int32_t voice = 1; voice <= 3; ++voice) StopVoiceSounds(voice);
    PlaySoundOnVoice(0, kSoundKilled);
  }
  Model* main = s->mainModel;
  if (main) {
    main->flags |= kModelInactive;
    if (main->flags & kModelInCollisionList) RemoveModelFromCollisionGrid(main);
    SetModelBurning(main, 0, 0);
  }
  if (s->shadowModel) s->shadowModel->flags |= kModelInactive;
  // The product wraps as 32 bits: only its low byte counts.
  const int32_t random =
      SignedByte(int32_t(uint32_t(unit ? unit->number : 1) * uint32_t(gStepRandom1)));
  for (int32_t i = 0; i < 3; ++i) {
    Model* piece = s->wreckPieces[i];
    int32_t* w = s->wreckWork[i];
    for (int32_t k = 0; k < 6; ++k) w[k] = 0;
    if (!piece) continue;
    Vector3 offset;
    InverseRotateVectorScaled(&offset, s->wreckOffsets[i], s->angles);
    SetModelPosition(piece, Vector3{s->position.x + offset.x, s->position.y + offset.y,
                                    s->position.z + offset.z});
    SetModelOrientation(piece, &s->angles);
    piece->flags &= uint16_t(~kModelInactive);
    RefileModelInScene(piece);
    // Piece 0 gets no push and the others get nearly equal ones. Unit 3 with a step random of 100
    // gives 300, whose low byte is 44: piece 1 adds 22 * 2 and piece 2 adds 11 * 4, both 44.
    w[kPieceVx] = s->velocity.x + (random >> i) * i * 2;
    w[kPieceVy] = s->velocity.y;
    w[kPieceVz] = s->velocity.z + (random >> i) * i * 2;
    w[kPieceState] = kPieceFlying;
    w[kPieceRoll] = int16_t(s->angles.roll);
    if (i == 0) {
      SetModelBurning(piece, piece->radius, 1);
      StartFuelFire(piece, piece->radius);
    }
  }
  if (unit) {
    unit->think = unit->kind == kNetworkKind ? NetworkWreckThink : WreckThink;
  }
  s->taskTimer = kWreckTimer;
  Model* piece0 = s->wreckPieces[0];
  if (main && gPadlockTarget == main) RefreshPadlock();
  if (main && piece0) RetargetAircraftView(main, piece0);
  if (player && !ejected && piece0) ViewFromObjectOrChase(piece0);
}

// Runs each step in place of the normal think routine, so it must also keep the rack and the
// ejection seat updated.
void WreckThink(UnitRecord* unit) {
  AircraftState* s = StateOf(unit);
  if (!s) return;
  // Tested every 64 steps. An undecided mission is failed and recorded first; the exit request
  // follows at a later test, when the outcome reads 2 or more.
  if ((gSimStep & 63) == 0 && s == gPlayerAircraft) {
    if (Outcome() < 2) {
      if (!(s->stateFlags & kAircraftEjected)) {
        // The timer restarts while pieces are high, so this waits until the wreck has been low for
        // about 100 steps.
        if (s->taskTimer < kWreckTimer - 100) {
          FailMission();
          EndMission();
        }
      } else if (s->seat.state >= kSeatDown || (s->seat.state == kSeatDescending && s->seat.timer > 200)) {
        if (gSimRecord && gSimRecord->pilotState == 0) gSimRecord->pilotState = 1;
        FailMission();
        EndMission();
      }
    } else {
      RequestFlightExit(kFlightExitDown);
    }
  }
  UpdateRack(&s->rack);
  if (s->stateFlags & kAircraftEjected) UpdateEjectionSeat(&s->seat);
  for (int32_t i = 0; i < 3; ++i) StepPiece(s, i);
  // Counted after the pieces move, so a restart made this step is respected. Resting at 0 repeats
  // the cleanup on later steps without letting the timer run away.
  if (--s->taskTimer < 0) {
    for (int32_t i = 0; i < 3; ++i) {
      if (!s->wreckPieces[i]) continue;
      HidePiece(s->wreckPieces[i]);
      s->wreckWork[i][kPieceState] = kPieceGone;
    }
    if (s->wreckPieces[0]) SetModelBurning(s->wreckPieces[0], 0, 0);
    s->taskTimer = 0;
  }
}

// Apart from the NETW kind, a unit counts as an aircraft when its kind's destroy routine is
// DestroyAircraft, so a new kind using that routine is included automatically.
bool IsAircraftUnit(const UnitRecord* unit) {
  if (unit == nullptr) return false;
  if (unit->kind == MakeKindCode("NETW")) return true;
  const ObjectKind* row = FindObjectKind(unit->kind);
  return row != nullptr && row->destroy == DestroyAircraft;
}

// The landing place is worked out first, while the state and the view object can still be read.
void DestroyAircraft(UnitRecord* unit) {
  AircraftState* s = StateOf(unit);
  if (s && s == gPlayerAircraft) {
    const Vector3 at = gCockpitViewObject ? gCockpitViewObject->position : s->position;
    int32_t place = kLandedElsewhere;
    bool carrier = false;
    for (int32_t n = 0; n < 100 && !carrier; ++n) {
      const Model* c = FindNthModel("CARR", n);
      if (!c) break;
      // Tests a square around the carrier, each axis on its own. Widening to 64 bits keeps the
      // subtraction from overflowing.
      carrier = std::llabs(int64_t(c->position.x) - s->position.x) < kCarrierLandingReach &&
                std::llabs(int64_t(c->position.z) - s->position.z) < kCarrierLandingReach;
    }
    if (carrier) {
      place = kLandedCarrierOrRed;
    } else {
      Model* red = FindModel("RED");
      Model* blue = FindModel("BLUE");
      if (red && FindModelPolygonAtPoint(at, red) != kNoPolygonGroup) place = kLandedCarrierOrRed;
      else if (blue && FindModelPolygonAtPoint(at, blue) != kNoPolygonGroup) place = kLandedBlue;
    }
    if (gSimRecord) {
      gSimRecord->landingPlace = place;
      if (place != kLandedCarrierOrRed) gSimRecord->aircraftLost = 1;
    }
    gPlayerAircraft = nullptr;
    gCockpitViewObject = nullptr;
  }
  // Shared pointers are cleared before the block is freed, so none is left pointing at released
  // memory.
  if (s && s == gWingman1) gWingman1 = nullptr;
  if (s && s == gWingman2) gWingman2 = nullptr;
  if (unit) {
    FreeBlock(unit->state);
    unit->state = nullptr;
  }
}

// Copies a decided result into the record, failure first. If neither total has reached the limit,
// the recorded outcome stays as it was.
void EndMission() {
  if (!gSimRecord) return;
  if (gMissionFailurePoints >= kMissionDecidingPoints) gSimRecord->outcome = 3;
  else if (gMissionSuccessPoints >= kMissionDecidingPoints) gSimRecord->outcome = 2;
}
