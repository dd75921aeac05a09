// Until the drawing primitives are built there is no circle precision to set.
#include "Files/Graphics/Graphics_Primitive.h"

void GR_Init_Circle_Precision() {}
