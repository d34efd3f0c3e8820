// The think of every aircraft kind (declared with the registry in kinds.h) and the multi-step
// instructions of the aircraft's command program.
#pragma once

#include <cstdint>

#include "platform/vector_math.h"

struct AircraftState;
struct Model;
struct UnitRecord;

// AI state = mode; task timer, AI cursor, work object and landing-pattern state cleared.
void SetAiState(AircraftState* state, int32_t mode);
// Throttle control for taxiing and approaches.
void SetThrottleForSpeed(AircraftState* state, int32_t distance, int32_t slow, int32_t fast);
// The multi-step instructions; each returns non-zero when the instruction completes. `first` is
// true on the first step of the instruction.
int32_t TaxiToWaypoint(AircraftState* state, int32_t waypoint, bool first);
int32_t TakeOff(AircraftState* state, bool first);
int32_t FlyApproach(AircraftState* state, bool first);
int32_t TaxiRoute(AircraftState* state, int32_t group, bool holdShort, bool first);
int32_t FlyBaseLandingPattern(AircraftState* state, bool needClaim, bool first);
// The player's engine display values (gEngineGauges).
void UpdateEngineGauges();
void RearmAndRefuel(AircraftState* state);
// Runs the instruction at the unit's position once (the first stage of the think).
void RunAircraftCommand(AircraftState* state);
// The seeker test of the targeting: the target's unit exists and shares a flag with the mask, its
// distance (largest axis difference, kept as the target range) lies in min..max, and in the
// aircraft's axes it is ahead and within halfWidth / 256 of the forward distance sideways and
// vertically.
bool SeekerTest(AircraftState* state, const Model* target, uint16_t mask, int32_t minimum,
                int32_t maximum, int32_t halfWidth);
// The impact point of a bomb released now (its height the terrain's there).
Vector3 BombBallistics(const AircraftState* state);
// Targeting of the selected weapon mode, once per step.
void UpdateTargeting(AircraftState* state);
// Gear, hook, flaps and speed brake move while their rates are non-zero (the parts turned on the
// detailed model, the gear and hook flags following).
void MoveAircraftParts(AircraftState* state);
// Wheel brakes and the brake flag together.
void SetBrakes(AircraftState* state, bool on);
// The speed brake out or in (command 0x25); the brake flag stays while the wheel brakes are on.
void SetSpeedBrake(AircraftState* state, bool out);
