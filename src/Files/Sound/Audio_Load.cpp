// Sound assets from the game file: the SOND records, their AUDO entries, and
// their preparation into something OpenAL plays (an AL buffer for WAV data and
// for Ogg data decoded on load; nothing for Ogg data decoded while playing or
// streamed from its own file).
#include <AL/al.h>
#include <AL/alut.h>

#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/GameFile.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Memory/MemoryManager.h"

namespace {

constexpr uint32_t kSondRecordBytes = 36;

// The file that holds a chunk: the game file, or a memory-manager block (an
// audio-group file). Size 0 when the base is neither, so nothing is read.
uint32_t FileSizeOf(const uint8_t* base) {
  if (base == nullptr) return 0;
  if (base == g_GameFile.pImage) return g_GameFile.imageSize;
  return MemoryManager::IsAllocated(base) ? MemoryManager::GetSize(base) : 0;
}

// A fault in a chunk: the game file's load fails; a group file's chunk only
// loses the entry.
void Fault(const uint8_t* base, const char* reason) {
  if (base == g_GameFile.pImage)
    GameFile_Corrupt(reason);
  else
    DebugConsole->Output("Bad audio group file: %s\n", reason);
}

void SetKindFlags(CAudioSound* sound, int32_t kind) {
  sound->streamed = 0;
  sound->compressed = 0;
  sound->decompressOnLoad = 0;
  if ((kind > 0 && kind < 100) || kind == 100) {
    sound->streamed = 1;
    sound->compressed = 1;
  } else if (kind == 102) {
    sound->compressed = 1;
  } else if (kind == 103) {
    sound->decompressOnLoad = 1;
  }
}

void FreeNameTable() {
  for (int32_t i = 0; i < g_Audio.nameCount; i++) MemoryManager::Free(g_Audio.ppNames[i]);
  MemoryManager::Free(g_Audio.ppNames);
  g_Audio.ppNames = nullptr;
  g_Audio.nameCount = 0;
}

}  // namespace

int Audio_Load(uint8_t* body, uint32_t length, uint8_t* base) {
  DebugConsole->Output("Audio_Load()\n");
  const uint32_t size = FileSizeOf(base);
  // A chunk too short for its count holds no records.
  uint32_t count = 0;
  if (!GameFile_TableCount(body, length, &count) && length >= 4) {
    Fault(base, "SOND: the record table does not fit the chunk");
    count = 0;
  }
  g_Audio.assets.Free();
  FreeNameTable();
  if (count == 0) return 1;
  g_Audio.assets.SetLength(static_cast<int32_t>(count));
  g_Audio.ppNames = static_cast<char**>(
      MemoryManager::Alloc(count * static_cast<uint32_t>(sizeof(char*)), __FILE__, __LINE__, MemoryFill::Zero));
  g_Audio.nameCount = static_cast<int32_t>(count);

  for (uint32_t i = 0; i < count; i++) {
    const uint32_t offset = GameFile_U32(body + 4 + 4 * i);
    if (offset == 0) continue;
    if (offset > size || size - offset < kSondRecordBytes) {
      Fault(base, "SOND: a record lies outside the file");
      continue;
    }
    const uint8_t* const record = base + offset;
    bool bad = false;
    const char* const name = GameFile_TextIn(base, size, GameFile_U32(record + 0), &bad);
    const char* const fileName = GameFile_TextIn(base, size, GameFile_U32(record + 12), &bad);
    if (bad) {
      Fault(base, "SOND: a text lies outside the file");
      continue;
    }
    CAudioSound* const sound = new CAudioSound();
    if (fileName != nullptr) sound->pFileName = MemoryManager_StrDup(fileName, __FILE__, __LINE__);
    sound->gain = GameFile_F32(record + 20);
    sound->pitch = 1.0f;
    sound->audioDataIndex = GameFile_I32(record + 32);
    sound->alBuffer = 0;
    sound->length = -1.0f;
    sound->group = GameFile_I32(record + 28);
    SetKindFlags(sound, GameFile_I32(record + 4));
    g_Audio.assets.Set(static_cast<int32_t>(i), sound);
    g_Audio.ppNames[i] = MemoryManager_StrDup(name != nullptr ? name : "", __FILE__, __LINE__);
  }
  return 1;
}

int Audio_WAVs(uint8_t* body, uint32_t length, uint8_t* base, int group) {
  DebugConsole->Output("Audio_WAVs()\n");
  const uint32_t size = FileSizeOf(base);
  // The chunk itself must lie inside its file.
  if (body < base || static_cast<uint64_t>(body - base) + length > size) {
    Fault(base, "AUDO: the chunk lies outside its file");
    return 1;
  }
  uint32_t count = 0;
  if (!GameFile_TableCount(body, length, &count) && length >= 4) {
    Fault(base, "AUDO: the entry table does not fit the chunk");
    count = 0;
  }
  for (int32_t i = 0; i < g_Audio.assets.m_Length; i++) {
    CAudioSound* const sound = g_Audio.assets.Get(i);
    if (sound == nullptr) continue;
    if (g_Audio.groupCount == 0) sound->group = 0;
    if (sound->group != group) continue;
    sound->pData = nullptr;
    const int32_t index = sound->audioDataIndex;
    if (index < 0 || static_cast<uint32_t>(index) >= count) continue;
    const uint32_t offset = GameFile_U32(body + 4 + 4 * static_cast<uint32_t>(index));
    if (offset == 0) continue;
    // An entry is a length word and that many bytes, all inside the file.
    if (offset > size || size - offset < 4 || GameFile_U32(base + offset) > size - offset - 4) {
      Fault(base, "AUDO: an entry lies outside the file");
      continue;
    }
    sound->pData = base + offset;
  }
  return 1;
}

void Audio_PrepareSounds() {
  if (Audio_NoAudio() || !g_Audio.on) return;
  AudioGroup_AssignSounds();
  for (int32_t i = 0; i < g_Audio.assets.m_Length; i++) {
    if (CAudioSound* const sound = g_Audio.assets.Get(i)) Audio_PrepareSound(sound, 0);
  }
}

void Audio_PrepareSound(CAudioSound* sound, int32_t group) {
  if (Audio_NoAudio() || sound == nullptr || sound->pData == nullptr) return;
  if (g_Audio.groupCount == 0)
    sound->group = 0;
  else if (sound->group != group)
    return;
  const uint32_t bytes = GameFile_U32(sound->pData);
  const uint8_t* const data = sound->pData + 4;
  if (sound->streamed) {
    MemoryManager::Free(sound->pResolvedPath);
    sound->pResolvedPath = nullptr;
    return;
  }
  if (sound->decompressOnLoad) {
    sound->pCompressedData = data;
    sound->compressedSize = static_cast<int32_t>(bytes);
    sound->alBuffer = static_cast<int32_t>(g_OggAudio.DecodeToBuffer(sound));
    return;
  }
  if (sound->compressed) {
    sound->pCompressedData = data;
    sound->compressedSize = static_cast<int32_t>(bytes);
    return;
  }
  if (bytes > 0x7FFFFFFFu || !Audio_ImageHoldsItsClaims(data, bytes)) {
    DebugConsole->Output("Sound %s: its data claims more bytes than it holds\n",
                         sound->pFileName != nullptr ? sound->pFileName : "");
    return;
  }
  const ALuint buffer = alutCreateBufferFromFileImage(data, static_cast<ALsizei>(bytes));
  const bool failed = alutGetError() != ALUT_ERROR_NO_ERROR;
  if (failed || alGetError() != AL_NO_ERROR) return;
  sound->alBuffer = static_cast<int32_t>(buffer);
}

bool Audio_ImageHoldsItsClaims(const uint8_t* image, uint32_t bytes) {
  if (image == nullptr) return false;
  // The reader takes a WAV or AU header whole, whatever the image holds.
  if (bytes >= 4 && std::memcmp(image, "RIFF", 4) == 0 && bytes < 12) return false;
  if (bytes >= 4 && std::memcmp(image, ".snd", 4) == 0 && bytes < 24) return false;
  if (bytes >= 12 && std::memcmp(image, "RIFF", 4) == 0 && std::memcmp(image + 8, "WAVE", 4) == 0) {
    // Every chunk up to and with the samples ("data") lies inside the image.
    for (uint32_t at = 12; bytes - at >= 8;) {
      const uint32_t length = GameFile_U32(image + at + 4);
      if (length > bytes - at - 8) return false;
      if (std::memcmp(image + at, "data", 4) == 0) return true;
      at += 8 + length + (length & 1);
      if (at > bytes) return false;
    }
    return false;
  }
  if (bytes >= 24 && std::memcmp(image, ".snd", 4) == 0) {
    // An AU header (big-endian): where the samples start and how many bytes
    // they take (all ones: to the end).
    const auto be32 = [image](uint32_t at) {
      return uint32_t(image[at]) << 24 | uint32_t(image[at + 1]) << 16 | uint32_t(image[at + 2]) << 8 | image[at + 3];
    };
    const uint32_t start = be32(4), length = be32(8);
    return start <= bytes && (length == 0xFFFFFFFFu || length <= bytes - start);
  }
  return true;
}

int32_t Audio_FindByName(const char* name) {
  if (name == nullptr) return -1;
  int32_t found = -1;
  for (int32_t i = 0; i < g_Audio.nameCount; i++)
    if (g_Audio.ppNames[i] != nullptr && std::strcmp(g_Audio.ppNames[i], name) == 0) found = i;
  return found;
}

void Audio_FreeSoundData(CAudioSound* sound) {
  if (sound == nullptr) return;
  MemoryManager::Free(sound->pFileName);
  sound->pFileName = nullptr;
  MemoryManager::Free(sound->pResolvedPath);
  sound->pResolvedPath = nullptr;
  if (sound->alBuffer > 0 && alIsBuffer(static_cast<ALuint>(sound->alBuffer))) {
    const ALuint buffer = static_cast<ALuint>(sound->alBuffer);
    alDeleteBuffers(1, &buffer);
  }
  sound->alBuffer = -1;
  sound->pQueueVoice = nullptr;
}
