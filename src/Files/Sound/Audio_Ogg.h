// COggAudio: the player of compressed (Ogg Vorbis) sounds. A sound decoded on
// load becomes one AL buffer; a sound kept compressed in memory or streamed
// from its own file plays on a streaming channel: channel c is the pool source
// of voice slot c, served by decoding thread c mod T, which refills the
// channel's two AL buffers every 16 ms pass. The game thread drives a channel
// through command bits under its thread's mutex; decoding threads never print:
// their messages wait in the thread's text until the game thread's Update.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct CAudioSound;
struct SOggThread;
struct SOggChannel;
struct SOggSyncGroup;

// Opens the channel's decoder on its sound: from memory, or from the sound's
// resolved path. The result of the failing call, or 0; *what names it. A file
// opened for it is the decoder's (ov_clear closes it).
int OggChannel_OpenDecoder(SOggChannel* channel, const char** what, FILE** fileOut);

// Command bits of a channel.
constexpr uint8_t kOggCommandPlay = 0x01;
constexpr uint8_t kOggCommandLoop = 0x02;
constexpr uint8_t kOggCommandPausePending = 0x04;
constexpr uint8_t kOggCommandStop = 0x08;  // the whole byte
constexpr uint8_t kOggCommandPosition = 0x10;

// Bytes of one streaming buffer (half of a thread's decode buffer).
constexpr int32_t kOggHalfBuffer = 65536;
constexpr int32_t kOggMessageSize = 2048;
// Decoding threads at most (the audio system makes 4).
constexpr int32_t kOggMaxThreads = 16;

class COggAudio {
 public:
  COggAudio() = default;
  ~COggAudio();
  COggAudio(const COggAudio&) = delete;
  COggAudio& operator=(const COggAudio&) = delete;

  void Init(int32_t threadCount, int32_t channelCount);
  // Decodes a sound held in memory into a new AL buffer; 0 on failure.
  uint32_t DecodeToBuffer(CAudioSound* sound);
  // Finds a streamed sound's file in the package once: sets the sound's
  // resolved path when the file is there.
  static void ResolvePath(CAudioSound* sound);
  void Prepare(CAudioSound* sound);
  void ReadInfo(CAudioSound* sound);
  // 1 accepted, 0 refused.
  int PlaySound(int32_t channel, CAudioSound* sound, bool loop, float startSeconds, int32_t syncGroup);
  void StopSound(int32_t channel);
  void SetTrackPosition(int32_t channel, float seconds);
  void PauseSound(int32_t channel);
  void ResumeSound(int32_t channel);
  // Game thread, once per frame: prints the threads' messages and releases
  // the voices whose channels have closed.
  void Update();
  SOggChannel* FindChannel(int32_t voiceSlot, int32_t syncGroup);
  void Destroy();

  // Sync groups (Audio_OggSync.cpp): sounds decoded on one thread and mixed
  // into one source, so that they stay sample-aligned. Ids index the group
  // array; operations on an id that names no group do nothing.
  int32_t CreateSyncGroup(bool loop);
  // 1 when the sound took the group's next channel, 0 when it did not.
  int AddToSyncGroup(int32_t group, CAudioSound* sound);
  void DestroySyncGroup(int32_t group);
  // Takes the sounds out of every streaming channel (a stop) and every sync
  // group before their data goes; returns once no decoding thread or group
  // thread can still read them. A group left with no sound stops.
  void ForgetSounds(CAudioSound* const* sounds, int32_t count);
  void StartSyncGroup(int32_t group);
  void StopSyncGroup(int32_t group);
  void PauseSyncGroup(int32_t group);
  void ResumeSyncGroup(int32_t group);
  int32_t SyncGroupIsPlaying(int32_t group);
  // Seconds played, -1 for no group.
  float SyncGroupTrackPosition(int32_t group);
  void SetDebugGroup(int32_t group) { m_DebugGroup = group; }
  // The debug group's view (overlay bit 32).
  void DrawSyncGroupDebug();
  // The group's record, or null.
  SOggSyncGroup* SyncGroup(int32_t group) const;

  int32_t ThreadCount() const { return m_ThreadCount; }
  int32_t ChannelCount() const { return m_ChannelCount; }
  // Whether channel c's thread runs, and the channel's in-use flag (read
  // under the thread's mutex).
  bool ThreadRunning(int32_t channel) const;
  bool ChannelInUse(int32_t channel);

 private:
  SOggThread* ThreadOf(int32_t channel, bool make);

  SOggThread** m_ppThreads = nullptr;  // memory-manager block of records
  int32_t m_ThreadCount = 0;
  int32_t m_ChannelCount = 0;
  int32_t m_DebugGroup = -1;
  SOggSyncGroup** m_ppGroups = nullptr;  // memory-manager block; a slot is null or a group
  int32_t m_GroupCount = 0;              // slots of m_ppGroups
  void DestroySyncGroups();
  // The sync-group half of ForgetSounds.
  void ForgetSyncSounds(CAudioSound* const* sounds, int32_t count);
};

// The decoder's callbacks over a sound held in memory, with a channel as the
// data source: read copies from the read position, seek (whence 0, 1, 2 as
// SEEK_SET, SEEK_CUR, SEEK_END) refuses a position before the start and clamps
// one past the end to the end (both give -1), tell gives the position.
size_t ogg_mem_read(void* ptr, size_t size, size_t count, void* source);
int ogg_mem_seek(void* source, int64_t offset, int whence);
long ogg_mem_tell(void* source);
// A channel record reading the sound (no AL buffers), and its release.
SOggChannel* OggChannel_New(CAudioSound* sound);
void OggChannel_Delete(SOggChannel* channel);

// What the track position reads of a channel.
int32_t OggChannel_BuffersConsumed(const SOggChannel* channel);
float OggChannel_StartSeconds(const SOggChannel* channel);

extern COggAudio g_OggAudio;
