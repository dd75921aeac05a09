/*
 * Builds the input state of one game step in g_IOState and answers the game's queries from it.
 * IO_Update drives the step: it clears the old edges, then either reads a recorded step or takes
 * key and pointer events and tests the virtual keys, and last writes the step to a recording. Key
 * and touch state that must outlast a step is kept apart from the arrays the game reads, which are
 * rebuilt from it. IO_ReadOptions may come before IO_Init, and IO_End is needed to complete a
 * recording.
 */
#include "Files/IO/Input/IO_Main.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Files/Base/IniFile.h"
#include "Files/Base/Matrix.h"
#include "Files/Base/RealToInt.h"
#include "Files/Base/UTF16.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Graphics/Graphics_DebugOverlay.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/D3DDevice.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/RenderState.h"
#include "Files/IO/Input/Gamepad_Class.h"
#include "Files/IO/Input/Gamepad_Feed.h"
#include "Files/IO/Input/Input_Pointer.h"
#include "Files/Base/LoadSave.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Base/CommandLine.h"
#include "Files/Support/Support_String.h"
#include "Files/Support/Support_UTF8.h"
#include "Memory/MemoryManager.h"
#include "port/os/OS.h"

IOInputState g_IOState;
VirtualKeyTable g_VirtualKeys;

namespace {

constexpr int32_t kBackKey = 8;
// A 16-bit unit takes at most three bytes in UTF-8 and a surrogate pair four for its two units, so
// three bytes per unit and a terminator must fit.
constexpr int32_t kKeyboardStringScratch = 3076;

// The open record or playback file.
FILE* g_pInputFile = nullptr;
// The record file is written as a save: its steps go to a temporary file that
// replaces the earlier recording only when every step was written (a failed
// write leaves the stream's error flag, which the end of the save reads).
LoadSave_Save g_RecordSave;
// The UTF-8 form of keyboard_string handed out by IO_GetKeyboardString.
char g_KeyboardStringText[kKeyboardStringScratch];

bool ValidKey(int32_t key) { return key >= 0 && key < kIOKeyCount; }
bool ValidDevice(int32_t device) { return device >= 0 && device < kIODeviceCount; }
// Buttons count from 1 while the arrays count from 0, hence the button - 1 in the accessors.
bool ValidButton(int32_t button) { return button >= 1 && button <= kIOButtonCount; }

// --- The step record: little-endian, no padding. ------------------------------------------
void Put16(uint8_t* p, uint16_t v) {
  // Writing byte by byte keeps the file the same on hosts of either byte order: 0x0102 is stored
  // as 02 01.
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
int32_t Get32(const uint8_t* p) {
  // Each byte is widened to unsigned first: one above 0x7F shifted by 24 would not fit an int.
  return static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}

// The gaps between offsets are the field sizes: 256 bytes for a key array (2060 to 2316), 40 for
// ten 32-bit device values (2828 to 2868), 30 for three buttons on ten devices (2908 to 2938).
// Moving an offset makes existing recordings unreadable.
enum : int32_t {
  kRecLastChar = 0,
  kRecString = 2,
  kRecLastKey = 2052,
  kRecKey = 2056,
  kRecKeyDown = 2060,
  kRecKeyReleased = 2316,
  kRecKeyPressed = 2572,
  kRecMouseLastButton = 2828,
  kRecMouseButton = 2868,
  kRecMouseDown = 2908,
  kRecMouseReleased = 2938,
  kRecMousePressed = 2968,
  kRecWheelUp = 2998,
  kRecWheelDown = 3008,
  kRecReserved = 3018,
  kRecMouseX = 3026,
  kRecMouseY = 3030,
};
static_assert(kRecMouseY + 4 == kInputStepRecordSize, "step record layout");

void IO_Record_WriteStep() {
  if (g_pInputFile == nullptr) return;
  const IOInputState& s = g_IOState;
  uint8_t record[kInputStepRecordSize];
  // The reserved bytes, 3018 to 3025, are filled by no field, so without this they would carry
  // stray stack content into the file.
  std::memset(record, 0, sizeof(record));
  Put16(record + kRecLastChar, s.keyboardLastChar);
  // The bound is inclusive because the array has one unit more than the longest string, for the
  // terminator.
  for (int32_t i = 0; i <= kKeyboardStringMax; i++) Put16(record + kRecString + 2 * i, s.keyboardString[i]);
  Put32(record + kRecLastKey, s.keyboardLastKey);
  Put32(record + kRecKey, s.keyboardKey);
  std::memcpy(record + kRecKeyDown, s.keyDown, kIOKeyCount);
  std::memcpy(record + kRecKeyReleased, s.keyReleased, kIOKeyCount);
  std::memcpy(record + kRecKeyPressed, s.keyPressed, kIOKeyCount);
  for (int32_t d = 0; d < kIODeviceCount; d++) {
    Put32(record + kRecMouseLastButton + 4 * d, s.mouseLastButton[d]);
    Put32(record + kRecMouseButton + 4 * d, s.mouseButton[d]);
  }
  std::memcpy(record + kRecMouseDown, s.mouseDown, kIODeviceCount * kIOButtonCount);
  std::memcpy(record + kRecMouseReleased, s.mouseReleased, kIODeviceCount * kIOButtonCount);
  std::memcpy(record + kRecMousePressed, s.mousePressed, kIODeviceCount * kIOButtonCount);
  std::memcpy(record + kRecWheelUp, s.wheelUp, kIODeviceCount);
  std::memcpy(record + kRecWheelDown, s.wheelDown, kIODeviceCount);
  Put32(record + kRecMouseX, s.mouseX);
  Put32(record + kRecMouseY, s.mouseY);
  std::fwrite(record, 1, sizeof(record), g_pInputFile);
}

// One record in place of all other input; a record cut short by the end of
// the file is not used, so the state of the last whole step stays.
void IO_Playback_ReadStep() {
  if (g_pInputFile == nullptr) return;
  uint8_t record[kInputStepRecordSize];
  // The state is touched only after a whole record has arrived, so a short read cannot leave it
  // half replaced.
  if (std::fread(record, 1, sizeof(record), g_pInputFile) != sizeof(record)) return;
  IOInputState& s = g_IOState;
  s.keyboardLastChar = Get16(record + kRecLastChar);
  // The length is not in the record; it is the index of the first zero unit, and -1 means none was
  // found yet.
  int32_t length = -1;
  for (int32_t i = 0; i <= kKeyboardStringMax; i++) {
    s.keyboardString[i] = Get16(record + kRecString + 2 * i);
    if (length < 0 && s.keyboardString[i] == 0) length = i;
  }
  // A record without a zero unit would leave the string open. The last unit is forced to 0 and the
  // length becomes the maximum.
  s.keyboardString[kKeyboardStringMax] = 0;
  s.keyboardStringLength = length < 0 ? kKeyboardStringMax : length;
  s.keyboardLastKey = Get32(record + kRecLastKey);
  s.keyboardKey = Get32(record + kRecKey);
  std::memcpy(s.keyDown, record + kRecKeyDown, kIOKeyCount);
  std::memcpy(s.keyReleased, record + kRecKeyReleased, kIOKeyCount);
  std::memcpy(s.keyPressed, record + kRecKeyPressed, kIOKeyCount);
  for (int32_t d = 0; d < kIODeviceCount; d++) {
    s.mouseLastButton[d] = Get32(record + kRecMouseLastButton + 4 * d);
    s.mouseButton[d] = Get32(record + kRecMouseButton + 4 * d);
  }
  std::memcpy(s.mouseDown, record + kRecMouseDown, kIODeviceCount * kIOButtonCount);
  std::memcpy(s.mouseReleased, record + kRecMouseReleased, kIODeviceCount * kIOButtonCount);
  std::memcpy(s.mousePressed, record + kRecMousePressed, kIODeviceCount * kIOButtonCount);
  std::memcpy(s.wheelUp, record + kRecWheelUp, kIODeviceCount);
  std::memcpy(s.wheelDown, record + kRecWheelDown, kIODeviceCount);
  s.mouseX = Get32(record + kRecMouseX);
  s.mouseY = Get32(record + kRecMouseY);
  // The mouse is the first finger, whose position the game reads.
  s.touchX[0] = s.mouseX;
  s.touchY[0] = s.mouseY;
}

void IO_CloseInputFile() {
  // While recording, g_pInputFile is the stream that g_RecordSave holds. It must be ended through
  // the save and not closed directly, or the temporary file would never replace the earlier
  // recording.
  if (g_RecordSave.stream != nullptr) {
    LoadSave_EndSave(&g_RecordSave, true);
  } else if (g_pInputFile != nullptr) {
    std::fclose(g_pInputFile);
  }
  // A null stream turns the record and playback steps into no-ops.
  g_pInputFile = nullptr;
}

// The record file goes to the local folder; a playback file is read from the
// local folder, else from the package. Names never leave the two roots.
void IO_OpenInputFile() {
  IO_CloseInputFile();
  char path[kLoadSavePathSize];
  if (g_CommandLine.playbackInput) {
    if (LoadSave_SaveFileExists(g_CommandLine.pInputFileName) != 0) {
      LoadSave_SavePath(g_CommandLine.pInputFileName, path);
    } else {
      LoadSave_BundlePath(g_CommandLine.pInputFileName, path);
    }
    g_pInputFile = OS_OpenFile(path, "rb");
    // setvbuf must come before any read of the stream. With buffering off, nothing is read ahead
    // of the step being played.
    if (g_pInputFile != nullptr) std::setvbuf(g_pInputFile, nullptr, _IONBF, 0);
  } else {
    LoadSave_SavePath(g_CommandLine.pInputFileName, path);
    // If the save cannot begin, the null stream makes the later record steps do nothing.
    g_pInputFile = LoadSave_BeginSaveMakingFolders(&g_RecordSave, path);
  }
}

// Clears the key and mouse presses and releases of the step before and, as
// asked, the wheel (once a step, whatever the input's source) or the mouse
// buttons held (before the touches set them again).
enum : uint32_t { kClearWheel = 1, kClearMouseDown = 2 };
void IO_ClearStepArrays(uint32_t also) {
  IOInputState& s = g_IOState;
  std::memset(s.keyPressed, 0, sizeof(s.keyPressed));
  std::memset(s.keyReleased, 0, sizeof(s.keyReleased));
  std::memset(s.mousePressed, 0, sizeof(s.mousePressed));
  std::memset(s.mouseReleased, 0, sizeof(s.mouseReleased));
  if ((also & kClearWheel) != 0) {
    std::memset(s.wheelUp, 0, sizeof(s.wheelUp));
    std::memset(s.wheelDown, 0, sizeof(s.wheelDown));
  }
  if ((also & kClearMouseDown) != 0) std::memset(s.mouseDown, 0, sizeof(s.mouseDown));
}

void IO_ClearTouchSamples() { std::memset(g_IOState.samples, 0, sizeof(g_IOState.samples)); }

void IO_CreateVirtualKeys() {
  // The table is made once: after IO_ReadOptions has created it, the call from IO_Init finds it
  // and keeps the buttons already defined.
  if (g_VirtualKeys.pKeys != nullptr) return;
  g_VirtualKeys.pKeys = static_cast<VirtualKey*>(
      MemoryManager::Alloc(sizeof(VirtualKey) * kVirtualKeyCount, __FILE__, __LINE__, MemoryFill::Zero));
  // The zero fill has already marked the entries free, since flags of 0 mean an unused one.
  for (int32_t i = 0; i < kVirtualKeyCount; i++) g_VirtualKeys.pKeys[i].index = static_cast<int16_t>(i);
  g_VirtualKeys.count = kVirtualKeyCount;
}

// The Back key reads as key 8, a host keyboard's key as its own code, any
// other source as key 0.
void IO_HandleKeyEvent(int32_t kind, int32_t source, int32_t code, void*) {
  int32_t key = 0;
  if (source == kKeySourceBack) {
    key = kBackKey;
  } else if (source == kKeySourceKeyboard && ValidKey(code)) {
    key = code;
  }
  IOInputState& s = g_IOState;
  if (kind == kKeyEventPress) {
    // keyDown still holds the step before, because IO_ProcessTouchInput refreshes it after the
    // events are taken. A repeated press of a held key therefore sets no new pressed flag.
    if (s.keyDown[key] == 0) s.keyPressed[key] = 1;
    s.keyEventState[key] = 1;
  } else {
    // A key pressed and released between two steps has both flags set and ends up not down, so a
    // short tap is not lost.
    s.keyReleased[key] = 1;
    s.keyEventState[key] = 0;
  }
}

// Held from a state bit; a change against the previous bit sets pressed or
// released.
void IO_ApplyButtonBit(int32_t device, int32_t button, uint32_t now, uint32_t before, uint32_t bit) {
  IOInputState& s = g_IOState;
  const uint8_t down = (now & bit) != 0 ? 1 : 0;
  s.mouseDown[device][button] = down;
  // The exclusive or keeps the bits that differ: now 1 and before 0 is a press, now 0 and before 1
  // a release, equal bits are no edge. The button index counts from 0 here.
  if (((now ^ before) & bit) != 0) {
    if (down != 0) {
      s.mousePressed[device][button] = 1;
    } else {
      s.mouseReleased[device][button] = 1;
    }
  }
}

// The key or device-0 button a virtual key drives, by its hit state.
void IO_VirtualKey_Apply(const VirtualKey& vk, bool hit, bool changed) {
  IOInputState& s = g_IOState;
  uint8_t* pressed;
  uint8_t* down;
  uint8_t* released;
  // The key wins; the button is used only when the key is 0.
  if (vk.key != 0) {
    if (!ValidKey(vk.key)) return;
    pressed = &s.keyPressed[vk.key];
    down = &s.keyDown[vk.key];
    released = &s.keyReleased[vk.key];
  } else if (ValidButton(vk.button)) {
    pressed = &s.mousePressed[0][vk.button - 1];
    down = &s.mouseDown[0][vk.button - 1];
    released = &s.mouseReleased[0][vk.button - 1];
  } else {
    return;
  }
  // Flags are only set, never cleared, so a virtual key adds to what the keyboard and touches
  // gave. Over three steps of touch, hold and lift it sets pressed, then down, then released. The
  // down flag must be set again in each held step, as IO_ProcessTouchInput rebuilds those arrays.
  if (hit && changed) *pressed = 1;
  if (hit && !changed) *down = 1;
  if (!hit && changed) *released = 1;
}

// The low 8 bits of a builtin constant's value; 0 when there is none.
int32_t IO_ConstantLowByte(const char* name) {
  const RValue* value = Code_Constant_Find(name);
  if (value == nullptr) return 0;
  switch (RValue_Kind(value)) {
    // The mask keeps the result within 0 to 255 whatever the constant holds; 257 becomes 1.
    case VALUE_REAL: return Real_QuantityRoundToInt32(value->val) & 0xFF;
    case VALUE_INT32: return value->v32 & 0xFF;
    case VALUE_INT64: return static_cast<int32_t>(value->v64 & 0xFF);
    default: return 0;
  }
}

// "KEY": a VK_ constant, a single character, or none.
int32_t IO_OptionKey(const char* text) {
  if (text == nullptr) return 0;
  // The prefixes are tested before the single character, or "VK_" and "MB_" names would be read as
  // the keys 'V' and 'M'.
  if (std::strncmp(text, "VK_", 3) == 0) return IO_ConstantLowByte(text);
  if (std::strncmp(text, "MB_", 3) == 0) return 0;
  const uint8_t c = static_cast<uint8_t>(text[0]);
  if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') return 0;
  // Just the first character counts: "A" gives 65, and so does "Ab". An empty text gives 0, which
  // means no key.
  return c;
}

// "BUTTON": an MB_ constant, else none.
int32_t IO_OptionButton(const char* text) {
  if (text == nullptr || std::strncmp(text, "MB_", 3) != 0) return 0;
  return IO_ConstantLowByte(text);
}

}  // namespace

// --- Life cycle ------------------------------------------------------------------------------

void IO_ReadOptions(IniFile* ini) {
  if (ini == nullptr) return;
  // The options come before IO_Init: the table is made here so that the
  // buttons they define stay for the game.
  IO_CreateVirtualKeys();
  const int32_t n = ini->ReadInt("IO_VIRTUAL_BUTTONS", "NUM_BUTTONS", 0);
  const char* texture = ini->ReadString("IO_VIRTUAL_BUTTONS", "TEXTURE", nullptr);
  if (texture != nullptr) {
    // The options may be read again, so the name held from an earlier call is released first.
    MemoryManager::Free(g_VirtualKeys.pTexture);
    g_VirtualKeys.pTexture = MemoryManager_StrDup(texture, __FILE__, __LINE__);
  }
  for (int32_t i = 0; i < n; i++) {
    // An entry counts as free until its flags are set at the end of this loop body. Leaving them 0
    // would hand the same entry to the next button.
    VirtualKey* vk = IO_VirtualKey_FindFree();
    if (vk == nullptr) break;  // the table is full: every further button is skipped
    char section[32];
    std::snprintf(section, sizeof(section), "IO_BUTTON_%d", i);
    IO_VirtualKey_SetRectangle(vk, ini->ReadInt(section, "X", 0), ini->ReadInt(section, "Y", 0),
                               ini->ReadInt(section, "W", 0), ini->ReadInt(section, "H", 0));
    vk->u = ini->ReadInt(section, "U", 0);
    vk->v = ini->ReadInt(section, "V", 0);
    vk->key = IO_OptionKey(ini->ReadString(section, "KEY", nullptr));
    vk->button = IO_OptionButton(ini->ReadString(section, "BUTTON", nullptr));
    vk->flags = kVirtualKeyInUse;
  }
  g_IOState.clickOnTap = ini->ReadInt("IPAD_OPTIONS", "CLICK_ON_TAP", 0);
}

void IO_Init() {
  IO_ClearTouchSamples();
  IO_Clear();
  IO_ResetKeyMap();
  if ((g_CommandLine.recordInput || g_CommandLine.playbackInput) && g_CommandLine.pInputFileName != nullptr) {
    // Playback wins when both are asked for. g_pInputFile serves both, so recording would
    // otherwise write into the file being played.
    if (g_CommandLine.playbackInput) g_CommandLine.recordInput = false;
    IO_OpenInputFile();
  }
  IO_CreateVirtualKeys();
}

void IO_End() {
  Gamepad_End();
  Gamepad_FreeEvents();
  IO_FreeKeyEvents();
  // Ends a running recording, which is the point where it replaces the earlier one.
  IO_CloseInputFile();
  MemoryManager::Free(g_VirtualKeys.pKeys);
  MemoryManager::Free(g_VirtualKeys.pTexture);
  // A null table lets IO_CreateVirtualKeys build a new one after a restart.
  g_VirtualKeys = {};
}

void IO_Update() {
  // The host's pads are not part of the recorded input: they are fed in
  // every step, also while playing back.
  Gamepad_Update();
  // Clears the edges before either source runs. When a playback file is used up, held keys stay
  // down but presses, releases and wheel turns do not repeat.
  IO_ClearStepArrays(kClearWheel);
  if (g_CommandLine.playbackInput) {
    IO_Playback_ReadStep();
  } else {
    IO_ProcessTouchInput();
    // Must follow the touches: it reads the samples they leave and adds to the button flags they
    // have just rebuilt.
    IO_VirtualKey_Update();
  }
  // Written last, so the record holds the effect of the virtual keys too, and playback need not
  // run them.
  if (g_CommandLine.recordInput) IO_Record_WriteStep();
}

void IO_ProcessTouchInput() {
  IOInputState& s = g_IOState;
  // The edges are cleared a second time here, which loses nothing as no event has been taken yet.
  // The held buttons are cleared so that they can be set again from the touch bits below.
  IO_ClearStepArrays(kClearMouseDown);
  IO_TakeKeyEvents(IO_HandleKeyEvent, nullptr);
  // Comes after the events because their handler compares against the old keyDown. keyEventState
  // keeps a key held across steps without further events.
  std::memcpy(s.keyDown, s.keyEventState, sizeof(s.keyDown));

  bool handled[kIODeviceCount] = {};
  int32_t count = 0;
  const PointerEvent* events = Direct3DBackground_HandedOverEvents(&count);
  for (int32_t i = 0; i < count && events != nullptr; i++) {
    const PointerEvent& e = events[i];
    const int32_t slot = Direct3DBackground_FindTouchSlot(e.pointerId);
    // A pointer without a slot has nowhere to keep its state, so its event is dropped.
    if (slot < 0 || slot >= kTouchSlotCount) continue;
    s.touchX[slot] = e.x;
    s.touchY[slot] = e.y;
    s.touchLastKind[slot] = e.kind;
    g_TouchSlotIds[slot] = e.pointerId;
    // Other kinds only update the position, the last kind and the slot's owner.
    if (e.kind != kPointerPressed && e.kind != kPointerReleased) continue;
    if (e.kind == kPointerPressed) {
      s.touchButtons[slot] = 1;
    } else {
      g_TouchSlotIds[slot] = -1;
      s.touchButtons[slot] = 0;
    }
    handled[slot] = true;
    // Edges are taken per event, and the previous bits follow at once. A press and release in one
    // step go 0 to 1 and 1 to 0, so both flags are set and the button ends up not held.
    IO_ApplyButtonBit(slot, 0, s.touchButtons[slot], s.touchButtonsPrevious[slot], 1);
    s.touchButtonsPrevious[slot] = s.touchButtons[slot];
  }

  int32_t next = 0;
  for (int32_t slot = 0; slot < kTouchSlotCount; slot++) {
    // A released slot was set to -1 above, so a lifted finger leaves no sample and cannot hold a
    // virtual key.
    if (g_TouchSlotIds[slot] == -1) continue;
    TouchSample& sample = s.samples[next++];
    // The low bits are 3 while the press is the slot's last event and 2 after another kind has
    // followed.
    sample.flags = kTouchSampleValid | (s.touchLastKind[slot] == kPointerPressed ? 3u : 2u);
    sample.x = s.touchX[slot];
    sample.y = s.touchY[slot];
    sample.device = slot;
  }

  // Slot 0 supplies the mouse position; after its finger lifts, the last position stays.
  s.mouseX = s.touchX[0];
  s.mouseY = s.touchY[0];

  for (int32_t d = 0; d < kIODeviceCount; d++) {
    // These devices had no press or release in this step. Their held flags were cleared at the
    // start and are set again here from the kept bits.
    if (handled[d]) continue;
    const uint32_t now = s.touchButtons[d], before = s.touchButtonsPrevious[d];
    IO_ApplyButtonBit(d, 0, now, before, 1);
    IO_ApplyButtonBit(d, 1, now, before, 2);
    s.touchButtonsPrevious[d] = now;
  }
}

void IO_VirtualKey_SetRectangle(VirtualKey* vk, int32_t x, int32_t y, int32_t width, int32_t height) {
  const auto end = [](int32_t start, int32_t size) {
    // The sum is made in 64 bits and clamped: x = INT32_MAX with a width of 10 ends at INT32_MAX
    // instead of wrapping to the far left.
    return int32_t(std::clamp<int64_t>(int64_t(start) + size, INT32_MIN, INT32_MAX));
  };
  vk->x = x;
  vk->y = y;
  vk->width = width;
  vk->height = height;
  // Hit tests and drawing use right and bottom, not the width and height, so a rectangle should be
  // changed through this function to keep them in step.
  vk->right = end(x, width);
  vk->bottom = end(y, height);
}

void IO_VirtualKey_Update() {
  IOInputState& s = g_IOState;
  const float* m = g_RoomDraw.guiInverse;
  // The hits are kept as one bit per key in 32 bits, so the limit may not exceed 32. Keys beyond
  // it are still drawn but take no touches.
  const int32_t tested = g_VirtualKeys.count < kVirtualKeyHitLimit ? g_VirtualKeys.count : kVirtualKeyHitLimit;
  uint32_t hits = 0;
  for (TouchSample& sample : s.samples) {
    if ((sample.flags & kTouchSampleValid) == 0) continue;
    // The GUI position, truncated toward zero and compared in double
    // precision: a GUI transform of any size (or none, NaN) hits no key by
    // accident of a conversion.
    const float fx = static_cast<float>(sample.x), fy = static_cast<float>(sample.y);
    // Applies the inverse GUI transform: with a scale of 0.5 and no offset, window x 101 becomes
    // 50.5 and then 50. Truncation moves -0.5 to 0, so it counts as inside a key that starts at 0.
    const double X = std::trunc(double(m[0] * fx + m[4] * fy + m[12]));
    const double Y = std::trunc(double(m[1] * fx + m[5] * fy + m[13]));
    for (int32_t i = 0; i < tested && g_VirtualKeys.pKeys != nullptr; i++) {
      const VirtualKey& vk = g_VirtualKeys.pKeys[i];
      if ((vk.flags & kVirtualKeyVisible) == 0) continue;
      // The far edges are excluded: a key at x = 10 with width 20 covers 10 to 29, so neighbours
      // sharing an edge are never hit together.
      if (vk.x <= X && X < vk.right && vk.y <= Y && Y < vk.bottom) hits |= 1u << i;
    }
    // Uses up the sample. IO_ProcessTouchInput fills entries from the front and leaves the rest as
    // they are, so an old one would otherwise go on hitting its key after the finger lifted.
    sample.flags = 0;
  }
  // Previous hits 01 and new hits 11 give a change of 10: key 0 is held, key 1 newly touched.
  const uint32_t changed = s.virtualKeyHitsPrevious ^ hits;
  s.virtualKeyHitsPrevious = hits;
  for (int32_t i = 0; i < tested && g_VirtualKeys.pKeys != nullptr; i++) {
    const VirtualKey& vk = g_VirtualKeys.pKeys[i];
    if ((vk.flags & kVirtualKeyVisible) == 0) continue;
    IO_VirtualKey_Apply(vk, ((hits >> i) & 1) != 0, ((changed >> i) & 1) != 0);
  }
}

void IO_VirtualKey_Draw() {
  if (g_VirtualKeys.pKeys == nullptr) return;
  // Counted first because the vertices are allocated in one piece. The drawing loop must use the
  // same visibility test, or it would write a different number than was reserved.
  int32_t visible = 0;
  for (int32_t i = 0; i < g_VirtualKeys.count; i++) {
    if ((g_VirtualKeys.pKeys[i].flags & kVirtualKeyVisible) != 0) visible++;
  }
  // Leaves before the render state is changed, so there is nothing to restore.
  if (visible == 0) return;

  DebugOverlay_Setup_State();

  // GUI coordinates onto the window, where the GUI layer lies (the same
  // transform its hits are tested through).
  auto* out = static_cast<VertexTCP*>(GR_D3D_Alloc_Vertices(PRIM_TRIANGLELIST, nullptr, sizeof(VertexTCP), visible * 6));
  // Without vertices the drawing is skipped, but the state is still restored below.
  if (out != nullptr) {
    for (int32_t i = 0; i < g_VirtualKeys.count; i++) {
      const VirtualKey& vk = g_VirtualKeys.pKeys[i];
      if ((vk.flags & kVirtualKeyVisible) == 0) continue;
      float l, t, r, b;
      Room_GUIToWindow(float(vk.x), float(vk.y), &l, &t);
      Room_GUIToWindow(float(vk.right), float(vk.bottom), &r, &b);
      // Two triangles that share the diagonal from the top left to the bottom right corner.
      const float corners[6][2] = {{l, t}, {r, t}, {r, b}, {r, b}, {l, b}, {l, t}};
      for (const auto& c : corners) *out++ = VertexTCP{0.0f, 0.0f, 0xFFFFFFFFu, c[0], c[1], 0.5f};
    }
  }
  DebugOverlay_Restore_State();
}

void IO_Clear() {
  IOInputState& s = g_IOState;
  s.keyboardString[0] = 0;
  s.keyboardStringLength = 0;
  IO_KeyClearAll();
  // Mouse state is cleared for device 0 alone. The kept key and touch bits are not changed, so
  // what is physically held reads as down again after the next step's update.
  s.mouseLastButton[0] = 0;
  s.mouseButton[0] = 0;
  std::memset(s.mouseDown[0], 0, kIOButtonCount);
  std::memset(s.mousePressed[0], 0, kIOButtonCount);
  std::memset(s.mouseReleased[0], 0, kIOButtonCount);
  s.wheelUp[0] = 0;
  s.wheelDown[0] = 0;
}

// --- Virtual keys ----------------------------------------------------------------------------

VirtualKey* IO_VirtualKey_FindFree() {
  if (g_VirtualKeys.pKeys == nullptr) return nullptr;
  for (int32_t i = 0; i < g_VirtualKeys.count; i++) {
    if (g_VirtualKeys.pKeys[i].flags == 0) return &g_VirtualKeys.pKeys[i];
  }
  return nullptr;
}

void IO_VirtualKey_Delete(int32_t index) {
  // Only the flags are reset; the other fields stay until the entry is reused.
  if (g_VirtualKeys.pKeys != nullptr && index >= 0 && index < g_VirtualKeys.count) g_VirtualKeys.pKeys[index].flags = 0;
}

void IO_VirtualKey_DeleteAll() {
  if (g_VirtualKeys.pKeys == nullptr) return;
  // Runs over the whole block and not the current count, which a loaded table may have made
  // smaller.
  for (int32_t i = 0; i < kVirtualKeyCount; i++) g_VirtualKeys.pKeys[i].flags = 0;
}

namespace {

void WriteS16(IValueStream* buffer, int16_t v) {
  uint8_t b[2];
  Put16(b, static_cast<uint16_t>(v));
  buffer->WriteBytes(b, 2);
}

bool ReadS16(IValueStream* buffer, int16_t* out) {
  uint8_t b[2];
  if (buffer->ReadBytes(b, 2) != 2) return false;
  *out = static_cast<int16_t>(Get16(b));
  return true;
}

}  // namespace

void IO_VirtualKey_Save(IValueStream* buffer) {
  if (buffer == nullptr) return;
  // Without a table a count of 0 is written, so the stream stays readable.
  const int32_t count = g_VirtualKeys.pKeys != nullptr ? g_VirtualKeys.count : 0;
  buffer->WriteS32(kVirtualKeyVersion);
  buffer->WriteS32(count);
  for (int32_t i = 0; i < count; i++) {
    const VirtualKey& vk = g_VirtualKeys.pKeys[i];
    WriteS16(buffer, vk.flags);
    WriteS16(buffer, vk.index);
    // Each entry is two 16-bit and ten 32-bit values, 44 bytes. The order must match the field
    // list in IO_VirtualKey_Read; a change to it calls for a new version number.
    const int32_t fields[] = {vk.x, vk.y, vk.right, vk.bottom, vk.width, vk.height, vk.u, vk.v, vk.key, vk.button};
    for (const int32_t f : fields) buffer->WriteS32(f);
  }
}

int IO_VirtualKey_Read(IValueStream* buffer, VirtualKey* loaded, int32_t* countOut) {
  if (buffer == nullptr) return 0;
  int32_t version = 0, count = 0;
  if (!buffer->ReadS32(&version) || version != kVirtualKeyVersion) return 0;
  // The count is checked before any entry is read, because loaded must have room for
  // kVirtualKeyCount entries and no more is assumed. On failure countOut is left as it was, while
  // loaded may be partly filled.
  if (!buffer->ReadS32(&count) || count < 0 || count > kVirtualKeyCount) return 0;
  for (int32_t i = 0; i < count; i++) {
    VirtualKey& vk = loaded[i];
    int32_t* fields[] = {&vk.x, &vk.y, &vk.right, &vk.bottom, &vk.width, &vk.height, &vk.u, &vk.v, &vk.key, &vk.button};
    if (!ReadS16(buffer, &vk.flags) || !ReadS16(buffer, &vk.index)) return 0;
    for (int32_t* f : fields) {
      if (!buffer->ReadS32(f)) return 0;
    }
  }
  *countOut = count;
  return 1;
}

void IO_VirtualKey_Set(const VirtualKey* loaded, int32_t count) {
  if (count < 0 || count > kVirtualKeyCount) return;
  // The block always has room for kVirtualKeyCount entries, whatever the count says, so the copy
  // below fits.
  IO_CreateVirtualKeys();
  std::memcpy(g_VirtualKeys.pKeys, loaded, sizeof(VirtualKey) * static_cast<size_t>(count));
  // Entries past the new count keep their old content but are no longer searched, drawn or hit.
  g_VirtualKeys.count = count;
}

// The entries are read into a copy first: a table that does not load whole
// leaves the running one as it was.
int IO_VirtualKey_Load(IValueStream* buffer) {
  VirtualKey loaded[kVirtualKeyCount];
  int32_t count = 0;
  if (!IO_VirtualKey_Read(buffer, loaded, &count)) return 0;
  IO_VirtualKey_Set(loaded, count);
  return 1;
}

// --- Accessors -------------------------------------------------------------------------------

uint16_t IO_GetLastChar() { return g_IOState.keyboardLastChar; }
void IO_SetLastChar(uint16_t c) { g_IOState.keyboardLastChar = c; }

const char* IO_GetKeyboardString() {
  // The result lives in one shared buffer that the next call overwrites, so a caller who needs it
  // longer must copy it.
  char* cursor = g_KeyboardStringText;
  const uint16_t* const units = g_IOState.keyboardString;
  // A pair of surrogates is one character beyond 16 bits: four bytes.
  for (int32_t i = 0; i < kKeyboardStringMax && units[i] != 0;) {
    int32_t used = 1;
    // The last unit gets 0 as its successor, so a high surrogate there is not paired with the
    // terminator's slot.
    const uint32_t next = i + 1 < kKeyboardStringMax ? units[i + 1] : 0;
    UTF8_PutChar(&cursor, UTF16_Decode(units[i], next, &used));
    i += used;
  }
  *cursor = 0;
  return g_KeyboardStringText;
}

void IO_SetKeyboardString(const char* text) {
  IOInputState& s = g_IOState;
  if (text == nullptr) {
    s.keyboardString[0] = 0;
    s.keyboardStringLength = 0;
    return;
  }
  // The units hold UTF-16: a character beyond 16 bits is kept as a pair of
  // surrogates, and one whose pair would not fit ends the text. A character
  // that reads as 0 would end the units: it is left out, so the characters
  // after it stay and the length counts what is held.
  const char* cursor = text;
  int32_t n = 0;
  while (*cursor != 0 && n < kKeyboardStringMax) {
    uint16_t units[2];
    const int32_t count = UTF8_GetUTF16(&cursor, units);
    // A pair is stored whole or not at all: with one unit of room left, a count of 2 ends the
    // text.
    if (n + count > kKeyboardStringMax) break;
    if (count == 1 && units[0] == 0) continue;
    for (int32_t k = 0; k < count; k++) s.keyboardString[n++] = units[k];
  }
  s.keyboardString[n] = 0;
  s.keyboardStringLength = n;
}

int32_t IO_GetKeyboardKey() { return g_IOState.keyboardKey; }
void IO_SetKeyboardKey(int32_t key) {
  // A key outside the table is ignored and the old value stays, whereas IO_SetLastKey stores any
  // number.
  if (ValidKey(key)) g_IOState.keyboardKey = key;
}
int32_t IO_GetLastKey() { return g_IOState.keyboardLastKey; }
void IO_SetLastKey(int32_t key) { g_IOState.keyboardLastKey = key; }

// The three key queries read the arrays by the number given, without going through keyMap, and
// give 0 for a key out of range.
int32_t IO_KeyDown(int32_t key) { return ValidKey(key) ? g_IOState.keyDown[key] : 0; }
int32_t IO_KeyPressed(int32_t key) { return ValidKey(key) ? g_IOState.keyPressed[key] : 0; }
int32_t IO_KeyReleased(int32_t key) { return ValidKey(key) ? g_IOState.keyReleased[key] : 0; }

void IO_KeyClear(int32_t key) {
  if (!ValidKey(key)) return;
  // keyEventState is not changed, so a key that is still held reads as down again after the next
  // step's events.
  g_IOState.keyDown[key] = 0;
  g_IOState.keyPressed[key] = 0;
  g_IOState.keyReleased[key] = 0;
}

void IO_KeyClearAll() {
  IOInputState& s = g_IOState;
  s.keyboardKey = 0;
  s.keyboardLastKey = 0;
  s.keyboardLastChar = 0;
  std::memset(s.keyDown, 0, sizeof(s.keyDown));
  std::memset(s.keyPressed, 0, sizeof(s.keyPressed));
  std::memset(s.keyReleased, 0, sizeof(s.keyReleased));
}

int32_t IO_GetMouseLastButton(int32_t device) { return ValidDevice(device) ? g_IOState.mouseLastButton[device] : 0; }
int32_t IO_GetMouseButton(int32_t device) { return ValidDevice(device) ? g_IOState.mouseButton[device] : 0; }

void IO_SetMouseLastButton(int32_t button, int32_t device) {
  // Button 0 fails the check, so these setters cannot reset a value to none; IO_Clear does that
  // for device 0.
  if (ValidDevice(device) && ValidButton(button)) g_IOState.mouseLastButton[device] = button;
}
void IO_SetMouseButton(int32_t button, int32_t device) {
  if (ValidDevice(device) && ValidButton(button)) g_IOState.mouseButton[device] = button;
}

int32_t IO_MouseButtonDown(int32_t button, int32_t device) {
  // Button 1 reads column 0. Button 0 or an unknown device gives 0 rather than reaching outside
  // the array.
  return (ValidDevice(device) && ValidButton(button)) ? g_IOState.mouseDown[device][button - 1] : 0;
}
int32_t IO_MouseButtonPressed(int32_t button, int32_t device) {
  return (ValidDevice(device) && ValidButton(button)) ? g_IOState.mousePressed[device][button - 1] : 0;
}
int32_t IO_MouseButtonReleased(int32_t button, int32_t device) {
  return (ValidDevice(device) && ValidButton(button)) ? g_IOState.mouseReleased[device][button - 1] : 0;
}
int32_t IO_WheelUp(int32_t device) { return ValidDevice(device) ? g_IOState.wheelUp[device] : 0; }
int32_t IO_WheelDown(int32_t device) { return ValidDevice(device) ? g_IOState.wheelDown[device] : 0; }

void IO_MouseButtonClear(int32_t button, int32_t device) {
  if (!ValidDevice(device) || !ValidButton(button)) return;
  // The kept touch bits still say held, so a finger that stays down sets the down flag again in
  // the next step, without a new press.
  g_IOState.mouseDown[device][button - 1] = 0;
  g_IOState.mousePressed[device][button - 1] = 0;
  g_IOState.mouseReleased[device][button - 1] = 0;
}

// A key outside the table maps to itself, the same answer IO_ResetKeyMap gives the others.
int32_t IO_GetKeyMap(int32_t key) { return ValidKey(key) ? g_IOState.keyMap[key] : key; }
void IO_SetKeyMap(int32_t key, int32_t value) {
  // Only the key is checked; the value is stored as given, so a reader must not assume that it is
  // a valid key.
  if (ValidKey(key)) g_IOState.keyMap[key] = value;
}
void IO_ResetKeyMap() {
  for (int32_t i = 0; i < kIOKeyCount; i++) g_IOState.keyMap[i] = i;
}

void IO_Mouse_Window_Position(int32_t device, int32_t* x, int32_t* y) {
  const bool valid = ValidDevice(device);
  // Devices are touch slots here, so device 0 gives the mouse position. Either pointer may be null
  // when that coordinate is not wanted.
  if (x != nullptr) *x = valid ? g_IOState.touchX[device] : 0;
  if (y != nullptr) *y = valid ? g_IOState.touchY[device] : 0;
}
