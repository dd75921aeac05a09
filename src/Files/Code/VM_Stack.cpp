// The growth of a run's value stack into a larger memory-manager region.
#include <cstddef>
#include <cstring>

#include "Files/Code/VM_Context.h"
#include "Memory/MemoryManager.h"

namespace {

// Argument slots that lay in the old region move with it, and so does an
// array's record of the slot that owns it.
void MoveArguments(RValue** slots, int32_t held, const uint8_t* oldBase, const uint8_t* oldEnd, ptrdiff_t delta) {
  const uint8_t* const at = reinterpret_cast<const uint8_t*>(*slots);
  if (at < oldBase || at >= oldEnd) return;
  *slots = reinterpret_cast<RValue*>(reinterpret_cast<uintptr_t>(at) + delta);
  for (int32_t k = 0; k < held; ++k) {
    RValue& slot = (*slots)[k];
    if ((slot.kind & VALUE_KIND_MASK) != VALUE_ARRAY || slot.pArray == nullptr) continue;
    const uint8_t* const owner = reinterpret_cast<const uint8_t*>(slot.pArray->pOwner);
    if (owner >= oldBase && owner < oldEnd) {
      slot.pArray->pOwner = reinterpret_cast<RValue*>(reinterpret_cast<uintptr_t>(owner) + delta);
    }
  }
}

}  // namespace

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
  uint8_t* const base = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(size), __FILE__, __LINE__, MemoryFill::Uninitialised));
  uint8_t* const end = base + size;
  std::memcpy(end - used, sp, size_t(used));
  const ptrdiff_t delta = end - oldEnd;
  const uint8_t* const oldBase = ctx->pStackBase;
  sp += delta;
  ctx->pFrame += delta;
  ctx->pFloor += delta;
  ctx->pStackBase = base;
  ctx->stackSize = int32_t(size);
  // The running call's argument slots, and those each frame keeps of its
  // caller (the outermost caller's lie outside the stack).
  MoveArguments(&g_VMState.pArguments, g_VMState.argumentsHeld, oldBase, oldEnd, delta);
  VMCallFrame* frame = reinterpret_cast<VMCallFrame*>(ctx->pFrame);
  for (int32_t k = 0; k < ctx->callDepth && frame != nullptr; ++k) {
    MoveArguments(&frame->pSavedArguments, frame->savedArgumentsHeld, oldBase, oldEnd, delta);
    frame = VM_CallerFrame(ctx, frame);
  }
  MemoryManager::Free(ctx->pHeapStack);
  ctx->pHeapStack = base;
  return sp;
}
