// The with statement: pushenv replaces its target by a with frame that keeps
// the current self and other and the instances still to visit; popenv takes
// the next instance (branching back to the body) or ends the frame. The
// candidates are fixed when pushenv runs; an instance destroyed meanwhile is
// passed over (VM_WithListNext), so the body never runs on a destroyed
// instance.
#include <cstddef>
#include <cstring>

#include "Files/Code/VM_Context.h"
#include "Files/Code/VM_Frames.h"
#include "Files/Code/VMState.h"
#include "Files/Code/Variable_Main.h"
#include "Memory/MemoryManager.h"

namespace {

constexpr int32_t kWithFirstInstanceId = 100000;

bool IsLive(CInstance* inst) {
  const VariableWorld* const world = g_pVariableWorld;
  return world != nullptr && !world->isMarked(inst) && !world->isDeactivated(inst);
}

// The candidates of a with over all or an object, gathered in place (in a
// memory-manager block past kInline of them). Three or more become the list
// block [null, first, second, third, ...], made once at its final size.
struct Candidates {
  static constexpr int32_t kInline = 256;
  int32_t count = 0;
  CInstance* inlineItems[kInline];
  CInstance** items = inlineItems;
  int32_t capacity = kInline;

  Candidates() = default;
  Candidates(const Candidates&) = delete;
  Candidates& operator=(const Candidates&) = delete;
  ~Candidates() {
    if (items != inlineItems) MemoryManager::Free(items);
  }
  void Add(CInstance* inst) {
    if (count == capacity) {
      capacity *= 2;
      auto* const block = static_cast<CInstance**>(
          MemoryManager::Alloc(uint32_t(sizeof(CInstance*)) * uint32_t(capacity), __FILE__, __LINE__, MemoryFill::Uninitialised));
      std::memcpy(block, items, sizeof(CInstance*) * size_t(count));
      if (items != inlineItems) MemoryManager::Free(items);
      items = block;
    }
    items[count++] = inst;
  }
  // The list block of three or more candidates.
  CInstance** MakeList() const {
    auto* const list = static_cast<CInstance**>(
        MemoryManager::Alloc(uint32_t(sizeof(CInstance*)) * uint32_t(count + 1), __FILE__, __LINE__, MemoryFill::Uninitialised));
    list[0] = nullptr;
    std::memcpy(list + 1, items, sizeof(CInstance*) * size_t(count));
    return list;
  }
};

bool CollectLive(CInstance* inst, void* context) {
  Candidates* const candidates = static_cast<Candidates*>(context);
  if (IsLive(inst)) candidates->Add(inst);
  return true;
}

inline void StoreSlot(uint8_t* p, int32_t slot, int64_t v) { VM_Store(p + slot * kVMWithSlot, v); }
inline void StorePointer(uint8_t* p, int32_t slot, const void* v) { VM_Store(p + slot * kVMWithSlot, v); }
inline int64_t SlotAt(const uint8_t* p, int32_t slot) { return VM_Load<int64_t>(p + slot * kVMWithSlot); }
template <typename T>
inline T* PointerAt(const uint8_t* p, int32_t slot) {
  return VM_Load<T*>(p + slot * kVMWithSlot);
}

// Writes a with frame of `slots` slots below sp whose last slots keep other,
// self and the floor; returns its top, which becomes the floor.
uint8_t* PushFrame(uint8_t* sp, VMRunContext* ctx, int32_t slots) {
  uint8_t* const frame = sp - slots * kVMWithSlot;
  StorePointer(frame, slots - 3, ctx->pOther);
  StorePointer(frame, slots - 2, ctx->pSelf);
  StoreSlot(frame, slots - 1, VM_DistanceOf(ctx, ctx->pFloor));
  ctx->pFloor = frame;
  return frame;
}
// The simple frame: its top slot says no further instance follows.
uint8_t* PushEndFrame(uint8_t* sp, VMRunContext* ctx) {
  sp = PushFrame(sp, ctx, 4);
  StoreSlot(sp, 0, kVMWithEnd);
  return sp;
}

// Restores self and other from the frame whose last slots begin at `tail`
// (other, self, previous floor) and pops the frame.
uint8_t* EndFrame(const uint8_t* tail, VMRunContext* ctx) {
  ctx->pOther = PointerAt<CInstance>(tail, 0);
  ctx->pSelf = PointerAt<CInstance>(tail, 1);
  ctx->pFloor = VM_AtDistance(ctx, VM_WithFloorDistance(tail));
  return const_cast<uint8_t*>(tail) + 3 * kVMWithSlot;
}

// The stack must stand exactly at a with frame of this call.
bool AtWithFrame(const uint8_t* sp, VMRunContext* ctx) {
  if (sp != ctx->pFloor || sp == VM_StackTop(ctx)) return false;
  return !VM_IsCallRecord(sp);
}

}  // namespace

uint8_t* DoPushEnv(uint32_t word, uint8_t* sp, const uint8_t*, VMRunContext* ctx) {
  if (ctx->pFloor - sp < 4) return VM_Underflow(ctx, sp);
  const int32_t target = VM_Load<int32_t>(sp);
  sp += 4;
  CInstance* const self = ctx->pSelf;
  CInstance* const other = ctx->pOther;

  switch (target) {
    case eVMI_LOCAL:
      VM_Error(ctx, "Cannot use local in with statement");
      return sp;
    case eVMI_GLOBAL:
      VM_Error(ctx, "Cannot use global in with statement");
      return sp;
    case eVMI_SELF:
    case eVMI_GLOBALVAR:
      sp = PushEndFrame(sp, ctx);
      ctx->pOther = self;
      return sp;
    case eVMI_OTHER:
      sp = PushEndFrame(sp, ctx);
      ctx->pSelf = other;
      ctx->pOther = self;
      return sp;
    default: break;
  }

  const VariableWorld* const world = g_pVariableWorld;
  if (target >= kWithFirstInstanceId) {
    CInstance* const inst = world != nullptr ? world->findById(target) : nullptr;
    sp = PushEndFrame(sp, ctx);
    if (inst != nullptr && IsLive(inst)) {
      ctx->pSelf = inst;
      ctx->pOther = self;
    } else {
      VM_TakeBranch(word, ctx);
    }
    return sp;
  }
  if (target < 0 && target != eVMI_ALL) {  // noone and every other code: nothing runs
    sp = PushEndFrame(sp, ctx);
    VM_TakeBranch(word, ctx);
    return sp;
  }

  // All instances, or the instances of an object, in the order of their lists.
  Candidates candidates;
  if (world != nullptr) {
    if (target == eVMI_ALL) {
      world->forEachInRoom(CollectLive, &candidates);
    } else {
      world->forEachOfObject(target, true, CollectLive, &candidates);
    }
  }
  switch (candidates.count) {
    case 0:
      sp = PushEndFrame(sp, ctx);
      VM_TakeBranch(word, ctx);
      return sp;
    case 1:
      sp = PushEndFrame(sp, ctx);
      ctx->pSelf = candidates.items[0];
      ctx->pOther = self;
      return sp;
    case 2:
      sp = PushFrame(sp, ctx, 5);
      StorePointer(sp, 0, candidates.items[1]);
      StoreSlot(sp, 1, kVMWithEnd);
      ctx->pSelf = candidates.items[0];
      ctx->pOther = self;
      return sp;
    default: {
      // The body runs for the last candidate first; popenv walks the list back
      // to its null entry.
      CInstance** const list = candidates.MakeList();
      sp = PushFrame(sp, ctx, 6);
      StoreSlot(sp, 0, kVMWithList);
      StorePointer(sp, 1, list + candidates.count);
      StorePointer(sp, 2, list);
      ctx->pSelf = list[candidates.count];
      ctx->pOther = self;
      return sp;
    }
  }
}

uint8_t* DoPopEnv(uint32_t word, uint8_t* sp, const uint8_t*, VMRunContext* ctx) {
  if (!AtWithFrame(sp, ctx)) {
    VM_Malformed(ctx, "popenv without its with frame on top of the stack");
    return sp;
  }
  const bool unwind = VM_TypeByte(word) == kVMPopEnvUnwindType;
  const int64_t top = SlotAt(sp, 0);

  if (top == kVMWithList) {
    CInstance* const next = unwind ? nullptr : VM_WithListNext(sp);
    if (next != nullptr) {
      ctx->pSelf = next;
      VM_TakeBranch(word, ctx);
      return sp;
    }
    MemoryManager::Free(PointerAt<CInstance*>(sp, 2));
    return EndFrame(sp + 3 * kVMWithSlot, ctx);
  }

  if (top != kVMWithEnd) {
    // The two-instance form: the second instance waits on top.
    CInstance* const next = PointerAt<CInstance>(sp, 0);
    sp += kVMWithSlot;
    ctx->pFloor = sp;
    if (!unwind && !VM_WithPassesOver(next)) {
      ctx->pSelf = next;
      VM_TakeBranch(word, ctx);
      return sp;
    }
  }
  return EndFrame(sp + kVMWithSlot, ctx);
}

// --- With frames seen from outside the loop ------------------------------------------

void VM_CallerSelfOther(const VMContext* context, const VMCallFrame* frame, const uint8_t** floor, CInstance** self,
                        CInstance** other) {
  const VMRunContext* const ctx = static_cast<const VMRunContext*>(context);
  const uint8_t* const top = VM_StackTop(ctx);
  const uint8_t* const record = reinterpret_cast<const uint8_t*>(frame) - sizeof(VMCallRecord);
  const uint8_t* at = *floor;
  if (at == nullptr) {
    at = ctx->pFloor;
    *self = ctx->pSelf;
    *other = ctx->pOther;
  }
  // Each with frame passed kept the self and other from before it.
  while (at != top && at != record) {
    const uint8_t* tail = nullptr;
    at = VM_FloorAbove(ctx, at, &tail);
    if (tail != nullptr) {
      *other = VM_Load<CInstance*>(tail);
      *self = VM_Load<CInstance*>(tail + kVMWithSlot);
    }
  }
  *floor = at;
}
