// The autopilot: flies the aircraft by writing stick positions into its control frame and the
// rudder into its state, towards the AI's point or by the engaged mode.
#include <cstdlib>

#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/terrain_query.h"
#include "platform/fixed_math.h"
#include "sim/aircraft_state.h"
#include "sim/nav_aids.h"

namespace {

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

constexpr int32_t kAiNearDistance = 1458267;
constexpr int32_t kTerrainFloor = 120000;
// The band of the coupled pitch target: 10 degrees down to 2.5 degrees up.
constexpr int32_t kCoupledPitchLow = -1820;
constexpr int32_t kCoupledPitchHigh = 455;
constexpr int32_t kLocalizerIntercept = 2730;
// Steps in which the coupler means to take out a glide-slope deviation.
constexpr int32_t kSlopeCaptureSteps = 40;

// Bearing along x over z and the station's distance, measured the landing-system way: when the
// z difference is the larger, 480000 short of the station.
void MeasureStation(NavBlock* nav, const Vector3& p) {
  const int32_t dx = nav->stationPosition.x - p.x, dz = nav->stationPosition.z - p.z;
  nav->stationBearing = uint16_t(FixedAtan2(dx, dz));
  const int32_t ax = std::abs(dx), az = std::abs(dz);
  nav->stationDistance = az > ax ? az - 480000 : ax;
}

void MeasureWaypoint(NavBlock* nav, const Vector3& p) {
  const int32_t dx = nav->waypointPosition.x - p.x, dz = nav->waypointPosition.z - p.z;
  nav->waypointBearing = uint16_t(FixedAtan2(dx, dz));
  nav->waypointDistance = ChebyshevDistance(nav->waypointPosition, p);
}

void CoupleTo(NavBlock* nav, Model* station, int32_t index, int32_t distance) {
  nav->coupledStation = station;
  nav->coupledDistance = distance;
  nav->glideSlopeGroup = FindPolygonGroup(station, 101);
  nav->localizerGroup = FindPolygonGroup(station, 100);
  SelectStation(nav, index);
}

void FlyToAiPoint(NavBlock* nav, AircraftState* s) {
  const Vector3& point = *nav->aiPoint;
  Vector3 offset{point.x - s->position.x, point.y - s->position.y, point.z - s->position.z};
  const int32_t distance = nav->aiPointDistance;
  const int32_t floor = s->smoothedGroundHeight + kTerrainFloor;
  const int32_t missing = floor - s->position.y;
  if (missing > 0) {
    int32_t a = int32_t(int64_t(missing) * 910 / kTerrainFloor);
    if (a > 16000) a = 16000;
    offset.y += int32_t((int64_t(FixedTan(a)) * distance) >> 16);
  }
  offset.y += (nav->aiModeValue != 0 && distance < kAiNearDistance) ? distance / 16 : distance / 8;
  Vector3 body;
  RotateVectorScaled(&body, offset, s->angles);
  body.x -= int32_t(int64_t(s->bodyVelocity.x) * 40 / 256);
  body.y -= int32_t(int64_t(s->bodyVelocity.y) * 40 / 256);
  body.z -= int32_t(int64_t(s->bodyVelocity.z) * 40 / 256);
  const int32_t yaw = FixedAtan2(body.x, body.z);
  int32_t pitch = FixedAtan2(body.y, body.z);
  s->rudder += (2 * yaw - s->rudder) / 8;
  s->rudder = Clamp(s->rudder, -2912, 2912);
  const int32_t bank = Clamp(FixedAtan2(body.x, body.y), -2730, 2730);
  s->frame->stickX = int8_t(Clamp(bank / 32, -127, 127));
  if (pitch <= -24571) {
    pitch = 2730;
  } else {
    pitch = Clamp(pitch, -2730, 2730);
  }
  const int32_t bias = (nav->aiModeValue == 0 || distance >= kAiNearDistance) ? 1296 : 655;
  s->frame->stickY = int8_t(Clamp((pitch - bias) / 16, -127, 127));
}

void FlyByMode(NavBlock* nav, AircraftState* s) {
  const bool airborne = (s->aircraftFlags & kAircraftAirborne) != 0;
  const bool coupled = nav->engagedMode == 6 && nav->coupledStation != nullptr;
  const int32_t roll = AngleDelta(s->angles.roll, 0);
  const int32_t pitch = AngleDelta(s->angles.pitch, 0);
  int32_t e = AngleDelta(nav->heldHeading, s->angles.heading);
  // The localizer deviation is in world units too: a quarter of it passes the bank limit a
  // few hundred feet off the centre line, and unbounded it holds the bank at its limit until
  // the centre line is crossed, so that the aircraft weaves across it by thousands of feet (or
  // circles) instead of intercepting. Bounded to a 15 degree intercept, the bearing to the
  // station still counts and the aircraft closes on the centre line from either side.
  if (coupled) {
    const int32_t localizer = Clamp(nav->localizerDeviation / 4, -kLocalizerIntercept,
                                    kLocalizerIntercept);
    e = Clamp(e - roll / 4 - localizer, -8190, 8190);
  }

  // Roll.
  int32_t rollTarget = nav->heldRoll;
  if (rollTarget == 0) rollTarget = std::abs(e) <= 182 ? 0 : 4 * e;
  rollTarget = Clamp(rollTarget, -8190, 8190);
  nav->rollCommand += Clamp((rollTarget - nav->rollCommand) / 8, -1820, 1820);
  s->frame->stickX = int8_t(Clamp((nav->rollCommand - roll) / 16, -63, 63));

  // Rudder.
  nav->smoothedHeadingError += (e - nav->smoothedHeadingError) / 8;
  if (!airborne) {
    s->rudder = e;
    s->frame->stickX = 0;
  } else {
    s->rudder = nav->smoothedHeadingError / 182 + roll / 8;
  }
  s->rudder = Clamp(s->rudder, -5824, 5824);

  // Height.
  const int32_t ground = s->smoothedGroundHeight;
  int32_t altitude = nav->heldAltitude;
  if (altitude >= kHeldAltitudeAboveGround) {
    altitude = ground + (altitude - kHeldAltitudeAboveGround);
  } else if (nav->engagedMode == 5) {
    altitude = ground + altitude;
  }
  if (altitude <= ground + kTerrainFloor) {
    altitude = ground + kTerrainFloor;
    nav->heldRoll = 0;
    nav->heldPitch = 0;
  }
  int32_t pitchTarget;
  if (coupled) {
    nav->heldRoll = 0;
    nav->heldPitch = 0;
    // The slope is flown by the rate of closing on it: the deviation (world units) wants to
    // shrink to nothing over kSlopeCaptureSteps, and the climb angle is trimmed by the difference
    // between that rate and the present one (the velocity across the slope's plane), eight binary
    // units of angle per unit a step, about what one unit a step asks at approach speed. Steered
    // by the deviation alone (eight binary units of climb angle per unit, five degrees a foot),
    // the aim runs far past what the flight path can follow (it answers the stick over a second
    // or two): the stick sits at one stop or the other and the aircraft hunts about the slope
    // ever wider, never settling on it, or dives through it into the ground from far above.
    int32_t across = 0;
    if (const ModelPolygon* plane = nav->glideSlopeGroup) {
      across = int32_t((int64_t(s->velocity.x) * plane->normal[0] +
                        int64_t(s->velocity.y) * plane->normal[1] +
                        int64_t(s->velocity.z) * plane->normal[2]) >> 14);
    }
    // The flare: below half the station's radius (1,000 feet for a land station) the aim rises
    // above the slope in proportion to the height lost below that, so that the descent flattens
    // over the runway.
    int32_t deviation = nav->glideDeviation;
    const int32_t half = nav->coupledStation->radius / 2;
    if (s->heightAboveGround < half && !ModelNameEquals(nav->coupledStation, "CILS")) {
      deviation -= (half - s->heightAboveGround) / 128;
    }
    const int32_t wanted = -deviation / kSlopeCaptureSteps;
    pitchTarget = pitch + 8 * Clamp(wanted - across, -4096, 4096);
    // Bounded to a band from ten degrees down to 2.5 up: steep enough to come down to the slope
    // from well above it, never a zoom through it.
    pitchTarget = Clamp(pitchTarget, kCoupledPitchLow, kCoupledPitchHigh);
  } else if (nav->heldPitch != 0) {
    pitchTarget = nav->heldPitch;
  } else {
    const int32_t error = (altitude - s->position.y) / 32;
    pitchTarget = (s->aircraftFlags & kAircraftHasAfterburner) ? Clamp(error, -3640, 3640)
                                                               : Clamp(error, -910, 1820);
  }
  nav->pitchCommand += (pitchTarget - nav->pitchCommand) / 4;
  s->frame->stickY = int8_t(Clamp((nav->pitchCommand - pitch) / 32, -31, 63));
}

}  // namespace

void UpdateAutopilot(NavBlock* nav) {
  AircraftState* s = nav->owner;
  if (!s || !s->frame) return;
  const Vector3& p = s->position;
  if (!nav->aiPoint) {
    MeasureStation(nav, p);
    MeasureWaypoint(nav, p);
  } else {
    nav->aiPointDistance = ChebyshevDistance(*nav->aiPoint, p);
  }
  if (nav->approachCoupling) {
    if (nav->coupledStation) {
      Model* station = nav->coupledStation;
      nav->glideDeviation =
          nav->glideSlopeGroup ? GetPointPlaneDistance(p, station, nav->glideSlopeGroup) : 0;
      if (s->aircraftFlags & kAircraftHasAfterburner) nav->glideDeviation += 240;
      nav->localizerDeviation =
          nav->localizerGroup ? GetPointPlaneDistance(p, station, nav->localizerGroup) : 0;
      nav->coupledDistance = ChebyshevDistance(station->position, p);
      if (nav->coupledDistance > kNoCoupledStationDistance) {
        nav->coupledStation = nullptr;
        nav->glideSlopeGroup = nullptr;
        nav->localizerGroup = nullptr;
        nav->coupledDistance = kNoCoupledStationDistance;
      }
    }
    if ((gSimStep & 3) == 0) {
      const int32_t i = nav->stationSearchIndex;
      nav->stationSearchIndex = (i + 1) % kNavRegistrySize;
      Model* candidate = gIlsStations[i];
      if (candidate && candidate != nav->coupledStation) {
        const int32_t d = ChebyshevDistance(candidate->position, p);
        if (d < nav->coupledDistance) CoupleTo(nav, candidate, i, d);
      }
    }
  }
  if (nav->engagedMode == 6) nav->heldHeading = nav->stationBearing;
  if (nav->engagedMode == 3) nav->heldHeading = nav->waypointBearing;
  if (nav->aiPoint) {
    FlyToAiPoint(nav, s);
  } else if (nav->engagedMode != 0) {
    FlyByMode(nav, s);
  }
}
