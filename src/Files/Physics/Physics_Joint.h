// Joint creation for the joint builtins. Positions are metres (world), angles
// radians; each creator wakes both bodies, checks the values Box2D would stop
// on, and returns the new joint id or -1.
#pragma once

#include <cstdint>

class CPhysicsWorld;
class CPhysicsObject;

// The library's kind numbers, rope included (a distance joint with a
// maximum length here).
constexpr int32_t kJointRevolute = 1;
constexpr int32_t kJointPrismatic = 2;
constexpr int32_t kJointDistance = 3;
constexpr int32_t kJointPulley = 4;
// The numbering jumps from 4 to 6, so these values do not form an unbroken range to loop over or
// index by.
constexpr int32_t kJointGear = 6;
constexpr int32_t kJointWheel = 7;
constexpr int32_t kJointWeld = 8;
constexpr int32_t kJointFriction = 9;
constexpr int32_t kJointRope = 10;

int32_t Physics_CreateDistanceJoint(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, float x1, float y1,
                                    float x2, float y2, bool collide);
// Box2D gives this joint the same type as a distance joint. DrawDebug tells the two apart by
// m_rope in the joint's record, and leaves ropes undrawn.
int32_t Physics_CreateRopeJoint(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2,
                                float y2, float maxLength, bool collide);
// The limits are radians, while CPhysicsObject::SetRotation takes degrees: a quarter turn is about
// 1.5708 here and 90 there.
int32_t Physics_CreateRevoluteJoint(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, float x, float y,
                                    float lower, float upper, bool limit, float maxMotorTorque, float motorSpeed,
                                    bool motor, bool collide);
// Here lower and upper are distances along the axis, not angles as in the revolute joint.
int32_t Physics_CreatePrismaticJoint(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, float x, float y,
                                     float axisX, float axisY, float lower, float upper, bool limit,
                                     float maxMotorForce, float motorSpeed, bool motor, bool collide);
int32_t Physics_CreatePulleyJoint(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, float gx1, float gy1,
                                  float gx2, float gy2, float lx1, float ly1, float lx2, float ly2, float ratio,
                                  bool collide);
int32_t Physics_CreateWheelJoint(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, float x, float y,
                                 float axisX, float axisY, bool motor, float maxMotorTorque, float motorSpeed,
                                 float frequency, float dampingRatio, bool collide);
// joint1 and joint2 are ids from earlier creator calls, so those joints must exist first. Box2D
// gears accept revolute and prismatic joints, and the gear must be destroyed before either of them
// because it keeps pointers to both.
int32_t Physics_CreateGearJoint(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, int32_t joint1,
                                int32_t joint2, float ratio);
// Box2D 2.4 describes a soft weld by stiffness and damping, so frequency and dampingRatio need
// converting before they reach its definition.
int32_t Physics_CreateWeldJoint(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, float x, float y,
                                float referenceAngle, float frequency, float dampingRatio, bool collide);
int32_t Physics_CreateFrictionJoint(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, float x, float y,
                                    float maxForce, float maxTorque, bool collide);
