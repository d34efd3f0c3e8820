// Vectors, angles and rotation matrices in fixed point: 32-bit world vectors, 16-bit binary
// angles (65536 to a turn), 2.14 matrices (16384 = 1.0). Rotations work on 16-bit operands so
// every product fits 32 bits; the *Scaled forms pick the shift that makes a vector fit.
#pragma once

#include <cstdint>

struct Vector3 {
  int32_t x, y, z;
};
struct ShortVector3 {
  int16_t x, y, z;
};
// Orientation: roll (about z), pitch (about x), heading (about the vertical y axis).
struct Angles3 {
  uint16_t roll, pitch, heading;
};
// Row-major 2.14 rotation matrix.
struct Matrix3 {
  int16_t m[3][3];
};

void MultiplyMatrix3(const Matrix3& a, const Matrix3& b, Matrix3* out);
// out = Ry(heading) x (Rx(pitch) x Rz(roll)). Not re-entrant (shared scratch matrices).
void BuildRotationMatrix(Matrix3* out, const Angles3& angles);

// World to body, in place, with an explicit shift.
void RotateVectorByAngles(Vector3* v, const Angles3& angles, int shift);
// Body to world, in place, with an explicit shift.
void InverseRotateVectorByAngles(Vector3* v, const Angles3& angles, int shift);
// The cosines and sines of a set of angles, looked up once to turn many vectors alike.
struct AnglesTrig {
  int32_t ch, sh, cp, sp, cr, sr;
};
AnglesTrig TrigOfAngles(const Angles3& angles);
// InverseRotateVectorByAngles with the angles' cosines and sines.
void InverseRotateVectorByTrig(Vector3* v, const AnglesTrig& trig, int shift);
void RotateShortVectorByAngles(ShortVector3* v, const Angles3& angles);
void InverseRotateShortVector(ShortVector3* v, const Angles3& angles);
// Copy in to out, choose the shift (at least 1), rotate out in place.
void RotateVectorScaled(Vector3* out, const Vector3& in, const Angles3& angles);
void InverseRotateVectorScaled(Vector3* out, const Vector3& in, const Angles3& angles);
void RotateAndDivideByDepth(Vector3* out, const Vector3& in, const Angles3& angles);

// Projects a camera-relative point through a camera's world-to-camera rotation (2.14) and focal
// length in pixels; true when it lies in front of the near limit. The renderer's views call these
// through their own record (graphics/view3d.h).
bool ProjectThroughMatrix(Vector3* p, const Matrix3& matrix, int32_t projectionScale, int shift);
bool ProjectShortThroughMatrix(ShortVector3* p, const Matrix3& matrix, int32_t projectionScale);
// With the fewest halvings that fit the point's x and z in 16 bits.
bool ProjectPointThroughMatrix(Vector3* out, const Vector3& in, const Matrix3& matrix,
                               int32_t projectionScale);

// An (x, y) pair of 16-bit values rotated in its plane.
void Rotate2D(int16_t out[2], const int16_t in[2], uint16_t angle);
void RotateAboutVertical(Vector3* out, const Vector3& in, uint16_t angle);
void RotateAboutVerticalInverse(Vector3* out, const Vector3& in, uint16_t angle);

int32_t ChebyshevDistance(const Vector3& a, const Vector3& b);
int32_t MaxAbsComponent(const Vector3& v);
