// The camera record the renderer draws through.
#pragma once

#include <cstdint>

#include "platform/vector_math.h"

struct View3D {
  uint16_t flags;            // display style: 4 monochrome weapon video, 2 monochrome green
  int16_t detailLevel;       // 0 and up; sets the detail factor
  int32_t projectionScale;   // focal length in pixels (screen x = scale * x / depth), <= 32767
  int16_t detailFactor;      // times the draw distance: the smallest polygon size drawn
  int16_t width;             // picture width in pixels
  Vector3 position;          // world units
  int16_t roll;              // binary angles
  int16_t pitch;
  int16_t heading;
  Matrix3 matrix;            // world-to-camera rotation, 2.14

  // The renderer's scratch while it draws one model.
  const Matrix3* matrixInUse;  // the view matrix, or the view matrix times the model's turn
  int32_t drawDistance;
  int32_t shift;               // keeps camera-relative model coordinates within 16 bits
  int32_t sizeThreshold;
  Vector3 modelOffset;         // model position minus camera position
  void* polygonListPosition;
  const void* vertexBase;
  void* commandListPosition;
};

// Projects a camera-relative point through the view; true when it lies in front of the near limit.
inline bool ProjectThroughView(Vector3* p, const View3D& view, int shift) {
  return ProjectThroughMatrix(p, view.matrix, view.projectionScale, shift);
}
inline bool ProjectShortThroughView(ShortVector3* p, const View3D& view) {
  return ProjectShortThroughMatrix(p, view.matrix, view.projectionScale);
}
inline bool ProjectPoint(Vector3* out, const Vector3& in, const View3D& view) {
  return ProjectPointThroughMatrix(out, in, view.matrix, view.projectionScale);
}
inline bool ProjectShortPoint(ShortVector3* out, const ShortVector3& in, const View3D& view) {
  *out = in;
  return ProjectShortThroughView(out, view);
}

// A view is plain data, created zeroed and freed by its owner with FreeBlock.
constexpr int32_t kDefaultFieldOfView = 12376;  // about 68 degrees
constexpr int32_t kMinFieldOfView = 364;        // about 2 degrees
constexpr int32_t kMaxFieldOfView = 23660;      // about 130 degrees
constexpr int32_t kMaxProjectionScale = 32767;

// A zeroed view with the width and detail level, the default field of view, angles and position 0.
// Null when memory is short. Needs the trigonometric tables.
View3D* CreateView3D(int32_t width, int32_t detailLevel);
// Stores the level; detail factor level x 65,536 / 600 below 4, level x 65,536 / 1,200 from 4.
void SetViewDetail(View3D* view, int32_t level);
// Clamps the angle to 364 .. 23,660 and sets the projection scale from the width, then the detail
// factor (218 for level 4, else level x 65,536 / 600).
void SetViewFieldOfView(View3D* view, int32_t angle);
void SetViewPosition(View3D* view, const Vector3& position);
// Stores the angles and rebuilds the matrix R x (P x H).
void SetViewAngles(View3D* view, const Angles3& angles);
// Turns the view about its own axes without rebuilding it from the angles.
void TurnView(View3D* view, int32_t yawStep, int32_t pitchStep);
