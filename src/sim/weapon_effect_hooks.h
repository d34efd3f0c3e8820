// The effects that weapons start: smoke trails, the gun's tracer, impact splashes and the nuclear
// explosion. They are drawn only; nothing of the simulation depends on them. Until the effects
// module is built they show nothing.
#pragma once

#include <cstdint>

#include "platform/vector_math.h"

struct Model;

void StartWeaponTrail(Model* weapon);
void StopWeaponTrail(Model* weapon);
void StartGunTracer(Model* gun);
// A splash or dust puff where a gun round hit, by the surface kind found there.
void StartImpactSplash(const Vector3& point, int32_t surfaceKind);
void StartWaterSplash(const Vector3& point, int32_t size);
void StartNuclearExplosion(const Vector3& point);
// The flare effect below an aircraft, moving with it.
void StartFlareEffect(Model* aircraft);
// The fuel dump effect on the model, on or off.
void SetFuelDumpEffect(Model* aircraft, bool on);
