// Attached effects the unit families set up on their models until the effects are built.
#pragma once

#include <cstdint>

struct Model;

// The model's polygon group 100 turns, with a blinking light when `blink` is set.
void SetRotatingPart(Model* model, int32_t blink, int32_t on);
