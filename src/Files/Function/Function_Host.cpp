/*
 * Checks script arguments and passes them on to the host. Handlers that can stop early store a
 * default result first, so a rejected call still returns a defined value. The analytics builtins
 * don't reach the host themselves: they go through the two Analytics_ functions near the end,
 * which pick the service from g_HostOptions at each event. The names are bound in three tables,
 * one per Register function, so each group can take its own place in the registration order.
 */
#include "Files/Function/Function_Host.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_CheckArguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Function.h"
#include "Files/Base/HostOptions.h"
#include "Memory/MemoryManager.h"
#include "Files/Host/HostInterface.h"

namespace {

// Local files are never handed to the host's opener.
bool IsFileAddress(const char* url) { return std::strlen(url) >= 6 && strncasecmp(url, "file:/", 6) == 0; }

// url_open, url_open_ext and url_open_full: only the address is used.
void F_URLOpen(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  // One to three arguments pass because url_open_ext and url_open_full both land here.
  if (argc < 1 || argc > 3) {
    Code_RuntimeError("Illegal argument count", false);
    return;
  }
  if (RValue_Kind(&arg[0]) != VALUE_STRING) {
    Code_RuntimeError("Illegal argument type", false);
    return;
  }
  // A null text becomes "" because IsFileAddress runs strlen on it.
  const char* url = arg[0].pString != nullptr ? arg[0].pString : "";
  // A file address in any letter case, such as "FILE:/x", ends with result 0 and no error message.
  if (IsFileAddress(url)) return;
  Code_ReturnReal(Result, Host_OpenURL(url));
}

// url_open takes exactly one argument.
void F_URLOpenOne(RValue& Result, CInstance* self, CInstance* other, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  // The exact count must be tested before forwarding, since F_URLOpen alone would let two or three
  // arguments through.
  if (!Builtin_CheckCount(argc, 1)) return;
  F_URLOpen(Result, self, other, argc, arg);
}

void F_URLGetDomain(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnString(Result, "localhost"); }

void F_OSIsNetworkConnected(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, Host_IsNetworkConnected() ? 1.0 : 0.0);
}

void F_OSPowerSaveEnable(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  // The result is 0 either way. A value of 0.5 switches power saving off and 0.6 switches it on; a
  // wrong count or a non-number leaves the setting as it was.
  if (argc == 1 && Builtin_IsNumber(&arg[0])) Host_SetPowerSave(Code_GetArgReal(arg, 0) > 0.5 ? 1 : 0);
}

void F_AnalyticsEvent(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnString(Result, "");
  if (argc == 1 && RValue_Kind(&arg[0]) == VALUE_STRING && arg[0].pString != nullptr) Analytics_LogEvent(arg[0].pString);
}

// analytics_event_ext(name, key1, value1, key2, value2, ...): an unpaired last
// argument is ignored; one malformed pair sends nothing.
void F_AnalyticsEventExt(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnString(Result, "");
  if (argc < 1 || RValue_Kind(&arg[0]) != VALUE_STRING || arg[0].pString == nullptr) return;
  // Four arguments give (4 - 1) / 2 = 1 pair, so arg[3] is the ignored one; two arguments give 0
  // pairs and send the plain event.
  const int32_t pairs = (argc - 1) / 2;
  if (pairs == 0) {
    Analytics_LogEvent(arg[0].pString);
    return;
  }
  // The keys point into the script's own strings, so they are good only for the length of this
  // call.
  std::vector<const char*> keys(size_t(pairs), nullptr);
  std::vector<double> values(size_t(pairs), 0.0);
  for (int32_t i = 0; i < pairs; i++) {
    // Pair i sits at 1 + 2i and 2 + 2i: pair 1 is arg[3] and arg[4].
    const RValue* key = &arg[1 + 2 * i];
    if (RValue_Kind(key) != VALUE_STRING || key->pString == nullptr || !Builtin_IsNumber(&arg[2 + 2 * i])) {
      Code_ShowError("malformed analytics parameter must be string, number pair", false);
      return;
    }
    keys[size_t(i)] = key->pString;
    values[size_t(i)] = Code_GetArgReal(arg, 2 + 2 * i);
  }
  Analytics_LogEventParams(arg[0].pString, pairs, keys.data(), values.data());
}

constexpr BuiltinRecord kURLs[] = {
    {"url_open", F_URLOpenOne, 1},       {"Kivo_OpenURL", F_URLOpenOne, 1},
    {"url_open_ext", F_URLOpen, 2},      {"Kivo_OpenURL_ext", F_URLOpen, 2},
    {"url_open_full", F_URLOpen, 3},     {"Kivo_OpenURL_full", F_URLOpen, 3},
    {"url_get_domain", F_URLGetDomain, 1},
};

constexpr BuiltinRecord kNetworkState[] = {
    {"os_is_network_connected", F_OSIsNetworkConnected, 0},
    {"os_powersave_enable", F_OSPowerSaveEnable, 1},
};

// The _ext entry takes any count, so its handler tests argc itself.
constexpr BuiltinRecord kAnalytics[] = {
    {"analytics_event", F_AnalyticsEvent, 1},
    {"analytics_event_ext", F_AnalyticsEventExt, kArgCountAny},
};

}  // namespace

void Analytics_LogEvent(const char* name) {
  // When both services are started, only this one gets the event.
  if (g_HostOptions.analyticsStarted) {
    Host_LogAnalyticsEvent(name);
  } else if (g_HostOptions.trackingStarted) {
    Host_LogTrackingEvent(name, "", 0);
  }
}

void Analytics_LogEventParams(const char* name, int32_t pairCount, const char* const* keys, const double* values) {
  // The tracking branch reads keys[0] and values[0], so at least one pair is required.
  if (pairCount <= 0) return;
  if (g_HostOptions.analyticsStarted) {
    // The strings own the characters that valueTexts points to. The vector gets its full size here
    // and must not grow later, as moved strings would leave those pointers dangling.
    std::vector<std::string> texts(static_cast<size_t>(pairCount));
    std::vector<const char*> valueTexts(static_cast<size_t>(pairCount));
    for (size_t i = 0; i < texts.size(); i++) {
      texts[i] = std::to_string(Real_QuantityToInt32(values[i]));
      valueTexts[i] = texts[i].c_str();
    }
    Host_LogAnalyticsEventParams(name, pairCount, keys, valueTexts.data());
  } else if (g_HostOptions.trackingStarted) {
    Host_LogTrackingEvent(name, keys[0], Real_QuantityToInt32(values[0]));
  }
}

void Function_URLs_Register() { Code_Function_AddTable(kURLs); }
void Function_NetworkState_Register() { Code_Function_AddTable(kNetworkState); }
void Function_Analytics_Register() { Code_Function_AddTable(kAnalytics); }
