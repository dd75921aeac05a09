// The buffer builtins (binary buffers and their asynchronous saves and loads).
#pragma once

// Registers every buffer builtin with the builtin registry.
void Function_Buffer_Register();
