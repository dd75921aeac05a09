// Until the Sound area is built, the tables stay empty and its chunks are
// accepted and skipped.
#include "Files/Sound/Sound_Main.h"

void Sound_ClearAll() {}
int Sound_Init(uint8_t*, uint32_t, uint8_t*) { return 1; }
int Wave_Init(uint8_t*, uint32_t, uint8_t*) { return 1; }
int Audio_Load(uint8_t*, uint32_t, uint8_t*) { return 1; }
int AudioGroup_Load(uint8_t*, uint32_t, uint8_t*) { return 1; }
int Audio_WAVs(uint8_t*, uint32_t, uint8_t*, int) { return 1; }
