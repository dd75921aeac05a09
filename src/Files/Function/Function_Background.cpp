// The background builtins: each checks its arguments and calls one operation
// of the background table or of CBackground. Indices and other integers are
// rounded (halves to even); a text argument must be a string, and any other
// value is reported and never read as text. Errors are non-fatal: the builtin
// keeps its default result and changes nothing.
#include "Files/Function/Function_Background.h"

#include "Files/Code/Code_Arguments.h"
#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Bitmap32.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Screenshot.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Bitmap/TBitmap.h"
#include "Files/Step/Run_Main.h"

namespace {

// The parameter list that the builtin table expects, shared by the routines below. Several of them
// ignore some of the parameters, hence the maybe_unused marks; the macro is undefined again before
// the tables.
#define BACKGROUND_ARGS [[maybe_unused]] RValue &Result, CInstance *, CInstance *, [[maybe_unused]] int argc, [[maybe_unused]] RValue *arg

// Passed as the colour by the plain drawing builtins, in the place where their _ext forms pass a
// colour argument.
constexpr uint32_t kWhite = 0xFFFFFF;

// The string of argument i, or null when it is not one.
const char* StringArg(int argc, const RValue* arg, int i) {
  // The index is compared with argc before arg[i] is read. The pointer returned still belongs to
  // the argument, so it must not be freed or kept beyond the call.
  if (i < argc && RValue_Kind(&arg[i]) == VALUE_STRING && arg[i].pString != nullptr) return arg[i].pString;
  return nullptr;
}

// --- Queries ----------------------------------------------------------------------------------

void F_BackgroundExists(BACKGROUND_ARGS) {
  Code_ReturnReal(Result, Background_Exists(Code_GetArgQuantityRoundedOrZero(argc, arg, 0)));
}

void F_BackgroundGetName(BACKGROUND_ARGS) {
  Code_ReturnString(Result, Background_GetName(Code_GetArgQuantityRoundedOrZero(argc, arg, 0)));
}

// The queries of one field, -1 when the background does not exist.
template <int32_t (*Field)(const CBackground*)>
void F_BackgroundGet(BACKGROUND_ARGS) {
  // Field is a template argument rather than a runtime one, so each instantiation is a plain
  // routine of the builtin signature and can stand in the table by itself.
  const CBackground* background = Background_Data(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
  Code_ReturnReal(Result, background != nullptr ? Field(background) : -1);
}
// Small adapters that give the CBackground getters the one signature F_BackgroundGet accepts. A
// new one-field query needs an adapter here and a row in the table.
int32_t WidthOf(const CBackground* b) { return b->GetWidth(); }
int32_t HeightOf(const CBackground* b) { return b->GetHeight(); }
int32_t TransparentOf(const CBackground* b) { return b->GetTransparent(); }
int32_t SmoothOf(const CBackground* b) { return b->GetSmooth(); }
int32_t PreloadOf(const CBackground* b) { return b->GetPreload(); }

// --- Creation, copying, changing and deletion ----------------------------------------------

// Backgrounds added from files and addresses, gradients and surface copies
// are not preloaded (the builtins take no preload argument).
constexpr bool kPreloadAdded = false;

void F_BackgroundAdd(BACKGROUND_ARGS) {
  // Set before the name is tested, so a call refused for its argument type returns -1, which
  // cannot be mistaken for the index of a background.
  Code_ReturnReal(Result, -1);
  const char* name = StringArg(argc, arg, 0);
  if (name == nullptr) {
    Code_RuntimeError("background_add: illegal argument type", false);
    return;
  }
  Code_ReturnReal(Result, Background_Add(name, Code_GetArgFlagAtLeastOrZero(argc, arg, 1),
                                             Code_GetArgFlagAtLeastOrZero(argc, arg, 2), kPreloadAdded));
}

void F_BackgroundReplace(BACKGROUND_ARGS) {
  const int32_t index = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  // The index is tested before the name, so a call wrong in both reports only the missing
  // background. Neither early return writes Result.
  if (!Background_Exists(index)) {
    Code_RuntimeError("Trying to replace non-existing background.", false);
    return;
  }
  const char* name = StringArg(argc, arg, 1);
  if (name == nullptr) {
    Code_RuntimeError("background_replace: illegal argument type", false);
    return;
  }
  // The flags sit one place later than in background_add, because argument 0 is the index here.
  // The last argument is true, where background_add passes kPreloadAdded.
  Code_ReturnReal(Result, Background_Replace(index, name, Code_GetArgFlagAtLeastOrZero(argc, arg, 2),
                                                 Code_GetArgFlagAtLeastOrZero(argc, arg, 3), true));
}

void F_BackgroundCreateColour(BACKGROUND_ARGS) {
  // The table entry is made first and then filled through its pointer. The index is returned
  // whether or not there was an object to fill.
  const int32_t index = Background_Create();
  CBackground* background = Background_Data(index);
  if (background != nullptr)
    background->CreateColour(Code_GetArgQuantityRoundedOrZero(argc, arg, 0),
                             Code_GetArgQuantityRoundedOrZero(argc, arg, 1), Code_GetArgBitsRoundedOrZero(argc, arg, 2),
                             true);
  // Sizes are read with the quantity conversion and the colour with the bits conversion; the
  // gradient builtin below keeps the same split.
  Code_ReturnReal(Result, index);
}

// Works like F_BackgroundCreateColour, with two colours in arguments 2 and 3 and one more integer
// in argument 4 that is handed to CreateGradient as it is.
void F_BackgroundCreateGradient(BACKGROUND_ARGS) {
  const int32_t index = Background_Create();
  CBackground* background = Background_Data(index);
  if (background != nullptr)
    background->CreateGradient(Code_GetArgQuantityRoundedOrZero(argc, arg, 0),
                               Code_GetArgQuantityRoundedOrZero(argc, arg, 1),
                               Code_GetArgBitsRoundedOrZero(argc, arg, 2), Code_GetArgBitsRoundedOrZero(argc, arg, 3),
                               Code_GetArgQuantityRoundedOrZero(argc, arg, 4), kPreloadAdded);
  Code_ReturnReal(Result, index);
}

// A new background from a copied rectangle; it stays empty when nothing was
// copied.
int32_t CreateFromCopy(TBitmap* copy, bool removeBackground, bool smooth) {
  // The entry is created even when copy is null, so the caller gets an index in that case too.
  const int32_t index = Background_Create();
  CBackground* background = Background_Data(index);
  if (background != nullptr && copy != nullptr)
    background->CreateFromBitmap(copy, removeBackground, smooth, kPreloadAdded, !removeBackground);
  // This function owns the copy and frees it on every path; deleting null does nothing. Callers
  // must not use the bitmap afterwards, and CreateFromBitmap must not be made to hold on to the
  // pointer.
  delete copy;
  return index;
}

void F_BackgroundCreateFromSurface(BACKGROUND_ARGS) {
  // Argument 0 is the surface and arguments 1 to 4 describe the rectangle. The bitmap returned is
  // passed straight to CreateFromCopy, which frees it.
  TBitmap* copy = GR_Surface_Copy_To_Bitmap(
      Code_GetArgQuantityRoundedOrZero(argc, arg, 0), Code_GetArgQuantityRoundedOrZero(argc, arg, 1),
      Code_GetArgQuantityRoundedOrZero(argc, arg, 2), Code_GetArgQuantityRoundedOrZero(argc, arg, 3),
      Code_GetArgQuantityRoundedOrZero(argc, arg, 4));
  // These flags use the Above conversion, while background_add and background_replace use the
  // AtLeast one. They are separate conversions, so each builtin should keep its own.
  Code_ReturnReal(Result, CreateFromCopy(copy, Code_GetArgFlagAboveOrZero(argc, arg, 5), Code_GetArgFlagAboveOrZero(argc, arg, 6)));
}

void F_BackgroundCreateFromScreen(BACKGROUND_ARGS) {
  // The copy depends on the view current at the time of the call. There is no surface argument, so
  // the rectangle starts at argument 0 and the flags follow at 4 and 5.
  TBitmap* copy = GR_Screen_Copy_To_Bitmap(g_Game.currentView, Code_GetArgQuantityRoundedOrZero(argc, arg, 0),
                                           Code_GetArgQuantityRoundedOrZero(argc, arg, 1),
                                           Code_GetArgQuantityRoundedOrZero(argc, arg, 2),
                                           Code_GetArgQuantityRoundedOrZero(argc, arg, 3));
  Code_ReturnReal(Result, CreateFromCopy(copy, Code_GetArgFlagAboveOrZero(argc, arg, 4), Code_GetArgFlagAboveOrZero(argc, arg, 5)));
}

void F_BackgroundSetAlphaFromBackground(BACKGROUND_ARGS) {
  CBackground* background = Background_Data(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
  const CBackground* source = Background_Data(Code_GetArgQuantityRoundedOrZero(argc, arg, 1));
  // If either background is missing nothing happens and nothing is reported, unlike the builtins
  // around it. Only the first background is changed; the source is read through a const reference.
  if (background != nullptr && source != nullptr) background->SetAlphaFromBackground(*source);
}

void F_BackgroundDuplicate(BACKGROUND_ARGS) {
  const int32_t index = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  // Tested here so that a missing source is reported and Result keeps its default instead of
  // receiving an index.
  if (!Background_Exists(index)) {
    Code_RuntimeError("Trying to duplicate non-existing background.", false);
    return;
  }
  Code_ReturnReal(Result, Background_Duplicate(index));
}

void F_BackgroundAssign(BACKGROUND_ARGS) {
  // There is no existence test beforehand: the return value of Background_Assign alone decides
  // whether an error is reported. Result is not written, even on success.
  if (!Background_Assign(Code_GetArgQuantityRoundedOrZero(argc, arg, 0),
                         Code_GetArgQuantityRoundedOrZero(argc, arg, 1)))
    Code_RuntimeError("Error assigning a background.", false);
}

void F_BackgroundDelete(BACKGROUND_ARGS) {
  const int32_t index = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  // Deleting the same index twice ends here the second time, provided that no new background has
  // taken the index in between.
  if (!Background_Exists(index)) {
    Code_RuntimeError("Trying to delete non-existing background.", false);
    return;
  }
  Code_ReturnReal(Result, Background_Delete(index));
}

// Bitmaps hold R, G, B, A bytes already: the pixels go to the PNG writer as
// they are (the file lands in the local folder).
void F_BackgroundSave(BACKGROUND_ARGS) {
  const CBackground* background = Background_Data(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
  // The tests run from the background to the file name to the bitmap. The first two failures are
  // reported as runtime errors, the last only on the debug console.
  if (background == nullptr) {
    Code_RuntimeError("Trying to save non-existing background bitmap.", false);
    return;
  }
  const char* name = StringArg(argc, arg, 1);
  // A value that is not a string gives null here and is reported with the same message as an empty
  // name.
  if (name == nullptr || name[0] == '\0') {
    Code_RuntimeError("Trying to save background bitmap to empty image file name.", false);
    return;
  }
  const CBitmap32* bitmap = background->m_pBitmap;
  if (bitmap == nullptr || !bitmap->IsValid()) {
    DebugConsole->Output("background_save() failed - no bitmap data available\n");
    return;
  }
  // GetData wants somewhere to put the byte count, but the count is not used further: the writer
  // is given width and height, and at four bytes a pixel a 32 x 16 bitmap is 2048 bytes.
  int32_t bytes = 0;
  const uint32_t* pixels = bitmap->GetData(&bytes);
  write_png_file(name, reinterpret_cast<const uint8_t*>(pixels), bitmap->GetWidth(), bitmap->GetHeight());
}

// Reads no arguments, so one routine can serve two builtins registered with different argument
// counts.
void F_BackgroundUnsupported(BACKGROUND_ARGS) {
  DebugConsole->Output("unsupported function");
  Code_ReturnReal(Result, -1);
}

// --- Drawing ------------------------------------------------------------------------------------

// The background of argument 0, or null after the report.
const CBackground* DrawTarget(int argc, const RValue* arg) {
  const CBackground* background = Background_Data(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
  // The error is raised in this one place, so the drawing builtins need only test for null and
  // return without a second report.
  if (background == nullptr) Code_RuntimeError("Trying to draw non-existing background.", false);
  return background;
}

void F_DrawBackground(BACKGROUND_ARGS) {
  const CBackground* b = DrawTarget(argc, arg);
  // Only the position is passed on; colour, scale and alpha are left to CBackground::Draw.
  if (b != nullptr) b->Draw(Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2));
}

// The colour is argument 6 of the builtin but the first parameter of DrawExt; the remaining
// arguments keep their order around it, with alpha last.
void F_DrawBackgroundExt(BACKGROUND_ARGS) {
  const CBackground* b = DrawTarget(argc, arg);
  if (b != nullptr)
    b->DrawExt(Code_GetArgBitsRoundedOrZero(argc, arg, 6), Code_GetArgSingleOrZero(argc, arg, 1),
               Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
               Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5),
               Code_GetArgSingleOrZero(argc, arg, 7));
}

// The plain form takes its alpha from the current drawing state, so with the state at 0.5 it
// passes 0.5. The _ext form below passes argument 6 instead and does not read the state.
void F_DrawBackgroundStretched(BACKGROUND_ARGS) {
  const CBackground* b = DrawTarget(argc, arg);
  if (b != nullptr)
    b->DrawStretched(kWhite, Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2),
                     Code_GetArgSingleOrZero(argc, arg, 3), Code_GetArgSingleOrZero(argc, arg, 4), GR_Get_Alpha());
}

void F_DrawBackgroundStretchedExt(BACKGROUND_ARGS) {
  const CBackground* b = DrawTarget(argc, arg);
  if (b != nullptr)
    b->DrawStretched(Code_GetArgBitsRoundedOrZero(argc, arg, 5), Code_GetArgSingleOrZero(argc, arg, 1),
                     Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                     Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 6));
}

// The two 1.0f values stand where draw_background_part_ext passes its arguments 7 and 8, so the
// plain form draws the part unscaled.
void F_DrawBackgroundPart(BACKGROUND_ARGS) {
  const CBackground* b = DrawTarget(argc, arg);
  if (b != nullptr)
    b->DrawPart(kWhite, Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2),
                Code_GetArgSingleOrZero(argc, arg, 3), Code_GetArgSingleOrZero(argc, arg, 4),
                Code_GetArgSingleOrZero(argc, arg, 5), Code_GetArgSingleOrZero(argc, arg, 6), 1.0f, 1.0f,
                GR_Get_Alpha());
}

// Arguments 1 to 8 go through in order; only the colour, argument 9, moves to the front, and alpha
// is argument 10.
void F_DrawBackgroundPartExt(BACKGROUND_ARGS) {
  const CBackground* b = DrawTarget(argc, arg);
  if (b != nullptr)
    b->DrawPart(Code_GetArgBitsRoundedOrZero(argc, arg, 9), Code_GetArgSingleOrZero(argc, arg, 1),
                Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5),
                Code_GetArgSingleOrZero(argc, arg, 6), Code_GetArgSingleOrZero(argc, arg, 7),
                Code_GetArgSingleOrZero(argc, arg, 8), Code_GetArgSingleOrZero(argc, arg, 10));
}

// Four separate colours, arguments 10 to 13, come first in the call, followed by arguments 1 to 9
// in order and alpha from argument 14. Swapping two of the colours would still compile, as they
// share one type.
void F_DrawBackgroundGeneral(BACKGROUND_ARGS) {
  const CBackground* b = DrawTarget(argc, arg);
  if (b != nullptr)
    b->DrawGeneral(Code_GetArgBitsRoundedOrZero(argc, arg, 10), Code_GetArgBitsRoundedOrZero(argc, arg, 11),
                   Code_GetArgBitsRoundedOrZero(argc, arg, 12), Code_GetArgBitsRoundedOrZero(argc, arg, 13),
                   Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2),
                   Code_GetArgSingleOrZero(argc, arg, 3), Code_GetArgSingleOrZero(argc, arg, 4),
                   Code_GetArgSingleOrZero(argc, arg, 5), Code_GetArgSingleOrZero(argc, arg, 6),
                   Code_GetArgSingleOrZero(argc, arg, 7), Code_GetArgSingleOrZero(argc, arg, 8),
                   Code_GetArgSingleOrZero(argc, arg, 9), Code_GetArgSingleOrZero(argc, arg, 14));
}

// The two leading flags are on in both tiled builtins. This form passes white, a scale of 1 and
// the current alpha, where the _ext form takes all of these from its arguments.
void F_DrawBackgroundTiled(BACKGROUND_ARGS) {
  const CBackground* b = DrawTarget(argc, arg);
  if (b != nullptr)
    b->DrawTiled(true, true, kWhite, Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2), 1.0f,
                 1.0f, GR_Get_Alpha());
}

// Scales are arguments 3 and 4, colour is 5 and alpha is 6; the colour again moves ahead of the
// position in the call.
void F_DrawBackgroundTiledExt(BACKGROUND_ARGS) {
  const CBackground* b = DrawTarget(argc, arg);
  if (b != nullptr)
    b->DrawTiled(true, true, Code_GetArgBitsRoundedOrZero(argc, arg, 5), Code_GetArgSingleOrZero(argc, arg, 1),
                 Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                 Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 6));
}

#undef BACKGROUND_ARGS

// The number in each row is the argument count and has to follow the routine when its arguments
// change. Several names may share a routine, as background_name and background_get_name do, and so
// do both spellings of colour.
constexpr BuiltinRecord kBackground[] = {
    {"background_name", F_BackgroundGetName, 1},
    {"background_exists", F_BackgroundExists, 1},
    {"background_get_name", F_BackgroundGetName, 1},
    {"background_get_width", F_BackgroundGet<WidthOf>, 1},
    {"background_get_height", F_BackgroundGet<HeightOf>, 1},
    {"background_get_transparent", F_BackgroundGet<TransparentOf>, 1},
    {"background_get_smooth", F_BackgroundGet<SmoothOf>, 1},
    {"background_get_preload", F_BackgroundGet<PreloadOf>, 1},
    {"background_set_alpha_from_background", F_BackgroundSetAlphaFromBackground, 2},
    {"background_create_color", F_BackgroundCreateColour, 3},
    {"background_create_colour", F_BackgroundCreateColour, 3},
    {"background_replace", F_BackgroundReplace, 4},
    {"background_create_from_screen", F_BackgroundCreateFromScreen, 6},
    {"background_create_from_surface", F_BackgroundCreateFromSurface, 7},
    {"background_create_gradient", F_BackgroundCreateGradient, 5},
    {"background_add", F_BackgroundAdd, 3},
    {"background_add_background", F_BackgroundUnsupported, 1},
    {"background_replace_background", F_BackgroundUnsupported, 2},
    {"background_delete", F_BackgroundDelete, 1},
    {"background_duplicate", F_BackgroundDuplicate, 1},
    {"background_assign", F_BackgroundAssign, 2},
    {"background_save", F_BackgroundSave, 2},
};

// Each count is one more than the highest argument index its routine reads:
// draw_background_general reads up to argument 14 and is registered with 15.
constexpr BuiltinRecord kBackgroundDraw[] = {
    {"draw_background", F_DrawBackground, 3},
    {"draw_background_ext", F_DrawBackgroundExt, 8},
    {"draw_background_stretched", F_DrawBackgroundStretched, 5},
    {"draw_background_stretched_ext", F_DrawBackgroundStretchedExt, 7},
    {"draw_background_part", F_DrawBackgroundPart, 7},
    {"draw_background_part_ext", F_DrawBackgroundPartExt, 11},
    {"draw_background_general", F_DrawBackgroundGeneral, 15},
    {"draw_background_tiled", F_DrawBackgroundTiled, 3},
    {"draw_background_tiled_ext", F_DrawBackgroundTiledExt, 7},
};

}  // namespace

void Function_Background_Register() { Code_Function_AddTable(kBackground); }
// Drawing has its own table and its own registration call, so both functions must be called to
// make the whole set of background builtins known.
void Function_BackgroundDraw_Register() { Code_Function_AddTable(kBackgroundDraw); }
