// Local push notifications do not exist on this platform.
#include "Files/Function/Function_Push.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Function.h"

namespace {

void F_PushLocalNotification(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, 0.0);
  DebugConsole->Output("Push notification functionality not supported on this platform\n");
}

void F_PushNone(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, -1.0); }

constexpr BuiltinRecord kPush[] = {
    {"push_local_notification", F_PushLocalNotification, 4},
    {"push_get_first_local_notification", F_PushNone, 1},
    {"push_get_next_local_notification", F_PushNone, 1},
    {"push_cancel_local_notification", F_PushNone, 1},
};

}  // namespace

void Function_Push_Register() {
  // The console line keeps the name this step has always printed.
  DebugConsole->Output("InitPushFunctions...");
  Code_Function_AddTable(kPush);
}
