#include "HostWindow.h"

#include <SDL.h>

#include "Files/Graphics/Graphics_Screenshot.h"
#include "Scallenwick/Direct3DBackground.h"
#include "port/gpu/Gpu.h"

namespace tessarine {

// SDL itself stays initialised until the process ends: quitting its video
// part unloads the GL driver, which leaves its own allocations behind.
HostWindow::~HostWindow() {
  if (m_context != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
  if (m_window != nullptr) SDL_DestroyWindow(m_window);
}

bool HostWindow::Open(const char* title, int width, int height, std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = SDL_GetError();
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  m_window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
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

void ShownPointToPagePoint(float u, float v, uint32_t surfaceW, uint32_t surfaceH, int32_t orientation, int32_t* x,
                           int32_t* y) {
  // The turn of gpu::Context::DrawToWindow, from the shown picture to the surface.
  float su = u, sv = v;
  GR_Screenshot_Surface_Point(orientation, u, v, &su, &sv);
  // Page coordinates count 480 across the surface's narrow side.
  const float k = float(surfaceW < surfaceH ? surfaceW : surfaceH) / 480.0f;
  const auto clamp = [](float value, uint32_t size) {
    const float last = float(size) - 1.0f;
    return value < 0.0f ? 0.0f : value > last ? last : value;
  };
  *x = int32_t(clamp(su * float(surfaceW), surfaceW) / k);
  *y = int32_t(clamp(sv * float(surfaceH), surfaceH) / k);
}

void HostWindow::PagePoint(int wx, int wy, uint32_t surfaceW, uint32_t surfaceH, int32_t orientation, int32_t* x, int32_t* y) const {
  int ww = 1, wh = 1;
  SDL_GetWindowSize(m_window, &ww, &wh);
  const float u = ww > 0 ? float(wx) / float(ww) : 0.0f;
  const float v = wh > 0 ? float(wy) / float(wh) : 0.0f;
  ShownPointToPagePoint(u, v, surfaceW, surfaceH, orientation, x, y);
}

bool HostWindow::PumpEvents(Scallenwick::Direct3DBackground* background, uint32_t surfaceW, uint32_t surfaceH, int32_t orientation) {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    int32_t x = 0, y = 0;
    switch (event.type) {
      case SDL_QUIT:
        m_closed = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) m_closed = true;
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
      default:
        break;
    }
  }
  return !m_closed;
}

void HostWindow::Present(gpu::Context* context, gpu::Texture2D* surface, int32_t orientation) {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(m_window, &w, &h);
  if (w > 0 && h > 0) context->DrawToWindow(surface, uint32_t(w), uint32_t(h), orientation);
  SDL_GL_SwapWindow(m_window);
}

}  // namespace tessarine
