/*
 * Lets game code describe a vertex layout through builtin calls and keeps the ended layouts in a
 * table that grows by one pointer per format. One open format and the bit of its next element are
 * shared by the builtins, so the calls must come as begin, adds, end. Offsets and the stride grow
 * as elements arrive, which makes the order of the adds the order in memory. Each builtin first
 * sets its result to -1, and only a successful end replaces that with the format's id. The C++
 * side looks formats up by id, swaps the byte order of vertex data by them, and frees them all
 * together.
 */
#include "Files/Graphics_API/VertexFormat.h"

#include <cstdio>

#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Memory/MemoryManager.h"

// The table of ended formats.
static VertexFormat** g_VertexFormats = nullptr;
// Also the index of the next format to end, so an id is not given out twice until
// VertexFormat_Free_All sets this back to 0.
static int32_t g_VertexFormatCount = 0;

namespace {
// The format being built by the builtins (none when no format is open) and
// the bit of its next element (0 once 32 elements were added).
VertexFormat* s_pBuilding = nullptr;
uint32_t s_NextBit = 0;
}  // namespace

uint32_t VertexFormat_Type_Size(int32_t type) {
  switch (type) {
    case VERTEX_TYPE_FLOAT1: return 4;
    case VERTEX_TYPE_FLOAT2: return 8;
    case VERTEX_TYPE_FLOAT3: return 12;
    case VERTEX_TYPE_FLOAT4: return 16;
    case VERTEX_TYPE_COLOUR:
    case VERTEX_TYPE_UBYTE4: return 4;
    // An element of an unknown type would leave the stride as it was, so the next one would get
    // the same offset.
    default: return 0;
  }
}

// The zero fill is what makes the format empty: count, stride and usageMask start at 0 and
// elements at null, the state that VertexFormat_Add_Element builds on.
VertexFormat* VertexFormat_Create() {
  return static_cast<VertexFormat*>(MemoryManager::Alloc(sizeof(VertexFormat), __FILE__, __LINE__, MemoryFill::Zero));
}

// Each element starts where the stride stood before it. Adding FLOAT3, COLOUR and FLOAT2 gives
// offsets 0, 12 and 16 and a final stride of 24.
void VertexFormat_Add_Element(VertexFormat* format, int32_t type, int32_t usage, uint32_t bit) {
  if (format == nullptr) return;
  MemoryManager::Resize(&format->elements, static_cast<uint32_t>((format->count + 1) * sizeof(VertexFormatElement)), __FILE__, __LINE__);
  // Taken only after the resize, which is given the address of the pointer and so can replace the
  // block.
  VertexFormatElement& e = format->elements[format->count++];
  e.offset = format->stride;
  e.type = type;
  e.usage = usage;
  e.bit = bit;
  format->usageMask |= bit;
  format->stride += VertexFormat_Type_Size(type);
}

// Hands the format over to the table, which owns it from here on. The id comes from the count
// before it is raised: the third format gets 0x1000002.
VertexFormat* VertexFormat_End(VertexFormat* format) {
  if (format == nullptr) return nullptr;
  MemoryManager::Resize(&g_VertexFormats, static_cast<uint32_t>((g_VertexFormatCount + 1) * sizeof(VertexFormat*)), __FILE__, __LINE__);
  format->id = kVertexFormatIdBase + g_VertexFormatCount;
  g_VertexFormats[g_VertexFormatCount++] = format;
  VertexFormat_BuildInputElements(format);
  return format;
}

// Plain vertex sizes lie below the base and give null, which lets a caller tell them from ids. The
// result still belongs to the table.
VertexFormat* VertexFormat_Get(int32_t id) {
  if (id < kVertexFormatIdBase) return nullptr;
  const int32_t index = id - kVertexFormatIdBase;
  if (index >= g_VertexFormatCount) return nullptr;
  return g_VertexFormats[index];
}

// Counts the 4-byte units that are swapped on their own. A packed colour or four bytes is one
// unit, so its whole 32 bits are reversed together.
static uint32_t ComponentCount(int32_t type) {
  switch (type) {
    case VERTEX_TYPE_FLOAT2: return 2;
    case VERTEX_TYPE_FLOAT3: return 3;
    case VERTEX_TYPE_FLOAT4: return 4;
    case VERTEX_TYPE_FLOAT1:
    case VERTEX_TYPE_COLOUR:
    case VERTEX_TYPE_UBYTE4: return 1;
    default: return 0;
  }
}

// Reverses the bytes of each 4-byte component in place, for count vertices from byte offset on.
// With wrap, data is a ring of length bytes; without it, a negative length means no limit is
// known.
void VertexFormat_Swap_Endian(const VertexFormat* format, uint8_t* data, int32_t count, int32_t offset, int32_t length, bool wrap) {
  if (format == nullptr || data == nullptr || count <= 0 || format->stride == 0 || offset < 0) return;
  if (length < 0 && wrap) return;
  // 64-bit, so that stride times count cannot overflow in the limits below.
  const int64_t stride = format->stride;
  int64_t n = count;
  if (!wrap) {
    // Keeps only the vertices that fit whole: stride 20, offset 30 and length 100 leave 70 / 20 =
    // 3.
    if (length >= 0 && offset + stride * n > length) n = length > offset ? (length - offset) / stride : 0;
  } else {
    // At most one turn of the ring, since a byte reached twice would be swapped back.
    if (stride * n > length) n = length / stride;
    // A run that ends inside the buffer needs no modulo: in 100 bytes, 40 bytes from offset 40 end
    // at 80, but 80 bytes would end at 120 and wrap.
    if (offset + stride * n <= length) wrap = false;
  }
  const int64_t start = wrap ? offset % length : offset;
  for (int64_t v = 0; v < n; ++v) {
    for (int32_t e = 0; e < format->count; ++e) {
      const VertexFormatElement& el = format->elements[e];
      const uint32_t components = ComponentCount(el.type);
      for (uint32_t c = 0; c < components; ++c) {
        const int64_t at = start + v * stride + el.offset + c * 4;
        uint8_t* b[4];
        // Each byte is wrapped by itself because a component can straddle the end: with length 10,
        // one at 8 uses bytes 8, 9, 0 and 1.
        for (int k = 0; k < 4; ++k) b[k] = data + (wrap ? (at + k) % length : at + k);
        uint8_t t = *b[0];
        *b[0] = *b[3];
        *b[3] = t;
        t = *b[1];
        *b[1] = *b[2];
        *b[2] = t;
      }
    }
  }
}

// A format still open is not in the table yet, so it is freed separately. Pointers from
// VertexFormat_Get are dead afterwards, and ids start again at the base.
void VertexFormat_Free_All() {
  if (s_pBuilding != nullptr) {
    MemoryManager::Free(s_pBuilding->elements);
    MemoryManager::Free(s_pBuilding);
    s_pBuilding = nullptr;
  }
  for (int32_t i = 0; i < g_VertexFormatCount; ++i) {
    MemoryManager::Free(g_VertexFormats[i]->elements);
    MemoryManager::Free(g_VertexFormats[i]->deviceElements);
    MemoryManager::Free(g_VertexFormats[i]);
  }
  MemoryManager::Free(g_VertexFormats);
  g_VertexFormats = nullptr;
  g_VertexFormatCount = 0;
}

// --- Builtins -------------------------------------------------------------------------

namespace {

void Report(const char* routine, const char* text) {
  char message[128];
  std::snprintf(message, sizeof(message), "%s(): %s", routine, text);
  Code_RuntimeError(message, false);
}

// The checks every adding routine makes; true when an element may be added.
bool MayAdd(const char* routine, int argc, int expected) {
  if (argc != expected) {
    Report(routine, "Illegal argument count");
    return false;
  }
  if (s_pBuilding == nullptr) {
    Report(routine, "haven't started a new format.");
    return false;
  }
  if (s_NextBit == 0) {
    Report(routine, "Too many elements");
    return false;
  }
  return true;
}

void AddElement(const char* routine, int argc, int32_t type, int32_t usage) {
  if (!MayAdd(routine, argc, 0)) return;
  VertexFormat_Add_Element(s_pBuilding, type, usage, s_NextBit);
  // Unsigned shift: after the 32nd element the bit 0x80000000 moves out and leaves 0, which MayAdd
  // refuses.
  s_NextBit <<= 1;
}

}  // namespace

void F_VertexFormatBegin(RValue& Result, CInstance*, CInstance*, int argc, RValue*) {
  Code_ReturnReal(Result, -1.0);
  if (argc != 0) {
    Report("vertex_format_begin", "Illegal argument count");
    return;
  }
  if (s_pBuilding != nullptr) {
    Report("vertex_format_begin", "Can't start a new format, still creating another one.");
    return;
  }
  s_pBuilding = VertexFormat_Create();
  s_NextBit = 1;
}

void F_VertexFormatAddPosition(RValue& Result, CInstance*, CInstance*, int argc, RValue*) {
  Code_ReturnReal(Result, -1.0);
  AddElement("vertex_format_add_position", argc, VERTEX_TYPE_FLOAT2, VERTEX_USAGE_POSITION);
}

void F_VertexFormatAddPosition3D(RValue& Result, CInstance*, CInstance*, int argc, RValue*) {
  Code_ReturnReal(Result, -1.0);
  AddElement("vertex_format_add_position_3d", argc, VERTEX_TYPE_FLOAT3, VERTEX_USAGE_POSITION);
}

void F_VertexFormatAddColour(RValue& Result, CInstance*, CInstance*, int argc, RValue*) {
  Code_ReturnReal(Result, -1.0);
  AddElement("vertex_format_add_colour", argc, VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOUR);
}

void F_VertexFormatAddNormal(RValue& Result, CInstance*, CInstance*, int argc, RValue*) {
  Code_ReturnReal(Result, -1.0);
  AddElement("vertex_format_add_normal", argc, VERTEX_TYPE_FLOAT3, VERTEX_USAGE_NORMAL);
}

void F_VertexFormatAddTextcoord(RValue& Result, CInstance*, CInstance*, int argc, RValue*) {
  Code_ReturnReal(Result, -1.0);
  AddElement("vertex_format_add_textcoord", argc, VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD);
}

void F_VertexFormatAddCustom(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  if (!MayAdd("vertex_format_add_custom", argc, 2)) return;
  int32_t values[2] = {0, 0};
  bool reals = true;
  for (int i = 0; i < 2; ++i) {
    if (RValue_Kind(&arg[i]) == VALUE_REAL) {
      const double v = arg[i].val;
      // The range is tested before the conversion. NaN fails both comparisons and becomes 0, as do
      // values too large for 32 bits, and the checks below refuse 0.
      values[i] = (v > -2147483648.0 && v < 2147483648.0) ? Real_QuantityToInt32(v) : 0;
    } else {
      reals = false;
    }
  }
  // No return is needed: the argument that was not a real left a 0 behind, so a range check still
  // refuses it, with a second report.
  if (!reals) Report("vertex_format_add_custom", "incorrect formats.");
  if (values[0] < 1 || values[0] > 6) {
    Report("vertex_format_add_custom", "illegal types");
    return;
  }
  // Usages 5 to 14 have no name in the header's enum and can be given only through this routine.
  if (values[1] < 1 || values[1] > 14) {
    Report("vertex_format_add_custom", "illegal usage");
    return;
  }
  VertexFormat_Add_Element(s_pBuilding, values[0], values[1], s_NextBit);
  s_NextBit <<= 1;
}

void F_VertexFormatEnd(RValue& Result, CInstance*, CInstance*, int argc, RValue*) {
  Code_ReturnReal(Result, -1.0);
  if (argc != 0) {
    Report("vertex_format_end", "Illegal argument count");
    return;
  }
  if (s_pBuilding == nullptr) {
    Report("vertex_format_end", "Can't end format, you haven't started one yet.");
    return;
  }
  VertexFormat* format = VertexFormat_End(s_pBuilding);
  // The table owns the format now; keeping the pointer would make VertexFormat_Free_All free it
  // twice.
  s_pBuilding = nullptr;
  Code_ReturnReal(Result, format->id);
}

void Function_VertexFormat_Register() {
  // Game code calls each with the arguments its routine accepts: none, and
  // the type and usage for the custom element.
  static const BuiltinRecord kBuiltins[] = {
      {"vertex_format_begin", F_VertexFormatBegin, 0},
      {"vertex_format_add_position", F_VertexFormatAddPosition, 0},
      {"vertex_format_add_position_3d", F_VertexFormatAddPosition3D, 0},
      {"vertex_format_add_colour", F_VertexFormatAddColour, 0},
      {"vertex_format_add_normal", F_VertexFormatAddNormal, 0},
      {"vertex_format_add_textcoord", F_VertexFormatAddTextcoord, 0},
      {"vertex_format_add_custom", F_VertexFormatAddCustom, 2},
      {"vertex_format_end", F_VertexFormatEnd, 0},
  };
  Code_Function_AddTable(kBuiltins, sizeof kBuiltins / sizeof kBuiltins[0]);
}
