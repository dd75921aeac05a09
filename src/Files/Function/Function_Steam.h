// The builtins of the game-distribution overlay.
#pragma once

void InitSteamFunctions();
