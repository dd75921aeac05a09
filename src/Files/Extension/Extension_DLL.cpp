#include "Files/Extension/Extension_DLL.h"

#include <cstdio>
#include <cstring>
#include <type_traits>
#include <utility>

#include "Files/Base/Console.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Base/LoadSave.h"
#include "Files/Base/LoadSaveM.h"
#include "Files/Base/CommandLine.h"
#include "Memory/MemoryManager.h"
#include "port/os/OS.h"

namespace {

constexpr int kTableGrowth = 5;

DLLFunction* g_pFunctions = nullptr;  // owned records, ids 0 .. count - 1
int g_FunctionCount = 0;
int g_FunctionLength = 0;

// --- Library names ------------------------------------------------------------

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Length of the folder prefix of name ("\\" and "/" alike), with the
// separator after it; 0 when name does not start with the folder.
size_t FolderPrefix(const char* name, const char* folder) {
  size_t i = 0;
  for (; folder[i] != '\0'; ++i) {
    if (name[i] == folder[i] || (IsSeparator(name[i]) && IsSeparator(folder[i]))) continue;
    return 0;
  }
  return (i > 0 && IsSeparator(name[i])) ? i + 1 : 0;
}

// The name below the installed folder: a path that starts with the installed
// folder (in either separator form) loses that prefix. Null for a name that is empty, absolute, names a
// drive or has a ".." part.
const char* RelativeLibraryName(const char* name) {
  if (name == nullptr) return nullptr;
  const char* bundle = WinPhone_GetBundleDirectory();
  if (bundle != nullptr) name += FolderPrefix(name, bundle);
  if (name[0] == '\0' || IsSeparator(name[0]) || (name[0] != '\0' && name[1] == ':')) return nullptr;
  for (const char* part = name; *part != '\0';) {
    size_t length = 0;
    while (part[length] != '\0' && !IsSeparator(part[length])) ++length;
    if (length == 2 && part[0] == '.' && part[1] == '.') return nullptr;
    part += length;
    if (*part != '\0') ++part;
  }
  return name;
}

// The library's path in the installed folder when the file is there; else "".
// Libraries never come from the local folder, nor by the name as given (the
// system's loader would search its own folders for it).
void ResolveLibrary(const char* name, char* resolved, size_t capacity) {
  resolved[0] = '\0';
  const char* relative = RelativeLibraryName(name);
  if (relative == nullptr || LoadSave_BundleFileExists(relative) == 0) return;
  LoadSave_BundlePath(relative, resolved, capacity);
}

// --- Call shapes ----------------------------------------------------------------
// Each call goes through a prototype with the defined kinds, so that reals and
// texts travel in the registers the target expects them in.

union DLLArg {
  double real;
  const char* text;
};

struct DLLResult {
  double real = 0.0;
  const char* text = nullptr;
};

template <typename T>
T ArgAs(const DLLArg& a);
template <>
double ArgAs<double>(const DLLArg& a) {
  return a.real;
}
template <>
const char* ArgAs<const char*>(const DLLArg& a) {
  return a.text;
}

template <typename R, typename... A>
struct DLLShape {
  template <size_t... I>
  static void Call(void* entry, const DLLArg* args, DLLResult* out, std::index_sequence<I...>) {
    const auto function = reinterpret_cast<R (*)(A...)>(entry);
    if constexpr (std::is_same_v<R, double>) {
      out->real = function(ArgAs<A>(args[I])...);
    } else {
      out->text = function(ArgAs<A>(args[I])...);
    }
  }
};

// 0 to 4 arguments of either kind, with either result: 62 prototypes, chosen
// one argument kind at a time.
template <typename R, typename... A>
void DLL_CallUpTo4(const DLLFunction& f, const DLLArg* args, DLLResult* out) {
  constexpr int known = int(sizeof...(A));
  if (known == f.argCount) {
    DLLShape<R, A...>::Call(f.pEntry, args, out, std::index_sequence_for<A...>{});
    return;
  }
  if constexpr (known < kDLLMaxMixedArguments) {
    if (f.argTypes[known] != kDLLTypeReal) {
      DLL_CallUpTo4<R, A..., const char*>(f, args, out);
    } else {
      DLL_CallUpTo4<R, A..., double>(f, args, out);
    }
  }
}

template <size_t>
using Real = double;

template <typename R, size_t... I>
void CallWithReals(void* entry, const DLLArg* args, DLLResult* out, std::index_sequence<I...>) {
  DLLShape<R, Real<I>...>::Call(entry, args, out, std::index_sequence<I...>{});
}

// 5 to 16 arguments, all real, with either result: 24 prototypes.
template <typename R, int N = kDLLMaxMixedArguments + 1>
void DLL_CallReals(const DLLFunction& f, const DLLArg* args, DLLResult* out) {
  if (N == f.argCount) {
    CallWithReals<R>(f.pEntry, args, out, std::make_index_sequence<size_t(N)>{});
    return;
  }
  if constexpr (N < kDLLMaxArguments) DLL_CallReals<R, N + 1>(f, args, out);
}

// The call's values as the defined kinds; false when one is of the wrong kind.
bool TakeArguments(const DLLFunction& f, const RValue* values, DLLArg* args) {
  for (int i = 0; i < f.argCount; ++i) {
    const uint32_t kind = RValue_Kind(&values[i]);
    if (f.argTypes[i] != kDLLTypeReal) {
      if (kind != VALUE_STRING) return false;
      args[i].text = values[i].pString != nullptr ? values[i].pString : "";
    } else if (kind == VALUE_REAL) {
      args[i].real = values[i].val;
    } else if (kind == VALUE_INT32) {
      args[i].real = double(values[i].v32);
    } else if (kind == VALUE_INT64) {
      args[i].real = double(values[i].v64);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

void* DLL_LoadLibrary(const char* name, char* resolved, size_t capacity) {
  ResolveLibrary(name, resolved, capacity);
  if (resolved[0] != '\0') {
    for (int i = 0; i < g_FunctionCount; ++i) {
      const DLLFunction& f = g_pFunctions[i];
      if (f.pLibrary != nullptr && std::strcmp(f.pLibraryPath, resolved) == 0) return f.pLibrary;
    }
  }
  char shown[kLoadSavePathSize];
  DebugConsole->Output("Testing extension - %s",
                       resolved[0] != '\0' ? LoadSave_ShownPath(resolved, shown) : (name != nullptr ? name : ""));
  int error = 0;
  void* library = resolved[0] != '\0' ? OS_LoadPackagedLibrary(resolved, &error) : nullptr;
  if (library != nullptr) {
    DebugConsole->Output("- success!\n");
  } else {
    DebugConsole->Output("- failed (%08x)\n", unsigned(resolved[0] != '\0' ? error : 2));
  }
  return library;
}

int DLL_Define(const char* library, const char* name, int, int argCount, const int* argTypes, bool resultIsText) {
  if (argCount < 0 || argCount > kDLLMaxArguments || name == nullptr) return -1;
  if (argCount > kDLLMaxMixedArguments) {
    for (int i = 0; i < argCount; ++i) {
      if (argTypes[i] != kDLLTypeReal) return -1;
    }
  }
  char resolved[kLoadSavePathSize];
  void* handle = DLL_LoadLibrary(library, resolved, sizeof resolved);
  if (handle == nullptr) return -1;

  // The entry by its plain name, else by its decorated one (8 bytes a real,
  // 4 a text).
  int decorated = 0;
  void* entry = OS_GetProcAddress(handle, name);
  if (entry == nullptr) {
    int bytes = 0;
    for (int i = 0; i < argCount; ++i) bytes += argTypes[i] != kDLLTypeReal ? 4 : 8;
    char decoratedName[512];
    std::snprintf(decoratedName, sizeof decoratedName, "_%s@%d", name, bytes);
    entry = OS_GetProcAddress(handle, decoratedName);
    decorated = 1;
  }
  if (entry == nullptr) return -1;

  if (g_FunctionCount == g_FunctionLength) {
    g_FunctionLength += kTableGrowth;
    MemoryManager::ResizeArray(&g_pFunctions, g_FunctionCount, g_FunctionLength, __FILE__, __LINE__);
  }
  DLLFunction& f = g_pFunctions[g_FunctionCount];
  std::memset(&f, 0, sizeof f);
  f.pLibraryPath = MemoryManager_StrDup(resolved, __FILE__, __LINE__);
  f.pLibrary = handle;
  f.pFunctionName = MemoryManager_StrDup(name, __FILE__, __LINE__);
  f.pEntry = entry;
  f.decorated = decorated;
  f.argCount = argCount;
  for (int i = 0; i < argCount; ++i) f.argTypes[i] = argTypes[i] != kDLLTypeReal ? kDLLTypeText : kDLLTypeReal;
  f.resultType = resultIsText ? kDLLTypeText : kDLLTypeReal;
  return g_FunctionCount++;
}

void DLL_Call(int id, int argc, const RValue* args, RValue* result) {
  RValue_Free(result);
  RValue_SetReal(result, 0.0);
  const DLLFunction* f = DLL_Get(id);
  if (f == nullptr || argc != f->argCount || f->pLibrary == nullptr || g_CommandLine.externalCallsOff) return;
  DLLArg values[kDLLMaxArguments];
  if (!TakeArguments(*f, args, values)) return;
  DLLResult out;
  const bool text = f->resultType == kDLLTypeText;
  if (f->argCount <= kDLLMaxMixedArguments) {
    if (text) {
      DLL_CallUpTo4<const char*>(*f, values, &out);
    } else {
      DLL_CallUpTo4<double>(*f, values, &out);
    }
  } else if (text) {
    DLL_CallReals<const char*>(*f, values, &out);
  } else {
    DLL_CallReals<double>(*f, values, &out);
  }
  if (text) {
    // The library may reuse its buffer: the result keeps a copy.
    RValue_SetString(result, out.text != nullptr ? out.text : "");
  } else {
    RValue_SetReal(result, out.real);
  }
}

void DLL_FreeLibrary(const char* path) {
  if (path == nullptr) return;
  void* unloaded = nullptr;
  for (int i = 0; i < g_FunctionCount; ++i) {
    DLLFunction& f = g_pFunctions[i];
    if (f.pLibrary == nullptr || std::strcmp(f.pLibraryPath, path) != 0) continue;
    if (unloaded == nullptr) {
      unloaded = f.pLibrary;
      OS_FreeLibrary(unloaded);
    }
    f.pLibrary = nullptr;
  }
}

void DLL_Free(const char* name) {
  char resolved[kLoadSavePathSize];
  ResolveLibrary(name, resolved, sizeof resolved);
  if (resolved[0] != '\0') DLL_FreeLibrary(resolved);
}

const DLLFunction* DLL_Get(int id) {
  if (id < 0 || id >= g_FunctionCount) return nullptr;
  return &g_pFunctions[id];
}

void DLL_FreeAll() {
  for (int i = 0; i < g_FunctionCount; ++i) {
    MemoryManager::Free(g_pFunctions[i].pLibraryPath);
    MemoryManager::Free(g_pFunctions[i].pFunctionName);
  }
  MemoryManager::Free(g_pFunctions);
  g_pFunctions = nullptr;
  g_FunctionCount = 0;
  g_FunctionLength = 0;
}
