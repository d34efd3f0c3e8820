// What the tests that watch the training range's strike share: whether a ground explosion shows,
// and a camera south of the range looking north at its buildings, where the bombs fall.
#pragma once

#include <cstdint>

#include "flight/cockpit_model.h"
#include "graphics/camera_rigs.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "sim/effects.h"

namespace program_test {

inline bool AnyGroundExplosion() {
  const EffectPool& p = gEffectPools[kGroundExplosionPool];
  for (int32_t i = 0; p.models != nullptr && i < p.count; ++i) {
    if (p.models[i] != nullptr && !(p.models[i]->flags & kModelInactive)) return true;
  }
  return false;
}

inline void LookAtTheRange() {
  Model* building = FindModel("BLDG80");
  if (building == nullptr) return;
  ChaseView();
  const Vector3 offset{0, 24000, -150000};
  const Angles3 angles{0, uint16_t(-1300), 0};
  SetCameraFixed(0, building, &offset, &angles);
}

}  // namespace program_test
