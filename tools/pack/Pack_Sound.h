// SOND and AUDO: the game's sounds. SOND holds one record per sound (name,
// kind, extension, file name, effects, volume, pan, audio group, AUDO index);
// AUDO holds the file image (WAV or Ogg Vorbis) of every sound that is not
// streamed from its own file. A streamed sound's file is written beside the
// game file instead. This header stands on its own, so that the game model
// (Pack_Game.h) can hold the sounds.
#pragma once

#include <json-c/json.h>

#include <cstdint>
#include <string>
#include <vector>

class PackImage;

// Kinds as the runner reads them.
constexpr int32_t kPackSoundWav = 0;          // uncompressed (WAV)
constexpr int32_t kPackSoundOggStream = 100;  // Ogg played from its own file
constexpr int32_t kPackSoundOggMemory = 102;  // Ogg held in memory, decoded while playing
constexpr int32_t kPackSoundOggDecode = 103;  // Ogg decoded into a buffer when prepared

struct PackSound {
  bool present = true;          // false: an empty slot (offset 0), no AUDO entry
  std::string name;             // the sound's name (audio_get_name, asset lookups)
  int32_t kind = kPackSoundWav;
  std::string extension;        // with its dot: ".wav", ".ogg"
  std::string fileName;         // the source file's name, without folders
  int32_t effects = 0;
  float volume = 1.0f;
  float pan = 0.0f;
  int32_t group = 0;            // audio group
  std::vector<uint8_t> data;    // the file image
  // The older sound system's layout (options "new_audio": false).
  int32_t olderKind = 0;        // 0 normal, 1 background music, 2 3D, 3 multimedia
  bool preload = true;
  bool besideGame = false;      // not WAV: written beside game.win, played by file name
};

// Reads the "sounds" array of project.json (see README.md) and the files it
// names, relative to projectDir. newAudio false reads them for the older
// sound system: WAV files, or any other file (music) that is written beside
// the game. Throws PackError naming the fault.
std::vector<PackSound> Pack_ReadSounds(json_object* sounds, const std::string& projectDir, bool newAudio = true);

// Writes SOND: u32 count, count u32 record offsets (0 for an empty slot),
// then the nine-word records. Writes nothing for no sounds. AUDO indices are given in sound order
// to every sound that has an entry. The older layout's record holds the
// preload word where the audio system's holds the audio group.
// grouped: the game has audio groups, and each group's sounds take indices of
// their own group's AUDO (the game file's for group 0).
void PackChunk_SONDSounds(PackImage& image, const std::vector<PackSound>& sounds, bool newAudio = true,
                          bool grouped = false);
// Writes AUDO: u32 count, count u32 entry offsets, then each entry as a u32
// byte length and the bytes (each entry starts on a 4-byte boundary). Writes
// nothing when no sound has an entry. Must follow SOND in the file.
// grouped: only the sounds of group 0.
void PackChunk_AUDOSounds(PackImage& image, const std::vector<PackSound>& sounds, bool grouped = false);
// Reads the "audio_groups" array of project.json: the names of the groups,
// group 0 first. Every sound's group must be one of them. Throws PackError.
std::vector<std::string> Pack_ReadAudioGroups(json_object* groups, const std::vector<PackSound>& sounds);
// Writes AGRP: u32 count, count u32 record offsets, each record one u32 name
// offset. Writes nothing for no groups.
void PackChunk_AGRPGroups(PackImage& image, const std::vector<std::string>& groups);
// The file of one audio group: "FORM", its length, then an AUDO chunk whose
// entry offsets count from the start of this file.
std::vector<uint8_t> Pack_AudioGroupFile(const std::vector<PackSound>& sounds, int32_t group);
// Writes "audiogroup%d.dat" into outDir for every group from 1 on.
void Pack_WriteAudioGroupFiles(const std::vector<PackSound>& sounds, const std::vector<std::string>& groups,
                               const std::string& outDir);
// Writes each streamed sound's file, and each older-layout music file, into outDir under its file name. Throws
// PackError when a file cannot be written.
void Pack_WriteSoundFiles(const std::vector<PackSound>& sounds, const std::string& outDir);
