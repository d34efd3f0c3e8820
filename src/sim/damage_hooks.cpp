// Stand-in for the damage module: a kill marks the aircraft killed and nothing more.
#include "sim/damage_hooks.h"

#include "sim/aircraft_state.h"

void KillAircraft(AircraftState* state) { state->stateFlags |= kAircraftKilled; }
void EndMission() {}
