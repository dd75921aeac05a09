// The builtins that make the calling instance run one of its events on
// demand (registered by Function_Misc_Register), and the switch of the debug
// overlay.
#pragma once

#include "Files/Code/Code_Function.h"

struct RValue;
class CInstance;

// Adds the family's rows in the system's order; Function_Misc_Register (Function_Debug.h) calls it.
void Function_Event_Register();

// event_perform (kind, subtype): the event of the caller's object.
void F_EventPerform(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// event_perform_object (object, kind, subtype): another object's event on the caller.
void F_EventPerformObject(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// event_user (n): other event n + 10.
void F_EventUser(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// event_inherited (also action_inherited): the running event of the parent of
// the object whose event is running; nothing without a parent.
void F_EventInherited(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
