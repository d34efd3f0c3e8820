/*
 * Flies the computer's aircraft one step at a time. AiPilot is the entry: it updates the memory of
 * a tracking missile, sends a wingman's reports, decides on ejecting, and then either evades or
 * runs the current state (patrol, ground attack, formation or air combat). The states steer
 * through aiPoint or the nav waypoint and set throttle, brake, stores and trigger. Patrol leads
 * into the two attacks, and ResumeCommandList is the common way back to the aircraft's program.
 * The wingman orders and the attack alert change the state that the next step runs. Much of the
 * work is done only on certain values of gSimStep.
 */
#include "sim/ai_pilot.h"

#include <cstdio>
#include <cstdlib>

#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/terrain_query.h"
#include "platform/fixed_math.h"
#include "platform/sound_bank.h"
#include "sim/aircraft_damage.h"
#include "sim/aircraft_state.h"
#include "sim/aircraft_think.h"
#include "sim/kinds.h"
#include "sim/nav_aids.h"
#include "sim/pilot_commands.h"
#include "sim/radar.h"
#include "sim/radio.h"
#include "sim/unit_commands.h"
#include "sim/weapons.h"

// Offsets from the leader, x sideways, y up and z along its heading: a wide table, then a closer
// one for the same slots. Slot 8 is the same in both. Formation doubles the entry for unit numbers
// above 1 and adds kFormationAhead to z.
const Vector3 gFormationOffsets[2][kFormationSlots] = {
    {{103920, 0, -60000}, {0, 0, -600000}, {240000, 48000, 0}, {0, 0, 600000}, {-480000, 0, 0},
     {480000, 0, 0}, {600000, 360000, 0}, {-600000, -360000, 0}, {12000, 0, 16800}},
    {{21000, 0, -12000}, {0, 0, -60000}, {60000, 12000, 0}, {0, 0, 60000}, {-120000, 0, 0},
     {120000, 0, 0}, {240000, 60000, 0}, {-240000, -60000, 0}, {12000, 0, 16800}}};

namespace {

constexpr int32_t kFireCommand = 25;
constexpr int32_t kFlareCommand = 63;
constexpr int32_t kChaffCommand = 64;
constexpr int32_t kEjectCommand = 98;

// Wingman calls (wingman 2's order answers are five higher).
constexpr int32_t kCallTargetBearing = 80;
constexpr int32_t kCallPullUp = 81;
constexpr int32_t kCallFoxRadar = 82;
constexpr int32_t kCallFoxHeat = 83;
constexpr int32_t kCallEjecting = 85;
constexpr int32_t kCallLowFuel = 86;
constexpr int32_t kCallBingo = 87;
constexpr int32_t kCallMissileFar = 88;
constexpr int32_t kCallMissileNear = 89;
constexpr int32_t kCallWinchester = 90;
constexpr int32_t kCallGunEmpty = 91;
constexpr int32_t kCallSpiked = 93;
constexpr int32_t kCallCopy = 150;
constexpr int32_t kCallBusy = 151;
constexpr int32_t kCallNoTarget = 152;
constexpr int32_t kCallThatsMe = 153;
constexpr int32_t kWingmanTwoCalls = 5;

constexpr int32_t kBingoFuel = 4200;
constexpr int32_t kLowFuel = 3200;  // the level of the low-fuel warning
constexpr int32_t kEngineEjectSpeed = 60;
constexpr int32_t kGuidedWeaponMemory = 16;  // steps a seen missile is kept in mind
constexpr int32_t kNearTargetDistance = 7291341;
constexpr int32_t kEngageWaypointDistance = 600000;
constexpr int32_t kReselectDistance = 8749608;
constexpr int32_t kBusyDistance = 5833071;
constexpr int32_t kAheadPoint = 720000;
constexpr int32_t kClimbPoint = 120000;
constexpr int32_t kFormationAhead = 180000;
constexpr int32_t kFormationLeaderSlowest = 1519;
constexpr int32_t kThrottleNear = 2534400;

// Store choice distances of air combat.
constexpr int32_t kRadarMissileBeyond = 4374804;
constexpr int32_t kGunWithin = 240000;
constexpr int32_t kGunWithinRadarSelected = 729133;
// The gun is taken up close in but given up only much farther out, so that the choice does not
// flip back and forth at one distance: entered below 240000 (729133 from radar missiles), left
// above 1458268.
constexpr int32_t kGunLeaveForHeat = 1458268;
constexpr int32_t kGunLeaveForRadar = 2916536;

// Search ranges of ground targets by their warning-receiver symbol.
constexpr int32_t kSiteRange2 = 17740800;
constexpr int32_t kSiteRange3 = 12672000;
constexpr int32_t kSiteRange6 = 10137600;
constexpr int32_t kSiteRange8 = 7603200;
constexpr int32_t kGroundBoxWidth = 2534400;
constexpr int32_t kGroundBoxReach = 4721802;

constexpr int16_t kSearchRadarSites = 1;
constexpr int16_t kSearchOtherTargets = 2;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
bool Airborne(const AircraftState* s) { return (s->aircraftFlags & kAircraftAirborne) != 0; }
bool Reporting(const AircraftState* s) { return (s->radioFlags & kAiReportingWingman) != 0; }
bool Gone(const Model* m) { return m == nullptr || (m->flags & kModelInactive) || m->unit == nullptr; }

int32_t HorizontalDistance(const Vector3& a, const Vector3& b) {
  const int32_t dx = std::abs(a.x - b.x), dz = std::abs(a.z - b.z);
  return dx > dz ? dx : dz;
}

// The AI decides some things once in sixteen blocks of sixteen steps, each unit in its own block.
bool PhaseStep(const AircraftState* s) {
  // The double remainder keeps a negative number within 0..15. Unit 3 gets true on steps 48..63
  // and again from 304, for sixteen steps running each time.
  const int32_t n = s->unit ? ((s->unit->number % 16) + 16) % 16 : 0;
  return int32_t((gSimStep >> 4) & 15) == n;
}

bool OtherSide(const UnitRecord* a, const UnitRecord* b) {
  const uint16_t sides = kUnitFriendly | kUnitEnemy;
  const uint16_t mine = a->flags & sides, theirs = b->flags & sides;
  return mine != 0 && theirs != 0 && mine != theirs;
}

// A point `distance` ahead along a heading.
Vector3 Ahead(const Vector3& from, int32_t heading, int32_t distance) {
  // FixedSin and FixedCos are scaled by 16384. The product needs 64 bits: 720000 * 16384 is far
  // above the int32 range. Height is kept.
  return Vector3{int32_t(from.x + int64_t(distance) * FixedSin(heading) / 16384), from.y,
                 int32_t(from.z + int64_t(distance) * FixedCos(heading) / 16384)};
}

void FlyToAiPoint(AircraftState* s) { SetAiPoint(&s->nav, &s->aiPoint, s->skill); }

// The air-to-air stores an aircraft can still fire: missiles while their release works, the gun
// while it works and has rounds. An empty gun is no weapon.
struct AirStores {
  bool radar = false, heat = false, gun = false;
  bool Any() const { return radar || heat || gun; }
};

AirStores AvailableAirStores(const AircraftState* s) {
  const WeaponRack& r = s->rack;
  const bool release = !(s->damage & kDamageRelease);
  AirStores a;
  a.radar = release && r.radarMissiles > 0;
  a.heat = release && r.heatMissiles > 0;
  a.gun = !(s->damage & kDamageGun) && r.gunModel != nullptr && r.ammunition > 0;
  return a;
}

// Whether an aircraft could stay in an air fight: the same conditions end one (besides the
// target's), so that an aircraft that could not fight never turns to one only to leave it on
// the next step, and goes on with its program instead.
bool CanFightInAir(const AircraftState* s) {
  return AvailableAirStores(s).Any() && !(s->damage & kDamageRadar) && s->fuel >= kLowFuel;
}

bool RackHolds(const WeaponRack& r, int32_t storeIndex) {
  for (const RackStation& st : r.stations) {
    if (st.storeIndex == storeIndex && st.count > 0) return true;
  }
  return false;
}

// The throttle and afterburner an AI sets (stage 0..6); types without an afterburner reach at
// most the second stage of extra thrust.
void SetAiThrottle(AircraftState* s, int32_t throttle, int32_t stage) {
  const bool afterburner = (s->aircraftFlags & kAircraftHasAfterburner) != 0;
  // Stage 3 is stored as 30. Without an afterburner stage 6 becomes 2, stored as 20, and the
  // unit's afterburner flag stays clear.
  stage = Clamp(stage, 0, afterburner ? 6 : 2);
  s->throttle = int16_t(throttle);
  s->afterburnerStage = int16_t(stage * 10);
  if (!s->unit) return;
  if (afterburner && stage > 0) {
    s->unit->flags |= kUnitAfterburner;
  } else {
    s->unit->flags &= uint16_t(~kUnitAfterburner);
  }
}

void SetAirBrake(AircraftState* s, bool on) {
  if (((s->aircraftFlags & kAircraftBrakes) != 0) != on) SetSpeedBrake(s, on);
}

void ReleaseTrigger(AircraftState* s) {
  // The fire command toggles the trigger, so it is sent only while the trigger is held; otherwise
  // this would press it.
  if (s->stateFlags & kAircraftTriggerHeld) RunPilotCommand(s, kFireCommand);
}

void PressAndRelease(AircraftState* s) {
  // Releasing first makes sure that the first of the two commands is the press and the second the
  // release.
  ReleaseTrigger(s);
  RunPilotCommand(s, kFireCommand);
  RunPilotCommand(s, kFireCommand);
}

void Call(AircraftState* s, int32_t call) {
  if (Reporting(s)) QueueRadioCall(call);
}

// A report said once until its cause clears; one the radio could not take is tried again.
void Report(AircraftState* s, bool cause, uint16_t flag, int32_t call) {
  if (!cause) {
    s->radioFlags &= uint16_t(~flag);
  } else if (!(s->radioFlags & flag) && QueueRadioCall(call)) {
    s->radioFlags |= flag;
  }
}

void Reports(AircraftState* s) {
  const uint16_t flags = s->unit->flags;
  const WeaponRack& r = s->rack;
  const Model* lock = s->radar.lockedTarget;
  const bool far = lock == nullptr || ChebyshevDistance(lock->position, s->position) >= kNearTargetDistance;
  const bool gunEmpty = r.gunModel != nullptr && r.ammunition <= 0;
  const bool nothingLeft = r.heatMissiles + r.radarMissiles == 0 && (r.gunModel == nullptr || r.ammunition <= 0);
  Report(s, s->guidedWeaponTimer > 0, kAiMissileReported, far ? kCallMissileFar : kCallMissileNear);
  Report(s, s->fuel < kBingoFuel, kAiBingoReported, kCallBingo);
  Report(s, s->fuel < kLowFuel, kAiLowFuelReported, kCallLowFuel);
  Report(s, (flags & kUnitTrackedByRadar) != 0, kAiSpikeReported, kCallSpiked);
  Report(s, lock != nullptr, kAiLockReported, kCallTargetBearing);
  Report(s, gunEmpty, kAiGunEmptyReported, kCallGunEmpty);
  Report(s, nothingLeft, kAiMissilesEmptyReported, kCallWinchester);
}

// The zeroed distance makes the first Measure report no closure. The first point lies 200 times
// the target's velocity ahead of it; a target that is no aircraft is taken as standing still.
void EnterAirCombat(AircraftState* s, Model* threat) {
  SetAiState(s, kAiAirCombat);
  s->aiTarget = threat;
  s->aiTargetDistance = 0;
  s->closure = 0;
  const AircraftState* t = GetAircraftOfObject(threat);
  const Vector3 v = t ? t->velocity : Vector3{0, 0, 0};
  s->aiPoint = Vector3{threat->position.x + 200 * v.x, threat->position.y + 200 * v.y,
                       threat->position.z + 200 * v.z};
  FlyToAiPoint(s);
}

Model* SearchAirThreat(const AircraftState* s) {
  return FindNearestAirThreat(&s->radar, s->unit, s->skill * kAirThreatRangePerSkill,
                              kAirThreatRangePerSkill);
}

// A threat worth leaving patrol, a ground attack or a formation for: none for an aircraft that
// has nothing to fight it with.
Model* SearchAirThreatToFight(const AircraftState* s) {
  return CanFightInAir(s) ? SearchAirThreat(s) : nullptr;
}

// Distance to a point and the closure on it since the last step.
void Measure(AircraftState* s, const Vector3& point) {
  const int32_t distance = ChebyshevDistance(point, s->position);
  // Positive while approaching: 50000 on the last step and 49200 now give 800. It assumes one call
  // a step; a stored distance of 0 means no earlier measurement and gives 0.
  s->closure = s->aiTargetDistance > 0 ? s->aiTargetDistance - distance : 0;
  s->aiTargetDistance = distance;
}

// Returns true when the evasion has taken the step, and AiPilot then leaves out the state's own
// flying. An aircraft with skill below 3 does not evade.
bool Evade(AircraftState* s) {
  const bool guided = s->guidedWeaponTimer > 0;
  if (guided && s->skill >= 3) {
    // The first step only sets up: full throttle, a point straight along the present motion, and
    // the heading kept. The weave starts when gSimStep next reaches a multiple of 100.
    if (!(s->radioFlags & kAiEvading)) {
      SetAiThrottle(s, 100, (s->aircraftFlags & kAircraftHasAfterburner) ? 3 : 0);
      s->aiPoint = Vector3{s->position.x + s->fineVelocity.x, s->position.y + s->fineVelocity.y,
                           s->position.z + s->fineVelocity.z};
      // The weave runs about the heading the evasion began on.
      s->aiHeading = s->angles.heading;
      s->radioFlags |= kAiEvading;
      FlyToAiPoint(s);
      return true;
    }
    const uint32_t phase = gSimStep % 200;
    if (phase == 0) {
      s->aiPoint = Ahead(s->position, s->aiHeading + 1820, kAheadPoint);
      s->aiPoint.y += kClimbPoint;
    } else if (phase == 100) {
      s->aiPoint = Ahead(s->position, s->aiHeading - 1820, kAheadPoint);
    }
    const uint32_t every = s->skill >= 5 ? 80 : s->skill == 4 ? 120 : 0;
    if (every != 0 && gSimStep % every == 0) {
      RunPilotCommand(s, kFlareCommand);
      RunPilotCommand(s, kChaffCommand);
    }
    return true;
  }
  if (s->radioFlags & kAiEvading) {
    SetAiThrottle(s, 90, 0);
    s->radioFlags &= uint16_t(~kAiEvading);
    // Patrol sets no AI point of its own, so the one left by the evasion has to be taken back
    // here.
    if (s->aiState == kAiPatrol) SetAiPoint(&s->nav, nullptr, 0);
  }
  return false;
}

// Keeps the speed and looks for work: ground targets on even steps, air threats on odd ones. An
// aircraft on the ground does nothing here.
void Patrol(AircraftState* s) {
  if (!Airborne(s)) return;
  if ((gSimStep & 3) == 0) KeepFormationSpeed(s, s->wantedSpeed);
  const UnitRecord* unit = s->unit;
  const bool waitingForDesignation =
      unit->commandPosition < kUnitCommandBytes && unit->commands[unit->commandPosition] == 0x2b;
  if (waitingForDesignation || s->skill == 0 ||
      (s->stateFlags & (kAircraftEjected | kAircraftRudderRight | kAircraftLowFuelGiven))) {
    return;
  }
  if ((gSimStep & 1) == 0) {
    if (s->attackMode != 0 && s->nav.waypointDistance >= kEngageWaypointDistance) {
      if (Model* target = FindEngageTarget(s)) {
        // Kept across the change of state, because it decides the store selected below and where
        // the next search continues.
        const int16_t search = s->aiSearchState;
        SetAiState(s, kAiGroundAttack);
        s->aiSearchState = search;
        s->aiTarget = target;
        s->aiTargetDistance = 0;
        s->aiPoint = s->nav.waypointPosition;  // kept to fly on to the waypoint afterwards
        // The target stands in for the waypoint, so GroundAttack has to renew this position on
        // each step and put the old one back at the end.
        s->nav.waypointPosition = target->position;
        s->nav.steerByWaypoint = 1;
        if (s->nav.engagedMode != 3) {
          SetAutopilotMode(&s->nav, 3);
          EngageAutopilot(&s->nav, 1);
        }
        SelectStoreType(&s->rack, search == kSearchRadarSites ? kStoreAntiRadiation : kStoreTvMissile);
      }
    }
    return;
  }
  if (s->damage & (kDamageRadar | kDamageGun)) return;
  if (Model* threat = SearchAirThreatToFight(s)) EnterAirCombat(s, threat);
}

// aiPoint holds the true waypoint during a ground attack. It goes back before ResumeCommandList,
// which may then choose a saved waypoint instead.
void GiveUpGroundAttack(AircraftState* s) {
  s->nav.waypointPosition = s->aiPoint;
  ResumeCommandList(s);
}

void GroundAttack(AircraftState* s) {
  if ((gSimStep & 3) == 0) KeepFormationSpeed(s, s->wantedSpeed);
  Model* target = s->aiTarget;
  if (Gone(target) || s->attackMode == 0 || (s->damage & kDamageRelease) ||
      HorizontalDistance(s->aiPoint, s->position) < kEngageWaypointDistance ||
      (PhaseStep(s) && SearchAirThreatToFight(s) != nullptr)) {
    GiveUpGroundAttack(s);
    return;
  }
  s->nav.waypointPosition = target->position;
  Measure(s, target->position);
  const int32_t bank = std::abs(int32_t(AngleDelta(s->angles.roll, 0)));
  // The run must be steady: nearly level and at least 1/22 of the distance high, so a target
  // 2200000 away needs a height of 100000. Losing either starts the count again.
  if (bank > 910 || s->heightAboveGround < s->aiTargetDistance / 22) {
    s->aiTimer = 0;
    return;
  }
  if (s->aiTimer == 0) {
    ReleaseTrigger(s);
    s->aiTimer = 60;
    return;
  }
  // The shot comes 40 steps after the count was set to 60. With terrain in the way the count runs
  // out and starts anew, which brings the next try 61 steps later.
  if (--s->aiTimer != 20) return;
  if (IsSegmentBlockedByTerrain(s->position, target->position)) return;
  // The designation has to be in place before the trigger is pressed. ResumeCommandList clears it
  // again right after the shot, so one attack fires once.
  s->designatedTarget = target;
  s->targetPoint = target->position;
  s->stateFlags |= kAircraftTargetDesignated;
  PressAndRelease(s);
  GiveUpGroundAttack(s);
}

Model* LeaderOf(const AircraftState* s, int32_t* heading, const AircraftState** aircraft) {
  Model* leader = s->aiTarget;
  *aircraft = GetAircraftOfObject(leader);
  if (*aircraft) {
    *heading = (*aircraft)->angles.heading;
  } else if (leader && leader->orientation) {
    *heading = leader->orientation->angles.heading;
  } else {
    *heading = 0;
  }
  return leader;
}

// The player's own aircraft (flying formation on its partner in network play) only lets go.
void LeaveFormation(AircraftState* s) {
  if (s == gPlayerAircraft) {
    SetAiState(s, kAiIdle);
    SetAiPoint(&s->nav, nullptr, 0);
  } else {
    ResumeCommandList(s);
  }
}

void Formation(AircraftState* s) {
  int32_t heading = 0;
  const AircraftState* lead = nullptr;
  Model* leader = LeaderOf(s, &heading, &lead);
  // A leader that is gone, on the ground or slower than 1519 ends the formation, and so does an
  // air threat found in the unit's own block; the fight itself is then opened from Patrol.
  if (Gone(leader) || (lead && (!Airborne(lead) || lead->speed < kFormationLeaderSlowest)) ||
      (PhaseStep(s) && SearchAirThreatToFight(s) != nullptr)) {
    LeaveFormation(s);
    return;
  }
  const int32_t slot = Clamp(s->formationSlot, 0, kFormationSlots - 1);
  Vector3 offset = gFormationOffsets[s->formationTable ? 1 : 0][slot];
  if (s->unit->number > 1) offset = Vector3{offset.x * 2, offset.y * 2, offset.z * 2};
  // The aim point runs 180000 ahead of the slot and AiThrottleForDistance holds that same distance
  // from it, so the aircraft settles in the slot instead of circling a point it has reached.
  offset.z += kFormationAhead;
  const int32_t c = FixedCos(heading), sn = FixedSin(heading);
  // Turns the offset from the leader's frame into the map's. At heading 0, c = 16384 and sn = 0
  // leave it unchanged.
  s->aiPoint = Vector3{int32_t(leader->position.x + (int64_t(c) * offset.x + int64_t(sn) * offset.z) / 16384),
                       leader->position.y + offset.y,
                       int32_t(leader->position.z + (int64_t(c) * offset.z - int64_t(sn) * offset.x) / 16384)};
  Measure(s, s->aiPoint);
  // Closing fast on the leader itself: pass above it.
  const int32_t toLeader = ChebyshevDistance(leader->position, s->position);
  if (toLeader <= leader->radius + 24000 && toLeader < 40 * s->closure) s->aiPoint.y += 12000;
  // A vertical speed of -100 adds 16000, so the point stays at least 52000 above the terrain;
  // level or climbing flight needs 36000.
  const int32_t sink = s->velocity.y < 0 ? -160 * s->velocity.y : 0;
  const int32_t floor = GetTerrainHeightUnderPoint(s->aiPoint) + 36000 + sink;
  if (s->aiPoint.y < floor) s->aiPoint.y = floor;
  if ((gSimStep & 7) == 0) AiThrottleForDistance(s, kFormationAhead);
  FlyToAiPoint(s);
}

// Radar missiles far off, heat seekers nearer, the gun close in; a store that has run out passes
// the choice on. Returns the store index chosen, or -1 when nothing is left to fight with.
int32_t ChooseAirStore(AircraftState* s, int32_t distance) {
  WeaponRack& r = s->rack;
  const AirStores stores = AvailableAirStores(s);
  const bool available[3] = {stores.radar, stores.heat, stores.gun};
  static constexpr int32_t kStores[3] = {kStoreRadarMissile, kStoreHeatMissile, kStoreGun};
  int32_t want;
  // At 700000 the result depends on what is selected: the gun stays the gun, radar missiles give
  // way to the gun, and heat seekers stay while some are left.
  if (r.weaponMode == kWeaponModeGun) {
    want = distance > kGunLeaveForRadar ? 0 : distance > kGunLeaveForHeat ? 1 : 2;
  } else {
    const int32_t gun = r.weaponMode == kWeaponModeRadar ? kGunWithinRadarSelected : kGunWithin;
    want = distance < gun ? 2 : (distance > kRadarMissileBeyond || r.heatMissiles == 0) ? 0 : 1;
  }
  for (int32_t k = 0; k < 3; ++k) {
    // Tries the wanted store, then the next in the order radar, heat, gun, wrapping round: with
    // heat wanted but gone, the gun and then radar. A store that cannot be selected is passed over
    // in the same way.
    const int32_t i = (want + k) % 3;
    if (!available[i]) continue;
    if (SelectedStoreType(&r) != kStores[i] && !SelectStoreType(&r, kStores[i])) continue;
    return kStores[i];
  }
  return -1;
}

void Shoot(AircraftState* s) {
  const bool gun = s->rack.weaponMode == kWeaponModeGun;
  if (!s->inRange) {
    s->aiTimer = 0;
    if (gun) ReleaseTrigger(s);
    return;
  }
  // The gun waits 20 steps, fires for 10 and begins again. A missile goes on the last of skill +
  // 40 steps, the 43rd for skill 3.
  if (s->aiTimer == 0) s->aiTimer = int16_t(gun ? 30 : s->skill + 40);
  --s->aiTimer;
  if (gun) {
    if (s->aiTimer == 10 && !(s->stateFlags & kAircraftTriggerHeld)) RunPilotCommand(s, kFireCommand);
    if (s->aiTimer == 0) ReleaseTrigger(s);
  } else if (s->aiTimer == 0) {
    const bool radar = s->rack.weaponMode == kWeaponModeRadar;
    PressAndRelease(s);
    Call(s, radar ? kCallFoxRadar : kCallFoxHeat);
  }
}

void AirCombat(AircraftState* s) {
  Model* target = s->aiTarget;
  const UnitRecord* tu = target ? target->unit : nullptr;
  const bool noWeapons = (s->damage & (kDamageRelease | kDamageGun)) == (kDamageRelease | kDamageGun);
  // Gone is tested first because tu is read right after it. Both weapon systems must be broken to
  // end the fight here; stores that are merely used up end it through ChooseAirStore below.
  if (Gone(target) || !(tu->flags & kUnitAirborne) || !(tu->flags & kUnitEnginesRunning) ||
      noWeapons || (s->damage & kDamageRadar) || s->fuel < kLowFuel) {
    ResumeCommandList(s);
    return;
  }
  s->radar.lockedTarget = target;
  s->radar.nextLock = target;
  Measure(s, target->position);
  const int32_t distance = s->aiTargetDistance;

  // Breaking off uses two flags: kAiBreakOff asks for it, and kAiBreakOffRunning says that the
  // point ahead and above has been set. The run lasts 160 counted steps and then until gSimStep is
  // a multiple of 32.
  if (s->radioFlags & kAiBreakOff) {
    if (!(s->radioFlags & kAiBreakOffRunning)) {
      ReleaseTrigger(s);
      s->aiPoint = Ahead(s->position, s->angles.heading, kAheadPoint);
      s->aiPoint.y += kClimbPoint;
      s->aiTimer = 160;
      SetAiThrottle(s, 100, 6);
      s->radioFlags |= kAiBreakOffRunning;
    } else if (s->aiTimer > 0) {
      --s->aiTimer;
    } else if ((gSimStep & 31) == 0) {
      s->radioFlags &= uint16_t(~(kAiBreakOff | kAiBreakOffRunning));
    }
  } else {
    // Lead pursuit: the point follows where the target will be.
    Vector3 aim = target->position;
    if (const AircraftState* t = GetAircraftOfObject(target)) {
      // The lead is the number of steps to contact, kept within 46..100: distance 500000 with
      // closure 8000 gives 62. Without closure it is 100.
      const int32_t lead = s->closure > 0 ? Clamp(distance / s->closure, 46, 100) : 100;
      aim = Vector3{aim.x + t->velocity.x * lead, aim.y + t->velocity.y * lead, aim.z + t->velocity.z * lead};
    }
    // The point moves an eighth of the way per step, and a sixteenth in height, which smooths
    // jumps of the target and makes climbs gentler than turns.
    s->aiPoint.x += (aim.x - s->aiPoint.x) / 8;
    s->aiPoint.y += (aim.y - s->aiPoint.y) / 16;
    s->aiPoint.z += (aim.z - s->aiPoint.z) / 8;
    if ((gSimStep & 31) == 0 &&
        (int64_t(distance) < int64_t(40) * s->closure || s->speed < s->stallSpeed + 202)) {
      s->radioFlags |= kAiBreakOff;
    }
  }

  // Level flight needs 12000, and a vertical speed of -300 needs (200 + 300) * 60 = 30000. The
  // missing height is added to the point.
  const int32_t floor = (200 - s->velocity.y) * 60;
  if (s->heightAboveGround < floor) {
    s->aiPoint.y += floor - s->heightAboveGround;
    if (floor < 3168000) Report(s, Reporting(s), kAiPullUpReported, kCallPullUp);
  } else {
    s->radioFlags &= uint16_t(~kAiPullUpReported);
  }

  const bool missileInFlight = (s->rack.rackFlags & kRackWeaponsInFlight) != 0;
  if (distance > kReselectDistance && !missileInFlight && PhaseStep(s)) {
    if (Model* other = SearchAirThreat(s)) s->aiTarget = other;
  }
  if (UnitRecord* own = s->unit) {
    // Cleared and set again on each step of the fight, so that they follow a change of target.
    own->flags &= uint16_t(~(kUnitTracksPlayer | kUnitMissileAtPlayer));
    if (gPlayerAircraft && target == gPlayerAircraft->mainModel) {
      own->flags |= kUnitTracksPlayer;
      if (missileInFlight) own->flags |= kUnitMissileAtPlayer;
    }
  }
  FlyToAiPoint(s);
  if (s->radioFlags & kAiBreakOff) return;

  if ((gSimStep & 3) == 0) {
    switch (s->rack.weaponMode) {
      case kWeaponModeHeat: AiThrottleForDistance(s, 420000); break;
      case kWeaponModeRadar: AiThrottleForDistance(s, 1200000); break;
      case kWeaponModeGun: AiThrottleForDistance(s, target->radius + 60 * s->speed); break;
      default: break;
    }
  }
  if (ChooseAirStore(s, distance) < 0) {
    ResumeCommandList(s);
    return;
  }
  Shoot(s);
}

}  // namespace

// Puts the aircraft back on its program from whatever state it was in. A saved command position is
// used once and then cleared; without one the list goes on from where it stands. Throttle, brakes,
// trigger, designation, stores and the flags about the player all return to their patrol values,
// so anything a new state leaves behind needs clearing here as well.
void ResumeCommandList(AircraftState* s) {
  UnitRecord* unit = s->unit;
  if (unit && s->savedCommandPosition > 0) {
    unit->commandPosition = uint8_t(s->savedCommandPosition);
    SelectNavWaypoint(&s->nav, s->savedWaypoint);
    s->savedCommandPosition = 0;
  }
  SetAiPoint(&s->nav, nullptr, 0);
  s->aiHeading = s->angles.heading;
  s->nav.waypointDistance = 0x7fffffff;
  SetAiState(s, kAiPatrol);
  s->radioFlags &= uint16_t(~(kAiBreakOff | kAiBreakOffRunning));
  s->stateFlags &= ~(kAircraftTargetDesignated | kAircraftTargetPointTracked);
  s->designatedTarget = nullptr;
  s->inRange = 0;
  ReleaseTrigger(s);
  SetBrakes(s, false);
  SetAiThrottle(s, 90, 0);
  DeselectWeapons(&s->rack);
  if (unit) unit->flags &= uint16_t(~(kUnitTracksPlayer | kUnitMissileAtPlayer));
}

// Returns the first match in table order, not the nearest. With kSearchRadarSites only units with
// one of the four site symbols count, within the range for that symbol; otherwise only units
// without one.
Model* FindAttackTarget(AircraftState* s) {
  if (!gUnitTable || !s->unit) return nullptr;
  const bool sites = s->aiSearchState == kSearchRadarSites;
  const int32_t c = FixedCos(s->angles.heading), sn = FixedSin(s->angles.heading);
  for (const UnitRecord& u : gUnitTable->units) {
    if (u.kind == 0) break;
    Model* m = u.object;
    if (!m || (m->flags & kModelInactive) || (u.flags & kUnitAirborne)) continue;
    if (!(u.flags & (kUnitSurface | kUnitRadarEmitting)) || !OtherSide(s->unit, &u)) continue;
    const Vector3 d{m->position.x - s->position.x, m->position.y - s->position.y,
                    m->position.z - s->position.z};
    const int32_t distance = HorizontalDistance(m->position, s->position);
    int32_t siteRange = 0;
    switch (GetThreatSymbol(m)) {
      case '2': siteRange = kSiteRange2; break;
      case '3': siteRange = kSiteRange3; break;
      case '6': siteRange = kSiteRange6; break;
      case '8': siteRange = kSiteRange8; break;
      default: break;
    }
    if (sites) {
      if (siteRange != 0 && distance <= siteRange) return m;
      continue;
    }
    if (siteRange != 0) continue;
    // Other targets: a box ahead, as deep as the aircraft is high plus a reach.
    const int64_t side = (int64_t(c) * d.x - int64_t(sn) * d.z) / 16384;
    const int64_t ahead = (int64_t(c) * d.z + int64_t(sn) * d.x) / 16384;
    if (ahead > 0 && ahead <= int64_t(s->heightAboveGround) + kGroundBoxReach &&
        std::abs(side) <= kGroundBoxWidth) {
      return m;
    }
  }
  return nullptr;
}

// Each call looks for one kind of target only: radar sites first, then the others, then back to 0
// and over again. A null result may therefore just mean that the next call looks for the other
// kind.
Model* FindEngageTarget(AircraftState* s) {
  if (s->aiSearchState != kSearchRadarSites && s->aiSearchState != kSearchOtherTargets) {
    s->aiSearchState = (s->attackMode & kAttackRadarSites)      ? kSearchRadarSites
                       : (s->attackMode & kAttackGroundTargets) ? kSearchOtherTargets
                                                                : 0;
  }
  if (s->aiSearchState == kSearchRadarSites) {
    if (!(s->attackMode & kAttackRadarSites)) {
      s->aiSearchState = kSearchOtherTargets;
      return nullptr;
    }
    Model* site = FindAttackTarget(s);
    if (!site) {
      s->aiSearchState = kSearchOtherTargets;
      return nullptr;
    }
    if (!RackHolds(s->rack, kStoreAntiRadiation)) {
      // This takes back the order itself: with no missile for them, further searches skip radar
      // sites until attackMode is set again.
      s->attackMode &= int16_t(~kAttackRadarSites);
      return nullptr;
    }
    return site;
  }
  if (s->aiSearchState == kSearchOtherTargets) {
    Model* target = (s->attackMode & kAttackGroundTargets) ? FindAttackTarget(s) : nullptr;
    if (!target) {
      s->aiSearchState = 0;  // the next search starts over
      return nullptr;
    }
    if (!RackHolds(s->rack, kStoreTvMissile)) {
      s->attackMode &= int16_t(~kAttackGroundTargets);
      return nullptr;
    }
    return target;
  }
  return nullptr;
}

// Only contacts of the latest radar frame can be found, so the search sees no more than the radar
// does. Aircraft on the ground or with engines stopped are left out.
Model* FindNearestAirThreat(const RadarState* radar, const UnitRecord* unit, int32_t range,
                            int32_t bias) {
  if (!radar || !unit || !unit->object) return nullptr;
  const RadarContact* frame = LatestRadarFrame(radar);
  Model* best = nullptr;
  int64_t bestDistance = 0;
  for (int32_t i = 0; i < 16; ++i) {
    Model* m = frame[i].object;
    if (Gone(m)) continue;
    const UnitRecord* u = m->unit;
    if (u == unit || !IsAircraftUnit(u) || !OtherSide(unit, u)) continue;
    if ((u->flags & (kUnitAirborne | kUnitEnginesRunning)) != (kUnitAirborne | kUnitEnginesRunning)) {
      continue;
    }
    const int32_t distance = HorizontalDistance(m->position, unit->object->position);
    if (distance > range) continue;
    // The bias pairs off units of the same number, so that a group spreads over its opponents:
    // with a bias of 500000 the match at 900000 ranks as 400000 and beats another at 450000. The
    // range test above uses the true distance.
    const int64_t rank = u->number == unit->number ? int64_t(distance) - bias : distance;
    if (!best || rank < bestDistance) {
      best = m;
      bestDistance = rank;
    }
  }
  return best;
}

// Sets throttle and brake for the wanted speed, or for 50 less than the slowest aircraft close
// ahead, so that it is not run into. That choice is kept for 100 calls before the table is
// searched again; Patrol and GroundAttack call this every fourth step.
void KeepFormationSpeed(AircraftState* s, int32_t wanted) {
  const AircraftState* followed = s->followCountdown > 0 ? GetAircraftOfObject(s->followed) : nullptr;
  if (followed && Airborne(followed)) {
    --s->followCountdown;
    wanted = followed->speed - 50;
  } else {
    s->followed = nullptr;
    s->followCountdown = 0;
    const AircraftState* slowest = nullptr;
    if (gUnitTable && s->mainModel) {
      const int32_t c = FixedCos(s->angles.heading), sn = FixedSin(s->angles.heading);
      for (const UnitRecord& u : gUnitTable->units) {
        if (u.kind == 0) break;
        const AircraftState* other = GetAircraftOfObject(u.object);
        if (!other || other == s || !Airborne(other)) continue;
        const Vector3& p = u.object->position;
        const int64_t dx = int64_t(p.x) - s->position.x, dz = int64_t(p.z) - s->position.z;
        const int64_t ahead = (c * dz + sn * dx) / 16384;
        const int64_t side = (c * dx - sn * dz) / 16384;
        const int64_t reach = int64_t(12) * (s->mainModel->radius + u.object->radius);
        if (ahead <= 0 || ahead > 480000 || std::abs(side) > reach ||
            std::abs(int64_t(p.y) - s->position.y) > reach) {
          continue;
        }
        if (!slowest || other->speed < slowest->speed) slowest = other;
      }
    }
    if (slowest) {
      s->followed = slowest->mainModel;
      s->followCountdown = 100;
      wanted = slowest->speed - 50;
    }
  }
  if (wanted < s->stallSpeed) wanted = s->stallSpeed;
  // Wanted 2000 at speed 1832 gives 168 / 4 + 60 = 102: throttle 100 and stage 2. A value below 60
  // opens the air brake, which happens from 4 above the wanted speed on.
  const int32_t throttle = (wanted - s->speed) / 4 + 60;
  SetAiThrottle(s, Clamp(throttle, 60, 100), throttle - 100);
  SetAirBrake(s, throttle < 60);
}

// Works on aiTargetDistance and closure, so Measure has to run first. d is the distance to be
// held.
void AiThrottleForDistance(AircraftState* s, int32_t d) {
  int32_t throttle = 100, stage = 0;
  if (s->aiTargetDistance <= kThrottleNear) {
    // Distance 300000 with d = 180000 and closure 100 gives 468 - 50 = 418, thus throttle 100 and
    // a stage that SetAiThrottle cuts to 6. The closure term eases the thrust before d is reached.
    throttle = ((s->aiTargetDistance - d) >> 8) - s->closure / 2;
    if (throttle > 300) stage = throttle - 300;
    throttle = Clamp(throttle, 60, 100);
  }
  if (s->speed < s->stallSpeed + 405) stage = 6;
  SetAiThrottle(s, throttle, stage);
  SetAirBrake(s, int64_t(s->aiTargetDistance) < int64_t(20) * s->closure);
}

void AiPilot(AircraftState* s) {
  UnitRecord* unit = s->unit;
  if (!unit) return;
  const bool player = s == gPlayerAircraft;
  // A missile tracking the aircraft marks it each step it sees it (and misses steps while a
  // flare or chaff blinds it); the AI keeps it in mind for a moment. The player's flags are the
  // warning tones' own.
  if (!player) {
    if (unit->flags & kUnitTrackedByWeapon) {
      s->guidedWeaponTimer = kGuidedWeaponMemory;
    } else if (s->guidedWeaponTimer > 0) {
      --s->guidedWeaponTimer;
    }
  }

  // Runs before the flags are cleared at the end of the step, since the spike call reads
  // kUnitTrackedByRadar.
  if (Reporting(s)) Reports(s);

  if (s->skill > 0 && !(s->stateFlags & kAircraftEjected) && s->seatModel &&
      (((s->damage & kDamageRightEngine) && s->rightEngineSpeed < kEngineEjectSpeed) ||
       ((s->damage & kDamageLeftEngine) && s->leftEngineSpeed < kEngineEjectSpeed))) {
    ResumeCommandList(s);
    RunPilotCommand(s, kEjectCommand);
    SetRadarMasterMode(&s->radar, kRadarOff);
    unit->flags &= uint16_t(~kUnitRadarEmitting);
    Call(s, kCallEjecting);
  }

  if (!Evade(s)) {
    switch (s->aiState) {
      case kAiPatrol: Patrol(s); break;
      case kAiGroundAttack: GroundAttack(s); break;
      case kAiFormation: Formation(s); break;
      case kAiAirCombat: AirCombat(s); break;
      default: break;
    }
  }
  // Whatever tracks the aircraft has to mark it anew on each step; without this a warning once
  // given would not end.
  if (!player) unit->flags &= uint16_t(~(kUnitTrackedByWeapon | kUnitTrackedByRadar));
}

// Returns null when the order cannot be taken, and has then already given the answer: the unable
// sound, or the busy call for a fight within 5833071 or a missile on the wingman. In network
// flight it refuses without a sound. Callers just return.
AircraftState* GetOrderableWingman(int32_t n) {
  const AircraftState* p = gPlayerAircraft;
  AircraftState* w = n == 1 ? gWingman1 : n == 2 ? gWingman2 : nullptr;
  if (IsNetworkFlight()) return nullptr;
  if (!p || !Airborne(p) || (p->stateFlags & kAircraftEjected) || !w || !w->mainModel ||
      (w->mainModel->flags & kModelInactive) || (w->stateFlags & (kAircraftEjected | kAircraftKilled)) ||
      w->aiState == kAiIdle) {
    PlaySoundEffect(kRadioUnable);
    return nullptr;
  }
  if (w->aiState == kAiAirCombat) {
    const bool close = w->aiTarget && ChebyshevDistance(w->aiTarget->position, w->position) <= kBusyDistance;
    if (close || w->guidedWeaponTimer > 0) {
      QueueRadioCall(kCallBusy + (n - 1) * kWingmanTwoCalls);
      return nullptr;
    }
  }
  return w;
}

namespace {

void Answer(int32_t n, int32_t call) { QueueRadioCall(call + (n - 1) * kWingmanTwoCalls); }

// The leader may also be an opponent. The wingman then flies at it in formation until its own
// search finds a threat; Formation ends, and Patrol opens the fight. Zero distance and closure
// start Measure afresh.
void FormUp(AircraftState* w, Model* leader, int32_t slot, int32_t table) {
  SetAiState(w, kAiFormation);
  w->aiTarget = leader;
  w->formationSlot = slot;
  w->formationTable = table;
  w->aiTargetDistance = 0;
  w->closure = 0;
  w->aiPoint = w->position;
  FlyToAiPoint(w);
}

}  // namespace

void OrderWingmanEngageAttacker(int32_t n) {
  AircraftState* w = GetOrderableWingman(n);
  if (!w) return;
  // Patrol does not search with skill 0, so a wingman without skill would not take up the fight.
  if (w->skill < 1) w->skill = 1;
  Answer(n, kCallCopy);
  const AircraftState* p = gPlayerAircraft;
  Model* attacker = nullptr;
  int32_t nearest = 0;
  for (int32_t i = 0; gUnitTable && i < kUnitTableRecords; ++i) {
    const UnitRecord& u = gUnitTable->units[i];
    if (u.kind == 0) break;
    const AircraftState* a = GetAircraftOfObject(u.object);
    if (!a || a->aiState != kAiAirCombat || a->aiTarget != p->mainModel) continue;
    const int32_t d = ChebyshevDistance(u.object->position, p->position);
    if (!attacker || d < nearest) {
      attacker = u.object;
      nearest = d;
    }
  }
  FormUp(w, attacker ? attacker : p->mainModel, 0, w->formationTable);
}

void OrderWingmanAttackMyTarget(int32_t n) {
  AircraftState* w = GetOrderableWingman(n);
  if (!w) return;
  Model* target = gPlayerAircraft->radar.lockedTarget;
  if (!target || !target->unit || !(target->unit->flags & kUnitAirborne)) {
    Answer(n, kCallNoTarget);
  } else if (target == w->mainModel) {
    Answer(n, kCallThatsMe);
  } else {
    FormUp(w, target, 0, w->formationTable);
  }
}

void OrderWingmanResume(int32_t n) {
  AircraftState* w = GetOrderableWingman(n);
  if (!w) return;
  ResumeCommandList(w);
  Answer(n, kCallCopy);
}

void OrderWingmanRejoin(int32_t n) {
  AircraftState* w = GetOrderableWingman(n);
  if (!w) return;
  const int16_t waypoint = int16_t(w->nav.selectedWaypoint);
  int16_t saved = 0;
  if (!RejoinCommandList(w->unit, &saved)) {
    PlaySoundEffect(kRadioUnable);
    return;
  }
  // Back on the route: the formation or fight ends and the program runs from its waypoint.
  ResumeCommandList(w);
  // Written after ResumeCommandList, which would use up and clear a saved position.
  w->savedCommandPosition = saved;
  w->savedWaypoint = waypoint;
  Answer(n, kCallCopy);
}

void OrderWingmanAttack(Model* leader, int32_t n, int32_t slot) {
  AircraftState* p = gPlayerAircraft;
  if (IsNetworkFlight()) {
    // The player's own aircraft flies formation on its wing partner (slots 0 and 1, 2 and 3).
    if (!p || !p->unit) return;
    if (p->aiState == kAiFormation) {
      LeaveFormation(p);
      return;
    }
    char name[16];
    std::snprintf(name, sizeof name, "NETW-%02d", (p->unit->number & 3) ^ 1);
    Model* partner = FindUnitObjectByName(name);
    if (!partner) return;
    p->skill = 1;
    FormUp(p, partner, 8, 1);
    return;
  }
  AircraftState* w = GetOrderableWingman(n);
  if (!w) return;
  Answer(n, kCallCopy);
  // The same order given again switches between the wide and the close table instead of forming up
  // anew.
  if (w->aiState == kAiFormation && w->aiTarget == leader && w->formationSlot == slot) {
    w->formationTable = w->formationTable ? 0 : 1;
    return;
  }
  FormUp(w, leader, slot, 0);
}

// Lets an attacked aircraft react without waiting for its own search. In a fight it turns to the
// attacker if that one is nearer than the present opponent; from patrol it enters a fight if it
// has the means. In ground attack and formation nothing changes.
void AlertAircraftOfAttack(Model* target, Model* attacker) {
  AircraftState* s = GetAircraftOfObject(target);
  if (!s || !attacker || s == gPlayerAircraft || s->skill == 0 || !Airborne(s)) return;
  if (s->aiState == kAiAirCombat) {
    const Model* current = s->aiTarget;
    if (!current || ChebyshevDistance(attacker->position, s->position) <
                        ChebyshevDistance(current->position, s->position)) {
      s->aiTarget = attacker;
    }
  } else if (s->aiState == kAiPatrol && attacker->unit && s->unit && OtherSide(s->unit, attacker->unit) &&
             CanFightInAir(s)) {
    EnterAirCombat(s, attacker);
  }
}
