// Custom vertex formats: game code describes its own vertex layouts element by
// element; ending a format puts it in the format table and gives its id,
// 0x1000000 + its index. The batcher accepts such an id wherever it accepts a
// vertex size, and shader programs match a format's elements to their inputs.
#pragma once

#include <cstdint>

namespace gpu {
struct InputElementDesc;
}

constexpr int32_t kVertexFormatIdBase = 0x1000000;

enum : int32_t {
  VERTEX_TYPE_FLOAT1 = 1,
  VERTEX_TYPE_FLOAT2 = 2,
  VERTEX_TYPE_FLOAT3 = 3,
  VERTEX_TYPE_FLOAT4 = 4,
  VERTEX_TYPE_COLOUR = 5,
  VERTEX_TYPE_UBYTE4 = 6,
};
enum : int32_t {
  VERTEX_USAGE_POSITION = 1,
  VERTEX_USAGE_COLOUR = 2,
  VERTEX_USAGE_NORMAL = 3,
  VERTEX_USAGE_TEXCOORD = 4,
};

struct VertexFormatElement {
  uint32_t offset;
  int32_t type;
  int32_t usage;
  uint32_t bit;
};

struct VertexFormat {
  int32_t id;
  int32_t count;
  VertexFormatElement* elements;          // memory-manager block
  gpu::InputElementDesc* deviceElements;  // made when the format is ended
  uint32_t usageMask;
  uint32_t stride;
};

// Bytes of an element type; 0 for a type outside 1..6.
uint32_t VertexFormat_Type_Size(int32_t type);
// A new, empty, open format (not yet in the table).
VertexFormat* VertexFormat_Create();
void VertexFormat_Add_Element(VertexFormat* format, int32_t type, int32_t usage, uint32_t bit);
VertexFormat* VertexFormat_End(VertexFormat* format);
VertexFormat* VertexFormat_Get(int32_t id);
void VertexFormat_Swap_Endian(const VertexFormat* format, uint8_t* data, int32_t count, int32_t offset, int32_t length, bool wrap);
void VertexFormat_Free_All();

struct RValue;
class CInstance;
void F_VertexFormatBegin(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_VertexFormatAddPosition(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_VertexFormatAddPosition3D(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_VertexFormatAddColour(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_VertexFormatAddNormal(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_VertexFormatAddTextcoord(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_VertexFormatAddCustom(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_VertexFormatEnd(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);

// Registers vertex_format_begin, vertex_format_add_* and vertex_format_end,
// each with the argument count its routine accepts.
void Function_VertexFormat_Register();
