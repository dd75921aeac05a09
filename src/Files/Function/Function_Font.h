// The font resource builtins: query fonts, add them from font files or
// sprites, replace and delete them. Registered by Function_Resource_Register
// in their place of the resource builtins' order.
#pragma once

void Function_Font_Register();
