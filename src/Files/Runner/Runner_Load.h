// The game data file: finding and reading it (RunnerLoadGame), the header pass
// (Header_Scan), the loader pass that hands every chunk to its area's loader
// (LoadGameData / Chunk_Dispatch), the chunks loaded here (GEN8, TXTR with the
// TPAG patching, VARI and FUNC with the reference patching) and the
// debug-information file.
//
// The image is one writable memory-manager block that lives until the
// teardown; loaders keep pointers into it. Every offset, length and count read
// from it is checked against the image before use: a chunk that does not fit
// its container, or whose records point outside the image, makes the load fail
// ("Failed to load the game") instead of reading or writing outside the data.
#pragma once

#include <cstdint>

// --- The image ---------------------------------------------------------------
// The whole file (owned here) and its size.
extern uint8_t* g_pGameFile;
extern uint32_t g_GameFileSize;
// The game file name: set by the command line; becomes the full path once the
// file is found. Memory-manager text, owned here.
extern char* g_pGameFileName;
// The path of the first game file loaded (for the player-launch builtins).
extern char* g_pFirstGamePath;

// --- Header chunk (GEN8, GEN7, GENL) -----------------------------------------
extern uint8_t* g_pGEN8;               // the header body, or null
extern uint32_t g_GEN8Length;
extern uint8_t g_GameFileFlags;        // bit 0 set: built without debugging
extern uint8_t g_BytecodeVersion;      // the header's format version byte
extern const char* g_pGameName;        // in place in the image
extern char* g_pGameConfigName;        // C library copies
extern char* g_pGameProjectName;
extern char* g_pGameDisplayName;       // from version 10 on, else null
extern uint32_t g_GameID;
extern uint32_t g_HeaderStored24[4];
extern uint32_t g_HeaderStored72[6];
extern uint64_t g_HeaderStored104;
extern uint64_t g_HeaderStored112;     // -1 below version 12
extern uint32_t g_HeaderStored120;
extern uint32_t g_WindowWidth;         // default 800
extern uint32_t g_WindowHeight;        // default 480
extern uint32_t g_GraphicsFlags;       // default 2
extern uint32_t g_DebuggerPort;        // default 6502
extern bool g_StorePlatform;           // graphics flag 0x1000 or the "-steam" switch
extern bool g_SteamSwitch;             // set by the command line's "-steam"
extern int g_GameVersion;              // 800; 700 for a "GEN7" or "GENL" header
extern bool g_HeaderLoaded;

// --- Tables stored by the passes -----------------------------------------------
// The CODE table itself is kept by the code area (Code_Load, Code_GetEntry).
extern bool g_CodeChunkSeen;           // objects take their event code by entry index
extern uint32_t g_StringCount;
extern uint8_t* g_pStringTable;        // count u32 record offsets, in the image
extern uint8_t* g_pVARI;
extern uint32_t g_VARILength;
extern uint8_t* g_pTPAG;               // stored for TXTR_Load
extern uint32_t g_TPAGLength;
extern int32_t* g_pTextureIDs;         // one texture id per TXTR entry (memory-manager block)
extern uint32_t g_TextureCount;

// --- Debug-information file ----------------------------------------------------
extern uint8_t* g_pDebugFile;          // owned here, or null
extern uint32_t g_DebugFileSize;
extern uint8_t* g_pDebugDBGI;          // offset tables after their count words
extern uint32_t g_DebugDBGICount;
extern uint8_t* g_pDebugSCPT;
extern uint32_t g_DebugSCPTCount;
extern uint8_t* g_pDebugINST;
extern uint32_t g_DebugINSTCount;

// --- Entry points ----------------------------------------------------------------
// Finds and reads the game file, options.ini and the debug-information file;
// ends the process (exit code 1) when there is no name or no file.
void RunnerLoadGame();
// The header pass. 1 when the file's structure is sound, else 0 (the reason is
// on the console and LoadGameData will fail).
int Header_Scan(uint8_t* file, uint32_t size);
// The loader pass over the stored image: 1 when every chunk was known and
// sound, else 0.
int LoadGameData();
int Chunk_Dispatch(uint8_t* file, uint32_t size);

int GEN8_Load(uint8_t* body, uint32_t length);
// Where the room order (count, then indices) stands in the header body.
uint32_t GEN8_RoomOrderOffset(uint8_t version);
int TXTR_Load(uint8_t* body, uint32_t length);
int VARI_Load(uint8_t* body, uint32_t length, uint8_t* file);
int FUNC_Load(uint8_t* body, uint32_t length, uint8_t* file);
int Debug_File_Load(uint8_t* image, uint32_t size);

// Takes a whole file image (memory-manager block) as the game file, freeing
// the previous one.
void GameFile_SetImage(uint8_t* image, uint32_t size);
// Teardown: the file image, the header copies, the texture table and the
// debug-information image; every table above back to absent.
void GameFile_Free();

// --- Bounded reading for the chunk loaders -------------------------------------------
// Little-endian words at any address.
uint32_t GameFile_U32(const uint8_t* p);
int32_t GameFile_I32(const uint8_t* p);
// 1 when [offset, offset + length) lies inside the image.
int GameFile_InRange(uint32_t offset, uint32_t length);
// A chunk body that starts with a u32 count of u32 entries: the count, and
// false when the body is too short for it (*count is then not to be used).
bool GameFile_TableCount(const uint8_t* body, uint32_t length, uint32_t* count);
// The text at a file offset: null for 0; null with *bad set (when given) for an
// offset outside the image or a text without a NUL before the end.
const char* GameFile_Text(uint32_t offset, bool* bad);
// Marks the game file as damaged: prints "Bad game file: %s\n" with the
// reason; the running load then fails.
void GameFile_Corrupt(const char* reason);
bool GameFile_IsCorrupt();

// STRG entry i: the text, or null when out of range.
const char* GameFile_String(uint32_t index);
// The name of placed instance i from the debug-information file (the line
// tables and source texts go to the code area); null when absent.
const char* Debug_InstanceName(uint32_t index);

// --- The variable-name lookup of the code engine -----------------------------------------
// Installed with the compiler (Code_Compile_Install: Code_Variable_Find): id,
// negative when unknown. Empty: every VARI name counts as unknown.
using RunnerVariableFind = int32_t (*)(const char* name);
extern RunnerVariableFind g_pRunnerVariableFind;

// --- Process exit ------------------------------------------------------------------------
// Every exit of the loader goes through here. The hook (tests) runs first;
// then Code_EndProcess ends the process with the code.
using RunnerExitHook = void (*)(int code);
extern RunnerExitHook g_pRunnerExitHook;
[[noreturn]] void Runner_Exit(int code);
