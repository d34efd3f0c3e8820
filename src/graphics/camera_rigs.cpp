/*
 * Places and turns the view of a camera slot from the models it follows. The SetCamera functions
 * fill the slot's fields, whose meaning changes with the controller, and end in Install, which
 * stores the controller and runs it at once. From then on a controller run reads the models and
 * the slot and writes the view's position and angles. Slot 0 has extra duties: its view also feeds
 * the scene camera, the 3D projection and the sun glare. The scene settings and the glare share
 * gWorldScene with the world's drawing code.
 */
#include "graphics/camera_rigs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/hardware_output.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/overlay2d.h"
#include "graphics/placement.h"
#include "graphics/scene_grid.h"
#include "graphics/scene_calls.h"
#include "graphics/terrain_draw.h"
#include "graphics/terrain_query.h"
#include "graphics/view3d.h"
#include "graphics/viewport.h"
#include "graphics/world_scene.h"
#include "platform/fixed_math.h"
#include "platform/flight_input.h"

// Static storage starts zeroed, so a slot has no view at first and the setters refuse it until one
// is bound.
CameraSlot gCameraSlots[kCameraSlots];
uint32_t gCameraFrameCounter = 0;
SceneCalls gSceneCalls;

namespace {

// The callback is optional; without it the chase camera starts from the model's plain heading.
int32_t ChaseHeadingByte(const Model* model) {
  return gSceneCalls.chaseHeadingByte != nullptr ? gSceneCalls.chaseHeadingByte(model) : 0;
}

// A missing model or one without an orientation counts as unturned, so callers need no check of
// their own.
Angles3 ModelAngles(const Model* model) {
  if (model == nullptr || model->orientation == nullptr) return Angles3{0, 0, 0};
  return model->orientation->angles;
}

// Adds in unsigned arithmetic, because world coordinates may wrap and signed overflow is undefined
// in C++.
Vector3 Add(const Vector3& a, const Vector3& b) {
  return {int32_t(uint32_t(a.x) + uint32_t(b.x)), int32_t(uint32_t(a.y) + uint32_t(b.y)),
          int32_t(uint32_t(a.z) + uint32_t(b.z))};
}

// Wraps like Add, so the difference between two points on either side of the 32-bit edge is still
// the short way between them.
Vector3 Sub(const Vector3& a, const Vector3& b) {
  return {int32_t(uint32_t(a.x) - uint32_t(b.x)), int32_t(uint32_t(a.y) - uint32_t(b.y)),
          int32_t(uint32_t(a.z) - uint32_t(b.z))};
}

// Halves the vector's components together until each fits 16 bits.
Vector3 HalveToFit16(Vector3 v) {
  // All three components shift together, which keeps the direction and gives up the length:
  // (100000, 40, 0) becomes (50000, 20, 0), then (25000, 10, 0).
  while (v.x < INT16_MIN || v.x > INT16_MAX || v.y < INT16_MIN || v.y > INT16_MAX ||
         v.z < INT16_MIN || v.z > INT16_MAX) {
    v.x >>= 1;
    v.y >>= 1;
    v.z >>= 1;
  }
  return v;
}

// Length of (a, b), within the i32 range.
int32_t HorizontalLength(int32_t a, int32_t b) {
  // Works in doubles because the squares overflow 32 bits, and two large components can give a
  // length beyond INT32_MAX, hence the clamp.
  const double l = std::sqrt(double(a) * a + double(b) * b);
  return l >= 2147483647.0 ? INT32_MAX : int32_t(l);
}

// Heading and pitch of a world vector (heading 0 along +z).
void AimAngles(const Vector3& d, int16_t* heading, int16_t* pitch) {
  *heading = FixedAtan2(d.x, d.z);
  *pitch = FixedAtan2(d.y, HorizontalLength(d.x, d.z));
}

// Gives null for an index out of range and for a slot without a view, which the callers below turn
// into a 0 result or no action.
CameraSlot* Slot(int32_t slot) { return IsCameraSlotValid(slot) ? &gCameraSlots[slot] : nullptr; }

// Running the controller here puts the view in place before the next frame. The scene camera then
// follows slot 0, whichever slot was changed. The slot's fields must be complete before this call.
int32_t Install(CameraSlot* s, CameraController controller) {
  s->controller = controller;
  controller(s);
  if (gCameraSlots[0].view != nullptr) SyncSceneCamera(gCameraSlots[0].view);
  return 1;
}

}  // namespace

int32_t IsCameraSlotValid(int32_t slot) {
  return slot >= 0 && slot < kCameraSlots && gCameraSlots[slot].view != nullptr ? 1 : 0;
}

int32_t AttachViewportToCamera(int32_t slot, Viewport* viewport) {
  if (slot < 0 || slot >= kCameraSlots) return 0;
  // Needs a valid index but no view, so the viewport may be attached before the slot has one; null
  // detaches it.
  gCameraSlots[slot].viewport = viewport;
  if (viewport != nullptr) {
    SetViewportBackground(viewport, gRenderMode == 0 ? GetSkyColourIndex() : kTransparentSlot);
    // The screen does not hold the new clear colour yet, and the sky is drawn partly in it:
    // the next flush writes every line.
    const int32_t lines = viewport->clearLines;
    SetViewportClearLines(viewport, 0);
    SetViewportClearLines(viewport, lines);
  }
  return 1;
}

void SetCameraFov(int32_t slot, int32_t angle) {
  CameraSlot* s = Slot(slot);
  if (s == nullptr) return;
  SetViewFieldOfView(s->view, angle);
  // The projection scale is read after the view has taken the new angle. Slot 0 alone passes its
  // scale on to the 3D device.
  if (slot == 0 && gRenderMode != 0) SetProjection3D(s->view->projectionScale);
}

int32_t SetCameraLookAt(int32_t slot, Model* target, Model* carrier, const Vector3& offset) {
  CameraSlot* s = Slot(slot);
  if (s == nullptr || carrier == nullptr) return 0;
  // The lagged angles start at the carrier's own, or the view would swing in from whatever another
  // controller left in them. A slot already in look-at keeps its lag, so changing the target
  // causes no jerk.
  if (s->controller != LookAtController) {
    const Angles3 a = ModelAngles(carrier);
    s->smoothed[0] = int16_t(a.roll);
    s->smoothed[1] = int16_t(a.pitch);
    s->smoothed[2] = int16_t(a.heading);
  }
  s->firstModel = target;
  s->secondModel = carrier;
  s->offset = offset;
  s->pitch = s->heading = 0;
  s->pitchStep = s->headingStep = 0;
  // LookAtController may test the line of sight before it moves the view. From the old position
  // that test could drop the new target at once.
  SetViewPosition(s->view, carrier->position);
  return Install(s, LookAtController);
}

int32_t SetCameraChase(int32_t slot, int32_t lagged, Model* followed, const Vector3& offset,
                       const Angles3& angles) {
  CameraSlot* s = Slot(slot);
  if (s == nullptr || followed == nullptr) return 0;
  // Must be worked out before firstModel is overwritten. Setting the chase again on the same model
  // keeps the camera where it is and lets the lagged follow run on.
  const bool fresh = s->controller != ChaseController || s->firstModel != followed;
  s->firstModel = followed;
  s->secondModel = lagged != 0 ? followed : nullptr;
  s->offset = offset;
  s->pitch = int16_t(angles.pitch);
  // Half a turn less the given heading, wrapped to 16 bits: 0 gives -32768, and 16384 gives
  // -49152, which wraps to 16384.
  s->heading = int16_t(-32768 - int32_t(angles.heading));
  s->rollStep = s->pitchStep = s->headingStep = 0;
  s->smoothed[0] = s->smoothed[1] = s->smoothed[2] = 0;
  if (fresh) {
    const Angles3 start{
        0, 0, uint16_t(64 * ChaseHeadingByte(followed) + ModelAngles(followed).heading)};
    Vector3 turned;
    InverseRotateVectorScaled(&turned, offset, start);
    // A fresh lagged chase starts four times as far out horizontally and closes in over the next
    // frames. Without lag, the controller run in Install replaces this position straight away.
    turned.x *= 4;
    turned.z *= 4;
    SetViewPosition(s->view, Add(followed->position, turned));
    // The lagged follow adds the subject's movement since the last frame: none yet.
    s->turnedOffset = followed->position;
  }
  return Install(s, ChaseController);
}

int32_t SetCameraOrbit(int32_t slot, Model* base, Model* target, const Vector3& offset) {
  CameraSlot* s = Slot(slot);
  if (s == nullptr || base == nullptr || target == nullptr) return 0;
  s->firstModel = target;
  s->secondModel = base;
  // z is stored negated. SetCameraOffset makes no such flip, so an offset given to an orbiting
  // slot through it must have z negated already.
  s->offset = {offset.x, offset.y, -offset.z};
  s->pitch = s->heading = 0;
  s->pitchStep = s->headingStep = 0;
  return Install(s, OrbitController);
}

// The carrier is required; a null offset or null angles stand for zero.
int32_t SetCameraFixed(int32_t slot, Model* carrier, const Vector3* offset, const Angles3* angles) {
  CameraSlot* s = Slot(slot);
  if (s == nullptr || carrier == nullptr) return 0;
  s->firstModel = carrier;
  s->secondModel = nullptr;
  s->offset = offset != nullptr ? *offset : Vector3{0, 0, 0};
  s->roll = angles != nullptr ? int16_t(angles->roll) : 0;
  s->pitch = angles != nullptr ? int16_t(angles->pitch) : 0;
  s->heading = angles != nullptr ? int16_t(angles->heading) : 0;
  s->rollStep = s->pitchStep = s->headingStep = 0;
  return Install(s, FixedController);
}

// Takes effect at the controller's next run. In look-at, a target still being tracked overwrites
// both angles.
void SetCameraAngles(int32_t slot, int16_t heading, int16_t pitch) {
  CameraSlot* s = Slot(slot);
  if (s == nullptr) return;
  s->heading = heading;
  s->pitch = pitch;
}

// The steps stay set, and chase and orbit add them at each run until they are cleared. In look-at,
// a pitch or heading step also ends the tracking.
void SetCameraExtraAngles(int32_t slot, int16_t rollStep, int16_t pitchStep, int16_t headingStep) {
  CameraSlot* s = Slot(slot);
  if (s == nullptr) return;
  s->rollStep = rollStep;
  s->pitchStep = pitchStep;
  s->headingStep = headingStep;
}

void SetCameraOffset(int32_t slot, const Vector3& offset) {
  CameraSlot* s = Slot(slot);
  if (s != nullptr) s->offset = offset;
}

// Null is allowed: look-at then holds its last heading and pitch, while the other controllers
// return early and leave the view still.
void SetCameraSubject(int32_t slot, Model* model) {
  CameraSlot* s = Slot(slot);
  if (s != nullptr) s->firstModel = model;
}

void SyncSceneCamera(View3D* view) {
  if (view == nullptr) return;
  // The old position has to be read before SetSceneCamera replaces it.
  const Vector3 last = GetSceneCameraPosition();
  SetSceneCamera(view->position);
  // Sums the x and z distances in 64 bits, since two 32-bit positions can lie further apart than
  // 32 bits hold. Height does not count as a jump.
  const int64_t moved = std::llabs(int64_t(view->position.x) - last.x) +
                        std::llabs(int64_t(view->position.z) - last.z);
  if (moved > kSceneJumpDistance) RebuildSceneGrid();
}

bool ProjectToCamera(int32_t slot, Vector3* screen, const Vector3& world) {
  CameraSlot* s = Slot(slot);
  if (s == nullptr || screen == nullptr) return false;
  return ProjectPoint(screen, Sub(world, s->view->position), *s->view);
}

bool ProjectToCameraRaw(int32_t slot, Vector3* screen, const Vector3& cameraRelative) {
  CameraSlot* s = Slot(slot);
  if (s == nullptr || screen == nullptr) return false;
  return ProjectPoint(screen, cameraRelative, *s->view);
}

// Leaves the view exactly as it was last set.
void NullCameraController(CameraSlot*) {}

void LookAtController(CameraSlot* s) {
  View3D* view = s->view;
  Model* carrier = s->secondModel;
  if (view == nullptr || carrier == nullptr) return;
  // The target is tested on one frame in eight, which spares the terrain check on the others. Once
  // inactive or hidden by terrain it is forgotten, and does not come back into track by itself.
  if ((gCameraFrameCounter & 7) == 0 && s->firstModel != nullptr) {
    if ((s->firstModel->flags & kModelInactive) ||
        IsSegmentBlockedByTerrain(view->position, s->firstModel->position)) {
      s->firstModel = nullptr;
    }
  }
  const Angles3 a = ModelAngles(carrier);
  InverseRotateVectorScaled(&s->turnedOffset, s->offset, a);
  SetViewPosition(view, Add(carrier->position, s->turnedOffset));
  const uint16_t carrierAngles[3] = {a.roll, a.pitch, a.heading};
  for (int32_t i = 0; i < 3; ++i) {
    // The 16-bit difference takes the short way round, and half of it is applied per run. From 500
    // towards 65000 the difference is -1036, so the angle goes to -18 instead of climbing through
    // the whole circle.
    const int16_t difference = int16_t(carrierAngles[i] - uint16_t(s->smoothed[i]));
    s->smoothed[i] = int16_t(s->smoothed[i] + (difference >> 1));
  }
  const Angles3 smoothed{uint16_t(s->smoothed[0]), uint16_t(s->smoothed[1]),
                         uint16_t(s->smoothed[2])};
  SetViewAngles(view, smoothed);
  if (s->firstModel != nullptr) {
    // The direction is turned into the smoothed carrier frame because TurnView applies heading and
    // pitch on top of those same angles. Halving does no harm, as the length is not used.
    const Vector3 d = HalveToFit16(Sub(s->firstModel->position, view->position));
    Vector3 r;
    RotateVectorScaled(&r, d, smoothed);
    s->heading = FixedAtan2(r.x, r.z);
    int64_t sum = int64_t(r.x) * r.x + int64_t(r.z) * r.z;
    int32_t y = r.y;
    while (sum > INT32_MAX) {  // keep the square root's argument within 32 bits
      // A quarter of the sum has half the root, so halving y keeps the pitch. With r.x and r.z at
      // 40000 the sum 3200000000 becomes 800000000, whose root is 28284 instead of 56568.
      sum >>= 2;
      y >>= 1;
    }
    s->pitch = FixedAtan2(y, IntegerSqrt(int32_t(sum)));
  }
  if (s->headingStep != 0) {
    s->heading = int16_t(s->heading - s->headingStep);
    // Turning the view by hand takes over from tracking; otherwise the next run would pull the
    // view back to the target.
    s->firstModel = nullptr;
  }
  if (s->pitchStep != 0) {
    s->pitch = int16_t(s->pitch + s->pitchStep);
    s->firstModel = nullptr;
  }
  // Applies to tracked and hand-turned pitch alike. With 65536 to a turn the limits are about -20
  // and 80 degrees.
  s->pitch = int16_t(std::clamp<int32_t>(s->pitch, kLookPitchMin, kLookPitchMax));
  TurnView(view, s->heading, s->pitch);
}

void ChaseController(CameraSlot* s) {
  View3D* view = s->view;
  Model* followed = s->firstModel;
  if (view == nullptr || followed == nullptr) return;
  // With Alt held the steps turn the line of sight and leave the camera's place around the subject
  // alone. The division drops steps smaller than 8.
  if (IsAltHeld()) {
    s->smoothed[1] = int16_t(s->smoothed[1] + s->pitchStep / 8);
    s->smoothed[2] = int16_t(s->smoothed[2] + s->headingStep / 8);
  } else {
    s->pitch = int16_t(s->pitch + s->pitchStep);
    s->heading = int16_t(s->heading + s->headingStep);
  }
  // Takes the subject's heading but not its pitch or roll, so the camera stays level while the
  // subject banks.
  const Angles3 angles{0, uint16_t(s->pitch), uint16_t(ModelAngles(followed).heading + s->heading)};
  Vector3 turned;
  InverseRotateVectorScaled(&turned, s->offset, angles);
  // Read before turnedOffset is overwritten: it still holds the subject's position at the last
  // run.
  const Vector3 moved = Sub(followed->position, s->turnedOffset);
  s->turnedOffset = followed->position;
  Vector3 p = view->position;
  if (s->secondModel != nullptr) {
    const Vector3 goal = Add(followed->position, turned);
    // Moves along with the subject and closes 1/32 of the remaining gap: with the goal 3200 away
    // and the subject moved by 500, the camera moves 100 + 500. Vertically it takes half the
    // subject's movement, which softens climbs and dives.
    p.x = int32_t(uint32_t(p.x) + uint32_t(Sub(goal, p).x >> 5) + uint32_t(moved.x));
    p.z = int32_t(uint32_t(p.z) + uint32_t(Sub(goal, p).z >> 5) + uint32_t(moved.z));
    p.y = int32_t(uint32_t(p.y) + uint32_t(Sub(goal, p).y >> 5) + uint32_t(moved.y / 2));
  } else {
    p = Add(followed->position, turned);
  }
  // The height is settled before aiming, because the angles below are measured from the final
  // position.
  p.y = std::max(SceneHeightClearOfModels(p), kChaseMinHeight);
  SetViewPosition(view, p);
  Vector3 aim = followed->position;
  aim.y = int32_t(uint32_t(aim.y) + uint32_t(followed->radius / 8));
  int16_t heading, pitch;
  AimAngles(Sub(aim, p), &heading, &pitch);
  SetViewAngles(view, Angles3{uint16_t(s->smoothed[0]), uint16_t(pitch + kChaseLookUp + s->smoothed[1]),
                              uint16_t(heading - s->smoothed[2])});
}

void OrbitController(CameraSlot* s) {
  View3D* view = s->view;
  Model* target = s->firstModel;
  Model* base = s->secondModel;
  if (view == nullptr || target == nullptr || base == nullptr) return;
  s->pitch = int16_t(s->pitch + s->pitchStep);
  s->heading = int16_t(s->heading + s->headingStep);
  int16_t h, p;
  // This line from base to target is the frame in which the offset and the user's angles are
  // turned.
  AimAngles(Sub(target->position, base->position), &h, &p);
  Vector3 turned;
  InverseRotateVectorScaled(&turned, s->offset,
                            Angles3{0, uint16_t(p - s->pitch), uint16_t(h + s->heading)});
  // Keeps the camera at least offset.y above the base, however far the pitch would swing it down.
  turned.y = std::max(turned.y, s->offset.y);
  Vector3 position = Add(base->position, turned);
  position.y = SceneHeightClearOfModels(position);
  SetViewPosition(view, position);
  int16_t vh, vp;
  // Aims again from the final position, as the height limits may have moved the camera off the
  // original line.
  AimAngles(Sub(target->position, position), &vh, &vp);
  SetViewAngles(view, Angles3{0, uint16_t(vp - s->pitch), uint16_t(vh + s->heading)});
}

void FixedController(CameraSlot* s) {
  View3D* view = s->view;
  Model* carrier = s->firstModel;
  if (view == nullptr || carrier == nullptr) return;
  Vector3 offset = s->offset;
  // Without an orientation the offset is used unturned and just the slot's own roll is applied.
  if (carrier->orientation != nullptr) {
    Angles3 a = carrier->orientation->angles;
    InverseRotateVectorScaled(&offset, s->offset, a);
    a.roll = uint16_t(a.roll + s->roll);
    SetViewAngles(view, a);
  } else {
    SetViewAngles(view, Angles3{uint16_t(s->roll), 0, 0});
  }
  // Comes after SetViewAngles, so that the slot's heading and pitch are added to the carrier's
  // attitude and not overwritten by it.
  if (s->heading != 0 || s->pitch != 0) TurnView(view, s->heading, s->pitch);
  SetViewPosition(view, Add(carrier->position, offset));
}

// ---- Scene settings -------------------------------------------------------------------------

void SetVisibility(int32_t weatherFlags, int32_t visibility) {
  WorldSceneState& w = gWorldScene;
  w.cloudTop = 0;
  w.cloudBase = 0;
  w.baseFade = 0;
  if (weatherFlags & 1) w.cloudBase = INT32_MAX;
  w.cloudPuffsOn = (weatherFlags & 16) ? 1 : 0;
  const bool fog = (weatherFlags & 32) != 0;
  const bool haze = (weatherFlags & 64) != 0;
  if (fog) w.baseFade = 160;
  if (gRenderMode == 0) {
    // The software mode has two fixed ranges; it ignores the visibility argument and leaves the
    // device's fog alone.
    w.visibilityRange = fog || haze ? 20275200 : 38016000;
    return;
  }
  int64_t range;
  if (fog) {
    range = 2534400;
  } else {
    // Visibility 3 gives 3 * 14520 * 120 = 5227200 in clear air and 3801600 in haze. The product
    // is 64-bit because clear air passes INT32_MAX from visibility 1233. Fog wins over haze and
    // has one range whatever the visibility.
    range = int64_t(visibility) * (haze ? 10560 : 14520) * 120;
  }
  w.visibilityRange = int32_t(std::clamp<int64_t>(range, 0, INT32_MAX));
  SetFogRange(w.visibilityRange);
}

int32_t GetVisibilityRange() { return gWorldScene.visibilityRange; }

void SetNightLights(int32_t on) {
  gWorldScene.nightLights = on != 0 ? 1 : 0;
  if (on != 0) return;
  // Switching off takes the clutter models out of the scene. A later call with a non-zero value
  // sets the flag but does not put them back.
  for (Model* m : gWorldScene.clutter) {
    if (m == nullptr) continue;
    RemoveModelFromScene(m);
    m->flags |= kModelInactive;
  }
}

void SetSceneDetailMode(int32_t skyBands, int32_t detail) {
  detail = std::clamp(detail, 0, 2);
  gWorldScene.skyBands = skyBands != 0 ? 1 : 0;
  gWorldScene.detailMode = detail;
  if (gCameraSlots[0].view != nullptr) SetViewDetail(gCameraSlots[0].view, 6 - detail);
  Model* earth = gWorldScene.earth;
  Model* sky = gWorldScene.sky;
  // The settings are stored above even when the models do not exist; the polygon groups need both.
  if (earth == nullptr || sky == nullptr) return;
  for (int32_t k = 0; k < kEarthParts; ++k) {
    // Detail 2 takes all parts, 1 the even ones and 0 one in four. Parts 4 to 6 stay hidden at any
    // detail, so detail 1 begins with 0, 2, 8, 10.
    bool shown = detail == 2 || (detail == 1 ? (k % 2) == 0 : (k & 3) == 0);
    if (k >= 4 && k <= 6) shown = false;
    shown ? ShowPolygonGroup(earth, 4 + k) : HidePolygonGroup(earth, 4 + k);
  }
  // Hiding the three groups first clears what an earlier, richer setting had shown.
  for (int32_t g = 1; g <= 3; ++g) HidePolygonGroup(sky, g);
  if (skyBands != 0) {
    ShowPolygonGroup(sky, 1);
    ShowPolygonGroup(sky, 2);
    if (detail >= 1) ShowPolygonGroup(sky, 3);
  }
}

// ---- Sun glare ------------------------------------------------------------------------------

void UpdateSunGlare() {
  WorldSceneState& w = gWorldScene;
  CameraSlot* s = Slot(0);
  if (s == nullptr) return;
  // The direction is projected like a camera-relative point, so the camera's position has no
  // influence on where the sun appears.
  const ShortVector3 sun{w.sunDirection[0], w.sunDirection[1], w.sunDirection[2]};
  ShortVector3 p;
  const bool inFront = ProjectShortPoint(&p, sun, *s->view);
  const int32_t halfWidth = s->view->width / 2;
  const int32_t halfHeight = s->viewport != nullptr ? s->viewport->height / 2 : halfWidth;
  int32_t count = 0;
  const bool onScreen =
      inFront && p.x > -halfWidth && p.x < halfWidth && p.y > -halfHeight && p.y < halfHeight;
  if (!onScreen) {
    // Off the screen the visibility drops to 0 at once instead of fading through the average
    // below.
    w.sunVisibility = 0;
    return;
  }
  // Counts sun-coloured pixels in the 3 by 3 block around the sun, so the scene has to be drawn
  // before this runs. Anything drawn over the sun lowers the count.
  if (w.sunDirection[1] >= 0 && w.skyBands != 0 && s->viewport != nullptr) {
    if (gRenderMode == 0) {
      for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
          if (ReadViewportPixel(s->viewport, p.x + dx, p.y + dy) >= kSunSlot) ++count;
        }
      }
    } else {
      uint32_t rgba[9] = {};
      const int32_t rect[4] = {p.x - 1, p.y + 1, p.x + 1, p.y - 1};
      if (ReadViewportRect(s->viewport, rgba, rect) == 1) {
        for (uint32_t c : rgba) {
          const uint32_t r = c & 255, g = (c >> 8) & 255, b = (c >> 16) & 255;
          // Accepts near-white with slightly less blue; pure white, with blue at 255, does not
          // count.
          if (r >= 221 && g >= 221 && b >= 201 && b <= 254) ++count;
        }
      }
    }
  }
  // Averaging stops the glare from flickering. A full count of 9 gives 4, 6, 7, 8 and stays at 8;
  // once the sun is covered it falls to 4, 2, 1, 0. The threshold of 4 thus lets the glare last
  // one frame longer.
  w.sunVisibility = (count + w.sunVisibility) / 2;
  if (gRenderMode == 0 || w.skyBands == 0 || w.sunVisibility < 4) return;
  const int32_t g = w.glareHalfSize;
  const int32_t quad[4] = {p.x - g, p.y + g, p.x + g, p.y - g};
  DrawScreenQuad(s->viewport, quad, w.discColour, 20);
  for (const LensFlareRing& f : w.flares) {
    // Rings lie on the line from the view's centre through the sun, in 256ths of the way: with p.x
    // at 200, position 128 gives 100 and 256 falls on the sun itself.
    const int32_t cx = p.x * f.position / 256, cy = p.y * f.position / 256;
    const int32_t ring[4] = {cx + f.left, cy + f.top, cx + f.right, cy + f.bottom};
    const uint32_t colour =
        uint32_t(f.red) | uint32_t(f.green) << 8 | uint32_t(f.blue) << 16 | uint32_t(f.alpha) << 24;
    DrawScreenQuad(s->viewport, ring, BlendColours(colour, w.discColour, 128), 130);
  }
}

// ---- World-scene values ----------------------------------------------------------------------

int32_t GetSkyColourIndex() { return gWorldScene.skySlots[2]; }

// Falls back to a constant sea colour while there is no water tile or the tile has no root.
uint32_t GetWaterColour() {
  const Model* water = GetWaterTile();
  if (water != nullptr && water->root != nullptr) return water->root->colour2;
  return kSeaColour;
}

uint32_t GetCloudColour() {
  const int32_t slot = gWorldScene.cloudSlot;
  // White stands in until the palette exists and the cloud slot is between 1 and 255.
  if (gColourSlots == nullptr || slot <= 0 || slot > 255) return kWhite;
  return gColourSlots[slot].colour;
}
