// The aircraft kill and mission end, as the flight model and the think call them, and the network
// call the damage module makes into a module built later.
#pragma once

#include <cstdint>

struct AircraftState;
struct Model;
struct UnitRecord;

// The aircraft is destroyed (once: state flag 0x20).
void KillAircraft(AircraftState* state);
// Decides the outcome from the mission points.
void EndMission();

// The think of a network player's wreck (network play).
void NetworkWreckThink(UnitRecord* unit);
