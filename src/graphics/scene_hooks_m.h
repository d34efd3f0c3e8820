// Calls of the scene grid, the camera rigs and the world scene into Parts that are not built yet:
// the hardware polygon output of the OpenGL back end, the texture table, the cockpit display
// control and the flight model's chase byte. Each stands in (scene_hooks_m.cpp, weak
// definitions that the real ones replace) with the neutral answer until its Part lands.
#pragma once

#include <cstdint>

#include "platform/vector_math.h"

struct Model;
struct View3D;
struct Viewport;

// OpenGL back end and hardware polygon output: sends the hardware list in gPolygonCommandBuffer
// to the device; draws a screen-aligned textured quad {left, top, right, bottom}.
void OutputHardwareList(Viewport* viewport, const uint32_t* list);
void DrawScreenQuad(Viewport* viewport, const int32_t rect[4], uint32_t colour, int32_t texture);

// Texture table and texture sets: the device handle of an entry.
uint32_t GetTextureEntryHandle(int32_t entry);
void SetTextureEntryHandle(int32_t entry, uint32_t handle);

// Cockpit display control: the cockpit uploads its 2D layer again (instrument lighting changed).
void RefreshCockpitOverlay();
// Flight dynamics: the signed byte the flight model keeps for the chase camera's start heading.
int32_t GetChaseHeadingByte(const Model* model);
