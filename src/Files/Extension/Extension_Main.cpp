// Until the Extension area is built, the tables stay empty and its chunks are
// accepted and skipped.
#include "Files/Extension/Extension_Main.h"

int Extension_Load(uint8_t*, uint32_t, uint8_t*) { return 1; }
