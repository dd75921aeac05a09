// The 3D builtins (d3d_*, matrix_*, frustum_*): 3D state, transforms, raw
// matrices, a view frustum for culling spheres, eight lights, 3D primitive
// lists, solids and models. Each converts its arguments and calls one
// operation of the graphics engine; the matrix built by matrix_build and the
// frustum planes are this family's own.
#pragma once

void Function_D3D_Register();

// The transform of matrix_build: rotations in degrees, applied negated.
void Matrix_BuildTransform(float out[16], float x, float y, float z, float xrot, float yrot, float zrot, float xs, float ys,
                           float zs);
// The planes of M = view x projection, each divided by the length of its
// normal.
void Frustum_BuildPlanes(const float m[16]);
// 0 when the sphere lies wholly outside one of the planes, else 1.
int Frustum_TestSphere(float x, float y, float z, float r);
