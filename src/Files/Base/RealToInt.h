// Reals to integers, one place for each rule. A real goes to 64 bits truncated
// toward zero, holding the ends of the range for reals beyond it (NaN gives
// 0), so no real converts with undefined behaviour. A real goes to 32 bits
// through that 64-bit integer and keeps its low word, never clamped: a colour
// past 2^31 (alpha in the top byte) keeps its bits, and -inf gives 0 like NaN.
// The operators of game code, the virtual machine's conversions and the typed
// items of buffers take this way. Where a rule holds the ends of the 32-bit
// range instead (round and the rounded arguments of builtins), the saturating
// forms below apply.
#pragma once

#include <cmath>
#include <cstdint>

inline int64_t Real_ToInt64(double value) {
  if (value >= -9223372036854775808.0 && value < 9223372036854775808.0) return int64_t(value);
  if (std::isnan(value)) return 0;
  return value > 0.0 ? INT64_MAX : INT64_MIN;
}

// The low 32 bits of a 64-bit integer, as a signed word.
inline int32_t Real_LowWord(int64_t value) { return int32_t(uint32_t(uint64_t(value))); }

// Truncated toward zero, then the low word.
inline int32_t Real_ToInt32(double value) { return Real_LowWord(Real_ToInt64(value)); }

// Rounded to the nearest integer, halves to the even neighbour, then the low
// word.
inline int32_t Real_RoundToInt32(double value) { return Real_ToInt32(std::nearbyint(value)); }

// Negative reals and NaN give 0; others the low word of the truncation.
inline uint32_t Real_ToUInt32(double value) { return value > 0.0 ? uint32_t(uint64_t(Real_ToInt64(value))) : 0u; }

// Truncated toward zero, clamped to the 32-bit range; NaN gives 0.
inline int32_t Real_ToInt32Saturating(double value) {
  if (value >= -2147483648.0 && value < 2147483648.0) return int32_t(value);
  if (std::isnan(value)) return 0;
  return value > 0.0 ? INT32_MAX : INT32_MIN;
}

// Rounded to the nearest integer, halves to the even neighbour, then clamped.
inline int32_t Real_RoundToInt32Saturating(double value) { return Real_ToInt32Saturating(std::nearbyint(value)); }
