/*
 * Plays Ogg Vorbis sounds on the OpenAL sources of the voice pool, from a file or from bytes in
 * memory, and also decodes or measures them directly on the caller's thread. The game side leaves
 * a command, a pending sound and a start position in a channel under its thread's mutex; a worker
 * takes them at the start of a pass of about 16 ms and then opens, seeks, refills or closes the
 * decoder. Results return through the channel's in-use flag and a message text, which Update reads
 * to free voices and print. Init comes first; workers start on first use. ForgetSounds must run
 * before a sound that a channel may still read is released.
 */
#include "Files/Sound/Audio_Ogg.h"

#include <AL/al.h>
#include <tremor/ivorbisfile.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/Thread.h"
#include "Files/Base/Timing.h"
#include "Files/Base/LoadSave.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_OggChannel.h"
#include "Memory/MemoryManager.h"
#include "port/os/OS.h"

COggAudio g_OggAudio;

// One worker and what it owns. The mutex guards the message, the terminate flag and the channels'
// command, pending sound and in-use flag. The decoders, the decode buffer and the snapshot belong
// to the worker alone while it runs, so they need no lock.
struct SOggThread {
  char message[kOggMessageSize] = {};
  uint8_t messagePending = 0;
  uint8_t terminate = 0;
  // Set and read on the owner's side, not by the worker. While it is 0 the mutex and the channels
  // may not exist, so it is tested before either is touched.
  uint8_t running = 0;
  SOggChannel* pChannels = nullptr;  // new[] array
  int32_t channelCount = 0;
  int32_t index = 0;
  char* pDecodeBuffer = nullptr;     // two halves
  int32_t currentHalf = 0;
  // One command byte per channel, copied under the lock at the start of a pass so that the slow
  // decoding can run without it.
  uint8_t* pSnapshot = nullptr;
  Mutex* pMutex = nullptr;
  Thread thread;
  std::atomic<uint32_t> passes{0};  // passes begun: each takes the channels' sounds anew
};

int32_t OggChannel_BuffersConsumed(const SOggChannel* channel) { return channel->buffersConsumed.load(); }
float OggChannel_StartSeconds(const SOggChannel* channel) { return channel->positionSeconds.load(); }

// --- Memory streams ------------------------------------------------------------------------------

size_t ogg_mem_read(void* ptr, size_t size, size_t count, void* source) {
  // The decoder's source pointer is the channel itself, so a read follows whatever sound the
  // channel holds at that moment; with none it reports the end of the data. The result counts
  // bytes, not items, which agree when size is 1. With 10000 bytes and the position at 9000, a
  // request for 4096 copies 1000.
  SOggChannel* const channel = static_cast<SOggChannel*>(source);
  const CAudioSound* const sound = channel->pSound;
  if (sound == nullptr || sound->pCompressedData == nullptr) return 0;
  const int64_t left = static_cast<int64_t>(sound->compressedSize) - channel->readPosition;
  if (left <= 0 || size == 0) return 0;
  // Widened to 64 bits before the product is cut to what is left, so the later narrowing to
  // int32_t cannot lose anything.
  const uint64_t asked = static_cast<uint64_t>(size) * count;
  const size_t n = asked < static_cast<uint64_t>(left) ? static_cast<size_t>(asked) : static_cast<size_t>(left);
  std::memcpy(ptr, sound->pCompressedData + channel->readPosition, n);
  channel->readPosition += static_cast<int32_t>(n);
  return n;
}

// A position before the start is refused and leaves the position as it was;
// one past the end is clamped to the end and reported.
int ogg_mem_seek(void* source, int64_t offset, int whence) {
  SOggChannel* const channel = static_cast<SOggChannel*>(source);
  const int64_t length = channel->pSound != nullptr ? channel->pSound->compressedSize : 0;
  int64_t base = 0;
  switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = channel->readPosition; break;
    case SEEK_END: base = length; break;
    default: return -1;
  }
  // Both limits are compared against the offset alone, so a huge offset cannot overflow base +
  // offset. With 1000 bytes, SEEK_END with 0 lands on 1000 and succeeds, while SEEK_END with 1
  // also lands on 1000 but returns -1.
  if (offset < -base) return -1;
  if (offset > length - base) {
    channel->readPosition = static_cast<int32_t>(length);
    return -1;
  }
  channel->readPosition = static_cast<int32_t>(base + offset);
  return 0;
}

long ogg_mem_tell(void* source) { return static_cast<SOggChannel*>(source)->readPosition; }

// The caller owns the channel and gives it back through OggChannel_Delete. Only the sound is set
// here.
SOggChannel* OggChannel_New(CAudioSound* sound) {
  SOggChannel* const channel = new SOggChannel();
  channel->pSound = sound;
  return channel;
}

void OggChannel_Delete(SOggChannel* channel) { delete channel; }

namespace {

// Nothing to close: the bytes belong to the sound, and a later open reads them again.
int ogg_mem_close(void*) { return 0; }

// Matches the callback's exact signature with ogg_int64_t, which need not be the same type as
// int64_t.
int ogg_mem_seek_cb(void* source, ogg_int64_t offset, int whence) { return ogg_mem_seek(source, offset, whence); }

// The order is fixed by ov_callbacks: read, seek, close, tell.
const ov_callbacks kMemoryCallbacks = {ogg_mem_read, ogg_mem_seek_cb, ogg_mem_close, ogg_mem_tell};

}  // namespace

// Opens the channel's sound from its resolved path when it is streamed, otherwise from memory.
// Returns 0 on success; on failure `what` names the step that failed, which ogg_channel_open uses
// to choose its message. `fileOut` is set only for an opened file, and that file then belongs to
// the decoder: ov_clear closes it.
int OggChannel_OpenDecoder(SOggChannel* channel, const char** what, FILE** fileOut) {
  CAudioSound* const sound = channel->pSound;
  *fileOut = nullptr;
  if (sound->streamed) {
    FILE* const file = sound->pResolvedPath != nullptr ? OS_OpenFile(sound->pResolvedPath, "rb") : nullptr;
    if (file == nullptr) {
      *what = "file";
      return -1;
    }
    const int result = ov_open(file, &channel->decoder, nullptr, 0);
    if (result != 0) {
      // A failed ov_open does not take the file over, so it is closed here.
      std::fclose(file);
      *what = "ov_open";
      return result;
    }
    *fileOut = file;
    return 0;
  }
  // An earlier play may have left the position anywhere in the data; the decoder expects to start
  // at the first byte.
  channel->readPosition = 0;
  const int result = ov_open_callbacks(channel, &channel->decoder, nullptr, 0, kMemoryCallbacks);
  *what = "ov_open_callbacks";
  return result;
}

namespace {

int OpenDecoder(SOggChannel* channel, const char** what, FILE** fileOut) {
  return OggChannel_OpenDecoder(channel, what, fileOut);
}

// Missing info counts as stereo.
ALenum StreamFormat(const vorbis_info* info) {
  return info != nullptr && info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
}

// --- Thread messages -------------------------------------------------------------------------------

void ThreadMessage(SOggThread* thread, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Lets a worker report without touching the console: the text is appended under the mutex and
// Update prints it later. Several messages may gather between two updates; whatever does not fit
// in the record is cut off, with room kept for the closing zero.
void ThreadMessage(SOggThread* thread, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  thread->pMutex->Lock();
  const size_t used = std::strlen(thread->message);
  const size_t room = sizeof thread->message - 1 - used;
  const size_t n = std::strlen(text);
  std::memcpy(thread->message + used, text, n < room ? n : room);
  thread->message[used + (n < room ? n : room)] = '\0';
  thread->messagePending = 1;
  thread->pMutex->Unlock();
}

// Tells the game side that the channel is done. Update then frees the voice on this slot, so this
// comes after the source has been stopped and its queue emptied.
void ClearInUse(SOggThread* thread, SOggChannel* channel) {
  thread->pMutex->Lock();
  channel->inUse = 0;
  thread->pMutex->Unlock();
}

// --- Channel work (decoding thread) --------------------------------------------------------------

// Stops the source and takes every buffer off its queue.
void StopAndUnqueue(ALuint source) {
  // The stop has to come first: OpenAL gives back only processed buffers, and stopping a playing
  // or paused source marks its whole queue as processed.
  alSourceStop(source);
  ALint queued = 0;
  alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
  for (ALint i = 0; i < queued; i++) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(source, 1, &buffer);
  }
}

// Safe to repeat, since a closed channel returns at once. The two AL buffers are kept for the next
// play; ov_clear also closes the file of a streamed sound.
void ogg_channel_close(SOggChannel* channel) {
  if (channel->state == kOggClosed) return;
  StopAndUnqueue(static_cast<ALuint>(channel->source));
  ov_clear(&channel->decoder);
  channel->state = kOggClosed;
  channel->buffersConsumed.store(0);
}

// Decodes into the thread's current half and loads that into the buffer. The
// bytes read; a read error counts as none.
int32_t ogg_channel_fill(SOggThread* thread, SOggChannel* channel, ALuint buffer, bool loop) {
  // The decode buffer is shared by the thread's channels. That works because they are served one
  // after another and alBufferData copies the samples before it returns.
  char* const half = thread->pDecodeBuffer + thread->currentHalf * kOggHalfBuffer;
  // The decoder delivers 16-bit samples, so a frame takes 2 bytes per channel: 2 for mono, 4 for
  // stereo.
  const int32_t frameBytes = channel->pInfo != nullptr && channel->pInfo->channels > 0 ? 2 * channel->pInfo->channels : 2;
  int32_t got = 0;
  bool emptyPass = false;  // a seek back to the start found nothing more to read
  bool failed = false;
  for (;;) {
    // Whole sample frames only: the decoder answers 0 to a request smaller
    // than one frame, which would read as the end of the data.
    const int32_t want = ((kOggHalfBuffer - got) / frameBytes) * frameBytes;
    if (want <= 0) break;
    int bitstream = 0;
    // One call usually yields far less than was asked for, so the loop goes on until the half is
    // full, the data ends or an error comes.
    const long n = ov_read(&channel->decoder, half + got, want, &bitstream);
    if (n == 0) {
      if (!loop || emptyPass) break;
      // Looping happens inside the fill: the start of the sound follows its end within the same
      // buffer, so the repeat has no gap.
      const int result = ov_raw_seek(&channel->decoder, 0);
      if (result != 0) {
        ThreadMessage(thread, "ov_raw_seek error %d\n", result);
        break;
      }
      // A stream that gives nothing right after its start is empty: stop
      // here instead of seeking for ever.
      emptyPass = true;
      continue;
    }
    if (n < 0) {
      ThreadMessage(thread, "ov_read error: %d\n", static_cast<int>(n));
      failed = true;
      break;
    }
    // Bytes arrived, so the stream is not empty and the next end of data may seek back again. A
    // very short loop can go round many times in one fill.
    emptyPass = false;
    got += static_cast<int32_t>(n);
  }
  // Bytes decoded before the error are dropped too. The caller sees 0 and treats it as the end of
  // the sound.
  if (failed) got = 0;
  const ALenum format = StreamFormat(channel->pInfo);
  const int32_t alFrame = format == AL_FORMAT_MONO16 ? 2 : 4;
  // OpenAL refuses a size that is not a whole number of frames: for stereo, 4098 bytes would be
  // cut to 4096.
  const int32_t upload = got - got % alFrame;
  // With nothing to upload the buffer keeps its old samples, so callers queue it only when the
  // result is above 0.
  if (upload > 0) {
    const ALsizei rate = channel->pInfo != nullptr ? static_cast<ALsizei>(channel->pInfo->rate) : 44100;
    alBufferData(buffer, format, half, upload, rate);
  }
  thread->currentHalf ^= 1;
  return upload;
}

// Fills the first buffer (and the second when the first gave bytes), queues
// them and plays the source. False when the first fill gave nothing.
bool ogg_channel_start_buffers(SOggThread* thread, SOggChannel* channel) {
  const ALuint source = static_cast<ALuint>(channel->source);
  // Read from the state, so the caller must have set the state, and pInfo as well, before this
  // call.
  const bool loop = channel->state == kOggLooping;
  thread->currentHalf = 0;
  if (ogg_channel_fill(thread, channel, channel->buffers[0], loop) <= 0) return false;
  ALsizei count = 1;
  if (ogg_channel_fill(thread, channel, channel->buffers[1], loop) > 0) count = 2;
  // Queues the first `count` names of the pair, so a sound that fits in one buffer leaves the
  // second out of the queue.
  alSourceQueueBuffers(source, count, channel->buffers);
  alSourcePlay(source);
  return true;
}

// Runs on the worker with the channel closed. Whichever way it fails, the channel ends closed and
// in-use is cleared, so the voice does not stay taken by a sound that cannot play.
void ogg_channel_open(SOggThread* thread, SOggChannel* channel, bool loop, int32_t startMs, bool pausePending) {
  const char* what = "";
  FILE* file = nullptr;
  const int result = OpenDecoder(channel, &what, &file);
  if (result != 0) {
    if (std::strcmp(what, "file") == 0)
      ThreadMessage(thread, "Could not open Ogg file %s\n",
                    channel->pSound->pResolvedPath != nullptr ? channel->pSound->pResolvedPath : "");
    else if (std::strcmp(what, "ov_open") == 0)
      ThreadMessage(thread, "ov_open error %d\n", result);
    else
      ThreadMessage(thread, "ov_open_callbacks error %d\n", result);
    ClearInUse(thread, channel);
    return;
  }
  channel->state = loop ? kOggLooping : kOggOpen;
  channel->pInfo = ov_info(&channel->decoder, -1);
  channel->buffersConsumed.store(0);
  const ALuint source = static_cast<ALuint>(channel->source);
  // The same source may have played a plain AL buffer before. OpenAL does not let buffers be
  // queued on a source that still holds one that way.
  alSourcei(source, AL_BUFFER, 0);
  if (const ALenum error = alGetError(); error != AL_NO_ERROR) ThreadMessage(thread, "AL Error %x detaching buffer", error);
  // Looping is the decoder's work here. A source set to loop would repeat its queue and not report
  // buffers as processed, so the refill would get nothing to do.
  alSourcei(source, AL_LOOPING, 0);
  if (const ALenum error = alGetError(); error != AL_NO_ERROR)
    ThreadMessage(thread, "AL Error %x set looping to false", error);
  // Tremor takes this position in milliseconds. It has to be set before the first buffers are
  // filled.
  if (startMs > 0) ov_time_seek(&channel->decoder, startMs);
  if (!ogg_channel_start_buffers(thread, channel)) {
    ogg_channel_close(channel);
    ClearInUse(thread, channel);
    return;
  }
  // A pause that came before the play was taken holds the new stream at once.
  if (pausePending) alSourcePause(source);
}

// Refills the buffers the source has played through and puts them back in the queue. When the data
// ends the state becomes finished, but the channel stays open until the source stops, so the last
// queued buffer is still heard.
void ogg_channel_refill(SOggThread* thread, SOggChannel* channel, bool loop) {
  const ALuint source = static_cast<ALuint>(channel->source);
  ALint processed = 0;
  alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
  for (ALint i = 0; i < processed; i++) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(source, 1, &buffer);
    // Counts buffers played since the stream was opened or last sought; read from other threads
    // through OggChannel_BuffersConsumed.
    channel->buffersConsumed.fetch_add(1);
    if (ogg_channel_fill(thread, channel, buffer, loop) > 0)
      alSourceQueueBuffers(source, 1, &buffer);
    else
      channel->state = kOggFinished;
  }
  ALint state = 0;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  // A paused source is not stopped, so a paused channel passes through here unchanged.
  if (state == AL_STOPPED) {
    if (channel->state == kOggFinished) {
      ogg_channel_close(channel);
      ClearInUse(thread, channel);
    } else {
      alSourcePlay(source);  // ran dry: the thread was late
    }
  }
}

// Moves an open stream by emptying the queue and starting again with two fresh buffers, so nothing
// decoded from the old place is heard. A closed channel ignores the request.
void ogg_channel_seek(SOggThread* thread, SOggChannel* channel, int32_t ms) {
  if (channel->state == kOggClosed) return;
  const ALuint source = static_cast<ALuint>(channel->source);
  ALint state = 0;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  // Noted before the stop: starting the buffers plays the source, so a pause has to be applied
  // again afterwards.
  const bool paused = state == AL_PAUSED;
  StopAndUnqueue(source);
  channel->buffersConsumed.store(0);
  ov_time_seek(&channel->decoder, ms);
  if (!ogg_channel_start_buffers(thread, channel)) {
    ogg_channel_close(channel);
    ClearInUse(thread, channel);
    return;
  }
  alSourcef(source, AL_SAMPLE_OFFSET, 0.0f);
  if (paused) alSourcePause(source);
}

// The worker's loop. A pass takes the commands under the lock, carries them out without it,
// refills the open channels and sleeps for what remains of 16 ms. Commands that arrive during a
// pass wait for the next one.
int ogg_thread_func(Thread* self) {
  SOggThread* const thread = static_cast<SOggThread*>(self->m_pArgument);
  for (;;) {
    const int64_t start = Timing_Time();
    thread->pMutex->Lock();
    const bool terminate = thread->terminate != 0;
    for (int32_t i = 0; i < thread->channelCount; i++) {
      SOggChannel& channel = thread->pChannels[i];
      thread->pSnapshot[i] = channel.command;
      channel.command = 0;
      // The sound changes only here, under the lock, and is taken even without a command.
      // ForgetSounds relies on this: once a new pass has begun, the worker no longer holds a sound
      // that was removed from pPending.
      channel.pSound = channel.pPending;
      // A position of 1.5 seconds becomes 1500 ms. The copy keeps the value steady for the pass
      // while the game side may store another.
      channel.positionMs = static_cast<int32_t>(channel.positionSeconds.load() * 1000.0f);
    }
    thread->passes.fetch_add(1);
    thread->pMutex->Unlock();

    // Closing the channels here empties the queues before ReleaseThreadParts deletes the AL
    // buffers; OpenAL refuses to delete a buffer that is still queued.
    if (terminate) {
      for (int32_t i = 0; i < thread->channelCount; i++) {
        SOggChannel& channel = thread->pChannels[i];
        ogg_channel_close(&channel);
        ClearInUse(thread, &channel);
      }
      return 0;
    }

    for (int32_t i = 0; i < thread->channelCount; i++) {
      SOggChannel& channel = thread->pChannels[i];
      const uint8_t k = thread->pSnapshot[i];
      if (k == 0 && channel.state == kOggClosed) continue;
      // Stop is compared as a whole value and ruled out before the flag bits are tested, so its
      // bits are not taken for a play or a position.
      const bool play = k != kOggCommandStop && (k & kOggCommandPlay) != 0;
      if (play || k == kOggCommandStop) {
        // A play also closes what the channel was playing, because the decoder and the source's
        // queue are reused. In-use stays set in that case, since the new sound needs the voice.
        ogg_channel_close(&channel);
        if (k == kOggCommandStop) ClearInUse(thread, &channel);
      }
      if (play) {
        const int32_t startMs = (k & kOggCommandPosition) != 0 ? channel.positionMs : 0;
        ogg_channel_open(thread, &channel, (k & kOggCommandLoop) != 0, startMs, (k & kOggCommandPausePending) != 0);
      } else if (k != kOggCommandStop && (k & kOggCommandPosition) != 0) {
        // A position without a play moves the current sound. Together with a play it is the start
        // position, handled above.
        ogg_channel_seek(thread, &channel, channel.positionMs);
      }
      if (channel.state != kOggClosed) ogg_channel_refill(thread, &channel, channel.state == kOggLooping);
    }

    // The factor turns the clock's difference into milliseconds. A pass that took 5 ms sleeps 11;
    // one that took 16 or more goes straight on.
    const int64_t elapsedMs = static_cast<int64_t>(static_cast<double>(Timing_Time() - start) * 0.001);
    const int64_t sleepMs = 16 - elapsedMs;
    if (sleepMs > 0) Thread::Sleep(static_cast<int>(sleepMs));
  }
}

// Frees what a thread record was given on first use (channels and their AL
// buffers, decode buffer, snapshot, mutex): the record is unmade again.
void ReleaseThreadParts(SOggThread* thread) {
  // Call this only when the worker has ended or did not start, since it frees the mutex and
  // channels the worker uses.
  if (thread->pChannels != nullptr) {
    for (int32_t i = 0; i < thread->channelCount; i++) {
      SOggChannel& channel = thread->pChannels[i];
      // Names are deleted only if they were really generated.
      if (channel.buffersMade) alDeleteBuffers(2, channel.buffers);
    }
    delete[] thread->pChannels;
    thread->pChannels = nullptr;
  }
  MemoryManager::Free(thread->pDecodeBuffer);
  thread->pDecodeBuffer = nullptr;
  MemoryManager::Free(thread->pSnapshot);
  thread->pSnapshot = nullptr;
  delete thread->pMutex;
  thread->pMutex = nullptr;
}

void FreeThreadRecord(SOggThread* thread) {
  if (thread == nullptr) return;
  ReleaseThreadParts(thread);
  delete thread;
}

}  // namespace

// --- COggAudio ------------------------------------------------------------------------------------

COggAudio::~COggAudio() { Destroy(); }

// Prepares empty thread records; no worker, mutex or AL buffer is made yet. An earlier set-up is
// destroyed first, so it can be called again with other counts.
void COggAudio::Init(int32_t threadCount, int32_t channelCount) {
  Destroy();
  if (threadCount < 1) threadCount = 1;
  if (threadCount > kOggMaxThreads) threadCount = kOggMaxThreads;
  if (channelCount < 0) channelCount = 0;
  m_ThreadCount = threadCount;
  // Rounded up so that the threads get equal shares: 128 channels on 3 threads become 129, or 43
  // apiece. The extra slot lies outside a pool of 128 and gets no source.
  m_ChannelCount = ((channelCount + threadCount - 1) / threadCount) * threadCount;
  m_ppThreads = static_cast<SOggThread**>(
      MemoryManager::Alloc(static_cast<uint32_t>(sizeof(SOggThread*)) * static_cast<uint32_t>(threadCount), __FILE__,
                           __LINE__, MemoryFill::Zero));
  for (int32_t t = 0; t < threadCount; t++) {
    SOggThread* const thread = new SOggThread();
    thread->index = t;
    m_ppThreads[t] = thread;
  }
}

bool COggAudio::ThreadRunning(int32_t channel) const {
  if (m_ThreadCount <= 0 || channel < 0 || channel >= m_ChannelCount) return false;
  const SOggThread* const thread = m_ppThreads[channel % m_ThreadCount];
  return thread != nullptr && thread->running != 0;
}

// A channel whose worker has not started is not in use, and asking does not start it.
bool COggAudio::ChannelInUse(int32_t channel) {
  if (!ThreadRunning(channel)) return false;
  SOggThread* const thread = m_ppThreads[channel % m_ThreadCount];
  thread->pMutex->Lock();
  const bool inUse = thread->pChannels[channel / m_ThreadCount].inUse != 0;
  thread->pMutex->Unlock();
  return inUse;
}

// The thread that serves the channel; made (channels, buffers, mutex, work
// item) on first use when asked.
SOggThread* COggAudio::ThreadOf(int32_t channel, bool make) {
  if (m_ThreadCount <= 0 || channel < 0 || channel >= m_ChannelCount) return nullptr;
  // Channels are dealt out in turn: the remainder picks the thread and the quotient the place
  // within it. With 3 threads, channel 10 is place 3 of thread 1, and the slot formula below leads
  // back: 1 + 3 * 3 = 10.
  SOggThread* const thread = m_ppThreads[channel % m_ThreadCount];
  if (thread->running || !make) return thread->running ? thread : nullptr;
  const int32_t t = channel % m_ThreadCount;
  thread->channelCount = m_ChannelCount / m_ThreadCount;
  thread->pChannels = new SOggChannel[static_cast<size_t>(thread->channelCount)];
  for (int32_t i = 0; i < thread->channelCount; i++) {
    SOggChannel& c = thread->pChannels[i];
    const int32_t slot = t + i * m_ThreadCount;
    alGenBuffers(2, c.buffers);
    c.buffersMade = alGetError() == AL_NO_ERROR ? 1 : 0;
    c.source = slot < g_Audio.channelCount && g_Audio.pSources != nullptr ? static_cast<int32_t>(g_Audio.pSources[slot]) : -1;
    c.voiceSlot = slot;
  }
  thread->pDecodeBuffer =
      static_cast<char*>(MemoryManager::Alloc(2 * kOggHalfBuffer, __FILE__, __LINE__, MemoryFill::Zero));
  thread->pSnapshot =
      static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<uint32_t>(thread->channelCount), __FILE__, __LINE__, MemoryFill::Zero));
  thread->pMutex = new Mutex("OggMutex");
  thread->terminate = 0;
  thread->message[0] = '\0';
  thread->messagePending = 0;
  // The channels, buffers and mutex have to be complete before this, as the worker uses them from
  // its first pass.
  if (Thread::Start(&thread->thread, ogg_thread_func, thread, 0)) {
    thread->running = 1;
    return thread;
  }
  // No worker: the record goes back to its unmade state.
  ReleaseThreadParts(thread);
  return nullptr;
}

// The first block of a sound decoded on load: a second of stereo.
constexpr int32_t kOggDecodeFirstBlock = 44100 * 4;

// Decodes a whole in-memory sound into a new AL buffer on the caller's thread, through a private
// channel that no worker sees, so no lock is needed. Returns 0 when the stream cannot be opened,
// its length is refused or the first block cannot be had; otherwise the caller gets the buffer's
// name.
uint32_t COggAudio::DecodeToBuffer(CAudioSound* sound) {
  if (sound == nullptr || sound->pCompressedData == nullptr || sound->compressedSize <= 0) return 0;
  const char* const name = sound->pFileName != nullptr ? sound->pFileName : "";
  DebugConsole->Output("Decoding ogg %s ...\n", name);
  SOggChannel* const channel = new SOggChannel();
  channel->pSound = sound;
  channel->readPosition = 0;
  const int result = ov_open_callbacks(channel, &channel->decoder, nullptr, 0, kMemoryCallbacks);
  if (result != 0) {
    DebugConsole->Output("Error %d opening ogg stream for %s\n", result, name);
    delete channel;
    return 0;
  }
  const vorbis_info* const info = ov_info(&channel->decoder, -1);
  const bool mono = info != nullptr && info->channels == 1;
  const int64_t frameBytes = mono ? 2 : 4;
  const ALenum format = mono ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
  const int64_t total = ov_pcm_total(&channel->decoder, -1);
  // The total comes from the stream: an error code, or a size no block can
  // hold, is refused before anything is allocated.
  const int64_t expected64 = total > 0 && total <= INT32_MAX / frameBytes ? total * frameBytes : -1;
  if (expected64 < 0) {
    DebugConsole->Output("ERROR: failed to allocate buffer of %lld bytes for sound %s\n",
                         static_cast<long long>(total < 0 ? total : total * frameBytes), name);
    ov_clear(&channel->decoder);
    delete channel;
    return 0;
  }
  const int32_t expected = static_cast<int32_t>(expected64);
  // The block grows as samples arrive, up to the total: a short stream that
  // claims a long one costs only what it holds.
  int32_t capacity = expected < kOggDecodeFirstBlock ? expected : kOggDecodeFirstBlock;
  char* block = static_cast<char*>(MemoryManager::Alloc(static_cast<uint32_t>(capacity), __FILE__, __LINE__, MemoryFill::Uninitialised));
  if (block == nullptr) {
    DebugConsole->Output("ERROR: failed to allocate buffer of %d bytes for sound %s\n", capacity, name);
    ov_clear(&channel->decoder);
    delete channel;
    return 0;
  }
  int32_t got = 0;
  while (got < expected) {
    if (got == capacity) {
      // Comparing with half the total keeps the doubling from passing it or overflowing. For
      // 500000 bytes the block goes from 176400 to 352800 and then to 500000.
      capacity = capacity <= expected / 2 ? capacity * 2 : expected;
      char* const grown =
          static_cast<char*>(MemoryManager::ReAlloc(block, static_cast<uint32_t>(capacity), __FILE__, __LINE__));
      if (grown == nullptr) {
        DebugConsole->Output("ERROR: failed to allocate buffer of %d bytes for sound %s\n", capacity, name);
        // Not fatal: what has been decoded so far is still uploaded from the old block, as it is
        // after a read error or an early end.
        break;
      }
      block = grown;
    }
    int bitstream = 0;
    const long n = ov_read(&channel->decoder, block + got, capacity - got, &bitstream);
    if (n < 0) {
      DebugConsole->Output("ov_read error: %d\n", static_cast<int>(n));
      break;
    }
    if (n == 0) break;
    got += static_cast<int32_t>(n);
  }
  if (got != expected) DebugConsole->Output("Ogg unexpected decompressed size: %d (expected: %d)\n", got, expected);
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, format, block, got - static_cast<int32_t>(got % frameBytes), static_cast<ALsizei>(info->rate));
  Audio_CheckError("DecompressOgg: alBufferData");
  MemoryManager::Free(block);
  ov_clear(&channel->decoder);
  delete channel;
  return buffer;
}

// Looks the file up once for a streamed sound. The path is stored only when the file exists, so a
// null path afterwards means not found, which is what PlaySound tests.
void COggAudio::ResolvePath(CAudioSound* sound) {
  if (!sound->streamed || sound->pResolvedPath != nullptr || sound->pFileName == nullptr) return;
  char path[1024];
  LoadSave_BundlePath(sound->pFileName, path, sizeof path);
  if (path[0] != '\0' && LoadSave_BundleFileExists(sound->pFileName))
    sound->pResolvedPath = MemoryManager_StrDup(path, __FILE__, __LINE__);
}

void COggAudio::Prepare(CAudioSound* sound) {
  if (sound == nullptr) return;
  // The path has to come first, because ReadInfo opens a streamed sound through it.
  ResolvePath(sound);
  ReadInfo(sound);
}

// Opens the sound just long enough to read its rate, channels and length. If it cannot be opened
// the record keeps its earlier values.
void COggAudio::ReadInfo(CAudioSound* sound) {
  if (sound == nullptr) return;
  SOggChannel* const channel = new SOggChannel();
  channel->pSound = sound;
  const char* what = "";
  FILE* file = nullptr;
  if (OpenDecoder(channel, &what, &file) == 0) {
    const vorbis_info* const info = ov_info(&channel->decoder, -1);
    const int64_t total = ov_pcm_total(&channel->decoder, -1);
    sound->sampleRate = info != nullptr ? static_cast<int32_t>(info->rate) : 0;
    sound->channels = info != nullptr ? info->channels : 1;
    sound->totalSamples = total;
    // 441000 samples at 44100 give 10 seconds. An error code in place of the total, or a missing
    // rate, gives a length of 0.
    sound->length = total >= 0 && sound->sampleRate > 0
                        ? static_cast<float>(static_cast<double>(total) / sound->sampleRate)
                        : 0.0f;
    ov_clear(&channel->decoder);
  }
  delete channel;
}

// Leaves a play command for the worker and returns 1 once it is placed, not once the sound is
// heard. A later failure to open shows up as a message and a cleared in-use flag. With a sync
// group the channel number is not used.
int COggAudio::PlaySound(int32_t channel, CAudioSound* sound, bool loop, float startSeconds, int32_t syncGroup) {
  if (sound == nullptr) return 0;
  if (sound->streamed && sound->pResolvedPath == nullptr) {
    DebugConsole->Output("COggAudio::PlaySound- could not find audio file for sound %s\n",
                         sound->pFileName != nullptr ? sound->pFileName : "");
    return 0;
  }
  if (syncGroup != -1) return AddToSyncGroup(syncGroup, sound);
  SOggThread* const thread = ThreadOf(channel, true);
  if (thread == nullptr) return 0;
  SOggChannel& c = thread->pChannels[channel / m_ThreadCount];
  thread->pMutex->Lock();
  // Assigned, not added: a stop, position or pause still waiting from before is replaced by this
  // play.
  c.command = static_cast<uint8_t>(kOggCommandPlay | (loop ? kOggCommandLoop : 0));
  if (startSeconds > 0.0f) {
    c.positionSeconds.store(startSeconds);
    c.command |= kOggCommandPosition;
  } else {
    c.positionSeconds.store(0.0f);
  }
  c.buffersConsumed.store(0);
  c.pPending = sound;
  // Set now rather than when the worker opens the stream, because Update frees the voice of a
  // channel that is not in use.
  c.inUse = 1;
  thread->pMutex->Unlock();
  return 1;
}

void COggAudio::StopSound(int32_t channel) {
  SOggThread* const thread = ThreadOf(channel, true);
  if (thread == nullptr) return;
  thread->pMutex->Lock();
  // Replaces whatever is waiting, so a play the worker has not taken yet is cancelled too.
  thread->pChannels[channel / m_ThreadCount].command = kOggCommandStop;
  thread->pMutex->Unlock();
}

void COggAudio::SetTrackPosition(int32_t channel, float seconds) {
  SOggThread* const thread = ThreadOf(channel, true);
  if (thread == nullptr) return;
  SOggChannel& c = thread->pChannels[channel / m_ThreadCount];
  thread->pMutex->Lock();
  c.positionSeconds.store(seconds);
  // Added to the waiting command: a play not yet taken will start at this position, while a sound
  // already open is moved.
  c.command |= kOggCommandPosition;
  thread->pMutex->Unlock();
}

// A playing source is paused directly, without waiting for the worker. If it is neither playing
// nor paused, a play may still be waiting, and the flag makes the worker pause it as soon as it
// starts.
void COggAudio::PauseSound(int32_t channel) {
  if (channel < 0 || channel >= g_Audio.channelCount || g_Audio.pSources == nullptr) return;
  const ALuint source = g_Audio.pSources[channel];
  ALint state = 0;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  if (state == AL_PLAYING) {
    alSourcePause(source);
    return;
  }
  if (state == AL_PAUSED) return;
  SOggThread* const thread = ThreadOf(channel, true);
  if (thread == nullptr) return;
  SOggChannel& c = thread->pChannels[channel / m_ThreadCount];
  thread->pMutex->Lock();
  if (c.command != kOggCommandStop && (c.command & kOggCommandPlay) != 0) c.command |= kOggCommandPausePending;
  thread->pMutex->Unlock();
}

// The counterpart of PauseSound: continues a paused source directly, or takes the pause flag off a
// play the worker has not reached yet.
void COggAudio::ResumeSound(int32_t channel) {
  if (channel < 0 || channel >= g_Audio.channelCount || g_Audio.pSources == nullptr) return;
  const ALuint source = g_Audio.pSources[channel];
  ALint state = 0;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  if (state == AL_PAUSED) {
    alSourcePlay(source);
    return;
  }
  if (state == AL_PLAYING) return;
  SOggThread* const thread = ThreadOf(channel, true);
  if (thread == nullptr) return;
  SOggChannel& c = thread->pChannels[channel / m_ThreadCount];
  thread->pMutex->Lock();
  if (c.command != kOggCommandStop && (c.command & kOggCommandPlay) != 0)
    c.command = static_cast<uint8_t>(c.command & ~kOggCommandPausePending);
  thread->pMutex->Unlock();
}

// Called on the game side: prints the workers' messages and frees the voices whose channels have
// finished. Workers do not free voices themselves.
void COggAudio::Update() {
  for (int32_t t = 0; t < m_ThreadCount; t++) {
    SOggThread* const thread = m_ppThreads[t];
    if (thread == nullptr || !thread->running) continue;
    thread->pMutex->Lock();
    if (thread->messagePending) {
      DebugConsole->Output("(%d): %s", t, thread->message);
      thread->message[0] = '\0';
      thread->messagePending = 0;
    }
    thread->pMutex->Unlock();
    for (int32_t i = 0; i < thread->channelCount; i++) {
      SOggChannel& channel = thread->pChannels[i];
      if (channel.voiceSlot < 0 || channel.voiceSlot >= Audio_VoiceCount()) continue;
      CAudioVoice* const voice = Audio_Voice(channel.voiceSlot);
      // The slot's voice may be playing a plain AL buffer while the channel lies idle; without the
      // oggPlayed test that voice would be freed by mistake.
      if (voice == nullptr || !voice->inUse || !voice->oggPlayed) continue;
      thread->pMutex->Lock();
      const bool inUse = channel.inUse != 0;
      thread->pMutex->Unlock();
      // Called with the mutex already released, so freeing the voice does not hold up the worker.
      if (!inUse) Audio_FreeVoice(voice);
    }
  }
}

// Returns once the workers have let go of the listed sounds, so their records and data can then be
// freed. A pending sound stays in its channel after it has finished, so idle channels are checked
// as well.
void COggAudio::ForgetSounds(CAudioSound* const* sounds, int32_t count) {
  if (count <= 0) return;
  // Every thread is told first, then each is waited for: the waits overlap.
  uint32_t seen[kOggMaxThreads] = {};
  bool held[kOggMaxThreads] = {};
  const int32_t threads = m_ppThreads != nullptr ? m_ThreadCount : 0;
  for (int32_t t = 0; t < threads; t++) {
    SOggThread* const thread = m_ppThreads[t];
    if (thread == nullptr || !thread->running) continue;
    thread->pMutex->Lock();
    for (int32_t i = 0; i < thread->channelCount; i++) {
      SOggChannel& channel = thread->pChannels[i];
      // The pass under way reads the channel's sound; the next one takes the
      // pending sound. A channel whose pending sound goes is stopped.
      if (OggSound_Listed(channel.pSound, sounds, count)) held[t] = true;
      if (OggSound_Listed(channel.pPending, sounds, count)) {
        channel.pPending = nullptr;
        channel.command = kOggCommandStop;
        held[t] = true;
      }
    }
    // Read under the same mutex the worker holds while it takes the sounds and raises the count. A
    // higher count later therefore proves that a pass has begun since the change and that the one
    // before it is over.
    seen[t] = thread->passes.load();
    thread->pMutex->Unlock();
  }
  for (int32_t t = 0; t < threads; t++)
    if (held[t]) OggThread_WaitForNextPass(m_ppThreads[t]->thread, m_ppThreads[t]->passes, seen[t]);
  ForgetSyncSounds(sounds, count);
}

// A lookup that does not start a worker: null for a sync group, a slot out of range or a thread
// not yet in use.
SOggChannel* COggAudio::FindChannel(int32_t voiceSlot, int32_t syncGroup) {
  if (syncGroup != -1) return nullptr;
  SOggThread* const thread = ThreadOf(voiceSlot, false);
  return thread != nullptr ? &thread->pChannels[voiceSlot / m_ThreadCount] : nullptr;
}

// Ends the workers and returns the object to its state before Init, so it can be called twice.
// Each running worker is told to end and waited for before its record is freed, as it uses the
// mutex and channels up to its last step.
void COggAudio::Destroy() {
  DestroySyncGroups();
  if (m_ppThreads != nullptr) {
    for (int32_t t = 0; t < m_ThreadCount; t++) {
      SOggThread* const thread = m_ppThreads[t];
      if (thread == nullptr) continue;
      if (thread->running) {
        thread->pMutex->Lock();
        thread->terminate = 1;
        thread->pMutex->Unlock();
        Thread::WaitForExit(&thread->thread);
        thread->running = 0;
      }
      FreeThreadRecord(thread);
      m_ppThreads[t] = nullptr;
    }
    MemoryManager::Free(m_ppThreads);
    m_ppThreads = nullptr;
  }
  m_ThreadCount = 0;
  m_ChannelCount = 0;
}
