/*
 * Carries the host's calls into the engine and drives the game from the host's draw calls. The
 * content provider forwards Connect, Disconnect and Draw to its Direct3DBackground, whose HRESULT
 * methods run their bodies through Entry, which turns exceptions into result codes. Input, network
 * and purchase calls only queue or post events, while Draw swaps the input and lets DrawFrame step
 * the game through loading, running and shutdown. Connect has to come before a Draw can render,
 * and the switches and the game file count only if they are set before the first Connect.
 */
#include "Scallenwick/Direct3DBackground.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "Files/Function/Kivo_Functions.h"
#include "Files/Graphics_API/Textures.h"
#include "Files/Graphics_API/D3DDeviceM.h"
#include "Files/IAP/IAP_Main.h"
#include "Files/IO/HTTP_Request.h"
#include "Files/IO/Input/Gamepad_Feed.h"
#include "Files/IO/Input/Input_Keys.h"
#include "Files/IO/Input/Input_Pointer.h"
#include "Files/Base/LoadSave.h"
#include "Files/Base/LoadSaveM.h"
#include "Files/Step/Run_Main.h"
#include "Files/Startup/Runner_Load.h"
#include "Files/Startup/Runner_Main.h"
#include "Files/Startup/Runner_Options.h"
#include "Files/Sound/Sound_System.h"
#include "Files/Support/Support_UTF8.h"
#include "Files/Host/HostInterface.h"
#include "Files/Host/Scallenwick_State.h"
#include "Memory/MemoryManager.h"

namespace Scallenwick {

namespace {

// The most recently constructed instance, holding one reference.
std::atomic<Direct3DBackground*> g_pCurrentInstance{nullptr};

// The fixed command line of this platform.
constexpr const char* kCommandLine = " -game game.win";

// A C-heap copy of the first length bytes of a text, NUL-terminated.
char* Host_CopyBytes(const void* data, size_t length) {
  // One byte more than asked for, so binary data is terminated too. Null data is fine with length
  // 0, as the copy is then skipped.
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr) throw std::bad_alloc();
  if (length > 0) std::memcpy(copy, data, length);
  copy[length] = '\0';
  return copy;
}

}  // namespace

template <typename F>
HRESULT Direct3DBackground::Entry(F&& body) {
  // Once Close has run, the body is not entered at all, so out parameters keep whatever the caller
  // had in them.
  if (m_disposed.load()) return RO_E_CLOSED;
  // The order of the handlers matters: std::bad_alloc derives from std::exception, so behind the
  // general handler it would come out as E_FAIL.
  try {
    return body();
  } catch (const PlatformException& e) {
    return e.hr;
  } catch (const std::bad_alloc&) {
    return gpu::E_OUTOFMEMORY;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

Direct3DBackground* Direct3DBackground::CreateInstance(int32_t orientation) {
  return new Direct3DBackground(orientation);
}

Direct3DBackground::Direct3DBackground(int32_t orientation) {
  m_pTimer = new BasicTimer();
  g_Scallenwick.displayOrientationFlags.store(orientation);
  g_Scallenwick.hostOrientation.store(orientation);
  // The input mutex exists before the host can send its first event.
  Direct3DBackground_LockInput();
  Direct3DBackground_UnlockInput();
  // This reference belongs to g_pCurrentInstance and is taken before the pointer is published
  // there. The instance that is displaced gives up the reference held for it in the same way.
  AddRef();
  Direct3DBackground* previous = g_pCurrentInstance.exchange(this);
  if (previous != nullptr) previous->Release();
  Direct3DBackground_ClearTouchSlots();
}

Direct3DBackground::~Direct3DBackground() {
  std::free(m_pSwitches);
  delete m_pRenderer;
  if (m_pTimer != nullptr) m_pTimer->Release();
}

IHostInterface* Direct3DBackground::HostInterface() { return Host_GetInterface(); }
Direct3DBackground* Direct3DBackground::CurrentInstance() { return g_pCurrentInstance.load(); }

void Direct3DBackground::Close() {
  // The exchange lets only the first call through, so the reference below cannot be released
  // twice.
  if (m_disposed.exchange(true)) return;
  // The component lets go of the instance it kept as the current one.
  Direct3DBackground* self = this;
  // Fails when a newer instance has taken the place; that one's constructor has already released
  // this reference.
  if (g_pCurrentInstance.compare_exchange_strong(self, nullptr)) Release();
}

HRESULT Direct3DBackground::RequestExit() {
  return Entry([&] {
    // Only a flag: DrawFrame looks at it after the next Run_Frame and ends the game there, on the
    // thread that draws.
    m_exitRequested.store(true);
    return S_OK;
  });
}

HRESULT Direct3DBackground::CreateContentProvider(Direct3DContentProvider** out) {
  return Entry([&] {
    *out = new Direct3DContentProvider(this);
    return S_OK;
  });
}

HRESULT Direct3DBackground::SetOrientation(int32_t orientation) {
  return Entry([&] {
    // Only noted here; BaseRenderer::UpdateFrame reads it in the next frame and works out the
    // display orientation from it.
    g_Scallenwick.hostOrientation.store(orientation);
    // A rotation ends every touch without release events; the slots are
    // freed on the render thread at the next swap.
    Direct3DBackground_RequestTouchSlotReset();
    return S_OK;
  });
}

HRESULT Direct3DBackground::SetHostInterface(IHostInterface* host) {
  return Entry([&] {
    // Handing over the same host again skips the set but still runs Host_Initialise.
    if (host != Host_GetInterface()) Host_SetInterface(host);
    Host_Initialise();
    return S_OK;
  });
}

HRESULT Direct3DBackground::SetStoredValue(int32_t value) {
  return Entry([&] {
    m_storedValue = value;
    return S_OK;
  });
}

HRESULT Direct3DBackground::OnHttpResult(int32_t id, int32_t status, const char* body) {
  return Entry([&] {
    const char* text = body != nullptr ? body : "";
    const size_t length = std::strlen(text);
    char* data = Host_CopyBytes(text, length);
    // Both lengths count the closing NUL: the body "abc" is queued with 4 and 4, and a null body,
    // taken as empty, with 1 and 1.
    HTTP_QueueResult(id, status, data, int32_t(length + 1), int32_t(length + 1), nullptr);
    return S_OK;
  });
}

HRESULT Direct3DBackground::OnHttpData(int32_t id, int32_t count, const char* text) {
  return Entry([&] {
    QueueSplitText(id, count, text, nullptr);
    return S_OK;
  });
}

HRESULT Direct3DBackground::OnLoginResult(int32_t id, int32_t status, int32_t count, const char* text) {
  return Entry([&] {
    QueueSplitText(id, count, text, &status);
    return S_OK;
  });
}

// Shared by OnHttpData and OnLoginResult. With "abcde" and count 2 the buffer becomes "ab", NUL,
// "cde", NUL: 7 bytes, the text's 5 plus two terminators. A null status means that the start of
// the second text, here 3, is sent in its place.
void Direct3DBackground::QueueSplitText(int32_t id, int32_t count, const char* text, const int32_t* status) {
  const char* source = text != nullptr ? text : "";
  const size_t length = std::strlen(source);
  // The first count characters become a text of their own and the rest
  // follows it as a second text: a NUL goes between the two (none of the
  // text is lost). The count is the host's: it is held to the characters
  // the text has.
  const int32_t characters = UTF8_Length(source);
  const int32_t first = count < 0 ? 0 : (count > characters ? characters : count);
  // The count is in characters but the cut is in bytes: if the first character takes two bytes, a
  // count of 1 cuts at byte 2.
  const size_t split = size_t(UTF8_ByteOffset(source, first));
  char* data = Host_CopyBytes(source, length + 1);
  // The ranges overlap by all but one byte, so this has to be memmove. The tail moves up by one
  // before the NUL is written, or its first byte would be lost.
  std::memmove(data + split + 1, data + split, length - split);
  data[split] = '\0';
  data[length + 1] = '\0';
  HTTP_QueueResult(id, status != nullptr ? *status : int32_t(split + 1), data, int32_t(length + 2), first, nullptr);
}

HRESULT Direct3DBackground::OnHttpResultBytes(const uint8_t* bytes, int32_t length, int32_t status,
                                              const char* headers, int32_t id) {
  return Entry([&] {
    const size_t size = bytes != nullptr && length > 0 ? size_t(length) : 0;
    char* data = Host_CopyBytes(bytes, size);
    // Unlike the text results, the lengths leave out the NUL that Host_CopyBytes adds, since the
    // body is raw bytes. A null pointer or a length of 0 or less is queued as an empty body.
    HTTP_QueueResult(id, status, data, int32_t(size), int32_t(size), headers != nullptr ? headers : "");
    return S_OK;
  });
}

HRESULT Direct3DBackground::TransformPoint(float x, float y, float* outX, float* outY) {
  return Entry([&] {
    // Works from the size and flags last published by UpdateFrame. They are atomics, so the host
    // can ask without waiting for a frame.
    Direct3DBackground_TransformPointFor(x, y, g_Scallenwick.renderTargetWidthPublished.load(), g_Scallenwick.renderTargetHeightPublished.load(),
                                         g_Scallenwick.displayOrientationFlags.load(), outX, outY);
    return S_OK;
  });
}

HRESULT Direct3DBackground::OnPointerPressed(int32_t x, int32_t y, int32_t pointerId) {
  return Entry([&] {
    Direct3DBackground_QueuePointerEvent(kPointerPressed, float(x), float(y), pointerId);
    return S_OK;
  });
}

HRESULT Direct3DBackground::OnPointerMoved(int32_t x, int32_t y, int32_t pointerId) {
  return Entry([&] {
    Direct3DBackground_QueuePointerEvent(kPointerMoved, float(x), float(y), pointerId);
    return S_OK;
  });
}

HRESULT Direct3DBackground::OnPointerReleased(int32_t x, int32_t y, int32_t pointerId) {
  return Entry([&] {
    Direct3DBackground_QueuePointerEvent(kPointerReleased, float(x), float(y), pointerId);
    return S_OK;
  });
}

HRESULT Direct3DBackground::OnKeyPressed(int32_t key) {
  return Entry([&] {
    IO_QueueKeyEvent(kKeyEventPress, kKeySourceKeyboard, key);
    return S_OK;
  });
}

HRESULT Direct3DBackground::OnKeyReleased(int32_t key) {
  return Entry([&] {
    IO_QueueKeyEvent(kKeyEventRelease, kKeySourceKeyboard, key);
    return S_OK;
  });
}

HRESULT Direct3DBackground::OnGamepadConnected(int32_t pad, const char* description) {
  return Entry([&] {
    Gamepad_QueueEvent(pad, kGamepadConnect, 0, 0.0f, description);
    return S_OK;
  });
}

HRESULT Direct3DBackground::OnGamepadDisconnected(int32_t pad) {
  return Entry([&] {
    Gamepad_QueueEvent(pad, kGamepadDisconnect, 0, 0.0f, nullptr);
    return S_OK;
  });
}

HRESULT Direct3DBackground::OnGamepadButton(int32_t pad, int32_t button, float value) {
  return Entry([&] {
    Gamepad_QueueEvent(pad, kGamepadButton, button, value, nullptr);
    return S_OK;
  });
}

HRESULT Direct3DBackground::OnGamepadAxis(int32_t pad, int32_t axis, float value) {
  return Entry([&] {
    Gamepad_QueueEvent(pad, kGamepadAxis, axis, value, nullptr);
    return S_OK;
  });
}

HRESULT Direct3DBackground::SetCommandLineSwitches(const char* switches) {
  return Entry([&] {
    const char* text = switches != nullptr ? switches : "";
    // Copied before the old text is freed: if the allocation throws, the earlier switches stay in
    // place.
    char* copy = Host_CopyBytes(text, std::strlen(text));
    std::free(m_pSwitches);
    m_pSwitches = copy;
    return S_OK;
  });
}

HRESULT Direct3DBackground::SetGameFile(const char* path) {
  return Entry([&] {
    m_gameFile = path != nullptr ? path : "";
    return S_OK;
  });
}

HRESULT Direct3DBackground::QueryFlag(bool* out) {
  return Entry([&] {
    *out = false;
    return S_OK;
  });
}

HRESULT Direct3DBackground::OnBackPressed() {
  return Entry([] {
    // The host reports Back as a single call, so the press and its release are both queued here,
    // in that order.
    IO_QueueKeyEvent(kKeyEventPress, kKeySourceBack);
    IO_QueueKeyEvent(kKeyEventRelease, kKeySourceBack);
    return S_OK;
  });
}

HRESULT Direct3DBackground::SetActiveState(bool active) {
  return Entry([&] {
    const uint8_t value = active ? 1 : 0;
    // The exchange stores and compares in one step, so repeating the current state does nothing
    // more.
    if (g_Scallenwick.activeFlag.exchange(value) == value) return S_OK;
    if (active) {
      OS_NotifyPause();
      Options_RestartAnalytics();
    }
    return S_OK;
  });
}

HRESULT Direct3DBackground::RaisePauseEvent() {
  return Entry([] {
    OS_NotifyPause();
    return S_OK;
  });
}

HRESULT Direct3DBackground::OnPurchaseStatus(int32_t status) {
  return Entry([&] {
    IAP_PostStatusEvent(status);
    return S_OK;
  });
}

HRESULT Direct3DBackground::OnProductDetails(const char* text) {
  return Entry([&] {
    // A null text is passed on as an empty one, here and in the two purchase calls below.
    IAP_PostProductDetailsEvent(text != nullptr ? text : "");
    return S_OK;
  });
}

HRESULT Direct3DBackground::OnPurchaseResult(const char* text) {
  return Entry([&] {
    IAP_PostPurchaseEvent(text != nullptr ? text : "");
    return S_OK;
  });
}

HRESULT Direct3DBackground::OnConsumeResult(const char* text) {
  return Entry([&] {
    IAP_PostConsumeEvent(text != nullptr ? text : "");
    return S_OK;
  });
}

HRESULT Direct3DBackground::Connect(gpu::Device* device) {
  return Entry([&] {
    delete m_pRenderer;
    // A new renderer starts with no orientation chosen, so its first UpdateFrame publishes the
    // device and size but leaves the orientation handling to the next one.
    m_pRenderer = new BaseRenderer();
    m_pRenderer->SetDevice(device);
    if (m_started) {
      // The game is already loaded, so only its device objects need making again. That waits for
      // DrawFrame, where UpdateFrame has first published the new device.
      m_deviceResetPending = true;
      return S_OK;
    }
    // First connection: the package root is the working directory and the
    // base directory; the fixed command line is parsed; the timer restarts.
    const char* bundle = WinPhone_GetBundleDirectory();
    std::free(g_Scallenwick.pBaseDirectory);
    g_Scallenwick.pBaseDirectory = Host_CopyBytes(bundle != nullptr ? bundle : "", bundle != nullptr ? std::strlen(bundle) : 0);
    LoadSave_SetWorkingDirectory(bundle);
    // The leading blank of kCommandLine keeps the two parts apart: switches "-x" give "-x -game
    // game.win".
    const std::string line = std::string(m_pSwitches != nullptr ? m_pSwitches : "") + kCommandLine;
    RunnerParseCommandLine(line.c_str());
    // A game file another game asked for is named as it stands (no token of
    // the command line, which would split it at its blanks).
    if (!m_gameFile.empty()) {
      // Done after the parse, so that this name has the last word over the one on the command
      // line. The path is a memory-manager block, hence Free and StrDup rather than the C heap.
      MemoryManager::Free(g_RunnerPaths.pGameFileName);
      g_RunnerPaths.pGameFileName = MemoryManager_StrDup(m_gameFile.c_str(), __FILE__, __LINE__);
    }
    Kivo_SetFirstStart(m_gameFile.empty());
    m_pTimer->Reset();
    // Set last: if a step above throws, the next Connect goes through the whole first connection
    // again.
    m_started = true;
    return S_OK;
  });
}

HRESULT Direct3DBackground::Disconnect() {
  return Entry([&] {
    GR_D3D_Release_Device();
    delete m_pRenderer;
    // Null is what Draw and ShownFrame take as not connected. m_started stays set, so a later
    // Connect keeps the loaded game.
    m_pRenderer = nullptr;
    return S_OK;
  });
}

HRESULT Direct3DBackground::Draw(gpu::Device* device, gpu::Context* context, gpu::RenderTargetView* target) {
  return Entry([&] {
    // Comes before the connection check, so queued input is swapped even while there is no
    // renderer.
    Direct3DBackground_SwapInput();
    if (m_pRenderer == nullptr) return S_OK;  // not connected
    m_pRenderer->UpdateDevice(device, context, target);
    // A removed device skips the frame but still reports success, so the content provider goes on
    // asking for frames.
    if (device->GetDeviceRemovedReason() != gpu::S_OK) return S_OK;
    g_D3DState.presentOnDemand = m_presentOnDemand ? 1 : 0;
    g_D3DState.windowWidth = m_windowWidth;
    g_D3DState.windowHeight = m_windowHeight;
    // A frame shown in an earlier Draw is the host's no longer.
    g_TextureState.pShownFrame = nullptr;
    DrawFrame(device);
    return S_OK;
  });
}

gpu::Texture2D* Direct3DBackground::ShownFrame() const { return m_pRenderer != nullptr ? GR_D3D_Shown_Frame() : nullptr; }

void Direct3DBackground::DrawFrame(gpu::Device*) {
  m_pRenderer->UpdateFrame();
  // Has to follow UpdateFrame, which puts the new device into g_D3DState.
  if (m_deviceResetPending) {
    GR_D3D_Recreate_Device_Objects();
    m_deviceResetPending = false;
  }
  double x = 0.0, y = 0.0, z = 0.0;
  Host_GetTilt(&x, &y, &z);
  g_Scallenwick.tiltX = float(x);
  g_Scallenwick.tiltY = float(y);
  g_Scallenwick.tiltZ = float(z);
  Host_FrameUpdate();

  switch (m_frameState) {
    case FrameState::StartupPending:
      // The whole game is loaded inside this one Draw.
      RunnerInitGlobals();
      // The state moves on whatever RunnerInit returns, so loading is entered once; the outcome is
      // kept in m_startupSucceeded.
      m_startupSucceeded = RunnerInit() == 1;
      m_frameState = FrameState::Running;
      break;
    case FrameState::Running:
      Run_Frame();
      // A host exit takes the same path as a game that ends itself, within this same Draw.
      if (m_exitRequested.load()) g_RunState.running = 0;
      if (g_RunState.running == 0) {
        // The other game file game code asked for is kept for the host
        // before the teardown frees the runner's paths; a game the host
        // ended plays nothing next.
        if (g_Game.anotherGameRequested != 0 && !m_exitRequested.load() && g_RunnerPaths.pPendingGamePath != nullptr &&
            g_RunnerPaths.pPendingSaveFolder != nullptr) {
          // Path and folder are taken as a pair; if either is null, both members keep their
          // values.
          char shown[kLoadSavePathSize];
          m_nextGame = LoadSave_ShownPath(g_RunnerPaths.pPendingGamePath, shown);
          m_nextSaveFolder = LoadSave_ShownPath(g_RunnerPaths.pPendingSaveFolder, shown);
        }
        EndGame();
        Host_NotifyExit(Host_GetInterface());
        // The runner's own shutdown is left to the next Draw, after the host has been told of the
        // exit.
        m_frameState = FrameState::Finished;
      }
      break;
    case FrameState::Finished:
      if (!m_shutdownDone) {
        // Set before the calls, so that an exception in one of them does not make the next Draw
        // start the shutdown again.
        m_shutdownDone = true;
        RunnerEndGame();
        RunnerShutdown();
      }
      break;
  }
}

// The reference keeps the owner alive for as long as the provider exists.
Direct3DContentProvider::Direct3DContentProvider(Direct3DBackground* owner) : m_pOwner(owner) { m_pOwner->AddRef(); }

Direct3DContentProvider::~Direct3DContentProvider() { m_pOwner->Release(); }

HRESULT Direct3DContentProvider::Connect(IDrawingSurfaceRuntimeHost* host, gpu::Device* device) {
  m_pHost = host;
  return m_pOwner->Connect(device);
}

HRESULT Direct3DContentProvider::Disconnect() {
  // The owner's result is dropped: even when it is closed, the provider lets go of the host and
  // reports success.
  m_pOwner->Disconnect();
  m_pHost = nullptr;
  return S_OK;
}

HRESULT Direct3DContentProvider::PrepareResources(int64_t) {
  // The timer advances here and not in Draw, so its delta spans two calls of this method.
  m_pOwner->Timer()->Update();
  return S_OK;
}

HRESULT Direct3DContentProvider::Draw(gpu::Device* device, gpu::Context* context, gpu::RenderTargetView* target) {
  // Checked here because the owner's Draw calls into the device without testing it.
  if (device == nullptr || context == nullptr || target == nullptr) return E_INVALIDARG;
  const HRESULT hr = m_pOwner->Draw(device, context, target);
  if (Failed(hr)) return hr;
  // Each successful Draw asks for the next, which keeps the game running. The request made after
  // the game ends brings the Draw that shuts the runner down.
  return m_pHost != nullptr ? m_pHost->RequestAdditionalFrame() : S_OK;
}

HRESULT AudioInterface::RunMixer() {
  // Holds the calling thread for as long as the mix step returns 0, so it needs a thread of its
  // own.
  while (OpenAL_PhoneMixStep(nullptr) == 0) {
  }
  return S_OK;
}

}  // namespace Scallenwick
