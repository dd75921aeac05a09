// The audio builtins: each reads its arguments, calls one operation of the
// audio system (Files/Sound) and stores the result. Integer arguments are
// rounded to the nearest integer (halves to even); gains, pitches, positions
// and distances are reals narrowed to floats. Function_Sound_Register registers
// them.
#include <cmath>
#include <cstdint>

#include "Files/Base/Console.h"
#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_CheckArguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_SoundLegacy.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_System.h"

namespace {

// --- Argument conventions ---------------------------------------------------------------------------

// A quantity rounded to the nearest integer, halves to the even neighbour,
// clamped; NaN gives the lowest.
int32_t QuantityRoundedNaNLowest(int argc, const RValue* arg, int i) {
  // In the default rounding mode 2.5 becomes 2, 3.5 becomes 4 and -0.4 becomes 0. The result is
  // still a double, so values beyond 32 bits are intact until the conversion below.
  const double r = std::nearbyint(Code_GetArgRealOrZero(argc, arg, i));
  // NaN names no sound: the lowest index, as below the range.
  return std::isnan(r) ? INT32_MIN : Real_QuantityToInt32(r);
}

// --- Playing, stopping and state ----------------------------------------------------------------------

void F_AudioPlaySound(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Stored before the check so that a call with wrong arguments returns -1, not a voice. The
  // successful path overwrites it.
  Code_ReturnReal(Result, -1);
  if (!Builtin_CheckArguments(argc, arg, {ARG_REAL, ARG_REAL, ARG_REAL})) return;
  // The engine call takes the whole numbers first: argument 0, then argument 2, and argument 1
  // last as a float. So audio_play_sound(s, 10, 1) passes s, 1, 10.
  Code_ReturnReal(Result,
                  Audio_PlaySimpleSound(QuantityRoundedNaNLowest(argc, arg, 0), QuantityRoundedNaNLowest(argc, arg, 2),
                                        Code_GetArgSingleOrZero(argc, arg, 1)));
}

// Passes its four arguments in script order, emitter first and then the sound. Unlike
// F_AudioPlaySound it does no type check and stores no default, since a result is stored in any
// case.
void F_AudioPlaySoundOn(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result,
                  Audio_PlaySound(QuantityRoundedNaNLowest(argc, arg, 0), QuantityRoundedNaNLowest(argc, arg, 1),
                                  QuantityRoundedNaNLowest(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3)));
}

// Argument 7 is a whole number and moves up to second place; the floats 1 to 6 follow in order and
// 8 ends the call. For example audio_play_sound_at(s, 10, 20, 0, 100, 300, 1, 0, 5) passes s, 0,
// 10, 20, 0, 100, 300, 1, 5.
void F_AudioPlaySoundAt(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result,
                  Audio_PlaySoundAt(QuantityRoundedNaNLowest(argc, arg, 0), QuantityRoundedNaNLowest(argc, arg, 7),
                                    Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2),
                                    Code_GetArgSingleOrZero(argc, arg, 3), Code_GetArgSingleOrZero(argc, arg, 4),
                                    Code_GetArgSingleOrZero(argc, arg, 5), Code_GetArgSingleOrZero(argc, arg, 6),
                                    Code_GetArgSingleOrZero(argc, arg, 8)));
}

// Stores no result, like the other builtins here that leave the Result parameter unnamed; the
// caller sees whatever Result held before the call. A NaN argument arrives as INT32_MIN.
void F_AudioStopSound(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  Audio_StopSound(QuantityRoundedNaNLowest(argc, arg, 0));
}
void F_AudioStopAll(RValue&, CInstance*, CInstance*, int, RValue*) { Audio_StopAll(false); }
// Pausing and resuming take their index through the same conversion as F_AudioStopSound, so one
// script value reaches the same sound in all three.
void F_AudioPauseSound(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  Audio_PauseSound(QuantityRoundedNaNLowest(argc, arg, 0));
}
void F_AudioResumeSound(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  Audio_ResumeSound(QuantityRoundedNaNLowest(argc, arg, 0));
}
// Takes no arguments and acts on the whole system, as does the resume below.
void F_AudioPauseAll(RValue&, CInstance*, CInstance*, int, RValue*) { Audio_PauseAll(); }
void F_AudioResumeAll(RValue&, CInstance*, CInstance*, int, RValue*) { Audio_ResumeAll(); }

// The answer goes back as a real, since scripts receive numbers in that form.
void F_AudioIsPlaying(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Audio_IsPlaying(QuantityRoundedNaNLowest(argc, arg, 0)));
}
void F_AudioIsPaused(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Audio_IsPaused(QuantityRoundedNaNLowest(argc, arg, 0)));
}
// Asks about the rounded index, so 4.4 asks about 4. A caller that holds a fraction gets the
// answer for its nearest whole number.
void F_AudioExists(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Audio_Exists(QuantityRoundedNaNLowest(argc, arg, 0)));
}
void F_AudioGetType(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Audio_GetType(QuantityRoundedNaNLowest(argc, arg, 0)));
}
// One of the two builtins here that return text; the other is F_AudioGroupName.
void F_AudioGetName(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnString(Result, Audio_GetName(QuantityRoundedNaNLowest(argc, arg, 0)));
}

// The gain keeps its fraction as a float, but argument 2 is rounded to a whole number, so 99.6 is
// passed as 100.
void F_AudioSoundGain(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  Audio_SetGain(QuantityRoundedNaNLowest(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                QuantityRoundedNaNLowest(argc, arg, 2));
}
// Reads back what F_AudioSoundGain works on, for the same kind of index. The value may differ in
// the last digits from what the script set, because the setter narrowed it to a float: 0.1 is not
// exact in either format.
void F_AudioSoundGetGain(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Audio_GetGain(QuantityRoundedNaNLowest(argc, arg, 0)));
}
// The pitch is handed on without a range check here; any limit is up to the audio system.
void F_AudioSoundPitch(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  Audio_SetPitch(QuantityRoundedNaNLowest(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1));
}
void F_AudioSoundGetPitch(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Audio_GetPitch(QuantityRoundedNaNLowest(argc, arg, 0)));
}
void F_AudioSoundLength(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Audio_SoundLength(QuantityRoundedNaNLowest(argc, arg, 0)));
}
// Reads the position for the index given; F_AudioSoundSetTrackPosition is the setter beside it.
void F_AudioSoundGetTrackPosition(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Audio_GetTrackPos(QuantityRoundedNaNLowest(argc, arg, 0)));
}
// The position is narrowed to a float, which limits its precision as it grows. Near 100000
// neighbouring floats are 1/128 apart, so smaller steps are lost there.
void F_AudioSoundSetTrackPosition(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  Audio_SetTrackPos(QuantityRoundedNaNLowest(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1));
}
void F_AudioSoundGetListenerMask(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Audio_GetListenerMaskOfVoice(Code_GetArgQuantityTruncatedOrZero(argc, arg, 0)));
}
// The mask is read as bits, not as a rounded quantity. Code_GetArgBits is given no argc, so the
// count has to be tested here first; a missing mask becomes 0.
void F_AudioSoundSetListenerMask(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  Audio_SetListenerMaskOfVoice(Code_GetArgQuantityTruncatedOrZero(argc, arg, 0),
                               argc > 1 ? Code_GetArgBits(arg, 1) : 0);
}
// The count is rounded like an index, so NaN asks for INT32_MIN channels and a fraction goes to
// the nearest whole number.
void F_AudioChannelNum(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  Audio_SetChannelCount(QuantityRoundedNaNLowest(argc, arg, 0));
}
// Turns the on state of the shared audio system into 1 or 0. It reads the state and starts
// nothing.
void F_AudioSystem(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, g_Audio.on ? 1 : 0); }
// The model is chosen by number and passed on without a check of its range here.
void F_AudioFalloffSetModel(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  Audio_SetFalloffModel(QuantityRoundedNaNLowest(argc, arg, 0));
}

// --- Emitters, listener and master gain --------------------------------------------------------------

void F_AudioEmitterCreate(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, Audio_CreateEmitter()); }
void F_AudioEmitterFree(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  Audio_EmitterFree(QuantityRoundedNaNLowest(argc, arg, 0));
}
// Lets a script test an emitter number before it uses it, for instance after the emitter was
// freed.
void F_AudioEmitterExists(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Audio_EmitterExists(QuantityRoundedNaNLowest(argc, arg, 0)));
}
// Argument 0 names the emitter, and the three floats after it are x, y and z, matching the
// components that F_AudioEmitterGetPosition reads back.
void F_AudioEmitterPosition(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  Audio_EmitterSetPosition(QuantityRoundedNaNLowest(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                           Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3));
}
// Same layout as the position: the emitter, then three components.
void F_AudioEmitterVelocity(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  Audio_EmitterSetVelocity(QuantityRoundedNaNLowest(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                           Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3));
}
// Sets the gain of the emitter, not of one sound; F_AudioSoundGain does that, and takes a third
// argument that this one lacks.
void F_AudioEmitterGain(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  Audio_EmitterSetGain(QuantityRoundedNaNLowest(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1));
}
void F_AudioEmitterPitch(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  Audio_EmitterSetPitch(QuantityRoundedNaNLowest(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1));
}
// The three floats are passed in script order and are not checked against one another here.
void F_AudioEmitterFalloff(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  Audio_EmitterSetFalloff(QuantityRoundedNaNLowest(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                          Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3));
}
// Returns the emitter's own value; the gain of a voice is read with F_AudioSoundGetGain.
void F_AudioEmitterGetGain(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Audio_EmitterGetGain(QuantityRoundedNaNLowest(argc, arg, 0)));
}
void F_AudioEmitterGetPitch(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Audio_EmitterGetPitch(QuantityRoundedNaNLowest(argc, arg, 0)));
}

// One function for the x, y and z getters, with Component chosen in the table: 0 is x, 1 is y and
// 2 is z. Other numbers would index past the three floats.
template <int Component>
void F_AudioEmitterGetPosition(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  float v[3];
  // Fetches the whole vector even though one component is returned, so a script that wants x, y
  // and z makes three full queries.
  Audio_EmitterGetPosition(QuantityRoundedNaNLowest(argc, arg, 0), v);
  Code_ReturnReal(Result, v[Component]);
}
// The velocity counterpart, registered as the vx, vy and vz getters with the same numbering.
template <int Component>
void F_AudioEmitterGetVelocity(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  float v[3];
  Audio_EmitterGetVelocity(QuantityRoundedNaNLowest(argc, arg, 0), v);
  Code_ReturnReal(Result, v[Component]);
}

// Cuts the index as F_AudioSoundGetListenerMask does, and the setter below does the same, so both
// reach the same emitter for a fraction.
void F_AudioEmitterGetListenerMask(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Audio_EmitterGetListenerMask(Code_GetArgQuantityTruncatedOrZero(argc, arg, 0)));
}
void F_AudioEmitterSetListenerMask(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // A missing mask counts as 0. The count must be tested before Code_GetArgBits, which has no argc
  // to test it with.
  Audio_EmitterSetListenerMask(Code_GetArgQuantityTruncatedOrZero(argc, arg, 0),
                               argc > 1 ? Code_GetArgBits(arg, 1) : 0);
}
// The form without an index acts on listener 0. So audio_listener_position(1, 2, 3) makes the same
// call as audio_listener_set_position(0, 1, 2, 3).
void F_AudioListenerPosition(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  AudioListener_SetPosition(0, Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                            Code_GetArgSingleOrZero(argc, arg, 2));
}
void F_AudioListenerVelocity(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  AudioListener_SetVelocity(0, Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                            Code_GetArgSingleOrZero(argc, arg, 2));
}
// Six floats make two vectors of three, passed in script order for listener 0.
void F_AudioListenerOrientation(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  AudioListener_SetOrientation(0, Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                               Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                               Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5));
}
// The indexed forms take the listener as argument 0, which moves each coordinate one place up
// compared with F_AudioListenerPosition.
void F_AudioListenerSetPosition(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  AudioListener_SetPosition(QuantityRoundedNaNLowest(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                            Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3));
}
void F_AudioListenerSetVelocity(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  AudioListener_SetVelocity(QuantityRoundedNaNLowest(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                            Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3));
}
// With the index in front, the six floats are arguments 1 to 6, which makes seven arguments in the
// table.
void F_AudioListenerSetOrientation(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  AudioListener_SetOrientation(QuantityRoundedNaNLowest(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                               Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                               Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5),
                               Code_GetArgSingleOrZero(argc, arg, 6));
}
// What comes back is a single number, passed to the script as it is.
void F_AudioListenerGetData(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, AudioListener_GetData(QuantityRoundedNaNLowest(argc, arg, 0)));
}
// The master gain is kept by listener, and this form sets that of listener 0. To the audio system
// audio_master_gain(0.5) is the same as audio_set_master_gain(0, 0.5).
void F_AudioMasterGain(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  AudioListener_SetGain(0, Code_GetArgSingleOrZero(argc, arg, 0));
}
void F_AudioSetMasterGain(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  AudioListener_SetGain(QuantityRoundedNaNLowest(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1));
}
// Needs the listener index even though the shorter setter does not; index 0 reads the gain that
// F_AudioMasterGain sets.
void F_AudioGetMasterGain(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, AudioListener_GetGain(QuantityRoundedNaNLowest(argc, arg, 0)));
}
// This mask belongs to the whole audio system; voices and emitters have their own, read by
// separate builtins.
void F_AudioGetListenerMask(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, Audio_GetListenerMask());
}
// The one argument is the mask itself, so the test is for argc above 0. Without an argument the
// mask becomes 0.
void F_AudioSetListenerMask(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  Audio_SetListenerMask(argc > 0 ? Code_GetArgBits(arg, 0) : 0);
}
void F_AudioGetListenerInfo(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, AudioListener_GetInfo(QuantityRoundedNaNLowest(argc, arg, 0)));
}
// The count is fixed at 1, which fits the forms without an index: they use listener 0.
void F_AudioGetListenerCount(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, 1); }

// --- Groups, buffers and queues, recording, streams, sync groups, debug ------------------------------

// The checked builtins of one real argument.
bool OneReal(int argc, const RValue* arg) { return Builtin_CheckArguments(argc, arg, {ARG_REAL}) != 0; }

// Starts the load and returns the audio system's answer. Whether the group is ready is asked
// separately, through F_AudioGroupIsLoaded or F_AudioGroupLoadProgress.
void F_AudioGroupLoad(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, AudioGroup_StartLoad(QuantityRoundedNaNLowest(argc, arg, 0)));
}
void F_AudioGroupUnload(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, AudioGroup_Unload(QuantityRoundedNaNLowest(argc, arg, 0)));
}
// The answer is reduced to exactly 1 or 0 for the script.
void F_AudioGroupIsLoaded(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, AudioGroup_IsLoaded(QuantityRoundedNaNLowest(argc, arg, 0)) ? 1 : 0);
}
void F_AudioGroupLoadProgress(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, AudioGroup_LoadProgress(QuantityRoundedNaNLowest(argc, arg, 0)));
}
void F_AudioGroupName(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnString(Result, AudioGroup_GetName(QuantityRoundedNaNLowest(argc, arg, 0)));
}
// Stops by group index, where F_AudioStopSound takes a sound index and F_AudioStopAll takes
// nothing.
void F_AudioGroupStopAll(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  Audio_StopGroup(QuantityRoundedNaNLowest(argc, arg, 0));
}
// Has the argument layout of F_AudioSoundGain, with a group in place of the sound, but checks the
// three types first and changes nothing when one is wrong.
void F_AudioGroupSetGain(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!Builtin_CheckArguments(argc, arg, {ARG_REAL, ARG_REAL, ARG_REAL})) return;
  Audio_SetGroupGain(QuantityRoundedNaNLowest(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                     QuantityRoundedNaNLowest(argc, arg, 2));
}

// All six arguments are whole numbers, checked together and then passed in script order. Because
// they share one type, an exchange of two of them would not show up at compile time.
void F_AudioCreateBufferSound(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!Builtin_CheckArguments(argc, arg, {ARG_REAL, ARG_REAL, ARG_REAL, ARG_REAL, ARG_REAL, ARG_REAL})) return;
  Code_ReturnReal(
      Result, Audio_CreateBufferSound(QuantityRoundedNaNLowest(argc, arg, 0), QuantityRoundedNaNLowest(argc, arg, 1),
                                      QuantityRoundedNaNLowest(argc, arg, 2), QuantityRoundedNaNLowest(argc, arg, 3),
                                      QuantityRoundedNaNLowest(argc, arg, 4), QuantityRoundedNaNLowest(argc, arg, 5)));
}
// Takes the number that F_AudioCreateBufferSound returned. It converts its argument without a type
// check, unlike the creating builtin.
void F_AudioFreeBufferSound(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Audio_FreeBufferSound(QuantityRoundedNaNLowest(argc, arg, 0)));
}
void F_AudioCreatePlayQueue(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Gives a failed check a definite result that a script can test, as F_AudioPlaySound does.
  Code_ReturnReal(Result, -1);
  if (!Builtin_CheckArguments(argc, arg, {ARG_REAL, ARG_REAL, ARG_REAL})) return;
  Code_ReturnReal(Result,
                  Audio_CreatePlayQueue(QuantityRoundedNaNLowest(argc, arg, 0), QuantityRoundedNaNLowest(argc, arg, 1),
                                        QuantityRoundedNaNLowest(argc, arg, 2)));
}
// The check comes before the conversion, so an argument of the wrong type frees nothing.
void F_AudioFreePlayQueue(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!OneReal(argc, arg)) return;
  Code_ReturnReal(Result, Audio_FreePlayQueue(QuantityRoundedNaNLowest(argc, arg, 0)));
}
// Argument 0 names the queue made by F_AudioCreatePlayQueue; the other three are whole numbers too
// and keep their script order.
void F_AudioQueueSound(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!Builtin_CheckArguments(argc, arg, {ARG_REAL, ARG_REAL, ARG_REAL, ARG_REAL})) return;
  Code_ReturnReal(Result,
                  Audio_QueueSound(QuantityRoundedNaNLowest(argc, arg, 0), QuantityRoundedNaNLowest(argc, arg, 1),
                                   QuantityRoundedNaNLowest(argc, arg, 2), QuantityRoundedNaNLowest(argc, arg, 3)));
}

// Recorders are addressed by number in the three builtins below, and this count tells a script how
// many there are.
void F_AudioGetRecorderCount(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, Audio_GetRecorderCount());
}
void F_AudioGetRecorderInfo(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!OneReal(argc, arg)) return;
  Code_ReturnReal(Result, Audio_GetRecorderInfo(QuantityRoundedNaNLowest(argc, arg, 0)));
}
// Returns the audio system's answer for the recorder. Starting and stopping both name the recorder
// by the same rounded number.
void F_AudioStartRecording(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!OneReal(argc, arg)) return;
  Code_ReturnReal(Result, Audio_StartRecording(QuantityRoundedNaNLowest(argc, arg, 0)));
}
void F_AudioStopRecording(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!OneReal(argc, arg)) return;
  Code_ReturnReal(Result, Audio_StopRecording(QuantityRoundedNaNLowest(argc, arg, 0)));
}

void F_AudioCreateStream(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The argument must be a string before Code_GetArgString reads it, since that call is given no
  // argc.
  if (!Builtin_CheckArguments(argc, arg, {ARG_STRING})) return;
  Code_ReturnReal(Result, Audio_CreateStream(Code_GetArgString(arg, 0)));
}
// Expects the number that F_AudioCreateStream returned, not the text the stream was made from.
void F_AudioDestroyStream(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!OneReal(argc, arg)) return;
  Code_ReturnReal(Result, Audio_DestroyStream(QuantityRoundedNaNLowest(argc, arg, 0)));
}
void F_AudioCreateSyncGroup(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!OneReal(argc, arg)) return;
  // Rounds before comparing with 0, so 0.4 and 0.5 give false while 0.6 gives true. NaN becomes
  // INT32_MIN and so counts as true.
  Code_ReturnReal(Result, Audio_CreateSyncGroup(QuantityRoundedNaNLowest(argc, arg, 0) != 0));
}
void F_AudioDestroySyncGroup(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (OneReal(argc, arg)) Audio_DestroySyncGroup(QuantityRoundedNaNLowest(argc, arg, 0));
}
// Joins a group and a sound, both given as whole numbers in script order. The group comes from
// F_AudioCreateSyncGroup and is started separately with audio_start_sync_group.
void F_AudioPlayInSyncGroup(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!Builtin_CheckArguments(argc, arg, {ARG_REAL, ARG_REAL})) return;
  Code_ReturnReal(
      Result, Audio_PlayInSyncGroup(QuantityRoundedNaNLowest(argc, arg, 0), QuantityRoundedNaNLowest(argc, arg, 1)));
}
// One handler for the start, stop, pause and resume builtins, which differ just in the function
// called. Op is a template argument, so a further operation has to take one int32_t and return
// nothing to be registered this way.
template <void (*Op)(int32_t)>
void F_AudioSyncGroupOp(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (OneReal(argc, arg)) Op(QuantityRoundedNaNLowest(argc, arg, 0));
}
// The position is for the group as a whole; single voices have F_AudioSoundGetTrackPosition.
void F_AudioSyncGroupGetTrackPos(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!OneReal(argc, arg)) return;
  Code_ReturnReal(Result, Audio_SyncGroupTrackPos(QuantityRoundedNaNLowest(argc, arg, 0)));
}
void F_AudioSyncGroupIsPlaying(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!OneReal(argc, arg)) return;
  Code_ReturnReal(Result, Audio_SyncGroupIsPlaying(QuantityRoundedNaNLowest(argc, arg, 0)));
}
// Passes the number itself on, where F_AudioDebug below reduces it to true or false. The two are
// not interchangeable.
void F_AudioSyncGroupDebug(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (OneReal(argc, arg)) Audio_SetSyncGroupDebug(QuantityRoundedNaNLowest(argc, arg, 0));
}
void F_AudioDebug(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // The comparison follows the rounding, so 0.5 switches debugging off and 1 switches it on.
  if (OneReal(argc, arg)) Audio_SetDebug(QuantityRoundedNaNLowest(argc, arg, 0) != 0);
}

// --- Music of the older interface: gone from this system ------------------------------------------------

void F_AudioPlayMusic(RValue&, CInstance*, CInstance*, int, RValue*) {
  // The names of the older music interface stay registered so that scripts using them still find a
  // builtin. A call writes this line to the console and does nothing else: no arguments are read
  // and no music state changes.
  DebugConsole->Output("audio_play_music :: deprecated function\n");
}
void F_AudioStopMusic(RValue&, CInstance*, CInstance*, int, RValue*) {
  DebugConsole->Output("audio_stop_music :: deprecated function\n");
}
void F_AudioPauseMusic(RValue&, CInstance*, CInstance*, int, RValue*) {
  DebugConsole->Output("audio_pause_music :: deprecated function\n");
}
void F_AudioResumeMusic(RValue&, CInstance*, CInstance*, int, RValue*) {
  DebugConsole->Output("audio_resume_music :: deprecated function\n");
}
void F_AudioMusicIsPlaying(RValue&, CInstance*, CInstance*, int, RValue*) {
  // Stores no result although the name asks a question, so a script gets whatever Result held
  // before the call.
  DebugConsole->Output("audio_music_is_playing :: deprecated function\n");
}
void F_AudioMusicGain(RValue&, CInstance*, CInstance*, int, RValue*) {
  // Listed with two arguments in the table, neither of which is read.
  DebugConsole->Output("audio_music_gain :: deprecated function\n");
}

// Registration order: listener and emitter set-up, play, state, gains and
// emitter queries, music, groups, buffers and queues, recording, listener
// masks, sync groups, streams, debug.
const BuiltinRecord kSoundBuiltins[] = {
    {"audio_listener_position", F_AudioListenerPosition, 3},
    {"audio_listener_velocity", F_AudioListenerVelocity, 3},
    {"audio_listener_orientation", F_AudioListenerOrientation, 6},
    {"audio_emitter_position", F_AudioEmitterPosition, 4},
    {"audio_emitter_create", F_AudioEmitterCreate, 0},
    {"audio_emitter_free", F_AudioEmitterFree, 1},
    {"audio_emitter_exists", F_AudioEmitterExists, 1},
    {"audio_emitter_pitch", F_AudioEmitterPitch, 2},
    {"audio_emitter_velocity", F_AudioEmitterVelocity, 4},
    {"audio_emitter_falloff", F_AudioEmitterFalloff, 4},
    {"audio_emitter_gain", F_AudioEmitterGain, 2},
    {"audio_play_sound", F_AudioPlaySound, 3},
    {"audio_play_sound_on", F_AudioPlaySoundOn, 4},
    {"audio_play_sound_at", F_AudioPlaySoundAt, 9},
    {"audio_stop_sound", F_AudioStopSound, 1},
    {"audio_pause_sound", F_AudioPauseSound, 1},
    {"audio_resume_sound", F_AudioResumeSound, 1},
    {"audio_pause_all", F_AudioPauseAll, 0},
    {"audio_resume_all", F_AudioResumeAll, 0},
    {"audio_is_playing", F_AudioIsPlaying, 1},
    {"audio_is_paused", F_AudioIsPaused, 1},
    {"audio_exists", F_AudioExists, 1},
    {"audio_system", F_AudioSystem, 0},
    {"audio_emitter_get_gain", F_AudioEmitterGetGain, 1},
    {"audio_emitter_get_pitch", F_AudioEmitterGetPitch, 1},
    {"audio_emitter_get_x", F_AudioEmitterGetPosition<0>, 1},
    {"audio_emitter_get_y", F_AudioEmitterGetPosition<1>, 1},
    {"audio_emitter_get_z", F_AudioEmitterGetPosition<2>, 1},
    {"audio_emitter_get_vx", F_AudioEmitterGetVelocity<0>, 1},
    {"audio_emitter_get_vy", F_AudioEmitterGetVelocity<1>, 1},
    {"audio_emitter_get_vz", F_AudioEmitterGetVelocity<2>, 1},
    {"audio_listener_set_position", F_AudioListenerSetPosition, 4},
    {"audio_listener_set_velocity", F_AudioListenerSetVelocity, 4},
    {"audio_listener_set_orientation", F_AudioListenerSetOrientation, 7},
    {"audio_listener_get_data", F_AudioListenerGetData, 1},
    {"audio_set_master_gain", F_AudioSetMasterGain, 2},
    {"audio_get_master_gain", F_AudioGetMasterGain, 1},
    {"audio_sound_gain", F_AudioSoundGain, 3},
    {"audio_sound_pitch", F_AudioSoundPitch, 2},
    {"audio_stop_all", F_AudioStopAll, 0},
    {"audio_get_type", F_AudioGetType, 1},
    {"audio_get_name", F_AudioGetName, 1},
    {"audio_sound_get_gain", F_AudioSoundGetGain, 1},
    {"audio_sound_get_pitch", F_AudioSoundGetPitch, 1},
    {"audio_sound_length", F_AudioSoundLength, 1},
    {"audio_sound_get_track_position", F_AudioSoundGetTrackPosition, 1},
    {"audio_sound_set_track_position", F_AudioSoundSetTrackPosition, 2},
    {"audio_channel_num", F_AudioChannelNum, 1},
    {"audio_falloff_set_model", F_AudioFalloffSetModel, 1},
    {"audio_master_gain", F_AudioMasterGain, 1},
    {"audio_play_music", F_AudioPlayMusic, 2},
    {"audio_stop_music", F_AudioStopMusic, 0},
    {"audio_pause_music", F_AudioPauseMusic, 0},
    {"audio_resume_music", F_AudioResumeMusic, 0},
    {"audio_music_is_playing", F_AudioMusicIsPlaying, 0},
    {"audio_music_gain", F_AudioMusicGain, 2},
    {"audio_group_load", F_AudioGroupLoad, 1},
    {"audio_group_unload", F_AudioGroupUnload, 1},
    {"audio_group_is_loaded", F_AudioGroupIsLoaded, 1},
    {"audio_group_load_progress", F_AudioGroupLoadProgress, 1},
    {"audio_group_name", F_AudioGroupName, 1},
    {"audio_group_stop_all", F_AudioGroupStopAll, 1},
    {"audio_group_set_gain", F_AudioGroupSetGain, 3},
    {"audio_create_buffer_sound", F_AudioCreateBufferSound, 6},
    {"audio_free_buffer_sound", F_AudioFreeBufferSound, 1},
    {"audio_create_play_queue", F_AudioCreatePlayQueue, 3},
    {"audio_free_play_queue", F_AudioFreePlayQueue, 1},
    {"audio_queue_sound", F_AudioQueueSound, 4},
    {"audio_get_recorder_count", F_AudioGetRecorderCount, 0},
    {"audio_get_recorder_info", F_AudioGetRecorderInfo, 1},
    {"audio_start_recording", F_AudioStartRecording, 1},
    {"audio_stop_recording", F_AudioStopRecording, 1},
    {"audio_get_listener_count", F_AudioGetListenerCount, 0},
    {"audio_get_listener_info", F_AudioGetListenerInfo, 1},
    {"audio_get_listener_mask", F_AudioGetListenerMask, 0},
    {"audio_set_listener_mask", F_AudioSetListenerMask, 1},
    {"audio_emitter_get_listener_mask", F_AudioEmitterGetListenerMask, 1},
    {"audio_emitter_set_listener_mask", F_AudioEmitterSetListenerMask, 2},
    {"audio_sound_get_listener_mask", F_AudioSoundGetListenerMask, 1},
    {"audio_sound_set_listener_mask", F_AudioSoundSetListenerMask, 2},
    {"audio_create_sync_group", F_AudioCreateSyncGroup, 1},
    {"audio_destroy_sync_group", F_AudioDestroySyncGroup, 1},
    {"audio_play_in_sync_group", F_AudioPlayInSyncGroup, 2},
    {"audio_start_sync_group", F_AudioSyncGroupOp<Audio_StartSyncGroup>, 1},
    {"audio_stop_sync_group", F_AudioSyncGroupOp<Audio_StopSyncGroup>, 1},
    {"audio_pause_sync_group", F_AudioSyncGroupOp<Audio_PauseSyncGroup>, 1},
    {"audio_resume_sync_group", F_AudioSyncGroupOp<Audio_ResumeSyncGroup>, 1},
    {"audio_sync_group_get_track_pos", F_AudioSyncGroupGetTrackPos, 1},
    {"audio_sync_group_is_playing", F_AudioSyncGroupIsPlaying, 1},
    {"audio_sync_group_debug", F_AudioSyncGroupDebug, 1},
    {"audio_create_stream", F_AudioCreateStream, 1},
    {"audio_destroy_stream", F_AudioDestroyStream, 1},
    {"audio_debug", F_AudioDebug, 1},
};

}  // namespace

// Registers the older sound interface first and then the builtins of this table, so one call makes
// both available. A new audio builtin needs a record in kSoundBuiltins, with a count that covers
// the highest argument its handler reads.
void Function_Sound_Register() {
  Function_SoundLegacy_Register();
  Code_Function_AddTable(kSoundBuiltins);
}
