// The text builtins: font and alignment for text, measuring, and drawing
// plain, wrapped, transformed and with a colour per corner.
#pragma once

// Registers the text builtins in their place of the drawing order.
void Function_Text_Register();
