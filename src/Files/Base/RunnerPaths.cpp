/*
 * Defines the one shared record of game paths, initially all null.
 */
#include "Files/Base/RunnerPaths.h"

RunnerPaths g_RunnerPaths;
