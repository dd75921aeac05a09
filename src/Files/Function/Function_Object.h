// The object resource builtins: read and change object definitions, walk the
// parent chain, add and delete objects. Registered by
// Function_Resource_Register in their place of the resource builtins' order.
#pragma once

void Function_Object_Register();
