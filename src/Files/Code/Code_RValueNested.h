// The nested byte forms of values, the saved-game form and the versioned
// data-structure texts, share one shape: a value's kind word and payload and,
// for an array, its row count and then each row's length and its values.
// These walks write and read that shape on a stack of their own, not the
// machine's, so a chain of a million nested arrays is written and read back
// like a short one; only memory bounds the depth.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "Files/Code/Code_RValue.h"
#include "Memory/MemoryManager.h"

// What a sink of RValue_WriteNested may leave out: a byte form nests for the
// kind word exactly 2 and marks no ends.
struct RValueNestedSink {
  static bool Nests(const RValue* value) { return value->kind == VALUE_ARRAY; }
  void RowEnd() {}
  void ArrayEnd() {}
};

// Writes a value in the nested shape. sink.Value(v) writes each value: for
// one that does not nest (sink.Nests), the whole value; sink.Count(n) writes
// an array's row count and each row's length, sink.RowEnd() and
// sink.ArrayEnd() mark where a row and an array end. A missing array, and
// one that holds itself through the values being written (a[0] = a, or a
// cycle of arrays), is written as an array without rows, so the form always
// ends and always reads back.
template <typename Sink>
void RValue_WriteNested(const RValue* value, Sink& sink) {
  struct Frame {
    const RValueArray* array;
    int32_t row;
    int32_t column;
    int32_t length;  // -1 until the row's length is written
  };
  std::vector<Frame> stack;
  // The arrays being written that more than one value holds. Only such an
  // array can come again inside itself: the first time it is met it is held
  // by the value above it on the path, the second time by another value in
  // its own rows, and no array on the path between has come twice.
  std::unordered_set<const RValueArray*> open;
  const auto write = [&](const RValue* v) {
    sink.Value(v);
    if (!sink.Nests(v)) return;
    const RValueArray* const array = v->pArray;
    if (array == nullptr || (array->refCount > 1 && !open.insert(array).second)) {
      sink.Count(0);
      sink.ArrayEnd();
      return;
    }
    sink.Count(array->rowCount);
    stack.push_back({array, 0, 0, -1});
  };
  write(value);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.length < 0) {
      if (top.row >= top.array->rowCount) {
        if (top.array->refCount > 1) open.erase(top.array);
        stack.pop_back();
        sink.ArrayEnd();
        continue;
      }
      const int32_t length = top.array->pRows[top.row].length;
      top.length = length > 0 ? length : 0;
      top.column = 0;
      sink.Count(top.length);
    }
    if (top.column >= top.length) {
      ++top.row;
      top.length = -1;
      sink.RowEnd();
      continue;
    }
    // May push a frame: `top` is not used after it.
    write(&top.array->pRows[top.row].pItems[top.column++]);
  }
}

// Reads the nested shape into a slot that holds no payload. source.Value(v)
// reads a value's kind word into v and, for one that is not an array, its
// payload; source.RowCount(&n) and source.RowLength(&n) read and check an
// array's counts; each gives false when it refuses what it read. Once
// source.Stop() is true nothing more is read: the rows and values not read
// stay empty (no items, values that read as the real 0). Each array read is
// owned by its slot. false when refused; what was read so far then stays in
// the slot for the caller to release.
template <typename Source>
bool RValue_ReadNested(RValue* slot, Source& source) {
  struct Frame {
    RValueArray* array;
    int32_t row;
    int32_t column;  // -1 until the row's length is read
  };
  std::vector<Frame> stack;
  const auto read = [&](RValue* v) -> bool {
    if (!source.Value(v)) return false;
    if (v->kind != VALUE_ARRAY) return true;
    v->pArray = nullptr;
    int32_t rowCount = 0;
    if (!source.RowCount(&rowCount)) return false;
    RValueArray* const array = RValueArray_Create(v);
    v->pArray = array;
    if (rowCount <= 0) return true;
    // Zero-filled rows are rows without items, and release cleanly.
    array->pRows = static_cast<RValueArrayRow*>(MemoryManager::Alloc(
        uint32_t(rowCount) * uint32_t(sizeof(RValueArrayRow)), __FILE__, __LINE__, MemoryFill::Zero));
    array->rowCount = rowCount;
    stack.push_back({array, 0, -1});
    return true;
  };
  if (!read(slot)) return false;
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.row >= top.array->rowCount || source.Stop()) {
      stack.pop_back();
      continue;
    }
    RValueArrayRow* const row = &top.array->pRows[top.row];
    if (top.column < 0) {
      int32_t length = 0;
      if (!source.RowLength(&length)) return false;
      if (length > 0) {
        // Zero-filled items read as the real 0 and release cleanly.
        row->pItems = static_cast<RValue*>(MemoryManager::Alloc(uint32_t(length) * uint32_t(sizeof(RValue)),
                                                                __FILE__, __LINE__, MemoryFill::Zero));
        row->length = length;
      }
      top.column = 0;
    }
    if (top.column >= row->length) {
      ++top.row;
      top.column = -1;
      continue;
    }
    // May push a frame: `top` is not used after it.
    if (!read(&row->pItems[top.column++])) return false;
  }
  return true;
}
