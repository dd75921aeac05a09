// Small text services: writing UTF-8 characters, joining texts, trimming into
// a string variable, and turning '#' into line breaks for displayed texts. Every text block here is
// a memory-manager block.
#pragma once

#include <cstdint>
#include <locale.h>

#include "Files/Support/Support_UTF8.h"


// Joins the parts that are neither null nor empty, in order, into destination
// (grown with MemoryManager::ReAlloc; a null destination gives a new block) and
// returns it. When no part has text, returns null and leaves destination as it
// was. destination may also be passed as part1 to append to its own text; it
// must not be passed in any other position.
char* Common_JoinStrings(char* destination, const char* part1, const char* part2,
                         const char* part3 = "", const char* part4 = "", const char* part5 = "",
                         const char* part6 = "", const char* part7 = "", const char* part8 = "",
                         const char* part9 = "", const char* part10 = "");

// Sets *variable to a copy of text without the bytes below 33 (read as signed,
// so also every byte from 0x80 up) at both ends. A null text frees the variable
// and sets it to null. The variable's block is reused when large enough.
void VCL_Trim(char** variable, const char* text);

// The user's default locale (the environment's choice), made once; the C
// locale when the environment names none that exists. Case mappings and date
// texts go through it with the _l calls, so the process's own locale stays
// "C" and other threads never see it change.
locale_t Support_UserLocale();

// The longest text a string value holds: a longer result is refused.
constexpr int64_t kStringMaxLength = 0x7FFFFFFE;

// A new memory-manager text of count copies of text (empty for count 0 or
// below), sized in 64 bits; null when the result would pass kStringMaxLength.
char* String_Repeat(const char* text, int64_t count);

// Rewrites a UTF-8 text in place for display: '#' becomes a carriage return,
// and a backslash followed by '#' becomes one '#'. Returns the number of
// characters written; null gives 0.
int Misc_ConvertHashNewlines(char* text);
