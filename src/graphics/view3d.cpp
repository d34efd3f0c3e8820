/*
 * Keeps a camera's rotation matrix, projection scale and detail factor in step with the angles,
 * field of view and detail level set on it. Creation stores width and detail level first, because
 * the field of view setter derives its results from both. The setters ignore a null view. Turning
 * updates the matrix directly, so setting angles afterwards replaces the accumulated rotation.
 */
#include "graphics/view3d.h"

#include <algorithm>

#include "platform/fixed_math.h"

namespace {

int16_t ClampToInt16(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// Entries are 2.14, so 16384 is 1; an angle of 0 gives the identity.
Matrix3 HeadingForm(int32_t angle) {
  const int16_t c = int16_t(FixedCos(angle)), s = int16_t(FixedSin(angle));
  return Matrix3{{{c, 0, int16_t(-s)}, {0, 16384, 0}, {s, 0, c}}};
}

Matrix3 PitchForm(int32_t angle) {
  const int16_t c = int16_t(FixedCos(angle)), s = int16_t(FixedSin(angle));
  return Matrix3{{{16384, 0, 0}, {0, c, int16_t(-s)}, {0, s, c}}};
}

Matrix3 RollForm(int32_t angle) {
  const int16_t c = int16_t(FixedCos(angle)), s = int16_t(FixedSin(angle));
  return Matrix3{{{c, int16_t(-s), 0}, {s, c, 0}, {0, 0, 16384}}};
}

}  // namespace

View3D* CreateView3D(int32_t width, int32_t detailLevel) {
  auto* view = static_cast<View3D*>(AllocZeroed(int32_t(sizeof(View3D))));
  if (view == nullptr) return nullptr;
  view->width = ClampToInt16(width);
  view->detailLevel = ClampToInt16(detailLevel);
  SetViewFieldOfView(view, kDefaultFieldOfView);
  SetViewAngles(view, Angles3{0, 0, 0});
  SetViewPosition(view, Vector3{0, 0, 0});
  return view;
}

void SetViewDetail(View3D* view, int32_t level) {
  if (view == nullptr) return;
  view->detailLevel = ClampToInt16(level);
  const int64_t divisor = level < 4 ? 600 : 1200;
  view->detailFactor = ClampToInt16(int64_t(level) * 65536 / divisor);
}

void SetViewFieldOfView(View3D* view, int32_t angle) {
  if (view == nullptr) return;
  angle = std::clamp(angle, kMinFieldOfView, kMaxFieldOfView);
  // Half the width over the tangent of half the angle gives the focal length: width 640 at 90
  // degrees (16384) gives 320. The floor of 16 keeps narrow views from a zero scale.
  const int64_t half = std::max<int32_t>(view->width / 2, 16);
  const int64_t tangent = FixedTan(angle / 2);
  int64_t scale = kMaxProjectionScale;
  if (tangent > 0) scale = std::min<int64_t>(half * 65536 / tangent, kMaxProjectionScale);
  view->projectionScale = int32_t(scale);
  view->detailFactor =
      view->detailLevel == 4 ? 218 : ClampToInt16(int64_t(view->detailLevel) * 65536 / 600);
}

void SetViewPosition(View3D* view, const Vector3& position) {
  if (view != nullptr) view->position = position;
}

void SetViewAngles(View3D* view, const Angles3& angles) {
  if (view == nullptr) return;
  view->roll = int16_t(angles.roll);
  view->pitch = int16_t(angles.pitch);
  view->heading = int16_t(angles.heading);
  Matrix3 pitchHeading;
  MultiplyMatrix3(PitchForm(angles.pitch), HeadingForm(angles.heading), &pitchHeading);
  MultiplyMatrix3(RollForm(angles.roll), pitchHeading, &view->matrix);
}

void TurnView(View3D* view, int32_t yawStep, int32_t pitchStep) {
  if (view == nullptr) return;
  if (yawStep != 0) {
    // Multiplying on the left turns about the camera's current axes; the output is also an input
    // here.
    MultiplyMatrix3(HeadingForm(yawStep), view->matrix, &view->matrix);
    // Upside down, a yaw step moves the heading the other way.
    const int32_t step = FixedCos(view->roll) < 0 ? -yawStep : yawStep;
    view->heading = int16_t(uint16_t(uint32_t(uint16_t(view->heading)) + uint32_t(step)));
  }
  if (pitchStep != 0) {
    MultiplyMatrix3(PitchForm(pitchStep), view->matrix, &view->matrix);
    // Rolled 90 degrees, the sine is 16384 and the whole pitch step goes into the heading; level,
    // none does.
    const int32_t add = int32_t((int64_t(FixedSin(view->roll)) * pitchStep) >> 14);
    view->heading = int16_t(uint16_t(uint32_t(uint16_t(view->heading)) + uint32_t(add)));
  }
}
