// Run commands: the routines behind the builtins that end or restart the
// game, change rooms and create, change and destroy instances. Room changes
// only set the room-change code; the frame driver carries them out at the end
// of the frame. Instance errors are reported as non-fatal run-time errors,
// room errors as fatal ones (code -400).
#pragma once

#include <cstdint>

class CInstance;

void Command_EndGame();
void Command_RestartGame();
// New-room code = room and transition kind 0; a room index without a room
// is fatal ("Unexisting room number: ").
void Command_RoomGoto(int32_t room);
void Command_RoomRestart();
void Command_RoomGotoNext();
void Command_RoomGotoPrevious();

// An instance of an existing object in the current room, its create event
// performed; null (after "Creating instance for non-existing object: ") when
// the object does not exist, or without a current room.
CInstance* Command_InstanceCreate(int32_t object, float x, float y);
// The destroy event once, then the instance is marked.
void Command_InstanceDestroy(CInstance* inst);
void Command_InstanceChange(CInstance* inst, int32_t object, bool performEvents);
void Command_SetSprite(CInstance* inst, int32_t sprite);
