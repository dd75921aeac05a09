// The host-service builtins (platform services) as the runner calls them:
// their registration, the per-step hook, the host's queued script calls, the
// achievement cache at exit, the pause notice and the orientation lock.
#pragma once

// Registers the host-service builtins; it touches no file and sets no hook.
void Function_Kivo_Register();
// At start-up: hooks the per-step host-service work into the game step and
// reads the achievements left queued by the last run.
void Kivo_Start();
// Whether the game about to start is the first of the run (kvw_player_restarted
// answers 0) or one another game asked to play (1).
void Kivo_SetFirstStart(bool firstStart);
// The per-step host-service hook (input stage of the game step).
void Kivo_FrameUpdate();
// Writes the pending achievement queue to its file (shutdown).
void AchievementCache_SaveAtExit();

// Sets the pause-event flag (any thread); the next game step reports it.
void OS_NotifyPause();
// Takes the pause-event flag (game thread): true once per notice.
bool OS_TakePauseEvent();
// Once per game step: a pending notice makes the game paused for this step
// ("Pause event has been registered for this frame"); the step after clears
// it again ("Pause event has been unregistered").
void OS_UpdatePauseEvent();
// What os_is_paused reports.
bool OS_IsPaused();

