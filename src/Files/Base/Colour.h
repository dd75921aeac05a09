// Colour conversions. A game colour is 0xBBGGRR (red in the low byte), with
// alpha, where there is one, in the top byte.
#pragma once

#include <cstdint>

// Memory order blue, green, red: read as a little-endian 24-bit value it is
// 0xRRGGBB, the byte order opposite to a game colour.
struct ColourRGB {
  uint8_t blue, green, red;
};

// Each 0 to 255; hue 0 to 255 stands for 0 to 360 degrees.
struct ColourHSV {
  uint8_t hue, saturation, value;
};

// Components are cut to their low byte.
ColourRGB Colour_MakeRGB(int red, int green, int blue);
ColourHSV Colour_MakeHSV(int hue, int saturation, int value);

// The game colour of the three channels.
uint32_t Colour_RGBToInt(ColourRGB rgb);
// 0xRRGGBB to value * 65536 + saturation * 256 + hue.
uint32_t Colour_RGBToHSV(uint32_t rgb);
// 0xRRGGBB, its top byte taken from the top byte of alphaSource.
uint32_t Colour_HSVToRGB(ColourHSV hsv, uint32_t alphaSource);
// Hue, saturation and value of a game colour in the low, middle and high byte.
uint32_t Colour_IntToHSV(uint32_t colour);
// The game colour of hsv; the top byte is 0.
uint32_t Colour_HSVToInt(ColourHSV hsv, uint32_t alphaSource = 0);
// Per channel a * (1 - amount) + b * amount in single precision, rounded to
// the nearest integer with ties to even and cut to a byte; the top byte is 0.
// The amount is not clamped.
uint32_t Colour_MergeRGB(uint32_t a, uint32_t b, float amount);
uint32_t Colour_Merge(uint32_t a, uint32_t b, float amount);
