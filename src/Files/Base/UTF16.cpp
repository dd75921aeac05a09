#include "Files/Base/UTF16.h"

int32_t UTF16_Encode(uint32_t code, uint16_t units[2]) {
  if (code > 0x10FFFF) code = 0xFFFD;
  if (code <= 0xFFFF) {
    units[0] = uint16_t(code);
    return 1;
  }
  code -= 0x10000;
  units[0] = uint16_t(0xD800 + (code >> 10));
  units[1] = uint16_t(0xDC00 + (code & 0x3FF));
  return 2;
}

uint32_t UTF16_Decode(uint32_t unit, uint32_t next, int32_t* used) {
  *used = 1;
  if (unit < 0xD800 || unit > 0xDFFF) return unit;
  if (unit < 0xDC00 && next >= 0xDC00 && next <= 0xDFFF) {
    *used = 2;
    return 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
  }
  return 0xFFFD;
}

uint32_t UTF8_GetCode(const char** cursor) {
  const auto* p = reinterpret_cast<const uint8_t*>(*cursor);
  const uint32_t lead = *p++;
  uint32_t value;
  int more;
  if ((lead & 0x80) == 0) {
    value = lead;
    more = 0;
  } else if ((lead & 0x20) == 0) {
    value = lead & 0x1F;
    more = 1;
  } else if ((lead & 0xF8) == 0xF0 && p[0] != 0 && p[1] != 0 && p[2] != 0) {
    // A character beyond 16 bits: its four bytes are one character, so the
    // text after it keeps every letter.
    value = lead & 0x07;
    more = 3;
  } else {
    value = lead & 0x0F;
    more = 2;
  }
  // A missing byte is not shifted in: the value is made of the bytes present,
  // so a cut sequence never needs more bytes to encode than it took.
  for (int i = 0; i < more && *p != 0; i++) value = (value << 6) | (*p++ & 0x3F);
  *cursor = reinterpret_cast<const char*>(p);
  return value;
}

void UTF8_PutChar(char** text, uint32_t code) {
  if (code > 0x10FFFF) code = 0xFFFD;
  auto* p = reinterpret_cast<uint8_t*>(*text);
  int32_t n;
  if (code < 0x80) {
    p[0] = uint8_t(code);
    n = 1;
  } else if (code < 0x800) {
    p[0] = uint8_t(0xC0 | (code >> 6));
    p[1] = uint8_t(0x80 | (code & 0x3F));
    n = 2;
  } else if (code < 0x10000) {
    p[0] = uint8_t(0xE0 | (code >> 12));
    p[1] = uint8_t(0x80 | ((code >> 6) & 0x3F));
    p[2] = uint8_t(0x80 | (code & 0x3F));
    n = 3;
  } else {
    p[0] = uint8_t(0xF0 | (code >> 18));
    p[1] = uint8_t(0x80 | ((code >> 12) & 0x3F));
    p[2] = uint8_t(0x80 | ((code >> 6) & 0x3F));
    p[3] = uint8_t(0x80 | (code & 0x3F));
    n = 4;
  }
  *text += n;
}
