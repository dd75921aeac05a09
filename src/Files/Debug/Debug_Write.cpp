// The debugger's views of the running game. Every structure is reached by
// index through its pool and every instance through the room's list, so a
// reply never follows an address the debugger sent.
#include "Files/Debug/Debug_Write.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/RealToInt.h"
#include "Files/Buffer/Buffer_Class.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VMState.h"
#include "Files/Debug/Debug_Main.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics_API/RenderState.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Support/DS/DS_Grid.h"
#include "Files/Support/DS/DS_List.h"
#include "Files/Support/DS/DS_Map.h"
#include "Files/Support/DS/DS_Priority.h"
#include "Files/Support/DS/DS_Queue.h"
#include "Files/Support/DS/DS_Stack.h"
#include "Files/Code/Variable_BuiltIn.h"
#include "Files/Code/Variable_Main.h"
#include "Memory/MemoryManager.h"

namespace {

// The most items one range of a list, stack, queue, priority queue or map may send;
// Debug_RangeCount applies it.
constexpr int32_t kRangeMost = 50;
// The most cells a grid may have to be sent whole; larger ones are read a column at a time.
constexpr int32_t kGridCellMost = 400;
// Stands where a size would, so the debugger can tell a structure that doesn't exist from an empty
// one.
constexpr uint32_t kNothing = 0xFFFFFFFFu;

// The argument's type sets the width of the field in the reply, so the casts at the call sites are
// part of the format: a uint32_t takes four bytes, a double eight.
template <typename T>
void Raw(IBuffer* b, T v) {
  Debug_WriteRaw(b, &v, int32_t(sizeof v));
}

// A builtin variable of an instance by name: its value, or the real 0 when
// the runner has no such variable.
double BuiltinReal(CInstance* inst, const char* name, int32_t index = ARRAY_INDEX_NO_INDEX) {
  // A linear search by name for each call. It lets the callers list their fields by name and keeps
  // a field's place filled with 0 when the name is unknown.
  for (int32_t id = 0; id < Builtin_Variable_Table.count; ++id) {
    const BuiltinVariable& v = Builtin_Variable_Table.entries[id];
    if (v.name == nullptr || std::strcmp(v.name, name) != 0) continue;
    RValue value{};
    value.kind = VALUE_REAL;
    if (Variable_GetValue(inst, id, index, &value) == 0) return 0.0;
    const double d = RValue_AsReal(&value);
    // The value read may own storage, so it is released once its number has been taken.
    RValue_Free(&value);
    return d;
  }
  return 0.0;
}

// The entries of a map in bucket order.
std::vector<DS_MapEntry*> MapEntries(const CDS_Map* map) {
  // Debug_WriteMapData and Debug_SetMapValue both number entries by this walk, so a position shown
  // to the debugger leads back to the same entry as long as the map hasn't changed in between.
  std::vector<DS_MapEntry*> entries;
  const Hash<DS_MapEntry>* const hash = map->m_pHash;
  if (hash == nullptr) return entries;
  // The mask is the last bucket's index, hence the inclusive bound: a mask of 7 means eight
  // buckets.
  for (int32_t i = 0; i <= hash->m_Mask; ++i) {
    for (HashNode<DS_MapEntry>* node = hash->m_pBuckets[i].m_pFirst; node != nullptr; node = node->m_pNext) {
      entries.push_back(node->m_pValue);
    }
  }
  return entries;
}

// Releases the old content before copying, so the slot must already hold a valid value and must
// not be the source itself.
void Store(RValue* slot, const RValue* value) {
  RValue_Free(slot);
  RValue_Copy(slot, value);
}

// Writes the full size and then the number of items that follow. A negative start comes back as 0,
// so the caller can index with it directly.
void RangeHeader(IBuffer* b, int32_t size, int32_t* start, int32_t* count) {
  Debug_WriteU32(b, uint32_t(size));
  *count = Debug_RangeCount(size, start);
  Debug_WriteU32(b, uint32_t(*count));
}

}  // namespace

// --- Fields ----------------------------------------------------------------------

namespace {

// The reply under its bound, and what became of it.
struct DebugReplyBound {
  // The one buffer the limit applies to; writes to other buffers pass unchecked.
  IBuffer* reply = nullptr;
  // Set by the first refused write and kept until the next Debug_BeginReply or Debug_EndReply.
  bool closed = false;
  // Tells that a write was refused since the reply was last cut back, so its tail may hold half an
  // item.
  bool broken = false;
};
DebugReplyBound g_ReplyBound;

}  // namespace

// Replaces the previous bound, so only one reply can be limited at a time.
void Debug_BeginReply(IBuffer* b) { g_ReplyBound = DebugReplyBound{b, false, false}; }
void Debug_EndReply() { g_ReplyBound = DebugReplyBound{}; }
bool Debug_ReplyClosed() { return g_ReplyBound.closed; }
bool Debug_ReplyBroken() { return g_ReplyBound.broken; }

// Takes the reply back to a mark, normally the cursor from before an item that didn't fit. The
// reply stays closed, so nothing more is accepted, and another attempt to write marks it broken
// again. A mark behind the cursor's reach or below 0 is ignored.
void Debug_ReplyCut(IBuffer* b, int32_t mark) {
  if (b == nullptr || mark < 0 || mark > b->m_Cursor) return;
  b->Seek(0, mark);
  if (b == g_ReplyBound.reply) g_ReplyBound.broken = false;
}

// Tells whether the bytes still fit; filling the reply exactly to kDebugReplyMost is allowed.
// After one refusal even a smaller write is refused, since it would otherwise land where the lost
// field belonged and shift all that follows. The sum is made in 64 bits so it can't overflow.
bool Debug_ReplyRoom(IBuffer* b, int64_t bytes) {
  if (b != g_ReplyBound.reply) return true;
  if (!g_ReplyBound.closed && int64_t(b->m_Cursor) + bytes <= kDebugReplyMost) return true;
  g_ReplyBound.closed = true;
  g_ReplyBound.broken = true;
  return false;
}

// Writes the whole block or none of it. Lengths of 0 or less write nothing and don't touch the
// reply's state, which lets Debug_WriteBytes pass a padding of 0.
void Debug_WriteRaw(IBuffer* b, const void* bytes, int32_t length) {
  if (length <= 0 || !Debug_ReplyRoom(b, length)) return;
  BufferWriteStream stream(b);
  stream.WriteBytes(bytes, uint32_t(length));
}

void Debug_WriteU32(IBuffer* b, uint32_t v) { Raw(b, v); }
void Debug_WriteS32(IBuffer* b, int32_t v) { Raw(b, v); }
void Debug_WriteF32(IBuffer* b, float v) { Raw(b, v); }
void Debug_WriteF64(IBuffer* b, double v) { Raw(b, v); }
void Debug_WriteU64(IBuffer* b, uint64_t v) { Raw(b, v); }

// The length counts the closing zero: "abc" is sent as 4 and four bytes, a null as 7 and "<null>".
// No padding follows, so later fields may start at odd offsets.
void Debug_WriteString(IBuffer* b, const char* text) {
  if (text == nullptr) text = "<null>";
  const uint32_t length = uint32_t(std::strlen(text)) + 1;
  Raw(b, length);
  Debug_WriteRaw(b, text, int32_t(length));
}

void Debug_WriteBytes(IBuffer* b, const void* bytes, int32_t length) {
  Raw(b, uint32_t(length));
  Debug_WriteRaw(b, bytes, length);
  static const uint8_t kZeros[4] = {};
  // Fills the data up to a multiple of four; the length written before leaves the padding out. For
  // 10 bytes, 10 & 3 is 2 and the pad is 2; for 12 the inner result is 4, which the outer mask
  // turns into 0.
  const int32_t pad = (4 - (length & 3)) & 3;
  Debug_WriteRaw(b, kZeros, pad);
}

// Returns the offset to hand to Debug_PatchU32 later. The field holds 0 until then, so a caller
// that returns early leaves a valid empty list.
int32_t Debug_ReserveU32(IBuffer* b) {
  const int32_t at = b->m_Cursor;
  Raw(b, uint32_t(0));
  return at;
}

// Copies byte by byte because strings leave offsets unaligned. The check is against the buffer's
// size, and the cursor stays where it is.
void Debug_PatchU32(IBuffer* b, int32_t offset, uint32_t v) {
  if (offset >= 0 && offset + 4 <= b->m_Size) std::memcpy(b->m_pData + offset, &v, 4);
}

// Picks how many items to send. A negative start asks for the whole structure and gets it only up
// to 50 items, otherwise 0. From 0 on it is a window: of 120 items, a start of 0 gives 50, 100
// gives 20, and 200 gives 0 because the negative remainder is cut off.
int32_t Debug_RangeCount(int32_t size, int32_t* start) {
  if (*start < 0) {
    *start = 0;
    return size <= kRangeMost ? size : 0;
  }
  int32_t count = size - *start;
  if (count > kRangeMost) count = kRangeMost;
  return count < 0 ? 0 : count;
}

// --- Values and variables ------------------------------------------------------------

void Debug_WriteValue(const RValue* value, IBuffer* b) {
  // The kind comes first because it tells the reader how many bytes follow.
  Raw(b, value->kind);
  switch (RValue_Kind(value)) {
    case VALUE_REAL: Raw(b, value->val); break;
    case VALUE_STRING: Debug_WriteString(b, value->pString); break;
    // Arrays are sent as an address, not with their contents. Debug_CollectShownArrays gathers
    // these same addresses.
    case VALUE_ARRAY:
    case VALUE_PTR: Raw(b, uint64_t(reinterpret_cast<uintptr_t>(value->ptr))); break;
    case VALUE_INT64: Raw(b, uint64_t(value->v64)); break;
    case VALUE_INT32: Raw(b, value->v32); break;
    // Other kinds send no payload, only their kind.
    default: break;
  }
}

// Writes a count and then an id and value for each variable, in bucket order. An unwanted or
// missing list still leaves its count of 0, so the fields behind it can be found.
void Debug_WriteVariableList(IBuffer* b, CVariableList* map, bool wanted) {
  const int32_t at = Debug_ReserveU32(b);
  if (!wanted || map == nullptr) return;
  uint32_t count = 0;
  for (int32_t i = 0; i < CVariableList::kBuckets; ++i) {
    for (VariableEntry* e = map->m_Buckets[i]; e != nullptr; e = e->pNextInBucket) {
      Raw(b, uint32_t(e->id));
      Debug_WriteValue(&e->value, b);
      ++count;
    }
  }
  Debug_PatchU32(b, at, count);
}

void Debug_WriteInstanceList(IBuffer* b, bool wanted) {
  const int32_t at = Debug_ReserveU32(b);
  // Returning here leaves the reserved 0 standing as the count.
  if (!wanted || g_Instances.pRunList == nullptr) return;
  uint32_t count = 0;
  for (CInstance* inst = g_Instances.pRunList->m_pFirst; inst != nullptr; inst = inst->m_pNext) {
    Raw(b, uint32_t(inst->m_id));
    Raw(b, uint32_t(inst->m_objectIndex));
    ++count;
  }
  Debug_PatchU32(b, at, count);
}

// These are the pools' slot counts, not the number of live structures: an index below the count
// can still have nothing behind it.
void Debug_WritePoolSizes(IBuffer* b) {
  Raw(b, uint32_t(g_DS.lists.count));
  Raw(b, uint32_t(g_DS.stacks.count));
  Raw(b, uint32_t(g_DS.maps.count));
  Raw(b, uint32_t(g_DS.queues.count));
  Raw(b, uint32_t(g_DS.priorities.count));
  Raw(b, uint32_t(g_DS.grids.count));
}

void Debug_WriteDrawState(IBuffer* b, bool wanted) {
  if (!wanted) {
    Raw(b, uint32_t(0));
    return;
  }
  // The 128 state bytes make 32 words and the three values after them bring it to 35, so a field
  // added here has to change this number too.
  Raw(b, uint32_t(35));
  uint8_t states[128];
  GR_RenderState_Write(states);
  Debug_WriteRaw(b, states, int32_t(sizeof states));
  Raw(b, g_DrawState.colour);
  Raw(b, g_DrawState.alphaByte);
  Raw(b, uint32_t(g_RenderSettings.mode3D));
}

void Debug_WriteSurfaces(IBuffer* b, bool wanted) {
  if (!wanted) return Raw(b, uint32_t(0));
  const int32_t count = GR_Surface_Count();
  Raw(b, count);
  if (count <= 0) return;
  Raw(b, g_AppSurface.id);
  // Sized for the reported count, which is also the limit given to the listing. The number really
  // listed is sent separately, as it is what the reader must go by.
  std::vector<int32_t> ids(size_t(count), 0);
  const int32_t listed = GR_Surface_Ids(ids.data(), count);
  Raw(b, uint32_t(listed));
  for (int32_t k = 0; k < listed; ++k) Raw(b, uint32_t(ids[size_t(k)]));
}

void Debug_WriteCallStack(IBuffer* b, const VMContext* context, bool wanted) {
  if (!wanted || context == nullptr) {
    // Differs from 0, which would mean a call stack whose running code has no arguments.
    Raw(b, kNothing);
    return;
  }
  // The count is held between 0 and kScriptArgumentSlots because it decides which slots are read.
  const int32_t arguments = g_VMState.argument_count < 0 ? 0
                            : g_VMState.argument_count > kScriptArgumentSlots ? kScriptArgumentSlots
                                                                               : g_VMState.argument_count;
  Raw(b, uint32_t(arguments));
  for (int32_t k = 0; k < arguments; ++k) Debug_WriteValue(VM_ArgumentSlot(k), b);
  const int32_t at = Debug_ReserveU32(b);
  uint32_t count = 0;
  const VMCallFrame* frame = reinterpret_cast<const VMCallFrame*>(context->pFrame);
  // The walk's state is carried from frame to frame by VM_CallerSelfOther and VM_CallerLocals.
  // Both must run once for each frame, from the innermost outwards, even if a result weren't
  // needed.
  const uint8_t* floor = nullptr;  // the walk of the callers' self and other
  CInstance* self = nullptr;
  CInstance* other = nullptr;
  CVariableList* locals = context->pLocals;  // and of their locals
  // The call depth bounds the walk besides the null tests, so it ends after the frames in use.
  while (frame != nullptr && int32_t(count) < context->callDepth && frame->pUnit != nullptr &&
         frame->pUnit->pBytecode != nullptr) {
    Raw(b, uint64_t(reinterpret_cast<uintptr_t>(frame->pUnit->pBytecode->m_pData)));
    Raw(b, uint32_t(VM_ReturnPosition(frame)));
    VM_CallerSelfOther(context, frame, &floor, &self, &other);
    Raw(b, uint32_t(self != nullptr ? self->m_id : -1));
    Raw(b, uint32_t(other != nullptr ? other->m_id : -1));
    // The caller's arguments, where they lie.
    const int32_t saved = frame->savedArgumentCount < 0 ? 0
                          : frame->savedArgumentCount > kScriptArgumentSlots ? kScriptArgumentSlots
                                                                              : frame->savedArgumentCount;
    Raw(b, uint32_t(saved));
    for (int32_t k = 0; k < saved; ++k) {
      Debug_WriteValue(VM_HeldArgument(frame->pSavedArguments, frame->savedArgumentsHeld, k), b);
    }
    Debug_WriteVariableList(b, VM_CallerLocals(frame, &locals), true);
    ++count;
    // Stepping on comes last, since the lines above still read from this frame.
    frame = VM_CallerFrame(context, frame);
  }
  // The number of frames is known only now, as the walk may end before the call depth is reached.
  Debug_PatchU32(b, at, count);
}

// Sends the builtin variables without names, so the order and width of the fields here are the
// format. A variable the runner lacks is sent as 0 rather than left out, which keeps the later
// fields in place.
void Debug_WriteInstanceVariables(IBuffer* b, CInstance* inst) {
  auto f32 = [b, inst](const char* name) { Raw(b, float(BuiltinReal(inst, name))); };
  // Words as bits (an index of -1 and a colour keep their bits), signed
  // numbers held at the ends of the range.
  auto u32 = [b, inst](const char* name) { Raw(b, uint32_t(Real_BitsToInt32(BuiltinReal(inst, name)))); };
  auto s32 = [b, inst](const char* name) { Raw(b, Real_QuantityToInt32(BuiltinReal(inst, name))); };
  Raw(b, uint32_t(inst->m_id));
  Raw(b, uint32_t(inst->m_objectIndex));
  for (const char* name : {"x", "y", "direction", "friction", "gravity", "gravity_direction", "hspeed", "vspeed",
                           "speed", "xprevious", "yprevious"})
    f32(name);
  u32("sprite_index");
  f32("image_alpha");
  f32("image_angle");
  u32("image_blend");
  f32("image_index");
  u32("image_number");
  for (const char* name : {"image_speed", "image_xscale", "image_yscale"}) f32(name);
  // The alarms are one array variable, read through its index, twelve words in a row.
  for (int32_t k = 0; k < 12; ++k) Raw(b, uint32_t(Real_BitsToInt32(BuiltinReal(inst, "alarm", k))));
  u32("path_index");
  f32("path_position");
  f32("path_positionprevious");
  u32("path_endaction");
  for (const char* name : {"path_scale", "path_speed", "path_orientation", "xstart", "ystart"}) f32(name);
  u32("persistent");
  f32("depth");
  u32("visible");
  s32("mask_index");
  u32("solid");
  for (const char* name : {"bbox_top", "bbox_bottom", "bbox_left", "bbox_right"}) s32(name);
  const double xscale = BuiltinReal(inst, "image_xscale"), yscale = BuiltinReal(inst, "image_yscale");
  // Without a sprite the two sizes and two offsets are sent as 0, not skipped.
  const bool sprite = BuiltinReal(inst, "sprite_index") >= 0;
  Raw(b, float(sprite ? BuiltinReal(inst, "sprite_width") : 0.0));
  Raw(b, float(sprite ? BuiltinReal(inst, "sprite_height") : 0.0));
  // The offset is scaled as the image is: an offset of 16 sends 32 at a scale of 2, and -16 when
  // mirrored with -1.
  Raw(b, float(sprite ? BuiltinReal(inst, "sprite_xoffset") * xscale : 0.0));
  Raw(b, float(sprite ? BuiltinReal(inst, "sprite_yoffset") * yscale : 0.0));
  u32("phy_active");
  u32("phy_fixed_rotation");
  for (const char* name : {"phy_rotation", "phy_linear_velocity_x", "phy_linear_velocity_y", "phy_speed_x",
                           "phy_speed_y", "phy_position_x", "phy_position_y", "phy_angular_velocity"})
    f32(name);
  u32("phy_bullet");
  f32("phy_com_x");
  f32("phy_com_y");
  u32("phy_dynamic");
  u32("phy_kinematic");
  f32("phy_inertia");
  f32("phy_mass");
  u32("phy_sleeping");
  u32("timeline_index");
  u32("timeline_running");
  f32("timeline_speed");
  f32("timeline_position");
  u32("timeline_loop");
  // Without a variable world the list is null and goes out as a count of 0.
  CVariableList* const map =
      g_pVariableWorld != nullptr ? g_pVariableWorld->instanceVariables(inst) : nullptr;
  Debug_WriteVariableList(b, map, true);
}

// The short reply: it uses the same flag bits as Debug_WriteVMState, 8 for globals and 1 for
// instances, and sends the pool sizes regardless.
void Debug_WriteGlobalState(IBuffer* b, int32_t flags) {
  Debug_WriteVariableList(b, g_Globals.pList, (flags & 8) != 0);
  Debug_WritePoolSizes(b);
  Debug_WriteInstanceList(b, (flags & 1) != 0);
}

// The flags choose the costly parts: 1 instances, 2 draw state, 4 surfaces, 8 globals, 16 locals,
// 32 the variables of self, 64 the call stack. A value of 24 asks for globals and locals. An
// unwanted part still writes its empty mark, so the layout stays readable.
void Debug_WriteVMState(IBuffer* b, int32_t flags) {
  const VMContext* const ctx = g_VMState.pCurrentContext;
  if (ctx != nullptr) {
    Raw(b, uint64_t(reinterpret_cast<uintptr_t>(VM_CodeOf(ctx))));
    Raw(b, uint32_t(ctx->position));
    Raw(b, uint32_t(ctx->pSelf != nullptr ? ctx->pSelf->m_id : -1));
    Raw(b, uint32_t(ctx->pOther != nullptr ? ctx->pOther->m_id : -1));
    Debug_WriteVariableList(b, VM_RunningLocals(ctx), (flags & 16) != 0);
    // The 1 or 0 tells whether the instance block follows, since that block doesn't begin with a
    // count of its own.
    if ((flags & 32) != 0 && ctx->pSelf != nullptr) {
      Raw(b, uint32_t(1));
      Debug_WriteInstanceVariables(b, ctx->pSelf);
    } else {
      Raw(b, uint32_t(0));
    }
    Debug_WriteCallStack(b, ctx, (flags & 64) != 0);
  } else {
    // Takes the place of the code address when no code is running. Position, self, other, locals
    // and call stack are then left out entirely, and the globals come next.
    Raw(b, uint64_t(0xFFFFFFFFFFFFFFFFull));
  }
  Debug_WriteVariableList(b, g_Globals.pList, (flags & 8) != 0);
  Debug_WriteOutput(b);
  Debug_WritePoolSizes(b);
  Debug_WriteInstanceList(b, (flags & 1) != 0);
  Debug_WriteDrawState(b, (flags & 2) != 0);
  Debug_WriteSurfaces(b, (flags & 4) != 0);
  Debug_WriteQueuedMessage(b);
}

// --- The arrays a reply may show ------------------------------------------------------

namespace {

// Collects arrays, and the arrays their rows hold, once each.
struct ArrayWalk {
  // Belongs to the caller and doubles as the record of what has been visited.
  std::unordered_set<uintptr_t>* found;
  // Arrays found but not yet opened; Nested empties it.
  std::vector<const RValueArray*> pending;

  void Value(const RValue* v) {
    if (v == nullptr || RValue_Kind(v) != VALUE_ARRAY || v->pArray == nullptr) return;
    // The insertion succeeds only at the first meeting, so an array reached twice, or one that
    // contains itself, is queued once and the walk ends.
    if (found->insert(reinterpret_cast<uintptr_t>(v->pArray)).second) pending.push_back(v->pArray);
  }
  void Values(const RValue* items, int32_t count) {
    for (int32_t k = 0; items != nullptr && k < count; ++k) Value(&items[k]);
  }
  void Map(const CVariableList* map) {
    if (map == nullptr) return;
    for (int32_t i = 0; i < CVariableList::kBuckets; ++i) {
      for (const VariableEntry* e = map->m_Buckets[i]; e != nullptr; e = e->pNextInBucket) Value(&e->value);
    }
  }
  void Nested() {
    // Works from a list instead of recursing, so deeply nested arrays don't use up the stack.
    // Values may add to the list while the loop runs.
    while (!pending.empty()) {
      const RValueArray* const array = pending.back();
      pending.pop_back();
      for (int32_t r = 0; array->pRows != nullptr && r < array->rowCount; ++r)
        Values(array->pRows[r].pItems, array->pRows[r].length);
    }
  }
};

}  // namespace

// Collects the addresses of arrays reachable from what the replies can show. The set should come
// in empty: an array already in it is not queued, so the arrays inside it would be missed. The
// hidden instance is one to include besides the run list, or null.
void Debug_CollectShownArrays(std::unordered_set<uintptr_t>* arrays, CInstance* hidden) {
  ArrayWalk walk{arrays, {}};
  walk.Map(g_Globals.pList);
  if (g_pVariableWorld != nullptr) {
    for (CInstance* inst = g_Instances.pRunList != nullptr ? g_Instances.pRunList->m_pFirst : nullptr; inst != nullptr;
         inst = inst->m_pNext)
      walk.Map(g_pVariableWorld->instanceVariables(inst));
    if (hidden != nullptr) walk.Map(g_pVariableWorld->instanceVariables(hidden));
  }
  // The code stopped: its locals and arguments, and those of its callers, as
  // the call stack shows them.
  if (const VMContext* const context = g_VMState.pCurrentContext) {
    walk.Map(VM_RunningLocals(context));
    // Both bounds are needed, as the argument count alone may exceed the slots; a negative count
    // simply skips the loop.
    for (int32_t k = 0; k < g_VMState.argument_count && k < kScriptArgumentSlots; ++k) walk.Value(VM_ArgumentSlot(k));
    const VMCallFrame* frame = reinterpret_cast<const VMCallFrame*>(context->pFrame);
    // Starts at the running code's locals and is moved on by VM_CallerLocals, so that call must be
    // made for each frame in turn.
    CVariableList* locals = context->pLocals;
    for (int32_t depth = 0; frame != nullptr && depth < context->callDepth && frame->pUnit != nullptr &&
                            frame->pUnit->pBytecode != nullptr;
         ++depth) {
      for (int32_t k = 0; k < frame->savedArgumentCount && k < kScriptArgumentSlots; ++k)
        walk.Value(VM_HeldArgument(frame->pSavedArguments, frame->savedArgumentsHeld, k));
      walk.Map(VM_CallerLocals(frame, &locals));
      frame = VM_CallerFrame(context, frame);
    }
  }
  // The data structures, as their replies show them.
  for (int32_t i = 0; i < g_DS.lists.count; ++i)
    if (const CDS_List* const list = g_DS.lists.Get(i)) walk.Values(list->m_pItems, list->m_Count);
  for (int32_t i = 0; i < g_DS.stacks.count; ++i)
    if (const CDS_Stack* const stack = g_DS.stacks.Get(i)) walk.Values(stack->m_pItems, stack->m_Count);
  for (int32_t i = 0; i < g_DS.queues.count; ++i)
    if (const CDS_Queue* const queue = g_DS.queues.Get(i)) walk.Values(queue->m_pItems + queue->m_Head, queue->Size());
  for (int32_t i = 0; i < g_DS.priorities.count; ++i) {
    if (const CDS_Priority* const priority = g_DS.priorities.Get(i)) {
      walk.Values(priority->m_pValues, priority->m_Count);
      // Priorities are values of their own and are searched as well.
      walk.Values(priority->m_pPriorities, priority->m_Count);
    }
  }
  for (int32_t i = 0; i < g_DS.maps.count; ++i) {
    if (const CDS_Map* const map = g_DS.maps.Get(i)) {
      for (const DS_MapEntry* entry : MapEntries(map)) {
        walk.Value(&entry->key);
        walk.Value(&entry->value);
      }
    }
  }
  // Goes through the cells of each grid whatever its size; the limit of kGridCellMost applies only
  // to a reply.
  for (int32_t i = 0; i < g_DS.grids.count; ++i) {
    if (const CDS_Grid* const grid = g_DS.grids.Get(i)) {
      for (int32_t x = 0; x < grid->m_Width; ++x)
        for (int32_t y = 0; y < grid->m_Height; ++y) walk.Value(grid->Cell(x, y));
    }
  }
  // Comes last, once the globals, instances, stack and structures have filled the list of arrays
  // to open.
  walk.Nested();
}

// --- Data structures ---------------------------------------------------------------

void Debug_WriteListData(IBuffer* b, int32_t index, int32_t start) {
  const CDS_List* const list = g_DS.lists.Get(index);
  if (list == nullptr) return Raw(b, kNothing);
  int32_t count = 0;
  RangeHeader(b, list->m_Count, &start, &count);
  for (int32_t k = 0; k < count; ++k) Debug_WriteValue(&list->m_pItems[start + k], b);
}

void Debug_WriteStackData(IBuffer* b, int32_t index, int32_t start) {
  const CDS_Stack* const stack = g_DS.stacks.Get(index);
  if (stack == nullptr) return Raw(b, kNothing);
  int32_t count = 0;
  RangeHeader(b, stack->m_Count, &start, &count);
  // Position 0 is the top of the stack, which lies at the end of the storage: with 5 items and a
  // start of 1, the first one sent is slot 5 - 1 - 1 - 0 = 3.
  for (int32_t k = 0; k < count; ++k) Debug_WriteValue(&stack->m_pItems[stack->m_Count - 1 - start - k], b);
}

void Debug_WriteQueueData(IBuffer* b, int32_t index, int32_t start) {
  const CDS_Queue* const queue = g_DS.queues.Get(index);
  if (queue == nullptr) return Raw(b, kNothing);
  int32_t count = 0;
  RangeHeader(b, queue->Size(), &start, &count);
  // The first waiting item lies at m_Head, not at slot 0: with a head of 3, position 2 is slot 5.
  for (int32_t k = 0; k < count; ++k) Debug_WriteValue(&queue->m_pItems[queue->m_Head + start + k], b);
}

void Debug_WritePriorityData(IBuffer* b, int32_t index, int32_t start) {
  const CDS_Priority* const priority = g_DS.priorities.Get(index);
  if (priority == nullptr) return Raw(b, kNothing);
  int32_t count = 0;
  RangeHeader(b, priority->m_Count, &start, &count);
  for (int32_t k = 0; k < count; ++k) {
    Debug_WriteValue(&priority->m_pValues[start + k], b);
    // The priority goes out as a plain eight-byte real without a kind, unlike the value before it.
    Raw(b, RValue_AsReal(&priority->m_pPriorities[start + k]));
  }
}

void Debug_WriteMapData(IBuffer* b, int32_t index, int32_t start) {
  const CDS_Map* const map = g_DS.maps.Get(index);
  if (map == nullptr) return Raw(b, kNothing);
  int32_t count = 0;
  RangeHeader(b, map->Size(), &start, &count);
  const std::vector<DS_MapEntry*> entries = MapEntries(map);
  for (int32_t k = 0; k < count; ++k) {
    // The count comes from the map's own size and the entries from the bucket walk, so a position
    // is tested before it is used as an index.
    if (size_t(start + k) < entries.size()) {
      Debug_WriteValue(&entries[size_t(start + k)]->key, b);
      Debug_WriteValue(&entries[size_t(start + k)]->value, b);
    } else {
      DebugConsole->Output("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", map->Size(), start, count);
    }
  }
}

void Debug_WriteGridData(IBuffer* b, int32_t index, int32_t start) {
  const CDS_Grid* const grid = g_DS.grids.Get(index);
  if (grid == nullptr) return Raw(b, kNothing);
  Raw(b, uint32_t(grid->m_Width));
  Raw(b, uint32_t(grid->m_Height));
  int32_t columns = 1;
  if (start < 0) {
    start = 0;
    // A negative start asks for the whole grid. At 20 by 20 it is exactly 400 cells and is sent;
    // 21 by 20 makes 420 and sends 0 columns. The product is taken in 64 bits so large sides can't
    // overflow it.
    columns = int64_t(grid->m_Width) * grid->m_Height > kGridCellMost ? 0 : grid->m_Width;
  } else if (start >= grid->m_Width) {
    columns = 0;
  }
  Raw(b, uint32_t(columns));
  // Cells go column by column, top to bottom. A start within the width sends that one column.
  for (int32_t x = start; x < start + columns; ++x) {
    for (int32_t y = 0; y < grid->m_Height; ++y) Debug_WriteValue(grid->Cell(x, y), b);
  }
}

// Like the other setters, returns 1 when the value was stored and 0, with nothing changed, when
// the structure or position doesn't exist. The position counts from the structure's start, not
// from the range last shown.
int Debug_SetListValue(int32_t index, int32_t position, const RValue* value) {
  CDS_List* const list = g_DS.lists.Get(index);
  if (list == nullptr || position < 0 || position >= list->m_Count) return 0;
  Store(&list->m_pItems[position], value);
  return 1;
}

int Debug_SetStackValue(int32_t index, int32_t position, const RValue* value) {
  CDS_Stack* const stack = g_DS.stacks.Get(index);
  if (stack == nullptr || position < 0 || position >= stack->m_Count) return 0;
  // Counts from the top as Debug_WriteStackData does, so a position shown there changes the same
  // item.
  Store(&stack->m_pItems[stack->m_Count - 1 - position], value);
  return 1;
}

int Debug_SetQueueValue(int32_t index, int32_t position, const RValue* value) {
  CDS_Queue* const queue = g_DS.queues.Get(index);
  if (queue == nullptr || position < 0 || position >= queue->Size()) return 0;
  Store(&queue->m_pItems[queue->m_Head + position], value);
  return 1;
}

int Debug_SetPriorityValue(int32_t index, int32_t position, const RValue* value) {
  CDS_Priority* const priority = g_DS.priorities.Get(index);
  if (priority == nullptr || position < 0 || position >= priority->m_Count) return 0;
  // Only the value is replaced; its priority stays as it was.
  Store(&priority->m_pValues[position], value);
  return 1;
}

int Debug_SetMapValue(int32_t index, int32_t position, const RValue* value) {
  CDS_Map* const map = g_DS.maps.Get(index);
  if (map == nullptr || position < 0) return 0;
  const std::vector<DS_MapEntry*> entries = MapEntries(map);
  if (size_t(position) >= entries.size()) return 0;
  // The key is left alone, so the entry keeps its bucket and its position in the walk.
  Store(&entries[size_t(position)]->value, value);
  return 1;
}

int Debug_SetGridValue(int32_t index, int32_t column, int32_t row, const RValue* value) {
  CDS_Grid* const grid = g_DS.grids.Get(index);
  // Inside checks column and row together before the grid stores the value itself.
  if (grid == nullptr || !grid->Inside(column, row)) return 0;
  grid->SetValue(column, row, value);
  return 1;
}
