// Until the Object area is built, the tables stay empty and its chunks are
// accepted and skipped.
#include "Files/Object/Object_Main.h"

void Object_Init() {}
int Object_Load(uint8_t*, uint32_t, uint8_t*) { return 1; }
