// What happens to an aircraft that is hit: damage bits, shoves and radio calls; the kill that turns
// it into three falling wreck pieces and scores the mission; the wreck's think, which for the
// player ends the mission; the destroy handler that tells where the player came down; and the
// mission-end decision from the success and failure points.
#pragma once

#include <cstdint>

struct AircraftState;
struct UnitRecord;

// Points that decide the mission.
constexpr int32_t kMissionDecidingPoints = 100;
constexpr int32_t kWreckTimer = 600;
constexpr int32_t kCarrierLandingReach = 6336000;

// Landing places of the player.
constexpr int32_t kLandedCarrierOrRed = 0;
constexpr int32_t kLandedBlue = 1;
constexpr int32_t kLandedElsewhere = 2;

// The aircraft is destroyed (once: state flag 0x20).
void KillAircraft(AircraftState* state);
// Decides the outcome from the mission points.
void EndMission();

// The think handler of a killed aircraft.
void WreckThink(UnitRecord* unit);
// Whether a unit is a fixed-wing aircraft (flown here or by a network player): its state is an
// AircraftState.
bool IsAircraftUnit(const UnitRecord* unit);
