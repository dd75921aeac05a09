// Until the timeline area is built, the tables stay empty and its chunks are
// accepted and skipped.
#include "Files/timeline/TimeLine_Main.h"

void TimeLine_Init() {}
int TimeLine_Load(uint8_t*, uint32_t, uint8_t*) { return 1; }
