// The virtual machine's breakpoint table, which the debugger link fills and
// clears while a debugger is connected.
#pragma once

// All breakpoint slots free (start-up).
void VM_Breakpoint_Init();
