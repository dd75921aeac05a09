// The sprite resource builtins: each checks its arguments and calls one
// operation of the sprite table or of CSprite. Indices and other integers are
// rounded (halves to even); a text argument must be a string, and any other
// value is reported and never read as text. Errors are non-fatal: the builtin
// keeps its default result and changes nothing.
#include "Files/Function/Function_Sprite.h"

#include <cstring>

#include "Files/Code/Code_Arguments.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Screenshot.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Bitmap/TBitmap.h"
#include "Files/Room/Room_Class.h"
#include "Files/Step/Run_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Memory/MemoryManager.h"

namespace {

// The two CInstance pointers have no names because no builtin here uses them. The maybe_unused
// marks let a builtin ignore its arguments or its result without a warning. The macro is undefined
// after the last builtin.
#define SPRITE_ARGS [[maybe_unused]] RValue &Result, CInstance *, CInstance *, [[maybe_unused]] int argc, [[maybe_unused]] RValue *arg

// The string of argument i, or null when it is not one.
const char* StringArg(int argc, const RValue* arg, int i) {
  // The index is compared with argc before arg[i] is read, so a missing argument gives null just
  // as a number does. A string value whose text pointer is null also counts as no string.
  if (i < argc && RValue_Kind(&arg[i]) == VALUE_STRING && arg[i].pString != nullptr) return arg[i].pString;
  return nullptr;
}

// The refusal texts of assign and merge, in the order the checks run.
struct PairTexts {
  const char* noDestination;
  const char* noSource;
  const char* vectorDestination;
  const char* vectorSource;
  const char* skeletonDestination;
  const char* skeletonSource;
};

// The texts are matched to the fields by position alone, so a new check needs its text at the same
// place in the struct and in both tables.
constexpr PairTexts kAssignTexts = {
    "Cannot assign to non-existing sprite",
    "Cannot assign from non-existing sprite",
    "sprite_assign: not supported for vector sprites - destination sprite is a vector sprite",
    "sprite_assign: not supported for vector sprites - source sprite is a vector sprite",
    "sprite_assign: not supported for skeleton based sprites - destination sprite is a skeleton sprite",
    "sprite_assign: not supported for skeleton based sprites - source sprite is a skeleton sprite",
};

constexpr PairTexts kMergeTexts = {
    "Trying to merge to non-existing sprite.",
    "Trying to merge from non-existing sprite.",
    "sprite_merge: not supported for vector sprites - destination sprite is a vector sprite",
    "sprite_merge: not supported for vector sprites - source sprite is a vector sprite",
    "sprite_merge: not supported for skeleton based sprites - destination sprite is a skeleton sprite",
    "sprite_merge: not supported for skeleton based sprites - source sprite is a skeleton sprite",
};

// The checks of a destination and a source sprite (arguments 0 and 1).
bool PairChecks(int argc, const RValue* arg, const PairTexts& texts) {
  // Both sprites are looked up before any test, but only one refusal is reported per call.
  const CSprite* destination = Sprite_Data(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
  const CSprite* source = Sprite_Data(Code_GetArgQuantityRoundedOrZero(argc, arg, 1));
  const char* refusal = nullptr;
  // Existence of both sprites is settled before either m_kind is read, which keeps the kind tests
  // off null pointers. The first failing test wins: with a vector destination and a missing
  // source, the missing source is reported.
  if (destination == nullptr)
    refusal = texts.noDestination;
  else if (source == nullptr)
    refusal = texts.noSource;
  else if (destination->m_kind == kSpriteKindVector)
    refusal = texts.vectorDestination;
  else if (source->m_kind == kSpriteKindVector)
    refusal = texts.vectorSource;
  else if (destination->m_kind == kSpriteKindSkeleton)
    refusal = texts.skeletonDestination;
  else if (source->m_kind == kSpriteKindSkeleton)
    refusal = texts.skeletonSource;
  // No refusal means that both sprites exist and that neither is a vector or skeleton sprite.
  // sprite_assign and sprite_merge rely on this when they look the sprites up again.
  if (refusal == nullptr) return true;
  // The second argument false makes the error non-fatal, so control comes back here and the caller
  // must stop on the false result.
  Code_RuntimeError(refusal, false);
  return false;
}

// --- Queries ----------------------------------------------------------------------------------

void F_SpriteExists(SPRITE_ARGS) {
  Code_ReturnReal(Result, Sprite_Exists(Code_GetArgQuantityRoundedOrZero(argc, arg, 0)));
}

// Serves two script names, sprite_name and sprite_get_name, so a change here alters both.
void F_SpriteGetName(SPRITE_ARGS) {
  Code_ReturnString(Result, Sprite_GetName(Code_GetArgQuantityRoundedOrZero(argc, arg, 0)));
}

// The queries of one field, -1 when the sprite does not exist.
template <int32_t (*Field)(const CSprite*)>
void F_SpriteGet(SPRITE_ARGS) {
  // Field is a template argument, so each query becomes its own function with the ordinary builtin
  // signature and can stand in the table directly.
  const CSprite* sprite = Sprite_Data(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
  // Field runs only on a sprite that was found, so the readers below need no null test. An origin
  // may itself be -1, so a script that must tell that from a missing sprite has to ask
  // sprite_exists.
  Code_ReturnReal(Result, sprite != nullptr ? Field(sprite) : -1);
}
// The readers must keep exactly this signature to fit the template parameter of F_SpriteGet. They
// return the field as stored and compute nothing.
int32_t NumberOf(const CSprite* s) { return s->m_numFrames; }
int32_t WidthOf(const CSprite* s) { return s->m_width; }
int32_t HeightOf(const CSprite* s) { return s->m_height; }
int32_t TransparentOf(const CSprite* s) { return s->m_transparent; }
int32_t SmoothOf(const CSprite* s) { return s->m_smooth; }
int32_t PreloadOf(const CSprite* s) { return s->m_preload; }
int32_t XOffsetOf(const CSprite* s) { return s->m_xOrigin; }
int32_t YOffsetOf(const CSprite* s) { return s->m_yOrigin; }
int32_t BBoxModeOf(const CSprite* s) { return s->m_bboxMode; }
// The box edges come straight from the sprite, so a script sees what the last operation on the box
// left there.
int32_t BBoxLeftOf(const CSprite* s) { return s->m_bboxLeft; }
int32_t BBoxRightOf(const CSprite* s) { return s->m_bboxRight; }
int32_t BBoxTopOf(const CSprite* s) { return s->m_bboxTop; }
int32_t BBoxBottomOf(const CSprite* s) { return s->m_bboxBottom; }
int32_t PreciseOf(const CSprite* s) { return s->m_precise; }

// --- Changes ----------------------------------------------------------------------------------

void F_SpriteSetOffset(SPRITE_ARGS) {
  const int32_t index = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  CSprite* sprite = Sprite_Data(index);
  // A missing sprite is passed over without a report here and in the mode, box and precise
  // setters, while sprite_collision_mask reports it.
  if (sprite == nullptr) return;
  // The origin is stored without a range check, so it may be negative or lie outside the image.
  sprite->m_xOrigin = Code_GetArgQuantityRoundedOrZero(argc, arg, 1);
  sprite->m_yOrigin = Code_GetArgQuantityRoundedOrZero(argc, arg, 2);
  // Called by index, not by pointer, and only once both fields hold their new values, so whatever
  // reacts to the change reads the complete origin.
  Sprite_Changed(index);
}

void F_SpriteSetBBoxMode(SPRITE_ARGS) {
  const int32_t index = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  CSprite* sprite = Sprite_Data(index);
  if (sprite == nullptr) return;
  // The mode goes through the method instead of being written to m_bboxMode, and its value is not
  // checked here.
  sprite->SetBoundingBoxMode(Code_GetArgQuantityRoundedOrZero(argc, arg, 1));
  Sprite_Changed(index);
}

void F_SpriteSetBBox(SPRITE_ARGS) {
  const int32_t index = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  CSprite* sprite = Sprite_Data(index);
  if (sprite == nullptr) return;
  // The four edges are handed on in the script's argument order. Neither their ranges nor their
  // order relative to each other is checked at this point.
  sprite->SetBoundingBox(Code_GetArgQuantityRoundedOrZero(argc, arg, 1), Code_GetArgQuantityRoundedOrZero(argc, arg, 2),
                         Code_GetArgQuantityRoundedOrZero(argc, arg, 3),
                         Code_GetArgQuantityRoundedOrZero(argc, arg, 4));
  Sprite_Changed(index);
}

void F_SpriteSetPrecise(SPRITE_ARGS) {
  const int32_t index = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  CSprite* sprite = Sprite_Data(index);
  if (sprite == nullptr) return;
  const bool precise = Code_GetArgFlagAtLeastOrZero(argc, arg, 1);
  // Only switching precise collision on can be refused. A bitmap sprite passes whatever m_hasMasks
  // says, any other kind needs masks already made, and switching it off goes through for every
  // kind.
  if (precise && sprite->m_kind != kSpriteKindBitmap && !sprite->m_hasMasks) {
    Code_RuntimeError("sprite_set_precise: can't set precise collision on vector sprite with no collision masks generated",
                      false);
    return;
  }
  sprite->SetPrecise(precise);
  Sprite_Changed(index);
}

void F_SpriteCollisionMask(SPRITE_ARGS) {
  CSprite* sprite = Sprite_Data(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
  if (sprite == nullptr) {
    Code_RuntimeError("sprite_collision_mask: sprite does not exist", false);
    return;
  }
  // The test is for anything but a bitmap sprite, so skeleton sprites are refused here too, with
  // the same text.
  if (sprite->m_kind != kSpriteKindBitmap) {
    Code_RuntimeError("sprite_collision_mask: not supported for vector sprites", false);
    return;
  }
  // The field is written directly, not through SetPrecise, and before the mask call, so
  // SetCollisionMask already finds it set to 1.
  sprite->m_precise = 1;
  // Argument 1 is read as a flag and arguments 2 to 8 as integers, which makes the nine arguments
  // of the table entry together with the sprite index. None of them is range-checked here.
  sprite->SetCollisionMask(
      Code_GetArgFlagAboveOrZero(argc, arg, 1), Code_GetArgQuantityRoundedOrZero(argc, arg, 2),
      Code_GetArgQuantityRoundedOrZero(argc, arg, 3), Code_GetArgQuantityRoundedOrZero(argc, arg, 4),
      Code_GetArgQuantityRoundedOrZero(argc, arg, 5), Code_GetArgQuantityRoundedOrZero(argc, arg, 6),
      Code_GetArgQuantityRoundedOrZero(argc, arg, 7), Code_GetArgQuantityRoundedOrZero(argc, arg, 8));
  Sprite_Changed(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
}

void F_SpriteSetAlphaFromSprite(SPRITE_ARGS) {
  CSprite* sprite = Sprite_Data(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
  const CSprite* source = Sprite_Data(Code_GetArgQuantityRoundedOrZero(argc, arg, 1));
  // A missing sprite ends the call silently, whichever of the two it is. Only a wrong kind is
  // reported, with the sprite to change tested first.
  if (sprite == nullptr || source == nullptr) return;
  if (sprite->m_kind != kSpriteKindBitmap) {
    Code_RuntimeError("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite",
                      false);
    return;
  }
  if (source->m_kind != kSpriteKindBitmap) {
    Code_RuntimeError(
        "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency from is a "
        "vector sprite",
        false);
    return;
  }
  sprite->SetAlphaFromSprite(*source);
}

// --- Creation, copying and deletion -------------------------------------------------------

void F_SpriteAdd(SPRITE_ARGS) {
  // Set before the first check so that a refused call answers -1. A call that gets through
  // overwrites it with the result of Sprite_Add.
  Code_ReturnReal(Result, -1);
  const char* name = StringArg(argc, arg, 0);
  if (name == nullptr) {
    Code_RuntimeError("sprite_add: illegal argument type", false);
    return;
  }
  // Flags are read by two different helpers in this file: this one uses the AtLeast form and the
  // smooth flag below the Above form. Keep each argument with its own helper when moving code
  // between builtins.
  const bool removeBackground = Code_GetArgFlagAtLeastOrZero(argc, arg, 2);
  // The two literal false values fill parameters of Sprite_Add that a script cannot reach through
  // this builtin. Script arguments 1 to 5 otherwise keep their order.
  Code_ReturnReal(Result, Sprite_Add(name, Code_GetArgQuantityRoundedOrZero(argc, arg, 1), false, removeBackground,
                                     Code_GetArgFlagAboveOrZero(argc, arg, 3), false,
                                     Code_GetArgQuantityRoundedOrZero(argc, arg, 4),
                                     Code_GetArgQuantityRoundedOrZero(argc, arg, 5)));
}

void F_SpriteReplace(SPRITE_ARGS) {
  const int32_t index = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  // The index is tested before the other arguments, so a call with a missing sprite and a bad file
  // name reports the sprite.
  if (!Sprite_Exists(index)) {
    Code_RuntimeError("Trying to replace non-existing sprite.", false);
    return;
  }
  const char* name = StringArg(argc, arg, 1);
  bool reals = true;
  // Arguments 2 to 6 must all be present and numeric, which is stricter than sprite_add, where
  // only the name is checked. The test i < argc comes first so that nothing past the list is read:
  // with five arguments, i = 5 already makes the call illegal.
  for (int i = 2; i < 7; ++i) reals = reals && i < argc && Code_ArgIsNumber(arg, i);
  if (name == nullptr || !reals) {
    Code_RuntimeError("sprite_replace: illegal argument type", false);
    return;
  }
  Code_ReturnReal(
      Result,
      Sprite_Replace(index, name, Code_GetArgQuantityRoundedOrZero(argc, arg, 2), true,
                     Code_GetArgFlagAboveOrZero(argc, arg, 3), Code_GetArgFlagAboveOrZero(argc, arg, 4), true,
                     Code_GetArgQuantityRoundedOrZero(argc, arg, 5), Code_GetArgQuantityRoundedOrZero(argc, arg, 6)));
}

// A new sprite from a copied rectangle; it stays empty when nothing was copied.
int32_t CreateFromCopy(TBitmap* copy, bool removeBackground, bool smooth, bool preload, int32_t xOrigin,
                       int32_t yOrigin) {
  // The table entry is made before copy is looked at, so the script gets an index even when the
  // copy failed.
  const int32_t index = Sprite_CreateFromSurface();
  CSprite* sprite = Sprite_Data(index);
  // The last argument is the opposite of removeBackground, so exactly one of the two is set in any
  // call.
  if (sprite != nullptr && copy != nullptr)
    sprite->CreateFromBitmap(copy, true, removeBackground, smooth, preload, xOrigin, yOrigin, !removeBackground);
  // This function owns copy and frees it on both paths; deleting null does nothing.
  // CreateFromBitmap must therefore not keep the pointer, and the caller must not use it again.
  delete copy;
  return index;
}

void F_SpriteCreateFromSurface(SPRITE_ARGS) {
  // Arguments 0 to 4 select what is copied, 5 and 6 are the flags, and 7 and 8 the origin.
  // Ownership of the bitmap passes to CreateFromCopy.
  TBitmap* copy = GR_Surface_Copy_To_Bitmap(
      Code_GetArgQuantityRoundedOrZero(argc, arg, 0), Code_GetArgQuantityRoundedOrZero(argc, arg, 1),
      Code_GetArgQuantityRoundedOrZero(argc, arg, 2), Code_GetArgQuantityRoundedOrZero(argc, arg, 3),
      Code_GetArgQuantityRoundedOrZero(argc, arg, 4));
  Code_ReturnReal(
      Result,
      CreateFromCopy(copy, Code_GetArgFlagAboveOrZero(argc, arg, 5), Code_GetArgFlagAboveOrZero(argc, arg, 6), false,
                     Code_GetArgQuantityRoundedOrZero(argc, arg, 7), Code_GetArgQuantityRoundedOrZero(argc, arg, 8)));
}

void F_SpriteCreateFromScreen(SPRITE_ARGS) {
  // There is no surface argument, so the later arguments sit one place lower than in the surface
  // builtin: the background flag is argument 4 here and 5 there. This path also passes true for
  // preload where the surface path passes false.
  TBitmap* copy = GR_Screen_Copy_To_Bitmap(g_Game.currentView, Code_GetArgQuantityRoundedOrZero(argc, arg, 0),
                                           Code_GetArgQuantityRoundedOrZero(argc, arg, 1),
                                           Code_GetArgQuantityRoundedOrZero(argc, arg, 2),
                                           Code_GetArgQuantityRoundedOrZero(argc, arg, 3));
  Code_ReturnReal(
      Result,
      CreateFromCopy(copy, Code_GetArgFlagAboveOrZero(argc, arg, 4), Code_GetArgFlagAboveOrZero(argc, arg, 5), true,
                     Code_GetArgQuantityRoundedOrZero(argc, arg, 6), Code_GetArgQuantityRoundedOrZero(argc, arg, 7)));
}

// The sprite of argument 0 to append a frame to, or null after the report.
CSprite* AddTarget(int argc, const RValue* arg, const char* vectorText) {
  // The caller supplies vectorText because it names the builtin. A null return means that the
  // error has been reported already, so callers just leave.
  CSprite* sprite = Sprite_Data(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
  if (sprite == nullptr) {
    Code_RuntimeError("Trying to add to non-existing sprite.", false);
    return nullptr;
  }
  if (sprite->m_kind != kSpriteKindBitmap) {
    Code_RuntimeError(vectorText, false);
    return nullptr;
  }
  return sprite;
}

void AppendCopy(CSprite* sprite, TBitmap* copy, bool removeBackground, bool smooth) {
  // A failed copy adds no frame. As in CreateFromCopy, the bitmap belongs to this function, and
  // the last argument is the opposite of removeBackground.
  if (copy != nullptr) sprite->AddFromBitmap(copy, removeBackground, smooth, !removeBackground);
  delete copy;
}

void F_SpriteAddFromSurface(SPRITE_ARGS) {
  // The target is checked before anything is copied, so a refused call never makes a bitmap that
  // would need freeing.
  CSprite* sprite = AddTarget(argc, arg, "sprite_add_from_surface: not supported with vector sprites");
  if (sprite == nullptr) return;
  AppendCopy(sprite,
             GR_Surface_Copy_To_Bitmap(
                 Code_GetArgQuantityRoundedOrZero(argc, arg, 1), Code_GetArgQuantityRoundedOrZero(argc, arg, 2),
                 Code_GetArgQuantityRoundedOrZero(argc, arg, 3), Code_GetArgQuantityRoundedOrZero(argc, arg, 4),
                 Code_GetArgQuantityRoundedOrZero(argc, arg, 5)),
             Code_GetArgFlagAboveOrZero(argc, arg, 6), Code_GetArgFlagAboveOrZero(argc, arg, 7));
  // Reached whenever the target passed its checks, even if the copy was null and no frame was
  // added.
  Sprite_Changed(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
}

void F_SpriteAddFromScreen(SPRITE_ARGS) {
  CSprite* sprite = AddTarget(argc, arg, "sprite_add_from_screen: not supported with vector sprites");
  if (sprite == nullptr) return;
  AppendCopy(sprite,
             GR_Screen_Copy_To_Bitmap(g_Game.currentView, Code_GetArgQuantityRoundedOrZero(argc, arg, 1),
                                      Code_GetArgQuantityRoundedOrZero(argc, arg, 2),
                                      Code_GetArgQuantityRoundedOrZero(argc, arg, 3),
                                      Code_GetArgQuantityRoundedOrZero(argc, arg, 4)),
             Code_GetArgFlagAboveOrZero(argc, arg, 5), Code_GetArgFlagAboveOrZero(argc, arg, 6));
  Sprite_Changed(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
}

void F_SpriteDuplicate(SPRITE_ARGS) {
  const CSprite* sprite = Sprite_Data(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
  // The refusals leave Result untouched, so only a call that reaches Sprite_Duplicate gives the
  // script a new value.
  if (sprite == nullptr) {
    Code_RuntimeError("Trying to duplicate non-existing sprite.", false);
    return;
  }
  if (sprite->m_kind == kSpriteKindVector) {
    Code_RuntimeError("sprite_duplicate: not supported for vector sprites", false);
    return;
  }
  if (sprite->m_kind == kSpriteKindSkeleton) {
    Code_RuntimeError("sprite_duplicate: not supported for skeleton based sprites", false);
    return;
  }
  Code_ReturnReal(Result, Sprite_Duplicate(Code_GetArgQuantityRoundedOrZero(argc, arg, 0)));
}

void F_SpriteAssign(SPRITE_ARGS) {
  if (!PairChecks(argc, arg, kAssignTexts)) return;
  // Existence and kind were settled by PairChecks, so a false result here means that the
  // assignment itself failed, and it gets its own report.
  if (!Sprite_Assign(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), Code_GetArgQuantityRoundedOrZero(argc, arg, 1)))
    Code_RuntimeError("Error assigning a sprite.", false);
}

void F_SpriteMerge(SPRITE_ARGS) {
  if (!PairChecks(argc, arg, kMergeTexts)) return;
  // Both lookups are dereferenced without a null test because PairChecks has just found the two
  // sprites; the check must stay directly before them. A script may name the same sprite twice,
  // and then Merge receives its own object as the source.
  Sprite_Data(Code_GetArgQuantityRoundedOrZero(argc, arg, 0))
      ->Merge(*Sprite_Data(Code_GetArgQuantityRoundedOrZero(argc, arg, 1)));
  Sprite_Changed(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
}

void F_SpriteDelete(SPRITE_ARGS) {
  const int32_t index = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  if (!Sprite_Exists(index)) {
    Code_RuntimeError("Trying to delete non-existing sprite.", false);
    return;
  }
  // Result is written only when the sprite existed and Sprite_Delete ran.
  Code_ReturnReal(Result, Sprite_Delete(index));
}

// --- Saving -------------------------------------------------------------------------------------

// The checks of both save builtins: the sprite and a non-empty file name
// (argument nameArg), or null after the report.
CSprite* SaveChecks(int argc, const RValue* arg, int nameArg, const char* vectorText, const char** name) {
  // The checks run in the order sprite, file name, kind, so a vector sprite with an empty name is
  // reported for its name. Since *name may be filled in before a refusal, callers must go by the
  // returned pointer alone.
  CSprite* sprite = Sprite_Data(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
  if (sprite == nullptr) {
    Code_RuntimeError("Trying to save non-existing sprite bitmap.", false);
    return nullptr;
  }
  *name = StringArg(argc, arg, nameArg);
  // The null test has to come before the first character is read. An argument that is not a string
  // gets the same report as an empty name.
  if (*name == nullptr || (*name)[0] == '\0') {
    Code_RuntimeError("Trying to save sprite bitmap to empty image file name.", false);
    return nullptr;
  }
  if (sprite->m_kind != kSpriteKindBitmap) {
    Code_RuntimeError(vectorText, false);
    return nullptr;
  }
  return sprite;
}

// The frame's bitmap when the sprite holds it in memory, else null.
const CBitmap32* FrameBitmap(const CSprite* sprite, int32_t frame) {
  // Both counts are needed because a sprite may have more frames than bitmaps in memory. With
  // m_numFrames 4 and m_bitmapCount 0, even frame 0 gives null and m_ppBitmaps is never indexed.
  if (frame < 0 || frame >= sprite->m_numFrames || frame >= sprite->m_bitmapCount) return nullptr;
  const CBitmap32* bitmap = sprite->m_ppBitmaps[frame];
  return bitmap != nullptr && bitmap->IsValid() ? bitmap : nullptr;
}

// Bitmaps hold R, G, B, A bytes already: the pixels go to the PNG writer as
// they are (the file lands in the local folder).
void F_SpriteSave(SPRITE_ARGS) {
  const char* name = nullptr;
  const CSprite* sprite = SaveChecks(argc, arg, 2, "sprite_save: not supported for vector sprites", &name);
  if (sprite == nullptr) return;
  // The frame number is not wrapped: a negative one, or one equal to the number of frames, simply
  // finds no bitmap.
  const CBitmap32* bitmap = FrameBitmap(sprite, Code_GetArgQuantityRoundedOrZero(argc, arg, 1));
  if (bitmap == nullptr) {
    // Missing pixels are noted on the console and not raised as a run-time error, and Result stays
    // as it was.
    DebugConsole->Output("sprite_save() failed - no bitmap data available\n");
    return;
  }
  int32_t bytes = 0;
  const uint32_t* pixels = bitmap->GetData(&bytes);
  // The size is that of the bitmap, not of the sprite, so it matches the pixel data. The cast only
  // views the same memory as bytes.
  write_png_file(name, reinterpret_cast<const uint8_t*>(pixels), bitmap->GetWidth(), bitmap->GetHeight());
}

void F_SpriteSaveStrip(SPRITE_ARGS) {
  const char* name = nullptr;
  const CSprite* sprite = SaveChecks(argc, arg, 1, "sprite_save_strip: not supported for vector sprites", &name);
  if (sprite == nullptr) return;
  // The sprite's size sets the cell of each frame in the strip, although a frame's bitmap may be
  // larger or smaller.
  const int32_t frames = sprite->m_numFrames, width = sprite->m_width, height = sprite->m_height;
  bool complete = frames > 0;
  // The frames are checked before anything is allocated, which is why the copy loop can use
  // FrameBitmap without a null test. A sprite with no frames starts as incomplete and is refused
  // as well.
  for (int32_t i = 0; complete && i < frames; ++i) complete = FrameBitmap(sprite, i) != nullptr;
  if (!complete) {
    DebugConsole->Output("sprite_save_strip() failed - Missing bitmap data\n");
    return;
  }
  const uint64_t stripWidth = static_cast<uint64_t>(width) * static_cast<uint64_t>(frames);
  // The byte count is compared in 64 bits before it is narrowed. Ten frames of 64 x 32 need 640 *
  // 32 * 4 = 81920 bytes and pass; twenty of 4096 x 8192 need 2684354560, which is over the limit,
  // and the call ends without a message.
  if (width < 1 || height < 1 || stripWidth * static_cast<uint64_t>(height) * 4 > 0x7FFFFFFFu) return;
  const int32_t w = static_cast<int32_t>(stripWidth);
  auto* strip = static_cast<uint32_t*>(
      MemoryManager::Alloc(static_cast<uint32_t>(stripWidth * static_cast<uint64_t>(height) * 4), __FILE__, __LINE__, MemoryFill::Uninitialised));
  // Pixels that no frame covers are opaque black.
  const uint32_t black = 0xFF000000u;
  // The block arrives uninitialised, so it is filled completely before the frames go in. As
  // little-endian bytes the value is 0, 0, 0, 255, with alpha in the last byte.
  for (int64_t i = 0; i < static_cast<int64_t>(w) * height; ++i) strip[i] = black;
  for (int32_t f = 0; f < frames; ++f) {
    const CBitmap32* bitmap = FrameBitmap(sprite, f);
    // The copied area is the smaller of bitmap and cell in each direction. A 40 x 20 bitmap in a
    // 32 x 32 cell gives 32 columns and 20 rows, and rows 20 to 31 stay black.
    const int32_t fw = bitmap->GetWidth() < width ? bitmap->GetWidth() : width;
    const int32_t fh = bitmap->GetHeight() < height ? bitmap->GetHeight() : height;
    int32_t bytes = 0;
    const uint32_t* pixels = bitmap->GetData(&bytes);
    // Frames stand side by side, so a target row is w pixels long while a source row has the
    // bitmap's own width. With three 32-pixel frames, row 1 of frame 2 starts at 1 * 96 + 2 * 32 =
    // 160.
    for (int32_t y = 0; y < fh; ++y)
      std::memcpy(strip + static_cast<int64_t>(y) * w + static_cast<int64_t>(f) * width,
                  pixels + static_cast<int64_t>(y) * bitmap->GetWidth(), static_cast<size_t>(fw) * 4);
  }
  write_png_file(name, reinterpret_cast<const uint8_t*>(strip), w, height);
  // Freed right after the write, so the PNG writer must be done with the pixels when it returns.
  MemoryManager::Free(strip);
}

// --- Not on this platform -------------------------------------------------------------------

void F_SpriteUnsupported(SPRITE_ARGS) {
  // Serves sprite_add_sprite and sprite_replace_sprite. They write a console line and answer -1
  // without raising a run-time error.
  DebugConsole->Output("unsupported function");
  Code_ReturnReal(Result, -1);
}

// sprite_set_cache_size, sprite_set_cache_size_ext, font_set_cache_size and
// sprite_get_tpe: nothing to do here.
void F_SpriteNothing(SPRITE_ARGS) { Code_ReturnReal(Result, 0); }

#undef SPRITE_ARGS

// An entry holds the script name, the function and the argument count. The count has to agree with
// the argument numbers read in the function: sprite_create_from_surface has 9 and reads arguments
// 0 to 8.
constexpr BuiltinRecord kSprite[] = {
    {"sprite_name", F_SpriteGetName, 1},
    {"sprite_exists", F_SpriteExists, 1},
    {"sprite_get_name", F_SpriteGetName, 1},
    {"sprite_get_number", F_SpriteGet<NumberOf>, 1},
    {"sprite_get_width", F_SpriteGet<WidthOf>, 1},
    {"sprite_get_height", F_SpriteGet<HeightOf>, 1},
    {"sprite_get_transparent", F_SpriteGet<TransparentOf>, 1},
    {"sprite_get_smooth", F_SpriteGet<SmoothOf>, 1},
    {"sprite_get_preload", F_SpriteGet<PreloadOf>, 1},
    {"sprite_get_xoffset", F_SpriteGet<XOffsetOf>, 1},
    {"sprite_get_yoffset", F_SpriteGet<YOffsetOf>, 1},
    {"sprite_get_bbox_mode", F_SpriteGet<BBoxModeOf>, 1},
    {"sprite_get_bbox_left", F_SpriteGet<BBoxLeftOf>, 1},
    {"sprite_get_bbox_right", F_SpriteGet<BBoxRightOf>, 1},
    {"sprite_get_bbox_top", F_SpriteGet<BBoxTopOf>, 1},
    {"sprite_get_bbox_bottom", F_SpriteGet<BBoxBottomOf>, 1},
    {"sprite_get_precise", F_SpriteGet<PreciseOf>, 1},
    {"sprite_collision_mask", F_SpriteCollisionMask, 9},
    {"sprite_set_cache_size", F_SpriteNothing, 2},
    {"sprite_set_cache_size_ext", F_SpriteNothing, 3},
    {"font_set_cache_size", F_SpriteNothing, 2},
    {"sprite_get_tpe", F_SpriteNothing, 2},
    {"sprite_set_offset", F_SpriteSetOffset, 3},
    {"sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2},
    {"sprite_set_bbox", F_SpriteSetBBox, 5},
    {"sprite_set_precise", F_SpriteSetPrecise, 2},
    {"sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2},
    {"sprite_add", F_SpriteAdd, 6},
    {"sprite_create_from_screen", F_SpriteCreateFromScreen, 8},
    {"sprite_add_from_screen", F_SpriteAddFromScreen, 7},
    {"sprite_create_from_surface", F_SpriteCreateFromSurface, 9},
    {"sprite_add_from_surface", F_SpriteAddFromSurface, 8},
    {"sprite_replace", F_SpriteReplace, 7},
    {"sprite_add_sprite", F_SpriteUnsupported, 1},
    {"sprite_replace_sprite", F_SpriteUnsupported, 2},
    {"sprite_save_strip", F_SpriteSaveStrip, 2},
    {"sprite_delete", F_SpriteDelete, 1},
    {"sprite_duplicate", F_SpriteDuplicate, 1},
    {"sprite_assign", F_SpriteAssign, 2},
    {"sprite_merge", F_SpriteMerge, 2},
    {"sprite_save", F_SpriteSave, 3},
};

}  // namespace

// The table has static storage, so it stays valid for as long as the program runs.
void Function_Sprite_Register() { Code_Function_AddTable(kSprite); }
