// Navigation aids and the autopilot. At flight start the theatre's landing-system stations and
// bases (named models of the loaded databases) are collected into fixed registries. Each aircraft
// carries a NavBlock that selects one waypoint of its unit and one station, measures bearing and
// distance to both, keeps an approach coupling to the nearest landing system, and runs the
// autopilot, which flies the aircraft by writing stick positions into its control frame and the
// rudder into its state. Bases and rotorcraft landing spots can be claimed so that two aircraft
// never use one at once.
#pragma once

#include <cstdint>

#include "platform/vector_math.h"

struct AircraftState;
struct Model;
struct ModelPolygon;

constexpr int32_t kNavRegistrySize = 20;
constexpr int32_t kNoCoupledStationDistance = 7291340;
constexpr int32_t kNavResetDistance = 633600000;
// A held altitude from this value up is a height above the ground of (value - this).
constexpr int32_t kHeldAltitudeAboveGround = 12000000;

struct LandingSpot {
  int32_t x, y, z;  // x = z = 0: free
};

extern Model* gIlsStations[kNavRegistrySize];
extern Model* gBases[kNavRegistrySize];
extern int32_t gBaseClaims[kNavRegistrySize];
extern LandingSpot gLandingSpots[kNavRegistrySize];

struct NavBlock {
  AircraftState* owner;
  int32_t steerByWaypoint;     // 1 waypoint, 0 station
  const Vector3* aiPoint;      // the AI's point to fly to, or null
  int32_t aiModeValue;         // the AI's skill, or 0
  int32_t aiPointDistance;
  int32_t engagedMode;         // 0 off, 1..6
  int32_t selectedMode;        // 1..6
  int32_t heldHeading;
  int32_t heldRoll;            // 0: derived
  int32_t heldPitch;           // 0: derived
  int32_t heldAltitude;        // from kHeldAltitudeAboveGround up: above the ground
  int32_t smoothedHeadingError;
  int32_t rollCommand;
  int32_t pitchCommand;
  int32_t approachCoupling;    // 0 off, 1 on
  int32_t coupledDistance;     // kNoCoupledStationDistance when none
  int32_t glideDeviation;
  int32_t localizerDeviation;
  Model* coupledStation;
  ModelPolygon* glideSlopeGroup;  // polygon group 101 of the coupled station
  ModelPolygon* localizerGroup;   // polygon group 100
  int32_t stationSearchIndex;     // 0..19
  int32_t selectedStation;        // 0..19
  int32_t stationBearing;
  int32_t stationDistance;
  char identifier[4];
  Vector3 stationPosition;
  int32_t selectedWaypoint;       // 0..23
  int32_t waypointBearing;
  int32_t waypointDistance;
  Vector3* waypoints;             // the unit's 24 waypoints
  Vector3 waypointPosition;
};

// Flight start and end.
void BuildNavAidRegistry();
void ResetNavAidRegistry();
// The theatre is the flight record's mission type.
const char* StationIdentifier(int32_t theatre, int32_t station);

// Stores both, selects station 0 and waypoint 1; 0 when either pointer is null.
int32_t InitNavBlock(NavBlock* nav, AircraftState* aircraft, Vector3* waypoints);
void SelectNavWaypoint(NavBlock* nav, int32_t n);
void NextWaypoint(NavBlock* nav);
void SelectStation(NavBlock* nav, int32_t n);
void NextStation(NavBlock* nav);
void SetAutopilotMode(NavBlock* nav, int32_t mode);
void NextAutopilotMode(NavBlock* nav);
void EngageAutopilot(NavBlock* nav, int32_t on);
void ToggleAutopilot(NavBlock* nav);
void SetHoldAltitude(NavBlock* nav, int32_t height);
void SetHoldHeading(NavBlock* nav, int32_t angle);
void SetAiPoint(NavBlock* nav, const Vector3* point, int32_t value);
void SetApproachCoupling(NavBlock* nav, int32_t on);
void ToggleApproachCoupling(NavBlock* nav);

// Once per step from the aircraft's think unless the autopilot is damaged.
void UpdateAutopilot(NavBlock* nav);

// Nearest by largest axis difference; null when the registry is empty. Out pointers may be null.
Model* FindNearestIlsStation(const Vector3& point, int32_t* distance, int32_t* index);
Model* FindNearestBase(const Vector3& point, int32_t* distance, int32_t* index);
// -1 no base at all; n + 1 when base n was free and is now claimed; 0 when it is claimed.
int32_t ClaimNearestBase(const Vector3& point);
void ReleaseBaseClaim(int32_t n);
// 0 when a spot lies within 6000 in x and z, else the number + 1 of the spot now taken (0: full).
int32_t ClaimLandingSpot(const Vector3& point);
void ReleaseLandingSpot(int32_t n);
