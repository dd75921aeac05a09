#include "Files/Function/Function_Event.h"

#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Args.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Event.h"
#include "Files/Object/Object_Main.h"
#include "Files/Startup/Runner_Main.h"

namespace {

constexpr int32_t kUserEventBase = 10;
constexpr int32_t kDebugOverlayBit = 2;

}  // namespace

void F_EventPerform(RValue&, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg) {
  if (argc < 2 || selfinst == nullptr) return;
  PerformEvent_Instance(selfinst, otherinst, Function_ArgRound(arg, 0), Function_ArgRound(arg, 1));
}

void F_EventPerformObject(RValue&, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg) {
  if (argc < 3 || selfinst == nullptr) return;
  PerformEvent_Object(selfinst, otherinst, Function_ArgRound(arg, 0), Function_ArgRound(arg, 1),
                      Function_ArgRound(arg, 2));
}

void F_EventUser(RValue&, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg) {
  if (argc < 1 || selfinst == nullptr) return;
  PerformEvent_Instance(selfinst, otherinst, eEventOther, Function_ArgRound(arg, 0) + kUserEventBase);
}

void F_EventInherited(RValue&, CInstance* selfinst, CInstance* otherinst, int, RValue*) {
  if (selfinst == nullptr || Object_Exists(g_EventState.object) != 1) return;
  const int32_t parent = Object_FindById(g_EventState.object)->m_parentIndex;
  if (Object_Exists(parent) != 1) return;
  PerformEvent_Object(selfinst, otherinst, parent, g_EventState.type, g_EventState.number);
}

void F_ShowDebugOverlay(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc != 1 || RValue_Kind(&arg[0]) != VALUE_REAL) return;
  if (arg[0].val > 0.5) {
    g_CommandLine.debugOverlayFlags |= kDebugOverlayBit;
  } else {
    g_CommandLine.debugOverlayFlags &= ~kDebugOverlayBit;
  }
}
