// The shader builtins. Each stores its default result first; argument-count
// and argument-kind errors are non-fatal run-time errors after which the
// builtin keeps its default.
#include "Files/Function/Function_Shader.h"

#include <cmath>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/D3DDevice.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Shader_Load.h"
#include "Files/Graphics_API/Textures.h"
#include "Files/Graphics_API/ShadersM.h"

namespace {

// The parameter list shared by the builtins below. The two instances stay unnamed because no
// shader builtin uses them, and the macro is undefined again before the table.
#define SHADER_ARGS RValue& Result, CInstance*, CInstance*, int argc, RValue* arg

// Returns void so that a builtin can report and leave in one statement, as in "return Error(...)".
void Error(const char* text) { Code_RuntimeError(text, false); }
bool IsString(const RValue& v) { return RValue_Kind(&v) == VALUE_STRING; }
bool IsArray(const RValue& v) { return RValue_Kind(&v) == VALUE_ARRAY; }

// A shader handle: the real truncated; "Illegal shader handle" when it names
// no record.
bool ReadHandle(const RValue& v, int32_t* handle) {
  *handle = Real_WithinToInt32(v.val, -2);
  return true;
}
// Null means the error has already been reported, so callers just return and keep their default
// result.
ShaderRecord* CheckedShader(const RValue& v) {
  int32_t handle = 0;
  ReadHandle(v, &handle);
  ShaderRecord* s = Shader_Get(handle);
  if (s == nullptr) Error("Illegal shader handle");
  return s;
}

// Reads the real without looking at the value's kind; callers must have checked with
// Code_ArgIsReal first.
int32_t UniformHandle(const RValue& v) {
  return Real_WithinToInt32(v.val, -1);
}

// A uniform write goes to the shader about to draw: what is batched is drawn
// first, and a pending shader change takes effect.
void PrepareUniformWrite() {
  // The flush has to precede the shader change, or geometry batched under the old shader would be
  // drawn with the new one.
  GR_D3D_Flush_Batch();
  if (g_ShaderState.changed) GR_Shader_Apply();
}

// The first row of an array value (null when there is none).
const RValueArrayRow* FirstRow(const RValue& v) {
  // Reads the array pointer directly, so the value must already be known to be an array.
  const RValueArray* a = v.pArray;
  if (a == nullptr || a->rowCount < 1 || a->pRows == nullptr) return nullptr;
  return &a->pRows[0];
}

// Textures reach scripts as numbers or as pointers, so both are accepted; strings and arrays are
// not.
bool IsTextureValue(const RValue& v) {
  const uint32_t k = RValue_Kind(&v);
  return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_PTR;
}

int64_t TextureValue(const RValue& v) {
  // A pointer is taken by its bits, since a double cannot hold every 64-bit value exactly. The
  // other kinds accepted by IsTextureValue go through a real.
  if (RValue_Kind(&v) == VALUE_PTR) return int64_t(reinterpret_cast<intptr_t>(v.ptr));
  const double d = RValue_AsReal(&v);
  return Real_WithinToInt64(d, -2);
}

void F_ShaderSet(SHADER_ARGS) {
  Code_ReturnReal(Result, -1.0);
  if (argc != 1) return Error("shader_set: Illegal argument count");
  if (!Code_ArgIsReal(arg, 0)) return Error("Illegal argument type");
  int32_t handle = 0;
  ReadHandle(arg[0], &handle);
  ShaderRecord* shader = nullptr;
  // A handle of -1 skips the lookup and leaves the shader null, which makes shader_set(-1) act
  // like shader_reset. Any other handle must name a record, or the current shader stays as it is.
  if (handle != -1) {
    shader = Shader_Get(handle);
    if (shader == nullptr) return Error("Illegal shader handle");
  }
  GR_Shader_Set_Pending(shader);
  // Applied at once when the state is marked as changed, not left for the next uniform write to
  // pick up.
  if (g_ShaderState.changed) GR_Shader_Apply();
}

void F_ShaderReset(SHADER_ARGS) {
  Code_ReturnReal(Result, -1.0);
  (void)arg;
  if (argc != 0) return Error("shader_set: Illegal argument count");
  // Null stands for no script shader, the same value F_ShaderSet passes for -1.
  GR_Shader_Set_Pending(nullptr);
  if (g_ShaderState.changed) GR_Shader_Apply();
}

void F_ShaderGetUniform(SHADER_ARGS) {
  Code_ReturnReal(Result, -1.0);
  if (argc != 2) return Error("shader_get_uniform: Illegal argument count");
  if (!Code_ArgIsReal(arg, 0) || !IsString(arg[1])) return Error("Illegal argument type");
  const ShaderRecord* s = CheckedShader(arg[0]);
  if (s == nullptr) return;
  // The number found is the handle scripts later pass to the shader_set_uniform builtins. A string
  // value without text is searched as an empty name, so the finder never gets a null pointer.
  Code_ReturnReal(Result, GR_Shader_Find_Uniform(s, arg[1].pString != nullptr ? arg[1].pString : ""));
}

void F_ShaderGetSamplerIndex(SHADER_ARGS) {
  Code_ReturnReal(Result, -1.0);
  if (argc != 2) return Error("shader_get_sampler_index: Illegal argument count");
  if (!Code_ArgIsReal(arg, 0) || !IsString(arg[1])) return Error("Illegal argument type");
  const ShaderRecord* s = CheckedShader(arg[0]);
  if (s == nullptr) return;
  Code_ReturnReal(Result, GR_Shader_Find_Sampler(s, arg[1].pString != nullptr ? arg[1].pString : ""));
}

// shader_set_uniform_f and _i: a uniform handle and 1 to 4 reals.
bool ReadUniformValues(const char* countError, int argc, const RValue* arg, float values[4]) {
  // The count includes the handle, so 2 to 5 arguments mean 1 to 4 values. The table registers
  // these builtins with kArgCountAny, which leaves this as the check of the range.
  if (argc < 2 || argc > 5) {
    Error(countError);
    return false;
  }
  for (int i = 0; i < argc; ++i) {
    if (!Code_ArgIsReal(arg, i)) {
      Error("Illegal argument type");
      return false;
    }
  }
  // Argument i + 1 goes to slot i and unused slots become 0: a call with a handle, 5 and 7 gives
  // 5, 7, 0, 0. The callers pass argc - 1, here 2, as the number of values.
  for (int i = 0; i < 4; ++i) values[i] = i + 1 < argc ? float(arg[i + 1].val) : 0.0f;
  return true;
}

void F_ShaderSetUniformF(SHADER_ARGS) {
  Code_ReturnReal(Result, -1.0);
  float values[4];
  if (!ReadUniformValues("shader_set_uniform_f: Illegal argument count", argc, arg, values)) return;
  // Done only once the arguments have passed, so a rejected call does not break up the batch. The
  // result stays -1 after a successful write as well.
  PrepareUniformWrite();
  GR_Shader_Set_Uniform_F(UniformHandle(arg[0]), argc - 1, values);
}

void F_ShaderSetUniformI(SHADER_ARGS) {
  Code_ReturnReal(Result, -1.0);
  float values[4];
  if (!ReadUniformValues("shader_set_uniform_i: Illegal argument count", argc, arg, values)) return;
  PrepareUniformWrite();
  // The values are still floats here; the integer form differs from F_ShaderSetUniformF in the
  // setter it calls.
  GR_Shader_Set_Uniform_I(UniformHandle(arg[0]), argc - 1, values);
}

// The array forms: a real and an array whose first row holds the values.
const RValueArrayRow* ReadArrayArgs(int argc, const RValue* arg) {
  // A wrong number of arguments is reported as a wrong type, since one test covers both.
  if (argc != 2 || !Code_ArgIsReal(arg, 0) || !IsArray(arg[1])) {
    Error("Illegal argument type");
    return nullptr;
  }
  const RValueArrayRow* row = FirstRow(arg[1]);
  // At least one value is required, so the callers' buffers are never empty and the length can be
  // used as a size.
  if (row == nullptr || row->length < 1) {
    Error("Illegal array count");
    return nullptr;
  }
  return row;
}

void F_ShaderSetUniformFArray(SHADER_ARGS) {
  Code_ReturnReal(Result, -1.0);
  const RValueArrayRow* row = ReadArrayArgs(argc, arg);
  if (row == nullptr) return;
  // Copied into a float buffer because array items are full values of varying kinds. Only the
  // first row is used; further rows are ignored.
  std::vector<float> values(size_t(row->length));
  for (int32_t i = 0; i < row->length; ++i) values[size_t(i)] = float(RValue_AsReal(&row->pItems[i]));
  PrepareUniformWrite();
  GR_Shader_Set_Uniform_Floats(UniformHandle(arg[0]), row->length, values.data());
}

void F_ShaderSetUniformIArray(SHADER_ARGS) {
  Code_ReturnReal(Result, -1.0);
  const RValueArrayRow* row = ReadArrayArgs(argc, arg);
  if (row == nullptr) return;
  // One 32-bit integer per item, the same size as a float, so the length counts the same number of
  // slots when the buffer is handed on as floats.
  std::vector<int32_t> values(size_t(row->length));
  for (int32_t i = 0; i < row->length; ++i) {
    values[size_t(i)] = Real_WithinToInt32(RValue_AsReal(&row->pItems[i]), 0);
  }
  PrepareUniformWrite();
  // Integers go in as their bits: the write copies bytes.
  GR_Shader_Set_Uniform_Floats(UniformHandle(arg[0]), row->length, reinterpret_cast<const float*>(values.data()));
}

void F_ShaderSetUniformMatrix(SHADER_ARGS) {
  Code_ReturnReal(Result, -1.0);
  if (argc < 1 || !Code_ArgIsReal(arg, 0)) return Error("Illegal argument type");
  float world[16];
  // The script supplies only the handle: the matrix written is the world matrix in force at the
  // time of the call. Later changes to the world matrix do not reach the uniform by themselves.
  GR_D3D_Get_Matrix(MATRIX_WORLD, world);
  PrepareUniformWrite();
  GR_Shader_Set_Uniform_Matrices(UniformHandle(arg[0]), 1, world);
}

void F_ShaderSetUniformMatrixArray(SHADER_ARGS) {
  Code_ReturnReal(Result, -1.0);
  if (argc != 2) return Error("shader_set_uniform_matrix: Illegal argument count");
  if (!Code_ArgIsReal(arg, 0) || !IsArray(arg[1])) return Error("Illegal argument type");
  const RValueArrayRow* row = FirstRow(arg[1]);
  // At least one whole matrix of 16 values is needed.
  if (row == nullptr || row->length < 16) return Error("Illegal array count");
  // Integer division drops an incomplete matrix at the end: 40 values give 2 matrices, and the
  // last 8 are ignored. The copy below is sized from this count and so stays within the row.
  const int32_t matrices = row->length / 16;
  std::vector<float> values(size_t(matrices) * 16);
  for (size_t i = 0; i < values.size(); ++i) values[i] = float(RValue_AsReal(&row->pItems[i]));
  PrepareUniformWrite();
  GR_Shader_Set_Uniform_Matrices(UniformHandle(arg[0]), matrices, values.data());
}

void F_ShaderIsCompiled(SHADER_ARGS) {
  Code_ReturnReal(Result, 0.0);
  if (argc != 1) return Error("shader_set: Illegal argument count");
  if (!Code_ArgIsReal(arg, 0)) return Error("Illegal argument type");
  const ShaderRecord* s = CheckedShader(arg[0]);
  if (s == nullptr) return;
  // A record can exist for a shader that failed; the absence of an error text is what counts as
  // compiled. An unknown handle is reported and gives 0.
  Code_ReturnReal(Result, s->errorText == nullptr ? 1.0 : 0.0);
}

void F_ShadersAreSupported(SHADER_ARGS) {
  Code_ReturnReal(Result, 0.0);
  (void)arg;
  if (argc != 0) return Error("shaders_are_supported: Illegal argument count");
  // A fixed answer: the device is not asked.
  Code_ReturnReal(Result, 1.0);
}

void F_TextureSetStage(SHADER_ARGS) {
  Code_ReturnReal(Result, -1.0);
  if (argc != 2) return Error("texture_set_stage: Illegal argument count");
  if (!Code_ArgIsReal(arg, 0) || !IsTextureValue(arg[1])) return Error("Illegal argument type");
  const double stage = std::trunc(arg[0].val);
  // Truncation comes first, so -0.5 counts as stage 0 and 8.7 as stage 8. The negated form also
  // turns away a NaN, which fails every comparison. Stage 8 passes this test and causes the flush,
  // but sets no texture.
  if (!(stage >= 0.0 && stage <= 8.0)) return;
  // What is batched was meant for the textures set so far, so it is drawn before one of them is
  // replaced.
  GR_D3D_Flush_Batch();
  // The device has stages 0 to 7.
  if (stage < 8.0) GR_D3D_Set_Texture(Real_QuantityToInt32(stage), GR_Texture_From_Value(TextureValue(arg[1])));
}

void TexelSize(RValue& Result, int argc, const RValue* arg, bool width) {
  Code_ReturnReal(Result, 1.0);
  if (argc < 1 || !IsTextureValue(arg[0])) return;
  const CTexture* t = GR_Texture_From_Value(TextureValue(arg[0]));
  if (t == nullptr) return;
  // The size of one texel in texture coordinates: a texture 256 wide gives 1 / 256 = 0.00390625.
  // The 1.0 stored at the start remains when the value names no texture.
  Code_ReturnReal(Result, 1.0 / double(width ? t->Width() : t->Height()));
}
void F_TextureGetTexelWidth(SHADER_ARGS) { TexelSize(Result, argc, arg, true); }
void F_TextureGetTexelHeight(SHADER_ARGS) { TexelSize(Result, argc, arg, false); }

void F_KVShaderLoad(SHADER_ARGS) {
  Code_ReturnReal(Result, -1.0);
  // Written before the arguments are checked, so rejected calls show up on the console too.
  DebugConsole->Output("F_KV_Shader_Load\n");
  if (argc != 2) return Error("kv_shader_load: Illegal argument count");
  if (!IsString(arg[0]) || !IsString(arg[1])) return Error("Illegal argument type");
  // Both strings must be present as values, but one without text is passed as an empty name. The
  // loader's return value becomes the result in place of -1.
  Code_ReturnReal(Result, Shader_Load_Files(arg[0].pString != nullptr ? arg[0].pString : "",
                                            arg[1].pString != nullptr ? arg[1].pString : ""));
}

#undef SHADER_ARGS

// Game code calls each with the arguments its routine accepts.
constexpr BuiltinRecord kShaderBuiltins[] = {
    {"shader_set", F_ShaderSet, 1},
    {"shader_reset", F_ShaderReset, 0},
    {"shader_get_uniform", F_ShaderGetUniform, 2},
    {"shader_get_sampler_index", F_ShaderGetSamplerIndex, 2},
    {"shader_set_uniform_f", F_ShaderSetUniformF, kArgCountAny},
    {"shader_set_uniform_i", F_ShaderSetUniformI, kArgCountAny},
    {"shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2},
    {"shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2},
    {"shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1},
    {"shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2},
    {"shader_is_compiled", F_ShaderIsCompiled, 1},
    {"shaders_are_supported", F_ShadersAreSupported, 0},
    {"texture_set_stage", F_TextureSetStage, 2},
    {"kv_shader_load", F_KVShaderLoad, 2},
    {"texture_get_texel_width", F_TextureGetTexelWidth, 1},
    {"texture_get_texel_height", F_TextureGetTexelHeight, 1},
};

}  // namespace

// Makes the builtins callable by name; until it runs, scripts cannot reach them through this
// table.
void Function_Shader_Register() { Code_Function_AddTable(kShaderBuiltins); }
