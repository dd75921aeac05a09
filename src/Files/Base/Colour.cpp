/*
 * Converts colours between packed red-green-blue values and a hue, saturation and value form held
 * in bytes, and blends two packed colours. The conversions compute on 0..1 floats in 0xRRGGBB
 * order; the game-colour variants reach them through a red-blue swap. Nothing is kept between
 * calls, so they can come in any order.
 */
#include "Files/Base/Colour.h"

#include <cmath>

namespace {

// A channel in 0..1 to a byte: the integer part of v * 255 + 0.5, clamped.
uint32_t ChannelByte(float v) {
  const float x = v * 255.0f + 0.5f;
  if (!(x > 0.0f)) return 0;  // also NaN
  // Both bounds are tested before the cast, since converting a float outside the target's range is
  // undefined.
  if (x >= 255.0f) return 255;
  return uint32_t(x);
}

// 120 degrees becomes 85 and 360 becomes 255, so bytes 0 and 255 stand for the same hue.
uint32_t HueByte(float degrees) {
  const float x = degrees * 255.0f / 360.0f + 0.5f;
  if (!(x > 0.0f)) return 0;
  if (x >= 255.0f) return 255;
  return uint32_t(x);
}

// Its own inverse: 0x80112233 becomes 0x80332211 and back, with green and the top byte left in
// place.
inline uint32_t SwapRedBlue(uint32_t c) {
  return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
}

// The merge is symmetric in the byte order, so one routine serves both.
uint32_t MergeChannels(uint32_t a, uint32_t b, float amount) {
  const float keep = 1.0f - amount;
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const float ca = float((a >> shift) & 0xFF), cb = float((b >> shift) & 0xFF);
    // Halfway between 0 and 255 is 127.5, which gives 128; an amount of 2 gives 510, whose low
    // byte is 254.
    const float v = ca * keep + cb * amount;
    // lrintf rounds halves to even in the default rounding mode.
    out |= (uint32_t(std::lrintf(v)) & 0xFFu) << shift;
  }
  return out;
}

}  // namespace

ColourRGB Colour_MakeRGB(int red, int green, int blue) {
  return ColourRGB{uint8_t(blue), uint8_t(green), uint8_t(red)};
}

ColourHSV Colour_MakeHSV(int hue, int saturation, int value) {
  return ColourHSV{uint8_t(hue), uint8_t(saturation), uint8_t(value)};
}

uint32_t Colour_RGBToInt(ColourRGB rgb) {
  return uint32_t(rgb.red) | (uint32_t(rgb.green) << 8) | (uint32_t(rgb.blue) << 16);
}

uint32_t Colour_RGBToHSV(uint32_t rgb) {
  const float r = float((rgb >> 16) & 0xFF) / 255.0f;
  const float g = float((rgb >> 8) & 0xFF) / 255.0f;
  const float b = float(rgb & 0xFF) / 255.0f;
  const float max = std::fmax(r, std::fmax(g, b));
  const float min = std::fmin(r, std::fmin(g, b));
  const float v = max;
  float s = 0.0f, hue = 0.0f;
  if (max != 0.0f) {
    s = (max - min) / max;
    if (s != 0.0f) {
      const float delta = max - min;
      // max is a copy of one channel, so the exact comparison holds; a tie goes to red, then to
      // green.
      if (max == r)
        hue = 60.0f * (g - b) / delta;
      else if (max == g)
        hue = 120.0f + 60.0f * (b - r) / delta;
      else
        hue = 240.0f + 60.0f * (r - g) / delta;
      // Magenta gives -60 here, becomes 300 and is stored as 213.
      if (hue < 0.0f) hue += 360.0f;
    }
  }
  return (ChannelByte(v) << 16) | (ChannelByte(s) << 8) | HueByte(hue);
}

uint32_t Colour_HSVToRGB(ColourHSV hsv, uint32_t alphaSource) {
  const float s = float(hsv.saturation) / 255.0f;
  const float v = float(hsv.value) / 255.0f;
  float r, g, b;
  if (s == 0.0f) {
    r = g = b = v;
  } else {
    float degrees = float(hsv.hue) * 360.0f / 255.0f;
    // Hue byte 255 is a full turn; left at 360 it would reach the default case with f at 0 and
    // turn red into magenta.
    if (degrees == 360.0f) degrees = 0.0f;
    const float h = degrees / 60.0f;
    const int i = int(h);
    const float f = h - float(i);
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - f * s);
    const float t = v * (1.0f - (1.0f - f) * s);
    switch (i) {
      case 0: r = v; g = t; b = p; break;
      case 1: r = q; g = v; b = p; break;
      case 2: r = p; g = v; b = t; break;
      case 3: r = p; g = q; b = v; break;
      case 4: r = t; g = p; b = v; break;
      default: r = v; g = p; b = q; break;
    }
  }
  return (alphaSource & 0xFF000000u) | (ChannelByte(r) << 16) | (ChannelByte(g) << 8) | ChannelByte(b);
}

uint32_t Colour_IntToHSV(uint32_t colour) { return Colour_RGBToHSV(SwapRedBlue(colour) & 0xFFFFFFu); }

uint32_t Colour_HSVToInt(ColourHSV hsv, uint32_t alphaSource) {
  return SwapRedBlue(Colour_HSVToRGB(hsv, alphaSource)) & 0xFFFFFFu;
}

uint32_t Colour_MergeRGB(uint32_t a, uint32_t b, float amount) { return MergeChannels(a, b, amount); }

uint32_t Colour_Merge(uint32_t a, uint32_t b, float amount) { return MergeChannels(a, b, amount); }
