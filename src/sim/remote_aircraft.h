// The other players' aircraft in a network flight. They are built like the player's own type but
// never fly themselves: the network player kind places them from their owners' state records and
// hands over the record's 16 state bits, which this module turns into the aircraft's parts,
// effects and unit flags, and it animates their parts every step.
#pragma once

#include <cstdint>

struct AircraftState;

// The state bits: the record's aircraft bits in the low byte, its unit bits in the high byte.
constexpr uint16_t kRemoteGearDown = 0x0001;
constexpr uint16_t kRemoteHookDown = 0x0002;
constexpr uint16_t kRemoteSmoke = 0x0004;
constexpr uint16_t kRemoteSpray = 0x0008;
constexpr uint16_t kRemoteKilled = 0x0010;
constexpr uint16_t kRemoteEjected = 0x0020;
constexpr uint16_t kRemoteGunFiring = 0x0040;
constexpr uint16_t kRemoteEngines = 0x0100;
constexpr uint16_t kRemoteAfterburner = 0x0200;
constexpr uint16_t kRemoteFlare = 0x0400;
constexpr uint16_t kRemoteChaff = 0x0800;
constexpr uint16_t kRemoteLights = 0x1000;
constexpr uint16_t kRemoteRadar = 0x2000;
constexpr uint16_t kRemoteGone = 0x4000;

// Makes the aircraft match the bits of a state record that just arrived (it is airborne).
void ApplyRemoteStateBits(AircraftState* state, uint16_t bits);
// The aircraft leaves the scene (its owner left): unless it is already hidden or killed, the
// main model and the shadow are hidden and leave the collision grid, and its smoke stops.
void HideRemoteAircraft(AircraftState* state);
// Once a step: navigation lights blink, the seat, gear, hook and speed brake move, and the
// rack's weapons and gun rounds fly.
void AnimateRemoteAircraft(AircraftState* state);
// Undoes a kill: no damage, state flags cleared, still, wreck pieces hidden, and the think
// handler back to the aircraft's or the network player's.
void ReviveRemoteAircraft(AircraftState* state);
// Undoes an ejection: the seat hidden again and the cockpit (group 120) shown.
void RestoreRemoteSeat(AircraftState* state);
