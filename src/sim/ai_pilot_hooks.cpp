// Stand-in for the AI pilot: no decisions.
#include "sim/ai_pilot_hooks.h"

void AiPilot(AircraftState*) {}
void KeepFormationSpeed(AircraftState*, int32_t) {}
