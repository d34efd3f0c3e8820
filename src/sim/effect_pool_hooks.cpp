// The pooled effects draw nothing until the effect pools are built; they never change the
// simulation's state.
#include "sim/effect_hooks.h"

void StartFireSmoke(const Vector3&, int32_t) {}
void StartGroundExplosion(const Vector3&, int32_t) {}
void StartFuelFire(Model*, int32_t) {}
void StartMuzzleFlame(const Vector3&, const Vector3&) {}
void SetModelBurning(Model*, int32_t, int32_t) {}
