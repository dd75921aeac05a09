/*
 * Checks the arguments of the tile builtins and forwards them to the host, one host call per
 * builtin. The builtins that take a single text share the template F_TileText, whose number picks
 * a row of kTileTexts with the host call and the usage text. The number, colour, wide-content and
 * image-cycle builtins have routines of their own, because they convert or gather their arguments
 * first. Each routine sets its result to 0 before checking, so game code gets 0 whether or not the
 * call went through.
 */
#include "Files/Function/Function_LiveTile.h"

#include "Files/Base/Console.h"
#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_CheckArguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Function.h"
#include "Files/Host/HostInterface.h"

namespace {

using TileTextSetter = void (*)(const char* text);

// A builtin of one text argument: its host call and its usage text.
struct TileText {
  const char* name;
  TileTextSetter setter;
  const char* usage;
};

// Rows are found by position, not by name: the numbers in F_TileText<0> to F_TileText<11> in
// kTiles index this table. Row 3 is winphone_tile_back_content_wide, which kTiles registers with
// F_TileText<3>. Add new rows at the end, or renumber every later use, else a name would call
// another row's setter.
constexpr TileText kTileTexts[] = {
    {"winphone_tile_title", Host_SetTileTitle, "incorrect arguments to winphone_tile_title( title )\n"},
    {"winphone_tile_back_title", Host_SetTileBackTitle, "incorrect arguments to winphone_tile_back_title( title )\n"},
    {"winphone_tile_back_content", Host_SetTileBackContent,
     "incorrect arguments to winphone_tile_back_content( content )\n"},
    {"winphone_tile_back_content_wide", Host_SetTileBackContentWide,
     "incorrect arguments to winphone_tile_back_content_wide( content )\n"},
    {"winphone_tile_front_image", Host_SetTileFrontImage,
     "incorrect arguments to winphone_tile_front_image( filename )\n"},
    {"winphone_tile_front_image_small", Host_SetTileFrontImageSmall,
     "incorrect arguments to winphone_tile_front_image_small( filename )\n"},
    {"winphone_tile_front_image_wide", Host_SetTileFrontImageWide,
     "incorrect arguments to winphone_tile_front_image_wide( filename )\n"},
    {"winphone_tile_back_image", Host_SetTileBackImage, "incorrect arguments to winphone_tile_back_image( filename )\n"},
    {"winphone_tile_back_image_wide", Host_SetTileBackImageWide,
     "incorrect arguments to winphone_tile_back_image_wide( filename )\n"},
    {"winphone_tile_icon_image", Host_SetTileIconImage, "incorrect arguments to winphone_tile_icon_image( filename )\n"},
    {"winphone_tile_small_icon_image", Host_SetTileSmallIconImage,
     "incorrect arguments to winphone_tile_small_icon_image( filename )\n"},
    {"winphone_tile_small_background_image", Host_SetTileSmallBackgroundImage,
     "incorrect arguments to winphone_tile_small_background_image( filename )\n"},
};

// One routine per text builtin, told apart by its row.
template <int Row>
void F_TileText(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  // The count is tested first, so arg[0] is not touched when there are no arguments. The same
  // order holds in the routines below.
  if (argc != 1 || RValue_Kind(&arg[0]) != VALUE_STRING) {
    // The usage goes through "%s", so its text is not itself read as a format string.
    DebugConsole->Output("%s", kTileTexts[Row].usage);
    return;
  }
  kTileTexts[Row].setter(arg[0].pString);
}

void F_TileCount(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (argc != 1 || !Builtin_IsNumber(&arg[0])) {
    DebugConsole->Output("incorrect arguments to winphone_tile_count( count )\n");
    return;
  }
  Host_SetTileCount(Code_GetArgQuantity(arg, 0));
}

// The game's colour 0xBBGGRR, rounded, as red, green and blue.
void F_TileBackgroundColour(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (argc != 1 || !Builtin_IsNumber(&arg[0])) {
    DebugConsole->Output("incorrect arguments to winphone_tile_background_color( color )\n");
    return;
  }
  // Red sits in the lowest byte, so 0x0000FF goes out as 255, 0, 0 and 0xFF8000 as 0, 128, 255.
  // The masks drop whatever lies above the low 24 bits.
  const int32_t colour = Real_BitsRoundToInt32(Code_GetArgReal(arg, 0));
  Host_SetTileBackgroundColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// The line index is 1-based for game code and 0-based for the host.
void F_TileWideContent(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  // Unlike the builtins above, a bad call here also raises a runtime error after the console
  // message, with separate texts for a wrong count and a wrong type.
  if (argc != 2) {
    DebugConsole->Output("incorrect arguments to winphone_tile_wide_content( content, index )\n");
    Code_RuntimeError("Illegal argument count", false);
    return;
  }
  if (RValue_Kind(&arg[0]) != VALUE_STRING || !Builtin_IsNumber(&arg[1])) {
    DebugConsole->Output("incorrect arguments to winphone_tile_wide_content( content, index )\n");
    Code_RuntimeError("Illegal argument type", false);
    return;
  }
  // The subtraction is done in 64 bits, so the lowest 32-bit index cannot overflow a signed
  // subtraction. Index 1 goes out as 0 and index 5 as 4.
  Host_SetTileWideContent(arg[0].pString, static_cast<int32_t>(int64_t(Code_GetArgQuantity(arg, 1)) - 1));
}

// Up to nine names; arguments of other kinds after the first are skipped.
void F_TileCycleImages(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  constexpr int kMaxImages = 9;
  Code_ReturnReal(Result, 0.0);
  // The upper bound also protects the fixed array below, which has room for nine names. One
  // message serves a bad count and a first argument that is not a string.
  if (argc < 1 || argc > kMaxImages || RValue_Kind(&arg[0]) != VALUE_STRING) {
    DebugConsole->Output(
        "incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n");
    Code_RuntimeError("Illegal argument count", false);
    return;
  }
  // Only the first count entries are filled. They point at the arguments' own text, without
  // copies.
  const char* names[kMaxImages];
  int32_t count = 0;
  for (int i = 0; i < argc; i++) {
    // Skipped arguments leave no gap: with "a", 5, "b" the host gets two names, "a" and "b".
    // String values with a null pointer are skipped as well.
    if (RValue_Kind(&arg[i]) == VALUE_STRING && arg[i].pString != nullptr) names[count++] = arg[i].pString;
  }
  Host_SetTileCycleImages(names, count);
}

// winphone_tile_cycle_images is registered with any argument count, so F_TileCycleImages has to
// check the count itself. Both spellings of the background colour name lead to the same routine.
constexpr BuiltinRecord kTiles[] = {
    {"winphone_tile_title", F_TileText<0>, 1},
    {"winphone_tile_count", F_TileCount, 1},
    {"winphone_tile_back_title", F_TileText<1>, 1},
    {"winphone_tile_back_content", F_TileText<2>, 1},
    {"winphone_tile_back_content_wide", F_TileText<3>, 1},
    {"winphone_tile_front_image", F_TileText<4>, 1},
    {"winphone_tile_front_image_small", F_TileText<5>, 1},
    {"winphone_tile_front_image_wide", F_TileText<6>, 1},
    {"winphone_tile_back_image", F_TileText<7>, 1},
    {"winphone_tile_back_image_wide", F_TileText<8>, 1},
    {"winphone_tile_background_colour", F_TileBackgroundColour, 1},
    {"winphone_tile_background_color", F_TileBackgroundColour, 1},
    {"winphone_tile_icon_image", F_TileText<9>, 1},
    {"winphone_tile_small_icon_image", F_TileText<10>, 1},
    {"winphone_tile_wide_content", F_TileWideContent, 2},
    {"winphone_tile_cycle_images", F_TileCycleImages, kArgCountAny},
    {"winphone_tile_small_background_image", F_TileText<11>, 1},
};

}  // namespace

void Function_LiveTile_Register() { Code_Function_AddTable(kTiles); }
