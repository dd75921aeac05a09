// Stand-ins for the graphics engine's operations that the start-up, the room
// changes and the teardown call and that the graphics areas do not provide yet
// (see Runner_Seams.h).
#include "Files/Runner/Runner_Seams.h"

TESS_SEAM void GR_SetBuiltinImages(const BuiltinImageTable*) {}
TESS_SEAM void GR_Init_Circle_Precision() {}
TESS_SEAM void GR_View_Region_Clear_All() {}
TESS_SEAM void GR_Window_Create(int32_t, int32_t) {}
TESS_SEAM void Background_InitTextures() {}
TESS_SEAM void Sprite_InitTextures() {}
TESS_SEAM void Font_InitTextures() {}
TESS_SEAM void GR_D3D_Set_Default_View() {}
TESS_SEAM void GR_Window_Set_Cursor(int32_t) {}
TESS_SEAM void GR_AppSurface_Reset() {}
TESS_SEAM void Sprite_Free() {}
TESS_SEAM void Background_Free() {}
TESS_SEAM void Font_Free() {}
TESS_SEAM void GR_Text_Reset() {}
