// The drawing builtins: each converts its arguments with one of the fixed
// conversions, checks that the named resource exists, calls one drawing
// operation of the graphics engine and stores its result. This file holds the
// conventions, the draw-state builtins and the sprite-drawing builtins, and
// registers every drawing family in the system's order.
#include "Files/Function/Function_Graphics.h"
#include "Files/Base/RealToInt.h"
#include "Files/Function/Function_Skeleton.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Background.h"
#include "Files/Function/Function_Display.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Text.h"
#include "Files/Function/Function_Tile.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Step/Run_Main.h"
#include "Files/Object/Instance_Skeleton.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Memory/MemoryManager.h"

// --- Conversions ------------------------------------------------------------------------------------

bool Graphics_ReadSpriteArgs(CInstance* self, int argc, const RValue* arg, int32_t* sprite, int32_t* subImage) {
  // The sub-image is floored, so -0.5 becomes -1 and counts as negative. A negative value stands
  // for the calling instance's current frame: with an image index of 2.7, passing -1 gives frame
  // 2. With no instance the negative number is handed on as it is.
  int32_t image = Code_GetArgQuantityFlooredSingleOrZero(argc, arg, 1);
  if (image < 0 && self != nullptr) image = Real_QuantityToInt32(std::floor(static_cast<double>(self->m_imageIndex)));
  *subImage = image;
  *sprite = Code_GetArgQuantityTruncatedOrZero(argc, arg, 0);
  // Both outputs are already written at this point, even when the sprite turns out not to exist,
  // so callers must go by the return value and not by the numbers.
  if (!Sprite_Exists(*sprite)) {
    Code_RuntimeError("Trying to draw non-existing sprite.", false);
    return false;
  }
  return true;
}

namespace {

// --- Count- and kind-checked builtins -----------------------------------------------------------

bool CheckArguments(int argc, const RValue* arg, int count, const char* countText, const char* kindText) {
  // The count must match exactly, with neither fewer nor more arguments. It is tested first, so
  // the loop below looks at the expected arguments and a wrong count is never reported as a wrong
  // kind.
  if (argc != count) {
    Code_RuntimeError(countText, false);
    return false;
  }
  // The first argument that is not a real stops the check, so one call gives one message however
  // many arguments are wrong.
  for (int i = 0; i < argc; ++i) {
    if (RValue_Kind(&arg[i]) != VALUE_REAL) {
      Code_RuntimeError(kindText, false);
      return false;
    }
  }
  return true;
}

// The general wording, for builtins that have no message texts of their own. On false the message
// has been given and the caller just returns.
bool Checked(int argc, const RValue* arg, int count) {
  return CheckArguments(argc, arg, count, "Illegal argument count", "Illegal argument type");
}

// --- Draw state -----------------------------------------------------------------------------------

}  // namespace

// Defined outside the unnamed namespace, which gives it external linkage, unlike the builtins
// around it. The colour is taken as bits and not as a quantity, and no result is stored.
void F_DrawSetColour(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  GR_Set_Colour(static_cast<uint32_t>(Code_GetArgBitsRoundedOrZero(argc, arg, 0)));
}

namespace {

// Only the low 24 bits are returned: a stored 0xFF0000FF reads back as 255. Without the mask, a
// set top byte would turn the colour into a much larger number.
void F_DrawGetColour(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, GR_Get_Colour() & 0xFFFFFFu);
}
void F_DrawSetAlpha(RValue&, CInstance*, CInstance*, int argc, RValue* arg) { GR_Set_Alpha(Code_GetArgSingleOrZero(argc, arg, 0)); }
// The alpha is held in single precision and widened here, so a held 0.1 reads back as about
// 0.1000000015. Scripts should not compare it for equality with a decimal they wrote.
void F_DrawGetAlpha(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, static_cast<double>(GR_Get_Alpha()));
}
void F_DrawSetBlendMode(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  GR_DrawState_Set_Blend_Mode(Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 0));
}
// The two numbers are converted alike and passed in the order the script gave them; swapping them
// would swap their roles in the blend.
void F_DrawSetBlendModeExt(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  GR_DrawState_Set_Blend_Ext(Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 0), Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 1));
}
// The four flags are passed together in argument order, so a script always sets the whole write
// mask and cannot change one channel alone. They use the "above" conversion, while
// draw_enable_drawevent uses the "at least" one, so the two must not be exchanged when editing.
void F_DrawSetColourWriteEnable(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  GR_DrawState_Set_Colour_Write(Code_GetArgFlagAboveOrZero(argc, arg, 0), Code_GetArgFlagAboveOrZero(argc, arg, 1),
                          Code_GetArgFlagAboveOrZero(argc, arg, 2), Code_GetArgFlagAboveOrZero(argc, arg, 3));
}
void F_DrawSetAlphaTest(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  GR_DrawState_Set_Alpha_Test(Code_GetArgFlagAboveOrZero(argc, arg, 0));
}
void F_DrawSetAlphaTestRefValue(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  GR_DrawState_Set_Alpha_Test_Ref(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
}
// The state may hold any nonzero value for on; the script sees exactly 1 or 0.
void F_DrawGetAlphaTest(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, GR_DrawState_Get_Alpha_Test() != 0 ? 1u : 0u);
}
// The cast makes the value unsigned before it is stored, so the script does not get a negative
// reference value.
void F_DrawGetAlphaTestRefValue(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, static_cast<uint32_t>(GR_DrawState_Get_Alpha_Test_Ref()));
}

// Strict about its arguments: a wrong count or kind is reported and the setting stays as it was.
// Otherwise the flag is kept in g_Game as 1 or 0.
void F_DrawEnableDrawEvent(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!Checked(argc, arg, 1)) return;
  g_Game.drawEventsEnabled = Code_GetArgFlagAtLeastOrZero(argc, arg, 0) ? 1 : 0;
}
// The result is -1 on every path, success included, because it is stored before the check and not
// replaced. A script cannot use it to learn whether the setting was taken.
void F_ShaderEnableCornerId(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1);
  if (!CheckArguments(argc, arg, 1, "draw_enable_corner_id: Illegal argument count",
                      "draw_enable_corner_id: Illegal argument type"))
    return;
  g_DrawState.cornerIDEnabled = Code_GetArgFlagAboveOrZero(argc, arg, 0) ? 1 : 0;
}
// Only switches the setting on or off; the level is kept separately, so turning it off and on
// again does not lose the level.
void F_DrawEnableSWFAA(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!Checked(argc, arg, 1)) return;
  g_DrawState.swfAntiAlias = Code_GetArgFlagAtLeastOrZero(argc, arg, 0) ? 1 : 0;
}
void F_DrawSetSWFAALevel(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!Checked(argc, arg, 1)) return;
  float level = Code_GetArgSingleOrZero(argc, arg, 0);
  // Written as a negated comparison so that a NaN, for which every ordered comparison is false,
  // also ends up as 0. With the test below, the level is kept between 0 and 1: -0.2 is stored as 0
  // and 1.5 as 1.
  if (!(level >= 0.0f)) level = 0.0f;
  if (level > 1.0f) level = 1.0f;
  g_DrawState.swfAntiAliasLevel = level;
}
// The expected count is 0, so a call with an argument is refused and no result is stored.
void F_DrawGetSWFAALevel(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!Checked(argc, arg, 0)) return;
  Code_ReturnReal(Result, static_cast<double>(g_DrawState.swfAntiAliasLevel));
}

// --- Sprites --------------------------------------------------------------------------------------

constexpr uint32_t kWhite = 0xFFFFFF;

// The sprite of (sprite, sub-image, ...), or null after the message.
CSprite* SpriteArgs(CInstance* self, int argc, const RValue* arg, int32_t* subImage) {
  // The index is meaningful only after the reader returns true. The sub-image goes straight to the
  // caller's variable, already resolved to the instance's frame when it was negative.
  int32_t index = 0;
  if (!Graphics_ReadSpriteArgs(self, argc, arg, &index, subImage)) return nullptr;
  return Sprite_Data(index);
}

// Bitmap sprites only: a vector or skeleton sprite is refused with the
// builtin's message.
bool BitmapOnly(const CSprite* sprite, const char* name) {
  // The kind is read without a null test, so callers must test the sprite first; the part and
  // general builtins do this by the order of their || condition.
  if (sprite->m_kind == kSpriteKindBitmap) return true;
  char text[128];
  // Any kind that is neither bitmap nor vector is worded as a skeleton sprite. The longest text,
  // for draw_sprite_part_ext with a skeleton sprite, is 62 characters, so it fits the 128-byte
  // buffer, and snprintf would cut a longer one off.
  std::snprintf(text, sizeof text, "%s: not supported for %s", name,
                sprite->m_kind == kSpriteKindVector ? "vector sprites" : "skeleton based sprites");
  Code_RuntimeError(text, false);
  return false;
}

void RoomRegion(float* right, float* bottom) {
  // The sizes start at 0 so that with no current room the region is empty and not undefined.
  int32_t w = 0, h = 0;
  if (g_RunState.pRoom != nullptr) Room_GetSize(g_RunState.pRoom, &w, &h);
  *right = static_cast<float>(w);
  *bottom = static_cast<float>(h);
}

// Takes everything from the instance and reads no arguments, which is why it does not go through
// SpriteArgs. Without an instance it does nothing and reports nothing; an instance whose sprite is
// missing gets the error.
void F_DrawSelf(RValue&, CInstance* self, CInstance*, int, RValue*) {
  if (self == nullptr) return;
  CSprite* sprite = Sprite_Data(self->m_spriteIndex);
  if (sprite == nullptr) {
    Code_RuntimeError("Trying to draw non-existing sprite.", false);
    return;
  }
  // This call and the one with nulls at the end bracket the drawing. A return added between them
  // would leave this instance and sprite set for whatever is drawn next.
  Instance_SetDrawing(self, sprite);
  // The frame is floored, not rounded: an image index of 3.9 still draws frame 3.
  const int32_t image = Real_QuantityToInt32(std::floor(static_cast<double>(self->m_imageIndex)));
  // Blend and alpha come from the instance's own fields, so the colour and alpha set by
  // draw_set_colour and draw_set_alpha are not passed here.
  sprite->DrawExt(image, self->m_x, self->m_y, self->m_imageXScale, self->m_imageYScale, self->m_imageAngle,
                  self->m_imageBlend, self->m_imageAlpha);
  Instance_SetDrawing(nullptr, nullptr);
}

// Passes only the frame and the position from arguments 2 and 3; unlike the stretched and tiled
// forms, it gives the sprite no colour or alpha.
void F_DrawSprite(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  int32_t image = 0;
  CSprite* sprite = SpriteArgs(self, argc, arg, &image);
  if (sprite == nullptr) return;
  sprite->Draw(image, Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3));
}

// Arguments 2 to 8 follow the order of DrawExt: position, two scales, angle, blend and alpha, the
// same order draw_self fills from instance fields. Only the blend, argument 7, is converted as
// bits; the rest are single precision.
void F_DrawSpriteExt(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  int32_t image = 0;
  CSprite* sprite = SpriteArgs(self, argc, arg, &image);
  if (sprite == nullptr) return;
  sprite->DrawExt(image, Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                  Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5), Code_GetArgSingleOrZero(argc, arg, 6),
                  static_cast<uint32_t>(Code_GetArgBitsRoundedOrZero(argc, arg, 7)), Code_GetArgSingleOrZero(argc, arg, 8));
}

// The short form has no colour or alpha arguments, so it passes white and the current draw alpha.
// The current draw colour is not used.
void F_DrawSpriteStretched(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  int32_t image = 0;
  CSprite* sprite = SpriteArgs(self, argc, arg, &image);
  if (sprite == nullptr) return;
  sprite->DrawStretched(image, kWhite, Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                        Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5), GR_Get_Alpha());
}

void F_DrawSpriteStretchedExt(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  int32_t image = 0;
  CSprite* sprite = SpriteArgs(self, argc, arg, &image);
  if (sprite == nullptr) return;
  // DrawStretched takes the colour right after the frame, while the script gives it as argument 6,
  // after position and size. The alpha comes from argument 7 and replaces the current draw alpha.
  sprite->DrawStretched(image, static_cast<uint32_t>(Code_GetArgBitsRoundedOrZero(argc, arg, 6)), Code_GetArgSingleOrZero(argc, arg, 2),
                        Code_GetArgSingleOrZero(argc, arg, 3), Code_GetArgSingleOrZero(argc, arg, 4),
                        Code_GetArgSingleOrZero(argc, arg, 5), Code_GetArgSingleOrZero(argc, arg, 7));
}

void F_DrawSpritePart(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  int32_t image = 0;
  CSprite* sprite = SpriteArgs(self, argc, arg, &image);
  // The null test must stay on the left: BitmapOnly reads the sprite's kind, and || skips it when
  // there is no sprite.
  if (sprite == nullptr || !BitmapOnly(sprite, "draw_sprite_part")) return;
  // Six numbers from arguments 2 to 7 are followed by two factors of 1, which the extended form
  // lets the script choose. Colour is white and alpha is the current draw alpha.
  sprite->DrawPart(image, kWhite, Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                   Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5), Code_GetArgSingleOrZero(argc, arg, 6),
                   Code_GetArgSingleOrZero(argc, arg, 7), 1.0f, 1.0f, GR_Get_Alpha());
}

void F_DrawSpritePartExt(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  int32_t image = 0;
  CSprite* sprite = SpriteArgs(self, argc, arg, &image);
  if (sprite == nullptr || !BitmapOnly(sprite, "draw_sprite_part_ext")) return;
  // Arguments 8 and 9 take the place of the two fixed 1.0 factors of the short form. The colour is
  // argument 10 in the script but second in the call, and the alpha is argument 11, so the indices
  // do not run in step with the parameters.
  sprite->DrawPart(image, static_cast<uint32_t>(Code_GetArgBitsRoundedOrZero(argc, arg, 10)), Code_GetArgSingleOrZero(argc, arg, 2),
                   Code_GetArgSingleOrZero(argc, arg, 3), Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5),
                   Code_GetArgSingleOrZero(argc, arg, 6), Code_GetArgSingleOrZero(argc, arg, 7), Code_GetArgSingleOrZero(argc, arg, 8),
                   Code_GetArgSingleOrZero(argc, arg, 9), Code_GetArgSingleOrZero(argc, arg, 11));
}

void F_DrawSpriteGeneral(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  int32_t image = 0;
  CSprite* sprite = SpriteArgs(self, argc, arg, &image);
  if (sprite == nullptr || !BitmapOnly(sprite, "draw_sprite_general")) return;
  // Arguments 2 to 10 are nine single-precision numbers, 11 to 14 are four colours read as bits,
  // and 15 is the last number, again single precision. Reading a colour with the single conversion
  // would lose low bits above 24 bits of precision.
  sprite->DrawGeneral(image, Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                      Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5), Code_GetArgSingleOrZero(argc, arg, 6),
                      Code_GetArgSingleOrZero(argc, arg, 7), Code_GetArgSingleOrZero(argc, arg, 8), Code_GetArgSingleOrZero(argc, arg, 9),
                      Code_GetArgSingleOrZero(argc, arg, 10), static_cast<uint32_t>(Code_GetArgBitsRoundedOrZero(argc, arg, 11)),
                      static_cast<uint32_t>(Code_GetArgBitsRoundedOrZero(argc, arg, 12)),
                      static_cast<uint32_t>(Code_GetArgBitsRoundedOrZero(argc, arg, 13)),
                      static_cast<uint32_t>(Code_GetArgBitsRoundedOrZero(argc, arg, 14)), Code_GetArgSingleOrZero(argc, arg, 15));
}

// Repeats the sprite both ways over a region running from 0, 0 to the size of the current room,
// not of the view or window. With no room the region is 0 by 0.
void F_DrawSpriteTiled(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  int32_t image = 0;
  CSprite* sprite = SpriteArgs(self, argc, arg, &image);
  if (sprite == nullptr) return;
  float right = 0, bottom = 0;
  RoomRegion(&right, &bottom);
  sprite->DrawTiled(image, true, true, Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3), 1.0f, 1.0f,
                    kWhite, GR_Get_Alpha(), 0.0f, 0.0f, right, bottom);
}

void F_DrawSpriteTiledExt(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  int32_t image = 0;
  CSprite* sprite = SpriteArgs(self, argc, arg, &image);
  if (sprite == nullptr) return;
  float right = 0, bottom = 0;
  RoomRegion(&right, &bottom);
  // The same room region as the short form, but arguments 4 and 5 replace the fixed factors of 1,
  // and 6 and 7 replace white and the current alpha.
  sprite->DrawTiled(image, true, true, Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                    Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5),
                    static_cast<uint32_t>(Code_GetArgBitsRoundedOrZero(argc, arg, 6)), Code_GetArgSingleOrZero(argc, arg, 7), 0.0f, 0.0f,
                    right, bottom);
}

// The sprite and sub-image are both truncated here, and a negative sub-image
// is left to the frame wrap.
void F_DrawSpritePos(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // Does not use SpriteArgs, so the sub-image follows other rules: -1 is not replaced by the
  // instance's frame, and -0.5 truncates to 0 where flooring would give -1.
  const int32_t index = Code_GetArgQuantityTruncatedOrZero(argc, arg, 0);
  // The pointer doubles as the existence test, and the message matches that of the shared reader
  // so scripts see one wording for a missing sprite.
  CSprite* sprite = Sprite_Data(index);
  if (sprite == nullptr) {
    Code_RuntimeError("Trying to draw non-existing sprite.", false);
    return;
  }
  if (!BitmapOnly(sprite, "draw_sprite_pos")) return;
  float c[8];
  // Entry i holds argument 2 + i, so c[0] is argument 2 and c[7] is argument 9; the alpha follows
  // at argument 10, which makes 11 arguments in all.
  for (int i = 0; i < 8; ++i) c[i] = Code_GetArgSingleOrZero(argc, arg, 2 + i);
  // The colour passed here has all 32 bits set, unlike kWhite, whose top byte is 0, so the two
  // constants are not the same number.
  sprite->DrawPos(Code_GetArgQuantityTruncatedOrZero(argc, arg, 1), 0xFFFFFFFFu, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7],
                  Code_GetArgSingleOrZero(argc, arg, 10));
}

// Both spellings of colour lead to the same function, so a change reaches either name.
constexpr BuiltinRecord kColourAndAlpha[] = {
    {"draw_set_colour", F_DrawSetColour, 1}, {"draw_set_color", F_DrawSetColour, 1},
    {"draw_get_colour", F_DrawGetColour, 0}, {"draw_get_color", F_DrawGetColour, 0},
    {"draw_set_alpha", F_DrawSetAlpha, 1},   {"draw_get_alpha", F_DrawGetAlpha, 0},
};

constexpr BuiltinRecord kBlending[] = {
    {"draw_set_blend_mode", F_DrawSetBlendMode, 1},
    {"draw_set_blend_mode_ext", F_DrawSetBlendModeExt, 2},
    {"draw_set_colour_write_enable", F_DrawSetColourWriteEnable, 4},
    {"draw_set_color_write_enable", F_DrawSetColourWriteEnable, 4},
    {"draw_set_alpha_test", F_DrawSetAlphaTest, 1},
    {"draw_set_alpha_test_ref_value", F_DrawSetAlphaTestRefValue, 1},
    {"draw_get_alpha_test", F_DrawGetAlphaTest, 0},
    {"draw_get_alpha_test_ref_value", F_DrawGetAlphaTestRefValue, 0},
};

// Each count is one more than the highest argument its function reads: draw_sprite_general reads
// up to 15 and takes 16. draw_self takes none because it works from the instance.
constexpr BuiltinRecord kSprites[] = {
    {"draw_self", F_DrawSelf, 0},
    {"draw_sprite", F_DrawSprite, 4},
    {"draw_sprite_ext", F_DrawSpriteExt, 9},
    {"draw_sprite_stretched", F_DrawSpriteStretched, 6},
    {"draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8},
    {"draw_sprite_part", F_DrawSpritePart, 8},
    {"draw_sprite_part_ext", F_DrawSpritePartExt, 12},
    {"draw_sprite_general", F_DrawSpriteGeneral, 16},
    {"draw_sprite_tiled", F_DrawSpriteTiled, 4},
    {"draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8},
    {"draw_sprite_pos", F_DrawSpritePos, 11},
};

// One row is enough for a table of its own, since its place in the order lies between two families
// that other functions register.
constexpr BuiltinRecord kDrawEvent[] = {
    {"draw_enable_drawevent", F_DrawEnableDrawEvent, 1},
};

constexpr BuiltinRecord kCornerId[] = {
    {"shader_enable_corner_id", F_ShaderEnableCornerId, 1},
};

constexpr BuiltinRecord kSWF[] = {
    {"draw_enable_swf_aa", F_DrawEnableSWFAA, 1},
    {"draw_set_swf_aa_level", F_DrawSetSWFAALevel, 1},
    {"draw_get_swf_aa_level", F_DrawGetSWFAALevel, 0},
};

}  // namespace

// The families in the system's order, each registered by its own area.
void Function_Graphics_Register() {
  // The calls below fix the order in which rows are added, and that order is to be kept. The
  // tables of this file are split up so that each can go in at its own place among the families
  // registered elsewhere; merging them would move rows.
  Function_Display_Register();
  Code_Function_AddTable(kDrawEvent);
  Function_Window_Register();
  Function_Screen_Register();
  Code_Function_AddTable(kColourAndAlpha);
  Function_Colour_Register();
  Code_Function_AddTable(kBlending);
  Function_Shape_Register();
  Function_Texture_Register();
  Function_Text_Register();
  Code_Function_AddTable(kSprites);
  Function_BackgroundDraw_Register();
  Code_Function_AddTable(kCornerId);
  Function_Tile_Register();
  Function_Surface_Register();
  Function_Skeleton_Register();
  // The last group in the order; it stays after the skeleton family and is not joined to the other
  // draw-state tables.
  Code_Function_AddTable(kSWF);
}
