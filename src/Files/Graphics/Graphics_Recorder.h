// The graphics recorder: captures the lists that 3D primitive lists submit
// while a model is replayed, turned into triangles, lines and points, so the
// model is drawn afterwards straight from the captured vertices. One recorder
// exists per model and texture.
#pragma once

#include <cstdint>

#include "Files/Graphics_API/Graphics_Batch.h"

class CTexture;

class GraphicsRecorder {
 public:
  struct List {
    VertexPNCT* vertices = nullptr;  // memory-manager block
    int32_t count = 0;
    int32_t capacity = 0;
  };

  GraphicsRecorder* next = nullptr;
  GraphicsRecorder* previous = nullptr;
  int64_t colourKey = -2;  // the drawing colour word (bit 0 clear) the vertices follow; -2 before recording
  int64_t textureValue = -1;
  CTexture* texture = nullptr;
  List triangles;
  List lines;
  List points;

  // Appends a list of a primitive kind, converted: strips and fans become
  // triangles or lines; ones too short for a primitive add nothing.
  void Add(int32_t kind, int32_t count, const VertexPNCT* v);
  // Room for n more vertices (n > 0); the count grows by n and the place of
  // the first new vertex is returned. Null when the list would pass the
  // largest size a block may have.
  static VertexPNCT* Reserve(List& list, int32_t n);
  // The vertices following the drawing colour take the colour word c.
  void SetColour(uint32_t c);
  // Draws the three lists translated by (x, y, z) before the world transform.
  void Draw(float x, float y, float z);
  void Free();
};
