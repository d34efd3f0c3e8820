// Computer-flown rotorcraft (UH60, MI24, CH47 and the AV8B jump jet flown the same way): they stand
// on landing spots, take off vertically, fly to waypoints at a commanded height above the ground,
// stop for obstacles ahead, land on a free spot of a 3 x 3 grid around their destination, and fall
// burning when hit. Their record is their own, not the aircraft state.
#pragma once

#include <cstdint>

#include "platform/vector_math.h"

struct Model;
struct ModelPolygon;
struct UnitRecord;

// RotorcraftState flags.
constexpr uint16_t kRotorcraftDestroyed = 0x0002;
constexpr uint16_t kRotorcraftFalling = 0x0004;
constexpr uint16_t kRotorcraftBurning = 0x0008;
constexpr uint16_t kRotorcraftSteering = 0x0010;
constexpr uint16_t kRotorcraftHitReported = 0x0020;
constexpr uint16_t kRotorcraftScored = 0x0040;

// The hull sits this high above the ground it stands on.
constexpr int32_t kRotorcraftGearHeight = 480;

struct RotorcraftState {
  uint16_t flags;
  int16_t scoreValue;
  int32_t waitUntil;
  uint32_t damage;
  int32_t verticalSpeed;       // units per step, up positive
  int32_t speed;               // forward, units per step
  Vector3 position;            // y -1: standing, its ground not measured yet
  Angles3 angles;
  int32_t heightAboveGround;
  int32_t landingSpot;         // index + 1 of the spot it holds; 0 none
  uint16_t avoidTimer;
  Vector3 destination;         // x, the target height above the ground, z
  int32_t distanceToGo;        // larger of the x and z distances to the destination
  int32_t wantedSpeed;
  int16_t wantedHeading;
  uint16_t nearCursor;
  Model* hull;
  Model* shadow;
  Model* watchObject;
  Model* watchArea;
  ModelPolygon* rotorGroups[8];  // groups 100..103 of the hull, then of its nearer level
  UnitRecord* unit;              // of this project: the owner, for the destruction
};

// The creation the four kinds share: the record, or null (a missing hull, shadow or rotor group).
RotorcraftState* CreateRotorcraft(const char* database, const char* model, const char* shadow,
                                  UnitRecord* unit, Model** object);
// An airborne start at `height` above the ground (at least 30000), moved clear of objects.
void StartRotorcraftAirborne(RotorcraftState* state, int32_t height);
// One step of the landing at the destination; true once it stands there.
bool RotorcraftLand(UnitRecord* unit, RotorcraftState* state);
// Destroyed once: gone from sight and the grid, its think removed.
void RotorcraftDestroyed(RotorcraftState* state);
// The record of the unit owning `model` when that unit is a flying rotorcraft; else null.
RotorcraftState* GetRotorcraftState(const Model* model);
