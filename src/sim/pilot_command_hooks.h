// The pilot commands of a control frame (1..102), as the aircraft's think dispatches them.
#pragma once

#include <cstdint>

struct AircraftState;

// Performs command `command` of the frame once; returns the confirmation sound (0 none).
int32_t RunPilotCommand(AircraftState* state, int32_t command);
