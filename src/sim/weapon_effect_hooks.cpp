// Stand-in for the weapon effects (smoke trails and particle effects): none is drawn yet.
#include "sim/weapon_effect_hooks.h"

void StartWeaponTrail(Model*) {}
void StopWeaponTrail(Model*) {}
void StartGunTracer(Model*) {}
void StartImpactSplash(const Vector3&, int32_t) {}
void StartWaterSplash(const Vector3&, int32_t) {}
void StartNuclearExplosion(const Vector3&) {}
void StartFlareEffect(Model*) {}
void SetFuelDumpEffect(Model*, bool) {}
