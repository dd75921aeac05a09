/*
 * Records vertices into three growing lists of triangles, lines and points, and replays them later
 * at a chosen offset. Adding breaks strips and fans up into separate primitives, so pieces
 * recorded at different times can share a list without being joined. Drawing sends all triangles
 * first, then lines, then points, so the recorded order survives only within a list. The matrix
 * and repeat setting changed for the replay are put back afterwards.
 */
#include "Files/Graphics/Graphics_Recorder.h"

#include <cstring>
#include <initializer_list>

#include "Files/Base/Matrix.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics_API/D3DDevice.h"
#include "Files/Graphics_API/RenderState.h"
#include "Memory/MemoryManager.h"

namespace {

// The most vertices one list may hold: its block stays below 2 GiB.
constexpr int64_t kMaxRecordedVertices = 0x7FFFFFFF / int64_t(sizeof(VertexPNCT));

void DrawPieces(const GraphicsRecorder::List& list, int kind, int32_t multiple, CTexture* texture) {
  // The batch limit is rounded down to whole primitives so that none is split between two
  // requests: a limit of 1000 gives 999 for triangles.
  const int32_t most = GR_D3D_Get_Max_Batch_Vertices() / multiple * multiple;
  for (int32_t start = 0; start + multiple <= list.count;) {
    int32_t n = list.count - start < most ? list.count - start : most;
    n = n / multiple * multiple;
    // The 36 is the vertex stride given to the batcher and must equal sizeof(VertexPNCT), which
    // the copy uses.
    void* room = GR_D3D_Alloc_Vertices(kind, texture, 36, n);
    if (room == nullptr) return;
    std::memcpy(room, list.vertices + start, size_t(n) * sizeof(VertexPNCT));
    start += n;
  }
}

}  // namespace

// Returns room for n vertices and counts them as used at once, so the caller must fill them all.
// The pointer holds only until the next Reserve on the list, which may move the block.
VertexPNCT* GraphicsRecorder::Reserve(List& list, int32_t n) {
  if (n <= 0) return nullptr;
  const int64_t needed = int64_t(list.count) + n;
  if (needed > kMaxRecordedVertices) return nullptr;
  if (list.capacity < needed) {
    // An empty list starts from the size asked for, and later growth doubles: adding 6 vertices
    // three times gives capacities 6, 12 and 24.
    int64_t capacity = list.count == 0 ? n : list.capacity;
    while (capacity < needed) capacity *= 2;
    if (capacity > kMaxRecordedVertices) capacity = kMaxRecordedVertices;
    MemoryManager::Resize(&list.vertices, uint32_t(capacity * int64_t(sizeof(VertexPNCT))), __FILE__, __LINE__);
    list.capacity = int32_t(capacity);
  }
  VertexPNCT* at = list.vertices + list.count;
  list.count += n;
  return at;
}

void GraphicsRecorder::Add(int32_t kind, int32_t count, const VertexPNCT* v) {
  // A stray tail of a list would pair every later primitive wrongly: only
  // whole primitives are recorded.
  count = static_cast<int32_t>(GR_D3D_Whole_Primitive_Vertices(kind, count));
  if (count <= 0 || v == nullptr) return;
  switch (kind) {
    case PRIM_POINTLIST:
      if (VertexPNCT* at = Reserve(points, count)) std::memcpy(at, v, size_t(count) * sizeof(VertexPNCT));
      break;
    case PRIM_LINELIST:
      if (VertexPNCT* at = Reserve(lines, count)) std::memcpy(at, v, size_t(count) * sizeof(VertexPNCT));
      break;
    case PRIM_LINESTRIP:
      // Every inner point is written twice: a strip of 4 vertices becomes 3 lines, or 6 vertices.
      if (VertexPNCT* at = Reserve(lines, 2 * (count - 1))) {
        for (int32_t i = 0; i + 1 < count; ++i) {
          *at++ = v[i];
          *at++ = v[i + 1];
        }
      }
      break;
    case PRIM_TRIANGLELIST:
      if (VertexPNCT* at = Reserve(triangles, count)) std::memcpy(at, v, size_t(count) * sizeof(VertexPNCT));
      break;
    case PRIM_TRIANGLESTRIP:
      if (VertexPNCT* at = Reserve(triangles, 3 * (count - 2))) {
        for (int32_t i = 0; i + 2 < count; ++i) {
          // Every second triangle of a strip winds the other way, so odd ones are written in
          // reverse to face the same side: triangle 1 becomes v[3], v[2], v[1].
          if ((i & 1) == 0) {
            *at++ = v[i];
            *at++ = v[i + 1];
            *at++ = v[i + 2];
          } else {
            *at++ = v[i + 2];
            *at++ = v[i + 1];
            *at++ = v[i];
          }
        }
      }
      break;
    case PRIM_TRIANGLEFAN:
      if (VertexPNCT* at = Reserve(triangles, 3 * (count - 2))) {
        for (int32_t i = 1; i + 1 < count; ++i) {
          *at++ = v[0];
          *at++ = v[i];
          *at++ = v[i + 1];
        }
      }
      break;
    default:
      break;
  }
}

// Recolours only vertices that carry the current key. An odd key turns this off; clearing the low
// bit of the new colour keeps the key even, so the next call still works: 0xFF336699 is stored as
// 0xFF336698.
void GraphicsRecorder::SetColour(uint32_t c) {
  if ((colourKey & 1) != 0) return;
  const uint32_t key = uint32_t(colourKey);
  const uint32_t word = c & ~1u;
  for (List* list : {&triangles, &lines, &points}) {
    for (int32_t i = 0; i < list->count; ++i) {
      if (list->vertices[i].colour == key) list->vertices[i].colour = word;
    }
  }
  colourKey = word;
}

void GraphicsRecorder::Draw(float x, float y, float z) {
  float saved[16], moved[16];
  GR_D3D_Get_Matrix(MATRIX_WORLD, saved);
  const float translation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
  Matrix_Multiply(moved, translation, saved);
  GR_D3D_Set_Matrix(MATRIX_WORLD, moved);
  GR_View_Invalidate_Bounds();
  const int repeat = GR_D3D_Get_Repeat();
  GR_D3D_Set_Repeat_All(true);
  GR_D3D_Flush_Batch();
  DrawPieces(triangles, PRIM_TRIANGLELIST, 3, texture);
  DrawPieces(lines, PRIM_LINELIST, 2, texture);
  DrawPieces(points, PRIM_POINTLIST, 1, texture);
  // Sends the pieces while the moved matrix and the repeat setting still apply.
  GR_D3D_Flush_Batch();
  GR_D3D_Set_Repeat_All(repeat != 0);
  GR_D3D_Set_Matrix(MATRIX_WORLD, saved);
  GR_View_Invalidate_Bounds();
}

// Resetting each list clears its count and capacity along with the pointer, so the recorder can be
// filled again.
void GraphicsRecorder::Free() {
  for (List* list : {&triangles, &lines, &points}) {
    MemoryManager::Free(list->vertices);
    *list = List();
  }
}
