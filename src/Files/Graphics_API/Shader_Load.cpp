// The shader table and the SHDR chunk.
//
// Chunk body: u32 n, n u32 entry offsets (0 = no entry). An entry: name, kind
// (bit 31: an extended block follows), six texts for other targets, this
// target's vertex and pixel blob offsets, the attribute count m and m name
// offsets; with bit 31 a version v, from v 1 four (blob, size) pairs, from
// v 2 two more blob offsets (each followed by an unread word).
#include "Files/Graphics_API/Shader_Load.h"

#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Graphics_API/ShadersM.h"
#include "Files/Base/LoadSave.h"
#include "Files/Base/GameFile.h"
#include "Memory/MemoryManager.h"

ShaderTable g_ShaderTable;

namespace {

const char kInvalidShader[] = "Invalid shader";

// Compiles a record; one that fails without a compiler message of its own is
// announced and marked invalid.
void CompileRecord(ShaderRecord* shader) {
  if (GR_Shader_Compile(shader) != 0 || shader->errorText != nullptr) return;
  ErrorConsole->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                       shader->name != nullptr ? shader->name : "");
  shader->errorText = MemoryManager_StrDup(kInvalidShader, __FILE__, __LINE__);
}

// A blob of the game file: its address and the bytes that may be read from it
// (to the end of the file); absent for 0 or an offset outside the file.
const uint8_t* FileBlob(uint32_t offset, uint32_t* size) {
  *size = 0;
  if (offset == 0 || offset >= GameFile_Size()) return nullptr;
  *size = GameFile_Size() - offset;
  return GameFile_Base() + offset;
}

// A text of the game file, or null for none or a text outside the file.
const char* FileText(uint32_t offset) {
  bool bad = false;
  const char* text = GameFile_Text(offset, &bad);
  return bad ? nullptr : text;
}

void LoadEntry(uint32_t at) {
  GameRecordReader r(GameFile_Base());
  const char* name = FileText(r.U32(at));
  const uint32_t kindWord = r.U32(at + 4);
  const char* texts[6] = {};
  for (int i = 0; i < 6; ++i) texts[i] = FileText(r.U32(at + 8 + 4 * uint64_t(i)));
  uint32_t vertexSize = 0, pixelSize = 0;
  const uint8_t* vertex = FileBlob(r.U32(at + 32), &vertexSize);
  const uint8_t* pixel = FileBlob(r.U32(at + 36), &pixelSize);
  uint32_t m = r.U32(at + 40);
  if (r.bad || !r.Fits(at + 44, uint64_t(m) * 4)) m = 0;
  const char** attributes = m == 0 ? nullptr
                                   : static_cast<const char**>(MemoryManager::Alloc(m * uint32_t(sizeof(char*)), __FILE__, __LINE__, MemoryFill::Zero));
  for (uint32_t i = 0; i < m; ++i) attributes[i] = FileText(r.U32(at + 44 + 4 * uint64_t(i)));
  const uint8_t* extra[6] = {};
  uint32_t extraSizes[4] = {};
  if ((kindWord & 0x80000000u) != 0) {
    const uint64_t ext = at + 44 + 4 * uint64_t(m);
    const uint32_t version = r.U32(ext);
    uint32_t unused = 0;
    if (version >= 1) {
      for (int i = 0; i < 4; ++i) {
        extra[i] = FileBlob(r.U32(ext + 4 + 8 * uint64_t(i)), &unused);
        extraSizes[i] = r.U32(ext + 8 + 8 * uint64_t(i));
      }
    }
    if (version >= 2) {
      extra[4] = FileBlob(r.U32(ext + 36), &unused);
      extra[5] = FileBlob(r.U32(ext + 44), &unused);
    }
  }
  ShaderRecord* shader = GR_Shader_Add_Record(name, int32_t(kindWord & 0x7FFFFFFFu), texts, vertex, vertexSize, pixel, pixelSize,
                                              extra, extraSizes, int32_t(m), attributes);
  MemoryManager::Free(attributes);
  CompileRecord(shader);
}

void FreeRecord(ShaderRecord* shader) {
  MemoryManager::Free(shader->errorText);
  MemoryManager::Free(shader->attributes);
  MemoryManager::Free(shader->ownedBlobs[0]);
  MemoryManager::Free(shader->ownedBlobs[1]);
  MemoryManager::Free(shader);
}

}  // namespace

ShaderRecord* GR_Shader_Add_Record(const char* name, int32_t kind, const char* const texts[6], const uint8_t* vertexBlob,
                                   uint32_t vertexSize, const uint8_t* pixelBlob, uint32_t pixelSize,
                                   const uint8_t* const extraBlobs[6], const uint32_t extraSizes[4], int32_t attributeCount,
                                   const char* const* attributes) {
  ShaderRecord* s = static_cast<ShaderRecord*>(MemoryManager::Alloc(sizeof(ShaderRecord), __FILE__, __LINE__, MemoryFill::Zero));
  s->index = g_ShaderTable.count;
  s->name = name;
  s->kind = kind;
  for (int i = 0; i < 6; ++i) {
    s->texts[i] = texts != nullptr ? texts[i] : nullptr;
    s->extraBlobs[i] = extraBlobs != nullptr ? extraBlobs[i] : nullptr;
  }
  for (int i = 0; i < 4; ++i) s->extraSizes[i] = extraSizes != nullptr ? extraSizes[i] : 0;
  s->vertexBlob = vertexBlob;
  s->vertexBlobSize = vertexBlob != nullptr ? vertexSize : 0;
  s->pixelBlob = pixelBlob;
  s->pixelBlobSize = pixelBlob != nullptr ? pixelSize : 0;
  s->errorStage = 0;
  s->program = -1;
  s->baseTextureSlot = -1;
  s->uMatrices = s->uLightsDirection = s->uLightsPosRange = s->uLightsColour = s->uAmbientColour = s->uLightingEnabled = -1;
  if (attributeCount > 0 && attributes != nullptr) {
    s->attributes = static_cast<const char**>(
        MemoryManager::Alloc(uint32_t(attributeCount) * uint32_t(sizeof(char*)), __FILE__, __LINE__, MemoryFill::Zero));
    std::memcpy(s->attributes, attributes, size_t(attributeCount) * sizeof(char*));
    s->attributeCount = attributeCount;
  }
  MemoryManager::Resize(&g_ShaderTable.ppRecords, uint32_t(g_ShaderTable.count + 1) * uint32_t(sizeof(ShaderRecord*)), __FILE__, __LINE__);
  g_ShaderTable.ppRecords[g_ShaderTable.count++] = s;
  return s;
}

int Shader_LoadChunk(uint8_t* body, uint32_t length, uint8_t* base) {
  uint32_t count = 0;
  if (!GameFile_TableCount(body, length, &count)) return 1;
  const uint32_t bodyOffset = uint32_t(body - base);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = GameFile_U32(body + 4 + 4 * i);
    if (at == 0) continue;
    // The entry must begin inside the chunk; its words are read with bounds.
    if (at < bodyOffset || at - bodyOffset >= length) continue;
    LoadEntry(at);
  }
  return 1;
}

ShaderRecord* Shader_Get(int32_t handle) {
  if (handle < 0 || handle >= g_ShaderTable.count) return nullptr;
  return g_ShaderTable.ppRecords[handle];
}

int32_t Shader_Load_Files(const char* vertexName, const char* pixelName) {
  uint8_t* blobs[2] = {nullptr, nullptr};
  int sizes[2] = {0, 0};
  const char* names[2] = {vertexName, pixelName};
  for (int i = 0; i < 2; ++i) {
    char path[1024];
    LoadSave_BundlePath(names[i], path, sizeof path);
    if (path[0] != '\0') blobs[i] = LoadSave_ReadFile(path, &sizes[i]);
  }
  ShaderRecord* s = GR_Shader_Add_Record(nullptr, 4, nullptr, blobs[0], uint32_t(sizes[0]), blobs[1], uint32_t(sizes[1]), nullptr,
                                         nullptr, 0, nullptr);
  s->ownedBlobs[0] = blobs[0];
  s->ownedBlobs[1] = blobs[1];
  CompileRecord(s);
  return s->index;
}

void Shader_Free_All() {
  g_ShaderState.pCurrent = nullptr;
  g_ShaderState.pPending = nullptr;
  g_ShaderState.changed = false;
  GR_Shader_Free_All();
  for (int32_t i = 0; i < g_ShaderTable.count; ++i) FreeRecord(g_ShaderTable.ppRecords[i]);
  MemoryManager::Free(g_ShaderTable.ppRecords);
  g_ShaderTable = {};
}
