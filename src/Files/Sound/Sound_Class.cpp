#include "Files/Sound/Sound_Class.h"

#include <cstring>

#include "Files/Base/MemoryStream.h"
#include "Files/Base/LoadSave.h"
#include "Files/Base/GameFile.h"
#include "Files/Sound/Sound_Hardware.h"
#include "Memory/MemoryManager.h"

namespace {

char* Copy(const char* text) { return text != nullptr ? MemoryManager_StrDup(text, __FILE__, __LINE__) : nullptr; }

float FloatAt(const uint8_t* p) {
  float value = 0.0f;
  std::memcpy(&value, p, sizeof value);
  return value;
}

}  // namespace

void CSound::Clear() {
  MemoryManager::Free(m_pExtension);
  MemoryManager::Free(m_pFileName);
  m_pExtension = m_pFileName = nullptr;
  MemoryStream_Delete(m_pStream);
  m_pStream = nullptr;
  // The entry's buffer and sources are freed and the entry can be taken again.
  Sound_ReleaseEntry(m_SoundId);
  m_Kind = -1;
  m_Preload = 1;
  m_Effects = 0;
  m_Volume = 1.0;
  m_Pan = 0.0;
  m_SoundId = -1;
}

void CSound::FromChunk(const uint8_t* record, const char* extension, const char* fileName) {
  m_Kind = GameFile_I32(record + 4);
  m_pExtension = Copy(extension);
  m_pFileName = Copy(fileName);
  m_Effects = GameFile_I32(record + 16);
  m_Volume = FloatAt(record + 20);
  m_Pan = FloatAt(record + 24);
  m_Preload = GameFile_I32(record + 28) != 0 ? 1 : 0;
  m_DataIndex = GameFile_I32(record + 32);
}

void CSound::Load() {
  // Loading again (sound_restore) gives up the entry held so far.
  Discard();
  // Music (not kind 0, an ".mp3" extension) plays by file name through the
  // media player: an entry without data, and nothing more.
  if (m_Kind != 0 && m_pExtension != nullptr && std::strncmp(m_pExtension, ".mp3", 4) == 0) {
    m_SoundId = Sound_LoadFromData(nullptr, m_Kind);
    return;
  }
  if (m_Kind < 0) return;
  if (m_Kind == 3) {
    m_SoundId = Sound_LoadFromData(nullptr, 3);
  } else if (m_pData != nullptr) {
    m_SoundId = Sound_LoadFromData(m_pData, m_Kind);
  } else if (m_pStream != nullptr) {
    m_SoundId = Sound_LoadFromStream(m_pStream, m_Kind);
  }
  // The back end has neither effects nor panning; the volume applies at once.
  if (m_SoundId >= 0) Sound_SetVolume(m_SoundId, 0, static_cast<float>(m_Volume));
}

int32_t CSound::GetSoundId() {
  if (m_SoundId == -1) Load();
  return m_SoundId;
}

void CSound::Discard() {
  Sound_ReleaseEntry(m_SoundId);
  m_SoundId = -1;
}

int CSound::LoadFromFile(const char* name, int32_t kind, bool preload) {
  Clear();
  if (name == nullptr || File_Exists(name) == 0) return 0;
  m_pExtension = File_GetExtension(name);
  m_pFileName = File_GetName(name);
  m_pStream = new MemoryStream();
  m_pStream->LoadFromFile(name, 0);
  m_Kind = kind;
  m_Preload = preload ? 1 : 0;
  if (preload) Load();
  return 1;
}
