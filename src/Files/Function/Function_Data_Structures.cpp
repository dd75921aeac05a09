/*
 * Implements the script calls on stacks, queues, lists, maps, priority queues and grids. A script
 * holds a structure as a number; a builtin turns it into an object through the pools of the shared
 * g_DS, works on that object and puts any answer into Result. The templates at the top hold what
 * several kinds share: lookup with its error, destroying, copying, reading and writing as text. A
 * null from Lookup means the error was already raised, so callers simply return. Argument counts
 * are checked before arg is read, and Result keeps its earlier content on such an early return
 * unless the builtin set a default first.
 */
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Base/RealToInt.h"

#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_MapSecure.h"
#include "Files/Support/DS/DS_Grid.h"
#include "Files/Support/DS/DS_List.h"
#include "Files/Support/DS/DS_Map.h"
#include "Files/Support/DS/DS_Priority.h"
#include "Files/Support/DS/DS_Queue.h"
#include "Files/Support/DS/DS_Stack.h"

namespace {

// An unmarked copy of a slot, or undefined when there is none.
void ReturnCopyOr(RValue& result, const RValue* slot, bool undefinedWhenNone) {
  // No slot means an empty structure or a place outside it. With the flag the script gets
  // undefined; without it Result stays as it was, so a default set by the caller survives.
  if (slot == nullptr) {
    if (undefinedWhenNone) Code_ReturnUndefined(result);
    return;
  }
  // Result may still own something such as a string, so it is released before the copy overwrites
  // it. For the same reason slot must not point into Result itself.
  RValue_Free(&result);
  DS_CopyOut(&result, slot);
}

void ReportNoIndex() { Code_RuntimeError(DS_ERROR_NO_INDEX, false); }

// The structure an index names, or null after the run-time error.
template <typename T>
T* Lookup(const DS_Pool<T>& pool, int32_t index) {
  // The error is raised here and not by the callers. They need to test for null and return, but
  // must not report a second time.
  T* const obj = pool.Get(index);
  if (obj == nullptr) ReportNoIndex();
  return obj;
}

// The structure named by argument i (rounding rule).
template <typename T>
T* LookupArg(const DS_Pool<T>& pool, const RValue* arg, int i) {
  // Reads arg[i] without looking at argc, so the caller has to check the count first.
  return Lookup(pool, DS_ReadIndex(&arg[i]));
}

// Destroy of a list or map: an empty slot inside the pool is passed over
// silently, an index outside the pool is reported.
template <typename T>
void DestroyOwned(DS_Pool<T>& pool, int32_t index) {
  // The range test stands in for Lookup, because Lookup would report an empty slot as well.
  // Destroying list 3 twice in a row, with nothing stored in between, is thus silent the second
  // time.
  if (!pool.InRange(index)) {
    ReportNoIndex();
    return;
  }
  // Detach hands over the pointer the pool held, and deleting a null pointer does nothing, which
  // is how an empty slot passes.
  delete pool.Detach(index);
}

// Destroy of a stack, queue, priority queue or grid: an empty slot is reported.
template <typename T>
void DestroyChecked(DS_Pool<T>& pool, int32_t index) {
  // Lookup raises the error for an index out of range and for an empty slot alike, so a second
  // destroy of the same stack is reported, unlike that of a list.
  if (Lookup(pool, index) != nullptr) delete pool.Detach(index);
}

// (destination, source): both must exist.
template <typename T>
void CopyStructure(const DS_Pool<T>& pool, const RValue* arg) {
  // Both indexes go straight to Get rather than through Lookup, so that a call in which both are
  // wrong raises one error and not two.
  T* const dest = pool.Get(DS_ReadIndex(&arg[0]));
  T* const source = pool.Get(DS_ReadIndex(&arg[1]));
  if (dest == nullptr || source == nullptr) {
    ReportNoIndex();
    return;
  }
  // The destination is written into as an existing object. It keeps its own index, so numbers the
  // script already holds for it stay valid.
  dest->Assign(source);
}

// The read builtins: the index by the integer reader, the text by the string
// reader, the legacy layout when a third argument above 0 is given.
// A text of another form (another version word) changes nothing in silence;
// a damaged text of the structure's own form changes nothing either, and the
// console says so in one line.
template <typename T>
void ReadStructure(const DS_Pool<T>& pool, int argc, const RValue* arg, const char* builtin) {
  // The index is read with Code_GetArgQuantity, not with the DS_ReadIndex used by most builtins
  // here.
  T* const obj = Lookup(pool, Code_GetArgQuantity(arg, 0));
  if (obj == nullptr) return;
  const char* const text = Code_GetArgString(arg, 1);
  if (text == nullptr) return;
  // The count is tested before arg[2] is read, since the third argument is optional. A value of 0
  // or below selects the current layout, the same as leaving it out.
  const bool legacy = argc >= 3 && Code_GetArgQuantity(arg, 2) > 0;
  // The version is looked at only after ReadText has refused the text. That second test separates
  // a damaged text of this kind from a text of another kind, which earns no warning.
  if (!obj->ReadText(text, legacy) && DS_TextHasVersion(text, T::kTextVersion)) {
    DebugConsole->Output("WARNING: %s refused a damaged text, nothing was changed\n", builtin);
  }
}

template <typename T>
void WriteStructure(RValue& result, const DS_Pool<T>& pool, const RValue* arg) {
  // An unknown index ends in the error of Lookup and leaves Result as it was, so no empty text is
  // returned in its place.
  const T* const obj = LookupArg(pool, arg, 0);
  if (obj != nullptr) Code_ReturnStringBlockOrNone(result, obj->WriteText());
}

// A marked real naming a nested list (or map), or null after the error of an
// argument that is no unmarked real naming one.
bool MakeNestedValue(const RValue* value, bool isMap, RValue* out) {
  bool valid = false;
  // Only a plain real is accepted. A value that already carries a list or map mark has another
  // kind, fails this test and gets the same message as a wrong index.
  if (value->kind == VALUE_REAL) {
    const int32_t index = Real_IndexToInt32(value->val);
    // The index must name a live structure at the moment of the call. The pool asked depends on
    // isMap, so list 4 does not pass as a map unless there is also a map 4.
    valid = isMap ? g_DS.maps.Get(index) != nullptr : g_DS.lists.Get(index) != nullptr;
  }
  if (!valid) {
    Code_RuntimeError(isMap ? "Invalid map index for value" : "Invalid list index for value", false);
    return false;
  }
  // The caller hands in an uninitialised value, so all three fields are filled. For list 4 the
  // result holds the number 4 with the kind DS_MARK_LIST: the index stays readable and the kind
  // tells what it names.
  out->flags = 0;
  out->val = value->val;
  out->kind = isMap ? DS_MARK_MAP : DS_MARK_LIST;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared

void F_DsSetPrecision(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  // No structure index is involved: the value goes to DS_SetEpsilon and is not tied to a single
  // structure.
  DS_SetEpsilon(DS_ArgReal(&arg[0]));
}

void F_DsExists(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The answer starts at 1 and drops to 0 once a lookup found nothing. A call with fewer than two
  // arguments therefore ends with 1.
  Code_ReturnReal(Result, 1.0);
  if (argc < 2) return;
  const int32_t index = DS_ReadIndex(&arg[0]);
  bool exists = false;
  // The second argument chooses the pool, as the same number can name a list and a map at once.
  // Get is used directly because asking about a missing structure is no error here. A type that
  // matches no case leaves exists false and gives 0.
  switch (DS_ReadIndex(&arg[1])) {
    case DS_TYPE_MAP:
      exists = g_DS.maps.Get(index) != nullptr;
      break;
    case DS_TYPE_LIST:
      exists = g_DS.lists.Get(index) != nullptr;
      break;
    case DS_TYPE_STACK:
      exists = g_DS.stacks.Get(index) != nullptr;
      break;
    case DS_TYPE_QUEUE:
      exists = g_DS.queues.Get(index) != nullptr;
      break;
    case DS_TYPE_GRID:
      exists = g_DS.grids.Get(index) != nullptr;
      break;
    case DS_TYPE_PRIORITY:
      exists = g_DS.priorities.Get(index) != nullptr;
      break;
    default:
      break;
  }
  if (!exists) Code_ReturnReal(Result, 0.0);
}

// ---------------------------------------------------------------------------
// Stacks

void F_DsStackCreate(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  // The returned number is the handle for the other stack builtins.
  Code_ReturnReal(Result, DS_Stack_New());
}

void F_DsStackDestroy(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  // Stacks, queues, priority queues and grids take the checked destroy, which reports an empty
  // slot.
  DestroyChecked(g_DS.stacks, DS_ReadIndex(&arg[0]));
}

void F_DsStackClear(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  CDS_Stack* const stack = LookupArg(g_DS.stacks, arg, 0);
  // Empties the stack but leaves it in the pool, so its index can be used again at once.
  if (stack != nullptr) stack->Clear();
}

void F_DsStackCopy(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  CopyStructure(g_DS.stacks, arg);
}

void F_DsStackSize(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  const CDS_Stack* const stack = LookupArg(g_DS.stacks, arg, 0);
  // If the index names nothing, Result is left alone, so the size is not reported as 0 for a stack
  // that does not exist.
  if (stack != nullptr) Code_ReturnReal(Result, stack->Size());
}

void F_DsStackEmpty(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  const CDS_Stack* const stack = LookupArg(g_DS.stacks, arg, 0);
  // The answer of Empty reaches the script as a number, since Code_ReturnReal is the way out.
  if (stack != nullptr) Code_ReturnReal(Result, stack->Empty());
}

void F_DsStackPush(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // Too few arguments raise the missing-structure error here, where most builtins return silently.
  // F_DsListAdd does the same; F_DsQueueEnqueue does not.
  if (argc < 2) {
    ReportNoIndex();
    return;
  }
  // The index goes through DS_TruncIndex, not the DS_ReadIndex of the other stack builtins, so an
  // index with a fraction need not be converted in the same way.
  CDS_Stack* const stack = Lookup(g_DS.stacks, DS_TruncIndex(&arg[0]));
  if (stack == nullptr) return;
  // Values are pushed from left to right, so the last one ends on top: pushing 1, 2 and 3 in one
  // call makes the next pop return 3.
  for (int i = 1; i < argc; ++i) stack->Push(&arg[i]);
}

void F_DsStackPop(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  CDS_Stack* const stack = LookupArg(g_DS.stacks, arg, 0);
  // Pop gives back a pointer to the slot, which is copied at once, before another call can change
  // the stack. An empty stack yields no slot and leaves Result alone instead of making it
  // undefined.
  if (stack != nullptr) ReturnCopyOr(Result, stack->Pop(), false);
}

void F_DsStackTop(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  const CDS_Stack* const stack = LookupArg(g_DS.stacks, arg, 0);
  // Works on a const stack, so unlike the pop the value stays where it is and a second call
  // returns it again.
  if (stack != nullptr) ReturnCopyOr(Result, stack->Top(), false);
}

void F_DsStackWrite(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  WriteStructure(Result, g_DS.stacks, arg);
}

void F_DsStackRead(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  // The last argument is the script's name of the builtin and serves only the console warning
  // about a damaged text.
  ReadStructure(g_DS.stacks, argc, arg, "ds_stack_read");
}

// ---------------------------------------------------------------------------
// Queues

void F_DsQueueCreate(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  // Creation lies in DS_Queue_Create, as with stacks and grids, while lists, maps and priority
  // queues are built and stored in their builtins here.
  Code_ReturnReal(Result, DS_Queue_Create());
}

void F_DsQueueDestroy(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  DestroyChecked(g_DS.queues, DS_ReadIndex(&arg[0]));
}

void F_DsQueueClear(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  CDS_Queue* const queue = LookupArg(g_DS.queues, arg, 0);
  if (queue != nullptr) queue->Clear();
}

void F_DsQueueCopy(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  CopyStructure(g_DS.queues, arg);
}

void F_DsQueueSize(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  const CDS_Queue* const queue = LookupArg(g_DS.queues, arg, 0);
  if (queue != nullptr) Code_ReturnReal(Result, queue->Size());
}

void F_DsQueueEmpty(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  const CDS_Queue* const queue = LookupArg(g_DS.queues, arg, 0);
  if (queue != nullptr) Code_ReturnReal(Result, queue->Empty());
}

void F_DsQueueEnqueue(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // A call without a value is silently ignored, in contrast to F_DsStackPush, which raises an
  // error for it.
  if (argc < 2) return;
  CDS_Queue* const queue = LookupArg(g_DS.queues, arg, 0);
  if (queue == nullptr) return;
  // The first value given is the first to leave again: after enqueuing 1, 2 and 3 in one call, the
  // next dequeue returns 1.
  for (int i = 1; i < argc; ++i) queue->Enqueue(&arg[i]);
}

void F_DsQueueDequeue(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  CDS_Queue* const queue = LookupArg(g_DS.queues, arg, 0);
  // Removes the value and returns a copy. As with the stack, an empty queue leaves Result
  // untouched.
  if (queue != nullptr) ReturnCopyOr(Result, queue->Dequeue(), false);
}

void F_DsQueueHead(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  const CDS_Queue* const queue = LookupArg(g_DS.queues, arg, 0);
  // The value that the next dequeue would return, read without removing it.
  if (queue != nullptr) ReturnCopyOr(Result, queue->Head(), false);
}

void F_DsQueueTail(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  const CDS_Queue* const queue = LookupArg(g_DS.queues, arg, 0);
  // The opposite end from Head: the value enqueued last. With one element both return the same
  // value.
  if (queue != nullptr) ReturnCopyOr(Result, queue->Tail(), false);
}

void F_DsQueueWrite(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  WriteStructure(Result, g_DS.queues, arg);
}

void F_DsQueueRead(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  ReadStructure(g_DS.queues, argc, arg, "ds_queue_read");
}

// ---------------------------------------------------------------------------
// Lists

void F_DsListCreate(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  // On success the pool owns the list until it is destroyed. Store reports failure with a negative
  // index; the list then has no owner and is deleted here, and the script receives the negative
  // number.
  CDS_List* const list = new CDS_List();
  const int32_t index = g_DS.lists.Store(list);
  if (index < 0) delete list;
  Code_ReturnReal(Result, index);
}

void F_DsListDestroy(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  // Lists and maps take the lenient destroy, which stays silent on an empty slot within the pool.
  DestroyOwned(g_DS.lists, DS_ReadIndex(&arg[0]));
}

void F_DsListClear(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  CDS_List* const list = LookupArg(g_DS.lists, arg, 0);
  if (list != nullptr) list->Clear();
}

void F_DsListCopy(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  CopyStructure(g_DS.lists, arg);
}

void F_DsListSize(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  const CDS_List* const list = LookupArg(g_DS.lists, arg, 0);
  if (list != nullptr) Code_ReturnReal(Result, list->Size());
}

void F_DsListEmpty(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  const CDS_List* const list = LookupArg(g_DS.lists, arg, 0);
  if (list != nullptr) Code_ReturnReal(Result, list->Empty());
}

void F_DsListAdd(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 2) {
    // Reports a call that gives no value to add, like F_DsStackPush, instead of ignoring it.
    ReportNoIndex();
    return;
  }
  CDS_List* const list = LookupArg(g_DS.lists, arg, 0);
  if (list == nullptr) return;
  // Adds in argument order, so one call with three values has the same effect as three calls with
  // one value each.
  for (int i = 1; i < argc; ++i) list->Add(&arg[i]);
}

void F_DsListInsert(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 3) return;
  CDS_List* const list = LookupArg(g_DS.lists, arg, 0);
  // The position is passed on unchecked by this function, so the treatment of one outside the list
  // rests with Insert.
  if (list != nullptr) list->Insert(DS_ReadIndex(&arg[1]), &arg[2]);
}

void F_DsListReplace(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 3) return;
  CDS_List* const list = LookupArg(g_DS.lists, arg, 0);
  if (list != nullptr) list->Replace(DS_ReadIndex(&arg[1]), &arg[2]);
}

void F_DsListDelete(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  CDS_List* const list = LookupArg(g_DS.lists, arg, 0);
  if (list != nullptr) list->Delete(DS_ReadIndex(&arg[1]));
}

void F_DsListFindIndex(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The default covers a short call and an unknown list too, so -1 alone does not tell the script
  // which case occurred. The latter also raises the error.
  Code_ReturnReal(Result, -1.0);
  if (argc < 2) return;
  // The list index is read through DS_TruncIndex here, as in F_DsStackPush, and not through the
  // rounding reader of the neighbouring list builtins.
  const CDS_List* const list = Lookup(g_DS.lists, DS_TruncIndex(&arg[0]));
  if (list != nullptr) Code_ReturnReal(Result, list->FindIndex(&arg[1]));
}

void F_DsListFindValue(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  const CDS_List* const list = LookupArg(g_DS.lists, arg, 0);
  // A position without an element gives undefined. That differs from an unknown list, which raises
  // the error and leaves Result unchanged.
  if (list != nullptr) ReturnCopyOr(Result, list->GetItem(DS_ReadIndex(&arg[1])), true);
}

void F_DsListMarkAsList(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  CDS_List* const list = LookupArg(g_DS.lists, arg, 0);
  // Mark changes the kind of the element inside the list and returns its slot. The script gets the
  // copy without the mark, so the result is still an ordinary value. A position without an element
  // gives undefined.
  if (list != nullptr) ReturnCopyOr(Result, list->Mark(DS_ReadIndex(&arg[1]), DS_MARK_LIST), true);
}

void F_DsListMarkAsMap(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  CDS_List* const list = LookupArg(g_DS.lists, arg, 0);
  // The same step as for lists with the other mark. The named element is not checked against the
  // map pool here, unlike in MakeNestedValue.
  if (list != nullptr) ReturnCopyOr(Result, list->Mark(DS_ReadIndex(&arg[1]), DS_MARK_MAP), true);
}

void F_DsListSort(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  CDS_List* const list = LookupArg(g_DS.lists, arg, 0);
  // The flag counts as set from 0.5 upwards, including 0.5 itself. F_DsGridSort draws its line
  // differently and leaves 0.5 out.
  if (list != nullptr) list->Sort(DS_ArgReal(&arg[1]) >= 0.5);
}

void F_DsListShuffle(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  CDS_List* const list = LookupArg(g_DS.lists, arg, 0);
  if (list != nullptr) list->Shuffle();
}

void F_DsListWrite(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  WriteStructure(Result, g_DS.lists, arg);
}

void F_DsListRead(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  ReadStructure(g_DS.lists, argc, arg, "ds_list_read");
}

void F_DsListSet(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 3) return;
  CDS_List* const list = LookupArg(g_DS.lists, arg, 0);
  // The null third argument says that the replaced value is not wanted. F_DsListSetPost passes a
  // slot there to receive it.
  if (list != nullptr) list->SetAt(DS_ReadIndex(&arg[1]), &arg[2], nullptr);
}

void F_DsListSetPost(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 3) return;
  CDS_List* const list = LookupArg(g_DS.lists, arg, 0);
  if (list == nullptr) return;
  // The slot for the old value starts as a real 0. If SetAt puts nothing into it, the script gets
  // that 0 and not an uninitialised value.
  RValue previous{};
  Code_ReturnReal(previous, 0.0);
  list->SetAt(DS_ReadIndex(&arg[1]), &arg[2], &previous);
  // Result gives up its old content, then takes over the payload and kind of the old value without
  // copying. The local value is not released afterwards, because whatever it refers to now belongs
  // to Result; freeing it here would leave Result dangling.
  RValue_Free(&Result);
  Result.v64 = previous.v64;
  Result.kind = previous.kind;
}

void F_DsListSetPre(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 3) return;
  CDS_List* const list = LookupArg(g_DS.lists, arg, 0);
  if (list == nullptr) return;
  list->SetAt(DS_ReadIndex(&arg[1]), &arg[2], nullptr);
  // The result is copied from the argument and not from the list, so it is the new value whatever
  // SetAt did with the position.
  ReturnCopyOr(Result, &arg[2], false);
}

// ---------------------------------------------------------------------------
// Maps

void F_DsMapCreate(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The row in the table lists no arguments, yet a first one is honoured when present and goes to
  // the constructor.
  CDS_Map* const map = argc >= 1 ? new CDS_Map(DS_ReadIndex(&arg[0])) : new CDS_Map();
  const int32_t index = g_DS.maps.Store(map);
  // Same ownership rule as for lists: a map the pool did not take is deleted here, and the
  // negative index is returned.
  if (index < 0) delete map;
  Code_ReturnReal(Result, index);
}

void F_DsMapDestroy(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  // Uses the same lenient destroy as lists, so destroying a map twice is reported only if the
  // index lies outside the pool.
  DestroyOwned(g_DS.maps, DS_ReadIndex(&arg[0]));
}

void F_DsMapClear(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  CDS_Map* const map = LookupArg(g_DS.maps, arg, 0);
  // Maps are emptied through DestroyNested, where stacks, queues, lists and priority queues call
  // Clear. Keep that difference when making the clear builtins alike.
  if (map != nullptr) map->DestroyNested();
}

void F_DsMapCopy(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  CopyStructure(g_DS.maps, arg);
}

void F_DsMapSize(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  const CDS_Map* const map = LookupArg(g_DS.maps, arg, 0);
  if (map != nullptr) Code_ReturnReal(Result, map->Size());
}

void F_DsMapEmpty(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  const CDS_Map* const map = LookupArg(g_DS.maps, arg, 0);
  if (map != nullptr) Code_ReturnReal(Result, map->Empty());
}

void F_DsMapAdd(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The 0 stands for nothing added. It covers a short call and an unknown map, and is replaced by
  // the answer of Add otherwise.
  Code_ReturnReal(Result, 0.0);
  if (argc < 3) return;
  CDS_Map* const map = LookupArg(g_DS.maps, arg, 0);
  if (map != nullptr) Code_ReturnReal(Result, map->Add(&arg[1], &arg[2]));
}

void F_DsMapSet(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 3) return;
  CDS_Map* const map = LookupArg(g_DS.maps, arg, 0);
  // No result is given, so a script that needs to know whether the key was new has to use
  // ds_map_add or ds_map_exists.
  if (map != nullptr) map->Set(&arg[1], &arg[2], nullptr);
}

void F_DsMapSetPre(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 3) return;
  // The new value is the result even when the map index names nothing.
  ReturnCopyOr(Result, &arg[2], false);
  // The lookup comes after the result on purpose of order: moved up, its early return would skip
  // the copy. ds_list_set_pre looks up first and so returns nothing new for an unknown list.
  CDS_Map* const map = LookupArg(g_DS.maps, arg, 0);
  if (map != nullptr) map->Set(&arg[1], &arg[2], nullptr);
}

void F_DsMapSetPost(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 3) return;
  CDS_Map* const map = LookupArg(g_DS.maps, arg, 0);
  if (map == nullptr) return;
  // Works as in F_DsListSetPost: a real 0 stands ready in case Set reports no earlier value, and
  // what Set does store there passes to Result.
  RValue previous{};
  Code_ReturnReal(previous, 0.0);
  map->Set(&arg[1], &arg[2], &previous);
  // Release first, then take over payload and kind. The reverse order would free the value that
  // was just handed over.
  RValue_Free(&Result);
  Result.v64 = previous.v64;
  Result.kind = previous.kind;
}

namespace {

// add_list, add_map, replace_list and replace_map.
void MapNested(RValue& result, int argc, const RValue* arg, bool isMap, bool replace) {
  // The result stays 0 on every early return below, so a script sees 0 for a short call, an
  // unknown map and an invalid nested index alike.
  Code_ReturnReal(result, 0.0);
  if (argc < 3) return;
  CDS_Map* const map = LookupArg(g_DS.maps, arg, 0);
  if (map == nullptr) return;
  RValue value;
  // The map is looked up before the nested index is examined, so a call with both wrong raises one
  // error, the one about the map. MakeNestedValue fills value completely or returns false, so the
  // uninitialised variable is not used.
  if (!MakeNestedValue(&arg[2], isMap, &value)) return;
  // Add and Replace both take the key from argument 1 and return the number the script sees;
  // replace merely selects between them. The value passed on carries the list or map mark.
  Code_ReturnReal(result, replace ? map->Replace(&arg[1], &value) : map->Add(&arg[1], &value));
}

}  // namespace

void F_DsMapAddList(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The two flags are isMap and replace, in that order: here a list is added under the key.
  MapNested(Result, argc, arg, false, false);
}

void F_DsMapAddMap(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  MapNested(Result, argc, arg, true, false);
}

void F_DsMapReplace(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // As with ds_map_add, the default is 0 and the map's own answer takes its place.
  Code_ReturnReal(Result, 0.0);
  if (argc < 3) return;
  CDS_Map* const map = LookupArg(g_DS.maps, arg, 0);
  if (map != nullptr) Code_ReturnReal(Result, map->Replace(&arg[1], &arg[2]));
}

void F_DsMapReplaceList(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  MapNested(Result, argc, arg, false, true);
}

void F_DsMapReplaceMap(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  MapNested(Result, argc, arg, true, true);
}

void F_DsMapDelete(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  CDS_Map* const map = LookupArg(g_DS.maps, arg, 0);
  // A key can be deleted without testing for it first; nothing is returned either way.
  if (map != nullptr) map->Delete(&arg[1]);
}

void F_DsMapExists(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  const CDS_Map* const map = LookupArg(g_DS.maps, arg, 0);
  // Tells a missing key from a key stored with the value undefined, which ds_map_find_value cannot
  // do.
  if (map != nullptr) Code_ReturnReal(Result, map->Exists(&arg[1]));
}

void F_DsMapFindValue(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  const CDS_Map* const map = LookupArg(g_DS.maps, arg, 0);
  if (map == nullptr) return;
  const DS_MapEntry* const entry = map->Find(&arg[1]);
  // Find returns the whole entry, and the value lies inside it, so the address is formed only
  // after the null test. A missing key gives undefined.
  ReturnCopyOr(Result, entry != nullptr ? &entry->value : nullptr, true);
}

void F_DsMapFindPrevious(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  const CDS_Map* const map = LookupArg(g_DS.maps, arg, 0);
  if (map != nullptr) ReturnCopyOr(Result, map->FindPrevious(&arg[1]), true);
}

void F_DsMapFindNext(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  const CDS_Map* const map = LookupArg(g_DS.maps, arg, 0);
  // Returns undefined when the map has no slot to offer, which lets a script end its walk there.
  // ds_map_find_previous does the same for the other direction.
  if (map != nullptr) ReturnCopyOr(Result, map->FindNext(&arg[1]), true);
}

void F_DsMapFindFirst(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  const CDS_Map* const map = LookupArg(g_DS.maps, arg, 0);
  // An empty map gives undefined, so a walk that starts here can test the first step in the same
  // way as the later ones.
  if (map != nullptr) ReturnCopyOr(Result, map->FindFirst(), true);
}

void F_DsMapFindLast(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  const CDS_Map* const map = LookupArg(g_DS.maps, arg, 0);
  if (map != nullptr) ReturnCopyOr(Result, map->FindLast(), true);
}

void F_DsMapWrite(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  WriteStructure(Result, g_DS.maps, arg);
}

void F_DsMapRead(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  // The value is thrown away. The call is made for its check alone, and the index that counts is
  // read again by LookupArg under the rounding rule.
  Code_GetArgQuantity(arg, 0);  // the kind check of the integer reader
  CDS_Map* const map = LookupArg(g_DS.maps, arg, 0);
  if (map == nullptr) return;
  const char* const text = Code_GetArgString(arg, 1);
  // Maps do not go through ReadStructure: a third argument is not looked at, and a text that
  // ReadText refuses brings no console warning from here.
  if (text != nullptr) map->ReadText(text);
}

// ---------------------------------------------------------------------------
// Priority queues

void F_DsPriorityCreate(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  // Built, stored and, if the pool refuses it, deleted in the same way as lists and maps.
  CDS_Priority* const queue = new CDS_Priority();
  const int32_t index = g_DS.priorities.Store(queue);
  if (index < 0) delete queue;
  Code_ReturnReal(Result, index);
}

void F_DsPriorityDestroy(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  DestroyChecked(g_DS.priorities, DS_ReadIndex(&arg[0]));
}

void F_DsPriorityClear(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  CDS_Priority* const queue = LookupArg(g_DS.priorities, arg, 0);
  if (queue != nullptr) queue->Clear();
}

void F_DsPriorityCopy(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  CopyStructure(g_DS.priorities, arg);
}

void F_DsPrioritySize(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  const CDS_Priority* const queue = LookupArg(g_DS.priorities, arg, 0);
  if (queue != nullptr) Code_ReturnReal(Result, queue->Size());
}

void F_DsPriorityEmpty(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  const CDS_Priority* const queue = LookupArg(g_DS.priorities, arg, 0);
  if (queue != nullptr) Code_ReturnReal(Result, queue->Empty());
}

void F_DsPriorityAdd(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 3) return;
  CDS_Priority* const queue = LookupArg(g_DS.priorities, arg, 0);
  // The value comes first and its priority second, both passed on as whole values and not
  // converted to numbers here. ChangePriority keeps the same order.
  if (queue != nullptr) queue->Add(&arg[1], &arg[2]);
}

void F_DsPriorityChangePriority(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 3) return;
  CDS_Priority* const queue = LookupArg(g_DS.priorities, arg, 0);
  if (queue != nullptr) queue->ChangePriority(&arg[1], &arg[2]);
}

void F_DsPriorityFindPriority(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  const CDS_Priority* const queue = LookupArg(g_DS.priorities, arg, 0);
  // A value that is not in the queue gives undefined, so it cannot be confused with a priority of
  // 0.
  if (queue != nullptr) ReturnCopyOr(Result, queue->FindPriority(&arg[1]), true);
}

void F_DsPriorityDeleteValue(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  CDS_Priority* const queue = LookupArg(g_DS.priorities, arg, 0);
  if (queue != nullptr) queue->DeleteValue(&arg[1]);
}

void F_DsPriorityDeleteMin(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  CDS_Priority* const queue = LookupArg(g_DS.priorities, arg, 0);
  if (queue == nullptr) return;
  // DeleteMin writes straight into Result, so the old content has to be released first or it would
  // be lost. The removed value goes out this way and not through ReturnCopyOr, which copies from a
  // slot that stays behind.
  RValue_Free(&Result);
  queue->DeleteMin(&Result);
}

void F_DsPriorityFindMin(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  const CDS_Priority* const queue = LookupArg(g_DS.priorities, arg, 0);
  // Leaves the queue unchanged and copies from the slot; an empty queue gives undefined.
  if (queue != nullptr) ReturnCopyOr(Result, queue->FindMin(), true);
}

void F_DsPriorityDeleteMax(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  CDS_Priority* const queue = LookupArg(g_DS.priorities, arg, 0);
  if (queue == nullptr) return;
  // The same order as for the minimum: Result is emptied, then filled by the removal.
  RValue_Free(&Result);
  queue->DeleteMax(&Result);
}

void F_DsPriorityFindMax(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  const CDS_Priority* const queue = LookupArg(g_DS.priorities, arg, 0);
  if (queue != nullptr) ReturnCopyOr(Result, queue->FindMax(), true);
}

void F_DsPriorityWrite(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  WriteStructure(Result, g_DS.priorities, arg);
}

void F_DsPriorityRead(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  ReadStructure(g_DS.priorities, argc, arg, "ds_priority_read");
}

// ---------------------------------------------------------------------------
// Grids

namespace {

// Checked single-cell writes (set, set_pre, set_post, add, multiply). The
// cell inside the grid, or null after the out-of-bounds message.
RValue* GridWriteCell(CDS_Grid** grid, int argc, const RValue* arg) {
  *grid = nullptr;
  // The three failures differ: too few arguments are ignored, an unknown grid raises the run-time
  // error through Lookup, and a cell outside the grid prints a console message. All three return
  // null, so callers have a single test to make.
  if (argc < 4) return nullptr;
  const int32_t index = DS_ReadIndex(&arg[0]);
  CDS_Grid* const g = Lookup(g_DS.grids, index);
  if (g == nullptr) return nullptr;
  *grid = g;
  const int32_t x = DS_ReadIndex(&arg[1]);
  const int32_t y = DS_ReadIndex(&arg[2]);
  // Cell does the bounds check by returning null. The pointer it gives otherwise leads into the
  // grid, so a write through it changes the grid directly.
  RValue* const cell = g->Cell(x, y);
  if (cell == nullptr) {
    ErrorConsole->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", index, x,
                         y, g->m_Width, g->m_Height);
  }
  return cell;
}

void GridRegionOp(int op, int argc, const RValue* arg) {
  // Six arguments: the grid, four whole-number coordinates and the operand. The operand is passed
  // as a value, not as a number, so that a region can also be set to a string.
  if (argc < 6) return;
  CDS_Grid* const grid = LookupArg(g_DS.grids, arg, 0);
  if (grid == nullptr) return;
  grid->OpRegion(op, DS_ReadIndex(&arg[1]), DS_ReadIndex(&arg[2]), DS_ReadIndex(&arg[3]),
                 DS_ReadIndex(&arg[4]), &arg[5]);
}

void GridDiskOp(int op, int argc, const RValue* arg) {
  if (argc < 5) return;
  CDS_Grid* const grid = LookupArg(g_DS.grids, arg, 0);
  if (grid == nullptr) return;
  // The three numbers that describe the disk stay doubles, so fractions count. The region form
  // turns its coordinates into whole numbers instead.
  grid->OpDisk(op, DS_ArgReal(&arg[1]), DS_ArgReal(&arg[2]), DS_ArgReal(&arg[3]), &arg[4]);
}

void GridGridRegionOp(int op, int argc, const RValue* arg) {
  if (argc < 8) return;
  CDS_Grid* const dest = g_DS.grids.Get(DS_ReadIndex(&arg[0]));
  const CDS_Grid* const source = g_DS.grids.Get(DS_ReadIndex(&arg[1]));
  // Raises one error even if both grids are missing, like CopyStructure. The destination is
  // argument 0 and the source argument 1; the source is const and is not changed.
  if (dest == nullptr || source == nullptr) {
    ReportNoIndex();
    return;
  }
  dest->OpGridRegion(op, source, DS_ReadIndex(&arg[2]), DS_ReadIndex(&arg[3]), DS_ReadIndex(&arg[4]),
                     DS_ReadIndex(&arg[5]), DS_ReadIndex(&arg[6]), DS_ReadIndex(&arg[7]));
}

// The grid and the rectangle of arguments 0 to 4, or null after the error.
const CDS_Grid* GridRect(int argc, const RValue* arg, int32_t r[4]) {
  // A short call returns null silently and leaves r unset. Callers must therefore test the grid
  // before they read r.
  if (argc < 5) return nullptr;
  const CDS_Grid* const grid = LookupArg(g_DS.grids, arg, 0);
  // Filled even if the lookup failed, which does no harm, as the null grid tells the caller to
  // ignore it.
  for (int i = 0; i < 4; ++i) r[i] = DS_ReadIndex(&arg[1 + i]);
  return grid;
}

// The grid and the disk of arguments 0 to 3, or null after the error.
const CDS_Grid* GridDisk(int argc, const RValue* arg, double d[3]) {
  // Asks for the grid and three numbers. Callers that also need a value to search for have to
  // require a fifth argument themselves.
  if (argc < 4) return nullptr;
  const CDS_Grid* const grid = LookupArg(g_DS.grids, arg, 0);
  for (int i = 0; i < 3; ++i) d[i] = DS_ArgReal(&arg[1 + i]);
  return grid;
}

}  // namespace

void F_DsGridCreate(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // A call with fewer than two arguments gives -1, which keeps it apart from grid 0.
  Code_ReturnReal(Result, -1.0);
  if (argc < 2) return;
  Code_ReturnReal(Result, DS_Grid_New(DS_ReadIndex(&arg[0]), DS_ReadIndex(&arg[1])));
}

void F_DsGridDestroy(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  DestroyChecked(g_DS.grids, DS_ReadIndex(&arg[0]));
}

void F_DsGridCopy(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  CopyStructure(g_DS.grids, arg);
}

void F_DsGridResize(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 3) return;
  CDS_Grid* const grid = LookupArg(g_DS.grids, arg, 0);
  if (grid == nullptr) return;
  // Written as a negated comparison so that NaN is refused too, since NaN > 0 is false. Zero and
  // negative sizes fail as well, and the grid keeps its size and content.
  if (!(DS_ArgReal(&arg[1]) > 0.0) || !(DS_ArgReal(&arg[2]) > 0.0)) {
    Code_RuntimeError("Error: Can not resize a grid with a dimension of 0\n", true);
    return;
  }
  grid->Resize(DS_ReadIndex(&arg[1]), DS_ReadIndex(&arg[2]));
}

void F_DsGridWidth(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  const CDS_Grid* const grid = LookupArg(g_DS.grids, arg, 0);
  if (grid != nullptr) Code_ReturnReal(Result, grid->m_Width);
}

void F_DsGridHeight(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  const CDS_Grid* const grid = LookupArg(g_DS.grids, arg, 0);
  if (grid != nullptr) Code_ReturnReal(Result, grid->m_Height);
}

void F_DsGridClear(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  CDS_Grid* const grid = LookupArg(g_DS.grids, arg, 0);
  // Unlike the other clear builtins this one needs a second argument, the value handed to the
  // grid.
  if (grid != nullptr) grid->Clear(&arg[1]);
}

void F_DsGridSet(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  CDS_Grid* grid;
  RValue* const cell = GridWriteCell(&grid, argc, arg);
  // GridWriteCell has already dealt with the failures, so a null cell needs no message here.
  if (cell != nullptr) DS_SlotCopy(cell, &arg[3]);
}

void F_DsGridSetPre(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  CDS_Grid* grid;
  RValue* const cell = GridWriteCell(&grid, argc, arg);
  if (cell == nullptr) return;
  // Writes first and then returns a copy of the cell, so the result is the value as stored.
  DS_SlotCopy(cell, &arg[3]);
  ReturnCopyOr(Result, cell, false);
}

void F_DsGridSetPost(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  CDS_Grid* grid;
  RValue* const cell = GridWriteCell(&grid, argc, arg);
  if (cell == nullptr) return;
  // The old value must be copied out before the cell is overwritten; the other way round the
  // script would get the new value back.
  ReturnCopyOr(Result, cell, false);
  DS_SlotCopy(cell, &arg[3]);
}

void F_DsGridAdd(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  CDS_Grid* grid;
  RValue* const cell = GridWriteCell(&grid, argc, arg);
  // Only this one cell is changed. ApplyOp takes the cell and the operand and needs no grid
  // object.
  if (cell != nullptr) CDS_Grid::ApplyOp(CDS_Grid::OP_ADD, cell, &arg[3]);
}

void F_DsGridMultiply(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  CDS_Grid* grid;
  RValue* const cell = GridWriteCell(&grid, argc, arg);
  if (cell != nullptr) CDS_Grid::ApplyOp(CDS_Grid::OP_MULTIPLY, cell, &arg[3]);
}

void F_DsGridSetRegion(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // The set, add and multiply forms differ in nothing but the operation code, so a change to
  // argument handling belongs in the shared helper.
  GridRegionOp(CDS_Grid::OP_SET, argc, arg);
}

void F_DsGridAddRegion(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  GridRegionOp(CDS_Grid::OP_ADD, argc, arg);
}

void F_DsGridMultiplyRegion(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  GridRegionOp(CDS_Grid::OP_MULTIPLY, argc, arg);
}

void F_DsGridSetDisk(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // The same split as for regions: the code picks the operation, and GridDiskOp reads the
  // arguments.
  GridDiskOp(CDS_Grid::OP_SET, argc, arg);
}

void F_DsGridAddDisk(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  GridDiskOp(CDS_Grid::OP_ADD, argc, arg);
}

void F_DsGridMultiplyDisk(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  GridDiskOp(CDS_Grid::OP_MULTIPLY, argc, arg);
}

void F_DsGridSetGridRegion(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // Works from grid to grid, so the operand is taken from the source grid and there is no value
  // argument.
  GridGridRegionOp(CDS_Grid::OP_SET, argc, arg);
}

void F_DsGridAddGridRegion(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  GridGridRegionOp(CDS_Grid::OP_ADD, argc, arg);
}

void F_DsGridMultiplyGridRegion(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  GridGridRegionOp(CDS_Grid::OP_MULTIPLY, argc, arg);
}

void F_DsGridGet(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 3) return;
  const CDS_Grid* const grid = LookupArg(g_DS.grids, arg, 0);
  // Reading outside the grid leaves Result alone and prints nothing, whereas the write builtins
  // report such a cell on the error console.
  if (grid != nullptr) ReturnCopyOr(Result, grid->Cell(DS_ReadIndex(&arg[1]), DS_ReadIndex(&arg[2])), false);
}

void F_DsGridGetSum(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  int32_t r[4];
  const CDS_Grid* const grid = GridRect(argc, arg, r);
  // The rectangle is valid here because a grid that is not null means GridRect got its five
  // arguments and filled r.
  if (grid != nullptr) Code_ReturnReal(Result, grid->GetSum(r[0], r[1], r[2], r[3]));
}

void F_DsGridGetMax(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  int32_t r[4];
  const CDS_Grid* const grid = GridRect(argc, arg, r);
  // GetMax returns a slot of the grid, not a number, so the answer keeps its kind. If there is no
  // slot, Result is left as it was.
  if (grid != nullptr) ReturnCopyOr(Result, grid->GetMax(r[0], r[1], r[2], r[3]), false);
}

void F_DsGridGetMin(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  int32_t r[4];
  const CDS_Grid* const grid = GridRect(argc, arg, r);
  if (grid != nullptr) ReturnCopyOr(Result, grid->GetMin(r[0], r[1], r[2], r[3]), false);
}

void F_DsGridGetMean(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  int32_t r[4];
  const CDS_Grid* const grid = GridRect(argc, arg, r);
  if (grid != nullptr) Code_ReturnReal(Result, grid->GetMean(r[0], r[1], r[2], r[3]));
}

void F_DsGridGetDiskSum(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  double d[3];
  const CDS_Grid* const grid = GridDisk(argc, arg, d);
  // Sum and mean come back as plain numbers, while minimum and maximum are copied from a slot.
  if (grid != nullptr) Code_ReturnReal(Result, grid->GetDiskSum(d[0], d[1], d[2]));
}

void F_DsGridGetDiskMin(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  double d[3];
  const CDS_Grid* const grid = GridDisk(argc, arg, d);
  if (grid != nullptr) ReturnCopyOr(Result, grid->GetDiskMin(d[0], d[1], d[2]), false);
}

void F_DsGridGetDiskMax(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  double d[3];
  const CDS_Grid* const grid = GridDisk(argc, arg, d);
  if (grid != nullptr) ReturnCopyOr(Result, grid->GetDiskMax(d[0], d[1], d[2]), false);
}

void F_DsGridGetDiskMean(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  double d[3];
  const CDS_Grid* const grid = GridDisk(argc, arg, d);
  if (grid != nullptr) Code_ReturnReal(Result, grid->GetDiskMean(d[0], d[1], d[2]));
}

void F_DsGridValueExists(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  int32_t r[4];
  // GridRect is content with five arguments, but the value searched for is the sixth, so the count
  // is tested here before arg[5] is used.
  const CDS_Grid* const grid = argc >= 6 ? GridRect(argc, arg, r) : nullptr;
  if (grid != nullptr) Code_ReturnReal(Result, grid->ValueExists(r[0], r[1], r[2], r[3], &arg[5]));
}

void F_DsGridValueX(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The starting -1 is the answer for a short call or an unknown grid, which no valid column can
  // be mistaken for.
  Code_ReturnReal(Result, -1.0);
  int32_t r[4];
  const CDS_Grid* const grid = argc >= 6 ? GridRect(argc, arg, r) : nullptr;
  // Gives the x of the match alone. A script that wants the cell has to make a second call to
  // ds_grid_value_y with the same arguments.
  if (grid != nullptr) Code_ReturnReal(Result, grid->ValueX(r[0], r[1], r[2], r[3], &arg[5]));
}

void F_DsGridValueY(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  int32_t r[4];
  const CDS_Grid* const grid = argc >= 6 ? GridRect(argc, arg, r) : nullptr;
  if (grid != nullptr) Code_ReturnReal(Result, grid->ValueY(r[0], r[1], r[2], r[3], &arg[5]));
}

void F_DsGridValueDiskExists(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  double d[3];
  // A disk needs one argument less than a rectangle, so the value is arg[4] and the required count
  // is 5.
  const CDS_Grid* const grid = argc >= 5 ? GridDisk(argc, arg, d) : nullptr;
  if (grid != nullptr) Code_ReturnReal(Result, grid->ValueDiskExists(d[0], d[1], d[2], &arg[4]));
}

void F_DsGridValueDiskX(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Set first for the same reason as in the rectangle search: 0 is a real coordinate and could not
  // stand for failure.
  Code_ReturnReal(Result, -1.0);
  double d[3];
  const CDS_Grid* const grid = argc >= 5 ? GridDisk(argc, arg, d) : nullptr;
  if (grid != nullptr) Code_ReturnReal(Result, grid->ValueDiskX(d[0], d[1], d[2], &arg[4]));
}

void F_DsGridValueDiskY(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  double d[3];
  const CDS_Grid* const grid = argc >= 5 ? GridDisk(argc, arg, d) : nullptr;
  if (grid != nullptr) Code_ReturnReal(Result, grid->ValueDiskY(d[0], d[1], d[2], &arg[4]));
}

void F_DsGridShuffle(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  CDS_Grid* const grid = LookupArg(g_DS.grids, arg, 0);
  if (grid != nullptr) grid->Shuffle();
}

void F_DsGridWrite(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  WriteStructure(Result, g_DS.grids, arg);
}

void F_DsGridRead(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  ReadStructure(g_DS.grids, argc, arg, "ds_grid_read");
}

void F_DsGridSort(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // The only builtin here that insists on an exact count: a fourth argument makes it return
  // without sorting.
  if (argc != 3) return;
  // No conversion is attempted. If one of the three is of another kind, the call is silently
  // ignored, before the grid is even looked up.
  if (arg[0].kind != VALUE_REAL || arg[1].kind != VALUE_REAL || arg[2].kind != VALUE_REAL) return;
  CDS_Grid* const grid = Lookup(g_DS.grids, Real_IndexToInt32(arg[0].val));
  if (grid == nullptr) return;
  // The order is passed as 1 or -1. The limit is strict: 0.6 gives 1, while 0.5 and below give -1.
  grid->Sort(Real_IndexToInt32(arg[1].val), arg[2].val > 0.5 ? 1 : -1);
}

void F_DsGridSet_Release(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 4) return;
  // Get replaces Lookup, so an unknown grid is passed over without the run-time error of
  // F_DsGridSet.
  CDS_Grid* const grid = g_DS.grids.Get(DS_ReadIndex(&arg[0]));
  if (grid == nullptr) return;
  // Leaves the position to SetValue, so the out-of-bounds message of GridWriteCell is not printed
  // on this path.
  grid->SetValue(DS_ReadIndex(&arg[1]), DS_ReadIndex(&arg[2]), &arg[3]);
}

void F_DsGridGet_Release(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 3) return;
  const CDS_Grid* const grid = g_DS.grids.Get(DS_ReadIndex(&arg[0]));
  if (grid == nullptr) return;
  // Differs from F_DsGridGet in the lookup alone: an unknown grid raises no error, and both leave
  // Result unchanged for a cell outside.
  ReturnCopyOr(Result, grid->Cell(DS_ReadIndex(&arg[1]), DS_ReadIndex(&arg[2])), false);
}

// Switches ds_grid_set and ds_grid_get between the reporting and the silent forms. The table
// registers the reporting ones, so these are in force until this is called with false. The
// replacement goes by name, so the two strings must match the rows of the table; the pre, post,
// add and multiply forms keep their checks.
void DS_Grid_SelectAccessors(bool checked) {
  Code_Function_Replace("ds_grid_set", checked ? F_DsGridSet : F_DsGridSet_Release);
  Code_Function_Replace("ds_grid_get", checked ? F_DsGridGet : F_DsGridGet_Release);
}

// ---------------------------------------------------------------------------
// Registration

namespace {

// A row holds the script name, the function and the argument count. The count -1 marks the three
// builtins that loop over argc and so take a varying number of values: push, enqueue and list add.
const BuiltinRecord kDataStructureBuiltins[] = {
    {"ds_set_precision", F_DsSetPrecision, 1},
    {"ds_exists", F_DsExists, 2},
    {"ds_stack_create", F_DsStackCreate, 0},
    {"ds_stack_destroy", F_DsStackDestroy, 1},
    {"ds_stack_clear", F_DsStackClear, 1},
    {"ds_stack_copy", F_DsStackCopy, 2},
    {"ds_stack_size", F_DsStackSize, 1},
    {"ds_stack_empty", F_DsStackEmpty, 1},
    {"ds_stack_push", F_DsStackPush, -1},
    {"ds_stack_pop", F_DsStackPop, 1},
    {"ds_stack_top", F_DsStackTop, 1},
    {"ds_stack_write", F_DsStackWrite, 1},
    {"ds_stack_read", F_DsStackRead, 2},
    {"ds_queue_create", F_DsQueueCreate, 0},
    {"ds_queue_destroy", F_DsQueueDestroy, 1},
    {"ds_queue_clear", F_DsQueueClear, 1},
    {"ds_queue_copy", F_DsQueueCopy, 2},
    {"ds_queue_size", F_DsQueueSize, 1},
    {"ds_queue_empty", F_DsQueueEmpty, 1},
    {"ds_queue_enqueue", F_DsQueueEnqueue, -1},
    {"ds_queue_dequeue", F_DsQueueDequeue, 1},
    {"ds_queue_head", F_DsQueueHead, 1},
    {"ds_queue_tail", F_DsQueueTail, 1},
    {"ds_queue_write", F_DsQueueWrite, 1},
    {"ds_queue_read", F_DsQueueRead, 2},
    {"ds_list_create", F_DsListCreate, 0},
    {"ds_list_destroy", F_DsListDestroy, 1},
    {"ds_list_clear", F_DsListClear, 1},
    {"ds_list_copy", F_DsListCopy, 2},
    {"ds_list_size", F_DsListSize, 1},
    {"ds_list_empty", F_DsListEmpty, 1},
    {"ds_list_add", F_DsListAdd, -1},
    {"ds_list_insert", F_DsListInsert, 3},
    {"ds_list_replace", F_DsListReplace, 3},
    {"ds_list_delete", F_DsListDelete, 2},
    {"ds_list_find_index", F_DsListFindIndex, 2},
    {"ds_list_find_value", F_DsListFindValue, 2},
    {"ds_list_mark_as_list", F_DsListMarkAsList, 2},
    {"ds_list_mark_as_map", F_DsListMarkAsMap, 2},
    {"ds_list_sort", F_DsListSort, 2},
    {"ds_list_shuffle", F_DsListShuffle, 1},
    {"ds_list_write", F_DsListWrite, 1},
    {"ds_list_read", F_DsListRead, 2},
    {"ds_list_set", F_DsListSet, 3},
    {"ds_list_set_post", F_DsListSetPost, 3},
    {"ds_list_set_pre", F_DsListSetPre, 3},
    {"ds_map_create", F_DsMapCreate, 0},
    {"ds_map_destroy", F_DsMapDestroy, 1},
    {"ds_map_clear", F_DsMapClear, 1},
    {"ds_map_copy", F_DsMapCopy, 2},
    {"ds_map_size", F_DsMapSize, 1},
    {"ds_map_empty", F_DsMapEmpty, 1},
    {"ds_map_add", F_DsMapAdd, 3},
    {"ds_map_set", F_DsMapSet, 3},
    {"ds_map_set_pre", F_DsMapSetPre, 3},
    {"ds_map_set_post", F_DsMapSetPost, 3},
    {"ds_map_add_list", F_DsMapAddList, 3},
    {"ds_map_add_map", F_DsMapAddMap, 3},
    {"ds_map_replace", F_DsMapReplace, 3},
    {"ds_map_replace_list", F_DsMapReplaceList, 3},
    {"ds_map_replace_map", F_DsMapReplaceMap, 3},
    {"ds_map_delete", F_DsMapDelete, 2},
    {"ds_map_exists", F_DsMapExists, 2},
    {"ds_map_find_value", F_DsMapFindValue, 2},
    {"ds_map_find_previous", F_DsMapFindPrevious, 2},
    {"ds_map_find_next", F_DsMapFindNext, 2},
    {"ds_map_find_first", F_DsMapFindFirst, 1},
    {"ds_map_find_last", F_DsMapFindLast, 1},
    {"ds_map_write", F_DsMapWrite, 1},
    {"ds_map_read", F_DsMapRead, 2},
};

// The secure maps (Function_MapSecure.cpp) come between the two tables.
const BuiltinRecord kDataStructureBuiltinsAfterSecureMaps[] = {
    {"ds_priority_create", F_DsPriorityCreate, 0},
    {"ds_priority_destroy", F_DsPriorityDestroy, 1},
    {"ds_priority_clear", F_DsPriorityClear, 1},
    {"ds_priority_copy", F_DsPriorityCopy, 2},
    {"ds_priority_size", F_DsPrioritySize, 1},
    {"ds_priority_empty", F_DsPriorityEmpty, 1},
    {"ds_priority_add", F_DsPriorityAdd, 3},
    {"ds_priority_change_priority", F_DsPriorityChangePriority, 3},
    {"ds_priority_find_priority", F_DsPriorityFindPriority, 2},
    {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2},
    {"ds_priority_delete_min", F_DsPriorityDeleteMin, 1},
    {"ds_priority_find_min", F_DsPriorityFindMin, 1},
    {"ds_priority_delete_max", F_DsPriorityDeleteMax, 1},
    {"ds_priority_find_max", F_DsPriorityFindMax, 1},
    {"ds_priority_write", F_DsPriorityWrite, 1},
    {"ds_priority_read", F_DsPriorityRead, 2},
    {"ds_grid_create", F_DsGridCreate, 2},
    {"ds_grid_destroy", F_DsGridDestroy, 1},
    {"ds_grid_copy", F_DsGridCopy, 2},
    {"ds_grid_resize", F_DsGridResize, 3},
    {"ds_grid_width", F_DsGridWidth, 1},
    {"ds_grid_height", F_DsGridHeight, 1},
    {"ds_grid_clear", F_DsGridClear, 2},
    {"ds_grid_set", F_DsGridSet, 4},
    {"ds_grid_set_pre", F_DsGridSetPre, 4},
    {"ds_grid_set_post", F_DsGridSetPost, 4},
    {"ds_grid_add", F_DsGridAdd, 4},
    {"ds_grid_multiply", F_DsGridMultiply, 4},
    {"ds_grid_set_region", F_DsGridSetRegion, 6},
    {"ds_grid_add_region", F_DsGridAddRegion, 6},
    {"ds_grid_multiply_region", F_DsGridMultiplyRegion, 6},
    {"ds_grid_set_disk", F_DsGridSetDisk, 5},
    {"ds_grid_add_disk", F_DsGridAddDisk, 5},
    {"ds_grid_multiply_disk", F_DsGridMultiplyDisk, 5},
    {"ds_grid_set_grid_region", F_DsGridSetGridRegion, 8},
    {"ds_grid_add_grid_region", F_DsGridAddGridRegion, 8},
    {"ds_grid_multiply_grid_region", F_DsGridMultiplyGridRegion, 8},
    {"ds_grid_get", F_DsGridGet, 3},
    {"ds_grid_get_sum", F_DsGridGetSum, 5},
    {"ds_grid_get_max", F_DsGridGetMax, 5},
    {"ds_grid_get_min", F_DsGridGetMin, 5},
    {"ds_grid_get_mean", F_DsGridGetMean, 5},
    {"ds_grid_get_disk_sum", F_DsGridGetDiskSum, 4},
    {"ds_grid_get_disk_min", F_DsGridGetDiskMin, 4},
    {"ds_grid_get_disk_max", F_DsGridGetDiskMax, 4},
    {"ds_grid_get_disk_mean", F_DsGridGetDiskMean, 4},
    {"ds_grid_value_exists", F_DsGridValueExists, 6},
    {"ds_grid_value_x", F_DsGridValueX, 6},
    {"ds_grid_value_y", F_DsGridValueY, 6},
    {"ds_grid_value_disk_exists", F_DsGridValueDiskExists, 5},
    {"ds_grid_value_disk_x", F_DsGridValueDiskX, 5},
    {"ds_grid_value_disk_y", F_DsGridValueDiskY, 5},
    {"ds_grid_shuffle", F_DsGridShuffle, 1},
    {"ds_grid_write", F_DsGridWrite, 1},
    {"ds_grid_read", F_DsGridRead, 2},
    {"ds_grid_sort", F_DsGridSort, 3},
};

}  // namespace

// The sequence of the three calls fixes the order in which the names are added, so keep it when
// adding rows or tables.
void Function_DataStructures_Register() {
  Code_Function_AddTable(kDataStructureBuiltins);
  Function_MapSecure_Register();
  Code_Function_AddTable(kDataStructureBuiltinsAfterSecureMaps);
}
