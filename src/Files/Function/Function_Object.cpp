// The object resource builtins change the definition; instances take its
// values when they are created. Object indices and values are rounded (halves
// to even) unless truncated is said, flags are true at 0.5 or more, and a
// builtin whose object does not exist does nothing and gives its default.
#include "Files/Function/Function_Object.h"

#include "Files/Code/Code_Arguments.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Code/Code_Function.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"

namespace {

// Null when no object has the index, so each caller tests the pointer before using it. Rounding
// goes to the even neighbour on halves: 2.5 finds object 2 and 3.5 finds object 4.
CObject* ObjectArg(int argc, const RValue* arg) {
  return Object_FindById(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
}

void F_ObjectExists(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Object_Exists(Code_GetArgQuantityRoundedOrZero(argc, arg, 0)) ? 1 : 0);
}

void F_ObjectGetName(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnString(Result, Object_Name(Code_GetArgQuantityRoundedOrZero(argc, arg, 0)));
}

// The queries of one field, -1 when the object does not exist.
template <double (*Field)(const CObject&)>
void F_ObjectGet(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Field is a template argument and not a runtime one, so each instantiation has the plain
  // handler signature that a BuiltinRecord row needs. A new query takes one small accessor and one
  // row.
  const CObject* const obj = ObjectArg(argc, arg);
  Code_ReturnReal(Result, obj != nullptr ? Field(*obj) : -1);
}
double SpriteOf(const CObject& o) { return o.m_spriteIndex; }
double MaskOf(const CObject& o) { return o.m_maskIndex; }
double DepthOf(const CObject& o) { return o.m_depth; }
double ParentOf(const CObject& o) { return o.m_parentIndex; }
// Physics is a separate member, not a bit of m_flags, so FlagOf cannot serve it.
double PhysicsOf(const CObject& o) { return o.m_usesPhysics ? 1 : 0; }
template <uint32_t kBit>
double FlagOf(const CObject& o) {
  // Gives 1 for a set bit whatever its position, not the value of the masked bits.
  return (o.m_flags & kBit) != 0 ? 1 : 0;
}

void F_ObjectIsAncestor(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const CObject* const obj = ObjectArg(argc, arg);
  // Three outcomes: -1 when the first object does not exist, otherwise HasAncestor's answer as 1
  // or 0.
  Code_ReturnReal(Result, obj != nullptr ? obj->HasAncestor(Code_GetArgQuantityRoundedOrZero(argc, arg, 1)) : -1);
}

// The sprite index is stored without checking that such a sprite exists. Like the other setters
// here, this one leaves Result untouched.
void F_ObjectSetSprite(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (CObject* const obj = ObjectArg(argc, arg)) obj->m_spriteIndex = Code_GetArgQuantityRoundedOrZero(argc, arg, 1);
}

void F_ObjectSetMask(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (CObject* const obj = ObjectArg(argc, arg)) obj->m_maskIndex = Code_GetArgQuantityRoundedOrZero(argc, arg, 1);
}

void F_ObjectSetDepth(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // Truncation drops the fraction towards zero, so 2.7 becomes 2 and -2.7 becomes -2, where
  // rounding would give 3 and -3.
  if (CObject* const obj = ObjectArg(argc, arg)) obj->m_depth = Code_GetArgQuantityTruncatedOrZero(argc, arg, 1);
}

// Only kBit changes and the object's other flags keep their values. An argument of 0.5 sets the
// bit and 0.4 clears it.
template <uint32_t kBit>
void F_ObjectSetFlag(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  CObject* const obj = ObjectArg(argc, arg);
  if (obj == nullptr) return;
  if (Code_GetArgFlagAtLeastOrZero(argc, arg, 1)) {
    obj->m_flags |= kBit;
  } else {
    obj->m_flags &= ~kBit;
  }
}

// A parent that has the object on its own chain, or is the object, would
// close a cycle and is refused.
void F_ObjectSetParent(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // Both indices are truncated here, so 3.9 means object 3, while the builtins that go through
  // ObjectArg would take it as 4.
  CObject* const obj = Object_FindById(Code_GetArgQuantityTruncatedOrZero(argc, arg, 0));
  if (obj == nullptr) return;
  const int32_t parent = Code_GetArgQuantityTruncatedOrZero(argc, arg, 1);
  // A negative parent skips the checks and goes straight to Object_SetParent. The test follows
  // truncation, so -0.5 has become 0 and is checked as object 0.
  if (parent >= 0) {
    const CObject* const parentObject = Object_FindById(parent);
    // This must come before the cycle test, which calls a method on parentObject.
    if (parentObject == nullptr) {
      Code_RuntimeError("Setting a non-existing parent.", false);
      return;
    }
    // Say object 5 has parent 2. Making 5 the parent of 2 is refused because 5 already has 2 as an
    // ancestor; making 2 its own parent is caught by the first comparison. Without this, a walk up
    // the chain might never end.
    if (parent == obj->m_index || parentObject->HasAncestor(obj->m_index)) {
      Code_RuntimeError("Creating a cycle in the parent relation.", false);
      return;
    }
  }
  // The change goes through Object_SetParent instead of a plain store to m_parentIndex, unlike the
  // sprite, mask and depth setters.
  Object_SetParent(obj, parent);
}

// The event stays as it is; the per-event lists are rebuilt.
void F_ObjectEventClear(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  const CObject* const obj = ObjectArg(argc, arg);
  // The rebuild is skipped when the object lacks the event.
  if (obj != nullptr && obj->GetEvent(Code_GetArgQuantityRoundedOrZero(argc, arg, 1),
                                      Code_GetArgQuantityRoundedOrZero(argc, arg, 2)) != nullptr)
    Object_Lists_Build();
}

// Reads no arguments and changes no object; a call only leaves a line on the console.
void F_ObjectEventAdd(RValue&, CInstance*, CInstance*, int, RValue*) {
  DebugConsole->Output("object_event_add :: deprecated function\n");
}

void F_ObjectAdd(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, Object_Add()); }

void F_ObjectDelete(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const int32_t obj = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  // Object_Delete is reached only with an index that exists. A refused call reports the error and
  // returns without writing Result; a successful one gives 1.
  if (!Object_Exists(obj)) {
    Code_RuntimeError("Trying to delete non-existing object.", false);
    return;
  }
  Object_Delete(obj);
  Code_ReturnReal(Result, 1);
}

// object_name and object_get_name share one handler. Queries and flag setters are template
// instantiations, so the flag constant in a row alone decides which bit it reads or writes.
constexpr BuiltinRecord kObject[] = {
    {"object_name", F_ObjectGetName, 1},
    {"object_exists", F_ObjectExists, 1},
    {"object_get_name", F_ObjectGetName, 1},
    {"object_get_sprite", F_ObjectGet<SpriteOf>, 1},
    {"object_get_solid", F_ObjectGet<FlagOf<kObjectSolid>>, 1},
    {"object_get_visible", F_ObjectGet<FlagOf<kObjectVisible>>, 1},
    {"object_get_depth", F_ObjectGet<DepthOf>, 1},
    {"object_get_persistent", F_ObjectGet<FlagOf<kObjectPersistent>>, 1},
    {"object_get_mask", F_ObjectGet<MaskOf>, 1},
    {"object_get_parent", F_ObjectGet<ParentOf>, 1},
    {"object_get_physics", F_ObjectGet<PhysicsOf>, 1},
    {"object_is_ancestor", F_ObjectIsAncestor, 2},
    {"object_set_sprite", F_ObjectSetSprite, 2},
    {"object_set_solid", F_ObjectSetFlag<kObjectSolid>, 2},
    {"object_set_visible", F_ObjectSetFlag<kObjectVisible>, 2},
    {"object_set_depth", F_ObjectSetDepth, 2},
    {"object_set_persistent", F_ObjectSetFlag<kObjectPersistent>, 2},
    {"object_set_mask", F_ObjectSetMask, 2},
    {"object_set_parent", F_ObjectSetParent, 2},
    {"object_add", F_ObjectAdd, 0},
    {"object_delete", F_ObjectDelete, 1},
    {"object_event_clear", F_ObjectEventClear, 3},
    {"object_event_add", F_ObjectEventAdd, 4},
};

}  // namespace

void Function_Object_Register() { Code_Function_AddTable(kObject); }
