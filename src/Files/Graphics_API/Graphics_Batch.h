// The vertex batcher: every drawing path asks for room for n vertices of a
// primitive kind with a texture and a vertex size (or a custom vertex-format
// id) and writes its vertices straight into the returned memory. Requests with
// the same kind, texture and size merge into one draw; anything that would
// change what the pending batch looks like submits it first. A submitted batch
// goes into a ring of four dynamic vertex buffers and is drawn with the
// built-in shader pair its vertex size calls for, or with the game's shader.
// Quads (sprites, backgrounds, text, particles) take four vertices each and
// are drawn through one shared index buffer. Merging stops at a bound
// (kBatchSplitBytes, and 0x10000 vertices for quads): a longer run of
// requests is drawn in several batches, as requests of another kind would
// be. Only a single request beyond the bound makes the staging area and the
// ring's first buffer grow (doubling, up to kBatchMaxBytes).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Files/Graphics_API/RenderState.h"

class CTexture;
struct VertexFormat;

enum : int {
  PRIM_POINTLIST = 1,
  PRIM_LINELIST = 2,
  PRIM_LINESTRIP = 3,
  PRIM_TRIANGLELIST = 4,
  PRIM_TRIANGLESTRIP = 5,
  PRIM_TRIANGLEFAN = 6,
  // The batcher's own kind (GR_D3D_Alloc_Quads): four vertices a quad, its
  // corners in order round it, drawn as the triangles 0 1 2 and 2 3 0.
  PRIM_QUADLIST = 7,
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

// The most vertices one request should ask for; callers with more split them.
constexpr int kMaxBatchVertices = 0x4000;
// Merging stops at this many bytes (a fan counted as the list it is drawn
// as): buffer 0 of the ring as first made, 0xC000 vertices of 36 bytes. The
// staging area starts at this size.
constexpr uint32_t kBatchSplitBytes = 0xC000 * 36;
constexpr uint32_t kBatchStagingBytes = kBatchSplitBytes;
// The most vertices of one quad batch: the shared index buffer's 16-bit reach.
constexpr int kMaxQuadBatchVertices = 0x10000;
// The most bytes a single request may take, in the staging area and on the
// device; a request beyond it is refused.
constexpr uint32_t kBatchMaxBytes = 0x4000000;  // 64 MiB
constexpr int32_t kVertexFormatFlag = 0x1000000;

struct BatchState {
  int32_t kind;  // -1: nothing pending
  int32_t count;
  uint32_t stride;
  CTexture* texture;
  int32_t size;  // vertex size or custom format id
  // The count up to which the pending batch takes more quads with no other
  // check than its texture, size and render states: both of its bounds for
  // a quad batch, 0 for any other (or none).
  int32_t quadEnd;
  // The staging area the pending batch is written into; it never holds less
  // than a batch may merge up to. Callers write their vertices here; a batch
  // is copied out at its flush. A fixed area serves until a batch outgrows
  // it; then a memory-manager block takes its place, grown by doubling and
  // freed with the device objects.
  uint8_t* pStaging;
  // The texture stage at which a batch's texture is bound.
  int baseTextureStage;
  // Draw calls submitted (for the debug overlay and tests).
  uint32_t drawCount;
};
extern BatchState g_Batch;

// The ring of dynamic vertex buffers. Each device starts it at the base sizes
// (0xC000 and 3 x 1024 vertices of 36 bytes); buffer 0, the largest, is made
// again twice as large (up to kBatchMaxBytes) whenever a batch outgrows it.
constexpr int kVertexRingBuffers = 4;
constexpr uint32_t kVertexRingBaseBytes[kVertexRingBuffers] = {0xC000 * 36, 1024 * 36, 1024 * 36, 1024 * 36};
struct VertexRing {
  uint32_t capacity[kVertexRingBuffers];  // bytes
  int32_t current;
  uint32_t offset;
};
extern VertexRing g_VertexRing;

// How many of count vertices of a kind make whole primitives: the stray tail
// of a list is left out (it would join the next request of the same kind and
// shift every primitive of it), and a strip or fan too short for one
// primitive gives 0. Any other kind gives 0.
int64_t GR_D3D_Whole_Primitive_Vertices(int kind, int64_t count);

// Room for count vertices; null only when a single request would take more
// than kBatchMaxBytes.
void* GR_D3D_Alloc_Vertices(int kind, CTexture* texture, int32_t size, int count);
static_assert(kBatchStagingBytes >= kBatchSplitBytes, "a merged batch always fits the staging area");
// GR_D3D_Alloc_Quads beyond its common case.
void* GR_D3D_Alloc_Quads_Other(CTexture* texture, int32_t size, int quads);
// The common case of GR_D3D_Alloc_Quads, with no call: room for quads more
// quads in the pending quad batch of the same texture and size, within its
// bounds and with no state changed since it began (the staging area always
// holds what a batch may merge up to); null otherwise, nothing changed. A
// built-in size is its own stride.
inline void* GR_D3D_Alloc_Quads_Pending(CTexture* texture, int32_t size, int quads) {
  BatchState& b = g_Batch;
  if (b.texture != texture || b.size != size || static_cast<uint32_t>(quads) > static_cast<uint32_t>(kMaxQuadBatchVertices / 4) ||
      b.count + quads * 4 > b.quadEnd || GR_RenderState_Any_Dirty())
    return nullptr;
  const uint32_t stride = (size & kVertexFormatFlag) != 0 || size <= 0 ? b.stride : static_cast<uint32_t>(size);
  void* result = g_Batch.pStaging + static_cast<size_t>(stride) * static_cast<uint32_t>(b.count);
  if (result == nullptr) __builtin_unreachable();  // the staging area is never null
  b.count += quads * 4;
  return result;
}
// Room for quads quads of four vertices each (size as above); null when more
// than kMaxQuadBatchVertices vertices are asked for at once.
inline void* GR_D3D_Alloc_Quads(CTexture* texture, int32_t size, int quads) {
  void* result = GR_D3D_Alloc_Quads_Pending(texture, size, quads);
  return result != nullptr ? result : GR_D3D_Alloc_Quads_Other(texture, size, quads);
}
void GR_D3D_Unalloc_Vertices(int n);
void GR_D3D_Flush_Batch();
void GR_D3D_Reset_Batch();
int GR_D3D_Get_Max_Batch_Vertices();
// Bytes the staging area holds now.
uint32_t GR_D3D_Get_Batch_Staging_Bytes();
void GR_D3D_Draw_Vertices(int kind, int count, int32_t size);
void GR_D3D_Create_Shaders();
void GR_D3D_Release_Shaders();
void VertexFormat_BuildInputElements(VertexFormat* format);
// A texture's device objects going away with the device: the pending batch
// stops referring to it.
void GR_D3D_Batch_Forget_Texture(CTexture* texture);
// A texture about to be freed: a pending batch that samples it (as its own
// texture or through a stage) or draws into it is drawn first, so what was
// drawn before the free shows as drawn.
void GR_D3D_Batch_Before_Texture_Free(CTexture* texture);

// The runner's built-in shader files by name (GLSL ES 3.00 text), or null.
const uint8_t* GR_D3D_Find_Shader_File(const char* name, uint32_t* size);
