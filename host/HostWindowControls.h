// What the game's window builtins may do to the window host's real window:
// the interface through which HostServices reaches HostWindow (the benchmark
// builds HostServices without a window).
#pragma once

namespace tessarine {

class HostWindowControls {
 public:
  virtual ~HostWindowControls() = default;
  // Whether the window is full screen, as last switched (F11, Alt+Enter,
  // --fullscreen or the game).
  virtual bool FullScreen() const = 0;
  virtual void SetFullScreen(bool fullScreen) = 0;
  // The window's size in pixels once it leaves full screen (at once when it
  // is not), shrunk into the display in the same aspect when it is larger;
  // a size below 1 pixel changes nothing.
  virtual void SetSize(int width, int height) = 0;
  virtual void SetTitle(const char* title) = 0;
};

}  // namespace tessarine
