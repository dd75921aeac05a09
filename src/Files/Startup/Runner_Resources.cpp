// The loaded game's resources by name, for the compiler: code text compiled
// when the game loads (and asset lookups while it runs) names objects,
// sprites, sounds, backgrounds, paths, fonts, timelines, scripts and rooms, and those
// names resolve to the indices of the tables the loaders filled.
#include "Files/Startup/Runner_Resources.h"

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Font/Font_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Code/Script_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/timeline/TimeLine_Main.h"

namespace {

int32_t FindScript(const char* name) { return Script_Find(name); }

}  // namespace

void Runner_SetResourceFinders() {
  ConstantResourceFinders& f = g_ConstantResourceFinders;
  f.objectFind = Object_Find;
  f.spriteFind = Sprite_Find;
  f.soundFind = Sound_FindByName;
  f.audioFind = Audio_FindByName;
  f.backgroundFind = Background_Find;
  f.pathFind = Path_Find;
  f.fontFind = Font_Find;
  f.timeLineFind = TimeLine_Find;
  f.scriptFind = FindScript;
  f.roomFind = Room_Find;
}
