// The registration of every built-in variable, instance and global, into the
// builtin variable table (Code/Variable_BuiltIn.h) in the order that fixes
// their ids.
#pragma once

// Empties the table, then registers the instance and then the global
// variables; run once by the runner's global initialisation.
void Variable_InitBuiltins();
void Variable_InitInstanceBuiltins();
// Registers the global variables, then the operating-system ones
// (InitOSVariables, Variable_OS.h).
void Variable_InitGlobalBuiltins();
