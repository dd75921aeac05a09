// The drawing builtins: each converts its arguments with one of the fixed
// conversions, checks that the named resource exists, calls one drawing
// operation of the graphics engine and stores its result. This file holds the
// conventions, the draw-state builtins and the sprite-drawing builtins, and
// registers every drawing family in the system's order.
#include "Files/Function/Function_Graphics.h"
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
#include "Files/Graphics_API/RenderState.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Object/Instance_Skeleton.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

// --- Conversions ------------------------------------------------------------------------------------

namespace {

// A whole number to 32 bits: saturated to 64 bits, then its low word, so
// colours above 0x7FFFFFFF keep their bits (NaN gives 0).
int32_t ToInt32(double value) {
  if (std::isnan(value)) return 0;
  int64_t v;
  if (value >= 9223372036854775807.0)
    v = INT64_MAX;
  else if (value <= -9223372036854775808.0)
    v = INT64_MIN;
  else
    v = static_cast<int64_t>(value);
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// Frame indices saturate instead, so a huge sub-image stays on its side of 0.
int32_t SaturateToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

double Graphics_ArgReal(int argc, const RValue* arg, int i) { return Code_GetArgRealOrZero(argc, arg, i); }
float Graphics_ArgSingle(int argc, const RValue* arg, int i) { return static_cast<float>(Graphics_ArgReal(argc, arg, i)); }
int32_t Graphics_ArgTruncated(int argc, const RValue* arg, int i) { return ToInt32(std::trunc(Graphics_ArgReal(argc, arg, i))); }

uint32_t Graphics_ArgUnsigned(int argc, const RValue* arg, int i) {
  const double v = std::trunc(Graphics_ArgReal(argc, arg, i));
  if (!(v > 0.0)) return 0;
  if (v >= 4294967295.0) return UINT32_MAX;
  return static_cast<uint32_t>(v);
}

// Default rounding of the C library: to the nearest, halves to even.
int32_t Graphics_ArgRounded(int argc, const RValue* arg, int i) {
  return ToInt32(std::nearbyint(Graphics_ArgReal(argc, arg, i)));
}
int32_t Graphics_ArgRoundedSingle(int argc, const RValue* arg, int i) {
  return ToInt32(std::nearbyint(static_cast<double>(Graphics_ArgSingle(argc, arg, i))));
}
int32_t Graphics_ArgFlooredSingle(int argc, const RValue* arg, int i) {
  return SaturateToInt(std::floor(static_cast<double>(Graphics_ArgSingle(argc, arg, i))));
}
bool Graphics_ArgFlagAtLeast(int argc, const RValue* arg, int i) { return Graphics_ArgReal(argc, arg, i) >= 0.5; }
bool Graphics_ArgFlagAbove(int argc, const RValue* arg, int i) { return Graphics_ArgReal(argc, arg, i) > 0.5; }
bool Graphics_ArgFlagAtLeastSingle(int argc, const RValue* arg, int i) { return Graphics_ArgSingle(argc, arg, i) >= 0.5f; }

void Graphics_ReturnReal(RValue& result, double value) { RValue_SetReal(&result, value); }
void Graphics_ReturnUnsigned(RValue& result, uint32_t value) { RValue_SetReal(&result, static_cast<double>(value)); }
void Graphics_ReturnPointer(RValue& result, int64_t handle) {
  RValue_Free(&result);
  result.ptr = reinterpret_cast<void*>(static_cast<intptr_t>(handle));
  result.kind = VALUE_PTR;
}

void Function_ReturnRealArrayOf(RValue& result, const double* values, int count) {
  RValue_Free(&result);
  RValueArray* array = RValueArray_Create(&result);
  result.pArray = array;
  result.kind = VALUE_ARRAY;
  array->pRows = static_cast<RValueArrayRow*>(MemoryManager::Alloc(sizeof(RValueArrayRow), __FILE__, __LINE__, true));
  array->rowCount = 1;
  if (count <= 0) return;
  RValueArrayRow& row = array->pRows[0];
  row.pItems = static_cast<RValue*>(
      MemoryManager::Alloc(static_cast<uint32_t>(count) * sizeof(RValue), __FILE__, __LINE__, true));
  row.length = count;
  for (int i = 0; i < count; ++i) RValue_SetReal(&row.pItems[i], values[i]);
}

void Function_ReturnRealArray(RValue& result, int count, ...) {
  double values[16];
  if (count > 16) count = 16;
  va_list list;
  va_start(list, count);
  for (int i = 0; i < count; ++i) values[i] = va_arg(list, double);
  va_end(list);
  Function_ReturnRealArrayOf(result, values, count);
}

bool Graphics_ReadSpriteArgs(CInstance* self, int argc, const RValue* arg, int32_t* sprite, int32_t* subImage) {
  int32_t image = Graphics_ArgFlooredSingle(argc, arg, 1);
  if (image < 0 && self != nullptr) image = SaturateToInt(std::floor(static_cast<double>(self->m_imageIndex)));
  *subImage = image;
  *sprite = Graphics_ArgTruncated(argc, arg, 0);
  if (!Sprite_Exists(*sprite)) {
    Code_RuntimeError("Trying to draw non-existing sprite.", false);
    return false;
  }
  return true;
}

namespace {

// --- Count- and kind-checked builtins -----------------------------------------------------------

bool CheckArguments(int argc, const RValue* arg, int count, const char* countText, const char* kindText) {
  if (argc != count) {
    Code_RuntimeError(countText, false);
    return false;
  }
  for (int i = 0; i < argc; ++i) {
    if (RValue_Kind(&arg[i]) != VALUE_REAL) {
      Code_RuntimeError(kindText, false);
      return false;
    }
  }
  return true;
}

bool Checked(int argc, const RValue* arg, int count) {
  return CheckArguments(argc, arg, count, "Illegal argument count", "Illegal argument type");
}

// --- Draw state -----------------------------------------------------------------------------------

}  // namespace

void F_DrawSetColour(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  GR_Set_Colour(static_cast<uint32_t>(Graphics_ArgRounded(argc, arg, 0)));
}

namespace {

void F_DrawGetColour(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Graphics_ReturnUnsigned(Result, GR_Get_Colour() & 0xFFFFFFu);
}
void F_DrawSetAlpha(RValue&, CInstance*, CInstance*, int argc, RValue* arg) { GR_Set_Alpha(Graphics_ArgSingle(argc, arg, 0)); }
void F_DrawGetAlpha(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Graphics_ReturnReal(Result, static_cast<double>(GR_Get_Alpha()));
}
void F_DrawSetBlendMode(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  GR_D3D_Set_Blend_Mode(Graphics_ArgRoundedSingle(argc, arg, 0));
}
void F_DrawSetBlendModeExt(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  GR_D3D_Set_Blend_Ext(Graphics_ArgRoundedSingle(argc, arg, 0), Graphics_ArgRoundedSingle(argc, arg, 1));
}
void F_DrawSetColourWriteEnable(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  GR_D3D_Set_Colour_Write(Graphics_ArgFlagAbove(argc, arg, 0), Graphics_ArgFlagAbove(argc, arg, 1),
                          Graphics_ArgFlagAbove(argc, arg, 2), Graphics_ArgFlagAbove(argc, arg, 3));
}
void F_DrawSetAlphaTest(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  GR_D3D_Set_Alpha_Test(Graphics_ArgFlagAbove(argc, arg, 0));
}
void F_DrawSetAlphaTestRefValue(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  GR_D3D_Set_Alpha_Test_Ref(Graphics_ArgRounded(argc, arg, 0));
}
void F_DrawGetAlphaTest(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Graphics_ReturnUnsigned(Result, GR_D3D_Get_Alpha_Test() != 0 ? 1u : 0u);
}
void F_DrawGetAlphaTestRefValue(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Graphics_ReturnUnsigned(Result, static_cast<uint32_t>(GR_D3D_Get_Alpha_Test_Ref()));
}

void F_DrawEnableDrawEvent(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!Checked(argc, arg, 1)) return;
  g_DrawEventsEnabled = Graphics_ArgFlagAtLeast(argc, arg, 0) ? 1 : 0;
}
void F_ShaderEnableCornerId(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Graphics_ReturnReal(Result, -1);
  if (!CheckArguments(argc, arg, 1, "draw_enable_corner_id: Illegal argument count",
                      "draw_enable_corner_id: Illegal argument type"))
    return;
  g_DrawState.cornerIDEnabled = Graphics_ArgFlagAbove(argc, arg, 0) ? 1 : 0;
}
void F_DrawEnableSWFAA(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!Checked(argc, arg, 1)) return;
  g_DrawState.swfAntiAlias = Graphics_ArgFlagAtLeast(argc, arg, 0) ? 1 : 0;
}
void F_DrawSetSWFAALevel(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!Checked(argc, arg, 1)) return;
  float level = Graphics_ArgSingle(argc, arg, 0);
  if (!(level >= 0.0f)) level = 0.0f;
  if (level > 1.0f) level = 1.0f;
  g_DrawState.swfAntiAliasLevel = level;
}
void F_DrawGetSWFAALevel(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!Checked(argc, arg, 0)) return;
  Graphics_ReturnReal(Result, static_cast<double>(g_DrawState.swfAntiAliasLevel));
}

// --- Sprites --------------------------------------------------------------------------------------

constexpr uint32_t kWhite = 0xFFFFFF;

// The sprite of (sprite, sub-image, ...), or null after the message.
CSprite* SpriteArgs(CInstance* self, int argc, const RValue* arg, int32_t* subImage) {
  int32_t index = 0;
  if (!Graphics_ReadSpriteArgs(self, argc, arg, &index, subImage)) return nullptr;
  return Sprite_Data(index);
}

// Bitmap sprites only: a vector or skeleton sprite is refused with the
// builtin's message.
bool BitmapOnly(const CSprite* sprite, const char* name) {
  if (sprite->m_kind == kSpriteKindBitmap) return true;
  char text[128];
  std::snprintf(text, sizeof text, "%s: not supported for %s", name,
                sprite->m_kind == kSpriteKindVector ? "vector sprites" : "skeleton based sprites");
  Code_RuntimeError(text, false);
  return false;
}

void RoomRegion(float* right, float* bottom) {
  int32_t w = 0, h = 0;
  if (g_pRunRoom != nullptr) Room_GetSize(g_pRunRoom, &w, &h);
  *right = static_cast<float>(w);
  *bottom = static_cast<float>(h);
}

void F_DrawSelf(RValue&, CInstance* self, CInstance*, int, RValue*) {
  if (self == nullptr) return;
  CSprite* sprite = Sprite_Data(self->m_spriteIndex);
  if (sprite == nullptr) {
    Code_RuntimeError("Trying to draw non-existing sprite.", false);
    return;
  }
  Instance_SetDrawing(self, sprite);
  const int32_t image = SaturateToInt(std::floor(static_cast<double>(self->m_imageIndex)));
  sprite->DrawExt(image, self->m_x, self->m_y, self->m_imageXScale, self->m_imageYScale, self->m_imageAngle,
                  self->m_imageBlend, self->m_imageAlpha);
  Instance_SetDrawing(nullptr, nullptr);
}

void F_DrawSprite(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  int32_t image = 0;
  CSprite* sprite = SpriteArgs(self, argc, arg, &image);
  if (sprite == nullptr) return;
  sprite->Draw(image, Graphics_ArgSingle(argc, arg, 2), Graphics_ArgSingle(argc, arg, 3));
}

void F_DrawSpriteExt(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  int32_t image = 0;
  CSprite* sprite = SpriteArgs(self, argc, arg, &image);
  if (sprite == nullptr) return;
  sprite->DrawExt(image, Graphics_ArgSingle(argc, arg, 2), Graphics_ArgSingle(argc, arg, 3),
                  Graphics_ArgSingle(argc, arg, 4), Graphics_ArgSingle(argc, arg, 5), Graphics_ArgSingle(argc, arg, 6),
                  static_cast<uint32_t>(Graphics_ArgRounded(argc, arg, 7)), Graphics_ArgSingle(argc, arg, 8));
}

void F_DrawSpriteStretched(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  int32_t image = 0;
  CSprite* sprite = SpriteArgs(self, argc, arg, &image);
  if (sprite == nullptr) return;
  sprite->DrawStretched(image, kWhite, Graphics_ArgSingle(argc, arg, 2), Graphics_ArgSingle(argc, arg, 3),
                        Graphics_ArgSingle(argc, arg, 4), Graphics_ArgSingle(argc, arg, 5), GR_Get_Alpha());
}

void F_DrawSpriteStretchedExt(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  int32_t image = 0;
  CSprite* sprite = SpriteArgs(self, argc, arg, &image);
  if (sprite == nullptr) return;
  sprite->DrawStretched(image, static_cast<uint32_t>(Graphics_ArgRounded(argc, arg, 6)), Graphics_ArgSingle(argc, arg, 2),
                        Graphics_ArgSingle(argc, arg, 3), Graphics_ArgSingle(argc, arg, 4),
                        Graphics_ArgSingle(argc, arg, 5), Graphics_ArgSingle(argc, arg, 7));
}

void F_DrawSpritePart(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  int32_t image = 0;
  CSprite* sprite = SpriteArgs(self, argc, arg, &image);
  if (sprite == nullptr || !BitmapOnly(sprite, "draw_sprite_part")) return;
  sprite->DrawPart(image, kWhite, Graphics_ArgSingle(argc, arg, 2), Graphics_ArgSingle(argc, arg, 3),
                   Graphics_ArgSingle(argc, arg, 4), Graphics_ArgSingle(argc, arg, 5), Graphics_ArgSingle(argc, arg, 6),
                   Graphics_ArgSingle(argc, arg, 7), 1.0f, 1.0f, GR_Get_Alpha());
}

void F_DrawSpritePartExt(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  int32_t image = 0;
  CSprite* sprite = SpriteArgs(self, argc, arg, &image);
  if (sprite == nullptr || !BitmapOnly(sprite, "draw_sprite_part_ext")) return;
  sprite->DrawPart(image, static_cast<uint32_t>(Graphics_ArgRounded(argc, arg, 10)), Graphics_ArgSingle(argc, arg, 2),
                   Graphics_ArgSingle(argc, arg, 3), Graphics_ArgSingle(argc, arg, 4), Graphics_ArgSingle(argc, arg, 5),
                   Graphics_ArgSingle(argc, arg, 6), Graphics_ArgSingle(argc, arg, 7), Graphics_ArgSingle(argc, arg, 8),
                   Graphics_ArgSingle(argc, arg, 9), Graphics_ArgSingle(argc, arg, 11));
}

void F_DrawSpriteGeneral(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  int32_t image = 0;
  CSprite* sprite = SpriteArgs(self, argc, arg, &image);
  if (sprite == nullptr || !BitmapOnly(sprite, "draw_sprite_general")) return;
  sprite->DrawGeneral(image, Graphics_ArgSingle(argc, arg, 2), Graphics_ArgSingle(argc, arg, 3),
                      Graphics_ArgSingle(argc, arg, 4), Graphics_ArgSingle(argc, arg, 5), Graphics_ArgSingle(argc, arg, 6),
                      Graphics_ArgSingle(argc, arg, 7), Graphics_ArgSingle(argc, arg, 8), Graphics_ArgSingle(argc, arg, 9),
                      Graphics_ArgSingle(argc, arg, 10), static_cast<uint32_t>(Graphics_ArgRounded(argc, arg, 11)),
                      static_cast<uint32_t>(Graphics_ArgRounded(argc, arg, 12)),
                      static_cast<uint32_t>(Graphics_ArgRounded(argc, arg, 13)),
                      static_cast<uint32_t>(Graphics_ArgRounded(argc, arg, 14)), Graphics_ArgSingle(argc, arg, 15));
}

void F_DrawSpriteTiled(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  int32_t image = 0;
  CSprite* sprite = SpriteArgs(self, argc, arg, &image);
  if (sprite == nullptr) return;
  float right = 0, bottom = 0;
  RoomRegion(&right, &bottom);
  sprite->DrawTiled(image, true, true, Graphics_ArgSingle(argc, arg, 2), Graphics_ArgSingle(argc, arg, 3), 1.0f, 1.0f,
                    kWhite, GR_Get_Alpha(), 0.0f, 0.0f, right, bottom);
}

void F_DrawSpriteTiledExt(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  int32_t image = 0;
  CSprite* sprite = SpriteArgs(self, argc, arg, &image);
  if (sprite == nullptr) return;
  float right = 0, bottom = 0;
  RoomRegion(&right, &bottom);
  sprite->DrawTiled(image, true, true, Graphics_ArgSingle(argc, arg, 2), Graphics_ArgSingle(argc, arg, 3),
                    Graphics_ArgSingle(argc, arg, 4), Graphics_ArgSingle(argc, arg, 5),
                    static_cast<uint32_t>(Graphics_ArgRounded(argc, arg, 6)), Graphics_ArgSingle(argc, arg, 7), 0.0f, 0.0f,
                    right, bottom);
}

// The sprite and sub-image are both truncated here, and a negative sub-image
// is left to the frame wrap.
void F_DrawSpritePos(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  const int32_t index = Graphics_ArgTruncated(argc, arg, 0);
  CSprite* sprite = Sprite_Data(index);
  if (sprite == nullptr) {
    Code_RuntimeError("Trying to draw non-existing sprite.", false);
    return;
  }
  if (!BitmapOnly(sprite, "draw_sprite_pos")) return;
  float c[8];
  for (int i = 0; i < 8; ++i) c[i] = Graphics_ArgSingle(argc, arg, 2 + i);
  sprite->DrawPos(Graphics_ArgTruncated(argc, arg, 1), 0xFFFFFFFFu, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7],
                  Graphics_ArgSingle(argc, arg, 10));
}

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

constexpr BuiltinRecord kSWF[] = {
    {"draw_enable_swf_aa", F_DrawEnableSWFAA, 1},
    {"draw_set_swf_aa_level", F_DrawSetSWFAALevel, 1},
    {"draw_get_swf_aa_level", F_DrawGetSWFAALevel, 0},
};

}  // namespace

// The families in the system's order, each registered by its own area.
void Function_Graphics_Register() {
  Function_Display_Register();
  Code_Function_Add("draw_enable_drawevent", F_DrawEnableDrawEvent, 1);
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
  Code_Function_Add("shader_enable_corner_id", F_ShaderEnableCornerId, 1);
  Function_Tile_Register();
  Function_Surface_Register();
  Function_Skeleton_Register();
  Code_Function_AddTable(kSWF);
}
