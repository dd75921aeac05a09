#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "Files/Base/Colour.h"

namespace {

uint32_t Hue(uint32_t hsv) { return hsv & 0xFF; }
uint32_t Sat(uint32_t hsv) { return (hsv >> 8) & 0xFF; }
uint32_t Val(uint32_t hsv) { return (hsv >> 16) & 0xFF; }

TEST(Colour, MakeAndLayout) {
  static_assert(sizeof(ColourRGB) == 3 && sizeof(ColourHSV) == 3);
  const ColourRGB rgb = Colour_MakeRGB(0x11, 0x22, 0x33);
  uint8_t bytes[3];
  std::memcpy(bytes, &rgb, 3);
  // Memory order blue, green, red: little-endian 0xRRGGBB.
  EXPECT_EQ(uint32_t(bytes[0] | bytes[1] << 8 | bytes[2] << 16), 0x112233u);
  EXPECT_EQ(Colour_RGBToInt(rgb), 0x332211u);  // game colour: red low
  const ColourHSV hsv = Colour_MakeHSV(256, -1, 0x1AB);
  EXPECT_EQ(hsv.hue, 0);
  EXPECT_EQ(hsv.saturation, 255);
  EXPECT_EQ(hsv.value, 0xAB);
}

TEST(Colour, IntToHSV) {
  const struct {
    uint32_t colour, hue, sat, val;
  } cases[] = {
      {0x0000FF, 0, 255, 255},    // red
      {0xFF0000, 170, 255, 255},  // blue: 240 degrees
      {16711680, 170, 255, 255},
      {0x00FF00, 85, 255, 255},   // green: 120 degrees
      {0xFF00FF, 213, 255, 255},  // magenta: -60 + 360 = 300 degrees
      {0x000000, 0, 0, 0},
      {0xFFFFFF, 0, 0, 255},
      {0x808080, 0, 0, 128},
      {0x000080, 0, 255, 128},
      {0xFF7F7F, 170, 128, 255},  // light blue
  };
  for (const auto& c : cases) {
    const uint32_t hsv = Colour_IntToHSV(c.colour);
    EXPECT_EQ(Hue(hsv), c.hue) << std::hex << c.colour;
    EXPECT_EQ(Sat(hsv), c.sat) << std::hex << c.colour;
    EXPECT_EQ(Val(hsv), c.val) << std::hex << c.colour;
    EXPECT_EQ(hsv >> 24, 0u);
  }
  // The top byte of a colour is ignored; RGBToHSV reads red from the high byte.
  EXPECT_EQ(Colour_IntToHSV(0xAB0000FF), Colour_IntToHSV(0x0000FF));
  EXPECT_EQ(Colour_RGBToHSV(0xFF0000), Colour_IntToHSV(0x0000FF));
}

TEST(Colour, HSVToInt) {
  const struct {
    int h, s, v;
    uint32_t colour;
  } cases[] = {
      {0, 0, 128, 0x808080},    {0, 255, 255, 0x0000FF}, {85, 255, 255, 0x00FF00},
      {170, 255, 255, 0xFF0000}, {255, 255, 255, 0x0000FF},  // hue 255 is 360, taken as 0
      {0, 0, 0, 0x000000},      {0, 0, 255, 0xFFFFFF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Colour_HSVToInt(Colour_MakeHSV(c.h, c.s, c.v)), c.colour) << c.h << "," << c.s << "," << c.v;
  }
  // HSVToRGB is red-high and carries the alpha source's top byte; HSVToInt drops it.
  const ColourHSV red = Colour_MakeHSV(0, 255, 255);
  EXPECT_EQ(Colour_HSVToRGB(red, 0xAB123456), 0xABFF0000u);
  EXPECT_EQ(Colour_HSVToInt(red, 0xAB123456), 0x0000FFu);
  // Every sector of the hue circle, at full saturation and value, round-trips.
  for (int h = 0; h < 256; ++h) {
    const uint32_t colour = Colour_HSVToInt(Colour_MakeHSV(h, 255, 255));
    const uint32_t back = Colour_IntToHSV(colour);
    EXPECT_LE(std::abs(int(Hue(back)) - (h == 255 ? 0 : h)), 1) << h;
    EXPECT_EQ(Sat(back), 255u) << h;
    EXPECT_EQ(Val(back), 255u) << h;
  }
}

TEST(Colour, MergeRoundsHalvesToEven) {
  EXPECT_EQ(Colour_Merge(0, 16777215, 0.5f), 8421504u);  // 127.5 -> 128 in each channel
  EXPECT_EQ(Colour_Merge(0xAB123456, 0xFFFFFF, 0.0f), 0x123456u);
  EXPECT_EQ(Colour_Merge(0x123456, 0xAB654321, 1.0f), 0x654321u);
  EXPECT_EQ(Colour_Merge(0x000005, 0, 0.5f), 0x000002u);  // 2.5 -> 2
  EXPECT_EQ(Colour_Merge(0x000007, 0, 0.5f), 0x000004u);  // 3.5 -> 4
  EXPECT_EQ(Colour_Merge(0x050000, 0x000300, 0.5f), 0x020200u);  // 2.5 -> 2 and 1.5 -> 2
  EXPECT_EQ(Colour_Merge(0x000000, 0x0000FF, 0.25f), 0x000040u);  // 63.75 -> 64
  // Each channel on its own, whichever byte order the caller uses.
  for (uint32_t a : {0x102030u, 0xFF00FFu}) {
    for (uint32_t b : {0x302010u, 0x00FF00u}) {
      for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
        EXPECT_EQ(Colour_MergeRGB(a, b, t), Colour_Merge(a, b, t));
      }
    }
  }
  // The amount is not clamped; each channel is cut to its byte.
  EXPECT_EQ(Colour_Merge(0, 0x0000FF, 1.5f), uint32_t(382 & 0xFF));
  EXPECT_EQ(Colour_Merge(0, 0x0000FF, -1.0f) & 0xFFFF00u, 0u);
}

}  // namespace
