// The pooled effects' draw callbacks. The renderer calls one each time it draws the effect's
// model, before the model's own polygons; it scatters the effect's particles through the point
// projection, from the effect's age and its own generator seeded from its start step, and sets
// the sizes and colours of the model's polygons. Nothing here changes what the simulation reads.
#include <algorithm>

#include "graphics/flight_palette.h"
#include "graphics/model_renderer.h"
#include "graphics/model_utils.h"
#include "graphics/camera_rigs.h"
#include "graphics/object_database.h"
#include "graphics/shading.h"
#include "graphics/texture_table.h"
#include "graphics/view3d.h"
#include "platform/fixed_math.h"
#include "sim/effect_internal.h"
#include "sim/unit_table.h"

namespace {

// Fire, from the hottest to the coolest.
constexpr uint32_t kFireWhite = EffectRgba(255, 248, 210);
constexpr uint32_t kFireYellow = EffectRgba(255, 216, 72);
constexpr uint32_t kFireOrange = EffectRgba(246, 142, 28);
constexpr uint32_t kFireDeep = EffectRgba(214, 84, 18);
constexpr uint32_t kFireRed = EffectRgba(160, 40, 12);
// Smoke.
constexpr uint32_t kSmokeDark = EffectRgba(58, 54, 50);
constexpr uint32_t kSmokeGrey = EffectRgba(104, 100, 96);
constexpr uint32_t kDust = EffectRgba(150, 128, 88);
constexpr uint32_t kSpray = EffectRgba(236, 242, 246);
constexpr uint32_t kSplashColour = EffectRgba(84, 142, 156, 0);
constexpr uint32_t kMissileSmoke = EffectRgba(214, 214, 210);
constexpr uint32_t kBurningSmoke = EffectRgba(64, 64, 64);
constexpr uint32_t kFuelVapour = EffectRgba(236, 238, 240);
constexpr uint32_t kNuclearOrange = EffectRgba(255, 210, 50);
constexpr uint32_t kNuclearYellow = EffectRgba(255, 255, 100);
// DrawTrail copies this into a local on each call, so the slot found for one segment is not
// carried over to the next.
constexpr int32_t kTrailPaletteHint = 29;

// The palette slots the colours were drawn with last, by colour.
enum Hint {
  // The order matters: callers add an index to the first name of a run, such as kHintFireWhite
  // plus a kFireRamp index of 0 to 4, or kHintSmoke0 and kHintFuel0 plus a band of 0 to 3.
  kHintFireWhite, kHintFireYellow, kHintFireOrange, kHintFireDeep, kHintFireRed,
  kHintSmoke0, kHintSmoke1, kHintSmoke2, kHintSmoke3, kHintDust, kHintSpray, kHintFuel0,
  kHintFuel1, kHintFuel2, kHintFuel3, kHintCount
};
// Shared by the effects of a kind. Only the software mode reads and updates these, through
// EffectPaletteSlot.
int32_t gHints[kHintCount];

const uint32_t kFireRamp[5] = {kFireWhite, kFireYellow, kFireOrange, kFireDeep, kFireRed};

EffectInstance* Effect(Model* model) { return EffectOfModel(model); }

// A direction of the length: heading around the vertical, elevation above the horizon.
Vector3 Direction(int32_t heading, int32_t elevation, int32_t length) {
  // The sines use 16384 for one. The products are taken in 64 bits and divided back after each
  // factor, so a long length does not overflow.
  const int64_t ce = FixedCos(elevation), se = FixedSin(elevation);
  return Vector3{int32_t(ce * FixedSin(heading) / 16384 * length / 16384),
                 int32_t(se * length / 16384),
                 int32_t(ce * FixedCos(heading) / 16384 * length / 16384)};
}

// Smoke darkens with the daylight; in 8 bits it also fades towards the fog with age (0..255).
uint32_t SmokeColour(uint32_t colour, int32_t age) {
  const uint32_t lit = ShadeByLightLevel(colour);
  return BlendColours(lit, gSceneLighting.fogColour, std::clamp(age, 0, 255));
}

void DrawSplash(Model* model, View3D* view) {
  EffectInstance* e = Effect(model);
  if (e == nullptr) return;
  const int32_t t = EffectAge(*e);
  const int32_t s = e->parameters[0];
  // The shape is rebuilt from its file vertices on each draw, so the growth of 20 a step does not
  // pile up however often a frame is drawn.
  ScaleEffectModel(model, s + 20 * t);
  if (t >= 350) {
    // The fade runs from 0 at step 350 (256 % 256) to 249 at step 599, the last one before
    // AdvancePooled ends the splash. A longer life would wrap it back to 0.
    const int32_t f = (t - 94) % 256;
    if (gRenderMode == 0) {
      const uint32_t water = GetWaterColour();
      SetGroupColourWords(model, BlendColours(kSplashColour, water, f), 101);
      SetGroupColourWords(model, BlendColours(kEffectWhite, water, f), 102);
    } else {
      for (int32_t group = 102; group <= 106; ++group) {
        // The alpha goes from 250, the value StartSplash gives these groups, down to 1, so the
        // fade begins without a jump.
        SetGroupColourWords(model, (kEffectWhite & 0x00FFFFFFu) | uint32_t(250 - f) << 24, group);
      }
    }
  }
  // Droplets thrown up and out, falling back under gravity.
  EffectRandom r{e->startStep};
  // Each droplet takes its three random numbers before the test that skips it. One that has
  // already fallen therefore does not shift the paths of those after it.
  for (int32_t k = 0; k < 64; ++k) {
    const int32_t heading = r.Next() * 2;
    const int32_t out = e->parameters[4] + r.Next() % (e->parameters[2] + 1);
    const int32_t up = e->parameters[3] + r.Next() % (e->parameters[2] + 1);
    // With up = 150 the droplet is still 51 high at step 62 and is dropped at step 63, where the
    // height is -100.
    const int64_t height = int64_t(up) * t - int64_t(t) * t * 77 / 32;
    if (height < 0) continue;
    const Vector3 d = Direction(heading, 0, out);
    const Vector3 p{int32_t(int64_t(d.x) * t / 8), int32_t(height), int32_t(int64_t(d.z) * t / 8)};
    DrawEffectPoint(view, p, e->parameters[3], kSpray, &gHints[kHintSpray]);
  }
}

void DrawFireSmoke(Model* model, View3D* view) {
  EffectInstance* e = Effect(model);
  const VertexSet* v = model->vertexSet;
  if (e == nullptr || v == nullptr || v->vertices == nullptr) return;
  // The limit must equal kFireSmokeRing in effects.cpp, because AdvanceFireSmoke places its puffs
  // at the counter modulo the same ring size.
  const int32_t ring = std::min<int32_t>(v->count, 64);
  const int32_t counter = e->parameters[0];
  const int32_t born = std::min(counter, ring);
  // This also catches an empty vertex set, where the modulo by the ring below would divide by
  // zero.
  if (born == 0) return;
  // Puffs swell from a sixteenth of the fire's size to twice it as they rise.
  const int32_t small = std::max(2 * e->parameters[3], 60);
  const int32_t large = std::max(4 * e->parameters[2], small);
  // Oldest first, so the flames at the foot are drawn over the smoke.
  for (int32_t rank = born - 1; rank >= 0; --rank) {
    // Rank 0 is the newest puff. With 70 puffs born and a ring of 64, rank 0 is slot 69 % 64 = 5
    // and rank 63, the oldest, is slot 6.
    const int32_t j = ((counter - 1 - rank) % ring + ring) % ring;
    const ModelVertex& p = v->vertices[j];
    const Vector3 at{p.x, p.y, p.z};
    if (rank < 10) {
      // The flames narrow as they rise from the foot of the fire.
      const bool hot = (rank < 6) == (j % 2 == 0);
      // The tint follows the slot, not the rank, so a puff keeps its colour as it ages and swaps
      // it once, at rank 6.
      const uint32_t colour = hot ? kFireYellow : kFireOrange;
      DrawEffectPoint(view, at, small * (14 - rank) / 2, colour,
                      &gHints[hot ? kHintFireYellow : kHintFireOrange], kFireTexture);
      continue;
    }
    // Older puffs are paler, in four bands (few colours, few palette slots).
    const int32_t size = small + (large - small) * rank / 64;
    // Ranks 10 to 15 are band 0 and ranks 48 to 63 are band 3. Each band has its own hint, and its
    // fog blend grows by 32 from 0 to 96.
    const int32_t band = std::min(3, rank / 16);
    DrawEffectPoint(view, at, size, SmokeColour(band == 0 ? kSmokeDark : kSmokeGrey, band * 32),
                    &gHints[kHintSmoke0 + band], kSmokeTexture);
  }
  if (gRenderMode != 0) {
    // The seed is the current step rather than the start step, so the glow at the foot flickers
    // from step to step between four and eight times the small puff size.
    EffectRandom r{gSimStep};
    const Vector3 foot{0, 0, 0};
    ProjectPointsHardware(view, &foot, small * 4 + r.Next() % (small * 4 + 1), 1,
                          (kEffectPaleYellow & 0x00FFFFFFu) | 96u << 24, 0);
  }
}

void DrawGroundExplosion(Model* model, View3D* view) {
  EffectInstance* e = Effect(model);
  if (e == nullptr) return;
  const int32_t t = EffectAge(*e);
  const int32_t size = e->parameters[0];
  // The flash lasts for the step of the explosion alone. Its size is at least 30000, which applies
  // to explosions smaller than 7500.
  if (gRenderMode != 0 && t == 0) {
    const Vector3 origin{0, 0, 0};
    ProjectPointsHardware(view, &origin, std::max(4 * size, 30000), 1,
                          EffectRgba(255, 255, 200, 128), 0);
  }
  EffectRandom r{e->startStep * 2654435761u + 1};
  // The smoke ball: a fireball that swells fast, then slows, rises and turns to smoke.
  const int32_t reach = e->parameters[2] + int32_t(int64_t(e->parameters[1]) * t / (t + 30));
  const int32_t grow = e->parameters[3] + int32_t(int64_t(e->parameters[4]) * t / (t + 20));
  for (int32_t k = 16; k < 64; ++k) {
    const int32_t heading = r.Next() * 2;
    const int32_t elevation = r.Next() % 16384;
    const int32_t distance = reach * (6 + r.Next() % 11) / 16;
    Vector3 p = Direction(heading, elevation, distance);
    p.y += t * 40 + e->parameters[5];
    if (t < 14) {
      // Odd puffs are one stage cooler than even ones. The cap of 4 keeps the index inside
      // kFireRamp, since t / 3 is already 4 at step 12.
      const int32_t hot = std::min(4, t / 3 + (k & 1));
      DrawEffectPoint(view, p, grow, kFireRamp[hot], &gHints[kHintFireWhite + hot], kFireTexture);
    } else {
      // The smoke starts at age 0 on step 14 and reaches 255 on step 200, the last step of
      // kGroundExplosionLife.
      const int32_t age = (t - 14) * 255 / 186;
      const uint32_t colour = k % 3 == 0 ? kDust : (k % 3 == 1 ? kSmokeDark : kSmokeGrey);
      DrawEffectPoint(view, p, grow, SmokeColour(colour, age), &gHints[kHintSmoke0 + (k % 3)],
                      kSmokeTexture);
    }
  }
  // Burning debris thrown out ballistically.
  EffectRandom b{e->startStep * 2246822519u + 7};
  // Both random numbers are taken before the skip, so pieces that have landed leave the other
  // paths alone.
  for (int32_t k = 0; k < 16; ++k) {
    const int32_t heading = b.Next() * 2;
    const int32_t up = 150 + b.Next() % 300;
    // A piece with up = 300 is 51 high at step 31 and gone at step 32. Even the fastest, 449, has
    // landed by step 47.
    const int64_t height = int64_t(up) * t - int64_t(t) * t * 2464 / 256;
    if (height < 0) continue;
    const Vector3 d = Direction(heading, 0, 202 * t);
    const int32_t hot = std::min(4, t / 8);
    DrawEffectPoint(view, Vector3{d.x, int32_t(height), d.z},
                    std::max(e->parameters[3] * (60 - std::min(t, 50)) / 60, 200), kFireRamp[hot],
                    &gHints[kHintFireWhite + hot], kFireTexture);
  }
}

// Adds no particles. AdvancePooled moves the flame's model and ends it.
void DrawMuzzleFlame(Model*, View3D*) {}

void DrawExhaustFlame(Model* model, View3D* view) {
  if (gRenderMode == 0) return;
  EffectInstance* e = Effect(model);
  if (e == nullptr || e->owner == nullptr) return;
  EffectRandom r{gSimStep ^ 0x5A5Au};
  const Model* o = e->owner;
  // The model stands one radius behind its owner, so the owner's centre is converted to a position
  // relative to the model.
  const Vector3 at{o->position.x - model->position.x, o->position.y - model->position.y,
                   o->position.z - model->position.z};
  ProjectPointsHardware(view, &at, 1200 + r.Next() % 1801, 1, kEffectWhite, 0);
}

// A trail segment: a band of two crossed quads from where it was left behind (the model's
// position) to its front end, widening with age. Left behind, its front is as wide as the back
// of the segment that goes on from there (five steps younger), so the trail has no step.
void DrawTrail(Model* model, View3D* view) {
  EffectInstance* e = Effect(model);
  VertexSet* v = model->vertexSet;
  // Without a private copy the writes below would change the loaded shape itself, and the band
  // needs eight vertices.
  if (e == nullptr || v == nullptr || v->vertices == v->fileVertices || v->count < 8) return;
  const int32_t t = EffectAge(*e);
  const int32_t back = (3 * t + 45) * 4;
  // At age 25 the front of a segment left behind is (3 * 20 + 45) * 4 = 420, the same as the back
  // of the next segment at age 20.
  const int32_t front = e->owner != nullptr ? 240 : (3 * std::max(t - 5, 0) + 45) * 4;
  const Vector3 end{e->parameters[3] - model->position.x, e->parameters[4] - model->position.y,
                    e->parameters[5] - model->position.z};
  const int32_t heading = e->parameters[1];
  const int64_t c = FixedCos(heading), s = FixedSin(heading);
  // A horizontal offset of the given width at right angles to the heading, whose own direction is
  // (sine, cosine).
  auto across = [&](int32_t w) {
    return Vector3{int32_t(c * w / 16384), 0, int32_t(-s * w / 16384)};
  };
  const Vector3 rb = across(back), rf = across(front);
  ModelVertex* p = v->vertices;
  // Vertices 0 to 3 form the level quad and 4 to 7 the upright one. In both, the first two are at
  // the back and the last two at the front.
  p[0] = {-rb.x, 0, -rb.z};
  p[1] = {rb.x, 0, rb.z};
  p[2] = {end.x + rf.x, end.y, end.z + rf.z};
  p[3] = {end.x - rf.x, end.y, end.z - rf.z};
  p[4] = {0, -back, 0};
  p[5] = {0, back, 0};
  p[6] = {end.x, end.y + front, end.z};
  p[7] = {end.x, end.y - front, end.z};

  const bool burning = e->kind == EffectKind::BurningTrail;
  // These equal kTrailFollowSteps plus the lives in effects.cpp, so the age scale ends when
  // AdvanceTrail ends the segment.
  const int32_t life = burning ? 85 : 125;
  const uint32_t base = burning ? kBurningSmoke
                        : e->kind == EffectKind::FuelVapour ? kFuelVapour
                                                            : kMissileSmoke;
  if (gRenderMode == 0) {
    int32_t hint = kTrailPaletteHint;
    // The smoke pales with age in eight steps.
    const int32_t slot = EffectPaletteSlot(view, SmokeColour(base, t * 8 / life * 25), &hint);
    const uint32_t colour = gColourSlots != nullptr ? gColourSlots[slot].colour : base;
    SetGroupColourWords(model, colour, 0);
    SetGroupColour(model, uint8_t(slot), 0);
  } else {
    const int32_t alpha = burning ? std::max(0, 160 - 2 * t) : std::max(0, 200 - 8 * t / 5);
    SetGroupColourWords(model, (ShadeByLightLevel(base) & 0x00FFFFFFu) | uint32_t(alpha) << 24,
                        0);
  }
}

// Flames rising off a burning wreck: one puff a step, 40 higher each step, drifting.
void DrawFuelFire(Model* model, View3D* view) {
  EffectInstance* e = Effect(model);
  if (e == nullptr) return;
  const int32_t t = EffectAge(*e);
  const int32_t puffs = std::min(t + 1, 64);
  const int32_t size = std::max(e->parameters[3], 120);
  const int32_t drift = std::max(e->parameters[5], 16);
  for (int32_t age = puffs - 1; age >= 0; --age) {
    // The seed depends on the step at which the puff was born, t - age, so a puff keeps its drift
    // while it rises.
    EffectRandom r{e->startStep + uint32_t(t - age) * 7919u};
    const Vector3 p{r.Signed(drift) * age / 8, 40 * age, r.Signed(drift) * age / 8};
    const int32_t band = std::min(3, age / 16);
    static const uint32_t kColours[4] = {kFireYellow, kFireOrange, kFireDeep, kFireRed};
    // The fade also moves in steps to save palette slots: 64 from age 40, 128 from 48 and 192 from
    // 56.
    const int32_t fade = age < 40 ? 0 : (age - 32) / 8 * 64;
    DrawEffectPoint(view, p, size * (64 - age / 2) / 64,
                    BlendColours(kColours[band], gSceneLighting.fogColour, fade),
                    &gHints[kHintFuel0 + band], kFireTexture);
  }
}

// Adds no particles. SetColumnTop gives the column its height by moving a vertex of the model.
void DrawColumn(Model*, View3D*) {}

void DrawSparks(Model* model, View3D* view) {
  EffectInstance* e = Effect(model);
  if (e == nullptr || EffectAge(*e) != 0) return;
  // The position is part of the seed, so impacts in the same step at different x scatter
  // differently.
  EffectRandom r{e->startStep * 40503u + uint32_t(model->position.x)};
  for (int32_t k = 0; k < 4; ++k) {
    const Vector3 d = Direction(r.Next() * 2, r.Next() % 12000, 300 + r.Next() % 300);
    const int32_t hot = k % 3;
    DrawEffectPoint(view, d, 60, kFireRamp[hot], &gHints[kHintFireWhite + hot]);
    if (gRenderMode == 0) {
      ProjectLineSegment(view, Vector3{0, 0, 0}, d,
                         uint32_t(EffectPaletteSlot(view, kFireYellow, &gHints[kHintFireYellow])));
    }
  }
}

void DrawNuclear(Model* model, View3D* view) {
  EffectInstance* e = Effect(model);
  if (e == nullptr) return;
  Model* fireball = e->linked;
  const int32_t t = EffectAge(*e);
  int32_t frame = t;
  if (t >= 8) {
    // Must stay the same as the formula in AdvanceNuclear, which raises the fireball by 600 * s.
    // Past step 200 s grows at half speed, and it stops at 400 on step 599, where the frame stays
    // at 8.
    int32_t s = t;
    if (t > 200) s -= (t - 200) >> 1;
    if (s > 400) s = 400;
    frame = 8 + s % 4;
    model->radius = 600 * s;
  }
  if (fireball != nullptr) {
    // The fireball borrows the frame's polygons and vertices, and a missing frame leaves the last
    // one in place. FreeNuclearObjects puts the loaded ones back.
    if (Model* f = NuclearFrame(frame); f != nullptr && f->root != nullptr) {
      fireball->root = f->root;
      fireball->vertexSet = f->vertexSet;
    }
  }
  if (gRenderMode == 0) return;
  const Vector3 origin{0, 0, 0};
  // The glow shrinks from 600000 at step 0 to 60000 at step 90 and then keeps that size.
  ProjectPointsHardware(view, &origin, 120 * std::max(500, 50 * (100 - t)), 1,
                        EffectRgba(255, 255, 200, 128), 0);
  VertexSet* v = model->vertexSet;
  if (v == nullptr || v->vertices == v->fileVertices) return;
  for (int32_t i = 9; i <= 15 && i < v->count; ++i) {
    v->vertices[i].y = 0;
    const Vector3 at{v->vertices[i].x, 0, v->vertices[i].z};
    const int32_t size = 120 * LibraryRandomInRange(uint32_t(gStepRandom1 + i), 50, 150);
    const bool orange = (uint32_t(i) * uint32_t(gStepRandom1)) & 0x1000;
    ProjectPointsHardware(view, &at, size, 1,
                          ((orange ? kNuclearOrange : kNuclearYellow) & 0x00FFFFFFu) | 128u << 24,
                          0);
  }
}

void DrawFlare(Model* model, View3D* view) {
  EffectInstance* e = Effect(model);
  if (e == nullptr || EffectAge(*e) < 1) return;
  const Vector3 origin{0, 0, 0};
  // The wide pale point goes first, so the smaller orange one is drawn over it.
  DrawFixedEffectPoint(view, origin, 350, 245, kEffectPaleYellow);
  DrawFixedEffectPoint(view, origin, 200, 243, kFireOrange);
}

}  // namespace

int32_t EffectPaletteSlot(View3D* view, uint32_t colour, int32_t* hint) {
  // Distances in 32 steps to the fade-out: effects at nearly the same distance share their
  // palette slots instead of taking one each.
  constexpr int32_t kStep = kEffectFadeDistance / 32;
  // The hint goes in as the slot used last and comes out as the slot chosen now.
  const int32_t slot =
      ShadeEffectByDistance(view->drawDistance / kStep * kStep, *hint, colour);
  *hint = slot;
  return slot;
}

void DrawEffectPoint(View3D* view, const Vector3& relative, int32_t size, uint32_t colour,
                     int32_t* hint, int32_t texture) {
  if (gRenderMode == 0) {
    ProjectPointsSoftware(view, &relative, size, 1, uint32_t(EffectPaletteSlot(view, colour, hint)));
  } else {
    ProjectPointsHardware(view, &relative, size, 1, colour, texture);
  }
}

void DrawFixedEffectPoint(View3D* view, const Vector3& relative, int32_t size, uint8_t slot,
                          uint32_t colour) {
  if (gRenderMode == 0) {
    ProjectPointsSoftware(view, &relative, size, 1, slot);
  } else {
    ProjectPointsHardware(view, &relative, size, 1, colour, 0);
  }
}

// Kinds not listed here are passed to AttachedDrawFunctionOf.
EffectDrawFunction DrawFunctionOf(EffectKind kind) {
  switch (kind) {
    case EffectKind::Splash: return DrawSplash;
    case EffectKind::FireSmoke: return DrawFireSmoke;
    case EffectKind::GroundExplosion: return DrawGroundExplosion;
    case EffectKind::MuzzleFlame: return DrawMuzzleFlame;
    case EffectKind::ExhaustFlame: return DrawExhaustFlame;
    case EffectKind::MissileTrail:
    case EffectKind::BurningTrail:
    case EffectKind::FuelVapour: return DrawTrail;
    case EffectKind::FuelFire: return DrawFuelFire;
    case EffectKind::WaterColumn:
    case EffectKind::DustColumn: return DrawColumn;
    case EffectKind::Sparks: return DrawSparks;
    case EffectKind::Nuclear: return DrawNuclear;
    case EffectKind::Flare: return DrawFlare;
    default: return AttachedDrawFunctionOf(kind);
  }
}
