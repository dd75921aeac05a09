// What the virtual machine's own files share: the running context with its
// stack bounds, the records it keeps on the value stack, item access and the
// handlers that live outside the dispatch loop's file.
//
// The value stack grows toward lower addresses. Items keep their natural widths
// one after the other, so an item may sit at any 4-byte boundary: every item is
// read and written through VM_Load / VM_Store. The only records read in place
// are call frames, which are placed on 16-byte boundaries.
//
// The floor: the address the stack pointer may not rise above. It is the
// innermost with frame's top, else the running script's call record, else the
// reserved top (kVMTopSlot). Every handler of the bytecode checks the bytes it pops
// against it, so code never reads or frees the machine's own records or
// anything above them; the decoded operations of the loop pop only what the
// unit's check proved is there.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Files/Code/VM_Bytecode.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_VM.h"
#include "Files/Code/VM_Program.h"
#include "Files/Code/VMState.h"
#include "Files/Code/Variable_Main.h"

struct VariableEntry;

static_assert(std::endian::native == std::endian::little, "bytecode words and stack items are little-endian");

constexpr int32_t kVMStackChunk = 16384;    // the first region, and each growth
constexpr int32_t kVMStackReserve = 1024;   // the stack grows when less than this is free
// The reserved top of the region: the call record of the outermost level,
// which no call wrote (no operation to resume: a return there ends the
// unit), then the slot where that level's frame pointer points.
constexpr int32_t kVMTopSlot = 48;
constexpr int32_t kVMMaxStackSize = 64 << 20;

// Bytes an item of a type takes on the value stack: 8 for d and l, 16 for a
// value, a full pointer for a string, 4 for the rest.
constexpr int32_t VM_ItemSize(int type) {
  return type == eVMT_VARIABLE                             ? 16
         : (type == eVMT_DOUBLE || type == eVMT_LONG)      ? 8
         : type == eVMT_STRING                             ? int32_t(sizeof(char*))
                                                           : 4;
}

struct VMRunContext : VMContext {
  uint8_t* pFloor;      // see above
  uint8_t* pHeapStack;  // the region once it has grown (memory-manager block), else null
  bool stopped;         // an error ended the unit
  // The running call's locals by slot (VM_Program.h): each the entry of its
  // map, or null until found.
  VariableEntry** pLocalEntries;
  // The dispatch loop's own: the stack pointer below which a dispatch takes
  // its slow way.
  uint8_t* pLimit;
};

// Lies directly below every VMCallFrame; the called script's stack starts
// below it. Places are given as bytes above the record, so they survive a
// growth of the stack.
struct VMCallRecord {
  int32_t tag;          // kVMCallRecordTag: tells a call record from a with frame
  int32_t ends;         // what the return ends besides the call (kVMCallEnds...)
  int32_t argsEnd;      // where the call's arguments ended: the result slot ends there
  int32_t callerFloor;  // the caller's floor
  const VMOp* pResume;  // the dispatch loop's operation to go on with in the caller
  int64_t unused;
};
static_assert(sizeof(VMCallRecord) == 32, "a call record is two 16-byte slots");
static_assert(kVMTopSlot == sizeof(VMCallRecord) + 16, "the outermost level's record and frame slot");
static_assert(offsetof(VMCallRecord, ends) == 4, "the tag and ends are written as one word");
constexpr int32_t kVMCallRecordTag = 1;
constexpr int32_t kVMCallEndsProfile = 1;  // the call began a profiler entry
constexpr int32_t kVMCallEndsLocals = 2;   // the call took a locals map
// A with frame's top slot is 0, -1 or an instance pointer, never 1 in its
// low word.
inline bool VM_IsCallRecord(const uint8_t* p) {
  int32_t tag;
  std::memcpy(&tag, p, sizeof tag);
  return tag == kVMCallRecordTag;
}

// With frames: 8-byte slots, top first. The top slot tells the form:
//   simple: [0] [saved other] [saved self] [previous floor]
//   two:    [second instance] [0] [saved other] [saved self] [previous floor]
//   list:   [-1] [cursor] [list] [saved other] [saved self] [previous floor]
// The list is a memory-manager block whose first entry is null; the cursor
// points one past the next entry to take.
constexpr int32_t kVMWithSlot = 8;
constexpr int64_t kVMWithEnd = 0;
constexpr int64_t kVMWithList = -1;

template <typename T>
inline T VM_Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}
template <typename T>
inline void VM_Store(uint8_t* p, const T& v) {
  std::memcpy(p, &v, sizeof(T));
}

// The last three slots of the with frame whose top is at `top`: the saved
// other, the saved self and the previous floor (as a distance).
inline const uint8_t* VM_WithFrameTail(const uint8_t* top) {
  const int64_t marker = VM_Load<int64_t>(top);
  const int32_t before = marker == kVMWithList ? 3 : marker == kVMWithEnd ? 1 : 2;
  return top + before * kVMWithSlot;
}

// The previous floor kept in the last slot of a with frame, as a distance.
inline int32_t VM_WithFloorDistance(const uint8_t* tail) {
  return int32_t(VM_Load<int64_t>(tail + 2 * kVMWithSlot));
}

// A with's candidate whose turn has come is passed over when it was destroyed
// since the walk began. One changed into another object is still visited: the
// candidates are the instances the walk reached when it began.
inline bool VM_WithPassesOver(CInstance* inst) {
  const VariableWorld* const world = g_pVariableWorld;
  return world != nullptr && world->isMarked(inst);
}

// The next instance of the list of the with frame at `frame` (its top slot
// kVMWithList), with the cursor moved to it; null at the end of the list.
inline CInstance* VM_WithListNext(uint8_t* frame) {
  CInstance** const list = VM_Load<CInstance**>(frame + 2 * kVMWithSlot);
  CInstance** cursor = VM_Load<CInstance**>(frame + kVMWithSlot);
  while (cursor > list + 1) {
    CInstance* const next = *--cursor;
    if (VM_WithPassesOver(next)) continue;
    VM_Store(frame + kVMWithSlot, cursor);
    return next;
  }
  return nullptr;
}

// A real value with a clear flags word.
inline RValue VM_RealValue(double d) {
  RValue v;
  v.val = d;
  v.flags = 0;
  v.kind = VALUE_REAL;
  return v;
}

// Moves the position (just past the branch word) by the branch's offset.
inline void VM_TakeBranch(uint32_t word, VMContext* ctx) { ctx->position += (VM_BranchOffset(word) - 1) * 4; }

// Releases what a value popped from the stack owns (its text or its array
// reference); the value itself is discarded.
inline void VM_DropValue(RValue* v) {
  if (RValue_OwnsStorage(v)) RValue_Free(v);
}

inline uint8_t* VM_RegionEnd(const VMContext* ctx) { return ctx->pStackBase + ctx->stackSize; }
inline uint8_t* VM_StackTop(const VMContext* ctx) { return VM_RegionEnd(ctx) - kVMTopSlot; }
inline uint8_t* VM_OutermostFrame(const VMContext* ctx) { return VM_StackTop(ctx) + 32; }
inline int32_t VM_DistanceOf(const VMContext* ctx, const uint8_t* p) { return int32_t(VM_RegionEnd(ctx) - p); }
inline uint8_t* VM_AtDistance(const VMContext* ctx, int32_t distance) { return VM_RegionEnd(ctx) - distance; }

// The floor above the record at `floor`: a call record's caller's floor, or
// the floor that a with frame kept (*tail then set to its tail).
inline const uint8_t* VM_FloorAbove(const VMContext* ctx, const uint8_t* floor, const uint8_t** tail) {
  if (VM_IsCallRecord(floor)) return floor + VM_Load<VMCallRecord>(floor).callerFloor;
  *tail = VM_WithFrameTail(floor);
  return VM_AtDistance(ctx, VM_WithFloorDistance(*tail));
}

// Byte offset of the instruction being run.
inline int32_t VM_InstructionOffset(const VMContext* ctx) { return ctx->position - 4 - ctx->operandSize; }

// A unit that breaks the rules of well-formed bytecode: a run error naming
// what is wrong and where.
void VM_Malformed(VMRunContext* ctx, const char* what);
// Plain words for a variable read that found no value: what was read and what
// lacks it ("my_lives is read before it is set: instance 100005 of obj_player
// has no variable my_lives"), for the line after the machine's own text.
void VM_VariableGetWords(const VMRunContext* ctx, int32_t instance, const char* name, char* out, size_t size);
// The same for an array index out of range (from ArrayIndexError): "a[5] lies
// outside the array a, whose elements are a[0] to a[2]".
void VM_ArrayIndexWords(const char* name, char* out, size_t size);
// The same for a store to an instance kind that names no instance: "hp is set
// on all (-3), which no variable can be set on".
void VM_VariableTargetWords(int32_t instance, const char* name, char* out, size_t size);
// The stack holds fewer bytes above the floor than the instruction takes.
uint8_t* VM_Underflow(VMRunContext* ctx, uint8_t* sp);
// Grows the region so that at least bytes more and the reserve fit below sp;
// returns the moved stack pointer.
uint8_t* VM_GrowStack(VMRunContext* ctx, uint8_t* sp, int32_t bytes);
// Makes room for at least bytes more below sp; returns the (possibly moved)
// stack pointer.
inline uint8_t* VM_EnsureStack(VMRunContext* ctx, uint8_t* sp, int32_t bytes) {
  if (sp - ctx->pStackBase >= int64_t(bytes) + kVMStackReserve) return sp;
  return VM_GrowStack(ctx, sp, bytes);
}

// 1 when the unit of this buffer has passed VM_VerifyCode (checked once and
// remembered); else 0 with the offset and reason of the fault.
int VM_IsVerified(const VMBuffer* bytecode, int32_t* badOffset, const char** reason);

// Walks the records from the floor up to the stack top, releasing the lists of
// with frames that are still open; stops at stopAt when it is met. Returns
// the tail (VM_WithFrameTail) of the last with frame passed, or null.
const uint8_t* VM_ReleaseWithFrames(VMRunContext* ctx, const uint8_t* stopAt);

// Handlers kept outside the dispatch loop's file (calls, returns and with).
uint8_t* DoCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRunContext* ctx);
uint8_t* DoRet(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRunContext* ctx);
uint8_t* DoExit(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRunContext* ctx);
uint8_t* DoPushEnv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRunContext* ctx);
uint8_t* DoPopEnv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRunContext* ctx);
uint8_t* VM_ReturnFromScript(uint8_t* sp, VMRunContext* ctx);

// Runs the instruction at ctx->position as the dispatch loop's plain path runs
// it (position after it, operand size, handler); the debugger's trap runs the
// instruction a breakpoint covered so. Returns the new stack pointer.
uint8_t* VM_RunInstructionAt(uint8_t* sp, VMRunContext* ctx);
