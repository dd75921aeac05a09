// The builtins of the Windows 8 services, which this platform answers as unsupported.
#pragma once

void Function_Win8_Register();
