// The window of the window host: an SDL2 window with an OpenGL ES 3 context,
// standing for a phone held in the host's orientation. The runner draws into
// the host's own surface texture, as on the phone; every frame the window
// shows that surface turned upright, and the mouse acts as the first finger on
// it: its position goes back through the same turn into the surface's page
// coordinates. The keyboard reaches the game as its key codes, with Escape as
// the phone's Back key (F11 and Alt+Enter toggle full screen), and up to four
// game controllers feed the pad pool. The surface takes the window's size, as
// the screen of a phone of that size would be, so that a resized window keeps
// the game's aspect with the runner's letterbox bars where the aspects differ.
#pragma once

#include <cstdint>
#include <string>

#include "HostDialogWindow.h"
#include "HostWindowControls.h"

struct SDL_Window;

namespace gpu {
class Context;
class Texture2D;
}  // namespace gpu

namespace Scallenwick {
class Direct3DBackground;
}

namespace tessarine {

// The game's key code (0 to 255) of an SDL key, or 0 for a key the game has
// no code for.
int32_t GameKeyOfSdlKey(int32_t sdlKey);

// A point of the picture the player sees (u, v from 0 to 1 across and down)
// as a point of the surface's page, for a surface of surfaceW x surfaceH
// shown in orientation: what a phone's manipulation handler reports. The
// runner turns the page point back into the pixel of the picture that holds
// (u, v); where the page's whole numbers cannot reach that pixel exactly
// (a surface wider than 480 across its narrow side), into the nearest. A
// point off the picture counts as the picture's nearest edge.
void ShownPointToPagePoint(float u, float v, uint32_t surfaceW, uint32_t surfaceH, int32_t orientation, int32_t* x,
                           int32_t* y);

// The window losing or regaining the keyboard: either way the
// game gets a pause notice. The game keeps running and sounding meanwhile.
void HostWindow_FocusChanged(Scallenwick::Direct3DBackground* background);

class HostWindow : public HostWindowControls, public DialogPresenter {
 public:
  HostWindow() = default;
  ~HostWindow() override;
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  // Opens a window of width x height (made smaller, in the same aspect, when
  // the display cannot hold it), or full screen, with its context current on
  // this thread; false with the reason in error.
  bool Open(const char* title, int width, int height, bool fullScreen, std::string* error);
  // Hands the window's events to the component: the left mouse button and
  // the mouse moving while it is held become pointer 0 on a surface of
  // surfaceW x surfaceH shown in orientation; keys and game controllers go
  // to the key and pad queues; closing the window asks the game to end.
  // The events of a dialog's window go to the dialog, which draws itself
  // anew when they changed it. Returns false once the window was closed.
  bool PumpEvents(Scallenwick::Direct3DBackground* background, uint32_t surfaceW, uint32_t surfaceH, int32_t orientation);
  // Between the window and full screen (F11, Alt+Enter).
  void ToggleFullScreen();
  // The game's window builtins (full screen is the desktop's whole screen).
  bool FullScreen() const override;
  void SetFullScreen(bool fullScreen) override;
  void SetSize(int width, int height) override;
  void SetTitle(const char* title) override;
  // The size of a surface shown in orientation that fills the window's
  // drawable area (turned a quarter, its width is the window's height);
  // false while the window has no area (minimised).
  bool SurfaceSize(int32_t orientation, uint32_t* width, uint32_t* height) const;
  // Shows the surface, its aspect kept with black bars beside it, and swaps
  // the window's buffers.
  void Present(gpu::Context* context, gpu::Texture2D* surface, int32_t orientation);
  // The game's dialogs, in a window of their own beside the game's (see
  // HostDialogWindow.h): the game plays on while one is up, and its answer
  // is taken at a later turn of the host's loop.
  bool Show(const DialogRequest& request) override;
  bool Answered(DialogAnswer* answer) override;
  void Close() override;
  // Shows a fatal error in a message box over the window, titled after the
  // window, and returns once it is closed.
  void ShowError(const std::string& text);

 private:
  // A window position as a point of the surface's page (what a phone's
  // manipulation handler reports).
  void PagePoint(int wx, int wy, uint32_t surfaceW, uint32_t surfaceH, int32_t orientation, int32_t* x, int32_t* y) const;

  // The game controllers, by pad slot: the SDL controller (SDL_GameController*)
  // and its joystick instance id (-1 while the slot is free).
  static constexpr int kPadSlots = 4;
  void* m_pads[kPadSlots] = {};
  int32_t m_padIds[kPadSlots] = {-1, -1, -1, -1};
  void PadAdded(Scallenwick::Direct3DBackground* background, int deviceIndex);
  void PadRemoved(Scallenwick::Direct3DBackground* background, int32_t instanceId);
  int PadSlot(int32_t instanceId) const;

  // The game's GL context current again on this thread, after the dialog's
  // window was made, drawn or closed.
  void RestoreContext();

  SDL_Window* m_window = nullptr;
  HostDialogWindow m_dialog;
  // The window's size out of full screen, which it takes back on leaving it.
  int m_windowedWidth = 0;
  int m_windowedHeight = 0;
  void* m_context = nullptr;  // SDL_GLContext
  bool m_closed = false;
  bool m_pressed = false;
};

}  // namespace tessarine
