// 4x4 matrix builders for the 3D transform, view and projection code. A matrix
// is 16 floats, row-major (element (r, c) at 4r + c); points are row vectors
// multiplied from the left, so translations sit in entries 12 to 14. The
// projections are left-handed. Every builder writes all 16 entries.
#pragma once

// Degrees to radians, in float as every angle of the runner is.
constexpr float kDegToRad = 0.017453292f;

struct Vector3 {
  float x, y, z;
};

// dst = a x b. dst may be one of a and b.
void Matrix_Multiply(float* dst, const float* a, const float* b);
// fov in radians.
void Matrix_PerspectiveFov(float* m, float fov, float aspect, float znear, float zfar);
void Matrix_Perspective(float* m, float width, float height, float znear, float zfar);
void Matrix_Ortho(float* m, float width, float height, float znear, float zfar);
// Angles in degrees.
void Matrix_RotationX(float* m, float degrees);
void Matrix_RotationY(float* m, float degrees);
void Matrix_RotationZ(float* m, float degrees);
// Normalises *axis in place. Turns the opposite way to the single-axis
// builders: the axis (0, 0, 1) by a equals Matrix_RotationZ by -a.
void Matrix_RotationAxis(float* m, Vector3* axis, float degrees);
// View matrix looking from eye towards target.
void Matrix_LookAt(float* m, const Vector3& eye, const Vector3& target, const Vector3& up);
