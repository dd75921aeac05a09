// The window host's dialogs: SDL message boxes for messages and questions, and
// a small text-entry window for input and login dialogs, drawn with the
// runner's built-in font page on SDL's software renderer (so the game's GL
// context is left alone).
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Files/Graphics/Graphics_Image.h"
#include "Files/Support/Support_UTF8.h"
#include "HostSignals.h"
#include "HostWindow.h"

namespace tessarine {

namespace {

constexpr int kGlyphScale = 2;
constexpr int kEntryWidth = 480;
constexpr int kMargin = 12;
constexpr int kLineHeight = 10 * kGlyphScale + 8;

// The font page of the built-in images as an SDL texture (null when the table
// lacks it).
SDL_Texture* FontTexture(SDL_Renderer* renderer) {
  uint32_t size = 0;
  const uint8_t* raw = EmbeddedImages_Entry(kEmbeddedFontImage, &size);
  auto u32 = [](const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  };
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

// Draws a text in the font's colour from (x, y); characters the font lacks
// show as '?'. Returns the x after the text.
int DrawText(SDL_Renderer* renderer, SDL_Texture* font, const std::string& text, int x, int y) {
  const uint8_t* glyphs = EmbeddedImages_FontGlyphs();
  for (const char* p = text.c_str(); *p != '\0';) {
    int code = UTF8_GetChar(&p);
    if (code < kEmbeddedFontFirst || code > kEmbeddedFontLast) code = '?';
    const uint8_t* g = glyphs + (code - kEmbeddedFontFirst) * 4;
    const SDL_Rect from = {g[0], g[1], g[2], g[3]};
    const SDL_Rect to = {x, y, g[2] * kGlyphScale, g[3] * kGlyphScale};
    if (font != nullptr) SDL_RenderCopy(renderer, font, &from, &to);
    x += to.w;
  }
  return x;
}

void RemoveLastCharacter(std::string* text) {
  while (!text->empty()) {
    const unsigned char c = static_cast<unsigned char>(text->back());
    text->pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}

// The text-entry window: one field for an input, two (user name, password)
// for a login; Tab moves between them.
DialogAnswer AskText(const DialogRequest& request) {
  const bool login = request.kind == DialogKind::Login;
  std::string fields[2] = {login ? request.caption : request.defaultText, login ? request.text : std::string()};
  const int fieldCount = login ? 2 : 1;
  const char* labels[2] = {login ? "User name" : request.text.c_str(), "Password"};
  const int height = kMargin * 2 + fieldCount * 2 * kLineHeight + kLineHeight;
  SDL_Window* window = SDL_CreateWindow(login ? "Login" : request.caption.c_str(), SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, kEntryWidth, height, 0);
  if (window == nullptr) return DialogAnswer{};
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr) {
    SDL_DestroyWindow(window);
    return DialogAnswer{};
  }
  SDL_Texture* font = FontTexture(renderer);
  const Uint32 windowId = SDL_GetWindowID(window);
  int focus = 0;
  bool done = false;
  bool accepted = false;
  SDL_StartTextInput();
  // A signal that ends the game cancels the entry.
  while (!done && HostSignals_Received() == 0) {
    SDL_SetRenderDrawColor(renderer, 240, 240, 240, 255);
    SDL_RenderClear(renderer);
    int y = kMargin;
    for (int i = 0; i < fieldCount; i++) {
      SDL_SetTextureColorMod(font, 0, 0, 0);
      DrawText(renderer, font, labels[i], kMargin, y);
      y += kLineHeight;
      const SDL_Rect box = {kMargin, y - 4, kEntryWidth - 2 * kMargin, kLineHeight};
      SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
      SDL_RenderFillRect(renderer, &box);
      SDL_SetRenderDrawColor(renderer, i == focus ? 0 : 160, i == focus ? 90 : 160, i == focus ? 200 : 160, 255);
      SDL_RenderDrawRect(renderer, &box);
      // The password shows as stars.
      const std::string shown = login && i == 1 ? std::string(fields[i].size(), '*') : fields[i];
      const int end = DrawText(renderer, font, shown, kMargin + 4, y);
      if (i == focus) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderDrawLine(renderer, end + 1, y, end + 1, y + 10 * kGlyphScale);
      }
      y += kLineHeight;
    }
    SDL_SetTextureColorMod(font, 90, 90, 90);
    DrawText(renderer, font, "Enter: OK   Escape: cancel", kMargin, y);
    SDL_RenderPresent(renderer);

    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, 100) == 0) continue;
    do {
      if (event.type == SDL_QUIT) {
        done = true;
      } else if (event.type == SDL_WINDOWEVENT && event.window.windowID == windowId &&
                 event.window.event == SDL_WINDOWEVENT_CLOSE) {
        done = true;
      } else if (event.type == SDL_TEXTINPUT && event.text.windowID == windowId) {
        fields[focus] += event.text.text;
      } else if (event.type == SDL_KEYDOWN && event.key.windowID == windowId) {
        const SDL_Keycode key = event.key.keysym.sym;
        if (key == SDLK_RETURN || key == SDLK_KP_ENTER) accepted = done = true;
        if (key == SDLK_ESCAPE) done = true;
        if (key == SDLK_BACKSPACE) RemoveLastCharacter(&fields[focus]);
        if (key == SDLK_TAB) focus = (focus + 1) % fieldCount;
      }
    } while (!done && SDL_PollEvent(&event) != 0);
  }
  SDL_StopTextInput();
  if (font != nullptr) SDL_DestroyTexture(font);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  DialogAnswer answer;
  if (accepted) {
    answer.status = 1;
    answer.text = login ? fields[0] + "\t" + fields[1] : fields[0];
  }
  // The password leaves no copy in the window's memory.
  std::fill(fields[1].begin(), fields[1].end(), '\0');
  return answer;
}

}  // namespace

DialogAnswer HostWindow::AskDialog(const DialogRequest& request) {
  DialogAnswer answer;
  if (request.kind == DialogKind::Message || request.kind == DialogKind::Question) {
    const bool question = request.kind == DialogKind::Question;
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, question ? "Yes" : "OK"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
    };
    const SDL_MessageBoxData box = {SDL_MESSAGEBOX_INFORMATION, m_window, request.caption.c_str(),
                                    request.text.c_str(), question ? 2 : 1, buttons, nullptr};
    int pressed = 0;
    // A message box that cannot be shown, or that a signal closed, counts as
    // dismissed.
    const HostSignals_BoxGuard guard;
    if (SDL_ShowMessageBox(&box, &pressed) == 0) answer.status = question ? pressed : 1;
  } else {
    answer = AskText(request);
  }
  // The game's context is current again on this thread.
  SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context));
  return answer;
}

void HostWindow::ShowError(const std::string& text) {
  const std::string title = std::string(SDL_GetWindowTitle(m_window)) + ": error";
  // A box that cannot be shown (no fonts on the X server) leaves the console's copy.
  const HostSignals_BoxGuard guard;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), m_window);
}

}  // namespace tessarine
