// The room resource builtins: change room definitions (size, caption,
// persistence, creation code, colour, background layers, views, the stored
// instances and tiles) and add, duplicate and assign rooms. Registered by
// Function_Resource_Register in their place of the resource builtins' order.
#pragma once

void Function_RoomResource_Register();
