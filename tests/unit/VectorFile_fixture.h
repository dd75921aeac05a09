// Writers of vector sprite data for the tests: 32-bit little-endian words,
// shapes of solid squares, gradients and bitmap fills, and frames placing
// them.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace vector_fixture {

struct Words {
  std::vector<uint8_t> bytes;
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    U32(w);
  }
  void Matrix(float a, float b, float tx, float c, float d, float ty) {
    for (float v : {a, b, tx, c, d, ty, 0.0f, 0.0f, 1.0f}) F32(v);
  }
};

constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u;

// Fill style of a shape item.
struct Fill {
  int32_t type = 1;
  uint32_t colour = kRed;
  std::vector<std::pair<int32_t, uint32_t>> entries;  // gradients
  int32_t bitmapId = 0;
};

inline Fill Solid(uint32_t colour) {
  Fill f;
  f.colour = colour;
  return f;
}

// A shape item: one group, one fill style, one mesh of a square of `size`
// units at (x, y) (two fill triangles).
inline void Shape(Words& w, int32_t id, const Fill& fill, float size, float x = 0, float y = 0,
                  int32_t triangleIndexBias = 0) {
  w.I32(1);
  w.I32(id);
  for (int i = 0; i < 4; ++i) w.U32(0);
  w.I32(1);  // groups
  w.I32(1);  // fill styles
  w.I32(0);  // line styles
  w.I32(1);  // meshes
  w.I32(fill.type);
  if (fill.type == 1) w.U32(fill.colour);
  if (fill.type == 2) {
    w.I32(0);
    w.Matrix(1, 0, 0, 0, 1, 0);
    w.I32(static_cast<int32_t>(fill.entries.size()));
    for (auto& e : fill.entries) {
      w.I32(e.first);
      w.U32(e.second);
    }
  }
  if (fill.type == 3) {
    w.I32(1);
    w.I32(fill.bitmapId);
    w.Matrix(1, 0, 0, 0, 1, 0);
  }
  // Mesh: unused, fill 0, line -1, 4 fill vertices, 0 edges, 2 triangles, no lines.
  for (int32_t v : {0, 0, -1, 4, 0, 2, 0, 0}) w.I32(v);
  for (float v : {x, y, x + size, y, x + size, y + size, x, y + size}) w.F32(v);
  for (int32_t v : {0, 1, 2, 0, 2, 3}) w.I32(v + triangleIndexBias);
}

// A bitmap item of format 6 (w x h pixels of one colour).
inline void Bitmap(Words& w, int32_t id, int32_t width, int32_t height, uint32_t colour) {
  w.I32(2);
  w.I32(id);
  w.I32(6);
  w.I32(width);
  w.I32(height);
  w.U32(static_cast<uint32_t>(width * height * 4));
  w.U32(0);
  w.U32(0);
  for (int i = 0; i < width * height; ++i) w.U32(colour);
}

struct Placed {
  int32_t item, depth, clipDepth = 0;
  float tx = 0, ty = 0;
};

// The frame section: one frame placing the objects, no masks; the bounds in
// data units (twentieths of a pixel).
inline void Frames(Words& w, float right, float bottom, const std::vector<Placed>& objects) {
  w.U32(0);
  w.I32(1);  // frames
  for (float v : {0.0f, right, 0.0f, bottom}) w.F32(v);
  w.I32(0);  // masks
  w.I32(0);
  w.I32(0);
  w.I32(static_cast<int32_t>(objects.size()));
  for (float v : {0.0f, right, 0.0f, bottom}) w.F32(v);
  for (const Placed& o : objects) {
    w.I32(1);
    w.I32(o.item);
    w.I32(o.depth);
    w.I32(o.clipDepth);
    for (int i = 0; i < 4; ++i) w.I32(256);
    for (int i = 0; i < 4; ++i) w.I32(0);
    for (float v : {0.0f, right, 0.0f, bottom}) w.F32(v);
    w.Matrix(1, 0, o.tx, 0, 1, o.ty);
  }
}

// One red square of 640 units (32 pixels), header 0, no masks.
inline std::vector<uint8_t> RedSquare() {
  Words w;
  w.U32(0);
  w.I32(1);
  Shape(w, 1, Fill{}, 640);
  Frames(w, 640, 640, {{0, 1}});
  return w.bytes;
}

}  // namespace vector_fixture
