// The networking layer as the runner core calls it: its builtins, the poll of
// every socket once per game step and the shutdown of every socket.
#pragma once

void InitNetworkFunctions();
void Network_Poll();
void Network_Shutdown();
