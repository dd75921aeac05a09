// The keyboard, mouse and touch state that game code sees, advanced once per
// game step. On this platform the sources are the touches handed over by the
// pointer queue, the hardware Back key (through the key-event queue), the
// on-screen virtual keys and, for testing, a file that replays the input of an
// earlier run. Each of the five touch slots is a mouse device 0 to 4 whose left
// button is down while its finger touches.
//
// Everything here runs on the render thread inside the game step, except
// IO_QueueKeyEvent (Input_Keys.h), which host threads call.
#pragma once

#include <cstdint>

#include "Files/IO/Input/Input_Keys.h"

class IniFile;
class IValueStream;

constexpr int32_t kIOKeyCount = 256;
constexpr int32_t kIODeviceCount = 10;
constexpr int32_t kIOButtonCount = 3;  // 1 left, 2 right, 3 middle
constexpr int32_t kKeyboardStringMax = 1024;  // UTF-16 units, terminator not counted
constexpr int32_t kTouchSampleCount = 128;
constexpr uint32_t kTouchSampleValid = 0x80000000u;
constexpr int32_t kVirtualKeyCount = 128;
constexpr int32_t kVirtualKeyHitLimit = 32;  // only the first 32 entries can be hit
constexpr int32_t kVirtualKeyVersion = 851;
constexpr int16_t kVirtualKeyInUse = 1;
constexpr int16_t kVirtualKeyVisible = 2;
// One step of the record and playback files.
constexpr int32_t kInputStepRecordSize = 3034;

// One on-screen key: a rectangle in GUI coordinates (right and bottom
// exclusive) that drives a key, or when key is 0 a button of mouse device 0.
struct VirtualKey {
  int16_t flags;  // kVirtualKeyInUse, kVirtualKeyVisible (drawn and hit-tested); 0 = free
  int16_t index;  // position in the table; game code sees index + 1
  int32_t x, y, right, bottom;
  int32_t width, height;
  int32_t u, v;    // texture position from the options, unused by drawing
  int32_t key;     // 0: none
  int32_t button;  // 1 to 3, when key is 0
};

// A touch of the current step, consumed by the virtual keys.
struct TouchSample {
  uint32_t flags;  // kTouchSampleValid | 3 while the touch's last event is its press, else | 2
  int32_t x, y;    // display coordinates
  int32_t device;
};

struct IOInputState {
  uint8_t keyDown[kIOKeyCount];
  uint8_t keyPressed[kIOKeyCount];
  uint8_t keyReleased[kIOKeyCount];
  uint8_t keyEventState[kIOKeyCount];  // the down state key events leave
  int32_t keyMap[kIOKeyCount];
  uint16_t keyboardString[kKeyboardStringMax + 1];
  int32_t keyboardStringLength;
  int32_t keyboardKey;
  int32_t keyboardLastKey;
  uint16_t keyboardLastChar;
  int32_t mouseButton[kIODeviceCount];
  int32_t mouseLastButton[kIODeviceCount];
  uint8_t mouseDown[kIODeviceCount][kIOButtonCount];
  uint8_t mousePressed[kIODeviceCount][kIOButtonCount];
  uint8_t mouseReleased[kIODeviceCount][kIOButtonCount];
  uint8_t wheelUp[kIODeviceCount];
  uint8_t wheelDown[kIODeviceCount];
  int32_t mouseX, mouseY;  // device 0, display coordinates
  // Touch devices: position in display coordinates and the button state
  // words (bit 0 left down, bit 1 right down).
  int32_t touchX[kIODeviceCount];
  int32_t touchY[kIODeviceCount];
  uint32_t touchButtons[kIODeviceCount];
  uint32_t touchButtonsPrevious[kIODeviceCount];
  // The last pointer event kind of each touch slot (its pointer id lives in
  // g_TouchSlotIds).
  int32_t touchLastKind[5];
  TouchSample samples[kTouchSampleCount];
  uint32_t virtualKeyHitsPrevious;
  int32_t clickOnTap;  // from the options; nothing reads it
};
extern IOInputState g_IOState;

// The virtual-key table: a memory-manager block of kVirtualKeyCount entries
// (null before IO_Init and after IO_End), the entries in use by the table,
// and the texture name from the options (memory-manager text, or null).
struct VirtualKeyTable {
  VirtualKey* pKeys = nullptr;
  int32_t count = 0;
  char* pTexture = nullptr;
};
extern VirtualKeyTable g_VirtualKeys;

// --- Life cycle and the step ---------------------------------------------------------------
// Reads the virtual buttons and the click-on-tap flag of options.ini.
void IO_ReadOptions(IniFile* ini);
// "IO Init": clears the state, opens the record or playback file, and makes
// the virtual-key table when the options have not made it already.
void IO_Init();
// Once per game step, first thing: the gamepads, then the keys, touches and
// virtual keys (or a step of the playback file), then the record file.
void IO_Update();
// Key events and the handed-over pointer events into the state.
void IO_ProcessTouchInput();
// The touch samples against the visible virtual keys; hidden ones take no part.
void IO_VirtualKey_Update();
// Draws the visible virtual keys on top of the frame.
void IO_VirtualKey_Draw();
// The gamepads and their event queue, the key-event queue, the record or playback file and the
// virtual-key table.
void IO_End();
// io_clear: keyboard_string, every key, and device 0's buttons and wheel.
void IO_Clear();

// --- Virtual keys ---------------------------------------------------------------------------
// The first free entry among those in use by the table, or null.
VirtualKey* IO_VirtualKey_FindFree();
// The key's rectangle: right = x + width and bottom = y + height, held at the
// ends of the integer range where the sum passes them.
void IO_VirtualKey_SetRectangle(VirtualKey* vk, int32_t x, int32_t y, int32_t width, int32_t height);
void IO_VirtualKey_Delete(int32_t index);
void IO_VirtualKey_DeleteAll();
// The virtual-key piece of a saved game. Load refuses (0, nothing changed) a
// version other than 851, a count outside 0..128 and data that ends early.
void IO_VirtualKey_Save(IValueStream* buffer);
int IO_VirtualKey_Load(IValueStream* buffer);
// The two halves of the load: Read fills loaded (kVirtualKeyCount entries)
// and *count and changes nothing else (0 on the refusals above); Set makes
// them the running table.
int IO_VirtualKey_Read(IValueStream* buffer, VirtualKey* loaded, int32_t* count);
void IO_VirtualKey_Set(const VirtualKey* loaded, int32_t count);

// --- Accessors (indices outside their range give 0 or are ignored) -----------------------------
uint16_t IO_GetLastChar();
void IO_SetLastChar(uint16_t c);
// The string as UTF-8 in a scratch text of the input layer, valid until the
// next call; a pair of surrogates gives its character's four bytes.
const char* IO_GetKeyboardString();
// Null empties the string; else at most 1024 UTF-16 units are kept, a
// character beyond 16 bits as a pair of them.
void IO_SetKeyboardString(const char* text);
int32_t IO_GetKeyboardKey();
void IO_SetKeyboardKey(int32_t key);  // 0..255, else ignored
int32_t IO_GetLastKey();
void IO_SetLastKey(int32_t key);
int32_t IO_KeyDown(int32_t key);
int32_t IO_KeyPressed(int32_t key);
int32_t IO_KeyReleased(int32_t key);
void IO_KeyClear(int32_t key);
void IO_KeyClearAll();
int32_t IO_GetMouseLastButton(int32_t device);
int32_t IO_GetMouseButton(int32_t device);
// Only buttons 1 to 3 are stored.
void IO_SetMouseLastButton(int32_t button, int32_t device);
void IO_SetMouseButton(int32_t button, int32_t device);
int32_t IO_MouseButtonDown(int32_t button, int32_t device);
int32_t IO_MouseButtonPressed(int32_t button, int32_t device);
int32_t IO_MouseButtonReleased(int32_t button, int32_t device);
int32_t IO_WheelUp(int32_t device);
int32_t IO_WheelDown(int32_t device);
void IO_MouseButtonClear(int32_t button, int32_t device);
int32_t IO_GetKeyMap(int32_t key);  // the key itself outside 0..255
void IO_SetKeyMap(int32_t key, int32_t value);
void IO_ResetKeyMap();
// The touch position of a pointer device 0..9 in display (window) pixels;
// 0, 0 for any other device.
void IO_Mouse_Window_Position(int32_t device, int32_t* x, int32_t* y);
