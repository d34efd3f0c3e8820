#include "platform/vector_math.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "fixtures/archive_fixture.h"
#include "graphics/view3d.h"
#include "platform/fixed_math.h"

namespace {

constexpr Matrix3 kIdentity = {{{16384, 0, 0}, {0, 16384, 0}, {0, 0, 16384}}};

void ExpectVector(const Vector3& v, int32_t x, int32_t y, int32_t z) {
  EXPECT_EQ(v.x, x);
  EXPECT_EQ(v.y, y);
  EXPECT_EQ(v.z, z);
}

void ExpectNear(const Vector3& v, const Vector3& w, int32_t tolerance) {
  EXPECT_LE(std::abs(v.x - w.x), tolerance) << v.x << " vs " << w.x;
  EXPECT_LE(std::abs(v.y - w.y), tolerance) << v.y << " vs " << w.y;
  EXPECT_LE(std::abs(v.z - w.z), tolerance) << v.z << " vs " << w.z;
}

// Matrix times column vector, and row vector times matrix, in plain 64-bit arithmetic.
Vector3 MatrixTimes(const Matrix3& m, const Vector3& v) {
  Vector3 r;
  int32_t* out[3] = {&r.x, &r.y, &r.z};
  for (int i = 0; i < 3; ++i) {
    *out[i] = int32_t((int64_t(m.m[i][0]) * v.x + int64_t(m.m[i][1]) * v.y + int64_t(m.m[i][2]) * v.z) >> 14);
  }
  return r;
}
Vector3 TimesMatrix(const Vector3& v, const Matrix3& m) {
  Vector3 r;
  int32_t* out[3] = {&r.x, &r.y, &r.z};
  for (int j = 0; j < 3; ++j) {
    *out[j] = int32_t((int64_t(v.x) * m.m[0][j] + int64_t(v.y) * m.m[1][j] + int64_t(v.z) * m.m[2][j]) >> 14);
  }
  return r;
}

View3D MakeView(const Matrix3& matrix, int32_t scale) {
  View3D view{};
  view.matrix = matrix;
  view.projectionScale = scale;
  return view;
}

class VectorMathTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tables_.ok()); }
  fixtures::LoadedTrigTables tables_;
};

const Angles3 kAngleSet[] = {
    {0, 0, 0},          {0, 0, 16384},       {0, 16384, 0},        {16384, 0, 0},
    {8192, 4096, 60000}, {1000, 65000, 30000}, {40000, 12000, 2000}, {65535, 32768, 49152},
};

TEST_F(VectorMathTest, RotationMatrixMatchesTheRotations) {
  Matrix3 m;
  BuildRotationMatrix(&m, Angles3{0, 0, 0});
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_EQ(m.m[i][j], i == j ? 16384 : 0);
  }
  // The matrix takes body to world as a column vector and world to body as a row vector, as
  // the two rotations do step by step.
  const Vector3 vectors[] = {{10000, 0, 0}, {0, 10000, 0}, {0, 0, 10000}, {-7000, 3000, 12000}};
  for (const Angles3& a : kAngleSet) {
    SCOPED_TRACE(testing::Message() << a.roll << " " << a.pitch << " " << a.heading);
    BuildRotationMatrix(&m, a);
    for (const Vector3& v : vectors) {
      Vector3 world = v;
      InverseRotateVectorByAngles(&world, a, 0);
      ExpectNear(world, MatrixTimes(m, v), 4);
      Vector3 body = v;
      RotateVectorByAngles(&body, a, 0);
      ExpectNear(body, TimesMatrix(v, m), 4);
    }
  }
  // Each call rewrites its scratch completely: a second build gives the same as a first.
  Matrix3 first, again;
  BuildRotationMatrix(&first, kAngleSet[4]);
  BuildRotationMatrix(&again, kAngleSet[5]);
  BuildRotationMatrix(&again, kAngleSet[4]);
  EXPECT_EQ(std::memcmp(&first, &again, sizeof first), 0);
}

TEST_F(VectorMathTest, MultiplyTruncatesAndMayWriteOverAnInput) {
  const Matrix3 quarter = {{{0, 16384, 0}, {-16384, 0, 0}, {0, 0, 16384}}};
  Matrix3 m = quarter;
  MultiplyMatrix3(m, quarter, &m);
  const Matrix3 half = {{{-16384, 0, 0}, {0, -16384, 0}, {0, 0, 16384}}};
  EXPECT_EQ(std::memcmp(&m, &half, sizeof m), 0);
  const Matrix3 thirds = {{{5461, 5461, 5461}, {0, 0, 0}, {-1, 0, 0}}};
  Matrix3 out;
  MultiplyMatrix3(thirds, kIdentity, &out);
  EXPECT_EQ(out.m[0][0], 5461);
  EXPECT_EQ(out.m[2][0], -1);  // an arithmetic shift: -1 stays -1
  MultiplyMatrix3(kIdentity, thirds, &out);
  EXPECT_EQ(out.m[0][2], 5461);
}

TEST_F(VectorMathTest, ScaledRotationsAlwaysDropTheLowestBit) {
  struct Case {
    Angles3 angles;
    Vector3 in, out;
  } cases[] = {
      {{0, 0, 16384}, {0, 0, 1000}, {1000, 0, 0}},
      {{0, 16384, 0}, {0, 0, 1000}, {0, 1000, 0}},
      {{0, 0, 16384}, {0, 0, 1001}, {1000, 0, 0}},
      {{0, 0, 0}, {7, -7, 1}, {6, -8, 0}},
      // A positive roll turns +x toward -y.
      {{16384, 0, 0}, {1000, 0, 0}, {0, -1000, 0}},
      // 40,000 needs one halving to fit 16 bits: the shift is 2.
      {{0, 0, 0}, {40001, 3, -40001}, {40000, 0, -40004}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.x << " " << c.in.y << " " << c.in.z);
    Vector3 out;
    InverseRotateVectorScaled(&out, c.in, c.angles);
    ExpectVector(out, c.out.x, c.out.y, c.out.z);
  }
  // World to body undoes the turn; in place works too.
  Vector3 v{1000, 0, 0};
  RotateVectorScaled(&v, v, Angles3{0, 0, 16384});
  ExpectVector(v, 0, 0, 1000);
}

TEST_F(VectorMathTest, FortyFiveDegreeTurnsFollowTheAxes) {
  Vector3 out;
  // Forward after heading alone points along (sin h, 0, cos h).
  InverseRotateVectorScaled(&out, Vector3{0, 0, 20000}, Angles3{0, 0, 8192});
  ExpectNear(out, Vector3{14142, 0, 14142}, 4);
  // A positive pitch lifts the forward axis.
  InverseRotateVectorScaled(&out, Vector3{0, 0, 20000}, Angles3{0, 8192, 0});
  ExpectNear(out, Vector3{0, 14142, 14142}, 4);
}

TEST_F(VectorMathTest, RotateThenInverseReturnsTheVector) {
  const Vector3 vectors[] = {{123456, -654321, 99999}, {1, 2, 3}, {-30000, 30000, -30000},
                             {5000000, 0, -5000000}};
  for (const Angles3& a : kAngleSet) {
    for (const Vector3& v : vectors) {
      for (int shift : {0, 3, 6, 8}) {
        SCOPED_TRACE(testing::Message() << a.roll << " " << a.pitch << " " << a.heading << " k" << shift);
        if (MaxAbsComponent(v) >> shift > 32767) continue;  // only operands that fit 16 bits
        Vector3 w = v;
        RotateVectorByAngles(&w, a, shift);
        InverseRotateVectorByAngles(&w, a, shift);
        ExpectNear(w, v, 8 << shift);
      }
    }
  }
}

TEST_F(VectorMathTest, ShortRotationsNarrowToSixteenBits) {
  ShortVector3 v{0, 0, 1000};
  RotateShortVectorByAngles(&v, Angles3{0, 0, 16384});
  EXPECT_EQ(v.x, -1000);
  EXPECT_EQ(v.z, 0);
  InverseRotateShortVector(&v, Angles3{0, 0, 16384});
  EXPECT_EQ(v.x, 0);
  EXPECT_EQ(v.z, 1000);
  // A turn of (32767, 32767, 32767) by 45 degrees gives a component of about 46,340, cut to 16
  // bits; the shift is 0, so no bit is dropped first.
  ShortVector3 big{32767, 32767, 32767};
  RotateShortVectorByAngles(&big, Angles3{0, 0, 8192});
  EXPECT_EQ(big.x, 0);
  EXPECT_EQ(big.y, 32767);
  EXPECT_EQ(big.z, int16_t(2 * 11585 * 32767 >> 14));
}

TEST_F(VectorMathTest, DivideByDepthOnlyBeyond512) {
  struct Case {
    Vector3 in, out;
  } cases[] = {
      {{1000, 2000, 500}, {1000, 2000, 500}},
      // Behind the eye the arithmetic shift gives -1 for -511 .. -1: a divide by -1.
      {{1000, 2000, -500}, {-1000, -2000, -500}},
      {{1000, 2000, 5120}, {100, 200, 5120}},
      {{-1010, 2000, 5120}, {-101, 200, 5120}},
      {{1000, -2001, 1026}, {500, -1001, 1026}},
      {{1000, 2000, -600}, {-500, -1000, -600}},
      {{1000, 2000, -300}, {-1000, -2000, -300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.x << " " << c.in.y << " " << c.in.z);
    Vector3 out;
    RotateAndDivideByDepth(&out, c.in, Angles3{0, 0, 0});
    ExpectVector(out, c.out.x, c.out.y, c.out.z);
  }
}

TEST_F(VectorMathTest, ProjectThroughViewRowsDepthAndNearLimit) {
  const View3D view = MakeView(kIdentity, 256);
  struct Case {
    Vector3 in;
    int shift;
    bool visible;
    Vector3 out;
  } cases[] = {
      {{100, 50, 9}, 0, false, {100, 50, 9}},   // depth stored, x and y left alone
      {{100, 50, -400}, 0, false, {100, 50, -400}},
      {{100, 50, 10}, 0, true, {2560, 1280, 10}},
      {{-101, 50, 10}, 0, true, {-2585, 1280, 10}},  // division toward zero
      {{1000, 500, 2000}, 2, true, {128, 64, 500}},   // depth in shifted units
      {{100, 50, 39}, 2, false, {100, 50, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.x << " " << c.in.y << " " << c.in.z);
    Vector3 p = c.in;
    EXPECT_EQ(ProjectThroughView(&p, view, c.shift), c.visible);
    ExpectVector(p, c.out.x, c.out.y, c.out.z);
  }
  // Row 0 gives x, row 1 gives y, row 2 the depth.
  const View3D turned = MakeView({{{0, 16384, 0}, {0, 0, 16384}, {16384, 0, 0}}}, 100);
  Vector3 p{1000, 30, 70};
  ASSERT_TRUE(ProjectThroughView(&p, turned, 0));
  ExpectVector(p, 3, 7, 1000);
}

TEST_F(VectorMathTest, ProjectPointShiftsOnXAndZOnly) {
  const View3D view = MakeView(kIdentity, 100);
  Vector3 out;
  ASSERT_TRUE(ProjectPoint(&out, Vector3{40000, 40000, 80000}, view));
  ExpectVector(out, 50, 50, 20000);  // shift 2
  // y does not count toward the shift.
  ASSERT_TRUE(ProjectPoint(&out, Vector3{100, 100000, 1000}, view));
  ExpectVector(out, 10, 10000, 1000);
  EXPECT_FALSE(ProjectPoint(&out, Vector3{100, 100, 9}, view));
  ExpectVector(out, 100, 100, 9);
}

TEST_F(VectorMathTest, ShortProjectionCutsToSixteenBits) {
  const View3D sums = MakeView({{{16384, 16384, 16384}, {16384, 0, 0}, {16384, 16384, 16384}}}, 256);
  // Depth 90,000 reads 24,464 in 16 bits; the division still uses 90,000.
  ShortVector3 p{30000, 30000, 30000};
  ASSERT_TRUE(ProjectShortThroughView(&p, sums));
  EXPECT_EQ(p.z, 24464);
  EXPECT_EQ(p.x, 24464 * 256 / 90000);
  EXPECT_EQ(p.y, 30000 * 256 / 90000);
  // Depth 65,541 reads 5: behind the near limit.
  ShortVector3 q{21847, 21847, 21847};
  EXPECT_FALSE(ProjectShortThroughView(&q, sums));
  EXPECT_EQ(q.x, 21847);
  EXPECT_EQ(q.y, 21847);
  EXPECT_EQ(q.z, 5);
  ShortVector3 out;
  ASSERT_TRUE(ProjectShortPoint(&out, ShortVector3{100, -50, 10}, MakeView(kIdentity, 256)));
  EXPECT_EQ(out.x, 2560);
  EXPECT_EQ(out.y, -1280);
  EXPECT_EQ(out.z, 10);
}

TEST_F(VectorMathTest, PlaneAndVerticalRotations) {
  int16_t pair[2] = {1000, 0};
  Rotate2D(pair, pair, 16384);
  EXPECT_EQ(pair[0], 0);
  EXPECT_EQ(pair[1], 1000);

  struct Case {
    Vector3 in;
    uint16_t angle;
    Vector3 forward, inverse;
  } cases[] = {
      {{1000, 5, 0}, 16384, {0, 5, -1000}, {0, 5, 1000}},
      {{0, 5, 1000}, 16384, {1000, 5, 0}, {-1000, 5, 0}},
      {{1000, 5, 0}, 0, {1000, 5, 0}, {1000, 5, 0}},
      // Shift 1: the lowest bit goes, the scale stays.
      {{12345, 7, -54321}, 0, {12344, 7, -54322}, {12344, 7, -54322}},
      // Beyond 2^29 the shift passes 14; the result keeps the scale.
      {{1 << 30, 9, 0}, 0, {1 << 30, 9, 0}, {1 << 30, 9, 0}},
      {{-(1 << 30), 9, 0}, 16384, {0, 9, 1 << 30}, {0, 9, -(1 << 30)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.x << " " << c.in.z << " by " << c.angle);
    Vector3 out;
    RotateAboutVertical(&out, c.in, c.angle);
    ExpectVector(out, c.forward.x, c.forward.y, c.forward.z);
    RotateAboutVerticalInverse(&out, c.in, c.angle);
    ExpectVector(out, c.inverse.x, c.inverse.y, c.inverse.z);
  }
  Vector3 v{123456, 0, -98765}, w;
  RotateAboutVertical(&w, v, 12345);
  RotateAboutVerticalInverse(&w, w, 12345);
  ExpectNear(w, v, 16);
}

TEST(DistanceTest, ChebyshevAndLargestComponent) {
  EXPECT_EQ(ChebyshevDistance(Vector3{0, 0, 0}, Vector3{-5, 3, 4}), 5);
  EXPECT_EQ(ChebyshevDistance(Vector3{10, -20, 30}, Vector3{10, 20, 31}), 40);
  EXPECT_EQ(ChebyshevDistance(Vector3{INT32_MIN, 0, 0}, Vector3{INT32_MAX, 0, 0}), INT32_MAX);
  EXPECT_EQ(MaxAbsComponent(Vector3{3, -7, 5}), 7);
  EXPECT_EQ(MaxAbsComponent(Vector3{0, 0, -1}), 1);
  EXPECT_EQ(MaxAbsComponent(Vector3{INT32_MIN, 0, 0}), INT32_MAX);
}

}  // namespace
