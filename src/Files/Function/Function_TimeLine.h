// The time line resource builtins: create, fill, clear, query and delete
// time lines. Registered by Function_Resource_Register in their place of the
// resource builtins' order.
#pragma once

void Function_TimeLine_Register();
