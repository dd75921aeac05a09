// The host's side of the component's host interface on Linux: debug text to the
// terminal and the console file (the runner's trace on the terminal only when
// verbose), the end-of-game notice, device and OS facts of
// this machine, tilt, and the phone services (live tiles, advertising,
// analytics, store) recorded line by line to a log in the local folder. Also
// the host's drawing surface, which the host program and the benchmark share.
#pragma once

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "HostDialogs.h"
#include "HostHttp.h"
#include "HostStore.h"
#include "HostWindowControls.h"
#include "Files/Host/IHostInterface.h"
#include "port/gpu/Gpu.h"

namespace tessarine {

using Scallenwick::HRESULT;

class HostServices : public Scallenwick::IHostInterface, public Scallenwick::IDrawingSurfaceRuntimeHost {
 public:
  // consolePath: also write the console there (null: the terminal only);
  // localFolder: where the services log goes.
  HostServices(const char* consolePath, const std::string& localFolder);
  ~HostServices() override;
  HostServices(const HostServices&) = delete;
  HostServices& operator=(const HostServices&) = delete;

  bool ConsoleOpen() const { return m_consolePath.empty() || m_console != nullptr; }
  // Whether a write to the console file failed (said once; the file was
  // closed then).
  bool ConsoleFailed() const { return m_consoleFailed.load(); }
  // A line of the host's own, on the terminal and in the console file.
  void Say(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The runner's trace (its start-up and teardown steps) and the host's own:
  // always in the console file, on the terminal only when verbose.
  void Trace(const char* text);
  void SetVerbose(bool verbose) { m_verbose = verbose; }
  // Writes out what is buffered (before the process ends).
  void Flush();
  // The next game's local folder: its services log goes there.
  void SetLocalFolder(const std::string& localFolder);
  bool GameEnded() const { return m_gameEnded.load(); }
  int FramesRequested() const { return m_framesRequested.load(); }
  // The HTTP worker; its results go to the sink the host program sets.
  HostHttp& Http() { return m_http; }
  // The dialogs the game asked for, answered from the host's loop.
  HostDialogs& Dialogs() { return m_dialogs; }
  // The store's catalogue (--store): false, with the reason, when the file
  // cannot be read or is not a catalogue. Without one the store answers that
  // it is not available.
  bool LoadStore(const char* path, std::string* error);
  // Where the store's answers go (the component), or null.
  void SetComponent(Scallenwick::ICSInterface* component) { m_component = component; }
  // Shows a fatal error's text to the person at the window (null: nobody;
  // the console has it).
  using ErrorPresenter = std::function<void(const std::string& text)>;
  void SetErrorPresenter(ErrorPresenter presenter) { m_errorPresenter = std::move(presenter); }
  // The real window the game's window builtins act on (null: none, as
  // headless, and the builtins keep their fixed answers).
  void SetWindow(HostWindowControls* window) { m_window = window; }
  // In a window, addresses are opened with the desktop's opener; headless they
  // are only recorded (and count as opened).
  void SetOpensURLs(bool open) { m_opensURLs = open; }

  // IDrawingSurfaceRuntimeHost
  HRESULT RequestAdditionalFrame() override;

  // IHostInterface
  HRESULT Initialise(int32_t a, int32_t b, int32_t* out) override;
  HRESULT SetTileTitle(const char* text) override;
  HRESULT SetTileCount(int32_t count) override;
  HRESULT SetTileBackTitle(const char* text) override;
  HRESULT SetTileBackContent(const char* text) override;
  HRESULT SetTileBackContentWide(const char* text) override;
  HRESULT SetTileFrontImage(const char* text) override;
  HRESULT SetTileFrontImageSmall(const char* text) override;
  HRESULT SetTileFrontImageWide(const char* text) override;
  HRESULT SetTileBackImage(const char* text) override;
  HRESULT SetTileBackImageWide(const char* text) override;
  HRESULT SetTileBackgroundColour(int32_t red, int32_t green, int32_t blue) override;
  HRESULT SetTileIconImage(const char* text) override;
  HRESULT SetTileSmallIconImage(const char* text) override;
  HRESULT SetTileWideContent(const char* text, int32_t value) override;
  HRESULT SetTileCycleImages(int32_t count, const char* const* texts) override;
  HRESULT SetTileSmallBackgroundImage(const char* text) override;
  HRESULT ShowMessageAsync(const char* caption, const char* text, int32_t id) override;
  HRESULT GetStringAsync(const char* caption, const char* text, const char* def, int32_t id) override;
  HRESULT ShowQuestionAsync(const char* caption, const char* text, int32_t id) override;
  HRESULT GetLoginAsync(const char* caption, const char* text, int32_t id) override;
  HRESULT NotifyExit(int32_t* out) override;
  HRESULT GetDeviceType(int32_t* out) override;
  HRESULT GetAdsTestMode(bool* out) override;
  HRESULT IsNetworkConnected(bool* out) override;
  HRESULT IsOtherMusicPlaying(bool* out) override;
  HRESULT FrameUpdate() override;
  HRESULT GetOSVersion(double* out) override;
  HRESULT GetLanguage(char** out) override;
  HRESULT GetRegion(char** out) override;
  HRESULT OpenURL(const char* url, bool* out) override;
  HRESULT HttpPost(const char* url, const char* body, int32_t id) override;
  HRESULT HttpGet(const char* url, int32_t id) override;
  HRESULT HttpRequest(const char* url, const char* method, const char* headers, const char* body, int32_t bodyLength,
                      int32_t id) override;
  HRESULT GetTiltX(double* out) override;
  HRESULT GetTiltY(double* out) override;
  HRESULT GetTiltZ(double* out) override;
  HRESULT SetPowerSave(int32_t on) override;
  HRESULT GetDisplayDpi(float* out) override;
  HRESULT AddAdUnit(const char* appId, const char* unitId, int32_t type, int32_t index) override;
  HRESULT ShowAd(int32_t x, int32_t y, int32_t pageX, int32_t pageY, int32_t quarterTurns, int32_t index) override;
  HRESULT MoveAd(int32_t x, int32_t y, int32_t pageX, int32_t pageY, int32_t quarterTurns, int32_t index) override;
  HRESULT SetAdVisible(int32_t index, bool visible) override;
  HRESULT IsAdVisible(int32_t index, bool* out) override;
  HRESULT GetAdX(int32_t index, int32_t* out) override;
  HRESULT GetAdY(int32_t index, int32_t* out) override;
  HRESULT GetAdDisplayWidth(int32_t index, int32_t* out) override;
  HRESULT GetAdDisplayHeight(int32_t index, int32_t* out) override;
  HRESULT GetAdCount(int32_t* out) override;
  HRESULT StartAnalyticsSession(const char* id) override;
  HRESULT LogAnalyticsEvent(const char* text) override;
  HRESULT LogAnalyticsEventParams(const char* text, int32_t pairCount, const char* const* names,
                                  const char* const* values) override;
  HRESULT StartTrackingSession(const char* id) override;
  HRESULT LogTrackingEvent(const char* category, const char* action, int32_t value) override;
  HRESULT BeginProductList(uint8_t flag) override;
  HRESULT AddProduct(const char* productId) override;
  HRESULT EndProductList() override;
  HRESULT AcquireProduct(const char* productId, int32_t value) override;
  HRESULT ConsumeProduct(const char* productId) override;
  HRESULT GetDeviceIdentifier(char** out) override;
  HRESULT GetDeviceString(char** out) override;
  HRESULT ShowError(const char* text) override;
  HRESULT GetWindowFullScreen(bool* hasWindow, bool* fullScreen) override;
  HRESULT SetWindowFullScreen(bool fullScreen) override;
  HRESULT SetWindowSize(int32_t width, int32_t height) override;
  HRESULT SetWindowCaption(const char* caption) override;
  HRESULT SetDebugOutput(const char* address, int32_t port) override;
  HRESULT OutputDebugText(const char* text) override;

 private:
  // One line of the services log (created on first use).
  void Record(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // toTerminal: also on standard error (the console file takes everything).
  void WriteConsole(const char* text, bool toTerminal = true);

  std::string m_consolePath;
  std::string m_logPath;
  std::FILE* m_console = nullptr;
  std::FILE* m_log = nullptr;
  std::mutex m_consoleLock;  // debug text comes from any thread
  std::atomic<bool> m_consoleFailed{false};
  bool m_verbose = false;
  std::mutex m_logLock;
  std::atomic<bool> m_gameEnded{false};
  std::atomic<int> m_framesRequested{0};
  HostHttp m_http;
  HostDialogs m_dialogs;
  ErrorPresenter m_errorPresenter;
  HostWindowControls* m_window = nullptr;
  int32_t m_adCount = 0;
  bool m_opensURLs = false;
  // What the host keeps of each advertising unit: shown, and the GUI point
  // last given.
  struct AdUnit {
    bool visible = false;
    int32_t x = 0, y = 0;
  };
  static constexpr int32_t kAdUnits = 5;
  AdUnit m_ads[kAdUnits];
  AdUnit* Ad(int32_t index) { return index >= 0 && index < kAdUnits ? &m_ads[index] : nullptr; }
  // The store stand-in: the catalogue, the ids the game listed, and the
  // purchase token of each product bought and not yet consumed.
  bool m_storeLoaded = false;
  std::vector<StoreProduct> m_catalogue;
  std::vector<std::string> m_listed;
  std::map<std::string, std::string> m_tokens;
  int32_t m_orders = 0;
  Scallenwick::ICSInterface* m_component = nullptr;
  const StoreProduct* Product(const std::string& id) const;
};

// The host surface: a phone screen held upright; the game starts in landscape.
// Headless the phone is held that way: turned, 800 x 480. In a window the
// surface takes the window's size, turned, as a phone of that screen would.
constexpr uint32_t kSurfaceWidth = 480;
constexpr uint32_t kSurfaceHeight = 800;
constexpr int32_t kHostOrientation = 1;

// The device, the surface texture and its render-target view. Headless the
// device has its own off-screen context; in a window it works on the window's.
struct HostSurface {
  gpu::Device* device = nullptr;
  gpu::Context* context = nullptr;
  gpu::Texture2D* texture = nullptr;
  gpu::RenderTargetView* view = nullptr;
  uint32_t width = 0, height = 0;  // the texture's size

  HostSurface() = default;
  HostSurface(const HostSurface&) = delete;
  HostSurface& operator=(const HostSurface&) = delete;
  ~HostSurface() { Release(); }

  // false when the device or the surface cannot be made.
  bool Create(bool onCurrentContext);
  // A surface of width x height in place of the current one (black until
  // drawn); false, keeping the current one, when it cannot be made.
  bool Resize(uint32_t newWidth, uint32_t newHeight);
  // Releases whatever was made (again: nothing).
  void Release();
};

}  // namespace tessarine
