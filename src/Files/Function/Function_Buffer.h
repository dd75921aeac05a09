// The binary-buffer builtins.
#pragma once

void InitBufferFunctions();
