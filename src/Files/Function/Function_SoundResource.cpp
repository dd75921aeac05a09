// The sound resource builtins read and change the older sound system's list.
// With the audio system on, those that change sounds do nothing, and
// sound_exists asks the audio system; the kind and preload queries always
// read the older list. Indices are rounded (halves to even), flags are true
// at 0.5 or more, and a file name must be a string.
#include "Files/Function/Function_SoundResource.h"

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Class.h"
#include "Files/Sound/Sound_Main.h"
#include "Memory/MemoryManager.h"

namespace {

// The same index can name different sounds in the two lists, so g_Audio.on picks which list
// answers. Audio_Exists gives a number, hence the test against 0, and the script always gets 1 or
// 0.
void F_SoundExists(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const int32_t sound = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  const bool exists = g_Audio.on ? Audio_Exists(sound) != 0 : Sound_Exists(sound);
  Code_ReturnReal(Result, exists ? 1 : 0);
}

// The name arrives in a buffer that this routine owns. It is freed only after Code_ReturnString
// has read it, so the two calls must keep this order.
void F_SoundGetName(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  char* const name = Sound_GetName(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
  Code_ReturnString(Result, name);
  MemoryManager::Free(name);
}

// An index with no sound gives -1 and reports no error, unlike replace and delete.
void F_SoundGetKind(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const CSound* const sound = Sound_Get(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
  Code_ReturnReal(Result, sound != nullptr ? sound->m_Kind : -1);
}

// As for the kind, -1 stands for no sound, which keeps that case apart from a stored 0.
void F_SoundGetPreload(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const CSound* const sound = Sound_Get(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
  Code_ReturnReal(Result, sound != nullptr ? sound->m_Preload : -1);
}

// On the early exits Result is not written and the list is not touched. Rounding to even means a
// second argument of 1.5 or 2.5 is passed on as 2, while a third of 0.5 already counts as true.
void F_SoundAdd(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (g_Audio.on) return;
  const char* const name = Resource_ArgText(argc, arg, 0);
  if (name == nullptr) return;
  Code_ReturnReal(Result, Sound_Add(name, Code_GetArgQuantityRoundedOrZero(argc, arg, 1),
                                    Code_GetArgFlagAtLeastOrZero(argc, arg, 2)));
}

void F_SoundReplace(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (g_Audio.on) return;
  const int32_t sound = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  // The index is checked before the file name is read, so a bad index is reported even when the
  // name is unusable too. Passing false lets the game go on.
  if (!Sound_Exists(sound)) {
    Code_RuntimeError("Trying to replace non-existing sound.", false);
    return;
  }
  const char* const name = Resource_ArgText(argc, arg, 1);
  if (name == nullptr) return;
  Code_ReturnReal(Result, Sound_Replace(sound, name, Code_GetArgQuantityRoundedOrZero(argc, arg, 2),
                                        Code_GetArgFlagAtLeastOrZero(argc, arg, 3)));
}

void F_SoundDelete(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (g_Audio.on) return;
  const int32_t sound = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  if (!Sound_Exists(sound)) {
    Code_RuntimeError("Trying to delete non-existing sound.", false);
    return;
  }
  Code_ReturnReal(Result, Sound_Delete(sound));
}

// A missing sound is skipped without an error, and no result is ever written.
void F_SoundRestore(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (g_Audio.on) return;
  if (CSound* const sound = Sound_Get(Code_GetArgQuantityRoundedOrZero(argc, arg, 0))) sound->Load();
}

// The counterpart of F_SoundRestore, with the same silent skip for a missing sound.
void F_SoundDiscard(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (g_Audio.on) return;
  if (CSound* const sound = Sound_Get(Code_GetArgQuantityRoundedOrZero(argc, arg, 0))) sound->Discard();
}

// The number in each record is the argument count, one more than the highest index its routine
// reads: F_SoundReplace reads 0 to 3, so 4. Two script names share F_SoundGetName.
constexpr BuiltinRecord kSound[] = {
    {"sound_name", F_SoundGetName, 1},
    {"sound_exists", F_SoundExists, 1},
    {"sound_get_name", F_SoundGetName, 1},
    {"sound_get_kind", F_SoundGetKind, 1},
    {"sound_get_preload", F_SoundGetPreload, 1},
    {"sound_discard", F_SoundDiscard, 1},
    {"sound_restore", F_SoundRestore, 1},
    {"sound_add", F_SoundAdd, 3},
    {"sound_replace", F_SoundReplace, 4},
    {"sound_delete", F_SoundDelete, 1},
};

}  // namespace

void Function_SoundResource_Register() { Code_Function_AddTable(kSound); }
