// The skeleton sprite builtins: the calling instance's animations, skins,
// attachments and bones, drawing a skeleton sprite without an instance, and
// listing a skeleton sprite's animations, skins and slots into ds_lists. Each
// stores its default result, checks its arguments, and does nothing more
// when the instance has no skeleton.
#include "Files/Function/Function_Skeleton.h"

#include <string>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_CheckArguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Code/Code_Function.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Vector/Skeleton_Class.h"
#include "Files/Support/DS/DS_List.h"
#include "Files/Support/DS/Support_Data_Structures.h"

namespace {

// The tests run from left to right: the index must be in range before arg[i] is read, and the kind
// must be a string before pString means anything. A true result therefore lets a caller use
// arg[i].pString directly without a null test.
bool IsText(int argc, const RValue* arg, int i) {
  return i < argc && RValue_Kind(&arg[i]) == VALUE_STRING && arg[i].pString != nullptr;
}
// The range test comes first so that a missing argument counts as not a number and arg[i] is not
// read.
bool IsNumber(int argc, const RValue* arg, int i) { return i < argc && Builtin_IsNumber(&arg[i]); }
// The text of argument i, or null when it is not a string.
const char* Text(int argc, const RValue* arg, int i) { return IsText(argc, arg, i) ? arg[i].pString : nullptr; }
// A name argument: an empty text names nothing (the default is used).
const char* Name(int argc, const RValue* arg, int i) {
  // Text already turns a missing or non-string argument into null, so after this both that case
  // and an empty text end as null and the drawing calls have one case to handle.
  const char* t = Text(argc, arg, i);
  return (t != nullptr && *t != '\0') ? t : nullptr;
}

// Reports "<name>: Illegal argument count" when argc is not count.
bool CountIs(const char* name, int argc, int count) {
  // The count has to match exactly: extra arguments are refused as well as missing ones. Callers
  // store their default result first and return at once on false.
  if (argc == count) return true;
  // The joined string is a temporary that lives until the end of this statement, long enough for
  // the pointer from c_str to be used in the call.
  Code_RuntimeError((std::string(name) + ": Illegal argument count").c_str(), false);
  return false;
}
// Returns nothing, which lets the void handlers report and leave in one statement, as in return
// IllegalType(...).
void IllegalType(const char* name) { Code_RuntimeError((std::string(name) + ": Illegal argument type").c_str(), false); }

// Null covers both no calling instance and an instance without a skeleton. A non-null result also
// proves that self is not null, which F_SkeletonAnimationSet relies on.
CSkeletonInstance* SkeletonOf(CInstance* self) { return self != nullptr ? self->GetSkeletonAnimation() : nullptr; }

// The skeleton data of a sprite index, or null.
CSkeletonAnimation* SkeletonSprite(int32_t index) {
  // The index is checked before the sprite is fetched, so a bad index ends here.
  if (!Sprite_Exists(index)) return nullptr;
  CSprite* sprite = Sprite_Data(index);
  // The kind is tested before the skeleton pointer is used, and the pointer before IsValid is
  // called on it. A sprite of another kind, one without skeleton data and one whose data is not
  // valid all give null.
  return (sprite != nullptr && sprite->m_kind == kSpriteKindSkeleton && sprite->m_pSkeleton != nullptr &&
          sprite->m_pSkeleton->IsValid())
             ? sprite->m_pSkeleton
             : nullptr;
}

// Shows the pattern of the setters: -1 is stored first, each failed check returns with it in
// place, and 1 replaces it after the work is done. A wrong count or type is reported, while a
// missing skeleton ends the call quietly.
void F_SkeletonAnimationSet(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1);
  if (!CountIs("skeleton_animation_set", argc, 1)) return;
  if (!IsText(argc, arg, 0)) return IllegalType("skeleton_animation_set");
  CSkeletonInstance* s = SkeletonOf(self);
  if (s == nullptr) return;
  s->SetAnimation(arg[0].pString);
  // Puts the instance back to the first frame so that the new animation does not start at the old
  // one's position. Using self needs no test here because s came from it.
  self->m_imageIndex = 0.0f;
  Code_ReturnReal(Result, 1);
}

void F_SkeletonAnimationSetExt(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1);
  if (!CountIs("skeleton_animation_set", argc, 2)) return;
  // Both arguments must have the right kind, a text and then a number, or nothing is changed.
  if (!IsText(argc, arg, 0) || !IsNumber(argc, arg, 1)) return IllegalType("skeleton_animation_set_ext");
  CSkeletonInstance* s = SkeletonOf(self);
  if (s == nullptr) return;
  // The second argument picks the track, rounded to a whole number. The image index is left as it
  // is, unlike in F_SkeletonAnimationSet.
  s->SetAnimationExt(arg[0].pString, Code_GetArgQuantityRoundedOrZero(argc, arg, 1));
  Code_ReturnReal(Result, 1);
}

void F_SkeletonAnimationGet(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  CSkeletonInstance* s = SkeletonOf(self);
  // Serves two builtins: skeleton_animation_get passes no argument and gets track 0, while
  // skeleton_animation_get_ext names the track. Without a skeleton the result is an empty text,
  // not -1.
  Code_ReturnString(Result, s != nullptr ? s->GetAnimation(argc >= 1 ? Code_GetArgQuantityRoundedOrZero(argc, arg, 0) : 0) : "");
}

// Checks the count but not the types. A name that is not a string reaches the skeleton as null
// through Text, and argument 2 is the mix time between the two animations.
void F_SkeletonAnimationMix(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1);
  if (!CountIs("skeleton_animation_mix", argc, 3)) return;
  CSkeletonInstance* s = SkeletonOf(self);
  if (s == nullptr) return;
  s->SetAnimationMix(Text(argc, arg, 0), Text(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2));
  Code_ReturnReal(Result, 1);
}

// The default is 0 here, a duration, and not the -1 of the setters. Neither count nor type is
// reported.
void F_SkeletonAnimationGetDuration(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0);
  CSkeletonInstance* s = SkeletonOf(self);
  if (s == nullptr) return;
  Code_ReturnReal(Result, s->GetAnimationDuration(Text(argc, arg, 0)));
}

// The result is 0 whether or not a track was cleared, so a script learns nothing from it.
void F_SkeletonAnimationClear(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0);
  CSkeletonInstance* s = SkeletonOf(self);
  if (s != nullptr) s->ClearTrack(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
}

// Follows the steps of F_SkeletonAnimationSet, but leaves the image index alone, since a skin does
// not change the frame.
void F_SkeletonSkinSet(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1);
  if (!CountIs("skeleton_skin_set", argc, 1)) return;
  if (!IsText(argc, arg, 0)) return IllegalType("skeleton_skin_set");
  CSkeletonInstance* s = SkeletonOf(self);
  if (s == nullptr) return;
  s->SetSkin(arg[0].pString);
  Code_ReturnReal(Result, 1);
}

// Reads no arguments and gives an empty text when there is no skeleton.
void F_SkeletonSkinGet(RValue& Result, CInstance* self, CInstance*, int, RValue*) {
  CSkeletonInstance* s = SkeletonOf(self);
  Code_ReturnString(Result, s != nullptr ? s->GetSkin() : "");
}

void F_SkeletonAttachmentSet(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1);
  if (!CountIs("skeleton_attachment_set", argc, 2)) return;
  if (!IsText(argc, arg, 0)) return IllegalType("skeleton_attachment_set");
  CSkeletonInstance* s = SkeletonOf(self);
  if (s == nullptr) return;
  // Stays null when argument 1 is neither a text nor the index of an existing sprite; that null is
  // then passed on as the attachment.
  const char* attachment = nullptr;
  // Only the slot in argument 0 must be a text. The attachment may be a number or a text: if
  // sprite 7 is named hat, passing 7 and passing the text hat both hand hat to SetAttachment.
  if (IsNumber(argc, arg, 1)) {
    // A sprite index names the attachment made from that sprite.
    const int32_t sprite = Code_GetArgQuantityRoundedOrZero(argc, arg, 1);
    // Existence is tested before the fetch, and the pointer is tested again before its name is
    // read.
    const CSprite* data = Sprite_Exists(sprite) ? Sprite_Data(sprite) : nullptr;
    attachment = data != nullptr ? data->m_pName : nullptr;
  } else {
    attachment = Text(argc, arg, 1);
  }
  s->SetAttachment(arg[0].pString, attachment);
  Code_ReturnReal(Result, 1);
}

void F_SkeletonAttachmentGet(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  CSkeletonInstance* s = SkeletonOf(self);
  Code_ReturnString(Result, s != nullptr ? s->GetAttachment(Text(argc, arg, 0)) : "");
}

// Makes an attachment from one image of a sprite and stores it under a name. The five reals from
// argument 3 on are passed in script order.
void F_SkeletonAttachmentCreate(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1);
  if (!CountIs("skeleton_attachment_create", argc, 8)) return;
  CSkeletonInstance* s = SkeletonOf(self);
  if (s == nullptr) return;
  const int32_t sprite = Code_GetArgQuantityRoundedOrZero(argc, arg, 1), image = Code_GetArgQuantityRoundedOrZero(argc, arg, 2);
  const char* name = Text(argc, arg, 0);
  // All three conditions must hold or nothing is created. The result becomes 1 either way, so it
  // tells that the instance has a skeleton, not that an attachment was made.
  if (name != nullptr && Sprite_Exists(sprite) && image >= 0)
    s->CreateAttachment(name, Sprite_Data(sprite), image, Code_GetArgSingleOrZero(argc, arg, 3),
                        Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5),
                        Code_GetArgSingleOrZero(argc, arg, 6), Code_GetArgSingleOrZero(argc, arg, 7));
  Code_ReturnReal(Result, 1);
}

void F_SkeletonCollisionDrawSet(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1);
  if (!CountIs("skeleton_collision_draw_set", argc, 1)) return;
  if (!IsNumber(argc, arg, 0)) return IllegalType("skeleton_collision_draw_set");
  CSkeletonInstance* s = SkeletonOf(self);
  if (s == nullptr) return;
  // Only a flag is stored here; nothing is drawn by this call.
  s->m_drawBounds = Code_GetArgFlagAboveOrZero(argc, arg, 0);
  Code_ReturnReal(Result, 1);
}

// The four bone builtins: (bone, map) to one operation.
template <int Which>
void F_SkeletonBone(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1);
  if (!CountIs((Which == 0 || Which == 2) ? "skeleton_bone_data_get" : "skeleton_bone_data_set", argc, 2)) return;
  CSkeletonInstance* s = SkeletonOf(self);
  if (s == nullptr) return;
  const char* bone = Text(argc, arg, 0);
  const int32_t map = Code_GetArgQuantityRoundedOrZero(argc, arg, 1);
  // The operation's own result replaces the -1, so -1 from this function itself means a wrong
  // count or no skeleton.
  int done = 0;
  // Which is fixed at compile time: even numbers read and odd ones write, 0 and 1 for the bone
  // data, 2 and 3 for the state. The map is passed as an index and not looked up here, unlike the
  // list in F_SkeletonList.
  switch (Which) {
    case 0: done = s->GetBoneData(bone, map); break;
    case 1: done = s->SetBoneData(bone, map); break;
    case 2: done = s->GetBoneState(bone, map); break;
    default: done = s->SetBoneState(bone, map); break;
  }
  Code_ReturnReal(Result, done);
}

// draw_skeleton (0), draw_skeleton_time (1), draw_skeleton_collision (2).
template <int Which>
void F_DrawSkeleton(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // This -1 is also what a successful draw leaves behind, because no later line stores a result.
  Code_ReturnReal(Result, -1);
  if (!CountIs(Which == 2 ? "draw_skeleton_collision" : "draw_skeleton", argc, Which == 2 ? 9 : 11)) return;
  CSkeletonAnimation* data = SkeletonSprite(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
  if (data == nullptr) return;
  const char* animation = Name(argc, arg, 1);
  // The collision form has no skin argument, so its places are one lower from there on: the frame
  // is argument 2 and not 3, and the position starts at 3 and not 4. It must return here before
  // the longer layout is read.
  if (Which == 2) {
    data->DrawCollision(animation, Code_GetArgQuantityTruncatedOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                        Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5),
                        Code_GetArgSingleOrZero(argc, arg, 6), Code_GetArgSingleOrZero(argc, arg, 7));
    return;
  }
  const char* skin = Name(argc, arg, 2);
  const float x = Code_GetArgSingleOrZero(argc, arg, 4), y = Code_GetArgSingleOrZero(argc, arg, 5);
  const float xs = Code_GetArgSingleOrZero(argc, arg, 6), ys = Code_GetArgSingleOrZero(argc, arg, 7);
  const float angle = Code_GetArgSingleOrZero(argc, arg, 8), alpha = Code_GetArgSingleOrZero(argc, arg, 10);
  const uint32_t colour = Code_GetArgQuantityUnsignedOrZero(argc, arg, 9);
  if (Which == 0) {
    // The frame is cut to a whole number, so 2.9 draws frame 2, while the time form below keeps
    // the fraction.
    data->DrawFrame(animation, skin, Code_GetArgQuantityTruncatedOrZero(argc, arg, 3), x, y, xs, ys, angle, colour, alpha);
  } else {
    data->DrawTime(animation, skin, Code_GetArgSingleOrZero(argc, arg, 3), x, y, xs, ys, angle, colour, alpha);
  }
}

// skeleton_animation_list (0), skeleton_skin_list (1), skeleton_slot_data (2).
template <int Which>
void F_SkeletonList(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  static const char* const kNames[3] = {"skeleton_animation_list", "skeleton_skin_list", "skeleton_slot_map"};
  Code_ReturnReal(Result, -1);
  if (!CountIs(kNames[Which], argc, 2)) return;
  const CSkeletonAnimation* data = SkeletonSprite(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
  if (data == nullptr) {
    Code_RuntimeError((std::string(kNames[Which]) + ": Sprite is not a Skeleton").c_str(), false);
    return;
  }
  // The sprite is checked before the list, so when both are wrong the sprite error is the one
  // reported.
  CDS_List* list = g_DS.lists.Get(Code_GetArgQuantityRoundedOrZero(argc, arg, 1));
  if (list == nullptr) {
    Code_RuntimeError(DS_ERROR_NO_INDEX, false);
    return;
  }
  // Which is a constant of the template, so exactly one of these three runs. The list is filled in
  // place and the result stays -1.
  if (Which == 0) data->GetAnimationList(list);
  if (Which == 1) data->GetSkinList(list);
  if (Which == 2) data->GetSlotList(list);
}

// The template numbers choose the operation, so they must agree with the switch in F_SkeletonBone
// and the tests in F_DrawSkeleton and F_SkeletonList. Two records share F_SkeletonAnimationGet and
// differ in their count, 0 and 1.
constexpr BuiltinRecord kSkeleton[] = {
    {"skeleton_animation_set", F_SkeletonAnimationSet, 1},
    {"skeleton_animation_get", F_SkeletonAnimationGet, 0},
    {"skeleton_animation_set_ext", F_SkeletonAnimationSetExt, 2},
    {"skeleton_animation_get_ext", F_SkeletonAnimationGet, 1},
    {"skeleton_animation_mix", F_SkeletonAnimationMix, 3},
    {"skeleton_animation_get_duration", F_SkeletonAnimationGetDuration, 1},
    {"skeleton_animation_clear", F_SkeletonAnimationClear, 1},
    {"skeleton_skin_set", F_SkeletonSkinSet, 1},
    {"skeleton_skin_get", F_SkeletonSkinGet, 2},
    {"skeleton_attachment_set", F_SkeletonAttachmentSet, 2},
    {"skeleton_attachment_get", F_SkeletonAttachmentGet, 2},
    {"skeleton_attachment_create", F_SkeletonAttachmentCreate, 8},
    {"skeleton_collision_draw_set", F_SkeletonCollisionDrawSet, 1},
    {"skeleton_bone_data_get", F_SkeletonBone<0>, 2},
    {"skeleton_bone_data_set", F_SkeletonBone<1>, 2},
    {"skeleton_bone_state_get", F_SkeletonBone<2>, 2},
    {"skeleton_bone_state_set", F_SkeletonBone<3>, 2},
    {"draw_skeleton", F_DrawSkeleton<0>, 11},
    {"draw_skeleton_time", F_DrawSkeleton<1>, 11},
    {"draw_skeleton_collision", F_DrawSkeleton<2>, 9},
    {"skeleton_animation_list", F_SkeletonList<0>, 2},
    {"skeleton_skin_list", F_SkeletonList<1>, 2},
    {"skeleton_slot_data", F_SkeletonList<2>, 2},
};

}  // namespace

// Hands over one table; it has static lifetime, so it outlives the call.
void Function_Skeleton_Register() { Code_Function_AddTable(kSkeleton); }
