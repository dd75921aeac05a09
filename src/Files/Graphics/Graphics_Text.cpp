// Until text drawing is built there is no text state to reset.
#include "Files/Graphics/Graphics_Text.h"

void GR_Text_Reset() {}
