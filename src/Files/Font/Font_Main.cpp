// Until fonts are built the table stays empty: the FONT chunk is accepted and
// skipped.
#include "Files/Font/Font_Main.h"

void Font_Init() {}
int Font_Load(uint8_t*, uint32_t, uint8_t*) { return 1; }
void Font_InitTextures() {}
void Font_Free() {}
