// The component's runtime classes: Direct3DBackground (the host's entry: the
// host interface, orientation, pointer events, HTTP results and the frame state
// machine), Direct3DContentProvider (connect, disconnect, prepare and draw,
// called by the host's drawing surface on its render thread) and AudioInterface
// (the mixer on the host's audio thread).
//
// The whole runner runs inside these calls: the first Draw loads the game, every
// later Draw performs one game frame, and after the game has ended one Draw
// tells the host and the next one tears the runner down.
//
// Every public method first tests whether the object was closed (RO_E_CLOSED),
// then runs; a failure raised inside (a failed host call) comes back as its
// status.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Scallenwick/BaseRenderer.h"
#include "Scallenwick/BasicTimer.h"
#include "Files/Host/IHostInterface.h"
#include "Scallenwick/RuntimeObject.h"

namespace Scallenwick {

class Direct3DContentProvider;

enum class FrameState : int32_t { StartupPending = 0, Running = 1, Finished = 2 };

class Direct3DBackground : public RuntimeObject, public ICSInterface {
 public:
  // The factory: the orientation becomes the display orientation flags and the
  // host orientation. The caller holds the one reference returned.
  static Direct3DBackground* CreateInstance(int32_t orientation);

  // Static read-only properties.
  static IHostInterface* HostInterface();
  // The most recently constructed instance (no reference added).
  static Direct3DBackground* CurrentInstance();
  static int32_t StoredConstant() { return -1; }
  static const char* EmptyText() { return ""; }

  // Public methods.
  HRESULT CreateContentProvider(Direct3DContentProvider** out);
  HRESULT SetOrientation(int32_t orientation);
  HRESULT SetHostInterface(IHostInterface* host);
  HRESULT SetStoredValue(int32_t value);
  HRESULT OnHttpResult(int32_t id, int32_t status, const char* body);
  HRESULT OnHttpData(int32_t id, int32_t count, const char* text);
  // A login dialog's answer: as OnHttpData, with the status the person's
  // answer gave (0 for a cancelled login) in place of the user name's length.
  HRESULT OnLoginResult(int32_t id, int32_t status, int32_t count, const char* text);
  HRESULT OnHttpResultBytes(const uint8_t* bytes, int32_t length, int32_t status, const char* headers, int32_t id);
  HRESULT TransformPoint(float x, float y, float* outX, float* outY);
  HRESULT OnPointerPressed(int32_t x, int32_t y, int32_t pointerId);
  HRESULT OnPointerMoved(int32_t x, int32_t y, int32_t pointerId);
  HRESULT OnPointerReleased(int32_t x, int32_t y, int32_t pointerId);
  // A key of the host's keyboard as the game's key code (0 to 255; other
  // codes reach the game as key 0), any thread.
  HRESULT OnKeyPressed(int32_t key);
  HRESULT OnKeyReleased(int32_t key);
  // The host's gamepads, any thread: pad is a slot of the pad pool (0 to 3);
  // buttons read 0 to 1, axes -1 to 1.
  HRESULT OnGamepadConnected(int32_t pad, const char* description);
  HRESULT OnGamepadDisconnected(int32_t pad);
  HRESULT OnGamepadButton(int32_t pad, int32_t button, float value);
  HRESULT OnGamepadAxis(int32_t pad, int32_t axis, float value);
  // Runner switches ("-record F", "-playback F", the words after the host's
  // "--" such as "-oldexec") put ahead of the fixed command line; takes
  // effect at the first connection.
  HRESULT SetCommandLineSwitches(const char* switches);
  // The game file to load in place of the fixed command line's game.win: one
  // that another game asked to play (NextGame), which then answers
  // kvw_player_restarted with 1. Takes effect at the first connection.
  HRESULT SetGameFile(const char* path);

  // ICSInterface: the host's notices, on host threads.
  HRESULT QueryFlag(bool* out) override;
  HRESULT OnBackPressed() override;
  HRESULT SetActiveState(bool active) override;
  HRESULT RaisePauseEvent() override;
  HRESULT OnPurchaseStatus(int32_t status) override;
  HRESULT OnProductDetails(const char* text) override;
  HRESULT OnPurchaseResult(const char* text) override;
  HRESULT OnConsumeResult(const char* text) override;

  // The shell of this platform: the host closes the object when it is done
  // with it, and asks the game to end (its window closed, its frame limit
  // reached); the game then ends after the next frame as if game code had
  // ended it. Any thread.
  void Close();
  HRESULT RequestExit();

  // Called by the content provider on the render thread.
  HRESULT Connect(gpu::Device* device);
  HRESULT Disconnect();
  HRESULT Draw(gpu::Device* device, gpu::Context* context, gpu::RenderTargetView* target);

  // A host that shows the frames itself, or reads none, sets this before
  // its first Draw: a frame then is not drawn onto the host's surface, and
  // ShownFrame gives it, upright as the game drew it. Render thread.
  void SetPresentOnDemand(bool onDemand) { m_presentOnDemand = onDemand; }
  // A window host whose window is framebuffer 0 of the context it hands
  // over gives the window's size before each Draw (0 x 0: no window). A
  // frame presented on demand that fills it exactly may then be drawn
  // straight into the window: ShownFrame is the window's back buffer
  // (gpu::Texture2D::IsBackBuffer), already showing the frame.
  void SetWindowFramebuffer(uint32_t width, uint32_t height) {
    m_windowWidth = width;
    m_windowHeight = height;
  }
  // The frame this Draw presented on demand (the display's size, upright),
  // valid until the next Draw; null when the Draw presented none.
  gpu::Texture2D* ShownFrame() const;

  FrameState GetFrameState() const { return m_frameState; }
  bool IsShutDown() const { return m_shutdownDone; }
  // Whether the start-up loaded and started the game.
  bool StartedGame() const { return m_startupSucceeded; }
  // Once the game has ended: the game file game code asked to play next
  // (kvw_player_run) and the folder it is to save in, both full paths with
  // this system's separators; empty when none was asked, or when the host
  // asked the game to end.
  const std::string& NextGame() const { return m_nextGame; }
  const std::string& NextSaveFolder() const { return m_nextSaveFolder; }
  BasicTimer* Timer() const { return m_pTimer; }

 private:
  explicit Direct3DBackground(int32_t orientation);
  ~Direct3DBackground() override;
  // The entry of every public method: closed objects refuse, raised failures
  // become their status.
  template <typename F>
  HRESULT Entry(F&& body);
  void DrawFrame(gpu::Device* device);
  // The request's data: the first count characters of text, a NUL, the rest;
  // its status *status, or without one the first text's bytes plus one.
  void QueueSplitText(int32_t id, int32_t count, const char* text, const int32_t* status);

  BaseRenderer* m_pRenderer = nullptr;  // owned; replaced at every connection
  BasicTimer* m_pTimer = nullptr;       // one reference
  FrameState m_frameState = FrameState::StartupPending;
  int32_t m_storedValue = -1;
  char* m_pSwitches = nullptr;  // C-heap text, or null
  std::string m_gameFile;        // empty: the fixed command line's game
  std::string m_nextGame;
  std::string m_nextSaveFolder;
  bool m_started = false;
  bool m_deviceResetPending = false;
  bool m_shutdownDone = false;
  bool m_startupSucceeded = false;
  bool m_presentOnDemand = false;
  uint32_t m_windowWidth = 0;
  uint32_t m_windowHeight = 0;
  std::atomic<bool> m_disposed{false};
  std::atomic<bool> m_exitRequested{false};
};

class Direct3DContentProvider : public RuntimeObject {
 public:
  // Holds a reference to its background.
  explicit Direct3DContentProvider(Direct3DBackground* owner);

  HRESULT Connect(IDrawingSurfaceRuntimeHost* host, gpu::Device* device);
  HRESULT Disconnect();
  // Advances the frame timer.
  HRESULT PrepareResources(int64_t presentTargetTime);
  // Invalid-argument when any of the three is null; otherwise draws and asks
  // the host for the next frame.
  HRESULT Draw(gpu::Device* device, gpu::Context* context, gpu::RenderTargetView* target);

 private:
  ~Direct3DContentProvider() override;
  Direct3DBackground* m_pOwner;
  IDrawingSurfaceRuntimeHost* m_pHost = nullptr;  // the host keeps it alive while connected
};

class AudioInterface : public RuntimeObject {
 public:
  AudioInterface() = default;
  // Runs the audio back end's mixing loop until it reports a stop.
  HRESULT RunMixer();

 private:
  ~AudioInterface() override = default;
};

}  // namespace Scallenwick
