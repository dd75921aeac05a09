// UTF-16 beside the runner's UTF-8: the one conversion every text that
// becomes 16-bit units goes through, and its way back, and the one reader and
// the one writer of a character as UTF-8 (the walks over whole texts are
// Support/Support_UTF8.h). A character beyond 16 bits (up to U+10FFFF) is a
// pair of surrogates, D800-DBFF then DC00-DFFF, or four UTF-8 bytes; one past
// U+10FFFF, which neither can hold, is U+FFFD.
#pragma once

#include <cstdint>

// The units of a character's whole value into units: returns 1, or 2 for a pair.
int32_t UTF16_Encode(uint32_t code, uint16_t units[2]);
// The character that begins with unit, next being the unit after it (0 at the
// end): a high surrogate followed by a low one is one character beyond 16
// bits and *used becomes 2; a lone surrogate is U+FFFD; any other unit is
// itself. *used is 1 unless a pair was combined.
uint32_t UTF16_Decode(uint32_t unit, uint32_t next, int32_t* used);
// Reads the character at *cursor, moves *cursor past its bytes and returns its
// whole value: above 0xFFFF for a four-byte character. Searches compare these.
uint32_t UTF8_GetCode(const char** cursor);
// The same walk giving the 16-bit character: U+FFFD for one beyond 16 bits.
inline uint16_t UTF8_GetChar(const char** cursor) {
  const uint32_t code = UTF8_GetCode(cursor);
  return code > 0xFFFF ? 0xFFFD : static_cast<uint16_t>(code);
}
inline uint16_t UTF8_GetChar(char** cursor) { return UTF8_GetChar(const_cast<const char**>(cursor)); }
// The same walk giving the character's UTF-16 units (UTF16_Encode): returns 1,
// or 2 for the pair of a character beyond 16 bits.
inline int32_t UTF8_GetUTF16(const char** cursor, uint16_t units[2]) {
  return UTF16_Encode(UTF8_GetCode(cursor), units);
}
// Writes a character's whole value at *text as 1 to 4 UTF-8 bytes (U+FFFD
// past U+10FFFF) and moves *text past them; no terminator (the value 0 writes
// one zero byte). A caller that keeps 16-bit characters passes the low 16
// bits.
void UTF8_PutChar(char** text, uint32_t code);
// Bytes UTF8_PutChar writes for the value: 1 below 0x80, 2 below 0x800, 3
// below 0x10000, 4 up to U+10FFFF, and 3 (U+FFFD) past it.
inline int32_t UTF8_EncodedLength(uint32_t code) {
  return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 || code > 0x10FFFF ? 3 : 4;
}
