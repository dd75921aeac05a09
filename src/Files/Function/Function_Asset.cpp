// asset_get_index and asset_get_type take one string; any other count or
// kind leaves the default result and reports nothing.
#include "Files/Function/Function_Asset.h"

#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Function.h"

namespace {

// The kinds of the asset constants (asset_object ... asset_timeline).
enum : int32_t {
  kAssetUnknown = -1,
  kAssetObject = 0,
  kAssetSprite = 1,
  kAssetSound = 2,
  kAssetRoom = 3,
  kAssetBackground = 4,
  kAssetPath = 5,
  kAssetScript = 6,
  kAssetFont = 7,
  kAssetTimeLine = 8,
};

const char* NameArg(int argc, const RValue* arg) {
  return argc == 1 && RValue_Kind(&arg[0]) == VALUE_STRING ? arg[0].pString : nullptr;
}

// The name as code would read it: a resource's index, else a constant's
// value; -1 when nothing has the name.
void F_AssetGetIndex(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  const char* const name = NameArg(argc, arg);
  if (name == nullptr) return;
  RValue value;
  if (Code_Constant_Lookup(name, &value) == 0) return;
  RValue_Free(&Result);
  RValue_Copy(&Result, &value);
  RValue_Free(&value);
}

// The kind of the first table, in the lookup order of code names, that has a
// resource of that name.
void F_AssetGetType(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, kAssetUnknown);
  const char* const name = NameArg(argc, arg);
  if (name == nullptr) return;
  // By table position: objects, sprites, older sounds, audio assets,
  // backgrounds, paths, fonts, time lines, scripts, rooms.
  constexpr int32_t kKinds[] = {kAssetObject, kAssetSprite,   kAssetSound,  kAssetSound,  kAssetBackground,
                                kAssetPath,   kAssetFont,     kAssetTimeLine, kAssetScript, kAssetRoom};
  int32_t index = -1;
  const int table = Code_Constant_FindResource(name, &index);
  if (table >= 0 && table < int(sizeof kKinds / sizeof kKinds[0])) Code_ReturnReal(Result, kKinds[table]);
}

constexpr BuiltinRecord kAsset[] = {
    {"asset_get_index", F_AssetGetIndex, 1},
    {"asset_get_type", F_AssetGetType, 1},
};

}  // namespace

void Function_Asset_Register() { Code_Function_AddTable(kAsset); }
