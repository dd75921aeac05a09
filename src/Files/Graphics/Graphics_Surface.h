// Surfaces and the application surface.
#pragma once

// The application-surface state back to none (start of a game).
void GR_AppSurface_Reset();
