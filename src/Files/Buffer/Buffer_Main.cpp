/*
 * Keeps the table that turns an id into a buffer and decides when a buffer dies. Creation hands
 * the new object to Buffer_TakeSlot, which stamps it with a serial and returns its slot index as
 * the id. Later calls look the id up through Buffer_Get, and work that spans frames also compares
 * the serial. A delayed delete marks the buffer released and leaves it in its slot; holders then
 * drop their count first and call Buffer_DeleteLetGo.
 */
#include "Files/Buffer/Buffer_Main.h"

#include "Files/Base/Serial.h"
#include "Files/Code/Code_VM.h"
#include "Files/IO/HTTP_Request.h"
#include "Memory/MemoryManager.h"

namespace {

IBuffer** s_ppBuffers = nullptr;  // memory-manager block of s_BufferCount slots
int32_t s_BufferCount = 0;

int32_t Buffer_TakeSlot(IBuffer* buffer) {
  buffer->m_Serial = Serial_Next();
  for (int32_t i = 0; i < s_BufferCount; i++) {
    if (s_ppBuffers[i] == nullptr) {
      s_ppBuffers[i] = buffer;
      return i;
    }
  }
  // The old count is the first slot past the full part: an empty table grows to 32 and gives id 0,
  // a full one of 32 grows to 64 and gives id 32.
  const int32_t first = s_BufferCount;
  const int32_t count = s_BufferCount == 0 ? 32 : s_BufferCount * 2;
  MemoryManager::ResizeArray(&s_ppBuffers, s_BufferCount, count, __FILE__, __LINE__);
  s_BufferCount = count;
  s_ppBuffers[first] = buffer;
  // Posted asynchronous events may name a buffer to delete after delivery.
  g_pHTTP_BufferDelete = Buffer_EventDone;
  return first;
}

}  // namespace

int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment) {
  if (type < eBuffer_Fixed || type > eBuffer_VBuffer) {
    VM_ReportFatalError(
        "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, buffer_vbuffer");
    return -1;
  }
  // Tested before anything is allocated, because the constructor would make an oversized buffer
  // empty instead of failing.
  if (int64_t(size) > kBufferMaxSize) return -1;
  IBuffer* buffer = type == eBuffer_Fast ? static_cast<IBuffer*>(new Buffer_Fast(size, type, alignment))
                                         : static_cast<IBuffer*>(new Buffer_Standard(size, type, alignment));
  return Buffer_TakeSlot(buffer);
}

int32_t Buffer_CreateFromMemory(void* memory, int32_t size, bool owns) {
  return Buffer_TakeSlot(new Buffer_Standard(memory, size, eBuffer_Fixed, 1, owns));
}

int32_t Buffer_CreateEmpty() { return Buffer_TakeSlot(new Buffer_Standard()); }

IBuffer* Buffer_Get(int32_t id) {
  if (id < 0 || id >= s_BufferCount) return nullptr;
  return s_ppBuffers[id];
}

void Buffer_Delete(int32_t id) {
  IBuffer* buffer = Buffer_Get(id);
  if (buffer == nullptr) return;
  // The slot is emptied before the object goes, so a lookup during the destructor finds null and
  // not a half-destroyed buffer.
  s_ppBuffers[id] = nullptr;
  delete buffer;
}

BufferHold Buffer_Hold(int32_t id) {
  const IBuffer* const buffer = Buffer_Get(id);
  return {id, buffer != nullptr ? buffer->m_Serial : 0};
}

IBuffer* Buffer_Held(const BufferHold& hold) {
  IBuffer* const buffer = Buffer_Get(hold.id);
  // Serial 0 marks a hold taken on an empty id, so it must match nothing.
  return buffer != nullptr && hold.serial != 0 && buffer->m_Serial == hold.serial ? buffer : nullptr;
}

void Buffer_DeleteHeld(int32_t id, int64_t serial) {
  IBuffer* const buffer = Buffer_Held({id, serial});
  if (buffer == nullptr) return;
  if (buffer->m_UseCount > 0 || buffer->m_EventHolds > 0)
    buffer->m_Released = true;
  else
    Buffer_Delete(id);
}

void Buffer_EventDone(int32_t id, int64_t serial, bool heldUse) {
  if (!heldUse) {
    Buffer_DeleteHeld(id, serial);
    return;
  }
  IBuffer* const buffer = Buffer_Held({id, serial});
  if (buffer == nullptr || buffer->m_EventHolds <= 0) return;
  // The hold has to be dropped before the call below, which deletes only at a count of zero.
  buffer->m_EventHolds--;
  Buffer_DeleteLetGo({id, serial});
}

void Buffer_DeleteLetGo(const BufferHold& hold) {
  IBuffer* const buffer = Buffer_Held(hold);
  if (buffer != nullptr && buffer->m_EventHolds == 0 && buffer->m_UseCount == 0 && buffer->m_Released)
    Buffer_Delete(hold.id);
}

void Buffer_DeleteAll() {
  // Deletes without looking at uses or event holds, so nothing may still rely on a held buffer
  // here.
  for (int32_t i = 0; i < s_BufferCount; i++) Buffer_Delete(i);
  MemoryManager::Free(s_ppBuffers);
  s_ppBuffers = nullptr;
  s_BufferCount = 0;
}
