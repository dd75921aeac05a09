// The older sound system: its list and loaders, the back end's sources,
// fades and releases, the sound builtins' answers, and the media engine's
// events.
#include <AL/al.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "Audio_fixture.h"
#include "HostFolders_fixture.h"
#include "Files/Base/LoadSave.h"
#include "Files/Base/LoadSaveM.h"
#include "Files/Sound/Sound_MediaPlayer.h"
#include "Files/Sound/Sound_Class.h"
#include "Files/Sound/Sound_Hardware.h"
#include "Files/Sound/Sound_Main.h"
#include "port/media/Media.h"

namespace audio_test {
namespace {

class SoundTest : public AudioTest {
 protected:
  // Loads the sounds in the older layout and starts both systems.
  void StartOlder(const std::vector<PackSound>& sounds) {
    ASSERT_EQ(LoadGame(SoundGame(sounds, false)), 1) << ConsoleText();
    AudioOut_Select(AudioOutKind::WavFile, m_Wav.c_str());
    Sound_PrepareSystems();
    ASSERT_EQ(Sound_PrepareAll(), 1);
    // The tests built on this need the newer audio system off, because the sound builtins do
    // nothing while it is on.
    ASSERT_FALSE(g_Audio.on);
  }
};

// Builds a sound for the older layout. The extension runs from the last dot, so "theme.mp3" gives
// ".mp3" and a name without a dot gives an empty one.
PackSound OlderSound(const std::string& name, int32_t kind, std::vector<uint8_t> data, const std::string& file) {
  PackSound s = Sound(name, kPackSoundWav, std::move(data), file);
  s.olderKind = kind;
  const size_t dot = file.rfind('.');
  s.extension = dot == std::string::npos ? "" : file.substr(dot);
  // Empty data means the file lies beside the game. This has to ask s.data, as `data` itself was
  // moved from above.
  s.besideGame = s.data.empty();
  return s;
}

// OpenAL Soft names its objects with small integers: probing the first few
// thousand counts every buffer and source of the context.
std::pair<int, int> CountALObjects() {
  int buffers = 0, sources = 0;
  // Starts at 1 because name 0 stands for no buffer in OpenAL. Buffers and sources are numbered
  // apart, so one number can count as both.
  for (ALuint name = 1; name < 8192; name++) {
    buffers += alIsBuffer(name) ? 1 : 0;
    sources += alIsSource(name) ? 1 : 0;
  }
  return {buffers, sources};
}

// The play position in samples. Of two sources playing the same sound, the one with the larger
// offset was started earlier.
int32_t SourceOffset(uint32_t source) {
  ALint offset = 0;
  alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
  return offset;
}

TEST_F(SoundTest, LoadersFillTheListAndLoadWavMusicAndMp3KindsApart) {
  StartOlder({OlderSound("tone", 0, SineWav(440, 0.2), "tone.wav"),
              OlderSound("song", 1, SineWav(440, 0.2), "song.wav"),
              OlderSound("theme", 1, {}, "theme.mp3"),
              OlderSound("loud", 0, {'R', 'I', 'F', 'F', 0, 0, 0, 0}, "loud.wav")});
  EXPECT_NE(ConsoleText().find("Sound_Init()\n"), std::string::npos);
  EXPECT_NE(ConsoleText().find("Wave_Init()\n"), std::string::npos);
  // All four sounds are in the list, also "loud", whose data is refused when it is loaded.
  ASSERT_EQ(Sound_Count(), 4);
  EXPECT_EQ(Sound_FindByName("theme"), 2);
  EXPECT_EQ(Sound_FindByName("Theme"), -1);
  char* name = Sound_GetName(9);
  EXPECT_STREQ(name, "<undefined>");
  // The name comes back as a block that the caller has to free, even when it is only the
  // "<undefined>" of a missing sound.
  MemoryManager::Free(name);
  // A WAV sound gets a buffer; a kind-1 sound with WAV data and an MP3 music
  // sound get a music entry without one; data freealut refuses gives none.
  ASSERT_NE(Sound_Entry(Sound_Get(0)->m_SoundId), nullptr);
  EXPECT_NE(Sound_Entry(Sound_Get(0)->m_SoundId)->pBuffer, nullptr);
  EXPECT_EQ(Sound_Entry(Sound_Get(1)->m_SoundId)->kind, 1);
  EXPECT_EQ(Sound_Entry(Sound_Get(1)->m_SoundId)->pBuffer, nullptr);
  EXPECT_EQ(Sound_Entry(Sound_Get(2)->m_SoundId)->pBuffer, nullptr);
  EXPECT_EQ(Sound_Entry(Sound_Get(3)->m_SoundId)->pBuffer, nullptr);
  EXPECT_NE(ConsoleText().find("ALUT error on load"), std::string::npos);
  // Playing the music entry of WAV data does nothing.
  Call("sound_play", {Real(1)});
  EXPECT_EQ(CallReal("sound_isplaying", {Real(1)}), 0);
  Call("sound_play", {Real(3)});
  EXPECT_EQ(CallReal("sound_isplaying", {Real(3)}), 0);
}

TEST_F(SoundTest, TheFifthPlayRestartsTheOldestOfTheFourSources) {
  StartOlder({OlderSound("tone", 0, SineWav(440, 2.0), "tone.wav")});
  // The ticks between the plays give each source a different offset. At 30 ticks a second, 12
  // ticks are 0.4 s, well inside the 2 s tone, so the first source is still playing when the
  // states are checked.
  for (int i = 0; i < 4; i++) {
    Call("sound_play", {Real(0)});
    Tick(3);
  }
  const SoundBuffer* const buffer = Sound_Entry(Sound_Get(0)->m_SoundId)->pBuffer;
  ASSERT_NE(buffer, nullptr);
  for (const uint32_t source : buffer->sources) EXPECT_EQ(Audio_SourceState(source), AL_PLAYING);
  EXPECT_GT(SourceOffset(buffer->sources[0]), SourceOffset(buffer->sources[1]));
  Call("sound_play", {Real(0)});
  // Four plays brought the index round to 0; the fifth used source 0 and moved it on to 1.
  EXPECT_EQ(buffer->nextSource, 1);
  // Source 0 was ahead of source 1 before; being behind it now shows that it was restarted.
  EXPECT_LT(SourceOffset(buffer->sources[0]), SourceOffset(buffer->sources[1]));
}

TEST_F(SoundTest, FadesRunOverRoomStepsClampAndTimeZeroLandsAtTheNextTick) {
  StartOlder({OlderSound("tone", 0, SineWav(440, 0.5), "tone.wav")});
  const SoundBuffer* const buffer = Sound_Entry(Sound_Get(0)->m_SoundId)->pBuffer;
  ASSERT_NE(buffer, nullptr);
  // No room: 30 steps a second.
  Call("sound_fade", {Real(0), Real(0.4), Real(1000)});
  // 1000 ms at 30 steps a second are 30 steps. The volume goes from 1 to 0.4 in equal parts, so
  // after 15 steps it has lost 0.3 and stands at 0.7.
  EXPECT_EQ(buffer->fadeStepsLeft, 30);
  Tick(15);
  EXPECT_NEAR(buffer->volume, 0.7f, 1e-5);
  Tick(15);
  EXPECT_NEAR(buffer->volume, 0.4f, 1e-5);
  Call("sound_fade", {Real(0), Real(3.0), Real(0)});
  // A time of 0 still takes one step: the volume stays at 0.4 until the next tick, which sets it
  // to the target, with 3.0 limited to 1.
  EXPECT_EQ(buffer->fadeStepsLeft, 1);
  EXPECT_NEAR(buffer->volume, 0.4f, 1e-5);
  Tick(1);
  EXPECT_FLOAT_EQ(buffer->volume, 1.0f);
}

TEST_F(SoundTest, DiscardsReleaseTheBufferAndSourcesAndThePlayLoadsAgain) {
  StartOlder({OlderSound("tone", 0, SineWav(440, 0.5), "tone.wav")});
  CSound* const sound = Sound_Get(0);
  const std::pair<int, int> before = CountALObjects();
  EXPECT_EQ(before, std::make_pair(1, 4));  // this sound's buffer and sources: nothing else plays
  // Discard sets the id to -1 and GetSoundId loads the sound again. Over 1000 rounds, a buffer or
  // source left behind by each discard would show clearly in the counts.
  for (int i = 0; i < 1000; i++) {
    sound->Discard();
    ASSERT_EQ(sound->m_SoundId, -1);
    ASSERT_GE(sound->GetSoundId(), 0);
  }
  EXPECT_EQ(CountALObjects(), before);
  // The reloads reuse the entry; the list of entries has not grown with them.
  EXPECT_EQ(Sound_EntryCount(), 1);
  sound->Discard();
  Call("sound_play", {Real(0)});
  EXPECT_EQ(CallReal("sound_isplaying", {Real(0)}), 1);
  // Deleting frees the entry's objects too.
  EXPECT_EQ(Sound_Delete(0), 1);
  EXPECT_EQ(CountALObjects().first, before.first - 1);
  EXPECT_FALSE(Sound_Exists(0));
}

TEST_F(SoundTest, WithTheAudioSystemOnTheSoundBuiltinsDoNothingAndReportNothing) {
  Start({Sound("tone", kPackSoundWav, SineWav(440, 0.5))});
  EXPECT_EQ(CallReal("sound_play", {Real(0)}), 0);
  // There is no sound 99, yet the call gives the same 0 as a valid index, and the console check
  // below finds no message about it.
  EXPECT_EQ(CallReal("sound_play", {Real(99)}), 0);
  EXPECT_EQ(CallReal("sound_isplaying", {Real(0)}), 0);
  EXPECT_EQ(CallReal("audio_is_playing", {Real(0)}), 0);
  EXPECT_EQ(ConsoleText().find("Sound does not exist."), std::string::npos);
  EXPECT_EQ(CallReal("cd_present", {}), 1);
}

// Records the engine's events as they arrive on its worker thread.
class EventLog : public MediaEngineNotifyCallback {
 public:
  void OnMediaEngineEvent(int32_t event) override {
    // The engine's worker adds events while the test thread reads them, so each access to m_Events
    // takes the lock.
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Events.push_back(event);
  }
  // Returns a copy made under the lock, which the caller can go through while more events arrive.
  std::vector<int32_t> Events() {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Events;
  }
  // The events once the last one is `last` (or 5 s passed).
  std::vector<int32_t> WaitFor(int32_t last) {
    // Only the newest event is compared, so `last` should be one after which the engine raises
    // nothing until the test acts again.
    for (int i = 0; i < 500; i++) {
      {
        // The inner block releases the lock before the sleep; otherwise the worker could hardly
        // get in to add the event waited for.
        std::lock_guard<std::mutex> lock(m_Lock);
        if (!m_Events.empty() && m_Events.back() == last) return m_Events;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // After 500 waits of 10 ms the events so far are returned, so a comparison in the test fails
    // and shows them instead of hanging.
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Events;
  }

 private:
  std::mutex m_Lock;
  std::vector<int32_t> m_Events;
};

TEST_F(SoundTest, MediaEngineRaisesItsEventsInOrderAndOnlyTheErrorForAFileThatDoesNotDecode) {
  StartOlder({OlderSound("tone", 0, SineWav(440, 0.2), "tone.wav")});
  const std::string noise = (m_Dir / "noise.mp3").string();
  WriteFile(m_Dir / "noise.mp3", std::vector<uint8_t>(4000, 0x5A));
  EventLog log;
  // The log is declared before the engine and so is destroyed after it, which keeps the callback
  // valid for the engine's whole life.
  MediaEngine engine(&log);
  engine.SetSource(noise.c_str());
  EXPECT_EQ(log.WaitFor(kMediaEventError), (std::vector<int32_t>{kMediaEventLoadStart, kMediaEventError}));
  EXPECT_EQ(engine.GetError(), kMediaErrSrcNotSupported);

  const std::string theme = std::string(TESS_SOURCE_DIR) + "/tests/games/sound_legacy/theme.mp3";
  engine.SetSource(theme.c_str());
  // The same engine takes a second source after the error. Play comes only after the can-play
  // event, and by then the error has been cleared.
  log.WaitFor(kMediaEventCanPlay);
  EXPECT_EQ(engine.GetError(), kMediaErrNone);
  engine.Play();
  // Two seconds of music, mixed frame by frame (at 30 frames a second) until
  // it ends.
  std::vector<int32_t> events;
  // 400 ticks are over 13 s of mixing, far more than the music needs, so the loop ends even if the
  // end event never comes. The short sleep gives the worker time to raise its events.
  for (int i = 0; i < 400; i++) {
    Tick(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    events = log.Events();
    // back() needs a list that is not empty; the events of the first file are already in it.
    if (events.back() == kMediaEventEnded) break;
  }
  // The log is never emptied, so the list begins with the load and error of the noise file.
  EXPECT_EQ(events, (std::vector<int32_t>{kMediaEventLoadStart, kMediaEventError, kMediaEventLoadStart,
                                          kMediaEventCanPlay, kMediaEventPlay, kMediaEventEnded}));
  engine.Shutdown();
}

TEST_F(SoundTest, PackerWritesTheOlderLayoutWithKindPreloadAndMusicBesideTheGame) {
  WriteFile(m_Dir / "beep.wav", SineWav(440, 0.05));
  WriteFile(m_Dir / "theme.mp3", {0xFF, 0xFB, 0x90, 0x00});
  json_object* list = ParseJson(
      "[{\"name\": \"beep\", \"file\": \"beep.wav\", \"kind\": 2, \"preload\": false, \"effects\": 3},"
      " {\"name\": \"theme\", \"file\": \"theme.mp3\", \"kind\": 1}]");
  const std::vector<PackSound> sounds = Pack_ReadSounds(list, m_Dir.string(), false);
  // The JSON is released before the sounds are used, so they must not point into it.
  json_object_put(list);
  ASSERT_EQ(sounds.size(), 2u);
  ASSERT_EQ(LoadGame(SoundGame(sounds, false)), 1) << ConsoleText();
  const CSound* const beep = Sound_Get(0);
  const CSound* const theme = Sound_Get(1);
  ASSERT_TRUE(beep != nullptr && theme != nullptr);
  EXPECT_EQ(beep->m_Kind, 2);
  EXPECT_EQ(beep->m_Preload, 0);
  EXPECT_EQ(beep->m_Effects, 3);
  EXPECT_NE(beep->m_pData, nullptr);
  EXPECT_STREQ(theme->m_pExtension, ".mp3");
  EXPECT_STREQ(theme->m_pFileName, "theme.mp3");
  // The JSON for theme has no "preload", so this is the default, 1.
  EXPECT_EQ(theme->m_Preload, 1);
  EXPECT_EQ(theme->m_pData, nullptr);
  std::filesystem::create_directories(m_Dir / "out");
  Pack_WriteSoundFiles(sounds, (m_Dir / "out").string());
  EXPECT_TRUE(std::filesystem::exists(m_Dir / "out" / "theme.mp3"));
  // Only sounds kept beside the game are written out; the data of beep is in the game itself.
  EXPECT_FALSE(std::filesystem::exists(m_Dir / "out" / "beep.wav"));

  // Each entry breaks one rule: a kind of 4, a "group", which this layout refuses, and a "preload"
  // that is a number instead of true or false.
  for (const char* text : {"[{\"name\": \"x\", \"file\": \"beep.wav\", \"kind\": 4}]",
                           "[{\"name\": \"x\", \"file\": \"beep.wav\", \"group\": 1}]",
                           "[{\"name\": \"x\", \"file\": \"beep.wav\", \"preload\": 1}]"}) {
    json_object* j = ParseJson(text);
    EXPECT_THROW(Pack_ReadSounds(j, m_Dir.string(), false), PackError) << text;
    json_object_put(j);
  }
}

TEST_F(SoundTest, MusicStoppedBeforeItLoadsStaysSilentAndTheMusicFadeIsNotClamped) {
  HostFolders folders;
  folders.Make("/tmp/tessarine_music_XXXXXX");
  std::filesystem::copy_file(std::string(TESS_SOURCE_DIR) + "/tests/games/sound_legacy/theme.mp3",
                             folders.temp + "/inst/theme.mp3");
  // The theme is not in the game's data, so its file and the working directory have to be in place
  // before the sounds are started and played.
  LoadSave_SetWorkingDirectory(WinPhone_GetBundleDirectory());
  StartOlder({OlderSound("theme", 1, {}, "theme.mp3"), OlderSound("tone", 0, SineWav(440, 0.2), "tone.wav")});
  MediaEngineAudioPlayer* const player = MediaPlayer_Get();
  ASSERT_NE(player, nullptr);

  // Stopped at once: the can-play event that follows finds state 2.
  Call("sound_play", {Real(0)});
  // The music counts as playing from the call on, before the engine has loaded the file.
  EXPECT_EQ(CallReal("sound_isplaying", {Real(0)}), 1);
  Call("sound_stop", {Real(0)});
  EXPECT_EQ(CallReal("sound_isplaying", {Real(0)}), 0);
  // Loading runs on another thread, so this waits up to 500 * 5 ms = 2.5 s for it and then checks
  // that the stop still holds.
  for (int i = 0; i < 500 && player->m_Loaded == 0; i++) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(player->m_Loaded, 1);
  EXPECT_EQ(player->m_State, 2);

  // The music's fade goes past 1: 0 ms is one step, then the volume is 3.
  Call("sound_play", {Real(0)});
  Call("sound_fade", {Real(0), Real(3.0), Real(0)});
  Tick(1);
  EXPECT_FLOAT_EQ(player->m_Volume.load(), 3.0f);
  // State 1 is reached only once the engine gets going, so it is waited for in the same way.
  for (int i = 0; i < 500 && player->m_State != 1; i++) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(player->m_State, 1);
  EXPECT_EQ(CallReal("sound_isplaying", {Real(0)}), 1);
  // Stopping the WAV sound does not touch the music.
  Call("sound_stop", {Real(1)});
  EXPECT_EQ(CallReal("sound_isplaying", {Real(0)}), 1);
  // The sound system ends and the working directory is reset before the folder with the music file
  // is removed.
  Sound_End();
  LoadSave_SetWorkingDirectory(nullptr);
  folders.Remove();
}

}  // namespace
}  // namespace audio_test
