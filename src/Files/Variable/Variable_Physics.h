// The phy_ builtin variables: an instance's physics body read and changed in
// room pixels and degrees. Each getter fails (0) without a body, and those
// that convert with the world's scale also without a world.
#pragma once

#include <cstdint>

#include "Files/Code/Variable_BuiltIn.h"

#define PHY_VAR_GET(name) int GV_Phy##name(CInstance* inst, int32_t index, RValue* out);
#define PHY_VAR_SET(name) int SV_Phy##name(CInstance* inst, int32_t index, const RValue* value);
PHY_VAR_GET(Rotation) PHY_VAR_SET(Rotation)
PHY_VAR_GET(PositionX) PHY_VAR_SET(PositionX)
PHY_VAR_GET(PositionY) PHY_VAR_SET(PositionY)
PHY_VAR_GET(AngularVelocity) PHY_VAR_SET(AngularVelocity)
PHY_VAR_GET(LinearVelocityX) PHY_VAR_SET(LinearVelocityX)
PHY_VAR_GET(LinearVelocityY) PHY_VAR_SET(LinearVelocityY)
PHY_VAR_GET(SpeedX) PHY_VAR_SET(SpeedX)
PHY_VAR_GET(SpeedY) PHY_VAR_SET(SpeedY)
PHY_VAR_GET(AngularDamping) PHY_VAR_SET(AngularDamping)
PHY_VAR_GET(LinearDamping) PHY_VAR_SET(LinearDamping)
PHY_VAR_GET(Bullet) PHY_VAR_SET(Bullet)
PHY_VAR_GET(FixedRotation) PHY_VAR_SET(FixedRotation)
PHY_VAR_GET(Active) PHY_VAR_SET(Active)
PHY_VAR_GET(Mass)
PHY_VAR_GET(Inertia)
PHY_VAR_GET(ComX)
PHY_VAR_GET(ComY)
PHY_VAR_GET(Speed)
PHY_VAR_GET(Dynamic)
PHY_VAR_GET(Kinematic)
PHY_VAR_GET(Sleeping)
PHY_VAR_GET(PositionXPrevious)
PHY_VAR_GET(PositionYPrevious)
PHY_VAR_GET(CollisionPoints)
PHY_VAR_GET(CollisionX)
PHY_VAR_GET(CollisionY)
PHY_VAR_GET(ColNormalX)
PHY_VAR_GET(ColNormalY)
#undef PHY_VAR_GET
#undef PHY_VAR_SET
