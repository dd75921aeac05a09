// Until extension packages are built: there is nothing to prepare, initialise
// or finalise, and each step succeeds.
#include "Files/Extension/Extension_Calls.h"

int Extension_Prepare() { return 1; }
int Extension_Initialise() { return 1; }
int Extension_Finalise() { return 1; }
