// Motion of an instance: the coupling of speed and direction with hspeed and
// vspeed, friction and gravity, and following a path. Every operation that
// changes the motion marks the instance's bounding box for recomputation.
//
// Geometry is single precision: positions, speeds and angles are floats,
// angles in degrees counter-clockwise on screen with y pointing down
// (direction 90 is up). Motion values within 0.0001 of an integer are snapped
// to it, so that cos(90) leaves no residue in hspeed.
#pragma once

#include <cstdint>

class CInstance;

// The integer nearest to v, halves to the even neighbour (double precision).
int32_t Motion_Round(double v);
// v, or the integer nearest to it when it lies within 0.0001 of that integer.
float Motion_Snap(float v);

// hspeed and vspeed from speed and direction, each snapped.
void Instance_ComputeHVSpeed(CInstance* inst);
// direction (0 up to 360) and speed from hspeed and vspeed, each snapped.
void Instance_ComputeSpeedDirection(CInstance* inst);
// speed: nothing when equal, else stored and hspeed / vspeed recomputed.
void Instance_SetSpeed(CInstance* inst, float speed);
// direction wrapped into 0 .. 360; hspeed / vspeed are always recomputed.
void Instance_SetDirection(CInstance* inst, float direction);
// hspeed / vspeed: nothing when equal, else stored and speed and direction
// recomputed.
void Instance_SetHSpeed(CInstance* inst, float hspeed);
void Instance_SetVSpeed(CInstance* inst, float vspeed);
// motion_add and gravity: adds a vector of length len in direction dir.
void Instance_AddMotion(CInstance* inst, float dir, float len);
// Friction, then gravity: once per step in the motion stage.
void Instance_ApplyFrictionGravity(CInstance* inst);

// Path end actions.
constexpr int32_t kPathActionStop = 0;
constexpr int32_t kPathActionRestart = 1;
constexpr int32_t kPathActionContinue = 2;
constexpr int32_t kPathActionReverse = 3;

// Starts following path index (a negative index stops the path; a missing or
// empty path, or a negative scale, sets path_index to -1). Unless relative,
// the instance is placed on the path's point at its start position.
void Instance_StartPath(CInstance* inst, int32_t index, bool relative, int32_t endAction, float speed, float scale,
                        float orientation);
// One step along the path. 1 when the end of the path was reached with a
// non-zero path speed, else 0. The instance ends at the path point with speed
// 0 and its direction along the travel.
int Instance_AdvancePath(CInstance* inst);
