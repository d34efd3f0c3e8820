/*
 * Brings a network player's aircraft into line with the state bits received for it and keeps its
 * parts moving between records. ApplyRemoteStateBits compares the gear, hook, smoke, kill and
 * ejection bits with the aircraft's own flags and acts on a difference, because these changes
 * start or undo something; the gun, exhaust and unit flags are simply written again. A cleared
 * kill or ejection bit leads to ReviveRemoteAircraft or RestoreRemoteSeat, a gone bit to
 * HideRemoteAircraft. AnimateRemoteAircraft works from the flags and rack these calls leave
 * behind.
 */
#include "sim/remote_aircraft.h"

#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/terrain_query.h"
#include "sim/aircraft_damage.h"
#include "sim/aircraft_state.h"
#include "sim/aircraft_think.h"
#include "sim/cockpit_calls.h"
#include "sim/effects.h"
#include "sim/ejection_seat.h"
#include "sim/kinds.h"
#include "sim/pilot_commands.h"
#include "sim/unit_table.h"

namespace {

constexpr int32_t kCommandHook = 14;
constexpr int32_t kCommandGear = 15;
constexpr int32_t kCommandEject = 98;
constexpr int32_t kRemoteGunRounds = 100;
constexpr int32_t kLightShown = 4800;
constexpr int32_t kLightHidden = -120;
constexpr int32_t kGroupCockpit = 120;

bool Has(uint16_t bits, uint16_t bit) { return (bits & bit) != 0; }

// Changes the one bit and keeps the unit's other flags; an aircraft without a unit is passed over.
void FollowUnitFlag(UnitRecord* unit, bool on, uint16_t flag) {
  if (unit == nullptr) return;
  unit->flags = on ? uint16_t(unit->flags | flag) : uint16_t(unit->flags & ~flag);
}

// Accepts null. The grid removal depends on the list flag, so hiding a model that is already
// hidden and unlisted changes nothing.
void Hide(Model* model) {
  if (model == nullptr) return;
  model->flags |= kModelInactive;
  if (model->flags & kModelInCollisionList) RemoveModelFromCollisionGrid(model);
}

}  // namespace

void ApplyRemoteStateBits(AircraftState* s, uint16_t bits) {
  if (s == nullptr) return;
  UnitRecord* unit = s->unit;
  s->aircraftFlags |= kAircraftAirborne;
  if (unit) unit->flags |= kUnitAirborne;

  const bool gearDown = (s->aircraftFlags & kAircraftGearDown) != 0;
  // One command serves both directions, so it runs only on a mismatch. While gearRate is not 0 the
  // mismatch is left for a later record.
  if (Has(bits, kRemoteGearDown) != gearDown && s->gearRate == 0) RunPilotCommand(s, kCommandGear);
  const bool hookDown = (s->aircraftFlags & kAircraftHookDown) != 0;
  if (Has(bits, kRemoteHookDown) != hookDown) RunPilotCommand(s, kCommandHook);

  const bool smoking = (s->stateFlags & kAircraftSmokeTrail) != 0;
  if (Has(bits, kRemoteSmoke) && !smoking) {
    s->stateFlags |= kAircraftSmokeTrail;
    // The size is two thirds of the model's radius: a radius of 900 gives 600.
    if (s->mainModel) SetModelBurning(s->mainModel, s->mainModel->radius * 2 / 3, 1);
  } else if (!Has(bits, kRemoteSmoke) && smoking) {
    s->stateFlags &= ~kAircraftSmokeTrail;
    if (s->mainModel) SetModelBurning(s->mainModel, 0, 0);
  }
  if (Has(bits, kRemoteSpray)) {
    s->stateFlags |= kAircraftSpray;
  } else {
    s->stateFlags &= ~kAircraftSpray;
  }

  const bool killed = (s->stateFlags & kAircraftKilled) != 0;
  if (Has(bits, kRemoteKilled) && !killed) {
    KillAircraft(s);
  } else if (!Has(bits, kRemoteKilled) && killed) {
    ReviveRemoteAircraft(s);
  }
  const bool ejected = (s->stateFlags & kAircraftEjected) != 0;
  if (Has(bits, kRemoteEjected) && !ejected) {
    RunPilotCommand(s, kCommandEject);
  } else if (!Has(bits, kRemoteEjected) && ejected) {
    RestoreRemoteSeat(s);
  }

  WeaponRack& rack = s->rack;
  if (Has(bits, kRemoteGunFiring)) {
    if (rack.weaponMode != kWeaponModeGun) SelectStoreType(&rack, kStoreGun);
    // Refilled by every record with the gun bit, so the local count does not have to match the
    // owner's.
    rack.ammunition = kRemoteGunRounds;
    rack.rackFlags |= kRackGunFiring;
  } else {
    rack.rackFlags &= uint8_t(~kRackGunFiring);
  }

  const bool engines = Has(bits, kRemoteEngines);
  if (s->detailedModel) {
    const uint32_t colour = engines ? kExhaustHotColour : kExhaustColdColour;
    SetGroupColourWords(s->detailedModel, colour, kGroupExhaustLeft);
    SetGroupColourWords(s->detailedModel, colour, kGroupExhaustRight);
  }
  FollowUnitFlag(unit, engines, kUnitEnginesRunning);
  const bool afterburner = Has(bits, kRemoteAfterburner);
  if (s->detailedModel) {
    if (afterburner) {
      ShowPolygonGroup(s->detailedModel, kGroupFlameLeft);
      ShowPolygonGroup(s->detailedModel, kGroupFlameRight);
    } else {
      HidePolygonGroup(s->detailedModel, kGroupFlameLeft);
      HidePolygonGroup(s->detailedModel, kGroupFlameRight);
    }
  }
  FollowUnitFlag(unit, afterburner, kUnitAfterburner);
  FollowUnitFlag(unit, Has(bits, kRemoteFlare), kUnitFlareReleased);
  FollowUnitFlag(unit, Has(bits, kRemoteChaff), kUnitChaffReleased);
  FollowUnitFlag(unit, Has(bits, kRemoteLights), kUnitLightsOn);
  FollowUnitFlag(unit, Has(bits, kRemoteRadar), kUnitRadarEmitting);

  // Comes after the revival, which clears the killed flag that would make HideRemoteAircraft
  // return early.
  if (Has(bits, kRemoteGone)) HideRemoteAircraft(s);
}

void HideRemoteAircraft(AircraftState* s) {
  if (s == nullptr) return;
  Model* main = s->mainModel;
  if (main == nullptr || (main->flags & kModelInactive) || (s->stateFlags & kAircraftKilled)) return;
  Hide(main);
  Hide(s->shadowModel);
  SetModelBurning(main, 0, 0);
  if (gPadlockTarget == main) RefreshPadlock();
}

void AnimateRemoteAircraft(AircraftState* s) {
  if (s == nullptr) return;
  // The lights are lit for two steps in sixteen: step 17 has phase 1 and shows them, step 19 has
  // phase 3 and hides them until step 33.
  const uint32_t phase = gSimStep % 16;
  if (phase == 1 || phase == 3) {
    for (ModelPolygon* p : s->lightGroups) {
      if (p) p->size = phase == 1 ? kLightShown : kLightHidden;
    }
  }
  if (s->stateFlags & kAircraftEjected) UpdateEjectionSeat(&s->seat);
  MoveAircraftParts(s);
  UpdateRack(&s->rack);
}

void ReviveRemoteAircraft(AircraftState* s) {
  if (s == nullptr) return;
  // Clears every state flag, not just the killed one, so smoke and spray have to be set again by
  // later bits.
  s->stateFlags = 0;
  s->damage = 0;
  if (s->unit) s->unit->flags |= kUnitSeenBeyondRange;
  s->fineVelocity = Vector3{0, 0, 0};
  s->velocity = Vector3{0, 0, 0};
  for (Model* piece : s->wreckPieces) Hide(piece);
  if (s->wreckPieces[0]) SetModelBurning(s->wreckPieces[0], 0, 0);
  if (s->unit) {
    // A wreck goes back to AircraftThink; a unit with any other handler gets NetworkPlayerThink.
    s->unit->think = s->unit->think == WreckThink ? AircraftThink : NetworkPlayerThink;
  }
}

void RestoreRemoteSeat(AircraftState* s) {
  if (s == nullptr) return;
  if (s->seat.seat) StartMissileTrail(s->seat.seat, 0, 0);
  Hide(s->seatModel);
  Hide(s->seatShadowModel);
  s->seat.state = kSeatInAircraft;
  if (s->mainModel) ShowPolygonGroup(s->mainModel, kGroupCockpit);
  // With the flag gone AnimateRemoteAircraft stops updating the seat, and a later ejected bit
  // counts as a new ejection.
  s->stateFlags &= ~kAircraftEjected;
}
