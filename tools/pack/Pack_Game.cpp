// Lays out a whole game file: "FORM", its length, then the chunks in the order
// the runner's loaders rely on (the header first; options before the sounds;
// the resources in the order GEN8, OPTN, EXTN, SOND, AGRP, SPRT, BGND, PATH,
// SCPT, SHDR, FONT, TMLN, OBJT, ROOM, DAFL, TPAG, TXTR; CODE before the
// references into it; STRG last, so every name is known when it is written).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Pack_Game.h"
#include "Pack_SCPT.h"

// Defined here, where every member type is complete.
PackGame::PackGame() = default;
PackGame::~PackGame() = default;
PackGame::PackGame(const PackGame&) = default;
PackGame::PackGame(PackGame&&) noexcept = default;
PackGame& PackGame::operator=(const PackGame&) = default;
PackGame& PackGame::operator=(PackGame&&) noexcept = default;

std::vector<uint8_t> Pack_ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PackError("cannot read " + path.string());
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Pack_WriteFile(const std::filesystem::path& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw PackError("cannot write " + path.string());
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) throw PackError("cannot write " + path.string());
}

void Pack_CodeWord(PackImage& image, const PackGame& game, int32_t codeIndex) {
  if (!game.codeText) {
    // Without CODE the runner reads code words as text offsets: 0 is none.
    image.I32(game.code.empty() ? 0 : codeIndex);
  } else if (codeIndex < 0) {
    image.U32(0);
  } else {
    image.StringRefOrNone(game.code.at(static_cast<size_t>(codeIndex)).text);
  }
}

namespace {

struct ChunkEntry {
  const char* tag;
  PackChunkWriter writer;
};

// A new chunk writer is one more file of tools/pack and one more line here.
const ChunkEntry kChunks[] = {
    {"GEN8", PackChunk_GEN8},
    {"OPTN", PackChunk_OPTN},
    {"EXTN", PackChunk_EXTN},
    {"SOND", [](PackImage& i, const PackGame& g) {
       PackChunk_SONDSounds(i, g.sounds, g.options.newAudio, !g.audioGroups.empty());
     }},
    {"AGRP", [](PackImage& i, const PackGame& g) { PackChunk_AGRPGroups(i, g.audioGroups); }},
    {"SPRT", [](PackImage& i, const PackGame& g) { PackChunk_SPRTSprites(i, g.sprites, g.textures); }},
    {"BGND", [](PackImage& i, const PackGame& g) { PackChunk_BGNDBackgrounds(i, g.backgrounds, g.textures); }},
    {"PATH", [](PackImage& i, const PackGame& g) { PackChunk_PATHPaths(i, g.paths); }},
    {"SCPT", PackChunk_SCPT},
    {"SHDR", PackChunk_SHDR},
    {"FONT", [](PackImage& i, const PackGame& g) { PackChunk_FONTFonts(i, g.fonts, g.textures); }},
    {"TMLN", PackChunk_TMLN},
    {"OBJT", PackChunk_OBJT},
    {"ROOM", PackChunk_ROOM},
    {"TPAG", [](PackImage& i, const PackGame& g) { g.textures.WriteTPAG(i); }},
    {"TXTR", [](PackImage& i, const PackGame& g) { g.textures.WriteTXTR(i); }},
    {"AUDO", [](PackImage& i, const PackGame& g) { PackChunk_AUDOSounds(i, g.sounds, !g.audioGroups.empty()); }},
    {"CODE", PackChunk_CODE},
    {"VARI", PackChunk_VARI},
    {"FUNC", PackChunk_FUNC},
    {"STRG", PackChunk_STRG},
};

}  // namespace

std::vector<uint8_t> Pack_WriteGame(const PackGame& game) {
  PackImage image;
  // The project's strings take the first STRG indices.
  for (const std::string& text : game.strings) {
    if (image.stringIndex.count(text) != 0) throw PackError("string listed twice: " + text);
    image.Intern(text);
  }
  image.Raw("FORM", 4);
  image.U32(0);
  for (const ChunkEntry& chunk : kChunks) chunk.writer(image, game);
  if (!image.stringFixups.empty()) throw PackError("internal: a text was referenced after STRG");
  image.PatchU32(4, image.Pos() - 8);
  return std::move(image.bytes);
}

std::string Pack_WriteIni(const PackGame& game) {
  std::string text;
  for (const auto& [section, keys] : game.ini) {
    text += "[" + section + "]\r\n";
    for (const auto& [key, value] : keys) text += key + "=" + value + "\r\n";
  }
  return text;
}

bool Pack_Run(const std::string& projectDir, const std::string& outPath, std::string& error, bool codeText,
              PackSummary* summary, PackProgress progress, bool strict) {
  const auto step = [progress](const char* text) {
    if (progress != nullptr) progress(text);
  };
  try {
    step("reading the project");
    const PackGame game = Pack_ReadProject(projectDir, codeText, strict);
    step("writing the game file");
    const std::vector<uint8_t> bytes = Pack_WriteGame(game);
    std::filesystem::path gamePath(outPath);
    std::filesystem::path dir;
    if (gamePath.extension() == ".win") {
      dir = gamePath.parent_path();
    } else {
      dir = gamePath;
      gamePath = dir / "game.win";
    }
    if (!dir.empty()) std::filesystem::create_directories(dir);
    Pack_WriteFile(gamePath, bytes.data(), bytes.size());
    // A debug file left by an earlier pack would name the wrong lines.
    std::filesystem::path debugPath = gamePath;
    debugPath.replace_extension(".kvdebug");
    step("writing the debug information");
    const std::vector<uint8_t> debug = Pack_WriteDebugFile(game, bytes);
    if (!debug.empty()) {
      Pack_WriteFile(debugPath, debug.data(), debug.size());
    } else {
      std::filesystem::remove(debugPath);
    }
    step("writing the sound and shader files");
    Pack_WriteSoundFiles(game.sounds, dir.string());
    Pack_WriteAudioGroupFiles(game.sounds, game.audioGroups, dir.string());
    Pack_WriteShaderFiles(game.shaders, dir.string());
    const std::string ini = Pack_WriteIni(game);
    if (!ini.empty()) Pack_WriteFile(dir / "options.ini", ini.data(), ini.size());
    if (summary != nullptr) {
      summary->resources = game.sprites.size() + game.sounds.size() + game.backgrounds.size() + game.paths.size() +
                           game.scripts.size() + game.fonts.size() + game.timelines.size() + game.objects.size() +
                           game.rooms.size() + game.shaders.size() + game.extensions.size();
      summary->gamePath = gamePath.string();
      summary->gameBytes = bytes.size();
      summary->warnings = game.warnings;
    }
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}
