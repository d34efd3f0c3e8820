// The pilot commands of a control frame (1..102, and 147), as the aircraft's think dispatches
// them, and the parts of other modules they drive. The radar's cursor and lock, the wingmen's
// orders and the radio calls belong to modules built later: until then their commands change
// only the aircraft's own state.
#pragma once

#include <cstdint>

#include "platform/vector_math.h"

struct AircraftState;
struct Model;

// Performs command `command` of the frame once; returns the confirmation sound (0 none).
int32_t RunPilotCommand(AircraftState* state, int32_t command);

// Radar commands: the lock (next contact outward, or the contact under the cursor; null none),
// the ground point under the cursor (false when the ground radar finds none), modes and scan.
Model* RadarLockNextContact(AircraftState* state);
Model* RadarContactUnderCursor(AircraftState* state);
bool RadarGroundPointUnderCursor(AircraftState* state, Vector3* point);
void RadarToggleStandby(AircraftState* state);
void RadarNextAcquisitionPattern(AircraftState* state);
void RadarPreviousSubmode(AircraftState* state);
void RadarRangeStep(AircraftState* state, int32_t direction);
void RadarScanStep(AircraftState* state, int32_t azimuth, int32_t bars);
// Wingman orders: order 0 engage my attacker, 1 attack my radar target, 2 resume, 3 rejoin.
void OrderWingman(int32_t wingman, int32_t order);
void OrderWingmanFormation(int32_t wingman, int32_t slot);
// An aircraft under attack learns who attacks it.
void AlertAircraftOfAttack(Model* target, Model* attacker);
// The player's radio calls 1..5.
void PlayerRadioCall(int32_t call);
