// The slot lists that a system keeps of its emitters and region objects: a
// removed record only marks its slot free, and creation takes the first free
// slot or appends one.
#pragma once

#include <cstdint>

#include "Files/Particle/Particle_Main.h"
#include "Memory/MemoryManager.h"

template <typename T>
T* ParticleSlots_Get(ParticleSlots<T>& slots, int32_t index) {
  if (index < 0 || index >= slots.count || slots.items[index].inUse != 1) return nullptr;
  return &slots.items[index];
}

// The index of a fresh zero-filled record with in use 1.
template <typename T>
int32_t ParticleSlots_Take(ParticleSlots<T>& slots) {
  int32_t index = 0;
  while (index < slots.count && slots.items[index].inUse == 1) ++index;
  if (index == slots.count) {
    MemoryManager::ResizeArray(&slots.items, slots.count, slots.count + 1, __FILE__, __LINE__);
    ++slots.count;
  }
  slots.items[index] = T{};
  slots.items[index].inUse = 1;
  return index;
}

template <typename T>
void ParticleSlots_Free(ParticleSlots<T>& slots) {
  MemoryManager::Free(slots.items);
  slots.items = nullptr;
  slots.count = 0;
}
