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
