// A value stream over memory, for tests of the byte forms of values and
// variable maps: what is written collects in bytes, reads take from pos on.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Files/Code/Code_RValue.h"

class MemoryValueStream : public IValueStream {
 public:
  void WriteBytes(const void* data, uint32_t n) override {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + n);
  }
  uint32_t ReadBytes(void* data, uint32_t n) override {
    const size_t left = bytes.size() - pos;
    const uint32_t count = n < left ? n : uint32_t(left);
    if (count > 0) std::memcpy(data, bytes.data() + pos, count);
    pos += count;
    return count;
  }
  std::vector<uint8_t> bytes;
  size_t pos = 0;
};
