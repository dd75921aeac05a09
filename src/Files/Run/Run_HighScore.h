// The high-score table: read at start-up from "hiscore.dat" in the save area,
// written back at shutdown when it changed.
#pragma once

void HighScore_Load();
void HighScore_Save();
// Empties the table (start-up).
void HighScore_Clear();
