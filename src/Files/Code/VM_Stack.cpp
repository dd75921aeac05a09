// The growth of a run's value stack into a larger memory-manager region.
#include <cstddef>
#include <cstring>

#include "Files/Code/VM_Context.h"
#include "Platform/MemoryManager.h"

// --- The value stack -------------------------------------------------------------------------

uint8_t* VM_GrowStack(VMRunContext* ctx, uint8_t* sp, int32_t bytes) {
  const int64_t wanted = int64_t(bytes) + kVMStackReserve;
  uint8_t* const oldEnd = VM_RegionEnd(ctx);
  const int64_t used = oldEnd - sp;
  // The region doubles, so deep recursion copies the stack a few times only.
  int64_t size = ctx->stackSize;
  while (size - used < wanted) size += size > kVMStackChunk ? size : kVMStackChunk;
  if (size > kVMMaxStackSize) {
    VM_Malformed(ctx, "the value stack overflows");
    return sp;
  }
  // Items keep their distance from the top; pointers into the stack move
  // with them.
  uint8_t* const base = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(size), __FILE__, __LINE__, false));
  uint8_t* const end = base + size;
  std::memcpy(end - used, sp, size_t(used));
  const ptrdiff_t delta = end - oldEnd;
  sp += delta;
  ctx->pFrame += delta;
  ctx->pFloor += delta;
  MemoryManager::Free(ctx->pHeapStack);
  ctx->pHeapStack = base;
  ctx->pStackBase = base;
  ctx->stackSize = int32_t(size);
  return sp;
}
