// Until the debugger link is built no breakpoint is ever set, so the table
// has nothing to clear.
#include "Files/Code/VM_Breakpoint.h"

void VM_Breakpoint_Init() {}
