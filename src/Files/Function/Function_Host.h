// The builtins that are plain calls of the host: opening addresses, network
// state, power saving and analytics events. Each reads its arguments, makes
// one host call and returns what the host answered.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

// An analytics event to whichever service the options started: the first
// (its own event calls) or else the second (a tracking event with an empty
// label and 0); none started sends nothing.
void Analytics_LogEvent(const char* name);
// An event with (key, value) pairs: the first service gets every pair, the
// value written as a whole number ("%d", toward zero); the second service the
// first pair only.
void Analytics_LogEventParams(const char* name, int32_t pairCount, const char* const* keys, const double* values);

// url_open and its kin, with url_get_domain.
void Function_URLs_Register();
// os_is_network_connected and os_powersave_enable.
void Function_NetworkState_Register();
// analytics_event and analytics_event_ext.
void Function_Analytics_Register();
