// The text builtins: each reads its arguments, turns a text argument that is
// not a string into its text form (so no value is ever read as text), and
// calls the text layout.
#include "Files/Function/Function_Text.h"

#include <cstring>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Code/Code_Function.h"
#include "Files/Font/Graphics_Text.h"
#include "Memory/MemoryManager.h"

namespace {

// Passed to Graphics_ValueToText for an argument that is not a string. A string argument never
// goes through that call, so this size has no bearing on it.
constexpr int32_t kValueTextSize = 1024;

// The text of argument i: a string as it is, anything else in its text form
// (owned, freed with the holder). Null for a string without text.
class TextArg {
 public:
  // An index at or past argc leaves both pointers null, so Text() gives null for a missing
  // argument just as for a string without text.
  TextArg(int argc, const RValue* arg, int i) {
    if (i >= argc) return;
    const RValue* v = &arg[i];
    if (RValue_Kind(v) == VALUE_STRING) {
      // Borrowed from the argument: m_pOwned stays null, so the destructor leaves the script's
      // string alone.
      m_pText = v->pString;
    } else {
      // Both pointers now name the same buffer, but only m_pOwned marks it as one this holder must
      // free.
      m_pOwned = Graphics_ValueToText(v, kValueTextSize);
      m_pText = m_pOwned;
    }
  }
  ~TextArg() { MemoryManager::Free(m_pOwned); }
  // A copy would hold the same m_pOwned, and the buffer would then be freed twice.
  TextArg(const TextArg&) = delete;
  TextArg& operator=(const TextArg&) = delete;
  // The pointer must not outlive the holder, since a converted text is freed with it. The builtins
  // below keep the holder as a local, so it lasts until their layout call has returned.
  const char* Text() const { return m_pText; }

 private:
  const char* m_pText = nullptr;
  // Set only when the argument had to be converted; null for a borrowed string or a missing
  // argument.
  char* m_pOwned = nullptr;
};

// The font index and both alignments go through the flooring reader, while separation and wrap
// further down are rounded: 1.9 would give 1 here but 2 there.
void F_DrawSetFont(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  GR_Text_Set_Font(Code_GetArgQuantityFlooredSingleOrZero(argc, arg, 0));
}
void F_DrawSetHAlign(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  GR_Text_Set_HAlign(Code_GetArgQuantityFlooredSingleOrZero(argc, arg, 0));
}
void F_DrawSetVAlign(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  GR_Text_Set_VAlign(Code_GetArgQuantityFlooredSingleOrZero(argc, arg, 0));
}

// The two -1 values stand where the extended form passes its separation and wrap, and mean that
// neither was given.
void F_StringWidth(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const TextArg text(argc, arg, 0);
  Code_ReturnReal(Result, GR_Text_Width(text.Text(), -1, -1));
}
void F_StringHeight(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const TextArg text(argc, arg, 0);
  Code_ReturnReal(Result, GR_Text_Height(text.Text(), -1, -1));
}
// Separation and wrap come from arguments 1 and 2. A missing one is read as 0, which is not the -1
// that the plain form passes.
void F_StringWidthExt(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const TextArg text(argc, arg, 0);
  Code_ReturnReal(Result, GR_Text_Width(text.Text(), Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 1),
                                        Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 2)));
}
void F_StringHeightExt(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const TextArg text(argc, arg, 0);
  Code_ReturnReal(Result, GR_Text_Height(text.Text(), Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 1),
                                         Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 2)));
}

// Script order is x, y, text, whereas the layout call wants the text first and the position last,
// hence index 2 for the text and 0 and 1 at the end. The position is not rounded.
void F_DrawText(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  const TextArg text(argc, arg, 2);
  GR_Text_Draw(text.Text(), -1, -1, Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1));
}
// Separation and wrap follow the text as arguments 3 and 4 and are rounded to whole numbers; x and
// y keep their fractions.
void F_DrawTextExt(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  const TextArg text(argc, arg, 2);
  GR_Text_Draw(text.Text(), Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 3),
               Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 0),
               Code_GetArgSingleOrZero(argc, arg, 1));
}
// With no separation or wrap in the list, both scales and the angle directly follow the text, as
// arguments 3, 4 and 5.
void F_DrawTextTransformed(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  const TextArg text(argc, arg, 2);
  GR_Text_Draw_Transformed(text.Text(), -1, -1, Code_GetArgSingleOrZero(argc, arg, 0),
                           Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 3),
                           Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5));
}
// Separation and wrap take places 3 and 4, which moves the scales and the angle to 5, 6 and 7.
void F_DrawTextExtTransformed(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  const TextArg text(argc, arg, 2);
  GR_Text_Draw_Transformed(text.Text(), Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 3),
                           Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 0),
                           Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 5),
                           Code_GetArgSingleOrZero(argc, arg, 6), Code_GetArgSingleOrZero(argc, arg, 7));
}

// The four colours and the alpha from argument `first` on.
void DrawColoured(int argc, const RValue* arg, int32_t separation, int32_t wrap, float xScale, float yScale, float angle,
                  int first, bool transformed) {
  // Each coloured builtin has x, y and the text at 0, 1 and 2, so these are read here with fixed
  // indices; only the start of the colour block differs and comes in as `first`.
  const TextArg text(argc, arg, 2);
  // Five arguments in a row are read from `first`: four colours, then the alpha. With `first` at 3
  // the colours are arguments 3 to 6 and the alpha is argument 7.
  const uint32_t c1 = Code_GetArgBitsRoundedOrZero(argc, arg, first),
                 c2 = Code_GetArgBitsRoundedOrZero(argc, arg, first + 1);
  const uint32_t c3 = Code_GetArgBitsRoundedOrZero(argc, arg, first + 2),
                 c4 = Code_GetArgBitsRoundedOrZero(argc, arg, first + 3);
  const float alpha = Code_GetArgSingleOrZero(argc, arg, first + 4);
  const float x = Code_GetArgSingleOrZero(argc, arg, 0), y = Code_GetArgSingleOrZero(argc, arg, 1);
  // The plain colour call takes no scale or angle, so the 1, 1, 0 given by the untransformed
  // callers are only fillers and are dropped here.
  if (transformed)
    GR_Text_Draw_Transformed_Colour(text.Text(), separation, wrap, c1, c2, c3, c4, x, y, xScale, yScale, angle, alpha);
  else
    GR_Text_Draw_Colour(text.Text(), separation, wrap, c1, c2, c3, c4, x, y, alpha);
}

// The colours start right after the text: 3 to 6, with the alpha at 7, which makes the 8 arguments
// listed in the table.
void F_DrawTextColour(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  DrawColoured(argc, arg, -1, -1, 1, 1, 0, 3, false);
}
// Scales and angle use 3 to 5, so the colour block starts at 6 and the alpha is argument 10, the
// last of 11.
void F_DrawTextTransformedColour(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  DrawColoured(argc, arg, -1, -1, Code_GetArgSingleOrZero(argc, arg, 3), Code_GetArgSingleOrZero(argc, arg, 4),
               Code_GetArgSingleOrZero(argc, arg, 5), 6, true);
}
// Separation and wrap use 3 and 4, so the colour block starts at 5 and the alpha is argument 9,
// the last of 10.
void F_DrawTextExtColour(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  DrawColoured(argc, arg, Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 3),
               Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 4), 1, 1, 0, 5, false);
}
// The longest form: separation and wrap at 3 and 4, scales and angle at 5 to 7, colours at 8 to 11
// and the alpha at 12, the last of 13.
void F_DrawTextExtTransformedColour(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  DrawColoured(argc, arg, Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 3),
               Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5),
               Code_GetArgSingleOrZero(argc, arg, 6), Code_GetArgSingleOrZero(argc, arg, 7), 8, true);
}

// The number in each row is one more than the highest argument index its function reads, so the
// two must change together. The "colour" and "color" spellings share one function, and a change to
// one row of a pair belongs in the other too.
constexpr BuiltinRecord kText[] = {
    {"draw_set_font", F_DrawSetFont, 1},
    {"draw_set_halign", F_DrawSetHAlign, 1},
    {"draw_set_valign", F_DrawSetVAlign, 1},
    {"string_width", F_StringWidth, 1},
    {"string_height", F_StringHeight, 1},
    {"string_width_ext", F_StringWidthExt, 3},
    {"string_height_ext", F_StringHeightExt, 3},
    {"draw_text", F_DrawText, 3},
    {"draw_text_ext", F_DrawTextExt, 5},
    {"draw_text_transformed", F_DrawTextTransformed, 6},
    {"draw_text_ext_transformed", F_DrawTextExtTransformed, 8},
    {"draw_text_colour", F_DrawTextColour, 8},
    {"draw_text_color", F_DrawTextColour, 8},
    {"draw_text_transformed_colour", F_DrawTextTransformedColour, 11},
    {"draw_text_transformed_color", F_DrawTextTransformedColour, 11},
    {"draw_text_ext_colour", F_DrawTextExtColour, 10},
    {"draw_text_ext_color", F_DrawTextExtColour, 10},
    {"draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13},
    {"draw_text_ext_transformed_color", F_DrawTextExtTransformedColour, 13},
};

}  // namespace

// The functions above are local to this file, so a script name reaches them only through a row of
// this table.
void Function_Text_Register() { Code_Function_AddTable(kText); }
