// The loaded game's resources by name, for the compiler.
#pragma once

// Installs the loaded game's finders (objects, sprites, sounds, audio,
// backgrounds, paths, timelines, scripts, rooms) into the constant lookup, so
// code text compiled at load names the game's resources; the one place the
// runner sets g_ConstantResourceFinders.
void Runner_SetResourceFinders();
