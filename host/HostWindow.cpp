#include "HostWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "Files/Graphics/Graphics_Screenshot.h"
#include "Files/IO/Input/Input_Pointer.h"
#include "Scallenwick/Direct3DBackground.h"
#include "port/gpu/Gpu.h"

namespace tessarine {

// SDL itself stays initialised until the process ends: quitting its video
// part unloads the GL driver, which leaves its own allocations behind.
HostWindow::~HostWindow() {
  m_dialog.Close();
  for (void* pad : m_pads) {
    if (pad != nullptr) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad));
  }
  if (m_context != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
  if (m_window != nullptr) SDL_DestroyWindow(m_window);
}

namespace {

// A size larger than the display's usable area shrinks into it, keeping its
// aspect.
void FitToDisplay(int* width, int* height) {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0 &&
      (*width > usable.w || *height > usable.h)) {
    const double k = std::min(double(usable.w) / *width, double(usable.h) / *height);
    *width = std::max(1, int(*width * k));
    *height = std::max(1, int(*height * k));
  }
}

}  // namespace

bool HostWindow::Open(const char* title, int width, int height, bool fullScreen, std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = SDL_GetError();
    return false;
  }
  // Without controller support the window still plays with keys and mouse.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  width = width > 0 ? width : 800;
  height = height > 0 ? height : 480;
  FitToDisplay(&width, &height);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
  if (fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  m_windowedWidth = width;
  m_windowedHeight = height;
  m_window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (m_window == nullptr) {
    *error = SDL_GetError();
    return false;
  }
  m_context = SDL_GL_CreateContext(m_window);
  if (m_context == nullptr || SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context)) != 0) {
    *error = SDL_GetError();
    return false;
  }
  // The runner paces its frames itself.
  SDL_GL_SetSwapInterval(0);
  return true;
}

int32_t GameKeyOfSdlKey(int32_t sdlKey) {
  if (sdlKey >= SDLK_a && sdlKey <= SDLK_z) return 'A' + (sdlKey - SDLK_a);
  if (sdlKey >= SDLK_0 && sdlKey <= SDLK_9) return sdlKey;
  if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F12) return 112 + (sdlKey - SDLK_F1);
  if (sdlKey >= SDLK_KP_1 && sdlKey <= SDLK_KP_9) return 97 + (sdlKey - SDLK_KP_1);
  struct KeyPair {
    SDL_Keycode sdl;
    int32_t game;
  };
  // The game's codes are those of the phone's virtual keys (vk_* constants);
  // punctuation takes the codes those keys have on a US keyboard.
  static const KeyPair kKeys[] = {
      {SDLK_BACKSPACE, 8},   {SDLK_TAB, 9},        {SDLK_RETURN, 13},    {SDLK_KP_ENTER, 13},
      {SDLK_LSHIFT, 16},     {SDLK_RSHIFT, 16},    {SDLK_LCTRL, 17},     {SDLK_RCTRL, 17},
      {SDLK_LALT, 18},       {SDLK_RALT, 18},      {SDLK_PAUSE, 19},     {SDLK_CAPSLOCK, 20},
      {SDLK_SPACE, 32},      {SDLK_PAGEUP, 33},    {SDLK_PAGEDOWN, 34},  {SDLK_END, 35},
      {SDLK_HOME, 36},       {SDLK_LEFT, 37},      {SDLK_UP, 38},        {SDLK_RIGHT, 39},
      {SDLK_DOWN, 40},       {SDLK_PRINTSCREEN, 44}, {SDLK_INSERT, 45},  {SDLK_DELETE, 46},
      {SDLK_KP_0, 96},       {SDLK_KP_MULTIPLY, 106}, {SDLK_KP_PLUS, 107}, {SDLK_KP_MINUS, 109},
      {SDLK_KP_PERIOD, 110}, {SDLK_KP_DIVIDE, 111}, {SDLK_NUMLOCKCLEAR, 144}, {SDLK_SCROLLLOCK, 145},
      {SDLK_SEMICOLON, 186}, {SDLK_EQUALS, 187},   {SDLK_COMMA, 188},    {SDLK_MINUS, 189},
      {SDLK_PERIOD, 190},    {SDLK_SLASH, 191},    {SDLK_BACKQUOTE, 192}, {SDLK_LEFTBRACKET, 219},
      {SDLK_BACKSLASH, 220}, {SDLK_RIGHTBRACKET, 221}, {SDLK_QUOTE, 222},
  };
  for (const KeyPair& pair : kKeys) {
    if (pair.sdl == sdlKey) return pair.game;
  }
  return 0;
}

namespace {

// A controller's buttons and triggers as the pad's button indices, in the
// order of the game's gamepad constants (face buttons, shoulders, triggers,
// select, start, sticks, the four pad directions); -1 for none.
int32_t PadButtonOfSdlButton(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return 0;
    case SDL_CONTROLLER_BUTTON_B: return 1;
    case SDL_CONTROLLER_BUTTON_X: return 2;
    case SDL_CONTROLLER_BUTTON_Y: return 3;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return 4;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return 5;
    case SDL_CONTROLLER_BUTTON_BACK: return 8;
    case SDL_CONTROLLER_BUTTON_START: return 9;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return 10;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return 11;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return 12;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return 13;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return 14;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return 15;
    default: return -1;
  }
}

float AxisValue(int16_t value) {
  const float v = float(value) / 32767.0f;
  return v < -1.0f ? -1.0f : v;
}

}  // namespace

int HostWindow::PadSlot(int32_t instanceId) const {
  for (int i = 0; i < kPadSlots; i++) {
    if (m_padIds[i] == instanceId) return i;
  }
  return -1;
}

void HostWindow::PadAdded(Scallenwick::Direct3DBackground* background, int deviceIndex) {
  const int32_t id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  if (id < 0 || PadSlot(id) >= 0) return;
  const int slot = PadSlot(-1);
  if (slot < 0) return;  // four pads already
  SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
  if (controller == nullptr) return;
  m_pads[slot] = controller;
  m_padIds[slot] = id;
  const char* name = SDL_GameControllerName(controller);
  background->OnGamepadConnected(slot, name != nullptr ? name : "");
}

void HostWindow::PadRemoved(Scallenwick::Direct3DBackground* background, int32_t instanceId) {
  const int slot = PadSlot(instanceId);
  if (slot < 0) return;
  SDL_GameControllerClose(static_cast<SDL_GameController*>(m_pads[slot]));
  m_pads[slot] = nullptr;
  m_padIds[slot] = -1;
  background->OnGamepadDisconnected(slot);
}

void ShownPointToPagePoint(float u, float v, uint32_t surfaceW, uint32_t surfaceH, int32_t orientation, int32_t* x,
                           int32_t* y) {
  // A point off the picture (a script's, the mouse's beyond the window) counts
  // as the picture's nearest edge; one that is no number, as its corner.
  u = u > 0.0f ? (u < 1.0f ? u : 1.0f) : 0.0f;
  v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
  // The pixel of the shown picture (the display) that the point lies in.
  const bool sideways = orientation == 1 || orientation == 2;
  const uint32_t shownW = sideways ? surfaceH : surfaceW, shownH = sideways ? surfaceW : surfaceH;
  const auto pixel = [](float f, uint32_t size) {
    const float p = std::floor(f * float(size));
    return p < 0.0f ? 0 : p > float(size) - 1.0f ? int32_t(size) - 1 : int32_t(p);
  };
  const int32_t dx = pixel(u, shownW), dy = pixel(v, shownH);
  // A first guess through the turn of gpu::Context::DrawToWindow: the surface
  // point over page coordinates, which count 480 across its narrow side.
  float su = u, sv = v;
  GR_Screenshot_Surface_Point(orientation, u, v, &su, &sv);
  const float k = float(surfaceW < surfaceH ? surfaceW : surfaceH) / 480.0f;
  const int32_t gx = int32_t(std::lround(su * float(surfaceW) / k)), gy = int32_t(std::lround(sv * float(surfaceH) / k));
  // Page points are whole numbers that the runner turns back and truncates:
  // of the points around the guess, the one that lands on the pixel itself,
  // else the nearest, so that a pixel given arrives as that pixel.
  float best = -1.0f;
  for (int32_t py = gy - 2; py <= gy + 2; py++) {
    for (int32_t px = gx - 2; px <= gx + 2; px++) {
      float ox = 0.0f, oy = 0.0f;
      Direct3DBackground_TransformPointFor(float(px), float(py), int32_t(surfaceW), int32_t(surfaceH), orientation, &ox,
                                           &oy);
      const float ex = float(int32_t(ox) - dx), ey = float(int32_t(oy) - dy);
      const float miss = ex * ex + ey * ey;
      if (best < 0.0f || miss < best) {
        best = miss;
        *x = px;
        *y = py;
      }
    }
  }
}

void HostWindow::PagePoint(int wx, int wy, uint32_t surfaceW, uint32_t surfaceH, int32_t orientation, int32_t* x, int32_t* y) const {
  int ww = 1, wh = 1;
  SDL_GetWindowSize(m_window, &ww, &wh);
  // The point within the picture, which keeps its aspect inside the window
  // (a point on a bar counts as the picture's nearest edge).
  const gpu::WindowRect shown =
      gpu::ShownRect(surfaceW, surfaceH, orientation, uint32_t(ww > 0 ? ww : 1), uint32_t(wh > 0 ? wh : 1));
  // The centre of the window pixel, so that a picture shown at its own size
  // gets the pixel under the mouse.
  const float u = shown.w > 0 ? (float(wx - shown.x) + 0.5f) / float(shown.w) : 0.0f;
  const float v = shown.h > 0 ? (float(wy - shown.y) + 0.5f) / float(shown.h) : 0.0f;
  ShownPointToPagePoint(u, v, surfaceW, surfaceH, orientation, x, y);
}

void HostWindow_FocusChanged(Scallenwick::Direct3DBackground* background) {
  background->RaisePauseEvent();
}

void HostWindow::RestoreContext() {
  if (m_window != nullptr) SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context));
}

bool HostWindow::Show(const DialogRequest& request) {
  const bool shown = m_dialog.Show(request);
  RestoreContext();
  return shown;
}

bool HostWindow::Answered(DialogAnswer* answer) { return m_dialog.Answered(answer); }

void HostWindow::Close() {
  m_dialog.Close();
  RestoreContext();
}

namespace {

// The window an event belongs to, 0 for one of no window (a controller's).
uint32_t EventWindowId(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT: return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return event.key.windowID;
    case SDL_TEXTINPUT: return event.text.windowID;
    case SDL_MOUSEMOTION: return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return event.button.windowID;
    case SDL_MOUSEWHEEL: return event.wheel.windowID;
    default: return 0;
  }
}

}  // namespace

bool HostWindow::PumpEvents(Scallenwick::Direct3DBackground* background, uint32_t surfaceW, uint32_t surfaceH, int32_t orientation) {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    // The dialog's window has its own events; another window's are dropped.
    const uint32_t id = EventWindowId(event);
    if (id != 0 && id != SDL_GetWindowID(m_window)) {
      if (id == m_dialog.WindowId()) m_dialog.HandleEvent(event);
      continue;
    }
    int32_t x = 0, y = 0;
    switch (event.type) {
      case SDL_QUIT:
        m_closed = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) m_closed = true;
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) HostWindow_FocusChanged(background);
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) HostWindow_FocusChanged(background);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (event.button.button != SDL_BUTTON_LEFT) break;
        m_pressed = true;
        PagePoint(event.button.x, event.button.y, surfaceW, surfaceH, orientation, &x, &y);
        background->OnPointerPressed(x, y, 0);
        break;
      case SDL_MOUSEMOTION:
        if (!m_pressed) break;
        PagePoint(event.motion.x, event.motion.y, surfaceW, surfaceH, orientation, &x, &y);
        background->OnPointerMoved(x, y, 0);
        break;
      case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT || !m_pressed) break;
        m_pressed = false;
        PagePoint(event.button.x, event.button.y, surfaceW, surfaceH, orientation, &x, &y);
        background->OnPointerReleased(x, y, 0);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        if (event.key.repeat != 0) break;
        const bool down = event.type == SDL_KEYDOWN;
        // F11 and Alt+Enter switch between the window and full screen.
        const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
        if (event.key.keysym.sym == SDLK_F11 ||
            (alt && (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER))) {
          if (down) ToggleFullScreen();
          break;
        }
        if (event.key.keysym.sym == SDLK_ESCAPE) {
          // The phone's Back key reports press and release at once.
          if (down) background->OnBackPressed();
          break;
        }
        const int32_t key = GameKeyOfSdlKey(event.key.keysym.sym);
        if (key == 0) break;
        if (down) {
          background->OnKeyPressed(key);
        } else {
          background->OnKeyReleased(key);
        }
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
        PadAdded(background, event.cdevice.which);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        PadRemoved(background, event.cdevice.which);
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        const int slot = PadSlot(event.cbutton.which);
        const int32_t button = PadButtonOfSdlButton(event.cbutton.button);
        if (slot < 0 || button < 0) break;
        background->OnGamepadButton(slot, button, event.type == SDL_CONTROLLERBUTTONDOWN ? 1.0f : 0.0f);
        break;
      }
      case SDL_CONTROLLERAXISMOTION: {
        const int slot = PadSlot(event.caxis.which);
        if (slot < 0) break;
        const float value = AxisValue(event.caxis.value);
        switch (event.caxis.axis) {
          // The triggers are the pad's lower shoulder buttons.
          case SDL_CONTROLLER_AXIS_TRIGGERLEFT: background->OnGamepadButton(slot, 6, value); break;
          case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: background->OnGamepadButton(slot, 7, value); break;
          case SDL_CONTROLLER_AXIS_LEFTX: background->OnGamepadAxis(slot, 0, value); break;
          case SDL_CONTROLLER_AXIS_LEFTY: background->OnGamepadAxis(slot, 1, value); break;
          case SDL_CONTROLLER_AXIS_RIGHTX: background->OnGamepadAxis(slot, 2, value); break;
          case SDL_CONTROLLER_AXIS_RIGHTY: background->OnGamepadAxis(slot, 3, value); break;
          default: break;
        }
        break;
      }
      default:
        break;
    }
  }
  if (m_dialog.Draw()) RestoreContext();
  return !m_closed;
}

void HostWindow::ToggleFullScreen() { SetFullScreen(!FullScreen()); }

bool HostWindow::FullScreen() const {
  return m_window != nullptr && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void HostWindow::SetFullScreen(bool fullScreen) {
  if (m_window == nullptr || fullScreen == FullScreen()) return;
  if (fullScreen) {
    SDL_GetWindowSize(m_window, &m_windowedWidth, &m_windowedHeight);
    SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  SDL_SetWindowFullscreen(m_window, 0);
  // Without a window manager the X server leaves the window at the screen's
  // size: the window takes its own size back.
  if (m_windowedWidth > 0 && m_windowedHeight > 0) SDL_SetWindowSize(m_window, m_windowedWidth, m_windowedHeight);
}

void HostWindow::SetSize(int width, int height) {
  if (m_window == nullptr || width <= 0 || height <= 0) return;
  FitToDisplay(&width, &height);
  // In full screen the size waits for the window's return.
  m_windowedWidth = width;
  m_windowedHeight = height;
  SDL_SetWindowSize(m_window, width, height);
}

void HostWindow::SetTitle(const char* title) {
  if (m_window != nullptr) SDL_SetWindowTitle(m_window, title != nullptr ? title : "");
}

bool HostWindow::SurfaceSize(int32_t orientation, uint32_t* width, uint32_t* height) const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(m_window, &w, &h);
  if (w <= 0 || h <= 0) return false;
  const bool turned = orientation == 1 || orientation == 2;
  *width = uint32_t(turned ? h : w);
  *height = uint32_t(turned ? w : h);
  return true;
}

void HostWindow::Present(gpu::Context* context, gpu::Texture2D* surface, int32_t orientation) {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(m_window, &w, &h);
  if (w > 0 && h > 0) context->DrawToWindow(surface, uint32_t(w), uint32_t(h), orientation);
  SDL_GL_SwapWindow(m_window);
}

}  // namespace tessarine
