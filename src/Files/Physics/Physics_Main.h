// The physics library as the runner core calls it at start-up: its assertion
// handler and its builtins.
#pragma once

// Installs the handler that reports a failed physics assertion as a run-time
// error.
void Physics_Init();
void InitPhysicsFunctions();
