// The two sound systems as the runner core calls them: their builtins, the
// preparation at start-up, the per-frame audio tick, the end of the game, the
// teardown, and the phone audio back end's mixing loop.
#pragma once

void InitSoundFunctions();
// The older system's master volume, back end and list; then the new system.
void Sound_PrepareSystems();
// 1 when every sound of the older system is prepared.
int Sound_PrepareAll();
// Counts the sounds of each audio group and prepares the default group's.
void Audio_PrepareSounds();
void Sound_Tick();
void Sound_End();
void Sound_FreeAll();
// The back end's mixing loop on the host's audio thread: 1 once a stop was
// requested, 0 when a wait timed out or an audio call failed.
int OpenAL_PhoneMixStep(void* unused);
