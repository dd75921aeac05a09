// The data of a vector sprite: a dictionary of shape and bitmap items, and
// frames that place items with a matrix, a colour transform, a depth and an
// optional clipping depth. Coordinates are in twentieths of a pixel; colours
// are 32-bit with red in the low byte and alpha in the top byte.
//
// Every array is a memory-manager block owned by the structure that holds it;
// Vector_Free releases the whole tree (and the textures made for it).
#pragma once

#include <cstdint>

class CTexture;

constexpr float kVectorUnit = 0.05f;  // pixels per data unit

enum : int32_t { VECTOR_ITEM_EMPTY = 0, VECTOR_ITEM_SHAPE = 1, VECTOR_ITEM_BITMAP = 2 };
enum : int32_t { VECTOR_FILL_NONE = 0, VECTOR_FILL_SOLID = 1, VECTOR_FILL_GRADIENT = 2, VECTOR_FILL_BITMAP = 3 };

// a, b, tx, c, d, ty: x' = a x + c y + tx, y' = b x + d y + ty.
struct VectorMatrix {
  float a, b, tx, c, d, ty;
};

struct VectorGradientEntry {
  int32_t ratio;  // 0 .. 255
  uint32_t colour;
};

struct VectorGradient {
  int32_t kind;  // 0 linear, 1 radial
  VectorMatrix matrix;
  int32_t entryCount;
  VectorGradientEntry* pEntries;
  int32_t textureId;  // -1 when none
  CTexture* pTexture;
};

struct VectorFillStyle {
  int32_t type;  // VECTOR_FILL_*
  uint32_t colour;
  VectorGradient gradient;
  int32_t bitmapKind;   // 0 .. 3: 1 and 3 clamp, 0 and 2 repeat
  int32_t bitmapIndex;  // item index of the bitmap, -1 when none
  VectorMatrix bitmapMatrix;
};

// Vertices are (x, y) float pairs; triangles and fringe edges are index
// lists checked against their vertex counts when loaded.
struct VectorMesh {
  int32_t fillStyle;  // -1 none
  int32_t lineStyle;  // -1 none
  int32_t fillVertexCount;
  float* pFillVertices;
  int32_t fillTriangleCount;
  int32_t* pFillTriangles;
  int32_t lineVertexCount;
  float* pLineVertices;
  int32_t lineTriangleCount;
  int32_t* pLineTriangles;
  int32_t fillFringeEdgeCount;
  int32_t* pFillFringeEdges;
  int32_t fillFringeVectorCount;
  float* pFillFringeVectors;
  int32_t lineFringeEdgeCount;
  int32_t* pLineFringeEdges;
  int32_t lineFringeVectorCount;
  float* pLineFringeVectors;
};

struct VectorStyleGroup {
  int32_t fillCount;
  VectorFillStyle* pFills;
  int32_t lineCount;
  uint32_t* pLineColours;
  int32_t meshCount;
  VectorMesh* pMeshes;
};

struct VectorItem {
  int32_t type;  // VECTOR_ITEM_*
  int32_t id;
  // Shape.
  int32_t groupCount;
  VectorStyleGroup* pGroups;
  // Bitmap.
  int32_t textureId;  // -1 when none
  CTexture* pTexture;
  int32_t width, height;
};

struct VectorObject {
  int32_t drawn;
  int32_t item;
  int32_t depth;
  int32_t clipDepth;  // above 0: a clipping layer up to that depth
  int32_t multiply[4];  // red, green, blue, alpha; 256 is 1
  int32_t add[4];
  float bounds[4];  // left, right, top, bottom (pixels)
  VectorMatrix matrix;  // tx, ty in data units
};

struct VectorFrame {
  float bounds[4];  // left, right, top, bottom (pixels)
  int32_t objectCount;
  VectorObject* pObjects;
};

struct VectorData {
  uint8_t fromGameFile;
  int32_t itemCount;
  VectorItem* pItems;
  float bounds[4];  // left, right, top, bottom (pixels)
  int32_t frameCount;
  VectorFrame* pFrames;
};

// A bound in pixels as a whole number, truncated (0 when out of range).
int32_t Vector_Truncate(float v);
// The colour of a gradient at a ratio (clamped to 0 .. 255).
uint32_t Vector_GradientColour(const VectorGradient* gradient, int32_t ratio);
// Frees every array, texture and item of the data, then the data itself.
void Vector_Free(VectorData* data);
