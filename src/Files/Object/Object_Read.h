// Bounded reading of the game-world records (OBJT, ROOM, TMLN): every word is
// read through the loader's range check, offsets are added in 64 bits, and the
// first read outside the image sets `bad` and gives 0 from then on, so a
// loader reads a whole record and checks once.
#pragma once

#include <cstdint>
#include <cstring>

#include "Files/Runner/Runner_Load.h"

struct GameRecordReader {
  const uint8_t* base;  // the image the offsets count from
  bool bad = false;

  explicit GameRecordReader(const uint8_t* image) : base(image) {}

  // 1 when [at, at + bytes) lies inside the image.
  bool Fits(uint64_t at, uint64_t bytes) {
    if (bad) return false;
    if (at > 0xFFFFFFFFull || bytes > 0xFFFFFFFFull || GameFile_InRange(uint32_t(at), uint32_t(bytes)) == 0) {
      bad = true;
      return false;
    }
    return true;
  }
  uint32_t U32(uint64_t at) { return Fits(at, 4) ? GameFile_U32(base + at) : 0; }
  int32_t I32(uint64_t at) { return int32_t(U32(at)); }
  float F32(uint64_t at) {
    const uint32_t bits = U32(at);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // The text whose offset is the word at `at`: null for 0; a text outside the
  // image sets bad.
  const char* Text(uint64_t at) {
    const uint32_t offset = U32(at);
    if (bad) return nullptr;
    bool outside = false;
    const char* text = GameFile_Text(offset, &outside);
    if (outside) bad = true;
    return text;
  }
  // A count followed by `count` words at `at`: the count, or 0 with bad set
  // when the words do not fit.
  uint32_t List(uint64_t at) {
    const uint32_t count = U32(at);
    if (bad || !Fits(at + 4, uint64_t(count) * 4)) return 0;
    return count;
  }
};
