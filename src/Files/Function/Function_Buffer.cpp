// The buffer builtins: each reads and checks its arguments, calls the buffer
// area and sets its result. The checks run in one order: the argument count,
// the kinds, then the buffer ids; a failed check is a run-time error that is
// not fatal, and the builtin keeps its default result.
#include "Files/Function/Function_Buffer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "Files/Base/RealToInt.h"
#include "Files/Buffer/Buffer_Async.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_CheckArguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Surface.h"

namespace {

// The texts of one builtin's checks.
struct BufferMessages {
  // Raised when the number of arguments differs from the length of the kinds string.
  const char* count;
  const char* type;
  // CheckArgs does not read this text. A builtin hands it to ArgBuffer, which uses the one in
  // kPlain when it is given none.
  const char* index;
};
constexpr BufferMessages kPlain = {"Illegal argument count", "Illegal argument type", "Illegal Buffer Index"};

// kinds: one letter an argument, 'n' a number, 's' a string, '*' anything.
bool CheckArgs(int argc, const RValue* arg, const char* kinds, const BufferMessages& text = kPlain) {
  // The length of kinds is the expected count, so "nn*" asks for exactly three arguments. This
  // test has to come before the loop, which uses argc to index both arg and kinds.
  if (argc != int(std::strlen(kinds))) {
    Code_RuntimeError(text.count, false);
    return false;
  }
  for (int i = 0; i < argc; i++) {
    // The kind is tested on the value itself, before a getter reads it as a number or a text. A
    // letter other than 'n', 's' or '*' would refuse whatever argument stands in its place.
    const bool ok = kinds[i] == '*' || (kinds[i] == 'n' && Builtin_IsNumber(&arg[i])) ||
                    (kinds[i] == 's' && RValue_Kind(&arg[i]) == VALUE_STRING);
    if (!ok) {
      Code_RuntimeError(text.type, false);
      return false;
    }
  }
  return true;
}

// The buffer named by argument i, or null after the run-time error.
IBuffer* ArgBuffer(const RValue* arg, int i, const char* message = kPlain.index) {
  // The argument is read without a test of its own, so CheckArgs must have accepted argument i as
  // a number first. After a null return the caller only has to leave, since the error has been
  // raised here.
  IBuffer* const buffer = Buffer_Get(Code_GetArgQuantity(arg, i));
  if (buffer == nullptr) Code_RuntimeError(message, false);
  return buffer;
}

// Turns a null text into an empty one, so the buffer methods that take a file name or an encoded
// text are never handed a null pointer from here.
const char* ArgText(const RValue* arg, int i) {
  const char* text = Code_GetArgString(arg, i);
  return text != nullptr ? text : "";
}

}  // namespace

void F_BUFFER_Create(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The failure value is set before the first check, so each early return below can be a plain
  // return and the script still gets -1.
  Code_ReturnReal(Result, -1.0);
  // The index text only fills the third field, since this builtin looks up no existing buffer.
  static constexpr BufferMessages kText = {"buffer_create: Illegal argument count",
                                           "buffer_create: Illegal argument type", kPlain.index};
  if (!CheckArgs(argc, arg, "nnn", kText)) return;
  // The size stays a double until its range is known, so 5000000000 is compared as it is and not
  // after narrowing to 32 bits. The lower test is written as a negation because a NaN fails every
  // comparison: !(NaN >= 1.0) is true and refuses it, where size < 1.0 would let it pass. A size
  // of 0.5 is refused and 1.0 is accepted.
  const double size = Code_GetArgReal(arg, 0);
  // A size the storage cannot hold is refused as an illegal size too.
  if (!(size >= 1.0) || size > double(kBufferMaxSize)) {
    Code_RuntimeError("buffer_create: Illegal size", false);
    return;
  }
  const int32_t alignment = Code_GetArgQuantity(arg, 2);
  // Both ends are allowed, and a power of two is not demanded: 1, 3 and 1024 pass, while 0 and
  // 1025 are refused.
  if (alignment < 1 || alignment > 1024) {
    Code_RuntimeError("buffer_create: Illegal alignment size", false);
    return;
  }
  // The script's order is size, second argument, alignment, the same as the call's. Of the second
  // argument only the kind has been checked here. Whatever Buffer_Create returns becomes the
  // result.
  Code_ReturnReal(Result, Buffer_Create(Real_QuantityToInt32(size), Code_GetArgQuantity(arg, 1), alignment));
}

void F_BUFFER_Delete(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (!CheckArgs(argc, arg, "n")) return;
  const int32_t id = Code_GetArgQuantity(arg, 0);
  // Uses Buffer_Get and not ArgBuffer, so deleting an id that names no buffer does nothing and
  // raises no error, unlike the other builtins that look up a buffer.
  IBuffer* const buffer = Buffer_Get(id);
  if (buffer == nullptr) return;
  // A buffer with a use count above zero is left as it is, and the script gets an error in place
  // of a delayed delete.
  if (buffer->m_UseCount > 0) {
    Code_RuntimeError("Cannot delete buffer, it's in use", false);
    return;
  }
  // A buffer a posted playback event still names (m_EventHolds) goes once
  // that event is over: until then its id names no buffer of the game's.
  Buffer_DeleteHeld(id, buffer->m_Serial);
}

void F_BUFFER_Write(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  // The third argument may be of any kind at this point, because the kind it needs depends on the
  // buffer type in the second. The test further down settles it.
  if (!CheckArgs(argc, arg, "nn*")) return;
  IBuffer* const buffer = ArgBuffer(arg, 0);
  if (buffer == nullptr) return;
  const int32_t type = Code_GetArgQuantity(arg, 1);
  // These two types take a string and every other type value takes a number. Nothing is converted:
  // the string "5" is refused for a numeric type, and the number 5 is refused for eBuffer_String.
  const bool wantsText = type == eBuffer_String || type == eBuffer_Text;
  if (wantsText ? RValue_Kind(&arg[2]) != VALUE_STRING : !Builtin_IsNumber(&arg[2])) {
    Code_RuntimeError("Wrong tql type for buffer type", false);
    return;
  }
  // The value goes on as an RValue, so Write does its own conversion to the type. From here on the
  // result is what Write returns, no longer the -1 set at the start.
  Code_ReturnReal(Result, buffer->Write(type, &arg[2]));
}

void F_BUFFER_Read(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (!CheckArgs(argc, arg, "nn")) return;
  // Read is given Result itself to fill and has no return value used here. The 0 set above is what
  // the script gets when a check fails.
  if (IBuffer* const buffer = ArgBuffer(arg, 0)) buffer->Read(Code_GetArgQuantity(arg, 1), &Result);
}

void F_BUFFER_Peek(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (!CheckArgs(argc, arg, "nnn")) return;
  // Works like buffer_read, with Result handed to the method, but takes two numbers after the
  // buffer id where buffer_read takes one.
  if (IBuffer* const buffer = ArgBuffer(arg, 0))
    buffer->Peek(Code_GetArgQuantity(arg, 1), Code_GetArgQuantity(arg, 2), &Result);
}

void F_BUFFER_Poke(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (!CheckArgs(argc, arg, "nnnn")) return;
  // The last argument was checked as a number, so unlike buffer_write this builtin does not accept
  // a string for any type. The result stays 0 whether or not the poke was made.
  if (IBuffer* const buffer = ArgBuffer(arg, 0))
    buffer->Poke(Code_GetArgQuantity(arg, 1), Code_GetArgQuantity(arg, 2), &arg[3]);
}

void F_BUFFER_Seek(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  if (!CheckArgs(argc, arg, "nnn")) return;
  if (IBuffer* const buffer = ArgBuffer(arg, 0))
    Code_ReturnReal(Result, buffer->Seek(Code_GetArgQuantity(arg, 1), Code_GetArgQuantity(arg, 2)));
}

void F_BUFFER_Tell(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  if (!CheckArgs(argc, arg, "n")) return;
  // Reads the cursor without moving it. The default of -1 lets a script tell a failed check from a
  // cursor at the start, which is 0.
  if (IBuffer* const buffer = ArgBuffer(arg, 0)) Code_ReturnReal(Result, buffer->m_Cursor);
}

void F_BUFFER_Get_Size(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  if (!CheckArgs(argc, arg, "n")) return;
  if (IBuffer* const buffer = ArgBuffer(arg, 0)) Code_ReturnReal(Result, buffer->m_Size);
}

void F_BUFFER_Resize(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (!CheckArgs(argc, arg, "nn")) return;
  // The result stays 0 in every case, so it tells the script nothing about the new size;
  // buffer_get_size reads that.
  if (IBuffer* const buffer = ArgBuffer(arg, 0)) buffer->Resize(Code_GetArgQuantity(arg, 1));
}

void F_BUFFER_Sizeof(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  if (!CheckArgs(argc, arg, "n")) return;
  // The argument is a buffer type, not a buffer id, so no buffer has to exist for this call.
  Code_ReturnReal(Result, Buffer_SizeOf(Code_GetArgQuantity(arg, 0)));
}

void F_BUFFER_Save(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (!CheckArgs(argc, arg, "ns")) return;
  // The same call as in buffer_save_ext, with 0 and -1 in the places where that builtin passes the
  // script's last two arguments.
  if (IBuffer* const buffer = ArgBuffer(arg, 0)) buffer->Save(ArgText(arg, 1), 0, -1);
}

void F_BUFFER_Save_Ext(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (!CheckArgs(argc, arg, "nsnn")) return;
  if (IBuffer* const buffer = ArgBuffer(arg, 0))
    buffer->Save(ArgText(arg, 1), Code_GetArgQuantity(arg, 2), Code_GetArgQuantity(arg, 3));
}

void F_BUFFER_Load(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  if (!CheckArgs(argc, arg, "s")) return;
  // Load works on an existing buffer, so an empty one is made first. Its id reaches the script
  // only after the load has succeeded.
  const int32_t id = Buffer_CreateEmpty();
  if (!Buffer_Get(id)->Load(ArgText(arg, 0), 0, -1, 0)) {
    // Without this delete the empty buffer would stay in existence under an id the script never
    // learns, since the result is still -1.
    Buffer_Delete(id);
    Code_RuntimeError("Cannot load buffer file", false);
    return;
  }
  Code_ReturnReal(Result, id);
}

void F_BUFFER_Load_Ext(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (!CheckArgs(argc, arg, "nsn")) return;
  // Loads into a buffer the script already owns, so there is nothing to delete afterwards and no
  // id to return. Only the last value passed to Load differs from the call in buffer_load.
  if (IBuffer* const buffer = ArgBuffer(arg, 0)) buffer->Load(ArgText(arg, 1), 0, -1, Code_GetArgQuantity(arg, 2));
}

void F_BUFFER_Load_Partial(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (!CheckArgs(argc, arg, "nsnnn")) return;
  // The full form of the load: the script supplies the values that buffer_load and buffer_load_ext
  // fix at 0 and -1.
  if (IBuffer* const buffer = ArgBuffer(arg, 0))
    buffer->Load(ArgText(arg, 1), Code_GetArgQuantity(arg, 2), Code_GetArgQuantity(arg, 3), Code_GetArgQuantity(arg, 4));
}

void F_BUFFER_Copy(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (!CheckArgs(argc, arg, "nnnnn")) return;
  // The source is looked up before the destination, so when both ids are wrong only the source is
  // reported.
  IBuffer* const source = ArgBuffer(arg, 0, "Illegal Source Buffer Index");
  if (source == nullptr) return;
  IBuffer* const dest = ArgBuffer(arg, 3, "Illegal Destination Buffer Index");
  if (dest == nullptr) return;
  // Compares the buffers found, which needs both lookups done first. A copy between two places in
  // one buffer is refused, even where the ranges would not overlap.
  if (source == dest) {
    Code_RuntimeError("Source and Destination buffers can't be the same", false);
    return;
  }
  source->Copy(Code_GetArgQuantity(arg, 1), Code_GetArgQuantity(arg, 2), dest, Code_GetArgQuantity(arg, 4));
}

void F_BUFFER_Fill(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (!CheckArgs(argc, arg, "nnnnn")) return;
  // The script's order is not that of Fill: the fifth argument goes in second place and the third
  // argument in third. The fill value is passed as an RValue and, by the kinds above, has to be a
  // number.
  if (IBuffer* const buffer = ArgBuffer(arg, 0))
    buffer->Fill(Code_GetArgQuantity(arg, 1), Code_GetArgQuantity(arg, 4), Code_GetArgQuantity(arg, 2), &arg[3], -1, true);
}

void F_BUFFER_MD5(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // A failed check leaves the result made from a null text, not a number as in most of this
  // family.
  Code_ReturnStringBlockOrNone(Result, nullptr);
  if (!CheckArgs(argc, arg, "nnn")) return;
  // MD5 writes the digest into Result itself, from the part of the buffer given by the two
  // numbers. buffer_sha1 follows the same path.
  if (IBuffer* const buffer = ArgBuffer(arg, 0)) buffer->MD5(&Result, Code_GetArgQuantity(arg, 1), Code_GetArgQuantity(arg, 2));
}

void F_BUFFER_SHA1(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnStringBlockOrNone(Result, nullptr);
  if (!CheckArgs(argc, arg, "nnn")) return;
  if (IBuffer* const buffer = ArgBuffer(arg, 0))
    buffer->SHA1(&Result, Code_GetArgQuantity(arg, 1), Code_GetArgQuantity(arg, 2));
}

void F_BUFFER_Base64_Encode(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Here the default is the number -1, unlike the two hash builtins, so a script can test for it
  // after a failed check.
  Code_ReturnReal(Result, -1.0);
  if (!CheckArgs(argc, arg, "nnn")) return;
  if (IBuffer* const buffer = ArgBuffer(arg, 0))
    buffer->Base64Encode(&Result, Code_GetArgQuantity(arg, 1), Code_GetArgQuantity(arg, 2));
}

void F_BUFFER_Base64_Decode(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  if (!CheckArgs(argc, arg, "s")) return;
  // Takes the same steps as buffer_load, with the encoded text in place of a file name: make an
  // empty buffer, fill it, and delete it again if the decoding fails.
  const int32_t id = Buffer_CreateEmpty();
  if (!Buffer_Get(id)->Base64Decode(ArgText(arg, 0), 0, -1)) {
    Buffer_Delete(id);
    Code_RuntimeError("Cannot load buffer file", false);
    return;
  }
  Code_ReturnReal(Result, id);
}

void F_BUFFER_Base64_Decode_Ext(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (!CheckArgs(argc, arg, "nsn")) return;
  // Decodes into an existing buffer, with the script's third argument in the place where
  // buffer_base64_decode passes 0.
  if (IBuffer* const buffer = ArgBuffer(arg, 0)) buffer->Base64Decode(ArgText(arg, 1), Code_GetArgQuantity(arg, 2), -1);
}

void F_BUFFER_Get_Address(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnPointer(Result, 0);
  static constexpr BufferMessages kText = {"buffer_get_address: Illegal argument count",
                                           "buffer_get_address: Illegal argument type",
                                           "buffer_get_address: Illegal Buffer Index"};
  if (!CheckArgs(argc, arg, "n", kText)) return;
  if (IBuffer* const buffer = ArgBuffer(arg, 0, kText.index)) {
    // The cast goes through intptr_t, the integer type made to hold a pointer, before widening to
    // 64 bits. The result is the value of m_pData at this moment: nothing here keeps the storage
    // in place, so a script should not count on it after the buffer is resized or deleted.
    Code_ReturnPointer(Result, int64_t(reinterpret_cast<intptr_t>(buffer->m_pData)));
  }
}

void F_BUFFER_Get_Surface(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  static constexpr BufferMessages kText = {"Error in buffer_get_surface(): Illegal argument count",
                                           "Error in buffer_get_surface(): Illegal argument type",
                                           "Error in buffer_get_surface(): Illegal Buffer Index"};
  if (!CheckArgs(argc, arg, "nnnnn", kText)) return;
  IBuffer* const buffer = ArgBuffer(arg, 0, kText.index);
  if (buffer == nullptr) return;
  const int32_t surface = Code_GetArgQuantity(arg, 1);
  // The surface is tested after the buffer, so a call with both wrong reports the buffer.
  // GetSurface is reached only with a surface that exists.
  if (GR_Surface_Exists(surface) == 0) {
    Code_RuntimeError("Error in buffer_get_surface(): surface does not exist", false);
    return;
  }
  buffer->GetSurface(surface, Code_GetArgQuantity(arg, 2), Code_GetArgQuantity(arg, 3), Code_GetArgQuantity(arg, 4));
}

void F_BUFFER_Set_Surface(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, -1.0);
  Code_RuntimeError("Error in buffer_set_surface(): Not yet implemented.", false);
}

// --- Buffers from vertex buffers ----------------------------------------------------------------

namespace {

// A vertex range to copy: the buffer's bytes from first vertex on, count
// vertices of stride bytes.
struct VertexRange {
  // Points at byte 0 of the vertex buffer, not at the first vertex wanted, so a reader must add
  // first * stride. The bytes still belong to the vertex buffer.
  const uint8_t* data;
  int64_t first;
  // Once ArgVertexRange has returned true this is at least 1, and first + count does not pass the
  // last whole vertex.
  int64_t count;
  int64_t stride;
};

// Checks the vertex buffer named by argument 0 and the range of arguments
// first and count (-1: the whole buffer); the texts carry the builtin's name.
bool ArgVertexRange(const char* name, bool copy, const RValue* arg, int first, int count, VertexRange* out) {
  std::string prefix = std::string(name) + ": ";
  // Returns false so that each check below can raise its error and leave in one statement.
  auto fail = [&](const char* text) {
    Code_RuntimeError((prefix + text).c_str(), false);
    return false;
  };
  const VertexBuffer* vb = VertexBuffer_Get(Code_GetArgQuantity(arg, 0));
  // The copy flag picks the wording of this error and the next two; the checks are the same for
  // all callers.
  if (vb == nullptr) return fail(copy ? "Illegal Vertex Buffer Index" : "Specified vertex buffer doesn't exist.");
  if (vb->frozen != 0)
    return fail(copy ? "Can't copy from frozen vertex buffer." : "Can't create buffer from frozen vertex buffer.");
  // Only vertices whose bytes were all written are copied.
  const int64_t vertices = VertexBuffer_WholeVertices(vb);
  // A buffer holding only part of its first vertex has no whole vertex and so counts as empty.
  if (vertices <= 0 || vb->data == nullptr)
    return fail(copy ? "Can't copy from empty vertex buffer." : "Can't create buffer from empty vertex buffer.");
  // The range starts as the whole buffer and is narrowed below if asked. A failure further down
  // leaves it half set, so a caller may use it only after a true return.
  out->data = vb->data;
  out->stride = VertexBuffer_Stride(vb);
  out->first = 0;
  out->count = vertices;
  // first and count are positions in the argument list, not vertex numbers; a negative first skips
  // the range arguments altogether.
  if (first >= 0) {
    const int64_t wanted = Code_GetArgQuantity(arg, count);
    const int64_t start = Code_GetArgQuantity(arg, first);
    if (wanted < 1) return fail("Specified number of verts invalid.");
    if (start < 0 || start >= vertices) return fail("Specified start vertex out of range.");
    out->first = start;
    // A count running past the end is cut short and not refused. With 10 whole vertices, start 8
    // and count 5 give 2 vertices; start 10 has already been refused above, so at least one is
    // left.
    out->count = std::min<int64_t>(wanted, vertices - start);
  }
  return true;
}

// buffer_create_from_vertex_buffer(_ext): a new buffer holding the vertices'
// bytes unchanged.
void CreateFromVertexBuffer(RValue& Result, const char* name, int argc, RValue* arg, bool ranged) {
  Code_ReturnReal(Result, -1.0);
  // The list has one entry for each argument, five with a range and three without. Its type is
  // spelled out because a bare braced list cannot be an operand of the conditional operator.
  if (!Builtin_CheckArguments(argc, arg, ranged ? std::initializer_list<int>{0, 0, 0, 0, 0}
                                                : std::initializer_list<int>{0, 0, 0}))
    return;
  VertexRange range;
  if (!ArgVertexRange(name, false, arg, ranged ? 3 : -1, ranged ? 4 : -1, &range)) return;
  const int32_t alignment = Code_GetArgQuantity(arg, 2);
  if (alignment < 1 || alignment > 1024) {
    Code_RuntimeError((std::string(name) + ": Illegal alignment size").c_str(), false);
    return;
  }
  // Multiplied in 64 bits so the limit test below sees the true size: 100000000 vertices of 24
  // bytes make 2400000000, more than an int32_t holds.
  const int64_t bytes = range.count * range.stride;
  // A size past INT32_MAX skips the create and uses -1 as the id, so both kinds of failure go
  // through the one lookup and null test below.
  const int32_t id = bytes <= INT32_MAX ? Buffer_Create(static_cast<int32_t>(bytes), Code_GetArgQuantity(arg, 1), alignment) : -1;
  IBuffer* const buffer = Buffer_Get(id);
  if (buffer == nullptr) {
    Code_RuntimeError("buffer_create_from_vertex_buffer: Error occurred created buffer", false);
    return;
  }
  // The source starts first * stride bytes in: first vertex 8 with a stride of 24 begins at byte
  // 192. The last 0 stands where buffer_copy_from_vertex_buffer passes the script's own offset
  // argument.
  buffer->WriteMemoryAt(range.data + range.first * range.stride, static_cast<int32_t>(bytes), 0,
                        static_cast<int32_t>(bytes), 0);
  Code_ReturnReal(Result, id);
}

}  // namespace

void F_BUFFER_Create_From_Vertex_Buffer(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  CreateFromVertexBuffer(Result, "buffer_create_from_vertex_buffer", argc, arg, false);
}

void F_BUFFER_Create_From_Vertex_Buffer_Ext(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  CreateFromVertexBuffer(Result, "buffer_create_from_vertex_buffer_ext", argc, arg, true);
}

void F_BUFFER_Copy_From_Vertex_Buffer(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (!Builtin_CheckArguments(argc, arg, {0, 0, 0, 0, 0})) return;
  static const char kName[] = "buffer_copy_from_vertex_buffer";
  VertexRange range;
  // Here the range comes second and third in the script's arguments, and it is not optional as it
  // is for the create builtins. It is checked before the destination buffer.
  if (!ArgVertexRange(kName, true, arg, 1, 2, &range)) return;
  IBuffer* const dest = Buffer_Get(Code_GetArgQuantity(arg, 3));
  if (dest == nullptr) {
    Code_RuntimeError("buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index", false);
    return;
  }
  const int64_t bytes = range.count * range.stride;
  // The size is cast to int32_t for the write, so a larger range stops here and leaves the
  // destination untouched.
  if (bytes > INT32_MAX) return;
  dest->WriteMemoryAt(range.data + range.first * range.stride, static_cast<int32_t>(bytes), 0,
                      static_cast<int32_t>(bytes), Code_GetArgQuantity(arg, 4));
}

// --- Asynchronous save and load -------------------------------------------------------------

void F_BUFFER_Save_Async(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  if (argc != 4) {
    Code_RuntimeError("Illegal argument count", false);
    return;
  }
  // The buffer is not looked up here: its id goes on as a number and Buffer_Async_Save deals with
  // it. The script gets that call's return value.
  Code_ReturnReal(Result, Buffer_Async_Save(Code_GetArgQuantity(arg, 0), Code_GetArgString(arg, 1), Code_GetArgQuantity(arg, 2),
                                    Code_GetArgQuantity(arg, 3)));
}

void F_BUFFER_Load_Async(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  if (argc != 4) {
    Code_RuntimeError("Illegal argument count", false);
    return;
  }
  Code_ReturnReal(Result, Buffer_Async_Load(Code_GetArgQuantity(arg, 0), Code_GetArgString(arg, 1), Code_GetArgQuantity(arg, 2),
                                    Code_GetArgQuantity(arg, 3)));
}

void F_BUFFER_Async_Group_Begin(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (argc != 1) {
    Code_RuntimeError("Illegal argument count", false);
    return;
  }
  // No handle for the group comes back, and the end call takes none, so the open group is state
  // held by the asynchronous area. The order of the script's calls is what ties begin, options and
  // end together.
  Buffer_Async_GroupBegin(Code_GetArgString(arg, 0));
}

void F_BUFFER_Async_Group_End(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, Buffer_Async_GroupEnd());
}

void F_BUFFER_Async_Group_Option(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (argc != 2) {
    Code_RuntimeError("Illegal argument count", false);
    return;
  }
  // The option's value is passed on as an RValue of whatever kind the script gave, so its meaning
  // is settled by Buffer_Async_GroupOption.
  Code_ReturnReal(Result, Buffer_Async_GroupOption(Code_GetArgString(arg, 0), &arg[1]));
}

namespace {

// Each row gives the script's name, the handler and its argument count. Most handlers test the
// count again themselves, so a change has to be made in both places: buffer_fill has 5 here and
// five letters in its kinds string.
const BuiltinRecord kBufferBuiltins[] = {
    {"buffer_create", F_BUFFER_Create, 3},
    {"buffer_delete", F_BUFFER_Delete, 1},
    {"buffer_write", F_BUFFER_Write, 3},
    {"buffer_read", F_BUFFER_Read, 2},
    {"buffer_peek", F_BUFFER_Peek, 3},
    {"buffer_poke", F_BUFFER_Poke, 4},
    {"buffer_seek", F_BUFFER_Seek, 3},
    {"buffer_tell", F_BUFFER_Tell, 1},
    {"buffer_get_size", F_BUFFER_Get_Size, 1},
    {"buffer_resize", F_BUFFER_Resize, 2},
    {"buffer_sizeof", F_BUFFER_Sizeof, 1},
    {"buffer_save", F_BUFFER_Save, 2},
    {"buffer_save_ext", F_BUFFER_Save_Ext, 4},
    {"buffer_load", F_BUFFER_Load, 1},
    {"buffer_load_ext", F_BUFFER_Load_Ext, 3},
    {"buffer_load_partial", F_BUFFER_Load_Partial, 5},
    {"buffer_copy", F_BUFFER_Copy, 5},
    {"buffer_fill", F_BUFFER_Fill, 5},
    {"buffer_md5", F_BUFFER_MD5, 3},
    {"buffer_sha1", F_BUFFER_SHA1, 3},
    {"buffer_base64_encode", F_BUFFER_Base64_Encode, 3},
    {"buffer_base64_decode", F_BUFFER_Base64_Decode, 1},
    {"buffer_base64_decode_ext", F_BUFFER_Base64_Decode_Ext, 3},
    {"buffer_get_address", F_BUFFER_Get_Address, 1},
    {"buffer_get_surface", F_BUFFER_Get_Surface, 5},
    {"buffer_set_surface", F_BUFFER_Set_Surface, 5},
    {"buffer_create_from_vertex_buffer", F_BUFFER_Create_From_Vertex_Buffer, 3},
    {"buffer_create_from_vertex_buffer_ext", F_BUFFER_Create_From_Vertex_Buffer_Ext, 5},
    {"buffer_copy_from_vertex_buffer", F_BUFFER_Copy_From_Vertex_Buffer, 5},
    {"buffer_save_async", F_BUFFER_Save_Async, 4},
    {"buffer_load_async", F_BUFFER_Load_Async, 4},
    {"buffer_async_group_begin", F_BUFFER_Async_Group_Begin, 1},
    {"buffer_async_group_end", F_BUFFER_Async_Group_End, 0},
    {"buffer_async_group_option", F_BUFFER_Async_Group_Option, 2},
};

}  // namespace

// The table has static storage, so its rows and names stay valid for the whole run of the program.
void Function_Buffer_Register() { Code_Function_AddTable(kBufferBuiltins); }
