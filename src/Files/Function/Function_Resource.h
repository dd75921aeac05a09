// The builtins that create, change and query resources at run time.
#pragma once

struct RValue;

void Function_Resource_Register();

// The string of argument i of a resource builtin, or null after "Illegal
// argument type" when it is not one: any other value is never read as text.
const char* Resource_ArgText(int argc, const RValue* arg, int i);
