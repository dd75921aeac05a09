// The older sound interface's builtins drive the older sound system
// (Files/Sound/Sound_Main, Sound_Hardware) with a sound's file name and
// back-end index. With the audio system on, or the no-audio switch set, each
// does nothing and gives 0. A missing sound reports "Sound does not exist."
// and the game goes on. The CD and MCI builtins answer as for no drive.
#include "Files/Function/Function_SoundLegacy.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Class.h"
#include "Files/Sound/Sound_Hardware.h"
#include "Files/Sound/Sound_Main.h"

namespace {

// The sound index: rounded to the nearest integer, halves to the even one.
int32_t SoundIndex(int argc, const RValue* arg) {
  const double r = std::nearbyint(Code_GetArgRealOrZero(argc, arg, 0));
  return r >= 0.0 ? Real_WithinToInt32(r, -1) : -1;
}

// The older system is in use: no audio system, audio not switched off.
bool OlderSystemOn() { return !g_Audio.on && !Audio_NoAudio(); }

// The sound of the first argument, or none (with the error reported).
CSound* SoundArgument(RValue& Result, int argc, const RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (!OlderSystemOn()) return nullptr;
  CSound* const sound = Sound_Get(SoundIndex(argc, arg));
  if (sound == nullptr) Code_RuntimeError("Sound does not exist.", false);
  return sound;
}

void PlaySound(RValue& Result, int argc, RValue* arg, int loop) {
  CSound* const sound = SoundArgument(Result, argc, arg);
  if (sound == nullptr) return;
  const int32_t id = sound->GetSoundId();
  Sound_Play(sound->m_pFileName, id, loop);
  Sound_SetVolume(id, 1, static_cast<float>(sound->m_Volume));
}

void F_SoundPlay(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { PlaySound(Result, argc, arg, 0); }
void F_SoundLoop(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { PlaySound(Result, argc, arg, 1); }

void F_SoundStop(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (CSound* const sound = SoundArgument(Result, argc, arg)) Sound_Stop(sound->m_pFileName, sound->GetSoundId());
}

void F_SoundStopAll(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, 0.0);
  if (OlderSystemOn()) Sound_StopAll();
}

void F_SoundIsPlaying(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (!OlderSystemOn()) return;
  CSound* const sound = Sound_Get(SoundIndex(argc, arg));
  if (sound != nullptr) Code_ReturnReal(Result, Sound_IsPlaying(sound->m_pFileName, sound->GetSoundId()));
}

void F_SoundVolume(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (CSound* const sound = SoundArgument(Result, argc, arg))
    Sound_SetVolume(sound->GetSoundId(), 1, static_cast<float>(Code_GetArgRealOrZero(argc, arg, 1)));
}

void F_SoundFade(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (CSound* const sound = SoundArgument(Result, argc, arg)) {
    const double ms = std::nearbyint(Code_GetArgRealOrZero(argc, arg, 2));
    const int32_t time = std::max(Real_QuantityToInt32(ms), 0);
    Sound_SetVolume(sound->GetSoundId(), time, static_cast<float>(Code_GetArgRealOrZero(argc, arg, 1)));
  }
}

// The back end has no panning, effects or 3D: the sound is loaded, nothing
// more.
void F_SoundLoadOnly(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (CSound* const sound = SoundArgument(Result, argc, arg)) sound->GetSoundId();
}

void F_SoundGlobalVolume(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (OlderSystemOn()) Sound_SetMasterVolume(static_cast<float>(Code_GetArgRealOrZero(argc, arg, 0)));
}

}  // namespace

void F_SoundOne(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, 1.0); }

namespace {

void F_MCICommand(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnString(Result, ""); }

constexpr BuiltinRecord kLegacySoundBuiltins[] = {
    {"sound_play", F_SoundPlay, 1},
    {"sound_loop", F_SoundLoop, 1},
    {"sound_stop", F_SoundStop, 1},
    {"sound_stop_all", F_SoundStopAll, 0},
    {"sound_isplaying", F_SoundIsPlaying, 1},
    {"sound_volume", F_SoundVolume, 2},
    {"sound_fade", F_SoundFade, 3},
    {"sound_pan", F_SoundLoadOnly, 2},
    {"sound_global_volume", F_SoundGlobalVolume, 1},
    {"sound_background_tempo", F_SoundNoOp, 1},
    {"sound_set_search_directory", F_SoundNoOp, 1},
    {"sound_effect_set", F_SoundLoadOnly, 2},
    {"sound_effect_gargle", F_SoundLoadOnly, 3},
    {"sound_effect_equalizer", F_SoundLoadOnly, 4},
    {"sound_effect_reverb", F_SoundLoadOnly, 5},
    {"sound_effect_echo", F_SoundLoadOnly, 6},
    {"sound_effect_compressor", F_SoundLoadOnly, 7},
    {"sound_effect_chorus", F_SoundLoadOnly, 8},
    {"sound_effect_flanger", F_SoundLoadOnly, 8},
    {"sound_3d_set_sound_position", F_SoundLoadOnly, 4},
    {"sound_3d_set_sound_velocity", F_SoundLoadOnly, 4},
    {"sound_3d_set_sound_distance", F_SoundLoadOnly, 3},
    {"sound_3d_set_sound_cone", F_SoundLoadOnly, 7},
    {"cd_init", F_SoundNoOp, 0},
    {"cd_stop", F_SoundNoOp, 0},
    {"cd_pause", F_SoundNoOp, 0},
    {"cd_resume", F_SoundNoOp, 0},
    {"cd_open_door", F_SoundNoOp, 0},
    {"cd_close_door", F_SoundNoOp, 0},
    {"cd_present", F_SoundOne, 0},
    {"cd_number", F_SoundNoOp, 0},
    {"cd_playing", F_SoundNoOp, 0},
    {"cd_paused", F_SoundNoOp, 0},
    {"cd_track", F_SoundNoOp, 0},
    {"cd_length", F_SoundNoOp, 0},
    {"cd_position", F_SoundNoOp, 0},
    {"cd_track_position", F_SoundNoOp, 0},
    {"cd_track_length", F_SoundNoOp, 1},
    {"cd_play", F_SoundNoOp, 2},
    {"cd_set_position", F_SoundNoOp, 1},
    {"cd_set_track_position", F_SoundNoOp, 1},
    {"MCI_command", F_MCICommand, 1},
};

}  // namespace

void F_SoundNoOp(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, 0.0); }

void Function_SoundLegacy_Register() { Code_Function_AddTable(kLegacySoundBuiltins); }
