// The window host's dialog window: one small window of its own beside the
// game's, for the game's asynchronous dialogs, drawn with the runner's
// built-in font page on SDL's software renderer (so the game's GL context is
// left alone). It holds no loop of its own: the window host hands it the
// events of its window and has it draw at every turn of the host's loop, so
// the game plays on while it is up.
//
// A message shows its text and OK: OK, Enter, Escape or closing the window
// answer status 1. A question shows Yes and No: Yes or Enter answer 1, No,
// Escape or closing the window 0. An input shows its prompt and a field
// holding the default text, a login the fields User name and Password (shown
// as stars; Tab moves between them): OK or Enter answer 1 and the text (a
// login's: user name, tab, password), Cancel, Escape or closing the window 0
// and no text.
#pragma once

#include <cstdint>
#include <string>

#include "HostDialogs.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace tessarine {

class HostDialogWindow : public DialogPresenter {
 public:
  HostDialogWindow() = default;
  ~HostDialogWindow() override;
  HostDialogWindow(const HostDialogWindow&) = delete;
  HostDialogWindow& operator=(const HostDialogWindow&) = delete;

  bool Show(const DialogRequest& request) override;
  bool Answered(DialogAnswer* answer) override;
  void Close() override;

  // The SDL id of the dialog's window, 0 while none is up.
  uint32_t WindowId() const;
  // An event of the dialog's window: typing, keys, the buttons, closing.
  void HandleEvent(const SDL_Event& event);
  // Draws the dialog when something changed since it was last drawn; true
  // when it drew.
  bool Draw();

 private:
  // A button: its label, the status it answers and where it lies.
  struct Button {
    const char* label = "";
    int32_t status = 0;
    int x = 0, y = 0, w = 0, h = 0;
  };
  void Finish(int32_t status);
  int FieldCount() const;

  SDL_Window* m_window = nullptr;
  SDL_Renderer* m_renderer = nullptr;
  SDL_Texture* m_font = nullptr;
  DialogRequest m_request;
  std::string m_fields[2];  // an input's text; a login's user name and password
  int m_focus = 0;
  Button m_buttons[2];
  int m_buttonCount = 0;
  int m_width = 0;
  bool m_dirty = false;
  bool m_done = false;
  DialogAnswer m_answer;
};

}  // namespace tessarine
