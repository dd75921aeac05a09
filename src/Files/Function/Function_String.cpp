/*
 * Implements the text builtins of the script language and the conversion of any value to text.
 * Script positions count characters from 1; most builtins turn them into 0-based positions and
 * then into byte offsets of the UTF-8 text, while the byte builtins index the raw bytes. Arguments
 * are read either loosely, where a wrong kind counts as no text, or strictly, where the count and
 * kinds must fit exactly. Text results are new blocks from MemoryManager whose ownership passes to
 * the result, with null standing for the empty string. Many builtins set that default first and
 * replace it only on success.
 */
#include "Files/Function/Function_String.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <locale.h>

#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Support/Support_String.h"
#include "Files/Support/Support_UTF8.h"
#include "Memory/MemoryManager.h"

namespace {

// --- Results and arguments ------------------------------------------------------------

char* NewText(size_t bytes) {
  // The size must include the terminator. The contents are uninitialised, so the caller has to
  // write the terminating zero too.
  return static_cast<char*>(MemoryManager::Alloc(uint32_t(bytes), __FILE__, __LINE__, MemoryFill::Uninitialised));
}

// A loose text argument: the text of a string; every other kind has none
// (and is neither read as text nor reported).
const char* LooseText(int argc, const RValue* arg, int i) {
  // A string value may hold a null pointer, so a null result covers a missing argument, a wrong
  // kind and a string without text alike.
  return i < argc && RValue_Kind(&arg[i]) == VALUE_STRING ? arg[i].pString : nullptr;
}
bool IsString(const RValue* v) { return RValue_Kind(v) == VALUE_STRING; }
// The strict test: the count, a string first, reals after it.
bool StrictArgs(int argc, const RValue* arg, int count) {
  // The count is compared first so that arg[0] exists when it is read. A true result does not
  // promise a text pointer, which is why callers test pString as well.
  if (argc != count || !IsString(&arg[0])) return false;
  for (int i = 1; i < count; i++) {
    if (!Code_ArgIsReal(arg, i)) return false;
  }
  return true;
}
const char* TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }

// A run-time error (not fatal) of any length.
void ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ReportError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args, so the second pass needs its own copy taken beforehand.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  // A failed measurement gives a negative length; it is treated as 0, which makes a one-byte block
  // and an empty message.
  char* text = NewText(size_t(length > 0 ? length : 0) + 1);
  std::vsnprintf(text, size_t(length > 0 ? length : 0) + 1, format, again);
  va_end(again);
  Code_RuntimeError(text, false);
  // The text is freed as soon as the report returns, so Code_RuntimeError must not hold on to it.
  MemoryManager::Free(text);
}

// A growing text for the replacing builtins; a result past the longest string
// is refused.
struct TextBuilder {
  // start stays null until the first non-empty Append. length leaves out the terminator, while
  // capacity includes it.
  char* start = nullptr;
  size_t length = 0;
  size_t capacity = 0;
  bool tooLong = false;

  void Append(const char* text, size_t n) {
    // The test for n == 0 also lets a null text through unharmed, which String_Replace relies on
    // when there is no replacement. Once tooLong is set, later pieces are ignored, so a shorter
    // piece cannot slip in after a refused one.
    if (tooLong || n == 0) return;
    if (uint64_t(length) + n > uint64_t(kStringMaxLength)) {
      tooLong = true;
      return;
    }
    if (length + n + 1 > capacity) {
      // The capacity doubles from 64 until the text and its terminator fit. With 64 held, 60 used
      // and 100 to add, 161 bytes are needed and the size goes 128, then 256.
      size_t grown = capacity < 64 ? 64 : capacity * 2;
      while (grown < length + n + 1) grown *= 2;
      // Capping the size still leaves room, since the length test above has already limited the
      // text to kStringMaxLength.
      if (grown > size_t(kStringMaxLength) + 1) grown = size_t(kStringMaxLength) + 1;
      // start is null at the first growth, so this call makes the first block as well.
      start = static_cast<char*>(MemoryManager::ReAlloc(start, uint32_t(grown), __FILE__, __LINE__));
      capacity = grown;
    }
    std::memcpy(start + length, text, n);
    length += n;
    start[length] = '\0';
  }
  // The text made, or null (and nothing held) when it grew too long.
  char* Take() {
    if (tooLong) {
      MemoryManager::Free(start);
      return nullptr;
    }
    // An empty result is a real one-byte block, so null from Take means only that the text grew
    // too long. The caller owns what is returned.
    if (start == nullptr) {
      start = NewText(1);
      start[0] = '\0';
    }
    return start;
  }
};

// --- Numbers and text -----------------------------------------------------------------

// The decimal number at the start of text: optional sign, digits with an
// optional point, optional exponent; 0 when there is none.
double ParseDecimalPrefix(const char* text) {
  // Scans for the end of the number and converts only that part: "-12.5e3xyz" gives the prefix
  // "-12.5e3" and the value -12500.
  const char* p = text;
  if (*p == '+' || *p == '-') p++;
  const char* digits = p;
  while (*p >= '0' && *p <= '9') p++;
  // One digit on either side of the point is enough, so ".5" and "5." are numbers while "-." gives
  // 0.
  bool any = p != digits;
  if (*p == '.') {
    p++;
    const char* fraction = p;
    while (*p >= '0' && *p <= '9') p++;
    any = any || p != fraction;
  }
  if (!any) return 0.0;
  if (*p == 'e' || *p == 'E') {
    const char* exponent = p + 1;
    if (*exponent == '+' || *exponent == '-') exponent++;
    // The exponent is taken only when a digit follows, so "2e+" reads as 2 and the rest is left
    // out.
    if (*exponent >= '0' && *exponent <= '9') {
      p = exponent;
      while (*p >= '0' && *p <= '9') p++;
    }
  }
  // Only the prefix goes to the C library, so "inf", "nan" and hexadecimal
  // forms are never taken.
  char* prefix = MemoryManager_StrNDup(text, size_t(p - text), __FILE__, __LINE__);
  const double value = std::strtod(prefix, nullptr);
  MemoryManager::Free(prefix);
  return value;
}

double String_ToReal(const char* text) {
  if (text == nullptr) return 0.0;
  // Characters from 128 up are dropped, then blanks and control bytes at both ends.
  char* ascii = NewText(std::strlen(text) + 1);
  char* write = ascii;
  for (const char* read = text; *read != '\0';) {
    // UTF8_GetChar moves read past a whole character, so no stray byte of a longer one is kept.
    // The text " 1é2 " becomes " 12 " and ends as 12.
    const uint16_t c = UTF8_GetChar(&read);
    if (c < 128) *write++ = char(c);
  }
  *write = '\0';
  char* trimmed = nullptr;
  VCL_Trim(&trimmed, ascii);
  MemoryManager::Free(ascii);
  // Trimming may leave a null or an empty text; both give 0.
  const double value = trimmed != nullptr && trimmed[0] != '\0' ? ParseDecimalPrefix(trimmed) : 0.0;
  MemoryManager::Free(trimmed);
  return value;
}

void F_Real(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  switch (RValue_Kind(&arg[0])) {
    // Text without a leading number gives 0 and no error. Any other kind of value goes through
    // RValue_AsReal.
    case VALUE_STRING: Code_ReturnReal(Result, String_ToReal(arg[0].pString)); break;
    default: Code_ReturnReal(Result, RValue_AsReal(&arg[0])); break;
  }
}

void F_String(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) {
    Code_ReturnStringBlockOrNone(Result, nullptr);
    return;
  }
  Code_ReturnStringBlockOrNone(Result, String_FromValue(&arg[0]));
}

void F_StringFormat(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnStringBlockOrNone(Result, nullptr);
  if (argc < 3) return;
  // A first argument that is already text is returned as a copy, and the width and decimals are
  // ignored.
  if (IsString(&arg[0])) {
    Code_ReturnStringBlockOrNone(Result, MemoryManager_StrDup(arg[0].pString, __FILE__, __LINE__));
    return;
  }
  const double x = Code_GetArgReal(arg, 0);
  const int64_t total = Code_GetArgQuantity(arg, 1);
  int64_t decimals = Code_GetArgQuantity(arg, 2);
  // A negative precision would make printf use its default of six decimals, so it is raised to 0
  // first.
  if (decimals < 0) decimals = 0;
  // The field is total + decimals wide (the point not counted apart); a
  // negative width aligns left, as the printed pattern "%-N.Mf" does.
  const int64_t width = total + decimals;
  const int64_t widthSize = width < 0 ? -width : width;
  // The sizes are tested in 64 bits before they are cast to int. For 3.14159 with total 5 and 2
  // decimals the width is 7, which gives "3.14" with three blanks before it; an oversized request
  // leaves the empty string.
  if (widthSize > kStringMaxLength - 400 || decimals > kStringMaxLength - 400) return;
  const int length = std::snprintf(nullptr, 0, "%*.*f", int(width), int(decimals), x);
  if (length < 0) return;
  char* text = NewText(size_t(length) + 1);
  std::snprintf(text, size_t(length) + 1, "%*.*f", int(width), int(decimals), x);
  Code_ReturnStringBlockOrNone(Result, text);
}

// A text of at most one character (empty for the value 0).
void ReturnChar(RValue& result, uint32_t c) {
  // Zero-filled, so the text is terminated however many bytes the character takes, and the value 0
  // leaves it empty.
  char text[5] = {};
  char* end = text;
  UTF8_PutChar(&end, c);
  Code_ReturnStringBlockOrNone(result, text[0] != '\0' ? MemoryManager_StrDup(text, __FILE__, __LINE__) : nullptr);
}

void F_Chr(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Code -1 gives 127 and code 0x10041 gives 0x41, the letter A. Without an argument the code is
  // 0, which ends as the empty string.
  const int32_t code = argc >= 1 ? Code_GetArgQuantity(arg, 0) : 0;
  // Below 128, negative codes included, one 7-bit byte; above 0xFFFF the low
  // 16 bits.
  ReturnChar(Result, code < 128 ? uint32_t(code) & 0x7F : uint32_t(code) & 0xFFFF);
}

void F_AnsiChar(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The cast keeps the low 8 bits: 321 becomes 65, and 256 becomes 0 and so the empty string. The
  // byte is stored raw, so from 128 up it is not a UTF-8 character by itself.
  const uint8_t byte = uint8_t(Code_LooseArgQuantityRoundedOrZero(argc, arg, 0));
  char text[2] = {char(byte), '\0'};
  Code_ReturnStringBlockOrNone(Result, byte != 0 ? MemoryManager_StrDup(text, __FILE__, __LINE__) : nullptr);
}

void F_Ord(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const char* text = LooseText(argc, arg, 0);
  if (text == nullptr || text[0] == '\0') return;
  // text is a local pointer, so moving it past the character leaves the argument alone.
  Code_ReturnReal(Result, UTF8_GetChar(&text));
}

// --- Length and search ----------------------------------------------------------------

void F_StringLength(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const char* text = LooseText(argc, arg, 0);
  if (text != nullptr) Code_ReturnReal(Result, UTF8_Length(text));
}

void F_StringByteLength(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const char* text = LooseText(argc, arg, 0);
  // Counts bytes where string_length counts characters: "é" has 2 here and 1 there.
  if (text != nullptr) Code_ReturnReal(Result, double(std::strlen(text)));
}

void F_StringPos(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The script gives the sought text first and UTF8_Find takes it second. Adding 1 turns the
  // 0-based position into the script's.
  Code_ReturnReal(Result, UTF8_Find(LooseText(argc, arg, 1), LooseText(argc, arg, 0)) + 1);
}

void F_StringCount(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const char* sought = LooseText(argc, arg, 0);
  const char* text = LooseText(argc, arg, 1);
  // An empty sought text must be turned away, because strstr finds it at every position and the
  // loop below would run off the end.
  if (sought == nullptr || text == nullptr || sought[0] == '\0' || text[0] == '\0') return;
  // Overlapping matches count: the next search starts one byte after a match.
  int64_t count = 0;
  // "aa" in "aaa" counts 2, while string_replace_all replaces it only once.
  for (const char* at = std::strstr(text, sought); at != nullptr; at = std::strstr(at + 1, sought)) count++;
  Code_ReturnReal(Result, double(count));
}

// --- Characters and bytes by index ------------------------------------------------------

// The 0-based character position of a 1-based index; 0 and below address the first.
int32_t CharPosition(int32_t index) { return index < 1 ? 0 : index - 1; }

void F_StringCharAt(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnStringBlockOrNone(Result, nullptr);
  if (!StrictArgs(argc, arg, 2) || arg[0].pString == nullptr) return;
  const char* text = arg[0].pString;
  const int32_t p = CharPosition(Real_QuantityRoundToInt32(arg[1].val));
  // Covers the empty text too, where position 0 already equals the length.
  if (p >= UTF8_Length(text)) return;
  // The character as it stands in the text, its own bytes.
  const char* at = text + UTF8_ByteOffset(text, p);
  const char* end = at;
  // Called only to move end past the character; end - at is then its length in bytes.
  UTF8_GetChar(&end);
  Code_ReturnStringBlockOrNone(Result, MemoryManager_StrNDup(at, size_t(end - at), __FILE__, __LINE__));
}

void F_StringOrdAt(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // -1 stands for a wrong call and for a position past the end, and cannot be mistaken for a
  // character code.
  Code_ReturnReal(Result, -1);
  if (!StrictArgs(argc, arg, 2) || arg[0].pString == nullptr) return;
  const char* text = arg[0].pString;
  const int32_t p = CharPosition(Real_QuantityRoundToInt32(arg[1].val));
  if (p >= UTF8_Length(text)) return;
  const char* at = text + UTF8_ByteOffset(text, p);
  Code_ReturnReal(Result, UTF8_GetChar(&at));
}

void F_StringByteAt(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!StrictArgs(argc, arg, 2) || arg[0].pString == nullptr) return;
  const char* text = arg[0].pString;
  const int64_t length = int64_t(std::strlen(text));
  if (length == 0) return;  // no byte to clamp to
  int64_t p = int64_t(Real_QuantityRoundToInt32(arg[1].val)) - 1;
  // The position is clamped at both ends: in "abc", index 0 reads the first byte and index 9 the
  // last.
  if (p < 0) p = 0;
  if (p >= length) p = length - 1;
  // The byte is returned signed, so 0xC3 comes back as -61 and not as 195.
  Code_ReturnReal(Result, int8_t(text[p]));
}

void F_StringSetByteAt(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnStringBlockOrNone(Result, nullptr);
  // The copy is placed in the result before the strict test, so a refused call still returns the
  // text unchanged.
  if (argc >= 1 && IsString(&arg[0])) Code_ReturnStringBlockOrNone(Result, MemoryManager_StrDup(arg[0].pString, __FILE__, __LINE__));
  if (!StrictArgs(argc, arg, 3)) return;
  const int64_t length = Result.pString != nullptr ? int64_t(std::strlen(Result.pString)) : 0;
  const int64_t p = int64_t(Real_QuantityRoundToInt32(arg[1].val)) - 1;
  // Unlike string_byte_at, a position outside the text is reported, not clamped.
  if (p < 0 || p >= length) {
    Code_RuntimeError("string_set_byte_at : index beyond end of string", false);
    return;
  }
  // Only the copy held by the result is changed, never the argument. Writing 0 ends the text at
  // that byte.
  Result.pString[p] = char(uint8_t(Code_GetArgBits(arg, 2)));
}

// --- Copy, insertion, deletion ------------------------------------------------------------

void F_StringCopy(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnStringBlockOrNone(Result, nullptr);
  if (!StrictArgs(argc, arg, 3) || arg[0].pString == nullptr) return;
  const char* text = arg[0].pString;
  const int32_t givenIndex = Real_QuantityRoundToInt32(arg[1].val);
  const int32_t givenCount = Real_QuantityRoundToInt32(arg[2].val);
  const int64_t length = UTF8_Length(text);
  const int64_t index = givenIndex < 1 ? 1 : givenIndex;
  int64_t count = givenCount < 0 ? 0 : givenCount;
  // The count is cut to what the text has left. In "hello", index 4 with count 10 gives 5 - 3 = 2
  // and so "lo"; index 6 gives 0 and the empty string; index 8 gives -2, which is reported below.
  if (index - 1 + count > length) count = length - (index - 1);
  if (count < 0) {
    ReportError("string_copy(%s, %d, %d): Index is out of bounds", text, givenIndex, givenCount);
    return;
  }
  Code_ReturnStringBlockOrNone(Result, UTF8_Substring(text, int32_t(index - 1), int32_t(count)));
}

void F_StringDelete(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const char* text = LooseText(argc, arg, 0);
  if (text == nullptr) {
    Code_ReturnStringBlockOrNone(Result, nullptr);
    return;
  }
  // The range is cut out in place, so this has to be a private copy and not the argument's own
  // text.
  char* copy = MemoryManager_StrDup(text, __FILE__, __LINE__);
  UTF8_DeleteRange(copy, Code_LooseArgQuantityRoundedOrZero(argc, arg, 1), Code_LooseArgQuantityRoundedOrZero(argc, arg, 2));
  Code_ReturnStringBlockOrNone(Result, copy);
}

void F_StringInsert(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnStringBlockOrNone(Result, nullptr);
  const char* insert = LooseText(argc, arg, 0);
  const char* text = LooseText(argc, arg, 1);
  if (insert == nullptr || text == nullptr) return;
  if (insert[0] == '\0') {
    Code_ReturnStringBlockOrNone(Result, MemoryManager_StrDup(text, __FILE__, __LINE__));
    return;
  }
  const int32_t length = UTF8_Length(text);
  int64_t p = int64_t(Code_LooseArgQuantityRoundedOrZero(argc, arg, 2)) - 1;
  // The position is clamped, so in "abc" index 0 inserts at the front and index 9 at the end.
  if (p < 0) p = 0;
  if (p > length) p = length;
  const size_t head = size_t(UTF8_ByteOffset(text, int32_t(p)));
  const size_t insertBytes = std::strlen(insert), textBytes = std::strlen(text);
  if (uint64_t(insertBytes) + textBytes > uint64_t(kStringMaxLength)) return;
  char* out = NewText(insertBytes + textBytes + 1);
  std::memcpy(out, text, head);
  std::memcpy(out + head, insert, insertBytes);
  // The extra byte brings the terminator along. Inserting "X" into "abc" at index 2 has head = 1
  // and gives "aXbc".
  std::memcpy(out + head + insertBytes, text + head, textBytes - head + 1);
  Code_ReturnStringBlockOrNone(Result, out);
}

// The replacing worker: the first occurrence of sought (all of them, left to
// right and without overlap, when all is set) replaced by replacement.
char* String_Replace(const char* text, const char* sought, const char* replacement, bool all) {
  TextBuilder out;
  const size_t replacementBytes = replacement != nullptr ? std::strlen(replacement) : 0;
  const int32_t soughtLength = sought != nullptr ? UTF8_Length(sought) : 0;
  const char* rest = text;
  while (*rest != '\0') {
    const int32_t p = UTF8_Find(rest, sought);
    if (p < 0) break;
    out.Append(rest, size_t(UTF8_ByteOffset(rest, p)));
    out.Append(replacement, replacementBytes);
    // The search goes on in the original text behind the match, so inserted text is never searched
    // again. Replacing each "an" in "banana" by "x" leaves "ana", then "a", and gives "bxxa".
    rest += UTF8_ByteOffset(rest, p + soughtLength);
    if (!all) break;
  }
  out.Append(rest, std::strlen(rest));
  // Null when the result grew too long, which the caller turns into the empty string.
  return out.Take();
}

void StringReplace(RValue& result, int argc, const RValue* arg, bool all) {
  const char* text = LooseText(argc, arg, 0);
  Code_ReturnStringBlockOrNone(result, text != nullptr ? String_Replace(text, LooseText(argc, arg, 1), LooseText(argc, arg, 2), all)
                                     : nullptr);
}
void F_StringReplace(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  StringReplace(Result, argc, arg, false);
}
void F_StringReplaceAll(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  StringReplace(Result, argc, arg, true);
}

void F_StringRepeat(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const char* text = LooseText(argc, arg, 0);
  const int32_t count = Code_LooseArgQuantityRoundedOrZero(argc, arg, 1);
  // A result past the longest string is refused: the empty string.
  Code_ReturnStringBlockOrNone(Result, text != nullptr && text[0] != '\0' && count > 0 ? String_Repeat(text, count) : nullptr);
}

// --- Case and filters -------------------------------------------------------------------

void ChangeCase(RValue& result, int argc, const RValue* arg, bool upper) {
  Code_ReturnStringBlockOrNone(result, nullptr);
  if (argc < 1 || !IsString(&arg[0]) || arg[0].pString == nullptr) return;
  const locale_t locale = Support_UserLocale();
  // A changed character is a 16-bit one: the mapping's low 16 bits.
  const auto map = [&](uint16_t c) -> uint32_t {
    const wint_t w = c;
    // The class test comes first, so only characters the locale calls lower case are mapped;
    // others return as they are and keep their bytes.
    if (upper) return iswlower_l(w, locale) ? uint32_t(towupper_l(w, locale)) & 0xFFFF : c;
    return iswupper_l(w, locale) ? uint32_t(towlower_l(w, locale)) & 0xFFFF : c;
  };
  // A character the mapping leaves alone is copied as its own bytes.
  size_t bytes = 0;
  // This pass only measures, since a mapped character may need a different number of bytes. The
  // second loop must use the same mapping and comparison, or the block would not fit.
  for (const char* read = arg[0].pString; *read != '\0';) {
    const char* at = read;
    const uint16_t c = UTF8_GetChar(&read);
    const uint32_t mapped = map(c);
    bytes += mapped != c ? size_t(UTF8_EncodedLength(mapped)) : size_t(read - at);
  }
  char* out = NewText(bytes + 1);
  char* write = out;
  for (const char* read = arg[0].pString; *read != '\0';) {
    const char* at = read;
    const uint16_t c = UTF8_GetChar(&read);
    const uint32_t mapped = map(c);
    if (mapped != c) {
      UTF8_PutChar(&write, mapped);
    } else {
      UTF8_PutBytes(&write, at, read);
    }
  }
  *write = '\0';
  Code_ReturnStringBlockOrNone(result, out);
}
void F_StringLower(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { ChangeCase(Result, argc, arg, false); }
void F_StringUpper(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { ChangeCase(Result, argc, arg, true); }

bool IsLetter(uint16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(uint16_t c) { return c >= '0' && c <= '9'; }

// A copy keeping the characters the test accepts (all of them ASCII).
void Filter(RValue& result, const RValue* value, bool (*keep)(uint16_t)) {
  Code_ReturnStringBlockOrNone(result, nullptr);
  if (!IsString(value) || value->pString == nullptr) return;
  // A kept character is ASCII and takes one byte, so the result is never longer than the source. A
  // test that accepted anything above 127 would be cut by the cast to char.
  char* out = NewText(std::strlen(value->pString) + 1);
  char* write = out;
  for (const char* read = value->pString; *read != '\0';) {
    const uint16_t c = UTF8_GetChar(&read);
    if (keep(c)) *write++ = char(c);
  }
  *write = '\0';
  Code_ReturnStringBlockOrNone(result, out);
}
void F_StringLetters(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return Code_ReturnStringBlockOrNone(Result, nullptr);
  Filter(Result, &arg[0], IsLetter);
}
void F_StringDigits(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc != 1) return Code_ReturnStringBlockOrNone(Result, nullptr);
  Filter(Result, &arg[0], IsDigit);
}
void F_StringLettersDigits(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return Code_ReturnStringBlockOrNone(Result, nullptr);
  // A lambda without captures converts to the plain function pointer that Filter takes.
  Filter(Result, &arg[0], [](uint16_t c) { return IsLetter(c) || IsDigit(c); });
}

}  // namespace

char* String_FromValue(const RValue* value) {
  if (RValue_Kind(value) == VALUE_STRING) return MemoryManager_StrDup(TextOrEmpty(value->pString), __FILE__, __LINE__);
  int32_t capacity = 256;
  char* start = NewText(size_t(capacity));
  start[0] = '\0';
  char* cursor = start;
  // The conversion receives the addresses of cursor, start and capacity so that it can move to a
  // larger block. Use start only as it stands after the call; the caller owns it and must free it
  // or pass it on.
  RValue_ToText(&cursor, &start, &capacity, value);
  return start;
}

// The count in the third column must match what the strict builtins demand, such as 3 for
// string_copy.
static const BuiltinRecord g_StringFunctions[] = {
    {"real", F_Real, 1},
    {"string", F_String, 1},
    {"string_format", F_StringFormat, 3},
    {"chr", F_Chr, 1},
    {"ansi_char", F_AnsiChar, 1},
    {"ord", F_Ord, 1},
    {"string_length", F_StringLength, 1},
    {"string_pos", F_StringPos, 2},
    {"string_copy", F_StringCopy, 3},
    {"string_char_at", F_StringCharAt, 2},
    {"string_ord_at", F_StringOrdAt, 2},
    {"string_byte_length", F_StringByteLength, 1},
    {"string_byte_at", F_StringByteAt, 2},
    {"string_set_byte_at", F_StringSetByteAt, 3},
    {"string_delete", F_StringDelete, 3},
    {"string_insert", F_StringInsert, 3},
    {"string_lower", F_StringLower, 1},
    {"string_upper", F_StringUpper, 1},
    {"string_repeat", F_StringRepeat, 2},
    {"string_letters", F_StringLetters, 1},
    {"string_digits", F_StringDigits, 1},
    {"string_lettersdigits", F_StringLettersDigits, 1},
    {"string_replace", F_StringReplace, 3},
    {"string_replace_all", F_StringReplaceAll, 3},
    {"string_count", F_StringCount, 2},
};
void Function_String_Register() { Code_Function_AddTable(g_StringFunctions); }
