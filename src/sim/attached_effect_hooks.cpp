// Debris and craters are not placed until the attached effects are built.
#include "sim/effect_hooks.h"

void ReplaceWithRubble(Model*) {}
void ReplaceWithWreck(Model*) {}
void PlaceCrater(const Vector3&, int32_t) {}
