// The AI pilot as the aircraft's think calls it. Until the AI is built it makes no decisions:
// the aircraft flies its command program through the autopilot alone.
#pragma once

#include <cstdint>

struct AircraftState;

void AiPilot(AircraftState* state);
// Used by the landing pattern: follows the slowest aircraft ahead.
void KeepFormationSpeed(AircraftState* state, int32_t wanted);
