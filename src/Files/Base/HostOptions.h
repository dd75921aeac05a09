// The platform's settings from options.ini that areas below the loader read
// (Runner_ReadOptions fills them).
#pragma once

#include <cstdint>

struct HostOptions {
  bool orientLandscape;
  bool orientPortrait;
  bool orientLandscapeFlipped;
  bool orientPortraitFlipped;
  bool iapSandbox;
  char* pAdvertisingAppID;   // memory-manager text; "NoAppID" when not given
  bool advertisingTestMode;
  char* pAnalyticsID;        // memory-manager texts, or null
  bool analyticsStarted;
  char* pTrackingID;
  bool trackingStarted;
  char* pDebuggerAddress;    // "debugIP" before its last ':'
  int32_t debuggerPort;
  char* pDebuggerListenAddress;  // "debugListenIP": where the debugger server listens (null: loopback)
};
extern HostOptions g_HostOptions;
