// Motion planning: the grids that game code builds to find paths around
// obstacles.
#pragma once

// Deletes every grid and empties the table (shutdown).
void MotionGrid_FreeAll();
