// The two sound systems as the runner core calls them: their builtins, the
// preparation at start-up, the per-frame audio tick, the end of the game, the
// teardown, and the phone audio back end's mixing loop.
#pragma once

// Registers the sound_*, audio_* and cd_* builtins (Function_Sound.cpp).
void Function_Sound_Register();
// The older system's master volume, back end (which opens the mixer's device)
// and list; then the new system.
void Sound_PrepareSystems();
// 1 when every sound of the older system is prepared.
int Sound_PrepareAll();
// Both: the systems, then the older system's sounds (1 when all are prepared).
int Sound_Prepare();
// Counts the sounds of each audio group and prepares the default group's.
void Audio_PrepareSounds();
// Once per frame: the audio system's tick, then this frame's samples for an
// endpoint pulled in step with the frames.
void Sound_Tick();
// Ends the audio system and closes the device.
void Sound_End();
void Sound_FreeAll();
// The back end's mixing loop on the host's audio thread: 1 once a stop was
// requested (the device closed, or OpenAL_PhoneRequestStop), 0 when a wait
// timed out or an audio call failed. See Files/Sound/OpenAL_Phone.h.
int OpenAL_PhoneMixStep(void* unused);
