/*
 * Gives the options their starting values: all orientations on, the rest off.
 */
#include "Files/Base/HostOptions.h"

HostOptions g_HostOptions = {true, true, true, true, false, nullptr, false, nullptr, false, nullptr, false, nullptr, 0, nullptr};
