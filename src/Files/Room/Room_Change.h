// The room change, as the frame driver carries it out between two frames:
// the end of the current room (its room end and game end events, the pending
// changes applied, the persistent instances carried out, the room kept or
// freed) and the start of the next (its stored copy or a new run copy, the
// carried instances entered, the create, game start and room start events,
// the creation code). Also the table of stored copies, one slot per room
// index (g_Game.ppStoredRooms), and the pending object, depth and activation
// changes that every stage of the game step applies.
#pragma once

#include <cstdint>

class CRoom;

void Room_Start(int32_t index, bool gameStart);
void Room_End(bool gameEnd);

// The stored copies: slots for count rooms (new slots empty); every copy
// freed with the table, leaving no current room.
void Room_GrowStoredRooms(int32_t count);
void Room_FreeStoredRooms();

// Frees the instances waiting to be carried into the next room (teardown).
void Room_FreeCarriedInstances();
// Carried instances: the persistent instances of a room that ends leave as
// copies (the originals are marked, so they go without a destroy event) and
// enter the next room with their ids, flagged as carried over.
void Room_CarryPersistentInstances(CRoom* room);
void Room_EnterCarriedInstances(CRoom* room);
void Room_ClearCarriedInstances();

// Applies the pending object changes, depth changes and activation changes
// of the current room (after every stage of the game step, and at room end).
void Room_ApplyPendingChanges();
// Empties the object-change and depth-change lists (start-up).
void Room_ClearPendingLists();
