// Until extension packages are built: there is nothing to prepare, initialise
// or finalise, and each step succeeds.
#include "Files/Extension/Extension_Calls.h"

#include "Files/Runner/Runner_Seams.h"

TESS_SEAM int Extension_Prepare() { return 1; }
TESS_SEAM int Extension_Initialise() { return 1; }
TESS_SEAM int Extension_Finalise() { return 1; }
