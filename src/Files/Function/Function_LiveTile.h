// The live-tile builtins: each change of the game's start-screen tile (texts,
// images, badge count, colour) goes straight to the host; the runner keeps no
// tile state and opens none of the image files it names.
#pragma once

// winphone_tile_title and its kin.
void Function_LiveTile_Register();
