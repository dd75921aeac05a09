/*
 * Carries script calls about rooms and the running game over to the engine's command, room, save
 * and transition routines. Each builtin reads its own arguments, checks their count where it has
 * any, and hands the work on; the file itself keeps no state. Builtins that answer with a value
 * mostly store a default first, so an early return still leaves a defined result. The table at the
 * end ties script names to these functions, and the registrar adds it after the instance, motion,
 * collision and motion grid families.
 */
#include "Files/Function/Function_Room.h"

#include "Files/Base/RealToInt.h"
#include "Files/Base/Timing.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Collision.h"
#include "Files/Function/Function_Instance.h"
#include "Files/Function/Function_Motion.h"
#include "Files/Function/Function_MotionGrid.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Transition.h"
#include "Files/Room/Room_Main.h"
#include "Files/Command/Commands.h"
#include "Files/Step/Run_SaveGame.h"

void F_RoomGoto(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc >= 1) Command_RoomGoto(Code_GetArgQuantityRounded(arg, 0));
}

void F_RoomGotoNext(RValue&, CInstance*, CInstance*, int, RValue*) { Command_RoomGotoNext(); }

void F_RoomGotoPrevious(RValue&, CInstance*, CInstance*, int, RValue*) { Command_RoomGotoPrevious(); }

void F_RoomRestart(RValue&, CInstance*, CInstance*, int, RValue*) { Command_RoomRestart(); }

// The -1 stored first is the answer for a missing argument, a room that does not exist and the
// last room, which has no successor.
void F_RoomNext(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  if (argc < 1) return;
  const int32_t room = Code_GetArgQuantityRounded(arg, 0);
  if (Room_Exists(room) == 0 || room == Room_Last()) return;
  Code_ReturnReal(Result, double(Room_Next(room)));
}

// Mirrors F_RoomNext: the first room in the order has no predecessor and gives -1.
void F_RoomPrevious(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  if (argc < 1) return;
  const int32_t room = Code_GetArgQuantityRounded(arg, 0);
  if (Room_Exists(room) == 0 || room == Room_First()) return;
  Code_ReturnReal(Result, double(Room_Previous(room)));
}

void F_GameEnd(RValue&, CInstance*, CInstance*, int, RValue*) { Command_EndGame(); }

void F_GameRestart(RValue&, CInstance*, CInstance*, int, RValue*) { Command_RestartGame(); }

// The result is -1 whether or not a save is started, so a script cannot tell from it what
// happened. Anything but exactly one string is ignored without an error.
void F_GameSave(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  if (argc == 1 && RValue_Kind(&arg[0]) == VALUE_STRING) Run_SaveGame(Code_GetArgString(arg, 0));
}

void F_GameLoad(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  if (argc == 1 && RValue_Kind(&arg[0]) == VALUE_STRING) Run_LoadGame(Code_GetArgString(arg, 0));
}

// The argument must be of the plain real kind; a value of an integer kind fails this test and
// nothing is saved.
void F_GameSaveBuffer(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  if (argc == 1 && RValue_Kind(&arg[0]) == VALUE_REAL) Run_SaveGameToBuffer(Code_GetArgQuantityRounded(arg, 0));
}

void F_GameLoadBuffer(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  if (argc == 1 && RValue_Kind(&arg[0]) == VALUE_REAL) Run_LoadGameFromBuffer(Code_GetArgQuantityRounded(arg, 0));
}

void F_TransitionDefine(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // With fewer than two arguments the result is left as the caller passed it in.
  if (argc < 2) return;
  const int stored = GR_Transition_Define_By_Name(Code_GetArgQuantityRounded(arg, 0), Code_GetArgString(arg, 1));
  Code_ReturnReal(Result, double(stored));
}

void F_TransitionExists(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc >= 1) Code_ReturnReal(Result, double(TransFunctionExists(Code_GetArgQuantityRounded(arg, 0))));
}

void F_Sleep(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // Scaling comes before rounding so that fractions survive: 0.25 becomes 250, where rounding
  // first would give 0.
  if (argc >= 1) Misc_Sleep(Real_QuantityRoundToInt32(Code_GetArgReal(arg, 0) * 1000.0));
}

namespace {

constexpr BuiltinRecord kRoomsAndGame[] = {
    {"room_goto", F_RoomGoto, 1},
    {"room_goto_next", F_RoomGotoNext, 0},
    {"room_goto_previous", F_RoomGotoPrevious, 0},
    {"room_restart", F_RoomRestart, 0},
    {"room_next", F_RoomNext, 1},
    {"room_previous", F_RoomPrevious, 1},
    {"game_end", F_GameEnd, 0},
    {"game_restart", F_GameRestart, 0},
    {"game_save", F_GameSave, 1},
    {"game_load", F_GameLoad, 1},
    {"game_save_buffer", F_GameSaveBuffer, 1},
    {"game_load_buffer", F_GameLoadBuffer, 1},
    {"transition_define", F_TransitionDefine, 2},
    {"transition_exists", F_TransitionExists, 1},
    {"sleep", F_Sleep, 1},
};

}  // namespace

void Function_Game_Register() {
  Function_Instance_Register();
  Function_Motion_Register();
  Function_Collision_Register();
  Function_MotionGrid_Register();
  Code_Function_AddTable(kRoomsAndGame);
}
