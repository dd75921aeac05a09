// Field walkers of saved games: a record's fields are listed once, in a
// function template that calls the walker for each field in order, and the
// same list writes the record (SaveFieldWriter) and reads it back
// (SaveFieldReader). Booleans are s32 0 or 1 and read back true when not 0.
#pragma once

#include <cmath>
#include <cstdint>

#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_RValue.h"

struct SaveFieldWriter {
  IValueStream* stream;

  void S32(const int32_t& v) { stream->WriteS32(v); }
  void U32(const uint32_t& v) { stream->WriteS32(int32_t(v)); }
  void F32(const float& v) { stream->WriteF32(v); }
  void Bool(const bool& v) { stream->WriteS32(v ? 1 : 0); }
  // A float kept as an integer: truncated towards 0, its low 32 bits.
  void TruncatedF32(const float& v) { stream->WriteS32(Real_QuantityToInt32(v)); }
};

// Stops at the first field the data cannot give: ok is false from then on
// and the fields after it keep their values.
struct SaveFieldReader {
  IValueStream* stream;
  bool ok = true;

  void S32(int32_t& v) {
    if (ok) ok = stream->ReadS32(&v);
  }
  void U32(uint32_t& v) {
    int32_t n = 0;
    if (ok && (ok = stream->ReadS32(&n))) v = uint32_t(n);
  }
  void F32(float& v) {
    if (ok) ok = stream->ReadF32(&v);
  }
  void Bool(bool& v) {
    int32_t n = 0;
    if (ok && (ok = stream->ReadS32(&n))) v = n != 0;
  }
  void TruncatedF32(float& v) {
    int32_t n = 0;
    if (ok && (ok = stream->ReadS32(&n))) v = float(n);
  }
};
