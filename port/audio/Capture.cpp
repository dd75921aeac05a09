/*
 * Offers one capture interface over two sources: an OpenAL capture device, or a WAV file played
 * back as if it were a microphone. Selecting a source fills the shared kind and sample buffer,
 * which the later open, start, read and step calls consult. For the file source, time advances
 * only through AudioCapture_FrameStep, so what can be read depends on game frames and not on the
 * clock. Real devices are passed straight through to OpenAL, which does its own buffering.
 */
#include "port/audio/Capture.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Both the WAV file and the caller's open request must match this rate, as nothing here resamples.
constexpr uint32_t kFileRate = 16000;
// The file device's name: the list of one name, ended by an empty name.
const char kFileDeviceList[] = "Tessarine file capture\0";
const char kNoDevices[] = "\0";

AudioCaptureKind s_Kind = AudioCaptureKind::None;
// File devices keep only positions into this shared buffer, so it has to stay unchanged while one
// is open.
std::vector<int16_t> s_FileSamples;

// The top byte is widened to unsigned before the shift, since a value of 128 or more would not fit
// a signed int.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

// For the file device, consumed <= produced <= the file's sample count holds throughout; the
// difference is what can be read.
struct AudioCaptureDevice {
  ALCdevice* pAl = nullptr;  // a real device; null for the file device
  bool running = false;
  size_t produced = 0;       // file samples made available so far
  size_t consumed = 0;       // file samples read or dropped
  uint32_t remainder = 0;    // carried share of a sample per frame
  int32_t ring = 32000;
};

// Walks the RIFF chunks until the samples are found, skipping unknown ones. On failure the output
// is left empty and error, if given, points to a static text.
bool AudioCapture_ParseWav(const uint8_t* data, size_t size, std::vector<int16_t>* samples, const char** error) {
  const char* why = nullptr;
  samples->clear();
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) why = "not a WAV file";
  bool haveFormat = false;
  size_t at = 12;
  while (why == nullptr && at + 8 <= size) {
    const uint32_t length = U32(data + at + 4);
    const uint8_t* const body = data + at + 8;
    // The loop condition guarantees at + 8 <= size, so this subtraction cannot wrap.
    if (length > size - at - 8) {
      why = "a chunk runs past the end of the file";
      break;
    }
    if (std::memcmp(data + at, "fmt ", 4) == 0) {
      if (length < 16 || U16(body) != 1 || U16(body + 2) != 1 || U32(body + 4) != kFileRate || U16(body + 14) != 16)
        why = "the samples are not 16-bit mono 16000 Hz PCM";
      haveFormat = true;
    } else if (std::memcmp(data + at, "data", 4) == 0) {
      if (!haveFormat) {
        why = "no format before the samples";
        break;
      }
      // An odd last byte is dropped: a length of 7 gives 3 samples.
      samples->resize(length / 2);
      for (size_t i = 0; i < samples->size(); i++) (*samples)[i] = static_cast<int16_t>(U16(body + 2 * i));
      if (error != nullptr) *error = nullptr;
      return true;
    }
    // Chunks are padded to an even size: a length of 5 advances by 8 + 5 + 1 = 14.
    at += 8 + static_cast<size_t>(length) + (length & 1);
  }
  if (why == nullptr) why = "no samples in the file";
  samples->clear();
  if (error != nullptr) *error = why;
  return false;
}

bool AudioCapture_Select(AudioCaptureKind kind, const char* wavPath, const char** error) {
  // Cleared first, so a failed selection leaves no source selected.
  s_Kind = AudioCaptureKind::None;
  s_FileSamples.clear();
  if (kind == AudioCaptureKind::WavFile) {
    std::ifstream in(wavPath != nullptr ? wavPath : "", std::ios::binary);
    if (!in) {
      if (error != nullptr) *error = "cannot read the file";
      return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!AudioCapture_ParseWav(bytes.data(), bytes.size(), &s_FileSamples, error)) return false;
  }
  s_Kind = kind;
  return true;
}

void AudioCapture_SelectSamples(const std::vector<int16_t>& samples) {
  s_FileSamples = samples;
  s_Kind = AudioCaptureKind::WavFile;
}

AudioCaptureKind AudioCapture_Selected() { return s_Kind; }

const char* AudioCapture_DeviceList() {
  if (s_Kind == AudioCaptureKind::WavFile) return kFileDeviceList;
  if (s_Kind == AudioCaptureKind::OpenAL) {
    const ALCchar* const list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    if (list != nullptr) return list;
  }
  return kNoDevices;
}

AudioCaptureDevice* AudioCapture_Open(const char* name, uint32_t rate, int32_t alFormat, int32_t bufferSamples) {
  if (s_Kind == AudioCaptureKind::WavFile) {
    // strcmp stops at the first terminator, so the caller passes the single name and not the whole
    // list.
    if (name == nullptr || std::strcmp(name, kFileDeviceList) != 0 || rate != kFileRate || alFormat != AL_FORMAT_MONO16)
      return nullptr;
    AudioCaptureDevice* const device = new AudioCaptureDevice();
    device->ring = bufferSamples > 0 ? bufferSamples : 1;
    return device;
  }
  if (s_Kind != AudioCaptureKind::OpenAL) return nullptr;
  ALCdevice* const al = alcCaptureOpenDevice(name, rate, alFormat, bufferSamples);
  if (al == nullptr) return nullptr;
  AudioCaptureDevice* const device = new AudioCaptureDevice();
  device->pAl = al;
  return device;
}

void AudioCapture_Start(AudioCaptureDevice* device) {
  if (device == nullptr) return;
  device->running = true;
  if (device->pAl != nullptr) alcCaptureStart(device->pAl);
}

// The file positions are kept: unread samples stay readable, and a later start continues where
// this stopped.
void AudioCapture_Stop(AudioCaptureDevice* device) {
  if (device == nullptr) return;
  device->running = false;
  if (device->pAl != nullptr) alcCaptureStop(device->pAl);
}

void AudioCapture_Close(AudioCaptureDevice* device) {
  if (device == nullptr) return;
  if (device->pAl != nullptr) alcCaptureCloseDevice(device->pAl);
  delete device;
}

// For the file device this also drops the oldest overrun samples. With ring 1000, produced 1600
// and consumed 0, consumed moves to 600 and 1000 is returned.
int32_t AudioCapture_Samples(AudioCaptureDevice* device) {
  if (device == nullptr) return 0;
  if (device->pAl != nullptr) {
    ALCint samples = 0;
    alcGetIntegerv(device->pAl, ALC_CAPTURE_SAMPLES, 1, &samples);
    return samples;
  }
  // Samples past the ring's size are lost, as a capture ring overruns.
  if (device->produced - device->consumed > static_cast<size_t>(device->ring))
    device->consumed = device->produced - static_cast<size_t>(device->ring);
  return static_cast<int32_t>(device->produced - device->consumed);
}

void AudioCapture_Read(AudioCaptureDevice* device, void* out, int32_t samples) {
  if (device == nullptr || samples <= 0) return;
  if (device->pAl != nullptr) {
    alcCaptureSamples(device->pAl, out, samples);
    return;
  }
  // Asked before the copy because the call may move consumed forward.
  const int32_t available = AudioCapture_Samples(device);
  const int32_t n = samples < available ? samples : available;
  std::memcpy(out, s_FileSamples.data() + device->consumed, static_cast<size_t>(n) * 2);
  // The caller gets its full count, with silence after the available samples.
  if (n < samples) std::memset(static_cast<int16_t*>(out) + n, 0, static_cast<size_t>(samples - n) * 2);
  device->consumed += static_cast<size_t>(n);
}

// Releases one game frame's share of the file. At speed 30, 16000 / 30 gives 533 with 10 carried,
// then 533 with 20, then 534 with 0, so no sample is lost to rounding.
void AudioCapture_FrameStep(AudioCaptureDevice* device, int32_t speed) {
  if (device == nullptr || device->pAl != nullptr || !device->running) return;
  if (speed < 1) speed = 30;
  const uint32_t owed = kFileRate + device->remainder;
  device->remainder = owed % static_cast<uint32_t>(speed);
  device->produced += owed / static_cast<uint32_t>(speed);
  // The file does not loop: past its end nothing more becomes available.
  if (device->produced > s_FileSamples.size()) device->produced = s_FileSamples.size();
}
