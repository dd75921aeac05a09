// The builtin variables of the game as a whole: argument_relative and
// debug_mode, the room transition, score keeping and captions, the game's
// identity and folders, timing, and the error state. Their getters ignore the
// instance they are given.
#pragma once

#include <cstdint>

// The declarations need only pointers to these types, so their definitions stay out of this
// header. Code that looks inside a value or an instance must include them itself.
struct RValue;
class CInstance;

// All routines here share the signatures the built-in variable table expects. They also ignore
// index, and the setters ignore inst like the getters do, so none of these variables has array
// elements or a value per instance.
int GV_ArgumentRelative(CInstance* inst, int32_t index, RValue* out);
int GV_DebugMode(CInstance* inst, int32_t index, RValue* out);
int GV_TransitionKind(CInstance* inst, int32_t index, RValue* out);
// Accepts any number but never leaves a kind other than 0 behind.
int SV_TransitionKind(CInstance* inst, int32_t index, const RValue* value);
int GV_TransitionSteps(CInstance* inst, int32_t index, RValue* out);
int SV_TransitionSteps(CInstance* inst, int32_t index, const RValue* value);
int GV_Score(CInstance* inst, int32_t index, RValue* out);
int SV_Score(CInstance* inst, int32_t index, const RValue* value);
int GV_Lives(CInstance* inst, int32_t index, RValue* out);
// May run game events before it returns, so callers should not rely on game state read before the
// call.
int SV_Lives(CInstance* inst, int32_t index, const RValue* value);
int GV_Health(CInstance* inst, int32_t index, RValue* out);
// The same caution applies as for lives.
int SV_Health(CInstance* inst, int32_t index, const RValue* value);
int GV_GameId(CInstance* inst, int32_t index, RValue* out);
int GV_GameGuid(CInstance* inst, int32_t index, RValue* out);
// For this and the other text getters, out receives its own copy, and nothing is left for the
// caller to free except out itself.
int GV_GameDisplayName(CInstance* inst, int32_t index, RValue* out);
int GV_GameProjectName(CInstance* inst, int32_t index, RValue* out);
int GV_GameSaveId(CInstance* inst, int32_t index, RValue* out);
int GV_WorkingDirectory(CInstance* inst, int32_t index, RValue* out);
int GV_TempDirectory(CInstance* inst, int32_t index, RValue* out);
int GV_ProgramDirectory(CInstance* inst, int32_t index, RValue* out);
int GV_CursorSprite(CInstance* inst, int32_t index, RValue* out);
int SV_CursorSprite(CInstance* inst, int32_t index, const RValue* value);
int GV_ShowScore(CInstance* inst, int32_t index, RValue* out);
int SV_ShowScore(CInstance* inst, int32_t index, const RValue* value);
int GV_ShowLives(CInstance* inst, int32_t index, RValue* out);
int SV_ShowLives(CInstance* inst, int32_t index, const RValue* value);
int GV_ShowHealth(CInstance* inst, int32_t index, RValue* out);
int SV_ShowHealth(CInstance* inst, int32_t index, const RValue* value);
int GV_CaptionScore(CInstance* inst, int32_t index, RValue* out);
// A value that is not a string removes the caption instead of being converted.
int SV_CaptionScore(CInstance* inst, int32_t index, const RValue* value);
int GV_CaptionLives(CInstance* inst, int32_t index, RValue* out);
int SV_CaptionLives(CInstance* inst, int32_t index, const RValue* value);
int GV_CaptionHealth(CInstance* inst, int32_t index, RValue* out);
int SV_CaptionHealth(CInstance* inst, int32_t index, const RValue* value);
int GV_Fps(CInstance* inst, int32_t index, RValue* out);
int GV_FpsReal(CInstance* inst, int32_t index, RValue* out);
int GV_CurrentTime(CInstance* inst, int32_t index, RValue* out);
int GV_ErrorOccurred(CInstance* inst, int32_t index, RValue* out);
// Uses its own threshold on the unrounded value, unlike the show flags.
int SV_ErrorOccurred(CInstance* inst, int32_t index, const RValue* value);
int GV_ErrorLast(CInstance* inst, int32_t index, RValue* out);
int SV_ErrorLast(CInstance* inst, int32_t index, const RValue* value);
int GV_DisplayAA(CInstance* inst, int32_t index, RValue* out);
int GV_WebGLEnabled(CInstance* inst, int32_t index, RValue* out);
