/*
 * Checks and converts script arguments for calls into native libraries and leaves loading, calling
 * and releasing to the DLL layer. Every way to define a function ends in Define, which returns the
 * id that external_call later takes as its first argument. The numbered builtins differ from the
 * general ones in their fixed argument counts and in where the result type stands.
 */
#include "Files/Function/Function_External.h"
#include "Files/Base/RealToInt.h"

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Extension/Extension_DLL.h"
#include "Files/Support/DS/Support_Data_Structures.h"

namespace {

// A type argument: what rounds (half to even) to 1 is text, anything else real.
int TypeCode(const RValue* arg, int index) {
  // So 0.5 rounds to 0 and is real, 1 is text, and 1.5 rounds to 2 and is real again.
  return Real_IndexRoundToInt32(Code_GetArgReal(arg, index)) == 1 ? kDLLTypeText : kDLLTypeReal;
}

// The definition, its id the result; -1 with a message when it fails.
void Define(RValue& Result, const RValue* arg, int callType, int argCount, const int* types, int resultType) {
  const int id = DLL_Define(Code_GetArgString(arg, 0), Code_GetArgString(arg, 1), callType, argCount, types,
                            resultType == kDLLTypeText);
  // The result is still set after the message, so the script can test for -1.
  if (id == -1) Code_RuntimeError("Error defining an external function.", false);
  Code_ReturnReal(Result, double(id));
}

// external_define (library, name, calltype, restype, argcount, argtype...).
void F_ExternalDefine(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Stays the result when the arguments are refused below, as opposed to -1 for a definition that
  // failed.
  Code_ReturnReal(Result, 0.0);
  if (argc < 5) {
    Code_RuntimeError("Wrong number of arguments to external_define()", false);
    return;
  }
  const int n = Real_IndexRoundToInt32(Code_GetArgReal(arg, 4));
  // The count must match exactly: two declared arguments need argc 7.
  if (n < 0 || argc != n + 5) {
    Code_RuntimeError("Wrong number of arguments to external_define()", false);
    return;
  }
  // Must come before the loop, which would otherwise write past the end of types.
  if (n > kDLLMaxArguments) {
    Code_RuntimeError("DLL functions can have at most 16 arguments", false);
    return;
  }
  int types[kDLLMaxArguments] = {};
  for (int i = 0; i < n; ++i) {
    // Long lists are stricter than TypeCode: each type must round to 0, while in a short list a 2
    // simply counts as real.
    if (n > kDLLMaxMixedArguments && Real_IndexRoundToInt32(Code_GetArgReal(arg, 5 + i)) != 0) {
      Code_RuntimeError("DLL functions with more than 4 arguments cannot have string arguments", false);
      return;
    }
    types[i] = TypeCode(arg, 5 + i);
  }
  Define(Result, arg, Real_IndexRoundToInt32(Code_GetArgReal(arg, 2)), n, types, TypeCode(arg, 3));
}

// external_define0 .. external_define4: (library, name, argtype..., restype).
template <int N>
void F_ExternalDefineMixed(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  // The argument count is not checked here; the table fixes it at N + 3, two names, N types and
  // the result type.
  int types[kDLLMaxArguments] = {};
  for (int i = 0; i < N; ++i) types[i] = TypeCode(arg, 2 + i);
  // There is no call type among the arguments, so 0 is passed.
  Define(Result, arg, 0, N, types, TypeCode(arg, 2 + N));
}

// external_define5 .. external_define8: (library, name, restype), all real.
template <int N>
void F_ExternalDefineReals(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  const int types[kDLLMaxArguments] = {};
  // The result type is always argument 2, so every N has a count of 3.
  Define(Result, arg, 0, N, types, TypeCode(arg, 2));
}

// external_call and external_call0 .. external_call8: (id, arg...).
void F_ExternalCall(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The id is not counted against the limit, so argc may be one more than kDLLMaxArguments.
  if (argc < 1 || argc - 1 > kDLLMaxArguments) {
    Code_ReturnReal(Result, 0.0);
    return;
  }
  // Skips the id; the DLL layer fills in the result.
  DLL_Call(Real_IndexRoundToInt32(Code_GetArgReal(arg, 0)), argc - 1, arg + 1, &Result);
}

// external_free (library).
void F_ExternalFree(RValue&, CInstance*, CInstance*, int, RValue* arg) { DLL_Free(Code_GetArgString(arg, 0)); }

}  // namespace

// A count of -1 goes with the two routines that check argc themselves. The numbered calls share
// F_ExternalCall, with N + 1 arguments for the id.
static const BuiltinRecord g_ExternalFunctions[] = {
    {"external_define", F_ExternalDefine, -1},
    {"external_call", F_ExternalCall, -1},
    {"external_free", F_ExternalFree, 1},
    {"external_define0", F_ExternalDefineMixed<0>, 3},
    {"external_call0", F_ExternalCall, 1},
    {"external_define1", F_ExternalDefineMixed<1>, 4},
    {"external_call1", F_ExternalCall, 2},
    {"external_define2", F_ExternalDefineMixed<2>, 5},
    {"external_call2", F_ExternalCall, 3},
    {"external_define3", F_ExternalDefineMixed<3>, 6},
    {"external_call3", F_ExternalCall, 4},
    {"external_define4", F_ExternalDefineMixed<4>, 7},
    {"external_call4", F_ExternalCall, 5},
    {"external_define5", F_ExternalDefineReals<5>, 3},
    {"external_call5", F_ExternalCall, 6},
    {"external_define6", F_ExternalDefineReals<6>, 3},
    {"external_call6", F_ExternalCall, 7},
    {"external_define7", F_ExternalDefineReals<7>, 3},
    {"external_call7", F_ExternalCall, 8},
    {"external_define8", F_ExternalDefineReals<8>, 3},
    {"external_call8", F_ExternalCall, 9},
};
void Function_External_Register() { Code_Function_AddTable(g_ExternalFunctions); }
