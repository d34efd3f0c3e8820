/*
 * Runs the player's radio requests as small step machines and speaks the wingmen's delayed calls.
 * UpdateRadio first serves a pending call, then the timer of a base claim, then passes the
 * player's aircraft to the handler of gRadioRequest. SelectRadioRequest starts a request at step
 * 0; the handlers keep their place in gRadioStep and the shared counters and end through
 * CancelRadio, which leaves gRadioResult to be read afterwards. Speech goes out through
 * gRadioVoice: Say starts a sample and Then queues one to follow it.
 */
#include "sim/radio.h"

#include <cstdlib>

#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/terrain_query.h"
#include "platform/fixed_math.h"
#include "platform/sound_bank.h"
#include "sim/aircraft_state.h"
#include "sim/cockpit_calls.h"
#include "sim/nav_aids.h"
#include "sim/unit_table.h"

int16_t gRadioRequest = 0;
int16_t gRadioStep = 0;
uint16_t gRadioAnswered = 0;
Model* gRadioBase = nullptr;
ModelPolygon* gRadioBaseArea = nullptr;
// The meaning depends on the request: the tower counts steps in it, while the carrier approach
// keeps a 0/1 flag in it during step 2 and, from step 3 on, the step number to wait for.
int32_t gRadioCounter = 0;
// Spaces the tower's checks 8 or 15 steps apart; in the carrier approach it is the number of the
// correction check that spoke last.
int16_t gRadioSubCounter = 0;
// 0 when no call waits and no pause is running, otherwise the step number after which UpdateRadio
// acts.
int32_t gRadioCallTime = 0;
int32_t gRadioCallSound = 0;
int32_t gRadioClaimTimer = 0;
int16_t gRadioResult = 0;

// A null entry is allowed: Say and Then become silent, and a missing playing hook counts as "not
// playing".
RadioVoice gRadioVoice = {PlayRadioSoundEffect, QueueFollowOnSample, IsSoundPlaying};

namespace {

// Distances, in world units (633600 to the statute mile).
constexpr int32_t kTowerRange = 6336000;        // 10 miles
constexpr int32_t kPatternRange = 3168000;      // 5 miles
constexpr int32_t kTaxiTowerRange = 12672000;   // 20 miles
constexpr int32_t kBearingRange = 50688000;     // 80 miles
constexpr int32_t kApproachContact = 9504000;   // 15 miles
constexpr int32_t kApproachFinal = 1900800;     // 3 miles
constexpr int32_t kApproachClose = 1267200;     // 2 miles
constexpr int32_t kApproachCallTheBall = 950400;  // 1.5 miles
// At 120 units to the foot this is 500 feet, and kOnTheGround below is 40 feet.
constexpr int32_t kDeckDistance = 60000;
constexpr int32_t kFastOverDeck = 2025;
constexpr int32_t kOnTheGround = 4800;
constexpr int32_t kClaimSteps = 1200;
constexpr int32_t kCallDelay = 20;
constexpr int32_t kCallLock = 80;
constexpr int32_t kCarrierStations = 2;  // registry entries 0 and 1 are the carrier's

// Polygon groups of a base's model: the first outlines the area the position tests use, the second
// only chooses between two clearance samples.
constexpr int32_t kGroupArea = 5;
constexpr int32_t kGroupLongRunway = 199;

bool Airborne(const AircraftState* s) { return (s->aircraftFlags & kAircraftAirborne) != 0; }
int32_t Now() { return int32_t(gSimStep); }

void Say(int32_t sample) {
  if (gRadioVoice.play) gRadioVoice.play(sample);
}
void Then(int32_t sample) {
  if (gRadioVoice.follow) gRadioVoice.follow(sample);
}

// A bearing in whole degrees as three follow-on digit samples (digit d is sample base + d).
void SayBearing(const Vector3& from, const Vector3& to, int32_t base) {
  // The unsigned cast turns negative angles into 180 to 360 degrees, and 182 binary units make one
  // degree. An angle of 16384 gives 90, spoken with base 30 as samples 30, 39, 30.
  const int32_t degrees = int32_t(uint16_t(FixedAtan2(to.x - from.x, to.z - from.z))) / 182;
  Then(base + degrees / 100);
  Then(base + degrees / 10 % 10);
  Then(base + degrees % 10);
}

// Zeroing claimedBase keeps the same claim from being given back a second time when the claim
// timer runs out later.
void ReleaseClaim(AircraftState* p) {
  ReleaseBaseClaim(p->claimedBase);
  p->claimedBase = 0;
}

// Claims the base nearest to the point for the player; true when the claim was given (a theatre
// without bases counts as given).
bool Claim(AircraftState* p, const Vector3& point) {
  const int32_t claim = ClaimNearestBase(point);
  if (claim == 0) return false;
  p->claimedBase = claim > 0 ? claim : 0;
  return true;
}

bool InsideBaseArea(const AircraftState* p) {
  return gRadioBase && gRadioBaseArea && IsPointInsideModelPolygon(p->position, gRadioBase, gRadioBaseArea);
}

Model* SelectedStation(const AircraftState* p) {
  const int32_t n = p->nav.selectedStation;
  return n >= 0 && n < kNavRegistrySize ? gIlsStations[n] : nullptr;
}

void Refused() {
  Say(kRadioUnable);
  CancelRadio();
}

// A tower's "no parking" the first time; the request stays for another try.
void NoParking() {
  Say(55);
  Then(45);
  gRadioAnswered = 1;
  gRadioResult = kRadioNoParking;
  ResetUpFrontPanel();
}

// The result and the timer outlive CancelRadio: UpdateRadio counts the timer down and gives the
// claim back after 1200 updates.
void Cleared(int32_t sample) {
  Say(55);
  Then(sample);
  gRadioClaimTimer = kClaimSteps;
  gRadioResult = kRadioCleared;
  CancelRadio();
}

// On the ground the request goes from step 0 to 1 and asks for parking. In the air it goes 0, 2,
// 3, 4: the runway call, the wait until the player is inside the base area, then the claim.
void TowerRunwayAndParking(AircraftState* p) {
  const bool airborne = Airborne(p);
  switch (gRadioStep) {
    case 0: {
      int32_t distance = 0;
      Model* base = FindNearestBase(p->position, &distance, nullptr);
      ModelPolygon* area = base ? FindPolygonGroup(base, kGroupArea) : nullptr;
      // The later steps use gRadioBase without a null test; they can because they are reached only
      // after this check, and CancelRadio clears the base and the step together.
      if (!area || distance > kTowerRange) return Refused();
      gRadioBase = base;
      gRadioBaseArea = area;
      gRadioStep = airborne ? 2 : 1;
      // Starts above the limit of 12, so that the first parking try comes without a wait.
      gRadioCounter = 999;
      gRadioAnswered = 0;
      return;
    }
    case 1:  // on the ground: parking
      // After a refusal has set the counter to 0, twelve passes only count and the thirteenth
      // tries again.
      if (gRadioCounter < 12) {
        ++gRadioCounter;
        return;
      }
      if (airborne) return CancelRadio();
      // Claim overwrites claimedBase, so an older claim must be given back first or its number
      // would be lost.
      ReleaseClaim(p);
      if (Claim(p, gRadioBase->position)) return Cleared(46);
      if (!gRadioAnswered) return NoParking();
      if (!InsideBaseArea(p)) {
        gRadioCounter = 0;
        return;
      }
      ReleaseClaim(p);
      Say(55);
      Then(47);
      return CancelRadio();
    case 2:  // airborne: the runway call by the part of the field the player is over
      // Parts 3 and 4 take samples 51 and 50, so the sample can't be computed as 47 plus the part.
      // A point on no such part is refused.
      switch (FindModelPolygonAtPoint(p->position, gRadioBase)) {
        case 1: Say(55); Then(48); break;
        case 2: Say(55); Then(49); break;
        case 3: Say(55); Then(51); break;
        case 4: Say(55); Then(50); break;
        default: return Refused();
      }
      gRadioStep = 3;
      gRadioSubCounter = 0;
      gRadioAnswered = 0;
      return;
    case 3:
      if (++gRadioSubCounter < 8) return;
      // Left at 0 for step 4 as well, where 0 means that a claim is due at once.
      gRadioSubCounter = 0;
      if (!airborne) return CancelRadio();
      if (ChebyshevDistance(gRadioBase->position, p->position) > kTowerRange) return Refused();
      if (InsideBaseArea(p)) gRadioStep = 4;
      return;
    // Tries on the first pass and then on every 15th until the claim is given, the player lands or
    // the base is more than 5 miles away. NoParking speaks only for the first refusal; the later
    // tries are silent.
    case 4: {
      const bool due = gRadioSubCounter == 0;
      gRadioSubCounter = int16_t((gRadioSubCounter + 1) % 15);
      if (!due) return;
      ReleaseClaim(p);
      if (!airborne || ChebyshevDistance(gRadioBase->position, p->position) > kPatternRange) {
        return CancelRadio();
      }
      if (Claim(p, p->position)) return Cleared(FindPolygonGroup(gRadioBase, kGroupLongRunway) ? 54 : 52);
      if (!gRadioAnswered) NoParking();
      return;
    }
    default:
      return CancelRadio();
  }
}

// Looks for the base nearest to the waypoint or station steered by, and the 80 mile limit counts
// from there, but the bearing spoken is from the aircraft. On the ground no bearing is given.
void BearingToBase(AircraftState* p) {
  const NavBlock& nav = p->nav;
  const Vector3& reference = nav.steerByWaypoint ? nav.waypointPosition : nav.stationPosition;
  int32_t distance = 0;
  Model* base = FindNearestBase(reference, &distance, nullptr);
  if (!base || distance > kBearingRange) return Refused();
  Say(42);
  if (!Airborne(p)) {
    Then(41);
  } else {
    Then(40);
    SayBearing(p->position, base->position, 30);
  }
  CancelRadio();
}

void TowerTaxi(AircraftState* p) {
  int32_t distance = 0;
  Model* base = FindNearestBase(p->position, &distance, nullptr);
  if (!base || distance > kTaxiTowerRange) return Refused();
  Say(67);
  const bool onTheField = !Airborne(p) && distance <= kPatternRange && p->heightAboveGround <= kOnTheGround;
  if (onTheField && (p->aircraftFlags & kAircraftHasFlown)) {
    Then(66);
  } else if (onTheField) {
    Then(60);
    static constexpr int32_t kRoutes[4] = {27, 30, 33, 36};
    // The first route group the base has picks the sample: group 33 is entry 2 and gives 64. A
    // base with none of the four gets no route sample.
    for (int32_t i = 0; i < 4; ++i) {
      if (FindPolygonGroup(base, kRoutes[i])) {
        Then(62 + i);
        break;
      }
    }
    Then(61);
  } else {
    Then(61);
  }
  CancelRadio();
}

// The approach controller's corrections: angle of attack, glide slope, course.
int32_t AngleOfAttackCall(const AircraftState* p) {
  // From 1346 to 1601 there is no call. Above stall speed 1300 gives 124 and 1200 gives 130; at or
  // below stall speed a low angle stays without a call.
  const int32_t a = p->angleOfAttack;
  if (a < 1346 && p->speed > p->stallSpeed) return a < 1255 ? 130 : 124;
  if (a > 1601) return a <= 1692 ? 125 : a <= 2238 ? 131 : 118;
  return 0;
}
int32_t GlideSlopeCall(const AircraftState* p) {
  // The quiet band is not symmetrical: -720 to 1200. Beyond it, 2000 gives 122 and 4000 gives 128.
  const int32_t g = p->nav.glideDeviation;
  if (g > 1200) return g <= 3000 ? 122 : 128;
  if (g < -720) return g >= -1800 ? 123 : 129;
  return 0;
}
int32_t CourseCall(const AircraftState* p) {
  const int32_t c = p->nav.localizerDeviation;
  if (c < -1440) return c >= -3000 ? 120 : 126;
  if (c > 1440) return c <= 3000 ? 121 : 127;
  return 0;
}

bool TrafficInCarrierArea(const AircraftState* p) {
  // Step 0 of the approach accepts a base without an area polygon; such a base counts as free of
  // traffic.
  if (!gRadioBase || !gRadioBaseArea) return false;
  int16_t cursor = kUnitTableRecords;
  while (Model* m = FindNextUnitWithFlags(&cursor, kUnitEnginesRunning)) {
    if (m == p->mainModel) continue;
    if (IsPointInsideModelPolygon(m->position, gRadioBase, gRadioBaseArea)) return true;
  }
  return false;
}

// Step 0 finds a station and base, 1 admits the aircraft, 2 follows it in, 3 speaks corrections, 4
// makes the last checks and 5 reports the landing.
void CarrierApproach(AircraftState* p) {
  const bool airborne = Airborne(p);
  // Counted from 60000 units before the station, so the test d < kDeckDistance in step 3 is
  // already met below a station distance of 120000.
  const int32_t d = p->nav.stationDistance - kDeckDistance;
  const uint16_t flags = p->aircraftFlags;
  const int32_t g = p->nav.glideDeviation, c = p->nav.localizerDeviation;
  switch (gRadioStep) {
    case 0: {
      gRadioStep = 1;
      if (!airborne) return Refused();
      if (!SelectedStation(p)) {
        NextStation(&p->nav);
        // Stays in step 0, so the next pass looks at the selection again.
        gRadioStep = 0;
        return;
      }
      Model* base = FindNearestBase(p->position, nullptr, nullptr);
      if (!base) return Refused();
      gRadioBase = base;
      gRadioBaseArea = FindPolygonGroup(base, kGroupArea);
      return;
    }
    case 1:
      // The carrier's own landing-system stations are the registry's first two.
      if (!SelectedStation(p) || p->nav.selectedStation >= kCarrierStations || d > kApproachContact) {
        return Refused();
      }
      if (d > kTowerRange) {
        Say(114);
        return CancelRadio();
      }
      if (d <= kApproachFinal && IsInApproachCone(p)) {
        Say(111);
        gRadioStep = 2;
        // 0 marks an aircraft admitted inside the cone, 1 (below) one told to come in from
        // elsewhere. Only 0 can reach step 3.
        gRadioCounter = 0;
        gRadioSubCounter = 0;
      } else if (!TrafficInCarrierArea(p)) {
        Say(132);
        Then(134);
        gRadioStep = 2;
        gRadioCounter = 1;
      } else {
        Say(133);
        Then(114);
        CancelRadio();
      }
      return;
    case 2:
      if (d > kTowerRange) {
        Say(114);
        return CancelRadio();
      }
      if (d < kApproachClose) {
        if (!IsInApproachCone(p)) {
          Say(114);
          return CancelRadio();
        }
        // An aircraft admitted with 1 ends here once it is nearer than 2 miles and in the cone; to
        // get the corrections it must make the request again.
        if (gRadioCounter != 0) {
          Say(119);
          return CancelRadio();
        }
      }
      if (d >= kApproachCallTheBall || gRadioCounter != 0) return;
      if (!(flags & kAircraftGearDown)) {
        Say(135);
        // With both gear and hook up the hook sample must follow the gear sample; with only the
        // hook up it is started by itself.
        if (!(flags & kAircraftHookDown)) Then(136);
      } else if (!(flags & kAircraftHookDown)) {
        Say(136);
      }
      gRadioStep = 3;
      // From here on the counter holds a step number, not the flag of step 2.
      gRadioCounter = Now() + 60;
      return;
    case 3: {
      if (Now() < gRadioCounter) return;
      // Tested before the range and cone checks, so that they can't end the request over the deck.
      // A fast aircraft passes on at twice the distance.
      if (d < kDeckDistance || (d < 2 * kDeckDistance && p->speed > kFastOverDeck)) {
        gRadioStep = 4;
        gRadioCounter = Now() + 60;
        return;
      }
      if (d > kApproachClose) {
        Say(114);
        return CancelRadio();
      }
      if (!IsInApproachCone(p)) {
        Say(112);
        return CancelRadio();
      }
      // The three checks take turns: the one after the last that spoke goes first.
      int32_t call = 0;
      // Starting from 0 the order is glide slope (1), course (2), angle of attack (0). If glide
      // slope speaks, the next round begins with course, so one lasting error can't drown out the
      // others.
      for (int32_t k = 1; k <= 3 && call == 0; ++k) {
        const int32_t check = (gRadioSubCounter + k) % 3;
        call = check == 0 ? AngleOfAttackCall(p) : check == 1 ? GlideSlopeCall(p) : CourseCall(p);
        if (call != 0) gRadioSubCounter = int16_t(check);
      }
      Say(call != 0 ? call : 110);
      gRadioCounter = Now() + 60;
      return;
    }
    case 4:
      if (Now() < gRadioCounter) return;
      // A failed check below cancels the request at once, so only the first fault found is spoken;
      // passing them leads to step 5 after 20 more steps.
      gRadioStep = 5;
      if (!(flags & kAircraftGearDown)) {
        Say(112);
        Then(115);
        return CancelRadio();
      }
      if (!(flags & kAircraftHookDown)) {
        Say(112);
        Then(116);
        return CancelRadio();
      }
      {
        const int32_t wave = g > 3600 ? 128 : g < -1800 ? 129 : c > 3600 ? 126 : c < -3600 ? 127 : 0;
        if (wave != 0) {
          Say(112);
          Say(wave);
          return CancelRadio();
        }
      }
      if (p->speed > kFastOverDeck) {
        Say(112);
        Then(117);
        return CancelRadio();
      }
      gRadioCounter = Now() + 20;
      return;
    case 5:
      if (Now() < gRadioCounter) return;
      if (!airborne && !(p->stateFlags & kAircraftCaughtByWire)) {
        Say(113);
      } else if (c > 7200) {
        Say(114);
      }
      return CancelRadio();
    default:
      return CancelRadio();
  }
}

void MissionStatus(AircraftState* p) {
  // Failure is tested first, so it wins when both totals have reached 100. With neither reached,
  // the result stays 0 as SelectRadioRequest left it.
  if (gMissionFailurePoints >= 100) {
    Say(140);
    gRadioResult = kRadioMissionFailed;
  } else if (gMissionSuccessPoints >= 100) {
    Say(141);
    gRadioResult = kRadioMissionAccomplished;
  } else {
    Say(142);
    return CancelRadio();
  }
  if (Airborne(p)) Then(143);
  CancelRadio();
}

}  // namespace

// Unlike CancelRadio this also drops the pending call, the claim timer and the result. It leaves
// gRadioVoice and the aircraft's claimedBase as they are.
void ResetRadio() {
  gRadioRequest = 0;
  gRadioStep = 0;
  gRadioAnswered = 0;
  gRadioBase = nullptr;
  gRadioBaseArea = nullptr;
  gRadioCounter = 0;
  gRadioSubCounter = 0;
  gRadioCallTime = 0;
  gRadioCallSound = 0;
  gRadioClaimTimer = 0;
  gRadioResult = 0;
}

// A number outside 1 to 5 leaves a running request untouched; a valid one replaces it. The
// counters need no reset here because the handlers set them before first reading them.
void SelectRadioRequest(int32_t request) {
  if (request < 1 || request > 5) return;
  gRadioRequest = int16_t(request);
  gRadioStep = 0;
  gRadioResult = 0;
  ResetUpFrontPanel();
}

// Leaves the result, the claim timer and the pending wingman call alone, since all three must
// outlast the request.
void CancelRadio() {
  gRadioRequest = 0;
  gRadioStep = 0;
  gRadioBase = nullptr;
  gRadioBaseArea = nullptr;
  ResetUpFrontPanel();
}

int16_t GetRadioRequest() { return gRadioRequest; }
int16_t GetRadioResult() { return gRadioResult; }

int32_t QueueRadioCall(int32_t sound) {
  // Reports success without queuing anything, so the caller does not keep trying.
  if (IsNetworkFlight()) return 1;
  // Returns 0 while another call waits or the pause after one is still running; the new call is
  // not stored.
  if (gRadioCallTime != 0 || gRadioCallSound != 0) return 0;
  gRadioCallSound = sound;
  gRadioCallTime = Now() + kCallDelay;
  return 1;
}

bool IsInApproachCone(const AircraftState* aircraft) {
  const Model* station = SelectedStation(aircraft);
  if (!station) return false;
  // Half the northward gap to the station bounds both the sideways offset and the height: with the
  // station 2 miles north, 1 mile each. South of the aircraft the gap is negative and the test
  // fails. The 64-bit differences can't overflow.
  const int64_t h = (int64_t(station->position.z) - aircraft->position.z) >> 1;
  const int64_t dx = int64_t(station->position.x) - aircraft->position.x;
  const int32_t heading = int16_t(aircraft->angles.heading);
  // 5460 is 30 degrees either side of north; the signed heading makes 350 degrees count as -10.
  return -h <= dx && dx <= h && aircraft->position.y <= h && heading >= -5460 && heading <= 5460;
}

void PlayPendingRadioCall() {
  const int32_t sound = gRadioCallSound;
  // Sounds 155 to 158 are spoken by gWingman2, the rest by gWingman1. If the speaker can't talk,
  // the call is dropped, not kept for later.
  const AircraftState* speaker = sound >= 155 && sound <= 158 ? gWingman2 : gWingman1;
  if (!speaker || !speaker->mainModel || (speaker->mainModel->flags & kModelInactive) ||
      (speaker->stateFlags & kAircraftEjected)) {
    return;
  }
  const bool playing = gRadioVoice.playing && gRadioVoice.playing(sound);
  if (sound == 93) {
    if (playing) return;
    Say(93);
    // Where the aircraft whose radar has the speaker is, seen from the speaker's nose.
    int16_t cursor = kUnitTableRecords;
    while (Model* m = FindNextUnitWithFlags(&cursor, kUnitAirborne | kUnitRadarEmitting)) {
      const AircraftState* a = GetAircraftOfObject(m);
      // The first aircraft found with this lock gives the direction; if there is none, sample 93
      // stands alone.
      if (!a || a->radar.lockedTarget != speaker->mainModel) continue;
      const uint16_t bearing = uint16_t(FixedAtan2(m->position.x - speaker->position.x,
                                                   m->position.z - speaker->position.z));
      // Adding 45 degrees makes each quarter start at a multiple of 16380. A bearing of 16384 with
      // heading 0 gives 24574, the right-hand quarter, sample 95; 60000 wraps to 2654, ahead,
      // sample 98.
      const uint16_t relative = uint16_t(bearing - speaker->angles.heading + 8190);
      Then(relative < 16380 ? 98 : relative < 32760 ? 95 : relative < 49140 ? 96 : 97);
      break;
    }
  } else if (sound == 80) {
    const Model* target = speaker->radar.lockedTarget;
    if (playing || !target) return;
    Say(80);
    SayBearing(speaker->position, target->position, 70);
  } else {
    Say(sound);
  }
}

void UpdateRadio() {
  AircraftState* p = gPlayerAircraft;
  if (!p) return;
  // The same time serves as delay and pause. A call queued at step 1000 plays at 1021, which sets
  // the time to 1101; at 1102 it is cleared with no sound waiting, and a new call can be queued.
  if (gRadioCallTime != 0 && Now() > gRadioCallTime) {
    gRadioCallTime = 0;
    if (gRadioCallSound != 0) {
      PlayPendingRadioCall();
      gRadioCallSound = 0;
      gRadioCallTime = Now() + kCallLock;
    }
  }
  // Runs before the handlers, so a claim given in this pass keeps its full 1200 steps and one that
  // ends now can be asked for again at once.
  if (gRadioClaimTimer > 0 && --gRadioClaimTimer == 0) ReleaseClaim(p);
  switch (gRadioRequest) {
    case 1: TowerRunwayAndParking(p); break;
    case 2: BearingToBase(p); break;
    case 3: TowerTaxi(p); break;
    case 4: CarrierApproach(p); break;
    case 5: MissionStatus(p); break;
    default: break;
  }
}
