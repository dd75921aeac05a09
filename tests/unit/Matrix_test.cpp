#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Files/Base/Matrix.h"

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void ExpectMatrix(const float* m, const float* expected, float tolerance = 1e-6f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], tolerance) << "entry " << i;
}

// Point as a row vector times the matrix, with w = 1.
Vector3 Transform(const Vector3& p, const float* m) {
  return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
          p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

TEST(Matrix, MultiplyRowMajor) {
  float a[16], b[16], m[16];
  for (int i = 0; i < 16; ++i) {
    a[i] = float(i + 1);
    b[i] = float(i + 17);
  }
  Matrix_Multiply(m, kIdentity, a);
  ExpectMatrix(m, a, 0);
  Matrix_Multiply(m, a, kIdentity);
  ExpectMatrix(m, a, 0);

  Matrix_Multiply(m, a, b);
  EXPECT_EQ(m[0], 1 * 17 + 2 * 21 + 3 * 25 + 4 * 29);   // row 0 . column 0
  EXPECT_EQ(m[3], 1 * 20 + 2 * 24 + 3 * 28 + 4 * 32);   // row 0 . column 3
  EXPECT_EQ(m[12], 13 * 17 + 14 * 21 + 15 * 25 + 16 * 29);
  EXPECT_EQ(m[15], 13 * 20 + 14 * 24 + 15 * 28 + 16 * 32);

  // The destination may be one of the operands.
  float c[16];
  std::copy(a, a + 16, c);
  Matrix_Multiply(c, c, b);
  ExpectMatrix(c, m, 0);
  std::copy(b, b + 16, c);
  Matrix_Multiply(c, a, c);
  ExpectMatrix(c, m, 0);
}

TEST(Matrix, ProjectionsKnownValues) {
  float m[16];
  Matrix_PerspectiveFov(m, 3.14159265f / 2, 1, 1, 101);
  const float fov[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0};
  ExpectMatrix(m, fov, 1e-6f);
  Matrix_PerspectiveFov(m, 3.14159265f / 2, 2, 1, 101);
  EXPECT_NEAR(m[0], 0.5f, 1e-6f);

  Matrix_Perspective(m, 4, 2, 1, 11);
  const float persp[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.1f, 1, 0, 0, -1.1f, 0};
  ExpectMatrix(m, persp, 1e-6f);

  Matrix_Ortho(m, 2, 2, 0, 1);
  ExpectMatrix(m, kIdentity, 0);
  Matrix_Ortho(m, 640, -480, 1, 32000);  // the GUI projection: y grows downwards
  EXPECT_FLOAT_EQ(m[0], 2.0f / 640);
  EXPECT_FLOAT_EQ(m[5], -2.0f / 480);
  EXPECT_FLOAT_EQ(m[10], 1.0f / 31999);
  EXPECT_FLOAT_EQ(m[14], 1.0f / -31999);
  EXPECT_EQ(m[11], 0.0f);
  EXPECT_EQ(m[15], 1.0f);
}

TEST(Matrix, SingleAxisRotations) {
  float m[16];
  Matrix_RotationZ(m, 90);
  const float z90[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  ExpectMatrix(m, z90);
  Matrix_RotationX(m, 90);
  const float x90[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
  ExpectMatrix(m, x90);
  Matrix_RotationY(m, 90);
  const float y90[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1};
  ExpectMatrix(m, y90);
  Matrix_RotationZ(m, 0);
  ExpectMatrix(m, kIdentity, 0);
  // The degree factor is the single-precision one.
  Matrix_RotationZ(m, 30);
  EXPECT_EQ(m[4], std::sin(30 * 0.017453292f));
}

TEST(Matrix, AxisRotationTurnsTheOtherWay) {
  float axis[16], single[16];
  for (float a : {30.0f, 90.0f, -45.0f, 200.0f}) {
    Vector3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    Matrix_RotationAxis(axis, &x, a);
    Matrix_RotationX(single, -a);
    ExpectMatrix(axis, single);
    Matrix_RotationAxis(axis, &y, a);
    Matrix_RotationY(single, -a);
    ExpectMatrix(axis, single);
    Matrix_RotationAxis(axis, &z, a);
    Matrix_RotationZ(single, -a);
    ExpectMatrix(axis, single);
  }
  Vector3 v{0, 0, 5};
  Matrix_RotationAxis(axis, &v, 90);
  EXPECT_EQ(v.x, 0);
  EXPECT_EQ(v.z, 1);  // normalised in the caller's vector

  // A general axis: the axis itself stays fixed, and the matrix is orthonormal.
  Vector3 d{1, 2, 3};
  Matrix_RotationAxis(axis, &d, 73);
  EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 1.0f, 1e-6f);
  const Vector3 p = Transform(d, axis);
  EXPECT_NEAR(p.x, d.x, 1e-6f);
  EXPECT_NEAR(p.y, d.y, 1e-6f);
  EXPECT_NEAR(p.z, d.z, 1e-6f);
  for (int r = 0; r < 3; ++r) {
    for (int s = 0; s < 3; ++s) {
      float dot = 0;
      for (int k = 0; k < 3; ++k) dot += axis[r * 4 + k] * axis[s * 4 + k];
      EXPECT_NEAR(dot, r == s ? 1.0f : 0.0f, 1e-6f);
    }
  }
  // A zero axis gives no NaNs.
  Vector3 zero{0, 0, 0};
  Matrix_RotationAxis(axis, &zero, 45);
  for (float e : axis) EXPECT_FALSE(std::isnan(e));
}

TEST(Matrix, LookAt) {
  float m[16];
  Matrix_LookAt(m, {0, 0, -10}, {0, 0, 0}, {0, 1, 0});
  float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1};
  ExpectMatrix(m, expected, 0);

  // Any eye and target: the eye goes to the origin and the target straight
  // ahead on +z at its distance; an up vector that is not unit length or not
  // perpendicular still gives screen-up along +y.
  const Vector3 eye{1, 2, 3}, target{4, 6, 3};
  Matrix_LookAt(m, eye, target, {0, 0, 7});
  const Vector3 e = Transform(eye, m), t = Transform(target, m);
  EXPECT_NEAR(e.x, 0, 1e-5f);
  EXPECT_NEAR(e.y, 0, 1e-5f);
  EXPECT_NEAR(e.z, 0, 1e-5f);
  EXPECT_NEAR(t.x, 0, 1e-5f);
  EXPECT_NEAR(t.y, 0, 1e-5f);
  EXPECT_NEAR(t.z, 5, 1e-5f);
  const Vector3 above = Transform({1, 2, 4}, m);
  EXPECT_NEAR(above.y, 1, 1e-5f);
  // Left-handed: with y up and z ahead, +x is to the right.
  Matrix_LookAt(m, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  const Vector3 right = Transform({0, 0, -1}, m);
  EXPECT_NEAR(right.x, 1, 1e-6f);
}

}  // namespace
