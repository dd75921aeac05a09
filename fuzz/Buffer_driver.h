// The buffer fuzz input: the bytes of a file that buffer_load takes in whole,
// after a short header that picks a second buffer's kind, alignment and size
// and a list of operations run on both buffers (typed reads at the cursor and
// at offsets, seeks, resizes, copies, fills, digests and base64 text). Shared
// by the fuzz target and the test that replays its corpus.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_RValue.h"

inline void BufferFuzz_Run(const uint8_t* data, size_t size) {
  if (size < 4) return;
  const int32_t type = data[0] % 5, alignment = data[1], otherSize = data[2];
  size_t opCount = data[3] % 32;
  data += 4;
  size -= 4;
  if (opCount > size) opCount = size;
  const uint8_t* ops = data;
  const uint8_t* file = data + opCount;
  const int32_t fileSize = int32_t(size - opCount);
  const int32_t loaded = Buffer_CreateEmpty();
  const int32_t other = Buffer_Create(otherSize, type, alignment);
  IBuffer* a = Buffer_Get(loaded);
  IBuffer* b = Buffer_Get(other);
  if (fileSize > 0) a->WriteMemoryAt(file, fileSize, 0, -1, 0);
  RValue value;
  RValue_SetReal(&value, 0.0);
  for (size_t i = 0; i < opCount; i++) {
    const uint8_t op = ops[i];
    IBuffer* target = (op & 0x80) ? b : a;
    const int32_t arg = int32_t(op & 0x0F) - 3;
    switch ((op >> 4) & 7) {
      case 0: target->Read(1 + (op & 0x0F), &value); break;
      case 1: target->Peek(arg * 3, 1 + (op & 0x0F), &value); break;
      case 2: target->Seek(op & 3, arg * 5); break;
      case 3: target->Resize(arg * 7); break;
      case 4: a->Copy(arg, arg * 9, b, arg * 2); b->Copy(arg * 2, -1, a, arg); break;
      case 5: RValue_Free(&value); RValue_SetReal(&value, arg); target->Fill(arg, arg * 11, 1 + (op & 7), &value, -1, true); break;
      case 6: RValue_Free(&value); target->MD5(&value, arg, arg * 13); target->SHA1(&value, arg, -1); break;
      case 7: RValue_Free(&value); target->Base64Encode(&value, arg, -1); break;
    }
    if (RValue_Kind(&value) == VALUE_STRING) {
      IBuffer* back = Buffer_Get(Buffer_CreateEmpty());
      back->Base64Decode(value.pString, arg, -1);
      back->Write(11, &value);
    }
  }
  RValue_Free(&value);
  Buffer_DeleteAll();
}
