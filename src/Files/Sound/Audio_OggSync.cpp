// Sync groups of the Ogg player: the sounds added to a group are decoded on
// one thread of the group's own and mixed in software into a single 16-bit
// stream on the group's own source, so they can never drift apart. The game
// thread sets requests and adds sounds under the group's mutex; the group
// thread alone uses the decoders, the mix buffer and the source's queue.
#include <AL/al.h>
#include <tremor/ivorbisfile.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/Thread.h"
#include "Files/Base/Timing.h"
#include "Files/Graphics/Graphics_DebugOverlay.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Audio_OggChannel.h"
#include "Memory/MemoryManager.h"

namespace {

constexpr int32_t kHalfSamples = kOggHalfBuffer / 2;
constexpr float kAudibleGain = 0.01f;
constexpr int32_t kGroupGrowStep = 8;

// Timing bars of the debug view, shared by every group thread, newest first.
struct OggTimingBar {
  uint32_t colour;
  int64_t start;
  int64_t end;
  OggTimingBar* next;
};
constexpr uint32_t kBarSleep = 0xff7f004f;
constexpr uint32_t kBarOpen = 0xffff0000;
constexpr uint32_t kBarSeek = 0xff0000ff;
constexpr uint32_t kBarDecode = 0xff00ff00;
OggTimingBar* s_pBars = nullptr;
Mutex* s_pBarMutex = nullptr;

void AddBar(uint32_t colour, int64_t start, int64_t end) {
  if (s_pBarMutex == nullptr) return;
  OggTimingBar* const bar = new OggTimingBar{colour, start, end, nullptr};
  s_pBarMutex->Lock();
  bar->next = s_pBars;
  s_pBars = bar;
  s_pBarMutex->Unlock();
}

void FreeBarsOlderThan(int64_t limit) {
  OggTimingBar** link = &s_pBars;
  while (*link != nullptr) {
    OggTimingBar* const bar = *link;
    if (bar->end < limit) {
      *link = bar->next;
      delete bar;
    } else {
      link = &bar->next;
    }
  }
}

}  // namespace

// The view's colours are written with red in the low byte; the overlay takes
// red in the third byte.
uint32_t Audio_OverlayColour(uint32_t abgr) {
  return (abgr & 0xff00ff00u) | ((abgr & 0xffu) << 16) | ((abgr >> 16) & 0xffu);
}

struct SOggSyncGroup {
  char message[kOggMessageSize] = {};
  uint8_t messagePending = 0;
  uint8_t terminate = 0;
  uint8_t running = 0;
  SOggChannel* pChannels = nullptr;  // new[] array of channelCount records
  int32_t channelCount = 0;
  int32_t soundsAdded = 0;
  int32_t groupId = 0;
  std::atomic<int64_t> positionBase{0};
  int64_t framesSubmitted = 0;
  int32_t underruns = 0;
  Mutex* pMutex = nullptr;
  Thread thread;
  uint8_t accepting = 1;
  uint8_t stopRequest = 0, startRequest = 0, pauseRequest = 0, resumeRequest = 0;
  uint8_t loop = 0;
  std::atomic<uint8_t> playing{0};
  std::atomic<uint32_t> passes{0};  // passes begun: each takes the channels' sounds anew
  int16_t* pMix = nullptr;  // two halves of kHalfSamples samples (memory-manager block)
  int32_t currentHalf = 0;
  ALuint buffers[2] = {0, 0};
  ALuint source = 0;
};

namespace {

void GroupMessage(SOggSyncGroup* group, const char* format, ...) __attribute__((format(printf, 2, 3)));
void GroupMessage(SOggSyncGroup* group, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  group->pMutex->Lock();
  const size_t used = std::strlen(group->message);
  const size_t room = sizeof group->message - 1 - used;
  const size_t n = std::strlen(text) < room ? std::strlen(text) : room;
  std::memcpy(group->message + used, text, n);
  group->message[used + n] = '\0';
  group->messagePending = 1;
  group->pMutex->Unlock();
}

// Whether some channel has a sound to play (under the group's mutex).
bool HoldsSound(const SOggSyncGroup* group) {
  for (int32_t i = 0; i < group->channelCount; i++)
    if (group->pChannels[i].pPending != nullptr) return true;
  return false;
}

int32_t ChannelsOf(const SOggChannel& channel) {
  return channel.pInfo != nullptr && channel.pInfo->channels > 0 ? channel.pInfo->channels : 1;
}

// The stream whose format and rate the group plays: channel 0's, or the first
// open one when channel 0 has none (its sound was taken out of the group).
const SOggChannel& ReferenceChannel(const SOggSyncGroup* group, int32_t count) {
  for (int32_t i = 0; i < count; i++)
    if (group->pChannels[i].pInfo != nullptr) return group->pChannels[i];
  return group->pChannels[0];
}

void CloseChannel(SOggSyncGroup* group, SOggChannel* channel) {
  if (channel->state != kOggClosed) ov_clear(&channel->decoder);
  channel->state = kOggClosed;
  channel->pInfo = nullptr;  // the decoder's own, gone with it
  channel->buffersConsumed.store(0);
  group->pMutex->Lock();
  channel->inUse = 0;
  group->pMutex->Unlock();
}

bool ChannelInUse(SOggSyncGroup* group, const SOggChannel& channel) {
  group->pMutex->Lock();
  const bool inUse = channel.inUse != 0;
  group->pMutex->Unlock();
  return inUse;
}

// Adds bytes of 16-bit samples into the mix with a gain ramp from g0 to g1;
// the sum is clamped to -32767 .. 32767.
void ogg_mix_ramp(int16_t* mix, const int16_t* samples, int32_t bytes, float g0, float g1) {
  const int32_t m = bytes / 2;
  for (int32_t i = 0; i < m; i++) {
    const float g = g0 + (static_cast<float>(i) / static_cast<float>(m)) * (g1 - g0);
    int32_t v = static_cast<int32_t>(static_cast<float>(mix[i]) + g * static_cast<float>(samples[i]));
    if (v < -32767) v = -32767;
    if (v > 32767) v = 32767;
    mix[i] = static_cast<int16_t>(v);
  }
}

// Decodes one block of the channel into its staging half and mixes it into the
// group's current mix half. The bytes read (at most one half, whatever the
// stream's format, so the mix never leaves the half).
int32_t ogg_sync_decode_mix(SOggSyncGroup* group, SOggChannel* channel, bool loop) {
  if (channel->pStaging == nullptr)
    channel->pStaging = static_cast<char*>(MemoryManager::Alloc(2 * kOggHalfBuffer, __FILE__, __LINE__, MemoryFill::Zero));
  char* const staging = channel->pStaging + channel->stagingHalf * kOggHalfBuffer;
  const int32_t frameBytes = 2 * ChannelsOf(*channel);
  int32_t got = 0;
  bool emptyPass = false;
  for (;;) {
    const int32_t want = ((kOggHalfBuffer - got) / frameBytes) * frameBytes;
    if (want <= 0) break;
    int bitstream = 0;
    const long n = ov_read(&channel->decoder, staging + got, want, &bitstream);
    if (n == 0) {
      if (!loop || emptyPass) break;
      const int result = ov_raw_seek(&channel->decoder, 0);
      if (result != 0) {
        GroupMessage(group, "ov_raw_seek error %d\n", result);
        break;
      }
      emptyPass = true;  // a stream that gives nothing after its start is empty
      continue;
    }
    if (n < 0) {
      GroupMessage(group, "ov_read error: %d\n", static_cast<int>(n));
      got = 0;
      break;
    }
    emptyPass = false;
    got += static_cast<int32_t>(n);
  }
  if (got > 0) {
    const float g1 = channel->pSound != nullptr ? channel->pSound->gain : 0.0f;
    ogg_mix_ramp(group->pMix + group->currentHalf * kHalfSamples, reinterpret_cast<const int16_t*>(staging), got,
                 channel->lastGain, g1);
    channel->lastGain = g1;
  }
  channel->stagingHalf ^= 1;
  return got;
}

void ogg_open_streams(SOggSyncGroup* group, int32_t count, bool loop, int32_t startMs) {
  for (int32_t i = 0; i < count; i++) {
    SOggChannel* const channel = &group->pChannels[i];
    if (channel->pSound == nullptr) continue;
    channel->lastGain = channel->pSound->gain;
    if (channel->state != kOggClosed) {
      ov_clear(&channel->decoder);
      channel->state = kOggClosed;
    }
    channel->pInfo = nullptr;
    const char* what = "";
    FILE* file = nullptr;
    if (OggChannel_OpenDecoder(channel, &what, &file) != 0) continue;
    channel->state = loop ? kOggLooping : kOggOpen;
    channel->pInfo = ov_info(&channel->decoder, -1);
    channel->buffersConsumed.store(0);
    const int64_t total = ov_pcm_total(&channel->decoder, -1);
    channel->length = total > 0 ? total : 0;
    channel->stagingHalf = 0;
    if (channel->pSound->gain < kAudibleGain) continue;
    if (startMs > 0) ov_time_seek(&channel->decoder, startMs);
    if (ogg_sync_decode_mix(group, channel, loop) == 0) CloseChannel(group, channel);
  }
}

// Decodes the next blocks of every audible channel at the group's position,
// wrapped at each stream's own length.
void ogg_update_streams(SOggSyncGroup* group, int32_t count, int32_t blocks, bool loop) {
  for (int32_t i = 0; i < count; i++) {
    SOggChannel* const channel = &group->pChannels[i];
    if (channel->state == kOggClosed || channel->length == 0 || channel->pSound == nullptr ||
        channel->pSound->gain < kAudibleGain || !ChannelInUse(group, *channel))
      continue;
    const int64_t target =
        static_cast<int64_t>(static_cast<uint64_t>(group->framesSubmitted) % static_cast<uint64_t>(channel->length));
    for (int32_t b = 0; b < blocks; b++) {
      channel->buffersConsumed.fetch_add(1);
      if (ov_pcm_tell(&channel->decoder) != target) {
        const int64_t seekStart = Timing_Time();
        ov_pcm_seek(&channel->decoder, target);
        AddBar(kBarSeek, seekStart, Timing_Time());
      }
      const int64_t decodeStart = Timing_Time();
      const int32_t got = ogg_sync_decode_mix(group, channel, loop);
      AddBar(kBarDecode, decodeStart, Timing_Time());
      if (got == 0) channel->state = kOggFinished;
    }
    if (channel->state == kOggFinished) CloseChannel(group, channel);
  }
}

void UnqueueAll(ALuint source) {
  ALint queued = 0;
  alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
  for (ALint i = 0; i < queued; i++) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(source, 1, &buffer);
  }
}

int ogg_sync_thread_func(Thread* self) {
  SOggSyncGroup* const group = static_cast<SOggSyncGroup*>(self->m_pArgument);
  int32_t s = 0;
  ALenum format = AL_FORMAT_STEREO16;
  ALsizei rate = 44100;
  // Frames of one mix half (65536 bytes of 16-bit samples), fixed at the start
  // with the format: a stream that ends later leaves them as they were.
  int64_t frames = kHalfSamples / 2;
  for (;;) {
    const int64_t passStart = Timing_Time();
    group->pMutex->Lock();
    const bool stop = group->stopRequest != 0, start = group->startRequest != 0;
    const bool pause = group->pauseRequest != 0, resume = group->resumeRequest != 0;
    group->stopRequest = group->startRequest = group->pauseRequest = group->resumeRequest = 0;
    const bool terminate = group->terminate != 0;
    for (int32_t i = 0; i < group->channelCount; i++) group->pChannels[i].pSound = group->pChannels[i].pPending;
    group->passes.fetch_add(1);
    group->pMutex->Unlock();
    // A sound taken out of the group: its decoder goes now.
    for (int32_t i = 0; i < group->channelCount; i++) {
      SOggChannel* const channel = &group->pChannels[i];
      if (channel->pSound == nullptr && channel->state != kOggClosed) CloseChannel(group, channel);
    }

    if (terminate) {
      alSourceStop(group->source);
      for (int32_t i = 0; i < group->channelCount; i++) CloseChannel(group, &group->pChannels[i]);
      return 0;
    }

    const bool loop = group->loop != 0;
    if (start) {
      alSourceStop(group->source);
      UnqueueAll(group->source);
      std::memset(group->pMix, 0, 2 * kOggHalfBuffer);
      group->framesSubmitted = 0;
      group->currentHalf = 0;
      s = 0;
      for (int32_t i = 0; i < group->channelCount; i++)
        if (group->pChannels[i].pSound != nullptr) s = i + 1;
      if (s > 0) {
        const int64_t openStart = Timing_Time();
        ogg_open_streams(group, s, true, 0);
        AddBar(kBarOpen, openStart, Timing_Time());
        const SOggChannel& reference = ReferenceChannel(group, s);
        format = ChannelsOf(reference) == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
        rate = reference.pInfo != nullptr ? static_cast<ALsizei>(reference.pInfo->rate) : 44100;
        frames = kHalfSamples / ChannelsOf(reference);
        alBufferData(group->buffers[0], format, group->pMix, kOggHalfBuffer, rate);
        group->framesSubmitted += frames;
        group->currentHalf = 1;
        group->positionBase.store(group->framesSubmitted);
        ogg_update_streams(group, s, 1, loop);
        alBufferData(group->buffers[1], format, group->pMix + kHalfSamples, kOggHalfBuffer, rate);
        group->framesSubmitted += frames;
        alSourceQueueBuffers(group->source, 2, group->buffers);
        group->positionBase.store(group->framesSubmitted);
        alSourcePlay(group->source);
        alSourcef(group->source, AL_GAIN, 1.0f);
        group->currentHalf = 0;
      }
    }
    if (stop) {
      alSourceStop(group->source);
      UnqueueAll(group->source);
      s = 0;
    }

    ALint state = AL_INITIAL;
    alGetSourcei(group->source, AL_SOURCE_STATE, &state);
    if (s > 0 && (state == AL_PLAYING || state == AL_STOPPED)) {
      const bool dry = state == AL_STOPPED;
      ALint processed = 0;
      alGetSourcei(group->source, AL_BUFFERS_PROCESSED, &processed);
      for (ALint p = 0; p < processed; p++) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(group->source, 1, &buffer);
        const int64_t base = group->framesSubmitted + frames;
        group->positionBase.store(base);
        std::memset(group->pMix + group->currentHalf * kHalfSamples, 0, kOggHalfBuffer);
        ogg_update_streams(group, s, 1, loop);
        alBufferData(buffer, format, group->pMix + group->currentHalf * kHalfSamples, kOggHalfBuffer, rate);
        group->currentHalf ^= 1;
        group->framesSubmitted = base;
        alSourceQueueBuffers(group->source, 1, &buffer);
      }
      if (dry) {
        alSourcePlay(group->source);
        group->underruns++;
      }
    }
    if (pause && state == AL_PLAYING) alSourcePause(group->source);
    if (resume && state == AL_PAUSED) alSourcePlay(group->source);

    const int64_t now = Timing_Time();
    const int64_t sleepMs = 16 - (now - passStart) / 1000;
    if (sleepMs > 0) {
      Thread::Sleep(static_cast<int>(sleepMs));
      AddBar(kBarSleep, now, Timing_Time());
    }
  }
}

void FreeGroup(SOggSyncGroup* group) {
  delete[] group->pChannels;
  if (group->source != 0) {
    alSourceStop(group->source);
    alSourcei(group->source, AL_BUFFER, 0);
    alDeleteSources(1, &group->source);
  }
  alDeleteBuffers(2, group->buffers);
  MemoryManager::Free(group->pMix);
  delete group->pMutex;
  delete group;
}

}  // namespace

// --- COggAudio: sync groups -------------------------------------------------------------------------

SOggSyncGroup* COggAudio::SyncGroup(int32_t group) const {
  return group >= 0 && group < m_GroupCount ? m_ppGroups[group] : nullptr;
}

int32_t COggAudio::CreateSyncGroup(bool loop) {
  int32_t slot = -1;
  for (int32_t i = 0; i < m_GroupCount && slot < 0; i++)
    if (m_ppGroups[i] == nullptr) slot = i;
  if (slot < 0) {
    slot = m_GroupCount;
    MemoryManager::ResizeArray(&m_ppGroups, m_GroupCount, m_GroupCount + kGroupGrowStep, __FILE__, __LINE__);
    m_GroupCount += kGroupGrowStep;
  }
  if (s_pBarMutex == nullptr) s_pBarMutex = new Mutex("OggTimingBars");
  SOggSyncGroup* const group = new SOggSyncGroup();
  group->groupId = slot;
  group->loop = loop ? 1 : 0;
  group->pMix = static_cast<int16_t*>(MemoryManager::Alloc(2 * kOggHalfBuffer, __FILE__, __LINE__, MemoryFill::Zero));
  alGenSources(1, &group->source);
  alSourcef(group->source, AL_GAIN, 0.0f);
  alGenBuffers(2, group->buffers);
  group->channelCount = m_ThreadCount > 0 ? m_ChannelCount / m_ThreadCount : 0;
  group->pChannels = new SOggChannel[static_cast<size_t>(group->channelCount > 0 ? group->channelCount : 1)];
  group->pMutex = new Mutex("OggMutex");
  m_ppGroups[slot] = group;
  if (Thread::Start(&group->thread, ogg_sync_thread_func, group, 0)) group->running = 1;
  return slot;
}

int COggAudio::AddToSyncGroup(int32_t id, CAudioSound* sound) {
  SOggSyncGroup* const group = SyncGroup(id);
  if (group == nullptr) return 0;
  const int32_t slot = group->soundsAdded++;
  if (group->soundsAdded > group->channelCount) {
    DebugConsole->Output("Too many sounds added to sync group, not adding this one.\n");
    return 0;
  }
  group->pMutex->Lock();
  group->pChannels[slot].pPending = sound;
  group->pChannels[slot].inUse = 1;
  group->pMutex->Unlock();
  return 1;
}

void COggAudio::StartSyncGroup(int32_t id) {
  if (SOggSyncGroup* const group = SyncGroup(id)) {
    group->pMutex->Lock();
    group->startRequest = 1;
    // Playing only with something to play: a group whose sounds were all
    // taken out (or never added) stays silent.
    group->playing.store(HoldsSound(group) ? 1 : 0);
    group->pMutex->Unlock();
  }
}

void COggAudio::StopSyncGroup(int32_t id) {
  if (SOggSyncGroup* const group = SyncGroup(id)) {
    group->pMutex->Lock();
    group->stopRequest = 1;
    group->playing.store(0);
    group->pMutex->Unlock();
  }
}

void COggAudio::PauseSyncGroup(int32_t id) {
  if (SOggSyncGroup* const group = SyncGroup(id)) {
    group->pMutex->Lock();
    group->pauseRequest = 1;
    group->pMutex->Unlock();
  }
}

void COggAudio::ResumeSyncGroup(int32_t id) {
  if (SOggSyncGroup* const group = SyncGroup(id)) {
    group->pMutex->Lock();
    group->resumeRequest = 1;
    group->pMutex->Unlock();
  }
}

int32_t COggAudio::SyncGroupIsPlaying(int32_t id) {
  const SOggSyncGroup* const group = SyncGroup(id);
  return group != nullptr ? group->playing.load() : 0;
}

float COggAudio::SyncGroupTrackPosition(int32_t id) {
  SOggSyncGroup* const group = SyncGroup(id);
  if (group == nullptr) return -1.0f;
  group->pMutex->Lock();
  CAudioSound* const sound = group->channelCount > 0 ? group->pChannels[0].pPending : nullptr;
  group->pMutex->Unlock();
  int32_t rate = 44100;
  if (sound != nullptr) {
    if (sound->sampleRate <= 0) Prepare(sound);
    if (sound->sampleRate > 0) rate = sound->sampleRate;
  }
  ALint offset = 0;
  alGetSourcei(group->source, AL_SAMPLE_OFFSET, &offset);
  return static_cast<float>(static_cast<double>(offset + group->positionBase.load()) / rate);
}

void COggAudio::DestroySyncGroup(int32_t id) {
  SOggSyncGroup* const group = SyncGroup(id);
  if (group == nullptr) return;
  if (group->running) {
    group->pMutex->Lock();
    group->terminate = 1;
    group->pMutex->Unlock();
    Thread::WaitForExit(&group->thread);
  }
  if (group->messagePending) DebugConsole->Output("%s", group->message);
  FreeGroup(group);
  m_ppGroups[id] = nullptr;
}

void COggAudio::ForgetSyncSounds(CAudioSound* const* sounds, int32_t count) {
  // Every group is told first, then each is waited for: the waits overlap.
  struct Held {
    SOggSyncGroup* group;
    uint32_t seen;
  };
  Held* const held = static_cast<Held*>(MemoryManager::Alloc(
      MemoryManager::ArrayBytes<Held>(m_GroupCount > 0 ? m_GroupCount : 1), __FILE__, __LINE__, MemoryFill::Zero));
  int32_t heldCount = 0;
  for (int32_t id = 0; id < m_GroupCount; id++) {
    SOggSyncGroup* const group = m_ppGroups[id];
    if (group == nullptr) continue;
    bool holds = false;
    group->pMutex->Lock();
    for (int32_t i = 0; i < group->channelCount; i++) {
      SOggChannel& channel = group->pChannels[i];
      if (OggSound_Listed(channel.pPending, sounds, count)) {
        channel.pPending = nullptr;
        holds = true;
      }
      if (OggSound_Listed(channel.pSound, sounds, count)) {
        if (!group->running) channel.pSound = nullptr;
        holds = true;
      }
    }
    // A group left with nothing to play stops, and says so.
    if (holds && !HoldsSound(group)) {
      group->stopRequest = 1;
      group->startRequest = 0;
      group->playing.store(0);
    }
    if (holds && group->running) held[heldCount++] = {group, group->passes.load()};
    group->pMutex->Unlock();
  }
  for (int32_t i = 0; i < heldCount; i++) OggThread_WaitForNextPass(held[i].group->thread, held[i].group->passes, held[i].seen);
  MemoryManager::Free(held);
}

void COggAudio::DestroySyncGroups() {
  for (int32_t i = 0; i < m_GroupCount; i++) DestroySyncGroup(i);
  MemoryManager::Free(m_ppGroups);
  m_ppGroups = nullptr;
  m_GroupCount = 0;
  m_DebugGroup = -1;
  if (s_pBarMutex != nullptr) {
    FreeBarsOlderThan(INT64_MAX);
    delete s_pBarMutex;
    s_pBarMutex = nullptr;
  }
}

void COggAudio::DrawSyncGroupDebug() {
  SOggSyncGroup* const group = SyncGroup(m_DebugGroup);
  if (group == nullptr) return;
  const float line = g_Overlay.lineHeight;
  const uint32_t white = Audio_OverlayColour(0xffffffff), shadow = Audio_OverlayColour(0xff000000);
  DebugOverlay_Printf(10.0f, 100.0f, shadow, white, "Audio Sync Debug %d, %d channels, %d fails", m_DebugGroup,
                      group->soundsAdded, group->underruns);
  const float row = 100.0f + 2.0f * line;
  ALint queued = 0, offset = 0, state = AL_INITIAL;
  alGetSourcei(group->source, AL_BUFFERS_QUEUED, &queued);
  alGetSourcei(group->source, AL_SAMPLE_OFFSET, &offset);
  alGetSourcei(group->source, AL_SOURCE_STATE, &state);
  const int32_t rows = group->soundsAdded < group->channelCount ? group->soundsAdded : group->channelCount;
  group->pMutex->Lock();
  CAudioSound* const first = group->channelCount > 0 ? group->pChannels[0].pPending : nullptr;
  group->pMutex->Unlock();
  const int32_t firstChannels = first != nullptr && first->channels > 0 ? first->channels : 1;
  for (ALint k = 0; k < queued; k++) {
    const float x = 10.0f + 105.0f * static_cast<float>(k);
    DebugOverlay_Fill_Rect(white, x, row, 100.0f, line);
    if (k == 0)
      DebugOverlay_Fill_Rect(Audio_OverlayColour(0xff0000ff),
                             10.0f + (static_cast<float>(offset) * 2.0f * firstChannels / 65536.0f) * 100.0f, row, 1.0f, line);
  }
  DebugOverlay_Printf(10.0f, row, shadow, white, "%d buffers queued", static_cast<int32_t>(queued));
  // One row per added channel, coloured by the group source's state.
  for (int32_t k = 0; k < rows; k++) {
    SOggChannel& channel = group->pChannels[k];
    group->pMutex->Lock();
    CAudioSound* const sound = channel.pPending;
    group->pMutex->Unlock();
    if (sound != nullptr && sound->sampleRate == 0) Prepare(sound);
    const int64_t length = channel.state != kOggClosed && channel.length != INT64_MAX ? channel.length : 0;
    const int64_t total = state == AL_INITIAL ? 0 : length;
    // A stream of no length has no position within it.
    const int64_t within = length > 0 ? group->framesSubmitted % length : 0;
    uint32_t colour = 0xff00ff00;
    if (state == AL_INITIAL)
      colour = 0xff00ffff;
    else if (state == AL_PAUSED)
      colour = 0xffff0000;
    else if (state == AL_STOPPED)
      colour = 0xffff00ff;
    else if (sound == nullptr || sound->gain <= kAudibleGain)
      colour = 0xff0000ff;
    DebugOverlay_Printf(10.0f, row + 2.0f * line + line * static_cast<float>(k), shadow, Audio_OverlayColour(colour),
                        "Channel %d : %s : %lld bytes %d channels %d hz synclen %lld (%lld)", k,
                        sound != nullptr && sound->pFileName != nullptr ? sound->pFileName : "NULL",
                        static_cast<long long>(total), sound != nullptr ? sound->channels : 1,
                        sound != nullptr && sound->sampleRate > 0 ? sound->sampleRate : 44100, static_cast<long long>(length),
                        static_cast<long long>(within));
  }
  // The timing bars of the last two seconds across the bottom of the window.
  if (s_pBarMutex == nullptr) return;
  const int64_t now = Timing_Time();
  const int32_t w = GR_Window_Get_Width();
  const float y = static_cast<float>(GR_Window_Get_Height() - 50);
  s_pBarMutex->Lock();
  FreeBarsOlderThan(now - 2000000);
  for (const OggTimingBar* bar = s_pBars; bar != nullptr; bar = bar->next) {
    const float x = static_cast<float>((w - 10) - ((now - bar->start) / 2000) * (w / 1000));
    const float width = static_cast<float>(((bar->end - bar->start) / 2000) * (w / 1000));
    DebugOverlay_Fill_Rect(Audio_OverlayColour(bar->colour), x, y, width, line);
  }
  s_pBarMutex->Unlock();
}
