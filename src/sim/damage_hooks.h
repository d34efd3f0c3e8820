// The aircraft kill and mission end, as the flight model and the think call them, and the radio
// and network calls the damage module makes into modules built later.
#pragma once

#include <cstdint>

struct AircraftState;
struct Model;
struct UnitRecord;

// The aircraft is destroyed (once: state flag 0x20).
void KillAircraft(AircraftState* state);
// Decides the outcome from the mission points.
void EndMission();

// The radio (radio module): a call about the aircraft that makes it.
void QueueRadioCall(AircraftState* state, int32_t call);
// The think of a network player's wreck (network play).
void NetworkWreckThink(UnitRecord* unit);
