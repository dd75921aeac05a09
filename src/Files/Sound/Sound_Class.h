// A sound of the older sound system: what the SOND record (or a file added at
// run time) says of it, and its entry in the back end's sound table.
#pragma once

#include <cstdint>

class MemoryStream;

class CSound {
 public:
  int32_t m_Kind = -1;             // 0 normal, 1 background music, 2 3D, 3 multimedia
  char* m_pExtension = nullptr;    // owned text, with its dot
  char* m_pFileName = nullptr;     // owned text; music plays by this name
  MemoryStream* m_pStream = nullptr;  // owned: the bytes of a sound added from a file
  uint8_t m_Preload = 1;
  int32_t m_Effects = 0;
  double m_Volume = 1.0;
  double m_Pan = 0.0;
  int32_t m_SoundId = -1;          // back-end index, -1 until loaded
  const uint8_t* m_pData = nullptr;  // AUDO entry (u32 length, bytes) in the game file
  int32_t m_DataIndex = 0;

  CSound() { Clear(); }
  ~CSound() { Clear(); }
  CSound(const CSound&) = delete;
  CSound& operator=(const CSound&) = delete;

  // Frees the texts and the stream, releases a loaded back-end entry and
  // gives every field above the data its construction value.
  void Clear();
  // Fills the record from a SOND record of the game file (texts at file
  // offsets, already checked by the caller).
  void FromChunk(const uint8_t* record, const char* extension, const char* fileName);
  // Loads the sound into the back end (see Sound_Class.cpp).
  void Load();
  // The back-end index, loading the sound first when it has none.
  int32_t GetSoundId();
  // Releases the back-end entry; the next use loads the sound again.
  void Discard();
  // Reads a file (local folder, then installed folder) as this sound. 1 on
  // success; 0 when the file does not exist.
  int LoadFromFile(const char* name, int32_t kind, bool preload);
};
