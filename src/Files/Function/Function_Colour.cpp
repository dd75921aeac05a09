// The colour builtins: colours from red, green and blue or from hue,
// saturation and value, one channel or HSV component read back, and the merge
// of two colours. Colours are red + green x 256 + blue x 65536.
#include "Files/Code/Code_Arguments.h"
#include "Files/Base/Colour.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Code/Code_Function.h"

namespace {

// 32-bit arithmetic without masking, wrapping like the system's integers.
int32_t Wrap32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

void F_MakeColour(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Channels are not limited to 0..255, so excess carries upward: red 300 reads back as red 44
  // with green one higher.
  const int64_t r = Code_GetArgBitsTruncatedOrZero(argc, arg, 0), g = Code_GetArgBitsTruncatedOrZero(argc, arg, 1),
                b = Code_GetArgBitsTruncatedOrZero(argc, arg, 2);
  // 10, 20, 30 give 10 + 5120 + 1966080 = 1971210. Blue 32768 gives 2147483648, which wraps to
  // -2147483648.
  Code_ReturnReal(Result, Wrap32(r + g * 256 + b * 65536));
}

void F_MakeColourHSV(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const ColourHSV hsv = Colour_MakeHSV(Code_GetArgBitsRoundedOrZero(argc, arg, 0), Code_GetArgBitsRoundedOrZero(argc, arg, 1),
                                       Code_GetArgBitsRoundedOrZero(argc, arg, 2));
  Code_ReturnReal(Result, Colour_HSVToInt(hsv));
}

// Channels by 32-bit signed division and remainder (a negative colour gives
// negative channels).
void F_ColourGetRed(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // 1971210 gives 10. The remainder takes the sign of the colour, so -1 gives -1.
  Code_ReturnReal(Result, Code_GetArgBitsRoundedOrZero(argc, arg, 0) % 256);
}
void F_ColourGetGreen(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // 1971210 / 256 is 7700, and 7700 % 256 is 20. Division drops the fraction towards zero, so -1
  // gives 0 where a right shift would give -1.
  Code_ReturnReal(Result, (Code_GetArgBitsRoundedOrZero(argc, arg, 0) / 256) % 256);
}
void F_ColourGetBlue(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The last remainder discards whatever lies above the blue byte; 1971210 gives 30.
  Code_ReturnReal(Result, (Code_GetArgBitsRoundedOrZero(argc, arg, 0) / 65536) % 256);
}

// Shared by the three getters below, which cut one byte each out of the packed result: hue lowest,
// then saturation, then value. A packed 0xC08040 reads as hue 64, saturation 128 and value 192.
uint32_t HSVOf(int argc, const RValue* arg) {
  return Colour_IntToHSV(static_cast<uint32_t>(Code_GetArgBitsRoundedOrZero(argc, arg, 0)));
}
void F_ColourGetHue(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, HSVOf(argc, arg) & 0xFF);
}
void F_ColourGetSaturation(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, (HSVOf(argc, arg) >> 8) & 0xFF);
}
void F_ColourGetValue(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The mask keeps a fourth byte, if one is set, out of the value.
  Code_ReturnReal(Result, (HSVOf(argc, arg) >> 16) & 0xFF);
}

void F_MergeColour(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Both colours go on as unsigned 32-bit patterns. The amount is passed as a single and its range
  // is not checked here.
  Code_ReturnReal(Result, Colour_Merge(static_cast<uint32_t>(Code_GetArgBitsRoundedSingleOrZero(argc, arg, 0)),
                                               static_cast<uint32_t>(Code_GetArgBitsRoundedSingleOrZero(argc, arg, 1)),
                                               Code_GetArgSingleOrZero(argc, arg, 2)));
}

// Both spellings point to the same function, and make_colour also answers to its rgb names, so a
// change to one function reaches every alias. A new builtin needs a row for each spelling.
constexpr BuiltinRecord kColour[] = {
    {"make_colour", F_MakeColour, 3},
    {"make_color", F_MakeColour, 3},
    {"make_colour_rgb", F_MakeColour, 3},
    {"make_color_rgb", F_MakeColour, 3},
    {"make_colour_hsv", F_MakeColourHSV, 3},
    {"make_color_hsv", F_MakeColourHSV, 3},
    {"colour_get_red", F_ColourGetRed, 1},
    {"color_get_red", F_ColourGetRed, 1},
    {"colour_get_green", F_ColourGetGreen, 1},
    {"color_get_green", F_ColourGetGreen, 1},
    {"colour_get_blue", F_ColourGetBlue, 1},
    {"color_get_blue", F_ColourGetBlue, 1},
    {"colour_get_hue", F_ColourGetHue, 1},
    {"color_get_hue", F_ColourGetHue, 1},
    {"colour_get_saturation", F_ColourGetSaturation, 1},
    {"color_get_saturation", F_ColourGetSaturation, 1},
    {"colour_get_value", F_ColourGetValue, 1},
    {"color_get_value", F_ColourGetValue, 1},
    {"merge_colour", F_MergeColour, 3},
    {"merge_color", F_MergeColour, 3},
};

}  // namespace

void Function_Colour_Register() { Code_Function_AddTable(kColour); }
