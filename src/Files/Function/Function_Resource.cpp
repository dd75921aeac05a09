// The resource builtins, registered family by family in the system's order:
// sprites, backgrounds, sounds, fonts, scripts, paths, time lines, objects,
// rooms and the asset lookups. Families join at their places as they are
// built.
#include "Files/Function/Function_Resource.h"

#include "Files/Function/Function_Background.h"
#include "Files/Function/Function_Font.h"
#include "Files/Function/Function_Sprite.h"

void Function_Resource_Register() {
  Function_Sprite_Register();
  Function_Background_Register();
  Function_Font_Register();
}
