// Run commands: the routines behind the builtins that end or restart the
// game, change rooms and create, change and destroy instances. Room changes
// only set the room-change code; the frame driver carries them out at the end
// of the frame. Instance errors are reported as non-fatal run-time errors,
// room errors as fatal ones (code -400).
#pragma once

#include <cstdint>

class CInstance;

// Asks for the game's end: the frame driver ends it (EndGame) after this
// frame.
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
// The same with the new instance's speed and then its direction set before
// its create event.
CInstance* Command_InstanceCreateMoving(int32_t object, float x, float y, float speed, float direction);
// The destroy event once, then the instance is marked.
void Command_InstanceDestroy(CInstance* inst);
void Command_InstanceChange(CInstance* inst, int32_t object, bool performEvents);
void Command_SetSprite(CInstance* inst, int32_t sprite);

// --- Places and positions (Command_Place.cpp) --------------------------------------
// The placement tests move the instance to the probe spot, test with precise
// checking and move it back. Marked and deactivated instances never meet.
// 1 when, placed at x, y, the instance meets no solid instance.
int Command_PlaceFree(CInstance* inst, float x, float y);
// 1 when, placed at x, y, it meets no instance at all.
int Command_PlaceEmpty(CInstance* inst, float x, float y);
// Placed at floor(x), floor(y): the first instance of the target (-3, an id
// or an object) that it meets, else null.
CInstance* Command_InstancePlace(CInstance* inst, int32_t target, float x, float y);
int Command_PlaceMeeting(CInstance* inst, int32_t target, float x, float y);
// The first instance of the target whose shape covers the point (precise).
CInstance* Command_InstancePosition(int32_t target, float x, float y);
int Command_PositionMeeting(int32_t target, float x, float y);
// Every instance of the active list covering the point: its destroy event
// (once), then marked.
void Command_PositionDestroy(float x, float y);
// Every instance of the active list covering the point changes into object.
void Command_PositionChange(int32_t object, float x, float y, bool performEvents);
// The first instance of the target that the shape meets; notMe skips inst
// (an id equal to its own gives none).
CInstance* Command_CollisionPoint(CInstance* inst, int32_t target, bool precise, bool notMe, float x, float y);
CInstance* Command_CollisionRectangle(CInstance* inst, int32_t target, bool precise, bool notMe, float x1, float y1,
                                      float x2, float y2);
// The ellipse inscribed in the rectangle.
CInstance* Command_CollisionEllipse(CInstance* inst, int32_t target, bool precise, bool notMe, float x1, float y1,
                                    float x2, float y2);
CInstance* Command_CollisionLine(CInstance* inst, int32_t target, bool precise, bool notMe, float x1, float y1,
                                 float x2, float y2);

// --- Motion (Command_Move.cpp) -----------------------------------------------------
// hspeed and vspeed towards the point, then the speed.
void Command_MoveTowardsPoint(CInstance* inst, float x, float y, float speed);
// x and y rounded (halves to even) to multiples of the snaps above 0.
void Command_MoveSnap(CInstance* inst, float hsnap, float vsnap);
// Wraps a moving instance around the room: leaving by the left or right edge
// (top or bottom) in the direction of its speed, it comes in at the other,
// the sprite's scaled width (height) beyond it.
void Command_MoveWrap(CInstance* inst, bool horizontal, bool vertical);
// One pixel at a time in direction, at most rnd(distance) steps (1000 for a
// distance of 0 or less), against solid instances or, with all, every one.
// Contact moves while the next spot is free (nothing when the instance is
// not free where it stands); outside moves while the spot it is on is not.
void Command_MoveContact(CInstance* inst, bool all, float direction, float distance);
void Command_MoveOutside(CInstance* inst, bool all, float direction, float distance);
// Bounces off solid instances (every instance with all): the simple bounce
// reverses the blocked speed components, the advanced one probes directions
// 10 degrees apart.
void Command_MoveBounce(CInstance* inst, bool advanced, bool all);

// --- Files -------------------------------------------------------------------------
// Reads the screen back at the application surface's size and writes it as a
// PNG file under the name in the local folder (a name that maps outside it
// writes nothing). An empty or null name is a run-time error.
void Command_ScreenSave(const char* name);
