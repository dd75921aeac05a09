// One fuzz input through the UTF-8 walks and the string builtins that take
// text apart and build it: the input's bytes up to its first 0x01 byte are
// the text, the rest a second text (a search or insertion). Shared by the
// fuzz target and the corpus replay, so both run the same paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Math.h"
#include "Files/Support/Support_String.h"
#include "Files/Support/Support_UTF8.h"
#include "Memory/MemoryManager.h"

namespace text_fuzz {

inline RValue Text(const std::string& text) {
  RValue v{};
  RValue_SetString(&v, text.c_str());
  return v;
}
inline RValue Real(double d) {
  RValue v{};
  RValue_SetReal(&v, d);
  return v;
}

// Calls a builtin by name with the arguments (released afterwards).
inline void Call(const char* name, std::initializer_list<RValue> values) {
  int32_t id = -1;
  if (Code_Function_Find(name, &id) != 1) return;
  RValue args[4];
  int n = 0;
  for (const RValue& v : values) args[n++] = v;
  RValue result{};
  RValue_SetReal(&result, 0.0);
  Code_Function_Get(id)->routine(result, nullptr, nullptr, n, args);
  RValue_Free(&result);
  for (int i = 0; i < n; i++) RValue_Free(&args[i]);
}

inline void RunOne(const uint8_t* data, size_t size) {
  if (g_Builtins.count == 0) Function_Math_Register();
  std::string all(reinterpret_cast<const char*>(data), size);
  all = all.substr(0, all.find('\0'));  // a text ends at its NUL
  const size_t split = all.find('\x01');
  const std::string text = all.substr(0, split);
  const std::string other = split == std::string::npos ? std::string() : all.substr(split + 1);

  // The walks must agree on the count and stop on the terminator.
  const int32_t length = UTF8_Length(text.c_str());
  const char* cursor = text.c_str();
  int32_t walked = 0;
  while (*cursor != '\0') {
    UTF8_GetChar(&cursor);
    walked++;
  }
  if (walked != length || cursor != text.c_str() + text.size()) __builtin_trap();
  UTF8_Find(text.c_str(), other.c_str());
  char* part = UTF8_Substring(text.c_str(), length / 3, length / 2 + 1);
  MemoryManager::Free(part);
  char* copy = MemoryManager_StrDup(text.c_str(), __FILE__, __LINE__);
  UTF8_DeleteRange(copy, length / 2 + 1, int32_t(other.size()) + 1);
  if (std::strlen(copy) > text.size()) __builtin_trap();
  Misc_ConvertHashNewlines(copy);
  MemoryManager::Free(copy);

  const double at = double(other.size() % 7) - 1.5;
  Call("real", {Text(text)});
  Call("string_pos", {Text(other), Text(text)});
  Call("string_count", {Text(other), Text(text)});
  Call("string_char_at", {Text(text), Real(at)});
  Call("string_ord_at", {Text(text), Real(at)});
  Call("string_byte_at", {Text(text), Real(at)});
  Call("string_copy", {Text(text), Real(at), Real(double(length))});
  Call("string_delete", {Text(text), Real(at), Real(3)});
  Call("string_insert", {Text(other), Text(text), Real(at)});
  Call("string_replace", {Text(text), Text(other), Text("#")});
  Call("string_replace_all", {Text(text), Text(other), Text(text)});
  Call("string_repeat", {Text(other), Real(3)});
  Call("string_lower", {Text(text)});
  Call("string_upper", {Text(text)});
  Call("string_lettersdigits", {Text(text)});
  Call("ord", {Text(text)});
}

}  // namespace text_fuzz
