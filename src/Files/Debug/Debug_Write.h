// What the debugger's replies say about the running game: values, variable
// maps, instances, the data structures and the machine's state, written as
// little-endian fields into a reply buffer, and the data-structure values the
// debugger changes.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "Files/Code/Code_RValue.h"

class IBuffer;
class CInstance;
class CVariableList;
struct VMContext;

// The bound of a reply: one reply holds at most kDebugReplyMost bytes,
// whatever commands fill it. A write into the bounded reply that would take it
// past the bound is refused and closes the reply: nothing more is added to it.
// A command's entries then end with the last one that fit (its count says so),
// and a command that cannot be answered whole is cut out again.
constexpr int64_t kDebugReplyMost = 32 * 1024 * 1024;
// Bounds the writes into b from here on (a reply begun earlier is unbounded).
void Debug_BeginReply(IBuffer* b);
// No reply is bounded any more.
void Debug_EndReply();
// A write was refused: the reply takes nothing more.
bool Debug_ReplyClosed();
// A write was refused and what it belonged to has not been cut out yet.
bool Debug_ReplyBroken();
// Sets the bounded reply's cursor back to mark, cutting out what follows it.
void Debug_ReplyCut(IBuffer* b, int32_t mark);
// true when bytes more fit in b; else the reply is closed (and broken).
bool Debug_ReplyRoom(IBuffer* b, int64_t bytes);

// The typed fields of a reply: u32, s32, f32, f64, u64, string (u32 length
// + 1, the text, its NUL; a null text is "<null>") and bytes (u32 length, the
// bytes, zeros up to a multiple of 4).
// Every field goes through Debug_WriteRaw: bytes at the cursor, the reply
// buffer doubling when it must grow, so that a large reply is not copied
// again at every field; into the bounded reply only while they fit.
void Debug_WriteRaw(IBuffer* b, const void* bytes, int32_t length);
void Debug_WriteU32(IBuffer* b, uint32_t v);
void Debug_WriteS32(IBuffer* b, int32_t v);
void Debug_WriteF32(IBuffer* b, float v);
void Debug_WriteF64(IBuffer* b, double v);
void Debug_WriteU64(IBuffer* b, uint64_t v);
void Debug_WriteString(IBuffer* b, const char* text);
void Debug_WriteBytes(IBuffer* b, const void* bytes, int32_t length);
// A count written as 0 now and filled in later at the offset it returns.
int32_t Debug_ReserveU32(IBuffer* b);
void Debug_PatchU32(IBuffer* b, int32_t offset, uint32_t v);

// The range of a data structure's items sent from start: at most 50 (all of
// them from a negative start only when there are at most 50). The start is
// updated (0 when negative); the count of items to send.
int32_t Debug_RangeCount(int32_t size, int32_t* start);

void Debug_WriteValue(const RValue* value, IBuffer* b);
void Debug_WriteVariableList(IBuffer* b, CVariableList* map, bool wanted);
void Debug_WriteInstanceList(IBuffer* b, bool wanted);
void Debug_WritePoolSizes(IBuffer* b);
void Debug_WriteDrawState(IBuffer* b, bool wanted);
void Debug_WriteCallStack(IBuffer* b, const VMContext* context, bool wanted);
void Debug_WriteInstanceVariables(IBuffer* b, CInstance* inst);
void Debug_WriteGlobalState(IBuffer* b, int32_t flags);
void Debug_WriteVMState(IBuffer* b, int32_t flags);
void Debug_WriteSurfaces(IBuffer* b, bool wanted);
// Every array a reply may show, by address: those the globals, the room's
// instances (and the hidden instance of evaluations, when given), the code
// stopped and its callers (locals and arguments) and the data structures
// hold, and every array inside them.
void Debug_CollectShownArrays(std::unordered_set<uintptr_t>* arrays, CInstance* hidden);

// Data structures by pool index, from start (a single u32 0xFFFFFFFF for an
// index that names nothing).
void Debug_WriteListData(IBuffer* b, int32_t index, int32_t start);
void Debug_WriteMapData(IBuffer* b, int32_t index, int32_t start);
void Debug_WriteGridData(IBuffer* b, int32_t index, int32_t start);
void Debug_WriteQueueData(IBuffer* b, int32_t index, int32_t start);
void Debug_WriteStackData(IBuffer* b, int32_t index, int32_t start);
void Debug_WritePriorityData(IBuffer* b, int32_t index, int32_t start);
// 1 when the value was stored at the position (the old value released).
int Debug_SetListValue(int32_t index, int32_t position, const RValue* value);
int Debug_SetMapValue(int32_t index, int32_t position, const RValue* value);
int Debug_SetGridValue(int32_t index, int32_t column, int32_t row, const RValue* value);
int Debug_SetQueueValue(int32_t index, int32_t position, const RValue* value);
int Debug_SetStackValue(int32_t index, int32_t position, const RValue* value);
int Debug_SetPriorityValue(int32_t index, int32_t position, const RValue* value);
