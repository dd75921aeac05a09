#include "Files/Base/Base64.h"

namespace {

const char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of an alphabet character, -1 for any other character.
int Base64_Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

void Base64_Encode(const void* bytes, int length, char* output) {
  if (output == nullptr) return;
  const auto* in = static_cast<const uint8_t*>(bytes);
  if (in == nullptr || length < 0) length = 0;
  char* out = output;
  int i = 0;
  for (; i + 3 <= length; i += 3) {
    const uint32_t group = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
    *out++ = kBase64Alphabet[group >> 18];
    *out++ = kBase64Alphabet[(group >> 12) & 63];
    *out++ = kBase64Alphabet[(group >> 6) & 63];
    *out++ = kBase64Alphabet[group & 63];
  }
  const int rest = length - i;
  if (rest > 0) {
    // The last 1 or 2 bytes are filled with zero bytes to a group of 3.
    const uint32_t group = uint32_t(in[i]) << 16 | (rest == 2 ? uint32_t(in[i + 1]) << 8 : 0);
    *out++ = kBase64Alphabet[group >> 18];
    *out++ = kBase64Alphabet[(group >> 12) & 63];
    *out++ = rest == 2 ? kBase64Alphabet[(group >> 6) & 63] : '=';
    *out++ = '=';
  }
  *out = '\0';
}

int Base64_Decode(const char* text, int outputSize, void* output, bool terminate) {
  auto* out = static_cast<uint8_t*>(output);
  if (out == nullptr || outputSize <= 0) return 0;
  const int limit = outputSize - 1;  // one byte stays for the terminator
  int written = 0;
  uint32_t group = 0;
  int chars = 0;
  // Emits the first n bytes of the 24-bit group, within the limit.
  auto emit = [&](int n) {
    for (int k = 0; k < n && written < limit; ++k)
      out[written++] = uint8_t(group >> (16 - 8 * k));
  };
  if (text != nullptr) {
    for (const char* p = text; *p != '\0' && written < limit; ++p) {
      const int value = Base64_Value(*p);
      if (value < 0) break;  // "=" or any character outside the alphabet
      group = group << 6 | uint32_t(value);
      if (++chars == 4) {
        emit(3);
        group = 0;
        chars = 0;
      }
    }
    if (chars > 0) {
      // A last group of 1 to 3 characters, filled with zero values to 4,
      // gives one byte fewer than its character count.
      group <<= 6 * (4 - chars);
      emit(chars - 1);
    }
  }
  if (terminate && written < outputSize) out[written] = '\0';
  return written;
}
