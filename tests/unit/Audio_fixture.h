// Shared by the audio tests: sound files made on the spot (a WAV sine, and an
// Ogg Vorbis sine through the system's Vorbis encoder library, loaded in a
// link namespace of its own so that its symbols stay apart from the Tremor
// decoder's), a small game file holding sounds, reading back the mixed WAV,
// and measuring its dominant frequency.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#if __has_include(<vorbis/vorbisenc.h>)
#include <vorbis/vorbisenc.h>
// The header alone only decides whether the encoder code is compiled; the library itself is looked
// up at run time, so SineOgg can still come back empty with this defined.
#define AUDIO_TEST_HAS_VORBISENC 1
#endif

#include "ConsoleCapture_fixture.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Function.h"
#include "Files/Option/Option_Main.h"
#include "Files/Startup/Runner_Load.h"
#include "Files/Startup/Runner_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/OpenAL_Phone.h"
#include "Files/Sound/Sound_System.h"
#include "Pack_Game.h"
#include "Pack_Sound.h"
#include "Memory/MemoryManager.h"
#include "Values_fixture.h"
#include "port/audio/Audio.h"

namespace audio_test {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 44100;
// 44100 / 60 = 735 samples, with no remainder, so a count of frames maps exactly onto a count of
// samples.
constexpr int kFrameSamples = kRate / 60;  // one game frame at the default speed

using console_capture::CaptureConsole;
using console_capture::ConsoleText;

// Appends the low bytes of v, lowest first: 0x0102 in 2 bytes gives 02 01. At most 4 bytes, as a
// shift by 32 or more is undefined for a 32-bit value.
inline void PutLE(std::vector<uint8_t>& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; i++) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A 16-bit PCM WAV file image of a sine.
inline std::vector<uint8_t> SineWav(double freq, double seconds, int channels = 1, int rate = kRate) {
  // A fraction of a sample is cut off. Half a second in mono at 44100 gives 22050 frames and 44100
  // data bytes.
  const uint32_t frames = static_cast<uint32_t>(seconds * rate);
  const uint32_t dataBytes = frames * 2u * static_cast<uint32_t>(channels);
  std::vector<uint8_t> b;
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The RIFF length leaves out its own tag and length word: the 44 header bytes less 8 are 36,
  // plus the samples.
  PutLE(b, 36 + dataBytes, 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLE(b, 16, 4);
  PutLE(b, 1, 2);
  PutLE(b, static_cast<uint32_t>(channels), 2);
  PutLE(b, static_cast<uint32_t>(rate), 4);
  PutLE(b, static_cast<uint32_t>(rate * 2 * channels), 4);
  PutLE(b, static_cast<uint32_t>(2 * channels), 2);
  PutLE(b, 16, 2);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  PutLE(b, dataBytes, 4);
  for (uint32_t i = 0; i < frames; i++) {
    // The peak of 16000 is just under half of full scale, so the RMS is about 0.35 once read back
    // as floats. Every channel gets the same sample.
    const int16_t s = static_cast<int16_t>(std::lround(16000.0 * std::sin(2.0 * kPi * freq * i / rate)));
    for (int c = 0; c < channels; c++) PutLE(b, static_cast<uint16_t>(s), 2);
  }
  return b;
}

// An Ogg Vorbis image of a sine (mono, or the same in every channel); empty
// when the encoder is not there.
inline std::vector<uint8_t> SineOgg(double freq, double seconds, int rate = kRate, int channels = 1) {
  std::vector<uint8_t> out;
#ifdef AUDIO_TEST_HAS_VORBISENC
  // Being static, the library is loaded once per process and its handle kept; if loading failed,
  // each later call returns empty at once.
  static void* const lib = dlmopen(LM_ID_NEWLM, "libvorbisenc.so.2", RTLD_NOW);
  if (lib == nullptr) return out;
// decltype takes the function's type from the header without referring to the symbol, so nothing
// here has to be linked. dlsym on this handle also searches the library's dependencies, which is
// how the vorbis_ and ogg_ names are found.
#define SYM(name) reinterpret_cast<decltype(&name)>(dlsym(lib, #name))
  const auto info_init = SYM(vorbis_info_init);
  const auto encode_init_vbr = SYM(vorbis_encode_init_vbr);
  const auto comment_init = SYM(vorbis_comment_init);
  const auto analysis_init = SYM(vorbis_analysis_init);
  const auto block_init = SYM(vorbis_block_init);
  const auto headerout = SYM(vorbis_analysis_headerout);
  const auto analysis_buffer = SYM(vorbis_analysis_buffer);
  const auto analysis_wrote = SYM(vorbis_analysis_wrote);
  const auto blockout = SYM(vorbis_analysis_blockout);
  const auto analysis = SYM(vorbis_analysis);
  const auto bitrate_addblock = SYM(vorbis_bitrate_addblock);
  const auto bitrate_flushpacket = SYM(vorbis_bitrate_flushpacket);
  const auto block_clear = SYM(vorbis_block_clear);
  const auto dsp_clear = SYM(vorbis_dsp_clear);
  const auto comment_clear = SYM(vorbis_comment_clear);
  const auto info_clear = SYM(vorbis_info_clear);
  const auto stream_init = SYM(ogg_stream_init);
  const auto packetin = SYM(ogg_stream_packetin);
  const auto pageout = SYM(ogg_stream_pageout);
  const auto flush = SYM(ogg_stream_flush);
  const auto stream_clear = SYM(ogg_stream_clear);
#undef SYM
  vorbis_info vi;
  info_init(&vi);
  if (encode_init_vbr(&vi, channels, rate, 0.5f) != 0) return out;
  vorbis_comment vc;
  comment_init(&vc);
  vorbis_dsp_state vd;
  analysis_init(&vd, &vi);
  vorbis_block vb;
  block_init(&vd, &vb);
  ogg_stream_state os;
  stream_init(&os, 1);
  ogg_packet header, comments, codebooks;
  // A Vorbis stream must open with these three packets in this order. They are flushed before any
  // sound goes in, because the audio has to begin on a page of its own.
  headerout(&vd, &vc, &header, &comments, &codebooks);
  packetin(&os, &header);
  packetin(&os, &comments);
  packetin(&os, &codebooks);
  ogg_page og;
  // A page only points into memory of the stream state, which later calls reuse, so header and
  // body are copied out at once.
  const auto put = [&out](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  while (flush(&os, &og) != 0) put(og);
  const long total = static_cast<long>(seconds * rate);
  long written = 0;
  bool eos = false;
  // The loop runs until a page carries the end-of-stream flag; the guard keeps a stream that never
  // ends from hanging the test.
  for (int guard = 0; !eos && guard < 100000; guard++) {
    if (written < total) {
      // Blocks hold up to 1024 samples. The phase is computed from written + i, so the sine runs
      // on smoothly from one block to the next.
      const long n = std::min<long>(1024, total - written);
      float** buffer = analysis_buffer(&vd, static_cast<int>(n));
      for (long i = 0; i < n; i++)
        for (int c = 0; c < channels; c++)
          buffer[c][i] = static_cast<float>(0.5 * std::sin(2.0 * kPi * freq * (written + i) / rate));
      analysis_wrote(&vd, static_cast<int>(n));
      written += n;
    } else {
      // Submitting zero samples tells the encoder that the input is over; without it no packet
      // would be marked as the last.
      analysis_wrote(&vd, 0);
    }
    while (blockout(&vd, &vb) == 1) {
      // No packet is asked for here, since the bitrate management collects the block and hands its
      // packets out through the flush call below.
      analysis(&vb, nullptr);
      bitrate_addblock(&vb);
      ogg_packet op;
      while (bitrate_flushpacket(&vd, &op) != 0) {
        packetin(&os, &op);
        while (pageout(&os, &og) != 0) {
          put(og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
    // pageout gives a page only when enough data has gathered, so a short tail has to be forced
    // out. This also runs in the round that writes the last samples, before the end is marked, and
    // then the loop goes round again.
    if (written >= total && !eos) {
      // Everything written: the remaining pages end the stream.
      while (flush(&os, &og) != 0) {
        put(og);
        if (ogg_page_eos(&og)) eos = true;
      }
    }
  }
  // The states are cleared in the reverse order of their dependence: the block before the encoder
  // state it belongs to, and the info, which that state refers to, last.
  stream_clear(&os);
  block_clear(&vb);
  dsp_clear(&vd);
  comment_clear(&vc);
  info_clear(&vi);
#else
  (void)freq;
  (void)seconds;
  (void)rate;
  (void)channels;
#endif
  return out;
}

#ifdef AUDIO_TEST_HAS_VORBISENC
// GTEST_SKIP returns from the enclosing function, so this has to stand in the test body itself;
// inside a helper it would leave only the helper.
#define AUDIO_TEST_NEEDS_OGG(bytes) \
  if ((bytes).empty()) GTEST_SKIP() << "no Vorbis encoder (libvorbis-dev) to make the Ogg file"
#else
#define AUDIO_TEST_NEEDS_OGG(bytes) GTEST_SKIP() << "no Vorbis encoder (libvorbis-dev) to make the Ogg file"
#endif

// The caller owns the result and releases it with json_object_put. Text that does not parse gives
// null.
inline json_object* ParseJson(const char* text) { return json_tokener_parse(text); }

inline void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  // The stream is a temporary, so the file is flushed and closed by the end of this statement and
  // can be read straight away.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A sound of the project, as the packer reads it.
inline PackSound Sound(const std::string& name, int32_t kind, std::vector<uint8_t> data, const std::string& file = "") {
  PackSound s;
  s.name = name;
  s.kind = kind;
  // Whatever is not a WAV counts as Ogg. With no file given, the name and extension make one:
  // "beep" becomes "beep.wav".
  s.extension = kind == kPackSoundWav ? ".wav" : ".ogg";
  s.fileName = file.empty() ? name + s.extension : file;
  s.data = std::move(data);
  return s;
}

// A game file holding the sounds: header, options (new audio), SOND, AUDO,
// strings.
inline std::vector<uint8_t> SoundGame(const std::vector<PackSound>& sounds, bool newAudio = true) {
  PackGame game;
  game.header.name = "AudioGame";
  game.options.newAudio = newAudio;
  PackImage image;
  image.Raw("FORM", 4);
  // Placeholder for the length, which is known only once all chunks are written; it is patched at
  // offset 4 below, without the 8 bytes of tag and length.
  image.U32(0);
  PackChunk_GEN8(image, game);
  PackChunk_OPTN(image, game);
  PackChunk_SONDSounds(image, sounds, newAudio);
  PackChunk_AUDOSounds(image, sounds);
  PackChunk_STRG(image, game);
  image.PatchU32(4, image.Pos() - 8);
  // The move is spelled out because a member of a local object is not moved on return by itself.
  return std::move(image.bytes);
}

// Takes the bytes as the game file and runs both loading passes.
inline int LoadGame(const std::vector<uint8_t>& bytes) {
  // The game file gets a copy of its own, since callers pass temporaries that are gone after this
  // call.
  auto* image = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<uint32_t>(bytes.size()), __FILE__, __LINE__, MemoryFill::Uninitialised));
  std::memcpy(image, bytes.data(), bytes.size());
  GameFile_SetImage(image, static_cast<uint32_t>(bytes.size()));
  // The second pass runs even when the scan fails; the result is 1 only if both succeed.
  const int scanned = Header_Scan(g_GameFile.pImage, g_GameFile.imageSize);
  const int loaded = LoadGameData();
  return scanned && loaded;
}

// Calls a registered builtin by name.
inline RValue Call(const char* name, std::vector<RValue> args) {
  int32_t id = -1;
  RValue result{};
  // A builtin that leaves its result alone therefore reads as real 0. The arguments are freed here
  // after the call, while the result belongs to the caller.
  RValue_SetReal(&result, 0);
  const BuiltinFunction* f = Code_Function_Find(name, &id) ? Code_Function_Get(id) : nullptr;
  EXPECT_NE(f, nullptr) << name << " is not registered";
  if (f == nullptr) return result;
  f->routine(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
  for (RValue& a : args) RValue_Free(&a);
  return result;
}

using values_fixture::Real;
using values_fixture::Str;

inline double CallReal(const char* name, std::vector<RValue> args) {
  RValue r = Call(name, std::move(args));
  // An answer that is not a real becomes -12345, which no test expects, so a wrong type shows up
  // as a failed comparison.
  const double d = RValue_Kind(&r) == VALUE_REAL ? r.val : -12345.0;
  RValue_Free(&r);
  return d;
}

// The mixed file: 16-bit stereo; the left channel as floats in -1 .. 1.
struct MixedWav {
  // The zeros stay when the file is too short or lacks its RIFF tag; the raw bytes are kept in
  // either case.
  uint32_t rate = 0;
  uint16_t channels = 0;
  uint16_t bits = 0;
  std::vector<float> left;
  std::vector<uint8_t> bytes;
};

inline MixedWav ReadMixedWav(const std::string& path) {
  MixedWav w;
  std::ifstream in(path, std::ios::binary);
  w.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const std::vector<uint8_t>& b = w.bytes;
  // The fields are read at fixed places, so this fits only a plain 44-byte header with the data
  // length at offset 40.
  if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0) return w;
  const auto u32 = [&b](size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24; };
  w.channels = static_cast<uint16_t>(b[22] | b[23] << 8);
  w.rate = u32(24);
  w.bits = static_cast<uint16_t>(b[34] | b[35] << 8);
  const uint32_t data = u32(40);
  // If the header claims more data than the file holds, rate and channels are set but left stays
  // empty.
  if (w.channels == 0 || 44 + static_cast<size_t>(data) > b.size()) return w;
  // Steps over whole sample frames, 4 bytes each in stereo, and reads only the first channel. A
  // partial frame at the end is dropped.
  for (size_t at = 44; at + 2 * w.channels <= 44 + static_cast<size_t>(data); at += 2u * w.channels)
    w.left.push_back(static_cast<float>(static_cast<int16_t>(b[at] | b[at + 1] << 8)) / 32768.0f);
  return w;
}

// Samples [from, to) of a signal, by game frames.
inline std::vector<float> Frames(const std::vector<float>& x, int from, int to) {
  // Both ends are clamped to the signal, so a window past its end comes out short or empty. Frames
  // 2 to 30 are samples 1470 to 22049. The start must not lie after the end.
  const size_t a = std::min(x.size(), static_cast<size_t>(from) * kFrameSamples);
  const size_t b = std::min(x.size(), static_cast<size_t>(to) * kFrameSamples);
  return std::vector<float>(x.begin() + static_cast<long>(a), x.begin() + static_cast<long>(b));
}

inline double Rms(const std::vector<float>& x) {
  double sum = 0;
  for (float v : x) sum += double(v) * v;
  // A sine of amplitude A gives A / 1.414, and an empty signal counts as silence.
  return x.empty() ? 0.0 : std::sqrt(sum / x.size());
}

// Power of one frequency (Goertzel, Hann window).
inline double Power(const std::vector<float>& x, double freq, int rate) {
  const double w = 2.0 * kPi * freq / rate;
  const double c = 2.0 * std::cos(w);
  double s1 = 0, s2 = 0;
  const size_t n = x.size();
  for (size_t i = 0; i < n; i++) {
    // The window fades both ends to zero, so a tone cut off mid-cycle leaks less into other
    // frequencies. It divides by n - 1, so the signal must not be a single sample.
    const double hann = 0.5 - 0.5 * std::cos(2.0 * kPi * i / (n - 1));
    const double s = x[i] * hann + c * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  // The squared magnitude follows from the last two states alone. It grows with the signal's
  // length, so compare results only for the same samples.
  return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// The strongest frequency between 50 Hz and 4 kHz, to half a hertz.
inline double DominantFrequency(const std::vector<float>& x, int rate = kRate) {
  // Starting at -1 lets even zero power win, so pure silence answers 50, the first frequency
  // tried.
  double best = 0, bestPower = -1;
  // The 5 Hz steps find the peak and the second pass refines it. Long signals have narrow peaks,
  // about 2 Hz wide for two seconds, so a test tone should lie on a step, as 440 does.
  for (double f = 50; f <= 4000; f += 5) {
    const double p = Power(x, f, rate);
    if (p > bestPower) bestPower = p, best = f;
  }
  const double around = best;
  for (double f = around - 5; f <= around + 5; f += 0.5) {
    const double p = Power(x, f, rate);
    if (p > bestPower) bestPower = p, best = f;
  }
  return best;
}

// A started audio system over a WAV file endpoint, torn down after each test.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CaptureConsole();
    g_CommandLine.audioOn = true;
    // Process id and test name keep test processes running side by side apart. The name of a
    // parameterised test contains a slash, so the path can be nested and needs create_directories.
    m_Dir = std::filesystem::temp_directory_path() /
            ("tessarine_audio_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(m_Dir);
    std::filesystem::create_directories(m_Dir);
    m_Wav = (m_Dir / "out.wav").string();
    Code_Function_Free();
    Function_Sound_Register();
  }
  void TearDown() override {
    // Playback ends first, then the sounds go, then the game file they were loaded from. Sound_End
    // runs a second time here after a test that called Finish.
    Sound_End();
    Sound_FreeAll();
    GameFile_Free();
    Code_Function_Free();
    AudioOut_Select(AudioOutKind::None, nullptr);
    g_CommandLine.audioOn = true;
    console_capture::ReleaseConsole();
    // With an error code, a failed removal does not throw out of the teardown.
    std::error_code ec;
    std::filesystem::remove_all(m_Dir, ec);
  }

  // Loads the sounds and starts both systems on the WAV endpoint.
  void Start(const std::vector<PackSound>& sounds) {
    // A failed ASSERT leaves only Start; the test body carries on after it. The endpoint has to be
    // chosen before the systems are prepared.
    ASSERT_EQ(LoadGame(SoundGame(sounds)), 1) << ConsoleText();
    AudioOut_Select(AudioOutKind::WavFile, m_Wav.c_str());
    Sound_PrepareSystems();
    Audio_PrepareSounds();
    ASSERT_TRUE(g_Audio.on) << ConsoleText();
  }

  static void Tick(int frames) {
    // Each tick adds one game frame, 735 stereo samples, to the WAV file, however little real time
    // has passed.
    for (int i = 0; i < frames; i++) Sound_Tick();
  }

  // Ends the run and reads what was mixed.
  MixedWav Finish() {
    // Mixing has to be over before the file is read, as the reader relies on the lengths in its
    // header.
    Sound_End();
    return ReadMixedWav(m_Wav);
  }

  std::filesystem::path m_Dir;
  std::string m_Wav;
};

}  // namespace audio_test
