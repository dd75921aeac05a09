/*
 * Keeps the values of game variables in hash maps from id to value, and routes reads and writes to
 * them. An accessor sends an id from kFirstMapId up to the instance's map and a lower one to the
 * builtin table's getter or setter; the ByTarget forms first turn a target code into instances
 * through g_pVariableWorld. Globals live in one further map, paired with an array of declaration
 * flags that is created, replaced and freed along with it. Saved maps carry names instead of ids,
 * and loading builds a separate map that replaces the current globals only once everything has
 * been read. All maps draw their entries from one shared pool.
 */
#include "Files/Code/Variable_Main.h"

#include <cmath>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/RealToInt.h"
#include "Files/Option/Option_Main.h"
#include "Files/Code/Variable_BuiltIn.h"
#include "Memory/MemoryManager.h"

// Set to 1 when Variable_GetByTarget finds no instance to read, which tells that case from a
// getter that merely returned 0.
uint8_t VariableNotFound = 0;
GlobalVariables g_Globals;
// One byte per user variable id, at slot id - kFirstUserId. The pointer and GlobalDeclFlagCount
// must change together, since the count is the only bound on the slots.
uint8_t* GlobalDeclFlags = nullptr;
int32_t GlobalDeclFlagCount = 0;
VariableNameOfId g_pVariableGetName = nullptr;
VariableIdOfName g_pVariableFindExisting = nullptr;
RunnerVariableFind g_pRunnerVariableFind = nullptr;
const VariableWorld* g_pVariableWorld = nullptr;

namespace {

// The same boundary serves two number ranges: variable ids from here up are user variables, and
// targets from here up are instance ids, while targets from 0 to 99999 are object indices.
constexpr int32_t kFirstUserId = 100000;
constexpr int32_t kGlobalDeclStart = 10000;
constexpr int32_t kGlobalDeclStep = 1000;
constexpr int32_t kTargetAll = -3;
constexpr int kPrintLimit = 30;

// Free entries of every map. Entries come from the heap when it is empty and
// never go back: clearing and refilling locals allocates nothing after the
// first calls. The pool stays reachable for the process's whole life.
VariableEntry* g_pEntryPool = nullptr;

// Hands out an unlinked entry holding the real 0. The old value is overwritten without being
// released, so a pooled entry must not still own a string or array.
VariableEntry* Entry_Take(int32_t id) {
  VariableEntry* entry = g_pEntryPool;
  if (entry != nullptr) {
    g_pEntryPool = entry->pNextInList;
  } else {
    entry = new VariableEntry;
  }
  entry->pNextInBucket = nullptr;
  entry->pNextInList = nullptr;
  entry->value.v64 = 0;
  entry->value.flags = 0;
  entry->value.kind = VALUE_REAL;
  entry->id = id;
  return entry;
}

// The pool is chained through pNextInList, so the entry's place in its map's list is lost here; a
// caller walking that list must read the next pointer first.
void Entry_Return(VariableEntry* entry) {
  entry->pNextInList = g_pEntryPool;
  g_pEntryPool = entry;
}

// Uses the world without a null check; the walk callbacks that call it run only from a world that
// exists.
bool IsLive(CInstance* inst) {
  return !g_pVariableWorld->isMarked(inst) && !g_pVariableWorld->isDeactivated(inst);
}

void PrintValue(tagIConsole* console, const RValue* value, RValueArrayPath* path) {
  switch (value->kind & VALUE_KIND_MASK) {
    case VALUE_REAL: {
      const double d = value->val;
      // A whole number prints without decimals, so 3.0 gives 3 while 2.5 gives 2.500000.
      // Infinities and NaN fail the finite test and take the %f form.
      if (std::isfinite(d) && std::nearbyint(d) == d) {
        if (d >= double(INT32_MIN) && d <= double(INT32_MAX)) {
          console->Output("%d", Real_QuantityToInt32(d));
        } else {
          // Integral but beyond an int: all its digits, never a wrapped int.
          console->Output("%.0f", d);
        }
      } else {
        console->Output("%f", d);
      }
      break;
    }
    case VALUE_STRING:
      console->Output("\"%s\"", value->pString != nullptr ? value->pString : "");
      break;
    case VALUE_ARRAY: {
      console->Output("{ ");
      const RValueArray* const array = value->pArray;
      // Enter and Leave bracket the nested printing, and one path is shared by all levels of the
      // recursion. When Enter refuses the array, only the outer braces are printed and Leave must
      // not run.
      if (array != nullptr && path->Enter(array)) {
        const int32_t rows = array->rowCount < kPrintLimit ? array->rowCount : kPrintLimit;
        for (int32_t r = 0; r < rows; ++r) {
          const RValueArrayRow* const row = &array->pRows[r];
          console->Output("{ ");
          const int32_t columns = row->length < kPrintLimit ? row->length : kPrintLimit;
          for (int32_t c = 0; c < columns; ++c) {
            if (c > 0) console->Output(" ,");
            PrintValue(console, &row->pItems[c], path);
          }
          if (row->length > kPrintLimit) console->Output(" ... ");
          // Each row closes with its own separator, the last one too: a single row of 1 and 2
          // prints as { { 1 ,2},   }.
          console->Output("},  ");
        }
        if (array->rowCount > kPrintLimit) console->Output(" ... ");
        path->Leave();
      }
      console->Output(" }");
      break;
    }
    case VALUE_INT64:
      console->Output("%lld", static_cast<long long>(value->v64));
      break;
    case VALUE_INT32:
      console->Output("%d", value->v32);
      break;
    case VALUE_UNDEFINED:
      console->Output("undefined");
      break;
    case VALUE_PTR:
      console->Output("%p", value->ptr);
      break;
    default:
      break;
  }
}

// Reads a variable of the first live instance a walk offers.
struct TargetRead {
  int32_t id;
  int32_t index;
  RValue* out;
  int result;
  bool found;
};

// Returning true lets the walk go on and false ends it. found is set even when the read itself
// gives 0, so a failed read is not mistaken for a missing instance.
bool ReadFirstLive(CInstance* inst, void* context) {
  TargetRead* const read = static_cast<TargetRead*>(context);
  if (!IsLive(inst)) return true;
  read->result = Variable_GetValue(inst, read->id, read->index, read->out);
  read->found = true;
  return false;
}

// Writes a variable of every live instance a walk offers.
struct TargetWrite {
  int32_t id;
  int32_t index;
  const RValue* value;
  int result;
  int written;
};

// Each write replaces result, so the caller sees the outcome for the last live instance only.
// written counts refused writes as well.
bool WriteLive(CInstance* inst, void* context) {
  TargetWrite* const write = static_cast<TargetWrite*>(context);
  if (!IsLive(inst)) return true;
  write->result = Variable_SetValue(inst, write->id, write->index, write->value);
  ++write->written;
  return true;
}

void ReportNoInstance(int32_t target) {
  RValue_ReportFatal("Unable to find any instance for object index '%d'", target);
}

}  // namespace

// ---------------------------------------------------------------------------
// CVariableList

CVariableList::CVariableList() : m_Buckets{}, m_pList(nullptr), m_Count(0) {}

CVariableList::~CVariableList() { Clear(); }

// Puts the entry at the head of both its bucket and the map's list. It does not look for an entry
// with the same id, so callers must know that the id is absent. The mask picks a bucket correctly
// only while kBuckets is a power of two.
void CVariableList::Link(VariableEntry* entry) {
  VariableEntry** const head = &m_Buckets[entry->id & (kBuckets - 1)];
  entry->pNextInBucket = *head;
  *head = entry;
  entry->pNextInList = m_pList;
  m_pList = entry;
  ++m_Count;
}

VariableEntry* CVariableList::Add(int32_t id) {
  VariableEntry* const entry = Entry_Take(id);
  Link(entry);
  return entry;
}

// out must hold a valid value on entry, because a missing variable releases it before storing the
// replacement. With uninitialisedAreErrors set, a missing variable gives 12345678.9 and returns 0;
// otherwise it reads as 0 and returns 1. Reading never creates an entry.
int CVariableList::Get(int32_t id, int32_t index, RValue* out) {
  ArrayIndexError.flag = 0;
  VariableNotFound = 0;
  VariableEntry* const entry = Find(id);
  if (entry != nullptr) return RValue_GetArrayElement(out, &entry->value, index);
  RValue_Free(out);
  if (g_GameOptions.uninitialisedAreErrors) {
    RValue_SetReal(out, 12345678.9);
    return 0;
  }
  RValue_SetReal(out, 0.0);
  return 1;
}

void CVariableList::Set(int32_t id, int32_t index, const RValue* value) {
  ArrayIndexError.flag = 0;
  // A variable that does not exist yet is created as the real 0 before the value or array element
  // is stored into it.
  RValue_SetIndexed(&FindOrAdd(id)->value, value, index);
}

int CVariableList::Contains(int32_t id) const { return Find(id) != nullptr ? 1 : 0; }

void CVariableList::Ensure(int32_t id) { FindOrAdd(id); }

void CVariableList::Clear() {
  // Entries leave only here, so an empty list means every bucket is empty.
  if (m_pList == nullptr) return;
  VariableEntry* entry = m_pList;
  while (entry != nullptr) {
    // Read before Entry_Return, which reuses pNextInList for the pool.
    VariableEntry* const next = entry->pNextInList;
    RValue_Free(&entry->value);
    Entry_Return(entry);
    entry = next;
  }
  for (VariableEntry*& head : m_Buckets) head = nullptr;
  m_pList = nullptr;
  m_Count = 0;
}

void CVariableList::Assign(const CVariableList* source) {
  // Without this test, assigning a map to itself would clear the source before copying it.
  if (source == this) return;
  Clear();
  for (VariableEntry* const head : source->m_Buckets) {
    for (const VariableEntry* e = head; e != nullptr; e = e->pNextInBucket) {
      VariableEntry* const entry = Entry_Take(e->id);
      RValue_CopyInto(&entry->value, &e->value);
      // The map was just cleared and the source holds an id once, so linking needs no lookup. Link
      // also rebuilds m_Count.
      Link(entry);
    }
  }
}

// Writes the entry count, then a name and value for each entry. Load relies on that count matching
// the pairs that follow, which holds because Link and Clear keep m_Count in step with the buckets.
void CVariableList::Save(IValueStream* buffer) const {
  buffer->WriteS32(m_Count);
  for (VariableEntry* const head : m_Buckets) {
    for (const VariableEntry* e = head; e != nullptr; e = e->pNextInBucket) {
      buffer->WriteString(Variable_GetName(e->id));
      RValue_WriteToBuffer(&e->value, buffer);
    }
  }
}

namespace {

// The id of a name read back from a saved map: a user variable's, else a
// builtin's (a global may carry a builtin's name, as global.score does, and
// the map then holds the builtin's id); -1 when the game knows neither.
int32_t SavedVariableId(const char* name) {
  if (name == nullptr) return -1;
  const int32_t user = g_pVariableFindExisting != nullptr ? g_pVariableFindExisting(name) : -1;
  // A result below the user range is not accepted as a user variable; the name is then looked up
  // among the builtins.
  if (user >= kFirstUserId) return user;
  return Variable_FindBuiltin(name);
}

}  // namespace

// The old contents go first, and a failure partway leaves the entries read so far in the map. A
// caller that must keep its data on failure has to load into a separate map, as
// Variable_LoadGlobals does.
int CVariableList::Load(IValueStream* buffer) {
  Clear();
  int32_t count = 0;
  if (!buffer->ReadS32(&count) || count < 0) return 0;
  for (int32_t i = 0; i < count; ++i) {
    char* name = nullptr;
    if (!buffer->ReadString(&name)) return 0;
    const int32_t id = SavedVariableId(name);
    int ok = 0;
    if (id >= 0) {
      VariableEntry* const entry = Entry_Take(id);
      ok = RValue_ReadFromBuffer(&entry->value, buffer);
      if (ok) {
        // Linked only once its value has been read in full, so a failed read never leaves a
        // half-filled variable in the map.
        Link(entry);
      } else {
        Entry_Return(entry);
      }
    } else {
      DebugConsole->Output("WARNING: Load game failed to find variable \"%s\"\n",
                           name != nullptr ? name : "");
      // The value of an unknown variable must still be read, or the stream would not stand at the
      // next name. It is then released, and the load carries on.
      RValue skipped;
      skipped.flags = 0;
      skipped.kind = VALUE_REAL;
      skipped.v64 = 0;
      ok = RValue_ReadFromBuffer(&skipped, buffer);
      RValue_Free(&skipped);
    }
    // Freed before the result is tested, so that the failing path releases the name too.
    MemoryManager::Free(name);
    if (!ok) return 0;
  }
  return 1;
}

void CVariableList::Dump(tagIConsole* console) const {
  for (VariableEntry* const head : m_Buckets) {
    for (const VariableEntry* e = head; e != nullptr; e = e->pNextInBucket) {
      console->Output("%s(%d) = ", Variable_GetName(e->id), e->id);
      Variable_PrintValue(console, &e->value);
      console->Output("\n");
    }
  }
}

// ---------------------------------------------------------------------------
// Names and text

const char* Variable_GetName(int32_t id) {
  // An installed lookup answers for every id, builtins included; the table is consulted only
  // without one.
  if (g_pVariableGetName != nullptr) return g_pVariableGetName(id);
  if (id < kFirstUserId) return Variable_GetBuiltinName(id);
  return "<unknown variable>";
}

void Variable_PrintValue(tagIConsole* console, const RValue* value) {
  RValueArrayPath path;
  PrintValue(console, value, &path);
}

// ---------------------------------------------------------------------------
// Accessors

int Variable_GetValue(CInstance* inst, int32_t id, int32_t index, RValue* out) {
  if (id >= kFirstMapId) {
    CVariableList* const map = Variable_InstanceMap(inst);
    return map != nullptr ? map->Get(id, index, out) : 0;
  }
  // Covers negative ids and the gap between the last registered builtin and kFirstMapId. out is
  // left as it was.
  if (id < 0 || id >= Builtin_Variable_Table.count) return 0;
  const TGetVarRoutine getter = Builtin_Variable_Table.entries[id].getter;
  return getter != nullptr ? getter(inst, index, out) : 0;
}

int Variable_SetValue(CInstance* inst, int32_t id, int32_t index, const RValue* value) {
  if (id >= kFirstMapId) {
    CVariableList* const map = Variable_InstanceMap(inst);
    if (map == nullptr) return 0;
    map->Set(id, index, value);
    // For a mapped variable 1 means that the instance had a map, not that the store was checked;
    // Set returns nothing.
    return 1;
  }
  if (id < 0 || id >= Builtin_Variable_Table.count) return 0;
  const BuiltinVariable& entry = Builtin_Variable_Table.entries[id];
  if (entry.canSet == 0 || entry.setter == nullptr) return 0;
  return entry.setter(inst, index, value);
}

int Variable_GetGlobal(int32_t id, int32_t index, RValue* out) {
  if (g_Globals.pList == nullptr) return 0;
  return g_Globals.pList->Get(id, index, out);
}

void Variable_SetGlobal(int32_t id, int32_t index, const RValue* value) {
  // Without a globals map the write is dropped silently, whereas the matching read returns 0.
  if (g_Globals.pList == nullptr) return;
  g_Globals.pList->Set(id, index, value);
}

// Target -3 reads the first live instance in the room, 100005 one instance by id, and 7 the first
// live instance of object 7. Other negative targets match nothing and end in VariableNotFound.
int Variable_GetByTarget(int32_t target, int32_t id, int32_t index, RValue* out) {
  VariableNotFound = 0;
  TargetRead read = {id, index, out, 0, false};
  const VariableWorld* const world = g_pVariableWorld;
  if (world != nullptr) {
    if (target == kTargetAll) {
      world->forEachInRoom(ReadFirstLive, &read);
    } else if (target >= kFirstUserId) {
      CInstance* const inst = world->findById(target);
      // A deactivated instance is still found by its id.
      if (inst != nullptr && !world->isMarked(inst)) {
        read.result = Variable_GetValue(inst, id, index, out);
        read.found = true;
      }
    } else if (target >= 0) {
      // Instances given this object or (de)activated this stage count too.
      world->forEachOfObject(target, true, ReadFirstLive, &read);
    }
  }
  if (!read.found) {
    // Set after the walk because CVariableList::Get clears the flag as well.
    VariableNotFound = 1;
    return 0;
  }
  return read.result;
}

int Variable_SetByTarget(int32_t target, int32_t id, int32_t index, const RValue* value) {
  // Other negative targets return 0 quietly; the fatal report below is kept for targets that could
  // have named an instance.
  if (target < 0 && target != kTargetAll) return 0;
  const VariableWorld* const world = g_pVariableWorld;
  TargetWrite write = {id, index, value, 0, 0};
  if (world != nullptr) {
    if (target == kTargetAll) {
      world->forEachInRoom(WriteLive, &write);
    } else if (target >= kFirstUserId) {
      CInstance* const inst = world->findById(target);
      if (inst != nullptr && !world->isMarked(inst)) {
        write.result = Variable_SetValue(inst, id, index, value);
        ++write.written;
      }
    } else {
      // Instances given this object this stage too; not those activated.
      world->forEachOfObject(target, false, WriteLive, &write);
    }
  }
  // Tests the number of attempts, not their result: a read-only builtin on a live instance returns
  // 0 without this report.
  if (write.written == 0) {
    ReportNoInstance(target);
    return 0;
  }
  return write.result;
}

// ---------------------------------------------------------------------------
// Globals

void Variable_DeclareGlobal(int32_t id) {
  if (id < kFirstUserId) return;
  const int32_t slot = id - kFirstUserId;
  // The array grows in steps of 1000 until the slot fits: id 110000 is slot 10000, so a count of
  // 10000 becomes 11000.
  if (slot >= GlobalDeclFlagCount) {
    int32_t count = GlobalDeclFlagCount;
    while (slot >= count) count += kGlobalDeclStep;
    MemoryManager::Resize(&GlobalDeclFlags, uint32_t(count), __FILE__, __LINE__);
    GlobalDeclFlagCount = count;
  }
  GlobalDeclFlags[slot] = 1;
  // Makes a declared global readable as 0 at once, even when uninitialised reads are errors. A
  // value already stored is kept.
  if (g_Globals.pList != nullptr) g_Globals.pList->Ensure(id);
}

// Discards all globals and declarations and starts with an empty map and 10000 cleared flags.
void Variable_InitGlobals() {
  delete g_Globals.pList;
  g_Globals.pList = new CVariableList;
  MemoryManager::Free(GlobalDeclFlags);
  GlobalDeclFlags =
      static_cast<uint8_t*>(MemoryManager::Alloc(kGlobalDeclStart, __FILE__, __LINE__, MemoryFill::Zero));
  GlobalDeclFlagCount = kGlobalDeclStart;
}

void Variable_SaveGlobals(IValueStream* buffer) {
  if (g_Globals.pList != nullptr) {
    g_Globals.pList->Save(buffer);
  } else {
    // A missing map is written as a count of zero, which Load reads back as an empty map, so the
    // flags that follow stay in place.
    buffer->WriteS32(0);
  }
  buffer->WriteS32(GlobalDeclFlagCount);
  for (int32_t i = 0; i < GlobalDeclFlagCount; ++i) buffer->WriteS32(GlobalDeclFlags[i]);
}

// Works only on what the caller passes in and leaves the current globals alone. On failure the
// outputs stay null and 0, the flag block is already freed, and the map, perhaps partly filled,
// still belongs to the caller.
int Variable_ReadGlobals(IValueStream* buffer, CVariableList* map, uint8_t** flagsOut, int32_t* countOut) {
  *flagsOut = nullptr;
  *countOut = 0;
  if (!map->Load(buffer)) return 0;
  int32_t count = 0;
  if (!buffer->ReadS32(&count) || count < 0) return 0;
  // The flags are read into a block that grows with what the data holds, so a
  // large stored length cannot demand memory the data does not back.
  uint32_t capacity = count < kGlobalDeclStart ? uint32_t(count) : uint32_t(kGlobalDeclStart);
  uint8_t* flags =
      count > 0 ? static_cast<uint8_t*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, MemoryFill::Zero))
                : nullptr;
  for (int32_t i = 0; i < count; ++i) {
    int32_t flag = 0;
    if (!buffer->ReadS32(&flag)) {
      MemoryManager::Free(flags);
      return 0;
    }
    if (uint32_t(i) >= capacity) {
      // Doubles but stops at count: for 25000 flags the block holds 10000, then 20000, then 25000.
      // Capacity never exceeds a positive int32, so doubling it fits in uint32.
      capacity = capacity * 2 < uint32_t(count) ? capacity * 2 : uint32_t(count);
      MemoryManager::Resize(&flags, capacity, __FILE__, __LINE__);
    }
    flags[i] = flag != 0 ? 1 : 0;
  }
  *flagsOut = flags;
  *countOut = count;
  return 1;
}

// Takes ownership of both the map and the flags. Neither may be the block currently in use,
// because the current ones are released first.
void Variable_TakeGlobals(CVariableList* map, uint8_t* flags, int32_t count) {
  delete g_Globals.pList;
  g_Globals.pList = map;
  MemoryManager::Free(GlobalDeclFlags);
  GlobalDeclFlags = flags;
  GlobalDeclFlagCount = count;
}

int Variable_LoadGlobals(IValueStream* buffer) {
  CVariableList* const map = new CVariableList;
  uint8_t* flags = nullptr;
  int32_t count = 0;
  // Everything is read before anything is replaced, so a damaged save leaves the running game's
  // globals as they were. Only the map needs deleting here.
  if (!Variable_ReadGlobals(buffer, map, &flags, &count)) {
    delete map;
    return 0;
  }
  Variable_TakeGlobals(map, flags, count);
  return 1;
}

void Variable_Free() {
  delete g_Globals.pList;
  MemoryManager::Free(GlobalDeclFlags);
  // Clearing the pointers makes later global reads return 0 and writes do nothing until
  // Variable_InitGlobals or Variable_TakeGlobals supplies a new map.
  g_Globals = {};
  GlobalDeclFlags = nullptr;
  GlobalDeclFlagCount = 0;
  Variable_FreeBuiltins();
}
