// The audio system end to end on the WAV endpoint: sounds loaded from the
// game file, played through the builtins, mixed by OpenAL and read back from
// the file; voices and handles; the checks on the sound chunks; the Ogg
// player's memory stream and decode on load.
#include <AL/al.h>

#include <thread>

#include "Audio_fixture.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Ogg.h"
#include "GameFile_fixture.h"
#include "port/os/OS.h"

using namespace audio_test;

namespace {

using gamefile_test::FindChunk;
using gamefile_test::PutWord;
using gamefile_test::WordAt;

// Waits (bounded) until the voice's source plays: the decoding thread takes
// a play command within one 16 ms pass.
void WaitUntilSourcePlays(int32_t handle) {
  // Ticks take no real time, so ticking before the thread has started the source would mix
  // silence. The wait is at most about 200 * 5 ms, one second, and then returns without complaint,
  // leaving the failure to the caller's checks.
  for (int i = 0; i < 200; i++) {
    // The voice is looked up afresh each round, since it can be released while this waits.
    const CAudioVoice* voice = Audio_FindVoice(handle);
    if (voice == nullptr) return;
    ALint state = 0;
    alGetSourcei(g_Audio.pSources[voice->sourceIndex], AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return;
    OS_SleepMilliseconds(5);
  }
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// --- Loading ----------------------------------------------------------------------------------------

TEST_F(AudioTest, LoadingAnnouncesBothChunksAndDecodesTheKinds) {
  // Just the page tag and padding: nothing decodes it, because this test only loads the game file
  // and never prepares the sounds.
  const std::vector<uint8_t> fakeOgg = {'O', 'g', 'g', 'S', 0, 0, 0, 0};
  std::vector<PackSound> sounds = {Sound("beep", kPackSoundWav, SineWav(440, 0.1)),
                                   Sound("mem", kPackSoundOggMemory, fakeOgg),
                                   Sound("dec", kPackSoundOggDecode, fakeOgg),
                                   Sound("str", kPackSoundOggStream, fakeOgg, "music.ogg"),
                                   Sound("shot", kPackSoundWav, SineWav(440, 0.1)),
                                   Sound("shot", kPackSoundWav, SineWav(440, 0.1))};
  sounds[0].volume = 0.25f;
  sounds[0].group = 3;  // no AGRP groups: every sound is in group 0
  ASSERT_EQ(LoadGame(SoundGame(sounds)), 1) << ConsoleText();
  const size_t load = ConsoleText().find("Audio_Load()\n");
  const size_t wavs = ConsoleText().find("Audio_WAVs()\n");
  ASSERT_NE(load, std::string::npos) << ConsoleText();
  ASSERT_NE(wavs, std::string::npos) << ConsoleText();
  EXPECT_LT(load, wavs);

  ASSERT_EQ(g_Audio.assets.m_Length, 6);
  // The flags expected for a sound, and whether it keeps a pointer to data in the game file.
  struct Expect {
    int index;
    uint8_t streamed, compressed, decompress;
    bool data;
  };
  // One row per kind: a WAV has no flag, Ogg in memory is compressed, Ogg decoded on load has only
  // the decompress flag, and streamed Ogg is both streamed and compressed but has no data, as it
  // plays from its own file.
  for (const Expect& e : {Expect{0, 0, 0, 0, true}, Expect{1, 0, 1, 0, true}, Expect{2, 0, 0, 1, true},
                          Expect{3, 1, 1, 0, false}}) {
    const CAudioSound* s = g_Audio.assets.Get(e.index);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->streamed, e.streamed) << e.index;
    EXPECT_EQ(s->compressed, e.compressed) << e.index;
    EXPECT_EQ(s->decompressOnLoad, e.decompress) << e.index;
    EXPECT_EQ(s->pData != nullptr, e.data) << e.index;
    EXPECT_EQ(s->group, 0) << e.index;
    // Loading alone does not work out the length; -1 marks it as not known yet.
    EXPECT_FLOAT_EQ(s->length, -1.0f);
  }
  EXPECT_FLOAT_EQ(g_Audio.assets.Get(0)->gain, 0.25f);
  EXPECT_STREQ(g_Audio.assets.Get(3)->pFileName, "music.ogg");
  // The entry of the first sound is its WAV image, length word first.
  const std::vector<uint8_t> wav = SineWav(440, 0.1);
  // The entry is a 4-byte length followed by that many bytes, hence the + 4 in the comparison
  // below.
  ASSERT_EQ(GameFile_U32(g_Audio.assets.Get(0)->pData), wav.size());
  EXPECT_EQ(std::memcmp(g_Audio.assets.Get(0)->pData + 4, wav.data(), wav.size()), 0);
  // Name lookups: exact, the last of two equal names.
  EXPECT_EQ(Audio_FindByName("shot"), 5);
  EXPECT_EQ(Audio_FindByName("dec"), 2);
  EXPECT_EQ(Audio_FindByName("Shot"), -1);
}

TEST_F(AudioTest, SoundChunkOffsetsAndLengthsAreCheckedAgainstTheFile) {
  // The cases below each change one word of this valid image, so a refusal can come only from that
  // word.
  const std::vector<uint8_t> good = SoundGame({Sound("beep", kPackSoundWav, SineWav(440, 0.1))});
  const int64_t audo = FindChunk(good, "AUDO");
  const int64_t sond = FindChunk(good, "SOND");
  ASSERT_GT(audo, 0);
  ASSERT_GT(sond, 0);
  // A chunk starts with a 4-byte tag and a 4-byte length; the count follows at + 8 and the first
  // entry's offset at + 12.
  const size_t entryOffsetAt = static_cast<size_t>(audo) + 12;
  // The offset counts from the start of the file, so it is also the position of the entry's length
  // word.
  const size_t entry = WordAt(good, entryOffsetAt);
  const size_t recordOffsetAt = static_cast<size_t>(sond) + 12;
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    const char* message;
  };
  // Two values aim at 32-bit arithmetic. A length of 0xFFFFFFF0 added to entry + 4 wraps to entry
  // - 12, which looks like a place inside the file, and 0x40000000 table entries of 4 bytes come
  // to 2^32, which wraps to 0. An offset of size - 3 leaves only three bytes for the four-byte
  // length word.
  const Case cases[] = {
      {"entry offset past the end", entryOffsetAt, static_cast<uint32_t>(good.size() + 64),
       "Bad game file: AUDO: an entry lies outside the file"},
      {"entry offset in the last three bytes", entryOffsetAt, static_cast<uint32_t>(good.size() - 3),
       "Bad game file: AUDO: an entry lies outside the file"},
      {"entry length past the end", entry, static_cast<uint32_t>(good.size()),
       "Bad game file: AUDO: an entry lies outside the file"},
      {"entry length wrapping around", entry, 0xFFFFFFF0u, "Bad game file: AUDO: an entry lies outside the file"},
      {"entry table larger than the chunk", static_cast<size_t>(audo) + 8, 0x40000000u,
       "Bad game file: AUDO: the entry table does not fit the chunk"},
      {"record past the end", recordOffsetAt, static_cast<uint32_t>(good.size() - 8),
       "Bad game file: SOND: a record lies outside the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = good;
    PutWord(bytes, c.at, c.value);
    // Cleared so that a message from an earlier case cannot satisfy this one; several cases expect
    // the same text.
    ConsoleText().clear();
    EXPECT_EQ(LoadGame(bytes), 0);
    EXPECT_TRUE(Contains(ConsoleText(), c.message)) << ConsoleText();
    // Either no sound was made or it has no data; in both cases nothing points at the bad entry.
    const CAudioSound* s = g_Audio.assets.Get(0);
    EXPECT_TRUE(s == nullptr || s->pData == nullptr);
    GameFile_Free();
  }
  // The unchanged file loads and keeps its entry.
  ASSERT_EQ(LoadGame(good), 1) << ConsoleText();
  EXPECT_NE(g_Audio.assets.Get(0)->pData, nullptr);
}

// --- Playing ----------------------------------------------------------------------------------------

TEST_F(AudioTest, WavSoundPlaysAt440HzFollowsItsGainAndStopSilences) {
  // Two seconds are 120 frames and the stop comes after 50, so the silence measured at the end is
  // due to the stop and not to the sound running out.
  Start({Sound("tone", kPackSoundWav, SineWav(440, 2.0))});
  const double handle = CallReal("audio_play_sound", {Real(0), Real(10), Real(0)});
  // Handles count up from 400001, well away from the sound indices, so one argument can name
  // either a sound or a voice, as the next two checks do.
  EXPECT_EQ(handle, 400001);
  EXPECT_EQ(CallReal("audio_is_playing", {Real(0)}), 1);
  EXPECT_EQ(CallReal("audio_is_playing", {Real(handle)}), 1);
  Tick(30);
  Call("audio_sound_gain", {Real(handle), Real(0.5), Real(0)});
  EXPECT_FLOAT_EQ(static_cast<float>(CallReal("audio_sound_get_gain", {Real(handle)})), 0.5f);
  Tick(20);
  Call("audio_stop_sound", {Real(handle)});
  // A soft stop: the handle no longer resolves from the moment of the stop.
  EXPECT_EQ(CallReal("audio_is_playing", {Real(handle)}), 0);
  Tick(20);
  EXPECT_EQ(CallReal("audio_is_playing", {Real(0)}), 0);
  const MixedWav out = Finish();
  ASSERT_EQ(out.rate, 44100u);
  ASSERT_EQ(out.channels, 2u);
  // 30 + 20 + 20 ticks, one game frame of samples each.
  ASSERT_EQ(out.left.size(), 70u * kFrameSamples);

  // The windows begin two frames after each change, at 0, 30 and 50, so that the transitions stay
  // out of the measurement.
  const std::vector<float> loud = Frames(out.left, 2, 30);
  EXPECT_NEAR(DominantFrequency(loud), 440.0, 2.0);
  const std::vector<float> half = Frames(out.left, 32, 50);
  EXPECT_NEAR(DominantFrequency(half), 440.0, 2.0);
  EXPECT_NEAR(Rms(half) / Rms(loud), 0.5, 0.05);
  // 1e-4 is about three steps of a 16-bit sample, so only rounding noise passes as silence.
  EXPECT_LT(Rms(Frames(out.left, 52, 70)), 1e-4);
}

TEST_F(AudioTest, FadeRunsWholeFramesAndClampsWhileAnImmediateGainDoesNot) {
  Start({Sound("tone", kPackSoundWav, SineWav(440, 0.5))});
  // No room: 30 frames a second, 33 ms a frame, so 1000 ms take 30 frames.
  EXPECT_EQ(Audio_FadeFrames(1000), 30);
  // 5 ms is less than one 33 ms frame; the count is raised to 1 so that a fade always has a step
  // to take.
  EXPECT_EQ(Audio_FadeFrames(5), 1);
  Call("audio_sound_gain", {Real(0), Real(0.2), Real(0)});
  // From 0.2 to 0.8 in 30 frames is 0.02 a frame, so 15 ticks reach 0.5 and 30 reach 0.8. The
  // tolerance allows for rounding in the repeated additions.
  Call("audio_sound_gain", {Real(0), Real(0.8), Real(1000)});
  Tick(15);
  EXPECT_NEAR(CallReal("audio_sound_get_gain", {Real(0)}), 0.5, 1e-5);
  Tick(15);
  EXPECT_NEAR(CallReal("audio_sound_get_gain", {Real(0)}), 0.8, 1e-5);
  // A fade stops at 1.
  Call("audio_sound_gain", {Real(0), Real(2.0), Real(1000)});
  Tick(30);
  EXPECT_DOUBLE_EQ(CallReal("audio_sound_get_gain", {Real(0)}), 1.0);
  // A time of 0 sets the value directly, past the limit that holds for fades.
  Call("audio_sound_gain", {Real(0), Real(2.0), Real(0)});
  EXPECT_DOUBLE_EQ(CallReal("audio_sound_get_gain", {Real(0)}), 2.0);
}

// The parameter is the packed kind of the sound, so one body covers all three ways of playing an
// Ogg file.
class AudioOggTest : public AudioTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(AudioOggTest, OggSoundPlaysAt440HzAndStopSilences) {
  // 1.5 seconds are 90 frames, more than the 60 ticked below, so the sound cannot reach its own
  // end before the stop is measured.
  const std::vector<uint8_t> ogg = SineOgg(440, 1.5);
  AUDIO_TEST_NEEDS_OGG(ogg);
  const int32_t kind = GetParam();
  if (kind == kPackSoundOggStream) {
    // Streamed sounds play from their own file in the package.
    OS_SetInstalledFolder(m_Dir.string().c_str());
    std::ofstream(m_Dir / "tone.ogg", std::ios::binary).write(reinterpret_cast<const char*>(ogg.data()), ogg.size());
  }
  Start({Sound("tone", kind, ogg, "tone.ogg")});
  // Only this kind is decoded while the sounds are prepared, so its AL buffer exists before
  // anything plays.
  if (kind == kPackSoundOggDecode) {
    EXPECT_TRUE(Contains(ConsoleText(), "Decoding ogg tone.ogg ...\n"));
    EXPECT_GT(g_Audio.assets.Get(0)->alBuffer, 0);
  }
  const double handle = CallReal("audio_play_sound", {Real(0), Real(1), Real(0)});
  ASSERT_EQ(handle, 400001) << ConsoleText();
  WaitUntilSourcePlays(static_cast<int32_t>(handle));
  Tick(40);
  EXPECT_EQ(CallReal("audio_is_playing", {Real(0)}), 1);
  Call("audio_stop_sound", {Real(0)});
  Tick(4);
  // 60 ms of real time spans at least three of the thread's 16 ms passes. The ticks alone would
  // not give it time to run.
  OS_SleepMilliseconds(60);  // the decoding thread takes the stop
  Tick(16);
  // The voice is released once its channel (or its AL source) has stopped.
  EXPECT_EQ(CallReal("audio_is_playing", {Real(0)}), 0);
  EXPECT_EQ(CallReal("audio_is_playing", {Real(handle)}), 0);
  const MixedWav out = Finish();
  // The window starts at frame 5 to leave out the onset. The encoder's sine has an amplitude of
  // 0.5, an RMS near 0.35, so 0.05 is a loose floor.
  const std::vector<float> loud = Frames(out.left, 5, 40);
  EXPECT_GT(Rms(loud), 0.05);
  EXPECT_NEAR(DominantFrequency(loud), 440.0, 2.0);
  // Frame 42 was mixed before the sleep above, so the sound must fall silent within two frames of
  // the stop without relying on that wait.
  EXPECT_LT(Rms(Frames(out.left, 42, 60)), 1e-4);
  // The installed folder is not part of what TearDown resets, so it is put back here.
  if (kind == kPackSoundOggStream) OS_SetInstalledFolder(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Kinds, AudioOggTest,
                         ::testing::Values(kPackSoundOggMemory, kPackSoundOggDecode, kPackSoundOggStream),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                           // These become the last part of the test names; GoogleTest wants them
                           // unique and made of letters, digits and underscores.
                           return info.param == kPackSoundOggMemory   ? std::string("InMemory")
                                  : info.param == kPackSoundOggDecode ? std::string("DecodedOnLoad")
                                                                       : std::string("FromItsFile");
                         });

TEST_F(AudioTest, LoopingOggStreamIsRefilledWithoutGaps) {
  // 0.3 seconds of 440 Hz are exactly 132 cycles, so the wrap from end to start keeps the phase
  // and the tone stays clean across it.
  const std::vector<uint8_t> ogg = SineOgg(440, 0.3);
  AUDIO_TEST_NEEDS_OGG(ogg);
  Start({Sound("tone", kPackSoundOggMemory, ogg)});
  const double handle = CallReal("audio_play_sound", {Real(0), Real(1), Real(1)});
  WaitUntilSourcePlays(static_cast<int32_t>(handle));
  // 2 seconds of sound from a 0.3 second stream: refills, each wrapping to
  // the start inside a buffer.
  for (int i = 0; i < 120; i++) {
    Tick(1);
    // Each tick makes 16.7 ms of sound and then gives the decoding thread about 8 ms to refill,
    // which is one of its passes for every two frames or so.
    OS_SleepMilliseconds(8);
  }
  const MixedWav out = Finish();
  // Each frame is measured by itself, since an average over the whole run would hide a single gap.
  for (int frame = 3; frame < 120; frame++) ASSERT_GT(Rms(Frames(out.left, frame, frame + 1)), 0.05) << frame;
  EXPECT_NEAR(DominantFrequency(Frames(out.left, 3, 120)), 440.0, 2.0);
}

TEST_F(AudioTest, MixedFileIsTheSameWithAndWithoutTheAudioThread) {
  // One complete run from loading to freeing, so that it can be repeated within the test; it
  // returns the raw bytes of the mixed file.
  const auto run = [this](bool thread) {
    std::thread mixer;
    // This thread mixes alongside the ticks and stops when a step answers anything but 0.
    if (thread) mixer = std::thread([] {
        while (OpenAL_PhoneMixStep(nullptr) == 0) {
        }
      });
    Start({Sound("tone", kPackSoundWav, SineWav(440, 0.5)), Sound("low", kPackSoundWav, SineWav(220, 1.0))});
    Call("audio_play_sound", {Real(0), Real(1), Real(0)});
    Tick(10);
    Call("audio_play_sound", {Real(1), Real(1), Real(1)});
    Tick(25);
    Call("audio_stop_all", {});
    Tick(5);
    const MixedWav out = Finish();
    // The join has to follow Finish: before the device is closed, the loop has no reason to end
    // and the join would wait forever.
    if (thread) mixer.join();  // the closed device ends the mixing loop
    Sound_FreeAll();
    GameFile_Free();
    return out.bytes;
  };
  // Both runs write to the same path, so the first file has to be in memory before the second run
  // starts.
  const std::vector<uint8_t> inline_ = run(false);
  const std::vector<uint8_t> threaded = run(true);
  // The header's 44 bytes plus 10 + 25 + 5 = 40 frames of 735 samples at 4 bytes each, 117644 in
  // all. Checking one size first rules out two equal but empty files.
  ASSERT_EQ(inline_.size(), 44u + 40u * kFrameSamples * 4);
  EXPECT_TRUE(inline_ == threaded);
}

// --- Voices and handles ------------------------------------------------------------------------------

TEST_F(AudioTest, MissingSoundAndBadArgumentsAnswerWithoutPlaying) {
  Start({Sound("tone", kPackSoundWav, SineWav(440, 0.1))});
  // A sound that does not exist answers 0, while a wrong argument type or count answers -1.
  EXPECT_EQ(CallReal("audio_play_sound", {Real(7), Real(1), Real(0)}), 0);
  EXPECT_TRUE(Contains(ConsoleText(), "Error: no sound exists for soundid 7\n")) << ConsoleText();
  EXPECT_EQ(CallReal("audio_play_sound", {Str("tone"), Real(1), Real(0)}), -1);
  EXPECT_TRUE(Contains(ConsoleText(), "Illegal argument type")) << ConsoleText();
  EXPECT_EQ(CallReal("audio_play_sound", {Real(0), Real(1)}), -1);
  EXPECT_TRUE(Contains(ConsoleText(), "Illegal argument count")) << ConsoleText();
  // Nothing above took a handle.
  EXPECT_EQ(CallReal("audio_play_sound", {Real(0), Real(1), Real(0)}), 400001);
  EXPECT_EQ(CallReal("audio_play_sound", {Real(0), Real(1), Real(0)}), 400002);
  // The type is asked for by sound index, so the handle of a playing voice does not count here.
  EXPECT_EQ(CallReal("audio_get_type", {Real(400001)}), -1);
  EXPECT_EQ(CallReal("audio_exists", {Real(100000)}), 0);
  EXPECT_EQ(CallReal("audio_system", {}), 1);
  // Only the text after this point is compared, so the messages from above do not matter.
  const size_t before = ConsoleText().size();
  EXPECT_EQ(CallReal("audio_music_is_playing", {}), 0);
  EXPECT_EQ(ConsoleText().substr(before), "audio_music_is_playing :: deprecated function\n");
}

TEST_F(AudioTest, FullPoolRefusesEqualPriorityAndStealsForAHigherOne) {
  Start({Sound("tone", kPackSoundWav, SineWav(440, 0.2))});
  std::vector<double> handles;
  // 128 looping voices fill the pool. They loop and no tick runs, so none of them ends and frees a
  // place by itself.
  for (int i = 0; i < 128; i++) handles.push_back(CallReal("audio_play_sound", {Real(0), Real(5), Real(1)}));
  EXPECT_EQ(handles.front(), 400001);
  EXPECT_EQ(handles.back(), 400128);
  EXPECT_EQ(Audio_VoiceCount(), 128);
  // A refused call uses up no handle: the next one that succeeds gets 400129.
  EXPECT_EQ(CallReal("audio_play_sound", {Real(0), Real(5), Real(1)}), -1);
  EXPECT_EQ(CallReal("audio_play_sound", {Real(0), Real(6), Real(1)}), 400129);
  // The first voice of the list was taken; the others play on.
  EXPECT_EQ(CallReal("audio_is_playing", {Real(handles[0])}), 0);
  // The new voice sits in slot 0, where the old one was, and the old handle no longer resolves.
  EXPECT_EQ(Audio_Voice(0)->handle, 400129);
  for (size_t i = 1; i < handles.size(); i++) ASSERT_EQ(CallReal("audio_is_playing", {Real(handles[i])}), 1) << i;
  // A soft-stopped voice is the first one taken.
  Call("audio_stop_sound", {Real(handles[70])});
  // Priority 1 is below the 5 of the playing voices and would be refused, but the stopped voice in
  // slot 70 still waits for its release, and its place is taken whatever the priority.
  EXPECT_EQ(CallReal("audio_play_sound", {Real(0), Real(1), Real(1)}), 400130);
  EXPECT_EQ(Audio_Voice(70)->handle, 400130);
}

TEST_F(AudioTest, IndexArgumentsRoundHalvesToEven) {
  Start({Sound("a", kPackSoundWav, SineWav(440, 0.1)), Sound("b", kPackSoundWav, SineWav(440, 0.1)),
         Sound("c", kPackSoundWav, SineWav(440, 0.1)), Sound("d", kPackSoundWav, SineWav(440, 0.1)),
         Sound("e", kPackSoundWav, SineWav(440, 0.1))});
  struct Case {
    double index;
    const char* name;
  };
  // 2.5 goes to 2 and 3.5 to 4, both to the even neighbour; rounding halves upwards would give "d"
  // for the first. -0.5 goes to 0 and so still names a sound. 9 names none.
  for (const Case& c : {Case{2.5, "c"}, Case{3.5, "e"}, Case{-0.5, "a"}, Case{1.49, "b"}, Case{9, "<undefined>"}}) {
    RValue r = Call("audio_get_name", {Real(c.index)});
    ASSERT_EQ(RValue_Kind(&r), VALUE_STRING);
    EXPECT_STREQ(r.pString, c.name) << c.index;
    // The string belongs to the result, so it is released only after the comparison.
    RValue_Free(&r);
  }
  // The handle of a voice is accepted too and leads to the name of the sound it plays.
  const double handle = CallReal("audio_play_sound", {Real(3), Real(1), Real(0)});
  RValue r = Call("audio_get_name", {Real(handle)});
  EXPECT_STREQ(r.pString, "d");
  RValue_Free(&r);
}

TEST_F(AudioTest, SoundLengthComesFromTheBufferAndCountsForTrackPositions) {
  // Stereo on purpose: one second holds 88200 samples but 44100 frames, so a length that ignored
  // the channels would come out as 2.
  Start({Sound("stereo", kPackSoundWav, SineWav(440, 1.0, 2))});
  EXPECT_FLOAT_EQ(static_cast<float>(CallReal("audio_sound_length", {Real(0)})), 1.0f);
  EXPECT_EQ(CallReal("audio_sound_length", {Real(3)}), -1);
  Call("audio_sound_set_track_position", {Real(0), Real(1.0)});  // not below the length: no change
  EXPECT_EQ(CallReal("audio_sound_get_track_position", {Real(0)}), 0);
  Call("audio_sound_set_track_position", {Real(0), Real(0.5)});
  EXPECT_EQ(CallReal("audio_sound_get_track_position", {Real(0)}), 0.5);
}

// --- The Ogg player's memory stream ------------------------------------------------------------------

TEST(AudioOgg, MemorySeeksRefuseNegativePositionsAndClampPastTheEnd) {
  CAudioSound sound;
  std::vector<uint8_t> bytes(100, 7);
  sound.pCompressedData = bytes.data();
  sound.compressedSize = 100;
  SOggChannel* channel = OggChannel_New(&sound);
  struct Case {
    int64_t offset;
    int whence;
    int result;
    long position;
  };
  // The rows run in order and each starts where the one before it stopped. A target before the
  // start is refused and the position kept: -11 from 10. A target past the end also answers -1 but
  // moves to 100. INT64_MAX from 100 would overflow a plain addition and has to count as past the
  // end. The unknown mode 7 changes nothing.
  const Case cases[] = {
      {10, SEEK_SET, 0, 10},        {-1, SEEK_SET, -1, 10},        {-11, SEEK_CUR, -1, 10},
      {-10, SEEK_CUR, 0, 0},        {-100, SEEK_END, 0, 0},        {-101, SEEK_END, -1, 0},
      {INT64_MIN, SEEK_END, -1, 0}, {5, SEEK_END, -1, 100},        {INT64_MAX, SEEK_CUR, -1, 100},
      {20, SEEK_SET, 0, 20},        {3, 7, -1, 20},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ogg_mem_seek(channel, c.offset, c.whence), c.result) << c.offset << " " << c.whence;
    EXPECT_EQ(ogg_mem_tell(channel), c.position) << c.offset << " " << c.whence;
  }
  uint8_t out[200];
  // The last row left the position at 20, so 80 of the 100 bytes remain; the next read finds the
  // end and gives 0.
  EXPECT_EQ(ogg_mem_read(out, 1, 200, channel), 80u);
  EXPECT_EQ(ogg_mem_read(out, 1, 200, channel), 0u);
  OggChannel_Delete(channel);
}

namespace {

uint32_t OggCrc(const uint8_t* data, size_t n) {
  // Ogg's checksum starts from 0, takes the highest bit first and has no final inversion, so the
  // usual reflected CRC-32 of zlib gives other values.
  uint32_t crc = 0;
  for (size_t i = 0; i < n; i++) {
    crc ^= uint32_t(data[i]) << 24;
    for (int b = 0; b < 8; b++) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// Gives the last page of the stream a granule position far beyond the data.
void InflateLastGranule(std::vector<uint8_t>& ogg, uint64_t granule) {
  size_t last = 0;
  // Hops from page to page. A header has 27 bytes, the last of them the number of segments,
  // followed by one length byte per segment; lengths of 255 and 45 make a page of 27 + 2 + 300 =
  // 329 bytes. The loop leaves last at the final page.
  for (size_t at = 0; at + 27 <= ogg.size();) {
    const size_t segments = ogg[at + 26];
    size_t body = 0;
    for (size_t s = 0; s < segments; s++) body += ogg[at + 27 + s];
    last = at;
    at += 27 + segments + body;
  }
  const size_t segments = ogg[last + 26];
  size_t body = 0;
  for (size_t s = 0; s < segments; s++) body += ogg[last + 27 + s];
  // The granule position fills the 8 bytes from offset 6, lowest byte first. On the last page it
  // gives the stream's total number of samples.
  for (int i = 0; i < 8; i++) ogg[last + 6 + i] = static_cast<uint8_t>(granule >> (8 * i));
  // The checksum is defined over the page with its own field set to zero, so the field is cleared
  // before computing. With a stale value the decoder would drop the page and never see the new
  // position.
  PutWord(ogg, last + 22, 0);
  PutWord(ogg, last + 22, OggCrc(ogg.data() + last, 27 + segments + body));
}

}  // namespace

TEST_F(AudioTest, DecodeOnLoadRefusesASizeTheStreamCannotHave) {
  std::vector<uint8_t> ogg = SineOgg(440, 0.2);
  AUDIO_TEST_NEEDS_OGG(ogg);
  // 2^40 samples of 16-bit mono need 2^41 = 2199023255552 bytes, the number in the message below.
  InflateLastGranule(ogg, uint64_t(1) << 40);
  Start({Sound("huge", kPackSoundOggDecode, ogg)});
  EXPECT_TRUE(Contains(ConsoleText(), "ERROR: failed to allocate buffer of 2199023255552 bytes for sound huge.ogg\n"))
      << ConsoleText();
  // The refusal concerns this sound only: the system has started, and the sound is left without a
  // buffer.
  EXPECT_EQ(g_Audio.assets.Get(0)->alBuffer, 0);
  // It still gives a handle; nothing starts.
  EXPECT_EQ(CallReal("audio_play_sound", {Real(0), Real(1), Real(0)}), 400001);
  EXPECT_EQ(CallReal("audio_is_playing", {Real(0)}), 0);
}

// --- The packer's sounds -------------------------------------------------------------------------------

TEST_F(AudioTest, PackerReadsSoundsAndWritesStreamedFilesBesideTheGame) {
  const std::vector<uint8_t> wav = SineWav(440, 0.05);
  const std::vector<uint8_t> ogg = {'O', 'g', 'g', 'S', 1, 2, 3};
  std::filesystem::create_directories(m_Dir / "snd");
  WriteFile(m_Dir / "snd" / "beep.wav", wav);
  WriteFile(m_Dir / "snd" / "song.ogg", ogg);
  WriteFile(m_Dir / "snd" / "noise.txt", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  // The same Ogg file appears three times to show what the "ogg" key does: "stream", no key, which
  // keeps it in memory, and "decode". Paths are relative to the folder handed to the reader.
  json_object* list = ParseJson(
      "[{\"name\": \"beep\", \"file\": \"snd/beep.wav\", \"volume\": 0.5, \"group\": 2},"
      " {\"name\": \"song\", \"file\": \"snd/song.ogg\", \"ogg\": \"stream\"},"
      " {\"name\": \"song2\", \"file\": \"snd/song.ogg\"},"
      " {\"name\": \"song3\", \"file\": \"snd/song.ogg\", \"ogg\": \"decode\", \"pan\": -1}]");
  const std::vector<PackSound> sounds = Pack_ReadSounds(list, m_Dir.string());
  // The sounds are used after the list is released, so they must not depend on it.
  json_object_put(list);
  ASSERT_EQ(sounds.size(), 4u);
  EXPECT_EQ(sounds[0].kind, kPackSoundWav);
  EXPECT_EQ(sounds[0].extension, ".wav");
  // The folder is dropped; only the file's own name goes into the game.
  EXPECT_EQ(sounds[0].fileName, "beep.wav");
  EXPECT_FLOAT_EQ(sounds[0].volume, 0.5f);
  EXPECT_EQ(sounds[0].group, 2);
  EXPECT_EQ(sounds[0].data, wav);
  EXPECT_EQ(sounds[1].kind, kPackSoundOggStream);
  EXPECT_EQ(sounds[2].kind, kPackSoundOggMemory);
  EXPECT_EQ(sounds[3].kind, kPackSoundOggDecode);
  EXPECT_FLOAT_EQ(sounds[3].pan, -1.0f);

  // The streamed sound has no AUDO entry; the others take 0, 1, 2.
  ASSERT_EQ(LoadGame(SoundGame(sounds)), 1) << ConsoleText();
  // From the streamed sound on, the index of a sound and that of its audio data differ: sound 2
  // uses entry 1 and sound 3 entry 2.
  EXPECT_EQ(g_Audio.assets.Get(0)->audioDataIndex, 0);
  EXPECT_EQ(g_Audio.assets.Get(1)->audioDataIndex, -1);
  EXPECT_EQ(g_Audio.assets.Get(2)->audioDataIndex, 1);
  EXPECT_EQ(g_Audio.assets.Get(3)->audioDataIndex, 2);
  EXPECT_EQ(GameFile_U32(g_Audio.assets.Get(3)->pData), ogg.size());

  Pack_WriteSoundFiles(sounds, m_Dir.string());
  // Only the streamed sound gets a file beside the game; the WAV travels inside it.
  EXPECT_TRUE(std::filesystem::exists(m_Dir / "song.ogg"));
  EXPECT_FALSE(std::filesystem::exists(m_Dir / "beep.wav"));

  // Each text has one flaw: a file that is no sound, an unknown "ogg" mode, an "ogg" key on a WAV,
  // a volume out of range, an unknown key, a missing file, no name, and a name used twice.
  const char* bad[] = {
      "[{\"name\": \"x\", \"file\": \"snd/noise.txt\"}]",
      "[{\"name\": \"x\", \"file\": \"snd/song.ogg\", \"ogg\": \"later\"}]",
      "[{\"name\": \"x\", \"file\": \"snd/beep.wav\", \"ogg\": \"stream\"}]",
      "[{\"name\": \"x\", \"file\": \"snd/beep.wav\", \"volume\": 2}]",
      "[{\"name\": \"x\", \"file\": \"snd/beep.wav\", \"loop\": true}]",
      "[{\"name\": \"x\", \"file\": \"snd/missing.wav\"}]",
      "[{\"file\": \"snd/beep.wav\"}]",
      "[{\"name\": \"x\", \"file\": \"snd/beep.wav\"}, {\"name\": \"x\", \"file\": \"snd/beep.wav\"}]",
  };
  for (const char* text : bad) {
    json_object* j = ParseJson(text);
    // The macro catches the exception, so the parsed text is released in the next line either way.
    EXPECT_THROW(Pack_ReadSounds(j, m_Dir.string()), PackError) << text;
    json_object_put(j);
  }
}

TEST_F(AudioTest, ChannelCountRebuildsThePoolAndForgetsEarlierHandles) {
  Start({Sound("tone", kPackSoundWav, SineWav(440, 0.2))});
  const double handle = CallReal("audio_play_sound", {Real(0), Real(1), Real(1)});
  ASSERT_EQ(CallReal("audio_is_playing", {Real(handle)}), 1);
  Call("audio_channel_num", {Real(1)});
  // One channel was asked for, but the count does not go below two.
  EXPECT_EQ(g_Audio.channelCount, 2);
  EXPECT_TRUE(Contains(ConsoleText(), "Audio setting channel count to 2\n")) << ConsoleText();
  EXPECT_EQ(CallReal("audio_is_playing", {Real(handle)}), 0);
  const size_t before = ConsoleText().size();
  Call("audio_channel_num", {Real(2)});
  // Asking for the count already in force prints nothing.
  EXPECT_EQ(ConsoleText().size(), before);
  // The numbering goes on across the rebuild, so a handle from before cannot come to mean a new
  // voice. Two plays fill the pool, and the third, of equal priority, is refused.
  EXPECT_EQ(CallReal("audio_play_sound", {Real(0), Real(1), Real(1)}), 400002);
  EXPECT_EQ(CallReal("audio_play_sound", {Real(0), Real(1), Real(1)}), 400003);
  EXPECT_EQ(CallReal("audio_play_sound", {Real(0), Real(1), Real(1)}), -1);
}

TEST_F(AudioTest, EmittersAreReusedAndTheListenerIsOne) {
  Start({Sound("tone", kPackSoundWav, SineWav(440, 0.2))});
  for (double expected : {0.0, 1.0, 2.0}) EXPECT_EQ(CallReal("audio_emitter_create", {}), expected);
  Call("audio_emitter_free", {Real(1)});
  EXPECT_EQ(CallReal("audio_emitter_exists", {Real(1)}), 0);
  // The freed place is filled before the list goes on to 3.
  EXPECT_EQ(CallReal("audio_emitter_create", {}), 1);
  for (int i = 3; i < 8; i++) EXPECT_EQ(CallReal("audio_emitter_create", {}), i);
  // Emitters 0 to 7 fill eight places; the ninth makes the list grow to 16, so its length is the
  // room it has and not the number of emitters.
  EXPECT_EQ(CallReal("audio_emitter_create", {}), 8);
  EXPECT_EQ(g_Audio.emitters.m_Length, 16);
  Call("audio_emitter_gain", {Real(0), Real(-0.5)});
  // A negative emitter gain is ignored and the initial 1 stays, whereas the negative master gain
  // below ends up as 0.
  EXPECT_EQ(CallReal("audio_emitter_get_gain", {Real(0)}), 1);
  Call("audio_emitter_position", {Real(0), Real(10), Real(20), Real(30)});
  EXPECT_EQ(CallReal("audio_emitter_get_y", {Real(0)}), 20);
  const double handle = CallReal("audio_play_sound_on", {Real(0), Real(0), Real(0), Real(1)});
  EXPECT_EQ(handle, 400001);
  // There is no emitter 40, so nothing plays and no handle is given.
  EXPECT_EQ(CallReal("audio_play_sound_on", {Real(40), Real(0), Real(0), Real(1)}), -1);
  Call("audio_falloff_set_model", {Real(7)});
  EXPECT_TRUE(Contains(ConsoleText(), "Attempting to set audio falloff to unknown model\n"));
  Call("audio_master_gain", {Real(-1)});
  EXPECT_EQ(CallReal("audio_get_master_gain", {Real(0)}), 0);
  // Index 0 is the only listener, so asking for 1 is refused.
  EXPECT_EQ(CallReal("audio_get_listener_info", {Real(1)}), -1);
  EXPECT_EQ(CallReal("audio_listener_get_data", {Real(1)}), -1);
  EXPECT_EQ(CallReal("audio_get_listener_count", {}), 1);
}
