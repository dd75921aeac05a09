/*
 * Exercises the hash table, the lists and the array templates, mainly for order, growth, reuse
 * after clearing and who frees what. Tests based on the fixture compare the memory manager's
 * totals before and after the body; containers are locals of the body, so their destructors have
 * run by the time the totals are compared. Where destruction matters, Tracked objects write their
 * ids to a log, which shows both which objects died and in what order. The death test stands apart
 * from the fixture, since its calls are meant to end the process.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Base/TStringList.h"
#include "Memory/cARRAY_CLASS.h"
#include "Memory/cARRAY_CLASS_NO_DELETE.h"
#include "Memory/cARRAY_MEMORY.h"
#include "Memory/cARRAY_STRUCTURE.h"
#include "Memory/Hash.h"
#include "Memory/List.h"
#include "Memory/MemoryManager.h"
#include "Memory/SLinkedList.h"

namespace {

// An owned object that records its destruction in a log.
struct Tracked {
  // First member, so it occupies the object's first bytes; one test fills it with a pattern to
  // show that array cleanup ignores the contents.
  uint32_t m_FirstWord;
  int m_Id;
  // Borrowed, and written to by the destructor, so the log must outlive the object. The tests
  // declare the log before the container for that reason.
  std::vector<int>* m_pLog;
  Tracked(int id, std::vector<int>* log, uint32_t firstWord = 0)
      : m_FirstWord(firstWord), m_Id(id), m_pLog(log) {}
  ~Tracked() { m_pLog->push_back(m_Id); }
};

// Checks that everything a test allocated through the memory manager was
// given back by the time it ends.
class Containers : public ::testing::Test {
 protected:
  void SetUp() override {
    // A snapshot rather than an assumed zero, so blocks held from before the test do not count
    // against it.
    m_Bytes = MemoryManager::BytesInUse();
    m_Blocks = MemoryManager::BlocksInUse();
  }
  void TearDown() override {
    EXPECT_EQ(MemoryManager::BytesInUse(), m_Bytes);
    EXPECT_EQ(MemoryManager::BlocksInUse(), m_Blocks);
  }
  uint32_t m_Bytes = 0, m_Blocks = 0;
};

// ---- Hash ----

TEST_F(Containers, HashCollidingKeysShareABucketAndUnlinkCleanly) {
  Hash<int> table(512);
  EXPECT_EQ(table.m_Mask, 511);
  int a = 1, b = 2, c = 3;
  // The bucket is the key masked with 511: 517 = 512 + 5 and 1029 = 2 * 512 + 5, so all three keys
  // land in bucket 5 and form one chain.
  table.Insert(5, &a);
  table.Insert(517, &b);
  table.Insert(1029, &c);
  HashBucket<int>* bucket = table.BucketOf(5);
  ASSERT_EQ(bucket, &table.m_pBuckets[5]);
  EXPECT_EQ(table.BucketOf(517), bucket);
  EXPECT_EQ(bucket->m_pFirst->m_Key, 5);
  EXPECT_EQ(bucket->m_pLast->m_Key, 1029);
  EXPECT_EQ(table.Find(517), &b);
  EXPECT_EQ(table.Find(1029), &c);
  EXPECT_EQ(table.Find(6), nullptr);

  // The middle node: its neighbours are linked to each other.
  EXPECT_EQ(table.Delete(517, 0), 1);
  EXPECT_EQ(bucket->m_pFirst->m_pNext, bucket->m_pLast);
  EXPECT_EQ(bucket->m_pLast->m_pPrev, bucket->m_pFirst);
  // The first node: 1029 stays findable.
  EXPECT_EQ(table.Delete(5, 0), 1);
  EXPECT_EQ(table.Find(5), nullptr);
  EXPECT_EQ(table.Find(1029), &c);
  EXPECT_EQ(table.m_Count, 1);
  EXPECT_EQ(table.Delete(5, 0), 0);
  EXPECT_EQ(table.Remove(517), 0);
  // The last node: the bucket is empty again and takes new nodes.
  EXPECT_EQ(table.Remove(1029), 1);
  EXPECT_EQ(bucket->m_pFirst, nullptr);
  EXPECT_EQ(bucket->m_pLast, nullptr);
  // Works only if removing the last node reset both ends of the bucket; a stale m_pLast would tie
  // the new node to one already removed.
  table.Add(517, &b);
  EXPECT_EQ(table.Find(517), &b);
  EXPECT_EQ(table.m_Count, 1);
  EXPECT_EQ(a + b + c, 6);  // values untouched by mode 0
}

// Keys need not be unique. A second entry goes behind the first in the chain and lookups start at
// the front, so it stays hidden until the older one is removed.
TEST_F(Containers, HashDuplicateKeysFindAndDeleteTheOldestFirst) {
  Hash<int> table(16);
  int first = 1, second = 2;
  table.Insert(7, &first);
  table.Add(7, &second);
  EXPECT_EQ(table.m_Count, 2);
  EXPECT_EQ(table.Find(7), &first);
  EXPECT_EQ(table.Remove(7), 1);
  EXPECT_EQ(table.Find(7), &second);
  EXPECT_EQ(table.m_Count, 1);
}

TEST_F(Containers, HashKeysUseTheirLowBits) {
  Hash<int> table(512);
  int v = 0;
  table.Insert(-1, &v);  // 0xFFFFFFFF: the last bucket
  EXPECT_EQ(table.m_pBuckets[511].m_pFirst->m_Key, -1);
  EXPECT_EQ(table.Find(-1), &v);
  // 511 and -1 share bucket 511, yet the lookup fails, because the whole key is compared and not
  // just its masked bits.
  EXPECT_EQ(table.Find(511), nullptr);
}

// The second argument of Delete chooses what happens to the value: 0 leaves it to the caller, 1
// deletes it as an object, 2 returns it to the memory manager. The mode must match how the value
// was obtained, so the stack object goes with 0 and the duplicated text with 2.
TEST_F(Containers, HashDeleteModesHandleTheValue) {
  std::vector<int> log;
  Hash<Tracked> objects(8);
  objects.Insert(1, new Tracked(1, &log));
  objects.Insert(2, new Tracked(2, &log));
  Tracked kept(3, &log);
  objects.Insert(3, &kept);
  EXPECT_EQ(objects.Delete(1, 1), 1);  // destroyed
  EXPECT_EQ(log, std::vector<int>{1});
  EXPECT_EQ(objects.Delete(3, 0), 1);  // left alone
  // Key 3 was unlinked on the line before, so this reports 0 and touches no value.
  EXPECT_EQ(objects.Delete(3, 7), 0);
  EXPECT_EQ(log, std::vector<int>{1});
  EXPECT_EQ(objects.Delete(2, 1), 1);
  EXPECT_EQ(log, (std::vector<int>{1, 2}));

  // Counted before the table exists, so the one block left at the end is the table's bucket array;
  // the text has been given back.
  const uint32_t blocks = MemoryManager::BlocksInUse();
  Hash<char> texts(8);
  texts.Insert(4, MemoryManager_StrDup("four", __FILE__, __LINE__));
  EXPECT_EQ(texts.Delete(4, 2), 1);  // freed through the memory manager
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks + 1);  // only the bucket array
}

TEST_F(Containers, HashClearFreesValuesAndKeepsTheBuckets) {
  Hash<char> texts(512);
  HashBucket<char>* const buckets = texts.m_pBuckets;
  // Counted after the table is built, so Clear has to return to this figure with the bucket array
  // still held.
  const uint32_t blocks = MemoryManager::BlocksInUse();
  // With mask 511 the keys go to buckets 5, 5, 9, 368 and 509, which covers a shared chain, single
  // nodes and a negative key.
  for (int key : {5, 517, 9, 70000, -3}) {
    texts.Insert(key, MemoryManager_StrDup("value", __FILE__, __LINE__));
  }
  texts.Clear(2);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
  EXPECT_EQ(texts.m_Count, 0);
  EXPECT_EQ(texts.m_pBuckets, buckets);
  for (int i = 0; i <= texts.m_Mask; ++i) {
    EXPECT_EQ(buckets[i].m_pFirst, nullptr);
    EXPECT_EQ(buckets[i].m_pLast, nullptr);
  }
  char* again = MemoryManager_StrDup("again", __FILE__, __LINE__);
  texts.Insert(5, again);
  EXPECT_EQ(texts.Find(5), again);
  // Gives back the text inserted after the first Clear, so that the fixture's totals match.
  texts.Clear(2);
}

// Keys 1, 513 and 1025 chain in bucket 1, while 0 and 3 sit alone in theirs. Clearing runs from
// bucket 511 down to 0 but follows each chain from its front, which gives 3, then 1, 513, 1025,
// then 0.
TEST_F(Containers, HashClearDestroysHighestBucketFirstEachChainInOrder) {
  std::vector<int> log;
  Hash<Tracked> objects(512);
  for (int key : {1, 0, 513, 3, 1025}) objects.Insert(key, new Tracked(key, &log));
  objects.Clear(1);
  EXPECT_EQ(log, (std::vector<int>{3, 1, 513, 1025, 0}));
  EXPECT_EQ(objects.m_Count, 0);
}

TEST_F(Containers, HashIteratorWalksBucketsUpAndChainsInInsertionOrder) {
  Hash<int> table(8);
  int values[6] = {0, 1, 2, 3, 4, 5};
  // Buckets: 6 <- key 6; 1 <- keys 9, 1, 17; 3 <- key 3; 0 <- key 8.
  const int keys[6] = {6, 9, 3, 1, 8, 17};
  for (int i = 0; i < 6; ++i) table.Insert(keys[i], &values[i]);

  std::vector<int> walked;
  HashIterator<int> it{0, nullptr, &table};
  // HashIterator_Advance looks for the next filled bucket, starting with m_Index itself. The loop
  // therefore follows a chain on its own and raises m_Index before asking again; without that step
  // it would get the same bucket's first node forever.
  for (int* v = HashIterator_Advance(&it); v != nullptr;) {
    walked.push_back(it.m_pNode->m_Key);
    EXPECT_EQ(v, it.m_pNode->m_pValue);
    it.m_pNode = it.m_pNode->m_pNext;
    if (it.m_pNode != nullptr) {
      v = it.m_pNode->m_pValue;
    } else {
      ++it.m_Index;
      v = HashIterator_Advance(&it);
    }
  }
  // Bucket 0 gives 8, bucket 1 gives 9, 1, 17 in the order they were inserted, bucket 3 gives 3
  // and bucket 6 gives 6.
  EXPECT_EQ(walked, (std::vector<int>{8, 9, 1, 17, 3, 6}));
  EXPECT_EQ(it.m_Index, -1);
  EXPECT_EQ(it.m_pNode, nullptr);
  EXPECT_EQ(HashIterator_Advance(&it), nullptr);  // stays at the end

  Hash<int> empty(4);
  HashIterator<int> none{0, nullptr, &empty};
  EXPECT_EQ(HashIterator_Advance(&none), nullptr);
  EXPECT_EQ(none.m_Index, -1);
}

// ---- List ----

TEST_F(Containers, ListRefusesDuplicatesAndDoublesWhenFull) {
  List<int> list;
  EXPECT_EQ(list.m_Capacity, 32);
  // Only the addresses are used, so the values stay unset.
  int items[40];
  EXPECT_EQ(list.Add(&items[0]), 0);
  EXPECT_EQ(list.Add(&items[0]), 0);
  EXPECT_EQ(list.m_Count, 1);
  // Add returns the item's index, and for a pointer already held the index it has. Items 1 to 31
  // fill the 32 slots without growth; the next one doubles the capacity to 64.
  for (int i = 1; i < 32; ++i) EXPECT_EQ(list.Add(&items[i]), i);
  EXPECT_EQ(list.m_Capacity, 32);
  EXPECT_EQ(list.Add(&items[32]), 32);
  EXPECT_EQ(list.m_Capacity, 64);
  EXPECT_EQ(list.m_Count, 33);
  EXPECT_EQ(list.Add(&items[17]), 17);
  EXPECT_EQ(list.Get(0), &items[0]);
  EXPECT_EQ(list.Get(32), &items[32]);
  EXPECT_EQ(list.Get(33), nullptr);
  EXPECT_EQ(list.Get(-1), nullptr);

  // Clear keeps the allocated array for reuse, yet old indexes read null and the next Add starts
  // at 0 again.
  int** const array = list.m_pItems;
  list.Clear();
  EXPECT_EQ(list.m_Count, 0);
  EXPECT_EQ(list.m_pItems, array);
  EXPECT_EQ(list.Get(0), nullptr);
  EXPECT_EQ(list.Add(&items[5]), 0);
}

// ---- SLinkedList ----

TEST_F(Containers, SLinkedListKeepsInsertionOrderAndRelinksOnRemove) {
  int a = 0, b = 0, c = 0, d = 0;
  SLinkedList<int> list;
  list.Add(&a);
  list.Add(&b);
  list.Add(&c);
  // Walked both ways because the next and previous links are separate; a fault in one would not
  // show in the other direction.
  std::vector<int*> forward, backward;
  for (auto* n = list.m_pFirst; n != nullptr; n = n->m_pNext) forward.push_back(n->m_pValue);
  for (auto* n = list.m_pLast; n != nullptr; n = n->m_pPrev) backward.push_back(n->m_pValue);
  EXPECT_EQ(forward, (std::vector<int*>{&a, &b, &c}));
  EXPECT_EQ(backward, (std::vector<int*>{&c, &b, &a}));

  EXPECT_EQ(list.Remove(&b), 1);
  EXPECT_EQ(list.m_Count, 2);
  EXPECT_EQ(list.m_pFirst->m_pNext, list.m_pLast);
  EXPECT_EQ(list.m_pLast->m_pPrev, list.m_pFirst);
  EXPECT_EQ(list.Remove(&d), 0);

  EXPECT_EQ(list.Remove(&a), 1);  // the first: c becomes the first
  EXPECT_EQ(list.m_pFirst->m_pValue, &c);
  EXPECT_EQ(list.m_pFirst->m_pPrev, nullptr);
  EXPECT_EQ(list.Remove(&c), 1);  // the last: the list is empty
  EXPECT_EQ(list.m_pFirst, nullptr);
  EXPECT_EQ(list.m_pLast, nullptr);
  EXPECT_EQ(list.m_Count, 0);
  // A node added to an emptied list must become both its first and its last.
  list.Add(&d);
  EXPECT_EQ(list.m_pFirst, list.m_pLast);
}

// Clear drops the nodes and leaves the values alone, so it suits borrowed objects, here one on the
// stack. ClearDelete destroys the values from first to last and is only for objects made with new.
// Unlike List, this list takes the same pointer twice.
TEST_F(Containers, SLinkedListClearKeepsValuesClearDeleteDestroysThem) {
  std::vector<int> log;
  Tracked kept(9, &log);
  SLinkedList<Tracked> list;
  list.Add(&kept);
  list.Add(&kept);
  list.Clear();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(list.m_pFirst, nullptr);
  EXPECT_EQ(list.m_pLast, nullptr);
  EXPECT_EQ(list.m_Count, 0);

  list.Add(new Tracked(1, &log));
  list.Add(new Tracked(2, &log));
  list.ClearDelete();
  EXPECT_EQ(log, (std::vector<int>{1, 2}));
  EXPECT_EQ(list.m_Count, 0);
}

// ---- cARRAY_CLASS ----

TEST_F(Containers, ArrayClassSetLengthZeroDestroysOwnedObjectsAndSkipsNullSlots) {
  std::vector<int> log;
  cARRAY_CLASS<Tracked> array;
  EXPECT_EQ(array.m_Length, 0);
  EXPECT_EQ(array.m_pArray, nullptr);
  array.SetLength(4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(array.Get(i), nullptr);
  array.Set(0, new Tracked(0, &log));
  array.Set(2, new Tracked(2, &log));
  array.Set(3, new Tracked(3, &log));
  // Length zero is the destroying form: filled slots are deleted in index order, the null slot 1
  // is passed over, and the array itself is released.
  array.SetLength(0);
  EXPECT_EQ(log, (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(array.m_Length, 0);
  EXPECT_EQ(array.m_pArray, nullptr);
  array.SetLength(0);  // no array: nothing to do
  EXPECT_EQ(log.size(), 3u);
}

// An element is "already gone" only when its slot is null; nothing is read
// from an object to decide whether it was destroyed.
TEST_F(Containers, ArrayClassTellsGoneElementsOnlyByTheirNullSlot) {
  std::vector<int> log;
  cARRAY_CLASS<Tracked> array;
  array.SetLength(3);
  array.Set(0, new Tracked(0, &log));
  array.Set(1, new Tracked(1, &log));
  // A live object whose first word is the heap's fill of released memory.
  array.Set(2, new Tracked(2, &log, 0xFEEEFEEEu));
  // Element 1 destroyed by its user, who clears the slot.
  delete array.Get(1);
  // Needed after the manual delete: a slot that still held the pointer would be destroyed a second
  // time by Free.
  array.Set(1, nullptr);
  array.Free();
  // Id 1 comes from the manual delete, then Free adds 0 and 2. Object 2 is destroyed in spite of
  // the pattern in its first word.
  EXPECT_EQ(log, (std::vector<int>{1, 0, 2}));
}

// Shrinking to a length above zero forgets the dropped pointers without deleting them, whereas
// length zero deletes what is still held. A caller that shrinks must keep its own pointer to the
// dropped objects, as this test does with second.
TEST_F(Containers, ArrayClassGrowsAndShrinksWithoutDestroying) {
  std::vector<int> log;
  cARRAY_CLASS<Tracked> array;
  array.SetLength(2);
  Tracked* const first = new Tracked(0, &log);
  Tracked* const second = new Tracked(1, &log);
  array.Set(0, first);
  array.Set(1, second);
  array.SetLength(40);  // moves the slots into a bigger block
  EXPECT_EQ(array.Get(0), first);
  EXPECT_EQ(array.Get(1), second);
  for (int i = 2; i < 40; ++i) EXPECT_EQ(array.Get(i), nullptr);
  EXPECT_EQ(array.Get(40), nullptr);

  array.SetLength(1);  // the dropped object is the user's to keep
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(array.Get(1), nullptr);
  array.SetLength(3);  // regrown slots read null, not the dropped object
  EXPECT_EQ(array.Get(1), nullptr);
  EXPECT_EQ(array.Get(2), nullptr);
  array.Set(7, second);  // outside: ignored
  // The array let go of this object when it shrank and ignored the Set at index 7, so the test
  // still owns it. Its id 1 is logged ahead of id 0, which SetLength(0) destroys.
  delete second;
  array.SetLength(0);
  EXPECT_EQ(log, (std::vector<int>{1, 0}));
}

// Built with a starting length and a growth step, the array picks slots itself: Add fills the
// lowest null slot and returns its index. Indexes are thus reused, and one kept after its object
// is gone may later name another object.
TEST_F(Containers, ArrayClassGrowingFormReusesTheLowestFreeSlot) {
  std::vector<int> log;
  cARRAY_CLASS<Tracked> groups(8, 8);
  EXPECT_EQ(groups.m_Length, 8);
  EXPECT_EQ(groups.m_Used, 0);
  EXPECT_EQ(groups.m_GrowStep, 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(groups.Get(i), nullptr);

  for (int i = 0; i < 4; ++i) EXPECT_EQ(groups.Add(new Tracked(i, &log)), i);
  delete groups.Get(2);
  groups.Set(2, nullptr);
  delete groups.Get(1);
  groups.Set(1, nullptr);
  // Slots 2 and 1 were emptied in that order, yet 1 is filled first, then 2. Slot 3 is still
  // taken, so the third object goes to 4.
  EXPECT_EQ(groups.Add(new Tracked(10, &log)), 1);
  EXPECT_EQ(groups.Add(new Tracked(11, &log)), 2);
  EXPECT_EQ(groups.Add(new Tracked(12, &log)), 4);
  EXPECT_EQ(groups.m_Used, 5);

  for (int i = 5; i < 8; ++i) EXPECT_EQ(groups.Add(new Tracked(100 + i, &log)), i);
  EXPECT_EQ(groups.m_Length, 8);
  EXPECT_EQ(groups.Add(new Tracked(108, &log)), 8);  // full: grows by the step
  EXPECT_EQ(groups.m_Length, 16);
  EXPECT_EQ(groups.Get(9), nullptr);

  // Forgets the two objects deleted by hand above, so the log shows only what Free destroys, in
  // slot order.
  log.clear();
  groups.Free();
  EXPECT_EQ(log, (std::vector<int>{0, 10, 11, 3, 12, 105, 106, 107, 108}));
  EXPECT_EQ(groups.m_Used, 0);
  EXPECT_EQ(groups.Add(new Tracked(20, &log)), 0);  // emptied arrays grow again
}

// ---- cARRAY_CLASS_NO_DELETE, cARRAY_STRUCTURE ----

TEST_F(Containers, ArrayNoDeleteOnlyClearsItsSlots) {
  std::vector<int> log;
  // Lives on the stack, so deleting it through the array would be an error; the empty log shows
  // that the array never does so.
  Tracked borrowed(1, &log);
  cARRAY_CLASS_NO_DELETE<Tracked> array;
  array.SetLength(3);
  array.Set(1, &borrowed);
  array.SetLength(5);
  EXPECT_EQ(array.Get(1), &borrowed);
  EXPECT_EQ(array.Get(4), nullptr);
  array.SetLength(0);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(array.m_Length, 0);
  EXPECT_EQ(array.m_pArray, nullptr);
}

TEST_F(Containers, ArrayStructureKeepsRecordsAndZeroesNewOnes) {
  struct Moment {
    int32_t time;
    double value;
  };
  cARRAY_STRUCTURE<Moment> moments;
  moments.SetLength(2);
  *moments.Get(0) = {10, 1.5};
  *moments.Get(1) = {20, 2.5};
  // Growth may move the records to another block, so the test calls Get afresh each time instead
  // of keeping a pointer.
  moments.SetLength(100);
  EXPECT_EQ(moments.Get(1)->time, 20);
  EXPECT_EQ(moments.Get(1)->value, 2.5);
  EXPECT_EQ(moments.Get(99)->time, 0);
  EXPECT_EQ(moments.Get(100), nullptr);
  moments.SetLength(1);
  moments.SetLength(2);  // the dropped record comes back zero
  EXPECT_EQ(moments.Get(1)->time, 0);
  EXPECT_EQ(moments.Get(1)->value, 0.0);
  EXPECT_EQ(moments.Get(0)->time, 10);
  moments.SetLength(0);
  EXPECT_EQ(moments.m_pArray, nullptr);
}

// The first length needs 0x40000000 * 8 = 0x200000000 bytes, which wraps to 0 in 32 bits, so a
// size worked out in that width would look tiny. The negative length and the huge pointer array
// must stop the process too.
TEST(ContainersDeathTest, ArrayLengthNoBlockCanHoldStops) {
  // This style runs the test binary again for each death check, so the expected stop happens in a
  // child process that does not inherit this one's threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  cARRAY_STRUCTURE<double> records;
  EXPECT_DEATH(records.SetLength(0x40000000), "");
  EXPECT_DEATH(records.SetLength(-1), "");
  cARRAY_CLASS<int> objects;
  EXPECT_DEATH(objects.SetLength(0x7FFFFFFF), "");
}

// ---- cARRAY_MEMORY ----

TEST_F(Containers, ArrayMemoryFreesOnlyManagedBlocks) {
  void* foreign = std::malloc(16);
  auto* block = static_cast<unsigned char*>(MemoryManager::Alloc(64, __FILE__, __LINE__, MemoryFill::Zero));
  // An aligned piece inside the block: the word in front holds bit 31 and
  // the distance.
  const uint32_t mark = 0x80000000u | 32u;
  // The mark takes up bytes 28 to 31, directly in front of the piece at block + 32, and its low
  // bits give the 32 bytes back to the start of the block.
  std::memcpy(block + 28, &mark, 4);
  // Counted before the array and its two managed entries exist, so Clear must release the array as
  // well as both entries to reach this figure again.
  const uint32_t blocks = MemoryManager::BlocksInUse();

  cARRAY_MEMORY<void> names;
  names.SetLength(5);
  names.Set(0, MemoryManager_StrDup("managed", __FILE__, __LINE__));
  names.Set(1, foreign);
  names.Set(3, block + 32);
  names.Set(4, MemoryManager::Alloc(8, __FILE__, __LINE__, MemoryFill::Zero));
  // Entries 0 and 4 go back to the memory manager. The malloc block in 1, the inner piece in 3 and
  // the null in 2 are left as they are.
  names.Clear();
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);  // the two managed ones freed
  EXPECT_EQ(MemoryManager::IsAllocated(block), 1);  // the piece's block lives
  EXPECT_EQ(names.m_Length, 0);
  EXPECT_EQ(names.m_pArray, nullptr);

  std::memset(foreign, 0x5A, 16);  // still ours: it was not freed
  std::free(foreign);
  // Clear left the block behind the piece alone, so the test frees it to balance the fixture's
  // totals.
  MemoryManager::Free(block);
}

// ---- TStringList ----

TEST_F(Containers, StringListWalksLinesAndRefillsAfterClear) {
  TStringList lines;
  // The second round shows that Clear leaves the list fit to take a new text.
  for (int round = 0; round < 2; ++round) {
    auto* text = static_cast<uint16_t*>(MemoryManager::Alloc(8 * 2, __FILE__, __LINE__, MemoryFill::Zero));
    const uint16_t chars[8] = {'a', 'b', 0, 0, 'c', 'd', 'e', 0};  // "ab", "", "cde"
    std::memcpy(text, chars, sizeof chars);
    // Hands the buffer to the list: the test never frees it, and the fixture's totals match only
    // because Clear does. The nodes merely point into it, so line pointers are of no use after
    // Clear.
    lines.m_pText = text;
    lines.Add(text);
    // Points straight at a terminator: an empty line still gets its own node, so the count is 3.
    lines.Add(text + 3);
    lines.Add(text + 4);
    EXPECT_EQ(lines.m_Count, 3);
    std::vector<uint16_t*> walked;
    for (auto* n = lines.m_pFirst; n != nullptr; n = n->m_pNext) walked.push_back(n->m_pLine);
    EXPECT_EQ(walked, (std::vector<uint16_t*>{text, text + 3, text + 4}));
    EXPECT_EQ(lines.m_pLast->m_pLine[2], 'e');
    lines.Clear();
    EXPECT_EQ(lines.m_pFirst, nullptr);
    EXPECT_EQ(lines.m_pLast, nullptr);
    EXPECT_EQ(lines.m_Count, 0);
    EXPECT_EQ(lines.m_pText, nullptr);
  }
  lines.Clear();  // a second clear frees nothing twice
}

}  // namespace
