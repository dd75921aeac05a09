// Fuzz target: one input is the text form of a data structure, as
// ds_*_read receives it. The first byte picks the structure (its value mod
// 6: map, list, stack, queue, grid, priority queue) and, with bit 3, the
// legacy layout; the rest is the text. What was read is written back, read
// into a second structure (in the layout the writer gives, never the legacy
// one) and written again: both texts must be the same. A short text gives a
// structure of the size it announces, up to the most one holds (gigabytes);
// such a structure is only freed, not written back, so that one input of a
// few bytes stays within a fuzzer's memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Support/DS/DS_Grid.h"
#include "Files/Support/DS/DS_List.h"
#include "Files/Support/DS/DS_Map.h"
#include "Files/Support/DS/DS_Priority.h"
#include "Files/Support/DS/DS_Queue.h"
#include "Files/Support/DS/DS_Stack.h"
#include "Files/Support/DS/Support_Data_Structures.h"
#include "Memory/MemoryManager.h"

namespace dstext_fuzz {

// Slots a structure holds, and the most that is written back.
constexpr int64_t kWriteBackSlots = int64_t(1) << 20;
int64_t Slots(const CDS_Map*) { return 0; }
int64_t Slots(const CDS_List* ds) { return ds->m_Capacity; }
int64_t Slots(const CDS_Stack* ds) { return ds->m_Capacity; }
int64_t Slots(const CDS_Queue* ds) { return ds->m_Capacity; }
int64_t Slots(const CDS_Grid* ds) { return int64_t(ds->m_Width) * ds->m_Height; }
int64_t Slots(const CDS_Priority* ds) { return ds->m_Count; }

// The structure's text, read back into a fresh one and written again.
template <typename T, typename Read, typename Reread>
void ReadWriteRead(DS_Pool<T>* pool, T* (*make)(), Read read, Reread reread, const char* text) {
  T* const first = make();
  const int32_t firstIndex = pool->Store(first);
  if (firstIndex < 0) {
    delete first;
    return;
  }
  const bool readOk = read(first, text);
  if (Slots(first) > kWriteBackSlots) {
    delete pool->Detach(firstIndex);
    return;
  }
  char* const written = first->WriteText();
  if (readOk && written != nullptr) {
    T* const second = make();
    const int32_t secondIndex = pool->Store(second);
    if (secondIndex >= 0) {
      reread(second, written);
      char* const again = second->WriteText();
      // A text this runner wrote reads back to the same structure.
      if (again == nullptr || std::strcmp(again, written) != 0) std::abort();
      MemoryManager::Free(again);
      delete pool->Detach(secondIndex);
    } else {
      delete second;
    }
  }
  MemoryManager::Free(written);
  delete pool->Detach(firstIndex);
}

template <typename T>
T* Make() {
  return new T();
}
CDS_Grid* MakeGrid() { return new CDS_Grid(1, 1); }

inline int FuzzOne(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int kind = data[0] % 6;
  const bool legacy = (data[0] & 8) != 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto readLegacy = [legacy](auto* ds, const char* t) { return ds->ReadText(t, legacy); };
  const auto readWritten = [](auto* ds, const char* t) { return ds->ReadText(t, false); };
  const auto readMap = [](CDS_Map* ds, const char* t) {
    ds->ReadText(t);
    return true;
  };
  switch (kind) {
    case 0: ReadWriteRead(&g_DS.maps, &Make<CDS_Map>, readMap, readMap, text.c_str()); break;
    case 1: ReadWriteRead(&g_DS.lists, &Make<CDS_List>, readLegacy, readWritten, text.c_str()); break;
    case 2: ReadWriteRead(&g_DS.stacks, &Make<CDS_Stack>, readLegacy, readWritten, text.c_str()); break;
    case 3: ReadWriteRead(&g_DS.queues, &Make<CDS_Queue>, readLegacy, readWritten, text.c_str()); break;
    case 4: ReadWriteRead(&g_DS.grids, &MakeGrid, readLegacy, readWritten, text.c_str()); break;
    default: ReadWriteRead(&g_DS.priorities, &Make<CDS_Priority>, readLegacy, readWritten, text.c_str()); break;
  }
  return 0;
}

}  // namespace dstext_fuzz

#ifndef TESS_CORPUS_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return dstext_fuzz::FuzzOne(data, size); }
#endif
