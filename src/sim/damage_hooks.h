// The aircraft kill and mission end, as the flight model and the think call them, and the effect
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

// Attached effects (effects module): a smoke trail behind a model, and a burning wreck.
void StartSmokeTrail(Model* model, int32_t size);
void StopSmokeTrail(Model* model);
void StartBurningEffect(Model* model);
// The think of a network player's wreck (network play).
void NetworkWreckThink(UnitRecord* unit);
