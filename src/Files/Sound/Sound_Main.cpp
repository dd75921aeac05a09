// The sound chunks of the game file. With the audio system in use SOND and
// AUDO go to its loaders (Audio_Load.cpp); the older sound system's table and
// its loaders are not built yet, so its chunks are accepted and skipped, as is
// AGRP until audio groups are built (no groups: every sound is in group 0).
#include "Files/Sound/Sound_Main.h"

#include "Files/Sound/Audio_Main.h"

void Sound_ClearAll() {}
int Sound_Init(uint8_t*, uint32_t, uint8_t*) { return 1; }
int Wave_Init(uint8_t*, uint32_t, uint8_t*) { return 1; }
int AudioGroup_Load(uint8_t*, uint32_t, uint8_t*) { return 1; }
int32_t Sound_FindByName(const char*) { return -1; }
