// UTF-8 text with 16-bit characters: the walks every text of the runner goes
// through. The lead byte alone gives a character's length (bit 7 clear: one
// byte; bit 7 set and bit 5 clear: two; 0xF0 to 0xF7: four, one character
// beyond 16 bits that reads as U+FFFD where a 16-bit character is asked for
// and as a pair of surrogates in UTF-16; other leads with bit 7 and bit 5 set:
// three), and continuation bytes are not checked. Positions and counts are
// characters. A sequence cut short by the terminator stops at the NUL and
// counts as one character made of the bytes that are there; lengths, walks and
// builders agree. A builder copies every character it does not change as its
// own bytes: a character beyond 16 bits stays itself, and one that reads as 0
// (a two-byte form of 0, a cut lead) keeps its place instead of ending the text.
#pragma once

#include <cstdint>

// The reader and the writer of one character (UTF8_GetCode, UTF8_GetChar,
// UTF8_GetUTF16, UTF8_PutChar) are in Base/UTF16.h, with UTF-16.
#include "Files/Base/UTF16.h"

// Writes the character read from [from, to) as it was, its own bytes, and
// moves *text past them; the two may overlap (rewriting a text in place).
void UTF8_PutBytes(char** text, const char* from, const char* to);
// Characters of a text that is not null.
int32_t UTF8_Length(const char* text);
// The byte offset of character index (the end of the text when it has fewer).
int32_t UTF8_ByteOffset(const char* text, int32_t index);
// Compares the first n characters by their whole values: 0 when they are equal
// (or n is 0), else the first differing character of a minus that of b (an
// ended text gives 0, and a character that reads as 0 still differs from it).
int32_t UTF8_CompareN(const char* a, const char* b, int32_t n);
// 0-based character index of the first occurrence of sought, or -1 (also when
// either text is null or empty).
int32_t UTF8_Find(const char* text, const char* sought);
// A new memory-manager text (the caller frees it) of at most count characters
// from the 0-based character start; empty when start is at or past the end.
char* UTF8_Substring(const char* text, int32_t start, int32_t count);
// Removes count characters from the 1-based position index in place (those
// behind move forward as they are); nothing when index is outside 1 .. length
// or count is below 1.
void UTF8_DeleteRange(char* text, int32_t index, int32_t count);
