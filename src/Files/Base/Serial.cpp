/*
 * Counts serials up from 1 in one atomic, so concurrent callers get different values.
 */
#include "Files/Base/Serial.h"

#include <atomic>

int64_t Serial_Next() {
  static std::atomic<int64_t> s_Last{0};
  return ++s_Last;
}
