// The registrar of the platform's host-service builtins: one call per group,
// in the system's order.
#pragma once

void InitKivoFunctions();
