/*
 * Turns a pair of vertex and pixel blobs into a device program and keeps its constants in CPU
 * memory until they are uploaded. Creation copies each blob's reflection, allocates constant
 * storage, then makes the device objects and the lookup tables, in that order, because the uniform
 * entries point into the storage. Choosing a shader just marks it pending; GR_Shader_Apply makes
 * it current and fills in matrices and lights, and uniform writes trigger that step first when a
 * change is waiting. GR_Shader_Apply_Constants later uploads the dirty buffers. Releasing device
 * objects keeps reflection and constant data, so a restore can rebuild everything from them.
 */
#include "Files/Graphics_API/ShadersM.h"

#include <cstring>
#include <strings.h>

#include "Files/Base/Console.h"
#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/RenderState.h"
#include "Files/Graphics_API/VertexFormat.h"
#include "Files/Graphics_API/D3DDeviceM.h"
#include "Files/Graphics_API/D3DStatesM.h"
#include "Memory/MemoryManager.h"

// Shared by every function here: the program list, the current and pending records, and the flag
// saying they differ. A record refers to its program by index into ppPrograms, not by pointer.
ShaderState g_ShaderState;

namespace {

// Indexed by usage number, so the order is part of the data: 1 is POSITION, 4 is TEXCOORD.
// Inserting a name in the middle would renumber the usages after it.
const char* const kSemanticNames[] = {"INVALID", "POSITION", "COLOR", "NORMAL", "TEXCOORD", "BLENDWEIGHT", "BLENDINDICES", "PSIZE",
                                      "TANGENT", "BINORMAL", "TESSFACTOR", "POSITIONT", "FOG", "DEPTH", "SAMPLE"};

// The device layouts of the built-in vertex sizes.
const gpu::InputElementDesc kLayout36[] = {
    {"POSITION", 0, gpu::Format::R32G32B32_Float, 0, 0, gpu::InputClassification::PerVertex, 0},
    {"NORMAL", 0, gpu::Format::R32G32B32_Float, 0, 12, gpu::InputClassification::PerVertex, 0},
    {"COLOR", 0, gpu::Format::R8G8B8A8_UNorm, 0, 24, gpu::InputClassification::PerVertex, 0},
    {"TEXCOORD", 0, gpu::Format::R32G32_Float, 0, 28, gpu::InputClassification::PerVertex, 0},
};
// Position takes bytes 0 to 11 and the packed colour 12 to 15, which makes up the 16.
const gpu::InputElementDesc kLayout16[] = {
    {"POSITION", 0, gpu::Format::R32G32B32_Float, 0, 0, gpu::InputClassification::PerVertex, 0},
    {"COLOR", 0, gpu::Format::R8G8B8A8_UNorm, 0, 12, gpu::InputClassification::PerVertex, 0},
};
// Listed by semantic, not by offset: in memory the texture coordinate comes first (0 to 7), then
// the colour (8 to 11), then the position (12 to 23).
const gpu::InputElementDesc kLayout24[] = {
    {"POSITION", 0, gpu::Format::R32G32B32_Float, 0, 12, gpu::InputClassification::PerVertex, 0},
    {"COLOR", 0, gpu::Format::R8G8B8A8_UNorm, 0, 8, gpu::InputClassification::PerVertex, 0},
    {"TEXCOORD", 0, gpu::Format::R32G32_Float, 0, 0, gpu::InputClassification::PerVertex, 0},
};

// A zero-filled array, or null for a count of 0, so an empty table needs no allocation and its
// loops run zero times.
template <typename T>
T* AllocArray(uint32_t count) {
  return count == 0 ? nullptr : static_cast<T*>(MemoryManager::Alloc(count * static_cast<uint32_t>(sizeof(T)), __FILE__, __LINE__, MemoryFill::Zero));
}

// Copies the bytes instead of casting the pointer, because an offset taken from a blob need not be
// a multiple of 4.
uint32_t Word(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// A blob read with bounds: every table, name and the bytecode must lie inside
// the bytes the caller says are readable.
class BlobReader {
 public:
  // Borrows the blob; the bytes must outlive the reader.
  BlobReader(const uint8_t* data, uint32_t size) : m_data(data), m_size(size) {}
  // Compares against the space left instead of adding offset and length, so a huge value cannot
  // wrap. With 100 readable bytes, offset 96 and 4 bytes pass, while offset 96 and 8 bytes fail.
  bool Has(uint32_t offset, uint64_t bytes) const { return offset <= m_size && bytes <= m_size - offset; }
  // Does no check of its own: the caller must first have covered these 4 bytes with Has.
  uint32_t At(uint32_t offset) const { return Word(m_data + offset); }
  // A copy of the NUL-terminated name at offset, or null when it runs off the end.
  char* Name(uint32_t offset) const {
    // Offset 0 stands for no name and gives null, as does an offset past the readable bytes.
    if (offset == 0 || offset >= m_size) return nullptr;
    const void* end = std::memchr(m_data + offset, 0, m_size - offset);
    if (end == nullptr) return nullptr;
    return MemoryManager_StrDup(reinterpret_cast<const char*>(m_data + offset), __FILE__, __LINE__);
  }

 private:
  const uint8_t* m_data;
  uint32_t m_size;
};

// Frees the names, the arrays and the bytecode. The names go first because they are reached
// through the arrays.
void FreeReflection(ShaderReflection& r) {
  for (uint32_t i = 0; i < r.bufferCount; ++i) MemoryManager::Free(r.buffers[i].name);
  for (uint32_t i = 0; i < r.variableCount; ++i) MemoryManager::Free(r.variables[i].name);
  for (uint32_t i = 0; i < r.samplerCount; ++i) MemoryManager::Free(r.samplers[i].name);
  for (uint32_t i = 0; i < r.inputCount; ++i) MemoryManager::Free(r.inputs[i].semantic);
  MemoryManager::Free(r.buffers);
  MemoryManager::Free(r.variables);
  MemoryManager::Free(r.samplers);
  MemoryManager::Free(r.inputs);
  MemoryManager::Free(r.bytecode);
  // Clearing the counts and pointers lets this run again on the same object.
  // GR_Shader_Create_Program depends on that: it frees both stages even when CopyReflection has
  // already emptied one.
  std::memset(&r, 0, sizeof(r));
}

// Copies a stage's reflection out of its blob. False (nothing kept) when any
// part of the blob lies outside the readable bytes.
bool CopyReflection(const uint8_t* blob, uint32_t size, ShaderReflection* out) {
  std::memset(out, 0, sizeof(*out));
  const BlobReader b(blob, size);
  // The fixed part is 13 words, the last one at byte 48, hence 52 bytes; the unchecked reads below
  // rely on this test.
  if (blob == nullptr || !b.Has(0, 52)) return false;
  for (int i = 0; i < 7; ++i) out->header[i] = b.At(static_cast<uint32_t>(i * 4));
  // No table is copied for this word, so the kept header says 0 here.
  out->header[4] = 0;
  const uint32_t nA = b.At(4), nB = b.At(8), nC = b.At(12), nE = b.At(20), codeLength = b.At(24);
  const uint32_t oA = b.At(28), oB = b.At(32), oC = b.At(36), oE = b.At(44), oCode = b.At(48);
  // Checks every table in full before anything is allocated, so the record reads below need no
  // tests of their own. The products are 64-bit because a large count times the record size could
  // wrap in 32 bits. An offset matters only when its count is not 0.
  if ((nA && !b.Has(oA, uint64_t{nA} * 20)) || (nB && !b.Has(oB, uint64_t{nB} * 32)) || (nC && !b.Has(oC, uint64_t{nC} * 12)) ||
      (nE && !b.Has(oE, uint64_t{nE} * 20)) || (codeLength && !b.Has(oCode, codeLength))) {
    return false;
  }
  // A missing name clears this flag but does not stop the loops. Each array is set together with
  // its count, so FreeReflection can release whatever was copied.
  bool ok = true;
  out->buffers = AllocArray<ShaderReflectionBuffer>(nA);
  out->bufferCount = nA;
  for (uint32_t i = 0; i < nA; ++i) {
    const uint32_t r = oA + i * 20;
    // A buffer may go without a name, as variables refer to it by number. Variables, samplers and
    // inputs must have one.
    out->buffers[i] = {b.Name(b.At(r)), b.At(r + 4), b.At(r + 16)};
  }
  out->variables = AllocArray<ShaderReflectionVariable>(nB);
  out->variableCount = nB;
  for (uint32_t i = 0; i < nB; ++i) {
    const uint32_t r = oB + i * 32;
    out->variables[i] = {b.Name(b.At(r)), b.At(r + 4), b.At(r + 8), b.At(r + 12), b.At(r + 16), b.At(r + 20), b.At(r + 24), b.At(r + 28)};
    ok = ok && out->variables[i].name != nullptr;
  }
  out->samplers = AllocArray<ShaderReflectionSampler>(nC);
  out->samplerCount = nC;
  for (uint32_t i = 0; i < nC; ++i) {
    const uint32_t r = oC + i * 12;
    out->samplers[i] = {b.Name(b.At(r)), b.At(r + 4)};
    ok = ok && out->samplers[i].name != nullptr;
  }
  out->inputs = AllocArray<ShaderReflectionInput>(nE);
  out->inputCount = nE;
  for (uint32_t i = 0; i < nE; ++i) {
    const uint32_t r = oE + i * 20;
    out->inputs[i] = {b.Name(b.At(r)), b.At(r + 4)};
    ok = ok && out->inputs[i].semantic != nullptr;
  }
  if (codeLength != 0) {
    out->bytecode = AllocArray<uint8_t>(codeLength);
    std::memcpy(out->bytecode, blob + oCode, codeLength);
    out->bytecodeLength = codeLength;
  }
  if (!ok) FreeReflection(*out);
  return ok;
}

// Lays the buffers out with the vertex stage first and the pixel stage after it; MakeTables uses
// the same numbering. With 2 vertex buffers, pixel buffer 0 is entry 2. The data blocks are
// allocated once per program and live until GR_Shader_Free_All, so constants survive the loss of
// the device objects.
void MakeBuffers(ShaderObject* p) {
  p->bufferCount = static_cast<int32_t>(p->vertex.bufferCount + p->pixel.bufferCount);
  p->buffers = AllocArray<ShaderConstantBuffer>(static_cast<uint32_t>(p->bufferCount));
  int32_t k = 0;
  for (int stage = 0; stage < 2; ++stage) {
    const ShaderReflection& r = stage == 0 ? p->vertex : p->pixel;
    for (uint32_t i = 0; i < r.bufferCount; ++i, ++k) {
      ShaderConstantBuffer& cb = p->buffers[k];
      cb.slot = r.buffers[i].slot;
      // Constant buffers are whole 16-byte registers, at most 64 KiB.
      cb.size = r.buffers[i].size > 65536 ? 65536 : r.buffers[i].size;
      cb.stage = static_cast<uint32_t>(stage);
      cb.data = AllocArray<uint8_t>(cb.size);
      cb.buffer = nullptr;
      cb.dirty = true;
    }
  }
}

// Makes the device side of each constant buffer. The buffers are created without initial contents,
// so each is marked dirty and the next GR_Shader_Apply_Constants fills it from the CPU copy.
void CreateBuffers(ShaderObject* p) {
  if (g_D3DState.device == nullptr) return;
  for (int32_t i = 0; i < p->bufferCount; ++i) {
    ShaderConstantBuffer& cb = p->buffers[i];
    ReleaseObject(cb.buffer);
    // Rounds up to whole 16-byte registers: 20 becomes 32, and 32 stays 32. The cap set in
    // MakeBuffers keeps the result within 65536.
    const uint32_t size = (cb.size + 15) & ~15u;
    if (size != 0) {
      const gpu::BufferDesc desc = {size, gpu::Usage::Default, gpu::BIND_CONSTANT_BUFFER, 0, 0, 0};
      GR_Check_HRESULT(g_D3DState.device->CreateBuffer(desc, nullptr, &cb.buffer));
    }
    cb.dirty = true;
  }
}

// Frees the lookup tables and sets their counts to 0, so lookups find nothing until MakeTables
// runs again. The uniforms' data belongs to the constant buffers and is left alone.
void FreeTables(ShaderObject* p) {
  for (int32_t i = 0; i < p->samplerCount; ++i) MemoryManager::Free(p->samplers[i].name);
  for (int32_t i = 0; i < p->uniformCount; ++i) MemoryManager::Free(p->uniforms[i].name);
  MemoryManager::Free(p->samplers);
  MemoryManager::Free(p->uniforms);
  MemoryManager::Free(p->semantics);
  p->samplers = nullptr;
  p->uniforms = nullptr;
  p->semantics = nullptr;
  p->samplerCount = p->uniformCount = p->semanticCount = 0;
}

// Builds the sampler, uniform and semantic tables from the kept reflection. A uniform handle is an
// index into this table. The same reflection yields the same order on each rebuild, so handles
// stored in a ShaderRecord or held by a caller still fit after a restore.
void MakeTables(ShaderObject* p) {
  FreeTables(p);
  p->samplerCount = static_cast<int32_t>(p->vertex.samplerCount + p->pixel.samplerCount);
  p->samplers = AllocArray<ShaderSamplerRecord>(static_cast<uint32_t>(p->samplerCount));
  int32_t k = 0;
  for (int stage = 0; stage < 2; ++stage) {
    const ShaderReflection& r = stage == 0 ? p->vertex : p->pixel;
    for (uint32_t i = 0; i < r.samplerCount; ++i) {
      p->samplers[k++] = {MemoryManager_StrDup(r.samplers[i].name, __FILE__, __LINE__), r.samplers[i].slot, static_cast<uint32_t>(stage)};
    }
  }
  p->uniforms = AllocArray<ShaderUniform>(p->vertex.variableCount + p->pixel.variableCount);
  k = 0;
  for (int stage = 0; stage < 2; ++stage) {
    const ShaderReflection& r = stage == 0 ? p->vertex : p->pixel;
    // Variables number buffers within their own stage; the base turns that into an index into the
    // joint array.
    const uint32_t base = stage == 0 ? 0 : p->vertex.bufferCount;
    const uint32_t stageBuffers = r.bufferCount;
    for (uint32_t i = 0; i < r.variableCount; ++i) {
      const ShaderReflectionVariable& v = r.variables[i];
      // A variable must name a buffer of its stage and lie inside it.
      if (v.buffer >= stageBuffers) continue;
      const ShaderConstantBuffer& cb = p->buffers[base + v.buffer];
      // Written as a subtraction so that it cannot wrap. In a 64-byte buffer, offset 48 with size
      // 16 passes and size 20 does not. A skipped variable uses up no handle, so uniformCount can
      // be smaller than the number of variables.
      if (v.offset > cb.size || v.size > cb.size - v.offset) continue;
      ShaderUniform& u = p->uniforms[k++];
      u.name = MemoryManager_StrDup(v.name, __FILE__, __LINE__);
      u.pData = cb.data + v.offset;
      u.buffer = base + v.buffer;
      u.offset = v.offset;
      u.size = v.size;
      u.kind = v.kind;
      u.columns = v.columns;
      u.rows = v.rows;
      u.elements = v.elements;
    }
  }
  p->uniformCount = k;
  p->semanticCount = static_cast<int32_t>(p->vertex.inputCount);
  p->semantics = AllocArray<ShaderSemantic>(p->vertex.inputCount);
  // Only the vertex stage's inputs matter here, since they are what an input layout has to feed.
  for (uint32_t i = 0; i < p->vertex.inputCount; ++i) {
    p->semantics[i] = {GR_Shader_Usage_From_Name(p->vertex.inputs[i].semantic), p->vertex.inputs[i].index};
  }
}

// The program behind a record, or null for no record, a record that did not compile (program -1)
// or an index past the list. The last case also covers records that outlive GR_Shader_Free_All,
// which sets the count to 0.
ShaderObject* ProgramOf(const ShaderRecord* shader) {
  if (shader == nullptr || shader->program < 0 || shader->program >= g_ShaderState.programCount) return nullptr;
  return g_ShaderState.ppPrograms[shader->program];
}

}  // namespace

// Compares without regard to case, over usages 1 to 12. Null, an unknown name, and also DEPTH and
// SAMPLE, give 4 (TEXCOORD).
uint8_t GR_Shader_Usage_From_Name(const char* name) {
  if (name == nullptr) return 4;
  for (uint8_t u = 1; u <= 12; ++u) {
    if (strcasecmp(name, kSemanticNames[u]) == 0) return u;
  }
  return 4;
}

// Unlike the search by name, this accepts all 15 entries, 0 to 14; anything else gives "INVALID".
const char* GR_Shader_Semantic_Name(int usage) {
  if (usage < 0 || usage > 14) return kSemanticNames[0];
  return kSemanticNames[usage];
}

// Drops all layouts and leaves the cache ready for use: with last at -1, the next request searches
// and then builds anew.
void InputLayoutCache_Release(InputLayoutCache* cache) {
  for (int32_t i = 0; i < cache->count; ++i) ReleaseObject(cache->entries[i].layout);
  MemoryManager::Free(cache->entries);
  cache->entries = nullptr;
  cache->count = 0;
  cache->last = -1;
}

// Returns the index of the new program, or -1 with nothing kept when either blob is malformed. The
// object starts zeroed, so freeing the pixel reflection is fine even if the vertex blob failed
// first and the pixel blob was not looked at.
int32_t GR_Shader_Create_Program(const uint8_t* vertexBlob, uint32_t vertexSize, const uint8_t* pixelBlob, uint32_t pixelSize) {
  ShaderObject* p = static_cast<ShaderObject*>(MemoryManager::Alloc(sizeof(ShaderObject), __FILE__, __LINE__, MemoryFill::Zero));
  if (!CopyReflection(vertexBlob, vertexSize, &p->vertex) || !CopyReflection(pixelBlob, pixelSize, &p->pixel)) {
    FreeReflection(p->vertex);
    FreeReflection(p->pixel);
    MemoryManager::Free(p);
    ErrorConsole->Output("Invalid shader blob\n");
    return -1;
  }
  p->layouts.last = -1;
  // Must come before the device objects are made: MakeTables checks each variable against these
  // buffers and stores pointers into their data.
  MakeBuffers(p);
  GR_Shader_Create_Device_Objects(p);
  MemoryManager::Resize(&g_ShaderState.ppPrograms, static_cast<uint32_t>((g_ShaderState.programCount + 1) * sizeof(ShaderObject*)), __FILE__, __LINE__);
  g_ShaderState.ppPrograms[g_ShaderState.programCount] = p;
  return g_ShaderState.programCount++;
}

// Used both for a new program and for a restore. Without a device just the tables are built, so
// uniforms can still be looked up and written, and the values wait in the CPU copy.
void GR_Shader_Create_Device_Objects(ShaderObject* p) {
  gpu::Device* device = g_D3DState.device;
  if (device != nullptr) {
    ReleaseObject(p->vertexShader);
    ReleaseObject(p->pixelShader);
    GR_Check_HRESULT(device->CreateVertexShader(p->vertex.bytecode, p->vertex.bytecodeLength, &p->vertexShader));
    GR_Check_HRESULT(device->CreatePixelShader(p->pixel.bytecode, p->pixel.bytecodeLength, &p->pixelShader));
    CreateBuffers(p);
  }
  MakeTables(p);
}

// Recreates every program's device objects after GR_Shader_Release_All. No blob is needed, since
// the bytecode was copied at creation.
void GR_Shader_Restore_All() {
  for (int32_t i = 0; i < g_ShaderState.programCount; ++i) GR_Shader_Create_Device_Objects(g_ShaderState.ppPrograms[i]);
}

// Lets go of everything tied to the device, plus the lookup tables. Until a restore, uniform and
// sampler lookups return -1 and writes by handle do nothing.
void GR_Shader_Release_All() {
  for (int32_t i = 0; i < g_ShaderState.programCount; ++i) {
    ShaderObject* p = g_ShaderState.ppPrograms[i];
    ReleaseObject(p->vertexShader);
    ReleaseObject(p->pixelShader);
    for (int32_t b = 0; b < p->bufferCount; ++b) ReleaseObject(p->buffers[b].buffer);
    FreeTables(p);
    InputLayoutCache_Release(&p->layouts);
  }
}

// Device objects must go first, as they are reached through the structures freed afterwards.
void GR_Shader_Free_All() {
  GR_Shader_Release_All();
  for (int32_t i = 0; i < g_ShaderState.programCount; ++i) {
    ShaderObject* p = g_ShaderState.ppPrograms[i];
    FreeReflection(p->vertex);
    FreeReflection(p->pixel);
    for (int32_t b = 0; b < p->bufferCount; ++b) MemoryManager::Free(p->buffers[b].data);
    MemoryManager::Free(p->buffers);
    MemoryManager::Free(p);
  }
  MemoryManager::Free(g_ShaderState.ppPrograms);
  g_ShaderState.ppPrograms = nullptr;
  g_ShaderState.programCount = 0;
  g_ShaderState.pCurrent = g_ShaderState.pPending = nullptr;
  g_ShaderState.changed = false;
}

// Returns the handle of the first match, or -1. A leading underscore in the shader's name may be
// left out: "_Tint" is found by "Tint". Vertex uniforms are listed first, so a name used in both
// stages yields the vertex one.
int32_t GR_Shader_Find_Uniform(const ShaderRecord* shader, const char* name) {
  const ShaderObject* p = ProgramOf(shader);
  if (p == nullptr || name == nullptr) return -1;
  for (int32_t i = 0; i < p->uniformCount; ++i) {
    const char* n = p->uniforms[i].name;
    if (std::strcmp(n, name) == 0 || (n[0] == '_' && std::strcmp(n + 1, name) == 0)) return i;
  }
  return -1;
}

// Returns the device slot of the sampler, not its place in the table. The prefix "sampler__" is
// optional in the lookup: "sampler__Mask" is found by "Mask".
int32_t GR_Shader_Find_Sampler(const ShaderRecord* shader, const char* name) {
  const ShaderObject* p = ProgramOf(shader);
  if (p == nullptr || name == nullptr) return -1;
  for (int32_t i = 0; i < p->samplerCount; ++i) {
    const char* n = p->samplers[i].name;
    if (std::strcmp(n, name) == 0 || (std::strncmp(n, "sampler__", 9) == 0 && std::strcmp(n + 9, name) == 0)) {
      return static_cast<int32_t>(p->samplers[i].slot);
    }
  }
  return -1;
}

// Stores n bytes into the CPU copy and marks the buffer for upload; the device is not touched. A
// handle of -1 is ignored, so callers may pass the result of a failed lookup straight in.
void GR_Shader_Write_Uniform(ShaderObject* p, int32_t handle, const void* data, uint32_t n) {
  if (p == nullptr || handle < 0 || handle >= p->uniformCount || data == nullptr) return;
  const ShaderUniform& u = p->uniforms[handle];
  const uint8_t* src = static_cast<const uint8_t*>(data);
  // No write leaves the uniform's own bytes.
  if (u.columns != 4 && u.elements != 0 && u.rows == 1 && u.columns != 0) {
    // Arrays of short vectors: each element starts its own 16-byte register.
    const uint32_t elementBytes = u.columns * 4;
    // Source elements are tightly packed while targets sit 16 bytes apart. For 3-column elements
    // and n = 20, one whole element goes to offset 0 and the remaining 8 bytes go to offset 16.
    const uint32_t whole = n / elementBytes;
    uint32_t r = 0;
    for (; r < whole && r * 16 < u.size; ++r) {
      const uint32_t room = u.size - r * 16;
      std::memcpy(u.pData + r * 16, src + r * elementBytes, elementBytes < room ? elementBytes : room);
    }
    const uint32_t rest = n - whole * elementBytes;
    // A partial last element is written only if all whole ones fitted; otherwise the array is
    // already full.
    if (rest != 0 && r == whole && r * 16 < u.size) {
      const uint32_t room = u.size - r * 16;
      std::memcpy(u.pData + r * 16, src + whole * elementBytes, rest < room ? rest : room);
    }
  } else if (g_ShaderState.pCurrent != nullptr && g_ShaderState.pCurrent->kind == 1 && u.columns == 4 && u.rows == 4 && u.kind == 5) {
    // 4 x 4 matrices arrive transposed.
    for (uint32_t m = 0; (m + 1) * 64 <= n && (m + 1) * 64 <= u.size; ++m) {
      // Goes through a copy, so the source needs no float alignment. Element 1 of the input lands
      // at element 4 of the output. Only whole matrices are written: n = 100 stores one.
      float in[16], out[16];
      std::memcpy(in, src + m * 64, 64);
      for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) out[row * 4 + col] = in[col * 4 + row];
      }
      std::memcpy(u.pData + m * 64, out, 64);
    }
  } else {
    std::memcpy(u.pData, src, n < u.size ? n : u.size);
  }
  p->buffers[u.buffer].dirty = true;
}

// Applies a waiting shader change first, so the handle is checked against, and the value written
// to, the shader chosen last. Null means there is no usable program or the handle is out of range.
static ShaderObject* CurrentProgramForWrite(int32_t handle) {
  if (handle < 0) return nullptr;
  if (g_ShaderState.changed) GR_Shader_Apply();
  ShaderObject* p = ProgramOf(g_ShaderState.pCurrent);
  if (p == nullptr || handle >= p->uniformCount) return nullptr;
  return p;
}

// The count is in floats, 4 bytes each. The result 1 means the write was accepted; values beyond
// the uniform's size are still dropped.
int GR_Shader_Set_Uniform_Floats(int32_t handle, int count, const float* values) {
  ShaderObject* p = CurrentProgramForWrite(handle);
  if (p == nullptr || count < 0) return 0;
  GR_Shader_Write_Uniform(p, handle, values, static_cast<uint32_t>(count) * 4);
  return 1;
}

int GR_Shader_Set_Uniform_Matrices(int32_t handle, int count, const float* matrices) {
  ShaderObject* p = CurrentProgramForWrite(handle);
  if (p == nullptr || count < 0) return 0;
  GR_Shader_Write_Uniform(p, handle, matrices, static_cast<uint32_t>(count) * 64);
  return 1;
}

// For one to four components; any other count returns 0 and writes nothing.
int GR_Shader_Set_Uniform_F(int32_t handle, int count, const float values[4]) {
  ShaderObject* p = CurrentProgramForWrite(handle);
  if (p == nullptr || count < 1 || count > 4) return 0;
  float v[4] = {0, 0, 0, 0};
  for (int i = 0; i < count; ++i) v[i] = values[i];
  GR_Shader_Write_Uniform(p, handle, v, static_cast<uint32_t>(count) * 4);
  return 1;
}

// Converts to integers before writing, because the uniform's bytes are copied unconverted: an
// integer uniform given the float 1.0 would read its bit pattern, 1065353216.
int GR_Shader_Set_Uniform_I(int32_t handle, int count, const float values[4]) {
  ShaderObject* p = CurrentProgramForWrite(handle);
  if (p == nullptr || count < 1 || count > 4) return 0;
  int32_t v[4] = {0, 0, 0, 0};
  for (int i = 0; i < count; ++i) {
    v[i] = Real_WithinToInt32(values[i], 0);
  }
  GR_Shader_Write_Uniform(p, handle, v, static_cast<uint32_t>(count) * 4);
  return 1;
}

// Uploads just the buffers written since their last upload, but binds every existing one each
// time, at the slot and stage given by its reflection.
void GR_Shader_Apply_Constants(ShaderObject* p) {
  gpu::Context* context = g_D3DState.context;
  if (p == nullptr || context == nullptr) return;
  for (int32_t i = 0; i < p->bufferCount; ++i) {
    ShaderConstantBuffer& cb = p->buffers[i];
    if (cb.buffer == nullptr) continue;
    if (cb.dirty) {
      const gpu::Box box = {0, 0, 0, cb.size, 1, 1};
      context->UpdateSubresource(cb.buffer, 0, &box, cb.data, 0, 0);
      cb.dirty = false;
    }
    if (cb.stage == 0) {
      context->VSSetConstantBuffers(cb.slot, 1, &cb.buffer);
    } else {
      context->PSSetConstantBuffers(cb.slot, 1, &cb.buffer);
    }
  }
}

// Always sets the count, to 0 for a size without a built-in layout, so a caller may loop over the
// result without testing for null.
const gpu::InputElementDesc* GR_D3D_Builtin_Layout(int32_t size, uint32_t* count) {
  switch (size) {
    case 16: *count = 2; return kLayout16;
    case 24: *count = 3; return kLayout24;
    case 36: *count = 4; return kLayout36;
    default: *count = 0; return nullptr;
  }
}

// Finds or builds the layout joining a vertex format to a shader's inputs. The cache key is the
// format alone, so one cache must serve a single set of semantics and bytecode; each program
// therefore has its own.
gpu::InputLayout* GR_D3D_Get_Input_Layout(int32_t format, InputLayoutCache* cache, const ShaderSemantic* semantics, int32_t semanticCount,
                                          const uint8_t* bytecode, uint32_t length) {
  // Repeated draws with one format end here without a search.
  if (cache->last >= 0 && cache->last < cache->count && cache->entries[cache->last].format == format) return cache->entries[cache->last].layout;
  for (int32_t i = 0; i < cache->count; ++i) {
    if (cache->entries[i].format == format) {
      cache->last = i;
      return cache->entries[i].layout;
    }
  }
  gpu::InputElementDesc elements[32];
  uint32_t n = 0;
  // The format is either a custom format's id, marked by the base bit, or the byte size of a
  // built-in vertex.
  const VertexFormat* custom = (format & kVertexFormatIdBase) ? VertexFormat_Get(format) : nullptr;
  uint32_t fixedCount = 0;
  const gpu::InputElementDesc* fixed = custom == nullptr ? GR_D3D_Builtin_Layout(format, &fixedCount) : nullptr;
  for (int32_t s = 0; s < semanticCount && n < 32; ++s) {
    const ShaderSemantic& sem = semantics[s];
    // Unknown marks an input with no counterpart in the vertex format; it keeps that value if the
    // search below fails and is then left out of the layout.
    gpu::InputElementDesc e = {GR_Shader_Semantic_Name(sem.usage), sem.index, gpu::Format::Unknown, 0, 0, gpu::InputClassification::PerVertex, 0};
    if (custom != nullptr) {
      for (int32_t k = 0; k < custom->count; ++k) {
        const gpu::InputElementDesc& d = custom->deviceElements[k];
        if (custom->elements[k].usage == sem.usage && d.semanticIndex == sem.index) {
          e.format = d.format;
          e.alignedByteOffset = d.alignedByteOffset;
          break;
        }
      }
    } else {
      // A built-in size: its element of the same semantic, at the shader's index.
      for (uint32_t k = 0; k < fixedCount; ++k) {
        if (std::strcmp(fixed[k].semanticName, e.semanticName) == 0) {
          // The index is replaced by the shader's own, so TEXCOORD0 and TEXCOORD1 both read the
          // one texture coordinate a built-in vertex has.
          e = fixed[k];
          e.semanticIndex = sem.index;
          break;
        }
      }
    }
    if (e.format != gpu::Format::Unknown) elements[n++] = e;
  }
  gpu::InputLayout* layout = nullptr;
  if (n > 0 && g_D3DState.device != nullptr) GR_Check_HRESULT(g_D3DState.device->CreateInputLayout(elements, n, bytecode, length, &layout));
  MemoryManager::Resize(&cache->entries, static_cast<uint32_t>((cache->count + 1) * sizeof(InputLayoutCacheEntry)), __FILE__, __LINE__);
  // A null layout is stored too, so a format that failed is not tried again until the cache is
  // released.
  cache->entries[cache->count] = {format, layout};
  cache->last = cache->count++;
  return layout;
}

gpu::InputLayout* GR_Shader_Get_Input_Layout(ShaderObject* p, int32_t format) {
  if (p == nullptr) return nullptr;
  return GR_D3D_Get_Input_Layout(format, &p->layouts, p->semantics, p->semanticCount, p->vertex.bytecode, p->vertex.bytecodeLength);
}

// With both blobs it creates the program and looks up the built-in uniforms and sampler, returning
// 1. With one blob it keeps the message in errorText. With none it returns 0 and sets no text,
// which lets the loader supply its own.
int GR_Shader_Compile(ShaderRecord* shader) {
  if (shader == nullptr) return 0;
  shader->program = -1;
  if (shader->vertexBlob != nullptr && shader->pixelBlob != nullptr) {
    shader->program = GR_Shader_Create_Program(shader->vertexBlob, shader->vertexBlobSize, shader->pixelBlob, shader->pixelBlobSize);
    if (shader->program < 0) return 0;
    // Names the shader does not use give -1: GR_Shader_Write_Uniform skips such a handle, and
    // GR_Shader_Apply turns such a slot into stage 0.
    shader->baseTextureSlot = GR_Shader_Find_Sampler(shader, "tq_BaseTexture");
    shader->uMatrices = GR_Shader_Find_Uniform(shader, "tq_Matrices");
    shader->uLightsDirection = GR_Shader_Find_Uniform(shader, "tq_Lights_Direction");
    shader->uLightsPosRange = GR_Shader_Find_Uniform(shader, "tq_Lights_PosRange");
    shader->uLightsColour = GR_Shader_Find_Uniform(shader, "tq_Lights_Colour");
    shader->uAmbientColour = GR_Shader_Find_Uniform(shader, "tq_AmbientColour");
    shader->uLightingEnabled = GR_Shader_Find_Uniform(shader, "tq_LightingEnabled");
    return 1;
  }
  // A lone blob carries the compiler's message for its stage.
  const uint8_t* message = shader->vertexBlob != nullptr ? shader->vertexBlob : shader->pixelBlob;
  const uint32_t size = shader->vertexBlob != nullptr ? shader->vertexBlobSize : shader->pixelBlobSize;
  if (message != nullptr) {
    MemoryManager::Free(shader->errorText);
    // The message need not end in a NUL within the readable bytes; without one, all of them are
    // taken.
    const void* end = std::memchr(message, 0, size);
    const uint32_t length = end != nullptr ? static_cast<uint32_t>(static_cast<const uint8_t*>(end) - message) : size;
    shader->errorText = MemoryManager_StrNDup(reinterpret_cast<const char*>(message), length, __FILE__, __LINE__);
    shader->errorStage = shader->vertexBlob != nullptr ? 0 : 1;
  }
  return 0;
}

namespace {
// Set only while GR_Shader_Report_Error is inside Code_RuntimeError; null at other times.
const ShaderRecord* s_pReporting = nullptr;

// Supplies the stage and name of the shader being reported. Outside a report it leaves both
// outputs as they were.
void ShaderCompilingHook(int* fragment, const char** name) {
  if (s_pReporting == nullptr) return;
  *fragment = s_pReporting->errorStage == 1 ? 1 : 0;
  *name = s_pReporting->name;
}
}  // namespace

const ShaderRecord* GR_Shader_Reporting() { return s_pReporting; }

// The hook takes no shader argument, so the record is handed over through s_pReporting, which must
// be set before the error is raised and cleared after it. The hook itself stays installed.
void GR_Shader_Report_Error(const ShaderRecord* shader) {
  if (shader == nullptr || shader->errorText == nullptr) return;
  g_CodeErrorHooks.shaderCompiling = ShaderCompilingHook;
  s_pReporting = shader;
  Code_RuntimeError(shader->errorText, true);
  s_pReporting = nullptr;
}

// Refreshes the matrices of the current shader, not the pending one, which receives them when it
// is applied.
void GR_Shader_Write_Current_Matrices() {
  ShaderObject* p = ProgramOf(g_ShaderState.pCurrent);
  if (p == nullptr) return;
  GR_Shader_Write_Uniform(p, g_ShaderState.pCurrent->uMatrices, g_Device.matrices, sizeof(g_Device.matrices));
}

ShaderObject* GR_Shader_Current_Program() { return ProgramOf(g_ShaderState.pCurrent); }

// Makes the pending shader current and loads its built-in uniforms. The flush comes first, while
// pCurrent still names the shader the batch was collected under.
void GR_Shader_Apply() {
  GR_D3D_Flush_Batch();
  g_ShaderState.pCurrent = g_ShaderState.pPending;
  g_ShaderState.changed = false;
  // Reports on each switch to a broken shader, not only once when it is loaded.
  if (g_ShaderState.pCurrent != nullptr && g_ShaderState.pCurrent->errorText != nullptr) GR_Shader_Report_Error(g_ShaderState.pCurrent);
  ShaderObject* p = ProgramOf(g_ShaderState.pCurrent);
  if (g_ShaderState.pCurrent == nullptr) {
    g_Batch.baseTextureStage = 0;
    return;
  }
  if (p == nullptr) return;
  const ShaderRecord& s = *g_ShaderState.pCurrent;
  GR_Shader_Write_Uniform(p, s.uMatrices, g_Device.matrices, sizeof(g_Device.matrices));
  // Only slots 0 to 7 are accepted as the base texture stage; a missing sampler or a higher slot
  // falls back to 0.
  g_Batch.baseTextureStage = (s.baseTextureSlot >= 0 && s.baseTextureSlot < 8) ? s.baseTextureSlot : 0;
  const ShaderLightBlock& l = g_ShaderState.lightBlock;
  float ambient[4];
  // Unpacks the lowest byte first: 0xFF804000 gives 0, 64/255, 128/255 and 1.
  for (int k = 0; k < 4; ++k) ambient[k] = float((l.ambient >> (8 * k)) & 0xFFu) / 255.0f;
  GR_Shader_Write_Uniform(p, s.uAmbientColour, ambient, 16);
  float colour[8][4];
  for (int i = 0; i < 8; ++i) {
    // The light's enabled value scales its colour, so a light at 0 adds black and the shader needs
    // no separate switch for it.
    for (int k = 0; k < 4; ++k) colour[i][k] = l.colour[i][k] * l.enabled[i];
  }
  GR_Shader_Write_Uniform(p, s.uLightsDirection, l.direction, sizeof(l.direction));
  GR_Shader_Write_Uniform(p, s.uLightsColour, colour, sizeof(colour));
  GR_Shader_Write_Uniform(p, s.uLightsPosRange, l.posRange, sizeof(l.posRange));
  // Widened to a 32-bit integer because a shader constant of this type takes 4 bytes.
  const int32_t lighting = l.lighting != 0 ? 1 : 0;
  GR_Shader_Write_Uniform(p, s.uLightingEnabled, &lighting, 4);
}

// Records the choice without flushing or touching the device. Going from A to B and back to A
// before anything is applied clears the flag again, so the detour costs no flush.
void GR_Shader_Set_Pending(ShaderRecord* shader) {
  if (shader == g_ShaderState.pPending) return;
  g_ShaderState.changed = shader != g_ShaderState.pCurrent;
  g_ShaderState.pPending = shader;
}
