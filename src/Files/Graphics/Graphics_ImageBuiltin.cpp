// The pictures built into the program, each drawn here at its first use into
// one table: a plain square, the fourteen particle shapes (white, their form in
// the alpha channel, tinted by the particle colour when drawn), the font page
// of the debug overlay and the built-in font, and a small PNG. Also the PNG
// encoder of RGBA pixels, which the packer shares.
#include <png.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "Files/Graphics/Graphics_Image.h"
#include "Files/Base/RealToInt.h"
#include "Files/Graphics/Graphics_Texture.h"

namespace {

constexpr int kShapeSize = 64;
constexpr int kFontPageWidth = 256;
constexpr int kFontPageHeight = 128;
constexpr int kFontCellWidth = 6;
constexpr int kFontCellHeight = 10;
constexpr int kFontColumns = kFontPageWidth / kFontCellWidth;
constexpr int kFontGlyphCount = kEmbeddedFontLast - kEmbeddedFontFirst + 1;

// The font: 5 x 8 glyphs, one byte per row (bit 4 the leftmost pixel). Rows 0
// to 6 hold the body, row 7 the descenders. Characters above 126 are a box.
const uint8_t kFontRows[kFontGlyphCount][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // 32
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04, 0x00},  // 33 !
    {0x0A, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00},  // 34 "
    {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A, 0x00},  // 35 #
    {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04, 0x00},  // 36 $
    {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03, 0x00},  // 37 %
    {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D, 0x00},  // 38 &
    {0x04, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00},  // 39 '
    {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02, 0x00},  // 40 (
    {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08, 0x00},  // 41 )
    {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00, 0x00},  // 42 *
    {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00, 0x00},  // 43 +
    {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08, 0x00},  // 44 ,
    {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00, 0x00},  // 45 -
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C, 0x00},  // 46 .
    {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00, 0x00},  // 47 /
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E, 0x00},  // 48 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E, 0x00},  // 49 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F, 0x00},  // 50 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E, 0x00},  // 51 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02, 0x00},  // 52 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E, 0x00},  // 53 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E, 0x00},  // 54 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08, 0x00},  // 55 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E, 0x00},  // 56 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C, 0x00},  // 57 9
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00, 0x00},  // 58 :
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08, 0x00},  // 59 ;
    {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02, 0x00},  // 60 <
    {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00, 0x00},  // 61 =
    {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08, 0x00},  // 62 >
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04, 0x00},  // 63 ?
    {0x0E, 0x11, 0x01, 0x0D, 0x15, 0x15, 0x0E, 0x00},  // 64 @
    {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x00},  // 65 A
    {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E, 0x00},  // 66 B
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E, 0x00},  // 67 C
    {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C, 0x00},  // 68 D
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F, 0x00},  // 69 E
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10, 0x00},  // 70 F
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F, 0x00},  // 71 G
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11, 0x00},  // 72 H
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E, 0x00},  // 73 I
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C, 0x00},  // 74 J
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11, 0x00},  // 75 K
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F, 0x00},  // 76 L
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11, 0x00},  // 77 M
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x00},  // 78 N
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E, 0x00},  // 79 O
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10, 0x00},  // 80 P
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D, 0x00},  // 81 Q
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11, 0x00},  // 82 R
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E, 0x00},  // 83 S
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x00},  // 84 T
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E, 0x00},  // 85 U
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04, 0x00},  // 86 V
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A, 0x00},  // 87 W
    {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11, 0x00},  // 88 X
    {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x00},  // 89 Y
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F, 0x00},  // 90 Z
    {0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E, 0x00},  // 91 [
    {0x00, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00, 0x00},  // 92
    {0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E, 0x00},  // 93 ]
    {0x04, 0x0A, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00},  // 94 ^
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F, 0x00},  // 95 _
    {0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00},  // 96 `
    {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F, 0x00},  // 97 a
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E, 0x00},  // 98 b
    {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E, 0x00},  // 99 c
    {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F, 0x00},  // 100 d
    {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E, 0x00},  // 101 e
    {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08, 0x00},  // 102 f
    {0x00, 0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E},  // 103 g
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11, 0x00},  // 104 h
    {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E, 0x00},  // 105 i
    {0x02, 0x00, 0x06, 0x02, 0x02, 0x02, 0x12, 0x0C},  // 106 j
    {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12, 0x00},  // 107 k
    {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E, 0x00},  // 108 l
    {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11, 0x00},  // 109 m
    {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11, 0x00},  // 110 n
    {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E, 0x00},  // 111 o
    {0x00, 0x00, 0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10},  // 112 p
    {0x00, 0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x01},  // 113 q
    {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10, 0x00},  // 114 r
    {0x00, 0x00, 0x0F, 0x10, 0x0E, 0x01, 0x1E, 0x00},  // 115 s
    {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06, 0x00},  // 116 t
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D, 0x00},  // 117 u
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04, 0x00},  // 118 v
    {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A, 0x00},  // 119 w
    {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x00},  // 120 x
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x0F, 0x01, 0x0E},  // 121 y
    {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F, 0x00},  // 122 z
    {0x02, 0x04, 0x04, 0x08, 0x04, 0x04, 0x02, 0x00},  // 123 {
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x00},  // 124 |
    {0x08, 0x04, 0x04, 0x02, 0x04, 0x04, 0x08, 0x00},  // 125 }
    {0x00, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00, 0x00},  // 126 ~
    {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0x00},  // 127
    {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0x00},  // 128
    {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0x00},  // 129
    {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0x00},  // 130
    {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0x00},  // 131
    {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0x00},  // 132
    {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0x00},  // 133
    {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0x00},  // 134
    {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0x00},  // 135
    {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0x00},  // 136
};

// --- Shapes ----------------------------------------------------------------------------
// Each shape is a coverage function over the square -1..1 (y downward),
// sampled 4 x 4 times per pixel for smooth edges.

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
float Smooth(float edge0, float edge1, float v) {
  const float t = Clamp01((v - edge0) / (edge1 - edge0));
  return t * t * (3 - 2 * t);
}

// Deterministic value noise for the soft shapes.
float Lattice(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}
float Noise(float x, float y, uint32_t seed) {
  const int ix = Real_QuantityToInt32(std::floor(x)), iy = Real_QuantityToInt32(std::floor(y));
  const float fx = x - ix, fy = y - iy;
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
  const float c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}
float Turbulence(float x, float y, uint32_t seed) {
  float sum = 0, amplitude = 0.5f, frequency = 1;
  for (int octave = 0; octave < 4; ++octave) {
    sum += amplitude * Noise(x * frequency, y * frequency, seed + octave);
    amplitude *= 0.5f;
    frequency *= 2;
  }
  return sum / 0.9375f;
}

// Distance from (x, y) to the segment (ax, ay)-(bx, by).
float SegmentDistance(float x, float y, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  const float t = Clamp01(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy));
  return std::hypot(x - ax - t * dx, y - ay - t * dy);
}

bool InStar(float x, float y, int points, float outer, float inner) {
  // Inside when the point lies within the polygon of alternating radii.
  const float angle = std::atan2(x, -y);
  const float sector = 3.14159265f / points;
  float a = std::fmod(angle + 2 * 3.14159265f, 2 * sector);
  if (a > sector) a = 2 * sector - a;
  // Edge from the tip (angle 0, outer) to the notch (angle sector, inner).
  const float tx = 0, ty = outer, nx = inner * std::sin(sector), ny = inner * std::cos(sector);
  const float r = std::hypot(x, y);
  const float px = r * std::sin(a), py = r * std::cos(a);
  return (nx - tx) * (py - ty) - (ny - ty) * (px - tx) <= 0;
}

float ShapeCoverage(int shape, float x, float y) {
  const float r = std::hypot(x, y);
  switch (shape) {
    case 0:  // pixel: a small dot
      return std::fabs(x) < 0.07f && std::fabs(y) < 0.07f ? 1.0f : 0.0f;
    case 1:  // disk
      return r <= 0.95f ? 1.0f : 0.0f;
    case 2:  // square
      return std::fabs(x) <= 0.95f && std::fabs(y) <= 0.95f ? 1.0f : 0.0f;
    case 3:  // line: a horizontal bar with soft ends
      return std::fabs(y) <= 0.09f ? 1.0f - Smooth(0.7f, 0.97f, std::fabs(x)) : 0.0f;
    case 4:  // star
      return InStar(x, y, 5, 0.95f, 0.4f) ? 1.0f : 0.0f;
    case 5:  // circle: an outline
      return r <= 0.95f && r >= 0.82f ? 1.0f : 0.0f;
    case 6:  // ring: a soft band
      return std::exp(-((r - 0.7f) * (r - 0.7f)) / 0.012f) * (r <= 1 ? 1.0f : 0.0f);
    case 7:  // sphere: bright in the middle, fading to the rim
      return r < 1 ? std::sqrt(1 - r * r) * (1 - Smooth(0.85f, 1.0f, r)) : 0.0f;
    case 8: {  // flare: a hot core with a cross of rays
      const float core = std::pow(Clamp01(1 - r), 3.0f);
      const float rays = (std::exp(-std::fabs(y) * 30) * Clamp01(1 - std::fabs(x)) + std::exp(-std::fabs(x) * 30) * Clamp01(1 - std::fabs(y))) * 0.6f;
      return Clamp01(core + rays);
    }
    case 9: {  // spark: a thin four-pointed glint
      const float arms = std::exp(-std::fabs(y) * 18) * Clamp01(1 - std::fabs(x)) + std::exp(-std::fabs(x) * 18) * Clamp01(1 - std::fabs(y));
      const float d1 = std::fabs(x - y) * 0.7071f, d2 = std::fabs(x + y) * 0.7071f;
      const float diagonals = (std::exp(-d1 * 30) + std::exp(-d2 * 30)) * Clamp01(1 - r) * 0.5f;
      return Clamp01(arms + diagonals);
    }
    case 10: {  // explosion: a ragged bright burst
      const float edge = 0.55f + 0.4f * Turbulence(x * 2.5f + 3, y * 2.5f + 3, 10);
      return (1 - Smooth(edge - 0.2f, edge, r)) * (0.6f + 0.4f * Turbulence(x * 5, y * 5, 11));
    }
    case 11: {  // cloud: soft billows
      const float edge = 0.6f + 0.35f * Turbulence(x * 2 + 7, y * 2 + 7, 20);
      return (1 - Smooth(edge - 0.4f, edge, r)) * (0.5f + 0.5f * Turbulence(x * 3, y * 3, 21));
    }
    case 12: {  // smoke: thinner and wispier
      const float edge = 0.5f + 0.45f * Turbulence(x * 2 + 1, y * 2 + 1, 30);
      return (1 - Smooth(edge - 0.5f, edge, r)) * 0.7f * Turbulence(x * 4, y * 4, 31);
    }
    case 13: {  // snow: a six-armed flake
      float d = 2;
      for (int arm = 0; arm < 6; ++arm) {
        const float a = arm * 3.14159265f / 3;
        const float ex = 0.9f * std::cos(a), ey = 0.9f * std::sin(a);
        d = std::fmin(d, SegmentDistance(x, y, 0, 0, ex, ey));
        // Two small branches on each arm.
        const float bx = 0.55f * std::cos(a), by = 0.55f * std::sin(a);
        d = std::fmin(d, SegmentDistance(x, y, bx, by, bx + 0.25f * std::cos(a + 0.8f), by + 0.25f * std::sin(a + 0.8f)));
        d = std::fmin(d, SegmentDistance(x, y, bx, by, bx + 0.25f * std::cos(a - 0.8f), by + 0.25f * std::sin(a - 0.8f)));
      }
      return d <= 0.06f ? 1.0f : 0.0f;
    }
    default:
      return 1.0f;
  }
}

// 64 x 64 white pixels with the shape's coverage as alpha (R, G, B, A bytes).
void DrawShape(int shape, uint8_t* out) {
  for (int py = 0; py < kShapeSize; ++py) {
    for (int px = 0; px < kShapeSize; ++px, out += 4) {
      float sum = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          const float x = (px + (sx + 0.5f) / 4) / (kShapeSize / 2) - 1;
          const float y = (py + (sy + 0.5f) / 4) / (kShapeSize / 2) - 1;
          sum += Clamp01(ShapeCoverage(shape, x, y));
        }
      }
      out[0] = out[1] = out[2] = 255;
      out[3] = static_cast<uint8_t>(std::lround(sum / 16 * 255));
    }
  }
}

void DrawFontPage(uint8_t* out) {
  for (int i = 0; i < kFontPageWidth * kFontPageHeight; ++i) {
    out[i * 4 + 0] = out[i * 4 + 1] = out[i * 4 + 2] = 255;
    out[i * 4 + 3] = 0;
  }
  for (int g = 0; g < kFontGlyphCount; ++g) {
    const int cx = (g % kFontColumns) * kFontCellWidth, cy = (g / kFontColumns) * kFontCellHeight + 1;
    for (int row = 0; row < 8; ++row) {
      for (int col = 0; col < 5; ++col) {
        if (kFontRows[g][row] & (0x10 >> col)) out[((cy + row) * kFontPageWidth + cx + col) * 4 + 3] = 255;
      }
    }
  }
}

void PutU32(uint8_t* bytes, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The room an entry takes in the table: the "RAW " pictures their exact size,
// the PNG the most its encoding of a 64 x 64 picture can take.
uint32_t EntryRoom(int n) {
  if (n == kEmbeddedFontImage) return 16 + kFontPageWidth * kFontPageHeight * 4;
  if (n < kEmbeddedFontImage) return 16 + kShapeSize * kShapeSize * 4;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.width = kShapeSize;
  image.height = kShapeSize;
  image.format = PNG_FORMAT_RGBA;
  return static_cast<uint32_t>(PNG_IMAGE_PNG_SIZE_MAX(image));
}

// The program's table. The header and the offsets are made at once (each
// entry at the next multiple of 128 after the one before, the first at 256);
// each picture is drawn into its place when first asked for, once, whichever
// thread asks.
struct ProgramTable {
  std::vector<uint8_t> bytes;
  std::once_flag drawn[kEmbeddedImageCount];

  ProgramTable() {
    uint32_t offsets[kEmbeddedImageCount];
    uint32_t at = 256;
    for (uint32_t n = 0; n < kEmbeddedImageCount; ++n) {
      offsets[n] = at;
      at = (at + EntryRoom(static_cast<int>(n)) + 127) / 128 * 128;
    }
    bytes.assign(at, 0);
    PutU32(bytes.data(), kEmbeddedImageCount);
    for (uint32_t n = 0; n < kEmbeddedImageCount; ++n) PutU32(bytes.data() + 8 + 8 * n, offsets[n]);
  }

  uint8_t* Entry(int n) {
    uint32_t offset;
    std::memcpy(&offset, bytes.data() + 8 + 8 * n, 4);
    return bytes.data() + offset;
  }

  // Draws entry n into its place and records its size.
  void Draw(int n) {
    uint8_t* at = Entry(n);
    uint32_t size;
    if (n == 16) {
      std::vector<uint8_t> pixels(kShapeSize * kShapeSize * 4);
      DrawShape(7, pixels.data());
      const std::vector<uint8_t> png = Image_EncodePNG(kShapeSize, kShapeSize, pixels.data());
      size = static_cast<uint32_t>(png.size());
      std::memcpy(at, png.data(), size);
    } else {
      const bool font = n == kEmbeddedFontImage;
      const int width = font ? kFontPageWidth : kShapeSize, height = font ? kFontPageHeight : kShapeSize;
      std::memcpy(at, "RAW ", 4);
      PutU32(at + 4, static_cast<uint32_t>(width));
      PutU32(at + 8, static_cast<uint32_t>(height));
      PutU32(at + 12, 0);
      if (font) {
        DrawFontPage(at + 16);
      } else if (n == 0) {
        std::memset(at + 16, 255, static_cast<size_t>(width) * height * 4);
      } else {
        DrawShape(n - 1, at + 16);
      }
      size = 16 + static_cast<uint32_t>(width * height * 4);
    }
    PutU32(bytes.data() + 4 + 8 * n, size);
  }
};

ProgramTable& Program() {
  static ProgramTable table;
  return table;
}

const uint8_t* s_pEmbeddedTable = nullptr;

}  // namespace

std::vector<uint8_t> Image_EncodePNG(uint32_t width, uint32_t height, const uint8_t* rgba, std::string* message) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  std::vector<uint8_t> png;
  if (png_image_write_to_memory(&image, nullptr, &size, 0, rgba, 0, nullptr)) {
    png.resize(size);
    if (png_image_write_to_memory(&image, png.data(), &size, 0, rgba, 0, nullptr))
      png.resize(size);
    else
      png.clear();  // a failed second pass is a failure, not a buffer of zeros
  }
  if (png.empty() && message != nullptr) *message = image.message;
  png_image_free(&image);
  return png;
}

const uint8_t* EmbeddedImages_BuiltinTable() { return Program().bytes.data(); }

const uint8_t* EmbeddedImages_Entry(int n, uint32_t* size) {
  *size = 0;
  if (n < 0 || static_cast<uint32_t>(n) >= kEmbeddedImageCount) return nullptr;
  ProgramTable& table = Program();
  std::call_once(table.drawn[n], [&] { table.Draw(n); });
  std::memcpy(size, table.bytes.data() + 4 + 8 * n, 4);
  return table.Entry(n);
}

void EmbeddedImages_SetTable(const uint8_t* table) { s_pEmbeddedTable = table; }

CTexture* EmbeddedImages_CreateTexture(int n) {
  const uint8_t* table = s_pEmbeddedTable;
  if (table == nullptr) return nullptr;
  uint32_t count;
  std::memcpy(&count, table, 4);
  if (n < 0 || static_cast<uint32_t>(n) >= count) return CTexture_CreateFromImage(nullptr, 0, nullptr);
  if (table == EmbeddedImages_BuiltinTable()) {
    uint32_t drawnSize;
    EmbeddedImages_Entry(n, &drawnSize);
  }
  uint32_t size, offset;
  std::memcpy(&size, table + 4 + 8 * n, 4);
  std::memcpy(&offset, table + 8 + 8 * n, 4);
  return CTexture_CreateFromImage(table + offset, size, nullptr);
}

const uint8_t* EmbeddedImages_FontGlyphs() {
  static const std::vector<uint8_t> glyphs = [] {
    std::vector<uint8_t> g(kFontGlyphCount * 4);
    for (int i = 0; i < kFontGlyphCount; ++i) {
      g[i * 4 + 0] = static_cast<uint8_t>((i % kFontColumns) * kFontCellWidth);
      g[i * 4 + 1] = static_cast<uint8_t>((i / kFontColumns) * kFontCellHeight);
      g[i * 4 + 2] = kFontCellWidth;
      g[i * 4 + 3] = kFontCellHeight;
    }
    return g;
  }();
  return glyphs.data();
}
