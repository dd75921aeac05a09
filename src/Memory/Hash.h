// Integer-keyed chained hash table. The bucket count is a power of two fixed
// at construction; a key lives in bucket (key AND mask), its low bits with no
// mixing, so callers that key by text turn it into an integer first
// (CRC32_String). Nodes are appended at the tail of their bucket and duplicate
// keys are allowed: Find returns the oldest entry of a key. No locking; a table
// is used from one thread at a time. All storage comes from the memory manager.
#pragma once

#include <cassert>
#include <cstdint>
#include <type_traits>

#include "Memory/MemoryManager.h"

template <typename T>
struct HashNode {
  HashNode* m_pPrev;
  HashNode* m_pNext;
  int32_t m_Key;
  T* m_pValue;
};

template <typename T>
struct HashBucket {
  HashNode<T>* m_pFirst;
  HashNode<T>* m_pLast;
};

// What Delete and Clear do with the value of a node they take out:
//   1 destroys the value object (delete), 2 frees it with MemoryManager::Free,
//   anything else leaves it alone.
template <typename T>
class Hash {
 public:
  HashBucket<T>* m_pBuckets;
  int32_t m_Mask;   // bucket count - 1
  int32_t m_Count;  // entries in the table

  explicit Hash(int32_t bucketCount) {
    assert(bucketCount > 0 && (bucketCount & (bucketCount - 1)) == 0);
    // A count beyond what one block can hold is refused by the memory manager.
    m_pBuckets = static_cast<HashBucket<T>*>(MemoryManager::Alloc(
        MemoryManager::ArrayBytes<HashBucket<T>>(bucketCount), __FILE__, __LINE__, MemoryFill::Zero));
    m_Mask = bucketCount - 1;
    m_Count = 0;
  }

  // Frees the nodes and the bucket array; the values are left to their owner,
  // who empties the table with Clear(1) or Clear(2) first when it owns them.
  ~Hash() {
    Clear(0);
    MemoryManager::Free(m_pBuckets);
    m_pBuckets = nullptr;
  }

  Hash(const Hash&) = delete;
  Hash& operator=(const Hash&) = delete;

  HashBucket<T>* BucketOf(int32_t key) const {
    return &m_pBuckets[uint32_t(key) & uint32_t(m_Mask)];
  }

  // Appends a node for key at the tail of its bucket; a key already present
  // gets a second node behind the first.
  HashNode<T>* Insert(int32_t key, T* value) {
    auto* node = static_cast<HashNode<T>*>(
        MemoryManager::Alloc(sizeof(HashNode<T>), __FILE__, __LINE__, MemoryFill::Zero));
    node->m_Key = key;
    node->m_pValue = value;
    HashBucket<T>* bucket = BucketOf(key);
    if (bucket->m_pFirst == nullptr) {
      bucket->m_pFirst = node;
    } else {
      node->m_pPrev = bucket->m_pLast;
      bucket->m_pLast->m_pNext = node;
    }
    bucket->m_pLast = node;
    ++m_Count;
    return node;
  }

  HashNode<T>* Add(int32_t key, T* value) { return Insert(key, value); }

  // Value of the first (oldest) node with key; null when there is none.
  T* Find(int32_t key) const {
    for (HashNode<T>* node = BucketOf(key)->m_pFirst; node != nullptr; node = node->m_pNext) {
      if (node->m_Key == key) return node->m_pValue;
    }
    return nullptr;
  }

  // Takes out the first node with key, handling its value by mode.
  // 1 when a node was found, else 0.
  int Delete(int32_t key, int mode) {
    HashNode<T>* node = BucketOf(key)->m_pFirst;
    while (node != nullptr && node->m_Key != key) node = node->m_pNext;
    if (node == nullptr) return 0;
    T* const value = node->m_pValue;
    RemoveNode(node);
    ReleaseValue(value, mode);
    return 1;
  }

  // Unlinks node from its bucket and frees it; its value is left alone.
  void RemoveNode(HashNode<T>* node) {
    HashBucket<T>* const bucket = BucketOf(node->m_Key);
    if (node->m_pPrev != nullptr) {
      node->m_pPrev->m_pNext = node->m_pNext;
    } else {
      bucket->m_pFirst = node->m_pNext;
    }
    if (node->m_pNext != nullptr) {
      node->m_pNext->m_pPrev = node->m_pPrev;
    } else {
      bucket->m_pLast = node->m_pPrev;
    }
    --m_Count;
    MemoryManager::Free(node);
  }

  int Remove(int32_t key) { return Delete(key, 0); }

  // Empties every bucket, highest index first, handling each value by mode.
  // A chain is detached before its values are released, so a destructor that
  // looks the table up meanwhile never meets a node being freed. The bucket
  // array stays.
  void Clear(int mode) {
    for (int32_t i = m_Mask; i >= 0; --i) {
      HashBucket<T>* bucket = &m_pBuckets[i];
      HashNode<T>* node = bucket->m_pFirst;
      bucket->m_pFirst = nullptr;
      bucket->m_pLast = nullptr;
      while (node != nullptr) {
        HashNode<T>* const next = node->m_pNext;
        T* const value = node->m_pValue;
        MemoryManager::Free(node);
        --m_Count;
        ReleaseValue(value, mode);
        node = next;
      }
    }
  }

 private:
  static void ReleaseValue(T* value, int mode) {
    if (mode == 1) {
      if constexpr (!std::is_void_v<T>) delete value;
    } else if (mode == 2) {
      MemoryManager::Free(const_cast<void*>(static_cast<const void*>(value)));
    }
  }
};

// A walk over a table: buckets in ascending index, each chain from its first
// node along m_pNext. Start with {0, nullptr, &table}; when a chain ends, set
// m_Index to the next bucket and advance again.
template <typename T>
struct HashIterator {
  int32_t m_Index;
  HashNode<T>* m_pNode;
  Hash<T>* m_pHash;
};

// From the iterator's bucket index, skips empty buckets and makes the first
// node of the next non-empty one current, returning its value. Past the last
// bucket the iterator is left at index -1 with no node and null is returned.
template <typename T>
T* HashIterator_Advance(HashIterator<T>* it) {
  const Hash<T>* const hash = it->m_pHash;
  int32_t index = it->m_Index;
  if (index >= 0) {
    while (index <= hash->m_Mask && hash->m_pBuckets[index].m_pFirst == nullptr) ++index;
  }
  if (index < 0 || index > hash->m_Mask) {
    it->m_Index = -1;
    it->m_pNode = nullptr;
    return nullptr;
  }
  it->m_Index = index;
  it->m_pNode = hash->m_pBuckets[index].m_pFirst;
  return it->m_pNode->m_pValue;
}
