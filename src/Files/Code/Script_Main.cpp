/*
 * Loads the scripts of a game file into a table, gives them their code and runs them by index.
 * Script_LoadChunk turns chunk records into CScript objects that hold a code index or a copy of
 * the source text, and Script_Prepare then builds the code that Script_Run executes. During a run
 * the argument state in g_VMState points at slots of that call and is put back afterwards, which
 * lets script calls nest. Lookups by index or name treat a null table entry as no script.
 * Script_Clear empties the table between game files, while Script_FreeAll also gives up its
 * arrays.
 */
#include "Files/Code/Script_Main.h"

#include <cstdio>
#include <cstring>

#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/VM_Bytecode.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_VM.h"
#include "Files/Code/VMState.h"
#include "Files/Code/Code_Function.h"
#include "Files/Base/GameFile.h"
#include "Memory/MemoryManager.h"

ScriptResources g_ScriptTable;

namespace {

constexpr int kScriptNameSize = 256;  // "tql_Script_%s", at most 255 characters
constexpr int kRunErrorSize = 1024;

// Scripts carry their code index with bytecode and native games, their code
// text otherwise.
bool CodeByIndex() { return g_Code.bytecode || g_Code.native; }

// Nulls the entries but leaves count and the names alone, so callers can still walk the names
// afterwards and a second call deletes nothing twice.
void DestroyScripts() {
  for (int32_t i = 0; i < g_ScriptTable.count; ++i) {
    delete g_ScriptTable.ppItems[i];
    g_ScriptTable.ppItems[i] = nullptr;
  }
}

}  // namespace

// --- CScript ----------------------------------------------------------------------

CScript::~CScript() {
  delete m_pCode;
  MemoryManager::Free(m_pText);
}

// A record is two 32-bit words: the offset of the name, then either the code index or the offset
// of the text. Which one is decided by g_Code, so its flags must be set before scripts are loaded.
// The name keeps pointing into the file image, which must therefore outlive the script.
int CScript::LoadFromChunk(const uint8_t* base, uint32_t record) {
  if (base == nullptr || !GameFile_InRange(record, 8)) return 0;
  bool bad = false;
  const char* name = GameFile_Text(GameFile_U32(base + record), &bad);
  if (bad) return 0;
  m_pName = name != nullptr ? name : "";
  const uint32_t second = GameFile_U32(base + record + 4);
  if (CodeByIndex()) {
    m_codeIndex = int32_t(second);
    return 1;
  }
  const char* text = GameFile_Text(second, &bad);
  if (bad) return 0;
  MemoryManager::Free(m_pText);
  m_pText = text != nullptr ? MemoryManager_StrDup(text, __FILE__, __LINE__) : nullptr;
  return 1;
}

const char* CScript::GetText() const { return m_pText != nullptr ? m_pText : ""; }

int CScript::Compile() {
  if (g_Code.native) {
    const CodeNativeEntry* const table = g_CodeEngines.pNativeTable;
    // An index outside the native table gives a null link and still counts as success.
    m_pNativeLink = (table != nullptr && m_codeIndex >= 0 && m_codeIndex < g_CodeEngines.nativeCount)
                        ? &table[m_codeIndex]
                        : nullptr;
    return 1;
  }
  delete m_pCode;
  m_pCode = new CCode();
  // The old check result belonged to the bytecode of the deleted code object.
  m_verified = 0;
  if (g_Code.bytecode) {
    m_pCode->InitFromIndex(m_codeIndex, 0);
    return 1;
  }
  const char* const text = GetText();
  m_pCode->InitFromText(text, 0);
  // A script without text keeps a code object made from the empty text and is not compiled, so it
  // cannot fail here.
  if (text[0] == '\0') return 1;
  char name[kScriptNameSize];
  // Named as the packer names a script's bytecode.
  std::snprintf(name, sizeof name, "tql_Script_%s", m_pName);
  return m_pCode->Compile(name);
}

// --- The script table --------------------------------------------------------------

int Script_LoadChunk(uint8_t* body, uint32_t length, uint8_t* base) {
  if (length < 4) {
    GameFile_Corrupt("the SCPT chunk has no count");
    return 0;
  }
  uint32_t count = 0;
  // The limit keeps the array sizes below within 32 bits and the count within int32_t: with 8-byte
  // pointers it is 268435455 entries, or 2147483640 bytes.
  if (!GameFile_TableCount(body, length, &count) || count > uint32_t(INT32_MAX / int32_t(sizeof(void*)))) {
    GameFile_Corrupt("the SCPT chunk lists more scripts than it holds");
    return 0;
  }
  // Must run while count is still the old one, or scripts past a smaller new count would be lost
  // without being deleted.
  DestroyScripts();
  if (count > 0) {
    g_ScriptTable.ppItems = static_cast<CScript**>(
        MemoryManager::ReAlloc(g_ScriptTable.ppItems, uint32_t(sizeof(CScript*) * count), __FILE__, __LINE__));
    g_ScriptTable.ppNames = static_cast<char**>(
        MemoryManager::ReAlloc(g_ScriptTable.ppNames, uint32_t(sizeof(char*) * count), __FILE__, __LINE__));
  }
  // Entries beyond the new count keep no script.
  for (int32_t i = int32_t(count); i < g_ScriptTable.count; ++i) {
    MemoryManager::Free(g_ScriptTable.ppNames[i]);
    g_ScriptTable.ppNames[i] = nullptr;
  }
  g_ScriptTable.count = int32_t(count);

  int result = 1;
  for (uint32_t i = 0; i < count; ++i) {
    // The offsets follow the 4-byte count, so entry 2 is read at byte 12. Offset 0 means no
    // script; its entry stays null and the later scripts keep their indices.
    const uint32_t record = GameFile_U32(body + 4 + 4 * i);
    CScript* script = nullptr;
    if (record != 0) {
      script = new CScript();
      if (!script->LoadFromChunk(base, record)) {
        delete script;
        script = nullptr;
        // Loading goes on after a bad record so that the remaining entries are still filled in;
        // the damage is reported once, after the loop.
        result = 0;
      }
    }
    g_ScriptTable.ppItems[i] = script;
    MemoryManager::Free(g_ScriptTable.ppNames[i]);
    g_ScriptTable.ppNames[i] = script != nullptr ? MemoryManager_StrDup(script->m_pName, __FILE__, __LINE__) : nullptr;
  }
  if (!result) GameFile_Corrupt("a SCPT record lies outside the file");
  return result;
}

int Script_Prepare() {
  for (int32_t i = 0; i < g_ScriptTable.count; ++i) {
    CScript* const script = g_ScriptTable.ppItems[i];
    if (script == nullptr || script->Compile()) continue;
    const char* const detail = g_ErrorState.pLastCodeError != nullptr ? g_ErrorState.pLastCodeError : "";
    // The 64 spare bytes cover the fixed words, the line break and the terminator, 31 bytes
    // together.
    const size_t size = std::strlen(script->m_pName) + std::strlen(detail) + 64;
    char* const text = static_cast<char*>(MemoryManager::Alloc(uint32_t(size), __FILE__, __LINE__, MemoryFill::Uninitialised));
    std::snprintf(text, size, "COMPILATION ERROR in Script: %s\n%s", script->m_pName, detail);
    Code_ShowError(text, true);
    MemoryManager::Free(text);
    return 0;
  }
  return 1;
}

int Script_Run(int32_t index, CInstance* self, CInstance* other, int argc, const RValue* args, RValue* result) {
  CScript* const script = Script_Get(index);
  if (script == nullptr) return 0;
  CCode* const code = script->GetCode();
  // Code with a native entry, or without bytecode while the virtual machine is in use, ends here
  // as a success and leaves result untouched.
  if (code != nullptr && (code->m_pNativeEntry != nullptr || code->m_pVMInstructions == nullptr ||
                          code->m_pVMInstructions->m_size == 0)) {
    // Text made code runs on the tree interpreter without bytecode.
    if (code->m_pNativeEntry != nullptr || g_Code.useVM) return 1;
  }

  // The call holds 16 slots of its own, its arguments copies; the caller's
  // slots stay as they are. argument_count is the count of this call while
  // it runs.
  RValue slots[kScriptArgumentSlots];
  // Too many arguments are cut and a negative count is none: 20 gives 16, -1 gives 0.
  // argument_count later shows this clamped number.
  const int loaded = argc < 0 ? 0 : argc > kScriptArgumentSlots ? kScriptArgumentSlots : argc;
  for (int k = 0; k < kScriptArgumentSlots; ++k) {
    RValue& slot = slots[k];
    slot.flags = 0;
    if (k < loaded) {
      RValue_Copy(&slot, &args[k]);
    } else {
      // Slots past the given arguments read as real 0, so a call with two arguments finds 0 in the
      // third.
      slot.v64 = 0;
      slot.kind = VALUE_REAL;
    }
  }
  // pArguments is about to point into this stack frame, so the saved values must be restored
  // before the function returns.
  const int32_t savedCount = g_VMState.argument_count;
  const int32_t savedHeld = g_VMState.argumentsHeld;
  RValue* const savedSlots = g_VMState.pArguments;
  g_VMState.argument_count = loaded;
  g_VMState.argumentsHeld = kScriptArgumentSlots;
  g_VMState.pArguments = slots;

  int ok = 1;
  if (code != nullptr) {
    ok = Code_ExecuteWithResult(self, other, code, result);
    if (ok != 1) {
      char text[kRunErrorSize];
      // The new text quotes the old error, so it is built in a local buffer before the old block
      // is freed. Nested failures add one such heading per script, the outermost first, cut at
      // 1023 characters.
      std::snprintf(text, sizeof text, "In script %s:\n%s", Script_GetName(index),
                    g_ErrorState.pLastCodeError != nullptr ? g_ErrorState.pLastCodeError : "");
      MemoryManager::Free(g_ErrorState.pLastCodeError);
      g_ErrorState.pLastCodeError = MemoryManager_StrDup(text, __FILE__, __LINE__);
    }
  }
  // Native-compiled scripts have no code object; no native routine table is
  // produced for this runner, so there is nothing to call.

  g_VMState.argument_count = savedCount;
  g_VMState.argumentsHeld = savedHeld;
  g_VMState.pArguments = savedSlots;
  for (RValue& slot : slots) RValue_Free(&slot);
  return ok;
}

int Script_Exists(int32_t index) {
  return (index >= 0 && index < g_ScriptTable.count && g_ScriptTable.ppItems[index] != nullptr) ? 1 : 0;
}

int32_t Script_ExecuteTarget(int argc, const RValue* args) {
  if (argc < 1) return -1;
  int32_t index = -1;
  switch (RValue_Kind(&args[0])) {
    case VALUE_REAL: index = Real_QuantityRoundToInt32(args[0].val); break;
    case VALUE_INT32: index = args[0].v32; break;
    case VALUE_INT64: index = Real_QuantityRoundToInt32(double(args[0].v64)); break;
    default: return -1;
  }
  return Script_Exists(index) ? index : -1;
}

// The returned name belongs to the table and is gone once the table is reloaded or cleared.
const char* Script_GetName(int32_t index) {
  if (!Script_Exists(index) || g_ScriptTable.ppNames[index] == nullptr) return "<undefined>";
  return g_ScriptTable.ppNames[index];
}

int Script_Find(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < g_ScriptTable.count; ++i) {
    if (g_ScriptTable.ppItems[i] != nullptr && g_ScriptTable.ppNames[i] != nullptr && std::strcmp(g_ScriptTable.ppNames[i], name) == 0)
      return i;
  }
  return -1;
}

CScript* Script_Get(int32_t index) {
  if (index < 0 || index >= g_ScriptTable.count) return nullptr;
  return g_ScriptTable.ppItems[index];
}

// Keeps the two arrays for the next load to resize; with count at 0 the lookups find nothing.
void Script_Clear() {
  DestroyScripts();
  for (int32_t i = 0; i < g_ScriptTable.count; ++i) {
    MemoryManager::Free(g_ScriptTable.ppNames[i]);
    g_ScriptTable.ppNames[i] = nullptr;
  }
  g_ScriptTable.count = 0;
  // Script names take part in function lookup; checked units of the previous
  // game file are forgotten.
  g_pScriptFind = Script_Find;
  VM_ForgetVerified();
}

void Script_FreeAll() {
  // Runs first because freeing the names needs both the count and the array.
  Script_Clear();
  MemoryManager::Free(g_ScriptTable.ppItems);
  MemoryManager::Free(g_ScriptTable.ppNames);
  g_ScriptTable = {};
}
