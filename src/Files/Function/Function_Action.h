// The drag-and-drop action builtins.
#pragma once

void InitActionFunctions();
