// Base64 text (RFC 4648 alphabet, "=" padding) for the base64 builtins, the
// buffers' Base64 conversions and secured map files.
#pragma once

#include <cstdint>

// Writes the text of length bytes into output and terminates it with a NUL.
// output must hold 4 characters per started group of 3 bytes, plus 1.
// A null or empty input (or a negative length) gives the empty text.
void Base64_Encode(const void* bytes, int length, char* output);

// Decodes text up to its end, its first "=" or its first character outside
// the alphabet into output, never writing more than outputSize - 1 bytes.
// With terminate set, a NUL follows the bytes when that position is still
// below outputSize. Returns the number of bytes decoded.
int Base64_Decode(const char* text, int outputSize, void* output, bool terminate);
