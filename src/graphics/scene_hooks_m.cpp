// Stand-ins for the Parts named in scene_hooks_m.h, until each lands: there is no 3D device to
// send lists to, no texture has a handle, the cockpit has nothing to upload. Weak, so the real
// definitions take their place.
#include "graphics/scene_hooks_m.h"

// OpenGL back end and hardware polygon output.
__attribute__((weak)) void OutputHardwareList(Viewport*, const uint32_t*) {}
__attribute__((weak)) void DrawScreenQuad(Viewport*, const int32_t*, uint32_t, int32_t) {}
// Texture table and texture sets.
__attribute__((weak)) uint32_t GetTextureEntryHandle(int32_t) { return 0; }
__attribute__((weak)) void SetTextureEntryHandle(int32_t, uint32_t) {}
// Cockpit display control (the flight library's cockpit takes its place).
__attribute__((weak)) void RefreshCockpitOverlay() {}
// Flight dynamics and ground contact: no byte kept yet.
__attribute__((weak)) int32_t GetChaseHeadingByte(const Model*) { return 0; }
