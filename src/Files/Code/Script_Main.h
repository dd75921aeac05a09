// Scripts: named units of game code that game code calls like a function, with
// up to 16 arguments and a result. The SCPT chunk lists them; each becomes a
// CScript of the script table, indexed by its position in the chunk. Callable
// ids of scripts are 100000 + the script index.
//
// Chunk loaders take the chunk body, its length and the file base; offsets in
// the body count from the base (see Files/Base/GameFile.h for bounded
// reading).
#pragma once

#include <cstdint>

class CCode;
class CInstance;
struct CodeNativeEntry;
struct RValue;

class CScript {
 public:
  CScript() = default;
  virtual ~CScript();  // deletes the code object and the text copy
  CScript(const CScript&) = delete;
  CScript& operator=(const CScript&) = delete;

  // Reads the script record at file offset record of the file at base (the
  // image being loaded). 1 on success; 0 when the record, its name or its text
  // lies outside the image.
  int LoadFromChunk(const uint8_t* base, uint32_t record);
  // Builds the code: the native routine link, the code entry's bytecode, or
  // the compiled text. 1 on success, 0 on a compile error.
  int Compile();
  CCode* GetCode() const { return m_pCode; }
  // The script's own code text; "" when it has none.
  const char* GetText() const;

  CCode* m_pCode = nullptr;                         // owned, or none
  const CodeNativeEntry* m_pNativeLink = nullptr;   // native-compiled games
  int32_t m_codeIndex = -1;                         // bytecode and native games
  char* m_pText = nullptr;                          // text games: own memory-manager copy
  const char* m_pName = "";                         // in the game data file, not copied
  int8_t m_verified = 0;                            // bytecode checked: 1 sound, -1 not, 0 not yet
};

// The script table: scripts (null where the chunk has none) and owned copies
// of their names.
struct ScriptResources {
  CScript** ppItems = nullptr;
  char** ppNames = nullptr;
  int32_t count = 0;
};
extern ScriptResources g_ScriptTable;

// Builds the table from the SCPT chunk. 1; 0 when the chunk does not fit its
// records or a record points outside the image (the file is marked damaged).
int Script_LoadChunk(uint8_t* body, uint32_t length, uint8_t* base);
// Builds every script's code; 1, or 0 at the first script that fails to
// compile ("COMPILATION ERROR in Script: %s\n%s" is shown as a fatal error).
int Script_Prepare();
// Runs script index with argc arguments (at most 16 are loaded) and fills
// result. argument_count is argc while it runs. 1 on success; 0 on failure or
// for an index without a script.
int Script_Run(int32_t index, CInstance* self, CInstance* other, int argc, const RValue* args, RValue* result);
int Script_Exists(int32_t index);
// The script that script_execute's first argument names: a number rounded to
// the nearest integer (halves to even). -1 when there is no first argument,
// it is of another kind, or it names no script; the caller then reports
// kScriptExecuteMissing (not fatal) and gives the real 0.
int32_t Script_ExecuteTarget(int argc, const RValue* args);
inline constexpr const char kScriptExecuteMissing[] = "Trying to execute non-existing script.";
// The name from the name table; "<undefined>" when there is no script.
const char* Script_GetName(int32_t index);
// The first index whose script exists and whose name equals name
// (case-sensitive); -1 when none.
int Script_Find(const char* name);
// The script, or null for an index outside the table.
CScript* Script_Get(int32_t index);
// Destroys every script and empties the table; run before the chunks of a
// game file are read.
void Script_Clear();
// Shutdown: every script, every name copy and the table.
void Script_FreeAll();
