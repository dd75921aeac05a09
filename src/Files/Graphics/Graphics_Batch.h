// The vertex batcher: every drawing path asks for room for n vertices of a
// primitive kind with a texture and a vertex size (or a custom vertex-format
// id) and writes its vertices straight into the returned memory. Requests with
// the same kind, texture and size merge into one draw; anything that would
// change what the pending batch looks like submits it first. A submitted batch
// goes into a ring of four dynamic vertex buffers and is drawn with the
// built-in shader pair its vertex size calls for, or with the game's shader.
#pragma once

#include <cstdint>

class CTexture;
struct VertexFormat;

enum : int {
  PRIM_POINTLIST = 1,
  PRIM_LINELIST = 2,
  PRIM_LINESTRIP = 3,
  PRIM_TRIANGLELIST = 4,
  PRIM_TRIANGLESTRIP = 5,
  PRIM_TRIANGLEFAN = 6,
};

// The built-in vertex layouts. Colours have red in the low byte.
struct VertexPC {  // 16 bytes
  float x, y, z;
  uint32_t colour;
};
struct VertexTCP {  // 24 bytes
  float u, v;
  uint32_t colour;
  float x, y, z;
};
struct VertexPNCT {  // 36 bytes
  float x, y, z;
  float nx, ny, nz;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(VertexPC) == 16 && sizeof(VertexTCP) == 24 && sizeof(VertexPNCT) == 36, "built-in vertex sizes");

constexpr int kMaxBatchVertices = 0x4000;
constexpr uint32_t kBatchStagingBytes = 0x90000;  // 0x4000 vertices of 36 bytes
constexpr int32_t kVertexFormatFlag = 0x1000000;

struct BatchState {
  int32_t kind;  // -1: nothing pending
  int32_t count;
  uint32_t stride;
  CTexture* texture;
  int32_t size;  // vertex size or custom format id
};
extern BatchState g_Batch;
// The texture stage at which a batch's texture is bound.
extern int g_BaseTextureStage;
// Draw calls submitted (for the debug overlay and tests).
extern uint32_t g_BatchDrawCount;

// The ring of dynamic vertex buffers.
constexpr int kVertexRingBuffers = 4;
struct VertexRing {
  uint32_t capacity[kVertexRingBuffers];  // bytes
  int32_t current;
  uint32_t offset;
};
extern VertexRing g_VertexRing;

// Room for count vertices; null only when a single request of a custom format
// would not fit the staging area.
void* GR_D3D_Alloc_Vertices(int kind, CTexture* texture, int32_t size, int count);
void GR_D3D_Unalloc_Vertices(int n);
void GR_D3D_Flush_Batch();
void GR_D3D_Reset_Batch();
int GR_D3D_Get_Max_Batch_Vertices();
void GR_D3D_Draw_Vertices(int kind, int count, int32_t size);
void GR_D3D_Create_Shaders();
void GR_D3D_Release_Shaders();
void VertexFormat_BuildInputElements(VertexFormat* format);
// A texture going away: the pending batch stops referring to it.
void GR_D3D_Batch_Forget_Texture(CTexture* texture);

// The runner's built-in shader files by name (GLSL ES 3.00 text), or null.
const uint8_t* GR_D3D_Find_Shader_File(const char* name, uint32_t* size);
