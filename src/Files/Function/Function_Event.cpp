/*
 * Lets a script run events of the calling instance on demand. The builtins turn their arguments
 * into an event kind and subtype and hand them to PerformEvent_Instance or, where an object is
 * named, PerformEvent_Object. None writes a result, and all do nothing without a calling instance.
 */
#include "Files/Function/Function_Event.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Fold.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Event.h"
#include "Files/Object/Object_Main.h"

namespace {


}  // namespace

void F_EventPerform(RValue&, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg) {
  // The argument count is checked before the arguments are read.
  if (argc < 2 || selfinst == nullptr) return;
  PerformEvent_Instance(selfinst, otherinst, Code_GetArgRounded(arg, 0), Code_GetArgRounded(arg, 1));
}

void F_EventPerformObject(RValue&, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg) {
  if (argc < 3 || selfinst == nullptr) return;
  PerformEvent_Object(selfinst, otherinst, Code_GetArgRounded(arg, 0), Code_GetArgRounded(arg, 1),
                      Code_GetArgRounded(arg, 2));
}

void F_EventUser(RValue&, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg) {
  if (argc < 1 || selfinst == nullptr) return;
  // User events are a range of the "other" kind: event_user(3) runs subtype 13.
  PerformEvent_Instance(selfinst, otherinst, eEventOther, Code_GetArgRounded(arg, 0) + kOtherUserFirst);
}

void F_EventInherited(RValue&, CInstance* selfinst, CInstance* otherinst, int, RValue*) {
  // Only an object's event has one inherited: a timeline moment (whose
  // event object is the timeline's number) has none.
  if (g_EventState.type < 0 || g_EventState.type >= eEventKindCount) return;
  // The object is looked up only once it is known to exist, since the result of the lookup is
  // dereferenced at once.
  if (selfinst == nullptr || Object_Exists(g_EventState.object) != 1) return;
  const int32_t parent = Object_FindById(g_EventState.object)->m_parentIndex;
  if (Object_Exists(parent) != 1) return;
  // Only the object changes to the parent; the caller stays self, so the parent's code acts on the
  // same instance.
  PerformEvent_Object(selfinst, otherinst, parent, g_EventState.type, g_EventState.number);
}

static const BuiltinRecord g_EventFunctions[] = {
    {"event_inherited", F_EventInherited, 0},
    {"event_perform", F_EventPerform, 2},
    {"event_user", F_EventUser, 1},
    {"event_perform_object", F_EventPerformObject, 3},
};
void Function_Event_Register() { Code_Function_AddTable(g_EventFunctions); }
