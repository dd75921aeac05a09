// Reals to integers, one place for each rule. A number of game code becomes
// an integer in one of five ways, and each caller names the way by the family
// of the function it calls:
//
// - Bits (Real_Bits...): the number is a bit pattern. It is truncated toward
//   zero to 64 bits and keeps its low word, never clamped: a colour past 2^31
//   (alpha in the top byte) keeps its bits, 2^32 + 5 gives 5, and -inf gives
//   0 like NaN. The bitwise operators and shifts, the signed integer items of
//   buffers and colours read numbers this way.
// - Item (Real_Item...): the number is an unsigned or byte item of a buffer.
//   Unlike Bits these are held at one end: an unsigned item of a negative
//   number (or NaN) is 0, and a byte item is the low byte of the truncation
//   held to the 32-bit range (256 gives 0, 1e10 gives 0xFF, -1e10 gives 0).
// - Quantity (Real_Quantity...): the number is a position, a count, a size, a
//   name (an index, an id, a handle) or a coordinate. It keeps its sign and
//   size: a number beyond the 32-bit range holds that range's end (NaN gives
//   0), so 2^32 + id gives INT32_MAX, which names nothing and which every
//   table refuses, and -2^32 gives INT32_MIN, which every range check
//   refuses. It never wraps onto a live thing.
// - Index (Real_Index...): the number names a data structure or a position
//   in one. As Quantity, but NaN gives -1, which names no structure and which
//   every position check refuses (0 would name the first of each).
// - Within (Real_Within...): the number is a handle or a value whose reader
//   refuses what lies beyond the 32-bit range rather than holding its end:
//   the truncation when it fits, else the answer the caller names (NaN too),
//   such as -1 for a handle that names nothing or 0 for a value left out.
//
// Real_ToInt64 is the truncation all families start from: toward zero,
// holding the ends of the 64-bit range for reals beyond it (NaN gives 0), so
// no real converts with undefined behaviour.
//
// A number of game code becomes an integer only here: a raw cast of one
// elsewhere is undefined for NaN and numbers beyond the range, and
// tests/structure/raw_real_casts.py refuses it.
#pragma once

#include <cmath>
#include <cstdint>

inline int64_t Real_ToInt64(double value) {
  if (value >= -9223372036854775808.0 && value < 9223372036854775808.0) return int64_t(value);
  if (std::isnan(value)) return 0;
  return value > 0.0 ? INT64_MAX : INT64_MIN;
}

// --- Bits -------------------------------------------------------------------

// The low 32 bits of a 64-bit integer, as a signed word.
inline int32_t Real_BitsLowWord(int64_t value) { return int32_t(uint32_t(uint64_t(value))); }

// Truncated toward zero, then the low word.
inline int32_t Real_BitsToInt32(double value) { return Real_BitsLowWord(Real_ToInt64(value)); }

// Rounded to the nearest integer, halves to the even neighbour, then the low
// word.
inline int32_t Real_BitsRoundToInt32(double value) { return Real_BitsToInt32(std::nearbyint(value)); }

// --- Item ---------------------------------------------------------------------

// Negative reals and NaN give 0; others the low word of the truncation.
inline uint32_t Real_ItemUInt32(double value) {
  return value > 0.0 ? uint32_t(uint64_t(Real_ToInt64(value))) : 0u;
}

// A byte item: the truncation held at the ends of the 32-bit range, then its
// low byte (so 256 gives 0 and 1e10 gives 0xFF).
inline uint8_t Real_ItemByte(double value) {
  if (value >= -2147483648.0 && value < 2147483648.0) return uint8_t(int32_t(value));
  if (std::isnan(value)) return 0;
  return value > 0.0 ? 0xFFu : 0x00u;
}

// --- Quantity ---------------------------------------------------------------

// Truncated toward zero, clamped to the 32-bit range; NaN gives 0.
inline int32_t Real_QuantityToInt32(double value) {
  if (value >= -2147483648.0 && value < 2147483648.0) return int32_t(value);
  if (std::isnan(value)) return 0;
  return value > 0.0 ? INT32_MAX : INT32_MIN;
}

// Rounded to the nearest integer, halves to the even neighbour, then clamped.
inline int32_t Real_QuantityRoundToInt32(double value) { return Real_QuantityToInt32(std::nearbyint(value)); }

// Truncated toward zero, clamped to the unsigned 32-bit range; NaN gives 0.
inline uint32_t Real_QuantityToUInt32(double value) {
  if (value > 0.0 && value < 4294967295.0) return uint32_t(value);
  return value >= 4294967295.0 ? UINT32_MAX : 0u;
}

// A 64-bit integer clamped to the 32-bit range.
inline int32_t Real_QuantityOfInt64(int64_t value) {
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
}

// --- Index ----------------------------------------------------------------------

// Truncated toward zero, clamped to the 32-bit range; NaN gives -1.
inline int32_t Real_IndexToInt32(double value) { return std::isnan(value) ? -1 : Real_QuantityToInt32(value); }

// Rounded to the nearest integer, halves to the even neighbour, then clamped;
// NaN gives -1.
inline int32_t Real_IndexRoundToInt32(double value) {
  return std::isnan(value) ? -1 : Real_QuantityRoundToInt32(value);
}

// --- Within ---------------------------------------------------------------------

// Whether the truncation toward zero lies in the 32-bit range (false for NaN).
inline bool Real_WithinInt32(double value) { return value > -2147483649.0 && value < 2147483648.0; }

// Truncated toward zero when that lies in the 32-bit range, else outside
// (NaN and the infinities too).
inline int32_t Real_WithinToInt32(double value, int32_t outside) {
  return Real_WithinInt32(value) ? int32_t(value) : outside;
}

// Truncated toward zero when the number lies within +-9e18 (inside the 64-bit
// range with room to spare), else outside (NaN and the infinities too). The
// readers of texture values take them this way.
inline int64_t Real_WithinToInt64(double value, int64_t outside) {
  return value >= -9.0e18 && value <= 9.0e18 ? int64_t(value) : outside;
}
