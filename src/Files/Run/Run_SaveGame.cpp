// Until saved games are built no load is ever queued.
#include "Files/Run/Run_SaveGame.h"

void Run_ProcessQueuedLoad() {}
