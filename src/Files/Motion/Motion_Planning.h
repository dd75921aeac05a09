// Motion planning without a grid: single steps of an instance towards a goal
// (straight, or around obstacles along a potential field) and whole paths
// built from such steps. A spot is free for target -3 when no solid instance
// (with checkall, no instance) meets the instance there, and for any other
// target when no instance of that target does.
#pragma once

#include <cstdint>

class CInstance;
class CPath;

// The potential-field settings of the whole game; values below their bound
// are stored as the bound (1 for the three numbers).
struct MotionPlanningSettings {
  float maxRotation = 30.0f;  // degrees a potential step may turn
  float rotationStep = 10.0f; // degrees between probe directions
  float ahead = 3.0f;         // how many steps ahead the first probe looks
  bool onSpot = true;         // turn on the spot when no direction is free
};
extern MotionPlanningSettings g_MotionPlanning;
void MotionPlanning_SetSettings(float maxRotation, float rotationStep, float ahead, bool onSpot);

// Direction in degrees from (x1, y1) to (x2, y2), 0 right, 90 up.
float MotionPlanning_PointDirection(float x1, float y1, float x2, float y2);
// The smaller angle between two directions, 0 .. 180.
float MotionPlanning_AngleDifference(float a, float b);

// One step of stepsize along the straight line to the goal, taken when the
// spot is free. 1 when the goal was within reach (also when blocked), else 0.
int MotionPlanning_LinearStep(CInstance* inst, int32_t target, bool checkAll, float xgoal, float ygoal,
                              float stepsize);
// One step towards the goal, turning away from obstacles. 1 on the goal.
int MotionPlanning_PotentialStep(CInstance* inst, int32_t target, bool checkAll, float xgoal, float ygoal,
                                 float stepsize);
// Fills path with the steps to the goal (the instance is put back where it
// was). 1 when the goal was reached, else 0.
int MotionPlanning_LinearPath(CPath* path, CInstance* inst, int32_t target, bool checkAll, float xgoal, float ygoal,
                              float stepsize);
int MotionPlanning_PotentialPath(CPath* path, CInstance* inst, int32_t target, bool checkAll, float xgoal,
                                 float ygoal, float stepsize, float factor);
