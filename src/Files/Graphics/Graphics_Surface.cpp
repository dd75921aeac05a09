// Until surfaces are built there is no application surface to reset.
#include "Files/Graphics/Graphics_Surface.h"

void GR_AppSurface_Reset() {}
