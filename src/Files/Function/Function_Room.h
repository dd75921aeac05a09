// The room and game builtins (moving between rooms, restarting and ending the
// game, transitions, sleep) and the registrar of the instance, motion and room
// families.
#pragma once

struct RValue;
class CInstance;

void F_RoomGoto(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_RoomGotoNext(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_RoomGotoPrevious(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_RoomRestart(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_RoomNext(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_RoomPrevious(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_GameEnd(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_GameRestart(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_GameSave(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_GameLoad(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_GameSaveBuffer(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_GameLoadBuffer(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_TransitionDefine(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_TransitionExists(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_Sleep(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);

// Registers the builtins of the instance and room families.
void Function_Game_Register();
