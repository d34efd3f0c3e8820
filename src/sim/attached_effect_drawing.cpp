// The attached effects' draw callbacks: the renderer calls one each time it draws the owner.
// They draw light points and the gun's tracers from the owner's vertices, the time of day and
// the camera; nothing here changes what the simulation reads.
#include <algorithm>
#include <cstdlib>

#include "graphics/model_renderer.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/view3d.h"
#include "platform/clock.h"
#include "platform/fixed_math.h"
#include "sim/attached_effects.h"
#include "sim/effect_internal.h"
#include "sim/unit_table.h"

namespace {

constexpr uint32_t kGreen = EffectRgba(0, 255, 0);
constexpr uint32_t kRed = EffectRgba(255, 20, 20);
constexpr uint32_t kYellow = EffectRgba(255, 255, 100);
// Fixed palette slots of the light colours.
constexpr uint8_t kSlotWhite = 241;
constexpr uint8_t kSlotRed = 242;
constexpr uint8_t kSlotYellow = 244;
constexpr uint8_t kSlotPaleYellow = 245;
constexpr uint8_t kSlotGreen = 254;
constexpr int32_t kGunRounds = 32;

// The palette slots each attached record's lights were drawn with last.
int32_t gLightHints[128];
int32_t gWhiteHint;

EffectInstance* StateOf(Model* owner) {
  return reinterpret_cast<EffectInstance*>(owner->drawCallback);
}

int32_t* HintOf(const EffectInstance* e) {
  const EffectInstance* base = gEffectPools[kAttachedStatePool].instances;
  const int32_t i = base != nullptr ? int32_t(e - base) : 0;
  return &gLightHints[i >= 0 && i < 128 ? i : 0];
}

int32_t VertexCount(const Model* m) {
  return m->vertexSet != nullptr && m->vertexSet->vertices != nullptr ? m->vertexSet->count : 0;
}

// A vertex of the owner as a point relative to it, turned with the owner.
Vector3 OwnerPoint(const Model* owner, int32_t index) {
  const ModelVertex& v = owner->vertexSet->vertices[index];
  Vector3 p{v.x, v.y, v.z};
  if (owner->orientation != nullptr) {
    Vector3 turned;
    InverseRotateVectorScaled(&turned, p, owner->orientation->angles);
    p = turned;
  }
  return p;
}

Vector3 FromOwnerToCamera(const Model* owner, const View3D* view, const Vector3& relative) {
  return Vector3{view->position.x - owner->position.x - relative.x,
                 view->position.y - owner->position.y - relative.y,
                 view->position.z - owner->position.z - relative.z};
}

bool Night() { return IsNightForLights(gClockMinuteOfDay); }

void DrawTracers(Model* gun, View3D* view) {
  if (VertexCount(gun) < 2 * kGunRounds) return;
  const ModelVertex* v = gun->vertexSet->vertices;
  for (int32_t i = 1; i < kGunRounds; i += 2) {
    if (v[i].y == 0) continue;
    const Vector3 at{v[i].x - gun->position.x, v[i].y - gun->position.y, v[i].z - gun->position.z};
    const ModelVertex& velocity = v[kGunRounds + i];
    if (gRenderMode == 0) {
      ProjectPointsSoftware(view, &at, 50, 1, (i & 2) ? kSlotPaleYellow : kSlotYellow);
      const Vector3 tail{at.x + velocity.x / 8, at.y + velocity.y / 8, at.z + velocity.z / 8};
      ProjectLineSegment(view, at, tail, (i & 2) ? kSlotPaleYellow : kSlotWhite);
      continue;
    }
    if (at.x == 0 && at.z == 0) {
      ProjectPointsHardware(view, &at, 800, 1, kEffectPaleYellow, 0);
      continue;
    }
    for (int32_t k = 0; k < 3; ++k) {
      const Vector3 p{at.x + velocity.x * k / 8, at.y + velocity.y * k / 8,
                      at.z + velocity.z * k / 8};
      ProjectPointsHardware(view, &p, 100, 1, (k & 1) ? kEffectPaleYellow : kEffectWhite, 0);
    }
  }
}

void DrawLightPoints(Model* owner, View3D* view) {
  EffectInstance* e = StateOf(owner);
  const int32_t first = e->parameters[0];
  const int32_t count = std::min(e->parameters[1], VertexCount(owner) - first);
  if (count <= 0 || owner->root == nullptr) return;
  const int32_t kind = e->parameters[4];
  const uint32_t colour = owner->root->colour1 | 0xFF000000u;
  int32_t* hint = HintOf(e);
  if (kind == 3) {
    DrawEffectPoint(view, OwnerPoint(owner, first + int32_t(gSimStep % uint32_t(count))), 1300,
                    colour, hint);
    return;
  }
  if (kind == 4) {
    if (gSimStep % 32 != 0) return;
  } else {
    if (owner->position.y >= view->position.y) return;
    if (e->parameters[3] != 0 && !Night()) return;
  }
  for (int32_t i = 0; i < count; ++i) DrawEffectPoint(view, OwnerPoint(owner, first + i), 300, colour, hint);
}

void DrawRunwayLights(Model* runway, View3D* view) {
  if (!Night()) return;
  EffectInstance* e = StateOf(runway);
  const int32_t n = VertexCount(runway);
  if (e->parameters[0] >= n || e->parameters[1] >= n) return;
  const Vector3 a = OwnerPoint(runway, e->parameters[0]);
  const Vector3 b = OwnerPoint(runway, e->parameters[1]);
  const int32_t sx = e->parameters[2], sz = e->parameters[3];
  const int32_t size = gRenderMode == 0 ? 300 : 600;
  // The edge lights stand a sixteenth of the width outside the edges: the runway's own polygons
  // are drawn after them and would cover lights on the edge itself.
  const Vector3 out{(b.x - a.x) / 16, 0, (b.z - a.z) / 16};
  const Vector3 edges[2] = {{a.x - out.x, a.y, a.z - out.z}, {b.x + out.x, b.y, b.z + out.z}};
  for (int32_t i = 0; i < 20; ++i) {
    for (const Vector3& corner : edges) {
      DrawEffectPoint(view, Vector3{corner.x + i * sx, corner.y, corner.z + i * sz}, size, kEffectWhite,
                      &gWhiteHint);
    }
  }
  const int32_t mode = e->parameters[4];
  if (mode != 0 && mode != 2) return;
  const int32_t along = mode == 0 ? 0 : 20;
  for (int32_t k = 1; k <= 4; ++k) {
    const Vector3 p{a.x + (b.x - a.x) * k / 5 + along * sx, a.y + (b.y - a.y) * k / 5,
                    a.z + (b.z - a.z) * k / 5 + along * sz};
    if (mode == 0) {
      DrawFixedEffectPoint(view, p, size, kSlotGreen, kGreen);
    } else {
      DrawFixedEffectPoint(view, p, size, kSlotRed, kRed);
    }
  }
}

// The carrier's landing aid, seen only from behind the ship near its axis: the datum lights and
// the ball, which stands above them when the approach is high and turns red when it is low.
void DrawLandingAid(Model* ship, View3D* view) {
  EffectInstance* e = StateOf(ship);
  if (e->parameters[0] >= VertexCount(ship)) return;
  const Vector3 base = OwnerPoint(ship, e->parameters[0]);
  const int32_t sx = e->parameters[1], sz = e->parameters[2];
  const Vector3 c = FromOwnerToCamera(ship, view, base);
  // In the aid's frame: z behind the ship along its axis, x across it.
  const int64_t length = std::max<int64_t>(1, IntegerSqrt(int32_t(std::min<int64_t>(
                                                  int64_t(sx) * sx + int64_t(sz) * sz, INT32_MAX))));
  const int64_t z = -(int64_t(c.x) * sx + int64_t(c.z) * sz) / length;
  const int64_t x = (int64_t(c.x) * sz - int64_t(c.z) * sx) / length;
  if (z <= 0 || x < -z || x > z || c.y < -z) return;
  for (int32_t k : {1, 2, 3, 4, 12, 13, 14, 15}) {
    DrawFixedEffectPoint(view, Vector3{base.x + k * sx, base.y + 120, base.z + k * sz}, 300,
                         kSlotGreen, kGreen);
  }
  const int32_t angle = FixedAtan2(int32_t((2400 - int64_t(-c.y)) / 16), int32_t(z / 16));
  if (angle > 1001) return;
  const int32_t offset = (3 * std::max(angle, 637) - 2457) * 200 / 182;
  const Vector3 ball{base.x + 8 * sx, base.y + 120 + offset, base.z + 8 * sz};
  if (angle < 728) {
    DrawFixedEffectPoint(view, ball, 600, kSlotRed, kRed);
  } else {
    DrawFixedEffectPoint(view, ball, 600, kSlotYellow, kYellow);
  }
}

// Three bars of six lights, seen only from within 45 degrees of the approach heading: red
// while the camera is below 4.5 degrees seen from the bar, white above.
void DrawApproachLights(Model* lights, View3D* view) {
  EffectInstance* e = StateOf(lights);
  const int32_t n = VertexCount(lights);
  for (int32_t bar = 0; bar < 3; ++bar) {
    const int32_t first = e->parameters[bar];
    if (first + 6 > n) continue;
    const Vector3 p = OwnerPoint(lights, first);
    const Vector3 c = FromOwnerToCamera(lights, view, p);
    const int32_t bearing = uint16_t(FixedAtan2(c.x, c.z));
    if (std::abs(int32_t(int16_t(uint16_t(bearing - e->parameters[3])))) > 8190) continue;
    const int64_t flat = std::max(std::llabs(int64_t(c.x)), std::llabs(int64_t(c.z)));
    const int32_t elevation =
        FixedAtan2(int32_t(int64_t(c.y) >> 8), int32_t(std::min<int64_t>(flat >> 8, INT32_MAX)));
    const bool low = elevation < 820;
    for (int32_t i = 0; i < 6; ++i) {
      DrawFixedEffectPoint(view, OwnerPoint(lights, first + i), 400, low ? kSlotRed : kSlotWhite,
                           low ? kRed : kEffectWhite);
    }
  }
}

void DrawRotatingPart(Model* model, View3D* view) {
  EffectInstance* e = StateOf(model);
  if (e->parameters[2] == 0 || !(gSimStep & 32)) return;
  DrawFixedEffectPoint(view, Vector3{0, model->radius, 0}, 600, kSlotRed, kRed);
}

void DrawNothing(Model*, View3D*) {}

}  // namespace

EffectDrawFunction AttachedDrawFunctionOf(EffectKind kind) {
  switch (kind) {
    case EffectKind::Tracers: return DrawTracers;
    case EffectKind::LightPoints: return DrawLightPoints;
    case EffectKind::RunwayLights: return DrawRunwayLights;
    case EffectKind::LandingAid: return DrawLandingAid;
    case EffectKind::ApproachLights: return DrawApproachLights;
    case EffectKind::RotatingPart: return DrawRotatingPart;
    case EffectKind::BirdWings: return DrawNothing;
    default: return nullptr;
  }
}
