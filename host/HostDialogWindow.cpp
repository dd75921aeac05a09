// The window host's dialog window (see HostDialogWindow.h), and the message
// box of a fatal error.
#include "HostDialogWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_Image.h"
#include "Files/Support/Support_UTF8.h"
#include "HostSignals.h"
#include "HostWindow.h"

namespace tessarine {

namespace {

// A whole-number scale: each font pixel becomes a 2 by 2 block.
constexpr int kGlyphScale = 2;
constexpr int kNarrowest = 480;
constexpr int kWidest = 1000;
constexpr int kMargin = 12;
// 10 font pixels scaled to 20, plus 8 of spacing, make 28. Text lines, field boxes and buttons all
// take this height, so the height that Show computes matches the steps Draw takes down the window.
constexpr int kLineHeight = 10 * kGlyphScale + 8;

// The font page of the built-in images as an SDL texture (null when the table
// lacks it).
SDL_Texture* FontTexture(SDL_Renderer* renderer) {
  uint32_t size = 0;
  const uint8_t* raw = EmbeddedImages_Entry(kEmbeddedFontImage, &size);
  auto u32 = [](const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  };
  // The 16-byte header must be there before its fields are read: the "RAW " mark, then width and
  // height as little-endian words at 4 and 8. The pixels start at byte 16, 4 bytes each in rows
  // without padding.
  if (raw == nullptr || size < 16 || std::memcmp(raw, "RAW ", 4) != 0) return nullptr;
  const int width = int(u32(raw + 4));
  const int height = int(u32(raw + 8));
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, height);
  if (texture == nullptr) return nullptr;
  SDL_UpdateTexture(texture, nullptr, raw + 16, width * 4);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  return texture;
}

// Draws a text in the font's colour from (x, y) (with no renderer, only
// measures it); characters the font lacks show as '?'. Returns the x after
// the text.
int DrawText(SDL_Renderer* renderer, SDL_Texture* font, const std::string& text, int x, int y) {
  // The table holds four bytes per character, counted from kEmbeddedFontFirst: x, y, width and
  // height of its cell in the font page.
  const uint8_t* glyphs = EmbeddedImages_FontGlyphs();
  for (const char* p = text.c_str(); *p != '\0';) {
    int code = UTF8_GetChar(&p);
    // Keeps the table index in range; '?' must itself lie between the first and last font
    // characters.
    if (code < kEmbeddedFontFirst || code > kEmbeddedFontLast) code = '?';
    const uint8_t* g = glyphs + (code - kEmbeddedFontFirst) * 4;
    const SDL_Rect from = {g[0], g[1], g[2], g[3]};
    const SDL_Rect to = {x, y, g[2] * kGlyphScale, g[3] * kGlyphScale};
    if (renderer != nullptr && font != nullptr) SDL_RenderCopy(renderer, font, &from, &to);
    x += to.w;
  }
  return x;
}

// Measures with the drawing code itself, so the layout in Show agrees with what Draw puts on
// screen.
int TextWidth(const std::string& text) { return DrawText(nullptr, nullptr, text, 0, 0); }

// A message's lines: the game's '#' came as a carriage return.
std::vector<std::string> Lines(const std::string& text) {
  // Starting with one line means an empty text still gives one empty line, and a break at the end
  // adds another.
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '\r' || text[i] == '\n') {
      // A CR LF pair is a single break: "a\r\nb" gives two lines, not three.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') i++;
      lines.emplace_back();
    } else {
      lines.back() += text[i];
    }
  }
  return lines;
}

// Pops bytes until one that is not a UTF-8 continuation byte (10xxxxxx) has gone. For C3 A9, A9 is
// popped and the loop goes on, then C3 is popped and it stops. An empty text stays empty.
void RemoveLastCharacter(std::string* text) {
  while (!text->empty()) {
    const unsigned char c = static_cast<unsigned char>(text->back());
    text->pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}

}  // namespace

HostDialogWindow::~HostDialogWindow() { Close(); }

int HostDialogWindow::FieldCount() const {
  if (m_request.kind == DialogKind::Login) return 2;
  return m_request.kind == DialogKind::Input ? 1 : 0;
}

bool HostDialogWindow::Show(const DialogRequest& request) {
  // Must come before m_request is replaced: Close asks FieldCount about the old request to decide
  // whether text input has to be stopped.
  Close();
  m_request = request;
  const bool login = request.kind == DialogKind::Login;
  // A login request carries the initial user name in caption and the initial password in text,
  // which is why neither is used as title or message below.
  m_fields[0] = login ? request.caption : request.defaultText;
  m_fields[1] = login ? request.text : std::string();
  m_focus = 0;
  m_done = false;
  m_answer = DialogAnswer{};
  // The buttons and what each answers.
  m_buttonCount = 0;
  if (request.kind == DialogKind::Message) {
    m_buttons[m_buttonCount++].label = "OK";
  } else if (request.kind == DialogKind::Question) {
    m_buttons[m_buttonCount++].label = "Yes";
    m_buttons[m_buttonCount++].label = "No";
  } else {
    m_buttons[m_buttonCount++].label = "OK";
    m_buttons[m_buttonCount++].label = "Cancel";
  }
  // The first button answers 1 and the second 0. For a message the second entry is set too, but
  // m_buttonCount keeps it from being drawn or clicked.
  m_buttons[0].status = 1;
  m_buttons[1].status = 0;
  // As wide as the widest line of the text (within bounds), as tall as the
  // lines, the fields and the row of buttons.
  const std::vector<std::string> lines = Lines(login ? std::string() : request.text);
  int widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, TextWidth(line));
  // A widest line of 200 gives 224, raised to 480; one of 1200 gives 1224, cut to 1000.
  m_width = std::clamp(widest + 2 * kMargin, kNarrowest, kWidest);
  const int textLines = login ? 0 : int(lines.size());
  // A login takes four rows, a label and a box for each field. An input with one line of text
  // takes two, so its height is 12 + 56 + 12 + 28 + 12 = 120.
  const int height = kMargin + (textLines + (login ? 4 : FieldCount())) * kLineHeight + kMargin + kLineHeight + kMargin;
  // The buttons lie in the bottom right corner, the first leftmost.
  int x = m_width - kMargin;
  // Places the buttons from the right edge inwards, so the last comes first. In a 480 wide window
  // x starts at 468; two buttons 80 wide land at 388 and, after a 12 gap, at 296.
  for (int i = m_buttonCount - 1; i >= 0; i--) {
    Button& b = m_buttons[i];
    b.w = std::max(TextWidth(b.label) + 2 * kMargin, 80);
    b.h = kLineHeight;
    x -= b.w;
    b.x = x;
    b.y = height - kMargin - b.h;
    x -= kMargin;
  }
  m_window = SDL_CreateWindow(login ? "Login" : request.caption.c_str(), SDL_WINDOWPOS_CENTERED,
                              SDL_WINDOWPOS_CENTERED, m_width, height, 0);
  if (m_window == nullptr) return false;
  m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
  if (m_renderer == nullptr) {
    Close();
    return false;
  }
  m_font = FontTexture(m_renderer);
  // Typed text arrives as SDL_TEXTINPUT events only while text input is on; Close turns it off
  // again.
  if (FieldCount() > 0) SDL_StartTextInput();
  SDL_RaiseWindow(m_window);
  m_dirty = true;
  return true;
}

// Hands over an answer once: the stored copy and the flag are reset, so the next call returns
// false until another dialog is answered.
bool HostDialogWindow::Answered(DialogAnswer* answer) {
  if (!m_done) return false;
  *answer = m_answer;
  m_answer = DialogAnswer{};
  m_done = false;
  return true;
}

// Can be called at any time, even twice, since each handle is checked and then set to null. The
// texture goes before the renderer that owns it, and the renderer before its window. An answer not
// yet collected is dropped with m_done.
void HostDialogWindow::Close() {
  if (m_font != nullptr) SDL_DestroyTexture(m_font);
  if (m_renderer != nullptr) SDL_DestroyRenderer(m_renderer);
  if (m_window != nullptr) {
    if (FieldCount() > 0) SDL_StopTextInput();
    SDL_DestroyWindow(m_window);
  }
  m_font = nullptr;
  m_renderer = nullptr;
  m_window = nullptr;
  // The password leaves no copy in the window's memory.
  std::fill(m_fields[1].begin(), m_fields[1].end(), '\0');
  m_fields[0].clear();
  m_fields[1].clear();
  m_done = false;
}

// The person answered: the window goes, the answer waits for Answered.
void HostDialogWindow::Finish(int32_t status) {
  // The answer is built before Close, which wipes the fields, and stored after it, because Close
  // also resets m_done. A login answers with name and password joined by a tab; a status of 0
  // leaves the text empty.
  DialogAnswer answer;
  answer.status = status;
  if (status == 1 && m_request.kind == DialogKind::Input) answer.text = m_fields[0];
  if (status == 1 && m_request.kind == DialogKind::Login) answer.text = m_fields[0] + "\t" + m_fields[1];
  Close();
  m_answer = std::move(answer);
  m_done = true;
}

uint32_t HostDialogWindow::WindowId() const { return m_window != nullptr ? SDL_GetWindowID(m_window) : 0; }

void HostDialogWindow::HandleEvent(const SDL_Event& event) {
  // Finish closes the window, so events that come after an answer end here.
  if (m_window == nullptr) return;
  // What Escape and closing the window answer: a message is seen either way.
  const int32_t dismissed = m_request.kind == DialogKind::Message ? 1 : 0;
  const int fields = FieldCount();
  switch (event.type) {
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) Finish(dismissed);
      else m_dirty = true;  // shown, exposed, moved: drawn again
      break;
    case SDL_TEXTINPUT:
      if (fields == 0) break;
      // The event brings a piece of UTF-8 that may be several bytes long, which is why Backspace
      // goes through RemoveLastCharacter.
      m_fields[m_focus] += event.text.text;
      m_dirty = true;
      break;
    case SDL_KEYDOWN: {
      const SDL_Keycode key = event.key.keysym.sym;
      // Enter answers as the first button does, whichever field has the focus.
      if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        Finish(1);
      } else if (key == SDLK_ESCAPE) {
        Finish(dismissed);
      } else if (key == SDLK_BACKSPACE && fields > 0) {
        RemoveLastCharacter(&m_fields[m_focus]);
        m_dirty = true;
      } else if (key == SDLK_TAB && fields > 0) {
        // Goes round the fields: 0, 1, 0 in a login, while a single field keeps the focus.
        m_focus = (m_focus + 1) % fields;
        m_dirty = true;
      }
      break;
    }
    // Only the place of the release counts; where the button was pressed is not tracked.
    case SDL_MOUSEBUTTONUP:
      if (event.button.button != SDL_BUTTON_LEFT) break;
      for (int i = 0; i < m_buttonCount; i++) {
        const Button& b = m_buttons[i];
        if (event.button.x >= b.x && event.button.x < b.x + b.w && event.button.y >= b.y && event.button.y < b.y + b.h) {
          Finish(b.status);
          break;
        }
      }
      break;
    default:
      break;
  }
}

// Returns true only when a new picture was presented. Without a change since the last one it does
// nothing, so it can be called on every pass of a loop.
bool HostDialogWindow::Draw() {
  if (m_window == nullptr || !m_dirty) return false;
  m_dirty = false;
  SDL_Renderer* r = m_renderer;
  SDL_SetRenderDrawColor(r, 240, 240, 240, 255);
  SDL_RenderClear(r);
  const bool login = m_request.kind == DialogKind::Login;
  int y = kMargin;
  // The modulation multiplies the glyphs' colour by zero and leaves their alpha, so the text comes
  // out black.
  SDL_SetTextureColorMod(m_font, 0, 0, 0);
  if (!login) {
    for (const std::string& line : Lines(m_request.text)) {
      DrawText(r, m_font, line, kMargin, y);
      y += kLineHeight;
    }
  }
  const char* labels[2] = {"User name", "Password"};
  for (int i = 0; i < FieldCount(); i++) {
    if (login) {
      SDL_SetTextureColorMod(m_font, 0, 0, 0);
      DrawText(r, m_font, labels[i], kMargin, y);
      y += kLineHeight;
    }
    // The box begins 4 above the text: with 20 for the glyphs in a height of 28, that leaves 4
    // above and 4 below.
    const SDL_Rect box = {kMargin, y - 4, m_width - 2 * kMargin, kLineHeight};
    SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
    SDL_RenderFillRect(r, &box);
    const bool focused = i == m_focus;
    SDL_SetRenderDrawColor(r, focused ? 0 : 160, focused ? 90 : 160, focused ? 200 : 160, 255);
    SDL_RenderDrawRect(r, &box);
    // The password shows as stars.
    const std::string shown = login && i == 1 ? std::string(m_fields[i].size(), '*') : m_fields[i];
    SDL_SetTextureColorMod(m_font, 0, 0, 0);
    const int end = DrawText(r, m_font, shown, kMargin + 4, y);
    if (focused) {
      SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
      // The caret stands one pixel after the last glyph and is as tall as the scaled text.
      SDL_RenderDrawLine(r, end + 1, y, end + 1, y + 10 * kGlyphScale);
    }
    y += kLineHeight;
  }
  for (int i = 0; i < m_buttonCount; i++) {
    const Button& b = m_buttons[i];
    const SDL_Rect box = {b.x, b.y, b.w, b.h};
    SDL_SetRenderDrawColor(r, 225, 225, 225, 255);
    SDL_RenderFillRect(r, &box);
    // The button that Enter presses has the darker frame.
    SDL_SetRenderDrawColor(r, i == 0 ? 0 : 160, i == 0 ? 90 : 160, i == 0 ? 200 : 160, 255);
    SDL_RenderDrawRect(r, &box);
    SDL_SetTextureColorMod(m_font, 0, 0, 0);
    // Centres the label: one 30 wide in an 80 wide button starts 25 from its left edge.
    DrawText(r, m_font, b.label, b.x + (b.w - TextWidth(b.label)) / 2, b.y + 4);
  }
  SDL_RenderPresent(r);
  return true;
}

void HostWindow::ShowError(const std::string& text) {
  const std::string title = std::string(SDL_GetWindowTitle(m_window)) + ": error";
  // A box that cannot be shown (no fonts on the X server) leaves the console's copy.
  const HostSignals_BoxGuard guard;
  // The call blocks until the box is dismissed, and the guard above lives to the end of the
  // function, so it covers that whole time.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), m_window);
}

}  // namespace tessarine
