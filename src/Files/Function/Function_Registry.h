// The remaining builtins of the file family: an in-memory registry in place
// of the system registry (names compare without regard to case, nothing is
// read at start or written at the end), the tokens of the runner's command
// line, and the environment and program builtins, which answer that nothing
// is available.
#pragma once

#include "Files/Code/Code_Function.h"

struct RValue;
class CInstance;

// Adds the family's rows in the system's order; Function_File_Register (Function_File.h) calls it.
void Function_Registry_Register();

// Frees the registry (the store is otherwise kept for the whole run).
void Registry_Clear();

void F_RegistryWriteString(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_RegistryWriteReal(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_RegistryReadString(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_RegistryReadReal(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_RegistryExists(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_RegistryWriteStringExt(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_RegistryWriteRealExt(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_RegistryReadStringExt(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_RegistryReadRealExt(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_RegistryExistsExt(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_RegistrySetRoot(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);

void F_ParameterCount(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_ParameterString(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_EnvironmentGetVariable(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_ExecuteProgram(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_ExecuteShell(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
