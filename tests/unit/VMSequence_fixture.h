// The fixture of the tests that run the instruction sequences the compiler
// writes: a game of scripts loaded from assembly, and the small helpers that
// write the assembly of an array element and read values back exactly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "VM_fixture.h"

namespace vm_sequence {

using vm_test::VMFixture;

// A double's bits, so that signed zeros and NaNs compare exactly.
inline uint64_t bits(double d) {
  uint64_t b;
  std::memcpy(&b, &d, 8);
  return b;
}
// A double as assembly text that reads back to the same value.
inline std::string number(double d) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", d);
  return std::string(text);
}

class VMSequenceTest : public VMFixture {
 protected:
  void SetUp() override {
    VMFixture::SetUp();
    LoadStrings();
  }

  void LoadGame(const std::vector<std::pair<std::string, std::string>>& units,
                const std::vector<PackScript>& scripts) {
    LoadScriptGame("Sequences", units, scripts);
  }
};

// a[i] = value and a[i] as the compiler writes them for a local array.
inline std::string Store(const char* array, const char* index, const char* value) {
  return std::string(value) + "\npush.e -7\npush.v local." + index + "\nconv.v.i\npop.v.v stack." + array + "[]\n";
}
inline std::string Load(const char* array, const char* index) {
  return std::string("push.e -7\npush.v local.") + index + "\nconv.v.i\npush.v stack." + array + "[]\n";
}

}  // namespace vm_sequence
