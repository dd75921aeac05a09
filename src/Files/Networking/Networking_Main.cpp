// Until the networking layer is built: no builtins and no sockets.
#include "Files/Networking/Networking_Main.h"

#include "Files/Runner/Runner_Seams.h"

TESS_SEAM void InitNetworkFunctions() {}
TESS_SEAM void Network_Poll() {}
TESS_SEAM void Network_Shutdown() {}
