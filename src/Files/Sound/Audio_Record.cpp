// Audio recording: game code lists the capture devices, starts a recording on
// one, receives the captured samples (signed 16-bit mono at 16000 Hz) in
// binary buffers through asynchronous events of kind 73 delivered by the
// tick, and stops it. The devices are the host's (port/audio/Capture.h):
// none unless the host was asked for a microphone or a recording file.
#include <AL/al.h>

#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/EventKinds.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/IO/HTTP_Request.h"
#include "Files/Base/RunState.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Support/DS/DS_Map.h"
#include "Memory/MemoryManager.h"
#include "port/audio/Capture.h"

namespace {

constexpr int32_t kRecordRate = 16000;
constexpr int32_t kCaptureRing = 32000;
constexpr int32_t kBufferS16 = 4;

struct CRecorderDevice {
  char* pName = nullptr;  // memory-manager text
  CRecorderDevice() = default;
  ~CRecorderDevice() { MemoryManager::Free(pName); }
  CRecorderDevice(const CRecorderDevice&) = delete;
  CRecorderDevice& operator=(const CRecorderDevice&) = delete;
};

struct CRecording {
  int32_t sampleRate = kRecordRate;
  int32_t format = AL_FORMAT_MONO16;
  char* pDeviceName = nullptr;  // memory-manager text
  uint8_t recording = 0;
  AudioCaptureDevice* pDevice = nullptr;
  CRecording() = default;
  ~CRecording() {
    if (pDevice != nullptr) {
      AudioCapture_Stop(pDevice);
      AudioCapture_Close(pDevice);
    }
    MemoryManager::Free(pDeviceName);
  }
  CRecording(const CRecording&) = delete;
  CRecording& operator=(const CRecording&) = delete;
};

cARRAY_CLASS<CRecorderDevice> s_Devices;
cARRAY_CLASS<CRecording> s_Recordings;

// The device's name, or null when the index names no listed device.
const char* DeviceName(int32_t device) {
  if (device < 0 || device >= s_Devices.m_Length) return nullptr;
  const CRecorderDevice* const entry = s_Devices.Get(device);
  return entry != nullptr && entry->pName != nullptr && entry->pName[0] != '\0' ? entry->pName : nullptr;
}

}  // namespace

int32_t Audio_GetRecorderCount() {
  s_Devices.Free();
  int32_t count = 0;
  for (const char* name = AudioCapture_DeviceList(); *name != '\0'; name += std::strlen(name) + 1) {
    CRecorderDevice* const entry = new CRecorderDevice();
    entry->pName = MemoryManager_StrDup(name, __FILE__, __LINE__);
    s_Devices.SetLength(count + 1);
    s_Devices.Set(count++, entry);
  }
  return count;
}

int32_t Audio_GetRecorderInfo(int32_t device) {
  if (device < 0 || device > s_Devices.m_Length) {
    DebugConsole->Output("audio_get_recorder_info: device %d not available\n", device);
    return -1;
  }
  const char* const name = DeviceName(device);
  if (name == nullptr) {
    DebugConsole->Output("audio_get_recorder_info: device %d no longer attached\n", device);
    return -1;
  }
  return DS_Map_CreateFromPairs(5, "name", 0.0, name, "index", static_cast<double>(device), nullptr, "data_format",
                                static_cast<double>(kBufferS16), nullptr, "sample_rate",
                                static_cast<double>(kRecordRate), nullptr, "channels", 0.0, nullptr);
}

int32_t Audio_StartRecording(int32_t device) {
  if (device < 0 || device > s_Devices.m_Length) {
    DebugConsole->Output("audio_start_recording: device %d out of range\n", device);
    return -1;
  }
  const char* const name = DeviceName(device);
  if (name == nullptr) {
    DebugConsole->Output("audio_start_recording: device %d not available\n", device);
    return -1;
  }
  CRecording* record = nullptr;
  for (int32_t i = 0; i < s_Recordings.m_Length && record == nullptr; i++) {
    CRecording* const r = s_Recordings.Get(i);
    if (r != nullptr && r->pDeviceName != nullptr && std::strcmp(r->pDeviceName, name) == 0) record = r;
  }
  if (record != nullptr && record->recording) {
    DebugConsole->Output("audio_start_recording: device %d already recording\n", device);
    return -1;
  }
  if (record == nullptr) {
    const int32_t slot = Audio_FreeSlot(s_Recordings, 1);
    AudioCaptureDevice* const capture = AudioCapture_Open(name, kRecordRate, AL_FORMAT_MONO16, kCaptureRing);
    Audio_CheckError("alcCaptureOpenDevice");
    if (capture == nullptr) {
      DebugConsole->Output("audio_start_recording : Unable to open recording device '%s'\n", name);
      return -1;
    }
    record = new CRecording();
    record->pDevice = capture;
    record->pDeviceName = MemoryManager_StrDup(name, __FILE__, __LINE__);
    s_Recordings.Set(slot, record);
  }
  AudioCapture_Start(record->pDevice);
  Audio_CheckError("alcCaptureStart");
  record->recording = 1;
  for (int32_t i = 0; i < s_Recordings.m_Length; i++)
    if (s_Recordings.Get(i) == record) return i;
  DebugConsole->Output("audio_start_recording: error finding recording device\n");
  return -1;
}

int32_t Audio_StopRecording(int32_t index) {
  CRecording* const record = index >= 0 && index < s_Recordings.m_Length ? s_Recordings.Get(index) : nullptr;
  if (record == nullptr || !record->recording) {
    DebugConsole->Output("audio_stop_recording : recorder %d is not currently recording\n", index);
    return -1;
  }
  s_Recordings.Set(index, nullptr);
  delete record;
  return 0;
}

void Audio_DeliverRecordings() {
  const int32_t speed = g_RunState.pRoom != nullptr ? RunState_PacedRoomSpeed() : 30;
  for (int32_t i = 0; i < s_Recordings.m_Length; i++) {
    CRecording* const record = s_Recordings.Get(i);
    if (record == nullptr || !record->recording) continue;
    AudioCapture_FrameStep(record->pDevice, speed);
    const int32_t samples = AudioCapture_Samples(record->pDevice);
    if (!(static_cast<float>(samples) / static_cast<float>(record->sampleRate) > 0.1f)) continue;
    const int32_t bufferId = Buffer_Create(samples * 2, eBuffer_Fast, 0);
    IBuffer* const buffer = Buffer_Get(bufferId);
    if (buffer == nullptr) continue;
    buffer->m_Lent = true;
    AudioCapture_Read(record->pDevice, buffer->m_pData, samples);
    buffer->RaiseUsed(static_cast<int64_t>(samples) * 2);
    const int32_t map = DS_Map_CreateFromPairs(3, "buffer_id", static_cast<double>(bufferId), nullptr,
                                               "channel_index", static_cast<double>(i), nullptr, "data_len",
                                               static_cast<double>(samples) * 2, nullptr);
    HTTP_QueueMapBufferEvent(map, bufferId, buffer->m_Serial, kAsyncEventAudioRecording);
  }
}

void Audio_FreeRecordings() {
  s_Recordings.Free();
  s_Devices.Free();
}
