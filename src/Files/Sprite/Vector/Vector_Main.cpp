// Vector and skeleton sprites are not built yet: no such file loads.
#include "Files/Sprite/Vector/Sprite_Vector.h"

int Sprite_LoadVectorFile(CSprite*, const char*, int32_t, int32_t) { return 0; }
int Sprite_LoadSkeletonFile(CSprite*, const char*) { return 0; }
