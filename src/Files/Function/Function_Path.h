// The path resource builtins: create, copy, edit, transform, query and
// delete paths. Registered by Function_Resource_Register in their place of
// the resource builtins' order.
#pragma once

void Function_Path_Register();
