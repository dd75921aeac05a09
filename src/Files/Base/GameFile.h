// The game data file as loaded: the image, what the load passes keep of it,
// the debug-information file, and the bounded readers every chunk loader reads
// them with. It sits low: the passes that fill it (Runner_Load) and the areas
// that read it include this header; it includes nothing above it.
//
// The image is one writable memory-manager block that lives until the
// teardown; loaders keep pointers into it. Every offset, length and count read
// from it is checked against the image before use: a chunk that does not fit
// its container, or whose records point outside the image, makes the load fail
// ("Failed to load the game") instead of reading or writing outside the data.
#pragma once

#include <cstdint>

// --- The game file's state -------------------------------------------------------
// What the load passes keep of the game file and of its debug-information file.
// GameFile_Free frees what it owns and resets it whole at the teardown; the
// string texts' generation alone carries on (and advances).
struct GameFileState {
  // The whole file (owned here) and its size.
  uint8_t* pImage = nullptr;
  uint32_t imageSize = 0;

  // Header chunk (GEN8, GEN7, GENL).
  uint8_t flags = 0;                  // bit 0 set: built without debugging
  uint8_t bytecodeVersion = 0;        // the header's format version byte
  const char* pName = nullptr;        // in place in the image
  char* pConfigName = nullptr;        // C library copies
  char* pProjectName = nullptr;
  char* pDisplayName = nullptr;       // from version 10 on, else null
  uint32_t gameID = 0;
  uint32_t windowWidth = 800;
  uint32_t windowHeight = 480;
  uint32_t graphicsFlags = 2;
  uint32_t debuggerPort = 6502;
  bool storePlatform = false;         // graphics flag 0x1000 or the "-steam" switch
  int gameVersion = 800;              // 800; 700 for a "GEN7" or "GENL" header
  bool headerLoaded = false;

  // Tables stored by the passes.
  bool codeChunkSeen = false;         // objects take their event code by entry index
  // The CODE table, checked and read by the code area (Code_Load,
  // Code_GetEntry): the chunk body (u32 count, count u32 entry offsets), its
  // entry count, and the file the entry offsets count from.
  uint8_t* pCODE = nullptr;
  int32_t codeCount = 0;
  uint8_t* pCodeFile = nullptr;
  uint32_t codeFileSize = 0;
  uint32_t stringCount = 0;
  uint8_t* pStringTable = nullptr;    // count u32 record offsets, in the image
  // Advances whenever a string text handed out before may have moved or gone:
  // a new image, frame or string table, the game file freed, and the string
  // constants of code compiled at run time freed (Code_String_Free). A copy of
  // such a text's pointer is good while this is unchanged; it starts at 1.
  uint32_t stringTextsGeneration = 1;
  uint8_t* pTPAG = nullptr;           // stored for TXTR_Load
  uint32_t tpagLength = 0;
  int32_t* pTextureIDs = nullptr;     // one texture id per TXTR entry (memory-manager block)
  uint32_t textureCount = 0;

  // Debug-information file. Per code entry (CODE numbering) DBGI holds the
  // offset of a line-table record {u32 word count, words} and SCPT the offset
  // of a record whose first word is the offset of the source text; INST names
  // the placed instances. Offsets count from the debug image's first byte.
  // SRCF, which older files lack, gives per code entry the offset of a record
  // {u32 span count, spans {u32 byte offset in the source text, u32 offset of a
  // project file's path, u32 the line of that file at the offset}}: the
  // project files the text was written in.
  uint8_t* pDebugFile = nullptr;      // owned here, or null
  uint32_t debugFileSize = 0;
  uint8_t* pDebugDBGI = nullptr;      // offset tables after their count words
  uint32_t debugDBGICount = 0;
  uint8_t* pDebugSCPT = nullptr;
  uint32_t debugSCPTCount = 0;
  uint8_t* pDebugINST = nullptr;
  uint32_t debugINSTCount = 0;
  uint8_t* pDebugSRCF = nullptr;
  uint32_t debugSRCFCount = 0;
};
extern GameFileState g_GameFile;

// --- The image ---------------------------------------------------------------
// Takes a whole file image (memory-manager block) as the game file, freeing
// the previous one.
void GameFile_SetImage(uint8_t* image, uint32_t size);
// The same for an image mapped by LoadSave_MapFile (unmapped when freed).
void GameFile_SetMappedImage(uint8_t* image, uint32_t size);
// Teardown: the file image, the header copies, the texture table and the
// debug-information image; the whole state back to its start values.
void GameFile_Free();

// The game's name as the player sees it (its window's title and the
// builtin game_display_name): the header's display name, else the game's
// name, else "Tessarine".
const char* GameFile_DisplayName();

// The graphics flag that keeps the game's aspect in a window of another shape.
constexpr uint32_t kGraphicsFlagKeepAspect = 0x10;

// Where the room order (count, then indices) stands in the header body.
uint32_t GEN8_RoomOrderOffset(uint8_t version);

// STRG entry i: the text, or null when out of range.
const char* GameFile_String(uint32_t index);

// --- Debug-information file ----------------------------------------------------
// Takes a debug-information image (memory-manager block, or null), freeing the
// previous one; its tables start absent.
void GameFile_SetDebugImage(uint8_t* image, uint32_t size);
// Every debug table back to absent (the image stays).
void GameFile_ClearDebugTables();
// Entry `index` of a debug table: true with the offset of its record in
// *record; false when the table is absent, the index is out of range or the
// record's first word does not fit the debug image.
bool GameFile_DebugRecord(const uint8_t* table, uint32_t count, uint32_t index, uint32_t* record);
// The project file and line of a position in a code entry's source text, the
// text as the debug-information file holds it (the text's address tells the
// entry). False when the file names none; a negative position gives the file
// with line -1.
bool Debug_SourceFile(const char* sourceText, int32_t sourcePosition, const char** path, int32_t* line);
// For code text of a game written as code text: the entry's text as the
// debug-information file holds it, found by the second word of its SCPT
// record (the offset of the entry's code text in the game file): the entry of
// this very text, else the first whose code text reads the same (a copy);
// null when none. Its source positions are those of the code text.
const char* Debug_SourceTextOf(const char* codeText);
// The entry that Debug_SourceTextOf finds, among the entries for which
// taken(entry) is false (every entry when taken is null): a unit of code text
// takes that entry's index, the one its bytecode twin has; -1 when none.
int32_t Debug_EntryOfText(const char* codeText, bool (*taken)(int32_t entry));
// The source text of an entry found so (null for -1).
const char* Debug_SourceTextOfEntry(int32_t entry);

// --- The image a pass reads ----------------------------------------------------
// The load passes read one image at a time (normally g_GameFile.pImage): setting it
// also clears the damage mark. Text offsets of code and the readers below count
// from it.
void GameFile_SetFrame(uint8_t* file, uint32_t size);
uint8_t* GameFile_Base();
uint32_t GameFile_Size();

// --- Bounded reading for the chunk loaders -------------------------------------------
// Little-endian words at any address.
uint32_t GameFile_U32(const uint8_t* p);
int32_t GameFile_I32(const uint8_t* p);
float GameFile_F32(const uint8_t* p);
// 1 when [offset, offset + length) lies inside the image.
int GameFile_InRange(uint32_t offset, uint32_t length);
// A chunk body that starts with a u32 count of u32 entries: the count, and
// false when the body is too short for it (*count is then not to be used).
bool GameFile_TableCount(const uint8_t* body, uint32_t length, uint32_t* count);
// The record at file offset `offset` of a chunk body [body, body + length)
// that lies in the image at `base`: null unless [offset, offset + bytes) lies
// inside the body.
const uint8_t* GameFile_ChunkRecord(const uint8_t* base, const uint8_t* body, uint32_t length, uint32_t offset,
                                    uint32_t bytes);
// The text at a file offset: null for 0; null with *bad set (when given) for an
// offset outside the image or a text without a NUL before the end.
const char* GameFile_Text(uint32_t offset, bool* bad);
// The same for any image [base, base + size) (an audio-group file, the
// debug-information file).
const char* GameFile_TextIn(const uint8_t* base, uint32_t size, uint32_t offset, bool* bad);
// Marks the game file as damaged: prints "Bad game file: %s\n" with the
// reason; the running load then fails.
void GameFile_Corrupt(const char* reason);
bool GameFile_IsCorrupt();
// The step the load passes are at ("the chunk table", "chunk SCPT"...), kept
// with the first failure noted after the frame was set: "STEP: REASON".
// GameFile_Corrupt notes its reason; a refusal that is no damage (an unknown
// chunk) notes its own. Null while nothing failed.
void GameFile_SetStep(const char* step);
// The step of a chunk's pass: "chunk " and the chunk's four-byte tag.
void GameFile_SetChunkStep(const uint8_t* tag);
void GameFile_NoteFailure(const char* reason);
const char* GameFile_Failure();

// The game's name (the header chunk's first text) of a whole game file, read
// without loading it, as a host names the game's folders by it. Copies at most
// size - 1 bytes into name; false (name "") when the image holds no header
// chunk with a name inside it.
bool GameFile_PeekName(const uint8_t* image, uint32_t imageSize, char* name, uint32_t size);
// The same for the game's display name, which headers of versions 10 to 14
// hold.
bool GameFile_PeekDisplayName(const uint8_t* image, uint32_t imageSize, char* name, uint32_t size);
// Whether a whole game file holds its code as bytecode (a CODE chunk), read
// without loading it.
bool GameFile_PeekBytecode(const uint8_t* image, uint32_t imageSize);
// The window a whole game file asks for, read without loading it, as a host
// opens its first window: the header's window size (version 8 on) and the
// options' full-screen switch; 800 x 480 and windowed where the file says
// nothing readable.
struct GameFileWindow {
  uint32_t width = 800;
  uint32_t height = 480;
  bool fullScreen = false;
};
void GameFile_PeekWindow(const uint8_t* image, uint32_t imageSize, GameFileWindow* window);

// Bounded reading of records (OBJT, ROOM, TMLN ...): every word is read through
// the image's range check, offsets are added in 64 bits, and the first read
// outside the image sets `bad` and gives 0 from then on, so a loader reads a
// whole record and checks once.
struct GameRecordReader {
  const uint8_t* base;  // the image the offsets count from
  bool bad = false;

  explicit GameRecordReader(const uint8_t* image) : base(image) {}

  // 1 when [at, at + bytes) lies inside the image.
  bool Fits(uint64_t at, uint64_t bytes) {
    if (bad) return false;
    if (at > 0xFFFFFFFFull || bytes > 0xFFFFFFFFull || GameFile_InRange(uint32_t(at), uint32_t(bytes)) == 0) {
      bad = true;
      return false;
    }
    return true;
  }
  uint32_t U32(uint64_t at) { return Fits(at, 4) ? GameFile_U32(base + at) : 0; }
  int32_t I32(uint64_t at) { return int32_t(U32(at)); }
  float F32(uint64_t at) { return Fits(at, 4) ? GameFile_F32(base + at) : 0.0f; }
  // The text whose offset is the word at `at`: null for 0; a text outside the
  // image sets bad.
  const char* Text(uint64_t at) {
    const uint32_t offset = U32(at);
    if (bad) return nullptr;
    bool outside = false;
    const char* text = GameFile_Text(offset, &outside);
    if (outside) bad = true;
    return text;
  }
  // A count followed by `count` words at `at`: the count, or 0 with bad set
  // when the words do not fit.
  uint32_t List(uint64_t at) {
    const uint32_t count = U32(at);
    if (bad || !Fits(at + 4, uint64_t(count) * 4)) return 0;
    return count;
  }
};
