/*
 * Turns the keys of one ini section into runner flags and calls to the host. Runner_ReadOptions
 * replaces the kept document, lets the input code read it, then passes it to Options_ReadHost,
 * which handles the services before orientation, debugging and the debugger's addresses. Texts
 * that must outlive the read are memory-manager copies owned by g_HostOptions: Options_Store swaps
 * them in and Options_Free releases them. Order matters in places, since later keys can override
 * flags set by earlier ones.
 */
#include "Files/Startup/Runner_Options.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/IniFile.h"
#include "Files/Code/VMState.h"
#include "Files/Graphics_API/D3DDevice.h"
#include "Files/IO/Input/IO_Main.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Startup/Runner_Main.h"
#include "Memory/MemoryManager.h"
#include "Files/Host/HostInterface.h"

IniFile* g_pOptionsIni = nullptr;

namespace {

constexpr const char* kSection = "WinPhone";

// Presence is tested apart from the value, so that for most switches an absent key leaves the
// current setting alone while a present "0" turns it off.
bool Options_Has(IniFile* ini, const char* key) { return ini->FindKey(kSection, key) != nullptr; }
// A value counts as set when its integer conversion is not 0.
bool Options_IsSet(IniFile* ini, const char* key) { return std::atoi(ini->ReadString(kSection, key, "0")) != 0; }

// A copy of the value without one pair of enclosing double quotes.
char* Options_Unquoted(IniFile* ini, const char* key) {
  const char* value = ini->ReadString(kSection, key, nullptr);
  if (value == nullptr) return nullptr;
  size_t length = std::strlen(value);
  // The length test keeps a lone quote from counting as both the opening and the closing one. A
  // quoted abc has length 5 and yields the 3 characters after the first quote.
  if (length >= 2 && value[0] == '"' && value[length - 1] == '"') {
    value++;
    length -= 2;
  }
  return MemoryManager_StrNDup(value, length, __FILE__, __LINE__);
}

// Takes ownership of text and frees what the slot held, so reading the options again does not
// leak. The slot must hold null or a memory-manager block.
void Options_Store(char** slot, char* text) {
  MemoryManager::Free(*slot);
  *slot = text;
}

// The advertising units: the key's text split at every "|" and double quote,
// empty pieces dropped; pieces alternate unit id and ad type.
void Options_AddAdUnits(const char* list) {
  std::vector<std::string> pieces;
  std::string piece;
  for (const char* p = list;; p++) {
    // The terminator counts as a separator too, so the last piece is stored before the loop ends.
    // The text a|1|b|2 gives the pieces a, 1, b, 2.
    if (*p == '|' || *p == '"' || *p == '\0') {
      if (!piece.empty()) pieces.push_back(piece);
      piece.clear();
      if (*p == '\0') break;
    } else {
      piece += *p;
    }
  }
  int32_t index = 0;
  // Testing i + 1 keeps an id without a type from being used (5 pieces give 2 units) and, unlike
  // size() - 1, cannot wrap on an empty list.
  for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
    const int32_t type = std::atoi(pieces[i + 1].c_str());
    // In test mode the listed id is ignored and the type alone picks the unit: 1, 2, or the last
    // name for every other type.
    if (g_HostOptions.advertisingTestMode) {
      const char* unit = type == 1 ? "Image300_50" : (type == 2 ? "TextAd" : "Image480_80");
      Host_AddAdUnit("test_client", unit, type, index);
    } else {
      Host_AddAdUnit(g_HostOptions.pAdvertisingAppID, pieces[i].c_str(), type, index);
    }
    index++;
  }
}

}  // namespace

void Options_ReadHostServices(IniFile* ini) {
  if (Options_Has(ini, "IAPSandbox")) g_HostOptions.iapSandbox = Options_IsSet(ini, "IAPSandbox");

  // The application id and the test mode must be settled before Options_AddAdUnits runs, because
  // it reads both from g_HostOptions.
  char* appID = Options_Unquoted(ini, "KVAdvertisingAppID");
  Options_Store(&g_HostOptions.pAdvertisingAppID,
                appID != nullptr ? appID : MemoryManager_StrDup("NoAppID", __FILE__, __LINE__));
  if (Options_Has(ini, "KVAdvertising")) {
    // UseTestAds counts by its presence, whatever its value; the host is asked only when the key
    // is absent.
    g_HostOptions.advertisingTestMode = Options_Has(ini, "UseTestAds") || Host_GetAdsTestMode();
    const char* units = ini->ReadString(kSection, "KVAdvertisingKey", nullptr);
    if (units != nullptr) Options_AddAdUnits(units);
  }

  // Only one of the two services starts: TrackingID is looked at only when FlurryId is absent.
  if (Options_Has(ini, "FlurryId")) {
    Options_Store(&g_HostOptions.pAnalyticsID, Options_Unquoted(ini, "FlurryId"));
    Host_StartAnalyticsSession(g_HostOptions.pAnalyticsID);
    g_HostOptions.analyticsStarted = true;
  } else if (Options_Has(ini, "TrackingID")) {
    Options_Store(&g_HostOptions.pTrackingID, Options_Unquoted(ini, "TrackingID"));
    Host_StartTrackingSession(g_HostOptions.pTrackingID);
    g_HostOptions.trackingStarted = true;
  }

  if (Options_Has(ini, "DebugOutputIP") && Options_Has(ini, "DebugOutputPort")) {
    char* address = Options_Unquoted(ini, "DebugOutputIP");
    Host_SetDebugOutput(address, std::atoi(ini->ReadString(kSection, "DebugOutputPort", "0")));
    // The address is a temporary copy, so the host must not rely on this pointer after the call
    // above returns.
    MemoryManager::Free(address);
    g_HostDebugOutput = true;
  }
}

void Options_ReadHost(IniFile* ini) {
  if (ini == nullptr) return;
  Options_ReadHostServices(ini);

  struct Orientation {
    const char* key;
    bool* allowed;
  };
  const Orientation orientations[] = {{"OrientLandscape", &g_HostOptions.orientLandscape},
                                      {"OrientLandscapeFlipped", &g_HostOptions.orientLandscapeFlipped},
                                      {"OrientPortrait", &g_HostOptions.orientPortrait},
                                      {"OrientPortraitFlipped", &g_HostOptions.orientPortraitFlipped}};
  // Unlike the other switches, an absent key allows the orientation; only a present key that
  // converts to 0 forbids it.
  for (const Orientation& o : orientations) *o.allowed = !Options_Has(ini, o.key) || Options_IsSet(ini, o.key);
  // The arguments go landscape, portrait, then the two flipped ones, which is not the order of the
  // table above.
  Display_SetOrientationLock(g_HostOptions.orientLandscape, g_HostOptions.orientPortrait,
                             g_HostOptions.orientLandscapeFlipped, g_HostOptions.orientPortraitFlipped);

  if (Options_Has(ini, "Debug")) {
    g_CommandLine.debugMode = Options_IsSet(ini, "Debug");
    if (g_CommandLine.debugMode) {
      g_CommandLine.debugOverlayFlags = 2;
      Physics_Init();
    }
  }
  if (Options_Has(ini, "Trace")) g_VMState.callTrace = Options_IsSet(ini, "Trace") ? 1 : 0;
  if (Options_Has(ini, "NewDebugger")) g_CommandLine.debuggerRequested = Options_IsSet(ini, "NewDebugger");

  const char* debugIP = ini->ReadString(kSection, "debugIP", nullptr);
  if (debugIP != nullptr) {
    Options_Store(&g_HostOptions.pDebuggerAddress, MemoryManager_StrDup(debugIP, __FILE__, __LINE__));
    // The kept text is a private copy, so it can be cut in place at the last colon: host:6502
    // becomes host and port 6502. Without a colon the port stays as it was. This runs after
    // NewDebugger is read, so a port here requests the debugger even when that key is 0.
    char* colon = std::strrchr(g_HostOptions.pDebuggerAddress, ':');
    if (colon != nullptr) {
      *colon = '\0';
      g_HostOptions.debuggerPort = std::atoi(colon + 1);
      g_CommandLine.debuggerRequested = true;
    }
    DebugConsole->Output("debugIP=%s Port=%d\n", g_HostOptions.pDebuggerAddress, g_HostOptions.debuggerPort);
  }
  const char* listenIP = ini->ReadString(kSection, "debugListenIP", nullptr);
  if (listenIP != nullptr) {
    Options_Store(&g_HostOptions.pDebuggerListenAddress, MemoryManager_StrDup(listenIP, __FILE__, __LINE__));
  }
}

void Options_RestartAnalytics() {
  if (g_HostOptions.analyticsStarted) Host_StartAnalyticsSession(g_HostOptions.pAnalyticsID);
}

void Runner_ReadOptions(const char* path) {
  delete g_pOptionsIni;
  g_pOptionsIni = new IniFile(path, true);
  IO_ReadOptions(g_pOptionsIni);
  Options_ReadHost(g_pOptionsIni);
}

void Options_Free() {
  delete g_pOptionsIni;
  g_pOptionsIni = nullptr;
  MemoryManager::Free(g_HostOptions.pAdvertisingAppID);
  MemoryManager::Free(g_HostOptions.pAnalyticsID);
  MemoryManager::Free(g_HostOptions.pTrackingID);
  MemoryManager::Free(g_HostOptions.pDebuggerAddress);
  MemoryManager::Free(g_HostOptions.pDebuggerListenAddress);
  // Clears the pointers just freed, so a later Options_Store or Options_Free does not free them
  // twice. The values are positional and must follow the declaration order of the struct's
  // members.
  g_HostOptions = {true, true, true, true, false, nullptr, false, nullptr, false, nullptr, false, nullptr, 0, nullptr};
}
