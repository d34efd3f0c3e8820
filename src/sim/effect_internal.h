// What the effect modules share among themselves: the draw callback of each kind, the steps of
// the attached kinds, and small helpers. Not for the callers of effects (effects.h,
// attached_effects.h).
#pragma once

#include <cstdint>

#include "sim/effects.h"

struct Model;
struct ModelPolygon;
struct View3D;

using EffectDrawFunction = void (*)(Model* model, View3D* view);
// The draw callback of a kind (null for None); the attached kinds' are in
// attached_effect_drawing.cpp.
EffectDrawFunction DrawFunctionOf(EffectKind kind);
EffectDrawFunction AttachedDrawFunctionOf(EffectKind kind);

// Drawing particles, relative to the model being drawn. In the software mode the colour is
// faded with the distance and the fog into a palette slot (`hint` keeps the slot used last); in
// the hardware modes the RGBA colour is drawn as a glow, or tints the picture of `texture` (a
// flame, a puff of smoke).
void DrawEffectPoint(View3D* view, const Vector3& relative, int32_t size, uint32_t colour,
                     int32_t* hint, int32_t texture = 0);
// A point of a fixed palette slot (software) or colour (hardware).
void DrawFixedEffectPoint(View3D* view, const Vector3& relative, int32_t size, uint8_t slot,
                          uint32_t colour);
// The palette slot of an effect colour at the view's draw distance.
int32_t EffectPaletteSlot(View3D* view, uint32_t colour, int32_t* hint);
// RGBA with red in the lowest byte.
constexpr uint32_t EffectRgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
  return r | g << 8 | b << 16 | a << 24;
}
constexpr uint32_t kEffectWhite = EffectRgba(255, 255, 255);
constexpr uint32_t kEffectPaleYellow = EffectRgba(255, 255, 200);

// Steps since the effect started.
int32_t EffectAge(const EffectInstance& effect);
// Ends a pooled effect: its model becomes inactive and loses its callback; the record is free.
void EndEffect(Model* model, EffectInstance* effect);
// One step of an attached kind (flare, rotating part, bird wings); `model` is the flare's pool
// model or the owner of an attached state.
void AdvanceAttachedEffect(EffectInstance* effect, Model* model);

// The effect LCG (x * 1103515245 + 12345) the callbacks scatter particles with: reseeded from the
// effect's start step or a particle index, so every frame draws the same particles.
struct EffectRandom {
  uint32_t state;
  // 15 bits, as the classic C library gives them.
  int32_t Next() {
    state = state * 1103515245u + 12345u;
    return int32_t((state >> 16) & 0x7FFF);
  }
  // -range .. range.
  int32_t Signed(int32_t range) { return int32_t(int64_t(Next()) * (2 * range + 1) / 32768) - range; }
};

// Frame 0..11 of the nuclear fireball's sequence; null when empty.
Model* NuclearFrame(int32_t frame);

// The low byte of a generator output as a signed value.
inline int32_t SignedByte(int32_t value) { return int8_t(uint8_t(value & 0xFF)); }
// The world position of a point given relative to a model, and back.
Vector3 ModelToWorld(const Model* model, const Vector3& relative);
