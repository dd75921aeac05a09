// Start-up, per-frame tick and shut-down of the two sound systems. The older
// system's back end opens the mixer's one device for both (in place of its
// library's default device: the loopback device of OpenAL_Phone, on the
// endpoint the host selected) and closes it at the end; its sound table and
// builtins are not built yet, so only the audio system plays.
#include "Files/Sound/Sound_System.h"

#include <AL/al.h>
#include <AL/alut.h>

#include "Files/Base/Console.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/OpenAL_Phone.h"

namespace {

bool s_HardwareInitialised = false;

void SoundHardware_CheckALError() {
  if (const ALenum error = alGetError(); error != AL_NO_ERROR)
    DebugConsole->Output("AL Error : %08x(%d)\n", static_cast<unsigned>(error), error);
  if (const ALenum error = alutGetError(); error != ALUT_ERROR_NO_ERROR)
    DebugConsole->Output("ALUT Error : %s\n", alutGetErrorString(error));
}

void SoundHardware_Init() {
  if (!g_AudioOn) return;
  s_HardwareInitialised = true;
  OpenAL_OpenDevice();
  // freealut reads WAV images into buffers of the current context.
  alutInitWithoutContext(nullptr, nullptr);
  SoundHardware_CheckALError();
}

void SoundHardware_Quit() {
  if (!g_AudioOn || !s_HardwareInitialised) return;
  Audio_End();
  alutExit();
  OpenAL_CloseDevice();
  s_HardwareInitialised = false;
}

}  // namespace

void Sound_PrepareSystems() {
  SoundHardware_Init();
  Audio_Init();
}

int Sound_PrepareAll() { return 1; }

void Sound_Tick() {
  if (!g_AudioOn) return;
  if (s_HardwareInitialised) Audio_CheckError("SoundHardware::Tick");
  Audio_Tick();
  // An endpoint pulled in step with the frames takes this frame's samples.
  OpenAL_PhoneFrameStep(Run_RoomSpeed());
}

void Sound_End() { SoundHardware_Quit(); }

void Sound_FreeAll() {
  // What a run whose audio system never started (or never ended) still holds.
  Audio_FreeAll();
}
