// Buffer sounds and play queues: sounds made at run time from the samples of
// a binary buffer. A buffer sound copies a range of the buffer into an AL
// buffer and plays like any sound (id 100000 + slot); a play queue (id
// 200000 + slot) plays a chain of buffer sounds through its voice's AL buffer
// queue, freeing each one once it has played and telling game code with an
// asynchronous event of kind 74.
#include <AL/al.h>

#include <cstdio>

#include "Files/Base/Console.h"
#include "Files/Base/EventKinds.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/IO/HTTP_Request.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Support/DS/DS_Map.h"

namespace {

constexpr int32_t kTypeU8 = 1;
constexpr int32_t kTypeS16 = 4;
constexpr float kQueuePriority = 10.0f;

int32_t ClampRate(int32_t rate) { return rate < 1000 ? 1000 : (rate > 48000 ? 48000 : rate); }

ALenum AlFormat(int32_t type, int32_t channels) {
  if (type == kTypeU8) return channels == 1 ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
  return channels == 1 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

// Frees the buffer sound in the slot: stops its voices, lowers its binary
// buffer's use count and deletes the record. A buffer the runner let go of
// while the sound used it (a recording's or a packet's) goes with its last
// user. With handOver, a buffer the runner lent (let go of already, or still
// lent to the event under way) is held for the caller's event that names it,
// which lets it go after delivery (hold left empty when there is none):
// whatever frees the sound, the buffer outlives that event, and its id never
// names a buffer game code made later.
void FreeBufferSoundSlot(int32_t slot, BufferHold* handOver) {
  CAudioSound* const sound = g_Audio.bufferSounds.Get(slot);
  const int32_t id = kAudioBufferSoundBase + slot;
  for (int32_t i = 0; i < Audio_VoiceCount(); i++) {
    CAudioVoice* const voice = Audio_Voice(i);
    if (voice != nullptr && voice->soundId == id) Audio_StopVoice(voice, true);
  }
  const BufferHold hold{sound->bufferId, sound->bufferSerial};
  if (IBuffer* const buffer = Buffer_Held(hold); buffer != nullptr && buffer->m_UseCount > 0) {
    buffer->m_UseCount--;
    if (handOver != nullptr && (buffer->m_Released || buffer->m_Lent)) {
      buffer->m_EventHolds++;
      *handOver = hold;
    } else {
      Buffer_DeleteLetGo(hold);
    }
  }
  // The record's destructor deletes its AL buffer; a queue still holding it
  // would refuse the delete, so it is taken off by the queue's report first.
  g_Audio.bufferSounds.Set(slot, nullptr);
  delete sound;
}

// Unqueues every processed buffer of the source, frees its buffer sound and,
// for a queue's voice, sends one kind-74 event per buffer. The event names
// the binary buffer only while it lives: a buffer the runner lent is held by
// the event and deleted after it once the runner let go, so the id never
// names a buffer that game code made later.
void ReportProcessed(ALuint source, int32_t soundId, bool shutdown) {
  ALint processed = 0;
  alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
  for (ALint i = 0; i < processed; i++) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(source, 1, &buffer);
    BufferHold played;
    BufferHold handOver;
    for (int32_t slot = 0; slot < g_Audio.bufferSounds.m_Length; slot++) {
      const CAudioSound* const sound = g_Audio.bufferSounds.Get(slot);
      if (sound != nullptr && sound->alBuffer > 0 && static_cast<ALuint>(sound->alBuffer) == buffer) {
        played = {sound->bufferId, sound->bufferSerial};
        FreeBufferSoundSlot(slot, Audio_IsQueueId(soundId) ? &handOver : nullptr);
        break;
      }
    }
    if (!Audio_IsQueueId(soundId)) continue;
    const int32_t bufferId = Buffer_Held(played) != nullptr ? played.id : -1;
    const int32_t map = DS_Map_CreateFromPairs(3, "queue_id", static_cast<double>(soundId), nullptr, "buffer_id",
                                               static_cast<double>(bufferId), nullptr, "queue_shutdown",
                                               shutdown ? 1.0 : 0.0, nullptr);
    if (handOver.id >= 0)
      HTTP_QueueMapHeldBufferEvent(map, handOver.id, handOver.serial, kAsyncEventAudioPlayback);
    else
      HTTP_QueueMapEvent(map, kAsyncEventAudioPlayback);
  }
}

// The queue's voice while it still plays the queue: null before the first
// queue, and once the voice was taken for another sound.
CAudioVoice* QueueVoice(const CAudioSound* queue, int32_t id) {
  CAudioVoice* const voice = queue->pQueueVoice;
  return voice != nullptr && voice->soundId == id ? voice : nullptr;
}

}  // namespace

int32_t Audio_CreateBufferSound(int32_t bufferId, int32_t type, int32_t rate, int32_t offset, int32_t length,
                                int32_t channels) {
  if (type != kTypeU8 && type != kTypeS16) {
    Code_ShowError("audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)", false);
    return -1;
  }
  IBuffer* const buffer = Buffer_Get(bufferId);
  if (buffer == nullptr) {
    DebugConsole->Output("audio_create_buffer_sound: Invalid buffer id: %d\n", bufferId);
    return -1;
  }
  if (buffer->m_Size == 0) {
    DebugConsole->Output("audio_create_buffer_sound: not queueing data, buffer %d is empty\n", bufferId);
    return -1;
  }
  rate = ClampRate(rate);
  if (channels < 0 || channels > 2) {
    Code_ShowError("audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d", false);
    return -1;
  }
  if (offset < 0) offset = 0;
  // A negative length or an offset past the end has no data to give either.
  const int64_t size = buffer->m_Size;
  if (length < 0 || offset > size || static_cast<int64_t>(offset) + length > size) {
    DebugConsole->Output("audio_create_buffer_sound: not enough data in buffer to create sound with offset %d length %d",
                         offset, length);
    return -1;
  }
  if (length == 0) length = static_cast<int32_t>(size - offset);
  if (Audio_IsOff()) return -1;

  const int32_t slot = Audio_FreeSlot(g_Audio.bufferSounds, 16);
  CAudioSound* const sound = new CAudioSound();
  g_Audio.bufferSounds.Set(slot, sound);
  ALuint al = 0;
  alGenBuffers(1, &al);
  Audio_CheckError("Audio_CreateBufferSound(1)");
  alBufferData(al, AlFormat(type, channels), buffer->m_pData + offset, length, rate);
  Audio_CheckError("Audio_CreateBufferSound(2)");
  sound->alBuffer = static_cast<int32_t>(al);
  sound->channels = channels == 1 ? 2 : 1;
  const int32_t bytesPerSample = type == kTypeU8 ? 1 : 2;
  sound->length = static_cast<float>(length / (sound->channels * bytesPerSample)) / static_cast<float>(rate);
  sound->sampleRate = rate;
  sound->bufferId = bufferId;
  sound->bufferSerial = buffer->m_Serial;
  buffer->m_UseCount++;
  return kAudioBufferSoundBase + slot;
}

int32_t Audio_FreeBufferSound(int32_t id) {
  if (id < kAudioBufferSoundBase) return 0;
  const int32_t slot = id - kAudioBufferSoundBase;
  if (slot >= g_Audio.bufferSounds.m_Length || g_Audio.bufferSounds.Get(slot) == nullptr) return 0;
  FreeBufferSoundSlot(slot, nullptr);
  return 1;
}

int32_t Audio_CreatePlayQueue(int32_t type, int32_t rate, int32_t channels) {
  if (channels < 0 || channels > 2) {
    Code_ShowError("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d", false);
    return -1;
  }
  rate = ClampRate(rate);
  if (type != kTypeU8 && type != kTypeS16) {
    Code_ShowError("audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)", false);
    return -1;
  }
  if (Audio_IsOff()) return -1;
  const int32_t slot = Audio_FreeSlot(g_Audio.queues, 1);
  CAudioSound* const queue = new CAudioSound();
  queue->isQueue = 1;
  queue->alBuffer = 0;
  queue->sampleRate = rate;
  queue->queueFormat = type;
  queue->queueChannels = channels;
  g_Audio.queues.Set(slot, queue);
  DebugConsole->Output("create queue %d\n", kAudioQueueBase + slot);
  return kAudioQueueBase + slot;
}

int32_t Audio_QueueSound(int32_t queueId, int32_t bufferId, int32_t offset, int32_t length) {
  if (Audio_IsOff()) return -1;
  // The slot only of a queue id: far ids would overflow the subtraction.
  const int32_t slot = Audio_IsQueueId(queueId) ? queueId - kAudioQueueBase : -1;
  CAudioSound* const queue = slot >= 0 && slot < g_Audio.queues.m_Length ? g_Audio.queues.Get(slot) : nullptr;
  if (queue == nullptr || !queue->isQueue) {
    DebugConsole->Output("audio_queue_buffer_sound : Invalid queue id: %d\n", queueId);
    return -1;
  }
  const int32_t soundId =
      Audio_CreateBufferSound(bufferId, queue->queueFormat, queue->sampleRate, offset, length, queue->queueChannels);
  const CAudioSound* const sound = Audio_GetSound(soundId);
  if (soundId < kAudioBufferSoundBase || sound == nullptr) {
    DebugConsole->Output("audio_queue_buffer_sound : Invalid buffer sound id: %d\n", soundId);
    return -1;
  }
  if (QueueVoice(queue, queueId) == nullptr) {
    CAudioVoice* const voice = Audio_AllocVoice(queueId, kQueuePriority);
    // No voice to play on: the buffer sound made for it would be left over.
    if (voice == nullptr) {
      Audio_FreeBufferSound(soundId);
      return -1;
    }
    voice->handle = g_Audio.nextVoiceHandle++;
    voice->soundId = queueId;
    voice->gain = 1.0f;
    voice->gainStep = 0.0f;
    voice->fadeFramesLeft = 0;
    voice->listenerMask = g_Audio.listenerMask;
    voice->loop = 0;
    voice->priority = kQueuePriority;
    Audio_SetRelativeSource(Audio_SourceOf(voice), queue->gain, queue->pitch);
    queue->pQueueVoice = voice;
  }
  CAudioVoice* const voice = queue->pQueueVoice;
  const ALuint source = Audio_SourceOf(voice);
  if (sound->alBuffer > 0) {
    const ALuint al = static_cast<ALuint>(sound->alBuffer);
    alSourceQueueBuffers(source, 1, &al);
    if (alGetError() != AL_NO_ERROR) DebugConsole->Output("audio_queue_buffer_sound : OpenAL Error queueing buffer\n");
    alSourcei(source, AL_LOOPING, 0);
  }
  if (alGetError() != AL_NO_ERROR)
    DebugConsole->Output("audio_queue_buffer_sound : OpenAL Error playing queued sound\n");
  return voice->handle;
}

void Audio_ReportQueueBuffers(CAudioVoice* voice, int32_t id, bool shutdown) {
  if (voice == nullptr) return;
  ReportProcessed(Audio_SourceOf(voice), Audio_IsQueueId(voice->soundId) ? id : -1, shutdown);
}

int32_t Audio_FreePlayQueue(int32_t id) {
  const int32_t slot = Audio_IsQueueId(id) ? id - kAudioQueueBase : -1;
  CAudioSound* const queue = slot >= 0 && slot < g_Audio.queues.m_Length ? g_Audio.queues.Get(slot) : nullptr;
  if (queue == nullptr || !queue->isQueue) return 0;
  if (CAudioVoice* const voice = QueueVoice(queue, id)) {
    const ALuint source = Audio_SourceOf(voice);
    // Playing then stopping marks every queued buffer processed.
    alSourcePlay(source);
    alSourceStop(source);
    ReportProcessed(source, Audio_IsQueueId(voice->soundId) ? id : -1, true);
    Audio_StopVoice(voice, true);
  }
  g_Audio.queues.Set(slot, nullptr);
  delete queue;
  return 1;
}

void Audio_ForgetQueueVoices() {
  for (int32_t i = 0; i < g_Audio.queues.m_Length; i++) {
    if (CAudioSound* const queue = g_Audio.queues.Get(i)) queue->pQueueVoice = nullptr;
  }
}

void Audio_TickQueues() {
  for (int32_t i = 0; i < g_Audio.queues.m_Length; i++) {
    if (g_Audio.queues.Get(i) == nullptr) continue;
    const int32_t id = kAudioQueueBase + i;
    for (int32_t v = 0; v < Audio_VoiceCount(); v++) {
      CAudioVoice* const voice = Audio_Voice(v);
      if (voice != nullptr && voice->stopCountdown == 0 && voice->soundId == id) {
        Audio_ReportQueueBuffers(voice, id, false);
        break;
      }
    }
  }
}
