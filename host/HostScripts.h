// The host's scripts (--touches, --keys, --pads): one event per line, FRAME
// first, the running frame (from 1) before whose drawing the event arrives.
// Blank lines and lines starting with # are skipped. A reader returns false,
// with the file and line at fault in error, when a line does not fit its form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessarine {

// A touch script: "FRAME press|move|release X Y [ID]", with X and Y in pixels
// of the picture the player sees (800 x 480); a point off the picture
// touches its nearest edge, and X or Y "nan" or "inf" is refused.
struct TouchEvent {
  long frame;
  int kind;  // 0 press, 1 move, 2 release
  float x, y;
  int32_t id;
};

bool ReadTouchScript(const char* path, std::vector<TouchEvent>* events, std::string* error);
// The page point the host hands over for a touch: the centre of the touch's
// pixel of the picture, on a surface of surfaceW x surfaceH shown in
// orientation (the picture is surfaceH pixels across and surfaceW down).
void TouchPagePoint(const TouchEvent& event, uint32_t surfaceW, uint32_t surfaceH, int32_t orientation, int32_t* x,
                    int32_t* y);

// A keyboard script: "FRAME press|release KEY" with KEY a key code of the game
// (0 to 255) or a key's name (a letter, digit0 to digit9, ctrl, or a key
// constant's name without "vk_": left, space, f1...), "FRAME back" for the Back key, and "FRAME focus-lost" or
// "FRAME focus-gained" for the window losing or regaining the keyboard.
struct KeyEvent {
  long frame;
  int kind;  // 0 press, 1 release, 2 back, 3 focus lost, 4 focus gained (both a pause notice)
  int32_t key;
};

bool ReadKeyScript(const char* path, std::vector<KeyEvent>* events, std::string* error);

// A gamepad script: "FRAME PAD connect|disconnect" and "FRAME PAD button|axis
// INDEX VALUE", with PAD a slot of the pad pool (0 to 3), INDEX a button (0 to
// 15) or an axis (0 to 3) in the order of the game's gp_ constants, a button
// value from 0 to 1 and an axis value from -1 to 1.
constexpr int32_t kPadButtons = 16;
constexpr int32_t kPadAxes = 4;
struct PadEvent {
  long frame;
  int32_t pad;
  int kind;  // 0 connect, 1 disconnect, 2 button, 3 axis
  int32_t index;
  float value;
};

bool ReadPadScript(const char* path, std::vector<PadEvent>* events, std::string* error);

}  // namespace tessarine
