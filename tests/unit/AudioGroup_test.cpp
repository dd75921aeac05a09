// The rest of the audio system on the WAV endpoint: audio groups and their
// files, buffer sounds and play queues at their limits, sync groups' refusals,
// the capture devices' file, and the debug overlay's word. Whole behaviours
// are the games' (tests/games/audio_*); these pin the formats and the faults.
#define TESS_CORPUS_REPLAY 1

#include <AL/al.h>

#include "Audio_fixture.h"
#include "CorpusReplay_fixture.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Base/GameFile.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Ogg.h"
#include "GameFile_fixture.h"
#include "port/audio/Capture.h"
#include "port/os/OS.h"
#include "../../fuzz/AudioGroup_fuzz.cpp"

using namespace audio_test;
using gamefile_test::WordAt;

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A game file with audio groups: header, options, SOND (grouped), AGRP, AUDO
// of group 0, strings.
std::vector<uint8_t> GroupGame(const std::vector<PackSound>& sounds, const std::vector<std::string>& groups) {
  PackGame game;
  game.header.name = "GroupGame";
  game.options.newAudio = true;
  PackImage image;
  image.Raw("FORM", 4);
  // A placeholder for the FORM length, which is known only once every chunk is written.
  image.U32(0);
  PackChunk_GEN8(image, game);
  PackChunk_OPTN(image, game);
  PackChunk_SONDSounds(image, sounds, true, true);
  PackChunk_AGRPGroups(image, groups);
  PackChunk_AUDOSounds(image, sounds, true);
  PackChunk_STRG(image, game);
  // The length at offset 4 leaves out the tag and the length word themselves, hence the 8.
  image.PatchU32(4, image.Pos() - 8);
  return std::move(image.bytes);
}

// Writes the low byte first, so 0x10000000 becomes 00 00 00 10. Nothing checks the range: the four
// bytes from at must lie inside b.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Sets up a game whose group 1 lies in a file of its own and is not loaded yet, leaving each test
// to load, damage or remove that file.
class AudioGroupTest : public AudioTest {
 protected:
  // Group 0 holds "main"; group 1 four tones whose file lies in the installed
  // folder.
  void StartGroups() {
    for (int i = 0; i < 4; i++) {
      m_Sounds.push_back(Sound("g" + std::to_string(i), kPackSoundWav, SineWav(330 + 110 * i, 0.1)));
      m_Sounds.back().group = 1;
    }
    // Inserted in front after the others are made, so "main" is sound 0 and g0 to g3 are sounds 1
    // to 4, the ids the tests use.
    m_Sounds.insert(m_Sounds.begin(), Sound("main", kPackSoundWav, SineWav(440, 0.1)));
    OS_SetInstalledFolder(m_Dir.c_str());
    WriteFile(m_Dir / "audiogroup1.dat", Pack_AudioGroupFile(m_Sounds, 1));
    // A name's position is its group number, so "sfx" is group 1. A failed ASSERT here leaves
    // StartGroups but not the test that called it.
    ASSERT_EQ(LoadGame(GroupGame(m_Sounds, {"audiogroup_default", "sfx"})), 1) << ConsoleText();
    AudioOut_Select(AudioOutKind::WavFile, m_Wav.c_str());
    Sound_PrepareSystems();
    Audio_PrepareSounds();
    ASSERT_TRUE(g_Audio.on) << ConsoleText();
  }
  // The installed folder and the capture choice are not part of the fixture and would otherwise
  // carry over into the next test.
  void TearDown() override {
    AudioTest::TearDown();
    OS_SetInstalledFolder(nullptr);
    AudioCapture_Select(AudioCaptureKind::None, nullptr);
  }
  // Kept after the start so that a test can pack the group file again; the index is the sound's
  // id.
  std::vector<PackSound> m_Sounds;
};

}  // namespace

// --- Group files -------------------------------------------------------------------------------------

TEST(AudioGroupFile, DamagedFilesAreRefusedWithoutReadingOutsideThem) {
  std::vector<PackSound> sounds = {Sound("a", kPackSoundWav, SineWav(440, 0.01)),
                                   Sound("b", kPackSoundWav, SineWav(440, 0.01))};
  for (PackSound& s : sounds) s.group = 1;
  const std::vector<uint8_t> good = Pack_AudioGroupFile(sounds, 1);
  // The undamaged file has to pass first, or the refusals below would prove nothing about the
  // damage.
  ASSERT_TRUE(AudioGroup_CheckFile(good.data(), static_cast<uint32_t>(good.size())));
  // The word found at this offset is the entry's length, which the last two cases overwrite.
  const uint32_t first = WordAt(good, 20);  // offset of entry 0
  // Each case replaces one word: the chunk tag at 8, its length at 12, the count at 16, the first
  // offset at 20, or the entry's length. An offset of size - 2 starts inside the file but leaves
  // no room for a four-byte length. A length of 0xFFFFFFFF catches a 32-bit sum: with an entry at
  // 28, 28 + 4 + 0xFFFFFFFF wraps to 31 and would look in range.
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"another tag", 8, 0x58445541},
      {"a chunk length of 0", 12, 0},
      {"a chunk past the end", 12, static_cast<uint32_t>(good.size())},
      {"a count past the chunk", 16, 0x10000000},
      {"an entry offset past the end", 20, static_cast<uint32_t>(good.size() - 2)},
      {"an entry length past the end", first, static_cast<uint32_t>(good.size())},
      {"an entry length that wraps", first, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so a refusal comes from that one word.
    std::vector<uint8_t> bad = good;
    PutU32(bad, c.at, c.value);
    EXPECT_FALSE(AudioGroup_CheckFile(bad.data(), static_cast<uint32_t>(bad.size()))) << c.what;
  }
  // The first three sizes end before the chunk header does at byte 16; 19 cuts the count word one
  // byte short.
  for (uint32_t size : {0u, 8u, 15u, 19u})
    EXPECT_FALSE(AudioGroup_CheckFile(good.data(), size)) << size;
}

TEST(AudioGroupFile, EveryFileOfTheCorpusIsReadOrRefused) {
  EXPECT_GT(corpus_replay::ForEachInput("AudioGroup", AudioGroup_FuzzOne), 0);
}

// --- Loading and unloading -----------------------------------------------------------------------

TEST_F(AudioGroupTest, LoadReportsProgressPerSoundAndUnloadUnhooksTheFile) {
  StartGroups();
  // Group 0 comes with the game file, so there is nothing to start: the answer is 0 although the
  // group is loaded.
  EXPECT_EQ(AudioGroup_StartLoad(0), 0);
  EXPECT_TRUE(AudioGroup_IsLoaded(0));
  EXPECT_EQ(AudioGroup_LoadProgress(0), 100.0);
  EXPECT_STREQ(AudioGroup_GetName(1), "sfx");
  EXPECT_STREQ(AudioGroup_GetName(2), "<undefined>");
  EXPECT_EQ(CallReal("audio_play_sound", {Real(1), Real(1), Real(0)}), -1);
  EXPECT_TRUE(Contains(ConsoleText(), "g0: Audio Group 1 is not loaded\n")) << ConsoleText();

  // The worker's steps, one sound each.
  ASSERT_EQ(AudioGroup_BeginLoad(1), 1) << ConsoleText();
  CAudioGroup* const group = g_Audio.groups.Get(1);
  // Stepping the load by hand on this thread makes each progress value visible, which a running
  // worker would not allow.
  std::vector<double> progress;
  while (AudioGroup_PrepareNext(group)) progress.push_back(AudioGroup_LoadProgress(1));
  // Four sounds make steps of 25. The call that finds no sound left returns false and adds no
  // value, so 100 appears once.
  EXPECT_EQ(progress, (std::vector<double>{25, 50, 75, 100}));
  EXPECT_EQ(AudioGroup_StartLoad(1), 0);  // already loading
  // Full progress is not yet a loaded group: the load still counts as running until a tick
  // completes it.
  Tick(1);
  EXPECT_TRUE(AudioGroup_IsLoaded(1));
  EXPECT_TRUE(Contains(ConsoleText(), "Audio group 1 -> Loading...\nAudio_WAVs()\nAudio group 1 -> Loaded\n"))
      << ConsoleText();
  // A looping voice, so one of the group's sounds is still in use when the unload begins.
  const double handle = CallReal("audio_play_sound", {Real(2), Real(1), Real(1)});
  EXPECT_GE(handle, 400001);

  EXPECT_EQ(AudioGroup_Unload(1), 1);
  // The first call has already begun the unload, so a second has nothing to do; the ticks below
  // finish it.
  EXPECT_EQ(AudioGroup_Unload(1), 0);
  Tick(4);
  EXPECT_FALSE(AudioGroup_IsLoaded(1));
  EXPECT_TRUE(Contains(ConsoleText(), "Audio group 1 -> Unloading...\nAudio group 1 -> Unloaded\n")) << ConsoleText();
  // Once the group has let its file go, no sound may still hold data from it or an AL buffer,
  // which the loop checks for all four.
  EXPECT_EQ(group->pFile, nullptr);
  for (int32_t i = 1; i <= 4; i++) {
    EXPECT_EQ(g_Audio.assets.Get(i)->pData, nullptr) << i;
    EXPECT_LT(g_Audio.assets.Get(i)->alBuffer, 1) << i;
  }
  EXPECT_EQ(g_Audio.assets.Get(0)->pData != nullptr, true);  // group 0 keeps its data
  // Loaded again on the worker: the tick sees it finished.
  ASSERT_EQ(AudioGroup_StartLoad(1), 1);
  // The worker runs in its own time, so this waits for at most 200 rounds of 2 ms or more. Each
  // round needs its tick, because the tick is what marks the group loaded.
  for (int i = 0; i < 200 && !AudioGroup_IsLoaded(1); i++) {
    Tick(1);
    OS_SleepMilliseconds(2);
  }
  EXPECT_TRUE(AudioGroup_IsLoaded(1));
  // Sound 4 is the last of the group, so the load reached its end.
  EXPECT_GT(g_Audio.assets.Get(4)->alBuffer, 0);
}

TEST_F(AudioGroupTest, MissingAndMalformedGroupFilesLeaveTheGroupUnloaded) {
  StartGroups();
  std::filesystem::remove(m_Dir / "audiogroup1.dat");
  // Both failures are reported by the start itself, so the message can be checked without a tick
  // or a wait.
  EXPECT_EQ(AudioGroup_StartLoad(1), 0);
  EXPECT_TRUE(Contains(ConsoleText(), "Failed to load audiogroup1.dat\n")) << ConsoleText();
  std::vector<uint8_t> bad = Pack_AudioGroupFile(m_Sounds, 1);
  PutU32(bad, WordAt(bad, 20), 0x7FFFFFF0);  // entry 0 claims more bytes than the file has
  WriteFile(m_Dir / "audiogroup1.dat", bad);
  // The earlier failure must not block the group: this attempt reads the new file and fails for
  // its own reason.
  EXPECT_EQ(AudioGroup_StartLoad(1), 0);
  EXPECT_TRUE(Contains(ConsoleText(), "Format error loading audiogroup1.dat\n")) << ConsoleText();
  EXPECT_FALSE(AudioGroup_IsLoaded(1));
  EXPECT_EQ(AudioGroup_LoadProgress(1), 0.0);
}

// --- Buffer sounds and queues ------------------------------------------------------------------------

TEST_F(AudioTest, BufferSoundRangesAreCheckedAndTheBufferIsHeldWhileInUse) {
  Start({Sound("tone", kPackSoundWav, SineWav(440, 0.2))});
  const int32_t buffer = Buffer_Create(1000, 0, 1);
  struct Case {
    // Checked against the 1000 bytes of the buffer: 100 + 950 is 1050 and 1000 + 1 is 1001, both
    // too many; a negative length and a start at 1200 are refused too. The offset -20 with length
    // 1000 is accepted and gets the first id, 100000.
    int32_t offset, length;
    double result;
  } cases[] = {{100, 950, -1}, {0, -5, -1}, {1200, 0, -1}, {1000, 1, -1}, {-20, 1000, 100000}};
  for (const Case& c : cases) {
    EXPECT_EQ(CallReal("audio_create_buffer_sound",
                       {Real(buffer), Real(1), Real(8000), Real(c.offset), Real(c.length), Real(0)}),
              c.result)
        << c.offset << " " << c.length;
  }
  EXPECT_TRUE(Contains(ConsoleText(),
                       "audio_create_buffer_sound: not enough data in buffer to create sound with offset 100 length 950"));
  // One hold for the one accepted sound; the four refusals took none.
  EXPECT_EQ(Buffer_Get(buffer)->m_UseCount, 1);
  // Offset 100, length 0: to the end, 900 bytes; a rate of 100 becomes 1000.
  const double rest = CallReal("audio_create_buffer_sound", {Real(buffer), Real(1), Real(100), Real(100), Real(0), Real(0)});
  EXPECT_EQ(rest, 100001);
  // At the raised rate of 1000 the 900 bytes last 0.9 s, one byte a sample; the requested rate of
  // 100 would have given 9 s.
  EXPECT_FLOAT_EQ(Audio_GetSound(100001)->length, 0.9f);
  EXPECT_EQ(CallReal("audio_free_buffer_sound", {Real(100000)}), 1);
  EXPECT_EQ(CallReal("audio_free_buffer_sound", {Real(100000)}), 0);
  EXPECT_EQ(CallReal("audio_free_buffer_sound", {Real(100001)}), 1);
  // Both sounds held the same buffer, so the count reaches 0 only after the second is freed.
  EXPECT_EQ(Buffer_Get(buffer)->m_UseCount, 0);
  Buffer_DeleteAll();
}

TEST_F(AudioTest, QueueSoundWithoutAFreeVoiceGivesNothingAndKeepsNoBufferSound) {
  Start({Sound("tone", kPackSoundWav, SineWav(440, 0.5))});
  // Fills all the voices. They loop, so none ends and frees its place, and each start is asserted
  // so that the refusal below can come from the full set.
  for (int i = 0; i < 128; i++) ASSERT_GE(CallReal("audio_play_sound", {Real(0), Real(20), Real(1)}), 400001);
  const int32_t buffer = Buffer_Create(2000, 0, 1);
  const double queue = CallReal("audio_create_play_queue", {Real(4), Real(22050), Real(0)});
  EXPECT_EQ(queue, 200000);
  EXPECT_EQ(CallReal("audio_queue_sound", {Real(queue), Real(buffer), Real(0), Real(0)}), -1);
  // The refused call must undo its own work: no buffer sound stays behind, and the hold on the
  // buffer is given back.
  for (int32_t i = 0; i < g_Audio.bufferSounds.m_Length; i++) EXPECT_EQ(g_Audio.bufferSounds.Get(i), nullptr) << i;
  EXPECT_EQ(Buffer_Get(buffer)->m_UseCount, 0);
  // An id in the range of queues that was never handed out.
  EXPECT_EQ(CallReal("audio_queue_sound", {Real(200005), Real(buffer), Real(0), Real(0)}), -1);
  EXPECT_TRUE(Contains(ConsoleText(), "audio_queue_buffer_sound : Invalid queue id: 200005\n"));
  EXPECT_EQ(CallReal("audio_free_play_queue", {Real(queue)}), 1);
  EXPECT_EQ(CallReal("audio_free_play_queue", {Real(queue)}), 0);
  Buffer_DeleteAll();
}

// --- Sync groups and streams ---------------------------------------------------------------------------

TEST_F(AudioTest, SyncGroupRefusalsAreFailures) {
  const std::vector<uint8_t> ogg = SineOgg(330, 0.2);
  AUDIO_TEST_NEEDS_OGG(ogg);
  Start({Sound("wav", kPackSoundWav, SineWav(440, 0.1)), Sound("ogg", kPackSoundOggMemory, ogg)});
  // No such group: the sound was not added (-1, not 0).
  EXPECT_EQ(CallReal("audio_play_in_sync_group", {Real(3), Real(1)}), -1);
  // Group 0 does not exist yet either, but the message is about the sound.
  EXPECT_EQ(CallReal("audio_play_in_sync_group", {Real(0), Real(7)}), -1);
  EXPECT_TRUE(Contains(ConsoleText(), "Error: no sound exists for soundid 7\n"));
  const double group = CallReal("audio_create_sync_group", {Real(0)});
  EXPECT_EQ(group, 0);
  // Sound 0 is the WAV and is refused; sound 1, the Ogg, is taken. The 0 means added and is not a
  // track number: the next test gets 0 for both of its tracks.
  EXPECT_EQ(CallReal("audio_play_in_sync_group", {Real(group), Real(0)}), -1);
  EXPECT_EQ(CallReal("audio_play_in_sync_group", {Real(group), Real(1)}), 0);
  EXPECT_EQ(CallReal("audio_sync_group_get_track_pos", {Real(5)}), -1);
  EXPECT_EQ(CallReal("audio_sync_group_is_playing", {Real(group)}), 0);
  Call("audio_start_sync_group", {Real(group)});
  EXPECT_EQ(CallReal("audio_sync_group_is_playing", {Real(group)}), 1);
  // Destroyed while playing, without a stop first; its id must then read as not playing.
  Call("audio_destroy_sync_group", {Real(group)});
  EXPECT_EQ(CallReal("audio_sync_group_is_playing", {Real(group)}), 0);
  // Two streams of one file are two ids.
  EXPECT_EQ(CallReal("audio_create_stream", {Str("a.ogg")}), 300000);
  EXPECT_EQ(CallReal("audio_create_stream", {Str("a.ogg")}), 300001);
  // 400001 is an id from the range of playing voices, not of streams, which start at 300000.
  EXPECT_EQ(CallReal("audio_destroy_stream", {Real(400001)}), -1);
  EXPECT_TRUE(Contains(ConsoleText(), "audio_destroy_stream : Invalid stream id: 400001\n"));
  EXPECT_EQ(CallReal("audio_destroy_stream", {Real(300000)}), 1);
  // The freed id is handed out again, although 300001 is still in use.
  EXPECT_EQ(CallReal("audio_create_stream", {Str("b.ogg")}), 300000);
}

TEST_F(AudioTest, SyncGroupMixesStreamsOfEveryFormatInsideItsHalves) {
  const std::vector<uint8_t> mono = SineOgg(330, 0.3);
  const std::vector<uint8_t> stereo = SineOgg(880, 0.4, 22050, 2);
  AUDIO_TEST_NEEDS_OGG(mono);
  AUDIO_TEST_NEEDS_OGG(stereo);
  Start({Sound("mono", kPackSoundOggMemory, mono), Sound("stereo", kPackSoundOggMemory, stereo)});
  // Channel 0 sets the group's format: once mono, once stereo; the other
  // stream's blocks still fill at most one half.
  for (const auto& order : {std::vector<int>{0, 1}, std::vector<int>{1, 0}}) {
    // The group loops, so it is still running after the wait below, which is longer than the 0.3 s
    // mono sound.
    const double group = CallReal("audio_create_sync_group", {Real(1)});
    for (int id : order) EXPECT_EQ(CallReal("audio_play_in_sync_group", {Real(group), Real(id)}), 0);
    Call("audio_start_sync_group", {Real(group)});
    for (int i = 0; i < 40; i++) {
      Tick(1);
      OS_SleepMilliseconds(10);
    }
    EXPECT_GT(CallReal("audio_sync_group_get_track_pos", {Real(group)}), 0.0);
    Call("audio_destroy_sync_group", {Real(group)});
  }
}

// --- Recording -------------------------------------------------------------------------------------

TEST(AudioCaptureFile, OnlySixteenBitMonoAt16000HzIsAccepted) {
  const std::vector<uint8_t> good = SineWav(440, 0.01, 1, 16000);
  std::vector<int16_t> samples;
  const char* why = nullptr;
  ASSERT_TRUE(AudioCapture_ParseWav(good.data(), good.size(), &samples, &why));
  // 0.01 s at 16000 Hz is 160 samples.
  EXPECT_EQ(samples.size(), 160u);
  const std::vector<uint8_t> stereo = SineWav(440, 0.01, 2, 16000);
  const std::vector<uint8_t> rate = SineWav(440, 0.01, 1, 44100);
  std::vector<uint8_t> longData = good;
  // Offset 40 of the 44-byte WAV header is the length of the data, here far more than the file
  // holds.
  PutU32(longData, 40, 0x7FFFFFFF);
  for (const std::vector<uint8_t>* bad : std::initializer_list<const std::vector<uint8_t>*>{&stereo, &rate, &longData}) {
    EXPECT_FALSE(AudioCapture_ParseWav(bad->data(), bad->size(), &samples, &why));
    EXPECT_NE(why, nullptr);
    // The vector held 160 samples from the good file, so a refusal must also clear what was there
    // before.
    EXPECT_TRUE(samples.empty());
  }
  // Twenty bytes end inside the header, before any samples.
  EXPECT_FALSE(AudioCapture_ParseWav(good.data(), 20, &samples, &why));
}

TEST_F(AudioTest, RecordingNeedsTheHostsDeviceAndStartsOncePerDevice) {
  Start({Sound("tone", kPackSoundWav, SineWav(440, 0.1))});
  EXPECT_EQ(CallReal("audio_get_recorder_count", {}), 0);  // no microphone unless the host says so
  EXPECT_EQ(CallReal("audio_start_recording", {Real(0)}), -1);
  EXPECT_TRUE(Contains(ConsoleText(), "audio_start_recording: device 0 not available\n"));
  // One second of a constant at 16000 Hz stands as the host's one device.
  AudioCapture_SelectSamples(std::vector<int16_t>(16000, 7));
  EXPECT_EQ(CallReal("audio_get_recorder_count", {}), 1);
  EXPECT_EQ(CallReal("audio_start_recording", {Real(0)}), 0);
  EXPECT_EQ(CallReal("audio_start_recording", {Real(0)}), -1);
  Tick(10);
  EXPECT_EQ(CallReal("audio_stop_recording", {Real(0)}), 0);
  EXPECT_EQ(CallReal("audio_stop_recording", {Real(0)}), -1);
  EXPECT_EQ(CallReal("audio_start_recording", {Real(0)}), 0);  // the slot is taken again
  // A recording is still running here, so the audio system is ended before its device is taken
  // away.
  Audio_End();
  AudioCapture_Select(AudioCaptureKind::None, nullptr);
}

TEST(AudioCaptureFile, FramesGatherTheFilesSamplesInStep) {
  std::vector<int16_t> samples(16000);
  // Every sample holds its own index, so a value read back tells its position in the file; 15999
  // still fits in 16 bits.
  for (size_t i = 0; i < samples.size(); i++) samples[i] = static_cast<int16_t>(i);
  AudioCapture_SelectSamples(samples);
  AudioCaptureDevice* const device = AudioCapture_Open(AudioCapture_DeviceList(), 16000, AL_FORMAT_MONO16, 32000);
  ASSERT_NE(device, nullptr);
  AudioCapture_FrameStep(device, 30);
  EXPECT_EQ(AudioCapture_Samples(device), 0);  // not started
  AudioCapture_Start(device);
  // At 30 frames a second, 533 and a third samples a frame: three frames make
  // exactly a tenth of a second, 1600 samples.
  for (int i = 0; i < 3; i++) AudioCapture_FrameStep(device, 30);
  // Dropping the fraction in every frame would give 3 * 533 = 1599, one sample short.
  EXPECT_EQ(AudioCapture_Samples(device), 1600);
  std::vector<int16_t> got(1600);
  AudioCapture_Read(device, got.data(), 1600);
  // Starting at 0 also shows that the step before the start used up nothing.
  EXPECT_EQ(got.front(), 0);
  EXPECT_EQ(got.back(), 1599);
  for (int i = 0; i < 100; i++) AudioCapture_FrameStep(device, 30);
  // A hundred frames would ask for about 53333 samples, but 14400 are left, and the file is not
  // begun again.
  EXPECT_EQ(AudioCapture_Samples(device), 16000 - 1600);  // the file ends
  AudioCapture_Close(device);
  AudioCapture_Select(AudioCaptureKind::None, nullptr);
  // With the capture choice back at none, the device cannot be opened by its name either.
  EXPECT_EQ(AudioCapture_Open("Tessarine file capture", 16000, AL_FORMAT_MONO16, 32000), nullptr);
}

// --- Debug overlay ---------------------------------------------------------------------------------

TEST_F(AudioTest, DebugBuiltinsWriteTheOverlayWordWhole) {
  Start({Sound("tone", kPackSoundWav, SineWav(440, 0.1))});
  // Another bit is set beforehand: a result of 16 and not 18 shows that the whole word is
  // replaced.
  g_CommandLine.debugOverlayFlags = 2;
  Call("audio_debug", {Real(1)});
  EXPECT_EQ(g_CommandLine.debugOverlayFlags, 16);
  Call("audio_debug", {Real(0)});
  EXPECT_EQ(g_CommandLine.debugOverlayFlags, 0);
  Call("audio_sync_group_debug", {Real(3)});
  EXPECT_EQ(g_CommandLine.debugOverlayFlags, 32);
  // The sign matters: 3 switched the overlay on, while -1 switches it off, so not every nonzero
  // value means on.
  Call("audio_sync_group_debug", {Real(-1)});
  EXPECT_EQ(g_CommandLine.debugOverlayFlags, 0);
  Call("audio_debug", {Str("on")});
  // A string must raise the error and not be taken for true.
  EXPECT_EQ(g_CommandLine.debugOverlayFlags, 0);
  EXPECT_TRUE(Contains(ConsoleText(), "Illegal argument type")) << ConsoleText();
}
