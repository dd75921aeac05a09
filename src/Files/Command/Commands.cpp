/*
 * Turns requests from running game code into changes of the game's state. Room requests end as one
 * value in g_Game.newRoom, so a later request replaces an earlier one, and the relative moves pass
 * through Command_RoomGoto once the room order allows them. Instance requests act at once and
 * perform events inside the call, so event code can come back into these functions before they
 * return. The destroy flag and the creation stamps keep such nested calls from repeating an event
 * or widening a walk.
 */
#include "Files/Command/Commands.h"

#include <cstdio>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Screenshot.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/D3DDevice.h"
#include "Files/Base/LoadSave.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Collision.h"
#include "Files/Object/Instance_Motion.h"
#include "Files/Object/Event.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Base/RunState.h"
#include "Files/Command/Command_Targets.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Memory/MemoryManager.h"

namespace {

// The fixed text followed by the number in decimal.
void ReportNumber(const char* text, int32_t number, bool fatal) {
  // Longer texts are cut to 1023 characters and the terminator; "Unexisting room number: " with 7
  // gives "Unexisting room number: 7".
  char message[1024];
  std::snprintf(message, sizeof message, "%s%d", text, number);
  Code_RuntimeError(message, fatal);
}

}  // namespace

void Command_EndGame() { g_Game.newRoom = kNewRoomEndGame; }

void Command_RestartGame() { g_Game.newRoom = kNewRoomRestart; }

void Command_RoomGoto(int32_t room) {
  g_Game.newRoom = room;
  g_Game.transitionKind = 0;
  if (Room_Exists(room) == 0) {
    ReportNumber("Unexisting room number: ", room, true);
    // Replaces the index stored above, so a room that does not exist is not left as the request.
    g_Game.newRoom = kNewRoomEndAtOnce;
  }
}

// Passing through Command_RoomGoto also sets the transition kind back to 0.
void Command_RoomRestart() { Command_RoomGoto(g_Game.currentRoom); }

void Command_RoomGotoNext() {
  // Tested before Room_Next is asked, since the last room has no successor; this path leaves the
  // transition kind as it was.
  if (g_Game.currentRoom == Room_Last()) {
    Code_RuntimeError("Moving to next room after the last room.", true);
    g_Game.newRoom = kNewRoomEndAtOnce;
    return;
  }
  Command_RoomGoto(Room_Next(g_Game.currentRoom));
}

void Command_RoomGotoPrevious() {
  if (g_Game.currentRoom == Room_First()) {
    Code_RuntimeError("Moving to previous room before the first room.", true);
    g_Game.newRoom = kNewRoomEndAtOnce;
    return;
  }
  Command_RoomGoto(Room_Previous(g_Game.currentRoom));
}

namespace {

// motion: speed and direction set before the create event, or null.
CInstance* CreateInstance(int32_t object, float x, float y, const float* motion) {
  if (Object_Exists(object) == 0) {
    ReportNumber("Creating instance for non-existing object: ", object, false);
    return nullptr;
  }
  // Without a current room there is nothing to hold the instance, and null comes back with no
  // message.
  if (g_RunState.pRoom == nullptr) return nullptr;
  CInstance* const inst = g_RunState.pRoom->CreateInstance(object, x, y);
  // Set ahead of the create event, so that event's code sees the motion and may still change it.
  if (motion != nullptr) {
    Instance_SetSpeed(inst, motion[0]);
    Instance_SetDirection(inst, motion[1]);
  }
  PerformEvent_Instance(inst, inst, eEventCreate, 0);
  // Set only after the create event has returned, so during that event the flag is not yet set by
  // this function.
  inst->m_created = true;
  return inst;
}

}  // namespace

CInstance* Command_InstanceCreate(int32_t object, float x, float y) { return CreateInstance(object, x, y, nullptr); }

CInstance* Command_InstanceCreateMoving(int32_t object, float x, float y, float speed, float direction) {
  const float motion[2] = {speed, direction};
  return CreateInstance(object, x, y, motion);
}

void Command_InstanceDestroy(CInstance* inst) {
  if (inst == nullptr || inst->m_destroyEventDone) return;
  // Set before the event is performed: a destroy event that destroys its own instance again
  // returns at the test above instead of recursing without end.
  inst->m_destroyEventDone = true;
  PerformEvent_Instance(inst, inst, eEventDestroy, 0);
  Instance_Mark(inst);
}

void Command_InstanceChange(CInstance* inst, int32_t object, bool performEvents) {
  if (inst == nullptr) return;
  if (Object_Exists(object) == 0) {
    ReportNumber("Asking to change into non-existing object: ", object, false);
    return;
  }
  // Changing into the object it already has performs no events, even with performEvents set.
  if (object == inst->m_objectIndex) return;
  // Performed while the instance still has its old object; the create event below follows the
  // change and so belongs to the new one. An instance whose destroy event was already performed
  // does not get it a second time.
  if (performEvents && !inst->m_destroyEventDone) PerformEvent_Instance(inst, inst, eEventDestroy, 0);
  inst->ChangeObject(object);
  if (performEvents) PerformEvent_Instance(inst, inst, eEventCreate, 0);
}

void Command_SetSprite(CInstance* inst, int32_t sprite) {
  if (inst == nullptr) return;
  if (Sprite_Exists(sprite) == 0) {
    ReportNumber("Setting instance to non-existing sprite: ", sprite, false);
    return;
  }
  inst->SetSprite(sprite);
}

// The walks of the position commands pass over the instances that the events
// they perform create.
void Command_PositionDestroy(float x, float y) {
  // Taken before the walk: an instance created by a destroy event carries a later stamp and is
  // passed over, so an object that spawns a copy of itself at the point cannot keep the walk
  // going.
  const uint64_t stamp = Instance_TakePassStamp();
  Command_ForEachInList(*g_Instances.pRunList, [&](CInstance* inst) {
    if (Command_IsActive(inst) && inst->m_creationStamp <= stamp && !inst->m_destroyEventDone &&
        Instance_CollidePoint(inst, true, x, y) != 0)
      Command_InstanceDestroy(inst);
    return true;
  });
}

void Command_PositionChange(int32_t object, float x, float y, bool performEvents) {
  // Checked once up front, so a missing object gives one message rather than one for each instance
  // at the point.
  if (Object_Exists(object) == 0) {
    ReportNumber("Asking to change into non-existing object: ", object, false);
    return;
  }
  const uint64_t stamp = Instance_TakePassStamp();
  Command_ForEachInList(*g_Instances.pRunList, [&](CInstance* inst) {
    if (Command_IsActive(inst) && inst->m_creationStamp <= stamp && Instance_CollidePoint(inst, true, x, y) != 0)
      Command_InstanceChange(inst, object, performEvents);
    return true;
  });
}

void Command_ScreenSave(const char* name) {
  if (name == nullptr || name[0] == '\0') {
    Code_RuntimeError("Trying to save screen to empty image file name.", false);
    return;
  }
  // The name maps into the local folder; one that leads out of it writes nothing.
  GR_Screen_Save_Rect(name, 0, 0, GR_AppSurface_Get_Width(), GR_AppSurface_Get_Height());
}
