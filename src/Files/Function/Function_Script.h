// The script resource builtins: ask about scripts and run one chosen at run
// time. Registered by Function_Resource_Register in their place of the
// resource builtins' order.
#pragma once

void Function_Script_Register();
