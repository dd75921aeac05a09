/*
 * Passes ds_maps out as JSON text and reads JSON text into structures, leaving the conversion
 * itself to the data structure code.
 */
#include "Files/Function/Function_Json.h"
#include "Files/Base/RealToInt.h"

#include <cstdio>
#include <string>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_File.h"
#include "Files/Support/DS/DS_Json.h"
#include "Files/Support/DS/Support_Data_Structures.h"

void F_JsonEncode(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  char* text = nullptr;
  // Starts null, so the return below has a defined value to look at even if no text is stored.
  DS_Map_ToJSON(Real_IndexToInt32(Code_LooseArgReal(arg, 0)), &text);
  Code_ReturnStringBlock(Result, text);
}

void F_JsonDecode(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  if (RValue_Kind(&arg[0]) == VALUE_REAL) {
    // A number becomes the string member "default" with two decimals.
    const int length = std::snprintf(nullptr, 0, "{ \"default\" : \"%.2f\" }", arg[0].val);
    // The first call only measured, and its length leaves out the terminator; the second writes
    // that over the string's own null, hence size() + 1. The number 5 gives { "default" : "5.00"
    // }, 22 characters.
    std::string text(size_t(length), '\0');
    std::snprintf(text.data(), text.size() + 1, "{ \"default\" : \"%.2f\" }", arg[0].val);
    Code_ReturnReal(Result, DS_Json_Decode(text.c_str()));
    return;
  }
  const char* text = Code_LooseArgText(arg, 0);
  Code_ReturnReal(Result, DS_Json_Decode(text != nullptr ? text : ""));
}

static const BuiltinRecord g_JsonFunctions[] = {
    {"json_encode", F_JsonEncode, 1},
    {"json_decode", F_JsonDecode, 1},
};
void Function_Json_Register() { Code_Function_AddTable(g_JsonFunctions); }
