/*
 * Reads the EXTN chunk into a tree of packages, files and functions, answers lookups by name or id
 * by walking it, and passes on the virtual machine's extension calls by index. Extension_Load
 * drops earlier state, installs three hooks and descends through LoadPackage, LoadFile and
 * LoadFunction, which share one ExtnReader; its first fault ends the loops, and the half-built
 * tree is thrown away. Calls index g_ExtensionTables instead, which loading leaves empty until
 * preparation. Those tables point into functions the packages own, so both are freed together.
 */
#include "Files/Extension/Extension_Main.h"

#include <cstring>

#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_VM.h"
#include "Files/Extension/Extension_DLL.h"
#include "Files/Code/Code_Function.h"
#include "Files/Base/GameFile.h"
#include "Memory/MemoryManager.h"

CExtensionPackage** g_ppExtensionPackages = nullptr;
int32_t g_ExtensionPackageCount = 0;
ExtensionTables g_ExtensionTables;

// --- The classes ------------------------------------------------------------------

CExtensionFunction::CExtensionFunction() {
  for (int32_t& type : m_argTypes) type = kExtensionArgTypeReal;
}

CExtensionFunction::~CExtensionFunction() {
  MemoryManager::Free(m_pName);
  MemoryManager::Free(m_pExternalName);
}

int32_t CExtensionFunction::GetArgType(int32_t i) const {
  return (i >= 0 && i < kExtensionMaxArguments) ? m_argTypes[i] : kExtensionArgTypeReal;
}

CExtensionConstant::~CExtensionConstant() {
  MemoryManager::Free(m_pName);
  MemoryManager::Free(m_pValue);
}

CExtensionFile::~CExtensionFile() {
  // The arrays come from MemoryManager and the objects from new, so each goes back its own way,
  // objects first. A load stopped halfway leaves null slots, on which delete does nothing.
  for (int32_t i = 0; i < m_functionCount; ++i) delete m_ppFunctions[i];
  for (int32_t i = 0; i < m_constantCount; ++i) delete m_ppConstants[i];
  MemoryManager::Free(m_ppFunctions);
  MemoryManager::Free(m_ppConstants);
  MemoryManager::Free(m_pFileName);
  MemoryManager::Free(m_pInitFunction);
  MemoryManager::Free(m_pFinalFunction);
}

CExtensionPackage::~CExtensionPackage() {
  for (int32_t i = 0; i < m_fileCount; ++i) delete m_ppFiles[i];
  MemoryManager::Free(m_ppFiles);
  MemoryManager::Free(m_pName);
  MemoryManager::Free(m_pFirstText);
  MemoryManager::Free(m_pThirdText);
}

namespace {

// --- Reading the chunk --------------------------------------------------------------

// The chunk being read: records must lie inside its body, texts inside the
// file; the first fault found is kept as the reason.
struct ExtnReader {
  const uint8_t* base;
  const uint8_t* body;
  uint32_t length;
  const char* fault = nullptr;

  // The record of `words` words (plus `extra` more after a count read from
  // word `countAt`) at a file offset; null (with the fault) when it does not
  // fit the chunk.
  const uint8_t* Record(uint32_t offset, uint32_t words, const char* what) {
    const uint8_t* r = GameFile_ChunkRecord(base, body, length, offset, 4 * words);
    if (r == nullptr && fault == nullptr) fault = what;
    return r;
  }
  // A counted table of u32 offsets after `words` fixed words at r: false when
  // the count runs past the chunk.
  bool Table(uint32_t offset, uint32_t words, uint32_t count, const char* what) {
    // The cap on count comes first because the byte size is worked out in 32 bits: with 6 fixed
    // words and a count of 0x40000000, 4 * (6 + count) would wrap to 24 and seem to fit.
    if (count > length / 4 || Record(offset, words + count, what) == nullptr) {
      if (fault == nullptr) fault = what;
      return false;
    }
    return true;
  }
  // An owned copy of the text at a file offset (null for 0).
  char* Text(uint32_t offset) {
    bool bad = false;
    const char* text = GameFile_Text(offset, &bad);
    // A bad text does not stop the current record, whose other fields are still read; the loaders'
    // loops see the fault before they start the next entry.
    if (bad && fault == nullptr) fault = "an EXTN text lies outside the file";
    return MemoryManager_StrDup(text, __FILE__, __LINE__);
  }
};

// Ids must leave room for the callable id 500000 + id, and the tables by id
// are never larger than the chunk itself.
bool IdIsSound(uint32_t id, uint32_t length) {
  // With the base at 500000 the largest id allowed is 2146983647, whose callable id is exactly
  // INT32_MAX.
  return id <= length && id <= uint32_t(INT32_MAX - kCallableExtensionBase);
}

// A record is six words (name, id, call type, return type, external name, argument count) and then
// one type word per argument, so type 2 sits at byte 32. A refused record leaves f without a name
// and with -1 arguments.
void LoadFunction(ExtnReader& in, CExtensionFunction* f, uint32_t offset) {
  const uint8_t* r = in.Record(offset, 6, "an EXTN function record lies outside its chunk");
  if (r == nullptr) return;
  const uint32_t argCount = GameFile_U32(r + 20);
  if (!in.Table(offset, 6, argCount, "an EXTN function's argument types run past its chunk")) return;
  const uint32_t id = GameFile_U32(r + 4);
  if (!IdIsSound(id, in.length)) {
    if (in.fault == nullptr) in.fault = "an EXTN function id is larger than its chunk";
    return;
  }
  f->m_pName = in.Text(GameFile_U32(r));
  f->m_id = int32_t(id);
  f->m_callType = GameFile_I32(r + 8);
  f->m_returnType = GameFile_I32(r + 12);
  f->m_pExternalName = in.Text(GameFile_U32(r + 16));
  f->m_argCount = int32_t(argCount);
  // A function with 20 arguments keeps m_argCount 20 but only its first 16 types; GetArgType gives
  // real for the other four.
  for (uint32_t i = 0; i < argCount && i < uint32_t(kExtensionMaxArguments); ++i) {
    f->m_argTypes[i] = GameFile_I32(r + 24 + 4 * i);
  }
}

void LoadFile(ExtnReader& in, CExtensionFile* file, uint32_t offset) {
  const uint8_t* r = in.Record(offset, 5, "an EXTN file record lies outside its chunk");
  if (r == nullptr) return;
  const uint32_t count = GameFile_U32(r + 16);
  if (!in.Table(offset, 5, count, "an EXTN file's function table runs past its chunk")) return;
  file->m_pFileName = in.Text(GameFile_U32(r));
  file->m_pFinalFunction = in.Text(GameFile_U32(r + 4));
  file->m_pInitFunction = in.Text(GameFile_U32(r + 8));
  file->m_kind = GameFile_I32(r + 12);
  if (count == 0) return;
  file->m_ppFunctions = static_cast<CExtensionFunction**>(
      MemoryManager::Alloc(MemoryManager::ArrayBytes<CExtensionFunction*>(int32_t(count)), __FILE__, __LINE__, MemoryFill::Zero));
  // The count is set as soon as the zeroed slots exist, so the destructor covers whatever the loop
  // has filled if a fault ends it early.
  file->m_functionCount = int32_t(count);
  for (uint32_t i = 0; i < count && in.fault == nullptr; ++i) {
    // The object is made even for offset 0, so ForEachFunction can use function slots without a
    // null test. Such a function has no name and id 0.
    file->m_ppFunctions[i] = new CExtensionFunction();
    const uint32_t at = GameFile_U32(r + 20 + 4 * i);
    if (at != 0) LoadFunction(in, file->m_ppFunctions[i], at);
  }
}

void LoadPackage(ExtnReader& in, CExtensionPackage* package, uint32_t offset) {
  const uint8_t* r = in.Record(offset, 4, "an EXTN package record lies outside its chunk");
  if (r == nullptr) return;
  const uint32_t count = GameFile_U32(r + 12);
  if (!in.Table(offset, 4, count, "an EXTN package's file table runs past its chunk")) return;
  package->m_pFirstText = in.Text(GameFile_U32(r));
  package->m_pName = in.Text(GameFile_U32(r + 4));
  package->m_pThirdText = in.Text(GameFile_U32(r + 8));
  if (count == 0) return;
  package->m_ppFiles = static_cast<CExtensionFile**>(
      MemoryManager::Alloc(MemoryManager::ArrayBytes<CExtensionFile*>(int32_t(count)), __FILE__, __LINE__, MemoryFill::Zero));
  package->m_fileCount = int32_t(count);
  for (uint32_t i = 0; i < count && in.fault == nullptr; ++i) {
    package->m_ppFiles[i] = new CExtensionFile();
    const uint32_t at = GameFile_U32(r + 16 + 4 * i);
    if (at != 0) LoadFile(in, package->m_ppFiles[i], at);
  }
}

void FreePackages() {
  for (int32_t i = 0; i < g_ExtensionPackageCount; ++i) delete g_ppExtensionPackages[i];
  MemoryManager::Free(g_ppExtensionPackages);
  g_ppExtensionPackages = nullptr;
  g_ExtensionPackageCount = 0;
}

// The functions in ppFunctions belong to the packages and are not freed here. The fresh struct has
// count 0, so Extension_CallFunctionVM refuses each index until the tables are built again.
void FreeTables() {
  MemoryManager::Free(g_ExtensionTables.pLibraryIds);
  MemoryManager::Free(g_ExtensionTables.pKinds);
  MemoryManager::Free(g_ExtensionTables.ppFunctions);
  g_ExtensionTables = ExtensionTables();
}

// Fits Extension_CallFunctionVM to the hook, which takes no return value: the 1 or 0 is dropped
// here.
void VMCall(int32_t index, int argc, RValue* args, RValue* result) {
  Extension_CallFunctionVM(index, argc, args, result);
}

// Every function of every loaded package, in package, file and function
// order; stops when visit gives true.
template <typename Visit>
void ForEachFunction(Visit visit) {
  for (int32_t p = 0; p < g_ExtensionPackageCount; ++p) {
    const CExtensionPackage* package = g_ppExtensionPackages[p];
    if (package == nullptr) continue;
    for (int32_t f = 0; f < package->m_fileCount; ++f) {
      const CExtensionFile* file = package->m_ppFiles[f];
      for (int32_t k = 0; k < file->m_functionCount; ++k) {
        if (visit(file->m_ppFunctions[k])) return;
      }
    }
  }
}

}  // namespace

int Extension_Load(uint8_t* body, uint32_t length, uint8_t* base) {
  FreeTables();
  FreePackages();
  // Extension names share the id space of calls from here on.
  g_pExtensionFindFunction = Extension_FindFunction;
  // The hooks stay set if the chunk is refused; with no packages left, lookups then answer -1 and
  // -100.
  g_pExtensionGetArgCount = Extension_GetArgCount;
  g_pVMExtensionCall = VMCall;

  uint32_t count = 0;
  if (!GameFile_TableCount(body, length, &count)) {
    GameFile_Corrupt("the EXTN table runs past its chunk");
    return 0;
  }
  ExtnReader in{base, body, length};
  if (count != 0) {
    g_ppExtensionPackages = static_cast<CExtensionPackage**>(MemoryManager::Alloc(
        MemoryManager::ArrayBytes<CExtensionPackage*>(int32_t(count)), __FILE__, __LINE__, MemoryFill::Zero));
    g_ExtensionPackageCount = int32_t(count);
  }
  for (uint32_t i = 0; i < count && in.fault == nullptr; ++i) {
    const uint32_t at = GameFile_U32(body + 4 + 4 * i);
    if (at == 0) continue;
    g_ppExtensionPackages[i] = new CExtensionPackage();
    LoadPackage(in, g_ppExtensionPackages[i], at);
  }
  if (in.fault != nullptr) {
    // A refused chunk leaves no package behind, nor slots it never filled.
    FreePackages();
    GameFile_Corrupt(in.fault);
    return 0;
  }
  return 1;
}

int Extension_FindFunction(const char* name) {
  if (name == nullptr) return -1;
  int id = -1;
  ForEachFunction([&](const CExtensionFunction* f) {
    if (f->m_pName == nullptr || std::strcmp(f->m_pName, name) != 0) return false;
    id = f->m_id;
    return true;
  });
  return id;
}

int Extension_GetArgCount(int id) {
  int count = -100;
  ForEachFunction([&](const CExtensionFunction* f) {
    // Nameless functions are passed over because a slot loaded from offset 0 has id 0 and would
    // hide the real function 0. A loaded count is never negative, so -100 cannot be mistaken for
    // one.
    if (f->m_id != id || f->m_pName == nullptr) return false;
    count = f->m_argCount;
    return true;
  });
  return count;
}

char* Extension_GetFunctionName(int id) {
  const char* name = nullptr;
  ForEachFunction([&](const CExtensionFunction* f) {
    // An empty name does not end the search: a later function with the same id can still supply
    // one. The copy returned is the caller's to free.
    if (f->m_id != id || f->m_pName == nullptr || f->m_pName[0] == '\0') return false;
    name = f->m_pName;
    return true;
  });
  return MemoryManager_StrDup(name, __FILE__, __LINE__);
}

int Extension_CallFunctionVM(int index, int argc, RValue* args, RValue* result) {
  // With a count of 4, indices 0 to 3 pass; with empty tables none does.
  if (index < 0 || index >= g_ExtensionTables.count) return 0;
  switch (g_ExtensionTables.pKinds[index]) {
    case eExtKindLibrary:
      DLL_Call(g_ExtensionTables.pLibraryIds[index], argc, args, result);
      return 1;
    // A function without an implementation counts as handled, and result stays as the caller set
    // it.
    case eExtKindNoImplementation:
      return 1;
    default:
      return 0;
  }
}

// Clearing the hooks as well ends name lookups and calls through them; a later Extension_Load sets
// them again.
void Extension_Free() {
  FreeTables();
  FreePackages();
  DLL_FreeAll();
  g_pExtensionFindFunction = nullptr;
  g_pExtensionGetArgCount = nullptr;
  g_pVMExtensionCall = nullptr;
}
