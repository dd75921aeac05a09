// Game options from the OPTN chunk.
#include "Files/Option/Option_Main.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "Files/Base/GameFile.h"
#include "Memory/MemoryManager.h"

// Decodes the options chunk of the game file into one global record. Option_Load uses the sign of
// the first word to choose between the flag-bit layout and the older one with a whole word per
// setting; both paths end in LoadConstants, which fills two parallel arrays of owned texts. A load
// writes just the fields its layout carries, so the defaults from Option_Init remain for the rest.
// Option_Free releases the constant arrays and leaves the other settings alone.
GameOptions g_GameOptions = {};
// Option_Load reads this while decoding, so setting it later does not change a fullScreen value
// already stored.
bool g_InAWindow = false;

namespace {

// The count sits at offset 60, so 64 bytes also cover the word LoadConstants reads before its own
// range check.
constexpr uint32_t kNewLayoutSize = 64;   // through the constant count
// 35 setting words (140 bytes) and the constant count.
constexpr uint32_t kOldLayoutSize = 144;

// Flag bits of the new layout that the runner reads itself.
constexpr uint32_t kFlagFullScreen = 1u << 0;
constexpr uint32_t kFlagNewAudio = 1u << 2;
constexpr uint32_t kFlagShowCursor = 1u << 4;
constexpr uint32_t kFlagGraphicsStartup = 1u << 7;
constexpr uint32_t kFlagAbortOnAllErrors = 1u << 21;
constexpr uint32_t kFlagUninitialisedAreErrors = 1u << 22;
// Bits that are only stored: 1, 3, 5 to 18, 20, 24 and 25 (bit 23 too, but
// only from bytecode version 5 on).
constexpr uint32_t StoredBits() {
  uint32_t bits = (1u << 1) | (1u << 3) | (1u << 20) | (1u << 24) | (1u << 25);
  // Bit 7 lies in this range too, so it is both stored here and decoded into graphicsStartup.
  for (int bit = 5; bit <= 18; bit++) bits |= 1u << bit;
  return bits;
}
constexpr uint32_t kStoredBits = StoredBits();

// The texts go before the arrays that hold their pointers. Pointers and count are reset together,
// so a second call finds no entries to visit.
void FreeConstants() {
  GameOptions& o = g_GameOptions;
  for (int32_t i = 0; i < o.constantCount; i++) {
    if (o.pConstantNames != nullptr) MemoryManager::Free(o.pConstantNames[i]);
    if (o.pConstantValues != nullptr) MemoryManager::Free(o.pConstantValues[i]);
  }
  MemoryManager::Free(o.pConstantNames);
  MemoryManager::Free(o.pConstantValues);
  o.pConstantNames = nullptr;
  o.pConstantValues = nullptr;
  o.constantCount = 0;
}

// Copies text into *slot, reusing the block when it is large enough; a null
// text clears the entry.
void SetText(char** slot, const char* text) {
  if (text == nullptr) {
    MemoryManager::Free(*slot);
    *slot = nullptr;
    return;
  }
  const uint32_t need = static_cast<uint32_t>(std::strlen(text)) + 1;
  // The size is asked for only once the block is known to be allocated. "abc" needs 4 bytes with
  // its terminator, so it fits a block that held "1.25".
  if (*slot == nullptr || !MemoryManager::IsAllocated(*slot) || MemoryManager::GetSize(*slot) < need) {
    MemoryManager::Free(*slot);
    *slot = static_cast<char*>(MemoryManager::Alloc(need, __FILE__, __LINE__, MemoryFill::Uninitialised));
  }
  std::memcpy(*slot, text, need);
}

// `available` counts from the count word and must be at least 4, which the callers' size checks
// ensure.
int LoadConstants(const uint8_t* p, uint32_t available) {
  GameOptions& o = g_GameOptions;
  const uint32_t count = GameFile_U32(p);
  // Dividing avoids the wrap that count * 8 could have in 32 bits. With 20 bytes available, (20 -
  // 4) / 8 allows 2 entries of two offsets each.
  if (count > (available - 4) / 8) {
    GameFile_Corrupt("OPTN constants run past the chunk");
    return 1;
  }
  p += 4;
  // Entries beyond the new count are released; the arrays grow when needed.
  for (int32_t i = static_cast<int32_t>(count); i < o.constantCount; i++) {
    // This must come before the arrays shrink, or the pointers would be lost. Going from 5
    // constants to 3 clears entries 3 and 4.
    SetText(&o.pConstantNames[i], nullptr);
    SetText(&o.pConstantValues[i], nullptr);
  }
  if (count == 0) {
    FreeConstants();
    return 1;
  }
  MemoryManager::Resize(&o.pConstantNames, count * static_cast<uint32_t>(sizeof(char*)), __FILE__, __LINE__);
  MemoryManager::Resize(&o.pConstantValues, count * static_cast<uint32_t>(sizeof(char*)), __FILE__, __LINE__);
  o.constantCount = static_cast<int32_t>(count);
  for (uint32_t i = 0; i < count; i++) {
    bool bad = false;
    const char* name = GameFile_Text(GameFile_U32(p + 8 * i), &bad);
    const char* value = GameFile_Text(GameFile_U32(p + 8 * i + 4), &bad);
    if (bad) {
      GameFile_Corrupt("OPTN constant text outside the file");
      return 1;
    }
    SetText(&o.pConstantNames[i], name);
    SetText(&o.pConstantValues[i], value);
    if (name != nullptr && value != nullptr) {
      // atoi gives 0 for text without a leading number; if a name occurs twice, the later entry
      // wins.
      if (std::strcmp(name, "VersionMajor") == 0) o.versionMajor = std::atoi(value);
      if (std::strcmp(name, "VersionMinor") == 0) o.versionMinor = std::atoi(value);
    }
  }
  return 1;
}

}  // namespace

void Option_Init() {
  GameOptions& o = g_GameOptions;
  const bool newAudio = o.newAudio;
  // The arrays must be freed before the record is overwritten, which would drop the only pointers
  // to them.
  FreeConstants();
  o = GameOptions{};
  o.newAudio = newAudio;
  o.showCursor = true;
  o.windowColour = 0xFFFFFF;
  o.showErrors = true;
  for (const int bit : {9, 10, 11, 12, 13, 14, 16, 18}) o.storedFlag[bit] = true;
  o.stored16 = 100;
  o.stored56 = 255;
}

void Option_Free() { FreeConstants(); }

int Option_Load(uint8_t* body, uint32_t length, uint8_t* base) {
  (void)base;
  GameOptions& o = g_GameOptions;
  if (length < 4) {
    GameFile_Corrupt("OPTN chunk too short");
    return 1;
  }
  const bool readBit23 = g_GameFile.bytecodeVersion >= 5;
  if (GameFile_I32(body) < 0) {
    if (length < 8) {
      GameFile_Corrupt("OPTN chunk too short");
      return 1;
    }
    if (GameFile_U32(body + 4) != 2) return 0;
    if (length < kNewLayoutSize) {
      GameFile_Corrupt("OPTN chunk too short");
      return 1;
    }
    const uint32_t flags = GameFile_U32(body + 8);
    o.fullScreen = (flags & kFlagFullScreen) != 0 && !g_InAWindow;
    o.newAudio = (flags & kFlagNewAudio) != 0;
    o.showCursor = (flags & kFlagShowCursor) != 0;
    o.graphicsStartup = (flags & kFlagGraphicsStartup) != 0;
    o.abortOnAllErrors = (flags & kFlagAbortOnAllErrors) != 0;
    o.uninitialisedAreErrors = (flags & kFlagUninitialisedAreErrors) != 0;
    for (int bit = 0; bit < 32; bit++)
      if (kStoredBits & (1u << bit)) o.storedFlag[bit] = (flags & (1u << bit)) != 0;
    // Below bytecode version 5 the flag keeps its previous value.
    if (readBit23) o.storedFlag[23] = (flags & (1u << 23)) != 0;
    o.stored16 = GameFile_I32(body + 16);
    o.windowColour = GameFile_U32(body + 20);
    for (int i = 0; i < 5; i++) o.stored24[i] = GameFile_I32(body + 24 + 4 * i);
    bool bad = false;
    // Unlike the constants this text is not copied: it is valid only as long as the image, and
    // FreeConstants leaves it alone.
    o.pStored52 = GameFile_Text(GameFile_U32(body + 52), &bad);
    o.stored56 = GameFile_U32(body + 56) != 0 ? 1 : 0;
    if (bad) {
      GameFile_Corrupt("OPTN text outside the file");
      return 1;
    }
    return LoadConstants(body + 60, length - 60);
  }

  if (length < kOldLayoutSize) {
    GameFile_Corrupt("OPTN chunk too short");
    return 1;
  }
  for (int i = 0; i < 35; i++) {
    // Word 34 is offset 136, the same word that sets storedFlag[23] below, so both depend on the
    // bytecode version.
    if (i == 34 && !readBit23) continue;
    o.storedOld[i] = GameFile_U32(body + 4 * i);
  }
  o.fullScreen = GameFile_U32(body + 0) != 0 && !g_InAWindow;
  o.newAudio = GameFile_U32(body + 8) != 0;
  o.showCursor = GameFile_U32(body + 16) != 0;
  o.windowColour = GameFile_U32(body + 32);
  o.graphicsStartup = GameFile_U32(body + 36) != 0;
  o.abortOnAllErrors = GameFile_U32(body + 128) != 0;
  o.uninitialisedAreErrors = GameFile_U32(body + 132) != 0;
  if (readBit23) o.storedFlag[23] = GameFile_U32(body + 136) != 0;
  o.storedFlag[24] = false;
  o.storedFlag[25] = false;
  return LoadConstants(body + 140, length - 140);
}
