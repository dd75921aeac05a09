// Until motion planning is built no grid exists, so there is nothing to free.
#include "Files/Motion/Motion_Main.h"

void MotionGrid_FreeAll() {}
