// The push-notification builtins.
#pragma once

void Function_Push_Register();
