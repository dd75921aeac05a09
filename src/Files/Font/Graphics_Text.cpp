/*
 * Splits a text into lines, places each by the alignment and has the font in use draw or measure
 * it. Each operation builds a TextLines, which picks the font and does the wrapping; LayOut or
 * LayOutTransformed then works out the line positions and calls back to draw. Measuring uses the
 * same split, so it sees the same line breaks as drawing. The font index and both alignments are
 * shared state that stays set between calls until GR_Text_Reset. The built-in font is made when
 * first needed and stands in whenever the chosen font does not exist.
 */
#include "Files/Font/Graphics_Text.h"

#include <cmath>

#include "Files/Base/TStringList.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_DebugOverlay.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Image.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Support/Support_String.h"
#include "Files/Support/Support_UTF8.h"
#include "Memory/MemoryManager.h"

namespace {

// Also the marker for "no wrapping": the splitter compares with it for equality and then never
// asks for a glyph width.
constexpr int32_t kNoWrap = 10000000;
constexpr uint32_t kTextTimingColour = 0xFFFF00;

// -1 stands for the built-in font.
int32_t s_CurrentFont = -1;
int32_t s_HAlign = 0;
int32_t s_VAlign = 0;
CFontTQ* s_pBuiltinFont = nullptr;
// The texture made from the built-in font image, and its id.
CTexture* s_pBuiltinTexture = nullptr;
int32_t s_BuiltinTextureID = -1;

void GR_Text_Create_Builtin_Font() {
  // Made once and kept until GR_Text_Reset. The texture has to be registered first, because the
  // font is built with its id.
  if (s_pBuiltinFont != nullptr) return;
  s_pBuiltinTexture = EmbeddedImages_CreateTexture(kEmbeddedFontImage);
  s_BuiltinTextureID = GR_Texture_Add_CTexture(s_pBuiltinTexture, 256, 128);
  s_pBuiltinFont = new CFontTQ();
  s_pBuiltinFont->CreateBuiltIn(EmbeddedImages_FontGlyphs(), kEmbeddedFontFirst, kEmbeddedFontLast, s_BuiltinTextureID);
}

// The lines of one operation: its own copy of the text, split with the font
// in use; freed when the operation ends.
struct TextLines {
  CFontTQ* font;
  TStringList list;
  int32_t separation;

  TextLines(const char* text, int32_t separationIn, int32_t wrapWidth) : font(GR_Text_Font_In_Use()) {
    // The splitter works on a writable text, hence the copy. A null text leaves the list empty, so
    // nothing is drawn and both measures are 0.
    if (text != nullptr) {
      char* copy = MemoryManager_StrDup(text, __FILE__, __LINE__);
      GR_Text_Split_Lines(copy, wrapWidth, &list);
      MemoryManager::Free(copy);
    }
    // Any negative separation means the font's line height; 0 is taken as given and puts all lines
    // on top of each other.
    separation = separationIn < 0 ? font->m_lineHeight : separationIn;
  }
};

int32_t HAlignOffset(int32_t width) {
  if (s_HAlign == 1) return -(width / 2);
  if (s_HAlign == 2) return -width;
  return 0;
}

// The start of the first line after the vertical alignment.
float VAlignTop(float y, int32_t lines, int32_t separation) {
  // The block counts a full separation for every line, the last included: 3 lines at 15 are 45, so
  // centring moves up by 22. GR_Text_Height counts the last line by the font's line height
  // instead.
  if (s_VAlign == 1) return y - static_cast<float>((lines * separation) / 2);
  if (s_VAlign == 2) return y - static_cast<float>(lines * separation);
  return y;
}

// The layout of the plain forms; draw(line, x, y) draws one line.
template <typename DrawLine>
void LayOut(const TextLines& lines, float x, float y, DrawLine draw) {
  const float top = VAlignTop(y, lines.list.m_Count, lines.separation);
  int32_t k = 0;
  for (const TStringListNode* node = lines.list.m_pFirst; node != nullptr; node = node->m_pNext, ++k) {
    const uint16_t* line = node->m_pLine;
    // An empty line draws nothing, but k still advances in the loop header, so it keeps its
    // height.
    if (line[0] == 0) continue;
    const int32_t offset = HAlignOffset(lines.font->TextWidth(line));
    draw(line, x + static_cast<float>(offset), top + static_cast<float>(k * lines.separation));
  }
}

// The layout of the transformed forms: the lines step along the rotated
// vertical, and the centring offsets are not truncated.
template <typename DrawLine>
void LayOutTransformed(const TextLines& lines, float x, float y, float xScale, float yScale, float angle, DrawLine draw) {
  const float a = angle * 3.1415927f / 180.0f;
  const float s = std::sin(a), c = std::cos(a);
  const float sep = static_cast<float>(lines.separation);
  // y grows downwards and angles turn anticlockwise. At 0 degrees lines step by (0, sep); at 90
  // degrees, with scale 1 and a separation of 20, they step by (20, 0), to the right.
  const float stepX = s * yScale * sep, stepY = c * yScale * sep;
  const float count = static_cast<float>(lines.list.m_Count);
  float px = x, py = y;
  // The block is shifted back along the same step, so it stays centred or bottom-aligned on (x, y)
  // at any angle.
  if (s_VAlign == 1) {
    px -= count * stepX / 2.0f;
    py -= count * stepY / 2.0f;
  } else if (s_VAlign == 2) {
    px -= count * stepX;
    py -= count * stepY;
  }
  for (const TStringListNode* node = lines.list.m_pFirst; node != nullptr; node = node->m_pNext) {
    const uint16_t* line = node->m_pLine;
    if (line[0] != 0) {
      const float width = static_cast<float>(lines.font->TextWidth(line));
      float o = 0.0f;
      if (s_HAlign == 1) o = -(width * xScale * 0.5f);
      if (s_HAlign == 2) o = -(width * xScale);
      // The alignment offset runs along the rotated baseline: at 90 degrees a negative offset
      // moves the start down, since the text runs upwards.
      draw(line, px + o * c, py - o * s);
    }
    px += stepX;
    py += stepY;
  }
}

// The drawing colour without alpha, and the alpha as 0..1.
uint32_t DrawColour() { return GR_Get_Colour() & 0xFFFFFFu; }

}  // namespace

// --- State ------------------------------------------------------------------------------------------

void GR_Text_Set_HAlign(int32_t align) { s_HAlign = (align == 1 || align == 2) ? align : 0; }
void GR_Text_Set_VAlign(int32_t align) { s_VAlign = (align == 1 || align == 2) ? align : 0; }
int32_t GR_Text_Get_HAlign() { return s_HAlign; }
int32_t GR_Text_Get_VAlign() { return s_VAlign; }

void GR_Text_Set_Font(int32_t index) {
  if (Font_Exists(index)) {
    s_CurrentFont = index;
  } else {
    GR_Text_Create_Builtin_Font();
    s_CurrentFont = -1;
  }
}

int32_t GR_Text_Get_Font() { return s_CurrentFont; }

// The index is checked on every use because the font may have been deleted since it was set. It is
// left as it is, so if Font_Replace fills the slot again, that font is used again.
CFontTQ* GR_Text_Font_In_Use() {
  if (Font_Exists(s_CurrentFont)) return Font_Data(s_CurrentFont);
  GR_Text_Create_Builtin_Font();
  return s_pBuiltinFont;
}

void GR_Text_Reset() {
  // The font goes before the texture it draws from; the next use without an existing font builds
  // both anew.
  delete s_pBuiltinFont;
  s_pBuiltinFont = nullptr;
  // The image's texture goes unless the texture table went first.
  if (s_pBuiltinTexture != nullptr && GR_Texture_Get(s_BuiltinTextureID) == s_pBuiltinTexture) GR_Texture_Free(s_BuiltinTextureID);
  s_pBuiltinTexture = nullptr;
  s_BuiltinTextureID = -1;
  s_CurrentFont = -1;
  s_HAlign = s_VAlign = 0;
  GR_DrawState_Reset();
}

// --- Lines ------------------------------------------------------------------------------------------

void GR_Text_Split_Lines(char* text, int32_t wrapWidth, TStringList* list) {
  // A null text returns before the list is cleared, so the list keeps what it held.
  if (text == nullptr) return;
  // Only a negative width turns wrapping off. With 0, a text such as "ab" fits no character and
  // gives no lines.
  const int32_t w = wrapWidth < 0 ? kNoWrap : wrapWidth;
  list->Clear();
  const int32_t characters = Misc_ConvertHashNewlines(text);
  uint16_t* buffer = static_cast<uint16_t*>(MemoryManager::Alloc((static_cast<uint32_t>(characters) + 1) * sizeof(uint16_t), __FILE__, __LINE__, MemoryFill::Zero));
  // A character that reads as 0 has no glyph: left out, it ends no line.
  const char* cursor = text;
  int32_t n = 0;
  for (int32_t i = 0; i < characters; ++i) {
    const uint16_t c = UTF8_GetChar(&cursor);
    if (c != 0) buffer[n++] = c;
  }
  buffer[n] = 0;
  // The lines below are cut out of this one buffer by writing zeros into it, so the list is given
  // the buffer and it is not freed here.
  list->m_pText = buffer;
  CFontTQ* font = w != kNoWrap ? GR_Text_Font_In_Use() : nullptr;

  int32_t start = 0;
  while (start < n) {
    int32_t i = start;
    if (w == kNoWrap) {
      while (i < n && buffer[i] != 13 && buffer[i] != 10) ++i;
    } else {
      while (i < n && buffer[i] == 32) ++i;
      // The spaces just passed add nothing to the width but remain part of the line, since start
      // has not moved.
      int64_t s = 0;
      while (s < w && i < n && buffer[i] != 13) s += font->GetShift(buffer[i++]);
      // Steps back over the character that went past the width: with every character 10 wide and w
      // = 45, "hello" stops at s = 50, i = 5, and i returns to 4.
      if (s > w) --i;
      // Tested before the check for i == start, so a break at the very start still gives an empty
      // line.
      if (i < n && buffer[i] == 13) {
        // the line ends at the break
      } else if (i == start) {
        break;  // not even one character fits: no more lines
      } else {
        if (i < n && buffer[i] != 32) {
          // Looks back for the last space: "hello world" at 10 per character and w = 70 stops at i
          // = 7, inside "world", and goes back to the space at 5, giving "hello".
          int32_t space = i - 1;
          while (space > start && buffer[space] != 32) --space;
          if (space > start) {
            i = space;
          } else {
            // One word wider than the wrap width makes a line of its own,
            // up to the next space, or to a carriage return, which breaks
            // the line whatever stands before it.
            while (i < n && buffer[i] != 32 && buffer[i] != 13) ++i;
          }
        }
        if (i == n || buffer[i] == 32) {
          while (i > start && buffer[i - 1] == 32) --i;
        }
        // Only spaces were left, so no line is added; the loop goes on one character further and
        // always ends.
        if (i == start) {
          start = i + 1;
          continue;
        }
      }
    }
    // i may equal n, which the extra entry of the buffer allows. Otherwise the zero replaces the
    // space or break that ended the line, and start moves past it; a break at the very end of the
    // text therefore adds no empty line.
    buffer[i] = 0;
    list->Add(buffer + start);
    start = i + 1;
  }
}

// --- Drawing and measuring ------------------------------------------------------------------------------

void GR_Text_Draw(const char* text, int32_t separation, int32_t wrapWidth, float x, float y) {
  DebugOverlay_Timing_Push(kTextTimingColour, "Text");
  const TextLines lines(text, separation, wrapWidth);
  // Colour and alpha are read once from the drawing state and used for all lines; the colour forms
  // below take theirs as arguments.
  const uint32_t colour = DrawColour();
  const float alpha = GR_Get_Alpha();
  LayOut(lines, x, y, [&](const uint16_t* line, float lx, float ly) { lines.font->Draw(line, colour, lx, ly, alpha); });
  DebugOverlay_Timing_Pop();
}

void GR_Text_Draw_Transformed(const char* text, int32_t separation, int32_t wrapWidth, float x, float y, float xScale,
                              float yScale, float angle) {
  DebugOverlay_Timing_Push(kTextTimingColour, "Text");
  const TextLines lines(text, separation, wrapWidth);
  const uint32_t colour = DrawColour();
  const float alpha = GR_Get_Alpha();
  // Scale and angle are used twice: here for where each line starts, and in the font for the
  // glyphs along it.
  LayOutTransformed(lines, x, y, xScale, yScale, angle, [&](const uint16_t* line, float lx, float ly) {
    lines.font->DrawTransformed(line, colour, lx, ly, xScale, yScale, angle, alpha);
  });
  DebugOverlay_Timing_Pop();
}

void GR_Text_Draw_Colour(const char* text, int32_t separation, int32_t wrapWidth, uint32_t colour1, uint32_t colour2,
                         uint32_t colour3, uint32_t colour4, float x, float y, float alpha) {
  const TextLines lines(text, separation, wrapWidth);
  LayOut(lines, x, y, [&](const uint16_t* line, float lx, float ly) {
    lines.font->DrawColour(line, colour1, colour2, lx, ly, alpha, colour3, colour4);
  });
}

void GR_Text_Draw_Transformed_Colour(const char* text, int32_t separation, int32_t wrapWidth, uint32_t colour1,
                                     uint32_t colour2, uint32_t colour3, uint32_t colour4, float x, float y,
                                     float xScale, float yScale, float angle, float alpha) {
  const TextLines lines(text, separation, wrapWidth);
  LayOutTransformed(lines, x, y, xScale, yScale, angle, [&](const uint16_t* line, float lx, float ly) {
    lines.font->DrawTransformedColour(line, colour1, colour2, lx, ly, xScale, yScale, angle, alpha, colour3, colour4);
  });
}

int32_t GR_Text_Width(const char* text, int32_t separation, int32_t wrapWidth) {
  const TextLines lines(text, separation, wrapWidth);
  int32_t widest = 0;
  for (const TStringListNode* node = lines.list.m_pFirst; node != nullptr; node = node->m_pNext) {
    // Widths are unscaled.
    const int32_t width = lines.font->TextWidth(node->m_pLine);
    if (width > widest) widest = width;
  }
  return widest;
}

int32_t GR_Text_Height(const char* text, int32_t separation, int32_t wrapWidth) {
  const TextLines lines(text, separation, wrapWidth);
  if (lines.list.m_Count == 0) return 0;
  // The last line counts with the font's own height: 3 lines at separation 20 and line height 16
  // give 2 * 20 + 16 = 56. Without the test above, an empty text would come out as line height
  // minus separation.
  return (lines.list.m_Count - 1) * lines.separation + lines.font->m_lineHeight;
}

char* Graphics_ValueToText(const RValue* value, int32_t initialSize) {
  // At least one byte, so there is room for the terminator.
  int32_t capacity = initialSize > 0 ? initialSize : 1;
  char* start = static_cast<char*>(MemoryManager::Alloc(static_cast<uint32_t>(capacity), __FILE__, __LINE__, MemoryFill::Zero));
  char* cursor = start;
  // Gets the addresses of all three so that it can move and grow the block; afterwards only start,
  // not the pointer first allocated, may be freed.
  RValue_ToText(&cursor, &start, &capacity, value);
  *cursor = 0;
  // Cut to the text and its terminator.
  char* text = MemoryManager_StrDup(start, __FILE__, __LINE__);
  MemoryManager::Free(start);
  // The caller owns the returned copy and frees it through the memory manager.
  return text;
}
