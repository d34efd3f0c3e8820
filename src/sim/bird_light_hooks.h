// Airbase lights that the control tower switches on until the lights are built.
#pragma once

#include <cstdint>

struct Model;

// Edge lights along a runway model; bar mode 0 green threshold bar, 1 none, 2 red.
void SetRunwayLights(Model* runway, int32_t barMode, int32_t on);
// The approach lights of a landing-light model.
void SetApproachLights(Model* lights, int32_t on);
