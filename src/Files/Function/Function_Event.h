// The builtins that make the calling instance run one of its events on
// demand (registered by InitMiscFunctions), and the switch of the debug
// overlay.
#pragma once

struct RValue;
class CInstance;

// event_perform (kind, subtype): the event of the caller's object.
void F_EventPerform(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// event_perform_object (object, kind, subtype): another object's event on the caller.
void F_EventPerformObject(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// event_user (n): other event n + 10.
void F_EventUser(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// event_inherited (also action_inherited): the running event of the parent of
// the object whose event is running; nothing without a parent.
void F_EventInherited(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// show_debug_overlay (flag): one real above 0.5 sets the overlay bit of the
// debug options, any other real clears it; anything else changes nothing.
void F_ShowDebugOverlay(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
