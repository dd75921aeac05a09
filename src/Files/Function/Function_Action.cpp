/*
 * Keeps the relative flag that the action handlers read through Action_IsRelative, and compares
 * two values for the if-actions. Registration clears the flag before the three families add their
 * tables. The flag then holds its value until Action_SetRelative changes it.
 */
#include "Files/Function/Function_Action.h"

#include <cstring>

#include "Files/Code/Code_CheckArguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"

namespace {

bool g_ActionRelative = false;

}  // namespace

bool Action_IsRelative() { return g_ActionRelative; }

void Action_SetRelative(bool relative) { g_ActionRelative = relative; }

bool Action_CompareValues(const RValue& value1, const RValue& value2, int code) {
  double difference;
  if (Builtin_IsNumber(&value1) && Builtin_IsNumber(&value2)) {
    difference = RValue_AsReal(&value1) - RValue_AsReal(&value2);
  } else if (RValue_Kind(&value1) == VALUE_STRING && RValue_Kind(&value2) == VALUE_STRING) {
    const char* text1 = value1.pString != nullptr ? value1.pString : "";
    const char* text2 = value2.pString != nullptr ? value2.pString : "";
    // Only the sign of strcmp's result counts, so strings can share the switch with numbers: "a"
    // against "b" is negative, and code 1 gives true.
    difference = std::strcmp(text1, text2);
  } else {
    Code_RuntimeError("Cannot compare arguments.", false);
    return false;
  }
  switch (code) {
    case 1: return difference < 0;
    case 2: return difference > 0;
    case 3: return difference <= 0;
    case 4: return difference >= 0;
    default: return difference == 0;
  }
}

void Function_Action_Register() {
  g_ActionRelative = false;
  Function_ActionControl_Register();
  Function_ActionDraw_Register();
  Function_ActionParticle_Register();
}
