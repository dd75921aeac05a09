// The input layer as the frame driver feeds it: touches through the pointer
// queue and the swap of every Draw, the Back key through the key-event queue,
// the virtual keys, the record and playback files, the saved virtual-key
// table; then the keyboard and mouse builtins and builtin variables on top.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DrawDevice_fixture.h"
#include "Files/Base/IniFile.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Keyboard.h"
#include "Files/Code/Code_Function.h"
#include "Files/IO/Input/IO_Main.h"
#include "Files/IO/Input/Input_Pointer.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Startup/Runner_Main.h"
#include "Files/Code/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Register.h"
#include "HostFolders_fixture.h"
#include "Memory/MemoryManager.h"
#include "Files/Host/Scallenwick_State.h"
#include "ValueStream_fixture.h"
#include "port/os/OS.h"

namespace {

// Every test works on global state (g_CommandLine, g_IOState, g_VirtualKeys), so the fixture
// resets it before the test body and closes it down afterwards. Tests queue events first and then
// call Step(), because a queued event shows in the state only after a swap and an update.
class InputTest : public ::testing::Test {
 protected:
  // The command-line fields are cleared before Reset(), because the IO_Init inside it acts on
  // them: a recording or playback flag left set would open a file here.
  void SetUp() override {
    g_CommandLine.recordInput = false;
    g_CommandLine.playbackInput = false;
    g_CommandLine.pInputFileName = nullptr;
    Reset();
  }
  // IO_End runs while the file name is still set; the name is dropped only after that.
  // InputFileTest relies on this, since it frees the string that pInputFileName points to once
  // this method has returned.
  void TearDown() override {
    IO_End();
    Direct3DBackground_ResetInput();
    g_CommandLine.recordInput = false;
    g_CommandLine.playbackInput = false;
    g_CommandLine.pInputFileName = nullptr;
  }
  // The start of a run: no table, no file, no events, identity GUI mapping.
  static void Reset() {
    // Closing first lets a test call Reset() a second time, as the recording tests do after they
    // change the command line.
    IO_End();
    Direct3DBackground_ResetInput();
    g_Scallenwick.renderTargetWidthPublished = 480;
    g_Scallenwick.renderTargetHeightPublished = 800;
    g_Scallenwick.displayOrientationFlags = 4;  // k = 1: page points are display points
    Room_Draw_Init();
    // The clearing comes before IO_Init, so that nothing IO_Init sets up in this struct is wiped
    // again.
    std::memset(&g_IOState, 0, sizeof(g_IOState));
    IO_Init();
  }
  // One frame: the Draw's swap, then the step's input update.
  static void Step() {
    Direct3DBackground_SwapInput();
    IO_Update();
  }
  // This only queues the event. The id names the finger, not its slot: the events of one finger
  // must share an id, and the slot is given out when the queue is processed.
  static void Touch(int32_t kind, float x, float y, int32_t id) { Direct3DBackground_QueuePointerEvent(kind, x, y, id); }
  // A shown key, unless flags say otherwise.
  static void AddKey(int32_t index, int32_t x, int32_t y, int32_t w, int32_t h, int32_t key, int32_t button = 0,
                     int16_t flags = kVirtualKeyInUse | kVirtualKeyVisible) {
    // The entry is written straight into the table, so it must exist already (Reset() sees to
    // that). The right and bottom edges are stored beside the size and have to agree with it: x 50
    // with w 50 gives right 100.
    VirtualKey& vk = g_VirtualKeys.pKeys[index];
    vk = VirtualKey{flags, int16_t(index), x, y, x + w, y + h, w, h, 0, 0, key, button};
  }
};

// "down" is a level that lasts as long as the key or button is held; "pressed" and "released" are
// edges that last for one step. The three are compared together, so a stray edge fails a test as
// surely as a missing one.
struct ButtonState {
  int32_t down, pressed, released;
};
// The IO_MouseButton calls number the buttons from 1, while the arrays in g_IOState start at 0:
// button 1 here is mouseDown[device][0].
ButtonState Left(int32_t device) {
  return {IO_MouseButtonDown(1, device), IO_MouseButtonPressed(1, device), IO_MouseButtonReleased(1, device)};
}
ButtonState Key(int32_t key) { return {IO_KeyDown(key), IO_KeyPressed(key), IO_KeyReleased(key)}; }
// EXPECT_EQ needs this operator and the stream operator below. Both stay in the namespace of
// ButtonState, where argument-dependent lookup finds them from inside gtest's templates.
bool operator==(const ButtonState& a, const ButtonState& b) {
  return a.down == b.down && a.pressed == b.pressed && a.released == b.released;
}
std::ostream& operator<<(std::ostream& o, const ButtonState& s) {
  return o << "{down " << s.down << ", pressed " << s.pressed << ", released " << s.released << "}";
}

}  // namespace

// --- Keys and touches ---------------------------------------------------------------------------

TEST_F(InputTest, BackKeyIsPressedAndReleasedInOneStepAndNeverDown) {
  // Both events wait in the queue before the one Step(), so the release has already undone "down"
  // when the state is read, while both edges remain.
  IO_QueueKeyEvent(kKeyEventPress, kKeySourceBack);
  IO_QueueKeyEvent(kKeyEventRelease, kKeySourceBack);
  Step();
  EXPECT_EQ(Key(8), (ButtonState{0, 1, 1}));
  EXPECT_EQ(IO_KeyEventCount(), 0);
  Step();
  // With no new event the edges are gone one step later.
  EXPECT_EQ(Key(8), (ButtonState{0, 0, 0}));
  // A press alone holds the key until its release.
  IO_QueueKeyEvent(kKeyEventPress, kKeySourceBack);
  Step();
  EXPECT_EQ(Key(8), (ButtonState{1, 1, 0}));
  Step();
  EXPECT_EQ(Key(8), (ButtonState{1, 0, 0}));
  IO_QueueKeyEvent(kKeyEventRelease, kKeySourceBack);
  Step();
  EXPECT_EQ(Key(8), (ButtonState{0, 0, 1}));
}

// Host keys arrive as their own codes; a code outside 0..255, or a key of an
// unknown source, reads as key 0.
TEST_F(InputTest, HostKeysReachTheirCodesAndOtherSourcesKeyZero) {
  IO_QueueKeyEvent(kKeyEventPress, kKeySourceKeyboard, 65);
  IO_QueueKeyEvent(kKeyEventPress, kKeySourceKeyboard, 37);
  IO_QueueKeyEvent(kKeyEventRelease, kKeySourceKeyboard, 37);
  Step();
  EXPECT_EQ(Key(65), (ButtonState{1, 1, 0}));
  EXPECT_EQ(Key(37), (ButtonState{0, 1, 1}));
  // Slot 0 is checked while still untouched, so the press found there after the second batch must
  // come from that batch. IO_KeyDown(0) reads a plain slot; "no key" is a meaning that
  // keyboard_check gives to 0.
  EXPECT_EQ(Key(0), (ButtonState{0, 0, 0}));
  IO_QueueKeyEvent(kKeyEventRelease, kKeySourceKeyboard, 65);
  // Code 300 and source 2 both end up on key 0, and two presses in one step still read as a single
  // one. Key 66 stays untouched although its code was in range, because the source decides first.
  IO_QueueKeyEvent(kKeyEventPress, kKeySourceKeyboard, 300);
  IO_QueueKeyEvent(kKeyEventPress, 2, 66);
  Step();
  EXPECT_EQ(Key(65), (ButtonState{0, 0, 1}));
  EXPECT_EQ(Key(66), (ButtonState{0, 0, 0}));
  EXPECT_EQ(Key(0), (ButtonState{1, 1, 0}));
}

TEST_F(InputTest, TapBetweenStepsPressesAndReleasesAndFreesTheSlot) {
  Touch(kPointerPressed, 40, 50, 7);
  Touch(kPointerReleased, 40, 50, 7);
  Step();
  EXPECT_EQ(Left(0), (ButtonState{0, 1, 1}));
  // An id of -1 marks the slot as free. The slot must be given back even when press and release
  // arrive in the same step, or later fingers would no longer become device 0.
  EXPECT_EQ(g_TouchSlotIds[0], -1);
  Step();
  EXPECT_EQ(Left(0), (ButtonState{0, 0, 0}));
}

TEST_F(InputTest, HeldFingerStaysHeldAndItsSampleTurnsFromPressToMove) {
  Touch(kPointerPressed, 10, 20, 3);
  // Step() is taken apart in this test, because the sample flags have to be read after
  // IO_ProcessTouchInput fills them and before IO_VirtualKey_Update sets them back to 0.
  Direct3DBackground_SwapInput();
  IO_ProcessTouchInput();
  EXPECT_EQ(Left(0), (ButtonState{1, 1, 0}));
  EXPECT_EQ(g_IOState.samples[0].flags, 0x80000003u);
  EXPECT_EQ(g_IOState.samples[0].x, 10);
  EXPECT_EQ(g_IOState.samples[0].y, 20);
  IO_VirtualKey_Update();  // consumes the samples
  EXPECT_EQ(g_IOState.samples[0].flags, 0u);

  // No event is queued in this loop, yet each pass fills the consumed sample again, because the
  // finger still owns its slot. The sample keeps the flags of the press while the button's
  // "pressed" edge does not come back, so the flags cannot serve as a sign of a new press.
  for (int i = 0; i < 2; ++i) {  // held still
    Direct3DBackground_SwapInput();
    IO_ProcessTouchInput();
    EXPECT_EQ(Left(0), (ButtonState{1, 0, 0}));
    EXPECT_EQ(g_IOState.samples[0].flags, 0x80000003u);
    IO_VirtualKey_Update();
  }
  Touch(kPointerMoved, 15, 25, 3);
  Direct3DBackground_SwapInput();
  IO_ProcessTouchInput();
  EXPECT_EQ(Left(0), (ButtonState{1, 0, 0}));
  EXPECT_EQ(g_IOState.samples[0].flags, 0x80000002u);
  EXPECT_EQ(g_IOState.mouseX, 15);
  EXPECT_EQ(g_IOState.mouseY, 25);
}

TEST_F(InputTest, MouseFollowsSlotZeroAndASecondFingerMovesDeviceOne) {
  // Slots go out in order of arrival: id 1 takes slot 0 and drives the mouse position, id 2 takes
  // slot 1 and is read as device 1.
  Touch(kPointerPressed, 10, 20, 1);
  Touch(kPointerPressed, 30, 40, 2);
  Step();
  Touch(kPointerMoved, 50, 60, 2);
  Step();
  EXPECT_EQ(g_IOState.mouseX, 10);
  EXPECT_EQ(g_IOState.mouseY, 20);
  EXPECT_EQ(Left(1), (ButtonState{1, 0, 0}));
  // The start value -1 cannot be mistaken for an answer. The second call must then overwrite the
  // 50 and 60 of the first: for device 10, which is out of range, both coordinates are set to 0
  // rather than left alone.
  int32_t x = -1, y = -1;
  IO_Mouse_Window_Position(1, &x, &y);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 60);
  IO_Mouse_Window_Position(10, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // Touches never set mouse_button or the wheel.
  EXPECT_EQ(IO_GetMouseButton(0), 0);
  EXPECT_EQ(IO_WheelUp(0), 0);
}

TEST_F(InputTest, ClearKeepsAFingerHeldWithoutANewPress) {
  Touch(kPointerPressed, 10, 20, 1);
  Step();
  // IO_Clear wipes the button state but not the finger's slot. The next update sets "down" again
  // from that slot, while "pressed" needs a press event and so stays 0.
  IO_Clear();
  EXPECT_EQ(Left(0), (ButtonState{0, 0, 0}));
  Step();
  EXPECT_EQ(Left(0), (ButtonState{1, 0, 0}));
}

// A key touched for three steps, then let go; the touch is mapped into GUI
// coordinates (the inverse halves it); a key at table position 32, and one
// in use but not shown, are never hit.
TEST_F(InputTest, VirtualKeyReadsPressedThenDownThenReleased) {
  // Elements 0 and 5 are the x and y scale. The touch at 150 becomes 75, inside the keys' range of
  // 50 to 100; without the mapping it would miss them all.
  g_RoomDraw.guiInverse[0] = 0.5f;
  g_RoomDraw.guiInverse[5] = 0.5f;
  AddKey(0, 50, 50, 50, 50, 'A');
  // An entry with key 0 and a button number drives a mouse button instead of a key. It shares its
  // rectangle with entry 0, so one touch must reach both.
  AddKey(1, 50, 50, 50, 50, 0, 2);  // right button of device 0
  AddKey(32, 50, 50, 50, 50, 'B');
  AddKey(2, 50, 50, 50, 50, 'C', 0, kVirtualKeyInUse);
  Touch(kPointerPressed, 150, 150, 9);  // GUI (75, 75)
  // A virtual key differs from a host key in its first step: it reads {0, 1, 0}, pressed but not
  // yet down, where a host key reads {1, 1, 0}. "down" follows one step later.
  const ButtonState wantKey[] = {{0, 1, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};
  for (int step = 0; step < 5; ++step) {
    // The release is queued ahead of the fourth Step(), so its edge is expected at index 3 and
    // everything is zero again at index 4.
    if (step == 3) Touch(kPointerReleased, 150, 150, 9);
    Step();
    EXPECT_EQ(Key('A'), wantKey[step]) << "step " << step + 1;
    const ButtonState right{IO_MouseButtonDown(2, 0), IO_MouseButtonPressed(2, 0), IO_MouseButtonReleased(2, 0)};
    EXPECT_EQ(right, wantKey[step]) << "step " << step + 1;
    EXPECT_EQ(Key('B'), (ButtonState{0, 0, 0})) << "step " << step + 1;
    EXPECT_EQ(Key('C'), (ButtonState{0, 0, 0})) << "step " << step + 1;
  }
  // Outside the rectangle (right and bottom are exclusive): no hit.
  Touch(kPointerPressed, 200, 150, 9);
  // The touch maps to GUI (100, 75), and 100 is exactly the right edge, 50 + 50, so it counts as
  // outside.
  Step();
  EXPECT_EQ(Key('A'), (ButtonState{0, 0, 0}));
}

TEST_F(InputTest, Accessors) {
  // The string is stored as 16-bit units and held to 1024 of them; the rest of the 2000 characters
  // is dropped without an error.
  IO_SetKeyboardString(std::string(2000, 'x').c_str());
  EXPECT_EQ(g_IOState.keyboardStringLength, 1024);
  EXPECT_EQ(std::strlen(IO_GetKeyboardString()), 1024u);
  IO_SetKeyboardString("a\xC3\xA9\xE2\x82\xAC");  // a, e acute, euro sign
  // Six bytes of UTF-8 (1 + 2 + 3) make three units: the stored length counts units, not bytes.
  EXPECT_EQ(g_IOState.keyboardStringLength, 3);
  EXPECT_EQ(g_IOState.keyboardString[2], 0x20AC);
  EXPECT_STREQ(IO_GetKeyboardString(), "a\xC3\xA9\xE2\x82\xAC");
  IO_SetKeyboardString("\xE2\x82");  // cut short by the terminator: read no further
  EXPECT_EQ(g_IOState.keyboardStringLength, 1);
  IO_SetKeyboardString(nullptr);
  EXPECT_STREQ(IO_GetKeyboardString(), "");
  // A character beyond 16 bits takes two units and comes back whole; at the
  // end of the room its pair is left out rather than split.
  IO_SetKeyboardString("a\xF0\x9F\x98\x80" "b");
  EXPECT_EQ(g_IOState.keyboardStringLength, 4);
  EXPECT_EQ(g_IOState.keyboardString[1], 0xD83D);
  EXPECT_EQ(g_IOState.keyboardString[2], 0xDE00);
  EXPECT_STREQ(IO_GetKeyboardString(), "a\xF0\x9F\x98\x80" "b");
  // 1023 units leave room for one more, but the character needs two, so the length stays 1023.
  // With 1022 units the pair just fits: 1024 units, read back as 1022 + 4 = 1026 bytes.
  IO_SetKeyboardString((std::string(1023, 'x') + "\xF0\x9F\x98\x80").c_str());
  EXPECT_EQ(g_IOState.keyboardStringLength, 1023);
  IO_SetKeyboardString((std::string(1022, 'x') + "\xF0\x9F\x98\x80").c_str());
  EXPECT_EQ(g_IOState.keyboardStringLength, 1024);
  EXPECT_EQ(std::strlen(IO_GetKeyboardString()), 1026u);
  // A lone surrogate (a played-back record may hold one) reads as U+FFFD.
  g_IOState.keyboardString[0] = 0xD83D;
  // The units go straight into the array to build a sequence that is not valid UTF-16: a high
  // surrogate followed by a plain letter, then a low one with nothing before it. The zero at index
  // 3 ends the text, although keyboardStringLength still holds 1024 from the call above.
  g_IOState.keyboardString[1] = u'z';
  g_IOState.keyboardString[2] = 0xDE00;
  g_IOState.keyboardString[3] = 0;
  EXPECT_STREQ(IO_GetKeyboardString(), "\xEF\xBF\xBDz\xEF\xBF\xBD");

  // Button 2 is taken; 0, 4 and device 10 are out of range and must leave it alone. The keyboard
  // key below behaves likewise: 300 and -1 do not replace 65.
  IO_SetMouseButton(2, 0);
  IO_SetMouseButton(0, 0);
  IO_SetMouseButton(4, 0);
  IO_SetMouseButton(1, 10);
  EXPECT_EQ(IO_GetMouseButton(0), 2);
  IO_SetKeyboardKey(65);
  IO_SetKeyboardKey(300);
  IO_SetKeyboardKey(-1);
  EXPECT_EQ(IO_GetKeyboardKey(), 65);
  // A code outside the key map maps to itself, whereas the state queries below answer 0 for a key,
  // device or button out of range.
  EXPECT_EQ(IO_GetKeyMap(300), 300);
  EXPECT_EQ(IO_GetKeyMap(-5), -5);
  EXPECT_EQ(IO_KeyDown(256), 0);
  EXPECT_EQ(IO_MouseButtonDown(1, -1), 0);
  EXPECT_EQ(IO_MouseButtonDown(0, 0), 0);
}

TEST_F(InputTest, OptionsDefineVirtualKeysThatOutliveStartUp) {
  // The fixture has already run IO_Init. It is undone here because the order under test is the one
  // at start-up: options first, then IO_Init, which must keep the keys the options defined.
  IO_End();
  // The constant table has to exist while the options are read, since names such as VK_LEFT and
  // MB_RIGHT are looked up in it. It can be freed before the checks, as the virtual keys hold
  // plain numbers by then.
  Code_Constant_Init();
  IniFile ini;
  ini.OpenFromString(
      "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=5\nTEXTURE=keys.png\n"
      "[IO_BUTTON_0]\nX=10\nY=20\nW=30\nH=40\nU=5\nV=6\nKEY=VK_LEFT\n"
      "[IO_BUTTON_1]\nKEY=A\n"
      "[IO_BUTTON_2]\nKEY=MB_RIGHT\nBUTTON=MB_RIGHT\n"
      "[IO_BUTTON_3]\nKEY= \nBUTTON=VK_LEFT\n"
      "[IO_BUTTON_4]\nX=2000000000\nY=-2000000000\nW=2000000000\nH=-2000000000\nKEY=B\n"
      "[IPAD_OPTIONS]\nCLICK_ON_TAP=1\n");
  IO_ReadOptions(&ini);
  IO_Init();
  Code_Constant_Free();
  ASSERT_NE(g_VirtualKeys.pKeys, nullptr);
  const VirtualKey& k0 = g_VirtualKeys.pKeys[0];
  // Keys from the options are in use but not visible, so touches do not hit them until something
  // shows them.
  EXPECT_EQ(k0.flags, kVirtualKeyInUse);
  EXPECT_EQ(k0.x, 10);
  EXPECT_EQ(k0.right, 40);
  EXPECT_EQ(k0.bottom, 60);
  EXPECT_EQ(k0.u, 5);
  EXPECT_EQ(k0.key, 37);
  EXPECT_EQ(g_VirtualKeys.pKeys[1].key, 'A');
  // KEY and BUTTON each accept their own kind of name: MB_RIGHT gives 0 as a key but 2 as a
  // button, and VK_LEFT below gives 0 as a button. A single letter stands for its own character
  // code.
  EXPECT_EQ(g_VirtualKeys.pKeys[2].key, 0);
  EXPECT_EQ(g_VirtualKeys.pKeys[2].button, 2);
  EXPECT_EQ(g_VirtualKeys.pKeys[3].key, 0);
  EXPECT_EQ(g_VirtualKeys.pKeys[3].button, 0);
  // Edges past the integer range are held at its ends.
  EXPECT_EQ(g_VirtualKeys.pKeys[4].right, INT32_MAX);
  // The right edge would be 2000000000 + 2000000000 = 4000000000, above the largest 32-bit value
  // 2147483647; the bottom edge would be -4000000000, below the smallest.
  EXPECT_EQ(g_VirtualKeys.pKeys[4].bottom, INT32_MIN);
  EXPECT_EQ(g_VirtualKeys.pKeys[5].flags, 0);
  EXPECT_STREQ(g_VirtualKeys.pTexture, "keys.png");
  EXPECT_EQ(g_IOState.clickOnTap, 1);
  // The search returns the first entry without the in-use flag: entry 5 after five defined
  // buttons, and entry 0 once all are deleted. Deleting clears the entries but keeps the table
  // itself.
  EXPECT_EQ(IO_VirtualKey_FindFree(), &g_VirtualKeys.pKeys[5]);
  IO_VirtualKey_DeleteAll();
  EXPECT_EQ(IO_VirtualKey_FindFree(), &g_VirtualKeys.pKeys[0]);
}

// --- Saved virtual keys ---------------------------------------------------------------------------

TEST_F(InputTest, VirtualKeyTableSavesAndLoads) {
  AddKey(3, 1, 2, 3, 4, 'Q');
  g_VirtualKeys.pKeys[3].flags = kVirtualKeyInUse | kVirtualKeyVisible;
  MemoryValueStream saved;
  IO_VirtualKey_Save(&saved);
  // Eight bytes of header, with the version at offset 0 and the entry count at offset 4, are
  // followed by all 128 entries of 44 bytes, used or not: 5640 bytes. The format is fixed, so a
  // change to VirtualKey must not leak into it unnoticed.
  ASSERT_EQ(saved.bytes.size(), 8u + 128u * 44u);
  EXPECT_EQ(saved.bytes[0] | (saved.bytes[1] << 8), 851);

  // The table is emptied first, so that the values checked below can only come from the load.
  IO_VirtualKey_DeleteAll();
  ASSERT_EQ(IO_VirtualKey_Load(&saved), 1);
  EXPECT_EQ(g_VirtualKeys.pKeys[3].flags, kVirtualKeyInUse | kVirtualKeyVisible);
  EXPECT_EQ(g_VirtualKeys.pKeys[3].key, 'Q');
  EXPECT_EQ(g_VirtualKeys.pKeys[3].bottom, 6);
  EXPECT_EQ(g_VirtualKeys.count, 128);

  // Refused loads change nothing: another version, too many entries, data
  // that ends inside an entry.
  const auto refused = [&](std::vector<uint8_t> bytes, const char* what) {
    // Starting from an empty table makes a partial load visible: if entries were stored before the
    // data was found to be bad, entry 3 would no longer have flags 0.
    IO_VirtualKey_DeleteAll();
    MemoryValueStream in;
    in.bytes = std::move(bytes);
    EXPECT_EQ(IO_VirtualKey_Load(&in), 0) << what;
    EXPECT_EQ(g_VirtualKeys.pKeys[3].flags, 0) << what;
    EXPECT_EQ(g_VirtualKeys.count, 128) << what;
  };
  std::vector<uint8_t> bytes = saved.bytes;
  bytes[0] = 850 & 0xFF;
  bytes[1] = 850 >> 8;
  refused(bytes, "version 850");
  bytes = saved.bytes;
  bytes[4] = 129;
  // The data is lengthened to hold 129 full entries, so the count alone is the reason for the
  // refusal, not missing bytes.
  bytes.resize(8 + 129 * 44, 0);
  refused(bytes, "129 entries");
  bytes = saved.bytes;
  // The data stops 10 bytes into entry 3, with entries 0 to 2 complete before it.
  bytes.resize(8 + 3 * 44 + 10);
  refused(bytes, "short");
}

// --- Record and playback -------------------------------------------------------------------------

class InputFileTest : public InputTest {
 protected:
  void SetUp() override {
    m_Folders.Make("/tmp/tess_input_XXXXXX", "/");
    m_Dir = m_Folders.temp;
    // The name is allocated through the MemoryManager because TearDown() returns it there. The
    // base SetUp() comes last and leaves pInputFileName null; a test has to set the name itself
    // and call Reset() again.
    m_Name = MemoryManager_StrDup("input.rec", __FILE__, __LINE__);
    InputTest::SetUp();
  }
  void TearDown() override {
    // The base class goes first: it ends the input layer and drops g_CommandLine's pointer to
    // m_Name. Only then may the string be freed and the folder be removed.
    InputTest::TearDown();
    MemoryManager::Free(m_Name);
    m_Folders.Remove();
  }
  std::vector<uint8_t> ReadRecords() const {
    std::ifstream in(m_Dir + "/local/input.rec", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  void StartPlayback() {
    g_CommandLine.recordInput = true;  // playing back switches recording off
    g_CommandLine.playbackInput = true;
    g_CommandLine.pInputFileName = m_Name;
    // The flags must be set before this call, since playback begins in the IO_Init inside Reset().
    Reset();
    EXPECT_FALSE(g_CommandLine.recordInput);
  }
  HostFolders m_Folders;
  std::string m_Dir;
  char* m_Name = nullptr;
};

TEST_F(InputFileTest, RecordedStepsPlayBackAndTheLastStateOutlivesTheFile) {
  g_CommandLine.recordInput = true;
  g_CommandLine.pInputFileName = m_Name;
  Reset();
  IO_SetKeyboardString("hi");
  // A negative value shows that the record keeps all four bytes of the number and its sign: -7 is
  // stored as F9 FF FF FF.
  IO_SetLastKey(-7);
  Touch(kPointerPressed, 100, 200, 1);
  Step();
  Step();
  Touch(kPointerMoved, 110, 210, 1);
  Step();
  // The file is read only after IO_End has finished the recording. Three calls of Step() give
  // three records.
  IO_End();

  const std::vector<uint8_t> r = ReadRecords();
  // Each record has 3034 bytes. The string starts at offset 2 in 16-bit units; 1024 units and a
  // terminator take 2050 bytes, which puts the last key at 2052. The mouse position fills the
  // final eight bytes, x at 3026 and y at 3030.
  ASSERT_EQ(r.size(), 3u * 3034u);
  EXPECT_EQ(r[2], 'h');
  EXPECT_EQ(r[4], 'i');
  EXPECT_EQ(r[6], 0);
  EXPECT_EQ(r[2052], 0xF9);  // keyboard_lastkey -7
  EXPECT_EQ(r[2055], 0xFF);
  EXPECT_EQ(r[2908], 1);  // device 0 left held
  EXPECT_EQ(r[2968], 1);  // and pressed in the first step
  // The second record has no "pressed" although the finger is still down: edges are recorded for
  // the step in which they occurred.
  EXPECT_EQ(r[3034 + 2968], 0);
  EXPECT_EQ(r[3026], 100);
  EXPECT_EQ(r[2 * 3034 + 3026], 110);
  EXPECT_EQ(r[2 * 3034 + 3030], 210);

  StartPlayback();
  Touch(kPointerPressed, 5, 5, 2);  // live touches are not used while playing back
  Step();
  EXPECT_EQ(Left(0), (ButtonState{1, 1, 0}));
  EXPECT_STREQ(IO_GetKeyboardString(), "hi");
  EXPECT_EQ(IO_GetLastKey(), -7);
  EXPECT_EQ(g_IOState.mouseX, 100);
  Step();
  Step();
  EXPECT_EQ(g_IOState.mouseX, 110);
  Step();  // past the end: the last held state stays, pressed and released do not
  Step();
  EXPECT_EQ(Left(0), (ButtonState{1, 0, 0}));
  EXPECT_EQ(g_IOState.mouseY, 210);
}

TEST_F(InputFileTest, PlaybackIgnoresARecordCutShort) {
  // One whole record is followed by 2100 bytes of a second. The key at offset 2056 lies inside
  // that remainder, so a reader that applied the partial record would show 66 instead of 65.
  std::vector<uint8_t> data(3034 + 2100, 0);
  data[2056] = 65;       // keyboard_key of the whole record
  data[3034 + 2056] = 66;  // inside the cut one
  // This file goes into inst, while recordings are written to local; playback finds it here too.
  std::ofstream(m_Dir + "/inst/input.rec", std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
  StartPlayback();
  Step();
  EXPECT_EQ(IO_GetKeyboardKey(), 65);
  Step();
  EXPECT_EQ(IO_GetKeyboardKey(), 65);
}

// --- Builtins and builtin variables ---------------------------------------------------------------

namespace {

class KeyboardBuiltinsTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    // The function table is emptied before registering, so that the names looked up by Call() are
    // the ones registered by this fixture.
    Code_Function_Free();
    Function_Keyboard_Register();
  }
  void TearDown() override {
    Code_Function_Free();
    InputTest::TearDown();
  }
  // Runs a builtin by its registered name, the way a script call reaches it, and returns its
  // numeric result. Arguments are passed as reals, and the two instance pointers are null, so only
  // builtins that need no instance can be tested this way.
  static double Call(const char* name, const std::vector<double>& args = {}) {
    int32_t id = -1;
    EXPECT_EQ(Code_Function_Find(name, &id), 1) << name;
    const BuiltinFunction* f = Code_Function_Get(id);
    if (f == nullptr) return -12345;
    std::vector<RValue> a(args.size());
    for (size_t i = 0; i < args.size(); ++i) RValue_SetReal(&a[i], args[i]);
    RValue result{};
    // A routine that forgets to set its result shows up as -99 rather than as a 0 that many tests
    // expect.
    RValue_SetReal(&result, -99);
    f->routine(result, nullptr, nullptr, static_cast<int>(a.size()), a.data());
    EXPECT_EQ(RValue_Kind(&result), VALUE_REAL) << name;
    return result.val;
  }
};

}  // namespace

TEST_F(KeyboardBuiltinsTest, KeyboardCheckAndTheKeyMap) {
  struct Case {
    double key, idle, held;
  };
  // Key 0 asks for "no key" and key 1 for "any key", so they swap their answers once 65 is held.
  // Fractions round to the nearest code with halves going to the even one: 64.5 gives 64 and 65.5
  // gives 66, so neither finds key 65.
  const Case cases[] = {{0, 1, 0}, {1, 0, 1}, {65, 0, 1}, {64.5, 0, 0}, {65.5, 0, 0}, {300, 0, 0}, {-1, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(Call("keyboard_check", {c.key}), c.idle) << c.key;
  g_IOState.keyDown[65] = 1;
  for (const Case& c : cases) EXPECT_EQ(Call("keyboard_check", {c.key}), c.held) << c.key;
  // Still 1 with key 65 down, because "pressed" is kept apart from "down" and only keyDown was
  // set.
  EXPECT_EQ(Call("keyboard_check_pressed", {0}), 1);
  EXPECT_EQ(Call("keyboard_clear", {65}), 0);
  EXPECT_EQ(Call("keyboard_check", {65}), 0);

  Call("keyboard_set_map", {65, 66});
  EXPECT_EQ(Call("keyboard_get_map", {65}), 66);
  EXPECT_EQ(Call("keyboard_get_map", {300}), 300);
  Call("keyboard_unset_map");
  EXPECT_EQ(Call("keyboard_get_map", {65}), 65);
}

TEST_F(KeyboardBuiltinsTest, MouseButtonsOfDeviceZero) {
  struct Case {
    double button, idle, held;
  };
  // Button 0 asks for "none" and -1 for "any"; 4 and -2 are no buttons and answer 0 in both
  // states.
  const Case cases[] = {{0, 1, 0}, {-1, 0, 1}, {1, 0, 1}, {2, 0, 0}, {4, 0, 0}, {-2, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(Call("mouse_check_button", {c.button}), c.idle) << c.button;
  g_IOState.mouseDown[0][0] = 1;
  g_IOState.mouseDown[1][1] = 1;  // another device does not count
  for (const Case& c : cases) EXPECT_EQ(Call("mouse_check_button", {c.button}), c.held) << c.button;

  const auto holdAll = [] {
    for (int b = 0; b < 3; ++b) g_IOState.mouseDown[0][b] = g_IOState.mousePressed[0][b] = 1;
  };
  holdAll();
  Call("mouse_clear", {-2});
  EXPECT_EQ(Call("mouse_check_button", {0}), 0) << "-2 clears nothing";
  // Clearing button 2 removes its held state and its press together, and leaves button 1 held.
  Call("mouse_clear", {2});
  EXPECT_EQ(Call("mouse_check_button", {2}), 0);
  EXPECT_EQ(Call("mouse_check_button_pressed", {2}), 0);
  EXPECT_EQ(Call("mouse_check_button", {1}), 1);
  holdAll();
  // Unlike the key codes above, this argument is cut toward zero. Rounding halves to even would
  // give -2, which clears nothing.
  Call("mouse_clear", {-1.5});
  EXPECT_EQ(Call("mouse_check_button", {0}), 1) << "-1.5 truncates to -1: all three";
  EXPECT_EQ(Call("mouse_check_button_pressed", {0}), 1);
}

TEST_F(KeyboardBuiltinsTest, DeviceLessBuiltinsAnswerZero) {
  const char* const one[] = {"joystick_exists", "joystick_direction", "joystick_name", "joystick_axes",
                             "joystick_buttons", "joystick_has_pov", "joystick_xpos", "joystick_ypos",
                             "joystick_zpos", "joystick_rpos", "joystick_upos", "joystick_vpos",
                             "joystick_pov", "keyboard_check_direct", "keyboard_key_press"};
  // A key is held so that the 0 from keyboard_check_direct cannot be put down to an idle keyboard.
  g_IOState.keyDown[65] = 1;
  for (const char* name : one) {
    int32_t id = -1;
    ASSERT_EQ(Code_Function_Find(name, &id), 1) << name;
    EXPECT_EQ(Code_Function_ArgCount(id), 1) << name;
    EXPECT_EQ(Call(name, {1}), 0) << name;
  }
  EXPECT_EQ(Call("joystick_check_button", {1, 1}), 0);
  EXPECT_EQ(Call("keyboard_get_numlock"), 0);

  IO_SetKeyboardString("typed");
  EXPECT_EQ(Call("io_clear"), 0);
  EXPECT_STREQ(IO_GetKeyboardString(), "");
  EXPECT_EQ(IO_KeyDown(65), 0);

  EXPECT_TRUE(g_MouseDoubleClickEnabled);
  // A number counts as true only above 0.5: exactly 0.5 switches the setting off, 0.6 switches it
  // on.
  Call("device_mouse_dbclick_enable", {0.5});
  EXPECT_FALSE(g_MouseDoubleClickEnabled);
  Call("device_mouse_dbclick_enable", {0.6});
  EXPECT_TRUE(g_MouseDoubleClickEnabled);
}

TEST_F(InputTest, BuiltinVariables) {
  Variable_InitBuiltins();
  const auto entry = [](const char* name) -> const BuiltinVariable& {
    const int32_t id = Variable_FindBuiltin(name);
    EXPECT_GE(id, 0) << name;
    // EXPECT_GE does not stop the test, so an unknown name falls back to entry 0 instead of
    // indexing the table with a negative number.
    return Builtin_Variable_Table.entries[id < 0 ? 0 : id];
  };
  const auto setReal = [&](const char* name, double v) {
    RValue value{};
    RValue_SetReal(&value, v);
    return entry(name).setter(nullptr, ARRAY_INDEX_NO_INDEX, &value);
  };
  const auto setText = [&](const char* name, const char* text) {
    RValue value{};
    RValue_SetString(&value, text);
    const int r = entry(name).setter(nullptr, ARRAY_INDEX_NO_INDEX, &value);
    // The string value made above belongs to this helper and is released after the setter has run.
    // The real values in setReal need no such step.
    RValue_Free(&value);
    return r;
  };
  const auto getReal = [&](const char* name) {
    RValue out{};
    EXPECT_EQ(entry(name).getter(nullptr, ARRAY_INDEX_NO_INDEX, &out), 1);
    return out.val;
  };
  const auto getText = [&](const char* name) {
    RValue out{};
    EXPECT_EQ(entry(name).getter(nullptr, ARRAY_INDEX_NO_INDEX, &out), 1);
    EXPECT_EQ(RValue_Kind(&out), VALUE_STRING);
    // The text is copied before RValue_Free, which may release the memory that pString points to.
    const std::string text = out.pString != nullptr ? out.pString : "";
    RValue_Free(&out);
    return text;
  };

  EXPECT_EQ(setReal("keyboard_key", 65), 1);
  setReal("keyboard_key", 300);
  EXPECT_EQ(getReal("keyboard_key"), 65);
  // Key codes are whole numbers: 2.5 is stored as 2, and 2.4 becomes button 2 below. The following
  // write of 0 is out of range and leaves the button as it was.
  setReal("keyboard_lastkey", 2.5);
  EXPECT_EQ(getReal("keyboard_lastkey"), 2);
  setReal("mouse_button", 2.4);
  setReal("mouse_button", 0);
  EXPECT_EQ(getReal("mouse_button"), 2);
  setReal("mouse_lastbutton", 3);
  EXPECT_EQ(getReal("mouse_lastbutton"), 3);

  setText("keyboard_string", "h\xC3\xA9");
  EXPECT_EQ(getText("keyboard_string"), "h\xC3\xA9");
  setText("keyboard_lastchar", "A");
  EXPECT_EQ(getText("keyboard_lastchar"), "A");
  // An empty string has no first character, so the previous one is kept.
  setText("keyboard_lastchar", "");
  EXPECT_EQ(getText("keyboard_lastchar"), "A");
  setText("keyboard_lastchar", "\xC3\xA9z");  // the first character, not its first byte
  EXPECT_EQ(IO_GetLastChar(), 0xE9);
  EXPECT_EQ(getText("keyboard_lastchar"), "\xC3\xA9");
  IO_SetLastChar(0xD83D);  // a lone surrogate, as a played-back record may hold
  EXPECT_EQ(getText("keyboard_lastchar"), "\xEF\xBF\xBD");

  // A null setter marks the variable as read-only, so code that writes builtin variables must test
  // for it.
  EXPECT_EQ(entry("mouse_x").setter, nullptr);
  EXPECT_EQ(entry("mouse_y").setter, nullptr);
  Variable_FreeBuiltins();
}

// --- Drawing the visible keys ---------------------------------------------------------------------

namespace {

class VirtualKeyDrawTest : public draw_fixture::DrawDeviceTest {
 protected:
  void SetUp() override {
    draw_fixture::DrawDeviceTest::SetUp();
    // A skip in the base SetUp() returns from that function only, so it has to be checked here
    // before anything is set up for drawing.
    if (IsSkipped()) return;
    IO_End();
    Room_Draw_Init();
    IO_Init();
  }
  void TearDown() override {
    // The input layer is ended while the draw device still exists, the reverse of the order in
    // SetUp().
    IO_End();
    draw_fixture::DrawDeviceTest::TearDown();
  }
};

}  // namespace

// A visible key covers its rectangle in white, scaled from the GUI size to the
// display; an invisible one is not drawn; the matrices and render states are
// left as they were.
TEST_F(VirtualKeyDrawTest, VisibleKeysAreWhiteRectanglesOnTop) {
  using namespace draw_fixture;
  g_VirtualKeys.pKeys[0] = VirtualKey{kVirtualKeyInUse | kVirtualKeyVisible, 0, 10, 20, 40, 60, 30, 40, 0, 0, 'A', 0};
  g_VirtualKeys.pKeys[1] = VirtualKey{kVirtualKeyInUse, 1, 60, 60, 90, 90, 30, 30, 0, 0, 'B', 0};
  // This entry is visible but not in use, and it lies beyond the first 32 positions that touches
  // can hit. It must be drawn all the same: drawing goes by the visible flag and covers the later
  // entries too.
  g_VirtualKeys.pKeys[40] = VirtualKey{kVirtualKeyVisible, 40, 50, 0, 60, 10, 10, 10, 0, 0, 0, 0};
  float view[16], projection[16];
  GR_D3D_Get_Matrix(MATRIX_VIEW, view);
  GR_D3D_Get_Matrix(MATRIX_PROJECTION, projection);
  // Set before the states are copied, so drawing has to bring back this value along with the rest.
  GR_RenderState_Set(RS_CULLMODE, 2);
  int32_t states[kRenderStateCount];
  std::memcpy(states, g_RenderStates.current, sizeof(states));

  IO_VirtualKey_Draw();
  std::vector<uint32_t> screen = Screen();
  // Pixels are indexed as y * kSize + x. The key spans x 10 to 39 and y 20 to 59: its first and
  // last pixels are white, while (40, 60) and the row above it, y 19, stay black.
  EXPECT_EQ(screen[20 * kSize + 10], kWhite);
  EXPECT_EQ(screen[59 * kSize + 39], kWhite);
  EXPECT_EQ(screen[60 * kSize + 40], kBlack);
  EXPECT_EQ(screen[19 * kSize + 10], kBlack);
  EXPECT_EQ(screen[75 * kSize + 75], kBlack) << "invisible key";
  EXPECT_EQ(screen[5 * kSize + 55], kWhite) << "visible entry 40";

  float after[16];
  GR_D3D_Get_Matrix(MATRIX_VIEW, after);
  EXPECT_EQ(std::memcmp(after, view, sizeof(after)), 0);
  GR_D3D_Get_Matrix(MATRIX_PROJECTION, after);
  EXPECT_EQ(std::memcmp(after, projection, sizeof(after)), 0);
  EXPECT_EQ(std::memcmp(states, g_RenderStates.current, sizeof(states)), 0);

  // A GUI of half the display doubles every rectangle.
  Clear();
  // The factor is now 2, so the key covers x 20 to 79 and y 40 to 119, of which the display shows
  // the rows up to 99.
  g_RoomDraw.guiWidth = 50;
  g_RoomDraw.guiHeight = 50;
  IO_VirtualKey_Draw();
  screen = Screen();
  EXPECT_EQ(screen[40 * kSize + 20], kWhite);
  EXPECT_EQ(screen[99 * kSize + 79], kWhite);
  EXPECT_EQ(screen[39 * kSize + 20], kBlack);
}
