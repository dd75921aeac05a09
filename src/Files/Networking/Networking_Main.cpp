// Until the networking layer is built: no builtins and no sockets.
#include "Files/Networking/Networking_Main.h"

void InitNetworkFunctions() {}
void Network_Poll() {}
void Network_Shutdown() {}
