// The sprite resource builtins: query a sprite's properties, change its
// origin, box and collision settings, make sprites from files, addresses,
// surfaces and the screen, copy, merge, delete and save them. Registered by
// Function_Resource_Register, first of the resource families.
#pragma once

void Function_Sprite_Register();
