// Until the high-score table is built it stays empty: nothing is read or
// written.
#include "Files/Run/Run_HighScore.h"

void HighScore_Load() {}
void HighScore_Save() {}
void HighScore_Clear() {}
