/*
 * Serves the ini_* builtins from one document held in g_pIniFile. Both open routines first close
 * whatever is open, so changes to the previous document are written back before the new one takes
 * its place. Reading, writing and deleting fetch the document through Ini_Document, which raises
 * an error and yields null when none is open; each routine sets a default result first, so that
 * answer stands after an error. Closing hands the document's text to the game.
 */
#include "Files/Function/Function_Ini.h"
#include "Files/Base/RealToInt.h"

#include <cstdio>
#include <cstdlib>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Base/IniFile.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_File.h"
#include "Files/Support/DS/Support_Data_Structures.h"
#include "Memory/MemoryManager.h"

namespace {

// Owned here: created by the two open routines, deleted by Ini_CloseDocument and Ini_DropDocument,
// and null whenever no document is open.
IniFile* g_pIniFile = nullptr;

const char* const kErrorNoRead = "Trying to read from undefined INI file";
const char* const kErrorNoChange = "Trying to change undefined INI file";

// "%f" of any double fits: at most 309 digits before the point, the sign, the
// point and six decimals.
constexpr size_t kRealTextSize = 400;

bool IsString(const RValue* arg, int i) { return RValue_Kind(&arg[i]) == VALUE_STRING; }

// The document, or null after the error.
IniFile* Ini_Document(const char* error) {
  if (g_pIniFile == nullptr) Code_RuntimeError(error, false);
  return g_pIniFile;
}

// A text argument that may be null (read without a kind test).
const char* Ini_Text(const RValue* arg, int i) {
  const char* text = Code_LooseArgText(arg, i);
  return text != nullptr ? text : "";
}

}  // namespace

char* Ini_CloseDocument() {
  if (g_pIniFile == nullptr) return nullptr;
  // Flush has to come before the delete. The text it returns is a block of its own that outlives
  // the document, and the caller frees it.
  char* text = g_pIniFile->Flush();
  delete g_pIniFile;
  // Cleared so that a second close returns null instead of deleting the same object again.
  g_pIniFile = nullptr;
  return text;
}

void Ini_DropDocument() {
  // Deleting null does nothing, so no test is needed.
  delete g_pIniFile;
  g_pIniFile = nullptr;
}

void F_IniOpen(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0);
  if (argc != 1 || !IsString(arg, 0)) {
    Code_RuntimeError("invalid parameter", true);
    return;
  }
  // Closing comes before the new object is made, so a reopened file is read after its changes were
  // written back. The old text is not wanted here and is freed.
  MemoryManager::Free(Ini_CloseDocument());
  g_pIniFile = new IniFile(Ini_Text(arg, 0), false);
}

void F_IniOpenFromString(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  MemoryManager::Free(Ini_CloseDocument());
  g_pIniFile = new IniFile();
  // Parse works on the text handed over here, so the two calls must keep this order.
  g_pIniFile->OpenFromString(Ini_Text(arg, 0));
  g_pIniFile->Parse();
}

void F_IniClose(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  // The text block is not freed here: it passes to Result.
  Code_ReturnStringBlock(Result, Ini_CloseDocument());
}

void F_IniReadString(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0);
  const IniFile* ini = Ini_Document(kErrorNoRead);
  if (ini == nullptr) return;
  // From here on the fallback is an empty string; without an open document the answer is the real
  // 0.
  Code_ReturnString(Result, "");
  if (argc != 3 || !IsString(arg, 0) || !IsString(arg, 1) || !(IsString(arg, 2) || Code_ArgIsReal(arg, 2))) {
    Code_RuntimeError("ini_read_string wrong type of arguments", false);
    return;
  }
  const IniKey* key = ini->FindKey(Ini_Text(arg, 0), Ini_Text(arg, 1));
  if (key != nullptr) {
    Code_ReturnString(Result, key->pValue);
  } else if (Code_ArgIsReal(arg, 2)) {
    // Truncated toward zero; a default beyond the integers saturates.
    char text[16];
    // A default of 3.9 gives "3" and -3.9 gives "-3". The longest text, "-2147483648", takes 12
    // bytes with its terminator.
    std::snprintf(text, sizeof text, "%d", Real_IndexToInt32(arg[2].val));
    Code_ReturnString(Result, text);
  } else {
    Code_ReturnString(Result, Ini_Text(arg, 2));
  }
}

void F_IniReadReal(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0);
  if (argc != 3 || !IsString(arg, 0) || !IsString(arg, 1) || !Code_ArgIsReal(arg, 2)) {
    Code_RuntimeError("ini_read_real wrong type of arguments", false);
    return;
  }
  // Set before the document is looked up, so the game gets its default both when nothing is open
  // and when the key is missing.
  Code_ReturnReal(Result, arg[2].val);
  const IniFile* ini = Ini_Document(kErrorNoRead);
  if (ini == nullptr) return;
  const IniKey* key = ini->FindKey(Ini_Text(arg, 0), Ini_Text(arg, 1));
  // atof reads a leading number: "12abc" gives 12. A key that exists but holds no number gives 0,
  // not the default.
  if (key != nullptr) Code_ReturnReal(Result, std::atof(key->pValue != nullptr ? key->pValue : ""));
}

void F_IniWriteString(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0);
  IniFile* ini = Ini_Document(kErrorNoRead);
  if (ini == nullptr) return;
  if (argc != 3 || !IsString(arg, 0) || !IsString(arg, 1) || !IsString(arg, 2)) {
    Code_RuntimeError("Wrong argument types for ini_write_string", false);
    return;
  }
  ini->WriteString(Ini_Text(arg, 0), Ini_Text(arg, 1), Ini_Text(arg, 2));
}

void F_IniWriteReal(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0);
  IniFile* ini = Ini_Document(kErrorNoRead);
  if (ini == nullptr) return;
  if (argc != 3 || !IsString(arg, 0) || !IsString(arg, 1) || !Code_ArgIsReal(arg, 2)) {
    Code_RuntimeError("Wrong argument types for ini_write_real", false);
    return;
  }
  char text[kRealTextSize];
  // Six decimals are kept: 0.1 is stored as "0.100000", and 0.0000001 as "0.000000", which reads
  // back as 0.
  std::snprintf(text, sizeof text, "%f", arg[2].val);
  ini->WriteString(Ini_Text(arg, 0), Ini_Text(arg, 1), text);
}

void F_IniKeyExists(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  const IniFile* ini = Ini_Document(kErrorNoRead);
  // Answers 1 or 0; without an open document the 0 set above stays, after the error.
  if (ini != nullptr) Code_ReturnReal(Result, ini->FindKey(Ini_Text(arg, 0), Ini_Text(arg, 1)) != nullptr ? 1 : 0);
}

void F_IniSectionExists(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  const IniFile* ini = Ini_Document(kErrorNoRead);
  if (ini != nullptr) Code_ReturnReal(Result, ini->FindSection(Ini_Text(arg, 0)) != nullptr ? 1 : 0);
}

void F_IniKeyDelete(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  IniFile* ini = Ini_Document(kErrorNoChange);
  if (ini != nullptr) ini->DeleteKey(Ini_Text(arg, 0), Ini_Text(arg, 1));
}

void F_IniSectionDelete(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  IniFile* ini = Ini_Document(kErrorNoChange);
  if (ini != nullptr) ini->DeleteSection(Ini_Text(arg, 0));
}

static const BuiltinRecord g_IniFunctions[] = {
    {"ini_open_from_string", F_IniOpenFromString, 1},
    {"ini_open", F_IniOpen, 1},
    {"ini_close", F_IniClose, 0},
    {"ini_read_string", F_IniReadString, 3},
    {"ini_read_real", F_IniReadReal, 3},
    {"ini_write_string", F_IniWriteString, 3},
    {"ini_write_real", F_IniWriteReal, 3},
    {"ini_key_exists", F_IniKeyExists, 2},
    {"ini_section_exists", F_IniSectionExists, 1},
    {"ini_key_delete", F_IniKeyDelete, 2},
    {"ini_section_delete", F_IniSectionDelete, 1},
};
void Function_Ini_Register() { Code_Function_AddTable(g_IniFunctions); }
