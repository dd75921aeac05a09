// The component's one reference to the host's IHostInterface and the wrappers
// through which the rest of the runner calls the host. Each wrapper calls the
// method on the held interface and raises a failure status as a
// PlatformException, which the runtime-class boundary turns back into a status.
// Texts go in and come out as UTF-8; a text result is a new text the caller
// frees with MemoryManager::Free. Without an interface a wrapper does nothing
// and gives 0, false or null.
#pragma once

#include <cstdint>

#include "Files/Host/IHostInterface.h"

// The held interface (null until Direct3DBackground::SetHostInterface).
Scallenwick::IHostInterface* Host_GetInterface();
// Holds the interface (null releases it) and routes the console's host output
// to it.
void Host_SetInterface(Scallenwick::IHostInterface* host);

void Host_Initialise();
// Shows a fatal error's box to the user (a window host's message box) and
// returns once it was seen; nothing without a host.
void Host_ShowErrorBox(const char* box);
// The end-of-game notice, given to the host once per run however many paths
// reach it (the frame state machine, then the last step of the shutdown).
void Host_NotifyExit(Scallenwick::IHostInterface* host);
void Host_NotifyExitGlobal();
// Whether the host has been told of the end of the game; Reset allows a new
// notice (a new component).
bool Host_ExitNotified();
void Host_ResetExitNotice();

// Live tiles.
void Host_SetTileTitle(const char* text);
void Host_SetTileBackTitle(const char* text);
void Host_SetTileBackContent(const char* text);
void Host_SetTileBackContentWide(const char* text);
void Host_SetTileFrontImage(const char* text);
void Host_SetTileFrontImageSmall(const char* text);
void Host_SetTileFrontImageWide(const char* text);
void Host_SetTileBackImage(const char* text);
void Host_SetTileBackImageWide(const char* text);
void Host_SetTileIconImage(const char* text);
void Host_SetTileSmallIconImage(const char* text);
void Host_SetTileSmallBackgroundImage(const char* text);
void Host_SetTileWideContent(const char* text, int32_t value);
void Host_SetTileCount(int32_t count);
void Host_SetTileBackgroundColour(int32_t red, int32_t green, int32_t blue);
void Host_SetTileCycleImages(const char* const* texts, int32_t count);
// Dialogs; a null caption is passed as "".
void Host_ShowMessageAsync(const char* caption, const char* text, int32_t id);
void Host_ShowQuestionAsync(const char* caption, const char* text, int32_t id);
void Host_GetLoginAsync(const char* caption, const char* text, int32_t id);
void Host_GetStringAsync(const char* caption, const char* text, const char* def, int32_t id);
// 1.0 when the host answered true, else 0.0.
double Host_OpenURL(const char* url);
void Host_HttpGet(const char* url, int32_t id);
void Host_HttpPost(const char* url, const char* body, int32_t id);
// bodyLength: the bytes of body (a buffer may hold NULs); -1 for a text.
void Host_HttpRequest(const char* url, const char* method, const char* headers, const char* body, int32_t bodyLength,
                      int32_t id);
char* Host_GetLanguage();
char* Host_GetRegion();

// This platform's number (os_type's os_winphone), which the debugger link and
// the profiler write too.
constexpr int32_t kOSWinPhone = 7;

// Device facts, per-frame calls and start-up settings.
int32_t Host_GetDeviceType();
double Host_GetOSVersion();
bool Host_IsNetworkConnected();
// Whether the user's own music plays (raises a failed call).
bool Host_IsOtherMusicPlaying();
float Host_GetDisplayDpi();
char* Host_GetDeviceIdentifier();
// The host's device text (machine and user), or null; a C-heap text.
char* Host_GetDeviceString();
void Host_GetTilt(double* x, double* y, double* z);
void Host_FrameUpdate();
void Host_SetPowerSave(int32_t on);
bool Host_GetAdsTestMode();
void Host_AddAdUnit(const char* appId, const char* unitId, int32_t type, int32_t index);
void Host_StartAnalyticsSession(const char* id);
void Host_StartTrackingSession(const char* id);
// Advertising units, by index.
void Host_ShowAd(int32_t x, int32_t y, int32_t pageX, int32_t pageY, int32_t quarterTurns, int32_t index);
void Host_MoveAd(int32_t x, int32_t y, int32_t pageX, int32_t pageY, int32_t quarterTurns, int32_t index);
void Host_SetAdVisible(int32_t index, bool visible);
bool Host_IsAdVisible(int32_t index);
int32_t Host_GetAdX(int32_t index);
int32_t Host_GetAdY(int32_t index);
int32_t Host_GetAdDisplayWidth(int32_t index);
int32_t Host_GetAdDisplayHeight(int32_t index);
int32_t Host_GetAdCount();
// Analytics events: plain, with name and value texts, and of the second
// (tracking) service.
void Host_LogAnalyticsEvent(const char* name);
void Host_LogAnalyticsEventParams(const char* name, int32_t pairCount, const char* const* keys,
                                  const char* const* values);
void Host_LogTrackingEvent(const char* name, const char* label, int32_t value);
// The store: the product list (one JSON text a product), a purchase with its
// request number, a consumption. The answers come back through the
// component's store notices.
void Host_BeginProductList(bool sandbox);
void Host_AddProduct(const char* json);
void Host_EndProductList();
void Host_AcquireProduct(const char* productId, int32_t request);
void Host_ConsumeProduct(const char* productId);
// The host's window, where it has one (headless there is none): its
// full-screen state (false when there is no window: the caller keeps its own
// answer), and the setters, which do nothing without a window.
bool Host_GetWindowFullScreen(bool* fullScreen);
void Host_SetWindowFullScreen(bool fullScreen);
void Host_SetWindowSize(int32_t width, int32_t height);
void Host_SetWindowCaption(const char* caption);
void Host_SetDebugOutput(const char* address, int32_t port);
// The console's host output; a failure is ignored (it may run on any thread).
void Host_OutputDebugText(const char* text);
