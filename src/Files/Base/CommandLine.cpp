/*
 * Defines the shared command-line state, which starts with the header's defaults.
 */
#include "Files/Base/CommandLine.h"

CommandLineState g_CommandLine;
