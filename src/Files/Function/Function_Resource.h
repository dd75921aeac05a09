// The builtins that create, change and query resources at run time.
#pragma once

void Function_Resource_Register();
