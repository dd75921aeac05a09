// Fuzz target: one input is one game file, its name and window read as the
// host reads them, then run through both loading passes as the start-up runs them. A name that resolves to nothing would end the
// process; here the exit hook turns that into a return.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "Files/Background/Background_Main.h"
#include "Files/Font/Font_Main.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Variable_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Option/Option_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Base/GameFile.h"
#include "Files/Startup/Runner_Load.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Memory/MemoryManager.h"

namespace {

struct LoadExit {};

void NoRoutine(RValue&, CInstance*, CInstance*, int, RValue*) {}

// Found first: the header pass registers the runner's families after these.
void RegisterBuiltins() {
  Code_Function_Free();
  for (const char* name : {"show_debug_message", "instance_create", "irandom"}) Code_Function_Add(name, NoRoutine, -1);
}

bool Setup() {
  g_pRunnerVariableFind = [](const char*) -> int32_t { return 100000; };
  g_pRunnerExitHook = [](int) { throw LoadExit{}; };
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_Ready = Setup();
  (void)s_Ready;
  if (size == 0 || size > (1u << 24)) return 0;
  // The host's look at the game's name, before any load.
  char name[64];
  GameFile_PeekName(data, static_cast<uint32_t>(size), name, sizeof name);
  GameFile_PeekDisplayName(data, static_cast<uint32_t>(size), name, sizeof name);
  GameFileWindow window;
  GameFile_PeekWindow(data, static_cast<uint32_t>(size), &window);
  GameFile_PeekBytecode(data, static_cast<uint32_t>(size));
  auto* image = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<uint32_t>(size), __FILE__, __LINE__, MemoryFill::Uninitialised));
  std::memcpy(image, data, size);
  RegisterBuiltins();
  GameFile_SetImage(image, static_cast<uint32_t>(size));
  try {
    if (Header_Scan(g_GameFile.pImage, g_GameFile.imageSize)) LoadGameData();
  } catch (const LoadExit&) {
  }
  // The sprites, backgrounds and textures the input made.
  Sprite_Free();
  Background_Free();
  Font_Free();
  GR_Texture_Free_All();
  while (CTexture_First() != nullptr) CTexture_Free(CTexture_First());
  GameFile_Free();
  Sound_DeleteAll();
  Option_Free();
  Room_Init();
  return 0;
}
