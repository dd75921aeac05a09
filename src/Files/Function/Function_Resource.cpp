// The resource builtins, registered family by family in the system's order:
// sprites, backgrounds, sounds, fonts, scripts, paths, time lines, objects,
// rooms and the asset lookups. Families join at their places as they are
// built.
#include "Files/Function/Function_Resource.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Asset.h"
#include "Files/Function/Function_Background.h"
#include "Files/Function/Function_Font.h"
#include "Files/Function/Function_Object.h"
#include "Files/Function/Function_Path.h"
#include "Files/Function/Function_RoomResource.h"
#include "Files/Function/Function_Script.h"
#include "Files/Function/Function_SoundResource.h"
#include "Files/Function/Function_Sprite.h"
#include "Files/Function/Function_TimeLine.h"

void Function_Resource_Register() {
  Function_Sprite_Register();
  Function_Background_Register();
  Function_SoundResource_Register();
  Function_Font_Register();
  Function_Script_Register();
  Function_Path_Register();
  Function_TimeLine_Register();
  Function_Object_Register();
  Function_RoomResource_Register();
  Function_Asset_Register();
}

const char* Resource_ArgText(int argc, const RValue* arg, int i) {
  if (i < argc && RValue_Kind(&arg[i]) == VALUE_STRING && arg[i].pString != nullptr) return arg[i].pString;
  Code_RuntimeError("Illegal argument type", false);
  return nullptr;
}
