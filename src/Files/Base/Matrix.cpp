/*
 * Builds 4x4 float matrices for projection, rotation and viewing, and multiplies them. They are
 * stored row by row for row vectors, so translation sits in elements 12 to 14 and a product a*b
 * applies a first. Each builder clears all 16 floats, then sets only the elements that can be
 * nonzero. The view direction is +z, and depth runs from 0 to 1.
 */
#include "Files/Base/Matrix.h"

#include <cmath>
#include <cstring>

namespace {

inline void Matrix_Clear(float* m) { std::memset(m, 0, 16 * sizeof(float)); }

// A zero vector stays zero rather than becoming NaNs.
Vector3 Normalise(const Vector3& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (len == 0.0f) return v;
  return {v.x / len, v.y / len, v.z / len};
}

inline Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

void Matrix_Multiply(float* dst, const float* a, const float* b) {
  // Built aside so that dst may alias a or b.
  float r[16];
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a[row * 4 + k] * b[k * 4 + col];
      r[row * 4 + col] = sum;
    }
  }
  std::memcpy(dst, r, sizeof r);
}

// The angle is vertical and in radians, unlike the degrees of the rotations; a fov of pi/2 gives y
// = 1.
void Matrix_PerspectiveFov(float* m, float fov, float aspect, float znear, float zfar) {
  Matrix_Clear(m);
  const float y = 1.0f / std::tan(fov / 2.0f);
  m[0] = y / aspect;
  m[5] = y;
  m[10] = zfar / (zfar - znear);
  // After the divide by w, z = znear gives 0 and z = zfar gives 1, so the two must differ.
  m[11] = 1.0f;
  m[14] = -(znear * zfar) / (zfar - znear);
}

void Matrix_Perspective(float* m, float width, float height, float znear, float zfar) {
  Matrix_Clear(m);
  // Width and height are measured at the near plane: x = width/2 at z = znear gives znear, and
  // dividing by w = znear gives 1.
  m[0] = 2.0f * znear / width;
  m[5] = 2.0f * znear / height;
  m[10] = zfar / (zfar - znear);
  m[11] = 1.0f;
  m[14] = -(znear * zfar) / (zfar - znear);
}

void Matrix_Ortho(float* m, float width, float height, float znear, float zfar) {
  Matrix_Clear(m);
  m[0] = 2.0f / width;
  m[5] = 2.0f / height;
  m[10] = 1.0f / (zfar - znear);
  // Cancels znear/(zfar - znear), so depth starts at 0; w stays 1.
  m[14] = znear / (znear - zfar);
  m[15] = 1.0f;
}

void Matrix_RotationX(float* m, float degrees) {
  const float a = degrees * kDegToRad, s = std::sin(a), c = std::cos(a);
  Matrix_Clear(m);
  m[0] = 1.0f;
  m[5] = c;
  m[6] = -s;
  m[9] = s;
  m[10] = c;
  m[15] = 1.0f;
}

void Matrix_RotationY(float* m, float degrees) {
  const float a = degrees * kDegToRad, s = std::sin(a), c = std::cos(a);
  Matrix_Clear(m);
  m[0] = c;
  m[2] = s;
  m[5] = 1.0f;
  m[8] = -s;
  m[10] = c;
  m[15] = 1.0f;
}

void Matrix_RotationZ(float* m, float degrees) {
  const float a = degrees * kDegToRad, s = std::sin(a), c = std::cos(a);
  Matrix_Clear(m);
  m[0] = c;
  m[1] = -s;
  m[4] = s;
  m[5] = c;
  m[10] = 1.0f;
  m[15] = 1.0f;
}

// The caller's axis is normalised in place. Sine signs are opposite to the single-axis builders:
// about (1,0,0), m[6] is +s here but -s in Matrix_RotationX.
void Matrix_RotationAxis(float* m, Vector3* axis, float degrees) {
  *axis = Normalise(*axis);
  const float x = axis->x, y = axis->y, z = axis->z;
  const float a = degrees * kDegToRad, s = std::sin(a), c = std::cos(a), t = 1.0f - c;
  Matrix_Clear(m);
  m[0] = c + t * x * x;
  m[1] = t * x * y + s * z;
  m[2] = t * x * z - s * y;
  m[4] = t * x * y - s * z;
  m[5] = c + t * y * y;
  m[6] = t * y * z + s * x;
  m[8] = t * x * z + s * y;
  m[9] = t * y * z - s * x;
  m[10] = c + t * z * z;
  m[15] = 1.0f;
}

void Matrix_LookAt(float* m, const Vector3& eye, const Vector3& target, const Vector3& up) {
  const Vector3 z = Normalise({target.x - eye.x, target.y - eye.y, target.z - eye.z});
  // An up parallel to the view direction makes this cross product zero, which flattens x and y.
  const Vector3 x = Normalise(Cross(Normalise(up), z));
  const Vector3 y = Normalise(Cross(z, x));
  Matrix_Clear(m);
  m[0] = x.x;
  m[1] = y.x;
  m[2] = z.x;
  m[4] = x.y;
  m[5] = y.y;
  m[6] = z.y;
  m[8] = x.z;
  m[9] = y.z;
  m[10] = z.z;
  // Moves the eye to the origin after the axes, held in columns, have turned it.
  m[12] = -Dot(x, eye);
  m[13] = -Dot(y, eye);
  m[14] = -Dot(z, eye);
  m[15] = 1.0f;
}
