// The 3D builtins: one registration table for both halves of the family, the
// state, transform, matrix, frustum and light builtins here, the primitive,
// solid and model builtins in Function_D3DModel.cpp.
#include "Files/Function/Function_D3D.h"

#include <cmath>
#include <cstring>

#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Base/Matrix.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_D3DModel.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Texture.h"

// Six planes as (a, b, c, d), filled by Frustum_BuildPlanes and read by Frustum_TestSphere. Until
// the first build the starting values apply: a sphere at (1, 1, 1) with radius 1 sums to -299996
// and is rejected.
float g_FrustumPlanes[6][4] = {{-99999, -99999, -99999, 0}, {-99999, -99999, -99999, 0}, {-99999, -99999, -99999, 0},
                               {-99999, -99999, -99999, 0}, {-99999, -99999, -99999, 0}, {-99999, -99999, -99999, 0}};

// Builds a row-vector matrix, with the translation in the last row. A point is turned about y,
// then x, then z, then scaled along the resulting axes, and moved last, so the scale does not
// touch the translation. Changing the order means reworking each product below.
void Matrix_BuildTransform(float out[16], float x, float y, float z, float xrot, float yrot, float zrot, float xs, float ys,
                           float zs) {
  // Degrees become radians and are negated, which sets the direction of turn. With zrot 90 and
  // unit scales, (1, 0, 0) goes to about (0, -1, 0); with ys 2 it goes to about (0, -2, 0), as
  // scaling follows the turn.
  const float a = -(xrot * 0.017453292f), b = -(yrot * 0.017453292f), c = -(zrot * 0.017453292f);
  const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b), sc = std::sin(c), cc = std::cos(c);
  const float m[16] = {(cc * cb - sc * sa * sb) * xs, (cc * sa * sb + sc * cb) * ys, -sb * ca * zs, 0,
                       -sc * ca * xs,                 cc * ca * ys,                  sa * zs,       0,
                       (cc * sb + sc * sa * cb) * xs, (sc * sb - cc * sa * cb) * ys, cb * ca * zs,  0,
                       x,                             y,                             z,             1};
  std::memcpy(out, m, sizeof m);
}

// Takes view times projection. With row vectors each clip coordinate is the point's dot product
// with one column, so sums and differences of columns give the planes directly, in the space the
// view matrix starts from. Normals point inward: a positive result is on the visible side.
void Frustum_BuildPlanes(const float m[16]) {
  auto column = [&](int i, float* c) {
    // The matrix is stored row by row, so a column takes every fourth value; column 3 yields w.
    for (int r = 0; r < 4; ++r) c[r] = m[r * 4 + i];
  };
  float c0[4], c1[4], c2[4], c3[4];
  column(0, c0);
  column(1, c1);
  column(2, c2);
  column(3, c3);
  for (int k = 0; k < 4; ++k) {
    // Visible points satisfy -w <= x <= w. The lower bound rewritten as x + w >= 0 gives this
    // plane, the upper as w - x >= 0 the next; y is treated the same way.
    g_FrustumPlanes[0][k] = c0[k] + c3[k];
    g_FrustumPlanes[1][k] = c3[k] - c0[k];
    g_FrustumPlanes[2][k] = c3[k] - c1[k];
    g_FrustumPlanes[3][k] = c1[k] + c3[k];
    // Depth runs from 0 to w rather than from -w, so the near plane is column 2 alone and the far
    // plane is w - z. A projection with another depth range would need different planes here.
    g_FrustumPlanes[4][k] = c2[k];
    g_FrustumPlanes[5][k] = c3[k] - c2[k];
  }
  for (float* p : g_FrustumPlanes) {
    // Dividing by the normal's length turns the plane sum into a true distance, which the sphere
    // test needs to compare it with a radius. The fourth value is scaled too: (0, 0, 2, 6) becomes
    // (0, 0, 1, 3).
    const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    // A plane without a direction stays unscaled, since dividing by 0 would fill it with
    // infinities or NaN.
    if (length == 0.0f) continue;
    for (int k = 0; k < 4; ++k) p[k] /= length;
  }
}

// Rejects the sphere once it lies wholly behind one plane. Planes are tried one at a time, so a
// sphere just outside a corner, behind no single plane by its full radius, still returns 1.
int Frustum_TestSphere(float x, float y, float z, float r) {
  for (const float* p : g_FrustumPlanes) {
    // For the plane (0, 0, 1, 3) a sphere at z -5 with radius 1 gives -5 + 3 + 1 = -1 and is
    // rejected; with radius 2 the sum is 0 and it passes this plane.
    if (p[0] * x + p[1] * y + p[2] * z + p[3] + r < 0.0f) return 0;
  }
  return 1;
}

namespace {

// The common parameter list of the builtins below. Both instance parameters are unnamed, so these
// functions cannot depend on who calls them. The (void) casts keep unused named parameters from
// raising warnings.
#define D3D_ARGS RValue& Result, CInstance*, CInstance*, int argc, RValue* arg

// Reports with the fatal flag set. It returns void, so a builtin can report and leave in a single
// return statement.
void Fatal(const char* text) { Code_RuntimeError(text, true); }

// Hands a matrix to the script as one array of 16 reals, row by row, the same layout ReadMatrix
// accepts. The count has to match the number of values after it.
void ReturnMatrix(RValue& result, const float m[16]) {
  Function_ReturnRealArray(result, 16, double(m[0]), double(m[1]), double(m[2]), double(m[3]), double(m[4]), double(m[5]),
                           double(m[6]), double(m[7]), double(m[8]), double(m[9]), double(m[10]), double(m[11]), double(m[12]),
                           double(m[13]), double(m[14]), double(m[15]));
}

// The first row of a matrix argument when it holds exactly 16 values.
bool ReadMatrix(const RValue& v, float out[16]) {
  // The array pointer is read without looking at the value's kind, so callers must have checked
  // for VALUE_ARRAY first.
  const RValueArray* a = v.pArray;
  // The tests depend on their order: the row count has to be known before row 0 is looked at.
  // Further rows are ignored, and a failure leaves out unwritten.
  if (a == nullptr || a->rowCount < 1 || a->pRows[0].length != 16) return false;
  for (int i = 0; i < 16; ++i) out[i] = float(RValue_AsReal(&a->pRows[0].pItems[i]));
  return true;
}

void F_D3DStart(D3D_ARGS) {
  (void)argc;
  (void)arg;
  // Hands back whatever the graphics layer returns for the switch, as d3d_end does with 0.
  Code_ReturnReal(Result, GR_3D_Set(1));
}
void F_D3DEnd(D3D_ARGS) {
  (void)argc;
  (void)arg;
  Code_ReturnReal(Result, GR_3D_Set(0));
}
// Like the other plain setters below, it writes nothing to Result and leaves the state itself to
// the graphics layer.
void F_D3DSetPerspective(D3D_ARGS) {
  (void)Result;
  GR_3D_Set_Perspective(Code_GetArgFlagAtLeastOrZero(argc, arg, 0));
}
void F_D3DSetHidden(D3D_ARGS) {
  (void)Result;
  GR_3D_Set_Hidden(Code_GetArgFlagAtLeastOrZero(argc, arg, 0));
}
void F_D3DSetDepth(D3D_ARGS) {
  (void)Result;
  GR_3D_SetDepth(Code_GetArgSingleOrZero(argc, arg, 0));
}
void F_D3DSetLighting(D3D_ARGS) {
  (void)Result;
  GR_3D_Set_Lighting(Code_GetArgFlagAtLeastOrZero(argc, arg, 0));
}
void F_D3DSetShading(D3D_ARGS) {
  (void)Result;
  GR_3D_Set_Shading(Code_GetArgFlagAtLeastOrZero(argc, arg, 0));
}
void F_D3DSetFog(D3D_ARGS) {
  (void)Result;
  // Start and end keep their low 16 bits, as signed values.
  const int16_t start = int16_t(uint16_t(Code_GetArgBitsTruncatedOrZero(argc, arg, 2)));
  // Values outside the signed 16-bit range wrap before they become floats: 40000 turns into -25536
  // and 70000 into 4464.
  const int16_t end = int16_t(uint16_t(Code_GetArgBitsTruncatedOrZero(argc, arg, 3)));
  GR_3D_Set_Fog(Code_GetArgFlagAtLeastOrZero(argc, arg, 0), uint32_t(Code_GetArgBitsRoundedOrZero(argc, arg, 1)),
                float(start), float(end));
}
void F_D3DSetCulling(D3D_ARGS) {
  (void)Result;
  GR_3D_Set_Culling(Code_GetArgFlagAtLeastOrZero(argc, arg, 0));
}
void F_D3DSetZWriteEnable(D3D_ARGS) {
  (void)Result;
  GR_3D_Set_ZWrite(Code_GetArgFlagAtLeastOrZero(argc, arg, 0));
}
void F_D3DSetProjection(D3D_ARGS) {
  (void)Result;
  GR_3D_SetProjection(Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                      Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                      Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5),
                      Code_GetArgSingleOrZero(argc, arg, 6), Code_GetArgSingleOrZero(argc, arg, 7),
                      Code_GetArgSingleOrZero(argc, arg, 8));
}
void F_D3DSetProjectionExt(D3D_ARGS) {
  (void)Result;
  GR_3D_SetProjectionExt(Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                         Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                         Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5),
                         Code_GetArgSingleOrZero(argc, arg, 6), Code_GetArgSingleOrZero(argc, arg, 7),
                         Code_GetArgSingleOrZero(argc, arg, 8), Code_GetArgSingleOrZero(argc, arg, 9),
                         Code_GetArgSingleOrZero(argc, arg, 10), Code_GetArgSingleOrZero(argc, arg, 11),
                         Code_GetArgSingleOrZero(argc, arg, 12));
}
// The view rectangle (x, y, w, h) at an angle, drawn orthographically or in
// perspective.
void F_D3DSetProjectionOrtho(D3D_ARGS) {
  (void)Result;
  GR_3D_SetProjectionOrtho(Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                           Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                           Code_GetArgSingleOrZero(argc, arg, 4));
}
void F_D3DSetProjectionPerspective(D3D_ARGS) {
  (void)Result;
  GR_3D_SetProjectionPerspective(Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                                 Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                                 Code_GetArgSingleOrZero(argc, arg, 4));
}
// Stricter than the setters above: a wrong count or type is reported as a non-fatal error and the
// blend state is left alone. Result is set to 0 first, so each path returns the same value.
void F_DrawEnableAlphaBlend(D3D_ARGS) {
  Code_ReturnReal(Result, 0.0);
  if (argc != 1) return Code_RuntimeError("Illegal argument count", false);
  if (!Code_ArgIsReal(arg, 0)) return Code_RuntimeError("Illegal argument type: true/false expected", false);
  GR_DrawState_Set_Alpha_Blend(int32_t(Code_GetArgQuantityUnsignedOrZero(argc, arg, 0)));
}
void F_DrawTextureFlush(D3D_ARGS) {
  (void)argc;
  (void)arg;
  Code_ReturnReal(Result, 0.0);
  GR_Texture_Flush_Batch();
}

// The transform builtins keep no state here. Each passes its numbers to the graphics layer, so the
// effect of a set or add, and its order with earlier calls, is decided there.
void F_TransformSetIdentity(D3D_ARGS) { (void)Result; (void)argc; (void)arg; GR_3D_TransformSetIdentity(); }
void F_TransformSetTranslation(D3D_ARGS) {
  (void)Result;
  GR_3D_TransformSetTranslation(Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                                Code_GetArgSingleOrZero(argc, arg, 2));
}
void F_TransformAddTranslation(D3D_ARGS) {
  (void)Result;
  GR_3D_TransformAddTranslation(Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                                Code_GetArgSingleOrZero(argc, arg, 2));
}
void F_TransformSetScaling(D3D_ARGS) {
  (void)Result;
  GR_3D_TransformSetScaling(Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                            Code_GetArgSingleOrZero(argc, arg, 2));
}
void F_TransformAddScaling(D3D_ARGS) {
  (void)Result;
  GR_3D_TransformAddScaling(Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                            Code_GetArgSingleOrZero(argc, arg, 2));
}
void F_TransformSetRotationX(D3D_ARGS) {
  (void)Result;
  GR_3D_TransformSetRotationX(Code_GetArgSingleOrZero(argc, arg, 0));
}
void F_TransformAddRotationX(D3D_ARGS) {
  (void)Result;
  GR_3D_TransformAddRotationX(Code_GetArgSingleOrZero(argc, arg, 0));
}
void F_TransformSetRotationY(D3D_ARGS) {
  (void)Result;
  GR_3D_TransformSetRotationY(Code_GetArgSingleOrZero(argc, arg, 0));
}
void F_TransformAddRotationY(D3D_ARGS) {
  (void)Result;
  GR_3D_TransformAddRotationY(Code_GetArgSingleOrZero(argc, arg, 0));
}
// The axis forms take their first argument as the angle about z.
void F_TransformSetRotationZ(D3D_ARGS) {
  (void)Result;
  GR_3D_TransformSetRotationZ(Code_GetArgSingleOrZero(argc, arg, 0));
}
void F_TransformAddRotationZ(D3D_ARGS) {
  (void)Result;
  GR_3D_TransformAddRotationZ(Code_GetArgSingleOrZero(argc, arg, 0));
}
void F_StackClear(D3D_ARGS) { (void)Result; (void)argc; (void)arg; GR_3D_StackClear(); }
// This and the four stack builtins below turn the graphics layer's bool into 1 or 0 for the
// script.
void F_StackEmpty(D3D_ARGS) { (void)argc; (void)arg; Code_ReturnReal(Result, GR_3D_StackEmpty() ? 1 : 0); }
void F_StackPush(D3D_ARGS) { (void)argc; (void)arg; Code_ReturnReal(Result, GR_3D_StackPush() ? 1 : 0); }
void F_StackPop(D3D_ARGS) { (void)argc; (void)arg; Code_ReturnReal(Result, GR_3D_StackPop() ? 1 : 0); }
void F_StackTop(D3D_ARGS) { (void)argc; (void)arg; Code_ReturnReal(Result, GR_3D_StackTop() ? 1 : 0); }
void F_StackDiscard(D3D_ARGS) { (void)argc; (void)arg; Code_ReturnReal(Result, GR_3D_StackDiscard() ? 1 : 0); }

void F_TransformVertex(D3D_ARGS) {
  if (argc != 3) return Fatal("Illegal argument count or type");
  for (int i = 0; i < 3; ++i) {
    if (!Code_ArgIsReal(arg, i)) return Fatal("Illegal argument type");
  }
  // The loop above has shown all three to be reals, so the values are read directly without
  // conversion.
  float x = float(arg[0].val), y = float(arg[1].val), z = float(arg[2].val);
  // The point is transformed in place through the pointers, so the array below returns the new
  // coordinates.
  GR_3D_TransformVertex(&x, &y, &z);
  Function_ReturnRealArray(Result, 3, double(x), double(y), double(z));
}

// A matrix type argument: 0 view, 1 projection, 2 world.
bool MatrixType(const RValue& v, int* type) {
  // Reads the number directly, so callers check that the argument is a real beforehand. Fractions
  // are cut before the range test: 2.9 counts as 2 and -0.5 as 0.
  const double t = std::trunc(v.val);
  // Written as a negated range test so that NaN, which fails every comparison, is refused as well.
  // On failure the error is already reported and type is left unset.
  if (!(t >= 0.0 && t <= 2.0)) {
    Fatal("Illegal matrix type");
    return false;
  }
  *type = Real_QuantityToInt32(t);
  return true;
}

void F_MatrixGet(D3D_ARGS) {
  if (argc != 1) return Fatal("Illegal argument count");
  if (!Code_ArgIsReal(arg, 0)) return Fatal("Illegal argument type");
  int type = 0;
  // MatrixType has reported the error itself, so a second report here would be a duplicate.
  if (!MatrixType(arg[0], &type)) return;
  float m[16];
  GR_3D_Get_Matrix(type, m);
  ReturnMatrix(Result, m);
}

void F_MatrixSet(D3D_ARGS) {
  (void)Result;
  if (argc != 2) return Fatal("Illegal argument count");
  // The kind test protects ReadMatrix, which would otherwise use the array pointer of a value that
  // is not an array.
  if (!Code_ArgIsReal(arg, 0) || RValue_Kind(&arg[1]) != VALUE_ARRAY) return Fatal("Illegal argument type");
  int type = 0;
  if (!MatrixType(arg[0], &type)) return;
  float m[16];
  // The whole matrix is read before the graphics layer is called, so a bad array leaves the
  // current matrix as it was.
  if (!ReadMatrix(arg[1], m)) return Fatal("Illegal matrix");
  GR_3D_Set_Matrix(type, m);
}

void F_MatrixMultiply(D3D_ARGS) {
  if (argc != 2) return Fatal("Illegal argument count");
  if (RValue_Kind(&arg[0]) != VALUE_ARRAY || RValue_Kind(&arg[1]) != VALUE_ARRAY) return Fatal("Illegal argument type");
  float a[16], b[16], m[16];
  // Both operands are copied into local arrays, and m is separate from both, so neither script
  // array is changed by the product. The order of a and b matters, since matrix products do not
  // commute.
  if (!ReadMatrix(arg[0], a) || !ReadMatrix(arg[1], b)) return Fatal("Illegal matrix");
  Matrix_Multiply(m, a, b);
  ReturnMatrix(Result, m);
}

// Takes position, rotation in degrees and scale, three numbers each. Six zeros followed by 1, 1, 1
// give the identity; a scale of 0 would flatten that axis.
void F_MatrixBuild(D3D_ARGS) {
  if (argc != 9) return Fatal("Illegal argument count or type");
  float v[9];
  for (int i = 0; i < 9; ++i) {
    if (!Code_ArgIsReal(arg, i)) return Fatal("Illegal argument type");
    v[i] = float(arg[i].val);
  }
  float m[16];
  Matrix_BuildTransform(m, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
  ReturnMatrix(Result, m);
}

// Takes a snapshot of the current view and projection. The planes do not follow later matrix
// changes, so a script has to call this again after moving the camera and before testing spheres.
void F_FrustumBuild(D3D_ARGS) {
  (void)arg;
  Code_ReturnReal(Result, 0.0);
  if (argc != 0) return Fatal("Illegal argument count or type");
  float view[16], projection[16], m[16];
  GR_3D_Get_Matrix(MATRIX_VIEW, view);
  GR_3D_Get_Matrix(MATRIX_PROJECTION, projection);
  // View comes first because points are row vectors: they pass through the view and then the
  // projection. Frustum_BuildPlanes relies on this order.
  Matrix_Multiply(m, view, projection);
  Frustum_BuildPlanes(m);
}

void F_FrustumTestSphere(D3D_ARGS) {
  if (argc != 4) return Fatal("Illegal argument count");
  if (!Code_ArgIsReal(arg, 0)) return Fatal("Illegal argument type");
  // Returns 1 or 0 against the planes of the last frustum_build, whatever the matrices are now.
  Code_ReturnReal(Result,
                  Frustum_TestSphere(Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                                     Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3)));
}

// A light index 0..7; the non-fatal index error otherwise.
bool LightIndex(int argc, const RValue* arg, int* index) {
  // The number is cut to an integer before the range test, so 7.9 is light 7 and 8 is refused. The
  // index is written only on success, so callers must leave when this returns false.
  const int32_t i = Code_GetArgQuantityTruncatedOrZero(argc, arg, 0);
  if (i < 0 || i > 7) {
    Code_RuntimeError("Light index out of range - must be between 0 and 7 (inclusive)", false);
    return false;
  }
  *index = i;
  return true;
}

void F_LightDefineAmbient(D3D_ARGS) {
  (void)Result;
  // A missing or non-numeric colour is passed over silently, leaving the ambient light as it was.
  if (argc < 1 || !Code_ArgIsReal(arg, 0)) return;
  const uint32_t colour = Code_GetArgQuantityUnsignedOrZero(argc, arg, 0);
  // The one script argument goes on twice, converted in two ways, so the graphics layer receives
  // both forms.
  GR_3D_Light_Set_Ambient(colour, uint32_t(Code_GetArgBitsTruncatedOrZero(argc, arg, 0)));
}

void F_LightDefineDirection(D3D_ARGS) {
  // Set before the index check and not changed afterwards, so a script gets -1 whether or not the
  // light was defined. The point and enable builtins below do the same.
  Code_ReturnReal(Result, -1);
  int index = 0;
  if (!LightIndex(argc, arg, &index)) return;
  // Scripts give the index, the direction and then the colour, while the graphics call wants the
  // colour straight after the index.
  const uint32_t colour = uint32_t(Code_GetArgBitsTruncatedOrZero(argc, arg, 4));
  const float dx = Code_GetArgSingleOrZero(argc, arg, 1), dy = Code_GetArgSingleOrZero(argc, arg, 2),
              dz = Code_GetArgSingleOrZero(argc, arg, 3);
  GR_3D_Light_Define_Direction(index, colour, dx, dy, dz);
}

void F_LightDefinePoint(D3D_ARGS) {
  Code_ReturnReal(Result, -1);
  int index = 0;
  if (!LightIndex(argc, arg, &index)) return;
  // The range takes index 4 here, which moves the colour to 5, one place later than for a
  // directional light.
  const uint32_t colour = uint32_t(Code_GetArgBitsTruncatedOrZero(argc, arg, 5));
  const float x = Code_GetArgSingleOrZero(argc, arg, 1), y = Code_GetArgSingleOrZero(argc, arg, 2),
              z = Code_GetArgSingleOrZero(argc, arg, 3), range = Code_GetArgSingleOrZero(argc, arg, 4);
  GR_3D_Light_Define_Point(index, colour, x, y, z, range);
}

void F_LightEnable(D3D_ARGS) {
  Code_ReturnReal(Result, -1);
  int index = 0;
  if (!LightIndex(argc, arg, &index)) return;
  GR_3D_Light_Enable(index, Code_GetArgFlagAtLeastOrZero(argc, arg, 1));
}

#undef D3D_ARGS

// The number in each row is the argument count. Builtins that compare argc for equality, such as
// matrix_build with 9, expect the same number, so change both together. Some functions stand under
// two names, and an edit to one of those affects both.
constexpr BuiltinRecord kStateBuiltins[] = {
    {"d3d_start", F_D3DStart, 0},
    {"d3d_end", F_D3DEnd, 0},
    {"d3d_set_perspective", F_D3DSetPerspective, 1},
    {"d3d_set_hidden", F_D3DSetHidden, 1},
    {"d3d_set_depth", F_D3DSetDepth, 1},
    {"d3d_set_lighting", F_D3DSetLighting, 1},
    {"d3d_set_shading", F_D3DSetShading, 1},
    {"d3d_set_fog", F_D3DSetFog, 4},
    {"d3d_set_culling", F_D3DSetCulling, 1},
    {"d3d_set_zwriteenable", F_D3DSetZWriteEnable, 1},
    {"d3d_set_projection", F_D3DSetProjection, 9},
    {"d3d_set_projection_ext", F_D3DSetProjectionExt, 13},
    {"d3d_set_projection_ortho", F_D3DSetProjectionOrtho, 5},
    {"d3d_set_projection_perspective", F_D3DSetProjectionPerspective, 5},
    {"draw_enable_alphablend", F_DrawEnableAlphaBlend, 1},
    {"Kivo_EnableAlphaBlend", F_DrawEnableAlphaBlend, 1},
    {"draw_texture_flush", F_DrawTextureFlush, 0},
    {"d3d_transform_set_identity", F_TransformSetIdentity, 0},
    {"d3d_transform_set_translation", F_TransformSetTranslation, 3},
    {"d3d_transform_add_translation", F_TransformAddTranslation, 3},
    {"d3d_transform_set_scaling", F_TransformSetScaling, 3},
    {"d3d_transform_add_scaling", F_TransformAddScaling, 3},
    {"d3d_transform_set_rotation_x", F_TransformSetRotationX, 1},
    {"d3d_transform_add_rotation_x", F_TransformAddRotationX, 1},
    {"d3d_transform_set_rotation_y", F_TransformSetRotationY, 1},
    {"d3d_transform_add_rotation_y", F_TransformAddRotationY, 1},
    {"d3d_transform_set_rotation_z", F_TransformSetRotationZ, 1},
    {"d3d_transform_set_rotation_axis", F_TransformSetRotationZ, 4},
    {"d3d_transform_add_rotation_z", F_TransformAddRotationZ, 1},
    {"d3d_transform_add_rotation_axis", F_TransformAddRotationZ, 4},
    {"d3d_transform_stack_clear", F_StackClear, 0},
    {"d3d_transform_stack_empty", F_StackEmpty, 0},
    {"d3d_transform_stack_push", F_StackPush, 0},
    {"d3d_transform_stack_pop", F_StackPop, 0},
    {"d3d_transform_stack_top", F_StackTop, 0},
    {"d3d_transform_stack_discard", F_StackDiscard, 0},
    {"d3d_transform_vertex", F_TransformVertex, 3},
    {"matrix_get", F_MatrixGet, 1},
    {"matrix_set", F_MatrixSet, 2},
    {"matrix_multiply", F_MatrixMultiply, 2},
    {"matrix_build", F_MatrixBuild, 9},
    {"frustum_build", F_FrustumBuild, 0},
    {"frustum_test_sphere", F_FrustumTestSphere, 4},
    {"d3d_light_define_ambient", F_LightDefineAmbient, 1},
    {"d3d_light_define_direction", F_LightDefineDirection, 5},
    {"d3d_light_define_point", F_LightDefinePoint, 6},
    {"d3d_light_enable", F_LightEnable, 2},
};

}  // namespace

// One call covers the whole family: the table above goes in first, then the primitive, solid and
// model builtins add theirs.
void Function_D3D_Register() {
  Code_Function_AddTable(kStateBuiltins);
  Function_D3DModel_Register();
}
