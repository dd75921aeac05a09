/*
 * Checks the variable store from its maps up to its accessors: single maps, globals with their
 * declared flags, instances picked by a target number, and the builtin table. The code under test
 * reaches names, instances and fatal errors through global hooks, which the fixture points at
 * small fakes before each test and unhooks after it. Fake instances travel as CInstance pointers
 * and are turned back only inside the hooks. Saved forms go through a stream in memory, and
 * console text is caught by swapping a console pointer for the length of one call. Builtin ids are
 * the low numbers and the tests' own variables start at 100000.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/VMState.h"
#include "Files/Graphics_API/D3DDeviceM.h"
#include "Files/Option/Option_Main.h"
#include "Files/Code/Variable_BuiltIn.h"
#include "Files/Code/Variable_Main.h"
#include "Files/Variable/Variable_Register.h"
#include "Memory/MemoryManager.h"
#include "ValueStream_fixture.h"
#include "Values_fixture.h"

namespace {

constexpr int32_t kNoIndex = ARRAY_INDEX_NO_INDEX;

using values_fixture::Real;
using values_fixture::Str;

// Collects console output as text.
class TextConsole : public tagIConsole {
 public:
  int StartBuffering() override { return 1; }
  // Pieces are appended, so a test sees the joined text of many calls. One call holds at most 2047
  // characters and vsnprintf cuts the rest, so long dumps have to arrive in several calls.
  void Output(const char* format, ...) override {
    char line[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    text += line;
  }
  std::string text;
};

// A small variable-name table in place of the compiler's.
std::vector<std::string> g_Names;
// Ids from 100000 up index g_Names, so 100001 gives entry 1, "name"; lower ids go to the builtin
// table. The returned pointer is into g_Names and does not outlive a reassignment of that list.
const char* NameOf(int32_t id) {
  if (id < 100000) return Variable_GetBuiltinName(id);
  const size_t i = size_t(id - 100000);
  return i < g_Names.size() ? g_Names[i].c_str() : "<unknown variable>";
}
// The reverse of NameOf for g_Names only. It does not look at builtin names, so a loader that
// relied on this hook alone would get -1 for "score".
int32_t FindName(const char* name) {
  for (size_t i = 0; i < g_Names.size(); ++i) {
    if (g_Names[i] == name) return int32_t(100000 + i);
  }
  return -1;
}

// Fatal errors end up here as text and control returns to the caller, so a test can check both the
// message and the accessor's result. Each report adds one entry, which lets a test count them.
std::vector<std::string> g_Fatal;
void CollectFatal(const char* text) { g_Fatal.emplace_back(text); }

// A game world of a few instances for the target accessors.
struct FakeInstance {
  // listed starts equal to object. A test that later changes object alone gets an instance whose
  // object change has begun but whose list has not caught up.
  FakeInstance(int32_t id_, int32_t object_) : id(id_), object(object_), listed(object_) {}
  int32_t id;
  int32_t object;  // its object index
  int32_t listed;  // the object whose instance list holds it
  bool marked = false;
  bool deactivated = false;
  CVariableList vars;
};
// These lists own nothing: they point at locals of the running test. TearDown empties them so that
// no later test walks instances that have gone out of scope.
std::vector<FakeInstance*> g_Room, g_PendingChange, g_PendingActivation;

// The cast only relabels the pointer, and no real CInstance stands behind it. Code that reads
// instance fields directly, rather than through kWorld, must not be given one of these.
FakeInstance* Fake(CInstance* inst) { return reinterpret_cast<FakeInstance*>(inst); }
CInstance* Inst(FakeInstance* f) { return reinterpret_cast<CInstance*>(f); }

// A visitor that returns false ends the walk at once, so a search can stop at its first match.
void Walk(const std::vector<FakeInstance*>& list, VariableInstanceVisitor visit, void* context) {
  for (FakeInstance* f : list) {
    if (!visit(Inst(f), context)) return;
  }
}

// The initialisers are matched to the members of VariableWorld by position, so a change of order
// there must be made here too. The hooks capture nothing that outlives a call and work on the
// global lists above.
const VariableWorld kWorld = {
    [](CInstance* inst) { return &Fake(inst)->vars; },
    [](CInstance* inst) { return Fake(inst)->marked; },
    [](CInstance* inst) { return Fake(inst)->deactivated; },
    [](CInstance* inst) { return Fake(inst)->object; },
    [](int32_t id) -> CInstance* {
      // Marked and deactivated instances are returned as well. Refusing them is left to the
      // accessors, which treat the two states differently when the target is an id.
      for (FakeInstance* f : g_Room) {
        if (f->id == id) return Inst(f);
      }
      return nullptr;
    },
    [](VariableInstanceVisitor visit, void* context) { Walk(g_Room, visit, context); },
    // The object's listed instances, then the pending ones of the object
    // not among them.
    [](int32_t object, bool activations, VariableInstanceVisitor visit, void* context) {
      // The matches are gathered before the first visit, so that each instance is visited once
      // even if it is both listed and pending. With listed 1 and object 7, an instance is found
      // for object 1 through the room and for object 7 through the pending changes.
      std::vector<FakeInstance*> of;
      for (FakeInstance* f : g_Room) {
        if (f->listed == object) of.push_back(f);
      }
      const auto join = [&](const std::vector<FakeInstance*>& pending) {
        for (FakeInstance* f : pending) {
          if (f->object == object && std::find(of.begin(), of.end(), f) == of.end()) of.push_back(f);
        }
      };
      join(g_PendingChange);
      if (activations) join(g_PendingActivation);
      Walk(of, visit, context);
    },
    [](CInstance* inst) { return Fake(inst)->id; },
    nullptr,  // no walk one instance at a time: the accessors take none
    nullptr,
};

class VariableTest : public ::testing::Test {
 protected:
  // Puts the shared state at a known start, so a test does not depend on which one ran before it.
  // The builtin table is not prepared here: tests that look up builtins call Variable_InitBuiltins
  // themselves.
  void SetUp() override {
    g_Names = {"hp", "name", "list"};
    g_pVariableGetName = NameOf;
    g_pVariableFindExisting = FindName;
    g_Fatal.clear();
    RValue_SetFatalErrorSink(CollectFatal);
    g_GameOptions.uninitialisedAreErrors = false;
    g_pVariableWorld = &kWorld;
    Variable_InitGlobals();
  }
  void TearDown() override {
    // The globals are released while the name hooks and the world are still set; the hooks are
    // taken away only afterwards.
    Variable_Free();
    g_pVariableWorld = nullptr;
    g_pVariableGetName = nullptr;
    g_pVariableFindExisting = nullptr;
    RValue_SetFatalErrorSink(nullptr);
    g_Room.clear();
    g_PendingChange.clear();
    g_PendingActivation.clear();
  }
};

// The result starts at -1 so that a Get that stores nothing cannot pass for the 0 of an unset
// variable. It uses EXPECT because the ASSERT macros return without a value and cannot be used in
// a function returning a double.
double ReadReal(CVariableList* map, int32_t id, int* ok = nullptr) {
  RValue out = Real(-1);
  const int r = map->Get(id, kNoIndex, &out);
  if (ok != nullptr) *ok = r;
  EXPECT_EQ(RValue_Kind(&out), VALUE_REAL);
  return out.val;
}

// ---------------------------------------------------------------------------
// The map

TEST_F(VariableTest, UnsetVariablesReadZeroWithoutBeingAdded) {
  // An unset read succeeds with 0 when the option is off, and fails with the marker 12345678.9
  // when it is on. In both cases the map stays empty, so reading never makes Contains true.
  CVariableList map;
  int ok = -1;
  EXPECT_EQ(ReadReal(&map, 100000, &ok), 0.0);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(map.Contains(100000), 0);
  EXPECT_EQ(map.m_Count, 0);

  g_GameOptions.uninitialisedAreErrors = true;
  EXPECT_EQ(ReadReal(&map, 100000, &ok), 12345678.9);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(map.Contains(100000), 0);
  g_GameOptions.uninitialisedAreErrors = false;
}

// The bucket is the low six bits of the id: 100000, 100064 and 100128 all give 32. A lookup
// therefore has to compare ids along the chain, and a new entry goes to the head of it.
TEST_F(VariableTest, IdsSharingABucketStayReadable) {
  CVariableList map;
  RValue a = Real(1), b = Real(2);
  map.Set(100000, kNoIndex, &a);
  map.Set(100064, kNoIndex, &b);
  EXPECT_EQ(map.m_Buckets[100000 & 63]->id, 100064);  // set last, found first
  EXPECT_EQ(ReadReal(&map, 100000), 1);
  EXPECT_EQ(ReadReal(&map, 100064), 2);
  EXPECT_EQ(map.m_Count, 2);

  map.Ensure(100000);  // keeps the value
  map.Ensure(100128);
  EXPECT_EQ(ReadReal(&map, 100000), 1);
  EXPECT_EQ(map.Contains(100128), 1);
  EXPECT_EQ(map.m_Count, 3);
}

// The block count is taken before anything is stored, so getting back to it shows that both the
// copied string and the array were released. The entries themselves are kept for reuse. Their old
// addresses are only compared after Clear, in either order, because the order of the pool is not
// part of the contract.
TEST_F(VariableTest, ClearRecyclesEntriesAndReleasesValues) {
  const uint32_t blocks = MemoryManager::BlocksInUse();
  CVariableList map;
  RValue s = Str("text");
  map.Set(100001, kNoIndex, &s);
  RValue_Free(&s);
  RValue one = Real(1);
  map.Set(100002, 3, &one);  // an array
  VariableEntry* const a = map.Find(100001);
  VariableEntry* const b = map.Find(100002);
  map.Clear();
  EXPECT_EQ(map.m_Count, 0);
  EXPECT_EQ(map.m_pList, nullptr);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
  map.Set(100005, kNoIndex, &one);
  map.Set(100006, kNoIndex, &one);
  // Both entries come back from the pool rather than the heap.
  EXPECT_TRUE((map.Find(100005) == a && map.Find(100006) == b) ||
              (map.Find(100005) == b && map.Find(100006) == a));
}

// An element number packs row and column as row * 32000 + column, so 32002 is row 1, column 2.
// Writing it gives row 1 a length of 3, which makes column 3 the first one out of range. The flag
// is raised beforehand to show that a successful write lowers it.
TEST_F(VariableTest, ElementAccessThroughTheMap) {
  CVariableList map;
  RValue v = Real(5);
  ArrayIndexError.flag = 1;
  map.Set(100002, 1 * 32000 + 2, &v);
  EXPECT_EQ(ArrayIndexError.flag, 0);
  RValue out = Real(0);
  EXPECT_EQ(map.Get(100002, 1 * 32000 + 2, &out), 1);
  EXPECT_EQ(out.val, 5);
  EXPECT_EQ(map.Get(100002, 1 * 32000 + 3, &out), 0);
  EXPECT_EQ(ArrayIndexError.flag, 1);
  EXPECT_EQ(ArrayIndexError.rowLength, 3);
  EXPECT_EQ(out.val, 0);
  RValue_Free(&out);
}

TEST_F(VariableTest, AssignMakesPrivateCopies) {
  CVariableList src, dst;
  RValue s = Str("abc"), one = Real(1), two = Real(2);
  src.Set(100001, kNoIndex, &s);
  src.Set(100002, 0, &one);
  dst.Set(100000, kNoIndex, &two);
  // Assign replaces the contents rather than merging, so 100000, which only the target had, is
  // gone.
  dst.Assign(&src);
  EXPECT_EQ(dst.m_Count, 2);
  EXPECT_EQ(dst.Contains(100000), 0);

  // Writing to the source array after the copy must not show in the target, which still reads 1.
  // The strings must differ in address too: Clear releases a map's strings, and a shared one would
  // leave the other map pointing at released memory.
  RValue nine = Real(9);
  src.Set(100002, 0, &nine);
  RValue out = Real(0);
  dst.Get(100002, 0, &out);
  EXPECT_EQ(out.val, 1);
  EXPECT_NE(dst.Find(100001)->value.pString, src.Find(100001)->value.pString);
  EXPECT_STREQ(dst.Find(100001)->value.pString, "abc");
  RValue_Free(&s);
  // An Assign that emptied the target first would lose everything here, as source and target are
  // the same map.
  dst.Assign(&dst);  // assigning a map to itself keeps it
  EXPECT_EQ(dst.m_Count, 2);
}

TEST_F(VariableTest, SavedMapsLoadBackAndSkipUnknownNames) {
  CVariableList map;
  RValue hp = Real(42), name = Str("Ann"), elem = Real(3);
  map.Set(100000, kNoIndex, &hp);
  map.Set(100001, kNoIndex, &name);
  map.Set(100002, 32000 + 1, &elem);
  RValue_Free(&name);
  MemoryValueStream stream;
  map.Save(&stream);

  // The game no longer knows "name".
  g_Names = {"hp", "renamed", "list"};
  TextConsole console;
  // The console is a local, so the global pointer is put back right after the load and before any
  // check that could leave the test early.
  tagIConsole* const saved = DebugConsole;
  DebugConsole = &console;
  // The map starts with an entry of its own to show that Load discards what was there: the final
  // count is 2, not 3.
  CVariableList back;
  RValue junk = Real(7);
  back.Set(100005, kNoIndex, &junk);
  // An unknown name is a warning, not a failure. Its value still has to be read from the stream
  // and dropped, or the entries behind it would be read from the wrong bytes.
  const int ok = back.Load(&stream);
  DebugConsole = saved;

  EXPECT_EQ(ok, 1);
  EXPECT_EQ(console.text, "WARNING: Load game failed to find variable \"name\"\n");
  EXPECT_EQ(back.m_Count, 2);
  EXPECT_EQ(back.Contains(100005), 0);
  EXPECT_EQ(ReadReal(&back, 100000), 42);
  RValue out = Real(0);
  EXPECT_EQ(back.Get(100002, 32000 + 1, &out), 1);
  EXPECT_EQ(out.val, 3);
  // The array's owner must be the value inside the map's own entry. A pointer to a temporary used
  // while loading would dangle once Load returns.
  EXPECT_EQ(back.Find(100002)->value.pArray->pOwner, &back.Find(100002)->value);
}

// A global named like a builtin (global.score) lives in the map under the
// builtin's id and must come back under it.
TEST_F(VariableTest, SavedMapsLoadBackBuiltinNamedEntries) {
  // The name hook knows only "hp", "name" and "list", so Load has to resolve "score" and "x"
  // through the builtin table. The empty console text shows that neither was treated as unknown.
  Variable_InitBuiltins();
  const int32_t score = Variable_FindBuiltin("score"), x = Variable_FindBuiltin("x");
  ASSERT_GE(score, 0);
  ASSERT_GE(x, 0);
  CVariableList map;
  RValue v1 = Real(1250), v2 = Str("left"), v3 = Real(9);
  map.Set(score, kNoIndex, &v1);
  map.Set(x, kNoIndex, &v2);
  map.Set(100000, kNoIndex, &v3);
  RValue_Free(&v2);
  MemoryValueStream stream;
  map.Save(&stream);

  TextConsole console;
  tagIConsole* const saved = DebugConsole;
  DebugConsole = &console;
  CVariableList back;
  const int ok = back.Load(&stream);
  DebugConsole = saved;

  EXPECT_EQ(ok, 1);
  EXPECT_EQ(console.text, "");
  EXPECT_EQ(back.m_Count, 3);
  EXPECT_EQ(ReadReal(&back, score), 1250);
  EXPECT_EQ(ReadReal(&back, 100000), 9);
  ASSERT_NE(back.Find(x), nullptr);
  EXPECT_STREQ(back.Find(x)->value.pString, "left");
}

// docs/builtin-variables.md lists the table the runner builds: every entry,
// in id order, with whether code may set it (tools/builtin-variables writes it
// from the registration lists).
TEST_F(VariableTest, BuiltinVariableListIsTheTable) {
  Variable_InitBuiltins();
  std::FILE* f = std::fopen(TESS_SOURCE_DIR "/docs/builtin-variables.md", "r");
  ASSERT_NE(f, nullptr);
  std::vector<std::string> listed;
  char line[1024];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    char name[128], set[8];
    // Only table rows yield both fields; headings and prose stop short of two and are skipped. A
    // row such as | `object_index` | no | becomes "object_index no". The widths 127 and 7 leave
    // room for the closing zero in each buffer.
    if (std::sscanf(line, "| `%127[A-Za-z0-9_]` | %7[a-z] |", name, set) == 2) {
      listed.push_back(std::string(name) + " " + set);
    }
  }
  std::fclose(f);
  std::vector<std::string> table;
  // The position in the table is the id, so comparing the two lists in order also checks the ids.
  for (int32_t i = 0; i < Builtin_Variable_Table.count; ++i) {
    const BuiltinVariable& v = Builtin_Variable_Table.entries[i];
    table.push_back(std::string(v.name) + (v.canSet ? " yes" : " no"));
  }
  EXPECT_EQ(listed, table);
}

TEST_F(VariableTest, TruncatedSavedMapsFail) {
  CVariableList map;
  RValue name = Str("Ann"), hp = Real(1);
  map.Set(100001, kNoIndex, &name);
  map.Set(100000, kNoIndex, &hp);
  RValue_Free(&name);
  MemoryValueStream full;
  map.Save(&full);
  // Every proper prefix is tried, from no bytes at all up to one byte short, so a short read in a
  // count, a name or a value must each be noticed. A fresh map is used for each cut.
  for (size_t cut = 0; cut < full.bytes.size(); ++cut) {
    MemoryValueStream part;
    part.bytes.assign(full.bytes.begin(), full.bytes.begin() + long(cut));
    CVariableList back;
    EXPECT_EQ(back.Load(&part), 0) << cut;
  }
  // A lone count of -1 has to be refused; taken as unsigned it would ask for 4294967295 entries.
  MemoryValueStream negative;
  negative.WriteS32(-1);
  CVariableList back;
  EXPECT_EQ(back.Load(&negative), 0);
}

// ---------------------------------------------------------------------------
// Text of the dumps

std::string Printed(const RValue& v) {
  TextConsole console;
  Variable_PrintValue(&console, &v);
  return console.text;
}

TEST_F(VariableTest, PrintedValues) {
  EXPECT_EQ(Printed(Real(3.0)), "3");
  EXPECT_EQ(Printed(Real(2.5)), "2.500000");
  EXPECT_EQ(Printed(Real(-4)), "-4");
  EXPECT_EQ(Printed(Real(1e10)), "10000000000");  // beyond an int: no wrap
  EXPECT_EQ(Printed(Real(1.0 / 0.0)), "inf");
  RValue s = Str("abc");
  EXPECT_EQ(Printed(s), "\"abc\"");
  RValue_Free(&s);
  RValue u{};
  RValue_SetUndefined(&u);
  EXPECT_EQ(Printed(u), "undefined");

  // The text is built from "{ ", the row "{ 1 ,2},  " and a closing " }". The comma and two spaces
  // follow every row, the last one included, which explains the three spaces before the final
  // brace.
  RValue small = Real(0);
  RValue one = Real(1), two = Real(2);
  RValue_SetIndexed(&small, &one, 0);
  RValue_SetIndexed(&small, &two, 1);
  EXPECT_EQ(Printed(small), "{ { 1 ,2},   }");
  RValue_Free(&small);
}

// Both directions are cut: columns 0 to 29 and then " ..." in each row, and 30 rows and then "
// ...". The whole text is 3579 characters, more than one Output call of the console can hold, so
// it also depends on printing in pieces.
TEST_F(VariableTest, PrintedArraysAreCutAtThirty) {
  RValue big = Real(0);
  for (int r = 0; r < 40; ++r) {
    for (int c = 0; c < 40; ++c) {
      RValue v = Real(c);
      RValue_SetIndexed(&big, &v, r * 32000 + c);
    }
  }
  std::string row = "{ ";
  for (int c = 0; c < 30; ++c) row += (c > 0 ? " ," : "") + std::to_string(c);
  row += " ... },  ";
  std::string expect = "{ ";
  for (int r = 0; r < 30; ++r) expect += row;
  expect += " ...  }";
  EXPECT_EQ(Printed(big), expect);
  RValue_Free(&big);
}

TEST_F(VariableTest, DumpNamesEveryEntry) {
  CVariableList map;
  RValue hp = Real(7), name = Str("x");
  map.Set(100000, kNoIndex, &hp);
  map.Set(100001, kNoIndex, &name);
  RValue_Free(&name);
  TextConsole console;
  map.Dump(&console);
  EXPECT_EQ(console.text, "hp(100000) = 7\nname(100001) = \"x\"\n");
}

// ---------------------------------------------------------------------------
// Globals

TEST_F(VariableTest, DeclaringGlobalsGrowsTheFlagTable) {
  // Flags are indexed by id minus 100000, so 125000 needs slot 25000 and a table of at least
  // 25001, grown to a multiple of 1000. Asking about an id beyond the table answers 0 and does not
  // grow it.
  EXPECT_EQ(GlobalDeclFlagCount, 10000);
  EXPECT_EQ(Variable_IsGlobal(125000), 0);
  Variable_DeclareGlobal(125000);
  EXPECT_GE(GlobalDeclFlagCount, 25001);
  EXPECT_EQ(GlobalDeclFlagCount % 1000, 0);
  EXPECT_EQ(Variable_IsGlobal(125000), 1);
  EXPECT_EQ(g_Globals.pList->Contains(125000), 1);

  // Declaring a global a second time must not reset it: the 3 stored in between survives.
  RValue v = Real(3);
  Variable_SetGlobal(125000, kNoIndex, &v);
  Variable_DeclareGlobal(125000);
  RValue out = Real(0);
  EXPECT_EQ(Variable_GetGlobal(125000, kNoIndex, &out), 1);
  EXPECT_EQ(out.val, 3);

  Variable_DeclareGlobal(5);  // a builtin id: left alone
  EXPECT_EQ(Variable_IsGlobal(5), 0);
  EXPECT_EQ(g_Globals.pList->Contains(5), 0);
}

TEST_F(VariableTest, GlobalsRoundTripThroughASavedGame) {
  RValue hp = Real(5);
  Variable_SetGlobal(100000, kNoIndex, &hp);
  Variable_DeclareGlobal(100002);
  MemoryValueStream stream;
  Variable_SaveGlobals(&stream);

  // Starting the globals afresh drops the values and flags, so what is read below can only come
  // from the stream.
  Variable_InitGlobals();
  EXPECT_EQ(Variable_LoadGlobals(&stream), 1);
  // Load must consume exactly what save wrote, or whatever follows the globals in a stream would
  // be read from the wrong place.
  EXPECT_EQ(stream.pos, stream.bytes.size());
  RValue out = Real(0);
  Variable_GetGlobal(100000, kNoIndex, &out);
  EXPECT_EQ(out.val, 5);
  EXPECT_EQ(Variable_IsGlobal(100002), 1);
  EXPECT_EQ(Variable_IsGlobal(100001), 0);
  EXPECT_EQ(GlobalDeclFlagCount, 10000);

  // A flag table length the data does not back fails without taking memory
  // for it, and leaves the running table in place.
  MemoryValueStream bad;
  bad.WriteS32(0);           // no variables
  bad.WriteS32(0x7FFFFFFF);  // flags claimed
  bad.WriteS32(1);
  EXPECT_EQ(Variable_LoadGlobals(&bad), 0);
  EXPECT_EQ(Variable_IsGlobal(100002), 1);
}

// ---------------------------------------------------------------------------
// Instances and targets

TEST_F(VariableTest, TargetReadsSkipDestroyedAndDeactivatedInstances) {
  FakeInstance only{100100, 3};
  only.deactivated = true;
  RValue v = Real(11);
  only.vars.Set(100000, kNoIndex, &v);
  g_Room = {&only};
  RValue out = Real(0);

  // A target below 100000 names an object and passes over deactivated instances, while an instance
  // id still reaches them. Being marked rules an instance out either way. VariableNotFound follows
  // the latest read: 1 after a miss, 0 again after a hit.
  EXPECT_EQ(Variable_GetByTarget(3, 100000, kNoIndex, &out), 0);  // by object
  EXPECT_EQ(VariableNotFound, 1);
  EXPECT_EQ(Variable_GetByTarget(100100, 100000, kNoIndex, &out), 1);  // by id
  EXPECT_EQ(VariableNotFound, 0);
  EXPECT_EQ(out.val, 11);
  only.marked = true;
  EXPECT_EQ(Variable_GetByTarget(100100, 100000, kNoIndex, &out), 0);
  EXPECT_EQ(Variable_GetByTarget(-3, 100000, kNoIndex, &out), 0);
  EXPECT_EQ(Variable_GetByTarget(-4, 100000, kNoIndex, &out), 0);
  EXPECT_EQ(VariableNotFound, 1);
}

TEST_F(VariableTest, InstancesChangingObjectAreFoundByTheirNewObject) {
  FakeInstance changed{100200, 1};  // still listed under object 1
  g_Room = {&changed};
  g_PendingChange = {&changed};
  changed.object = 7;  // instance_change to object 7, not yet applied
  RValue v = Real(4);
  EXPECT_EQ(Variable_SetByTarget(7, 100000, kNoIndex, &v), 1);
  EXPECT_TRUE(g_Fatal.empty());
  RValue out = Real(0);
  EXPECT_EQ(Variable_GetByTarget(7, 100000, kNoIndex, &out), 1);
  EXPECT_EQ(out.val, 4);

  // Reads also look at pending activations; writes do not.
  FakeInstance woken{100300, 9};
  g_PendingActivation = {&woken};
  // The variable was never set on this instance, so the 1 comes from finding the instance and
  // reading the default 0.
  EXPECT_EQ(Variable_GetByTarget(9, 100000, kNoIndex, &out), 1);
  EXPECT_EQ(Variable_SetByTarget(9, 100000, kNoIndex, &v), 0);
  ASSERT_EQ(g_Fatal.size(), 1u);
  EXPECT_EQ(g_Fatal[0], "Unable to find any instance for object index '9'");
}

TEST_F(VariableTest, WritingAllWritesEveryLiveInstance) {
  // Instance ids and variable ids are separate numberings that happen to overlap here: 100001 is
  // an instance, while 100000 below is the variable "hp".
  FakeInstance a{100001, 1}, b{100002, 2}, gone{100003, 1};
  gone.marked = true;
  g_Room = {&a, &b, &gone};
  RValue v = Real(6);
  EXPECT_EQ(Variable_SetByTarget(-3, 100000, kNoIndex, &v), 1);
  EXPECT_EQ(a.vars.Contains(100000), 1);
  EXPECT_EQ(b.vars.Contains(100000), 1);
  EXPECT_EQ(gone.vars.Contains(100000), 0);

  g_Room.clear();
  EXPECT_EQ(Variable_SetByTarget(-3, 100000, kNoIndex, &v), 0);
  ASSERT_EQ(g_Fatal.size(), 1u);
  EXPECT_EQ(g_Fatal[0], "Unable to find any instance for object index '-3'");
  EXPECT_EQ(Variable_SetByTarget(-4, 100000, kNoIndex, &v), 0);  // noone: nothing, no error
  EXPECT_EQ(g_Fatal.size(), 1u);
}

// ---------------------------------------------------------------------------
// Builtin variables

TEST_F(VariableTest, BuiltinTableIdsFollowRegistrationOrder) {
  // An id is the place in the registration order, so 206 entries have the ids 0 to 205. Adding a
  // variable in the middle moves every later id, and the numbers here and the list in docs have to
  // follow.
  Variable_InitBuiltins();
  EXPECT_EQ(Builtin_Variable_Table.count, 206);
  EXPECT_EQ(Variable_FindBuiltin("x"), 0);
  EXPECT_EQ(Variable_FindBuiltin("webgl_enabled"), 83);
  EXPECT_EQ(Variable_FindBuiltin("argument_relative"), 84);
  EXPECT_EQ(Variable_FindBuiltin("application_surface"), 199);
  EXPECT_EQ(Variable_FindBuiltin("os_type"), 200);
  EXPECT_EQ(Variable_FindBuiltin("browser_height"), 205);
  EXPECT_EQ(Variable_FindBuiltin("X"), -1);
  EXPECT_STREQ(Variable_GetBuiltinName(14), "id");
  EXPECT_STREQ(Variable_GetBuiltinName(-1), "<unknown built-in variable>");
  EXPECT_STREQ(Variable_GetBuiltinName(206), "<unknown built-in variable>");
  EXPECT_EQ(Builtin_Variable_Table.entries[Variable_FindBuiltin("object_index")].canSet, 0);
  EXPECT_EQ(Builtin_Variable_Table.entries[Variable_FindBuiltin("room_width")].canSet, 1);
  EXPECT_EQ(Builtin_Variable_Table.entries[Variable_FindBuiltin("async_load")].canSet, 0);

  // Running the start-up registration again gives the same table.
  Variable_InitBuiltins();
  // A second run must rebuild the table, not append to it, which would double the count.
  EXPECT_EQ(Builtin_Variable_Table.count, 206);
}

TEST_F(VariableTest, OSVariablesReadThePlatformAndTheDisplay) {
  Variable_InitBuiltins();
  // The device is shared by the whole process, so its size is kept and put back at the end. Width
  // and height are set to different numbers so that a mix-up of the two would show.
  const int32_t savedWidth = g_Device.displayWidth, savedHeight = g_Device.displayHeight;
  g_Device.displayWidth = 1280;
  g_Device.displayHeight = 720;
  // Without a host the device type and the OS version read 0.
  const struct {
    const char* name;
    double value;
  } cases[] = {{"os_type", 7},       {"os_device", 0},       {"os_version", 0},
               {"os_browser", -1},   {"browser_width", 1280}, {"browser_height", 720}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t id = Variable_FindBuiltin(c.name);
    ASSERT_GE(id, 0);
    EXPECT_EQ(Builtin_Variable_Table.entries[id].canSet, 0);
    RValue out = Real(99);
    EXPECT_EQ(Variable_GetValue(nullptr, id, kNoIndex, &out), 1);
    EXPECT_EQ(out.val, c.value);
  }
  g_Device.displayWidth = savedWidth;
  g_Device.displayHeight = savedHeight;
}

TEST_F(VariableTest, AccessorsDispatchByIdRange) {
  Variable_InitBuiltins();
  FakeInstance inst{100001, 0};
  RValue v = Real(8);
  EXPECT_EQ(Variable_SetValue(Inst(&inst), 100000, kNoIndex, &v), 1);
  RValue out = Real(0);
  EXPECT_EQ(Variable_GetValue(Inst(&inst), 100000, kNoIndex, &out), 1);
  EXPECT_EQ(out.val, 8);

  // Read-only builtins refuse without a call; the special values read.
  EXPECT_EQ(Variable_SetValue(Inst(&inst), Variable_FindBuiltin("object_index"), kNoIndex, &v), 0);
  // The output already holds a string, so the read has to release it before storing undefined.
  RValue held = Str("released first");
  EXPECT_EQ(Variable_GetValue(nullptr, Variable_FindBuiltin("undefined"), kNoIndex, &held), 1);
  EXPECT_EQ(RValue_Kind(&held), VALUE_UNDEFINED);
  EXPECT_EQ(Variable_GetValue(nullptr, Variable_FindBuiltin("pointer_invalid"), kNoIndex, &held), 1);
  EXPECT_EQ(RValue_Kind(&held), VALUE_PTR);
  EXPECT_EQ(reinterpret_cast<intptr_t>(held.ptr), -1);
  EXPECT_EQ(Variable_GetValue(nullptr, 9999, kNoIndex, &held), 0);  // no such builtin
  EXPECT_EQ(Variable_GetValue(nullptr, 100000, kNoIndex, &held), 0);  // no instance
}

TEST_F(VariableTest, ScriptArgumentVariables) {
  Variable_InitBuiltins();
  const int32_t argument = Variable_FindBuiltin("argument");
  const int32_t argument3 = Variable_FindBuiltin("argument3");
  RValue a = Real(10), b = Str("two"), out = Real(0);
  // A real owns no memory, so a plain copy into the slot is enough. The string goes in through
  // RValue_SetString, which gives the slot its own text to release at the end.
  ScriptArgumentSlots[0] = a;
  RValue_SetString(&ScriptArgumentSlots[1], "two");
  g_VMState.argument_count = 2;

  EXPECT_EQ(Variable_GetValue(nullptr, argument, 1, &out), 1);
  ASSERT_EQ(RValue_Kind(&out), VALUE_STRING);
  EXPECT_STREQ(out.pString, "two");
  EXPECT_EQ(Variable_GetValue(nullptr, Variable_FindBuiltin("argument_count"), kNoIndex, &out), 1);
  EXPECT_EQ(out.val, 2);

  // argument3 holds an array when written with an element number.
  EXPECT_EQ(Variable_SetValue(nullptr, argument3, 32000 + 1, &b), 1);
  EXPECT_EQ(Variable_GetValue(nullptr, argument3, 32000 + 1, &out), 1);
  EXPECT_STREQ(out.pString, "two");
  // Element 5 means row 0, column 5, but the only write was to row 1, column 1, so row 0 has no
  // such column.
  EXPECT_EQ(Variable_GetValue(nullptr, argument3, 5, &out), 0);  // out of range
  // argument[n] beyond 15 (or without n) writes slot 0.
  EXPECT_EQ(Variable_SetValue(nullptr, argument, 20, &a), 1);
  EXPECT_EQ(ScriptArgumentSlots[0].val, 10);

  // A slot the call did not provide is a fatal error.
  TextConsole console;
  tagIConsole* const saved = ErrorConsole;
  ErrorConsole = &console;
  // The read still returns 1 although an error is reported; the undefined result and the console
  // text are what tell it from a good read.
  EXPECT_EQ(Variable_GetValue(nullptr, argument, kNoIndex, &out), 1);
  ErrorConsole = saved;
  EXPECT_EQ(RValue_Kind(&out), VALUE_UNDEFINED);
  EXPECT_NE(console.text.find("illegal access of argument, argument is not provided to script"),
            std::string::npos);

  RValue_Free(&b);
  // The slots and the argument count outlive the test, so they are emptied here to keep later
  // tests from seeing arguments of this one.
  for (RValue& slot : ScriptArgumentSlots) RValue_Free(&slot);
  g_VMState.argument_count = 0;
}

TEST_F(VariableTest, FullTableRefusesFurtherEntries) {
  // Emptying the table first makes the number of additions equal to its capacity, so the next one
  // is exactly the first that does not fit. It must be reported and leave the count and the names
  // as they were.
  Variable_FreeBuiltins();
  for (int i = 0; i < kBuiltinVariableMax; ++i) {
    Variable_AddBuiltin(("v" + std::to_string(i)).c_str(), Variable_GetUnavailable, nullptr);
  }
  TextConsole console;
  tagIConsole* const saved = ErrorConsole;
  ErrorConsole = &console;
  Variable_AddBuiltin("one_too_many", Variable_GetUnavailable, nullptr);
  ErrorConsole = saved;
  EXPECT_EQ(console.text, "Tessarine: INTERNAL ERROR: Adding too many variables\n");
  EXPECT_EQ(Builtin_Variable_Table.count, kBuiltinVariableMax);
  EXPECT_EQ(Variable_FindBuiltin("one_too_many"), -1);
}

}  // namespace
