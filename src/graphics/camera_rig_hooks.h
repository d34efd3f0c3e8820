// Scene settings made at mission start: weather and visibility, sky bands and ground detail,
// night lights. Drawing only: none of them changes the simulation.
#pragma once

#include <cstdint>

// weatherFlags: 1 overcast, 16 cloud puffs, 32 fog, 64 haze; visibility: the object detail.
void SetVisibility(int32_t weatherFlags, int32_t visibility);
void SetSceneDetailMode(int32_t skyBands, int32_t detail);
void SetNightLights(int32_t on);
