/*
 * Rotates, projects and measures vectors in integer fixed point: products with 2.14 factors are
 * summed in 32 bits and shifted back to the input's scale. The vector rotations work straight from
 * sines and cosines, and the Scaled forms first find a shift that brings large components into 16
 * bits. The projection routines take a ready matrix instead and report whether the point is far
 * enough in front to be divided by its depth. BuildRotationMatrix writes to static scratch
 * matrices, so two calls must not overlap. The distance helpers work in 64 bits and saturate.
 */
#include "platform/vector_math.h"

#include <cstdint>

#include "platform/fixed_math.h"

namespace {

// 32-bit fixed-point arithmetic with the wrap of the machine words it was designed on: operands
// within 16 bits never wrap, and larger ones wrap instead of being undefined.
inline int32_t Mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
inline int32_t Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t Sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
// a*b + c*d and a*b - c*d, shifted right by 14.
inline int32_t Sum2(int32_t a, int32_t b, int32_t c, int32_t d) { return Add(Mul(a, b), Mul(c, d)) >> 14; }
inline int32_t Diff2(int32_t a, int32_t b, int32_t c, int32_t d) { return Sub(Mul(a, b), Mul(c, d)) >> 14; }
// Signed division that wraps for INT32_MIN / -1 instead of trapping.
inline int32_t Div(int32_t a, int32_t b) { return b == -1 ? int32_t(0u - uint32_t(a)) : a / b; }

inline bool Fits16(int32_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

// Halvings after which all the given components fit in an i16.
inline int HalvingsToFit16(int32_t a, int32_t b, int32_t c = 0) {
  // The components are halved together, so the vector keeps its direction: 100000 goes to 50000
  // and then 25000, which gives 2. An i32 fits after at most 16 halvings, so the loop ends.
  int k = 0;
  while (!Fits16(a) || !Fits16(b) || !Fits16(c)) {
    a >>= 1;
    b >>= 1;
    c >>= 1;
    ++k;
  }
  return k;
}

// Row r of a matrix times (x, y, z), shifted right by 14.
inline int32_t RowDot(const Matrix3& m, int r, int32_t x, int32_t y, int32_t z) {
  return Add(Add(Mul(m.m[r][0], x), Mul(m.m[r][1], y)), Mul(m.m[r][2], z)) >> 14;
}

// Scratch of BuildRotationMatrix: only the angle-dependent entries are ever written.
Matrix3 sRotationX = {{{16384, 0, 0}, {0, 16384, 0}, {0, 0, 16384}}};
Matrix3 sRotationY = {{{16384, 0, 0}, {0, 16384, 0}, {0, 0, 16384}}};
Matrix3 sRotationZ = {{{16384, 0, 0}, {0, 16384, 0}, {0, 0, 16384}}};

}  // namespace

void MultiplyMatrix3(const Matrix3& a, const Matrix3& b, Matrix3* out) {
  Matrix3 result;  // out may be a or b
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const int32_t sum = Add(Add(Mul(a.m[i][0], b.m[0][j]), Mul(a.m[i][1], b.m[1][j])),
                              Mul(a.m[i][2], b.m[2][j]));
      // Multiplying two entries of 1.0 gives 16384 x 16384, which the shift by 14 brings back to
      // 16384.
      result.m[i][j] = int16_t(sum >> 14);
    }
  }
  *out = result;
}

// Multiplied row by row with a vector, as RowDot does, the result turns it by roll, then pitch,
// then heading, like InverseRotateVectorByAngles. The opposite turn, that of RotateVectorByAngles,
// is the transpose.
void BuildRotationMatrix(Matrix3* out, const Angles3& angles) {
  const int16_t cp = int16_t(FixedCos(angles.pitch)), sp = int16_t(FixedSin(angles.pitch));
  const int16_t ch = int16_t(FixedCos(angles.heading)), sh = int16_t(FixedSin(angles.heading));
  const int16_t cr = int16_t(FixedCos(angles.roll)), sr = int16_t(FixedSin(angles.roll));
  sRotationX.m[1][1] = cp;
  sRotationX.m[1][2] = sp;
  sRotationX.m[2][1] = int16_t(-sp);
  sRotationX.m[2][2] = cp;
  sRotationY.m[0][0] = ch;
  sRotationY.m[0][2] = sh;
  sRotationY.m[2][0] = int16_t(-sh);
  sRotationY.m[2][2] = ch;
  sRotationZ.m[0][0] = cr;
  sRotationZ.m[0][1] = sr;
  sRotationZ.m[1][0] = int16_t(-sr);
  sRotationZ.m[1][1] = cr;
  Matrix3 pitchRoll;
  MultiplyMatrix3(sRotationX, sRotationZ, &pitchRoll);
  MultiplyMatrix3(sRotationY, pitchRoll, out);
}

// Turns by heading, then pitch, then roll, each step working on the components the one before
// produced, so the order can't change. After the shift the components must fit in 16 bits or the
// products may wrap. The shifted-out bits are lost: with shift 2 and no rotation, 1003 becomes 250
// and comes back as 1000.
void RotateVectorByAngles(Vector3* v, const Angles3& angles, int shift) {
  const int32_t ch = FixedCos(angles.heading), sh = FixedSin(angles.heading);
  const int32_t cp = FixedCos(angles.pitch), sp = FixedSin(angles.pitch);
  const int32_t cr = FixedCos(angles.roll), sr = FixedSin(angles.roll);
  const int32_t x = v->x >> shift, y = v->y >> shift, z = v->z >> shift;
  const int32_t x1 = Diff2(ch, x, sh, z);
  const int32_t z1 = Sum2(ch, z, sh, x);
  const int32_t y1 = Diff2(cp, y, sp, z1);
  const int32_t z2 = Sum2(sp, y, cp, z1);
  const int32_t x2 = Diff2(cr, x1, sr, y1);
  const int32_t y2 = Sum2(cr, y1, sr, x1);
  v->x = x2 << shift;
  v->y = y2 << shift;
  v->z = z2 << shift;
}

AnglesTrig TrigOfAngles(const Angles3& angles) {
  return AnglesTrig{FixedCos(angles.heading), FixedSin(angles.heading), FixedCos(angles.pitch),
                    FixedSin(angles.pitch),   FixedCos(angles.roll),    FixedSin(angles.roll)};
}

void InverseRotateVectorByAngles(Vector3* v, const Angles3& angles, int shift) {
  InverseRotateVectorByTrig(v, TrigOfAngles(angles), shift);
}

// Undoes RotateVectorByAngles by taking the opposite turns in reverse order: roll, pitch, heading.
// The same limit on the shifted components holds, and rounding means a round trip may not return
// the exact input.
void InverseRotateVectorByTrig(Vector3* v, const AnglesTrig& t, int shift) {
  const int32_t ch = t.ch, sh = t.sh, cp = t.cp, sp = t.sp, cr = t.cr, sr = t.sr;
  const int32_t x = v->x >> shift, y = v->y >> shift, z = v->z >> shift;
  const int32_t x1 = Sum2(cr, x, sr, y);
  const int32_t y1 = Diff2(cr, y, sr, x);
  const int32_t y2 = Sum2(cp, y1, sp, z);
  const int32_t z1 = Diff2(cp, z, sp, y1);
  const int32_t x2 = Sum2(ch, x1, sh, z1);
  const int32_t z2 = Diff2(ch, z1, sh, x1);
  v->x = x2 << shift;
  v->y = y2 << shift;
  v->z = z2 << shift;
}

// The vector's length, not just its components, has to fit in 16 bits: (30000, 0, 30000) turned an
// eighth about the vertical puts about 42426 into one component, which the cast back would wrap.
void RotateShortVectorByAngles(ShortVector3* v, const Angles3& angles) {
  Vector3 w{v->x, v->y, v->z};
  RotateVectorByAngles(&w, angles, 0);
  *v = ShortVector3{int16_t(w.x), int16_t(w.y), int16_t(w.z)};
}

void InverseRotateShortVector(ShortVector3* v, const Angles3& angles) {
  Vector3 w{v->x, v->y, v->z};
  InverseRotateVectorByAngles(&w, angles, 0);
  *v = ShortVector3{int16_t(w.x), int16_t(w.y), int16_t(w.z)};
}

// The scaled rotations always drop at least the lowest bit: the shift starts at 1.
void RotateVectorScaled(Vector3* out, const Vector3& in, const Angles3& angles) {
  *out = in;
  // For (100000, 0, 0) two halvings are needed, so the shift is 3: the rotation works on 12500 and
  // the results are multiples of 8.
  RotateVectorByAngles(out, angles, 1 + HalvingsToFit16(out->x, out->y, out->z));
}

void InverseRotateVectorScaled(Vector3* out, const Vector3& in, const Angles3& angles) {
  *out = in;
  InverseRotateVectorByAngles(out, angles, 1 + HalvingsToFit16(out->x, out->y, out->z));
}

void RotateAndDivideByDepth(Vector3* out, const Vector3& in, const Angles3& angles) {
  RotateVectorScaled(out, in, angles);
  // Dividing by z / 512 gives about 512 x / z: with x = 1000 and z = 5120, d is 10 and x becomes
  // 100. A z of 0 to 511 makes d zero, and x and y then stay undivided. A negative z flips their
  // signs.
  const int32_t d = out->z >> 9;
  if (d != 0) {
    out->x = Div(out->x, d);
    out->y = Div(out->y, d);
  }
}

// On success x and y are in pixels, because the shift cancels out in the division, while z stays
// in shifted units. The limit of 10 is in shifted units too. On failure z already holds the depth
// but x and y are still the input. Across 200 at depth 400 with a scale of 500 gives 250.
bool ProjectThroughMatrix(Vector3* p, const Matrix3& matrix, int32_t projectionScale, int shift) {
  const int32_t x = p->x >> shift, y = p->y >> shift, z = p->z >> shift;
  const int32_t depth = RowDot(matrix, 2, x, y, z);
  p->z = depth;
  if (depth < 10) return false;
  p->x = Mul(RowDot(matrix, 0, x, y, z), projectionScale) / depth;
  p->y = Mul(RowDot(matrix, 1, x, y, z), projectionScale) / depth;
  return true;
}

bool ProjectShortThroughMatrix(ShortVector3* p, const Matrix3& matrix, int32_t projectionScale) {
  // The full depth is kept as the divisor, while the test below looks at its 16-bit form: a depth
  // of 40000 becomes -25536 there and counts as not in front.
  const int32_t depth = RowDot(matrix, 2, p->x, p->y, p->z);
  const int32_t across = int16_t(RowDot(matrix, 0, p->x, p->y, p->z));
  const int32_t up = int16_t(RowDot(matrix, 1, p->x, p->y, p->z));
  p->z = int16_t(depth);
  if (p->z < 10) return false;
  // The 16-bit depth is at least 10, so the full depth is neither 0 nor -1.
  p->x = int16_t(Mul(across, projectionScale) / depth);
  p->y = int16_t(Mul(up, projectionScale) / depth);
  return true;
}

bool ProjectPointThroughMatrix(Vector3* out, const Vector3& in, const Matrix3& matrix,
                               int32_t projectionScale) {
  *out = in;
  // The depth left in out->z is divided by the same power of two: an x of 100000 takes two
  // halvings, so z comes back as a quarter of the true depth.
  return ProjectThroughMatrix(out, matrix, projectionScale, HalvingsToFit16(out->x, out->z));
}

void Rotate2D(int16_t out[2], const int16_t in[2], uint16_t angle) {
  const int32_t c = FixedCos(angle), s = FixedSin(angle);
  // Both inputs are read before anything is written, so out may be the same array as in. A quarter
  // turn (16384) takes (100, 0) to (0, 100).
  const int32_t x = in[0], y = in[1];
  out[0] = int16_t(Diff2(x, c, y, s));
  out[1] = int16_t(Sum2(y, c, x, s));
}

namespace {

// Shifts a product sum back to the input's scale: right by 14 - k, or, for vectors too large
// for that (k above 14), left by the rest so the scale is still kept.
inline int32_t Rescale(int32_t sum, int k) {
  // The operands were already divided by 2^k, so a smaller shift restores them: 100000 is cut to
  // 25000 with k = 2, and 25000 x 16384 >> 12 is 100000 again. k can reach 16, hence the left
  // shift, done unsigned so that it wraps.
  return k <= 14 ? sum >> (14 - k) : int32_t(uint32_t(sum) << (k - 14));
}

}  // namespace

// The same turn as the heading step of InverseRotateVectorByTrig. Scaling back happens on the
// product sum, so large vectors keep more low bits than with a shift after the rotation.
void RotateAboutVertical(Vector3* out, const Vector3& in, uint16_t angle) {
  const int32_t c = FixedCos(angle), s = FixedSin(angle);
  const int k = HalvingsToFit16(in.x, in.z);
  const int32_t x = in.x >> k, z = in.z >> k;
  out->x = Rescale(Add(Mul(c, x), Mul(s, z)), k);
  out->y = in.y;
  out->z = Rescale(Sub(Mul(c, z), Mul(s, x)), k);
}

void RotateAboutVerticalInverse(Vector3* out, const Vector3& in, uint16_t angle) {
  const int32_t c = FixedCos(angle), s = FixedSin(angle);
  const int k = HalvingsToFit16(in.x, in.z);
  const int32_t x = in.x >> k, z = in.z >> k;
  out->x = Rescale(Sub(Mul(c, x), Mul(s, z)), k);
  out->y = in.y;
  out->z = Rescale(Add(Mul(c, z), Mul(s, x)), k);
}

namespace {

// |v| of a 64-bit difference, saturated to the i32 range.
inline int32_t Magnitude(int64_t v) {
  // The 64-bit input lets INT32_MIN be negated. Its magnitude, 2147483648, then saturates to
  // 2147483647.
  if (v < 0) v = -v;
  return v > INT32_MAX ? INT32_MAX : int32_t(v);
}

}  // namespace

// The largest difference along one axis: from (0, 0, 0) to (3, -7, 5) it is 7. It is never more
// than the straight-line distance and needs no square root.
int32_t ChebyshevDistance(const Vector3& a, const Vector3& b) {
  const int32_t dx = Magnitude(int64_t(a.x) - b.x);
  const int32_t dy = Magnitude(int64_t(a.y) - b.y);
  const int32_t dz = Magnitude(int64_t(a.z) - b.z);
  int32_t d = dx > dy ? dx : dy;
  return d > dz ? d : dz;
}

int32_t MaxAbsComponent(const Vector3& v) {
  const int32_t x = Magnitude(v.x), y = Magnitude(v.y), z = Magnitude(v.z);
  int32_t d = x > y ? x : y;
  return d > z ? d : z;
}
