/*
 * Defines the one shared state object, starting from the header's member defaults.
 */
#include "Files/Host/Scallenwick_State.h"

ScallenwickState g_Scallenwick;
