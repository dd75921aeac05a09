// The physics builtins: each reads its arguments, finds the current room's
// world, the fixture, body, joint or particle group named, and calls the
// physics area. Ids and indices are rounded (halves to even), numbers narrowed
// to single precision, positions and lengths in pixels turned into metres
// with the world's scale and angles in degrees into radians.
#include "Files/Function/Function_Physics.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Files/Base/RealToInt.h"
#include "Files/Buffer/Buffer_Class.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Function.h"
#include "Files/Command/Command_Targets.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Physics/Physics_Class.h"
#include "Files/Physics/Physics_Draw.h"
#include "Files/Physics/Physics_Joint.h"
#include "Files/Room/Room_Class.h"
#include "Files/Step/Run_Main.h"
#include "Files/Support/DS/DS_List.h"
#include "Files/Support/DS/Support_Data_Structures.h"

namespace {

// Held as a float so that the angle conversions stay in single precision: 90 * kPi / 180.0f gives
// about 1.5707964. Using a double here could change the last bits of the results.
constexpr float kPi = 3.1415927f;
constexpr const char* kNoWorld = "The current room does not have a physics world representation";
constexpr const char* kNoRoom = "No room is available to create a physics world for";
constexpr const char* kNoFixture = "The physics fixture does not exist";
constexpr const char* kNoBody = "The instance does not have an associated physics representation";
constexpr const char* kNoJoint = "A joint does not exist";
// Used both when binding and when removing a fixture, so its wording reaches scripts from two
// builtins.
constexpr const char* kBindNoWorld = "Cannot bind a fixture if no physics world exists for the current room";
constexpr const char* kNotValid = "  is not valid.";

// A thin view of one call's arguments with a reader for each kind of number. It borrows the array
// and copies nothing, so it must not outlive the call it was built in.
struct Args {
  int argc;
  const RValue* arg;
  double D(int n) const { return Code_GetArgRealOrZero(argc, arg, n); }
  // Halves go to the even neighbour, so 2.5 reads as 2 and 3.5 as 4.
  int32_t I(int n) const { return Real_QuantityRoundToInt32(D(n)); }
  // Uses a different conversion from I. Only the group queries in GroupGet read their id through
  // it, so swapping the two could select another group for fractional ids.
  int32_t T(int n) const { return Real_QuantityToInt32(D(n)); }
  float N(int n) const { return float(D(n)); }
  // Strictly above 0.5: exactly 0.5 is false, and so is NaN, because the comparison fails.
  bool B(int n) const { return D(n) > 0.5; }
  // Flags: converted to unsigned 32 bits by truncation.
  uint32_t U(int n) const {
    const double v = D(n);
    // Written as a negated comparison so that NaN also lands here and gives 0. The bound lies just
    // under the largest 64-bit signed value, about 9.22e18, beyond which the cast below would be
    // undefined.
    if (!(std::fabs(v) < 9.2e18)) return 0;
    // Going through 64 signed bits lets negative numbers wrap: -1 becomes 0xFFFFFFFF, and
    // 4294967297 keeps its low 32 bits and becomes 1.
    return uint32_t(int64_t(v));
  }
};

// Returns void so that a handler can report and leave in one statement, as in "return
// Error(kNoRoom);".
void Error(const char* text) { Code_RuntimeError(text, false); }

void NamedError(const char* name, const char* text) {
  char message[512];
  // Puts the script name in front, giving for example "physics_particle_count() The current room
  // does not have ...". A text longer than the buffer is cut by snprintf and still ends in a null.
  std::snprintf(message, sizeof message, "%s() %s", name, text);
  Error(message);
}

// Folds two cases into one null: no current room, and a room without a physics world. The world is
// looked up afresh on each call, so the builtins follow a change of room.
CPhysicsWorld* RoomWorld() { return g_RunState.pRoom != nullptr ? g_RunState.pRoom->m_pPhysicsWorld : nullptr; }

// The world, or null after the plain message.
CPhysicsWorld* NeedWorld() {
  CPhysicsWorld* const w = RoomWorld();
  if (w == nullptr) Error(kNoWorld);
  return w;
}

// The world, or null after "name() <message>".
CPhysicsWorld* NeedWorldNamed(const char* name) {
  // The name is used only for the message; it plays no part in finding the world.
  CPhysicsWorld* const w = RoomWorld();
  if (w == nullptr) NamedError(name, kNoWorld);
  return w;
}

CPhysicsFixture* NeedFixture(int32_t id) {
  // Reports an unknown id itself, so callers only have to stop on null and must not add a second
  // message.
  CPhysicsFixture* const f = CPhysicsFixture::Find(id);
  if (f == nullptr) Error(kNoFixture);
  return f;
}

CPhysicsObject* NeedBody(CInstance* self) {
  // A call without a self instance and an instance without a body end in the same message.
  CPhysicsObject* const obj = self != nullptr ? self->m_pPhysicsBody : nullptr;
  if (obj == nullptr) Error(kNoBody);
  return obj;
}

// Skips instances marked or deactivated. ForTargets applies this to the room list and to objects,
// not to a single instance named by its id.
bool InPlay(const CInstance* inst) { return !inst->m_marked && !inst->m_deactivated; }

// Calls visit for each instance a target names (self, all, an object, an
// instance id); false when the id names no instance (reported by the caller).
template <typename Visit>
bool ForTargets(CInstance* self, int32_t target, Visit visit) {
  // Self is turned into its instance id and then takes the id branch at the end. Without a self
  // the target becomes the negative number -4.
  if (target == kTargetSelf) target = self != nullptr ? self->m_id : -4;
  if (target == kTargetAll) {
    // No room means nothing to visit, which is not a bad target, so the caller reports nothing.
    if (g_RunState.pRoom == nullptr) return true;
    for (CInstance* inst = g_RunState.pRoom->m_Active.m_pFirst; inst != nullptr;) {
      // The next link is read before visit runs, so the walk can go on even if visit changes this
      // instance's place in the list.
      CInstance* const next = inst->m_pNext;
      if (InPlay(inst)) visit(inst);
      inst = next;
    }
    return true;
  }
  // Numbers from 0 up to kFirstInstanceId are object indices and larger ones are instance ids. An
  // object without instances still returns true.
  if (target >= 0 && target < kFirstInstanceId) {
    Command_ForEachOfObject(target, [&](CInstance* inst) {
      if (InPlay(inst)) visit(inst);
      // True keeps the walk going to the next instance; ResolveInstance returns false to stop at
      // the first.
      return true;
    });
    return true;
  }
  if (target >= kFirstInstanceId) {
    CInstance* const inst = Instance_FindById(target);
    // The one case that returns false: an instance id that finds nothing.
    if (inst == nullptr) return false;
    visit(inst);
  }
  // Also reached by a negative target that matched no branch above, which therefore visits nothing
  // and raises no message.
  return true;
}

// Writes out the signature that BuiltinRecord expects, so every handler has the same parameter
// names. The helper macros below depend on those names.
#define PHY(name) void name(RValue& Result, CInstance* self, CInstance* other, int argc, RValue* arg)
// Silences the warnings for unused parameters and declares the argument view a. It ends without a
// semicolon, so the line that uses it supplies one, and it must stand in a handler's own scope for
// a to be visible.
#define PHY_ARGS   \
  (void)Result;    \
  (void)self;      \
  (void)other;     \
  [[maybe_unused]] const Args a{argc, arg}

// --- World -------------------------------------------------------------------------------------

PHY(F_PhysicsWorldCreate) {
  PHY_ARGS;
  if (g_RunState.pRoom == nullptr) return Error(kNoRoom);
  CPhysicsWorld* const w = g_RunState.pRoom->m_pPhysicsWorld;
  // A second create in the same room keeps the world and what is in it, and replaces only the
  // scale and the update speed. Lengths already converted with the old scale are not converted
  // again here.
  if (w != nullptr) {
    w->m_scale = a.N(0);
    w->m_updateSpeed = g_RunState.pRoom->m_speed;
    return;
  }
  // The new world starts with the room's speed as its update speed, which
  // physics_world_update_speed can change later. The room holds the pointer.
  g_RunState.pRoom->m_pPhysicsWorld = CPhysicsWorld::Create(g_RunState.pRoom->m_speed, a.N(0));
}

CPhysicsWorld* NeedRoomAndWorld() {
  // Tells a missing room apart from a room without a world; NeedWorld alone would give the world
  // message for both.
  if (g_RunState.pRoom == nullptr) {
    Error(kNoRoom);
    return nullptr;
  }
  return NeedWorld();
}

PHY(F_PhysicsWorldGravity) {
  PHY_ARGS;
  // Both components are passed as given, not multiplied by the pixel scale, unlike positions.
  if (CPhysicsWorld* const w = NeedRoomAndWorld()) w->SetGravity(a.N(0), a.N(1));
}

PHY(F_PhysicsWorldUpdateSpeed) {
  PHY_ARGS;
  if (CPhysicsWorld* const w = NeedRoomAndWorld()) w->m_updateSpeed = a.I(0);
}

PHY(F_PhysicsWorldUpdateIterations) {
  PHY_ARGS;
  if (CPhysicsWorld* const w = NeedRoomAndWorld()) w->m_iterations = a.I(0);
}

PHY(F_PhysicsPauseEnable) {
  PHY_ARGS;
  CPhysicsWorld* const w = RoomWorld();
  // Tests RoomWorld directly and so gives the prefixed message, where the world builtins above use
  // the plain one.
  if (w == nullptr) return NamedError("physics_pause_enable", kNoWorld);
  w->m_paused = a.D(0) > 0.5;
}

PHY(F_PhysicsWorldDrawDebug) {
  PHY_ARGS;
  // The argument is a set of bits, hence the unsigned read, which keeps bit 31.
  if (CPhysicsWorld* const w = NeedWorld()) w->DrawDebug(a.U(0));
}

// --- Fixtures ----------------------------------------------------------------------------------

PHY(F_PhysicsFixtureCreate) {
  PHY_ARGS;
  // Needs neither a room nor a world. The returned id is what the other fixture builtins pass to
  // NeedFixture.
  Code_ReturnReal(Result, CPhysicsFixture::Create()->m_id);
}

PHY(F_PhysicsFixtureSetCircleShape) {
  PHY_ARGS;
  // The fixture is looked up before the world, so with neither present only the fixture message
  // appears. The other shape builtins that convert lengths keep this order.
  CPhysicsFixture* const f = NeedFixture(a.I(0));
  if (f == nullptr) return;
  // The world is needed only for its scale: with 0.1 metres per pixel, a radius of 32 becomes 3.2.
  // A shape therefore keeps the scale in force when it was set.
  if (CPhysicsWorld* const w = NeedWorld()) f->SetCircle(a.N(1) * w->m_scale);
}

PHY(F_PhysicsFixtureSetBoxShape) {
  PHY_ARGS;
  CPhysicsFixture* const f = NeedFixture(a.I(0));
  if (f == nullptr) return;
  if (CPhysicsWorld* const w = NeedWorld()) f->SetBox(a.N(1) * w->m_scale, a.N(2) * w->m_scale);
}

PHY(F_PhysicsFixtureSetPolygonShape) {
  PHY_ARGS;
  // Only the kind of shape is chosen here; the corners follow through physics_fixture_add_point.
  // With no length to convert, no world is needed.
  if (CPhysicsFixture* const f = NeedFixture(a.I(0))) f->SetPolygon();
}

PHY(F_PhysicsFixtureSetEdgeShape) {
  PHY_ARGS;
  CPhysicsFixture* const f = NeedFixture(a.I(0));
  if (f == nullptr) return;
  CPhysicsWorld* const w = NeedWorld();
  if (w == nullptr) return;
  const float s = w->m_scale;
  // Two end points, each an x and y in pixels, so all four numbers take the scale.
  f->SetEdge(a.N(1) * s, a.N(2) * s, a.N(3) * s, a.N(4) * s);
}

PHY(F_PhysicsFixtureSetChainShape) {
  PHY_ARGS;
  // The flag is rounded first and then compared with 0: 0.5 rounds to 0 and is false, 0.6 rounds
  // to 1 and is true, and negative numbers are false.
  if (CPhysicsFixture* const f = NeedFixture(a.I(0))) f->SetChain(a.I(1) > 0);
}

PHY(F_PhysicsFixtureAddPoint) {
  PHY_ARGS;
  CPhysicsFixture* const f = NeedFixture(a.I(0));
  if (f == nullptr) return;
  CPhysicsWorld* const w = NeedWorld();
  if (w == nullptr) return;
  // AddPoint returns 0 when it turns the point down, and that alone raises the message. Both
  // coordinates are converted to metres first.
  if (f->AddPoint(a.N(1) * w->m_scale, a.N(2) * w->m_scale) == 0) {
    Error("The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points");
  }
}

PHY(F_PhysicsFixtureSetDensity) {
  PHY_ARGS;
  // The value goes into the fixture's Box2D definition as given. Nothing here limits its range or
  // touches a body.
  if (CPhysicsFixture* const f = NeedFixture(a.I(0))) f->m_def.density = a.N(1);
}
PHY(F_PhysicsFixtureSetRestitution) {
  PHY_ARGS;
  if (CPhysicsFixture* const f = NeedFixture(a.I(0))) f->m_def.restitution = a.N(1);
}
PHY(F_PhysicsFixtureSetFriction) {
  PHY_ARGS;
  if (CPhysicsFixture* const f = NeedFixture(a.I(0))) f->m_def.friction = a.N(1);
}
PHY(F_PhysicsFixtureSetCollisionGroup) {
  PHY_ARGS;
  // Box2D keeps the group in 16 signed bits, and its sign matters: equal positive groups always
  // collide, equal negative ones never do. Numbers should stay within -32768 to 32767, since 40000
  // would turn into -25536.
  if (CPhysicsFixture* const f = NeedFixture(a.I(0))) f->m_def.filter.groupIndex = int16_t(a.I(1));
}
PHY(F_PhysicsFixtureSetSensor) {
  PHY_ARGS;
  if (CPhysicsFixture* const f = NeedFixture(a.I(0))) f->m_def.isSensor = a.I(1) > 0;
}
PHY(F_PhysicsFixtureSetLinearDamping) {
  PHY_ARGS;
  // Damping is kept on the fixture itself and not in m_def, because in Box2D it belongs to a body
  // and not to a fixture.
  if (CPhysicsFixture* const f = NeedFixture(a.I(0))) f->m_linearDamping = a.N(1);
}
PHY(F_PhysicsFixtureSetAngularDamping) {
  PHY_ARGS;
  if (CPhysicsFixture* const f = NeedFixture(a.I(0))) f->m_angularDamping = a.N(1);
}
PHY(F_PhysicsFixtureSetAwake) {
  PHY_ARGS;
  if (CPhysicsFixture* const f = NeedFixture(a.I(0))) f->m_awake = a.I(1) > 0;
}
PHY(F_PhysicsFixtureSetKinematic) {
  PHY_ARGS;
  // Takes only the fixture id and can only switch the flag on; no builtin here switches it off
  // again.
  if (CPhysicsFixture* const f = NeedFixture(a.I(0))) f->m_kinematic = true;
}

void Bind(RValue& Result, CInstance* self, const Args& a, float ox, float oy) {
  // Set first so that each early exit below leaves the script with -1.
  Code_ReturnReal(Result, -1);
  CPhysicsFixture* const f = NeedFixture(a.I(0));
  if (f == nullptr) return;
  CPhysicsWorld* const w = RoomWorld();
  if (w == nullptr) return Error(kBindNoWorld);
  int32_t result = -1;
  // One call may bind several instances, each through its own BindFixture, but only one number can
  // be returned: with three instances of an object it is the third one's. If none is visited the
  // result stays -1.
  const bool found = ForTargets(self, a.I(1), [&](CInstance* inst) { result = w->BindFixture(f, inst, ox, oy); });
  // Only an instance id that finds nothing is reported; an object without instances gives -1
  // silently.
  if (!found) Error(kNotValid);
  Code_ReturnReal(Result, result);
}

PHY(F_PhysicsFixtureBind) {
  PHY_ARGS;
  Bind(Result, self, a, 0.0f, 0.0f);
}
PHY(F_PhysicsFixtureBindExt) {
  PHY_ARGS;
  // The two offsets are passed on as given, without the world's scale; the plain bind uses 0 for
  // both.
  Bind(Result, self, a, a.N(2), a.N(3));
}
PHY(F_PhysicsFixtureDelete) {
  PHY_ARGS;
  // The id goes straight to Delete with no lookup, so an unknown id raises no message from here.
  CPhysicsFixture::Delete(a.I(0));
}

// --- Bodies ------------------------------------------------------------------------------------

// Self's body and the world, or null after the message.
CPhysicsObject* BodyAndWorld(CInstance* self) {
  // The body is tested first, so its message wins when the world is absent too. A non-null return
  // also promises that RoomWorld() is not null, which the callers below rely on.
  CPhysicsObject* const obj = NeedBody(self);
  if (obj == nullptr) return nullptr;
  return NeedWorld() != nullptr ? obj : nullptr;
}

PHY(F_PhysicsApplyForce) {
  PHY_ARGS;
  if (CPhysicsObject* const o = BodyAndWorld(self)) {
    // Not tested for null because BodyAndWorld has just checked it.
    const float s = RoomWorld()->m_scale;
    // The first pair is the point of attack in pixels and takes the scale; the second pair is the
    // force and is passed as given. The three builtins after this one split their arguments in the
    // same way.
    o->ApplyForce(a.N(0) * s, a.N(1) * s, a.N(2), a.N(3));
  }
}
PHY(F_PhysicsApplyImpulse) {
  PHY_ARGS;
  if (CPhysicsObject* const o = BodyAndWorld(self)) {
    const float s = RoomWorld()->m_scale;
    o->ApplyImpulse(a.N(0) * s, a.N(1) * s, a.N(2), a.N(3));
  }
}
PHY(F_PhysicsApplyLocalForce) {
  PHY_ARGS;
  if (CPhysicsObject* const o = BodyAndWorld(self)) {
    const float s = RoomWorld()->m_scale;
    o->ApplyLocalForce(a.N(0) * s, a.N(1) * s, a.N(2), a.N(3));
  }
}
PHY(F_PhysicsApplyLocalImpulse) {
  PHY_ARGS;
  if (CPhysicsObject* const o = BodyAndWorld(self)) {
    const float s = RoomWorld()->m_scale;
    o->ApplyLocalImpulse(a.N(0) * s, a.N(1) * s, a.N(2), a.N(3));
  }
}
PHY(F_PhysicsApplyTorque) {
  PHY_ARGS;
  // Needs only the body, since nothing here is a length to convert.
  if (CPhysicsObject* const o = NeedBody(self)) o->ApplyTorque(a.N(0));
}
PHY(F_PhysicsApplyAngularImpulse) {
  PHY_ARGS;
  if (CPhysicsObject* const o = BodyAndWorld(self)) o->ApplyAngularImpulse(a.N(0));
}
PHY(F_PhysicsMassProperties) {
  PHY_ARGS;
  if (CPhysicsObject* const o = BodyAndWorld(self)) {
    const float s = RoomWorld()->m_scale;
    // Only arguments 1 and 2 are lengths and take the scale; arguments 0 and 3 are passed as
    // given.
    o->SetMassData(a.N(0), a.N(1) * s, a.N(2) * s, a.N(3));
  }
}
PHY(F_PhysicsSetDensity) {
  PHY_ARGS;
  if (CPhysicsObject* const o = NeedBody(self)) {
    // Argument 0 is the number of a fixture on self's body, not the id that physics_fixture_create
    // returns.
    o->SetFixtureDensity(a.I(0), a.N(1));
    // Written only when there is a body, so after the error message the result is left as the
    // caller set it.
    Code_ReturnReal(Result, 0);
  }
}
PHY(F_PhysicsSetFriction) {
  PHY_ARGS;
  if (CPhysicsObject* const o = NeedBody(self)) {
    o->SetFixtureFriction(a.I(0), a.N(1));
    Code_ReturnReal(Result, 0);
  }
}
PHY(F_PhysicsSetRestitution) {
  PHY_ARGS;
  if (CPhysicsObject* const o = NeedBody(self)) {
    o->SetFixtureRestitution(a.I(0), a.N(1));
    Code_ReturnReal(Result, 0);
  }
}
PHY(F_PhysicsGetDensity) {
  PHY_ARGS;
  const CPhysicsObject* const o = NeedBody(self);
  // Returns -1 when self has no body. The conditional covers this because NeedBody has already
  // given the message.
  Code_ReturnReal(Result, o != nullptr ? o->GetFixtureDensity(a.I(0)) : -1.0f);
}
PHY(F_PhysicsGetFriction) {
  PHY_ARGS;
  const CPhysicsObject* const o = NeedBody(self);
  Code_ReturnReal(Result, o != nullptr ? o->GetFixtureFriction(a.I(0)) : -1.0f);
}
PHY(F_PhysicsGetRestitution) {
  PHY_ARGS;
  const CPhysicsObject* const o = NeedBody(self);
  Code_ReturnReal(Result, o != nullptr ? o->GetFixtureRestitution(a.I(0)) : -1.0f);
}

PHY(F_PhysicsRemoveFixture) {
  PHY_ARGS;
  Code_ReturnReal(Result, -1);
  // Nothing is read from the world here, but without one the builtin stops before it looks at the
  // targets.
  if (RoomWorld() == nullptr) return Error(kBindNoWorld);
  const int32_t target = a.I(0);
  const int32_t index = a.I(1);
  int32_t result = -1;
  const bool found = ForTargets(self, target, [&](CInstance* inst) {
    // Instances without a body are passed over and leave result alone, so the script gets the
    // answer of the last instance that had one, or -1 if none did.
    if (inst->m_pPhysicsBody != nullptr) result = inst->m_pPhysicsBody->RemoveFixture(index);
  });
  if (!found) Error(kNotValid);
  Code_ReturnReal(Result, result);
}

PHY(F_PhysicsTestOverlap) {
  PHY_ARGS;
  Code_ReturnReal(Result, 0);
  // Self must have a body, because it is self's shape that is tried at the given place; the result
  // is then still 0.
  if (BodyAndWorld(self) == nullptr) return;
  const CPhysicsWorld* const w = RoomWorld();
  // Position in pixels to metres and angle in degrees to radians: with a scale of 0.1, x = 50
  // becomes 5, and 180 degrees becomes kPi.
  const float x = a.N(0) * w->m_scale, y = a.N(1) * w->m_scale, angle = a.N(2) * kPi / 180.0f;
  int overlap = 0;
  const bool found = ForTargets(self, a.I(3), [&](CInstance* inst) {
    // The walk cannot be stopped from inside visit, so once an overlap is found the remaining
    // instances are visited without a test. The first result other than 0 is the one returned.
    if (overlap == 0) overlap = w->TestOverlap(self, inst, x, y, angle);
  });
  if (!found) Error("physics_test_overlap:   is not valid.");
  Code_ReturnReal(Result, overlap);
}

PHY(F_PhysicsDrawDebug) {
  PHY_ARGS;
  CPhysicsWorld* const w = NeedWorld();
  // Only the absent world gives a message; an instance without a body is simply not drawn.
  if (w == nullptr || self == nullptr || self->m_pPhysicsBody == nullptr) return;
  // The inverse scale takes metres back to pixels: 0.1 metres per pixel gives a factor of 10.
  self->m_pPhysicsBody->DrawDebug(1.0f / w->m_scale);
}

// --- Joints ------------------------------------------------------------------------------------

CInstance* ResolveInstance(CInstance* self, CInstance* other, int32_t value) {
  // Unlike ForTargets, this picks a single instance, because a joint links exactly two bodies. It
  // also understands "other", and it does not filter out marked or deactivated instances.
  if (value == kTargetSelf) return self;
  if (value == kTargetOther) return other;
  if (value >= kFirstInstanceId) return Instance_FindById(value);
  CInstance* first = nullptr;
  // For an object index, returning false ends the walk at its first instance. An object without
  // instances leaves first null, which JointBodies reports.
  Command_ForEachOfObject(value, [&](CInstance* inst) {
    first = inst;
    return false;
  });
  return first;
}

// Resolves the two instance arguments and checks bodies and world; false
// after the message.
bool JointBodies(CInstance* self, CInstance* other, const Args& a, const char* name, CPhysicsObject** pa,
                 CPhysicsObject** pb, bool gear) {
  CInstance* inst[2];
  for (int n = 0; n < 2; ++n) {
    // Arguments 0 and 1 are the two instances in every joint create builtin, which is why their
    // own numbers start at 2.
    inst[n] = ResolveInstance(self, other, a.I(n));
    if (inst[n] == nullptr) {
      char text[256];
      std::snprintf(text, sizeof text, "Unable to find instance: %d", a.I(n));
      Error(text);
      return false;
    }
  }
  if (inst[0]->m_pPhysicsBody == nullptr || inst[1]->m_pPhysicsBody == nullptr) {
    // With a body lacking, an absent world is the more basic cause and is named first; otherwise
    // the message carries the builtin's name.
    if (RoomWorld() == nullptr) {
      Error(kNoWorld);
    } else {
      char text[256];
      std::snprintf(text, sizeof text, "%s: An instance does not have an associated physics representation", name);
      Error(text);
    }
    return false;
  }
  // A gear joint ties two existing joints together, so the ids in arguments 2 and 3 must both be
  // found before anything is created.
  if (gear && (CPhysicsJoint::Find(a.I(2)) == nullptr || CPhysicsJoint::Find(a.I(3)) == nullptr)) {
    Error(kNoJoint);
    return false;
  }
  CPhysicsWorld* const w = NeedWorld();
  if (w == nullptr) return false;
  // Both bodies must be in this world: a joint across worlds would break the library.
  if (inst[0]->m_pPhysicsBody->m_pWorld != w || inst[1]->m_pPhysicsBody->m_pWorld != w) return false;
  *pa = inst[0]->m_pPhysicsBody;
  *pb = inst[1]->m_pPhysicsBody;
  // The two out pointers are written only on this path; on false the caller must not use them.
  return true;
}

// Opens a joint builtin: it sets the result to -1, returns from the whole handler if JointBodies
// fails, and declares A, B, w and s for the lines below. It must therefore be the first statement
// of a PHY handler. The world is not tested again because JointBodies has done so.
#define JOINT_START(name, gear)                                                      \
  PHY_ARGS;                                                                          \
  Code_ReturnReal(Result, -1);                                                               \
  CPhysicsObject *A = nullptr, *B = nullptr;                                         \
  if (!JointBodies(self, other, a, name, &A, &B, gear)) return;                      \
  CPhysicsWorld* const w = RoomWorld();                                              \
  const float s = w->m_scale

PHY(F_PhysicsJointDistanceCreate) {
  JOINT_START("physics_joint_distance_create", false);
  // Arguments 2 to 5 are two positions in pixels, one for each body. The last argument is a flag,
  // true above 0.5.
  Code_ReturnReal(Result, Physics_CreateDistanceJoint(w, A, B, a.N(2) * s, a.N(3) * s, a.N(4) * s, a.N(5) * s, a.B(6)));
}
PHY(F_PhysicsJointRopeCreate) {
  JOINT_START("physics_rope_distance_create", false);
  // Argument 6 is a length too, so it takes the scale like the four coordinates before it.
  Code_ReturnReal(Result, Physics_CreateRopeJoint(w, A, B, a.N(2) * s, a.N(3) * s, a.N(4) * s, a.N(5) * s, a.N(6) * s,
                                          a.B(7)));
}
PHY(F_PhysicsJointRevoluteCreate) {
  JOINT_START("physics_joint_revolute_create", false);
  // Mixes units: arguments 2 and 3 are a position, 4 and 5 are angles in degrees, so 45 is passed
  // as about 0.785, and 7 and 8 are motor numbers passed as given.
  Code_ReturnReal(Result, Physics_CreateRevoluteJoint(w, A, B, a.N(2) * s, a.N(3) * s, a.N(4) * kPi / 180.0f,
                                              a.N(5) * kPi / 180.0f, a.B(6), a.N(7), a.N(8), a.B(9), a.B(10)));
}
PHY(F_PhysicsJointPrismaticCreate) {
  JOINT_START("physics_joint_prismatic_create", false);
  // Arguments 4 and 5 form a direction and take no scale, while 6 and 7 are distances along it and
  // do.
  Code_ReturnReal(Result, Physics_CreatePrismaticJoint(w, A, B, a.N(2) * s, a.N(3) * s, a.N(4), a.N(5), a.N(6) * s,
                                               a.N(7) * s, a.B(8), a.N(9), a.N(10), a.B(11), a.B(12)));
}
PHY(F_PhysicsJointPulleyCreate) {
  JOINT_START("physics_joint_pulley_create", false);
  // The four coordinates are scaled; arguments 6 to 10 are passed as given, so the script must
  // supply them in the units the joint expects.
  Code_ReturnReal(Result, Physics_CreatePulleyJoint(w, A, B, a.N(2) * s, a.N(3) * s, a.N(4) * s, a.N(5) * s, a.N(6),
                                            a.N(7), a.N(8), a.N(9), a.N(10), a.B(11)));
}
PHY(F_PhysicsJointWheelCreate) {
  JOINT_START("physics_joint_pulley_create", false);
  // Only the position in arguments 2 and 3 is scaled; the direction in 4 and 5 and the numbers
  // after the flag are not.
  Code_ReturnReal(Result, Physics_CreateWheelJoint(w, A, B, a.N(2) * s, a.N(3) * s, a.N(4), a.N(5), a.B(6), a.N(7), a.N(8),
                                           a.N(9), a.N(10), a.B(11)));
}
PHY(F_PhysicsJointGearCreate) {
  JOINT_START("physics_joint_gear_create", true);
  (void)s;
  // The two joint ids were found by JointBodies just before. No length is passed, so the scale s
  // that the macro declares goes unused here.
  Code_ReturnReal(Result, Physics_CreateGearJoint(w, A, B, a.I(2), a.I(3), a.N(4)));
}
PHY(F_PhysicsJointWeldCreate) {
  JOINT_START("physics_joint_pulley_create", false);
  // Argument 4 is an angle in degrees; the two numbers after it are passed as given.
  Code_ReturnReal(Result, Physics_CreateWeldJoint(w, A, B, a.N(2) * s, a.N(3) * s, a.N(4) * kPi / 180.0f, a.N(5), a.N(6),
                                          a.B(7)));
}
PHY(F_PhysicsJointFrictionCreate) {
  JOINT_START("physics_joint_pulley_create", false);
  Code_ReturnReal(Result, Physics_CreateFrictionJoint(w, A, B, a.N(2) * s, a.N(3) * s, a.N(4), a.N(5), a.B(6)));
}

PHY(F_PhysicsJointGetValue) {
  PHY_ARGS;
  // Joints are found by id alone, without the room's world. If the id is unknown the result is not
  // written.
  const CPhysicsJoint* const j = CPhysicsJoint::Find(a.I(0));
  if (j == nullptr) return Error(kNoJoint);
  // The second argument picks which of the joint's values to read. It comes back without unit
  // conversion here, as the setter below also passes its number unconverted.
  Code_ReturnReal(Result, j->GetValue(a.I(1)));
}
PHY(F_PhysicsJointSetValue) {
  PHY_ARGS;
  CPhysicsJoint* const j = CPhysicsJoint::Find(a.I(0));
  if (j == nullptr) return Error(kNoJoint);
  j->SetValue(a.I(1), a.N(2));
}
PHY(F_PhysicsJointEnableMotor) {
  PHY_ARGS;
  CPhysicsJoint* const j = CPhysicsJoint::Find(a.I(0));
  if (j == nullptr) return Error(kNoJoint);
  j->EnableMotor(a.B(1));
}
PHY(F_PhysicsJointDelete) {
  PHY_ARGS;
  // The world is needed because Delete takes it along with the id; an unknown id raises no message
  // from here.
  if (CPhysicsWorld* const w = NeedWorld()) CPhysicsJoint::Delete(w, a.I(0));
}

// --- Particles ---------------------------------------------------------------------------------

void Colour(uint32_t colour, float alpha, uint8_t out[4]) {
  // The colour is packed with its first component in the lowest byte: 0xFF8040 is split into 0x40,
  // 0x80 and 0xFF, stored in that order.
  out[0] = uint8_t(colour & 0xFF);
  out[1] = uint8_t((colour >> 8) & 0xFF);
  out[2] = uint8_t((colour >> 16) & 0xFF);
  // Only the low 8 bits are kept, so the alpha wraps and is not clamped: 1.0 gives 255, but 2.0
  // gives 510, which becomes 254.
  out[3] = uint8_t(Real_BitsToInt32(alpha * 255.0f) & 0xFF);
}

PHY(F_PhysicsParticleSetRadius) {
  PHY_ARGS;
  if (CPhysicsWorld* const w = NeedWorldNamed("physics_particle_set_radius")) {
    const float r = a.N(0) * w->m_scale;
    // The negated comparison also catches NaN, and isfinite catches infinity. A refused radius
    // leaves the old one in place.
    if (!(r > 0.0f) || !std::isfinite(r)) return Physics_Refuse("radius > 0.0f");
    w->m_Particles.m_radius = r;
  }
}
PHY(F_PhysicsParticleSetDensity) {
  PHY_ARGS;
  if (CPhysicsWorld* const w = NeedWorldNamed("physics_particle_set_radius")) w->m_Particles.m_density = a.N(0);
}
PHY(F_PhysicsParticleSetDamping) {
  PHY_ARGS;
  if (CPhysicsWorld* const w = NeedWorldNamed("physics_particle_set_damping")) w->m_Particles.m_damping = a.N(0);
}
PHY(F_PhysicsParticleSetGravityScale) {
  PHY_ARGS;
  if (CPhysicsWorld* const w = NeedWorldNamed("physics_particle_set_gravity_scale"))
    w->m_Particles.m_gravityScale = a.N(0);
}
PHY(F_PhysicsParticleSetMaxCount) {
  PHY_ARGS;
  // Only the limit is stored; particles that already exist are not removed here.
  if (CPhysicsWorld* const w = NeedWorldNamed("physics_particle_set_max_count")) w->m_Particles.m_maxCount = a.I(0);
}
PHY(F_PhysicsParticleGetRadius) {
  PHY_ARGS;
  CPhysicsWorld* const w = NeedWorldNamed("physics_particle_radius");
  // Divides by the scale to undo the setter: with 0.1, a radius of 5 pixels is kept as 0.5 and
  // read back as 5. Without a world the result is -1.
  Code_ReturnReal(Result, w != nullptr ? w->m_Particles.m_radius / w->m_scale : -1.0f);
}
PHY(F_PhysicsParticleGetDensity) {
  PHY_ARGS;
  CPhysicsWorld* const w = NeedWorldNamed("physics_particle_density");
  Code_ReturnReal(Result, w != nullptr ? w->m_Particles.m_density : -1.0f);
}
PHY(F_PhysicsParticleGetDamping) {
  PHY_ARGS;
  CPhysicsWorld* const w = NeedWorldNamed("physics_particle_damping");
  Code_ReturnReal(Result, w != nullptr ? w->m_Particles.m_damping : -1.0f);
}
PHY(F_PhysicsParticleGetGravityScale) {
  PHY_ARGS;
  CPhysicsWorld* const w = NeedWorldNamed("physics_particle_gravity_scale");
  Code_ReturnReal(Result, w != nullptr ? w->m_Particles.m_gravityScale : -1.0f);
}
PHY(F_PhysicsParticleGetMaxCount) {
  PHY_ARGS;
  CPhysicsWorld* const w = NeedWorldNamed("physics_particle_max_count");
  Code_ReturnReal(Result, w != nullptr ? w->m_Particles.m_maxCount : -1);
}
PHY(F_PhysicsParticleCount) {
  PHY_ARGS;
  CPhysicsWorld* const w = NeedWorldNamed("physics_particle_count");
  Code_ReturnReal(Result, w != nullptr ? w->m_Particles.m_count : -1);
}

PHY(F_PhysicsParticleCreate) {
  PHY_ARGS;
  Code_ReturnReal(Result, -1);
  CPhysicsWorld* const w = NeedWorldNamed("physics_particle_create");
  if (w == nullptr) return;
  const float s = w->m_scale;
  const b2Vec2 at(a.N(1) * s, a.N(2) * s), v(a.N(3) * s, a.N(4) * s);
  // Position and velocity must be finite numbers before they reach the particle system; otherwise
  // nothing is created and the result stays -1.
  if (!Physics_Finite(at.x, at.y, v.x, v.y)) return Physics_Refuse("position.IsValid()");
  uint8_t colour[4];
  // The colour is read as a signed number and then reinterpreted, so -1 sets all three colour
  // bytes to 255.
  Colour(uint32_t(a.I(5)), a.N(6), colour);
  Code_ReturnReal(Result, w->m_Particles.CreateParticle(a.U(0), at, v, colour, a.I(7)));
}
PHY(F_PhysicsParticleDelete) {
  PHY_ARGS;
  if (CPhysicsWorld* const w = NeedWorldNamed("physics_particle_delete")) w->m_Particles.DestroyParticle(a.I(0));
}
PHY(F_PhysicsParticleDeleteRegionCircle) {
  PHY_ARGS;
  CPhysicsWorld* const w = NeedWorldNamed("physics_particle_delete_region_circle");
  if (w == nullptr) return;
  const float s = w->m_scale;
  b2CircleShape circle;
  circle.m_radius = a.N(2) * s;
  // The circle's own centre stays at zero, and the transform moves it to the position asked for,
  // with no rotation.
  w->m_Particles.DestroyInShape(circle, b2Transform(b2Vec2(a.N(0) * s, a.N(1) * s), b2Rot(0.0f)));
}
PHY(F_PhysicsParticleDeleteRegionBox) {
  PHY_ARGS;
  CPhysicsWorld* const w = NeedWorldNamed("physics_particle_delete_region_box");
  if (w == nullptr) return;
  const float s = w->m_scale;
  b2PolygonShape box;
  // SetAsBox takes half sizes, so arguments 2 and 3 are half the width and height: 16 clears a
  // region 32 pixels wide, centred on the position.
  box.SetAsBox(a.N(2) * s, a.N(3) * s);
  w->m_Particles.DestroyInShape(box, b2Transform(b2Vec2(a.N(0) * s, a.N(1) * s), b2Rot(0.0f)));
}
PHY(F_PhysicsParticleDeleteRegionPoly) {
  PHY_ARGS;
  CPhysicsWorld* const w = NeedWorldNamed("physics_particle_delete_region_poly");
  if (w == nullptr) return;
  const CDS_List* const list = g_DS.lists.Get(a.I(0));
  if (list == nullptr) return Error("Data structure with index does not exist.");
  // The list holds x and y in turn, so two entries make a point; with 7 entries there are 3 points
  // and the last entry is ignored.
  int32_t n = list->Size() / 2;
  if (n == 0) return;
  // Eight is both the size of the array below and Box2D's usual limit for polygon corners, so
  // further points are dropped.
  if (n > 8) n = 8;
  b2Vec2 points[8];
  for (int32_t i = 0; i < n; ++i) {
    points[i].Set(float(RValue_AsReal(list->GetItem(2 * i))) * w->m_scale,
                  float(RValue_AsReal(list->GetItem(2 * i + 1))) * w->m_scale);
  }
  b2PolygonShape shape;
  // Box2D asserts on corner sets it cannot use, so they are tested before Set is called.
  if (Physics_PolygonUsable(points, n)) {
    shape.Set(points, n);
  } else {
    Physics_Refuse("3 <= count && count <= b2_maxPolygonVertices");
    // After the message the call goes on with a box reaching 1 metre each way from the world's
    // origin.
    shape.SetAsBox(1.0f, 1.0f);
  }
  // The corners are already world positions, so the transform neither moves nor turns them.
  w->m_Particles.DestroyInShape(shape, b2Transform(b2Vec2(0.0f, 0.0f), b2Rot(0.0f)));
}
PHY(F_PhysicsParticleSetFlags) {
  PHY_ARGS;
  CPhysicsWorld* const w = NeedWorldNamed("physics_particle_group_delete");
  if (w == nullptr) return;
  const int32_t i = a.I(0);
  // An index outside the live particles is ignored without a message; only entries below m_count
  // are in use.
  if (i >= 0 && i < w->m_Particles.m_count) w->m_Particles.m_pParticles[i].flags = a.U(1);
}
PHY(F_PhysicsParticleSetCategoryFlags) {
  PHY_ARGS;
  CPhysicsWorld* const w = NeedWorldNamed("physics_particle_group_delete");
  if (w == nullptr) return;
  const int32_t category = a.I(0);
  const uint32_t flags = a.U(1);
  for (int32_t i = 0; i < w->m_Particles.m_count; ++i) {
    PhysicsParticle& p = w->m_Particles.m_pParticles[i];
    // Category 0 matches every particle; another number matches only particles whose userData
    // equals it, the value physics_particle_create and physics_particle_group_begin take as their
    // last argument. The flags are replaced, not merged.
    if (category == 0 || p.userData == category) p.flags = flags;
  }
}

// Declared ahead because its definition comes after the group builtins that use it.
PhysicsParticleGroupDef* PendingGroup(CPhysicsWorld* w);

PHY(F_PhysicsParticleGroupBegin) {
  PHY_ARGS;
  CPhysicsWorld* const w = NeedWorldNamed("physics_particle_group_begin");
  if (w == nullptr) return;
  // The group is built up in one definition per world: begin fills in the common fields, a shape
  // call chooses the outline, and end creates the group. Begin does not touch the shape, radius or
  // points, so the shape call has to come between begin and end.
  PhysicsParticleGroupDef& d = *PendingGroup(w);
  const float s = w->m_scale;
  d.flags = a.U(0);
  d.groupFlags = a.U(1);
  d.position.Set(a.N(2) * s, a.N(3) * s);
  // The angle is turned to radians with its sign reversed, so 90 becomes about -1.571. The angular
  // velocity below keeps its sign.
  d.angle = a.N(4) * -kPi / 180.0f;
  d.linearVelocity.Set(a.N(5) * s, a.N(6) * s);
  d.angularVelocity = a.N(7) * kPi / 180.0f;
  Colour(uint32_t(a.I(8)), a.N(9), d.colour);
  d.strength = a.N(10);
  d.destroyAutomatically = true;
  d.userData = a.I(11);
}
PHY(F_PhysicsParticleGroupCircle) {
  PHY_ARGS;
  CPhysicsWorld* const w = NeedWorldNamed("physics_particle_group_circle");
  if (w == nullptr) return;
  PhysicsParticleGroupDef& d = *PendingGroup(w);
  d.shape = ParticleShapeKind::Circle;
  // The sign is dropped, so -20 with a scale of 0.1 gives a radius of 2.
  d.radius = std::fabs(a.N(0) * w->m_scale);
}
PHY(F_PhysicsParticleGroupBox) {
  PHY_ARGS;
  CPhysicsWorld* const w = NeedWorldNamed("physics_particle_group_box");
  if (w == nullptr) return;
  PhysicsParticleGroupDef& d = *PendingGroup(w);
  // A half size of 0 is replaced by 1 pixel before scaling, so the box is never made flat by a
  // zero.
  const float hw = a.N(0) == 0.0f ? 1.0f : a.N(0);
  const float hh = a.N(1) == 0.0f ? 1.0f : a.N(1);
  d.shape = ParticleShapeKind::Box;
  d.halfSize.Set(hw * w->m_scale, hh * w->m_scale);
}
PHY(F_PhysicsParticleGroupPolygon) {
  PHY_ARGS;
  CPhysicsWorld* const w = NeedWorldNamed("physics_particle_group_polygon");
  if (w == nullptr) return;
  PhysicsParticleGroupDef& d = *PendingGroup(w);
  d.shape = ParticleShapeKind::Polygon;
  // Starts the outline afresh; without this, points of the previous polygon would stay in front of
  // the new ones. It must therefore come before the first added point.
  d.pointCount = 0;
}
PHY(F_PhysicsParticleGroupAddPoint) {
  PHY_ARGS;
  CPhysicsWorld* const w = NeedWorldNamed("physics_particle_group_add_point");
  if (w == nullptr) return;
  PhysicsParticleGroupDef& d = *PendingGroup(w);
  // Points are dropped without a message when the current shape is not a polygon or when eight are
  // already stored, the most that points is filled with here.
  if (d.shape != ParticleShapeKind::Polygon || d.pointCount >= 8) return;
  d.points[d.pointCount++].Set(a.N(0) * w->m_scale, a.N(1) * w->m_scale);
}
PHY(F_PhysicsParticleGroupEnd) {
  PHY_ARGS;
  Code_ReturnReal(Result, -1);
  CPhysicsWorld* const w = NeedWorldNamed("physics_particle_group_end");
  if (w == nullptr) return;
  const PhysicsParticleGroupDef& d = *PendingGroup(w);
  // Gives the message for an outline Box2D cannot use, but does not return: CreateGroup still gets
  // the definition and decides the result.
  if (d.shape == ParticleShapeKind::Polygon && !Physics_PolygonUsable(d.points, d.pointCount)) {
    Physics_Refuse("3 <= count && count <= b2_maxPolygonVertices");
  }
  // The definition stays in the world afterwards, and its fields keep their values until the next
  // begin or shape call overwrites them.
  Code_ReturnReal(Result, w->m_Particles.CreateGroup(d));
}
PHY(F_PhysicsParticleGroupJoin) {
  PHY_ARGS;
  if (CPhysicsWorld* const w = NeedWorldNamed("physics_particle_group_join")) w->m_Particles.JoinGroups(a.I(0), a.I(1));
}
PHY(F_PhysicsParticleGroupDelete) {
  PHY_ARGS;
  if (CPhysicsWorld* const w = NeedWorldNamed("physics_particle_group_delete")) w->m_Particles.DestroyGroup(a.I(0));
}
PHY(F_PhysicsParticleGroupCount) {
  PHY_ARGS;
  CPhysicsWorld* const w = NeedWorldNamed("physics_particle_group_count");
  if (w == nullptr) return Code_ReturnReal(Result, -1);
  const PhysicsParticleGroup* const g = w->m_Particles.Group(a.I(0));
  // A group is a run of particles from first up to but not including last: first 10 and last 25
  // make 15. An unknown group counts 0, while an absent world gives -1.
  Code_ReturnReal(Result, g != nullptr ? g->last - g->first : 0);
}
PHY(F_PhysicsParticleGetGroupFlags) {
  PHY_ARGS;
  CPhysicsWorld* const w = NeedWorldNamed("physics_particle_create");
  if (w == nullptr) return Code_ReturnReal(Result, -1);
  const PhysicsParticleGroup* const g = w->m_Particles.Group(a.I(0));
  Code_ReturnReal(Result, g != nullptr ? double(g->groupFlags) : 0.0);
}
PHY(F_PhysicsParticleSetGroupFlags) {
  PHY_ARGS;
  CPhysicsWorld* const w = NeedWorldNamed("physics_particle_group_delete");
  if (w == nullptr) return;
  // An unknown group is ignored silently; for a known one the old flags are replaced as a whole.
  if (PhysicsParticleGroup* const g = w->m_Particles.Group(a.I(0))) g->groupFlags = a.U(1);
}

// Chooses the value GroupGet returns, so the ten group getters can share one lookup and one set of
// error results.
enum class GroupQuery { X, Y, Angle, AngVel, VelX, VelY, CentreX, CentreY, Mass, Inertia };

void GroupGet(RValue& Result, const Args& a, const char* name, GroupQuery q) {
  CPhysicsWorld* const w = NeedWorldNamed(name);
  if (w == nullptr) return Code_ReturnReal(Result, -1);
  const PhysicsParticleLayer& layer = w->m_Particles;
  const PhysicsParticleGroup* const g = layer.Group(a.T(0));
  // An unknown group reads as 0 without a message, so a script cannot tell it from a real 0; -1 is
  // used only when there is no world.
  if (g == nullptr) return Code_ReturnReal(Result, 0);
  // Turns metres back into pixels, for positions and velocities alike: with a scale of 0.1 a
  // position of 3.2 reads as 32.
  const float k = 1.0f / w->m_scale;
  float v = 0.0f;
  switch (q) {
    case GroupQuery::X: v = g->position.x * k; break;
    case GroupQuery::Y: v = g->position.y * k; break;
    case GroupQuery::Angle: v = g->angle * 180.0f / kPi; break;
    // Radians per second to degrees per second; unlike position and angle, this value is worked
    // out by the layer from the group.
    case GroupQuery::AngVel: v = layer.GroupAngularVelocity(g) * 180.0f / kPi; break;
    case GroupQuery::VelX: v = layer.GroupVelocity(g).x * k; break;
    case GroupQuery::VelY: v = layer.GroupVelocity(g).y * k; break;
    case GroupQuery::CentreX: v = layer.GroupCentre(g).x * k; break;
    case GroupQuery::CentreY: v = layer.GroupCentre(g).y * k; break;
    // Mass and inertia are returned in the physics units, with no pixel conversion.
    case GroupQuery::Mass: v = layer.GroupMass(g); break;
    case GroupQuery::Inertia: v = layer.GroupInertia(g); break;
  }
  Code_ReturnReal(Result, v);
}

// Makes a handler that differs only in the message name and the query. The braces are part of the
// macro, so its uses carry no semicolon.
#define GROUP_GETTER(fn, name, q) \
  PHY(fn) {                       \
    PHY_ARGS;                     \
    GroupGet(Result, a, name, q); \
  }
GROUP_GETTER(F_PhysicsParticleGroupGetX, "physics_particle_group_get_x", GroupQuery::X)
GROUP_GETTER(F_PhysicsParticleGroupGetY, "physics_particle_group_get_y", GroupQuery::Y)
GROUP_GETTER(F_PhysicsParticleGroupGetAngle, "physics_particle_group_get_angle", GroupQuery::Angle)
GROUP_GETTER(F_PhysicsParticleGroupGetAngVel, "physics_particle_group_get_x", GroupQuery::AngVel)
GROUP_GETTER(F_PhysicsParticleGroupGetVelX, "physics_particle_group_get_vel_x", GroupQuery::VelX)
GROUP_GETTER(F_PhysicsParticleGroupGetVelY, "physics_particle_group_get_vel_y", GroupQuery::VelY)
GROUP_GETTER(F_PhysicsParticleGroupGetCentreX, "physics_particle_group_get_centre_x", GroupQuery::CentreX)
GROUP_GETTER(F_PhysicsParticleGroupGetCentreY, "physics_particle_group_get_centre_y", GroupQuery::CentreY)
GROUP_GETTER(F_PhysicsParticleGroupGetMass, "physics_particle_group_get_mass", GroupQuery::Mass)
GROUP_GETTER(F_PhysicsParticleGroupGetInertia, "physics_particle_group_get_inertia", GroupQuery::Inertia)

void WriteData(const char* name, int32_t bufferId, uint32_t flags, int32_t selector, bool group) {
  // Shared by the three data builtins. The world is checked before the buffer, and the particles
  // to write are then narrowed to a range from start up to but not including end.
  CPhysicsWorld* const w = NeedWorldNamed(name);
  if (w == nullptr) return;
  IBuffer* const buffer = Buffer_Get(bufferId);
  if (buffer == nullptr) return Error("Illegal Buffer Index");
  const PhysicsParticleLayer& layer = w->m_Particles;
  int32_t start = 0, end = layer.m_count;
  // With group false, a selector of -1 means the whole layer and a number from 0 up means one
  // particle; with group true the selector is always a group id, even a negative one.
  if (selector >= 0 || group) {
    if (group) {
      const PhysicsParticleGroup* const g = layer.Group(selector);
      // An unknown group writes nothing and gives no message.
      if (g == nullptr) return;
      start = g->first;
      end = g->last;
    } else {
      start = selector;
      // A single particle is a range of one: selector 5 gives 5 up to 6.
      end = selector + 1;
    }
  }
  Physics_WriteParticleData(w, buffer, flags, start, end);
}

PHY(F_PhysicsParticleGetData) {
  PHY_ARGS;
  WriteData("physics_particle_data", a.I(0), a.U(1), -1, false);
}
PHY(F_PhysicsParticleGetDataParticle) {
  PHY_ARGS;
  const int32_t index = a.I(0);
  // Caught here because WriteData takes a negative selector as a request for all particles.
  if (index < 0) {
    // Outside the particles: nothing is written, but the messages still come.
    CPhysicsWorld* const w = NeedWorldNamed("physics_particle_get_data_particle");
    if (w != nullptr && Buffer_Get(a.I(1)) == nullptr) Error("Illegal Buffer Index");
    return;
  }
  WriteData("physics_particle_get_data_particle", a.I(1), a.U(2), index, false);
}
PHY(F_PhysicsParticleGroupGetData) {
  PHY_ARGS;
  // The group id comes first in the script call and the buffer second, while WriteData takes the
  // buffer first, hence the crossed indices.
  WriteData("physics_particle_group_get_data", a.I(1), a.U(2), a.I(0), true);
}

PHY(F_PhysicsParticleDraw) {
  PHY_ARGS;
  CPhysicsWorld* const w = NeedWorldNamed("physics_particles_draw");
  if (w == nullptr) return;
  // The flags are read as bits and the other three as whole numbers; the drawing code gets the
  // world and so can apply the scale itself.
  Physics_DrawParticles(w, a.U(0), a.I(1), a.I(2), a.I(3));
}
PHY(F_PhysicsParticleDrawExt) {
  PHY_ARGS;
  CPhysicsWorld* const w = NeedWorldNamed("physics_particles_draw");
  if (w == nullptr) return;
  // The first four arguments match the plain form; then come three numbers as singles, a colour
  // reinterpreted as unsigned, and the alpha.
  Physics_DrawParticlesExt(w, a.U(0), a.I(1), a.I(2), a.I(3), a.N(4), a.N(5), a.N(6), uint32_t(a.I(7)), a.N(8));
}

// Returns the address of a member of the world, so it is not null for a valid world and must not
// be kept beyond the world's life.
PhysicsParticleGroupDef* PendingGroup(CPhysicsWorld* w) { return &w->m_PendingGroup; }

// Each row gives the script name, the handler and the number of arguments. The script name here is
// separate from the one a handler puts in its messages, so renaming a builtin means looking at
// both.
const BuiltinRecord kPhysicsBuiltins[] = {
    {"physics_world_create", F_PhysicsWorldCreate, 1},
    {"physics_world_gravity", F_PhysicsWorldGravity, 2},
    {"physics_world_update_speed", F_PhysicsWorldUpdateSpeed, 1},
    {"physics_world_update_iterations", F_PhysicsWorldUpdateIterations, 1},
    {"physics_pause_enable", F_PhysicsPauseEnable, 1},
    {"physics_world_draw_debug", F_PhysicsWorldDrawDebug, 1},
    {"physics_fixture_create", F_PhysicsFixtureCreate, 0},
    {"physics_fixture_set_circle_shape", F_PhysicsFixtureSetCircleShape, 2},
    {"physics_fixture_set_box_shape", F_PhysicsFixtureSetBoxShape, 3},
    {"physics_fixture_set_polygon_shape", F_PhysicsFixtureSetPolygonShape, 1},
    {"physics_fixture_set_edge_shape", F_PhysicsFixtureSetEdgeShape, 5},
    {"physics_fixture_set_chain_shape", F_PhysicsFixtureSetChainShape, 2},
    {"physics_fixture_add_point", F_PhysicsFixtureAddPoint, 3},
    {"physics_fixture_set_density", F_PhysicsFixtureSetDensity, 2},
    {"physics_fixture_set_restitution", F_PhysicsFixtureSetRestitution, 2},
    {"physics_fixture_set_friction", F_PhysicsFixtureSetFriction, 2},
    {"physics_fixture_set_collision_group", F_PhysicsFixtureSetCollisionGroup, 2},
    {"physics_fixture_set_sensor", F_PhysicsFixtureSetSensor, 2},
    {"physics_fixture_set_linear_damping", F_PhysicsFixtureSetLinearDamping, 2},
    {"physics_fixture_set_angular_damping", F_PhysicsFixtureSetAngularDamping, 2},
    {"physics_fixture_set_awake", F_PhysicsFixtureSetAwake, 2},
    {"physics_fixture_set_kinematic", F_PhysicsFixtureSetKinematic, 1},
    {"physics_fixture_bind", F_PhysicsFixtureBind, 2},
    {"physics_fixture_bind_ext", F_PhysicsFixtureBindExt, 4},
    {"physics_fixture_delete", F_PhysicsFixtureDelete, 1},
    {"physics_apply_force", F_PhysicsApplyForce, 4},
    {"physics_apply_impulse", F_PhysicsApplyImpulse, 4},
    {"physics_apply_local_force", F_PhysicsApplyLocalForce, 4},
    {"physics_apply_local_impulse", F_PhysicsApplyLocalImpulse, 4},
    {"physics_apply_torque", F_PhysicsApplyTorque, 1},
    {"physics_apply_angular_impulse", F_PhysicsApplyAngularImpulse, 1},
    {"physics_mass_properties", F_PhysicsMassProperties, 4},
    {"physics_set_density", F_PhysicsSetDensity, 2},
    {"physics_set_friction", F_PhysicsSetFriction, 2},
    {"physics_set_restitution", F_PhysicsSetRestitution, 2},
    {"physics_get_density", F_PhysicsGetDensity, 1},
    {"physics_get_friction", F_PhysicsGetFriction, 1},
    {"physics_get_restitution", F_PhysicsGetRestitution, 1},
    {"physics_remove_fixture", F_PhysicsRemoveFixture, 2},
    {"physics_test_overlap", F_PhysicsTestOverlap, 4},
    {"physics_draw_debug", F_PhysicsDrawDebug, 0},
    {"physics_joint_distance_create", F_PhysicsJointDistanceCreate, 7},
    {"physics_joint_rope_create", F_PhysicsJointRopeCreate, 8},
    {"physics_joint_revolute_create", F_PhysicsJointRevoluteCreate, 11},
    {"physics_joint_prismatic_create", F_PhysicsJointPrismaticCreate, 13},
    {"physics_joint_pulley_create", F_PhysicsJointPulleyCreate, 12},
    {"physics_joint_wheel_create", F_PhysicsJointWheelCreate, 12},
    {"physics_joint_gear_create", F_PhysicsJointGearCreate, 5},
    {"physics_joint_weld_create", F_PhysicsJointWeldCreate, 8},
    {"physics_joint_friction_create", F_PhysicsJointFrictionCreate, 7},
    {"physics_joint_get_value", F_PhysicsJointGetValue, 2},
    {"physics_joint_set_value", F_PhysicsJointSetValue, 3},
    {"physics_joint_enable_motor", F_PhysicsJointEnableMotor, 2},
    {"physics_joint_delete", F_PhysicsJointDelete, 1},
    {"physics_particle_set_radius", F_PhysicsParticleSetRadius, 1},
    {"physics_particle_set_density", F_PhysicsParticleSetDensity, 1},
    {"physics_particle_set_damping", F_PhysicsParticleSetDamping, 1},
    {"physics_particle_set_gravity_scale", F_PhysicsParticleSetGravityScale, 1},
    {"physics_particle_set_max_count", F_PhysicsParticleSetMaxCount, 1},
    {"physics_particle_get_radius", F_PhysicsParticleGetRadius, 0},
    {"physics_particle_get_density", F_PhysicsParticleGetDensity, 0},
    {"physics_particle_get_damping", F_PhysicsParticleGetDamping, 0},
    {"physics_particle_get_gravity_scale", F_PhysicsParticleGetGravityScale, 0},
    {"physics_particle_get_max_count", F_PhysicsParticleGetMaxCount, 0},
    {"physics_particle_count", F_PhysicsParticleCount, 0},
    {"physics_particle_create", F_PhysicsParticleCreate, 8},
    {"physics_particle_delete", F_PhysicsParticleDelete, 1},
    {"physics_particle_delete_region_circle", F_PhysicsParticleDeleteRegionCircle, 3},
    {"physics_particle_delete_region_box", F_PhysicsParticleDeleteRegionBox, 4},
    {"physics_particle_delete_region_poly", F_PhysicsParticleDeleteRegionPoly, 1},
    {"physics_particle_set_flags", F_PhysicsParticleSetFlags, 2},
    {"physics_particle_set_category_flags", F_PhysicsParticleSetCategoryFlags, 2},
    {"physics_particle_group_begin", F_PhysicsParticleGroupBegin, 12},
    {"physics_particle_group_circle", F_PhysicsParticleGroupCircle, 2},
    {"physics_particle_group_box", F_PhysicsParticleGroupBox, 3},
    {"physics_particle_group_polygon", F_PhysicsParticleGroupPolygon, 1},
    {"physics_particle_group_add_point", F_PhysicsParticleGroupAddPoint, 3},
    {"physics_particle_group_end", F_PhysicsParticleGroupEnd, 1},
    {"physics_particle_group_join", F_PhysicsParticleGroupJoin, 2},
    {"physics_particle_group_delete", F_PhysicsParticleGroupDelete, 1},
    {"physics_particle_group_count", F_PhysicsParticleGroupCount, 1},
    {"physics_particle_get_group_flags", F_PhysicsParticleGetGroupFlags, 1},
    {"physics_particle_set_group_flags", F_PhysicsParticleSetGroupFlags, 2},
    {"physics_particle_group_get_x", F_PhysicsParticleGroupGetX, 1},
    {"physics_particle_group_get_y", F_PhysicsParticleGroupGetY, 1},
    {"physics_particle_group_get_angle", F_PhysicsParticleGroupGetAngle, 1},
    {"physics_particle_group_get_ang_vel", F_PhysicsParticleGroupGetAngVel, 1},
    {"physics_particle_group_get_vel_x", F_PhysicsParticleGroupGetVelX, 1},
    {"physics_particle_group_get_vel_y", F_PhysicsParticleGroupGetVelY, 1},
    {"physics_particle_group_get_centre_x", F_PhysicsParticleGroupGetCentreX, 1},
    {"physics_particle_group_get_centre_y", F_PhysicsParticleGroupGetCentreY, 1},
    {"physics_particle_group_get_mass", F_PhysicsParticleGroupGetMass, 1},
    {"physics_particle_group_get_inertia", F_PhysicsParticleGroupGetInertia, 1},
    {"physics_particle_get_data", F_PhysicsParticleGetData, 2},
    {"physics_particle_get_data_particle", F_PhysicsParticleGetDataParticle, 3},
    {"physics_particle_group_get_data", F_PhysicsParticleGroupGetData, 3},
    {"physics_particle_draw", F_PhysicsParticleDraw, 4},
    {"physics_particle_draw_ext", F_PhysicsParticleDrawExt, 9},
};
// Stops the build when a row is added or lost by accident; the number must be changed together
// with the table.
static_assert(sizeof kPhysicsBuiltins / sizeof kPhysicsBuiltins[0] == 98, "98 physics builtins");

}  // namespace

// Hands over the whole table at once; it has static lifetime, so its records and names stay valid
// after this call.
void Function_Physics_Register() { Code_Function_AddTable(kPhysicsBuiltins); }
