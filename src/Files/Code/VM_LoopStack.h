#pragma once
// The dispatch loop's stacks of plain items (VM_Dispatch.cpp): the first few
// in place, more in a memory-manager block.
#include <cstdint>
#include <cstring>

#include "Memory/MemoryManager.h"

template <typename T, uint32_t kInline>
struct LoopStack {
  T inlineItems[kInline];
  T* data = inlineItems;
  uint32_t capacity = kInline;
  uint32_t top = 0;

  LoopStack() = default;
  LoopStack(const LoopStack&) = delete;
  LoopStack& operator=(const LoopStack&) = delete;
  ~LoopStack() {
    if (data != inlineItems) MemoryManager::Free(data);
  }
  // Room for count more items on top, as yet unset; returns where it begins.
  uint32_t Open(uint32_t count) {
    const uint32_t base = top;
    const uint32_t end = base + count;
    if (end > capacity) Grow(end);
    top = end;
    return base;
  }
  __attribute__((noinline)) void Grow(uint32_t needed) {
    uint32_t size = capacity;
    while (size < needed) size *= 2;
    T* const block = static_cast<T*>(MemoryManager::Alloc(uint32_t(sizeof(T) * size), __FILE__, __LINE__, MemoryFill::Uninitialised));
    std::memcpy(static_cast<void*>(block), data, sizeof(T) * top);
    if (data != inlineItems) MemoryManager::Free(data);
    data = block;
    capacity = size;
  }
};
