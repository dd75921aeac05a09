// Extension packages: the EXTN chunk read into packages, files and functions,
// the tables by function id that preparation builds, and the calls game code
// makes to extension functions (callable ids 500000 + the function's id).
// Chunk loaders take the chunk body, its length and the file base; offsets in
// the body count from the base (see Files/Base/GameFile.h for bounded
// reading).
#pragma once

#include <cstdint>

struct RValue;

constexpr int kExtensionMaxArguments = 16;
constexpr int kExtensionArgTypeText = 1;   // any other type is real
constexpr int kExtensionArgTypeReal = 2;   // the default before loading
constexpr int kExtensionCallCdecl = 12;    // any other call type is stdcall

// File kinds of the EXTN chunk.
enum : int32_t { eExtensionLibrary = 1, eExtensionCode = 2, eExtensionNone = 4 };
// Kinds by function id after preparation.
enum : int32_t { eExtKindLibrary = 0, eExtKindCompiled = 1, eExtKindNoImplementation = 2 };

class CExtensionPackage;

class CExtensionFunction {
 public:
  CExtensionFunction();
  virtual ~CExtensionFunction();
  CExtensionFunction(const CExtensionFunction&) = delete;
  CExtensionFunction& operator=(const CExtensionFunction&) = delete;
  // Type of argument i; 2 (real) beyond the sixteenth.
  int32_t GetArgType(int32_t i) const;

  char* m_pName = nullptr;          // the name game code calls it by
  char* m_pExternalName = nullptr;  // the entry point in the library
  int32_t m_callType = 0;
  int32_t m_id = 0;
  int32_t m_argCount = -1;
  int32_t m_argTypes[kExtensionMaxArguments];
  int32_t m_returnType = kExtensionArgTypeReal;
  CExtensionPackage* m_pPackage = nullptr;  // set at preparation; not owned
};

class CExtensionConstant {
 public:
  CExtensionConstant() = default;
  virtual ~CExtensionConstant();
  CExtensionConstant(const CExtensionConstant&) = delete;
  CExtensionConstant& operator=(const CExtensionConstant&) = delete;

  char* m_pName = nullptr;
  char* m_pValue = nullptr;
};

class CExtensionFile {
 public:
  CExtensionFile() = default;
  virtual ~CExtensionFile();
  CExtensionFile(const CExtensionFile&) = delete;
  CExtensionFile& operator=(const CExtensionFile&) = delete;

  char* m_pFileName = nullptr;
  int32_t m_kind = 0;
  char* m_pInitFunction = nullptr;
  char* m_pFinalFunction = nullptr;
  CExtensionFunction** m_ppFunctions = nullptr;  // owned, m_functionCount slots
  int32_t m_functionCount = 0;
  CExtensionConstant** m_ppConstants = nullptr;  // owned (the loader reads none)
  int32_t m_constantCount = 0;
};

class CExtensionPackage {
 public:
  CExtensionPackage() = default;
  virtual ~CExtensionPackage();
  CExtensionPackage(const CExtensionPackage&) = delete;
  CExtensionPackage& operator=(const CExtensionPackage&) = delete;

  char* m_pName = nullptr;
  char* m_pFirstText = nullptr;   // "KivoWorks": skipped at preparation
  char* m_pThirdText = nullptr;   // kept, not used
  CExtensionFile** m_ppFiles = nullptr;  // owned, m_fileCount slots
  int32_t m_fileCount = 0;
};

// The package table: slots by package index, an empty slot null.
extern CExtensionPackage** g_ppExtensionPackages;
extern int32_t g_ExtensionPackageCount;

// Tables by function id, made at preparation with (largest id + 1) entries.
struct ExtensionTables {
  int32_t count = 0;
  int32_t* pLibraryIds = nullptr;        // external-call ids, -1 none
  int32_t* pKinds = nullptr;             // eExtKind*
  CExtensionFunction** ppFunctions = nullptr;  // not owned
};
extern ExtensionTables g_ExtensionTables;

// Reads the EXTN chunk. Every offset, count and text is checked against the
// file; a bad one marks the game file damaged ("Bad game file"). 1, or 0 then.
int Extension_Load(uint8_t* body, uint32_t length, uint8_t* base);
// The id of the first function (package, file, function order) named exactly
// name; -1 when none.
int Extension_FindFunction(const char* name);
// The argument count of function id; -100 when there is none.
int Extension_GetArgCount(int id);
// A new copy (memory-manager text) of the name of the first function with
// that id and a non-empty name, or null.
char* Extension_GetFunctionName(int id);
// The virtual machine's call of callable id 500000 + index. 1 when a call
// was made; 0 for an index outside the tables or a compiled-code function.
int Extension_CallFunctionVM(int index, int argc, RValue* args, RValue* result);
// Teardown: the tables, the packages and the external-call table.
void Extension_Free();
