// The two interfaces between the component and its host application.
//
// IHostInterface is implemented by the host: the component keeps one global
// reference to it and calls it for every platform service that only the
// application has (live tiles, message boxes, URLs, HTTP, device facts, tilt,
// advertising, analytics, store purchases, debug output, the end-of-game
// notice). Every method returns a status (negative = failure); results come
// through out parameters. Texts are UTF-8 both ways; a text result is a new
// C-heap text that the caller frees (MemoryManager::Free passes it to free).
//
// ICSInterface is implemented by the component (Direct3DBackground) for the
// host's own notices: the Back key, activation, pause and the store's results.
#pragma once

#include <cstdint>

#include "port/gpu/Gpu.h"

namespace Scallenwick {

using HRESULT = gpu::HRESULT;
constexpr HRESULT S_OK = gpu::S_OK;
constexpr HRESULT E_FAIL = gpu::E_FAIL;
constexpr HRESULT E_INVALIDARG = gpu::E_INVALIDARG;
// The object has been closed.
constexpr HRESULT RO_E_CLOSED = static_cast<HRESULT>(0x80000013u);
inline bool Failed(HRESULT hr) { return hr < 0; }

class IHostInterface {
 public:
  virtual ~IHostInterface() = default;

  virtual HRESULT Initialise(int32_t a, int32_t b, int32_t* out) = 0;
  // Live tiles.
  virtual HRESULT SetTileTitle(const char* text) = 0;
  virtual HRESULT SetTileCount(int32_t count) = 0;
  virtual HRESULT SetTileBackTitle(const char* text) = 0;
  virtual HRESULT SetTileBackContent(const char* text) = 0;
  virtual HRESULT SetTileBackContentWide(const char* text) = 0;
  virtual HRESULT SetTileFrontImage(const char* text) = 0;
  virtual HRESULT SetTileFrontImageSmall(const char* text) = 0;
  virtual HRESULT SetTileFrontImageWide(const char* text) = 0;
  virtual HRESULT SetTileBackImage(const char* text) = 0;
  virtual HRESULT SetTileBackImageWide(const char* text) = 0;
  // Each of red, green and blue from 0 to 255.
  virtual HRESULT SetTileBackgroundColour(int32_t red, int32_t green, int32_t blue) = 0;
  virtual HRESULT SetTileIconImage(const char* text) = 0;
  virtual HRESULT SetTileSmallIconImage(const char* text) = 0;
  virtual HRESULT SetTileWideContent(const char* text, int32_t value) = 0;
  virtual HRESULT SetTileCycleImages(int32_t count, const char* const* texts) = 0;
  virtual HRESULT SetTileSmallBackgroundImage(const char* text) = 0;
  // Asynchronous dialogs: the answer comes back through the component's HTTP
  // result methods with the request id.
  virtual HRESULT ShowMessageAsync(const char* caption, const char* text, int32_t id) = 0;
  virtual HRESULT GetStringAsync(const char* caption, const char* text, const char* def, int32_t id) = 0;
  virtual HRESULT ShowQuestionAsync(const char* caption, const char* text, int32_t id) = 0;
  virtual HRESULT GetLoginAsync(const char* caption, const char* text, int32_t id) = 0;
  // The end of the game.
  virtual HRESULT NotifyExit(int32_t* out) = 0;
  // Device facts.
  virtual HRESULT GetDeviceType(int32_t* out) = 0;
  virtual HRESULT GetAdsTestMode(bool* out) = 0;
  virtual HRESULT IsNetworkConnected(bool* out) = 0;
  virtual HRESULT IsOtherMusicPlaying(bool* out) = 0;
  virtual HRESULT FrameUpdate() = 0;
  virtual HRESULT GetOSVersion(double* out) = 0;
  virtual HRESULT GetLanguage(char** out) = 0;
  virtual HRESULT GetRegion(char** out) = 0;
  virtual HRESULT OpenURL(const char* url, bool* out) = 0;
  // HTTP: the result comes back through the component's HTTP result methods.
  virtual HRESULT HttpPost(const char* url, const char* body, int32_t id) = 0;
  virtual HRESULT HttpGet(const char* url, int32_t id) = 0;
  // bodyLength: the bytes of body, or -1 for a text up to its NUL.
  virtual HRESULT HttpRequest(const char* url, const char* method, const char* headers, const char* body,
                              int32_t bodyLength, int32_t id) = 0;
  virtual HRESULT GetTiltX(double* out) = 0;
  virtual HRESULT GetTiltY(double* out) = 0;
  virtual HRESULT GetTiltZ(double* out) = 0;
  virtual HRESULT SetPowerSave(int32_t on) = 0;
  virtual HRESULT GetDisplayDpi(float* out) = 0;
  // Advertising.
  virtual HRESULT AddAdUnit(const char* appId, const char* unitId, int32_t type, int32_t index) = 0;
  // A banner at the GUI point (x, y), which is (pageX, pageY) in units of the
  // host's page from its centre (its shorter side spans 480), the page turned
  // by quarterTurns from the game's display.
  virtual HRESULT ShowAd(int32_t x, int32_t y, int32_t pageX, int32_t pageY, int32_t quarterTurns, int32_t index) = 0;
  virtual HRESULT MoveAd(int32_t x, int32_t y, int32_t pageX, int32_t pageY, int32_t quarterTurns, int32_t index) = 0;
  virtual HRESULT SetAdVisible(int32_t index, bool visible) = 0;
  virtual HRESULT IsAdVisible(int32_t index, bool* out) = 0;
  virtual HRESULT GetAdX(int32_t index, int32_t* out) = 0;
  virtual HRESULT GetAdY(int32_t index, int32_t* out) = 0;
  virtual HRESULT GetAdDisplayWidth(int32_t index, int32_t* out) = 0;
  virtual HRESULT GetAdDisplayHeight(int32_t index, int32_t* out) = 0;
  virtual HRESULT GetAdCount(int32_t* out) = 0;
  // Analytics.
  virtual HRESULT StartAnalyticsSession(const char* id) = 0;
  virtual HRESULT LogAnalyticsEvent(const char* text) = 0;
  virtual HRESULT LogAnalyticsEventParams(const char* text, int32_t pairCount, const char* const* names,
                                          const char* const* values) = 0;
  virtual HRESULT StartTrackingSession(const char* id) = 0;
  virtual HRESULT LogTrackingEvent(const char* category, const char* action, int32_t value) = 0;
  // Store.
  virtual HRESULT BeginProductList(uint8_t flag) = 0;
  virtual HRESULT AddProduct(const char* productId) = 0;
  virtual HRESULT EndProductList() = 0;
  virtual HRESULT AcquireProduct(const char* productId, int32_t value) = 0;
  virtual HRESULT ConsumeProduct(const char* productId) = 0;
  virtual HRESULT GetDeviceIdentifier(char** out) = 0;
  // A text that tells this device and its user apart: the key of the
  // signatures of secure-saved maps. A host without one leaves null.
  virtual HRESULT GetDeviceString(char** out) {
    *out = nullptr;
    return S_OK;
  }
  // A fatal error's text, shown to the user before the game ends; returns
  // once it was seen. A host without a display of its own leaves it to the
  // debug output.
  virtual HRESULT ShowError(const char* text) {
    (void)text;
    return S_OK;
  }
  // The host's own window, where it has one: full screen or not, its size in
  // pixels and its title. A host without a window (headless) answers
  // *hasWindow false and changes nothing, and the game keeps its own answers.
  virtual HRESULT GetWindowFullScreen(bool* hasWindow, bool* fullScreen) {
    *hasWindow = false;
    *fullScreen = false;
    return S_OK;
  }
  virtual HRESULT SetWindowFullScreen(bool fullScreen) {
    (void)fullScreen;
    return S_OK;
  }
  virtual HRESULT SetWindowSize(int32_t width, int32_t height) {
    (void)width;
    (void)height;
    return S_OK;
  }
  virtual HRESULT SetWindowCaption(const char* caption) {
    (void)caption;
    return S_OK;
  }
  // Debug output.
  virtual HRESULT SetDebugOutput(const char* address, int32_t port) = 0;
  // Called on whichever thread prints to the message console.
  virtual HRESULT OutputDebugText(const char* text) = 0;
};

// The component's side: the host's notices.
class ICSInterface {
 public:
  virtual ~ICSInterface() = default;
  virtual HRESULT QueryFlag(bool* out) = 0;
  virtual HRESULT OnBackPressed() = 0;
  virtual HRESULT SetActiveState(bool active) = 0;
  virtual HRESULT RaisePauseEvent() = 0;
  virtual HRESULT OnPurchaseStatus(int32_t status) = 0;
  virtual HRESULT OnProductDetails(const char* text) = 0;
  virtual HRESULT OnPurchaseResult(const char* text) = 0;
  virtual HRESULT OnConsumeResult(const char* text) = 0;
};

// The host's drawing-surface runtime: asked for another frame after every Draw.
class IDrawingSurfaceRuntimeHost {
 public:
  virtual ~IDrawingSurfaceRuntimeHost() = default;
  virtual HRESULT RequestAdditionalFrame() = 0;
};

// A failed host call, raised by the wrappers and turned back into a status at
// the boundary of the runtime classes.
struct PlatformException {
  HRESULT hr;
};

}  // namespace Scallenwick
