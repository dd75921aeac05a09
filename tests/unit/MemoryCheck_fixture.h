// Shared by the tests that start and end the runner: what the memory manager
// still holds of the blocks made since a mark, so that a test can require its
// teardown to give back everything its start-up made.
#pragma once

#include <string>

#include "Memory/MemoryManager.h"

namespace memory_check {

// One line "FILE:LINE (N bytes)" per block made after the mark and still
// live; empty when there is none and the totals are back to the mark's.
inline std::string BlocksLeftSince(const MemoryMark& mark) {
  std::string lines;
  MemoryManager::ListSince(
      mark,
      [](const char* file, int line, uint32_t size, void* context) {
        *static_cast<std::string*>(context) +=
            std::string(file) + ":" + std::to_string(line) + " (" + std::to_string(size) + " bytes)\n";
      },
      &lines);
  const MemoryMark now = MemoryManager::Mark();
  if (lines.empty() && (now.blocks != mark.blocks || now.bytes != mark.bytes)) {
    lines = "totals differ: " + std::to_string(int64_t(now.blocks) - mark.blocks) + " blocks, " +
            std::to_string(int64_t(now.bytes) - mark.bytes) + " bytes\n";
  }
  return lines;
}

}  // namespace memory_check
