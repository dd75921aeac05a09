// Vertex buffers and the vertex builder. The checked element writers find the
// element of the format being written that the builtin fills (any order within
// a vertex, every element once); the fast ones, bound in release mode, append
// their values with no check but the growth of the block.
#include "Files/Buffer/Buffer_Vertex.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Base/RealToInt.h"
#include "Files/Buffer/Buffer_Class.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/VertexFormat.h"
#include "Memory/MemoryManager.h"

namespace {

// The vertex buffer table: the index is the id game code holds, and a null slot is free. These ids
// are separate from those of the binary buffers.
VertexBuffer** s_Buffers = nullptr;
int32_t s_BufferSlots = 0;

void Fatal(const char* text) { Code_RuntimeError(text, true); }
bool IsReal(const RValue& v) { return RValue_Kind(&v) == VALUE_REAL; }

// An index argument: the real truncated, -1 when it is no 32-bit integer.
int32_t Index(const RValue& v) {
  // The -1 fails the range test of VertexBuffer_Get, so a bad number ends up as an ordinary
  // missing buffer.
  return Real_WithinToInt32(RValue_AsReal(&v), -1);
}

// Makes the block hold needed bytes, growing by half and one stride so that appending stays cheap:
// capacity 256 and stride 20 give 256 + 20 + 128 = 404. On false the buffer is unchanged. On true
// data may have moved, so pointers into it must be worked out afterwards.
bool Grow(VertexBuffer* b, uint64_t needed, uint32_t stride) {
  if (needed <= b->capacity) return true;
  uint64_t size = uint64_t(b->capacity) + stride + b->capacity / 2;
  if (size < needed) size = needed;
  if (size > kVertexBufferMaxBytes) return false;
  MemoryManager::Resize(&b->data, uint32_t(size), __FILE__, __LINE__);
  // Clears only the added tail, keeping the rule from VertexBuffer_Create that bytes not yet
  // written are 0.
  std::memset(b->data + b->capacity, 0, size_t(size - b->capacity));
  b->capacity = uint32_t(size);
  return true;
}

uint32_t ColourWord(double colour, double alpha) {
  const double a = alpha * 255.0;
  // The negated test also catches a NaN, which gives 0. Values at or above 255 are held there
  // before the conversion, so alpha 2 is as opaque as alpha 1.
  const uint32_t byte = !(a >= 0.0) ? 0u : a >= 255.0 ? 255u : uint32_t(Real_QuantityToInt32(a));
  const uint32_t rgb = uint32_t(Real_WithinToInt64(colour, 0));
  // Bits of the colour above the low 24 are dropped so they cannot mix with the alpha: colour
  // 0x0000FF with alpha 1 gives 0xFF0000FF.
  return (rgb & 0xFFFFFFu) | (byte << 24);
}

uint32_t ArgbWord(double value) {
  const uint32_t v = uint32_t(Real_WithinToInt64(value, 0));
  // Swaps the lowest byte with the third and keeps the other two: 0x80112233 becomes 0x80332211.
  // That puts red lowest, as in the words of ColourWord.
  return (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
}

uint8_t UByte(double value) {
  // Keeps the low eight bits and does not clamp: 300 becomes 44 and -1 becomes 255.
  return uint8_t(Real_WithinToInt64(value, 0));
}

// --- Checked element writers ---------------------------------------------------------------

// The place of the element a builtin fills (usage 0: any usage of the type),
// after the checks; null when an error was reported.
struct ElementSlot {
  // Filled by FindElement and passed to Written once the value is stored. The address is good only
  // until the buffer next grows.
  VertexBuffer* buffer;
  uint8_t* at;
  uint32_t bit;
};

// Does the checks shared by the checked writers and then picks the first element of the wanted
// type and usage that this vertex still lacks. With two matching texture coordinates in a format,
// the first call fills one, the second the other, and a third before the vertex is complete
// reports an error.
bool FindElement(int argc, const RValue* arg, int expected, int32_t usage, int32_t type, ElementSlot* slot) {
  if (argc != expected) {
    Fatal("VERTEX BUILDER: Illegal argument count");
    return false;
  }
  // The argument kinds are settled here, which lets WriteFloats read val directly afterwards.
  for (int i = 0; i < argc; ++i) {
    if (!IsReal(arg[i])) {
      Fatal("VERTEX BUILDER: Illegal argument type");
      return false;
    }
  }
  VertexBuffer* b = VertexBuffer_Get(Index(arg[0]));
  if (b == nullptr || b->frozen) {
    Fatal("VERTEX BUILDER: Illegal vertex buffer specified.");
    return false;
  }
  const VertexFormat* f = b->writing;
  if (f == nullptr) {
    Fatal("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
    return false;
  }
  // Room for the whole vertex is made at its first element, so later elements of the same vertex
  // cannot move the block. The address in the slot is worked out after this step for the same
  // reason.
  if (b->writtenMask == 0 && !VertexBuffer_Reserve(b, f->stride)) {
    Fatal("VERTEX BUILDER: Vertex buffer is too large");
    return false;
  }
  bool present = false;
  for (int32_t i = 0; i < f->count; ++i) {
    const VertexFormatElement& e = f->elements[i];
    if (e.type != type || (usage != 0 && e.usage != usage)) continue;
    // Remembers that the format has such an element, so that the error below can tell an element
    // written twice from one the format lacks.
    present = true;
    if ((b->writtenMask & e.bit) != 0) continue;
    *slot = {b, b->data + b->used + e.offset, e.bit};
    return true;
  }
  Fatal(present ? "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"
                : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
  return false;
}

// Marks the element as filled and, once the mask equals the format's usageMask, moves on by one
// stride. Until then used and vertexCount leave the unfinished vertex out.
void Written(const ElementSlot& slot) {
  VertexBuffer* b = slot.buffer;
  b->writtenMask |= slot.bit;
  if (b->writtenMask == b->writing->usageMask) {
    b->writtenMask = 0;
    b->used += b->writing->stride;
    ++b->vertexCount;
  }
}

void WriteFloats(int argc, const RValue* arg, int32_t usage, int32_t type, int n) {
  ElementSlot slot;
  // One more argument than values, since the first is the buffer.
  if (!FindElement(argc, arg, n + 1, usage, type, &slot)) return;
  for (int i = 0; i < n; ++i) {
    const float f = float(arg[1 + i].val);
    // Copied as bytes because an element's offset in the block need not be aligned for a float.
    std::memcpy(slot.at + 4 * i, &f, 4);
  }
  Written(slot);
}

// The word is built by the caller before the checks run; when they fail it is simply dropped.
void WriteWord(int argc, const RValue* arg, int expected, int32_t usage, int32_t type, uint32_t word) {
  ElementSlot slot;
  if (!FindElement(argc, arg, expected, usage, type, &slot)) return;
  std::memcpy(slot.at, &word, 4);
  Written(slot);
}

#define VB_ARGS RValue& Result, CInstance*, CInstance*, int argc, RValue* arg
#define VB_ROUTINE(name) void name(VB_ARGS)

VB_ROUTINE(F_VertexPosition) { Code_ReturnReal(Result, 0.0); WriteFloats(argc, arg, VERTEX_USAGE_POSITION, VERTEX_TYPE_FLOAT2, 2); }
VB_ROUTINE(F_VertexPosition3D) { Code_ReturnReal(Result, 0.0); WriteFloats(argc, arg, VERTEX_USAGE_POSITION, VERTEX_TYPE_FLOAT3, 3); }
VB_ROUTINE(F_VertexTexcoord) { Code_ReturnReal(Result, 0.0); WriteFloats(argc, arg, VERTEX_USAGE_TEXCOORD, VERTEX_TYPE_FLOAT2, 2); }
VB_ROUTINE(F_VertexNormal) { Code_ReturnReal(Result, 0.0); WriteFloats(argc, arg, VERTEX_USAGE_NORMAL, VERTEX_TYPE_FLOAT3, 3); }
// Usage 0 lets the plain float writers fill an element of their type whatever its usage, while the
// named ones above insist on theirs.
VB_ROUTINE(F_VertexFloat1) { Code_ReturnReal(Result, 0.0); WriteFloats(argc, arg, 0, VERTEX_TYPE_FLOAT1, 1); }
VB_ROUTINE(F_VertexFloat2) { Code_ReturnReal(Result, 0.0); WriteFloats(argc, arg, 0, VERTEX_TYPE_FLOAT2, 2); }
VB_ROUTINE(F_VertexFloat3) { Code_ReturnReal(Result, 0.0); WriteFloats(argc, arg, 0, VERTEX_TYPE_FLOAT3, 3); }
VB_ROUTINE(F_VertexFloat4) { Code_ReturnReal(Result, 0.0); WriteFloats(argc, arg, 0, VERTEX_TYPE_FLOAT4, 4); }
VB_ROUTINE(F_VertexColour) {
  Code_ReturnReal(Result, 0.0);
  // The count is tested here because the values are read before FindElement looks at it. The
  // stand-by 0 is never stored, as a wrong count is reported there.
  const uint32_t word = argc == 3 ? ColourWord(RValue_AsReal(&arg[1]), RValue_AsReal(&arg[2])) : 0;
  WriteWord(argc, arg, 3, VERTEX_USAGE_COLOUR, VERTEX_TYPE_COLOUR, word);
}
VB_ROUTINE(F_VertexArgb) {
  Code_ReturnReal(Result, 0.0);
  WriteWord(argc, arg, 2, VERTEX_USAGE_COLOUR, VERTEX_TYPE_COLOUR, argc == 2 ? ArgbWord(RValue_AsReal(&arg[1])) : 0);
}
VB_ROUTINE(F_VertexUbyte4) {
  Code_ReturnReal(Result, 0.0);
  uint32_t word = 0;
  if (argc == 5) {
    // The first value goes into the lowest byte: 1, 2, 3, 4 give 0x04030201.
    for (int i = 0; i < 4; ++i) word |= uint32_t(UByte(RValue_AsReal(&arg[1 + i]))) << (8 * i);
  }
  WriteWord(argc, arg, 5, 0, VERTEX_TYPE_UBYTE4, word);
}

// --- Fast element writers ------------------------------------------------------------------

void FastAppend(int argc, const RValue* arg, const void* bytes, uint32_t n) {
  // Appends at used and pays no heed to element offsets, so game code must supply the elements in
  // the order of the format. A missing buffer or a block that cannot grow drops the value without
  // an error.
  if (argc < 1) return;
  VertexBuffer* b = VertexBuffer_Get(Index(arg[0]));
  if (b == nullptr || b->data == nullptr) return;
  // Needed only for the stride that sizes the growth. A buffer that is not between begin and end
  // falls back on its finished format, or on a stride of 0.
  const VertexFormat* f = b->writing != nullptr ? b->writing : b->format;
  if (!Grow(b, uint64_t(b->used) + n, f != nullptr ? f->stride : 0)) return;
  std::memcpy(b->data + b->used, bytes, n);
  b->used += n;
  // Vertices are counted by calls and not by bytes: with three elements per vertex, the third
  // append finishes one. With no elements set, the counter just returns to 0 and no vertex is
  // counted.
  if (++b->elementCounter >= b->elementsPerVertex) {
    b->elementCounter = 0;
    if (b->elementsPerVertex > 0) ++b->vertexCount;
  }
}

void FastFloats(int argc, const RValue* arg, int n) {
  float f[4] = {0, 0, 0, 0};
  // Arguments that were not given count as 0, so the appended length stays right and later
  // elements keep their place.
  for (int i = 0; i < n; ++i) f[i] = 1 + i < argc ? float(RValue_AsReal(&arg[1 + i])) : 0.0f;
  FastAppend(argc, arg, f, uint32_t(n) * 4);
}

VB_ROUTINE(F_VertexFloat1_Fast) { Code_ReturnReal(Result, 0.0); FastFloats(argc, arg, 1); }
VB_ROUTINE(F_VertexFloat2_Fast) { Code_ReturnReal(Result, 0.0); FastFloats(argc, arg, 2); }
VB_ROUTINE(F_VertexFloat3_Fast) { Code_ReturnReal(Result, 0.0); FastFloats(argc, arg, 3); }
VB_ROUTINE(F_VertexFloat4_Fast) { Code_ReturnReal(Result, 0.0); FastFloats(argc, arg, 4); }
VB_ROUTINE(F_VertexColour_Fast) {
  Code_ReturnReal(Result, 0.0);
  // Missing arguments read as 0, so a call without an alpha appends a fully transparent colour.
  const uint32_t word = ColourWord(Code_LooseArgRealOrZero(argc, arg, 1), Code_LooseArgRealOrZero(argc, arg, 2));
  FastAppend(argc, arg, &word, 4);
}
VB_ROUTINE(F_VertexArgb_Fast) {
  Code_ReturnReal(Result, 0.0);
  const uint32_t word = ArgbWord(Code_LooseArgRealOrZero(argc, arg, 1));
  FastAppend(argc, arg, &word, 4);
}
VB_ROUTINE(F_VertexUbyte4_Fast) {
  Code_ReturnReal(Result, 0.0);
  uint8_t bytes[4];
  // Stored in argument order, the first value at the lowest address.
  for (int i = 0; i < 4; ++i) bytes[i] = UByte(Code_LooseArgRealOrZero(argc, arg, 1 + i));
  FastAppend(argc, arg, bytes, 4);
}

// --- Buffers ---------------------------------------------------------------------------------

VB_ROUTINE(F_VertexCreateBuffer) {
  // The failure result goes in first, so each early return below leaves -1 and only success
  // replaces it.
  Code_ReturnReal(Result, -1.0);
  (void)arg;
  if (argc != 0) return Fatal("vertex_create_buffer: Illegal argument count");
  Code_ReturnReal(Result, VertexBuffer_Create(32768));
}

VB_ROUTINE(F_VertexCreateBufferExt) {
  Code_ReturnReal(Result, -1.0);
  if (argc != 1) return Fatal("vertex_create_buffer: Illegal argument count");
  if (!IsReal(arg[0])) return Fatal("vertex_create_buffer: Illegal argument type");
  const double size = arg[0].val;
  // A size the block could never reach is refused rather than cut.
  if (size > double(kVertexBufferMaxBytes)) return Fatal("vertex_create_buffer: could not create vertex buffer");
  // Sizes below 256 are raised to 256, and so is a NaN, which fails both comparisons.
  Code_ReturnReal(Result, VertexBuffer_Create(size >= 256.0 ? uint32_t(Real_QuantityToInt32(size)) : 256u));
}

VB_ROUTINE(F_VertexDeleteBuffer) {
  Code_ReturnReal(Result, -1.0);
  if (argc != 1) return Fatal("vertex_delete_buffer: Illegal argument count");
  if (!IsReal(arg[0])) return Fatal("vertex_delete_buffer: Illegal argument type");
  if (VertexBuffer_Delete(Index(arg[0])) == 0) Fatal("vertex_delete_buffer: Invalid vertex buffer specified");
}

VB_ROUTINE(F_VertexBegin) {
  Code_ReturnReal(Result, 0.0);
  if (argc != 2) return Fatal("vertex_begin: Illegal argument count");
  if (!IsReal(arg[0]) || !IsReal(arg[1])) return Fatal("vertex_begin: Illegal argument type");
  VertexBuffer* b = VertexBuffer_Get(Index(arg[0]));
  if (b == nullptr || b->frozen) return Fatal("vertex_begin: Illegal vertex buffer specified.");
  VertexFormat* f = VertexFormat_Get(Index(arg[1]));
  if (f == nullptr) return Fatal("vertex_create_buffer: Illegal vertex format specified");
  // Starts over from the first byte and keeps the block with its capacity. The old format stays in
  // place until vertex_end replaces it.
  b->writtenMask = 0;
  b->writing = f;
  b->used = 0;
  b->vertexCount = 0;
  b->elementCounter = 0;
  // Used by the fast writers alone; the checked ones go by writtenMask.
  b->elementsPerVertex = f->count;
}

VB_ROUTINE(F_VertexEnd) {
  Code_ReturnReal(Result, 0.0);
  if (argc != 1) return Fatal("vertex_end: Illegal argument count");
  if (!IsReal(arg[0])) return Fatal("vertex_end: Illegal argument type");
  VertexBuffer* b = VertexBuffer_Get(Index(arg[0]));
  if (b == nullptr || b->frozen) return Fatal("vertex_end: Illegal vertex buffer specified.");
  // A mask that is not 0 means the current vertex still lacks an element, and its bytes are not
  // part of used.
  if (b->writtenMask != 0) return Fatal("vertex_end: Must finish writing vertex before end.");
  // Without a preceding begin there is nothing to take over, so a repeated vertex_end keeps the
  // format it had.
  if (b->writing != nullptr) b->format = b->writing;
  b->writing = nullptr;
}

bool IsTextureValue(const RValue& v) {
  const uint32_t k = RValue_Kind(&v);
  return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_PTR;
}
// A pointer is passed on as its bits and a number as a 64-bit integer, with -2 for one that does
// not fit.
int64_t TextureValue(const RValue& v) {
  if (RValue_Kind(&v) == VALUE_PTR) return int64_t(reinterpret_cast<intptr_t>(v.ptr));
  return Real_WithinToInt64(RValue_AsReal(&v), -2);
}

VB_ROUTINE(F_VertexSubmit) {
  Code_ReturnReal(Result, -1.0);
  if (argc != 3) return Fatal("vertex_submit: Illegal argument count");
  if (!IsReal(arg[0]) || !IsReal(arg[1]) || !IsTextureValue(arg[2])) return Fatal("vertex_submit: Illegal argument type");
  VertexBuffer* b = VertexBuffer_Get(Index(arg[0]));
  if (b == nullptr) return Fatal("vertex_submit: Illegal vertex buffer specified.");
  // The format is set by vertex_end or by the copies from binary buffers, so null means that
  // neither has happened yet.
  if (b->format == nullptr) return Fatal("vertex_submit: Must finish with vertex_end() before submitting.");
  const int32_t kind = Index(arg[1]);
  if (kind < PRIM_POINTLIST || kind > PRIM_TRIANGLESTRIP) return Fatal("vertex_submit: Primitive type error.");
  VertexBuffer_Submit(b, kind, TextureValue(arg[2]));
}

VB_ROUTINE(F_VertexSubmit_Fast) {
  Code_ReturnReal(Result, -1.0);
  if (argc < 3) return;
  VertexBuffer* b = VertexBuffer_Get(Index(arg[0]));
  // Missing formats and wrong primitive kinds need no test here, since VertexBuffer_Submit returns
  // on them without an error.
  if (b != nullptr) VertexBuffer_Submit(b, Index(arg[1]), TextureValue(arg[2]));
}

VB_ROUTINE(F_VertexFreeze) {
  Code_ReturnReal(Result, -1.0);
  if (argc != 1) return Fatal("vertex_freeze: Illegal argument count");
  if (!IsReal(arg[0])) return Fatal("vertex_freeze: Illegal argument type");
  VertexBuffer* b = VertexBuffer_Get(Index(arg[0]));
  if (b == nullptr || b->frozen) return Fatal("vertex_freeze: Illegal vertex buffer specified.");
  // Freezing in the middle of building is refused because the format is not handed over until
  // vertex_end.
  if (b->writing != nullptr) return Fatal("vertex_freeze: must end the vertex builder first");
  VertexBuffer_Freeze(b);
}

VB_ROUTINE(F_VertexFreeze_Fast) {
  Code_ReturnReal(Result, -1.0);
  if (argc < 1) return;
  if (VertexBuffer* b = VertexBuffer_Get(Index(arg[0]))) VertexBuffer_Freeze(b);
}

VB_ROUTINE(F_VertexGetNumber) {
  Code_ReturnReal(Result, 0.0);
  if (argc != 1) return Fatal("vertex_get_number: Illegal argument count");
  if (!IsReal(arg[0])) return Fatal("vertex_get_number: Illegal argument type");
  const VertexBuffer* b = VertexBuffer_Get(Index(arg[0]));
  if (b == nullptr) return Fatal("vertex_get_number: specified vertex buffer doesn't exists");
  // Counts finished vertices only; elements of a vertex still being written do not show.
  Code_ReturnReal(Result, b->vertexCount);
}

VB_ROUTINE(F_VertexGetBufferSize) {
  Code_ReturnReal(Result, 0.0);
  const VertexBuffer* b = argc >= 1 ? VertexBuffer_Get(Index(arg[0])) : nullptr;
  if (b == nullptr) {
    Code_ReturnReal(Result, -1.0);
    return Fatal("Vertex Buffer index is out of range");
  }
  // The size of the block in bytes, which is usually more than has been written.
  Code_ReturnReal(Result, b->capacity);
}

// The copies from binary buffers: a new vertex buffer holding size bytes of
// the binary buffer from offset (round its end when it wraps), count vertices
// of the format.
int32_t CopyFromBuffer(const IBuffer* source, VertexFormat* format, int32_t offset, uint32_t size, int32_t count) {
  // At least 256 bytes, the smallest size vertex_create_buffer_ext gives as well. A refused size
  // returns -1, which the null test below catches.
  const int32_t index = VertexBuffer_Create(size < 256 ? 256 : size);
  VertexBuffer* b = VertexBuffer_Get(index);
  if (b == nullptr) return -1;
  if (size > 0 && source->m_pData != nullptr && source->m_Size > 0) {
    // When a source that does not wrap runs out early, the rest of the new block keeps the zeros
    // it was created with; used and the vertex count still cover the full size asked for.
    Buffer_CopyWrapped(b->data, int32_t(b->capacity), source->m_pData, source->m_Size, offset, int32_t(size), 0, false,
                       source->Wraps());
  }
  b->used = size;
  b->vertexCount = count;
  b->format = format;
  // Lets the fast writers go on appending to the copy and count its vertices, although no begin
  // was called on it.
  b->elementsPerVertex = format->count;
  return index;
}

VB_ROUTINE(F_VertexCreateBufferFromBuffer) {
  Code_ReturnReal(Result, -1.0);
  if (argc != 2) return Fatal("vertex_create_buffer_from_buffer: Illegal argument count");
  if (!IsReal(arg[0]) || !IsReal(arg[1])) return Fatal("vertex_create_buffer_from_buffer: Illegal argument type");
  const IBuffer* source = Buffer_Get(Index(arg[0]));
  if (source == nullptr) return Fatal("vertex_create_buffer_from_buffer: specified buffer doesn't exists");
  VertexFormat* f = VertexFormat_Get(Index(arg[1]));
  if (f == nullptr) return Fatal("vertex_create_buffer_from_buffer: specified vertex format doesn't exist");
  const uint32_t used = source->m_UsedSize > 0 ? uint32_t(source->m_UsedSize) : 0u;
  // Only whole vertices count: 100 used bytes at stride 24 give 4. The 4 bytes left over are
  // copied too but belong to no vertex.
  const int32_t index = CopyFromBuffer(source, f, 0, used, f->stride > 0 ? int32_t(used / f->stride) : 0);
  if (index < 0) return Fatal("vertex_create_buffer_from_buffer: could not create vertex buffer");
  Code_ReturnReal(Result, index);
}

VB_ROUTINE(F_VertexCreateBufferFromBufferExt) {
  Code_ReturnReal(Result, -1.0);
  if (argc != 4) return Fatal("vertex_create_buffer_from_buffer_ext: Illegal argument count");
  for (int i = 0; i < 4; ++i) {
    if (!IsReal(arg[i])) return Fatal("vertex_create_buffer_from_buffer_ext: Illegal argument type");
  }
  const IBuffer* source = Buffer_Get(Index(arg[0]));
  if (source == nullptr) return Fatal("vertex_create_buffer_from_buffer_ext: specified buffer doesn't exists");
  VertexFormat* f = VertexFormat_Get(Index(arg[1]));
  if (f == nullptr) return Fatal("vertex_create_buffer_from_buffer_ext: specified vertex format doesn't exist");
  const int32_t offset = Index(arg[2]);
  const int32_t count = Index(arg[3]);
  // The offset must lie in the binary buffer and the vertices in a block.
  const uint64_t size = uint64_t(f->stride) * uint64_t(count < 0 ? 0 : count);
  int32_t index = -1;
  // An argument that failed to convert arrives as -1 and is refused here, so it ends in the same
  // error as a range that is too large.
  if (offset >= 0 && offset <= source->m_Size && count >= 0 && size <= kVertexBufferMaxBytes) {
    index = CopyFromBuffer(source, f, offset, uint32_t(size), count);
  }
  if (index < 0) return Fatal("vertex_create_buffer_from_buffer_ext: could not create vertex buffer");
  Code_ReturnReal(Result, index);
}

#undef VB_ROUTINE
#undef VB_ARGS

// One builtin with its two routines; Vertex_Register_Fast chooses between them.
struct Rebind {
  const char* name;
  TRoutine checked;
  TRoutine fast;
};
// Fast routines are shared between names, as they look at neither type nor usage: a position and a
// texture coordinate both append two floats. The names must match those in kVertexBuiltins,
// because the replacement is made by name.
const Rebind kRebinds[] = {
    {"vertex_position", F_VertexPosition, F_VertexFloat2_Fast},
    {"vertex_position_3d", F_VertexPosition3D, F_VertexFloat3_Fast},
    {"vertex_colour", F_VertexColour, F_VertexColour_Fast},
    {"vertex_argb", F_VertexArgb, F_VertexArgb_Fast},
    {"vertex_texcoord", F_VertexTexcoord, F_VertexFloat2_Fast},
    {"vertex_normal", F_VertexNormal, F_VertexFloat3_Fast},
    {"vertex_float1", F_VertexFloat1, F_VertexFloat1_Fast},
    {"vertex_float2", F_VertexFloat2, F_VertexFloat2_Fast},
    {"vertex_float3", F_VertexFloat3, F_VertexFloat3_Fast},
    {"vertex_float4", F_VertexFloat4, F_VertexFloat4_Fast},
    {"vertex_ubyte4", F_VertexUbyte4, F_VertexUbyte4_Fast},
    {"vertex_submit", F_VertexSubmit, F_VertexSubmit_Fast},
    {"vertex_freeze", F_VertexFreeze, F_VertexFreeze_Fast},
};

// The number is the argument count and agrees with the one each checked routine tests, the buffer
// included: vertex_position takes 3, the buffer and two values.
constexpr BuiltinRecord kVertexBuiltins[] = {
    {"vertex_create_buffer", F_VertexCreateBuffer, 0},
    {"vertex_create_buffer_ext", F_VertexCreateBufferExt, 1},
    {"vertex_delete_buffer", F_VertexDeleteBuffer, 1},
    {"vertex_begin", F_VertexBegin, 2},
    {"vertex_end", F_VertexEnd, 1},
    {"vertex_position", F_VertexPosition, 3},
    {"vertex_position_3d", F_VertexPosition3D, 4},
    {"vertex_colour", F_VertexColour, 3},
    {"vertex_argb", F_VertexArgb, 2},
    {"vertex_texcoord", F_VertexTexcoord, 3},
    {"vertex_normal", F_VertexNormal, 4},
    {"vertex_float1", F_VertexFloat1, 2},
    {"vertex_float2", F_VertexFloat2, 3},
    {"vertex_float3", F_VertexFloat3, 4},
    {"vertex_float4", F_VertexFloat4, 5},
    {"vertex_ubyte4", F_VertexUbyte4, 5},
    {"vertex_submit", F_VertexSubmit, 3},
    {"vertex_freeze", F_VertexFreeze, 1},
    {"vertex_get_number", F_VertexGetNumber, 1},
    {"vertex_get_buffer_size", F_VertexGetBufferSize, 1},
    {"vertex_create_buffer_from_buffer", F_VertexCreateBufferFromBuffer, 2},
    {"vertex_create_buffer_from_buffer_ext", F_VertexCreateBufferFromBufferExt, 4},
};

// Pieces of a submission: how many vertices one request takes and how many
// of them the next request repeats, so every piece holds whole primitives
// and strips go on with the winding they had.
void PieceShape(int kind, int32_t* length, int32_t* overlap) {
  switch (kind) {
    // An even length, so that no line is split between two pieces.
    case PRIM_LINELIST: *length = kMaxBatchVertices & ~1; *overlap = 0; break;
    // The last vertex is sent again as the first of the next piece, or the line joining the two
    // pieces would be missing.
    case PRIM_LINESTRIP: *length = kMaxBatchVertices; *overlap = 1; break;
    // Rounded down to a multiple of three: a limit of 1000 would give 999.
    case PRIM_TRIANGLELIST: *length = kMaxBatchVertices / 3 * 3; *overlap = 0; break;
    // Two repeated vertices carry the strip on, and the even length makes every piece start at an
    // even vertex. With length 10 the starts are 0, 8 and 16; an odd start would flip the winding
    // of the triangles.
    case PRIM_TRIANGLESTRIP: *length = kMaxBatchVertices & ~1; *overlap = 2; break;
    default: *length = kMaxBatchVertices; *overlap = 0; break;
  }
}

}  // namespace

// Takes the first free slot, so the id of a deleted buffer is used again. A size of 0 becomes 1,
// which gives Grow a real block to start from; one above the limit returns -1 and takes no slot.
int32_t VertexBuffer_Create(uint32_t size) {
  if (size == 0) size = 1;
  if (size > kVertexBufferMaxBytes) return -1;
  int32_t slot = 0;
  while (slot < s_BufferSlots && s_Buffers[slot] != nullptr) ++slot;
  if (slot == s_BufferSlots) {
    const int32_t grown = s_BufferSlots == 0 ? 32 : s_BufferSlots * 2;
    // This resize counts in bytes, hence the multiplication, and the new slots are set to null
    // because the search above takes null as free.
    MemoryManager::Resize(&s_Buffers, uint32_t(grown) * uint32_t(sizeof(VertexBuffer*)), __FILE__, __LINE__);
    for (int32_t i = s_BufferSlots; i < grown; ++i) s_Buffers[i] = nullptr;
    s_BufferSlots = grown;
  }
  // Zero fill is the initial state: no format, nothing written, not frozen, all counters at 0.
  VertexBuffer* b = static_cast<VertexBuffer*>(MemoryManager::Alloc(sizeof(VertexBuffer), __FILE__, __LINE__, MemoryFill::Zero));
  b->data = static_cast<uint8_t*>(MemoryManager::Alloc(size, __FILE__, __LINE__, MemoryFill::Zero));
  b->capacity = size;
  s_Buffers[slot] = b;
  return slot;
}

VertexBuffer* VertexBuffer_Get(int32_t index) {
  // Negative ids are turned away as well, which is how the -1 from Index becomes null.
  if (index < 0 || index >= s_BufferSlots) return nullptr;
  return s_Buffers[index];
}

// Frees the block before the record that points to it and then empties the slot. The result 0 for
// an id without a buffer is what vertex_delete_buffer turns into its error.
int VertexBuffer_Delete(int32_t index) {
  VertexBuffer* b = VertexBuffer_Get(index);
  if (b == nullptr) return 0;
  MemoryManager::Free(b->data);
  MemoryManager::Free(b);
  s_Buffers[index] = nullptr;
  return 1;
}

bool VertexBuffer_Reserve(VertexBuffer* buffer, uint32_t stride) {
  // Added in 64 bits so that a nearly full block cannot wrap round and look large enough.
  if (uint64_t(buffer->capacity) >= uint64_t(buffer->used) + stride) return true;
  return Grow(buffer, uint64_t(buffer->used) + stride, stride);
}

int64_t VertexBuffer_WholeVertices(const VertexBuffer* buffer) {
  const uint32_t stride = VertexBuffer_Stride(buffer);
  if (stride == 0) return 0;
  // The smaller of the counted vertices and those the bytes can hold, as the two may differ: a
  // count of 5 with 100 bytes at stride 24 gives 4. Without this a submission could read past the
  // written bytes.
  return std::min<int64_t>(buffer->vertexCount, buffer->used / stride);
}

// Copies the finished vertices into the batch, in several requests when there are more than one
// can take. The buffer itself is not changed, so it can be submitted again.
void VertexBuffer_Submit(VertexBuffer* buffer, int kind, int64_t texture) {
  const VertexFormat* f = buffer->format;
  // The checks are repeated here because vertex_submit in its fast form makes none of them.
  if (f == nullptr || f->stride == 0 || kind < PRIM_POINTLIST || kind > PRIM_TRIANGLESTRIP) return;
  // Whole primitives only: a stray tail would join the next submission of the
  // same kind.
  const int64_t count = GR_D3D_Whole_Primitive_Vertices(kind, VertexBuffer_WholeVertices(buffer));
  if (count <= 0) return;
  CTexture* t = GR_Texture_From_Value(texture);
  int32_t length = 0, overlap = 0;
  PieceShape(kind, &length, &overlap);
  // For a line strip of 25 vertices, a length of 10 and an overlap of 1, the pieces start at 0, 9
  // and 18 and hold 10, 10 and 7 vertices.
  for (int64_t start = 0;;) {
    const int32_t n = int32_t(count - start < length ? count - start : length);
    void* room = GR_D3D_Alloc_Vertices(kind, t, f->id, n);
    // Stops when the batch gives no room; pieces already copied stay submitted.
    if (room == nullptr) return;
    std::memcpy(room, buffer->data + size_t(start) * f->stride, size_t(n) * f->stride);
    // Tested before stepping on: a strip that ended exactly with this piece would otherwise send
    // its repeated vertices once more as a piece of their own.
    if (start + n >= count) return;
    start += length - overlap;
  }
}

void VertexBuffer_Freeze(VertexBuffer*) {}

void VertexBuffer_Release_Device_All() {}

void VertexBuffer_Free_All() {
  // Each buffer has to go before the table that leads to it. Resetting both fields lets a later
  // create start again with 32 slots.
  for (int32_t i = 0; i < s_BufferSlots; ++i) VertexBuffer_Delete(i);
  MemoryManager::Free(s_Buffers);
  s_Buffers = nullptr;
  s_BufferSlots = 0;
}

void Function_Vertex_Register() { Code_Function_AddTable(kVertexBuiltins); }

void Vertex_Register_Fast(bool fast) {
  // May be called in either direction at any time after registration, as each entry carries both
  // routines. Builtins not listed in kRebinds keep their checked form.
  for (const Rebind& r : kRebinds) Code_Function_Replace(r.name, fast ? r.fast : r.checked);
}

uint32_t VertexBuffer_Stride(const VertexBuffer* buffer) {
  // A stride of 0 stands for a buffer without a finished format, and VertexBuffer_WholeVertices
  // tests for it before dividing.
  return buffer->format != nullptr ? buffer->format->stride : 0;
}
