// 3D mode, the drawing depth of 2D drawing, the world-matrix stack and the
// transform and projection workers of the d3d builtins. The matrices live in
// the device layer (GR_D3D_Get_Matrix / GR_D3D_Set_Matrix).
#pragma once

#include <cstdint>

// The 3D mode flag (g_RenderSettings.mode3D) lives with the render states,
// which turn depth testing on and off by it.
#include "Files/Graphics_API/RenderState.h"
// The matrix kinds (MATRIX_VIEW, MATRIX_PROJECTION, MATRIX_WORLD).
#include "Files/Graphics_API/D3DDevice.h"
// The 3-D drawing state lives with the view's (g_View).
#include "Files/Graphics/Graphics_View.h"

constexpr int kWorldStackSize = 51;

int GR_3D_Set(int on);
// The drawing depth: 0 outside 3D mode, else z held in -16000 .. 16000.
// Inline: every instance draw sets it.
inline void GR_3D_SetDepth(float z) {
  g_View.drawingDepth = !g_RenderSettings.mode3D ? 0.0f : z < -16000.0f ? -16000.0f : z > 16000.0f ? 16000.0f : z;
}
void GR_3D_StackClear();
bool GR_3D_StackEmpty();
bool GR_3D_StackPush();
bool GR_3D_StackPop();
bool GR_3D_StackTop();
bool GR_3D_StackDiscard();
void GR_3D_TransformVertex(float* x, float* y, float* z);
void GR_3D_TransformSetIdentity();
void GR_3D_TransformSetTranslation(float x, float y, float z);
void GR_3D_TransformAddTranslation(float x, float y, float z);
void GR_3D_TransformSetScaling(float x, float y, float z);
void GR_3D_TransformAddScaling(float x, float y, float z);
void GR_3D_TransformSetRotationX(float angle);
void GR_3D_TransformAddRotationX(float angle);
void GR_3D_TransformSetRotationY(float angle);
void GR_3D_TransformAddRotationY(float angle);
void GR_3D_TransformSetRotationZ(float angle);
void GR_3D_TransformAddRotationZ(float angle);
void GR_3D_TransformSetRotationAxis(float x, float y, float z, float angle);
void GR_3D_TransformAddRotationAxis(float x, float y, float z, float angle);
void GR_3D_SetProjection(float fx, float fy, float fz, float tx, float ty, float tz, float ux, float uy, float uz);
void GR_3D_SetProjectionExt(float fx, float fy, float fz, float tx, float ty, float tz, float ux, float uy, float uz, float angle, float aspect,
                            float znear, float zfar);
void GR_3D_SetProjectionOrtho(float x, float y, float w, float h, float angle);
void GR_3D_SetProjectionPerspective(float x, float y, float w, float h, float angle);

// The device's 3D render states as the d3d builtins set them.
void GR_3D_Set_Perspective(bool on);
void GR_3D_Set_Hidden(bool on);
void GR_3D_Set_Shading(bool smooth);
void GR_3D_Set_Culling(bool on);
void GR_3D_Set_ZWrite(bool on);
void GR_3D_Set_Fog(bool on, uint32_t colour, float start, float end);
// Lighting on or off, in the shaders' light block and the device.
void GR_3D_Set_Lighting(bool on);

// A matrix of the device (MATRIX_VIEW, MATRIX_PROJECTION, MATRIX_WORLD);
// setting one also makes the view's bounds be worked out again.
void GR_3D_Get_Matrix(int type, float m[16]);
void GR_3D_Set_Matrix(int type, const float m[16]);

// The lights: each writes the shaders' light block and the device's light.
// The ambient colour as the block keeps it and as the device takes it.
void GR_3D_Light_Set_Ambient(uint32_t blockColour, uint32_t deviceColour);
// Light index 0..7; the colour gets alpha 255 (0..1 per byte in the block).
// A direction is normalised; a point light has its range.
void GR_3D_Light_Define_Direction(int index, uint32_t colour, float dx, float dy, float dz);
void GR_3D_Light_Define_Point(int index, uint32_t colour, float x, float y, float z, float range);
void GR_3D_Light_Enable(int index, bool on);
