// The shader builtins.
#pragma once

void InitShaderFunctions();
