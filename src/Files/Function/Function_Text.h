// The text builtins: font and alignment for text, measuring, and drawing
// plain, wrapped, transformed and with a colour per corner.
#pragma once

#include <cstdint>

struct RValue;

// Registers the text builtins in their place of the drawing order.
void Function_Text_Register();
// A new memory-manager text (the caller frees it) holding the value's text
// form, built in a block of initialSize bytes that grows as needed and is cut
// to the text.
char* Graphics_ValueToText(const RValue* value, int32_t initialSize);
