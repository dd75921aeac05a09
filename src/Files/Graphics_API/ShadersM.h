// Shader programs on the device: a game shader arrives as a vertex blob and a
// pixel blob, each holding the reflection tables of its stage and its bytecode
// (for this device, GLSL ES 3.00 text). A program keeps owned copies of both,
// one CPU copy and one device buffer per constant buffer, uniform and sampler
// records, the vertex-input semantics and a cache of input layouts per vertex
// format. Uniform writes touch only the CPU copies; dirty buffers are uploaded
// at the next draw.
#pragma once

#include <cstdint>

#include "port/gpu/Gpu.h"

// One stage's reflection, copied out of its blob.
struct ShaderReflectionBuffer {
  char* name;
  uint32_t slot;
  uint32_t size;
};
struct ShaderReflectionVariable {
  char* name;
  uint32_t buffer;  // index in this stage's buffers
  uint32_t offset;
  uint32_t size;
  uint32_t kind;
  uint32_t columns;
  uint32_t rows;
  uint32_t elements;
};
struct ShaderReflectionSampler {
  char* name;
  uint32_t slot;
};
struct ShaderReflectionInput {
  char* semantic;
  uint32_t index;
};
struct ShaderReflection {
  uint32_t header[7];  // words 0 to 6 of the blob (the table-D count kept 0)
  ShaderReflectionBuffer* buffers;
  ShaderReflectionVariable* variables;
  ShaderReflectionSampler* samplers;
  ShaderReflectionInput* inputs;
  uint8_t* bytecode;
  uint32_t bufferCount, variableCount, samplerCount, inputCount, bytecodeLength;
};

struct ShaderConstantBuffer {
  uint32_t slot;
  uint32_t size;
  uint32_t stage;  // 0 vertex, 1 pixel
  uint8_t* data;   // CPU copy
  gpu::Buffer* buffer;
  bool dirty;
};
struct ShaderSamplerRecord {
  char* name;
  uint32_t slot;
  uint32_t stage;
};
struct ShaderUniform {
  char* name;
  uint8_t* pData;  // into its buffer's CPU copy
  uint32_t buffer;  // over both stages
  uint32_t offset;
  uint32_t size;
  uint32_t kind;
  uint32_t columns;
  uint32_t rows;
  uint32_t elements;
};
struct ShaderSemantic {
  uint8_t usage;
  uint32_t index;
};

struct InputLayoutCacheEntry {
  int32_t format;  // vertex size or custom format id
  gpu::InputLayout* layout;
};
struct InputLayoutCache {
  int32_t count;
  InputLayoutCacheEntry* entries;
  int32_t last;  // -1: none
};
void InputLayoutCache_Release(InputLayoutCache* cache);

struct ShaderObject {
  gpu::VertexShader* vertexShader;
  gpu::PixelShader* pixelShader;
  ShaderReflection vertex;
  ShaderReflection pixel;
  int32_t bufferCount;
  ShaderConstantBuffer* buffers;
  int32_t samplerCount;
  ShaderSamplerRecord* samplers;
  int32_t uniformCount;
  ShaderUniform* uniforms;
  int32_t semanticCount;
  ShaderSemantic* semantics;
  InputLayoutCache layouts;
};

// A shader resource of the game (the SHDR chunk and kv_shader_load fill these).
struct ShaderRecord {
  int32_t index;
  const char* name;
  int32_t kind;
  const uint8_t* vertexBlob;
  uint32_t vertexBlobSize;  // bytes readable from vertexBlob
  const uint8_t* pixelBlob;
  uint32_t pixelBlobSize;
  char* errorText;  // owned
  int32_t errorStage;  // 0 vertex, 1 fragment
  int32_t program;     // -1: none
  int32_t baseTextureSlot;
  int32_t uMatrices, uLightsDirection, uLightsPosRange, uLightsColour, uAmbientColour, uLightingEnabled;
  // Kept for other targets, unused here: six source texts, six extended
  // blobs and four of their sizes.
  const char* texts[6];
  const uint8_t* extraBlobs[6];
  uint32_t extraSizes[4];
  int32_t attributeCount;
  const char** attributes;  // memory-manager array of texts in the game file
  uint8_t* ownedBlobs[2];   // blobs read from files (kv_shader_load), freed with the record
};

// The lighting values the d3d light builtins keep for game shaders: per light
// a position and range, an enabled flag, a colour (0..1) and a direction
// (directional lights: the negated unit direction with w 1), the lighting
// switch and the ambient game colour (opaque white at start).
struct ShaderLightBlock {
  float posRange[8][4];
  float enabled[8];
  float colour[8][4];
  float direction[8][4];
  uint8_t lighting;
  uint32_t ambient;
};

// The shaders' device state.
struct ShaderState {
  ShaderObject** ppPrograms = nullptr;
  int32_t programCount = 0;
  ShaderRecord* pCurrent = nullptr;
  ShaderRecord* pPending = nullptr;
  bool changed = false;
  ShaderLightBlock lightBlock = {{}, {}, {}, {}, 0, 0xFFFFFFFFu};
};
extern ShaderState g_ShaderState;

// Usage codes of vertex semantics.
uint8_t GR_Shader_Usage_From_Name(const char* name);
const char* GR_Shader_Semantic_Name(int usage);

int32_t GR_Shader_Create_Program(const uint8_t* vertexBlob, uint32_t vertexSize, const uint8_t* pixelBlob, uint32_t pixelSize);
void GR_Shader_Create_Device_Objects(ShaderObject* program);
void GR_Shader_Restore_All();
void GR_Shader_Release_All();
void GR_Shader_Free_All();
int32_t GR_Shader_Find_Uniform(const ShaderRecord* shader, const char* name);
int32_t GR_Shader_Find_Sampler(const ShaderRecord* shader, const char* name);
void GR_Shader_Write_Uniform(ShaderObject* program, int32_t handle, const void* data, uint32_t bytes);
int GR_Shader_Set_Uniform_Floats(int32_t handle, int count, const float* values);
int GR_Shader_Set_Uniform_Matrices(int32_t handle, int count, const float* matrices);
int GR_Shader_Set_Uniform_F(int32_t handle, int count, const float values[4]);
int GR_Shader_Set_Uniform_I(int32_t handle, int count, const float values[4]);
void GR_Shader_Apply_Constants(ShaderObject* program);
gpu::InputLayout* GR_Shader_Get_Input_Layout(ShaderObject* program, int32_t format);
// The device layout of a built-in vertex size (16, 24 or 36 bytes) and its
// element count; null (count 0) for any other size.
const gpu::InputElementDesc* GR_D3D_Builtin_Layout(int32_t size, uint32_t* count);
gpu::InputLayout* GR_D3D_Get_Input_Layout(int32_t format, InputLayoutCache* cache, const ShaderSemantic* semantics, int32_t semanticCount,
                                          const uint8_t* bytecode, uint32_t length);
int GR_Shader_Compile(ShaderRecord* shader);
// Raises the shader's compiler message as a fatal run-time error; while it
// runs, GR_Shader_Reporting names the shader (the event hook of the error
// report answers event kind -1 then).
void GR_Shader_Report_Error(const ShaderRecord* shader);
const ShaderRecord* GR_Shader_Reporting();
void GR_Shader_Apply();
void GR_Shader_Set_Pending(ShaderRecord* shader);
// The device layer's five matrices into the current shader's tq_Matrices.
void GR_Shader_Write_Current_Matrices();
// The current shader's program, or null.
ShaderObject* GR_Shader_Current_Program();
