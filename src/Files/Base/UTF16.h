// UTF-16 beside the runner's UTF-8: the one conversion every text that
// becomes 16-bit units goes through, and its way back. A character beyond
// 16 bits (up to U+10FFFF) is a pair of surrogates, D800-DBFF then DC00-DFFF;
// one past U+10FFFF, which no pair can hold, is U+FFFD.
#pragma once

#include <cstdint>

// The units of a character's whole value into units: returns 1, or 2 for a pair.
int32_t UTF16_Encode(uint32_t code, uint16_t units[2]);
// The character that begins with unit, next being the unit after it (0 at the
// end): a high surrogate followed by a low one is one character beyond 16
// bits and *used becomes 2; a lone surrogate is U+FFFD; any other unit is
// itself. *used is 1 unless a pair was combined.
uint32_t UTF16_Decode(uint32_t unit, uint32_t next, int32_t* used);
// Writes a character's whole value at *text as 1 to 4 UTF-8 bytes (U+FFFD
// past U+10FFFF) and moves *text past them; no terminator.
void UTF16_PutUTF8(char** text, uint32_t code);
