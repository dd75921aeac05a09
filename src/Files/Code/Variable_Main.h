// Variable storage: every variable that game code creates lives in a
// CVariableList, a small hash map from variable id to value. There is one map
// per instance, one of globals, and one per running script call (its locals).
// Ids of 10000 and above are user variables (100000 + the name's index in the
// variable-name table) and live in maps; ids below 10000 are builtin variables
// and go to the builtin variable table. Every access carries a packed array
// index or ARRAY_INDEX_NO_INDEX for the whole value.
#pragma once

#include <cstdint>

#include "Files/Code/Code_RValue.h"

class CInstance;
struct tagIConsole;

// An entry of a map; entries are recycled through one process-wide pool.
struct VariableEntry {
  VariableEntry* pNextInBucket;
  VariableEntry* pNextInList;  // also links free entries in the pool
  RValue value;                // owned by the entry
  int32_t id;
};

class CVariableList {
 public:
  static constexpr int kBuckets = 64;  // an id lies in bucket id & 63

  CVariableList();
  virtual ~CVariableList();  // clears the map
  CVariableList(const CVariableList&) = delete;
  CVariableList& operator=(const CVariableList&) = delete;

  // 1 and the value (or element) copied into out. An absent id gives real 0
  // and 1, or real 12345678.9 and 0 when the game option "uninitialised
  // variables are errors" is on;
  // it is never added by a read. 0 also for an element out of range
  // (ArrayIndexError filled).
  int Get(int32_t id, int32_t index, RValue* out);
  // Stores a copy of the value (or element) through RValue_SetIndexed, adding
  // the entry when absent.
  void Set(int32_t id, int32_t index, const RValue* value);
  int Contains(int32_t id) const;
  // Adds an entry holding real 0 unless one exists.
  void Ensure(int32_t id);
  // Frees every value and returns all entries to the pool.
  void Clear();
  // Clears this map, then copies every entry of source (arrays duplicated).
  void Assign(const CVariableList* source);
  // The saved form: s32 count, then per entry the name and the value.
  void Save(IValueStream* buffer) const;
  // Clears the map and reads a saved form. A name is looked up among the user
  // variables, then the builtins; names the game does not know are skipped
  // with a warning. 1 on success; 0 when the data is short or broken
  // (what was read before stays in the map).
  int Load(IValueStream* buffer);
  // Prints "%s(%d) = " name and id, the value, "\n" for every entry.
  void Dump(tagIConsole* console) const;

  // The entry of id, or null.
  VariableEntry* Find(int32_t id) const {
    for (VariableEntry* e = m_Buckets[id & (kBuckets - 1)]; e != nullptr; e = e->pNextInBucket) {
      if (e->id == id) return e;
    }
    return nullptr;
  }
  // The entry of id, added (holding real 0) when absent.
  VariableEntry* FindOrAdd(int32_t id) {
    VariableEntry* const entry = Find(id);
    return entry != nullptr ? entry : Add(id);
  }

  VariableEntry* m_Buckets[kBuckets];
  VariableEntry* m_pList;  // every entry, newest first
  int32_t m_Count;

 private:
  VariableEntry* Add(int32_t id);
  void Link(VariableEntry* entry);
};

// Set when Variable_GetByTarget found no instance; cleared by reads.
extern uint8_t VariableNotFound;
struct GlobalVariables {
  // The global map (Variable_InitGlobals .. Variable_Free).
  CVariableList* pList = nullptr;
};
extern GlobalVariables g_Globals;
// One byte per user variable id (id - 100000): 1 once declared globalvar.
extern uint8_t* GlobalDeclFlags;
extern int32_t GlobalDeclFlagCount;

// The text form of a value used by the variable dumps: integral reals "%d",
// others "%f", strings in double quotes, arrays cut to 30 rows of 30.
void Variable_PrintValue(tagIConsole* console, const RValue* value);

// Reads or writes a variable of one instance: user ids in its map, builtin
// ids through the getter or setter. A null instance reads and writes nothing
// (0). Setting a builtin without a setter gives 0.
int Variable_GetValue(CInstance* inst, int32_t id, int32_t index, RValue* out);
int Variable_SetValue(CInstance* inst, int32_t id, int32_t index, const RValue* value);
int Variable_GetGlobal(int32_t id, int32_t index, RValue* out);
void Variable_SetGlobal(int32_t id, int32_t index, const RValue* value);
// Targets: -3 all, 0 .. 99999 an object index, 100000 and above an instance
// id. A read takes the first live instance; a write goes to every one and
// reports "Unable to find any instance for object index '%d'" as a fatal error
// when there is none.
int Variable_GetByTarget(int32_t target, int32_t id, int32_t index, RValue* out);
int Variable_SetByTarget(int32_t target, int32_t id, int32_t index, const RValue* value);
// 1 when the user variable id was declared globalvar. (Always inline: the
// VM loop tests it on every read and write through the globalvar code.)
__attribute__((always_inline)) inline int Variable_IsGlobal(int32_t id) {
  const int32_t slot = id - 100000;
  return slot >= 0 && slot < GlobalDeclFlagCount ? GlobalDeclFlags[slot] : 0;
}
void Variable_DeclareGlobal(int32_t id);
void Variable_InitGlobals();
void Variable_SaveGlobals(IValueStream* buffer);
// Reads the globals' saved form into map and a new memory-manager block of
// flags (*flags, *count; null for none) and changes nothing else. 1 on
// success; 0 when the data is short or broken (nothing is handed out).
int Variable_ReadGlobals(IValueStream* buffer, CVariableList* map, uint8_t** flags, int32_t* count);
// The read globals replace the running ones; the map and flags are taken over.
void Variable_TakeGlobals(CVariableList* map, uint8_t* flags, int32_t count);
// Reads and takes the globals: 1 on success; 0 when the data is short or
// broken, the running globals then left as they were.
int Variable_LoadGlobals(IValueStream* buffer);
// Shutdown: the global map, GlobalDeclFlags and the builtin variable table.
void Variable_Free();

// The variable-name table of the compiler, installed by that area:
// Code_Variable_GetName and Code_Variable_FindExisting. Unset, builtin ids
// are named from the builtin table, user ids "<unknown variable>", and no
// name is found.
using VariableNameOfId = const char* (*)(int32_t id);
using VariableIdOfName = int32_t (*)(const char* name);
extern VariableNameOfId g_pVariableGetName;
extern VariableIdOfName g_pVariableFindExisting;
// The loader's lookup of VARI names, installed with the compiler
// (Code_Compile_Install: Code_Variable_Find): id, negative when unknown.
// Empty: every VARI name counts as unknown.
using RunnerVariableFind = int32_t (*)(const char* name);
extern RunnerVariableFind g_pRunnerVariableFind;
const char* Variable_GetName(int32_t id);

// What the accessors need of the game world, installed by the instance area.
// A visitor returns false to stop the walk.
using VariableInstanceVisitor = bool (*)(CInstance* inst, void* context);
using VariableInstanceWalk = void (*)(VariableInstanceVisitor visit, void* context);
struct VariableWorld {
  CVariableList* (*instanceVariables)(CInstance* inst);  // the instance's own map
  bool (*isMarked)(CInstance* inst);                     // marked for destruction
  bool (*isDeactivated)(CInstance* inst);
  int32_t (*objectIndex)(CInstance* inst);
  CInstance* (*findById)(int32_t id);                    // Instance_FindById
  VariableInstanceWalk forEachInRoom;                    // the current room's active list
  // The instances of object index: its instance list, then those changed
  // into it and, with activations, those (de)activated in this stage, each
  // offered once.
  void (*forEachOfObject)(int32_t object, bool activations, VariableInstanceVisitor visit, void* context);
  int32_t (*instanceId)(CInstance* inst);                // the instance's id (error reports)
  // A walk that takes one instance at a time from its list as the list stands
  // then (the tree interpreter's with), holding only the instance last taken
  // (no code frees an instance while code runs). The instance after taken
  // (null: the first) in the room's active list (target -3 all) or in the
  // object's descendant list (an object index; without an object, the
  // room's instances that carry the index); null at the end of the list, or
  // when the list no longer holds taken.
  CInstance* (*listNext)(int32_t target, CInstance* taken);
  // The pending instances that join a walk over the object's instances
  // (those of forEachOfObject with activations that its list does not hold).
  void (*forEachPendingOfObject)(int32_t object, VariableInstanceVisitor visit, void* context);
};
// Null (the default) leaves instances without variables and targets empty.
extern const VariableWorld* g_pVariableWorld;

// User variables live in maps from this id on; ids below it are builtins.
constexpr int32_t kFirstMapId = 10000;
// The instance's own map of user variables; null without an instance or a world.
inline CVariableList* Variable_InstanceMap(CInstance* inst) {
  const VariableWorld* const world = g_pVariableWorld;
  return inst != nullptr && world != nullptr ? world->instanceVariables(inst) : nullptr;
}
