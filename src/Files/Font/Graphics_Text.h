// Text layout and drawing: the text state that lives for the run (current
// font, horizontal and vertical alignment), breaking a text into lines at
// line breaks and, with a wrap width, at word boundaries, placing the lines
// and handing each to the font in use (CFontTQ) to draw or measure.
//
// Texts are UTF-8; "#" breaks a line and "\#" is a "#". Each operation works
// on a copy of its text. A separation below 0 means the font's line height; a
// wrap width below 0 means no wrapping. Colours are 0xBBGGRR; angles degrees.
#pragma once

#include <cstdint>

class CFontTQ;
class TStringList;
struct RValue;

// 1 centre / middle, 2 right / bottom; anything else stores 0.
void GR_Text_Set_HAlign(int32_t align);
void GR_Text_Set_VAlign(int32_t align);
int32_t GR_Text_Get_HAlign();
int32_t GR_Text_Get_VAlign();
// The font of that index when it exists; otherwise the built-in font (made
// when missing) and the current font -1.
void GR_Text_Set_Font(int32_t index);
int32_t GR_Text_Get_Font();
// The font the next operation uses: the current font when it exists, else the
// built-in "debug" font (made on first need).
CFontTQ* GR_Text_Font_In_Use();
// Shut-down: the built-in font and its image go, current font -1, both
// alignments 0, drawing colour and alpha back to opaque black.
void GR_Text_Reset();

// Breaks a text (rewritten in place by the "#" conversion: pass a copy) into
// the list's lines, measuring with the font in use. A null text leaves the
// list as it is.
void GR_Text_Split_Lines(char* text, int32_t wrapWidth, TStringList* list);

// In the current drawing colour and alpha.
void GR_Text_Draw(const char* text, int32_t separation, int32_t wrapWidth, float x, float y);
void GR_Text_Draw_Transformed(const char* text, int32_t separation, int32_t wrapWidth, float x, float y, float xScale,
                              float yScale, float angle);
// Colours top-left, top-right, bottom-right, bottom-left of each line.
void GR_Text_Draw_Colour(const char* text, int32_t separation, int32_t wrapWidth, uint32_t colour1, uint32_t colour2,
                         uint32_t colour3, uint32_t colour4, float x, float y, float alpha);
void GR_Text_Draw_Transformed_Colour(const char* text, int32_t separation, int32_t wrapWidth, uint32_t colour1,
                                     uint32_t colour2, uint32_t colour3, uint32_t colour4, float x, float y,
                                     float xScale, float yScale, float angle, float alpha);
// Pixels, unscaled: the widest line (the separation is not used), and the
// lines' height ((lines - 1) x separation + the font's line height); 0 for a
// null text or no lines.
int32_t GR_Text_Width(const char* text, int32_t separation, int32_t wrapWidth);
int32_t GR_Text_Height(const char* text, int32_t separation, int32_t wrapWidth);

// A new memory-manager text (the caller frees it) holding the value's text
// form, built in a block of initialSize bytes that grows as needed and is cut
// to the text.
char* Graphics_ValueToText(const RValue* value, int32_t initialSize);
