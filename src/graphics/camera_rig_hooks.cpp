// The scene settings take effect once the camera rigs and the world scene are built; until then
// nothing is drawn that they would change.
#include "graphics/camera_rig_hooks.h"

void SetVisibility(int32_t, int32_t) {}
void SetSceneDetailMode(int32_t, int32_t) {}
void SetNightLights(int32_t) {}
