// The interaction builtins: messages, questions, text and number input, the
// high-score table and splash screens. The asynchronous dialogs go to the host
// through the dialog queue; the once-modal ones answer at once (a message goes
// to the console); window styling, menus and choosers print that they are not
// implemented; the splash builtins only keep their settings.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

// The splash-screen settings (the splash actions read main and fullScreen).
struct SplashSettings {
  bool main = true;
  bool border = true;
  bool top = true;
  bool interrupt = true;
  bool cursor = true;
  bool adapt = true;
  bool stopKey = true;
  bool stopMouse = true;
  double scale = -1.0;
  int32_t width = 640;
  int32_t height = 480;
  int32_t colour = 0;
  bool fullScreen = false;
  char* caption = nullptr;  // memory-manager copy, or null
};

// Registers the interaction builtins and sets the dialogs' caption (the window
// caption) to the game's display name.
void Function_Interaction_Register();
// Teardown: frees the splash caption.
void Interaction_Free();

// Routines that the drag-and-drop actions share or call.
void F_HighscoreClear(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DrawHighscore(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_ShowMedia(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
