/*
 * Defines the global g_Scallenwick once, so the program shares one object.
 */
#include "Files/Platform/Scallenwick_State.h"

ScallenwickState g_Scallenwick;
