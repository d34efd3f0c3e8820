// Debris and craters are not placed until the attached effects are built.
#include "sim/attached_effect_hooks.h"
#include "sim/effect_hooks.h"

void ReplaceWithRubble(Model*) {}
void ReplaceWithWreck(Model*) {}
void PlaceCrater(const Vector3&, int32_t) {}
void SetRotatingPart(Model*, int32_t, int32_t) {}
void SetLandingAid(Model*, int32_t) {}
void SetRunwayLights(Model*, int32_t, int32_t) {}
void SetApproachLights(Model*, int32_t) {}
void AttachLightPoints(Model*, int32_t) {}
void SetBirdWings(Model*, int32_t) {}
void DetachEffectState(int32_t, Model*) {}
