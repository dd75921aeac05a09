/*
 * Drives the ds_* routines as game code would, with argument arrays and a result value, and checks
 * what they return, print and leave behind. Val owns one game value, Call turns a list of them
 * into a routine call, and the DataStructures fixture captures the console and empties the shared
 * pools in g_DS after each test. Indices are therefore predictable, the first structure of a kind
 * being 0, and many expectations rest on that. Where the routines cannot show a detail, such as
 * capacity, head position or stored kind, a test looks into g_DS or uses the CDS_ classes
 * directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "ConsoleCapture_fixture.h"
#include "Files/Base/Console.h"
#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Code/Code_Function.h"
#include "Files/Support/DS/DS_Grid.h"
#include "Files/Support/DS/DS_List.h"
#include "Files/Support/DS/DS_Map.h"
#include "Files/Support/DS/DS_Priority.h"
#include "Files/Support/DS/DS_Queue.h"
#include "Files/Support/DS/DS_Stack.h"

namespace {

// A game value that owns its payload.
class Val {
 public:
  // The other constructors delegate here first, so v is already a plain real 0 when
  // RValue_SetString or RValue_Copy writes to it. Without that they would start from uninitialised
  // kind and payload words.
  Val() { Reset(); }
  Val(double d) : Val() { v.val = d; }  // NOLINT: reals read naturally in tables
  Val(int i) : Val(double(i)) {}        // NOLINT
  Val(const char* s) : Val() { RValue_SetString(&v, s); }  // NOLINT
  Val(const Val& o) : Val() { RValue_Copy(&v, &o.v); }
  Val& operator=(const Val& o) {
    // Assigning a value to itself has to stop here: the free below would release the payload that
    // the copy then reads.
    if (this != &o) {
      RValue_Free(&v);
      // Puts v back to real 0 after the free, so the copy does not start from a kind and pointer
      // whose payload is gone.
      Reset();
      RValue_Copy(&v, &o.v);
    }
    return *this;
  }
  ~Val() { RValue_Free(&v); }

  static Val Undefined() {
    Val u;
    RValue_SetUndefined(&u.v);
    return u;
  }
  // A string whose pointer is null, which is a different value from the empty text. IsString fails
  // on it for every text, while Text gives "" for both, so a test that must tell them apart looks
  // at v.pString.
  static Val NullText() {
    Val u;
    RValue_SetString(&u.v, nullptr);
    return u;
  }

  // Compares exactly, without DS_Epsilon, so 1.0 and 1.000000001 are told apart where the routines
  // treat them as equal. It fails for NaN, which equals nothing; tests use std::isnan there.
  bool IsReal(double d) const { return v.kind == VALUE_REAL && v.val == d; }
  bool IsString(const char* s) const {
    return v.kind == VALUE_STRING && v.pString != nullptr && std::strcmp(v.pString, s) == 0;
  }
  bool IsUndefined() const { return v.kind == VALUE_UNDEFINED; }
  // Also gives "" for a value that is no string, so an empty result alone does not prove that a
  // routine returned a text.
  std::string Text() const { return v.kind == VALUE_STRING && v.pString ? v.pString : ""; }

  // Public because Call hands it to the routines as the result and borrows it for arguments.
  // Whatever a routine leaves here is freed by the destructor.
  RValue v;

 private:
  // Overwrites without freeing, so a payload still held has to be released first, as the
  // assignment operator does.
  void Reset() {
    v.v64 = 0;
    v.flags = 0;
    v.kind = VALUE_REAL;
  }
};

// Runs one routine the way a game call would. The raw array holds bitwise copies of the arguments,
// which stay valid because the Vals in args outlive the call. The result starts as real 0, so a
// routine that writes no result reads as IsReal(0); a test expecting 0 cannot tell that from a 0
// written on purpose.
Val Call(TRoutine routine, std::initializer_list<Val> args) {
  std::vector<RValue> raw;
  for (const Val& a : args) raw.push_back(a.v);  // borrowed: routines never free arguments
  Val result;
  routine(result.v, nullptr, nullptr, int(raw.size()), raw.empty() ? nullptr : raw.data());
  return result;
}

// A reference to the capture's own string, not a copy: clearing it between two steps of a test
// empties the capture, so the next check sees only later output.
std::string& g_Console = console_capture::ConsoleText();

// Searched for as a part of the console text. Tests use it both ways: to require the report of a
// bad index and to require silence.
const std::string kNoIndex = "Data structure with index does not exist.";

// Shared state of the tests: the six pools in g_DS, DS_Epsilon, the fatal error flag and the
// console capture. SetUp and TearDown bring these back to a known state, so tests do not depend on
// their order.
class DataStructures : public ::testing::Test {
 protected:
  void SetUp() override {
    Console_ResetBuffer();
    console_capture::CaptureConsole();
    g_ErrorState.fatalError = 0;
  }
  void TearDown() override {
    // Every structure goes, so that each test starts from index 0.
    for (int32_t i = 0; i < g_DS.lists.count; ++i) delete g_DS.lists.Detach(i);
    // Counts include emptied slots, as the first test shows, so these loops also pass over
    // structures that a test has destroyed itself; deleting a null pointer does nothing.
    for (int32_t i = 0; i < g_DS.maps.count; ++i) delete g_DS.maps.Detach(i);
    for (int32_t i = 0; i < g_DS.stacks.count; ++i) delete g_DS.stacks.Detach(i);
    for (int32_t i = 0; i < g_DS.queues.count; ++i) delete g_DS.queues.Detach(i);
    for (int32_t i = 0; i < g_DS.grids.count; ++i) delete g_DS.grids.Detach(i);
    for (int32_t i = 0; i < g_DS.priorities.count; ++i) delete g_DS.priorities.Detach(i);
    // CompareValuesTable raises this to 0.5. Left so, later tests would find reals equal that lie
    // almost half a unit apart.
    DS_Epsilon = 1e-08;
    g_ErrorState.fatalError = 0;
    console_capture::ReleaseConsole();
  }

  bool ConsoleHas(const std::string& text) const { return g_Console.find(text) != std::string::npos; }
  int ConsoleCount(const std::string& text) const {
    int n = 0;
    for (size_t at = g_Console.find(text); at != std::string::npos; at = g_Console.find(text, at + 1)) ++n;
    return n;
  }

  // Builds the list through the game routines, one ds_list_add per value, so values stand at
  // positions 0, 1, 2 in the order given. The result is the list's index as a real, ready to be
  // passed on as an argument.
  static Val NewList(std::initializer_list<Val> values) {
    const Val list = Call(F_DsListCreate, {});
    for (const Val& v : values) Call(F_DsListAdd, {list, v});
    return list;
  }
  // Reads the list back through ds_list_size and ds_list_find_value, so a test sees what game code
  // would see, without ownership marks. Tests that need the stored kind read m_pItems instead.
  static std::vector<Val> ListValues(const Val& list) {
    std::vector<Val> out;
    const int n = int(Call(F_DsListSize, {list}).v.val);
    for (int i = 0; i < n; ++i) out.push_back(Call(F_DsListFindValue, {list, i}));
    return out;
  }
  // The kind says which pool the index is looked up in. In the calls below 1 stands for maps, 2
  // for lists and 5 for grids, and the same index may exist in one and be missing in another.
  static bool Exists(const Val& index, int kind) { return Call(F_DsExists, {index, kind}).IsReal(1); }
};

// ---------------------------------------------------------------------------
// Pools, indices and comparison

TEST_F(DataStructures, LowestFreeIndexIsReusedAndCountStays) {
  EXPECT_TRUE(Call(F_DsListCreate, {}).IsReal(0));
  EXPECT_TRUE(Call(F_DsListCreate, {}).IsReal(1));
  // Empties slot 0 while slot 1 stays in use. The next create has to fill the hole and return 0
  // rather than 2, and the pool's count stays 2 because it counts slots and not living structures.
  Call(F_DsListDestroy, {0});
  EXPECT_TRUE(Call(F_DsListCreate, {}).IsReal(0));
  EXPECT_EQ(g_DS.lists.count, 2);
  // Indices are per kind.
  EXPECT_TRUE(Call(F_DsMapCreate, {}).IsReal(0));
}

// After the first destroy the index still lies inside the pool but its slot is empty. For lists a
// second destroy of such an index passes in silence; for stacks it is reported.
TEST_F(DataStructures, SecondDestroyReportsForStacksOnly) {
  const Val list = Call(F_DsListCreate, {});
  const Val stack = Call(F_DsStackCreate, {});
  Call(F_DsListDestroy, {list});
  Call(F_DsListDestroy, {list});
  EXPECT_FALSE(ConsoleHas(kNoIndex));
  Call(F_DsStackDestroy, {stack});
  EXPECT_FALSE(ConsoleHas(kNoIndex));
  Call(F_DsStackDestroy, {stack});
  EXPECT_TRUE(ConsoleHas(kNoIndex));
  // A list index outside the pool is reported.
  g_Console.clear();
  Call(F_DsListDestroy, {7});
  EXPECT_TRUE(ConsoleHas(kNoIndex));
}

TEST_F(DataStructures, IndexArgumentsRoundHalvesToEven) {
  // A tie goes to the even neighbour, so 1.5 and 2.5 both give 2. 0.49999999999999994 is the
  // largest double below a half: adding 0.5 to it rounds up to 1, so an add-and-floor conversion
  // would wrongly name structure 1. Values past the int32_t range stop at its ends, and NaN
  // becomes -1, which names no structure.
  const struct {
    double x;
    int32_t want;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-2.5, -2}, {-1.5, -2},
               {0.4, 0}, {0.49999999999999994, 0}, {0.6, 1},  {1e300, INT32_MAX}, {-1e300, INT32_MIN}, {NAN, -1}};
  for (const auto& c : cases) EXPECT_EQ(Real_IndexRoundToInt32(c.x), c.want) << c.x;
  Val text("0");
  EXPECT_EQ(DS_ReadIndex(&text.v), -1);  // a text never names structure 0

  Call(F_DsListCreate, {});
  Call(F_DsListCreate, {});
  Call(F_DsListCreate, {});
  Call(F_DsListAdd, {1.5, 42});  // names list 2
  EXPECT_TRUE(Call(F_DsListSize, {2}).IsReal(1));
  // -0.5 rounds to 0 and so names the first list, which is empty; the value added above went to
  // list 2.
  EXPECT_TRUE(Call(F_DsListSize, {-0.5}).IsReal(0));  // list 0
}

TEST_F(DataStructures, ExistsByKind) {
  const Val list = Call(F_DsListCreate, {});
  EXPECT_TRUE(Exists(list, 2));
  EXPECT_FALSE(Exists(list, 1));
  // A kind that has no pool answers 0 like a missing index does, and so does the negative index
  // below.
  EXPECT_FALSE(Exists(list, 7));
  EXPECT_FALSE(Exists(-1, 2));
  const Val grid = Call(F_DsGridCreate, {2, 2});
  EXPECT_TRUE(Exists(grid, 5));
  // The failed lookups above were questions, so they must not print the message that other
  // routines give for a bad index.
  EXPECT_FALSE(ConsoleHas(kNoIndex));
}

TEST_F(DataStructures, CompareValuesTable) {
  // The result is 1 when a ranks higher, and a text ranks above a real. The last three rows are
  // deliberately not symmetric: two undefined values, and a null text on either side, give 1
  // whichever way round they are passed, so code that uses this comparison cannot rely on swapped
  // arguments giving the opposite sign.
  const struct {
    Val a, b;
    int want;
  } cases[] = {
      {1.0, 1.00000001, 0},        // equal once narrowed to single precision
      {1.0, 1.0000001, -1},        // 1.0000001 survives single precision
      {"b", "a", 1},  {"a", "a", 0},  {"a", "b", -1},
      {"x", 5.0, 1},  {5.0, "x", -1},
      {Val::Undefined(), Val::Undefined(), 1},
      {Val::NullText(), "a", 1},   {"a", Val::NullText(), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(DS_CompareValues(&c.a.v, &c.b.v), c.want);

  // The sign is dropped, so -0.5 sets an epsilon of 0.5. 1.0 and 1.4 differ by 0.4, which is now
  // inside it, and compare as equal.
  Call(F_DsSetPrecision, {-0.5});
  EXPECT_DOUBLE_EQ(DS_Epsilon, 0.5);
  const Val one(1.0), more(1.4);
  EXPECT_EQ(DS_CompareValues(&one.v, &more.v), 0);
}

// ---------------------------------------------------------------------------
// Lists

TEST_F(DataStructures, ListSortOrdersRealsBeforeStrings) {
  // Mixed on purpose: ascending order gives 1, 3, "a", "b", reals first. A grid sort puts strings
  // first instead, so the two orders cannot be swapped for each other.
  const Val list = NewList({3, "b", 1, "a"});
  Call(F_DsListSort, {list, 1});
  const auto v = ListValues(list);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_TRUE(v[0].IsReal(1));
  EXPECT_TRUE(v[1].IsReal(3));
  EXPECT_TRUE(v[2].IsString("a"));
  EXPECT_TRUE(v[3].IsString("b"));

  // Descending puts equal values in reverse order: the two "ones" differ below
  // the epsilon, so their order shows.
  const Val down = NewList({2, 1.0, 1.000000001});
  Call(F_DsListSort, {down, 0});
  const auto d = ListValues(down);
  EXPECT_TRUE(d[0].IsReal(2));
  EXPECT_TRUE(d[1].IsReal(1.000000001));
  EXPECT_TRUE(d[2].IsReal(1.0));
}

TEST_F(DataStructures, ListGrowthSteps) {
  CDS_List list;
  std::vector<int32_t> capacities;
  const Val one(1);
  for (int i = 0; i < 200; ++i) {
    list.Add(&one.v);
    // Notes a capacity only when it changes, so the vector holds the growth steps and not one
    // entry per added value.
    if (capacities.empty() || capacities.back() != list.m_Capacity) capacities.push_back(list.m_Capacity);
  }
  // The steps fit growth by 16 or by an eighth of the capacity, whichever is larger: up to 128 an
  // eighth is at most 16, then 144 + 18 = 162, 162 + 20 = 182 and 182 + 22 = 204.
  const std::vector<int32_t> want = {16, 32, 48, 64, 80, 96, 112, 128, 144, 162, 182, 204};
  EXPECT_EQ(capacities, want);
}

TEST_F(DataStructures, ListPositions) {
  const Val list = NewList({"a", "b"});
  Call(F_DsListInsert, {list, 2, "c"});  // at count: appends
  Call(F_DsListInsert, {list, 4, "x"});  // past count: nothing
  // The list has three values here, so -1 and 3 are the nearest positions outside it on either
  // side; both deletes leave it alone.
  Call(F_DsListDelete, {list, -1});
  Call(F_DsListDelete, {list, 3});
  auto v = ListValues(list);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_TRUE(v[2].IsString("c"));
  // Reading one past the end is undefined, not real 0, and prints nothing, so a game can tell a
  // missing value from a stored 0.
  EXPECT_TRUE(Call(F_DsListFindValue, {list, 3}).IsUndefined());
  EXPECT_FALSE(ConsoleHas(kNoIndex));

  const Val fresh = Call(F_DsListCreate, {});
  // Setting past the end extends the list: position 5 in an empty list makes six values, and the
  // five skipped ones read as real 0.
  Call(F_DsListSet, {fresh, 5, "z"});
  EXPECT_TRUE(Call(F_DsListSize, {fresh}).IsReal(6));
  EXPECT_TRUE(Call(F_DsListFindValue, {fresh, 4}).IsReal(0));

  // Cleared positions read as undefined; never-used ones as real 0.
  const Val cleared = NewList({1, 2, 3});
  Call(F_DsListClear, {cleared});
  Call(F_DsListSet, {cleared, 4, 9});
  v = ListValues(cleared);
  ASSERT_EQ(v.size(), 5u);
  EXPECT_TRUE(v[0].IsUndefined());
  EXPECT_TRUE(v[2].IsUndefined());
  EXPECT_TRUE(v[3].IsReal(0));
  EXPECT_TRUE(v[4].IsReal(9));

  // The Post form returns what the position held before, here 9, and the Pre form returns the
  // value just stored. Both store their value.
  EXPECT_TRUE(Call(F_DsListSetPost, {cleared, 4, 10}).IsReal(9));
  EXPECT_TRUE(Call(F_DsListSetPre, {cleared, 4, 11}).IsReal(11));

  // A position the storage could never hold is refused, not wrapped.
  Call(F_DsListSet, {cleared, 2147483647.0, 1});
  // Position 2147483647 would need a count of 2147483648, one more than an int32_t can hold, so
  // the size must still be 5.
  EXPECT_TRUE(Call(F_DsListSize, {cleared}).IsReal(5));
}

TEST_F(DataStructures, ListFindAndErrors) {
  const Val list = NewList({0.5, 0.1, "x"});
  // The search uses the epsilon: 0.100000001 differs from the stored 0.1 by about 1e-9, less than
  // the default 1e-08, and so finds position 1.
  EXPECT_TRUE(Call(F_DsListFindIndex, {list, 0.100000001}).IsReal(1));
  EXPECT_TRUE(Call(F_DsListFindIndex, {list, "x"}).IsReal(2));
  EXPECT_TRUE(Call(F_DsListFindIndex, {list, "y"}).IsReal(-1));
  EXPECT_TRUE(Call(F_DsListFindIndex, {list, Val::Undefined()}).IsReal(-1));
  EXPECT_FALSE(ConsoleHas(kNoIndex));
  // With nothing to add the routine prints the same message as for a missing index, although this
  // list exists.
  Call(F_DsListAdd, {list});
  EXPECT_TRUE(ConsoleHas(kNoIndex));
}

TEST_F(DataStructures, ListOwnsMarkedMap) {
  const Val owner = NewList({});
  const Val kept = NewList({});
  const Val map = Call(F_DsMapCreate, {});
  const Val other = Call(F_DsMapCreate, {});
  Call(F_DsListAdd, {owner, map});
  Call(F_DsListAdd, {kept, other});
  // Marking makes the list the owner of map 0: destroying the list then destroys the map too. An
  // unmarked value is just a number and has no such effect.
  const Val marked = Call(F_DsListMarkAsMap, {owner, 0});
  EXPECT_TRUE(marked.IsReal(map.v.val));  // marks never reach game code
  Call(F_DsListMarkAsMap, {kept, 0});
  // Has to come before the destroy: it removes the one marked entry, so the list no longer owns
  // anything when it goes.
  Call(F_DsListDelete, {kept, 0});
  Call(F_DsListDestroy, {kept});
  EXPECT_TRUE(Exists(other, 1));  // delete released the mark, not the map
  Call(F_DsListDestroy, {owner});
  EXPECT_FALSE(Exists(map, 1));
}

// ---------------------------------------------------------------------------
// Nested ownership: copies, reuse, self and cycles

TEST_F(DataStructures, CopiedListDoesNotDestroyNestedTwice) {
  // Takes index 0, with a and b behind it at 1 and 2. The copy made below carries the nested index
  // as a value but must not carry ownership. If it did, destroying both lists would destroy index
  // 0 twice, and the second time it may belong to something else.
  const Val nested = NewList({"inner"});
  const Val a = NewList({});
  Call(F_DsListAdd, {a, nested});
  Call(F_DsListMarkAsList, {a, 0});
  const Val b = NewList({});
  Call(F_DsListCopy, {b, a});
  EXPECT_TRUE(Call(F_DsListFindValue, {b, 0}).IsReal(nested.v.val));

  Call(F_DsListDestroy, {a});
  EXPECT_FALSE(Exists(nested, 2));
  const Val reused = NewList({"new"});  // takes the nested list's index again
  // Asserted because the check after it means something only if the new list really sits at the
  // index that b still holds.
  ASSERT_TRUE(reused.IsReal(nested.v.val));
  Call(F_DsListDestroy, {b});
  EXPECT_TRUE(Exists(reused, 2));

  // The other order: the copy goes first and leaves the nested list alone.
  const Val c = NewList({});
  const Val inner = NewList({});
  Call(F_DsListAdd, {c, inner});
  Call(F_DsListMarkAsList, {c, 0});
  const Val d = NewList({});
  Call(F_DsListCopy, {d, c});
  Call(F_DsListDestroy, {d});
  EXPECT_TRUE(Exists(inner, 2));
  Call(F_DsListDestroy, {c});
  // The original kept its mark through the copying, so it still takes the nested list with it.
  EXPECT_FALSE(Exists(inner, 2));
}

TEST_F(DataStructures, CopiedMapDoesNotDestroyNestedTwice) {
  const Val nested = Call(F_DsMapCreate, {});
  const Val a = Call(F_DsMapCreate, {});
  EXPECT_TRUE(Call(F_DsMapAddMap, {a, "m", nested}).IsReal(1));
  const Val b = Call(F_DsMapCreate, {});
  Call(F_DsMapCopy, {b, a});
  Call(F_DsMapDestroy, {a});
  EXPECT_FALSE(Exists(nested, 1));
  const Val reused = Call(F_DsMapCreate, {});
  ASSERT_TRUE(reused.IsReal(nested.v.val));
  // Clearing destroys nested structures that the map owns, just as destroying it does. b only
  // holds a copied value, so the new map at the same index has to survive.
  Call(F_DsMapClear, {b});
  EXPECT_TRUE(Exists(reused, 1));
}

TEST_F(DataStructures, SelfContainingAndCyclicStructuresEnd) {
  const Val self = NewList({});
  Call(F_DsListAdd, {self, self});
  Call(F_DsListMarkAsList, {self, 0});
  // The list owns itself here. Clearing has to skip the list being cleared, or it would be deleted
  // while still in use; the check below wants it alive.
  Call(F_DsListClear, {self});
  EXPECT_TRUE(Exists(self, 2));
  // The clear emptied the list, so the self-reference is made again to put writing and destroying
  // to the same test.
  Call(F_DsListAdd, {self, self});
  Call(F_DsListMarkAsList, {self, 0});
  const Val text = Call(F_DsListWrite, {self});
  EXPECT_FALSE(text.Text().empty());
  Call(F_DsListDestroy, {self});
  EXPECT_FALSE(Exists(self, 2));

  const Val map = Call(F_DsMapCreate, {});
  Call(F_DsMapAddMap, {map, "me", map});
  Call(F_DsMapClear, {map});
  Call(F_DsMapAddMap, {map, "me", map});
  Call(F_DsMapDestroy, {map});
  EXPECT_FALSE(Exists(map, 1));

  // a owns b, b owns a: clearing a takes b and leaves a.
  const Val a = NewList({});
  const Val b = NewList({});
  Call(F_DsListAdd, {a, b});
  Call(F_DsListMarkAsList, {a, 0});
  Call(F_DsListAdd, {b, a});
  Call(F_DsListMarkAsList, {b, 0});
  Call(F_DsListClear, {a});
  EXPECT_TRUE(Exists(a, 2));
  EXPECT_FALSE(Exists(b, 2));
}

TEST_F(DataStructures, DeepChainIsDestroyedWithoutRecursion) {
  const Val root = NewList({});
  Val holder = root;
  // Makes a chain of 20001 lists, each owning the next. A destroy that called itself once per
  // level would need a stack as deep as the chain, so nested structures have to be worked off in a
  // loop.
  for (int i = 0; i < 20000; ++i) {
    const Val next = NewList({});
    Call(F_DsListAdd, {holder, next});
    Call(F_DsListMarkAsList, {holder, 0});
    holder = next;
  }
  Call(F_DsListDestroy, {root});
  // One destroy at the root must reach the whole chain; a slot that is not null is a list left
  // behind.
  for (int32_t i = 0; i < g_DS.lists.count; ++i) EXPECT_EQ(g_DS.lists.slots[i], nullptr);
}

// ---------------------------------------------------------------------------
// Maps

TEST_F(DataStructures, MapKeysByKindAndBytes) {
  // Keys match by kind and bytes, not by DS_CompareValues. Real 1 and text "1" are two keys, and
  // 1.0000000000000002, the next double after 1, is a third.
  const Val map = Call(F_DsMapCreate, {});
  EXPECT_TRUE(Call(F_DsMapAdd, {map, 1, "real"}).IsReal(1));
  EXPECT_TRUE(Call(F_DsMapAdd, {map, "1", "text"}).IsReal(1));
  // The key is taken, so the add returns 0 and keeps the old value. Changing an existing entry
  // needs ds_map_replace or one of the set routines.
  EXPECT_TRUE(Call(F_DsMapAdd, {map, 1, "again"}).IsReal(0));
  EXPECT_TRUE(Call(F_DsMapFindValue, {map, 1}).IsString("real"));
  EXPECT_TRUE(Call(F_DsMapFindValue, {map, "1"}).IsString("text"));
  // Reals equal within an epsilon but not in their bytes are two keys.
  EXPECT_TRUE(Call(F_DsMapAdd, {map, 1.0000000000000002, "near"}).IsReal(1));
  EXPECT_TRUE(Call(F_DsMapSize, {map}).IsReal(3));
  EXPECT_TRUE(Call(F_DsMapFindValue, {map, "absent"}).IsUndefined());

  // The result says whether the key was already there: 0 when the entry is new, 1 when a value was
  // replaced. The value is stored in both cases.
  EXPECT_TRUE(Call(F_DsMapReplace, {map, "new", 5}).IsReal(0));
  EXPECT_TRUE(Call(F_DsMapReplace, {map, "new", 6}).IsReal(1));
  // For a new key there is no earlier value, so the Post form returns the one just stored. The
  // second call stores 8 and returns the earlier 7.
  EXPECT_TRUE(Call(F_DsMapSetPost, {map, "post", 7}).IsReal(7));
  EXPECT_TRUE(Call(F_DsMapSetPost, {map, "post", 8}).IsReal(7));
  EXPECT_TRUE(Call(F_DsMapSetPre, {map, "post", 9}).IsReal(9));
  EXPECT_TRUE(Call(F_DsMapSetPre, {99, "post", 9}).IsReal(9));  // taken before the index check
  EXPECT_TRUE(ConsoleHas(kNoIndex));
  Call(F_DsMapDelete, {map, "new"});
  EXPECT_TRUE(Call(F_DsMapExists, {map, "new"}).IsReal(0));
}

TEST_F(DataStructures, MapWalkVisitsEveryKeyOnceInBucketOrder) {
  const Val map = Call(F_DsMapCreate, {});
  std::vector<std::string> keys;
  for (int i = 0; i < 50; ++i) keys.push_back("k" + std::to_string(i));
  for (const auto& k : keys) Call(F_DsMapAdd, {map, k.c_str(), 1});

  std::vector<std::string> seen;
  uint32_t lastBucket = 0;
  // Walks by key: each step looks up the current key and returns the one after it, and undefined
  // ends the loop.
  for (Val k = Call(F_DsMapFindFirst, {map}); !k.IsUndefined(); k = Call(F_DsMapFindNext, {map, k})) {
    // A map made without a size has 4096 buckets, so the low 12 bits of the hash choose one. The
    // bucket number may repeat when keys share a bucket, but it must not fall as the walk goes on.
    const uint32_t bucket = CDS_Map::HashKey(&k.v) & 4095u;
    EXPECT_GE(bucket, lastBucket);
    lastBucket = bucket;
    seen.push_back(k.Text());
  }
  EXPECT_EQ(seen.size(), keys.size());
  // The walk goes by bucket and not by order of insertion, so both sides are sorted before
  // comparing. Equal vectors show that no key was skipped or visited twice.
  std::sort(seen.begin(), seen.end());
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(seen, keys);

  const Val first = Call(F_DsMapFindFirst, {map});
  const Val last = Call(F_DsMapFindLast, {map});
  // Stepping off either end gives undefined, and so does stepping from a key the map does not
  // have; no message is expected from a walk.
  EXPECT_TRUE(Call(F_DsMapFindPrevious, {map, first}).IsUndefined());
  EXPECT_TRUE(Call(F_DsMapFindNext, {map, last}).IsUndefined());
  EXPECT_TRUE(Call(F_DsMapFindNext, {map, "nope"}).IsUndefined());
  EXPECT_TRUE(Call(F_DsMapFindPrevious, {map, "nope"}).IsUndefined());
}

TEST_F(DataStructures, MapBucketCountsStayInside) {
  // Counts that are no power of two, zero, negative or huge: every key is
  // still found (the sanitizers watch the bucket indices).
  for (const Val& n : {Val(0), Val(1), Val(6), Val(-5), Val(1e9), Val("x")}) {
    const Val map = Call(F_DsMapCreate, {n});
    for (int i = 0; i < 200; ++i) Call(F_DsMapAdd, {map, i, i * 2});
    // With few buckets many keys share one, so each lookup also has to search within its bucket.
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(Call(F_DsMapFindValue, {map, i}).IsReal(i * 2));
    Call(F_DsMapDestroy, {map});
  }
  // Bucket counts go up to a power of two so that a mask can pick the bucket: 6 becomes 8 with
  // mask 7. With a mask of 5 (binary 101) buckets 2 and 3 would stay unused.
  CDS_Map six(6);
  EXPECT_EQ(six.m_pHash->m_Mask, 7);
  CDS_Map zero(0);
  // A size of 0 falls back to the default of 4096 buckets, mask 4095.
  EXPECT_EQ(zero.m_pHash->m_Mask, 4095);
}

TEST_F(DataStructures, MapNestedValues) {
  const Val map = Call(F_DsMapCreate, {});
  // There is no list 3, so the entry is refused as a whole: result 0, a message, and no key "l" in
  // the map.
  EXPECT_TRUE(Call(F_DsMapAddList, {map, "l", 3}).IsReal(0));
  EXPECT_TRUE(ConsoleHas("Invalid list index for value"));
  EXPECT_TRUE(Call(F_DsMapSize, {map}).IsReal(0));
  g_Console.clear();
  // A text is not taken as an index, even though map 0 exists; it is the very map being filled.
  EXPECT_TRUE(Call(F_DsMapAddMap, {map, "m", "0"}).IsReal(0));
  EXPECT_TRUE(ConsoleHas("Invalid map index for value"));

  const Val list = NewList({});
  const Val inner = Call(F_DsMapCreate, {});
  const Val gone = NewList({});
  EXPECT_TRUE(Call(F_DsMapAddList, {map, "l", list}).IsReal(1));
  // Returns 0 because the key is new, the earlier attempt to store "m" having been refused. The
  // nested map is stored all the same.
  EXPECT_TRUE(Call(F_DsMapReplaceMap, {map, "m", inner}).IsReal(0));
  EXPECT_TRUE(Call(F_DsMapAddList, {map, "g", gone}).IsReal(1));
  EXPECT_TRUE(Call(F_DsMapFindValue, {map, "m"}).IsReal(inner.v.val));
  // Deleting one key gives up ownership and leaves the nested list alone, as ds_list_delete does.
  // Clearing destroys what the remaining keys own.
  Call(F_DsMapDelete, {map, "g"});
  Call(F_DsMapClear, {map});
  EXPECT_FALSE(Exists(list, 2));
  EXPECT_FALSE(Exists(inner, 1));
  EXPECT_TRUE(Exists(gone, 2));
}

TEST_F(DataStructures, MapFromPairsKeepsTheFirstOfAKey) {
  // Each pair is a key, a real and a text; the text is the value unless it is null, and then the
  // real is. So "id" gets 4 and "status" gets "ok". The third pair repeats "id" and is passed
  // over, which leaves two entries.
  const int32_t index =
      DS_Map_CreateFromPairs(3, "id", 4.0, (const char*)nullptr, "status", 0.0, "ok", "id", 9.0,
                             (const char*)nullptr);
  const Val map(index);
  EXPECT_TRUE(Call(F_DsMapSize, {map}).IsReal(2));
  EXPECT_TRUE(Call(F_DsMapFindValue, {map, "id"}).IsReal(4));
  EXPECT_TRUE(Call(F_DsMapFindValue, {map, "status"}).IsString("ok"));
  DS_Map_AddReal(index, "x", 1.5);
  DS_Map_AddString(index, "y", "why");
  DS_Map_AddReal(index + 50, "x", 1.5);  // names no map: nothing
  EXPECT_TRUE(Call(F_DsMapFindValue, {map, "y"}).IsString("why"));
  DS_Map_Destroy(index);
  EXPECT_FALSE(Exists(map, 1));
}

// ---------------------------------------------------------------------------
// Grids

TEST_F(DataStructures, GridOutOfBoundsWriteIsAMessage) {
  const Val grid = Call(F_DsGridCreate, {5, 4});
  // The index appears in the message compared below, so the test needs to have grid 0.
  ASSERT_TRUE(grid.IsReal(0));
  // A 5 by 4 grid has columns 0 to 4 and rows 0 to 3, so x = 5 is the first column outside.
  Call(F_DsGridSet, {grid, 5, 0, 7});
  EXPECT_EQ(g_Console, "Grid 0, index out of bounds writing [5,0] - size is [5,4]\n");
  // A sum of 0 over the whole grid shows that the refused 7 did not land in another cell, for
  // instance at the start of the next row.
  EXPECT_EQ(g_DS.grids.Get(0)->GetSum(0, 0, 4, 3), 0.0);
  g_Console.clear();
  // Reading outside the grid gives real 0, where a list gives undefined.
  EXPECT_TRUE(Call(F_DsGridGet, {grid, -1, 0}).IsReal(0));
  Call(F_DsGridAdd, {grid, 0, 4, 1});
  EXPECT_TRUE(ConsoleHas("writing [0,4]"));
  Call(F_DsGridSet, {grid, 4, 3, "c"});
  EXPECT_TRUE(Call(F_DsGridGet, {grid, 4, 3}).IsString("c"));
  EXPECT_TRUE(Call(F_DsGridSetPost, {grid, 4, 3, 2}).IsString("c"));
  EXPECT_TRUE(Call(F_DsGridSetPre, {grid, 4, 3, 3}).IsReal(3));
}

TEST_F(DataStructures, GridRegionOperations) {
  const Val grid = Call(F_DsGridCreate, {3, 3});
  // Column 0 becomes "ab". The next call spans x from 2 down to -5 and is clipped to the whole
  // grid, so column 0 is joined to "abcd" while the real zeros of columns 1 and 2 become "cd".
  Call(F_DsGridSetRegion, {grid, 0, 0, 0, 2, "ab"});
  Call(F_DsGridAddRegion, {grid, 2, 2, -5, 0, "cd"});  // corners in either order, clipped
  EXPECT_TRUE(Call(F_DsGridGet, {grid, 0, 1}).IsString("abcd"));
  EXPECT_TRUE(Call(F_DsGridGet, {grid, 1, 1}).IsString("cd"));  // a real cell plus a text: set
  Call(F_DsGridSetRegion, {grid, 2, 0, 2, 2, 4});
  // Multiplying by a text changes nothing, so column 2 keeps its 4 until the real factor below
  // makes it 4 * 2.5 = 10.
  Call(F_DsGridMultiplyRegion, {grid, 0, 0, 2, 2, "x"});
  EXPECT_TRUE(Call(F_DsGridGet, {grid, 2, 1}).IsReal(4));
  Call(F_DsGridMultiplyRegion, {grid, 2, 0, 2, 2, 2.5});
  EXPECT_TRUE(Call(F_DsGridGet, {grid, 2, 1}).IsReal(10));

  // No real cell means nothing to divide by, and the mean is given as 0.
  EXPECT_TRUE(Call(F_DsGridGetMean, {grid, 0, 0, 1, 2}).IsReal(0));  // texts only
  Call(F_DsGridSet, {grid, 0, 0, 1});
  Call(F_DsGridSet, {grid, 0, 1, 2});
  Call(F_DsGridSet, {grid, 0, 2, "x"});
  // Column 0 now holds 1, 2 and "x". The text counts neither in the sum nor in the divisor, so the
  // mean is 3 / 2 = 1.5.
  EXPECT_TRUE(Call(F_DsGridGetMean, {grid, 0, 0, 0, 2}).IsReal(1.5));
  EXPECT_TRUE(Call(F_DsGridGetSum, {grid, 0, 0, 0, 2}).IsReal(3));
  // The first cell visited decides the kind of the extreme.
  EXPECT_TRUE(Call(F_DsGridGetMax, {grid, 1, 0, 2, 2}).IsString("cd"));
  EXPECT_TRUE(Call(F_DsGridGetMin, {grid, 0, 0, 0, 2}).IsReal(1));

  // 9 stands at (3,0) and (1,2). Searching column by column meets (1,2) first, while searching row
  // by row would meet (3,0), so the expected x of 1 and y of 2 settle the order.
  const Val wide = Call(F_DsGridCreate, {4, 3});
  Call(F_DsGridSet, {wide, 3, 0, 9});
  Call(F_DsGridSet, {wide, 1, 2, 9});
  EXPECT_TRUE(Call(F_DsGridValueX, {wide, 0, 0, 3, 2, 9}).IsReal(1));  // columns first
  EXPECT_TRUE(Call(F_DsGridValueY, {wide, 0, 0, 3, 2, 9}).IsReal(2));
  // -1 means the value was not found; 0 would be a real column.
  EXPECT_TRUE(Call(F_DsGridValueX, {wide, 0, 0, 3, 2, 8}).IsReal(-1));
  EXPECT_TRUE(Call(F_DsGridValueExists, {wide, 2, 0, 3, 0, 9}).IsReal(1));
}

TEST_F(DataStructures, GridDiskOperations) {
  const Val grid = Call(F_DsGridCreate, {5, 5});
  Call(F_DsGridSetDisk, {grid, 2, 2, 1, 1});
  EXPECT_TRUE(Call(F_DsGridGetSum, {grid, 0, 0, 4, 4}).IsReal(5));  // the centre and four neighbours
  // Radius 1.5 also takes in the four diagonal cells, about 1.414 from the centre, but they hold 0
  // and the sum stays 5.
  EXPECT_TRUE(Call(F_DsGridGetDiskSum, {grid, 2, 2, 1.5}).IsReal(5));
  // Columns first again: the leftmost cell of the disk that holds 1 is (1,2).
  EXPECT_TRUE(Call(F_DsGridValueDiskX, {grid, 2, 2, 1, 1}).IsReal(1));
  EXPECT_TRUE(Call(F_DsGridValueDiskY, {grid, 2, 2, 1, 1}).IsReal(2));
  // Centres far outside and NaN change nothing; an infinite radius covers all.
  Call(F_DsGridAddDisk, {grid, 1e300, 2, 3, 1});
  Call(F_DsGridAddDisk, {grid, 2, -1e300, 3, 1});
  Call(F_DsGridAddDisk, {grid, NAN, 2, 3, 1});
  EXPECT_TRUE(Call(F_DsGridGetSum, {grid, 0, 0, 4, 4}).IsReal(5));
  Call(F_DsGridAddDisk, {grid, 2, 2, INFINITY, 1});
  // The infinite disk adds 1 to each of the 25 cells: 5 + 25 = 30.
  EXPECT_TRUE(Call(F_DsGridGetSum, {grid, 0, 0, 4, 4}).IsReal(30));
}

TEST_F(DataStructures, GridRegionCopiedOntoItselfDoesNotSmear) {
  const Val grid = Call(F_DsGridCreate, {4, 1});
  for (int x = 0; x < 4; ++x) Call(F_DsGridSet, {grid, x, 0, x + 1});
  // Source and target overlap, moving columns 0 to 2 one to the right. Copying left to right in
  // place would read cells already overwritten and give 1 1 1 1; the expected row is 1 1 2 3.
  Call(F_DsGridSetGridRegion, {grid, grid, 0, 0, 2, 0, 1, 0});
  std::vector<double> row;
  for (int x = 0; x < 4; ++x) row.push_back(Call(F_DsGridGet, {grid, x, 0}).v.val);
  EXPECT_EQ(row, (std::vector<double>{1, 1, 2, 3}));
  // Shifted left past the edge, and with targets far outside.
  Call(F_DsGridSetGridRegion, {grid, grid, 0, 0, 3, 0, -1, 0});
  // Adding a column offset to 2147483647 would overflow an int32_t, so targets must be checked
  // before they are turned into cell positions. The row stays as it was.
  Call(F_DsGridSetGridRegion, {grid, grid, 0, 0, 3, 0, 2147483647.0, -2147483647.0});
  row.clear();
  for (int x = 0; x < 4; ++x) row.push_back(Call(F_DsGridGet, {grid, x, 0}).v.val);
  EXPECT_EQ(row, (std::vector<double>{1, 2, 3, 3}));
}

TEST_F(DataStructures, GridSortPutsStringsFirstAscending) {
  const Val grid = Call(F_DsGridCreate, {2, 3});
  // Ascending order gives "a", 1, 3. Column 1 holds the row numbers from before the sort, so a 1
  // beside "a" shows that the second row moved as a unit.
  const Val column[] = {3, "a", 1};
  for (int y = 0; y < 3; ++y) {
    Call(F_DsGridSet, {grid, 0, y, column[y]});
    Call(F_DsGridSet, {grid, 1, y, y});
  }
  Call(F_DsGridSort, {grid, "0", 1});  // a text argument: nothing
  EXPECT_TRUE(Call(F_DsGridGet, {grid, 0, 0}).IsReal(3));
  Call(F_DsGridSort, {grid, 0, 1});
  EXPECT_TRUE(Call(F_DsGridGet, {grid, 0, 0}).IsString("a"));
  EXPECT_TRUE(Call(F_DsGridGet, {grid, 0, 1}).IsReal(1));
  EXPECT_TRUE(Call(F_DsGridGet, {grid, 0, 2}).IsReal(3));
  EXPECT_TRUE(Call(F_DsGridGet, {grid, 1, 0}).IsReal(1));  // rows move whole
  // Descending is the full reverse, 3, 1, "a", so the strings now come last.
  Call(F_DsGridSort, {grid, 0, 0});
  EXPECT_TRUE(Call(F_DsGridGet, {grid, 0, 0}).IsReal(3));
}

TEST_F(DataStructures, GridRowOrderIsStrict) {
  // Every pair of these cells must compare with opposite signs both ways.
  const Val cells[] = {1.0, NAN, -INFINITY, "a", "", Val::NullText(), Val::NullText(), Val::Undefined(), "b"};
  const int n = int(sizeof cells / sizeof cells[0]);
  CDS_Grid grid(1, n);
  for (int y = 0; y < n; ++y) grid.SetValue(0, y, &cells[y].v);
  for (int sign : {1, -1}) {
    for (int a = 0; a < n; ++a) {
      EXPECT_EQ(DS_Grid_CompareRows(&grid, 0, sign, a, a), 0);
      for (int b = 0; b < n; ++b) {
        EXPECT_EQ(DS_Grid_CompareRows(&grid, 0, sign, a, b), -DS_Grid_CompareRows(&grid, 0, sign, b, a))
            << a << " " << b;
      }
    }
  }
  // Ascending order leaves NaN in the last row, behind the texts and the undefined value as well.
  grid.Sort(0, 1);
  EXPECT_EQ(grid.Cell(0, n - 1)->kind, VALUE_REAL);
  EXPECT_TRUE(std::isnan(grid.Cell(0, n - 1)->val));
}

TEST_F(DataStructures, GridSizesAreChecked) {
  const Val grid = Call(F_DsGridCreate, {5, 4});
  // A dimension of exactly 0 is refused: the message is printed, the fatal error flag is set, and
  // the grid keeps its 5 by 4 cells.
  Call(F_DsGridResize, {grid, 0, 3});
  EXPECT_TRUE(ConsoleHas("Error: Can not resize a grid with a dimension of 0\n"));
  EXPECT_EQ(g_ErrorState.fatalError, 1);
  EXPECT_TRUE(Call(F_DsGridWidth, {grid}).IsReal(5));
  // Cleared by hand so that the refused resize does not leave the flag set for the steps below.
  g_ErrorState.fatalError = 0;

  Call(F_DsGridSet, {grid, 1, 1, "keep"});
  // Width shrinks from 5 to 2 while height grows from 4 to 6. Cell (1,1) lies inside both sizes
  // and has to keep its value at the same coordinates.
  Call(F_DsGridResize, {grid, 2, 6});
  EXPECT_TRUE(Call(F_DsGridGet, {grid, 1, 1}).IsString("keep"));
  EXPECT_TRUE(Call(F_DsGridHeight, {grid}).IsReal(6));
  // Unlike the exact 0 above, 0.5 is let through and then becomes 0 as a whole number. The grid
  // ends up empty, with a height of 0 as well.
  Call(F_DsGridResize, {grid, 0.5, 3});
  EXPECT_TRUE(Call(F_DsGridWidth, {grid}).IsReal(0));
  EXPECT_TRUE(Call(F_DsGridHeight, {grid}).IsReal(0));

  // Sizes whose cells cannot be held: an empty grid, or the resize refused.
  const Val huge = Call(F_DsGridCreate, {65536, 65536});
  EXPECT_TRUE(Call(F_DsGridWidth, {huge}).IsReal(0));
  const Val negative = Call(F_DsGridCreate, {-3, 4});
  EXPECT_TRUE(Call(F_DsGridWidth, {negative}).IsReal(0));
  const Val small = Call(F_DsGridCreate, {2, 2});
  Call(F_DsGridResize, {small, 2147483647.0, 2147483647.0});
  EXPECT_TRUE(Call(F_DsGridWidth, {small}).IsReal(2));

  Call(F_DsGridSet, {small, 0, 0, "s"});
  // Copying a grid onto itself must not free the cells before reading them.
  Call(F_DsGridCopy, {small, small});
  EXPECT_TRUE(Call(F_DsGridGet, {small, 0, 0}).IsString("s"));
}

TEST_F(DataStructures, GridFastAccessorsStayInside) {
  // Fills the table of built-ins, which the lookup by name below needs.
  Function_DataStructures_Register();
  int32_t id = -1;
  ASSERT_EQ(Code_Function_Find("ds_grid_set", &id), 1);
  EXPECT_EQ(Code_Function_Get(id)->routine, &F_DsGridSet);
  // Swaps the routine behind the registered name: 0 selects the _Release variant, 1 the one that
  // reports errors. A caller that looked up the id earlier gets the new routine through the same
  // entry.
  DS_Grid_SelectAccessors(0);
  EXPECT_EQ(Code_Function_Get(id)->routine, &F_DsGridSet_Release);
  DS_Grid_SelectAccessors(1);
  EXPECT_EQ(Code_Function_Get(id)->routine, &F_DsGridSet);
  Code_Function_Free();

  const Val grid = Call(F_DsGridCreate, {2, 2});
  // The _Release variants still check index and bounds. They differ in staying silent: a bad write
  // is dropped and a bad read gives real 0, with nothing on the console.
  Call(F_DsGridSet_Release, {grid, 9, 9, 1});
  Call(F_DsGridSet_Release, {42, 0, 0, 1});
  Call(F_DsGridSet_Release, {grid, 1, 1, 5});
  EXPECT_TRUE(Call(F_DsGridGet_Release, {grid, 1, 1}).IsReal(5));
  EXPECT_TRUE(Call(F_DsGridGet_Release, {grid, -1, 1}).IsReal(0));
  EXPECT_TRUE(g_Console.empty());
}

// ---------------------------------------------------------------------------
// Stacks, queues and priority queues

TEST_F(DataStructures, StackPushPopTop) {
  const Val stack = Call(F_DsStackCreate, {});
  // Several values go on in argument order, so the last one, 3, ends on top.
  Call(F_DsStackPush, {stack, 1, 2, 3});
  EXPECT_TRUE(Call(F_DsStackPop, {stack}).IsReal(3));
  EXPECT_TRUE(Call(F_DsStackTop, {stack}).IsReal(2));
  EXPECT_TRUE(Call(F_DsStackSize, {stack}).IsReal(2));
  Call(F_DsStackPush, {stack, "s"});
  EXPECT_TRUE(Call(F_DsStackPop, {stack}).IsString("s"));
  Call(F_DsStackClear, {stack});
  // Popping an empty stack gives real 0 without a message, so a game has to ask ds_stack_empty to
  // tell that from a stored 0.
  EXPECT_TRUE(Call(F_DsStackPop, {stack}).IsReal(0));
  EXPECT_TRUE(Call(F_DsStackEmpty, {stack}).IsReal(1));
  EXPECT_FALSE(ConsoleHas(kNoIndex));
  Call(F_DsStackPush, {stack});
  EXPECT_TRUE(ConsoleHas(kNoIndex));
}

TEST_F(DataStructures, QueueCompactsItsHead) {
  const Val queue = Call(F_DsQueueCreate, {});
  for (int i = 0; i < 20; ++i) Call(F_DsQueueEnqueue, {queue, i});
  // Taking 17 of 20 values leaves 17, 18 and 19. The queue then moves them to the front of its
  // storage, which is why head is back at 0 and tail at 3. Without that, a long-lived queue would
  // keep growing even when it holds few values.
  for (int i = 0; i < 17; ++i) EXPECT_TRUE(Call(F_DsQueueDequeue, {queue}).IsReal(i));
  const CDS_Queue* const q = g_DS.queues.Get(0);
  EXPECT_EQ(q->m_Head, 0);
  EXPECT_EQ(q->m_Tail, 3);
  EXPECT_TRUE(Call(F_DsQueueHead, {queue}).IsReal(17));
  EXPECT_TRUE(Call(F_DsQueueTail, {queue}).IsReal(19));
  EXPECT_TRUE(Call(F_DsQueueSize, {queue}).IsReal(3));

  Call(F_DsQueueEnqueue, {queue});  // the index alone: nothing, no message
  EXPECT_FALSE(ConsoleHas(kNoIndex));

  const Val full = Call(F_DsQueueCreate, {});
  // Sixteen values fill the first block of storage exactly, so tail equals the capacity and the
  // copy has to take the last slot as well.
  for (int i = 0; i < 16; ++i) Call(F_DsQueueEnqueue, {full, i});
  const Val copy = Call(F_DsQueueCreate, {});
  Call(F_DsQueueCopy, {copy, full});
  EXPECT_TRUE(Call(F_DsQueueTail, {copy}).IsReal(15));
  EXPECT_TRUE(Call(F_DsQueueSize, {copy}).IsReal(16));

  const int32_t other = DS_Queue_Create();
  // The count is followed by that many pairs of a real and a text. As with the map pairs, a null
  // text means the real is the value.
  DS_Queue_Enqueue(other, 2, 1.5, (const char*)nullptr, 0.0, "buy");
  EXPECT_EQ(DS_Queue_Size(other), 2);
  EXPECT_EQ(DS_Queue_Size(-1), 0);
  Val out;
  DS_Queue_Dequeue(other, &out.v);
  EXPECT_TRUE(out.IsReal(1.5));
}

TEST_F(DataStructures, PriorityOrder) {
  const Val q = Call(F_DsPriorityCreate, {});
  // Equal priorities: the maximum is the entry added first, so "a" comes before "b".
  Call(F_DsPriorityAdd, {q, "a", 5});
  Call(F_DsPriorityAdd, {q, "b", 5});
  EXPECT_TRUE(Call(F_DsPriorityFindMax, {q}).IsString("a"));
  EXPECT_TRUE(Call(F_DsPriorityDeleteMax, {q}).IsString("a"));
  EXPECT_TRUE(Call(F_DsPriorityFindMin, {q}).IsString("b"));
  EXPECT_TRUE(Call(F_DsPriorityDeleteMax, {q}).IsString("b"));
  // On an empty queue deleting gives real 0, while the find below gives undefined.
  EXPECT_TRUE(Call(F_DsPriorityDeleteMax, {q}).IsReal(0));
  EXPECT_TRUE(Call(F_DsPriorityFindMax, {q}).IsUndefined());

  Call(F_DsPriorityAdd, {q, "a", 1});
  Call(F_DsPriorityAdd, {q, "b", 3});
  Call(F_DsPriorityAdd, {q, "c", 2});
  // Removing "a" from slot 0 moves the last entry, "c", into the gap, as the next lines check.
  // Storage order is thus not order of insertion once something has been deleted.
  EXPECT_TRUE(Call(F_DsPriorityDeleteMin, {q}).IsString("a"));
  EXPECT_TRUE(g_DS.priorities.Get(0)->m_pValues[0].kind == VALUE_STRING);
  EXPECT_STREQ(g_DS.priorities.Get(0)->m_pValues[0].pString, "c");
  EXPECT_TRUE(Call(F_DsPriorityFindMax, {q}).IsString("b"));
  EXPECT_TRUE(Call(F_DsPriorityFindPriority, {q, "c"}).IsReal(2));
  EXPECT_TRUE(Call(F_DsPriorityFindPriority, {q, "z"}).IsUndefined());
  Call(F_DsPriorityChangePriority, {q, "c", 9});
  EXPECT_TRUE(Call(F_DsPriorityFindMax, {q}).IsString("c"));
  Call(F_DsPriorityDeleteValue, {q, "c"});
  EXPECT_TRUE(Call(F_DsPrioritySize, {q}).IsReal(1));

  const Val ties = Call(F_DsPriorityCreate, {});
  Call(F_DsPriorityAdd, {ties, "first", 1.0});
  // Larger by about 1e-9, which is within DS_Epsilon, so this counts as a tie and the earlier
  // entry stays the maximum.
  Call(F_DsPriorityAdd, {ties, "second", 1.000000001});
  EXPECT_TRUE(Call(F_DsPriorityFindMax, {ties}).IsString("first"));
}

// ---------------------------------------------------------------------------
// Text forms

TEST_F(DataStructures, ListTextBytes) {
  const Val empty = NewList({});
  EXPECT_EQ(Call(F_DsListWrite, {empty}).Text(), "2D01000000000000");
  const Val one = NewList({1});
  // Words are little-endian hexadecimal: 2D010000 is 0x12D, or 301, the version word of a list;
  // then come a count of 1, kind 0 for a real, and the eight bytes of 1.0 ending in F03F.
  EXPECT_EQ(Call(F_DsListWrite, {one}).Text(), "2D0100000100000000000000000000000000F03F");
  // Lower-case digits read as well.
  const Val back = NewList({});
  Call(F_DsListRead, {back, "2d0100000100000000000000000000000000f03f"});
  const auto v = ListValues(back);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_TRUE(v[0].IsReal(1));
}

TEST_F(DataStructures, GridAndQueueAndMapTexts) {
  const Val grid = Call(F_DsGridCreate, {2, 1});
  Call(F_DsGridSet, {grid, 0, 0, 5});
  Call(F_DsGridSet, {grid, 1, 0, "a"});
  // Version 601, width 2 and height 1, then the cells: kind 0 with the double 5, and kind 1 with a
  // text length of 1 and the byte 61 for "a".
  EXPECT_EQ(Call(F_DsGridWrite, {grid}).Text(),
            "590200000200000001000000"
            "000000000000000000001440"
            "010000000100000061");

  const Val queue = Call(F_DsQueueCreate, {});
  Call(F_DsQueueEnqueue, {queue, "x", "y"});
  Call(F_DsQueueDequeue, {queue});
  const std::string text = Call(F_DsQueueWrite, {queue}).Text();
  // Version 201, tail 2, head 1 and 16 slots. The head is written as it stands, so a queue read
  // back continues with "y" and not with the value already taken.
  EXPECT_EQ(text.substr(0, 32), "C9000000020000000100000010000000");
  const Val again = Call(F_DsQueueCreate, {});
  Call(F_DsQueueRead, {again, text.c_str()});
  EXPECT_TRUE(Call(F_DsQueueHead, {again}).IsString("y"));

  const Val map = Call(F_DsMapCreate, {});
  EXPECT_EQ(Call(F_DsMapWrite, {map}).Text(), "");
  Call(F_DsMapAdd, {map, "a", 1});
  // Map texts have another form: a digit for the kinds, key and value. 1 means text key and real
  // value, 0 both real, 3 both text. Reals are written highest byte first with trailing zero bytes
  // left off, so 1.0 shrinks to 3FF0.
  EXPECT_EQ(Call(F_DsMapWrite, {map}).Text(), "1:61:3FF0");
  const Val read = Call(F_DsMapCreate, {});
  Call(F_DsMapRead, {read, "1:61:3FF0"});
  EXPECT_TRUE(Call(F_DsMapSize, {read}).IsReal(1));
  EXPECT_TRUE(Call(F_DsMapFindValue, {read, "a"}).IsReal(1));
  Call(F_DsMapRead, {read, "0::,3:6162:"});  // real 0 key, real 0 value; "ab" key, empty text
  EXPECT_TRUE(Call(F_DsMapFindValue, {read, 0}).IsReal(0));
  EXPECT_TRUE(Call(F_DsMapFindValue, {read, "ab"}).IsString(""));
}

TEST_F(DataStructures, EveryStructureReadsBackEqual) {
  // Values of every encoded kind, an array with two rows among them.
  Val array;
  array.v.kind = VALUE_ARRAY;
  array.v.pArray = RValueArray_Create(&array.v);
  const Val e1(2.25), e2("row"), e3(-1);
  RValueArray_SetElement(&array.v, &e1.v, 0);
  RValueArray_SetElement(&array.v, &e2.v, 1);
  // One index carries row and column: this is column 2 of row 1. Columns 0 and 1 of that row are
  // never set, so the round trip also covers elements that were only filled in.
  RValueArray_SetElement(&array.v, &e3.v, ARRAY_INDEX_ROW_SIZE + 2);
  const Val values[] = {1.5, "text", Val::NullText(), -0.0, 1e300, array, Val::Undefined()};

  // Compares arrays row by row and element by element, including row lengths. Two strings of which
  // one is null are compared by pointer, so null matches only null and not the empty text.
  auto sameValue = [](const RValue& a, const RValue& b) -> bool {
    if (a.kind != b.kind) return false;
    if (a.kind == VALUE_ARRAY) {
      if (a.pArray->rowCount != b.pArray->rowCount) return false;
      for (int32_t r = 0; r < a.pArray->rowCount; ++r) {
        if (a.pArray->pRows[r].length != b.pArray->pRows[r].length) return false;
        for (int32_t c = 0; c < a.pArray->pRows[r].length; ++c) {
          if (!RValue_Equal(&a.pArray->pRows[r].pItems[c], &b.pArray->pRows[r].pItems[c])) return false;
        }
      }
      return true;
    }
    if (a.kind == VALUE_STRING && (a.pString == nullptr || b.pString == nullptr)) return a.pString == b.pString;
    return RValue_Equal(&a, &b) == 1;
  };

  const Val list = NewList({});
  const Val stack = Call(F_DsStackCreate, {});
  const Val queue = Call(F_DsQueueCreate, {});
  const Val prio = Call(F_DsPriorityCreate, {});
  const Val grid = Call(F_DsGridCreate, {3, 3});
  int i = 0;
  for (const Val& v : values) {
    Call(F_DsListAdd, {list, v});
    Call(F_DsStackPush, {stack, v});
    Call(F_DsQueueEnqueue, {queue, v});
    Call(F_DsPriorityAdd, {prio, v, i});
    // Fills the grid row by row, which puts the array, value 5, at (2,1), where it is looked for
    // below.
    Call(F_DsGridSet, {grid, i % 3, i / 3, v});
    ++i;
  }
  // Moves head off 0, so the round trip also shows that the queue's head position is kept.
  Call(F_DsQueueDequeue, {queue});

  const TRoutine writers[] = {F_DsListWrite, F_DsStackWrite, F_DsQueueWrite, F_DsPriorityWrite, F_DsGridWrite};
  const TRoutine readers[] = {F_DsListRead, F_DsStackRead, F_DsQueueRead, F_DsPriorityRead, F_DsGridRead};
  const Val sources[] = {list, stack, queue, prio, grid};
  std::vector<Val> copies = {NewList({}), Call(F_DsStackCreate, {}), Call(F_DsQueueCreate, {}),
                             Call(F_DsPriorityCreate, {}), Call(F_DsGridCreate, {1, 1})};
  // Each text is read into a fresh structure and written again. Equal texts show that nothing was
  // lost, including the sign of -0.0, which a plain comparison of reals would miss.
  for (int k = 0; k < 5; ++k) {
    const Val text = Call(writers[k], {sources[k]});
    Call(readers[k], {copies[k], text});
    EXPECT_EQ(Call(writers[k], {copies[k]}).Text(), text.Text()) << k;
  }
  const CDS_List* const a = g_DS.lists.Get(int32_t(list.v.val));
  const CDS_List* const b = g_DS.lists.Get(int32_t(copies[0].v.val));
  ASSERT_EQ(a->m_Count, b->m_Count);
  for (int32_t n = 0; n < a->m_Count; ++n) EXPECT_TRUE(sameValue(a->m_pItems[n], b->m_pItems[n])) << n;
  const CDS_Grid* const g = g_DS.grids.Get(int32_t(copies[4].v.val));
  EXPECT_EQ(g->m_Width, 3);
  EXPECT_TRUE(sameValue(*g->Cell(2, 1), array.v));
  const CDS_Queue* const q = g_DS.queues.Get(int32_t(copies[2].v.val));
  EXPECT_EQ(q->m_Head, 1);
  EXPECT_EQ(q->m_Capacity, 16);

  // Maps: real and text keys and values.
  const Val map = Call(F_DsMapCreate, {});
  Call(F_DsMapAdd, {map, "k", "v"});
  Call(F_DsMapAdd, {map, 2.5, -7});
  Call(F_DsMapAdd, {map, "z", 0.5});
  Call(F_DsMapAdd, {map, 0, ""});
  const Val mapText = Call(F_DsMapWrite, {map});
  const Val mapCopy = Call(F_DsMapCreate, {});
  Call(F_DsMapRead, {mapCopy, mapText});
  EXPECT_EQ(Call(F_DsMapWrite, {mapCopy}).Text(), mapText.Text());
  EXPECT_TRUE(Call(F_DsMapFindValue, {mapCopy, 2.5}).IsReal(-7));
}

TEST_F(DataStructures, LegacyLayoutAndWrongForms) {
  const Val list = NewList({"keep"});
  Call(F_DsListRead, {list, "650000000000000000"});  // a stack's text
  auto v = ListValues(list);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_TRUE(v[0].IsString("keep"));

  // Legacy: kind, double and string for every value.
  Call(F_DsListRead, {list,
                      "2D01000002000000"
                      "00000000000000000000044000000000"
                      "010000000000000000000000020000006869",
                      1});
  v = ListValues(list);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_TRUE(v[0].IsReal(2.5));
  EXPECT_TRUE(v[1].IsString("hi"));

  const Val map = Call(F_DsMapCreate, {});
  Call(F_DsMapRead, {map, "650000000000000000"});  // read, meaningless
  EXPECT_TRUE(Call(F_DsMapSize, {map}).IsReal(1));
}

TEST_F(DataStructures, DamagedTextsAreRefused) {
  std::string deep = "2D01000001000000";
  // Nests 70 arrays, each with one row of one element, around a last array whose row count is -1.
  // The reader has to find that fault at the bottom, before it changes the list.
  for (int i = 0; i < 70; ++i) deep += "020000000100000001000000";
  deep += "02000000FFFFFFFF";
  // Counts are little-endian here too: 00000008 is 134217728, FFFFFF7F is 2147483647, FFFFFF0F
  // asks for 268435455 rows and 017D0000 for a row of 32001 elements. Each has to be rejected from
  // its number alone, before storage is set aside for it.
  const std::string listTexts[] = {
      "",
      "2D0100",                                    // version cut short
      "2D01000000000008",                          // count past what a list holds
      "2D010000FFFFFF7F",
      "2D010000FFFFFFFF",                          // negative count
      "2D0100000100000001000000FFFFFFFF",          // negative text length
      "2D0100000100000002000000FFFFFF0F",          // rows past what an array holds
      "2D010000010000000200000001000000017D0000",  // a row past what an array holds
      "2D01000001000000020000000100000000000080",  // row length negative
      deep,                                        // a negative row count 71 arrays deep
  };
  const Val list = NewList({"keep"});
  const std::string refused = "WARNING: ds_list_read refused a damaged text, nothing was changed\n";
  for (const std::string& t : listTexts) {
    g_Console.clear();
    Call(F_DsListRead, {list, t.c_str()});
    const auto v = ListValues(list);
    ASSERT_EQ(v.size(), 1u) << t;
    EXPECT_TRUE(v[0].IsString("keep")) << t;
    // A damaged text of a list's form is named in one line; one that is no
    // list's text at all (no version word 301) changes nothing in silence.
    EXPECT_EQ(g_Console, t.size() >= 8 ? refused : "") << t;
  }
  g_Console.clear();
  Call(F_DsListRead, {list, "65000000000000000000"});  // a stack's text
  EXPECT_EQ(g_Console, "");
  Call(F_DsListRead, {list, "2D010000FFFFFF0F", 1});  // legacy counts are checked too
  EXPECT_TRUE(Call(F_DsListSize, {list}).IsReal(1));
  // What no writer gives: a character that is no hexadecimal digit (it once
  // read as 0, the pairs after it shifted), a digit without its pair, bytes
  // after the last value; in either layout, in every versioned form.
  const std::string legacyValue = "00000000000000000000044000000000";  // 2.5, no text
  const std::string notWritten[] = {
      "2D010000N1000000" + legacyValue,
      "2D01000001000000" + legacyValue + "0",
      "2D01000001000000" + legacyValue + "00",
      "2D01000001000000 " + legacyValue,
  };
  for (const std::string& t : notWritten) {
    Call(F_DsListRead, {list, t.c_str(), 1});
    EXPECT_TRUE(ListValues(list)[0].IsString("keep")) << t;
  }
  const Val stackKept = Call(F_DsStackCreate, {});
  Call(F_DsStackPush, {stackKept, "s"});
  const Val priority = Call(F_DsPriorityCreate, {});
  Call(F_DsPriorityAdd, {priority, "p", 1});
  const Val queueKept = Call(F_DsQueueCreate, {});
  Call(F_DsQueueEnqueue, {queueKept, "q"});
  const Val gridKept = Call(F_DsGridCreate, {1, 1});
  Call(F_DsGridSet, {gridKept, 0, 0, "g"});
  struct Form {
    TRoutine read;
    Val ds;
    std::string text;
  };
  const Form forms[] = {
      {F_DsStackRead, stackKept, "6500000001000000" + legacyValue + "00"},
      {F_DsStackRead, stackKept, "65000000N1000000000000060000000600000000000000000000"},
      {F_DsQueueRead, queueKept, "C9000000010000000000000001000000" + legacyValue + "00"},
      {F_DsPriorityRead, priority, "F501000001000000" + legacyValue + legacyValue + "00"},
      {F_DsGridRead, gridKept, "5902000001000000010000000" + legacyValue},
  };
  for (const Form& f : forms) {
    // Every text is tried in both layouts, and the structure must keep its single value after
    // each.
    Call(f.read, {f.ds, f.text.c_str(), 1});
    Call(f.read, {f.ds, f.text.c_str()});
  }
  EXPECT_TRUE(Call(F_DsStackTop, {stackKept}).IsString("s"));
  EXPECT_TRUE(Call(F_DsQueueHead, {queueKept}).IsString("q"));
  EXPECT_TRUE(Call(F_DsPriorityFindMax, {priority}).IsString("p"));
  EXPECT_TRUE(Call(F_DsGridGet, {gridKept, 0, 0}).IsString("g"));

  const Val queue = Call(F_DsQueueCreate, {});
  Call(F_DsQueueEnqueue, {queue, "q"});
  const std::string queueTexts[] = {
      "C90000000100000002000000020000000000000000000000000000000000000000000000000000000000",  // head > tail
      "C90000000300000000000000020000000000000000000000000000000000000000000000000000000000",  // tail > size
      "C90000000200000000000000",                                                              // size missing
  };
  for (const std::string& t : queueTexts) {
    Call(F_DsQueueRead, {queue, t.c_str()});
    EXPECT_TRUE(Call(F_DsQueueHead, {queue}).IsString("q")) << t;
  }

  const Val grid = Call(F_DsGridCreate, {1, 1});
  // The first text asks for 65536 by 65536 cells, the second for a width of -1.
  for (const char* t : {"590200000000010000000100", "59020000FFFFFFFF01000000", "590200000100000001080000"}) {
    Call(F_DsGridRead, {grid, t});
    EXPECT_TRUE(Call(F_DsGridWidth, {grid}).IsReal(1)) << t;
  }
  const Val prio = Call(F_DsPriorityCreate, {});
  Call(F_DsPriorityRead, {prio, "F501000000000008"});
  EXPECT_TRUE(Call(F_DsPrioritySize, {prio}).IsReal(0));
  const Val stack = Call(F_DsStackCreate, {});
  Call(F_DsStackRead, {stack, "65000000FFFFFF7F"});
  EXPECT_TRUE(Call(F_DsStackSize, {stack}).IsReal(0));

  // The map reader takes any text; damaged ones end at the terminator.
  const Val map = Call(F_DsMapCreate, {});
  // No result is checked in this loop; it is enough that the reader stops at the end of each text.
  for (const char* t : {"1", "1:", "3:6", "0:3FF0:", ":::", "2:ABC:DEF,", "3:616:6,,,", "Z", "0:0123456789ABCDEF01234:1"}) {
    Call(F_DsMapRead, {map, t});
  }
  Call(F_DsMapRead, {map, "0:3FF0123:"});  // a lone last digit is passed over
  // The digits 3FF0123 give the bytes 3F, F0 and 12, and the rest is zero. The double is built
  // from its bits because map keys match by their bytes.
  const uint64_t bits = 0x3FF0120000000000ull;
  double key = 0.0;
  std::memcpy(&key, &bits, sizeof key);
  EXPECT_TRUE(Call(F_DsMapExists, {map, key}).IsReal(1));
}

// A text that ends early gives the structure it announces, each value past the
// end real 0 and a text whose bytes are missing a string without text; in
// either layout, in every versioned form.
TEST_F(DataStructures, ShortTextsReadAsZero) {
  const std::string one = "00000000000000000000F03F";                         // 1.0
  const std::string legacyOne = "00000000000000000000F03F00000000";           // 1.0, no text
  const std::string legacyText = "01000000000000000000000005000000" "6162";  // "ab..." cut
  struct Case {
    const char* what;
    std::string text;
    bool legacy;
    std::vector<double> reals;  // the list's values; NaN for a string without text
  };
  const double noText = NAN;
  // Missing data is filled in as long as the announced count is one a list can hold; the texts in
  // DamagedTextsAreRefused announce impossible sizes. The result therefore has the announced
  // number of values and not the number found.
  const Case lists[] = {
      {"count only", "2D01000003000000", false, {0, 0, 0}},
      {"one of five", "2D01000005000000" + one, false, {1, 0, 0, 0, 0}},
      {"kind word cut", "2D0100000200000000", false, {0, 0}},
      {"real cut", "2D010000010000000000000000000000", false, {0}},
      {"text cut", "2D0100000100000001000000FF0000006162", false, {noText}},
      {"text length cut", "2D01000001000000010000000500", false, {noText}},
      {"legacy one of three", "2D01000003000000" + legacyOne, true, {1, 0, 0}},
      {"legacy real cut", "2D0100000200000000000000000000000000F0", true, {0, 0}},
      {"legacy text cut", "2D01000001000000" + legacyText, true, {noText}},
  };
  const Val list = NewList({"keep"});
  for (const Case& c : lists) {
    Call(F_DsListRead, {list, c.text.c_str(), c.legacy ? 1 : 0});
    const auto v = ListValues(list);
    ASSERT_EQ(v.size(), c.reals.size()) << c.what;
    for (size_t i = 0; i < v.size(); ++i) {
      if (std::isnan(c.reals[i])) {
        EXPECT_TRUE(v[i].v.kind == VALUE_STRING && v[i].v.pString == nullptr) << c.what;
      } else {
        EXPECT_TRUE(v[i].IsReal(c.reals[i])) << c.what << " " << i;
      }
    }
  }
  // An array cut inside its second row: the rest of that row is real 0, the
  // rows after it have no values.
  const std::string cut = "2D01000001000000" "02000000" "03000000" "00000000" "02000000" + one;
  Call(F_DsListRead, {list, cut.c_str()});
  const RValue* const item = &g_DS.lists.Get(int32_t(list.v.val))->m_pItems[0];
  ASSERT_EQ(item->kind, VALUE_ARRAY);
  const RValueArray* const array = item->pArray;
  ASSERT_EQ(array->rowCount, 3);
  EXPECT_EQ(array->pRows[0].length, 0);
  ASSERT_EQ(array->pRows[1].length, 2);
  EXPECT_EQ(array->pRows[1].pItems[0].val, 1.0);
  EXPECT_EQ(array->pRows[1].pItems[1].kind, VALUE_REAL);
  EXPECT_EQ(array->pRows[1].pItems[1].val, 0.0);
  EXPECT_EQ(array->pRows[2].length, 0);

  for (const bool legacy : {false, true}) {
    const std::string value = legacy ? legacyOne : one;
    const Val stack = Call(F_DsStackCreate, {});
    Call(F_DsStackRead, {stack, ("6500000002000000" + value).c_str(), legacy ? 1 : 0});
    // The value present is the bottom of the stack. The missing one lies on top, so 0 is popped
    // first and then 1.
    EXPECT_TRUE(Call(F_DsStackPop, {stack}).IsReal(0));
    EXPECT_TRUE(Call(F_DsStackPop, {stack}).IsReal(1));
    // tail 2, head 1, four slots of which one is there.
    const Val queue = Call(F_DsQueueCreate, {});
    Call(F_DsQueueRead, {queue, ("C9000000020000000100000004000000" + value).c_str(), legacy ? 1 : 0});
    EXPECT_TRUE(Call(F_DsQueueSize, {queue}).IsReal(1));
    // Slot 0 holds the 1.0 that is there, but head is 1, so the queue's one value is the missing
    // slot 1, read as 0.
    EXPECT_TRUE(Call(F_DsQueueHead, {queue}).IsReal(0));
    // Two entries: the first priority there, the rest 0.
    const Val prio = Call(F_DsPriorityCreate, {});
    Call(F_DsPriorityRead, {prio, ("F501000002000000" + value).c_str(), legacy ? 1 : 0});
    EXPECT_TRUE(Call(F_DsPrioritySize, {prio}).IsReal(2));
    EXPECT_TRUE(Call(F_DsPriorityFindMax, {prio}).IsReal(0));
    // 2 x 2 cells, column by column: (0,0) there.
    const Val grid = Call(F_DsGridCreate, {1, 1});
    Call(F_DsGridRead, {grid, ("590200000200000002000000" + value).c_str(), legacy ? 1 : 0});
    EXPECT_TRUE(Call(F_DsGridWidth, {grid}).IsReal(2));
    EXPECT_TRUE(Call(F_DsGridGet, {grid, 0, 0}).IsReal(1));
    EXPECT_TRUE(Call(F_DsGridGet, {grid, 1, 1}).IsReal(0));
  }
  EXPECT_FALSE(ConsoleHas(kNoIndex));
}

TEST_F(DataStructures, ReadMarkClaimsNoStructure) {
  const Val map = Call(F_DsMapCreate, {});
  // The test needs map 0: the missing payload below reads as 0 and so would name exactly this map.
  ASSERT_TRUE(map.IsReal(0));
  const Val list = NewList({});
  // The kind word 00000080 has only its top bit set, the ownership mark. The reader must drop it
  // and keep a plain real. Otherwise a text could make the list owner of a structure it never
  // held, and destroying the list would destroy map 0.
  Call(F_DsListRead, {list, "2D0100000100000000000080"});  // one value marked as a map, no payload
  EXPECT_EQ(g_DS.lists.Get(int32_t(list.v.val))->m_pItems[0].kind, VALUE_REAL);
  Call(F_DsListDestroy, {list});
  EXPECT_TRUE(Exists(map, 1));
  EXPECT_FALSE(ConsoleHas(kNoIndex));
}

TEST_F(DataStructures, SelfContainingArrayIsWrittenBounded) {
  Val array;
  array.v.kind = VALUE_ARRAY;
  array.v.pArray = RValueArray_Create(&array.v);
  RValueArray_SetElement(&array.v, &array.v, 0);  // the array holds itself
  const Val list = NewList({array});
  const std::string text = Call(F_DsListWrite, {list}).Text();
  // The inner reference is cut to an array without rows.
  EXPECT_EQ(text, "2D01000001000000" "02000000" "01000000" "01000000" "02000000" "00000000");
  // The array's only element refers back to the array, so it would keep itself alive after both
  // the list and this Val have let go.
  RValue_Free(&array.v.pArray->pRows[0].pItems[0]);  // break the cycle for the leak check
}

// ---------------------------------------------------------------------------
// Registration

TEST_F(DataStructures, RegistersEveryBuiltinInOrder) {
  // Counted from here, so functions already in the table do not shift the positions checked below.
  const int32_t before = g_Builtins.count;
  Function_DataStructures_Register();
  const int32_t added = g_Builtins.count - before;
  EXPECT_EQ(added, 128);
  const BuiltinFunction* const first = &g_Builtins.pFunctions[before];
  // Names at fixed positions catch a function that was left out, added or moved even when the
  // total is still 128.
  EXPECT_STREQ(first[0].name, "ds_set_precision");
  EXPECT_STREQ(first[1].name, "ds_exists");
  EXPECT_STREQ(first[2].name, "ds_stack_create");
  EXPECT_STREQ(first[25].name, "ds_list_create");
  EXPECT_STREQ(first[31].name, "ds_list_add");
  // ds_list_add is registered with -1 instead of a fixed number such as the 3 of ds_grid_sort;
  // other tests here call it with and without a value.
  EXPECT_EQ(first[31].argCount, -1);
  EXPECT_STREQ(first[69].name, "ds_map_read");
  EXPECT_STREQ(first[70].name, "ds_map_secure_save");
  EXPECT_STREQ(first[71].name, "ds_map_secure_load");
  EXPECT_STREQ(first[72].name, "ds_priority_create");
  EXPECT_STREQ(first[added - 1].name, "ds_grid_sort");
  EXPECT_EQ(first[added - 1].argCount, 3);
  // Empties the shared table again so that these entries do not stay behind for later tests.
  Code_Function_Free();
}

}  // namespace
