// The pilot commands of a control frame (1..102, and 147), as the aircraft's think dispatches
// them: one action per command byte, most of them toggles, each depending only on the aircraft's
// state so that a logged command stream replays exactly.
#pragma once

#include <cstdint>

struct AircraftState;

// Performs command `command` of the frame once; returns the confirmation sound (0 none).
int32_t RunPilotCommand(AircraftState* state, int32_t command);
