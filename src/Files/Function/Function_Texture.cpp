// The texture builtins: texture handles of sprite frames and backgrounds,
// the texture coordinates their images take on their pages, questions about
// texture ids, and the texture-sampling state of the graphics engine.
#include <cmath>

#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

// Fills uvs with left, top, right and bottom as fractions of the page. The whole-texture answer 0,
// 0, 1, 1 is written first, so each early return below leaves a complete result and the caller
// needs no error check.
void Texture_HandleUVs(int64_t handle, double uvs[4]) {
  uvs[0] = 0.0;
  uvs[1] = 0.0;
  uvs[2] = 1.0;
  uvs[3] = 1.0;
  // Texture ids and -1 are whole textures; only a page entry has a place.
  if (handle <= static_cast<int64_t>(g_TextureTable.count)) return;
  // A handle above the texture count is looked up as a page entry. If the entry or its page can't
  // be found, the whole-texture answer stands.
  const TPageEntry* entry = GR_TPageEntry_FromHandle(handle);
  if (entry == nullptr) return;
  const CTexture* page = GR_Texture_Get(entry->texture);
  if (page == nullptr) return;
  // The arithmetic is done in single precision and widened only at the end, so on a page whose
  // size is not a power of two the results carry single-precision rounding.
  const float invW = 1.0f / static_cast<float>(page->Width());
  const float invH = 1.0f / static_cast<float>(page->Height());
  // For example, an entry at 64, 32 of size 32 by 32 on a page of 256 by 128 gives 0.25, 0.25,
  // 0.375, 0.5.
  uvs[0] = static_cast<double>(static_cast<float>(entry->sourceX) * invW);
  uvs[1] = static_cast<double>(static_cast<float>(entry->sourceY) * invH);
  // The far edges are summed as whole pixels before scaling, so right and bottom are positions on
  // the page, not a width and a height.
  uvs[2] = static_cast<double>(static_cast<float>(entry->sourceX + entry->sourceWidth) * invW);
  uvs[3] = static_cast<double>(static_cast<float>(entry->sourceY + entry->sourceHeight) * invH);
}

namespace {

// One parameter list for all the handlers below, so that each fits the tables. The parts are
// marked as possibly unused because many handlers need only some of them, such as self for the
// sub-image alone.
#define TEXTURE_ARGS [[maybe_unused]] RValue& Result, [[maybe_unused]] CInstance* self, CInstance*, [[maybe_unused]] int argc, [[maybe_unused]] RValue* arg

// The sub-image argument: negative means the caller's current frame.
int32_t SubImage(CInstance* self, int32_t image) {
  // An image index of 2.7 is floored to frame 2. Without a calling instance a negative value is
  // passed on unchanged, so GetTexture receives it as it is.
  if (image < 0 && self != nullptr) return Real_QuantityToInt32(std::floor(self->m_imageIndex));
  return image;
}

// Turns a handle into the script's four-element array, in the order left, top, right, bottom. The
// sprite, background and font versions all end here, so they share the whole-texture fallback.
void ReturnUVs(RValue& result, int64_t handle) {
  double uvs[4];
  Texture_HandleUVs(handle, uvs);
  Function_ReturnRealArray(result, 4, uvs[0], uvs[1], uvs[2], uvs[3]);
}

// A texture argument used as a texture id: the handle narrowed to a float and
// floored, so it keeps its value below 2^24.
int32_t TextureIdArg(int argc, const RValue* arg, int i) {
  // The bound must be tested here because Code_GetArgPointer is not given argc. A missing argument
  // counts as id 0.
  if (i >= argc) return 0;
  const double handle = static_cast<double>(Code_GetArgPointer(arg, i));
  // The trip through float is what limits the exact range: 16777217 comes out as 16777216.
  const double floored = std::floor(static_cast<double>(static_cast<float>(handle)));
  return Real_WithinToInt32(floored, -1);
}

// The sprite index is rounded here but floored in F_SpriteGetUVs, so 1.6 names sprite 2 here and
// sprite 1 there.
void F_SpriteGetTexture(TEXTURE_ARGS) {
  const CSprite* sprite = Sprite_Data(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
  if (sprite == nullptr) {
    Code_RuntimeError("Trying to get texture from non-existing sprite.", false);
    return;
  }
  if (sprite->m_kind == kSpriteKindVector) {
    // For the unsupported kinds the -1 is stored before the error is reported. A missing sprite,
    // above, reports its error without touching Result.
    Code_ReturnReal(Result, -1.0);
    Code_RuntimeError("sprite_get_texture: not supported for vector sprites", false);
    return;
  }
  if (sprite->m_kind == kSpriteKindSkeleton) {
    Code_ReturnReal(Result, -1.0);
    Code_RuntimeError("sprite_get_texture: not supported for skeleton based sprites", false);
    return;
  }
  // The result is returned as a pointer value, not a real; TextureIdArg reads its argument back in
  // the same form.
  Code_ReturnPointer(Result, sprite->GetTexture(SubImage(self, Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 1))));
}

// A background has no frames, so there is no sub-image to resolve and self is not used.
void F_BackgroundGetTexture(TEXTURE_ARGS) {
  const CBackground* background = Background_Data(Code_GetArgQuantityFlooredSingleOrZero(argc, arg, 0));
  if (background == nullptr) {
    Code_RuntimeError("Trying to get texture from non-existing background.", false);
    return;
  }
  Code_ReturnPointer(Result, background->GetTexture());
}

void F_FontGetTexture(TEXTURE_ARGS) {
  CFontTQ* font = Font_Data(Code_GetArgQuantityFlooredSingleOrZero(argc, arg, 0));
  if (font == nullptr) {
    Code_RuntimeError("trying to get texture from non-existing font", false);
    return;
  }
  Code_ReturnPointer(Result, font->GetTexture());
}

void F_SpriteGetUVs(TEXTURE_ARGS) {
  const CSprite* sprite = Sprite_Data(Code_GetArgQuantityFlooredSingleOrZero(argc, arg, 0));
  if (sprite == nullptr) {
    Code_RuntimeError("Trying to get texture from non-existing sprite.", false);
    return;
  }
  // Tests for the one accepted kind instead of listing the refused ones, so skeleton sprites are
  // turned away here as well. Result is not written on this path.
  if (sprite->m_kind != kSpriteKindBitmap) {
    Code_RuntimeError("sprite_get_uvs: not supported for vector sprites", false);
    return;
  }
  // The same handle that sprite_get_texture would return for this frame, turned into coordinates
  // at once.
  ReturnUVs(Result, sprite->GetTexture(SubImage(self, Code_GetArgQuantityFlooredSingleOrZero(argc, arg, 1))));
}

void F_BackgroundGetUVs(TEXTURE_ARGS) {
  const CBackground* background = Background_Data(Code_GetArgQuantityFlooredSingleOrZero(argc, arg, 0));
  if (background == nullptr) {
    Code_RuntimeError("Trying to get texture from non-existing background.", false);
    return;
  }
  ReturnUVs(Result, background->GetTexture());
}

void F_FontGetUVs(TEXTURE_ARGS) {
  CFontTQ* font = Font_Data(Code_GetArgQuantityFlooredSingleOrZero(argc, arg, 0));
  if (font == nullptr) {
    Code_RuntimeError("trying to get texture from non-existing font", false);
    return;
  }
  // If the handle names a page entry, these are the bounds of the font's whole image on its page,
  // not of a single glyph.
  ReturnUVs(Result, font->GetTexture());
}

void F_TextureExists(TEXTURE_ARGS) {
  // The id goes through TextureIdArg, so the existence test and the width, height and preload
  // calls below all agree on which texture a handle means.
  Code_ReturnReal(Result, GR_Texture_Exists(TextureIdArg(argc, arg, 0)) ? 1u : 0u);
}
void F_TextureGetWidth(TEXTURE_ARGS) { Code_ReturnReal(Result, GR_Texture_Get_Width(TextureIdArg(argc, arg, 0))); }
void F_TextureGetHeight(TEXTURE_ARGS) { Code_ReturnReal(Result, GR_Texture_Get_Height(TextureIdArg(argc, arg, 0))); }
void F_TexturePreload(TEXTURE_ARGS) { GR_Texture_Preload(TextureIdArg(argc, arg, 0)); }
void F_TextureSetPriority(TEXTURE_ARGS) { GR_Texture_Preload(TextureIdArg(argc, arg, 0)); }
// Sets every stage at once, while the _ext form below takes a stage in argument 0 and moves the
// flag to argument 1. The repeat pair further down is built the same way.
void F_TextureSetInterpolation(TEXTURE_ARGS) { GR_DrawState_Set_Interpolation_All(Code_GetArgFlagAtLeastSingleOrZero(argc, arg, 0)); }
void F_TextureSetInterpolationExt(TEXTURE_ARGS) {
  GR_DrawState_Set_Interpolation_Stage(Code_GetArgQuantityFlooredSingleOrZero(argc, arg, 0), Code_GetArgFlagAtLeastSingleOrZero(argc, arg, 1));
}
void F_TextureSetRepeat(TEXTURE_ARGS) { GR_DrawState_Set_Repeat_All(Code_GetArgFlagAtLeastSingleOrZero(argc, arg, 0)); }
void F_TextureSetRepeatExt(TEXTURE_ARGS) {
  GR_DrawState_Set_Repeat_Stage(Code_GetArgQuantityFlooredSingleOrZero(argc, arg, 0), Code_GetArgFlagAtLeastSingleOrZero(argc, arg, 1));
}
// The flag is turned into an explicit 1 or 0 for this state, whereas the interpolation and repeat
// setters take the flag directly.
void F_TextureSetBlending(TEXTURE_ARGS) { GR_DrawState_Set_Texture_Blending(Code_GetArgFlagAtLeastSingleOrZero(argc, arg, 0) ? 1 : 0); }

#undef TEXTURE_ARGS

// The builtins that turn a sprite, background or font into a handle or coordinates; those that
// take a texture id or set sampling state are in the second table.
constexpr BuiltinRecord kTextureHandles[] = {
    {"sprite_get_texture", F_SpriteGetTexture, 2},
    {"background_get_texture", F_BackgroundGetTexture, 1},
    {"font_get_texture", F_FontGetTexture, 1},
    {"sprite_get_uvs", F_SpriteGetUVs, 2},
    {"background_get_uvs", F_BackgroundGetUVs, 2},
    {"font_get_uvs", F_FontGetUVs, 2},
};

constexpr BuiltinRecord kTextureState[] = {
    {"texture_exists", F_TextureExists, 1},
    {"texture_get_width", F_TextureGetWidth, 1},
    {"texture_get_height", F_TextureGetHeight, 1},
    {"texture_preload", F_TexturePreload, 1},
    {"texture_set_priority", F_TextureSetPriority, 2},
    {"texture_set_interpolation", F_TextureSetInterpolation, 1},
    {"texture_set_interpolation_ext", F_TextureSetInterpolationExt, 2},
    {"texture_set_repeat", F_TextureSetRepeat, 1},
    {"texture_set_repeat_ext", F_TextureSetRepeatExt, 2},
    {"texture_set_blending", F_TextureSetBlending, 1},
};

}  // namespace

// Only these two tables are handed over, so a new texture builtin needs a row in one of them to be
// reachable from a script.
void Function_Texture_Register() {
  Code_Function_AddTable(kTextureHandles);
  Code_Function_AddTable(kTextureState);
}
