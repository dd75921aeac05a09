// The push-notification builtins.
#pragma once

void InitPushFunctions();
