// The builtins of the Windows 8 services, which this platform answers as unsupported.
#pragma once

void InitWin8Functions();
