// Navigation stations, bases and their claims, and the navigation block of each aircraft.
#include "sim/nav_aids.h"

#include <cstdlib>
#include <cstring>

#include "sim/flight_context.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/terrain_query.h"
#include "platform/fixed_math.h"
#include "sim/aircraft_state.h"

// These tables are parallel by slot: gBaseClaims[i] belongs to gBases[i]. A null model marks an
// empty slot, and gaps between filled slots are normal, so loops must test each entry.
Model* gIlsStations[kNavRegistrySize] = {};
Model* gBases[kNavRegistrySize] = {};
int32_t gBaseClaims[kNavRegistrySize] = {};
LandingSpot gLandingSpots[kNavRegistrySize] = {};

namespace {

// Indexed by theatre, then station. Each text is three characters plus a terminator, which fills
// NavBlock::identifier exactly.
const char* const kStationIdentifiers[4][10] = {
    {"E65", "---", "BRP", "HNL", "HML", "0FF", "0GG", "0HH", "0II", "0JJ"},
    {"R65", "B65", "NFL", "AUS", "GAB", "XXX", "XXX", "XXX", "XXX", "XXX"},
    {"E65", "---", "OST", "TRS", "VRR", "BRN", "PLT", "DNM", "AST", "XXX"},
    {"3AA", "3BB", "3CC", "3DD", "3EE", "3FF", "3GG", "3HH", "3II", "3JJ"},
};

// Raises a registry model by the terrain height under it.
void RaiseOntoTerrain(Model* model) {
  // Adds to the height in place, so it must run once per loaded model; a second run would add the
  // terrain height again.
  model->position.y += GetTerrainHeightUnderPoint(model->position);
}

// Scans the whole table, skipping empty slots. On a tie the lower slot wins, since only a smaller
// distance replaces the best. With nothing found it returns null, distance 0 and index -1.
Model* NearestOf(Model* const* table, const Vector3& point, int32_t* distance, int32_t* index) {
  Model* best = nullptr;
  int32_t bestDistance = 0, bestIndex = -1;
  for (int32_t i = 0; i < kNavRegistrySize; ++i) {
    if (!table[i]) continue;
    const int32_t d = ChebyshevDistance(point, table[i]->position);
    // The !best test lets the first model in; bestDistance starts at 0, which no distance could
    // beat.
    if (!best || d < bestDistance) {
      best = table[i];
      bestDistance = d;
      bestIndex = i;
    }
  }
  if (distance) *distance = bestDistance;
  if (index) *index = bestIndex;
  return best;
}

}  // namespace

// The registry has 20 slots but each theatre names ten, so stations 10 to 19 answer "XXX". Both
// fallbacks also have three characters, as SelectStation copies four bytes.
const char* StationIdentifier(int32_t theatre, int32_t station) {
  if (theatre < 0 || theatre > 3) return "UNK";
  if (station < 0 || station >= 10) return "XXX";
  return kStationIdentifiers[theatre][station];
}

// Slots 0 and 1 take the first two models found by the plain name; later slots look for numbered
// ones, so slot 5 asks for number 3. A model that isn't found leaves its slot null.
void BuildNavAidRegistry() {
  ResetNavAidRegistry();
  for (int32_t i = 0; i < kNavRegistrySize; ++i) {
    Model* station = i < 2 ? FindNthModel("CILS", i) : FindModelNumbered("ILS00", i - 2);
    if (station) {
      station->radius = 240000;
      RaiseOntoTerrain(station);
    }
    gIlsStations[i] = station;
    Model* base = i < 2 ? FindNthModel("CBAS", i) : FindModelNumbered("BASE00", i - 2);
    if (base) RaiseOntoTerrain(base);
    gBases[i] = base;
  }
}

// Forgets the model pointers without freeing the models, and drops all claims.
void ResetNavAidRegistry() {
  std::memset(gIlsStations, 0, sizeof gIlsStations);
  std::memset(gBases, 0, sizeof gBases);
  std::memset(gBaseClaims, 0, sizeof gBaseClaims);
  std::memset(gLandingSpots, 0, sizeof gLandingSpots);
}

Model* FindNearestIlsStation(const Vector3& point, int32_t* distance, int32_t* index) {
  return NearestOf(gIlsStations, point, distance, index);
}

Model* FindNearestBase(const Vector3& point, int32_t* distance, int32_t* index) {
  return NearestOf(gBases, point, distance, index);
}

// Tries the nearest base alone and never falls back to the next one. If base 3 is nearest and
// free, the first call returns 4 and a second returns 0 until ReleaseBaseClaim(4).
int32_t ClaimNearestBase(const Vector3& point) {
  int32_t index = -1;
  if (!FindNearestBase(point, nullptr, &index)) return -1;
  if (gBaseClaims[index]) return 0;
  gBaseClaims[index] = 1;
  return index + 1;
}

// Takes the number ClaimNearestBase returned; its failure results, 0 and -1, are ignored.
void ReleaseBaseClaim(int32_t n) {
  if (n <= 0 || n > kNavRegistrySize) return;
  gBaseClaims[n - 1] = 0;
}

int32_t ClaimLandingSpot(const Vector3& point) {
  for (const LandingSpot& spot : gLandingSpots) {
    // Free slots hold zeros, and without this skip they would block every point near the origin.
    if (spot.x == 0 && spot.z == 0) continue;
    // The spacing is a square, not a circle, and both axes must be close: with equal z, a spot at
    // x 10000 blocks 15999 but not 16000.
    if (std::abs(spot.x - point.x) < 6000 && std::abs(spot.z - point.z) < 6000) return 0;
  }
  for (int32_t i = 0; i < kNavRegistrySize; ++i) {
    if (gLandingSpots[i].x == 0 && gLandingSpots[i].z == 0) {
      gLandingSpots[i] = LandingSpot{point.x, point.y, point.z};
      return i + 1;
    }
  }
  return 0;
}

void ReleaseLandingSpot(int32_t n) {
  if (n < 1 || n > kNavRegistrySize) return;
  gLandingSpots[n - 1] = LandingSpot{};
}

// Keeps the waypoints pointer without copying, so the array must outlive the block and hold
// kUnitWaypoints entries. The station registry should be built first, because SelectStation reads
// it.
int32_t InitNavBlock(NavBlock* nav, AircraftState* aircraft, Vector3* waypoints) {
  if (!nav || !aircraft || !waypoints) return 0;
  *nav = NavBlock{};
  nav->owner = aircraft;
  nav->waypoints = waypoints;
  nav->selectedMode = 1;
  nav->coupledDistance = kNoCoupledStationDistance;
  SelectStation(nav, 0);
  // Comes after SelectStation, which sets steering to the station; this call turns it back to the
  // waypoint.
  SelectNavWaypoint(nav, 1);
  return 1;
}

void SelectNavWaypoint(NavBlock* nav, int32_t n) {
  if (n < 0 || n >= kUnitWaypoints || !nav->waypoints) return;
  nav->selectedWaypoint = n;
  // A copy: later changes to the waypoint array show only once the waypoint is selected again.
  nav->waypointPosition = nav->waypoints[n];
  nav->waypointDistance = kNavResetDistance;
  nav->steerByWaypoint = 1;
}

void NextWaypoint(NavBlock* nav) {
  if (!nav->waypoints) return;
  int32_t n = nav->selectedWaypoint;
  for (int32_t tries = 0; tries < kUnitWaypoints; ++tries) {
    n = (n + 1) % kUnitWaypoints;
    // A waypoint with x and z both zero counts as unset, whatever its y. The search wraps from the
    // last to 0 and ends on the current one.
    if (nav->waypoints[n].x != 0 || nav->waypoints[n].z != 0) {
      SelectNavWaypoint(nav, n);
      return;
    }
  }
}

void SelectStation(NavBlock* nav, int32_t n) {
  // A bad or empty slot falls back to station 0, which may itself be empty; the position is then
  // zero.
  if (n < 0 || n >= kNavRegistrySize || !gIlsStations[n]) n = 0;
  nav->selectedStation = n;
  nav->stationPosition = gIlsStations[n] ? gIlsStations[n]->position : Vector3{0, 0, 0};
  nav->stationDistance = kNavResetDistance;
  nav->steerByWaypoint = 0;
  const int32_t theatre = gSimRecord ? gSimRecord->missionType : 0;
  std::memcpy(nav->identifier, StationIdentifier(theatre, n), 4);
}

// The registry may be empty: the walk is bounded by one pass and keeps the selection then.
void NextStation(NavBlock* nav) {
  int32_t n = nav->selectedStation;
  for (int32_t tries = 0; tries < kNavRegistrySize; ++tries) {
    n = (n + 1) % kNavRegistrySize;
    if (gIlsStations[n]) {
      SelectStation(nav, n);
      return;
    }
  }
}

// Takes effect at once when the autopilot is engaged, but doesn't capture held values again;
// EngageAutopilot does that when starting from off.
void SetAutopilotMode(NavBlock* nav, int32_t mode) {
  if (mode <= 0 || mode > 6) mode = 1;
  nav->selectedMode = mode;
  if (nav->engagedMode != 0) {
    nav->engagedMode = mode;
    if (mode == 3) nav->steerByWaypoint = 1;
    if (mode == 6) nav->steerByWaypoint = 0;
  }
}

void NextAutopilotMode(NavBlock* nav) {
  // Mode 6 gives 7 % 7 = 0, which means off, so it becomes 1.
  int32_t mode = (nav->selectedMode + 1) % 7;
  if (mode == 0) mode = 1;
  SetAutopilotMode(nav, mode);
}

void EngageAutopilot(NavBlock* nav, int32_t on) {
  AircraftState* s = nav->owner;
  if (!on) {
    nav->engagedMode = 0;
    // The autopilot writes the rudder, so its last deflection is cleared on release.
    if (s) s->rudder = 0;
    return;
  }
  if (nav->engagedMode == 0 && s) {
    nav->heldAltitude = s->position.y;
    nav->heldHeading = s->angles.heading;
    nav->heldRoll = 0;
    nav->heldPitch = 0;
    const int32_t roll = AngleDelta(s->angles.roll, 0), pitch = AngleDelta(s->angles.pitch, 0);
    if (nav->selectedMode == 1) {
      // Small banks are levelled: a roll of 909 either way is held as 0, while 910 is kept. Mode 2
      // keeps any roll.
      nav->heldRoll = std::abs(roll) <= 909 ? 0 : roll;
      nav->heldPitch = pitch;
    } else if (nav->selectedMode == 2) {
      nav->heldRoll = roll;
      nav->heldPitch = pitch;
    }
  }
  nav->engagedMode = nav->selectedMode;
  if (nav->engagedMode == 3) nav->steerByWaypoint = 1;
  if (nav->engagedMode == 6) nav->steerByWaypoint = 0;
}

void ToggleAutopilot(NavBlock* nav) {
  // If another mode has been selected than the one engaged, this engages the selection instead of
  // switching off.
  EngageAutopilot(nav, nav->engagedMode == nav->selectedMode ? 0 : 1);
}

void SetHoldAltitude(NavBlock* nav, int32_t height) { nav->heldAltitude = height; }
// The cast wraps the angle into 0 to 65535, so -1 becomes 65535.
void SetHoldHeading(NavBlock* nav, int32_t angle) { nav->heldHeading = uint16_t(angle); }

void SetAiPoint(NavBlock* nav, const Vector3* point, int32_t value) {
  // Only the pointer is stored, so the point must stay alive while it is set.
  nav->aiPoint = point;
  nav->aiModeValue = value;
}

void SetApproachCoupling(NavBlock* nav, int32_t on) {
  // Everything is cleared first, so that switching off or finding no station leaves nothing of the
  // old coupling. Without a station, approachCoupling still stays 1.
  nav->glideDeviation = 0;
  nav->localizerDeviation = 0;
  nav->glideSlopeGroup = nullptr;
  nav->localizerGroup = nullptr;
  nav->coupledStation = nullptr;
  nav->coupledDistance = kNoCoupledStationDistance;
  nav->approachCoupling = on ? 1 : 0;
  if (!on || !nav->owner) return;
  int32_t distance = 0, index = -1;
  Model* station = FindNearestIlsStation(nav->owner->position, &distance, &index);
  if (!station) return;
  nav->coupledStation = station;
  nav->coupledDistance = distance;
  nav->glideSlopeGroup = FindPolygonGroup(station, 101);
  nav->localizerGroup = FindPolygonGroup(station, 100);
  // Also switches steering from the waypoint to the coupled station.
  SelectStation(nav, index);
}

void ToggleApproachCoupling(NavBlock* nav) { SetApproachCoupling(nav, nav->approachCoupling ? 0 : 1); }
