#include "Files/Graphics_API/Graphics_Batch.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Graphics_API/RenderState.h"
#include "Files/Graphics_API/VertexFormat.h"
#include "Files/Graphics_API/D3DDeviceM.h"
#include "Files/Graphics_API/D3DStatesM.h"
#include "Files/Graphics_API/ShadersM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Memory/MemoryManager.h"

namespace {
alignas(16) uint8_t s_StagingBase[kBatchStagingBytes];
}  // namespace

BatchState g_Batch = {-1, 0, 0, nullptr, 0, 0, s_StagingBase, 0, 0};
VertexRing g_VertexRing = {{kVertexRingBaseBytes[0], kVertexRingBaseBytes[1], kVertexRingBaseBytes[2], kVertexRingBaseBytes[3]}, 0, 0};

namespace {

uint32_t s_StagingBytes = kBatchStagingBytes;

enum { SHADER_SVN = 0, SHADER_SVN_LIT = 1, SHADER_SVS = 2, SHADER_SV = 3, kBuiltinShaders = 4 };
// Each built-in pixel shader is made in eight variants: bit 0 with the alpha
// test, bit 1 with fog, bit 2 without the vertex colour, for batches whose
// every vertex is opaque white (multiplying by it changes nothing).
enum { PIXEL_ALPHA_TEST = 1, PIXEL_FOG = 2, PIXEL_WHITE = 4, kPixelVariants = 8 };
enum { LAYOUT_36 = 0, LAYOUT_16 = 1, LAYOUT_24 = 2, kFixedLayouts = 3 };

// The built-in shaders, their layouts and the ring. Shaders and layouts are
// made when a draw first needs them (a game that never draws with lighting
// never builds the lit pair); each is tried once per device, so a missing or
// failing one is reported once.
struct BuiltinShaders {
  gpu::Buffer* ring[kVertexRingBuffers];
  gpu::Buffer* quadIndices;  // 0 1 2 2 3 0 for each quad, made on first use
  bool quadIndicesTried;
  gpu::VertexShader* vertex[kBuiltinShaders];
  gpu::PixelShader* pixel[kBuiltinShaders][kPixelVariants];
  uint8_t* vertexCode[kBuiltinShaders];  // kept for matching input layouts
  uint32_t vertexCodeSize[kBuiltinShaders];
  gpu::InputLayout* layout[kFixedLayouts];
  bool vertexTried[kBuiltinShaders];
  bool pixelTried[kBuiltinShaders][kPixelVariants];
  bool layoutTried[kFixedLayouts];
  InputLayoutCache caches[kBuiltinShaders];
};
BuiltinShaders s_Shaders = {};

const char* const kVertexFiles[kBuiltinShaders] = {"SVN_VertexShader.cso", "SVN_Lit_VertexShader.cso", "SVS_VertexShader.cso", "SV_VertexShader.cso"};
const char* const kPixelFiles[kBuiltinShaders] = {"SVN_PixelShader.cso", "SVN_Lit_PixelShader.cso", "SVS_PixelShader.cso", "SV_PixelShader.cso"};
// The fixed layouts: vertex size and the vertex shader each is matched to.
const struct {
  int32_t size;
  int shader;
} kFixedLayout[kFixedLayouts] = {{36, SHADER_SVN}, {16, SHADER_SVS}, {24, SHADER_SV}};

// The vertex inputs of each built-in vertex shader.
const ShaderSemantic kSemanticsSVN[] = {{1, 0}, {3, 0}, {2, 0}, {4, 0}};
const ShaderSemantic kSemanticsSVS[] = {{1, 0}, {2, 0}};
const ShaderSemantic kSemanticsSV[] = {{1, 0}, {2, 0}, {4, 0}};

// The built-in vertex shader, made on first use.
gpu::VertexShader* BuiltinVertex(int shader) {
  BuiltinShaders& b = s_Shaders;
  if (b.vertexTried[shader]) return b.vertex[shader];
  b.vertexTried[shader] = true;
  uint32_t size = 0;
  const uint8_t* code = GR_D3D_Find_Shader_File(kVertexFiles[shader], &size);
  if (code == nullptr) {
    GR_Check_HRESULT(gpu::E_FAIL);
    return nullptr;
  }
  b.vertexCode[shader] = static_cast<uint8_t*>(MemoryManager::Alloc(size, __FILE__, __LINE__, MemoryFill::Uninitialised));
  std::memcpy(b.vertexCode[shader], code, size);
  b.vertexCodeSize[shader] = size;
  GR_Check_HRESULT(g_D3DState.device->CreateVertexShader(code, size, &b.vertex[shader]));
  return b.vertex[shader];
}

// The variant of a built-in pixel shader, made on first use: the file's text
// with the variant's switches defined after its version line.
gpu::PixelShader* BuiltinPixel(int shader, int variant) {
  BuiltinShaders& b = s_Shaders;
  if (b.pixelTried[shader][variant]) return b.pixel[shader][variant];
  b.pixelTried[shader][variant] = true;
  uint32_t size = 0;
  const uint8_t* code = GR_D3D_Find_Shader_File(kPixelFiles[shader], &size);
  const uint8_t* line = code != nullptr ? static_cast<const uint8_t*>(std::memchr(code, '\n', size)) : nullptr;
  if (line == nullptr) {
    GR_Check_HRESULT(gpu::E_FAIL);
    return nullptr;
  }
  static const char kAlphaTest[] = "#define TQ_ALPHA_TEST 1\n";
  static const char kFog[] = "#define TQ_FOG 1\n";
  static const char kWhite[] = "#define TQ_WHITE 1\n";
  const uint32_t head = static_cast<uint32_t>(line - code) + 1;
  uint8_t* text = static_cast<uint8_t*>(
      MemoryManager::Alloc(size + sizeof kAlphaTest + sizeof kFog + sizeof kWhite, __FILE__, __LINE__, MemoryFill::Uninitialised));
  uint32_t length = 0;
  const auto put = [&](const void* bytes, uint32_t n) {
    std::memcpy(text + length, bytes, n);
    length += n;
  };
  put(code, head);
  if (variant & PIXEL_ALPHA_TEST) put(kAlphaTest, sizeof kAlphaTest - 1);
  if (variant & PIXEL_FOG) put(kFog, sizeof kFog - 1);
  if (variant & PIXEL_WHITE) put(kWhite, sizeof kWhite - 1);
  put(code + head, size - head);
  GR_Check_HRESULT(g_D3DState.device->CreatePixelShader(text, length, &b.pixel[shader][variant]));
  MemoryManager::Free(text);
  return b.pixel[shader][variant];
}

// Set by the flush for the batch it draws: every vertex of a built-in layout
// holds opaque white, so the pixel shader may leave the colour out (unless
// lighting makes the colour in the vertex stage).
bool s_BatchWhite = false;

// Whether the count vertices of Size bytes in the staging area all hold the
// colour 0xFFFFFFFF at byte At of each. Eight vertices take a whole number of
// 16-byte words (8 x 16, 24 or 36 bytes), so blocks of eight are ANDed word
// by word into one accumulator per word, with no branch per vertex, and the
// colours are read from the accumulators after each run of blocks; the last
// vertices (fewer than eight) are checked one by one. The staging area lies
// on a 16-byte boundary.
template <int32_t Size, int32_t At>
bool AllWhiteOf(int count) {
  typedef uint32_t Words __attribute__((vector_size(16), may_alias));
  constexpr int kVertices = 8;
  constexpr int kWords = kVertices * Size / 16;  // in a block
  constexpr int kRun = 32;                        // blocks between the checks
  static_assert(Size % 2 == 0 && At % 4 == 0 && At + 4 <= Size, "colours are whole words inside a vertex");
  const uint8_t* p = g_Batch.pStaging;
  const int blocks = count / kVertices;
  for (int i = 0; i < blocks;) {
    const int end = blocks - i > kRun ? i + kRun : blocks;
    Words all[kWords];
    for (Words& w : all) w = Words{} - 1;
    for (; i < end; ++i, p += 16 * kWords) {
      for (int k = 0; k < kWords; ++k) all[k] &= reinterpret_cast<const Words*>(p)[k];
    }
    for (int v = 0; v < kVertices; ++v) {
      const int at = v * Size + At;
      if (all[at / 16][at % 16 / 4] != 0xFFFFFFFFu) return false;
    }
  }
  for (int v = 0; v < count % kVertices; ++v, p += Size) {
    uint32_t colour;
    std::memcpy(&colour, p + At, 4);
    if (colour != 0xFFFFFFFFu) return false;
  }
  return true;
}

// Whether the count vertices of a built-in size (16, 24 or 36 bytes) in the
// staging area all hold the colour 0xFFFFFFFF.
bool AllWhite(int32_t size, int count) {
  switch (size) {
    case 16: return AllWhiteOf<16, offsetof(VertexPC, colour)>(count);
    case 24: return AllWhiteOf<24, offsetof(VertexTCP, colour)>(count);
    case 36: return AllWhiteOf<36, offsetof(VertexPNCT, colour)>(count);
    default: return false;
  }
}

// A fixed input layout, made on first use against its vertex shader.
gpu::InputLayout* FixedLayout(int which) {
  BuiltinShaders& b = s_Shaders;
  if (b.layoutTried[which]) return b.layout[which];
  const int shader = kFixedLayout[which].shader;
  if (BuiltinVertex(shader) == nullptr && b.vertexCode[shader] == nullptr) return nullptr;
  b.layoutTried[which] = true;
  uint32_t count = 0;
  const gpu::InputElementDesc* elements = GR_D3D_Builtin_Layout(kFixedLayout[which].size, &count);
  GR_Check_HRESULT(g_D3DState.device->CreateInputLayout(elements, count, b.vertexCode[shader], b.vertexCodeSize[shader], &b.layout[which]));
  return b.layout[which];
}

// The shared index buffer of quad batches, made on first use: quad q takes
// the indices 4q, 4q+1, 4q+2, 4q+2, 4q+3, 4q.
gpu::Buffer* QuadIndices() {
  BuiltinShaders& b = s_Shaders;
  if (b.quadIndicesTried) return b.quadIndices;
  b.quadIndicesTried = true;
  constexpr uint32_t kQuads = kMaxQuadBatchVertices / 4;
  constexpr uint32_t kBytes = kQuads * 6 * sizeof(uint16_t);
  uint16_t* indices = static_cast<uint16_t*>(MemoryManager::Alloc(kBytes, __FILE__, __LINE__, MemoryFill::Uninitialised));
  for (uint32_t q = 0; q < kQuads; ++q) {
    const uint16_t v = static_cast<uint16_t>(q * 4);
    const uint16_t quad[6] = {v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2), static_cast<uint16_t>(v + 2), static_cast<uint16_t>(v + 3), v};
    std::memcpy(indices + q * 6, quad, sizeof quad);
  }
  const gpu::BufferDesc desc = {kBytes, gpu::Usage::Immutable, gpu::BIND_INDEX_BUFFER, 0, 0, 0};
  const gpu::SubresourceData data = {indices, 0, 0};
  GR_Check_HRESULT(g_D3DState.device->CreateBuffer(desc, &data, &b.quadIndices));
  MemoryManager::Free(indices);
  return b.quadIndices;
}

// Bytes per vertex of a size or format id; an unknown format id is reported
// (when asked to) and counts 1.
uint32_t StrideOf(int32_t size, bool report) {
  if (!(size & kVertexFormatFlag)) return static_cast<uint32_t>(size > 0 ? size : 0);
  const VertexFormat* f = VertexFormat_Get(size);
  if (f == nullptr) {
    if (report) DebugConsole->Output("Invalid vertex format: 0x%x\n", static_cast<unsigned>(size));
    return 1;
  }
  return f->stride;
}

// The size reached by doubling from current until it holds bytes, at most
// kBatchMaxBytes.
uint32_t GrownSize(uint32_t current, uint64_t bytes) {
  uint32_t grown = current;
  while (grown < bytes && grown < kBatchMaxBytes) grown = grown > kBatchMaxBytes / 2 ? kBatchMaxBytes : grown * 2;
  return grown;
}

// Makes the staging area hold at least bytes (at most kBatchMaxBytes), keeping
// what the pending batch has written.
void Staging_Reserve(uint64_t bytes) {
  if (bytes <= s_StagingBytes) return;
  const uint32_t grown = GrownSize(s_StagingBytes, bytes);
  if (g_Batch.pStaging == s_StagingBase) {
    g_Batch.pStaging = static_cast<uint8_t*>(MemoryManager::Alloc(grown, __FILE__, __LINE__, MemoryFill::Uninitialised));
    std::memcpy(g_Batch.pStaging, s_StagingBase, kBatchStagingBytes);
  } else {
    g_Batch.pStaging = static_cast<uint8_t*>(MemoryManager_Grow(g_Batch.pStaging, grown, __FILE__, __LINE__));
  }
  s_StagingBytes = grown;
}

// Makes ring buffer 0 again, large enough for bytes (at most kBatchMaxBytes),
// and moves the ring to its start. The old buffer stays alive while the
// context still has it bound. False (buffer 0 unchanged) when the device
// refuses the new one.
bool Ring_Grow(uint64_t bytes) {
  VertexRing& ring = g_VertexRing;
  const uint32_t grown = GrownSize(ring.capacity[0], bytes);
  if (grown < bytes || g_D3DState.device == nullptr) return false;
  const gpu::BufferDesc desc = {grown, gpu::Usage::Dynamic, gpu::BIND_VERTEX_BUFFER, gpu::CPU_ACCESS_WRITE, 0, 0};
  gpu::Buffer* buffer = nullptr;
  if (GR_Check_HRESULT(g_D3DState.device->CreateBuffer(desc, nullptr, &buffer))) return false;
  ReleaseObject(s_Shaders.ring[0]);
  s_Shaders.ring[0] = buffer;
  ring.capacity[0] = grown;
  ring.current = 0;
  ring.offset = 0;
  return true;
}

// Vertices a batch of count vertices of kind becomes on the device: a fan
// becomes a list, a quad batch keeps its whole quads.
uint64_t DeviceVertices(int kind, int32_t count) {
  if (kind == PRIM_QUADLIST) return static_cast<uint64_t>(count / 4 * 4);
  if (kind != PRIM_TRIANGLEFAN) return static_cast<uint64_t>(count);
  return count >= 3 ? 3u * static_cast<uint64_t>(count) - 6u : 0u;
}

}  // namespace

int64_t GR_D3D_Whole_Primitive_Vertices(int kind, int64_t count) {
  if (count <= 0) return 0;
  switch (kind) {
    case PRIM_POINTLIST: return count;
    case PRIM_LINELIST: return count - count % 2;
    case PRIM_LINESTRIP: return count >= 2 ? count : 0;
    case PRIM_TRIANGLELIST: return count - count % 3;
    case PRIM_TRIANGLESTRIP:
    case PRIM_TRIANGLEFAN: return count >= 3 ? count : 0;
    default: return 0;
  }
}

void* GR_D3D_Alloc_Vertices(int kind, CTexture* texture, int32_t size, int count) {
  if (count < 0) count = 0;
  BatchState& b = g_Batch;
  if (b.kind == kind && b.texture == texture && b.size == size && kind != PRIM_LINESTRIP && kind != PRIM_TRIANGLESTRIP && kind != PRIM_TRIANGLEFAN &&
      (kind != PRIM_QUADLIST || b.count + count <= kMaxQuadBatchVertices) && !GR_RenderState_Any_Dirty()) {
    const uint64_t bytes = (static_cast<uint64_t>(b.count) + static_cast<uint64_t>(count)) * b.stride;
    if (bytes <= kBatchSplitBytes) {
      Staging_Reserve(bytes);
      void* result = g_Batch.pStaging + static_cast<size_t>(b.stride) * b.count;
      b.count += count;
      return result;
    }
  }
  GR_D3D_Flush_Batch();
  b.kind = kind;
  b.texture = texture;
  b.size = size;
  b.stride = StrideOf(size, true);
  // Beyond the limit no buffer could take the batch: refuse it here rather
  // than drop it at the flush.
  const uint64_t vertices = std::max(DeviceVertices(kind, count), static_cast<uint64_t>(count));
  if (vertices * b.stride > kBatchMaxBytes || (kind == PRIM_QUADLIST && count > kMaxQuadBatchVertices)) {
    DebugConsole->Output("Too many vertices in one request: %d\n", count);
    GR_D3D_Reset_Batch();
    return nullptr;
  }
  b.quadEnd = 0;
  if (kind == PRIM_QUADLIST) {
    const uint32_t bytesBound = b.stride != 0 ? kBatchSplitBytes / b.stride : kMaxQuadBatchVertices;
    b.quadEnd = bytesBound < static_cast<uint32_t>(kMaxQuadBatchVertices) ? static_cast<int32_t>(bytesBound) : kMaxQuadBatchVertices;
  }
  Staging_Reserve(static_cast<uint64_t>(count) * b.stride);
  b.count = count;
  return g_Batch.pStaging;
}

void* GR_D3D_Alloc_Quads_Other(CTexture* texture, int32_t size, int quads) {
  if (quads < 0 || quads > kMaxQuadBatchVertices / 4) {
    DebugConsole->Output("Too many vertices in one request: %d\n", quads < 0 ? quads : quads * 4);
    return nullptr;
  }
  return GR_D3D_Alloc_Vertices(PRIM_QUADLIST, texture, size, quads * 4);
}

void GR_D3D_Unalloc_Vertices(int n) {
  if (n <= 0) return;  // gives back only what was reserved
  g_Batch.count -= n;
  if (g_Batch.count < 0) g_Batch.count = 0;
}

int GR_D3D_Get_Max_Batch_Vertices() { return kMaxBatchVertices; }

uint32_t GR_D3D_Get_Batch_Staging_Bytes() { return s_StagingBytes; }

void GR_D3D_Reset_Batch() {
  g_Batch.kind = -1;
  g_Batch.count = 0;
  g_Batch.quadEnd = 0;
}

void GR_D3D_Batch_Forget_Texture(CTexture* texture) {
  if (g_Batch.texture == texture) g_Batch.texture = nullptr;
}

void GR_D3D_Batch_Before_Texture_Free(CTexture* texture) {
  if (texture == nullptr) return;
  bool needed = g_Batch.kind >= 0 && g_Batch.texture == texture;
  for (const CTexture* stage : g_TextureState.stages) needed = needed || stage == texture;
  const RenderTargetEntry& top = g_TextureState.renderTargetStack[g_TextureState.renderTargetTop];
  for (const CTexture* target : top.colour) needed = needed || target == texture;
  needed = needed || top.depth == texture;
  if (needed && g_Batch.kind >= 0) GR_D3D_Flush_Batch();
  GR_D3D_Batch_Forget_Texture(texture);
}

void GR_D3D_Flush_Batch() {
  BatchState& b = g_Batch;
  if (b.kind >= 0) {
    const int kind = b.kind == PRIM_TRIANGLEFAN ? PRIM_TRIANGLELIST : b.kind;  // quads stay quads: drawn indexed
    const uint64_t n64 = DeviceVertices(b.kind, b.count);
    const uint32_t stride = b.stride;
    VertexRing& ring = g_VertexRing;
    const uint64_t bytes64 = n64 * stride;
    // Every batch is within kBatchMaxBytes; one that outgrows buffer 0 makes
    // it again larger (or, when the device refuses, is dropped).
    if (GR_D3D_Ready() && s_Shaders.ring[ring.current] != nullptr && bytes64 != 0 && bytes64 <= kBatchMaxBytes &&
        (bytes64 <= ring.capacity[0] || Ring_Grow(bytes64))) {
      const uint32_t n = static_cast<uint32_t>(n64);
      const uint32_t bytes = static_cast<uint32_t>(bytes64);
      ring.offset = (ring.offset + stride - 1) / stride * stride;
      if (static_cast<uint64_t>(ring.offset) + bytes > ring.capacity[ring.current]) {
        ring.offset = 0;
        for (int k = 1; k < kVertexRingBuffers; ++k) {
          const int next = (ring.current + k) % kVertexRingBuffers;
          if (ring.capacity[next] >= bytes) {
            ring.current = next;
            break;
          }
        }
      }
      gpu::Buffer* buffer = s_Shaders.ring[ring.current];
      gpu::MappedSubresource mapped;
      const gpu::MapType type = ring.offset > 0 ? gpu::MapType::WriteNoOverwrite : gpu::MapType::WriteDiscard;
      if (buffer != nullptr && !GR_Check_HRESULT(g_D3DState.context->Map(buffer, 0, type, 0, &mapped))) {
        uint8_t* dest = static_cast<uint8_t*>(mapped.data) + ring.offset;
        if (b.kind == PRIM_TRIANGLEFAN) {
          // A fan becomes a list: 0 i i+1 for each inner vertex.
          for (int i = 1; i + 1 < b.count; ++i) {
            std::memcpy(dest, g_Batch.pStaging, stride);
            std::memcpy(dest + stride, g_Batch.pStaging + static_cast<size_t>(i) * stride, static_cast<size_t>(stride) * 2);
            dest += stride * 3;
          }
        } else {
          std::memcpy(dest, g_Batch.pStaging, bytes);
        }
        g_D3DState.context->Unmap(buffer, 0);
        GR_D3D_Set_Texture(g_Batch.baseTextureStage, b.texture);
        s_BatchWhite = AllWhite(b.size, b.count);
        GR_D3D_Draw_Vertices(kind, static_cast<int>(n), b.size);
        s_BatchWhite = false;
        ring.offset += bytes;
        ++g_Batch.drawCount;
      }
    }
    GR_D3D_Reset_Batch();
  }
  GR_RenderState_Flush();
}

void GR_D3D_Draw_Vertices(int kind, int count, int32_t size) {
  if (!GR_D3D_Ready()) return;
  if (g_TextureState.pOwedCopy != nullptr || g_TextureState.pShownFrame != nullptr) CTexture_BeforeDraw();
  if (g_TextureState.pOwedDepthClear != nullptr || g_TextureState.screenInWindow) {
    const D3DStateValues& v = g_D3DStates.values;
    CTexture_BeforeDepthDraw(v.depthTest != 0 || v.stencilEnable != 0);
  }
  const bool custom = (size & kVertexFormatFlag) != 0;
  const uint32_t stride = (g_Batch.size == size && g_Batch.kind >= 0) ? g_Batch.stride : StrideOf(size, true);
  gpu::InputLayout* layout = nullptr;
  gpu::VertexShader* vs = nullptr;
  gpu::PixelShader* ps = nullptr;
  bool builtin = true;
  ShaderObject* program = GR_Shader_Current_Program();
  if (program != nullptr) {
    vs = program->vertexShader;
    ps = program->pixelShader;
    GR_Shader_Apply_Constants(program);
    layout = GR_Shader_Get_Input_Layout(program, size);
    GR_D3D_Mark_Dirty(D3D_DIRTY_MATRICES | D3D_DIRTY_PIXEL_CONSTANTS | D3D_DIRTY_LIGHTING_CONSTANTS | D3D_DIRTY_LIGHTS);
    builtin = false;
  } else {
    // The lighting, alpha test and fog this batch was built under: the
    // cache's values reach the device values only after the batch is drawn.
    const D3DStateValues& states = g_D3DStates.values;
    const bool lit = states.lighting != 0;
    int shader = SHADER_SV;
    int fixed = LAYOUT_36;
    const VertexFormat* f = custom ? VertexFormat_Get(size) : nullptr;
    if (f != nullptr) {
      bool has[5] = {};
      for (int32_t i = 0; i < f->count; ++i) {
        if (f->elements[i].usage >= 1 && f->elements[i].usage <= 4) has[f->elements[i].usage] = true;
      }
      const bool pos = has[1], col = has[2], nrm = has[3], tex = has[4];
      const ShaderSemantic* semantics = nullptr;
      int32_t semanticCount = 0;
      if (pos && col && !nrm && !tex) {
        shader = SHADER_SVS;
        semantics = kSemanticsSVS;
        semanticCount = 2;
      } else if (pos && col && tex && !nrm) {
        shader = SHADER_SV;
        semantics = kSemanticsSV;
        semanticCount = 3;
      } else if (pos && col && tex && nrm) {
        shader = lit ? SHADER_SVN_LIT : SHADER_SVN;
        semantics = kSemanticsSVN;
        semanticCount = 4;
      }
      if (semantics != nullptr) {
        fixed = -1;
        if (BuiltinVertex(shader) != nullptr) {
          layout = GR_D3D_Get_Input_Layout(size, &s_Shaders.caches[shader], semantics, semanticCount, s_Shaders.vertexCode[shader],
                                           s_Shaders.vertexCodeSize[shader]);
        }
      }
    } else if (size == 16) {
      shader = SHADER_SVS;
      fixed = LAYOUT_16;
    } else if (size == 24) {
      fixed = LAYOUT_24;
    } else if (size == 36) {
      shader = lit ? SHADER_SVN_LIT : SHADER_SVN;
    }
    if (fixed >= 0) layout = FixedLayout(fixed);
    vs = BuiltinVertex(shader);
    ps = BuiltinPixel(shader, (states.alphaTest ? PIXEL_ALPHA_TEST : 0) | (states.fogEnable ? PIXEL_FOG : 0) |
                                  (s_BatchWhite && shader != SHADER_SVN_LIT ? PIXEL_WHITE : 0));
  }
  gpu::Context* context = g_D3DState.context;
  gpu::Buffer* buffer = s_Shaders.ring[g_VertexRing.current];
  const uint32_t offset = g_VertexRing.offset;
  context->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
  gpu::Topology topology;
  switch (kind) {
    case PRIM_LINELIST: topology = gpu::Topology::LineList; break;
    case PRIM_LINESTRIP: topology = gpu::Topology::LineStrip; break;
    case PRIM_TRIANGLELIST:
    case PRIM_QUADLIST: topology = gpu::Topology::TriangleList; break;
    case PRIM_TRIANGLESTRIP: topology = gpu::Topology::TriangleStrip; break;
    default: topology = gpu::Topology::PointList; break;
  }
  context->IASetPrimitiveTopology(topology);
  context->IASetInputLayout(layout);
  context->VSSetShader(vs);
  context->PSSetShader(ps);
  GR_D3D_Apply_States(builtin);
  if (kind == PRIM_QUADLIST) {
    // Six shared indices a quad; the stream's offset places quad 0.
    gpu::Buffer* indices = QuadIndices();
    const uint32_t quads = static_cast<uint32_t>(count) / 4;
    if (indices == nullptr || quads > static_cast<uint32_t>(kMaxQuadBatchVertices / 4)) return;
    context->IASetIndexBuffer(indices, gpu::Format::R16_UInt, 0);
    context->DrawIndexed(quads * 6, 0);
    return;
  }
  context->Draw(static_cast<uint32_t>(count), 0);
}

void GR_D3D_Release_Shaders() {
  for (gpu::Buffer*& b : s_Shaders.ring) ReleaseObject(b);
  ReleaseObject(s_Shaders.quadIndices);
  s_Shaders.quadIndicesTried = false;
  // A grown staging area goes with the device objects; a pending batch could
  // not be drawn any more.
  if (g_Batch.pStaging != s_StagingBase) {
    GR_D3D_Reset_Batch();
    MemoryManager::Free(g_Batch.pStaging);
    g_Batch.pStaging = s_StagingBase;
    s_StagingBytes = kBatchStagingBytes;
  }
  for (gpu::InputLayout*& layout : s_Shaders.layout) ReleaseObject(layout);
  for (int i = 0; i < kBuiltinShaders; ++i) {
    ReleaseObject(s_Shaders.vertex[i]);
    for (gpu::PixelShader*& pixel : s_Shaders.pixel[i]) ReleaseObject(pixel);
    MemoryManager::Free(s_Shaders.vertexCode[i]);
    s_Shaders.vertexCode[i] = nullptr;
    s_Shaders.vertexCodeSize[i] = 0;
    InputLayoutCache_Release(&s_Shaders.caches[i]);
  }
  // The next device makes each again when first used.
  std::memset(s_Shaders.vertexTried, 0, sizeof s_Shaders.vertexTried);
  std::memset(s_Shaders.pixelTried, 0, sizeof s_Shaders.pixelTried);
  std::memset(s_Shaders.layoutTried, 0, sizeof s_Shaders.layoutTried);
}

void GR_D3D_Create_Shaders() {
  GR_D3D_Release_Shaders();
  for (int i = 0; i < kVertexRingBuffers; ++i) g_VertexRing.capacity[i] = kVertexRingBaseBytes[i];
  g_VertexRing.current = 0;
  g_VertexRing.offset = 0;
  gpu::Device* device = g_D3DState.device;
  if (device == nullptr) return;
  for (int i = 0; i < kVertexRingBuffers; ++i) {
    const gpu::BufferDesc desc = {g_VertexRing.capacity[i], gpu::Usage::Dynamic, gpu::BIND_VERTEX_BUFFER, gpu::CPU_ACCESS_WRITE, 0, 0};
    GR_Check_HRESULT(device->CreateBuffer(desc, nullptr, &s_Shaders.ring[i]));
  }
  // The shaders and their layouts are made when first drawn with.
}

void VertexFormat_BuildInputElements(VertexFormat* format) {
  if (format == nullptr) return;
  MemoryManager::Free(format->deviceElements);
  format->deviceElements = nullptr;
  if (format->count <= 0) return;
  format->deviceElements = static_cast<gpu::InputElementDesc*>(
      MemoryManager::Alloc(static_cast<uint32_t>(format->count) * sizeof(gpu::InputElementDesc), __FILE__, __LINE__, MemoryFill::Zero));
  for (int32_t i = 0; i < format->count; ++i) {
    const VertexFormatElement& e = format->elements[i];
    gpu::InputElementDesc& d = format->deviceElements[i];
    uint32_t index = 0;
    for (int32_t k = 0; k < i; ++k) index += format->elements[k].usage == e.usage ? 1 : 0;
    d.semanticName = GR_Shader_Semantic_Name(e.usage);
    d.semanticIndex = index;
    switch (e.type) {
      case VERTEX_TYPE_FLOAT1: d.format = gpu::Format::R32_Float; break;
      case VERTEX_TYPE_FLOAT2: d.format = gpu::Format::R32G32_Float; break;
      case VERTEX_TYPE_FLOAT3: d.format = gpu::Format::R32G32B32_Float; break;
      case VERTEX_TYPE_COLOUR: d.format = gpu::Format::R8G8B8A8_UNorm; break;
      case VERTEX_TYPE_UBYTE4: d.format = gpu::Format::R8G8B8A8_UInt; break;
      default: d.format = gpu::Format::R32G32B32A32_Float; break;
    }
    d.inputSlot = 0;
    d.alignedByteOffset = e.offset;
    d.inputSlotClass = gpu::InputClassification::PerVertex;
    d.instanceDataStepRate = 0;
  }
}
