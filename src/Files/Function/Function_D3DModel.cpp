// The 3D primitive, solid and model builtins: each converts its arguments
// (numbers narrowed to floats; model index, primitive kind, colour and steps
// rounded; flags at least 0.5) and calls one worker of the graphics engine.
#include "Files/Function/Function_D3DModel.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_D3DPrimitive.h"
#include "Files/Graphics/Model.h"
#include "Files/Base/LoadSave.h"

namespace {

// The parameter list shared by the builtins below. The two instance parameters have no names, so
// no body can use them. Result, argc and arg are fixed names: SOLID_ARGS and MODEL_SOLID_ARGS pick
// up argc and arg from the function they are expanded in, so renaming them here breaks both
// macros.
#define D3D_ARGS RValue& Result, CInstance*, CInstance*, int argc, RValue* arg

// Passes a texture on as the bits of its pointer, without following the pointer here. A call that
// leaves the argument out gives 0: with argc 1, Texture(argc, arg, 1) finds 1 < 1 false and
// returns without touching arg[1].
int64_t Texture(int argc, const RValue* arg, int i) { return i < argc ? int64_t(Code_GetArgPointer(arg, i)) : 0; }

void F_PrimitiveBegin(D3D_ARGS) {
  (void)Result;
  // The form without a texture passes -1 in the texture's place. That differs from the 0 that
  // Texture yields for an omitted argument, so the worker receives two distinct values for the two
  // cases.
  GR_D3D_Primitive_Begin(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), -1);
}
void F_PrimitiveBeginTexture(D3D_ARGS) {
  (void)Result;
  GR_D3D_Primitive_Begin(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), Texture(argc, arg, 1));
}
void F_PrimitiveEnd(D3D_ARGS) { (void)Result; (void)argc; (void)arg; GR_D3D_Primitive_End(); }
// d3d_vertex and its texture and normal forms: only x, y and z are read, the
// further arguments of the two forms are not.
void F_Vertex(D3D_ARGS) {
  (void)Result;
  GR_D3D_Vertex(Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                Code_GetArgSingleOrZero(argc, arg, 2));
}
void F_VertexColour(D3D_ARGS) {
  (void)Result;
  // The cast makes the rounded colour unsigned. A negative number wraps modulo 2^32, so -1 reaches
  // the worker as 4294967295. The number after the colour stays a float and keeps its fraction.
  GR_D3D_Vertex_Colour(Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                       Code_GetArgSingleOrZero(argc, arg, 2), uint32_t(Code_GetArgQuantityRoundedOrZero(argc, arg, 3)),
                       Code_GetArgSingleOrZero(argc, arg, 4));
}
void F_VertexTextureColour(D3D_ARGS) {
  (void)Result;
  // Arguments 3 and 4 are the texture coordinates, which pushes the colour to 5 and the number
  // after it to 6.
  GR_D3D_Vertex_Texture_Colour(Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                               Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                               Code_GetArgSingleOrZero(argc, arg, 4),
                               uint32_t(Code_GetArgQuantityRoundedOrZero(argc, arg, 5)),
                               Code_GetArgSingleOrZero(argc, arg, 6));
}
void F_VertexNormalColour(D3D_ARGS) {
  (void)Result;
  // The normal takes arguments 3 to 5, so the colour sits at 6 here, one place later than in the
  // textured form.
  GR_D3D_Vertex_Normal_Colour(Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                              Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                              Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5),
                              uint32_t(Code_GetArgQuantityRoundedOrZero(argc, arg, 6)),
                              Code_GetArgSingleOrZero(argc, arg, 7));
}
void F_VertexNormalTexture(D3D_ARGS) {
  (void)Result;
  // The normal comes before the texture coordinates: 3 to 5, then 6 and 7. The form with a colour
  // keeps these places and appends to them.
  GR_D3D_Vertex_Normal_Texture(Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                               Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                               Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5),
                               Code_GetArgSingleOrZero(argc, arg, 6), Code_GetArgSingleOrZero(argc, arg, 7));
}
void F_VertexNormalTextureColour(D3D_ARGS) {
  (void)Result;
  GR_D3D_Vertex_Normal_Texture_Colour(Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                                      Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                                      Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5),
                                      Code_GetArgSingleOrZero(argc, arg, 6), Code_GetArgSingleOrZero(argc, arg, 7),
                                      uint32_t(Code_GetArgQuantityRoundedOrZero(argc, arg, 8)),
                                      Code_GetArgSingleOrZero(argc, arg, 9));
}

// Solids: x1, y1, z1, x2, y2, z2, texture, horizontal and vertical repeat.
#define SOLID_ARGS                                                                                     \
  Texture(argc, arg, 6), Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1), \
      Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),                    \
      Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5),                    \
      Code_GetArgSingleOrZero(argc, arg, 7), Code_GetArgSingleOrZero(argc, arg, 8)
// The macro moves the texture to the front: the script gives it as argument 6, the worker wants it
// first. A call with 0, 0, 0, 32, 32, 16, tex, 1, 2 arrives as tex, 0, 0, 0, 32, 32, 16, 1, 2.
void F_DrawBlock(D3D_ARGS) { (void)Result; GR_D3D_Draw_Block(SOLID_ARGS); }
void F_DrawWall(D3D_ARGS) { (void)Result; GR_D3D_Draw_Wall(SOLID_ARGS); }
void F_DrawFloor(D3D_ARGS) { (void)Result; GR_D3D_Draw_Floor(SOLID_ARGS); }
void F_DrawEllipsoid(D3D_ARGS) {
  (void)Result;
  // The step count is argument 9, straight after the nine shared ones, because an ellipsoid takes
  // no flag. Cylinder and cone have their flag there and their steps at 10.
  GR_D3D_Draw_Ellipsoid(SOLID_ARGS, Code_GetArgQuantityRoundedOrZero(argc, arg, 9));
}
void F_DrawCylinder(D3D_ARGS) {
  (void)Result;
  // Argument 9 is a flag by the threshold rule, so 0.5 counts as set and 0.4 does not. The step
  // count after it is rounded instead.
  GR_D3D_Draw_Cylinder(SOLID_ARGS, Code_GetArgFlagAtLeastOrZero(argc, arg, 9),
                       Code_GetArgQuantityRoundedOrZero(argc, arg, 10));
}
void F_DrawCone(D3D_ARGS) {
  (void)Result;
  GR_D3D_Draw_Cone(SOLID_ARGS, Code_GetArgFlagAtLeastOrZero(argc, arg, 9),
                   Code_GetArgQuantityRoundedOrZero(argc, arg, 10));
}
#undef SOLID_ARGS

// The number handed back is what the other model builtins expect as their argument 0.
void F_ModelCreate(D3D_ARGS) { (void)argc; (void)arg; Code_ReturnReal(Result, Model_Create()); }
void F_ModelDestroy(D3D_ARGS) {
  (void)Result;
  Model_Destroy(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
}
void F_ModelClear(D3D_ARGS) {
  (void)Result;
  Model_Clear(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
}

// The check for save and load, stricter than the converting readers used elsewhere: the index must
// already be a real and the name a string with a buffer. The argc test has to stay first, since it
// keeps the later terms from reading arg[1] in a short call.
bool ModelAndName(int argc, const RValue* arg) {
  return argc >= 2 && RValue_Kind(&arg[0]) == VALUE_REAL && RValue_Kind(&arg[1]) == VALUE_STRING && arg[1].pString != nullptr;
}

void F_ModelSave(D3D_ARGS) {
  // Set before the checks and not changed afterwards, so the result is -1 whether or not the model
  // was written.
  Code_ReturnReal(Result, -1);
  if (!ModelAndName(argc, arg)) return;
  char path[1024];
  LoadSave_SavePath(arg[1].pString, path, sizeof path);
  // An empty path means that no place to save to was found for this name, and the call ends
  // without a message.
  if (path[0] == '\0') return;
  // The directory has to exist before the model is written into it, so this comes ahead of
  // Model_Save.
  File_CreatePathDirectory(path);
  Model_Save(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), path);
}

void F_ModelLoad(D3D_ARGS) {
  // The result has three values: -1 for arguments of the wrong kind or number, 0 when neither
  // place has the file, and 1 once a file was found.
  Code_ReturnReal(Result, -1);
  if (!ModelAndName(argc, arg)) return;
  const char* name = arg[1].pString;
  char path[1024];
  // Neither branch below may run, and the test after them reads the first character, so the buffer
  // must start out as an empty string.
  path[0] = '\0';
  // The save area is asked first, so a saved file hides a bundled one of the same name.
  if (LoadSave_SaveFileExists(name)) {
    LoadSave_SavePath(name, path, sizeof path);
  } else if (LoadSave_BundleFileExists(name)) {
    LoadSave_BundlePath(name, path, sizeof path);
  }
  if (path[0] == '\0') {
    Code_ReturnReal(Result, 0);
    DebugConsole->Output("d3d_model_load - unable to find file %s\n", name);
    return;
  }
  // The 1 is set before the load and tells that the file was found. What Model_Load makes of its
  // content does not change it.
  Code_ReturnReal(Result, 1);
  Model_Load(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), path);
}

void F_ModelDraw(D3D_ARGS) {
  (void)Result;
  // The worker takes the texture second, ahead of the position, while the script gives it last as
  // argument 4. If it is left out, Texture supplies 0.
  Model_Draw(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), Texture(argc, arg, 4),
             Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2),
             Code_GetArgSingleOrZero(argc, arg, 3));
}
void F_ModelPrimitiveBegin(D3D_ARGS) {
  (void)Result;
  Model_PrimitiveBegin(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), Code_GetArgQuantityRoundedOrZero(argc, arg, 1));
}
void F_ModelPrimitiveEnd(D3D_ARGS) {
  (void)Result;
  Model_PrimitiveEnd(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
}
void F_ModelVertex(D3D_ARGS) {
  (void)Result;
  // The model index occupies argument 0, so the places match the d3d_vertex family shifted by one:
  // x, y and z are 1 to 3 here instead of 0 to 2.
  Model_Vertex(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
               Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3));
}
void F_ModelVertexColour(D3D_ARGS) {
  (void)Result;
  // The colour goes to the model worker as the reader returns it, without the cast to unsigned
  // that the direct drawing forms apply.
  Model_VertexColour(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                     Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                     Code_GetArgQuantityRoundedOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5));
}
void F_ModelVertexTexture(D3D_ARGS) {
  (void)Result;
  // Unlike d3d_vertex_texture, which shares the plain vertex function, the model form has its own
  // worker and passes the texture coordinates on. The same holds for d3d_model_vertex_normal.
  Model_VertexTexture(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                      Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                      Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5));
}
void F_ModelVertexTextureColour(D3D_ARGS) {
  (void)Result;
  Model_VertexTextureColour(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                            Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                            Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5),
                            Code_GetArgQuantityRoundedOrZero(argc, arg, 6), Code_GetArgSingleOrZero(argc, arg, 7));
}
void F_ModelVertexNormal(D3D_ARGS) {
  (void)Result;
  Model_VertexNormal(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                     Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                     Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5),
                     Code_GetArgSingleOrZero(argc, arg, 6));
}
void F_ModelVertexNormalColour(D3D_ARGS) {
  (void)Result;
  Model_VertexNormalColour(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                           Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                           Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5),
                           Code_GetArgSingleOrZero(argc, arg, 6), Code_GetArgQuantityRoundedOrZero(argc, arg, 7),
                           Code_GetArgSingleOrZero(argc, arg, 8));
}
void F_ModelVertexNormalTexture(D3D_ARGS) {
  (void)Result;
  Model_VertexNormalTexture(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                            Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                            Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5),
                            Code_GetArgSingleOrZero(argc, arg, 6), Code_GetArgSingleOrZero(argc, arg, 7),
                            Code_GetArgSingleOrZero(argc, arg, 8));
}
void F_ModelVertexNormalTextureColour(D3D_ARGS) {
  (void)Result;
  // The longest vertex form: index 0, position 1 to 3, normal 4 to 6, texture coordinates 7 and 8,
  // colour 9 and the last number at 10, eleven arguments in all.
  Model_VertexNormalTextureColour(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                                  Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                                  Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5),
                                  Code_GetArgSingleOrZero(argc, arg, 6), Code_GetArgSingleOrZero(argc, arg, 7),
                                  Code_GetArgSingleOrZero(argc, arg, 8), Code_GetArgQuantityRoundedOrZero(argc, arg, 9),
                                  Code_GetArgSingleOrZero(argc, arg, 10));
}

// Model solids: model, x1, y1, z1, x2, y2, z2, horizontal and vertical repeat.
#define MODEL_SOLID_ARGS                                                                                               \
  Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3), \
      Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5),                                    \
      Code_GetArgSingleOrZero(argc, arg, 6), Code_GetArgSingleOrZero(argc, arg, 7),                                    \
      Code_GetArgSingleOrZero(argc, arg, 8)
// Model solids take no texture argument; it is given when the model is drawn. The two repeats
// therefore stand at 7 and 8, straight after the corners.
void F_ModelBlock(D3D_ARGS) {
  (void)Result;
  Model_Block(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), MODEL_SOLID_ARGS);
}
void F_ModelWall(D3D_ARGS) {
  (void)Result;
  Model_Wall(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), MODEL_SOLID_ARGS);
}
void F_ModelFloor(D3D_ARGS) {
  (void)Result;
  Model_Floor(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), MODEL_SOLID_ARGS);
}
void F_ModelEllipsoid(D3D_ARGS) {
  (void)Result;
  // The step count goes before the shared solid arguments, the reverse of GR_D3D_Draw_Ellipsoid,
  // which takes it last.
  Model_Ellipsoid(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), Code_GetArgQuantityRoundedOrZero(argc, arg, 9),
                  MODEL_SOLID_ARGS);
}
void F_ModelCylinder(D3D_ARGS) {
  (void)Result;
  // Flag and steps again precede the corners. They keep the script places 9 and 10 of
  // d3d_draw_cylinder, because the model index in front makes up for the absent texture.
  Model_Cylinder(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), Code_GetArgFlagAtLeastOrZero(argc, arg, 9),
                 Code_GetArgQuantityRoundedOrZero(argc, arg, 10), MODEL_SOLID_ARGS);
}
void F_ModelCone(D3D_ARGS) {
  (void)Result;
  Model_Cone(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), Code_GetArgFlagAtLeastOrZero(argc, arg, 9),
             Code_GetArgQuantityRoundedOrZero(argc, arg, 10), MODEL_SOLID_ARGS);
}
#undef MODEL_SOLID_ARGS
#undef D3D_ARGS

// One row gives the script name, the function and the argument count. The count is one more than
// the highest place the function reads: F_ModelCone reads up to arg[10] and is listed with 11. The
// two exceptions are the texture and normal names that share F_Vertex, which list 5 and 6 although
// three are read. The spellings color and colour share one function, so a new colour form needs
// two rows.
constexpr BuiltinRecord kModelBuiltins[] = {
    {"d3d_primitive_begin", F_PrimitiveBegin, 1},
    {"d3d_primitive_begin_texture", F_PrimitiveBeginTexture, 2},
    {"d3d_primitive_end", F_PrimitiveEnd, 0},
    {"d3d_vertex", F_Vertex, 3},
    {"d3d_vertex_texture", F_Vertex, 5},
    {"d3d_vertex_normal", F_Vertex, 6},
    {"d3d_vertex_color", F_VertexColour, 5},
    {"d3d_vertex_colour", F_VertexColour, 5},
    {"d3d_vertex_texture_color", F_VertexTextureColour, 7},
    {"d3d_vertex_texture_colour", F_VertexTextureColour, 7},
    {"d3d_vertex_normal_color", F_VertexNormalColour, 8},
    {"d3d_vertex_normal_colour", F_VertexNormalColour, 8},
    {"d3d_vertex_normal_texture", F_VertexNormalTexture, 8},
    {"d3d_vertex_normal_texture_color", F_VertexNormalTextureColour, 10},
    {"d3d_vertex_normal_texture_colour", F_VertexNormalTextureColour, 10},
    {"d3d_draw_block", F_DrawBlock, 9},
    {"d3d_draw_wall", F_DrawWall, 9},
    {"d3d_draw_floor", F_DrawFloor, 9},
    {"d3d_draw_ellipsoid", F_DrawEllipsoid, 10},
    {"d3d_draw_cylinder", F_DrawCylinder, 11},
    {"d3d_draw_cone", F_DrawCone, 11},
    {"d3d_model_create", F_ModelCreate, 0},
    {"d3d_model_destroy", F_ModelDestroy, 1},
    {"d3d_model_clear", F_ModelClear, 1},
    {"d3d_model_save", F_ModelSave, 2},
    {"d3d_model_load", F_ModelLoad, 2},
    {"d3d_model_draw", F_ModelDraw, 5},
    {"d3d_model_primitive_begin", F_ModelPrimitiveBegin, 2},
    {"d3d_model_primitive_end", F_ModelPrimitiveEnd, 1},
    {"d3d_model_vertex", F_ModelVertex, 4},
    {"d3d_model_vertex_color", F_ModelVertexColour, 6},
    {"d3d_model_vertex_colour", F_ModelVertexColour, 6},
    {"d3d_model_vertex_texture", F_ModelVertexTexture, 6},
    {"d3d_model_vertex_texture_color", F_ModelVertexTextureColour, 8},
    {"d3d_model_vertex_texture_colour", F_ModelVertexTextureColour, 8},
    {"d3d_model_vertex_normal", F_ModelVertexNormal, 7},
    {"d3d_model_vertex_normal_color", F_ModelVertexNormalColour, 9},
    {"d3d_model_vertex_normal_colour", F_ModelVertexNormalColour, 9},
    {"d3d_model_vertex_normal_texture", F_ModelVertexNormalTexture, 9},
    {"d3d_model_vertex_normal_texture_color", F_ModelVertexNormalTextureColour, 11},
    {"d3d_model_vertex_normal_texture_colour", F_ModelVertexNormalTextureColour, 11},
    {"d3d_model_block", F_ModelBlock, 9},
    {"d3d_model_wall", F_ModelWall, 9},
    {"d3d_model_floor", F_ModelFloor, 9},
    {"d3d_model_ellipsoid", F_ModelEllipsoid, 10},
    {"d3d_model_cylinder", F_ModelCylinder, 11},
    {"d3d_model_cone", F_ModelCone, 11},
};

}  // namespace

// Adds the table in its written order.
void Function_D3DModel_Register() { Code_Function_AddTable(kModelBuiltins); }
