// SOND and AUDO from the project's WAV and Ogg files.
#include "Pack_Sound.h"

#include "Pack_Game.h"
#include "Pack_Json.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <set>

namespace {

// Turns the project's sound list into PackSound values and writes those as SOND, AUDO and AGRP
// chunks, separate audio group files and loose sound files. Pack_ReadSounds does the checking and
// loads each file's bytes; the writers only walk the resulting vector. SOND and AUDO exchange no
// data: their indices agree because both walk the same vector in the same order and ask HasEntry
// which sounds count. The vector must therefore stay unchanged from one writer to the next, and
// the grouped argument must be the same for both chunks.
constexpr const char* kWhere = "sounds";

bool IsWav(const std::vector<uint8_t>& d) {
  return d.size() >= 12 && std::memcmp(d.data(), "RIFF", 4) == 0 && std::memcmp(d.data() + 8, "WAVE", 4) == 0;
}

// Tests only the four-byte page tag, so it does not tell which codec the Ogg container holds.
bool IsOgg(const std::vector<uint8_t>& d) { return d.size() >= 4 && std::memcmp(d.data(), "OggS", 4) == 0; }

// A missing key and an explicit JSON null both give the fallback; integers are accepted as well as
// doubles. The range check is written as a negation so that NaN, for which both comparisons are
// false, is refused too.
double Number(json_object* obj, const char* key, double fallback, double lo, double hi, const std::string& where) {
  json_object* value = nullptr;
  if (!json_object_object_get_ex(obj, key, &value) || value == nullptr) return fallback;
  if (!json_object_is_type(value, json_type_int) && !json_object_is_type(value, json_type_double))
    throw PackError(where + ": \"" + key + "\" must be a number");
  const double n = json_object_get_double(value);
  if (!(n >= lo && n <= hi)) throw PackError(where + ": \"" + key + "\" is out of range");
  return n;
}

// Callers keep lo and hi within int32_t, so a value inside the range survives the cast.
int32_t Integer(json_object* obj, const char* key, int32_t fallback, int64_t lo, int64_t hi, const std::string& where) {
  json_object* value = nullptr;
  if (!json_object_object_get_ex(obj, key, &value)) value = nullptr;
  return value == nullptr ? fallback : static_cast<int32_t>(PackJson_Int(value, key, lo, hi, where));
}

// Decides both whether SOND hands out an index and whether WriteAUDO stores the bytes. Changing
// the test in one place only would shift the AUDO index of later sounds.
bool HasEntry(const PackSound& sound) {
  return sound.present && sound.kind != kPackSoundOggStream && !sound.besideGame && !sound.data.empty();
}

// An empty slot keeps the default WAV kind and besideGame false, so it is never written as a file.
bool WrittenBeside(const PackSound& sound) { return sound.kind == kPackSoundOggStream || sound.besideGame; }

}  // namespace

std::vector<PackSound> Pack_ReadSounds(json_object* sounds, const std::string& projectDir, bool newAudio) {
  std::vector<PackSound> out;
  if (sounds == nullptr) return out;
  if (!json_object_is_type(sounds, json_type_array)) throw PackError("project.json: \"sounds\" has the wrong type");
  std::set<std::string> names;
  for (size_t i = 0; i < json_object_array_length(sounds); i++) {
    json_object* entry = json_object_array_get_idx(sounds, i);
    if (entry == nullptr) {
      // The slot is kept rather than skipped, so later sounds keep their position in the list as
      // their index.
      out.emplace_back().present = false;
      continue;
    }
    if (!json_object_is_type(entry, json_type_object)) throw PackError("sounds: every entry is an object or null");
    json_object_object_foreach(entry, key, value) {
      (void)value;
      // The two layouts accept different keys: "ogg" and "group" belong to the newer one, "kind"
      // and "preload" to the older. A key of the other layout fails as unknown instead of being
      // ignored.
      static const std::set<std::string> kKeys = {"name", "file", "ogg", "volume", "pan", "group", "effects"};
      static const std::set<std::string> kOlderKeys = {"name", "file", "volume", "pan", "effects", "kind", "preload"};
      if ((newAudio ? kKeys : kOlderKeys).count(key) == 0)
        throw PackError(std::string("sounds: unknown key \"") + key + "\"");
    }
    PackSound sound;
    json_object* name = PackJson_Member(entry, "name", json_type_string, kWhere);
    json_object* file = PackJson_Member(entry, "file", json_type_string, kWhere);
    if (name == nullptr || file == nullptr) throw PackError("sounds: an entry needs \"name\" and \"file\"");
    sound.name = json_object_get_string(name);
    const std::string where = "sound " + sound.name;
    if (sound.name.empty()) throw PackError("sounds: an empty name");
    const std::filesystem::path path = std::filesystem::path(projectDir) / json_object_get_string(file);
    sound.fileName = path.filename().string();
    sound.extension = path.extension().string();
    sound.data = Pack_ReadAt(file, [&] { return Pack_ReadFile(path); });
    if (!newAudio) {
      sound.olderKind = Integer(entry, "kind", 0, 0, 3, where);
      if (json_object* preload = PackJson_Member(entry, "preload", json_type_boolean, where))
        sound.preload = json_object_get_boolean(preload) != 0;
      // The older layout accepts any content: what is not WAV gets no AUDO entry and goes out as
      // its own file. The kind field stays at its default here, so besideGame alone makes that
      // choice.
      sound.besideGame = !IsWav(sound.data);
    } else if (IsWav(sound.data)) {
      sound.kind = kPackSoundWav;
      if (PackJson_Member(entry, "ogg", json_type_string, where) != nullptr)
        throw PackError(where + ": \"ogg\" is for Ogg Vorbis files");
    } else if (IsOgg(sound.data)) {
      std::string mode = "memory";
      if (json_object* ogg = PackJson_Member(entry, "ogg", json_type_string, where)) mode = json_object_get_string(ogg);
      if (mode == "memory")
        sound.kind = kPackSoundOggMemory;
      else if (mode == "decode")
        sound.kind = kPackSoundOggDecode;
      else if (mode == "stream")
        sound.kind = kPackSoundOggStream;
      else
        throw PackError(where + ": \"ogg\" is \"memory\", \"decode\" or \"stream\"");
    } else {
      throw PackError(where + ": " + path.string() + " is neither a WAV nor an Ogg file");
    }
    // Bounds the length before WriteAUDO casts it to the 32-bit length word.
    if (sound.data.size() > 0x7FFFFFFFu) throw PackError(where + ": the file is too large");
    sound.volume = static_cast<float>(Number(entry, "volume", 1.0, 0.0, 1.0, where));
    sound.pan = static_cast<float>(Number(entry, "pan", 0.0, -1.0, 1.0, where));
    sound.group = Integer(entry, "group", 0, 0, INT32_MAX, where);
    sound.effects = Integer(entry, "effects", 0, 0, INT32_MAX, where);
    // Names must be unique among the entries that are present; empty slots never reach this set.
    if (!names.insert(sound.name).second) throw PackError("sounds: \"" + sound.name + "\" is listed twice");
    out.push_back(std::move(sound));
  }
  return out;
}

void PackChunk_SONDSounds(PackImage& image, const std::vector<PackSound>& sounds, bool newAudio, bool grouped) {
  if (sounds.empty()) return;
  const uint32_t chunk = image.BeginChunk("SOND");
  const uint32_t table = image.OffsetTable(sounds.size());
  // Next free AUDO index for each group; operator[] starts a new group at 0. For sounds in groups
  // 0, 1, 0 the indices are 0, 0, 1 when grouped, and 0, 1, 2 when not, because then all share key
  // 0.
  std::map<int32_t, int32_t> nextEntry;
  for (size_t i = 0; i < sounds.size(); i++) {
    const PackSound& sound = sounds[i];
    if (!sound.present) continue;
    image.PatchOffset(table, i);
    image.StringRef(sound.name);
    image.I32(newAudio ? sound.kind : sound.olderKind);
    image.StringRefOrNone(sound.extension);
    image.StringRefOrNone(sound.fileName);
    image.I32(sound.effects);
    image.F32(sound.volume);
    image.F32(sound.pan);
    image.I32(newAudio ? sound.group : (sound.preload ? 1 : 0));
    // -1 marks a sound without an AUDO entry, and it does not use up an index.
    image.I32(HasEntry(sound) ? nextEntry[grouped ? sound.group : 0]++ : -1);
  }
  image.EndChunk(chunk);
}

namespace {

// The AUDO chunk of the sounds of one group (all sounds when not grouped).
void WriteAUDO(PackImage& image, const std::vector<PackSound>& sounds, bool grouped, int32_t group) {
  std::vector<const PackSound*> entries;
  for (const PackSound& sound : sounds)
    if (HasEntry(sound) && (!grouped || sound.group == group)) entries.push_back(&sound);
  // A group without entries gets no chunk at all, not an empty one.
  if (entries.empty()) return;
  const uint32_t chunk = image.BeginChunk("AUDO");
  const uint32_t table = image.OffsetTable(entries.size());
  for (size_t i = 0; i < entries.size(); i++) {
    // Padding must come before PatchOffset, so that the offset names the aligned length word. An
    // entry at position 100 with 5 bytes of data ends at 109, and the next one starts at 112.
    image.Align(4);
    image.PatchOffset(table, i);
    image.U32(static_cast<uint32_t>(entries[i]->data.size()));
    image.Raw(entries[i]->data.data(), entries[i]->data.size());
  }
  image.EndChunk(chunk);
}

}  // namespace

void PackChunk_AUDOSounds(PackImage& image, const std::vector<PackSound>& sounds, bool grouped) {
  WriteAUDO(image, sounds, grouped, 0);
}

// The caller must pass a JSON array. With an empty array the group check is skipped and any group
// number passes; with two names, group 2 is refused.
std::vector<std::string> Pack_ReadAudioGroups(json_object* groups, const std::vector<PackSound>& sounds) {
  std::vector<std::string> names;
  for (size_t i = 0; i < json_object_array_length(groups); i++) {
    json_object* name = json_object_array_get_idx(groups, i);
    if (!json_object_is_type(name, json_type_string)) throw PackError("audio_groups: every entry is a name");
    names.push_back(json_object_get_string(name));
  }
  for (const PackSound& sound : sounds)
    if (!names.empty() && static_cast<size_t>(sound.group) >= names.size())
      throw PackError("sound " + sound.name + ": group " + std::to_string(sound.group) + " is not in audio_groups");
  return names;
}

void PackChunk_AGRPGroups(PackImage& image, const std::vector<std::string>& groups) {
  if (groups.empty()) return;
  const uint32_t chunk = image.BeginChunk("AGRP");
  const uint32_t table = image.OffsetTable(groups.size());
  for (size_t i = 0; i < groups.size(); i++) {
    image.PatchOffset(table, i);
    image.StringRefOrNone(groups[i]);
  }
  image.EndChunk(chunk);
}

// Uses a fresh image, so positions count from this file's own start. AUDO holds no string
// references, so no STRG pass is needed to finish it.
std::vector<uint8_t> Pack_AudioGroupFile(const std::vector<PackSound>& sounds, int32_t group) {
  PackImage image;
  image.Raw("FORM", 4);
  image.U32(0);
  WriteAUDO(image, sounds, true, group);
  // The length leaves out the tag and the length word itself, 8 bytes together. A group without
  // entries gives an 8-byte file with length 0.
  image.PatchU32(4, image.Pos() - 8);
  return std::move(image.bytes);
}

void Pack_WriteAudioGroupFiles(const std::vector<PackSound>& sounds, const std::vector<std::string>& groups,
                               const std::string& outDir) {
  // Group 0 is skipped because its sounds are in the game file's own AUDO. Groups without sounds
  // still get a file.
  for (size_t g = 1; g < groups.size(); g++) {
    const std::vector<uint8_t> file = Pack_AudioGroupFile(sounds, static_cast<int32_t>(g));
    Pack_WriteFile(std::filesystem::path(outDir) / ("audiogroup" + std::to_string(g) + ".dat"), file.data(),
                   file.size());
  }
}

void Pack_WriteSoundFiles(const std::vector<PackSound>& sounds, const std::string& outDir) {
  for (const PackSound& sound : sounds) {
    if (!WrittenBeside(sound)) continue;
    Pack_WriteFile(std::filesystem::path(outDir) / sound.fileName, sound.data.data(), sound.data.size());
  }
}
