// Start-up, per-frame tick and shut-down of the two sound systems. The older
// system's back end (Sound_Hardware) opens the mixer's one device for both
// (in place of its library's default device: the loopback device of
// OpenAL_Phone, on the endpoint the host selected) and closes it at the end.
#include "Files/Sound/Sound_System.h"

#include "Files/Profiler/Profiler.h"
#include "Files/Base/RunState.h"
#include "Files/Base/CommandLine.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/OpenAL_Phone.h"
#include "Files/Sound/Sound_Hardware.h"
#include "Files/Sound/Sound_Main.h"

namespace {

// The profiler's mark of the sound stage (a stage, kind 6).
constexpr int32_t kProfileStage = 6;
constexpr int32_t kProfileSoundTick = 17;

}  // namespace

void Sound_PrepareSystems() { Sound_Start(); }

int Sound_PrepareAll() { return Sound_LoadAll(); }

int Sound_Prepare() {
  Sound_PrepareSystems();
  return Sound_PrepareAll();
}

void Sound_Tick() {
  if (!g_CommandLine.audioOn) return;
  {
    const ProfiledSection section(kProfileStage, kProfileSoundTick);
    if (g_pSoundHardware != nullptr) g_pSoundHardware->Tick();
    Audio_Tick();
  }
  // An endpoint pulled in step with the frames takes this frame's samples.
  OpenAL_PhoneFrameStep(RunState_PacedRoomSpeed());
}

void Sound_End() { Sound_EndHardware(); }

void Sound_FreeAll() {
  // What a run whose audio system never started (or never ended) still holds.
  Sound_DeleteAll();
  Audio_FreeAll();
}
