// Shared by the unit tests: values made on the spot for builtins and
// operators.
#pragma once

#include "Files/Code/Code_RValue.h"

namespace values_fixture {

inline RValue Real(double d) {
  RValue v{};
  RValue_SetReal(&v, d);
  return v;
}

// A string value holding its own copy of the text (null stays null).
inline RValue Str(const char* text) {
  RValue v{};
  RValue_SetString(&v, text);
  return v;
}

}  // namespace values_fixture
