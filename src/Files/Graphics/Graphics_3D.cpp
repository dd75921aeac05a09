/*
 * Sets the world, view and projection matrices, keeps a stack of saved world matrices, and passes
 * render states and lights on to the device. The transform calls build a matrix and either replace
 * the world matrix through SetWorld or combine with it through AddWorld. Camera calls set the
 * view, and all but GR_3D_SetProjection set the projection and record its kind and depth range
 * too. Lighting is kept twice, in the shader light block and in the device, so both must be
 * changed together.
 */
#include "Files/Graphics/Graphics_3D.h"

#include <cmath>
#include <cstring>

#include "Files/Base/Matrix.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics_API/D3DDevice.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/RenderState.h"
#include "Files/Graphics_API/D3DStatesM.h"
#include "Files/Graphics_API/ShadersM.h"

// Whether the projection is orthographic, then its near and far distances; the calls that set a
// projection below rewrite all three.
GR_3D_ProjectionStateRecord GR_3D_ProjectionState = {1, 1.0f, 32000.0f};
// Saved world matrices; g_View.worldStackTop is the index of the newest one, or -1 when there is
// none.
static float g_WorldStack[kWorldStackSize][16];

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The view bounds are invalidated with the matrix so that values worked out under the old world
// matrix are not used again.
void SetWorld(const float* m) {
  GR_D3D_Set_Matrix(MATRIX_WORLD, m);
  GR_View_Invalidate_Bounds();
}

// Add: the new transform applies after those in force (world x m).
void AddWorld(const float* m) {
  float world[16], result[16];
  GR_D3D_Get_Matrix(MATRIX_WORLD, world);
  // The order matters: with a translation by 10 in force, adding a scaling by 2 takes x = 1 to 11
  // and then 22, whereas the reverse order would give 12.
  Matrix_Multiply(result, world, m);
  SetWorld(result);
}

// Vectors are rows multiplied from the left, as in GR_3D_TransformVertex, so the offsets belong in
// elements 12 to 14.
void Translation(float* m, float x, float y, float z) {
  std::memcpy(m, kIdentity, 64);
  m[12] = x;
  m[13] = y;
  m[14] = z;
}

void Scaling(float* m, float x, float y, float z) {
  std::memcpy(m, kIdentity, 64);
  m[0] = x;
  m[5] = y;
  m[10] = z;
}

// The angle is negated before it goes to the matrix routine, unlike in the X, Y and Z rotations,
// which pass theirs unchanged.
void AxisRotation(float* m, float x, float y, float z, float angle) {
  Vector3 axis = {x, y, z};
  Matrix_RotationAxis(m, &axis, -angle);
}

// Aims the camera at the middle of a rectangle in the plane z = 0 and turns it by tilting the up
// vector. Angle 0 gives up (0, 1, 0), and angle 90 gives (-1, 0, 0) apart from rounding.
void ViewRectangle(float x, float y, float w, float h, float angle, bool orthographic) {
  const float cx = x + w / 2.0f, cy = y + h / 2.0f;
  const double r = -static_cast<double>(angle) * 3.14159265358979323846 / 180.0;
  const Vector3 up = {static_cast<float>(std::sin(r)), static_cast<float>(std::cos(r)), 0.0f};
  const Vector3 target = {cx, cy, 0.0f};
  float view[16], projection[16];
  if (orthographic) {
    // With the eye at z = -16000 and a depth range of 1 to 32000, drawing is visible from z =
    // -15999 to 16000, about evenly on both sides of the plane z = 0.
    Matrix_LookAt(view, Vector3{cx, cy, -16000.0f}, target, up);
    Matrix_Ortho(projection, w, -h, 1.0f, 32000.0f);
  } else {
    // The eye stands w away and the view is 1 wide and h / w high at distance 1, so at the plane z
    // = 0 it spans w by h. A 640 x 480 rectangle is seen from 640 units away and fills the view
    // exactly.
    Matrix_LookAt(view, Vector3{cx, cy, -w}, target, up);
    Matrix_Perspective(projection, 1.0f, h / w, 1.0f, 32000.0f);
  }
  GR_D3D_Set_Matrix(MATRIX_VIEW, view);
  GR_View_Invalidate_Bounds();
  GR_D3D_Set_Matrix(MATRIX_PROJECTION, projection);
  GR_View_Invalidate_Bounds();
}

}  // namespace

int GR_3D_Set(int on) {
  // Reduced to 0 or 1 so that any non-zero argument compares equal to a mode that is already on.
  const uint8_t flag = on ? 1 : 0;
  if (flag != g_RenderSettings.mode3D) {
    // Whatever was batched belongs to the old mode, so it has to be drawn before the perspective
    // and hidden-surface states change.
    GR_D3D_Flush_Batch();
    g_RenderSettings.mode3D = flag;
    GR_D3D_Set_Perspective(flag != 0);
    GR_D3D_Set_Hidden(flag != 0);
  }
  return 1;
}

void GR_3D_StackClear() { g_View.worldStackTop = -1; }
bool GR_3D_StackEmpty() { return g_View.worldStackTop < 0; }

bool GR_3D_StackPush() {
  // A full stack refuses the push and leaves the saved matrices alone; a caller that ignores the
  // false would later pop a matrix saved by someone else.
  if (g_View.worldStackTop >= kWorldStackSize - 1) return false;
  ++g_View.worldStackTop;
  GR_D3D_Get_Matrix(MATRIX_WORLD, g_WorldStack[g_View.worldStackTop]);
  return true;
}

// Puts the newest saved matrix in force and removes it. On an empty stack the world matrix stays
// as it is.
bool GR_3D_StackPop() {
  if (g_View.worldStackTop < 0) return false;
  GR_D3D_Set_Matrix(MATRIX_WORLD, g_WorldStack[g_View.worldStackTop]);
  GR_View_Invalidate_Bounds();
  --g_View.worldStackTop;
  return true;
}

// Puts the newest saved matrix in force but leaves it on the stack, so it can be returned to
// repeatedly.
bool GR_3D_StackTop() {
  if (g_View.worldStackTop < 0) return false;
  GR_D3D_Set_Matrix(MATRIX_WORLD, g_WorldStack[g_View.worldStackTop]);
  return true;
}

// Drops the newest saved matrix while the current world matrix stays in force.
bool GR_3D_StackDiscard() {
  if (g_View.worldStackTop < 0) return false;
  --g_View.worldStackTop;
  return true;
}

void GR_3D_TransformVertex(float* x, float* y, float* z) {
  float w[16];
  GR_D3D_Get_Matrix(MATRIX_WORLD, w);
  // Copies are taken first because the results overwrite the inputs, and each output needs all
  // three original coordinates.
  const float px = *x, py = *y, pz = *z;
  *x = px * w[0] + py * w[4] + pz * w[8] + w[12];
  *y = px * w[1] + py * w[5] + pz * w[9] + w[13];
  *z = px * w[2] + py * w[6] + pz * w[10] + w[14];
}

void GR_3D_TransformSetIdentity() { SetWorld(kIdentity); }

void GR_3D_TransformSetTranslation(float x, float y, float z) {
  float m[16];
  Translation(m, x, y, z);
  SetWorld(m);
}
void GR_3D_TransformAddTranslation(float x, float y, float z) {
  float m[16];
  Translation(m, x, y, z);
  AddWorld(m);
}
void GR_3D_TransformSetScaling(float x, float y, float z) {
  float m[16];
  Scaling(m, x, y, z);
  SetWorld(m);
}
void GR_3D_TransformAddScaling(float x, float y, float z) {
  float m[16];
  Scaling(m, x, y, z);
  AddWorld(m);
}
void GR_3D_TransformSetRotationX(float angle) {
  float m[16];
  Matrix_RotationX(m, angle);
  SetWorld(m);
}
void GR_3D_TransformAddRotationX(float angle) {
  float m[16];
  Matrix_RotationX(m, angle);
  AddWorld(m);
}
void GR_3D_TransformSetRotationY(float angle) {
  float m[16];
  Matrix_RotationY(m, angle);
  SetWorld(m);
}
void GR_3D_TransformAddRotationY(float angle) {
  float m[16];
  Matrix_RotationY(m, angle);
  AddWorld(m);
}
void GR_3D_TransformSetRotationZ(float angle) {
  float m[16];
  Matrix_RotationZ(m, angle);
  SetWorld(m);
}
void GR_3D_TransformAddRotationZ(float angle) {
  float m[16];
  Matrix_RotationZ(m, angle);
  AddWorld(m);
}
void GR_3D_TransformSetRotationAxis(float x, float y, float z, float angle) {
  float m[16];
  AxisRotation(m, x, y, z, angle);
  SetWorld(m);
}
void GR_3D_TransformAddRotationAxis(float x, float y, float z, float angle) {
  float m[16];
  AxisRotation(m, x, y, z, angle);
  AddWorld(m);
}

// Changes the camera's position and direction alone; the projection matrix and the recorded
// projection kind and depth range stay in force.
void GR_3D_SetProjection(float fx, float fy, float fz, float tx, float ty, float tz, float ux, float uy, float uz) {
  float view[16];
  Matrix_LookAt(view, Vector3{fx, fy, fz}, Vector3{tx, ty, tz}, Vector3{ux, uy, uz});
  GR_D3D_Set_Matrix(MATRIX_VIEW, view);
  GR_View_Invalidate_Bounds();
}

void GR_3D_SetProjectionExt(float fx, float fy, float fz, float tx, float ty, float tz, float ux, float uy, float uz, float angle, float aspect,
                            float znear, float zfar) {
  GR_3D_SetProjection(fx, fy, fz, tx, ty, tz, ux, uy, uz);
  float projection[16];
  // The field of view arrives in degrees and is converted here; the other values pass through as
  // given.
  Matrix_PerspectiveFov(projection, angle * kDegToRad, aspect, znear, zfar);
  GR_D3D_Set_Matrix(MATRIX_PROJECTION, projection);
  GR_View_Invalidate_Bounds();
  // The record and g_View.orthographic both tell the projection's kind and have to change
  // together, here and in the two calls below.
  GR_3D_ProjectionState = {0, znear, zfar};
  g_View.orthographic = 0;
}

void GR_3D_SetProjectionOrtho(float x, float y, float w, float h, float angle) {
  ViewRectangle(x, y, w, h, angle, true);
  GR_3D_ProjectionState = {1, 1.0f, 32000.0f};
  g_View.orthographic = 1;
}

void GR_3D_SetProjectionPerspective(float x, float y, float w, float h, float angle) {
  ViewRectangle(x, y, w, h, angle, false);
  GR_3D_ProjectionState = {0, 1.0f, 32000.0f};
  g_View.orthographic = 0;
}

void GR_3D_Set_Perspective(bool on) { GR_D3D_Set_Perspective(on); }
void GR_3D_Set_Hidden(bool on) { GR_D3D_Set_Hidden(on); }
void GR_3D_Set_Shading(bool smooth) { GR_D3D_Set_Shading(smooth); }
void GR_3D_Set_Culling(bool on) { GR_D3D_Set_Culling(on); }
void GR_3D_Set_ZWrite(bool on) { GR_D3D_Set_ZWrite(on); }
void GR_3D_Set_Fog(bool on, uint32_t colour, float start, float end) { GR_D3D_Set_Fog(on, colour, start, end); }
void GR_3D_Set_Lighting(bool on) {
  // Shaders take the switch from the light block and the device has its own, so both are set.
  g_ShaderState.lightBlock.lighting = on ? 1 : 0;
  GR_D3D_Set_Lighting(on);
}

void GR_3D_Get_Matrix(int type, float m[16]) { GR_D3D_Get_Matrix(type, m); }
void GR_3D_Set_Matrix(int type, const float m[16]) {
  GR_D3D_Set_Matrix(type, m);
  // The bounds are invalidated whatever the type, as the world, view and projection setters of
  // this code do after their own changes.
  GR_View_Invalidate_Bounds();
}

namespace {

// The colour with alpha 255 into the block, 0..1 per byte.
uint32_t LightColour(uint32_t colour, float out[4]) {
  colour |= 0xFF000000u;
  for (int k = 0; k < 4; ++k) out[k] = float((colour >> (8 * k)) & 0xFFu) * 0.003921568859368563f;
  return colour;
}

}  // namespace

// The shader block and the device take separate colour values, so the caller has to supply each in
// the form its receiver expects.
void GR_3D_Light_Set_Ambient(uint32_t blockColour, uint32_t deviceColour) {
  g_ShaderState.lightBlock.ambient = blockColour;
  GR_D3D_Light_Set_Ambient(deviceColour);
}

// The index goes straight into the light block's arrays, so it must be a valid light slot.
void GR_3D_Light_Define_Direction(int index, uint32_t colour, float dx, float dy, float dz) {
  ShaderLightBlock& l = g_ShaderState.lightBlock;
  colour = LightColour(colour, l.colour[index]);
  const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  // A direction of length 0 is left as it is, since dividing by it would give no usable numbers.
  if (length > 0.0f) {
    dx /= length;
    dy /= length;
    dz /= length;
  }
  // The block holds the direction reversed, pointing towards the light, with 1 in the fourth
  // place, while the device gets it as given. A direction (0, 0, 2) is stored as (0, 0, -1, 1) and
  // sent to the device as (0, 0, 1).
  const float position[4] = {0, 0, 0, 0}, direction[4] = {-dx, -dy, -dz, 1};
  std::memcpy(l.posRange[index], position, 16);
  std::memcpy(l.direction[index], direction, 16);
  GR_D3D_Light_Define_Direction(index, colour, dx, dy, dz);
}

void GR_3D_Light_Define_Point(int index, uint32_t colour, float x, float y, float z, float range) {
  ShaderLightBlock& l = g_ShaderState.lightBlock;
  colour = LightColour(colour, l.colour[index]);
  // The range travels in the fourth place of the position. The direction is zeroed in full, its
  // fourth place included, so a slot that held a directional light before keeps nothing of it.
  const float position[4] = {x, y, z, range}, direction[4] = {0, 0, 0, 0};
  std::memcpy(l.posRange[index], position, 16);
  std::memcpy(l.direction[index], direction, 16);
  GR_D3D_Light_Define_Point(index, colour, position[0], position[1], position[2], position[3]);
}

void GR_3D_Light_Enable(int index, bool on) {
  // The block's flag is a float, 1 or 0. Defining a light does not touch it, so a light has to be
  // enabled separately.
  g_ShaderState.lightBlock.enabled[index] = on ? 1.0f : 0.0f;
  GR_D3D_Light_Enable(index, on);
}
