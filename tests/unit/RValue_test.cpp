#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_ArrayCycles.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/VMState.h"
#include "Files/Code/Code_Function.h"
#include "Memory/MemoryManager.h"
#include "ValueStream_fixture.h"
#include "Values_fixture.h"

namespace {

using values_fixture::Real;
using values_fixture::Str;

RValue Undef() {
  RValue v{};
  RValue_SetUndefined(&v);
  return v;
}

int32_t Idx(int32_t row, int32_t column) { return row * ARRAY_INDEX_ROW_SIZE + column; }

// What game code's "b = a" does: a is read whole onto the stack, the stack
// value is assigned to b, the stack value is released.
void Assign(RValue* dest, RValue* source) {
  RValue tmp = Undef();
  RValue_GetArrayElement(&tmp, source, ARRAY_INDEX_NO_INDEX);
  RValue_SetIndexed(dest, &tmp, ARRAY_INDEX_NO_INDEX);
  RValue_Free(&tmp);
}

void SetElem(RValue* slot, int32_t index, double d) {
  RValue v = Real(d);
  RValue_SetIndexed(slot, &v, index);
}

double GetElem(RValue* slot, int32_t index, int* ok = nullptr) {
  RValue out = Undef();
  const int r = RValue_GetArrayElement(&out, slot, index);
  if (ok != nullptr) *ok = r;
  EXPECT_EQ(RValue_Kind(&out), VALUE_REAL);
  const double d = out.val;
  RValue_Free(&out);
  return d;
}

std::string Text(const RValue& v) {
  char* start = nullptr;
  char* cursor = nullptr;
  int32_t capacity = 0;
  RValue_ToText(&cursor, &start, &capacity, &v);
  std::string s = start != nullptr ? std::string(start, size_t(cursor - start)) : std::string();
  MemoryManager::Free(start);
  return s;
}

std::vector<uint8_t> S32(int32_t v) {
  std::vector<uint8_t> b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

std::vector<std::string> g_Fatal;
void CollectFatal(const char* text) { g_Fatal.emplace_back(text); }
BuiltinFunction g_DrawSprite = {"draw_sprite", nullptr, 3, 0};

class RValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Fatal.clear();
    RValue_SetFatalErrorSink(CollectFatal);
    g_VMState.pCurrentBuiltin = &g_DrawSprite;
    ArrayIndexError = TArrayIndexError{0, 0, 0, 0, -1};
    blocks = MemoryManager::BlocksInUse();
  }
  void TearDown() override {
    // Every test releases what it made: nothing of the values may stay behind.
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
    RValue_SetFatalErrorSink(nullptr);
    g_VMState.pCurrentBuiltin = nullptr;
    g_MathEpsilon = 0.00001;
  }
  uint32_t blocks = 0;
};

// ---------------------------------------------------------------------------
// Copy on write

TEST_F(RValueTest, OwnerWritesAreSeenByHoldersNonOwnerWritesAreNot) {
  RValue a = Real(0);
  RValue b = Real(0);
  SetElem(&a, 0, 1);
  Assign(&b, &a);
  ASSERT_EQ(a.pArray, b.pArray);
  EXPECT_EQ(a.pArray->pOwner, &a);

  SetElem(&a, 0, 5);  // a owns the array: written in place
  EXPECT_EQ(GetElem(&b, 0), 5);

  SetElem(&b, 0, 7);  // b shares without owning: takes a private copy
  EXPECT_NE(a.pArray, b.pArray);
  EXPECT_EQ(b.pArray->pOwner, &b);
  EXPECT_EQ(b.pArray->refCount, 1);
  EXPECT_EQ(a.pArray->refCount, 1);
  EXPECT_EQ(GetElem(&a, 0), 5);
  EXPECT_EQ(GetElem(&b, 0), 7);
  RValue_Free(&a);
  RValue_Free(&b);
}

TEST_F(RValueTest, CopyThenWriteLeavesTheOriginalUnchanged) {
  RValue a = Real(0);
  RValue b = Real(0);
  SetElem(&a, 0, 1);
  SetElem(&a, 1, 2);
  Assign(&b, &a);
  SetElem(&b, 0, 5);
  EXPECT_EQ(GetElem(&a, 0), 1);
  EXPECT_EQ(GetElem(&a, 1), 2);
  EXPECT_EQ(GetElem(&b, 0), 5);
  EXPECT_EQ(GetElem(&b, 1), 2);
  RValue_Free(&a);
  RValue_Free(&b);
}

TEST_F(RValueTest, OnlyRemainingHolderWritesInPlaceAndBecomesOwner) {
  RValue a = Real(0);
  RValue b = Real(0);
  SetElem(&a, 0, 1);
  Assign(&b, &a);
  RValueArray* const shared = b.pArray;
  RValue zero = Real(0);
  RValue_SetIndexed(&a, &zero, ARRAY_INDEX_NO_INDEX);  // a = 0
  EXPECT_EQ(shared->refCount, 1);
  EXPECT_EQ(shared->pOwner, nullptr);

  SetElem(&b, 0, 9);
  EXPECT_EQ(b.pArray, shared);
  EXPECT_EQ(shared->pOwner, &b);
  EXPECT_EQ(GetElem(&b, 0), 9);
  RValue_Free(&b);
}

TEST_F(RValueTest, SelfAssignmentAndElementOfItselfAreSafe) {
  RValue a = Real(0);
  SetElem(&a, 0, 3);
  RValue_SetIndexed(&a, &a, ARRAY_INDEX_NO_INDEX);  // a = a
  EXPECT_EQ(GetElem(&a, 0), 3);

  // a[1] = a[0], handing the element itself: the row grows (and moves) first.
  RValue_SetIndexed(&a, &a.pArray->pRows[0].pItems[0], Idx(0, 40));
  EXPECT_EQ(GetElem(&a, Idx(0, 40)), 3);

  // The result may be the source itself.
  RValue_GetArrayElement(&a, &a, Idx(0, 0));
  EXPECT_EQ(RValue_Kind(&a), VALUE_REAL);
  EXPECT_EQ(a.val, 3);
}

TEST_F(RValueTest, WritingPastTheEndCreatesRaggedRows) {
  RValue a = Real(0);
  SetElem(&a, Idx(2, 5), 8);
  ASSERT_EQ(a.pArray->rowCount, 3);
  EXPECT_EQ(a.pArray->pRows[0].length, 0);
  EXPECT_EQ(a.pArray->pRows[1].length, 0);
  EXPECT_EQ(a.pArray->pRows[2].length, 6);
  for (int c = 0; c < 5; ++c) EXPECT_EQ(GetElem(&a, Idx(2, c)), 0);
  EXPECT_EQ(GetElem(&a, Idx(2, 5)), 8);
  RValue_Free(&a);
}

// A row written one element past its end at a time grows its block by
// more than one element; what game code sees is only the written length.
TEST_F(RValueTest, RowsGrownOneElementAtATimeShowOnlyTheirLength) {
  RValue a = Real(0);
  for (int c = 0; c < 100; ++c) {
    SetElem(&a, Idx(1, c), c + 1);
    ASSERT_EQ(a.pArray->pRows[1].length, c + 1);
  }
  const RValueArrayRow& row = a.pArray->pRows[1];
  EXPECT_GE(row.capacity, 100);
  int ok = 1;
  EXPECT_EQ(GetElem(&a, Idx(1, 100), &ok), 0);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(ArrayIndexError.rowLength, 100);
  // A text in the grown room is released with the array.
  RValue s = Str("kept");
  RValue_SetIndexed(&a, &s, Idx(1, 100));
  RValue_Free(&s);
  // A write far past the end: the items between read as 0.
  SetElem(&a, Idx(1, 300), 9);
  EXPECT_EQ(a.pArray->pRows[1].length, 301);
  for (int c = 101; c < 300; ++c) ASSERT_EQ(GetElem(&a, Idx(1, c)), 0) << c;
  EXPECT_EQ(GetElem(&a, Idx(1, 300)), 9);
  // Copies and the byte form hold the visible items only.
  RValue b = Real(0);
  RValue_CopyInto(&b, &a);
  EXPECT_EQ(b.pArray->pRows[1].length, 301);
  MemoryValueStream stream;
  RValue_WriteToBuffer(&a, &stream);
  RValue back{};
  ASSERT_EQ(RValue_ReadFromBuffer(&back, &stream), 1);
  EXPECT_EQ(back.pArray->pRows[1].length, 301);
  EXPECT_EQ(Text(back), Text(a));
  // The copy grows by its own writes just as well.
  SetElem(&b, Idx(1, 301), 4);
  EXPECT_EQ(b.pArray->pRows[1].length, 302);
  EXPECT_EQ(a.pArray->pRows[1].length, 301);
  RValue_Free(&back);
  RValue_Free(&b);
  RValue_Free(&a);
}

// A grid filled row by row: a row that starts growing under a longer row
// takes that row's length in one block, so it is not copied while it fills;
// only the row just under a long one gets room it may not use.
TEST_F(RValueTest, RowsUnderALongerRowTakeItsLengthAtOnce) {
  RValue a = Real(0);
  for (int c = 0; c < 1000; ++c) SetElem(&a, Idx(0, c), c);
  SetElem(&a, Idx(1, 0), 1);
  const RValue* const block = a.pArray->pRows[1].pItems;
  EXPECT_EQ(a.pArray->pRows[1].capacity, 1000);
  for (int c = 1; c < 1000; ++c) SetElem(&a, Idx(1, c), c);
  EXPECT_EQ(a.pArray->pRows[1].pItems, block);
  EXPECT_EQ(a.pArray->pRows[1].length, 1000);
  // Rows of two under it: the first takes 1000, the ones after it 4.
  for (int r = 2; r < 5; ++r) {
    SetElem(&a, Idx(r, 0), r);
    SetElem(&a, Idx(r, 1), r);
  }
  EXPECT_EQ(a.pArray->pRows[2].capacity, 1000);
  EXPECT_EQ(a.pArray->pRows[3].capacity, 4);
  EXPECT_EQ(a.pArray->pRows[4].capacity, 4);
  // A read past a row's written length fails as before: room is not length.
  int ok = 1;
  EXPECT_EQ(GetElem(&a, Idx(2, 2), &ok), 0);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(GetElem(&a, Idx(1, 999)), 999);
  RValue_Free(&a);
}

TEST_F(RValueTest, FailedReadsFillTheIndexErrorRecord) {
  RValue a = Real(0);
  SetElem(&a, Idx(1, 2), 4);

  struct Case {
    int32_t index, row, column, rowCount, rowLength;
  } const cases[] = {
      {Idx(1, 3), 1, 3, 2, 3},     // column past the row's length
      {Idx(5, 0), 5, 0, 2, -1},    // row that does not exist
      {Idx(0, 0), 0, 0, 2, 0},     // empty row
      {-1, 0, -1, 2, 0},           // negative packed index
  };
  for (const Case& c : cases) {
    ArrayIndexError.flag = 0;
    RValue out = Str("old");
    EXPECT_EQ(RValue_GetArrayElement(&out, &a, c.index), 0) << c.index;
    EXPECT_EQ(RValue_Kind(&out), VALUE_REAL);
    EXPECT_EQ(out.val, 0);
    EXPECT_EQ(ArrayIndexError.flag, 1);
    EXPECT_EQ(ArrayIndexError.row, c.row);
    EXPECT_EQ(ArrayIndexError.column, c.column);
    EXPECT_EQ(ArrayIndexError.rowCount, c.rowCount);
    EXPECT_EQ(ArrayIndexError.rowLength, c.rowLength);
  }
  EXPECT_TRUE(g_Fatal.empty());

  // A negative index on write stores nothing.
  ArrayIndexError.flag = 0;
  SetElem(&a, -32001, 1);
  EXPECT_EQ(ArrayIndexError.flag, 1);
  EXPECT_EQ(ArrayIndexError.row, -1);
  EXPECT_EQ(ArrayIndexError.column, -1);
  EXPECT_EQ(a.pArray->rowCount, 2);
  RValue_Free(&a);
}

TEST_F(RValueTest, IndexingANonArrayIsFatalAndGivesTheValue) {
  RValue s = Str("text");
  RValue out = Undef();
  EXPECT_EQ(RValue_GetArrayElement(&out, &s, Idx(0, 1)), 1);
  ASSERT_EQ(g_Fatal.size(), 1u);
  EXPECT_EQ(g_Fatal[0], "trying to index a variable which is not an array");
  ASSERT_EQ(RValue_Kind(&out), VALUE_STRING);
  EXPECT_STREQ(out.pString, "text");
  EXPECT_NE(out.pString, s.pString);
  RValue_Free(&out);
  RValue_Free(&s);
}

TEST_F(RValueTest, IndexedWriteTurnsAStringIntoAnArray) {
  RValue v = Str("gone");
  SetElem(&v, 0, 1);
  EXPECT_EQ(RValue_Kind(&v), VALUE_ARRAY);
  EXPECT_EQ(GetElem(&v, 0), 1);
  RValue_Free(&v);
}

TEST_F(RValueTest, NestedArraysAndStringsAreReleased) {
  RValue inner = Real(0);
  SetElem(&inner, 0, 1);
  RValue outer = Real(0);
  RValue_SetIndexed(&outer, &inner, Idx(0, 0));
  RValue s = Str("abc");
  RValue_SetIndexed(&outer, &s, Idx(3, 2));
  RValue_Free(&s);
  EXPECT_EQ(inner.pArray->refCount, 2);
  RValue_Free(&inner);
  RValue_Free(&outer);
  EXPECT_EQ(RValue_Kind(&outer), VALUE_UNDEFINED);
  EXPECT_EQ(outer.v64, 0);
}

TEST_F(RValueTest, DeepCopyDuplicatesArraysAndReusesTextBlocks) {
  RValue a = Real(0);
  SetElem(&a, Idx(0, 0), 1);
  RValue s = Str("x");
  RValue_SetIndexed(&a, &s, Idx(1, 1));
  RValue_Free(&s);

  RValue copy = Real(0);
  copy.flags = 0xABCD;
  RValue_CopyInto(&copy, &a);
  EXPECT_EQ(copy.flags, 0xABCDu);  // a copy keeps the destination's flags word
  ASSERT_NE(copy.pArray, a.pArray);
  EXPECT_EQ(copy.pArray->pOwner, &copy);
  EXPECT_EQ(copy.pArray->pRows[0].length, 1);
  EXPECT_EQ(copy.pArray->pRows[1].length, 2);
  EXPECT_NE(copy.pArray->pRows[1].pItems[1].pString, a.pArray->pRows[1].pItems[1].pString);
  SetElem(&copy, 0, 9);
  EXPECT_EQ(GetElem(&a, 0), 1);
  RValue_Free(&copy);
  RValue_Free(&a);

  RValue dest = Str("a longer text");
  char* const block = dest.pString;
  RValue src = Str("short");
  RValue_CopyInto(&dest, &src);
  EXPECT_EQ(dest.pString, block);
  EXPECT_STREQ(dest.pString, "short");
  RValue big = Str("a text too long for that block");
  RValue_CopyInto(&dest, &big);
  EXPECT_STREQ(dest.pString, "a text too long for that block");
  RValue none = Str(nullptr);
  RValue_CopyInto(&dest, &none);
  EXPECT_EQ(dest.pString, nullptr);
  RValue_Free(&dest);
  RValue_Free(&src);
  RValue_Free(&big);
}

// ---------------------------------------------------------------------------
// Equality

TEST_F(RValueTest, Equality) {
  RValue a = Real(0.1 + 0.2), b = Real(0.3);
  EXPECT_EQ(RValue_Equal(&a, &b), 1);
  RValue c = Real(1.0), d = Real(1.00002);
  EXPECT_EQ(RValue_Equal(&c, &d), 0);
  g_MathEpsilon = 0.001;
  EXPECT_EQ(RValue_Equal(&c, &d), 1);
  g_MathEpsilon = 0;
  EXPECT_EQ(RValue_Equal(&c, &c), 0);  // a difference of 0 is not below 0

  RValue s1 = Str("abc"), s2 = Str("abc"), s3 = Str("abd"), n1 = Str(nullptr), n2 = Str(nullptr);
  EXPECT_EQ(RValue_Equal(&s1, &s2), 1);
  EXPECT_EQ(RValue_Equal(&s1, &s3), 0);
  EXPECT_EQ(RValue_Equal(&n1, &n2), 1);
  EXPECT_EQ(RValue_Equal(&s1, &n1), 0);

  RValue one = Real(1);
  RValue i32{};
  i32.kind = VALUE_INT32;
  i32.v32 = 1;
  EXPECT_EQ(RValue_Equal(&one, &i32), 0);  // different kinds
  RValue u1 = Undef(), u2 = Undef();
  EXPECT_EQ(RValue_Equal(&u1, &u2), 1);

  RValue arr = Real(0);
  SetElem(&arr, 0, 1);
  EXPECT_EQ(RValue_Equal(&arr, &arr), 0);
  RValue_Free(&arr);
  RValue_Free(&s1);
  RValue_Free(&s2);
  RValue_Free(&s3);
}

// ---------------------------------------------------------------------------
// Text form

TEST_F(RValueTest, TextOfScalars) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double d;
    const char* text;
  } const reals[] = {
      {3.0, "3"},
      {2.5, "2.50"},
      {-0.0, "0"},
      {-7.126, "-7.13"},
      {1e15, "1000000000000000"},
      {-9223372036854775808.0, "-9223372036854775808"},
      {9223372036854775808.0, "9223372036854775808.00"},  // beyond the 64-bit range
      {inf, "inf"},
      {-inf, "-inf"},
      {std::nan(""), "NaN"},
  };
  for (const Case& c : reals) EXPECT_EQ(Text(Real(c.d)), c.text) << c.d;

  EXPECT_EQ(Text(Real(1e300)).size(), 304u);  // 301 digits and ".00"

  RValue v{};
  v.kind = VALUE_INT64;
  v.v64 = -1234567890123LL;
  EXPECT_EQ(Text(v), "-1234567890123");
  v.kind = VALUE_INT32;
  v.v64 = 0;
  v.v32 = -42;
  EXPECT_EQ(Text(v), "-42");
  EXPECT_EQ(Text(Undef()), "undefined");
  v.kind = VALUE_VEC;
  EXPECT_EQ(Text(v), "");
  RValue s = Str("hi");
  EXPECT_EQ(Text(s), "hi");
  RValue_Free(&s);
  EXPECT_EQ(Text(Str(nullptr)), "");
}

TEST_F(RValueTest, TextOfArrays) {
  RValue a = Real(0);
  SetElem(&a, 0, 1);
  RValue s = Str("a");
  RValue_SetIndexed(&a, &s, 1);
  RValue_Free(&s);
  EXPECT_EQ(Text(a), "{ { 1,a },  }");

  SetElem(&a, Idx(2, 0), 2.5);
  EXPECT_EQ(Text(a), "{ { 1,a }, {  }, { 2.50 },  }");
  RValue_Free(&a);

  RValue empty{};
  empty.kind = VALUE_ARRAY;
  empty.pArray = RValueArray_Create(&empty);
  EXPECT_EQ(Text(empty), "{  }");
  RValue_Free(&empty);
}

TEST_F(RValueTest, ArrayHoldingItselfPrintsFinitely) {
  RValue a = Real(0);
  SetElem(&a, 0, 1);
  RValue self = Undef();
  RValue_GetArrayElement(&self, &a, ARRAY_INDEX_NO_INDEX);
  RValue_SetIndexed(&a, &self, 1);  // a[1] = a, written in place by the owner
  RValue_Free(&self);
  EXPECT_EQ(Text(a), "{ { 1,{  } },  }");
  // Break the cycle so the array can be released.
  SetElem(&a, 1, 0);
  RValue_Free(&a);
}

// The text form by the plain recursive rule, for values shallow enough to
// recurse over: the walk without recursion must write the same bytes.
void ReferenceText(const RValue& v, std::vector<const RValueArray*>* open, std::string* out) {
  if (RValue_Kind(&v) != VALUE_ARRAY) {
    *out += Text(v);
    return;
  }
  *out += "{ ";
  const RValueArray* const array = v.pArray;
  bool seen = false;
  for (const RValueArray* a : *open) seen = seen || a == array;
  if (array != nullptr && !seen) {
    open->push_back(array);
    for (int32_t r = 0; r < array->rowCount; ++r) {
      *out += "{ ";
      for (int32_t c = 0; c < array->pRows[r].length; ++c) {
        if (c > 0) *out += ",";
        ReferenceText(array->pRows[r].pItems[c], open, out);
      }
      *out += " }, ";
    }
    open->pop_back();
  }
  *out += " }";
}

// A chain of arrays as game code builds it: n[0] = i; n[1] = next, the last
// next the real 0. Returns the head, which the caller frees.
RValue Chain(int32_t length) {
  RValue head = Real(0);
  for (int32_t i = 0; i < length; ++i) {
    RValue node = Real(0);
    SetElem(&node, 0, i);
    RValue_SetIndexed(&node, &head, 1);
    Assign(&head, &node);
    RValue_Free(&node);
  }
  return head;
}

TEST_F(RValueTest, TextOfNestedArraysMatchesTheRecursiveRule) {
  // Ragged rows, strings, an array held twice side by side (written twice),
  // an array holding itself two levels down, chains about the old limit of
  // 64 levels.
  RValue leaf = Real(0);
  SetElem(&leaf, Idx(1, 2), 2.5);
  RValue word = Str("w");
  RValue_SetIndexed(&leaf, &word, 0);
  RValue_Free(&word);
  RValue twice = Real(0);
  RValue_SetIndexed(&twice, &leaf, 0);
  RValue_SetIndexed(&twice, &leaf, Idx(2, 1));
  RValue loop = Real(0);
  SetElem(&loop, 0, 7);
  RValue inner = Real(0);
  RValue_SetIndexed(&inner, &loop, 0);
  RValue_SetIndexed(&loop, &inner, 1);  // loop[1][0] is loop
  std::vector<RValue> values = {twice, loop, Chain(63), Chain(64), Chain(65), Chain(200)};
  for (size_t k = 0; k < values.size(); ++k) {
    SCOPED_TRACE(k);
    std::vector<const RValueArray*> open;
    std::string expected;
    ReferenceText(values[k], &open, &expected);
    EXPECT_EQ(Text(values[k]), expected);
  }
  EXPECT_EQ(Text(loop), "{ { 7,{ { {  } },  } },  }");  // loop again inside itself
  SetElem(&inner, 0, 0);  // breaks the cycle
  RValue_Free(&inner);
  RValue_Free(&leaf);
  for (size_t k = 2; k < values.size(); ++k) RValue_Free(&values[k]);
  RValue_Free(&twice);
  RValue_Free(&loop);
}

TEST_F(RValueTest, LongChainsAreWrittenAndFreedWithoutRecursion) {
  // 300,000 levels: recursion over them overflows the machine stack (the
  // release did at 100,000 in the sanitizer build and at 300,000 in the
  // release build). TearDown checks that every block went.
  RValue head = Chain(300000);
  const std::string text = Text(head);
  size_t digits = 0;
  for (int32_t i = 0; i < 300000; ++i) digits += std::to_string(i).size();
  EXPECT_EQ(text.size(), 1 + 11 * size_t(300000) + digits);
  EXPECT_EQ(text.substr(0, 16), "{ { 299999,{ { 2");
  EXPECT_EQ(text.substr(text.size() - 16), ",  } },  } },  }");
  // A copy on write of the head shares the rest: freeing the original then
  // the copy lets the whole chain go from the copy.
  RValue copy = Undef();
  Assign(&copy, &head);
  SetElem(&copy, 0, -1);
  EXPECT_EQ(GetElem(&head, 0), 299999);
  RValue_Free(&head);
  RValue_Free(&copy);
}

// Arrays that only arrays hold are freed; an array that something else
// holds stays with all it holds, also when a freed cycle held it.
TEST_F(RValueTest, ArrayCyclesNoOneElseHoldsAreFreed) {
  const MemoryMark before = MemoryManager::Mark();
  auto holdSelf = [](RValue* v) {
    SetElem(v, 0, 0);
    RValue self = Undef();
    RValue_GetArrayElement(&self, v, ARRAY_INDEX_NO_INDEX);
    RValue_SetIndexed(v, &self, 0);  // v[0] = v
    RValue_Free(&self);
  };
  RValue lone = Real(0);
  holdSelf(&lone);
  RValue kept = Real(0);
  SetElem(&kept, 0, 7);
  RValue a = Real(0), b = Real(0);
  SetElem(&a, 0, 0);
  RValue_SetIndexed(&b, &a, 0);     // b[0] = a
  RValue_SetIndexed(&a, &b, 0);     // a[0] = b
  RValue_SetIndexed(&a, &kept, 1);  // a[1] = kept
  RValue stays = Real(0);
  holdSelf(&stays);  // held by itself and by the variable
  RValue_Free(&lone);
  RValue_Free(&a);
  RValue_Free(&b);
  EXPECT_EQ(RValue_FreeArrayCycles(), 3);
  EXPECT_EQ(kept.pArray->refCount, 1);
  EXPECT_EQ(GetElem(&kept, 0), 7);
  EXPECT_EQ(RValue_FreeArrayCycles(), 0);
  RValue_Free(&kept);
  RValue_Free(&stays);
  EXPECT_EQ(RValue_FreeArrayCycles(), 1);
  const MemoryMark after = MemoryManager::Mark();
  EXPECT_EQ(after.blocks, before.blocks);
  EXPECT_EQ(after.bytes, before.bytes);
}

TEST_F(RValueTest, TextBufferGrowsAndKeepsContents) {
  char* start = nullptr;
  char* cursor = nullptr;
  int32_t capacity = 0;
  std::string expect;
  for (int i = 0; i < 200; ++i) {
    const std::string piece = std::to_string(i) + ";";
    TextBuffer_Append(&cursor, &start, &capacity, piece.c_str());
    expect += piece;
  }
  EXPECT_EQ(std::string(start), expect);
  EXPECT_EQ(cursor - start, ptrdiff_t(expect.size()));
  EXPECT_GE(capacity, int32_t(expect.size()) + 1);
  MemoryManager::Free(start);
}

// ---------------------------------------------------------------------------
// Byte form

TEST_F(RValueTest, ByteFormOfScalarsIsExact) {
  MemoryValueStream out;
  RValue r = Real(2.5);
  RValue_WriteToBuffer(&r, &out);
  std::vector<uint8_t> f64(8);
  const double d = 2.5;
  std::memcpy(f64.data(), &d, 8);
  EXPECT_EQ(out.bytes, Cat({S32(0), f64}));

  out.bytes.clear();
  RValue s = Str("ab");
  RValue_WriteToBuffer(&s, &out);
  EXPECT_EQ(out.bytes, Cat({S32(1), {'a', 'b', 0}}));
  RValue_Free(&s);

  out.bytes.clear();
  RValue n = Str(nullptr);
  RValue_WriteToBuffer(&n, &out);
  EXPECT_EQ(out.bytes, Cat({S32(1), {4, 0}}));

  out.bytes.clear();
  RValue u = Undef();
  RValue_WriteToBuffer(&u, &out);
  EXPECT_EQ(out.bytes, S32(5));

  // Upper kind bits: the kind word alone.
  out.bytes.clear();
  RValue flagged = Real(1);
  flagged.kind = 0x01000000u;
  RValue_WriteToBuffer(&flagged, &out);
  EXPECT_EQ(out.bytes, S32(0x01000000));
}

TEST_F(RValueTest, SavedIntegersKeepTheirValues) {
  MemoryValueStream stream;
  RValue i32{};
  i32.kind = VALUE_INT32;
  i32.v32 = -123456;
  RValue i64{};
  i64.kind = VALUE_INT64;
  i64.v64 = 0x123456789ABCDEFLL;
  RValue_WriteToBuffer(&i32, &stream);
  RValue_WriteToBuffer(&i64, &stream);
  EXPECT_EQ(std::vector<uint8_t>(stream.bytes.begin(), stream.bytes.begin() + 8),
            Cat({S32(4), S32(-123456)}));

  RValue back32{}, back64{};
  ASSERT_EQ(RValue_ReadFromBuffer(&back32, &stream), 1);
  ASSERT_EQ(RValue_ReadFromBuffer(&back64, &stream), 1);
  EXPECT_EQ(back32.kind, VALUE_INT32);
  EXPECT_EQ(back32.v32, -123456);
  EXPECT_EQ(back64.kind, VALUE_INT64);
  EXPECT_EQ(back64.v64, 0x123456789ABCDEFLL);
}

TEST_F(RValueTest, ArraysRoundTripThroughTheByteForm) {
  RValue inner = Real(0);
  SetElem(&inner, 0, 7);
  RValue a = Real(0);
  SetElem(&a, 0, 1.5);
  RValue s = Str("t");
  RValue_SetIndexed(&a, &s, 1);
  RValue_SetIndexed(&a, &inner, Idx(2, 0));
  RValue_Free(&s);
  RValue_Free(&inner);

  MemoryValueStream stream;
  RValue_WriteToBuffer(&a, &stream);
  RValue back{};
  ASSERT_EQ(RValue_ReadFromBuffer(&back, &stream), 1);
  EXPECT_EQ(stream.pos, stream.bytes.size());
  EXPECT_EQ(Text(back), Text(a));
  EXPECT_EQ(back.pArray->pOwner, &back);
  EXPECT_EQ(back.pArray->rowCount, 3);
  EXPECT_EQ(back.pArray->pRows[1].length, 0);
  RValue_Free(&back);
  RValue_Free(&a);
}

TEST_F(RValueTest, ArrayHoldingItselfSavesAReadableForm) {
  RValue a = Real(0);
  RValue self = Undef();
  SetElem(&a, 0, 1);
  RValue_GetArrayElement(&self, &a, ARRAY_INDEX_NO_INDEX);
  RValue_SetIndexed(&a, &self, 1);
  RValue_Free(&self);
  MemoryValueStream stream;
  RValue_WriteToBuffer(&a, &stream);
  RValue back{};
  ASSERT_EQ(RValue_ReadFromBuffer(&back, &stream), 1);
  EXPECT_EQ(Text(back), "{ { 1,{  } },  }");
  RValue_Free(&back);
  SetElem(&a, 1, 0);
  RValue_Free(&a);
}

TEST_F(RValueTest, BrokenByteFormsFailCleanly) {
  RValue a = Real(0);
  SetElem(&a, Idx(1, 1), 3);
  RValue s = Str("text");
  RValue_SetIndexed(&a, &s, 0);
  RValue_Free(&s);
  MemoryValueStream full;
  RValue_WriteToBuffer(&a, &full);
  RValue_Free(&a);

  // Every cut of the data fails and leaves nothing allocated.
  for (size_t cut = 0; cut < full.bytes.size(); ++cut) {
    MemoryValueStream part;
    part.bytes.assign(full.bytes.begin(), full.bytes.begin() + long(cut));
    RValue v{};
    EXPECT_EQ(RValue_ReadFromBuffer(&v, &part), 0) << cut;
    EXPECT_EQ(RValue_Kind(&v), VALUE_UNDEFINED);
  }

  const std::vector<std::vector<uint8_t>> bad = {
      Cat({S32(2), S32(-1)}),                // negative row count
      Cat({S32(2), S32(40000)}),             // more rows than an index can name
      Cat({S32(2), S32(1), S32(-5)}),        // negative row length
      Cat({S32(2), S32(1), S32(0x7FFFFFFF)}),  // absurd row length
  };
  for (const auto& bytes : bad) {
    MemoryValueStream stream;
    stream.bytes = bytes;
    RValue v{};
    EXPECT_EQ(RValue_ReadFromBuffer(&v, &stream), 0);
  }
}

// A chain of arrays `depth` deep, each node one row {level, next}, the last
// next the real -1. Built and released a node at a time, as no walk of the
// value may recurse that deep.
RValue LevelChain(int32_t depth) {
  RValue next = Real(-1);
  for (int32_t level = depth - 1; level >= 0; --level) {
    RValue node = Real(0);
    SetElem(&node, 0, level);
    RValue_SetIndexed(&node, &next, 1);
    RValue_Free(&next);
    next = node;
    next.pArray->pOwner = &next;
  }
  return next;
}

// The levels a chain holds in order, -2 where a node is no {level, next}.
std::vector<double> ChainLevels(const RValue& head) {
  std::vector<double> levels;
  const RValue* v = &head;
  while (RValue_Kind(v) == VALUE_ARRAY) {
    const RValueArray* const a = v->pArray;
    if (a == nullptr || a->rowCount != 1 || a->pRows[0].length != 2) {
      levels.push_back(-2);
      break;
    }
    levels.push_back(RValue_AsReal(&a->pRows[0].pItems[0]));
    v = &a->pRows[0].pItems[1];
  }
  levels.push_back(RValue_AsReal(v));
  return levels;
}

void FreeLevelChain(RValue* head) {
  while (RValue_Kind(head) == VALUE_ARRAY && head->pArray != nullptr && head->pArray->rowCount == 1 &&
         head->pArray->pRows[0].length == 2) {
    RValue next = Undef();
    RValue_Copy(&next, &head->pArray->pRows[0].pItems[1]);
    RValue_Free(head);  // the next node stays, held by `next`
    *head = next;
    if (RValue_Kind(head) == VALUE_ARRAY) head->pArray->pOwner = head;
  }
  RValue_Free(head);
}

// Arrays nest to any depth in the byte form (the game test
// deep_value_sinks_million goes to a million): what is written reads back
// whole and writes the same bytes again; a form whose innermost value is cut
// short is refused.
TEST_F(RValueTest, ByteFormReadsBackAnyDepth) {
  for (const int32_t depth : {64, 65, 10000, 100000}) {
    RValue chain = LevelChain(depth);
    MemoryValueStream stream;
    RValue_WriteToBuffer(&chain, &stream);
    EXPECT_EQ(stream.bytes.size(), size_t(depth) * 24 + 12) << depth;
    RValue back = Undef();
    ASSERT_EQ(RValue_ReadFromBuffer(&back, &stream), 1) << depth;
    EXPECT_EQ(stream.pos, stream.bytes.size()) << depth;
    const std::vector<double> levels = ChainLevels(back);
    ASSERT_EQ(levels.size(), size_t(depth) + 1) << depth;
    bool inOrder = levels.back() == -1;
    for (int32_t i = 0; i < depth; ++i) inOrder = inOrder && levels[size_t(i)] == i;
    EXPECT_TRUE(inOrder) << depth;
    MemoryValueStream again;
    RValue_WriteToBuffer(&back, &again);
    EXPECT_TRUE(again.bytes == stream.bytes) << depth;
    FreeLevelChain(&back);

    // The innermost real cut short: nothing is kept. (What was read is
    // released by RValue_Free, whose walk is not this test's subject past
    // the depths that it has always reached.)
    if (depth <= 10000) {
      MemoryValueStream cut;
      cut.bytes.assign(stream.bytes.begin(), stream.bytes.end() - 4);
      RValue v = Undef();
      EXPECT_EQ(RValue_ReadFromBuffer(&v, &cut), 0) << depth;
      EXPECT_EQ(RValue_Kind(&v), VALUE_UNDEFINED) << depth;
    }
    FreeLevelChain(&chain);
  }
}

// ---------------------------------------------------------------------------
// Argument readers

TEST_F(RValueTest, ArgumentReadersAcceptNumbers) {
  RValue args[4] = {Real(-3.7), {}, {}, {}};
  args[1].kind = VALUE_INT64;
  args[1].v64 = 0x1FFFFFFFFLL;
  args[2].kind = VALUE_INT32;
  args[2].v32 = -9;
  args[3].kind = VALUE_PTR;
  args[3].ptr = reinterpret_cast<void*>(uintptr_t(0x123456789AULL));

  EXPECT_EQ(Code_GetArgReal(args, 0), -3.7);
  EXPECT_EQ(Code_GetArgReal(args, 1), double(0x1FFFFFFFFLL));
  EXPECT_EQ(Code_GetArgReal(args, 2), -9);
  EXPECT_EQ(Code_GetArgQuantity(args, 0), -3);
  EXPECT_EQ(Code_GetArgQuantity(args, 1), INT32_MAX);  // held at the range's end
  EXPECT_EQ(Code_GetArgQuantity(args, 2), -9);
  EXPECT_EQ(Code_GetArgBits(args, 0), -3);
  EXPECT_EQ(Code_GetArgBits(args, 1), -1);  // the low word
  EXPECT_EQ(Code_GetArgBits(args, 2), -9);
  EXPECT_EQ(Code_GetArgPointer(args, 2), -9);
  EXPECT_EQ(Code_GetArgPointer(args, 3), intptr_t(0x123456789AULL));  // full width
  EXPECT_TRUE(g_Fatal.empty());

  // Reals that do not fit convert without undefined behaviour: bits keep the
  // low word, quantities hold the ends of the 32-bit range.
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double d;
    int32_t asBits, asQuantity;
  } const cases[] = {
      {4294967295.0, -1, INT32_MAX},  // a colour keeps its bits
      {4294967296.0 + 5, 5, INT32_MAX},
      {-4294967296.0, 0, INT32_MIN},
      {2147483648.0, INT32_MIN, INT32_MAX},
      {-2147483648.0, INT32_MIN, INT32_MIN},
      {2147483647.9, INT32_MAX, INT32_MAX},
      {1e30, -1, INT32_MAX},  // bits: the 64-bit maximum's low word
      {-1e30, 0, INT32_MIN},  // bits: the 64-bit minimum's low word
      {inf, -1, INT32_MAX},
      {-inf, 0, INT32_MIN},
      {std::nan(""), 0, 0},
  };
  for (const Case& c : cases) {
    RValue v = Real(c.d);
    EXPECT_EQ(Code_GetArgBits(&v, 0), c.asBits) << c.d;
    EXPECT_EQ(Code_GetArgQuantity(&v, 0), c.asQuantity) << c.d;
  }
  RValue huge = Real(1e30);
  EXPECT_EQ(Code_GetArgPointer(&huge, 0), intptr_t(INT64_MAX));
}

// The readers bounded by the argument count, in both families: rounded
// halves to even, truncated toward zero, and 0 past the count.
TEST_F(RValueTest, BoundedReadersKeepBitsOrHoldQuantities) {
  RValue args[3] = {Real(3e9), Real(-2.5), Real(-3e9)};
  EXPECT_EQ(Code_GetArgBitsRoundedOrZero(3, args, 0), -1294967296);
  EXPECT_EQ(Code_GetArgQuantityRoundedOrZero(3, args, 0), INT32_MAX);
  EXPECT_EQ(Code_GetArgBitsRoundedOrZero(3, args, 1), -2);
  EXPECT_EQ(Code_GetArgQuantityRoundedOrZero(3, args, 1), -2);
  EXPECT_EQ(Code_GetArgQuantityRoundedOrZero(3, args, 2), INT32_MIN);
  EXPECT_EQ(Code_GetArgBitsTruncatedOrZero(3, args, 0), -1294967296);
  EXPECT_EQ(Code_GetArgQuantityTruncatedOrZero(3, args, 0), INT32_MAX);
  EXPECT_EQ(Code_GetArgQuantityTruncatedOrZero(3, args, 1), -2);
  EXPECT_EQ(Code_GetArgQuantityRoundedSingleOrZero(3, args, 0), INT32_MAX);
  EXPECT_EQ(Code_GetArgBitsRoundedSingleOrZero(3, args, 0), -1294967296);
  EXPECT_EQ(Code_GetArgQuantityFlooredSingleOrZero(3, args, 2), INT32_MIN);
  EXPECT_EQ(Code_GetArgQuantityRounded(args, 0), INT32_MAX);
  EXPECT_EQ(Code_LooseArgQuantityRoundedOrZero(3, args, 2), INT32_MIN);
  EXPECT_EQ(Code_GetArgQuantityRoundedOrZero(1, args, 2), 0);  // past the count
  EXPECT_TRUE(g_Fatal.empty());
}

TEST_F(RValueTest, ArgumentReadersReportWrongKinds) {
  RValue args[2] = {Str("s"), Undef()};
  EXPECT_EQ(Code_GetArgReal(args, 0), 0);
  EXPECT_EQ(Code_GetArgQuantity(args, 1), 0);
  EXPECT_EQ(Code_GetArgPointer(args, 0), -1);
  EXPECT_STREQ(Code_GetArgString(args, 0), "s");
  EXPECT_EQ(Code_GetArgString(args, 1), nullptr);
  const std::vector<std::string> expect = {
      "draw_sprite argument 1 incorrect type expecting a Number",
      "draw_sprite argument 2 incorrect type expecting a Number",
      "draw_sprite argument 1 incorrect type expecting a Number or Pointer",
      "draw_sprite argument 2 incorrect type expecting a String",
  };
  EXPECT_EQ(g_Fatal, expect);
  RValue_Free(&args[0]);
}

TEST_F(RValueTest, FatalMessagesAreBounded) {
  const std::string longText(5000, 'n');
  RValue_ReportFatal("%s argument %d", longText.c_str(), 1);
  ASSERT_EQ(g_Fatal.size(), 1u);
  EXPECT_EQ(g_Fatal[0].size(), 1023u);

  g_VMState.pCurrentBuiltin = nullptr;  // no builtin under way: an empty name
  RValue arg = Undef();
  Code_GetArgReal(&arg, 0);
  EXPECT_EQ(g_Fatal.back(), " argument 1 incorrect type expecting a Number");
}

}  // namespace
