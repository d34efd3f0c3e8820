// The pilot commands: one action per command byte of the control frame. Most are toggles (a held
// key sends its command once; the motion goes on until the same command comes again), and every
// effect depends only on the aircraft's state, so a logged command stream replays exactly.
#include <climits>
#include <cstdlib>

#include "graphics/object_database.h"
#include "graphics/terrain_query.h"
#include "platform/fixed_math.h"
#include "platform/flight_input.h"
#include "platform/sound_bank.h"
#include "sim/ai_pilot.h"
#include "sim/aircraft_state.h"
#include "sim/aircraft_think.h"
#include "sim/cockpit_calls.h"
#include "sim/aircraft_damage.h"
#include "sim/pilot_commands.h"
#include "sim/radar.h"
#include "sim/radio.h"
#include "sim/ejection_seat.h"
#include "sim/unit_table.h"
#include "sim/attached_effects.h"
#include "sim/weapons.h"

namespace {

// The gear, navigation and selection sounds are handed back by RunPilotCommand to its caller. The
// gun, dispense, brake and friend sounds are played here directly, and only for the player's
// aircraft.
constexpr int32_t kSoundGun = 2;
constexpr int32_t kSoundGearFlapsHook = 5;
constexpr int32_t kSoundNavigation = 6;
constexpr int32_t kSoundSelection = 147;
constexpr int32_t kSoundDispense = 8;
constexpr int32_t kSoundBrakesOn = 9;
constexpr int32_t kSoundFriend = 22;
constexpr int32_t kLaserInRange = 72184266;
// With both radar cursor axes at this value the cursor counts as parked, and command 20 steps
// through the contacts instead of looking under the cursor.
constexpr int32_t kCursorHome = 230;
// Starting value of both the flare timer and the chaff timer.
constexpr int32_t kFlareSteps = 60;
constexpr int32_t kFlareDrop = 303;  // the flare leaves this far below the aircraft
// Command 99 does nothing at or below this amount and does not take the fuel under it.
constexpr int32_t kFuelDumpFloor = 3200;

bool IsPlayerAircraft(const AircraftState* s) { return s == gPlayerAircraft; }
bool Airborne(const AircraftState* s) { return (s->aircraftFlags & kAircraftAirborne) != 0; }
bool EngineRunning(const AircraftState* s) {
  return (s->stateFlags & (kAircraftLeftEngineRunning | kAircraftRightEngineRunning)) != 0;
}
// Returns a reference so that callers can set and clear bits without first testing for a unit.
// Writes for an aircraft with no unit land in one shared dummy, so a value read back from it would
// mean nothing.
uint16_t& UnitFlags(AircraftState* s) {
  static uint16_t none = 0;
  return s->unit ? s->unit->flags : none;
}

// The engines light only from throttle 60 up; a lower value would be stored and leave the running
// flags as they were. Both callers pass at least 60.
void StartEngines(AircraftState* s, int32_t throttle) {
  s->throttle = int16_t(throttle);
  if (throttle >= 60) {
    s->stateFlags |= kAircraftLeftEngineRunning | kAircraftRightEngineRunning;
    UnitFlags(s) |= kUnitEnginesRunning;
  }
}

// Drops the flags alone. The designated object and the target point keep their old values, so code
// must test the designated flag before it trusts either of them.
void ClearDesignation(AircraftState* s) {
  s->stateFlags &= ~(kAircraftTargetDesignated | kAircraftTargetPointTracked);
}

// Goes further than ClearDesignation by also emptying the target list and forgetting the object.
// The radar's lock and lockedWeaponTarget are separate and stay.
void ClearTargets(AircraftState* s) {
  ClearDesignation(s);
  s->designatedTarget = nullptr;
  for (Model*& m : s->targetList) m = nullptr;
  s->targetWork[0] = s->targetWork[1] = s->targetWork[2] = 0;
}

// Designates the entry after the designated object in the target list, the first when it is
// not listed; nothing when the list is empty.
void DesignateNextListed(AircraftState* s) {
  // The list ends at its first null entry or at kTargetListSize, so entries must be packed from
  // the front.
  int32_t count = 0;
  while (count < kTargetListSize && s->targetList[count] != nullptr) ++count;
  if (count == 0) return;
  // With three entries and the second designated, i = 1 gives next = 2. With the last designated,
  // (2 + 1) % 3 goes back to 0. An object that is not listed leaves next at 0.
  int32_t next = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (s->targetList[i] == s->designatedTarget) next = (i + 1) % count;
  }
  s->designatedTarget = s->targetList[next];
  s->stateFlags |= kAircraftTargetDesignated;
}

// This and the two helpers below take no aircraft further than the player test. Other aircraft run
// the same commands and must not turn the player's display pages.
void WeaponsPage(AircraftState* s, int16_t page) {
  if (IsPlayerAircraft(s)) SetWeaponsDisplayPage(page);
}
void SituationPage(AircraftState* s, int32_t page) {
  if (IsPlayerAircraft(s)) SetSituationDisplayPage(page);
}
void UpFront(AircraftState* s, int32_t mode) {
  if (IsPlayerAircraft(s)) SelectUpFrontPanelMode(mode);
}

// Copies the radar's present state into the unit's flags, so it has to run after the radar call
// whose result it mirrors, since that call may change standby by itself.
void RadarEmittingFollows(AircraftState* s) {
  if (RadarEmitting(&s->radar)) {
    UnitFlags(s) |= kUnitRadarEmitting;
  } else {
    UnitFlags(s) &= uint16_t(~kUnitRadarEmitting);
  }
}

void RadarCursorHome(AircraftState* s) {
  s->radarCursorX = kCursorHome;
  s->radarCursorY = kCursorHome;
}

// A null target keeps the padlock on the object it already had.
void SetPadlock(AircraftState* s, Model* target) {
  if (IsPlayerAircraft(s) && target) gPadlockTarget = target;
}

// Designates the ground (and in TV mode an object) along the sight line ahead and below.
void DesignateAhead(AircraftState* s) {
  const bool tv = s->rack.weaponMode == kWeaponModeTvGuided;
  Vector3 dir;
  if (tv) {
    // Sines and cosines carry 16384 as one, so a product of two is divided by 16384 once. The
    // vector is in the aircraft's axes, z ahead and y up, and the next call turns it into world
    // axes.
    const Vector3 body{FixedSin(s->cursorAzimuth) * FixedCos(s->cursorElevation) / 16384,
                       FixedSin(s->cursorElevation),
                       FixedCos(s->cursorAzimuth) * FixedCos(s->cursorElevation) / 16384};
    InverseRotateVectorScaled(&dir, body, s->angles);
  } else {
    // Angles run at about 182 units to the degree, so -1274 is about 7 degrees down. A pitch of
    // -500 is replaced by -1274, while -2000 is kept.
    int32_t pitch = AngleDelta(s->angles.pitch, 0);
    // Level or climbing: a fixed depression; diving steeply: the nose line.
    if (pitch > -1274) pitch = -1274;
    const int32_t c = FixedCos(pitch);
    dir = Vector3{FixedSin(s->angles.heading) * c / 16384, FixedSin(pitch),
                  FixedCos(s->angles.heading) * c / 16384};
  }
  // A sight line that is level or points up does not come down to the ground. Leaving here keeps
  // the former designation and also guarantees that the divisor below is at least 1.
  if (dir.y >= 0) return;
  // The sight line followed down by the height above the ground: position + dir x height / -dir.y,
  // each axis truncated. In integers, so the point never depends on how a compiler rounds: the
  // height comes off exactly, x and z are one multiply-divide each.
  const int64_t height = s->heightAboveGround > 0 ? s->heightAboveGround : 1;
  const int64_t down = -int64_t(dir.y);
  // From 1000 with d = 8192, height 500 and down 4096 the result is (4096000 + 4096000) / 4096 =
  // 2000. A nearly level line can run past the 32-bit range, so the result is clamped before it is
  // narrowed.
  auto along = [&](int32_t from, int32_t d) {
    const int64_t v = (int64_t(from) * down + int64_t(d) * height) / down;
    return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
  };
  // The first estimate assumes that the ground ahead is as high as the ground under the aircraft.
  Vector3 end{along(s->position.x, dir.x), int32_t(int64_t(s->position.y) - height),
              along(s->position.z, dir.z)};
  // Terrain that rises into the line stops it early. The height is then read again at the final x
  // and z, because the ground there need not match the estimate.
  Vector3 hit = end;
  if (DoesSegmentHitTerrain(&hit, s->position, end)) end = hit;
  end.y = GetTerrainHeightUnderPoint(end);
  s->targetPoint = end;
  s->stateFlags |= kAircraftTargetDesignated;
  if (!tv) return;
  // The loop below treats a null entry as the end and looks at nine entries at most.
  Model* near[10];
  CollectModelsNearPoint(near, 10, end, 60000);
  Model* best = nullptr;
  int32_t bestDistance = 0;
  int32_t listed = 0;
  // The old list goes before the new one is filled, so that no entry from an earlier look stays
  // behind the new ones.
  for (Model*& m : s->targetList) m = nullptr;
  for (int32_t i = 0; i < 9 && near[i]; ++i) {
    Model* m = near[i];
    if (m == s->mainModel || m->radius > 60000) continue;
    // An object counts only within 500 times its radius from the aircraft: one of radius 100 is
    // taken out to 50000. Distances here are the largest difference along one axis.
    if (int64_t(ChebyshevDistance(m->position, s->position)) > int64_t(500) * m->radius) continue;
    const int32_t d = ChebyshevDistance(m->position, end);
    if (d > 60000) continue;
    s->targetList[listed++] = m;
    // The strict comparison keeps the earlier object when two are equally near the point.
    if (!best || d < bestDistance) {
      best = m;
      bestDistance = d;
    }
  }
  s->designatedTarget = best;
  // Finding no object undoes the designation made above. With the sensor pod selected the bare
  // ground point stays designated.
  if (!best && SelectedStoreType(&s->rack) != kStoreSensorPodIndex) ClearTargets(s);
}

void AfterAirRelease(AircraftState* s) {
  WeaponRack& r = s->rack;
  // Stations pair up across the aircraft by adding to 9, so 2 mirrors 7. The test for kNoStation
  // comes first in the condition, so the station table is not indexed without a selection.
  const int32_t mirrored = 9 - r.selectedStation;
  if (r.selectedStation != kNoStation && RackStationCount(&r, mirrored) > 0 &&
      r.stations[mirrored].storeIndex == r.stations[r.selectedStation].storeIndex) {
    // When the opposite station still holds the same kind of store, the selection crosses over
    // before SelectNextAirStore is called.
    r.selectedStation = int16_t(mirrored);
  }
  r.selectionFlags = 0;
  SelectNextAirStore(&r);
  ClearTargets(s);
}

void Fire(AircraftState* s) {
  WeaponRack& r = s->rack;
  // The first command presses the trigger and the next lets it go. Gun flag and gun sound are
  // dropped on both, and the gun case below sets them again on a press.
  s->stateFlags ^= kAircraftTriggerHeld;
  r.rackFlags &= uint8_t(~kRackGunFiring);
  if (IsPlayerAircraft(s)) StopSound(kSoundGun);
  // The toggle has already been made, so the trigger state keeps step with the key even on the
  // ground, where nothing fires.
  if (!Airborne(s) || !(s->stateFlags & kAircraftTriggerHeld)) return;
  const bool releaseDamaged = (s->damage & kDamageRelease) != 0;
  switch (r.weaponMode) {
    case kWeaponModeHeat:
    case kWeaponModeRadar: {
      if (releaseDamaged) return;
      // A heat missile uses its own lock. A radar missile uses the radar's lock, and only in air
      // mode; in other modes it leaves without a target.
      Model* target = r.weaponMode == kWeaponModeHeat       ? s->lockedWeaponTarget
                      : s->radar.masterMode == kRadarAir ? s->radar.lockedTarget
                                                         : nullptr;
      if (target) AlertAircraftOfAttack(target, s->mainModel);
      if (target) {
        ReleaseStore(&r, target, target->position);
      } else {
        ReleaseStoreAt(&r, nullptr, nullptr);
      }
      AfterAirRelease(s);
      return;
    }
    case kWeaponModeGun:
      if (s->damage & kDamageGun) return;
      // No round is fired here: the flag marks the gun as firing until the next trigger command
      // clears it. Ammunition decides only whether the sound starts.
      r.rackFlags |= kRackGunFiring;
      if (IsPlayerAircraft(s) && r.ammunition > 0) PlaySoundEffect(kSoundGun);
      if (s->radar.lockedTarget) AlertAircraftOfAttack(s->radar.lockedTarget, s->mainModel);
      return;
    case kWeaponModeBombs:
      if (releaseDamaged) return;
      // A designated point is passed to the release; without one the bomb goes with no aim point.
      // The designation is then used up, so the next bomb needs a new one.
      if (s->stateFlags & kAircraftTargetDesignated) {
        ReleaseStore(&r, nullptr, s->targetPoint);
      } else {
        ReleaseStoreAt(&r, nullptr, nullptr);
      }
      ClearDesignation(s);
      SelectNextGroundStore(&r);
      return;
    case kWeaponModeTvGuided: {
      if (releaseDamaged) return;
      const int32_t type = SelectedStoreType(&r);
      // Takes two pulls: the first designates through DesignateAhead, the second releases at the
      // object found. With the sensor pod selected a pull only designates.
      if ((s->stateFlags & kAircraftTargetDesignated) && s->designatedTarget &&
          type != kStoreSensorPodIndex) {
        ReleaseStore(&r, s->designatedTarget, s->designatedTarget->position);
        DeselectWeapons(&r);
        WeaponsPage(s, 2);
      } else {
        DesignateAhead(s);
      }
      return;
    }
    case kWeaponModeAntiRadiation:
      if (releaseDamaged) return;
      // With nothing designated the pull picks the next object of the target list, and a later
      // pull releases at it.
      if (!(s->stateFlags & kAircraftTargetDesignated) || !s->designatedTarget) {
        DesignateNextListed(s);
      } else {
        ReleaseStore(&r, s->designatedTarget, s->designatedTarget->position);
        DeselectWeapons(&r);
      }
      return;
    case kWeaponModeJettison: {
      // Jettison: both stores of the station and of its mirror fall inert.
      const int32_t station = r.selectedStation;
      if (station == kNoStation) return;
      ReleaseStoreAt(&r, kNoTarget, nullptr);
      ReleaseStoreAt(&r, kNoTarget, nullptr);
      // Station 3 is followed by station 6. The mode is set again so that the second pair also
      // falls in jettison mode, whatever the first releases left behind.
      r.selectedStation = int16_t(9 - station);
      r.weaponMode = kWeaponModeJettison;
      ReleaseStoreAt(&r, kNoTarget, nullptr);
      ReleaseStoreAt(&r, kNoTarget, nullptr);
      // The original station comes back first, so that SelectNextStation steps on from it and not
      // from the mirror.
      r.selectedStation = int16_t(station);
      SelectNextStation(&r);
      return;
    }
    case kWeaponModeLaserGuided:
      if (releaseDamaged) return;
      // The first pull designates a ground point and the next releases at it. The designation is
      // not cleared here, so further pulls aim at the same point.
      if (!(s->stateFlags & kAircraftTargetDesignated)) {
        DesignateAhead(s);
      } else {
        ReleaseStore(&r, nullptr, s->targetPoint);
      }
      s->inRange = kLaserInRange;
      return;
    default:
      return;
  }
}

// Precondition of commands 100 and 101: on the ground, speed 10 or less, gear undamaged and one of
// four surface kinds below the aircraft.
bool StoppedOnServiceSurface(const AircraftState* s) {
  if (Airborne(s) || s->speed > 10 || (s->damage & kDamageGear)) return false;
  const int32_t k = s->surfaceKind;
  return k == 9 || k == 10 || k == 24 || k == 30;
}

void Brakes(AircraftState* s) {
  // The brakes hold while the key is down. When it is let go below speed 10 the latch flips, so
  // one tap at a standstill leaves the brakes on and a second tap takes them off. At 10 or more,
  // letting go always clears the latch.
  s->stateFlags ^= kAircraftWheelBrakesHeld;
  if (!(s->stateFlags & kAircraftWheelBrakesHeld)) {
    if (s->speed >= 10) {
      s->stateFlags &= ~kAircraftWheelBrakesOn;
    } else {
      s->stateFlags ^= kAircraftWheelBrakesOn;
    }
  } else if (IsPlayerAircraft(s)) {
    PlaySoundEffect(kSoundBrakesOn);
  }
  // With damaged brakes the key and latch flags still follow the commands, but the brake flag and
  // the speed brake stay as they are.
  if (s->damage & kDamageBrakes) return;
  const bool on = (s->stateFlags & (kAircraftWheelBrakesHeld | kAircraftWheelBrakesOn)) != 0;
  if (on) {
    s->aircraftFlags |= kAircraftBrakes;
    s->speedBrakeRate = 1638;
  } else {
    s->aircraftFlags &= uint16_t(~kAircraftBrakes);
    s->speedBrakeRate = -1638;
  }
}

// Runs both when the cursor starts and when it stops, so moving the sight drops the target at
// either end.
void ToggleCursor(AircraftState* s, uint32_t flag) {
  s->stateFlags ^= flag;
  ClearTargets(s);
}

}  // namespace

// Commands without a case return 0, as does a null aircraft. A returned sound does not prove that
// something moved: the flap commands return theirs even when damage blocks them.
int32_t RunPilotCommand(AircraftState* s, int32_t command) {
  if (!s) return 0;
  WeaponRack& r = s->rack;
  const bool player = IsPlayerAircraft(s);
  switch (command) {
    case 5:
      if (!(s->damage & kDamageRudder)) s->stateFlags ^= kAircraftRudderLeft;
      return 0;
    case 6:
      // Centres the deflection only; a rudder motion switched on by command 5 or 7 stays on.
      s->rudder = 0;
      return 0;
    case 7:
      if (!(s->damage & kDamageRudder)) s->stateFlags ^= kAircraftRudderRight;
      return 0;
    case 8:
      // Picks the up or down command from the present flap flag, so the damage rules stay in one
      // place.
      return RunPilotCommand(s, (s->aircraftFlags & kAircraftFlapsDown) ? 9 : 10);
    case 9:
      if (!(s->damage & kDamageFlaps) && (s->aircraftFlags & kAircraftFlapsDown)) {
        s->flapRate = -182;
        s->aircraftFlags &= uint16_t(~kAircraftFlapsDown);
      }
      return kSoundGearFlapsHook;
    case 10:
      // 7280 is about 40 degrees; from there on a further down command starts no motion.
      if (!(s->damage & kDamageFlaps) && s->flapAngle < 7280) {
        s->flapRate = 182;
        s->aircraftFlags |= kAircraftFlapsDown;
      }
      return kSoundGearFlapsHook;
    case 11:
      s->stateFlags ^= kAircraftThrottleRising;
      // Starting to raise the throttle lifts it to at least 60, which also lights the engines: 0
      // becomes 60, while 85 stays 85. The second command only ends the motion.
      if (s->stateFlags & kAircraftThrottleRising) StartEngines(s, s->throttle < 60 ? 60 : s->throttle);
      return 0;
    case 12:
      s->stateFlags ^= kAircraftThrottleFalling;
      if (s->stateFlags & kAircraftThrottleFalling) {
        // The start of a throttle reduction first cancels the afterburner and leaves plain full
        // throttle.
        if (s->afterburnerStage > 0) {
          s->afterburnerStage = 0;
          s->throttle = 100;
        } else if (s->throttle <= 60 && !Airborne(s) && s->speed < 10) {
          // Shutdown needs throttle 60 or less, the ground and a speed below 10, so lowering the
          // throttle in flight does not stop the engines here.
          s->throttle = 0;
          s->stateFlags &= ~(kAircraftLeftEngineRunning | kAircraftRightEngineRunning);
          UnitFlags(s) &= uint16_t(~(kUnitEnginesRunning | kUnitAfterburner));
        }
      }
      return 0;
    case 13:
      // The first command jumps to full throttle. Further ones add 10 to the afterburner stage, so
      // six of them take it from 0 to 60.
      if (s->throttle < 100) {
        StartEngines(s, 100);
      } else if (EngineRunning(s) && s->afterburnerStage < 60) {
        s->afterburnerStage = int16_t(s->afterburnerStage + 10);
      }
      return 0;
    case 14:
      if (s->damage & kDamageHook) return 0;
      if (s->aircraftFlags & kAircraftHookDown) {
        // A positive rate raises the hook and a negative one lowers it, four times as fast. The
        // flag gives the commanded position at once, before the motion is done.
        s->hookRate = 364;
        s->aircraftFlags &= uint16_t(~kAircraftHookDown);
      } else {
        s->hookRate = -1456;
        s->aircraftFlags |= kAircraftHookDown;
      }
      return kSoundGearFlapsHook;
    case 15:
      // The lever is dead on the ground or with damaged gear, and then gives no sound either.
      if (!Airborne(s) || (s->damage & kDamageGear)) return 0;
      if (s->aircraftFlags & kAircraftGearDown) {
        s->gearRate = 546;
        s->aircraftFlags &= uint16_t(~kAircraftGearDown);
      } else {
        s->gearRate = -546;
        s->aircraftFlags |= kAircraftGearDown;
      }
      DeselectWeapons(&r);
      SituationPage(s, 1);
      return kSoundGearFlapsHook;
    case 16:
      Brakes(s);
      return 0;
    case 17:
      SelectNextAirStore(&r);
      ClearTargets(s);
      // ClearTargets does not touch this lock, so it is dropped here to keep it from passing to
      // the newly selected store.
      s->lockedWeaponTarget = nullptr;
      WeaponsPage(s, 2);
      return kSoundSelection;
    case 18:
      SelectNextGroundStore(&r);
      // A point that is already designated turns a plain bomb selection into a laser-guided one.
      if ((s->stateFlags & kAircraftTargetDesignated) && r.weaponMode == kWeaponModeBombs) {
        r.weaponMode = kWeaponModeLaserGuided;
      }
      if (r.weaponMode == kWeaponModeLaserGuided) s->inRange = kLaserInRange;
      WeaponsPage(s, 2);
      return kSoundSelection;
    case 19:
      SelectNextStation(&r);
      WeaponsPage(s, 2);
      return kSoundSelection;
    case 20: {
      Model* t = s->radarCursorX == kCursorHome && s->radarCursorY == kCursorHome
                     ? LockNextContact(&s->radar, s->angles.heading)
                     : LockContactUnderCursor(&s->radar, s->angles.heading, s->radarCursorX,
                                              s->radarCursorY);
      if (t) {
        // In TV mode the locked object also becomes the weapon's object. The designated flag is
        // left as it was, and Fire needs both to release.
        if (r.weaponMode == kWeaponModeTvGuided) s->designatedTarget = t;
        SetPadlock(s, t);
      }
      return 0;
    }
    case 21:
      RadarCursorHome(s);
      ResetRadarLock(&s->radar);
      ClearTargets(s);
      return 0;
    case 22:
      ClearDesignation(s);
      return 0;
    case 23:
      // In TV mode with nothing designated this looks along the sight line; otherwise it steps
      // through the target list.
      if (r.weaponMode == kWeaponModeTvGuided && !(s->stateFlags & kAircraftTargetDesignated)) {
        DesignateAhead(s);
      } else {
        DesignateNextListed(s);
      }
      return 0;
    case 24: {
      Vector3 point;
      // On the ground display the cursor marks a point and stays there. In the other modes it
      // tries for a contact, and a successful lock parks the cursor.
      if (s->radar.masterMode == kRadarGround) {
        if (GroundPointUnderCursor(&s->radar, s->position, s->angles.heading, s->radarCursorX,
                                   s->radarCursorY, &point)) {
          s->targetPoint = point;
          s->stateFlags |= kAircraftTargetDesignated;
        }
      } else if (Model* t = LockContactUnderCursor(&s->radar, s->angles.heading, s->radarCursorX,
                                                   s->radarCursorY)) {
        RadarCursorHome(s);
        SetPadlock(s, t);
      }
      return 0;
    }
    case 25:
      Fire(s);
      HideEmptyStoreGroups(s);
      return 0;
    case 26:
      ToggleLaserMode(&r);
      ClearDesignation(s);
      return 0;
    case 27:
      s->radarAlternatePage = 0;
      RadarCursorHome(s);
      SetRadarAcquisition(&s->radar, 1);
      return 0;
    case 28: {
      s->radarAlternatePage = 0;
      if (s->radar.masterMode != kRadarAir) SetRadarMasterMode(&s->radar, kRadarAir);
      // Pattern 1 belongs to command 27 and is skipped here, so the cycle runs 0, 2, 3, 4, 5, 0.
      // Entering air mode has just zeroed the pattern, which makes the first one 2.
      const int32_t next = (s->radar.acquisition + 1) % 6;
      SetRadarAcquisition(&s->radar, next == 1 ? 2 : next);
      RadarEmittingFollows(s);
      return 0;
    }
    case 30:
      SelectStoreType(&r, kStoreAntiRadiation);
      ClearTargets(s);
      WeaponsPage(s, 4);
      return kSoundSelection;
    case 31:
      WeaponsPage(s, 1);
      return 0;
    case 32:
      WeaponsPage(s, 2);
      return 0;
    case 33:
      s->stateFlags ^= kAircraftCursorRangeShrinking;
      return 0;
    case 34:
      s->stateFlags ^= kAircraftCursorRangeGrowing;
      return 0;
    case 35:
      ToggleCursor(s, kAircraftCursorRight);
      return 0;
    case 36:
      ToggleCursor(s, kAircraftCursorLeft);
      return 0;
    case 37:
      ToggleCursor(s, kAircraftCursorUp);
      return 0;
    case 38:
      ToggleCursor(s, kAircraftCursorDown);
      return 0;
    case 39:
      SituationPage(s, 2);
      return 0;
    case 40:
      DeselectWeapons(&r);
      SituationPage(s, 1);
      return kSoundSelection;
    case 41: {
      // Must be read before CycleTvStore changes the selection: the seeker direction carries over
      // only from one TV missile to another.
      const bool keepSeeker = SelectedStoreType(&r) == kStoreTvMissile;
      CycleTvStore(&r);
      WeaponsPage(s, 3);
      s->stateFlags |= kAircraftTargetPointTracked;
      s->stateFlags &= ~kAircraftTargetDesignated;
      if (keepSeeker && SelectedStoreType(&r) == kStoreTvMissile) {
        // Limits the carried direction to about 40 degrees either side, 60 down and 20 up.
        // Otherwise the seeker starts straight ahead and about 3 degrees down.
        s->cursorAzimuth = int16_t(s->cursorAzimuth < -7280 ? -7280 : s->cursorAzimuth > 7280 ? 7280 : s->cursorAzimuth);
        s->cursorElevation = int16_t(s->cursorElevation < -10920 ? -10920
                                     : s->cursorElevation > 3640 ? 3640 : s->cursorElevation);
      } else {
        s->cursorAzimuth = 0;
        s->cursorElevation = -546;
      }
      if (s->radar.masterMode == kRadarGround || SelectedStoreType(&r) == kStoreSensorPodIndex) {
        s->designatedTarget = s->radar.lockedTarget;
      }
      return kSoundSelection;
    }
    case 42:
    case 43:
    case 44:
    case 45:
      // Commands 42 to 45 own bits 0 to 3, so 44 flips 1 << 2 = 4. Step and countdown restart on
      // both press and release.
      s->radarCursorMotion ^= uint8_t(1 << (command - 42));
      s->radarCursorStep = 8;
      s->radarCursorCountdown = 20;
      return 0;
    case 46:
      s->radarAlternatePage = s->radarAlternatePage ? 0 : 1;
      return 0;
    case 47:
      SetRadarMasterMode(&s->radar, kRadarOff);
      RadarEmittingFollows(s);
      return 0;
    case 48:
      RadarCursorHome(s);
      ToggleRadarStandby(&s->radar);
      // Read after the toggle, because UpdateRadarScan can overrule the standby that was asked
      // for.
      RadarEmittingFollows(s);
      return 0;
    case 49:
      // While the alternate page is up, the command only closes it and leaves the radar mode
      // alone.
      if (s->radarAlternatePage) {
        s->radarAlternatePage = 0;
      } else {
        // Air and ground swap; a radar that is off comes on in air mode.
        SetRadarMasterMode(&s->radar, s->radar.masterMode == kRadarAir ? kRadarGround : kRadarAir);
        RadarEmittingFollows(s);
      }
      return 0;
    case 50:
      if (s->radarAlternatePage) {
        s->radarAlternatePage = 0;
      } else {
        PreviousRadarSubmode(&s->radar);
      }
      return 0;
    case 51:
      StepRadarRange(&s->radar, 1);
      return 0;
    case 52:
      StepRadarRange(&s->radar, -1);
      return 0;
    case 53:
      StepRadarScanPattern(&s->radar, 1, 0);
      return 0;
    case 54:
      StepRadarScanPattern(&s->radar, -1, 0);
      return 0;
    case 55:
      StepRadarScanPattern(&s->radar, 0, 1);
      return 0;
    case 56:
      StepRadarScanPattern(&s->radar, 0, -1);
      return 0;
    case 57: {
      const bool wasEngaged = s->nav.engagedMode != 0;
      ToggleAutopilot(&s->nav);
      const bool engaged = s->nav.engagedMode != 0;
      UpFront(s, engaged ? 1 : 0);
      // Only the change from engaged to off resets the stick, and only for the player's aircraft.
      if (wasEngaged && !engaged && player) ResetStickState();
      return kSoundNavigation;
    }
    case 58:
      NextAutopilotMode(&s->nav);
      UpFront(s, 1);
      return kSoundNavigation;
    case 59:
      NextStation(&s->nav);
      UpFront(s, 3);
      return kSoundNavigation;
    case 60:
      NextWaypoint(&s->nav);
      return kSoundNavigation;
    case 61: {
      UpFront(s, 4);
      // The player's padlocked object comes before the radar's lock. Sides match when both units
      // carry the friendly flag or both lack it.
      Model* t = player && gPadlockTarget ? gPadlockTarget : s->radar.lockedTarget;
      if (player && t && t->unit && s->unit &&
          (t->unit->flags & kUnitFriendly) == (s->unit->flags & kUnitFriendly)) {
        PlaySoundEffect(kSoundFriend);
      }
      return 0;
    }
    case 62:
      DeselectWeapons(&r);
      ToggleApproachCoupling(&s->nav);
      UpFront(s, 2);
      return kSoundNavigation;
    case 63:
      if (s->flareCount > 0) {
        --s->flareCount;
        StartFlare(Vector3{s->position.x, s->position.y - kFlareDrop, s->position.z}, s->velocity);
        UnitFlags(s) |= kUnitFlareReleased;
        s->flareTimer = kFlareSteps;
        if (player) PlaySoundEffect(kSoundDispense);
      }
      return 0;
    case 64:
      if (s->chaffCount > 0) {
        --s->chaffCount;
        UnitFlags(s) |= kUnitChaffReleased;
        s->chaffTimer = kFlareSteps;
        if (player) PlaySoundEffect(kSoundDispense);
      }
      return 0;
    case 65:
      s->aircraftFlags ^= 0x80;
      // Damaged lights are forced off after the toggle. The unit's copy of the flag matters to the
      // radar, which detects a lit aircraft from a quarter farther away.
      if (s->damage & kDamageLights) s->aircraftFlags &= uint16_t(~0x80);
      if (s->aircraftFlags & 0x80) {
        UnitFlags(s) |= kUnitLightsOn;
      } else {
        UnitFlags(s) &= uint16_t(~kUnitLightsOn);
      }
      return 0;
    case 66:
    case 67:
    case 68:
    case 69:
    case 70:
      // Commands 66 to 70 become requests 1 to 5.
      SelectRadioRequest(command - 65);
      return kSoundSelection;
    case 71:
      return 0;  // a network-play call: no effect outside network play
    case 72:
    case 84:
      // The orders for wingman 2 lie 12 above those for wingman 1: 72 and 84 give the same order.
      OrderWingmanEngageAttacker(command == 72 ? 1 : 2);
      return kSoundSelection;
    case 73:
    case 85:
      OrderWingmanAttackMyTarget(command == 73 ? 1 : 2);
      return kSoundSelection;
    case 74:
    case 86:
      OrderWingmanResume(command == 74 ? 1 : 2);
      return kSoundSelection;
    case 75:
    case 87:
      OrderWingmanRejoin(command == 75 ? 1 : 2);
      return kSoundSelection;
    case 98:
      // The ejected flag makes this happen once; without a seat the command does nothing.
      if (s->seatModel && s->seat.seat && !(s->stateFlags & kAircraftEjected)) {
        // The seat leaves from the cockpit: 120 up and 2160 ahead of the aircraft's centre.
        Vector3 offset;
        InverseRotateVectorScaled(&offset, Vector3{0, 120, 2160}, s->angles);
        const Vector3 point{s->position.x + offset.x, s->position.y + offset.y, s->position.z + offset.z};
        s->stateFlags |= kAircraftEjected;
        StartEjection(&s->seat, point, s->angles, s->velocity);
        // The pilot's eye leaves with the seat; the aircraft flies on empty. The seat's landing
        // rule reads this to tell the player's seat from an AI pilot's.
        if (player) ViewFromObject(s->seat.seat, s->mainModel);
      }
      return 0;
    case 99:
      if (s->fuel > kFuelDumpFloor) {
        // Drops to the whole thousand below and takes another thousand off: 7450 becomes 6000.
        // From 4100 the result of 3000 is raised to the floor of 3200.
        int32_t fuel = (s->fuel / 1000) * 1000 - 1000;
        if (fuel < kFuelDumpFloor) fuel = kFuelDumpFloor;
        s->fuel = fuel;
        if (player) PlaySoundEffect(kSoundDispense);
        StartFuelVapour(s->mainModel);
      }
      return 0;
    case 100:
      if (StoppedOnServiceSurface(s)) {
        // Clearing the two given flags lets the fuel warnings count as not yet given after
        // refuelling.
        s->stateFlags &= ~(kAircraftBingoGiven | kAircraftLowFuelGiven);
        s->damage &= ~(kDamageLeftEngine | kDamageRightEngine);
        s->fuel = s->fuelCapacity + r.externalFuel;
      }
      return 0;
    case 101:
      if (StoppedOnServiceSurface(s)) RearmAndRefuel(s);
      return 0;
    case 147:
      if (!Airborne(s) && s->speed <= 10) {
        // Read before EndMission, so the result reflects the points as they stood when the player
        // ended the flight.
        const bool decided = gMissionSuccessPoints >= 100 || gMissionFailurePoints >= 100;
        EndMission();
        if (player && !decided) PlaySoundEffect(kSoundFriend);
      }
      return 0;
    default:
      // Formation on the player: commands 76..83 (wingman 1) and 88..95 (wingman 2) give slots
      // 4, 5, 6, 7, 0, 1, 2, 3.
      if (command >= 76 && command <= 83) {
        // The mask wraps the slot: 76 gives 4, and 80 gives 8 & 7 = 0.
        OrderWingmanAttack(s->mainModel, 1, (command - 76 + 4) & 7);
        return kSoundSelection;
      }
      if (command >= 88 && command <= 95) {
        OrderWingmanAttack(s->mainModel, 2, (command - 88 + 4) & 7);
        return kSoundSelection;
      }
      return 0;
  }
}
