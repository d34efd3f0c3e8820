// The seam from the world scene and the camera rigs into the layers above them. The cockpit
// display (flight/cockpit_display.cpp) fills refreshCockpitOverlay while it is set up; the unit
// table (sim/unit_table.cpp) fills chaseHeadingByte when it loads a mission. An empty entry does
// nothing (answers 0).
#pragma once

#include <cstdint>

#include "platform/vector_math.h"

struct Model;
struct View3D;

struct SceneCalls {
  // Filled by the cockpit display while it is set up: it uploads its 2D layer again (the
  // instrument lighting changed).
  void (*refreshCockpitOverlay)() = nullptr;
  // Filled by the simulation when it loads a mission: the signed byte the flight model keeps for
  // the chase camera's start heading of a model (64ths of a binary angle; 0 for what does not fly).
  int32_t (*chaseHeadingByte)(const Model* model) = nullptr;
};
extern SceneCalls gSceneCalls;
