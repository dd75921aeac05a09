// The font resource builtins: each checks its arguments and calls one
// operation of the font table. Indices are rounded (halves to even), flags
// are true at 0.5 or more, and a text argument must be a string: any other
// value is reported and never read as text.
#include "Files/Function/Function_Font.h"

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

// The font of argument 0, or null.
CFontTQ* FontArg(int argc, const RValue* arg) {
  // Font_Data is asked for an entry only after Font_Exists has accepted the same index, so callers
  // have one null test to make. Both calls convert argument 0 the same way and must go on doing
  // so, or the check would cover a different font from the one returned.
  return Font_Exists(Code_GetArgQuantityRoundedOrZero(argc, arg, 0))
             ? Font_Data(Code_GetArgQuantityRoundedOrZero(argc, arg, 0))
             : nullptr;
}

// Answers 1 or 0 and reports nothing, so a script can use it to test an index before calling the
// builtins that raise an error for a missing font.
void F_FontExists(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Font_Exists(Code_GetArgQuantityRoundedOrZero(argc, arg, 0)) ? 1 : 0);
}

// The index goes straight to Font_GetName with no existence check here, so the answer for a
// missing font is whatever that call gives.
void F_FontGetName(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnString(Result, Font_GetName(Code_GetArgQuantityRoundedOrZero(argc, arg, 0)));
}

// A missing font and a font without a stored name both give the empty string, so the caller cannot
// tell them apart by this result.
void F_FontGetFontName(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const CFontTQ* font = FontArg(argc, arg);
  Code_ReturnString(Result, font != nullptr && font->m_pName != nullptr ? font->m_pName : "");
}

// The queries of one field, -1 when the font does not exist.
template <int32_t (*Field)(const CFontTQ*)>
void F_FontGet(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Field is a template argument, so each query becomes a function of its own with the plain
  // builtin signature that the table needs. It runs only on a font that exists, which is why the
  // small readers below make no null test.
  const CFontTQ* font = FontArg(argc, arg);
  Code_ReturnReal(Result, font != nullptr ? Field(font) : -1);
}
// These readers exist to be named as template arguments in kFont. A new one-field query needs one
// more reader and one more table row.
int32_t SizeOf(const CFontTQ* f) { return f->m_size; }
int32_t BoldOf(const CFontTQ* f) { return f->m_bold; }
int32_t ItalicOf(const CFontTQ* f) { return f->m_italic; }
int32_t FirstOf(const CFontTQ* f) { return f->m_first; }
int32_t LastOf(const CFontTQ* f) { return f->m_last; }

void F_FontAdd(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // A name that is not a string ends the builtin here, with the report already made and Result
  // left as it came in.
  const char* name = Resource_ArgText(argc, arg, 0);
  if (name == nullptr) return;
  Code_ReturnReal(
      Result, Font_Add(name, Code_GetArgQuantityRoundedOrZero(argc, arg, 1), Code_GetArgFlagAtLeastOrZero(argc, arg, 2),
                       Code_GetArgFlagAtLeastOrZero(argc, arg, 3), Code_GetArgQuantityRoundedOrZero(argc, arg, 4),
                       Code_GetArgQuantityRoundedOrZero(argc, arg, 5)));
}

void F_FontReplace(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The font is checked before the name, so a call with both a missing font and a bad name reports
  // the font alone.
  const int32_t font = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  if (!Font_Exists(font)) {
    Code_RuntimeError("Trying to replace non-existing font.", false);
    return;
  }
  const char* name = Resource_ArgText(argc, arg, 1);
  if (name == nullptr) return;
  // The values after the name use the same conversions as in font_add, one place further on:
  // rounded at 2, flags at 3 and 4, rounded at 5 and 6.
  Code_ReturnReal(
      Result,
      Font_Replace(font, name, Code_GetArgQuantityRoundedOrZero(argc, arg, 2),
                   Code_GetArgFlagAtLeastOrZero(argc, arg, 3), Code_GetArgFlagAtLeastOrZero(argc, arg, 4),
                   Code_GetArgQuantityRoundedOrZero(argc, arg, 5), Code_GetArgQuantityRoundedOrZero(argc, arg, 6)));
}

// The source sprite must exist before anything is added; a missing one is reported and Result is
// not set.
void F_FontAddSprite(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const int32_t sprite = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  if (!Sprite_Exists(sprite)) {
    Code_RuntimeError("Trying to create font from non-existing sprite.", false);
    return;
  }
  Code_ReturnReal(Result, Font_AddSprite(sprite, Code_GetArgQuantityRoundedOrZero(argc, arg, 1),
                                         Code_GetArgFlagAtLeastOrZero(argc, arg, 2),
                                         Code_GetArgQuantityRoundedOrZero(argc, arg, 3)));
}

void F_FontAddSpriteExt(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const int32_t sprite = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  if (!Sprite_Exists(sprite)) {
    Code_RuntimeError("Trying to create font from non-existing sprite.", false);
    return;
  }
  // The text is read only once the sprite is known to exist, so at most one of the two errors is
  // reported for a call.
  const char* characters = Resource_ArgText(argc, arg, 1);
  if (characters == nullptr) return;
  Code_ReturnReal(Result, Font_AddSpriteExt(sprite, characters, Code_GetArgFlagAtLeastOrZero(argc, arg, 2),
                                            Code_GetArgQuantityRoundedOrZero(argc, arg, 3)));
}

// The checks of the sprite replacements, the font first: true when both exist.
bool ReplaceSpriteChecks(int argc, const RValue* arg) {
  // Both replacement builtins rely on this for arguments 0 and 1 and convert them again afterwards
  // with the same rounding, so the indices checked are the ones used. A false return means the
  // message has already been given.
  if (!Font_Exists(Code_GetArgQuantityRoundedOrZero(argc, arg, 0))) {
    Code_RuntimeError("Trying to replace non-existing font.", false);
    return false;
  }
  if (!Sprite_Exists(Code_GetArgQuantityRoundedOrZero(argc, arg, 1))) {
    Code_RuntimeError("Trying to replace font from non-existing sprite.", false);
    return false;
  }
  return true;
}

void F_FontReplaceSprite(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!ReplaceSpriteChecks(argc, arg)) return;
  Code_ReturnReal(
      Result,
      Font_ReplaceSprite(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), Code_GetArgQuantityRoundedOrZero(argc, arg, 1),
                         Code_GetArgQuantityRoundedOrZero(argc, arg, 2), Code_GetArgFlagAtLeastOrZero(argc, arg, 3),
                         Code_GetArgQuantityRoundedOrZero(argc, arg, 4)));
}

void F_FontReplaceSpriteExt(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!ReplaceSpriteChecks(argc, arg)) return;
  // The characters sit at argument 2, after the two indices, and are read last so that the index
  // errors come first.
  const char* characters = Resource_ArgText(argc, arg, 2);
  if (characters == nullptr) return;
  Code_ReturnReal(Result, Font_ReplaceSpriteExt(Code_GetArgQuantityRoundedOrZero(argc, arg, 0),
                                                Code_GetArgQuantityRoundedOrZero(argc, arg, 1), characters,
                                                Code_GetArgFlagAtLeastOrZero(argc, arg, 3),
                                                Code_GetArgQuantityRoundedOrZero(argc, arg, 4)));
}

// Deleting an index that is not a font is an error and not a silent success; the table's own
// answer is returned only for a real font.
void F_FontDelete(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const int32_t font = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  if (!Font_Exists(font)) {
    Code_RuntimeError("Trying to delete non-existing font.", false);
    return;
  }
  Code_ReturnReal(Result, Font_Delete(font));
}

// The number in each row is the argument count, one more than the highest index its function
// reads: font_replace reads 0 to 6 and so has 7. font_name and font_get_name share one function.
constexpr BuiltinRecord kFont[] = {
    {"font_name", F_FontGetName, 1},
    {"font_exists", F_FontExists, 1},
    {"font_get_name", F_FontGetName, 1},
    {"font_get_fontname", F_FontGetFontName, 1},
    {"font_get_size", F_FontGet<SizeOf>, 1},
    {"font_get_bold", F_FontGet<BoldOf>, 1},
    {"font_get_italic", F_FontGet<ItalicOf>, 1},
    {"font_get_first", F_FontGet<FirstOf>, 1},
    {"font_get_last", F_FontGet<LastOf>, 1},
    {"font_add", F_FontAdd, 6},
    {"font_replace", F_FontReplace, 7},
    {"font_add_sprite", F_FontAddSprite, 4},
    {"font_add_sprite_ext", F_FontAddSpriteExt, 4},
    {"font_replace_sprite", F_FontReplaceSprite, 5},
    {"font_replace_sprite_ext", F_FontReplaceSpriteExt, 5},
    {"font_delete", F_FontDelete, 1},
};

}  // namespace

void Function_Font_Register() { Code_Function_AddTable(kFont); }
