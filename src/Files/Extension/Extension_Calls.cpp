// The extension packages at game start and end: preparation builds the tables
// by function id and defines every library function through the external-call
// layer; initialisation and finalisation run each file's named function.
#include "Files/Extension/Extension_Calls.h"

#include <cstdio>
#include <cstring>

#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Extension/Extension_DLL.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Base/LoadSaveM.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Code/Script_Main.h"
#include "Memory/MemoryManager.h"

namespace {

// Packages of the tool's own store integration take no part on this platform.
constexpr const char* kSkippedPackage = "KivoWorks";

// Function ids index the tables directly, so a largest id of 7 needs 8 entries, 0 to 7. The
// earlier tables are freed first, which lets preparation run again. Zero fill leaves every
// ppFunctions entry null until its function is reached.
void MakeTables(int32_t largestId) {
  ExtensionTables& t = g_ExtensionTables;
  MemoryManager::Free(t.pLibraryIds);
  MemoryManager::Free(t.pKinds);
  MemoryManager::Free(t.ppFunctions);
  t.count = largestId + 1;
  t.pLibraryIds = static_cast<int32_t*>(
      MemoryManager::Alloc(MemoryManager::ArrayBytes<int32_t>(t.count), __FILE__, __LINE__, MemoryFill::Zero));
  t.pKinds = static_cast<int32_t*>(
      MemoryManager::Alloc(MemoryManager::ArrayBytes<int32_t>(t.count), __FILE__, __LINE__, MemoryFill::Zero));
  t.ppFunctions = static_cast<CExtensionFunction**>(
      MemoryManager::Alloc(MemoryManager::ArrayBytes<CExtensionFunction*>(t.count), __FILE__, __LINE__, MemoryFill::Zero));
  // 0 is a valid id from DLL_Define, so an undefined function has to be marked with -1, which
  // DLL_Get answers with null.
  for (int32_t i = 0; i < t.count; ++i) t.pLibraryIds[i] = -1;
}

// Defines a library function through the external-call layer.
int32_t DefineLibraryFunction(const char* folder, const CExtensionFile* file, const CExtensionFunction* f) {
  // Without both names there is nothing to look up. The -1 goes into pLibraryIds, and a later
  // DLL_Call with it calls nothing and gives real 0.
  if (file->m_pFileName == nullptr || f->m_pExternalName == nullptr) return -1;
  int types[kExtensionMaxArguments];
  for (int i = 0; i < kExtensionMaxArguments; ++i) {
    types[i] = f->GetArgType(i) == kExtensionArgTypeText ? kDLLTypeText : kDLLTypeReal;
  }
  // The 2 covers the backslash and the NUL: a folder of 7 characters and a file name of 5 need 14
  // bytes.
  const size_t size = std::strlen(folder) + std::strlen(file->m_pFileName) + 2;
  char* path = static_cast<char*>(MemoryManager::Alloc(uint32_t(size), __FILE__, __LINE__, MemoryFill::Uninitialised));
  // DLL_Define refuses absolute names but first strips the installed folder's prefix, so this full
  // path is accepted. With an empty folder the path starts with a backslash and is refused.
  std::snprintf(path, size, "%s\\%s", folder, file->m_pFileName);
  const int32_t id = DLL_Define(path, f->m_pExternalName, f->m_callType == kExtensionCallCdecl ? 0 : 1,
                                f->m_argCount, types, f->m_returnType == kExtensionArgTypeText);
  MemoryManager::Free(path);
  return id;
}

// Runs the named function of a file's package: a script of that name first,
// else a function of the package. 0 after a fatal error.
int RunNamed(const CExtensionPackage* package, const char* name, const char* missingFormat, bool clearResult) {
  // The script runs with this instance as both self and other. It is deleted at the end on every
  // path, which is why failures below set ok instead of returning early.
  CInstance* const temporary = new CInstance(0, 0, 0.0f, 0.0f);
  RValue result{};
  RValue_SetReal(&result, 0.0);
  int ok = 1;
  const int script = Script_Find(name);
  if (script >= 0) {
    if (Script_Run(script, temporary, temporary, 0, nullptr, &result) == 0) {
      Code_ShowError(g_ErrorState.pLastCodeError != nullptr ? g_ErrorState.pLastCodeError : "", true);
      ok = 0;
    }
  } else {
    // The first match in file order wins, and it may sit in a different file of the package from
    // the one that named it.
    const CExtensionFunction* found = nullptr;
    for (int32_t f = 0; f < package->m_fileCount && found == nullptr; ++f) {
      const CExtensionFile* file = package->m_ppFiles[f];
      for (int32_t k = 0; k < file->m_functionCount && found == nullptr; ++k) {
        const CExtensionFunction* candidate = file->m_ppFunctions[k];
        if (candidate->m_pName != nullptr && std::strcmp(candidate->m_pName, name) == 0) found = candidate;
      }
    }
    if (found == nullptr) {
      char text[1024];
      std::snprintf(text, sizeof text, missingFormat, name);
      Code_ShowError(text, true);
      ok = 0;
    } else if (found->m_id >= 0 && found->m_id < g_ExtensionTables.count &&
               g_ExtensionTables.pKinds[found->m_id] == eExtKindLibrary) {
      if (clearResult) {
        RValue_Free(&result);
        RValue_SetReal(&result, 0.0);
      }
      // The call passes no arguments, so DLL_Call skips a function defined with any. What the
      // library returns is dropped: neither a skipped call nor a returned 0 counts as failure. A
      // found function of another kind is likewise passed over with ok still 1.
      DLL_Call(g_ExtensionTables.pLibraryIds[found->m_id], 0, nullptr, &result);
    }
  }
  RValue_Free(&result);
  delete temporary;
  return ok;
}

// Initialisation (finalisation) over every package's files in order.
int RunFileFunctions(bool initialise) {
  for (int32_t p = 0; p < g_ExtensionPackageCount; ++p) {
    const CExtensionPackage* package = g_ppExtensionPackages[p];
    if (package == nullptr) continue;
    for (int32_t f = 0; f < package->m_fileCount; ++f) {
      const CExtensionFile* file = package->m_ppFiles[f];
      const char* name = initialise ? file->m_pInitFunction : file->m_pFinalFunction;
      if (name == nullptr || name[0] == '\0') continue;
      const char* missing =
          initialise ? "Could not locate initialization function %s" : "Could not locate finalization function %s";
      // The first failure ends the whole run, so the files and packages after it do not get their
      // function called.
      if (RunNamed(package, name, missing, !initialise) == 0) return 0;
    }
  }
  return 1;
}

}  // namespace

// Works in two passes, because the tables can only be sized once every remaining package has been
// searched for the largest id. The first pass also drops the skipped packages and adds the
// constants; the second fills the tables.
int Extension_Prepare() {
  int32_t largestId = 0;
  for (int32_t p = 0; p < g_ExtensionPackageCount; ++p) {
    // A reference to the slot, so that setting it to null below clears the global array's entry.
    // The package count is unchanged, and later loops must test for null.
    CExtensionPackage*& package = g_ppExtensionPackages[p];
    if (package == nullptr) continue;
    if (package->m_pFirstText != nullptr && std::strcmp(package->m_pFirstText, kSkippedPackage) == 0) {
      delete package;
      package = nullptr;
      continue;
    }
    for (int32_t f = 0; f < package->m_fileCount; ++f) {
      const CExtensionFile* file = package->m_ppFiles[f];
      for (int32_t c = 0; c < file->m_constantCount; ++c) {
        Code_Constant_AddChecked(file->m_ppConstants[c]->m_pName, file->m_ppConstants[c]->m_pValue);
      }
      for (int32_t k = 0; k < file->m_functionCount; ++k) {
        if (file->m_ppFunctions[k]->m_id > largestId) largestId = file->m_ppFunctions[k]->m_id;
      }
    }
  }
  MakeTables(largestId);

  const char* folder = WinPhone_GetBundleDirectory();
  for (int32_t p = 0; p < g_ExtensionPackageCount; ++p) {
    CExtensionPackage* package = g_ppExtensionPackages[p];
    if (package == nullptr) continue;
    for (int32_t f = 0; f < package->m_fileCount; ++f) {
      const CExtensionFile* file = package->m_ppFiles[f];
      for (int32_t k = 0; k < file->m_functionCount; ++k) {
        CExtensionFunction* function = file->m_ppFunctions[k];
        const int32_t id = function->m_id;
        function->m_pPackage = package;
        g_ExtensionTables.ppFunctions[id] = function;
        if (file->m_kind == eExtensionLibrary) {
          // A definition that fails stores -1 while the kind is still set to library, and
          // preparation still returns 1. The function can then be found by name, but calling it
          // only gives real 0.
          g_ExtensionTables.pLibraryIds[id] = DefineLibraryFunction(folder != nullptr ? folder : "", file, function);
          g_ExtensionTables.pKinds[id] = eExtKindLibrary;
        } else if (file->m_kind == eExtensionNone) {
          g_ExtensionTables.pKinds[id] = eExtKindNoImplementation;
        }
        // Code files hold no code text in the game file: their functions stay
        // undefined library functions, as do files of other kinds.
      }
    }
  }
  return 1;
}

int Extension_Initialise() { return RunFileFunctions(true); }

int Extension_Finalise() { return RunFileFunctions(false); }
