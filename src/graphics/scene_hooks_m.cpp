// Stand-ins for the Parts named in scene_hooks_m.h, until each lands: the cockpit has nothing to
// upload, the flight model keeps no chase byte. Weak, so the real definitions take their place.
#include "graphics/scene_hooks_m.h"

// Cockpit display control.
__attribute__((weak)) void RefreshCockpitOverlay() {}
// Flight dynamics and ground contact: no byte kept yet.
__attribute__((weak)) int32_t GetChaseHeadingByte(const Model*) { return 0; }
