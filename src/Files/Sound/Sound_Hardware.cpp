// The older sound system's back end and its front-end routines. WAV images
// become AL buffers through freealut on the mixer's one device (opened here
// for both sound systems); each sound plays on its four sources in turn, so a
// fifth play while four still play restarts the oldest. Music goes to the
// media player by file name: ".mp3" as it is, ".mid"/".midi" as the MP3 file
// of the same name.
#include "Files/Sound/Sound_Hardware.h"

#include <AL/al.h>
#include <AL/alut.h>

#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/MemoryStream.h"
#include "Files/Base/CommandLine.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/OpenAL_Phone.h"
#include "Files/Sound/Sound_MediaPlayer.h"
#include "Memory/MemoryManager.h"

// Plays sounds through a table that maps a back-end index to a SoundEntry, whose buffer carries
// the AL objects and its own fade state. Sound_Start must come first; until then the front-end
// routines find no back end and mostly do nothing. Sound_Play picks the media player or the table
// by the name's suffix, while Sound_Stop and Sound_IsPlaying compare against the remembered music
// name. Volume requests only record a step and a count, which Tick applies one step per call.
// There is one piece of music at a time, so its name, volume and fade are file-level state.
SoundHardware* g_pSoundHardware = nullptr;

namespace {

constexpr size_t kMusicNameSize = 256;

// Set by Init once audio is on and cleared by Quit, so Load refuses work before the device is open
// and a second Quit does nothing.
bool s_Initialised = false;
// The file last given to the media player; empty while no music is on.
char s_CurrentMusicName[kMusicNameSize] = {};
// A copy of the file name of the sound that started the music (memory-manager
// text, none when none).
char* s_pMusicSoundName = nullptr;
// Outlives a single piece: a new piece keeps the level the last fade reached, until Sound_Start
// puts it back to 1.
float s_MusicVolume = 1.0f;
float s_MusicFadeStep = 0.0f;
int32_t s_MusicFadeStepsLeft = 0;

// The sound table: a memory-manager block of entries.
SoundEntry* s_pEntries = nullptr;
int32_t s_EntryCount = 0;

bool AudioOff() { return !g_CommandLine.audioOn; }

// Reading an error also clears it, so a message here covers the calls since the last read. AL and
// ALUT keep separate error states, hence two checks.
void SoundHardware_CheckALError() {
  if (const ALenum error = alGetError(); error != AL_NO_ERROR)
    DebugConsole->Output("AL Error : %08x(%d)\n", static_cast<unsigned>(error), error);
  if (const ALenum error = alutGetError(); error != ALUT_ERROR_NO_ERROR)
    DebugConsole->Output("ALUT Error : %s\n", alutGetErrorString(error));
}

// Whether the text ends in the suffix, compared exactly.
bool EndsWith(const char* text, const char* suffix) {
  // A sound without a file name matches no suffix, so Sound_Play goes on to the table.
  if (text == nullptr) return false;
  const size_t n = std::strlen(text), m = std::strlen(suffix);
  // The length test comes first because n - m is unsigned and would wrap for a text shorter than
  // the suffix. "a.mp3" has n = 5 and m = 4, so the compare starts at offset 1.
  return n >= m && std::memcmp(text + n - m, suffix, m) == 0;
}

void SetMusicSoundName(const char* name) {
  // The old copy goes before the new one is made, so name must not point at the stored copy. Null
  // just forgets the name.
  MemoryManager::Free(s_pMusicSoundName);
  s_pMusicSoundName = name != nullptr ? MemoryManager_StrDup(name, __FILE__, __LINE__) : nullptr;
}

void CopyMusicName(const char* fileName) {
  std::strncpy(s_CurrentMusicName, fileName != nullptr ? fileName : "", kMusicNameSize - 1);
  // strncpy writes no terminator when the source fills the space, so a longer name is cut to 255
  // characters and ended here.
  s_CurrentMusicName[kMusicNameSize - 1] = '\0';
}

void FreeBuffer(SoundBuffer* buffer) {
  if (buffer == nullptr) return;
  // Deleting a playing source stops it; the buffer is free once no source
  // holds it.
  alDeleteSources(4, buffer->sources);
  alDeleteBuffers(1, &buffer->alBuffer);
  // Drops any error the deletions left, so a later check does not report it against an unrelated
  // call.
  alGetError();
  delete buffer;
}

// Needs the AL context still alive, because it deletes sources and buffers. Every index given out
// earlier is void afterwards.
void FreeTable() {
  for (int32_t i = 0; i < s_EntryCount; i++) FreeBuffer(s_pEntries[i].pBuffer);
  MemoryManager::Free(s_pEntries);
  s_pEntries = nullptr;
  s_EntryCount = 0;
}

// The pointer holds only until the table grows, since Sound_AddEntry may move the block.
SoundEntry* EntryAt(int32_t index) {
  if (index < 0 || index >= s_EntryCount || s_pEntries[index].inUse == 0) return nullptr;
  return &s_pEntries[index];
}

}  // namespace

// --- Back end -----------------------------------------------------------------------------------

void SoundHardware::Init() {
  if (AudioOff()) return;
  MediaPlayer_Create();
  s_Initialised = true;
  s_CurrentMusicName[0] = '\0';
  // In place of freealut's default device: the mixer's one device, on the
  // endpoint the host selected; freealut only reads WAV images.
  OpenAL_OpenDevice();
  alutInitWithoutContext(nullptr, nullptr);
  SoundHardware_CheckALError();
}

void SoundHardware::Quit() {
  if (AudioOff() || !s_Initialised) return;
  Audio_End();
  // The music player's and the table's AL objects go while the context lives.
  MediaPlayer_Destroy();
  FreeTable();
  SetMusicSoundName(nullptr);
  // freealut did not make the context, so alutExit leaves it alone and the device is closed
  // separately, after the last AL object is gone.
  alutExit();
  OpenAL_CloseDevice();
  s_Initialised = false;
}

SoundBuffer* SoundHardware::Load(const uint8_t* bytes, uint32_t length) {
  // ALsizei is a signed 32-bit count, so a length above 0x7FFFFFFF would turn negative in the cast
  // below.
  if (AudioOff() || !s_Initialised || bytes == nullptr || length > 0x7FFFFFFFu) return nullptr;
  if (!Audio_ImageHoldsItsClaims(bytes, length)) {
    DebugConsole->Output("ALUT error on load: the sound claims more bytes than it holds\n");
    return nullptr;
  }
  // Clears an older AL error, so that the check after the call speaks for this load alone.
  alGetError();
  const ALuint name = alutCreateBufferFromFileImage(bytes, static_cast<ALsizei>(length));
  if (const ALenum error = alutGetError(); error != ALUT_ERROR_NO_ERROR) {
    DebugConsole->Output("ALUT error on load %08x(%d) : %s\n", static_cast<unsigned>(error), error,
                         alutGetErrorString(error));
    if (name != AL_NONE) alDeleteBuffers(1, &name);
    return nullptr;
  }
  // AL can report a failure that ALUT did not, so both are asked before the buffer is accepted,
  // and a name already made is deleted on either path.
  if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
    DebugConsole->Output("AL error on load %08x(%d)\n", static_cast<unsigned>(error), error);
    if (name != AL_NONE) alDeleteBuffers(1, &name);
    return nullptr;
  }
  SoundBuffer* const buffer = new SoundBuffer();
  buffer->alBuffer = name;
  // The four sources share one AL buffer, so the samples are held once while up to four plays
  // overlap. Binding them here leaves Play only gain, loop flag and start.
  alGenSources(4, buffer->sources);
  for (const ALuint source : buffer->sources) alSourcei(source, AL_BUFFER, static_cast<ALint>(name));
  SoundHardware_CheckALError();
  return buffer;
}

void SoundHardware::Play(SoundBuffer* buffer, int loop) {
  if (AudioOff() || buffer == nullptr) return;
  const ALuint source = buffer->sources[buffer->nextSource];
  // The mask wraps 3 back to 0, giving 0, 1, 2, 3, 0.
  buffer->nextSource = (buffer->nextSource + 1) & 3;
  // Set at each play because Tick adjusts only sources that are playing; a fade that ran while
  // this one was silent takes effect here. Volume 0.5 under master 0.8 gives gain 0.4.
  alSourcef(source, AL_GAIN, buffer->volume * m_MasterVolume);
  SoundHardware_CheckALError();
  // A source keeps its loop flag from its previous turn, so it is written both ways.
  alSourcei(source, AL_LOOPING, loop != 0 ? AL_TRUE : AL_FALSE);
  SoundHardware_CheckALError();
  alSourcePlay(source);
  SoundHardware_CheckALError();
}

void SoundHardware::Stop(SoundBuffer* buffer) {
  if (AudioOff() || buffer == nullptr) return;
  for (const ALuint source : buffer->sources) {
    alSourceStop(source);
    SoundHardware_CheckALError();
  }
}

int SoundHardware::Playing(const SoundBuffer* buffer) {
  if (AudioOff() || buffer == nullptr) return 0;
  for (const ALuint source : buffer->sources)
    if (Audio_SourceState(source) == AL_PLAYING) return 1;
  return 0;
}

void SoundHardware::SetVolume(SoundBuffer* buffer, int32_t ms, float volume) {
  if (AudioOff()) return;
  // Must be nonzero, as both branches divide by it. Going from 1.0 to 0.25 in 30 steps gives
  // -0.025 a step. A request made during a fade replaces it and starts from the volume reached so
  // far.
  const int32_t steps = Audio_FadeFrames(ms);
  if (buffer == nullptr) {
    s_MusicFadeStepsLeft = steps;
    s_MusicFadeStep = (volume - s_MusicVolume) / static_cast<float>(steps);
    return;
  }
  buffer->fadeStep = (volume - buffer->volume) / static_cast<float>(steps);
  buffer->fadeStepsLeft = steps;
}

void SoundHardware::SetMasterVolume(float volume) {
  if (AudioOff()) return;
  // Only stored: a table sound picks it up at its next play or fade step, and the music volume
  // does not use it.
  m_MasterVolume = volume;
}

void SoundHardware::PlayMP3(const char* fileName, int loop) {
  if (AudioOff()) return;
  if (s_CurrentMusicName[0] != '\0') StopMusic();
  CopyMusicName(fileName);
  MediaPlayer_PlayFile(s_CurrentMusicName, loop != 0);
}

void SoundHardware::PlayMIDI(const char* fileName, int loop) {
  if (AudioOff()) return;
  if (s_CurrentMusicName[0] != '\0') StopMusic();
  CopyMusicName(fileName);
  // MIDI music plays as the MP3 file of the same name.
  char* const dot = std::strrchr(s_CurrentMusicName, '.');
  // ".mp3" with its terminator takes 5 bytes, so the dot may stand at offset 251 at the latest. In
  // "tune.midi" the terminator lands on the final i, leaving "tune.mp3".
  if (dot != nullptr && static_cast<size_t>(dot - s_CurrentMusicName) + 5 <= kMusicNameSize)
    std::memcpy(dot, ".mp3", 5);
  MediaPlayer_PlayFile(s_CurrentMusicName, loop != 0);
}

void SoundHardware::StopMusic() {
  if (AudioOff()) return;
  s_CurrentMusicName[0] = '\0';
  MediaPlayer_Stop();
}

int SoundHardware::PlayingMP3() {
  if (AudioOff()) return 0;
  return MediaPlayer_IsPlaying();
}

void SoundHardware::Tick() {
  if (AudioOff()) return;
  Audio_CheckError("SoundHardware::Tick");
  for (int32_t i = 0; i < s_EntryCount; i++) {
    SoundBuffer* const buffer = s_pEntries[i].inUse != 0 ? s_pEntries[i].pBuffer : nullptr;
    if (buffer == nullptr || buffer->fadeStepsLeft <= 0) continue;
    float volume = buffer->volume + buffer->fadeStep;
    // Keeps the stored volume within 0 to 1, so a fade towards a target outside that range rests
    // at the limit: 0.9 with step 0.05 goes 0.95, 1.0, 1.0.
    volume = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
    buffer->volume = volume;
    buffer->fadeStepsLeft--;
    for (const ALuint source : buffer->sources) {
      const int32_t state = Audio_SourceState(source);
      SoundHardware_CheckALError();
      if (state == AL_PLAYING) alSourcef(source, AL_GAIN, m_MasterVolume * volume);
    }
  }
  // Runs whether or not a piece is playing; the player stores the level and applies it again when
  // the next piece starts.
  if (s_MusicFadeStepsLeft > 0) {
    s_MusicFadeStepsLeft--;
    s_MusicVolume += s_MusicFadeStep;
    MediaPlayer_SetVolume(s_MusicVolume);
  }
}

void Sound_Start() {
  if (g_pSoundHardware == nullptr) g_pSoundHardware = new SoundHardware();
  g_pSoundHardware->m_MasterVolume = 1.0f;
  g_pSoundHardware->Init();
  FreeTable();
  s_MusicVolume = 1.0f;
  s_MusicFadeStepsLeft = 0;
  // Comes after Init, because the device both sound systems share must be open by then.
  Audio_Init();
}

int Sound_EndHardware() {
  if (g_pSoundHardware != nullptr) {
    g_pSoundHardware->Quit();
    delete g_pSoundHardware;
    g_pSoundHardware = nullptr;
  }
  return 1;
}

// --- Front end ----------------------------------------------------------------------------------

int32_t Sound_AddEntry(int32_t kind) {
  // The lowest free slot is taken before the table grows: with 0 and 2 in use and 1 released, the
  // next sound gets 1.
  int32_t index = 0;
  while (index < s_EntryCount && s_pEntries[index].inUse != 0) index++;
  if (index == s_EntryCount) {
    MemoryManager::Resize(&s_pEntries, MemoryManager::ArrayBytes<SoundEntry>(s_EntryCount + 1), __FILE__, __LINE__);
    s_pEntries[s_EntryCount] = SoundEntry();
    s_EntryCount++;
  }
  SoundEntry& entry = s_pEntries[index];
  entry.inUse = 1;
  entry.kind = kind == 3 ? 1 : kind;
  entry.pBuffer = nullptr;
  return index;
}

// An index comes back even when there is no buffer, as for music, absent data or a failed load;
// playing such an entry does nothing.
int32_t Sound_LoadFromData(const uint8_t* data, int32_t kind) {
  const int32_t index = Sound_AddEntry(kind);
  if (data != nullptr && s_pEntries[index].kind != 1 && g_pSoundHardware != nullptr) {
    uint32_t length = 0;
    // Copied byte by byte because an entry in the game file need not be aligned for a 32-bit read.
    std::memcpy(&length, data, sizeof length);
    s_pEntries[index].pBuffer = g_pSoundHardware->Load(data + 4, length);
  }
  return index;
}

int32_t Sound_LoadFromStream(MemoryStream* stream, int32_t kind) {
  const int32_t index = Sound_AddEntry(kind);
  if (stream != nullptr && g_pSoundHardware != nullptr)
    s_pEntries[index].pBuffer =
        g_pSoundHardware->Load(stream->GetData(), static_cast<uint32_t>(stream->GetSize()));
  return index;
}

// The index may go to another sound straight away, so its holder must forget it.
void Sound_ReleaseEntry(int32_t index) {
  SoundEntry* const entry = EntryAt(index);
  if (entry == nullptr) return;
  FreeBuffer(entry->pBuffer);
  *entry = SoundEntry();
}

void Sound_Play(const char* fileName, int32_t index, int loop) {
  if (g_pSoundHardware == nullptr) return;
  if (EndsWith(fileName, ".mp3")) {
    SetMusicSoundName(fileName);
    g_pSoundHardware->PlayMP3(fileName, loop);
  } else if (EndsWith(fileName, ".mid") || EndsWith(fileName, ".midi")) {
    // Keeps the name as the caller gave it. For "tune.mid" the player's copy reads "tune.mp3",
    // which Sound_Stop could not match.
    SetMusicSoundName(fileName);
    g_pSoundHardware->PlayMIDI(fileName, loop);
  } else if (SoundEntry* const entry = EntryAt(index)) {
    g_pSoundHardware->Play(entry->pBuffer, loop);
  }
}

void Sound_Stop(const char* fileName, int32_t index) {
  if (g_pSoundHardware == nullptr) return;
  // Music that is not the current piece fails this test and falls through to its table entry, so
  // stopping it leaves the current piece playing.
  if (s_pMusicSoundName != nullptr && fileName != nullptr && std::strcmp(s_pMusicSoundName, fileName) == 0) {
    g_pSoundHardware->StopMusic();
    SetMusicSoundName(nullptr);
  } else if (SoundEntry* const entry = EntryAt(index)) {
    g_pSoundHardware->Stop(entry->pBuffer);
  }
}

int Sound_IsPlaying(const char* fileName, int32_t index) {
  if (g_pSoundHardware == nullptr) return 0;
  if (s_pMusicSoundName != nullptr && fileName != nullptr && std::strcmp(s_pMusicSoundName, fileName) == 0)
    return g_pSoundHardware->PlayingMP3();
  if (SoundEntry* const entry = EntryAt(index)) return g_pSoundHardware->Playing(entry->pBuffer);
  return 0;
}

void Sound_StopAll() {
  if (g_pSoundHardware == nullptr) return;
  for (int32_t i = 0; i < s_EntryCount; i++)
    if (s_pEntries[i].inUse != 0) g_pSoundHardware->Stop(s_pEntries[i].pBuffer);
  // The remembered sound name stays, but Sound_IsPlaying then asks the player, which is marked as
  // not playing.
  g_pSoundHardware->StopMusic();
}

// The entry's kind decides here, not the file name, so the index of a music entry fades the one
// music volume whichever piece is on.
void Sound_SetVolume(int32_t index, int32_t ms, float volume) {
  SoundEntry* const entry = EntryAt(index);
  if (g_pSoundHardware == nullptr || entry == nullptr) return;
  if (entry->kind == 1)
    g_pSoundHardware->SetVolume(nullptr, ms, volume);
  else if (entry->pBuffer != nullptr)
    g_pSoundHardware->SetVolume(entry->pBuffer, ms, volume);
}

void Sound_SetMasterVolume(float volume) {
  if (g_pSoundHardware != nullptr) g_pSoundHardware->SetMasterVolume(volume);
}

int32_t Sound_EntryCount() { return s_EntryCount; }

// Unlike EntryAt, this also returns entries that are not in use.
SoundEntry* Sound_Entry(int32_t index) { return index >= 0 && index < s_EntryCount ? &s_pEntries[index] : nullptr; }
