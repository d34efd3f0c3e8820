// Calls of the scene grid, the camera rigs and the world scene into Parts that are not built yet:
// the cockpit display control and the flight model's chase byte. Each stands in
// (scene_hooks_m.cpp, weak definitions that the real ones replace) with the neutral answer until
// its Part lands.
#pragma once

#include <cstdint>

#include "platform/vector_math.h"

struct Model;
struct View3D;

// Cockpit display control: the cockpit uploads its 2D layer again (instrument lighting changed).
void RefreshCockpitOverlay();
// Flight dynamics: the signed byte the flight model keeps for the chase camera's start heading.
int32_t GetChaseHeadingByte(const Model* model);
