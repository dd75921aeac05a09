// The tile builtins: add, find, read, change and delete the live tiles of the
// current room, one by id or a whole layer (every tile of one depth).
// Registered by Function_Graphics_Register in their place of the drawing
// builtins' order.
#pragma once

void Function_Tile_Register();
