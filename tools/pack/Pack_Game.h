// The packer's model of a game and the image it writes. A project folder is
// read into a PackGame (Pack_Project.cpp); Pack_WriteGame lays the game out as
// one "FORM" container, one chunk writer per chunk tag (Pack_<TAG>.cpp), in
// the order the runner's loaders rely on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Pack_Background.h"
#include "Pack_Code.h"
#include "Pack_Font.h"
#include "Pack_Path.h"
#include "Pack_SHDR.h"
#include "Pack_Sound.h"
#include "Pack_Sprite.h"
#include "Pack_Texture.h"

struct json_object;

// Any fault in a project or while writing: the message names what is wrong.
// A fault of project.json may say where it lies: the value at fault, or the
// object whose key is at fault; the project reader turns that into
// "project.json:LINE:COLUMN: " and the resource that holds it.
struct PackError : std::runtime_error {
  using std::runtime_error::runtime_error;
  PackError(const std::string& what, const json_object* value, const std::string& keyAtFault = std::string())
      : std::runtime_error(what), at(value), key(keyAtFault) {}
  const json_object* at = nullptr;
  std::string key;  // when set: the key of `at` itself is at fault
};

// Runs read(); a PackError it throws without a place (a file that cannot be
// read, say) gets the place `at`, the value that names the file.
template <typename Read>
auto Pack_ReadAt(const json_object* at, Read read) -> decltype(read()) {
  try {
    return read();
  } catch (const PackError& e) {
    if (e.at != nullptr) throw;
    throw PackError(e.what(), at);
  }
}

// A whole file in, or bytes out to a file (created or emptied); a failure
// throws PackError "cannot read PATH" / "cannot write PATH".
std::vector<uint8_t> Pack_ReadFile(const std::filesystem::path& path);
void Pack_WriteFile(const std::filesystem::path& path, const void* data, size_t size);

// GEN8: the header chunk.
struct PackHeader {
  uint8_t flags = 1;            // bit 0 set: built without debugging
  uint8_t version = 14;         // format (bytecode) version
  std::string name;             // the game's name
  std::string config = "Default";
  std::string projectName;
  std::string displayName;      // written from version 10 on
  uint32_t lastInstanceId = 100000;
  uint32_t lastTileId = 10000000;
  uint32_t gameId = 0;
  uint32_t windowWidth = 800;   // written from version 8 on
  uint32_t windowHeight = 480;
  uint32_t graphicsFlags = 2;
  bool keepAspect = true;       // written as graphics flag 0x10
  uint32_t debuggerPort = 6502; // written from version 14 on
  std::vector<uint32_t> roomOrder;
};

// OPTN: the game's settings and constants.
struct PackOptions {
  bool newLayout = true;
  uint32_t layoutVersion = 2;   // new layout only
  bool fullScreen = false;
  bool newAudio = true;
  bool showCursor = true;
  bool graphicsStartup = false;
  bool abortOnAllErrors = false;
  bool uninitialisedAreErrors = false;
  uint32_t extraFlags = 0;      // further new-layout flag bits, or'ed in as given
  uint32_t windowColour = 0xFFFFFF;
  std::vector<std::pair<std::string, std::string>> constants;
};

// SCPT entries (Pack_SCPT.h).
struct PackScript;

// EXTN: extension packages, their files and the functions game code calls by
// name. A kind-1 file is a library of that name in the installed folder.
struct PackExtensionFunction {
  std::string name;            // called by game code under this name
  std::string external;        // the library's entry point
  int32_t id = 0;              // callable id 500000 + id
  uint32_t callType = 12;      // 12 cdecl, else stdcall
  uint32_t resultType = 2;     // 1 text, else real
  std::vector<uint32_t> argTypes;  // 1 text, else real
};

struct PackExtensionFile {
  std::string name;
  uint32_t kind = 1;           // 1 library, 2 code, 4 no implementation here
  std::string init;            // run before the first room ("" none)
  std::string final;           // run at game end ("" none)
  std::vector<PackExtensionFunction> functions;
};

struct PackExtension {
  bool present = true;         // false: an empty slot
  std::string name;
  std::string firstText;       // "KivoWorks": skipped by the runner
  std::string thirdText;
  std::vector<PackExtensionFile> files;
};

// OBJT: objects, each with its events; an event runs one code unit.
struct PackEvent {
  int32_t kind = 0;        // 0 create ... 10 key release
  int32_t subtype = 0;     // alarm number, step kind, key, other object, ...
  int32_t codeIndex = -1;  // unit of PackGame::code
};

struct PackObject {
  bool present = true;     // false: an empty slot
  std::string name;
  int32_t sprite = -1;
  bool visible = true;
  bool solid = false;
  int32_t depth = 0;
  bool persistent = false;
  int32_t parent = -1;
  int32_t mask = -1;
  std::vector<PackEvent> events;
  // Physics settings: the tool's defaults, off unless "physics" is given.
  bool usesPhysics = false;
  bool sensor = false;
  int32_t shape = 1;  // 0 circle, 1 box, 2 polygon
  float density = 0.5f;
  float restitution = 0.1f;
  int32_t collisionGroup = 0;
  float linearDamping = 0.1f;
  float angularDamping = 0.1f;
  float friction = 0.2f;
  bool awake = true;
  bool kinematic = false;
  std::vector<std::pair<float, float>> shapePoints;
};

// ROOM: rooms with their layers, views, instances and tiles.
struct PackRoomBackground {
  bool visible = false;
  bool foreground = false;
  int32_t index = -1;
  int32_t x = 0;
  int32_t y = 0;
  bool htiled = true;
  bool vtiled = true;
  int32_t hspeed = 0;
  int32_t vspeed = 0;
  bool stretch = false;
};

struct PackRoomView {
  bool visible = false;
  int32_t xview = 0, yview = 0, wview = 640, hview = 480;
  int32_t xport = 0, yport = 0, wport = 640, hport = 480;
  int32_t hborder = 32, vborder = 32;
  int32_t hspeed = -1, vspeed = -1;
  int32_t object = -1;
};

struct PackRoomInstance {
  int32_t x = 0;
  int32_t y = 0;
  int32_t object = 0;
  int32_t id = 0;          // 0: the next id after the last one given
  int32_t codeIndex = -1;  // creation code unit, -1 none
  float xscale = 1.0f;
  float yscale = 1.0f;
  uint32_t colour = 0xFFFFFFFFu;  // blend in the low 24 bits, alpha in the top byte
  float rotation = 0.0f;
};

struct PackRoomTile {
  int32_t x = 0, y = 0;
  int32_t background = -1;
  int32_t left = 0, top = 0, width = 0, height = 0;
  int32_t depth = 0;
  int32_t id = 0;          // 0: the next tile id
  float xscale = 1.0f;
  float yscale = 1.0f;
  uint32_t colour = 0xFFFFFFFFu;
};

struct PackRoom {
  bool present = true;
  std::string name;
  std::string caption;
  int32_t width = 640;
  int32_t height = 480;
  int32_t speed = 30;
  bool persistent = false;
  int32_t colour = 0xC0C0C0;
  bool showColour = true;
  int32_t codeIndex = -1;  // creation code unit
  bool viewsEnabled = false;
  bool clearViewBackground = false;
  bool clearDisplay = true;
  bool physics = false;
  float gravityX = 0.0f;
  float gravityY = 10.0f;
  float pixelToMetre = 0.1f;
  std::vector<PackRoomBackground> backgrounds;
  std::vector<PackRoomView> views;
  std::vector<PackRoomInstance> instances;
  std::vector<PackRoomTile> tiles;
};

// TMLN: timelines; a moment runs one code unit.
struct PackMoment {
  int32_t time = 0;
  int32_t codeIndex = -1;
};

struct PackTimeline {
  bool present = true;
  std::string name;
  std::vector<PackMoment> moments;
};

struct PackGame {
  PackGame();
  ~PackGame();
  PackGame(const PackGame&);
  PackGame(PackGame&&) noexcept;
  PackGame& operator=(const PackGame&);
  PackGame& operator=(PackGame&&) noexcept;

  PackHeader header;
  PackOptions options;
  std::vector<std::string> strings;       // STRG entries 0.. in this order (".s" operands index them)
  std::vector<PackCodeUnit> code;         // CODE entries in this order
  // Code is written as text for the runner to compile when it loads the game:
  // no CODE, VARI or FUNC chunk, and every record that names a unit holds the
  // offset of its text instead of its CODE index.
  bool codeText = false;
  // A name read but never set fails the pack instead of being warned of
  // (--strict, or "strict": true in project.json).
  bool strict = false;
  // options.ini beside the game: section -> (key, value) in order. Empty: no file.
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> ini;
  std::vector<PackExtension> extensions;  // EXTN
  std::vector<PackScript> scripts;        // SCPT entries in index order
  std::vector<PackTimeline> timelines;    // TMLN
  std::vector<PackObject> objects;        // OBJT
  std::vector<PackRoom> rooms;            // ROOM
  std::vector<PackSound> sounds;          // SOND and AUDO
  std::vector<std::string> audioGroups;   // AGRP: group names, index = group (none: every sound in group 0)
  std::vector<PackSprite> sprites;        // SPRT
  std::vector<PackBackground> backgrounds;  // BGND
  std::vector<PackPath> paths;            // PATH
  std::vector<PackFont> fonts;            // FONT
  std::vector<PackShader> shaders;        // SHDR
  PackTextures textures;                  // TPAG and TXTR: every picture of sprites, backgrounds and fonts
  // What the pack found doubtful without failing ("FILE:LINE: warning: ...").
  std::vector<std::string> warnings;
};

// The image being written. Texts are written as offsets whose value is known
// only once STRG is laid out: StringRef leaves a placeholder and a fix-up.
class PackImage {
 public:
  std::vector<uint8_t> bytes;

  uint32_t Pos() const { return static_cast<uint32_t>(bytes.size()); }
  void U8(uint8_t v) { bytes.push_back(v); }
  void U16(uint16_t v);
  void U32(uint32_t v);
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void U64(uint64_t v);
  void F32(float v);  // the float's bits as a u32
  void Raw(const void* data, size_t size);
  void Zero(size_t count) { bytes.insert(bytes.end(), count, 0); }
  // Zero bytes up to the next multiple of alignment.
  void Align(uint32_t alignment);
  void PatchU32(uint32_t at, uint32_t v);
  uint32_t ReadU32(uint32_t at) const;

  // A u32 count and a zeroed table of count u32 record offsets; returns where
  // the table starts. PatchOffset sets entry i to the current position, where
  // record i begins; entries left alone stay 0 (an empty slot).
  uint32_t OffsetTable(size_t count);
  void PatchOffset(uint32_t table, size_t i) { PatchU32(table + 4 * static_cast<uint32_t>(i), Pos()); }

  // Writes a u32 that will hold the offset of the text (its first character).
  void StringRef(const std::string& text);
  // The same, or 0 for an empty text.
  void StringRefOrNone(const std::string& text);
  // Index of a text in STRG (added at the end when new).
  uint32_t Intern(const std::string& text);

  // A chunk: tag and a length word patched by EndChunk.
  uint32_t BeginChunk(const char* tag);
  void EndChunk(uint32_t start);

  // Texts in STRG order and the fix-ups waiting for their offsets.
  std::vector<std::string> strings;
  std::map<std::string, uint32_t> stringIndex;
  std::vector<std::pair<uint32_t, std::string>> stringFixups;

  // Where the CODE writer placed each unit's first bytecode byte (file offsets).
  std::vector<uint32_t> codeStart;
};

struct json_object;

// One writer per chunk; a writer that has nothing to write writes nothing.
using PackChunkWriter = void (*)(PackImage& image, const PackGame& game);
void PackChunk_GEN8(PackImage& image, const PackGame& game);
void PackChunk_OPTN(PackImage& image, const PackGame& game);
void PackChunk_EXTN(PackImage& image, const PackGame& game);
// Reads the "extensions" section of project.json into game.extensions.
void Pack_ReadExtensions(json_object* root, PackGame& game);
void PackChunk_CODE(PackImage& image, const PackGame& game);
void PackChunk_VARI(PackImage& image, const PackGame& game);
void PackChunk_FUNC(PackImage& image, const PackGame& game);
void PackChunk_STRG(PackImage& image, const PackGame& game);
void PackChunk_SCPT(PackImage& image, const PackGame& game);
void PackChunk_TMLN(PackImage& image, const PackGame& game);
void PackChunk_OBJT(PackImage& image, const PackGame& game);
void PackChunk_ROOM(PackImage& image, const PackGame& game);

// The word of a record that names a unit's code: the unit's CODE index (-1
// none, and 0 in a game without code), or with code text the offset of the
// unit's text (0 none).
void Pack_CodeWord(PackImage& image, const PackGame& game, int32_t codeIndex);

// The whole file. Throws PackError.
std::vector<uint8_t> Pack_WriteGame(const PackGame& game);
// The debug-information file of a game whose code was compiled from text:
// per CODE entry its line table (DBGI) and its text (SCPT), so run-time
// errors name the line. Empty when no unit has a line table. A game written
// as code text gets one too, without line tables: its records name the text's
// offset in the game file, whose bytes gameFile holds (Pack_WriteGame's).
std::vector<uint8_t> Pack_WriteDebugFile(const PackGame& game, const std::vector<uint8_t>& gameFile = {});
// The text of options.ini (empty when the game has none).
std::string Pack_WriteIni(const PackGame& game);

// Reads PROJECT_DIR/project.json and the files it names. Throws PackError.
PackGame Pack_ReadProject(const std::string& projectDir, bool codeText = false, bool strict = false);
// Parses project.json text; files are looked up under projectDir. Code text
// files (".code") are compiled by the runner's compiler into units of
// PackGame::code; a compile error fails with "UNIT: Error in code at line ...".
// With codeText the texts are kept uncompiled (PackGame::codeText), and a
// project with assembled units is refused. With strict (or "strict": true in
// the project) a name read but never set fails with its lines
// ("FILE:LINE:COLUMN: error: NAME is read but never set..."). Throws PackError.
PackGame Pack_ParseProject(const std::string& jsonText, const std::string& projectDir, bool codeText = false,
                           bool strict = false);

// Packs a project: outPath is a directory (game.win and options.ini inside it)
// or a file name ending in ".win" (options.ini beside it); code compiled from
// text gets its debug-information file beside the game file (game.kvdebug for
// game.win); codeText writes the code as text; strict fails the pack on a name
// read but never set. Returns false with a message on failure.
// What a finished pack reports: the resources packed, the game file and its
// size in bytes.
struct PackSummary {
  size_t resources = 0;
  std::string gamePath;
  uint64_t gameBytes = 0;
  std::vector<std::string> warnings;  // PackGame::warnings
};
// The step a pack is at ("reading the project", "writing game.win"...), for
// a progress display; called on the packing thread.
using PackProgress = void (*)(const char* step);
bool Pack_Run(const std::string& projectDir, const std::string& outPath, std::string& error, bool codeText = false,
              PackSummary* summary = nullptr, PackProgress progress = nullptr, bool strict = false);
