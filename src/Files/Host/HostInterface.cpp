/*
 * Passes the engine's requests on to a single host object, held as a raw pointer that
 * Host_SetInterface stores. The wrappers built on Host_Call do nothing while no host is set and
 * throw a PlatformException when the host returns a failure. Those that return a value preset it,
 * so without a host the caller gets zero, false or null. The error box and the debug text go round
 * Host_Call and drop the host's result. The exit notice has its own flag, which lets it through
 * once until Host_ResetExitNotice.
 */
#include "Files/Host/HostInterface.h"

#include <atomic>

#include "Files/Base/Console.h"

using Scallenwick::HRESULT;
using Scallenwick::IHostInterface;

namespace {

// Written by SetHostInterface on a host thread, read by the console on any
// thread.
std::atomic<IHostInterface*> g_pHostInterface{nullptr};
std::atomic<bool> g_ExitNotified{false};

// Success codes pass silently; a failure leaves as an exception, so callers of the wrappers below
// must expect one.
void Host_Raise(HRESULT hr) {
  if (Scallenwick::Failed(hr)) throw Scallenwick::PlatformException{hr};
}

// Calls f on the held interface, raising a failure.
template <typename F>
void Host_Call(F&& f) {
  // Loaded once, so the pointer tested is the one called even if another thread stores a new one
  // in between. This does not keep the host alive; whoever set it must.
  IHostInterface* host = g_pHostInterface.load();
  // f does not run here, so whatever its lambda would have filled in keeps the value it had.
  if (host == nullptr) return;
  Host_Raise(f(host));
}

// Looks the host up anew for each text instead of binding to the one that was set when the sink
// was installed.
void Host_ConsoleSink(const char* text) { Host_OutputDebugText(text); }

}  // namespace

IHostInterface* Host_GetInterface() { return g_pHostInterface.load(); }

// The game is ending, so a failure to show the box changes nothing.
void Host_ShowErrorBox(const char* box) {
  IHostInterface* host = g_pHostInterface.load();
  if (host != nullptr && box != nullptr) host->ShowError(box);
}

// The pointer is stored before the sink is installed, so the first text already finds its host.
// With null, text that arrives between the two steps is dropped by the null test in
// Host_OutputDebugText.
void Host_SetInterface(IHostInterface* host) {
  g_pHostInterface.store(host);
  Console_SetHostSink(host != nullptr ? Host_ConsoleSink : nullptr);
}

void Host_Initialise() {
  Host_Call([](IHostInterface* h) {
    // The host's method needs somewhere to write its answer, which is not used.
    int32_t ignored = 0;
    return h->Initialise(0, 0, &ignored);
  });
}

void Host_NotifyExit(IHostInterface* host) {
  // The null test comes first so that a call without a host does not use up the notice. The
  // exchange lets just one of several threads through. The flag is set before the host is called,
  // so a notice that fails and throws is not repeated.
  if (host == nullptr || g_ExitNotified.exchange(true)) return;
  int32_t ignored = 0;
  Host_Raise(host->NotifyExit(&ignored));
}

void Host_NotifyExitGlobal() { Host_NotifyExit(g_pHostInterface.load()); }
bool Host_ExitNotified() { return g_ExitNotified.load(); }
// After this the next Host_NotifyExit reaches the host again.
void Host_ResetExitNotice() { g_ExitNotified.store(false); }

// Makes one wrapper per name: SetTileTitle becomes Host_SetTileTitle, which calls the host's
// method of the same name. A null text is sent as an empty string.
#define HOST_TEXT_SETTER(NAME) \
  void Host_##NAME(const char* text) { Host_Call([&](IHostInterface* h) { return h->NAME(text != nullptr ? text : ""); }); }
HOST_TEXT_SETTER(SetTileTitle)
HOST_TEXT_SETTER(SetTileBackTitle)
HOST_TEXT_SETTER(SetTileBackContent)
HOST_TEXT_SETTER(SetTileBackContentWide)
HOST_TEXT_SETTER(SetTileFrontImage)
HOST_TEXT_SETTER(SetTileFrontImageSmall)
HOST_TEXT_SETTER(SetTileFrontImageWide)
HOST_TEXT_SETTER(SetTileBackImage)
HOST_TEXT_SETTER(SetTileBackImageWide)
HOST_TEXT_SETTER(SetTileIconImage)
HOST_TEXT_SETTER(SetTileSmallIconImage)
HOST_TEXT_SETTER(SetTileSmallBackgroundImage)
#undef HOST_TEXT_SETTER

void Host_SetTileWideContent(const char* text, int32_t value) {
  Host_Call([&](IHostInterface* h) { return h->SetTileWideContent(text != nullptr ? text : "", value); });
}
void Host_SetTileCount(int32_t count) {
  Host_Call([&](IHostInterface* h) { return h->SetTileCount(count); });
}
void Host_SetTileBackgroundColour(int32_t red, int32_t green, int32_t blue) {
  Host_Call([&](IHostInterface* h) { return h->SetTileBackgroundColour(red, green, blue); });
}
void Host_SetTileCycleImages(const char* const* texts, int32_t count) {
  // A negative count is sent as 0; the array pointer goes on unchanged.
  Host_Call([&](IHostInterface* h) { return h->SetTileCycleImages(count > 0 ? count : 0, texts); });
}

// Here and in the three requests below only a null caption is replaced; text, def and id reach the
// host as the caller gave them.
void Host_ShowMessageAsync(const char* caption, const char* text, int32_t id) {
  Host_Call([&](IHostInterface* h) { return h->ShowMessageAsync(caption != nullptr ? caption : "", text, id); });
}
void Host_ShowQuestionAsync(const char* caption, const char* text, int32_t id) {
  Host_Call([&](IHostInterface* h) { return h->ShowQuestionAsync(caption != nullptr ? caption : "", text, id); });
}
void Host_GetLoginAsync(const char* caption, const char* text, int32_t id) {
  Host_Call([&](IHostInterface* h) { return h->GetLoginAsync(caption != nullptr ? caption : "", text, id); });
}
void Host_GetStringAsync(const char* caption, const char* text, const char* def, int32_t id) {
  Host_Call([&](IHostInterface* h) { return h->GetStringAsync(caption != nullptr ? caption : "", text, def, id); });
}

// Gives the answer as a real: 1 when the host set it to true, 0 when it did not or when there is
// no host.
double Host_OpenURL(const char* url) {
  bool answer = false;
  Host_Call([&](IHostInterface* h) { return h->OpenURL(url, &answer); });
  return answer ? 1.0 : 0.0;
}

void Host_HttpGet(const char* url, int32_t id) {
  Host_Call([&](IHostInterface* h) { return h->HttpGet(url, id); });
}
void Host_HttpPost(const char* url, const char* body, int32_t id) {
  Host_Call([&](IHostInterface* h) { return h->HttpPost(url, body, id); });
}
// Nothing here measures body: bodyLength is the caller's figure and goes on unchecked.
void Host_HttpRequest(const char* url, const char* method, const char* headers, const char* body, int32_t bodyLength,
                      int32_t id) {
  Host_Call([&](IHostInterface* h) { return h->HttpRequest(url, method, headers, body, bodyLength, id); });
}

// Returns the very pointer the host stored, neither copied nor freed here, or null without a host.
// The region, device identifier and device string work the same way.
char* Host_GetLanguage() {
  char* text = nullptr;
  Host_Call([&](IHostInterface* h) { return h->GetLanguage(&text); });
  return text;
}
char* Host_GetRegion() {
  char* text = nullptr;
  Host_Call([&](IHostInterface* h) { return h->GetRegion(&text); });
  return text;
}

// Without a host this is 0, which the caller cannot tell from a host that answered 0.
int32_t Host_GetDeviceType() {
  int32_t value = 0;
  Host_Call([&](IHostInterface* h) { return h->GetDeviceType(&value); });
  return value;
}
double Host_GetOSVersion() {
  double value = 0.0;
  Host_Call([&](IHostInterface* h) { return h->GetOSVersion(&value); });
  return value;
}
bool Host_IsNetworkConnected() {
  bool value = false;
  Host_Call([&](IHostInterface* h) { return h->IsNetworkConnected(&value); });
  return value;
}
bool Host_IsOtherMusicPlaying() {
  bool value = false;
  Host_Call([&](IHostInterface* h) { return h->IsOtherMusicPlaying(&value); });
  return value;
}
float Host_GetDisplayDpi() {
  float value = 0.0f;
  Host_Call([&](IHostInterface* h) { return h->GetDisplayDpi(&value); });
  return value;
}
char* Host_GetDeviceIdentifier() {
  char* text = nullptr;
  Host_Call([&](IHostInterface* h) { return h->GetDeviceIdentifier(&text); });
  return text;
}

char* Host_GetDeviceString() {
  char* text = nullptr;
  Host_Call([&](IHostInterface* h) { return h->GetDeviceString(&text); });
  return text;
}

// Three separate calls with no presets: without a host the outputs keep their old values, so the
// caller should initialise them. If the second call throws, x may already be written while z is
// untouched.
void Host_GetTilt(double* x, double* y, double* z) {
  Host_Call([&](IHostInterface* h) { return h->GetTiltX(x); });
  Host_Call([&](IHostInterface* h) { return h->GetTiltY(y); });
  Host_Call([&](IHostInterface* h) { return h->GetTiltZ(z); });
}
void Host_FrameUpdate() {
  Host_Call([](IHostInterface* h) { return h->FrameUpdate(); });
}
void Host_SetPowerSave(int32_t on) {
  Host_Call([&](IHostInterface* h) { return h->SetPowerSave(on); });
}
bool Host_GetAdsTestMode() {
  bool value = false;
  Host_Call([&](IHostInterface* h) { return h->GetAdsTestMode(&value); });
  return value;
}
void Host_AddAdUnit(const char* appId, const char* unitId, int32_t type, int32_t index) {
  Host_Call([&](IHostInterface* h) { return h->AddAdUnit(appId, unitId, type, index); });
}
void Host_StartAnalyticsSession(const char* id) {
  Host_Call([&](IHostInterface* h) { return h->StartAnalyticsSession(id); });
}
void Host_StartTrackingSession(const char* id) {
  Host_Call([&](IHostInterface* h) { return h->StartTrackingSession(id); });
}
void Host_ShowAd(int32_t x, int32_t y, int32_t pageX, int32_t pageY, int32_t quarterTurns, int32_t index) {
  Host_Call([&](IHostInterface* h) { return h->ShowAd(x, y, pageX, pageY, quarterTurns, index); });
}
void Host_MoveAd(int32_t x, int32_t y, int32_t pageX, int32_t pageY, int32_t quarterTurns, int32_t index) {
  Host_Call([&](IHostInterface* h) { return h->MoveAd(x, y, pageX, pageY, quarterTurns, index); });
}
void Host_SetAdVisible(int32_t index, bool visible) {
  Host_Call([&](IHostInterface* h) { return h->SetAdVisible(index, visible); });
}
bool Host_IsAdVisible(int32_t index) {
  bool value = false;
  Host_Call([&](IHostInterface* h) { return h->IsAdVisible(index, &value); });
  return value;
}

// Makes the per-ad queries, so Host_GetAdX(2) asks the host's GetAdX for index 2. The index is not
// checked here, and 0 comes back when no host is set.
#define HOST_AD_QUERY(NAME)                                          \
  int32_t Host_##NAME(int32_t index) {                               \
    int32_t value = 0;                                               \
    Host_Call([&](IHostInterface* h) { return h->NAME(index, &value); }); \
    return value;                                                    \
  }
HOST_AD_QUERY(GetAdX)
HOST_AD_QUERY(GetAdY)
HOST_AD_QUERY(GetAdDisplayWidth)
HOST_AD_QUERY(GetAdDisplayHeight)
#undef HOST_AD_QUERY

int32_t Host_GetAdCount() {
  int32_t value = 0;
  Host_Call([&](IHostInterface* h) { return h->GetAdCount(&value); });
  return value;
}

void Host_LogAnalyticsEvent(const char* name) {
  Host_Call([&](IHostInterface* h) { return h->LogAnalyticsEvent(name); });
}
// The arrays travel as bare pointers, so pairCount is the only length given to the host and must
// hold for both keys and values.
void Host_LogAnalyticsEventParams(const char* name, int32_t pairCount, const char* const* keys,
                                  const char* const* values) {
  Host_Call([&](IHostInterface* h) { return h->LogAnalyticsEventParams(name, pairCount, keys, values); });
}
void Host_LogTrackingEvent(const char* name, const char* label, int32_t value) {
  Host_Call([&](IHostInterface* h) { return h->LogTrackingEvent(name, label, value); });
}

// No list is kept on this side. Each product call goes straight to the host, so keeping begin,
// adds and end in order is up to the caller.
void Host_BeginProductList(bool sandbox) {
  Host_Call([&](IHostInterface* h) { return h->BeginProductList(sandbox ? 1 : 0); });
}
void Host_AddProduct(const char* json) {
  Host_Call([&](IHostInterface* h) { return h->AddProduct(json); });
}
void Host_EndProductList() {
  Host_Call([](IHostInterface* h) { return h->EndProductList(); });
}
void Host_AcquireProduct(const char* productId, int32_t request) {
  Host_Call([&](IHostInterface* h) { return h->AcquireProduct(productId, request); });
}
void Host_ConsumeProduct(const char* productId) {
  Host_Call([&](IHostInterface* h) { return h->ConsumeProduct(productId); });
}

// Gives two answers: the result says whether there is a window, and *fullScreen its state. Both
// are preset to false, so they are defined without a host too. fullScreen must not be null, as it
// is written before the host is looked up.
bool Host_GetWindowFullScreen(bool* fullScreen) {
  bool hasWindow = false;
  *fullScreen = false;
  Host_Call([&](IHostInterface* h) { return h->GetWindowFullScreen(&hasWindow, fullScreen); });
  return hasWindow;
}

void Host_SetWindowFullScreen(bool fullScreen) {
  Host_Call([&](IHostInterface* h) { return h->SetWindowFullScreen(fullScreen); });
}

void Host_SetWindowSize(int32_t width, int32_t height) {
  Host_Call([&](IHostInterface* h) { return h->SetWindowSize(width, height); });
}

void Host_SetWindowCaption(const char* caption) {
  Host_Call([&](IHostInterface* h) { return h->SetWindowCaption(caption != nullptr ? caption : ""); });
}

void Host_SetDebugOutput(const char* address, int32_t port) {
  Host_Call([&](IHostInterface* h) { return h->SetDebugOutput(address, port); });
}

// Does not use Host_Call, because this is where console output ends up and a failing host would
// turn a print into an exception. A null text is skipped here, whereas the tile setters send an
// empty one.
void Host_OutputDebugText(const char* text) {
  IHostInterface* host = g_pHostInterface.load();
  if (host != nullptr && text != nullptr) host->OutputDebugText(text);
}
