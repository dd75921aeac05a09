// The external-call layer: native functions of libraries that the game carries
// in its installed folder, defined once by library, entry name and argument
// kinds, then called by id with game values. Extension packages define their
// library functions here; the external_* builtins define, call and free
// through it.
//
// Libraries come from the installed folder only: a name that is absolute,
// climbs out with "..", or lies only in the local folder is never loaded.
#pragma once

#include <cstddef>
#include <cstdint>

struct RValue;

// Argument and result kinds, and the call conventions (one on this platform).
constexpr int kDLLTypeReal = 0;
constexpr int kDLLTypeText = 1;
constexpr int kDLLMaxArguments = 16;
// At most this many arguments may mix texts with reals.
constexpr int kDLLMaxMixedArguments = 4;

// One defined function; the table owns the record and its texts.
struct DLLFunction {
  char* pLibraryPath;        // the resolved path of the library
  void* pLibrary;            // null once the library has been freed
  char* pFunctionName;       // the entry's plain name as given
  void* pEntry;
  int decorated;             // 1: found only as "_name@bytes"
  int argCount;              // 0 to 16
  int argTypes[kDLLMaxArguments];  // 0 real, 1 text
  int resultType;            // 0 real, 1 text
};

// Defines a function (argTypes: argCount entries, 0 real, non-zero text);
// the call type is accepted and not kept. Its id, or -1 when it cannot be
// defined (more than 16 arguments, texts among more than 4, no library, no
// entry); no message but the console lines of the library load.
int DLL_Define(const char* library, const char* name, int callType, int argCount, const int* argTypes,
               bool resultIsText);
// Calls function id with argc values; *result becomes real 0 first. Nothing
// is called for an unknown id, a count other than the defined one, a freed
// library, external calls switched off ("-ext"), or a value of the wrong kind
// for its argument (a real where text is declared or the reverse). A text
// result is copied at once; a null text gives "".
void DLL_Call(int id, int argc, const RValue* args, RValue* result);
// Resolves a library name to its path in the installed folder and loads it,
// or takes the handle of a record that already loaded that path. Writes
// "Testing extension - PATH" and "- success!\n" / "- failed (%08x)\n" on the
// console. The resolved path goes to resolved (capacity bytes); null when
// the name is refused or does not load.
void* DLL_LoadLibrary(const char* name, char* resolved, size_t capacity);
// Unloads the library of every record with exactly this resolved path; the
// calls of those functions are refused from then on.
void DLL_FreeLibrary(const char* path);
// DLL_FreeLibrary of a library name as DLL_Define takes it.
void DLL_Free(const char* name);
// The record of an id, or null.
const DLLFunction* DLL_Get(int id);
// Teardown: the records and their texts (the libraries stay loaded).
void DLL_FreeAll();
