// Vertex buffers: game code writes its own meshes in a vertex format, element
// by element, and submits them as one primitive list with a texture. Buffers
// are named by their slot in the vertex-buffer table (32 slots when first
// needed, doubling when full; a deleted slot is reused by the next create).
#pragma once

#include <cstdint>

struct VertexFormat;

struct VertexBuffer {
  uint8_t* data;        // memory-manager block
  uint32_t capacity;    // bytes
  uint32_t used;        // bytes
  int32_t elementCounter;     // fast writers: elements of the vertex being written
  int32_t elementsPerVertex;
  uint32_t writtenMask;       // checked writers: elements of the vertex being written
  int32_t vertexCount;
  uint8_t frozen;
  VertexFormat* writing;      // set by vertex_begin, cleared by vertex_end
  VertexFormat* format;       // of the finished contents
  void* deviceCopy;           // none on this target
};

// The largest data block a vertex buffer may grow to.
constexpr uint32_t kVertexBufferMaxBytes = 0x7FFFFFFFu - 1024u;

// A buffer with a data block of size bytes (at least 1): its index, or -1.
int32_t VertexBuffer_Create(uint32_t size);
VertexBuffer* VertexBuffer_Get(int32_t index);
// The bytes of one vertex of a finished buffer (its format's stride); 0 without a format.
uint32_t VertexBuffer_Stride(const VertexBuffer* buffer);
// The vertices whose bytes were all written: the vertex count, but no more
// than the used length holds (release-mode writes may count a vertex of which
// only some elements were written); 0 without a format.
int64_t VertexBuffer_WholeVertices(const VertexBuffer* buffer);
// 1, or 0 for an empty slot or an index outside the table.
int VertexBuffer_Delete(int32_t index);
// Room for one more vertex of the format being written: false when the block
// cannot grow that far.
bool VertexBuffer_Reserve(VertexBuffer* buffer, uint32_t stride);
// Draws the contents as primitives of kind 1..5 with the texture.
void VertexBuffer_Submit(VertexBuffer* buffer, int kind, int64_t texture);
// This target makes no device copy: the buffer stays as it is.
void VertexBuffer_Freeze(VertexBuffer* buffer);
void VertexBuffer_Release_Device_All();
// Teardown: every buffer and the table.
void VertexBuffer_Free_All();

// Registers the vertex-buffer builtins.
void Function_Vertex_Register();
// Binds the element builtins, vertex_submit and vertex_freeze to their fast
// routines (release mode) or their checking ones.
void Vertex_Register_Fast(bool fast);
