// Loading the game data file: the image, the two passes over its chunks, the
// chunks loaded here, and finding the debug-information file.
#include "Files/Startup/Runner_Load.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Code/VM_Bytecode.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Variable_Main.h"
#include "Files/Debug/Debug_File.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Font/Font_Main.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Shader_Load.h"
#include "Files/Base/LoadSave.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Startup/Runner_Main.h"
#include "Files/Startup/Runner_Options.h"
#include "Files/Code/Script_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/timeline/TimeLine_Main.h"
#include "Memory/MemoryManager.h"

RunnerExitHook g_pRunnerExitHook = nullptr;

namespace {

// The body of the CODE chunk: reference chains must stay inside it.
uint32_t s_CodeStart = 0;
uint32_t s_CodeEnd = 0;

constexpr uint32_t kChunkHeader = 8;
constexpr uint32_t kRefEntrySize = 12;
constexpr uint32_t kTPAGTextureField = 20;
// Header fields beyond offset 100 exist for versions 10 to 14; from 15 on the
// room order stands at 100 and those fields are not present.
constexpr uint8_t kLastLongHeaderVersion = 14;

bool TagIs(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

void TagText(const uint8_t* p, char out[5]) {
  std::memcpy(out, p, 4);
  out[4] = 0;
}

// One row per chunk tag the runner knows: what the header pass does with the
// chunk (scan) and what the loader pass does with it (load). A null scan or
// load is a chunk that pass skips; a tag without a row is refused by the
// loader pass. Both passes take the chunks in the file's order.
using ChunkScan = void (*)(uint8_t* body, uint32_t length, uint8_t* file, uint32_t size);
using ChunkLoad = void (*)(uint8_t* body, uint32_t length, uint8_t* file);
struct ChunkRow {
  const char* tag;
  ChunkScan scan;
  ChunkLoad load;
};
const ChunkRow* Chunk_Row(const uint8_t* tag);
void Scan_Code(uint8_t* body, uint32_t length, uint8_t* file, uint32_t size);

bool HeaderHasLongField(uint8_t version, uint8_t from) {
  return version >= from && version <= kLastLongHeaderVersion;
}

// Sets the image a pass walks and checks its frame: the container length and
// every chunk inside the file. Also finds the CODE chunk's body.
bool Frame_Check(uint8_t* file, uint32_t size) {
  GameFile_SetFrame(file, size);
  GameFile_SetStep("the chunk table");
  s_CodeStart = s_CodeEnd = 0;
  if (file == nullptr || size < kChunkHeader) {
    GameFile_Corrupt("the file is too short for a container");
    return false;
  }
  if (GameFile_U32(file + 4) != size - kChunkHeader) {
    GameFile_Corrupt("the container length does not match the file size");
    return false;
  }
  bool codeFound = false;
  for (uint32_t at = kChunkHeader; at < size;) {
    if (size - at < kChunkHeader) {
      GameFile_Corrupt("a chunk header is cut off at the end of the file");
      return false;
    }
    const uint32_t length = GameFile_U32(file + at + 4);
    if (length > size - at - kChunkHeader) {
      char tag[5];
      TagText(file + at, tag);
      char reason[96];
      std::snprintf(reason, sizeof reason, "chunk %s runs past the end of the file", tag);
      GameFile_Corrupt(reason);
      return false;
    }
    const ChunkRow* row = codeFound || length == 0 ? nullptr : Chunk_Row(file + at);
    if (row != nullptr && row->scan == Scan_Code) {
      codeFound = true;
      s_CodeStart = at + kChunkHeader;
      s_CodeEnd = s_CodeStart + length;
    }
    at += kChunkHeader + length;
  }
  return true;
}

// The header chunk must hold every field its version reads and its room order.
bool Header_Check(const uint8_t* body, uint32_t length) {
  if (length < 2) return false;
  const uint8_t version = body[1];
  const uint32_t order = GEN8_RoomOrderOffset(version);
  if (static_cast<uint64_t>(order) + 4 > length) return false;
  const uint32_t count = GameFile_U32(body + order);
  return count <= (length - order - 4) / 4;
}

const char* Header_Text(const uint8_t* body, uint32_t at, bool* bad) {
  return GameFile_Text(GameFile_U32(body + at), bad);
}

char* DupText(const char* text) { return text != nullptr ? strdup(text) : nullptr; }

// The header fields both passes read; false (the file marked damaged) when the
// chunk is too short for its version.
bool Header_ReadShared(uint8_t* body, uint32_t length) {
  if (!Header_Check(body, length)) {
    GameFile_Corrupt("the header chunk is too short for its version");
    return false;
  }
  const uint8_t version = body[1];
  g_GameFile.bytecodeVersion = version;
  g_GameFile.gameID = GameFile_U32(body + 20);
  // Bytes 24 to 39 and, from version 8 on, 72 to 95 hold nothing the runner
  // uses.
  if (version >= 8) {
    g_GameFile.windowWidth = GameFile_U32(body + 60);
    g_GameFile.windowHeight = GameFile_U32(body + 64);
    g_GameFile.graphicsFlags = GameFile_U32(body + 68);
  }
  return true;
}

// The header pass's reading of the header chunk.
void Header_Read(uint8_t* body, uint32_t length) {
  if (!Header_ReadShared(body, length)) return;
  const uint8_t version = body[1];
  bool bad = false;
  g_GameFile.flags = body[0];
  g_GameFile.pName = Header_Text(body, 4, &bad);
  std::free(g_GameFile.pConfigName);
  g_GameFile.pConfigName = DupText(Header_Text(body, 8, &bad));
  std::free(g_GameFile.pProjectName);
  g_GameFile.pProjectName = length >= 44 ? DupText(Header_Text(body, 40, &bad)) : nullptr;
  const uint32_t graphicsFlags = length >= 72 ? GameFile_U32(body + 68) : 0;
  g_GameFile.storePlatform = (graphicsFlags & 0x1000) != 0 || g_CommandLine.steamSwitch;
  std::free(g_GameFile.pDisplayName);
  g_GameFile.pDisplayName = HeaderHasLongField(version, 10) ? DupText(Header_Text(body, 100, &bad)) : nullptr;
  // The long fields of versions 11 to 13 (bytes 104 to 123) hold nothing the
  // runner uses.
  if (HeaderHasLongField(version, 14)) g_GameFile.debuggerPort = GameFile_U32(body + 124);
  if (bad) GameFile_Corrupt("a header text lies outside the file");
}

// STRG: count, then the record offsets; every text must end inside the file.
void String_TableRead(uint8_t* body, uint32_t length) {
  uint32_t count = 0;
  if (!GameFile_TableCount(body, length, &count)) {
    GameFile_Corrupt("the STRG table runs past its chunk");
    return;
  }
  for (uint32_t i = 0; i < count; i++) {
    const uint32_t record = GameFile_U32(body + 4 + 4 * i);
    if (record == 0) continue;
    bool bad = GameFile_InRange(record, 4) == 0;
    if (!bad) GameFile_Text(record + 4, &bad);
    if (bad) {
      GameFile_Corrupt("a STRG text lies outside the file");
      return;
    }
  }
  g_GameFile.stringCount = count;
  g_GameFile.pStringTable = body + 4;
  ++g_GameFile.stringTextsGeneration;
}

// Walks the occurrence chains of a VARI or FUNC chunk, writing each resolved id
// into the operand word after each occurrence's instruction word.
int References_Patch(uint8_t* body, uint32_t length, bool variables) {
  const char* chunk = variables ? "VARI" : "FUNC";
  char reason[96];
  if (length % kRefEntrySize != 0) {
    std::snprintf(reason, sizeof reason, "the %s chunk is not made of whole entries", chunk);
    GameFile_Corrupt(reason);
    return 1;
  }
  // Each occurrence takes an instruction word and its operand in CODE.
  const uint64_t maxOccurrences = (s_CodeEnd - s_CodeStart) / 8;
  uint64_t occurrences = 0;
  for (uint32_t e = 0; e < length; e += kRefEntrySize) {
    bool bad = false;
    const char* name = GameFile_Text(GameFile_U32(body + e), &bad);
    if (bad || name == nullptr) {
      std::snprintf(reason, sizeof reason, "a %s name lies outside the file", chunk);
      GameFile_Corrupt(reason);
      return 1;
    }
    int32_t id = -1;
    if (variables) {
      id = g_pRunnerVariableFind != nullptr ? g_pRunnerVariableFind(name) : -1;
    } else if (!Code_Function_Find(name, &id)) {
      id = -1;
    }
    if (id < 0) {
      char text[1024];
      std::snprintf(text, sizeof text, variables ? "Error on load\nUnable to find variable %s\n"
                                                 : "Error on load\nUnable to find function %s\n",
                    name);
      Code_ShowError(text, true);
      Runner_Exit(1);
    }
    const int32_t count = GameFile_I32(body + e + 4);
    if (count > 0) occurrences += static_cast<uint64_t>(count);
    if (occurrences > maxOccurrences) {
      std::snprintf(reason, sizeof reason, "%s names more occurrences than the code holds", chunk);
      GameFile_Corrupt(reason);
      return 1;
    }
    int64_t at = GameFile_U32(body + e + 8);
    for (int32_t i = 0; i < count; i++) {
      if (at < s_CodeStart || at + 8 > s_CodeEnd) {
        std::snprintf(reason, sizeof reason, "a %s reference leaves the CODE chunk", chunk);
        GameFile_Corrupt(reason);
        return 1;
      }
      uint8_t* operand = GameFile_Base() + at + 4;
      const uint32_t word = GameFile_U32(operand);
      int64_t distance;
      uint32_t patched;
      if (variables) {
        distance = static_cast<int32_t>(word << 3) >> 3;
        patched = (word & 0xE0000000u) | (static_cast<uint32_t>(id) & 0x1FFFFFFFu);
      } else {
        distance = static_cast<int32_t>(word);
        // A builtin registered once per argument count: the call takes the
        // entry of its own count.
        const uint32_t call = GameFile_U32(GameFile_Base() + at);
        const int32_t target = VM_Opcode(call) == eVM_CALL ? Code_Function_WithArgCount(id, VM_Immediate(call)) : id;
        patched = static_cast<uint32_t>(target);
      }
      for (int b = 0; b < 4; b++) operand[b] = static_cast<uint8_t>(patched >> (8 * b));
      at += distance;
    }
  }
  return 1;
}

// --- The header pass's reading of its chunks ---------------------------------------------------

void Scan_Header(uint8_t* body, uint32_t length, uint8_t*, uint32_t) {
  DebugConsole->Output("Get Header Information\n");
  Header_Read(body, length);
  if (GameFile_IsCorrupt()) return;
  g_GameFile.gameVersion = 800;
  DebugConsole->Output("InitTQLFunctions\n");
  RunnerRegisterFunctions();
}

void Scan_Code(uint8_t* body, uint32_t length, uint8_t* file, uint32_t size) {
  DebugConsole->Output("Code_Load()\n");
  g_GameFile.codeChunkSeen = true;
  if (!Code_Load(body, length, file, size)) GameFile_Corrupt("a CODE entry lies outside its chunk");
}

void Scan_Strings(uint8_t* body, uint32_t length, uint8_t*, uint32_t) {
  DebugConsole->Output("ID_STRG\n");
  String_TableRead(body, length);
}

void Scan_Variables(uint8_t* body, uint32_t length, uint8_t* file, uint32_t) {
  DebugConsole->Output("VARI_Load()\n");
  VARI_Load(body, length, file);
}

// --- The loader pass's loaders of the chunks ------------------------------------------------------

void Load_Header(uint8_t* body, uint32_t length, uint8_t*) { GEN8_Load(body, length); }

void Load_OldHeader(uint8_t* body, uint32_t length, uint8_t*) {
  g_GameFile.gameVersion = 700;
  GEN8_Load(body, length);
}

void Load_Options(uint8_t* body, uint32_t length, uint8_t* file) {
  // The window shows the game's colour from loading on.
  if (Option_Load(body, length, file) != 0) GR_Window_Options_Colour(g_GameOptions.windowColour);
}

void Load_Sounds(uint8_t* body, uint32_t length, uint8_t* file) {
  if (g_GameOptions.newAudio)
    Audio_Load(body, length, file);
  else
    Sound_Init(body, length, file);
}

void Load_AudioGroups(uint8_t* body, uint32_t length, uint8_t* file) {
  if (g_GameOptions.newAudio) AudioGroup_Load(body, length, file);
}

void Load_Waves(uint8_t* body, uint32_t length, uint8_t* file) {
  if (g_GameOptions.newAudio)
    Audio_WAVs(body, length, file, 0);
  else
    Wave_Init(body, length, file);
}

void Load_TexturePages(uint8_t* body, uint32_t length, uint8_t*) {
  g_GameFile.pTPAG = body;
  g_GameFile.tpagLength = length;
}

void Load_Textures(uint8_t* body, uint32_t length, uint8_t*) { TXTR_Load(body, length); }
void Load_Code(uint8_t*, uint32_t, uint8_t*) { Code_Walk(); }

// An area's loader taken as a row's load; its result is not used.
template <int (*Loader)(uint8_t*, uint32_t, uint8_t*)>
void Load_Area(uint8_t* body, uint32_t length, uint8_t* file) {
  Loader(body, length, file);
}

constexpr ChunkRow kChunkRows[] = {
    {"GEN8", Scan_Header, Load_Header},
    {"GEN7", Scan_Header, Load_OldHeader},
    {"GENL", Scan_Header, Load_OldHeader},
    {"OPTN", nullptr, Load_Options},
    {"EXTN", nullptr, Load_Area<Extension_Load>},
    {"SOND", nullptr, Load_Sounds},
    {"AGRP", nullptr, Load_AudioGroups},
    {"AUDO", nullptr, Load_Waves},
    {"SPRT", nullptr, Load_Area<Sprite_Load>},
    {"BGND", nullptr, Load_Area<Background_Load>},
    {"PATH", nullptr, Load_Area<Path_Load>},
    {"SCPT", nullptr, Load_Area<Script_LoadChunk>},
    {"SHDR", nullptr, Load_Area<Shader_LoadChunk>},
    {"FONT", nullptr, Load_Area<Font_Load>},
    {"TMLN", nullptr, Load_Area<TimeLine_Load>},
    {"OBJT", nullptr, Load_Area<Object_Load>},
    {"ROOM", nullptr, Load_Area<Room_Load>},
    {"TPAG", nullptr, Load_TexturePages},
    {"TXTR", nullptr, Load_Textures},
    {"CODE", Scan_Code, Load_Code},
    {"FUNC", nullptr, Load_Area<FUNC_Load>},
    // Read by the header pass only, or by no pass.
    {"STRG", Scan_Strings, nullptr},
    {"VARI", Scan_Variables, nullptr},
    {"DAFL", nullptr, nullptr},
    {"HELP", nullptr, nullptr},
    {"STAT", nullptr, nullptr},
};

const ChunkRow* Chunk_Row(const uint8_t* tag) {
  for (const ChunkRow& row : kChunkRows)
    if (TagIs(tag, row.tag)) return &row;
  return nullptr;
}

}  // namespace

// --- Exit ---------------------------------------------------------------------------------

void Runner_Exit(int code) {
  if (g_pRunnerExitHook != nullptr) g_pRunnerExitHook(code);
  Code_EndProcess(code);
}

// --- RunnerLoadGame -------------------------------------------------------------------------

void RunnerLoadGame() {
  if (g_RunnerPaths.pGameFileName == nullptr || g_RunnerPaths.pGameFileName[0] == 0) Runner_Exit(1);
  DebugConsole->Output("RunnerLoadGame: %s\n", g_RunnerPaths.pGameFileName);

  // The package is searched first.
  char full[kLoadSavePathSize];
  // A game found nowhere is reported by its place in the package, the folder
  // the player named, not by the local folder searched after it.
  char inPackage[kLoadSavePathSize];
  LoadSave_BundlePath(g_RunnerPaths.pGameFileName, inPackage, sizeof inPackage);
  const bool inBundle = LoadSave_BundleFileExists(g_RunnerPaths.pGameFileName) != 0;
  if (inBundle)
    std::memcpy(full, inPackage, sizeof full);
  else
    LoadSave_SavePath(g_RunnerPaths.pGameFileName, full, sizeof full);
  // Paths are shown with this system's separators.
  char shown[kLoadSavePathSize];
  DebugConsole->Output("RunnerLoadGame() - %s\n", LoadSave_ShownPath(full, shown));
  MemoryManager::Free(g_RunnerPaths.pGameFileName);
  g_RunnerPaths.pGameFileName = MemoryManager_StrDup(full, __FILE__, __LINE__);
  if (LoadSave_GetWorkingDirectory() == nullptr) {
    char* folder = File_GetPath(full);
    LoadSave_SetWorkingDirectory(folder);
    MemoryManager::Free(folder);
  }

  // options.ini beside the game file.
  const char* slash = std::strrchr(full, '/');
  if (slash == nullptr) slash = std::strrchr(full, '\\');
  if (slash != nullptr) {
    char ini[kLoadSavePathSize];
    std::snprintf(ini, sizeof ini, "%.*s/options.ini", static_cast<int>(slash - full), full);
    DebugConsole->Output("Checking if INIFile %s Exists\n", LoadSave_ShownPath(ini, shown));
    if (File_Exists(ini)) {
      Runner_ReadOptions(ini);
    } else {
      DebugConsole->Output("!!!!No INI File %s\n", LoadSave_ShownPath(ini, shown));
    }
  }
  if (TConsole* console = dynamic_cast<TConsole*>(DebugConsole)) console->FlushBuffer();

  // The debug-information file, from the package only.
  const char* dot = std::strrchr(full, '.');
  if (dot != nullptr) {
    char debugPath[kLoadSavePathSize];
    std::snprintf(debugPath, sizeof debugPath, "%.*s.kvdebug", static_cast<int>(dot - full), full);
    if (LoadSave_BundleFileExists(debugPath)) {
      int debugSize = 0;
      uint8_t* debugImage = LoadSave_BundleLoadFile(debugPath, &debugSize);
      if (debugImage != nullptr) Debug_File_Load(debugImage, debugSize > 0 ? static_cast<uint32_t>(debugSize) : 0);
    }
  }

  DebugConsole->Output("Reading File %s\n", LoadSave_ShownPath(full, shown));
  // The file is mapped rather than read and copied; a file that cannot be
  // mapped is read whole.
  int size = 0;
  uint8_t* image = LoadSave_MapFile(full, &size);
  const bool mapped = image != nullptr;
  if (!mapped) image = LoadSave_ReadFile(full, &size);
  if (!mapped && image != nullptr && size < 0) {
    MemoryManager::Free(image);
    image = nullptr;
  }
  if (image != nullptr)
    DebugConsole->Output("Loaded File %s(%d)\n", LoadSave_ShownPath(full, shown), size);
  else
    DebugConsole->Output("FAILED to load File %s\n", LoadSave_ShownPath(full, shown));

  if (image == nullptr) {
    char text[kLoadSavePathSize + 64];
    // Named as the player wrote the folder: "/" separators.
    std::snprintf(text, sizeof text, "Unable to find game!!: %s",
                  inPackage[0] != '\0' ? LoadSave_ShownPath(inPackage, shown) : g_RunnerPaths.pGameFileName);
    Console_PrintMessage(text);
    Runner_Exit(1);
  }
  if (size >= 4 && (std::memcmp(image, "FORM", 4) == 0 || std::memcmp(image, "MROF", 4) == 0))
    DebugConsole->Output("IFF wad found\n");
  if (mapped)
    GameFile_SetMappedImage(image, static_cast<uint32_t>(size));
  else
    GameFile_SetImage(image, static_cast<uint32_t>(size));
}

// --- The header pass --------------------------------------------------------------------------

int Header_Scan(uint8_t* file, uint32_t size) {
  // A file holds bytecode only when its own CODE chunk says so: an earlier
  // file's switch is not carried over.
  g_Code.bytecode = false;
  if (!Frame_Check(file, size)) return 0;
  for (uint32_t at = kChunkHeader; at < size && !GameFile_IsCorrupt();) {
    uint8_t* tag = file + at;
    const uint32_t length = GameFile_U32(file + at + 4);
    uint8_t* body = file + at + kChunkHeader;
    at += kChunkHeader + length;
    if (length == 0) continue;
    GameFile_SetChunkStep(tag);
    const ChunkRow* row = Chunk_Row(tag);
    if (row != nullptr && row->scan != nullptr) row->scan(body, length, file, size);
  }
  return GameFile_IsCorrupt() ? 0 : 1;
}

// --- The loader pass ----------------------------------------------------------------------------

void RunnerLoad_FreePaths() {
  MemoryManager::Free(g_RunnerPaths.pGameFileName);
  MemoryManager::Free(g_RunnerPaths.pPendingGamePath);
  MemoryManager::Free(g_RunnerPaths.pPendingSaveFolder);
  g_RunnerPaths = RunnerPaths{};
}

void LoadGameData_ReportFailure() {
  const char* failure = GameFile_Failure();
  DebugConsole->Output("Loading stopped at %s\n", failure != nullptr ? failure : "a step that gave no reason");
  DebugConsole->Output("Failed to load the game\n");
}

int LoadGameData() {
  DebugConsole->Output("LoadGameData()\n");
  // A fault found by the header pass stands.
  if (GameFile_IsCorrupt()) return 0;
  return Chunk_Dispatch(g_GameFile.pImage, g_GameFile.imageSize);
}

int Chunk_Dispatch(uint8_t* file, uint32_t size) {
  DebugConsole->Output("initialise everything!\n");
  Sound_ClearAll();
  Sprite_Init();
  Background_Init();
  Path_Init();
  Script_Clear();
  Font_Init();
  TimeLine_Init();
  Object_Init();
  Room_Init();
  Option_Init();

  if (!Frame_Check(file, size)) return 0;
  int result = 1;
  for (uint32_t at = kChunkHeader; at < size && !GameFile_IsCorrupt();) {
    const uint8_t* tag = file + at;
    const uint32_t length = GameFile_U32(file + at + 4);
    uint8_t* body = file + at + kChunkHeader;
    at += kChunkHeader + length;
    char text[5];
    TagText(tag, text);
    DebugConsole->Output("Process Chunk: %s   %d\n", text, static_cast<int>(length));
    if (length == 0) continue;
    GameFile_SetChunkStep(tag);
    const ChunkRow* row = Chunk_Row(tag);
    if (row == nullptr) {
      DebugConsole->Output("unknown Chunk %s:%d\n", text, GameFile_I32(tag));
      GameFile_NoteFailure("no loader reads this chunk");
      result = 0;
    } else if (row->load != nullptr) {
      row->load(body, length, file);
    }
  }
  return GameFile_IsCorrupt() ? 0 : result;
}

// --- Loaders of this area ---------------------------------------------------------------------------

int GEN8_Load(uint8_t* body, uint32_t length) {
  if (!Header_ReadShared(body, length)) return 1;
  Room_SetLastInstanceID(GameFile_U32(body + 12));
  Room_SetLastTileID(GameFile_U32(body + 16));
  Room_LoadOrder(body, length);
  g_GameFile.headerLoaded = true;
  return 1;
}

int TXTR_Load(uint8_t* body, uint32_t length) {
  uint32_t count = 0;
  if (!GameFile_TableCount(body, length, &count)) {
    GameFile_Corrupt("the TXTR table runs past its chunk");
    return 1;
  }
  uint8_t* const file = GameFile_Base();
  const uint32_t size = GameFile_Size();
  MemoryManager::Free(g_GameFile.pTextureIDs);
  g_GameFile.pTextureIDs = count != 0 ? static_cast<int32_t*>(MemoryManager::Alloc(4 * count, __FILE__, __LINE__, MemoryFill::Zero))
                             : nullptr;
  g_GameFile.textureCount = count;
  for (uint32_t i = 0; i < count; i++) {
    g_GameFile.pTextureIDs[i] = -1;
    const uint32_t record = GameFile_U32(body + 4 + 4 * i);
    if (record == 0) continue;
    if (!GameFile_InRange(record, 8)) {
      GameFile_Corrupt("a TXTR record lies outside the file");
      return 1;
    }
    const uint32_t flags = GameFile_U32(file + record);
    const uint32_t data = GameFile_U32(file + record + 4);
    if (data == 0 || data >= size) {
      GameFile_Corrupt("a TXTR image lies outside the file");
      return 1;
    }
    // The image may not be read past the end of the file.
    const uint32_t bound = length < size - data ? length : size - data;
    g_GameFile.pTextureIDs[i] = GR_Texture_Create_From_Data(file + data, bound, static_cast<int>(flags & 1));
  }
  if (g_GameFile.pTPAG != nullptr) {
    uint32_t items = 0;
    if (!GameFile_TableCount(g_GameFile.pTPAG, g_GameFile.tpagLength, &items)) {
      GameFile_Corrupt("the TPAG table runs past its chunk");
      return 1;
    }
    for (uint32_t i = 0; i < items; i++) {
      const uint32_t item = GameFile_U32(g_GameFile.pTPAG + 4 + 4 * i);
      if (item == 0) continue;
      if (!GameFile_InRange(item, kTPAGTextureField + 2)) {
        GameFile_Corrupt("a TPAG item lies outside the file");
        return 1;
      }
      uint8_t* field = file + item + kTPAGTextureField;
      const int16_t index = static_cast<int16_t>(field[0] | (field[1] << 8));
      if (index >= 0 && static_cast<uint32_t>(index) < count) {
        const uint16_t id = static_cast<uint16_t>(g_GameFile.pTextureIDs[index]);
        field[0] = static_cast<uint8_t>(id);
        field[1] = static_cast<uint8_t>(id >> 8);
      } else {
        DebugConsole->Output("what!!!!\n");
      }
    }
  }
  return 1;
}

int VARI_Load(uint8_t* body, uint32_t length, uint8_t* file) {
  (void)file;
  return References_Patch(body, length, true);
}

int FUNC_Load(uint8_t* body, uint32_t length, uint8_t* file) {
  (void)file;
  return References_Patch(body, length, false);
}
