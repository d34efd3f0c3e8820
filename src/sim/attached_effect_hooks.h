// Attached effects the unit families set up on their models until the effects are built: each
// hangs its state on the owner's draw callback, so nothing of the simulation depends on them.
#pragma once

#include <cstdint>

struct Model;

// The model's polygon group 100 turns, with a blinking light when `blink` is set.
void SetRotatingPart(Model* model, int32_t blink, int32_t on);
// The carrier's landing aid (the lights of polygon group 110) on or off.
void SetLandingAid(Model* model, int32_t on);
// Edge lights along a runway model; bar mode 0 green threshold bar, 1 none, 2 red.
void SetRunwayLights(Model* runway, int32_t barMode, int32_t on);
// The approach lights of a landing-light model.
void SetApproachLights(Model* lights, int32_t on);
// Light points of a model's polygon group 100 (all its vertices without one): kind 1 steady at
// night, 2 steady, 3 sequenced, 4 strobe; any other kind only detaches.
void AttachLightPoints(Model* model, int32_t kind);
// A bird's flapping wings.
void SetBirdWings(Model* bird, int32_t on);
// Frees the owner's attached state of the pool (11 holds the lights).
void DetachEffectState(int32_t pool, Model* owner);
