// Until the Path area is built, the tables stay empty and its chunks are
// accepted and skipped.
#include "Files/Path/Path_Main.h"

void Path_Init() {}
int Path_Load(uint8_t*, uint32_t, uint8_t*) { return 1; }
