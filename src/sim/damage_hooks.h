// The aircraft kill and mission end, as the flight model and the think call them.
#pragma once

struct AircraftState;

// The aircraft is destroyed (once: state flag 0x20).
void KillAircraft(AircraftState* state);
// Decides the outcome from the mission points.
void EndMission();
