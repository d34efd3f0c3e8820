// The effects the unit table's damage entry starts on destroyed objects. Pooled effects (fire,
// ground explosion, burning fuel) and attached effects (rubble, wrecks, craters) are made at
// flight start and handed out round robin; each starter does nothing when its pool is empty.
#pragma once

#include <cstdint>

#include "platform/vector_math.h"

struct Model;

// Pooled effects.
void StartFireSmoke(const Vector3& point, int32_t size);
void StartGroundExplosion(const Vector3& point, int32_t size);
void StartFuelFire(Model* owner, int32_t size);
// A muzzle flame at the point, moving along the direction.
void StartMuzzleFlame(const Vector3& point, const Vector3& direction);
// The smoke of a burning object, following it (on) or stopped (off).
void SetModelBurning(Model* owner, int32_t value, int32_t on);
// Attached effects and debris.
void ReplaceWithRubble(Model* model);
void ReplaceWithWreck(Model* model);
void PlaceCrater(const Vector3& point, int32_t size);
