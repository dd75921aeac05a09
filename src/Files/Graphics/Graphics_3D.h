// 3D mode, the drawing depth of 2D drawing, the world-matrix stack and the
// transform and projection workers of the d3d builtins. The matrices live in
// the device layer (GR_D3D_Get_Matrix / GR_D3D_Set_Matrix).
#pragma once

#include <cstdint>

// The 3D mode flag (g_RenderSettings.mode3D) lives with the render states,
// which turn depth testing on and off by it.
#include "Files/Graphics_API/RenderState.h"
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
