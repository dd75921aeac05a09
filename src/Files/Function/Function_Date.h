// The date and time builtins: the current date, dates from their parts, parts
// of dates, stepping, spans, comparisons, validity tests, text forms and the
// timezone switch. The date engine lives in Support_Date.
#pragma once

#include "Files/Code/Code_Function.h"

// The family's rows in the system's order (registered by Function_Misc_Register).
// Adds the family's builtins to the builtin table.
void Function_Date_Register();
