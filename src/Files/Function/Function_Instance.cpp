/*
 * Carries out the instance builtins on the current room's lists and the global run list. A target
 * number is tried as a special value (self, other, all), then as an instance id from
 * kFirstInstanceId up, then as an object index from 0 up; a routine that does not handle a form
 * finds nothing for it. Questions count an instance when Command_IsActive accepts it. Taking
 * instances out of play or back in sets m_deactivated at once and queues them as
 * ePendingActivation; this code moves nothing between the room's lists itself.
 */
#include "Files/Function/Function_Instance.h"

#include <cfloat>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Fold.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Event.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Command/Commands.h"
#include "Files/Step/Run_Main.h"
#include "Files/Step/Run_Region.h"
#include "Files/Command/Command_Targets.h"

namespace {

void SetId(RValue& result, const CInstance* inst) {
  Code_ReturnReal(result, inst != nullptr ? double(inst->m_id) : double(kTargetNoone));
}

// Both lists of the current room: the active one, then the deactivated one.
template <typename Visit>
void ForEachInRoom(Visit visit) {
  if (g_RunState.pRoom == nullptr) return;
  bool more = true;
  // The lambda stores each answer of the visitor in more, so a visitor that returns false ends the
  // whole walk, not just the active list.
  Command_ForEachInList(g_RunState.pRoom->m_Active, [&](CInstance* inst) { return more = visit(inst); });
  if (more) Command_ForEachInList(g_RunState.pRoom->m_Deactivated, visit);
}

// The flag changes at once, so later tests in the same call see it: F_InstanceDeactivateRegion
// reads selfinst's flag right after its walk.
void Deactivate(CInstance* inst) {
  Instance_AddPending(ePendingActivation, inst);
  inst->m_deactivated = true;
}

// Uses the same pending kind as Deactivate. The queue call does not say which way the instance
// goes; m_deactivated does, so the two must stay together.
void Activate(CInstance* inst) {
  Instance_AddPending(ePendingActivation, inst);
  inst->m_deactivated = false;
}

void ActivateAll() {
  ForEachInRoom([](CInstance* inst) {
    // The flag decides, not the list the instance stands in, because the flag changes here without
    // a move between lists. Marked instances are not brought back.
    if (inst->m_deactivated && !inst->m_marked) Activate(inst);
    return true;
  });
}

void DeactivateAll() {
  ForEachInRoom([](CInstance* inst) {
    if (Command_IsActive(inst)) Deactivate(inst);
    return true;
  });
}

// The nearest (or furthest) candidate by squared distance in single
// precision; the first in list order wins a tie.
void NearestOrFurthest(RValue& result, RValue* arg, bool nearest) {
  Code_ReturnReal(result, double(kTargetNoone));
  const float x = float(Code_GetArgReal(arg, 0));
  const float y = float(Code_GetArgReal(arg, 1));
  const int32_t target = Code_GetArgQuantity(arg, 2);
  // Start values that a candidate can beat: a squared distance is at least 0 and so exceeds -1,
  // and an ordinary one lies below FLT_MAX.
  float best = nearest ? FLT_MAX : -1.0f;
  const CInstance* found = nullptr;
  const auto consider = [&](CInstance* inst) {
    if (!Command_IsActive(inst)) return true;
    const float dx = inst->m_x - x;
    const float dy = inst->m_y - y;
    const float measure = dx * dx + dy * dy;
    // The comparison is strict, which keeps the first of equals. From (0, 0), instances at (3, 4)
    // and (5, 0) both measure 25, and the one met first stays.
    if (nearest ? measure < best : measure > best) {
      best = measure;
      found = inst;
    }
    return true;
  };
  // Just all and object indices are searched. An instance id, self or other leaves the answer at
  // noone.
  if (target == kTargetAll) {
    Command_ForEachInList(*g_Instances.pRunList, consider);
  } else if (target >= 0 && target < kFirstInstanceId) {
    Command_ForEachOfObject(target, consider);
  }
  if (found != nullptr) SetId(result, found);
}

// The region of the first four arguments: left, top, width, height.
struct Region {
  float left, top, right, bottom;
};

// Turns the size into corners: arguments 10, 20, 100, 50 give left 10, top 20, right 110, bottom
// 70.
Region ArgRegion(const RValue* arg) {
  const float left = float(Code_GetArgReal(arg, 0));
  const float top = float(Code_GetArgReal(arg, 1));
  return {left, top, left + float(Code_GetArgReal(arg, 2)), top + float(Code_GetArgReal(arg, 3))};
}

bool OutsideRegion(CInstance* inst, const Region& r) {
  return Run_OutsideRegion(inst, r.left, r.top, r.right, r.bottom);
}

}  // namespace

void F_InstanceCreate(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The answer -1 stands for too few arguments, a string among the three, and a creation that
  // yields no instance.
  Code_ReturnReal(Result, -1.0);
  if (argc < 3) return;
  for (int i = 0; i < 3; i++) {
    if (RValue_Kind(&arg[i]) == VALUE_STRING) {
      Code_RuntimeError("instance_create( ) error: Illegal type", false);
      return;
    }
  }
  const float x = float(Code_GetArgReal(arg, 0));
  const float y = float(Code_GetArgReal(arg, 1));
  const CInstance* const inst = Command_InstanceCreate(Code_GetArgQuantity(arg, 2), x, y);
  if (inst != nullptr) Code_ReturnReal(Result, double(inst->m_id));
}

void F_InstanceCopy(RValue& Result, CInstance* selfinst, CInstance*, int argc, RValue* arg) {
  // Refused calls leave Result untouched.
  if (argc < 1 || selfinst == nullptr || g_RunState.pRoom == nullptr) return;
  const bool performEvent = Code_GetArgFlag(arg, 0);
  CInstance* const inst = g_RunState.pRoom->CreateInstance(selfinst->m_objectIndex, selfinst->m_x, selfinst->m_y);
  // The new id is kept aside and put back after CopyFrom, so the copy cannot end up sharing the
  // caller's id, whatever CopyFrom writes.
  const int32_t id = inst->m_id;
  inst->CopyFrom(selfinst, true);
  inst->m_id = id;
  // A copy is a new instance in play, also of a caller destroyed or
  // deactivated before.
  inst->m_marked = false;
  inst->m_deactivated = false;
  Instance_AddPending(ePendingDepth, inst);
  if (performEvent) {
    // The copy is both self and other in its create event. This runs after the id and the two
    // flags are set, so event code sees a finished instance in play.
    PerformEvent_Instance(inst, inst, eEventCreate, 0);
    inst->m_created = true;
  }
  // Returns the saved id rather than reading the instance again after its create event has run
  // game code.
  Code_ReturnReal(Result, double(id));
}

void F_InstanceDestroy(RValue&, CInstance* selfinst, CInstance*, int, RValue*) { Command_InstanceDestroy(selfinst); }

void F_InstanceChange(RValue&, CInstance* selfinst, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  Command_InstanceChange(selfinst, Code_GetArgQuantity(arg, 0), Code_GetArgFlag(arg, 1));
}

void F_InstanceSprite(RValue&, CInstance* selfinst, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  Command_SetSprite(selfinst, Code_GetArgQuantity(arg, 0));
}

void F_InstanceExists(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg) {
  if (argc < 1) return;
  const int32_t target = Code_GetArgQuantity(arg, 0);
  bool exists = false;
  if (target == kTargetSelf) {
    exists = Command_IsActive(selfinst);
  } else if (target == kTargetOther) {
    exists = Command_IsActive(otherinst);
  } else if (target == kTargetAll) {
    // The visitor assigns exists and returns its opposite, so the walk stops at the first active
    // instance.
    Command_ForEachInList(*g_Instances.pRunList, [&](CInstance* inst) { return !(exists = Command_IsActive(inst)); });
  } else if (target >= kFirstInstanceId) {
    exists = Command_IsActive(Instance_FindById(target));
  } else if (target >= 0) {
    // Same early stop as above. Negative targets other than the special values reach no branch and
    // answer 0.
    Command_ForEachExisting(target, [&](CInstance* inst) { return !(exists = Command_IsActive(inst)); });
  }
  Code_ReturnReal(Result, exists ? 1.0 : 0.0);
}

void F_InstanceNumber(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg) {
  if (argc < 1) return;
  // The target is read with the rounding reader, unlike in instance_exists and instance_find, so a
  // fractional target can resolve differently there.
  const int32_t target = Code_GetArgQuantityRounded(arg, 0);
  int32_t count = 0;
  if (target == kTargetSelf) {
    count = Command_IsActive(selfinst) ? 1 : 0;
  } else if (target == kTargetOther) {
    count = Command_IsActive(otherinst) ? 1 : 0;
  } else if (target == kTargetAll) {
    Command_ForEachInList(*g_Instances.pRunList, [&](CInstance* inst) {
      if (Command_IsActive(inst)) count++;
      return true;
    });
  } else if (target >= kFirstInstanceId) {
    count = Command_IsActive(Instance_FindById(target)) ? 1 : 0;
  } else if (target >= 0) {
    // instance_find walks objects with this same function and the same active test. While nothing
    // changes in between, n from 0 to the count minus 1 therefore picks each counted instance
    // once.
    Command_ForEachCounted(target, [&](CInstance* inst) {
      if (Command_IsActive(inst)) count++;
      return true;
    });
  }
  Code_ReturnReal(Result, double(count));
}

void F_InstanceFind(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, double(kTargetNoone));
  if (argc < 2) return;
  const int32_t target = Code_GetArgQuantity(arg, 0);
  const int32_t n = Code_GetArgQuantity(arg, 1);
  const CInstance* found = nullptr;
  int32_t counted = 0;
  const auto pick = [&](CInstance* inst) {
    if (!Command_IsActive(inst)) return true;
    // The counter advances for active instances alone and is compared before it grows: with n = 2
    // the first two pass and the third is taken. A negative n matches nothing.
    if (counted++ == n) {
      found = inst;
      return false;
    }
    return true;
  };
  if (target == kTargetAll) {
    Command_ForEachInList(*g_Instances.pRunList, pick);
  } else if (target >= kFirstInstanceId) {
    const CInstance* const inst = Instance_FindById(target);
    // An id names a single instance, so any n but 0 finds nothing.
    if (n == 0 && Command_IsActive(inst)) found = inst;
  } else if (target >= 0) {
    Command_ForEachCounted(target, pick);
  }
  if (found != nullptr) SetId(Result, found);
}

void F_InstanceNearest(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // With fewer than three arguments Result is left as it came in.
  if (argc >= 3) NearestOrFurthest(Result, arg, true);
}

void F_InstanceFurthest(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc >= 3) NearestOrFurthest(Result, arg, false);
}

void F_InstanceActivateAll(RValue&, CInstance*, CInstance*, int, RValue*) { ActivateAll(); }

void F_InstanceActivateObject(RValue&, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg) {
  if (argc < 1) return;
  const int32_t target = Code_GetArgQuantityRounded(arg, 0);
  if (target == kTargetSelf || target == kTargetOther) {
    CInstance* const inst = target == kTargetSelf ? selfinst : otherinst;
    // Self and other are queued even when they are not deactivated; the branches below take
    // deactivated instances alone.
    if (inst != nullptr && !inst->m_marked) Activate(inst);
  } else if (target == kTargetAll) {
    ActivateAll();
  } else if (target >= kFirstInstanceId) {
    CInstance* const inst = Instance_FindById(target);
    if (inst != nullptr && !inst->m_marked && inst->m_deactivated) Activate(inst);
  } else if (target >= 0) {
    ForEachInRoom([&](CInstance* inst) {
      if (inst->m_deactivated && !inst->m_marked && Instance_IsOfObject(inst, target)) Activate(inst);
      return true;
    });
  }
}

void F_InstanceDeactivateAll(RValue&, CInstance* selfinst, CInstance*, int argc, RValue* arg) {
  // Read before the walk; a call without an argument deactivates the caller too.
  const bool notMe = argc >= 1 && Code_GetArgFlag(arg, 0);
  DeactivateAll();
  // The caller is deactivated with the rest and then brought back, so its flag ends false. A
  // caller that was already deactivated before the call comes back as well.
  if (notMe && selfinst != nullptr && !selfinst->m_marked) Activate(selfinst);
}

void F_InstanceDeactivateObject(RValue&, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg) {
  if (argc < 1) return;
  const int32_t target = Code_GetArgQuantityRounded(arg, 0);
  if (target == kTargetSelf || target == kTargetOther) {
    CInstance* const inst = target == kTargetSelf ? selfinst : otherinst;
    if (inst != nullptr) Deactivate(inst);
  } else if (target == kTargetAll) {
    DeactivateAll();
  } else if (target >= kFirstInstanceId) {
    CInstance* const inst = Instance_FindById(target);
    // An id is deactivated just when its instance is active, while self and other above are taken
    // as they are.
    if (Command_IsActive(inst)) Deactivate(inst);
  } else if (target >= 0 && Object_Exists(target) != 0) {
    ForEachInRoom([&](CInstance* inst) {
      if (Command_IsActive(inst) && Instance_IsOfObject(inst, target)) Deactivate(inst);
      return true;
    });
  }
}

void F_InstanceActivateRegion(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 5) return;
  const Region region = ArgRegion(arg);
  const bool inside = Code_GetArgFlag(arg, 4);
  ForEachInRoom([&](CInstance* inst) {
    // Comparing with != covers both modes: with inside true it picks instances for which
    // OutsideRegion is false, with inside false those for which it is true.
    if (inst->m_deactivated && !inst->m_marked && OutsideRegion(inst, region) != inside)
      Activate(inst);
    return true;
  });
}

void F_InstanceDeactivateRegion(RValue&, CInstance* selfinst, CInstance*, int argc, RValue* arg) {
  if (argc < 6) return;
  const Region region = ArgRegion(arg);
  const bool inside = Code_GetArgFlag(arg, 4);
  const bool notMe = Code_GetArgFlag(arg, 5);
  ForEachInRoom([&](CInstance* inst) {
    if (Command_IsActive(inst) && OutsideRegion(inst, region) != inside) Deactivate(inst);
    return true;
  });
  // The flag test avoids a needless queue entry for a caller that the region did not touch.
  if (notMe && selfinst != nullptr && !selfinst->m_marked && selfinst->m_deactivated) Activate(selfinst);
}

// Each row gives the name game code calls, the routine and its argument count. Several routines
// still test argc before they read arguments; keep those tests in step with the counts here.
static const BuiltinRecord g_InstanceFunctions[] = {
    {"instance_create", F_InstanceCreate, 3},
    {"instance_copy", F_InstanceCopy, 1},
    {"instance_destroy", F_InstanceDestroy, 0},
    {"instance_change", F_InstanceChange, 2},
    {"instance_sprite", F_InstanceSprite, 1},
    {"instance_exists", F_InstanceExists, 1},
    {"instance_number", F_InstanceNumber, 1},
    {"instance_find", F_InstanceFind, 2},
    {"instance_nearest", F_InstanceNearest, 3},
    {"instance_furthest", F_InstanceFurthest, 3},
    {"instance_activate_all", F_InstanceActivateAll, 0},
    {"instance_activate_object", F_InstanceActivateObject, 1},
    {"instance_activate_region", F_InstanceActivateRegion, 5},
    {"instance_deactivate_all", F_InstanceDeactivateAll, 1},
    {"instance_deactivate_object", F_InstanceDeactivateObject, 1},
    {"instance_deactivate_region", F_InstanceDeactivateRegion, 6},
};
void Function_Instance_Register() { Code_Function_AddTable(g_InstanceFunctions); }
