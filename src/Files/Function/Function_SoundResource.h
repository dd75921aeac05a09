// The sound resource builtins of the older sound system: query sounds, add
// them from files, replace, delete, load and discard them. Registered by
// Function_Resource_Register in their place of the resource builtins' order.
#pragma once

void Function_SoundResource_Register();
