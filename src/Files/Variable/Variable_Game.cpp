/*
 * Connects the game-wide variables to the runner's state. Getters turn a field or a computed value
 * into a real or a string in out; setters convert the script's value first and then store it,
 * mostly in g_Game. Numbers pass through Rounded or FlagOf where a whole number or a switch is
 * kept, and texts through StoreText, which manages the owned copy. Setting lives or health can
 * also raise an event before the setter returns.
 */
#include "Files/Variable/Variable_Game.h"

#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/RealToInt.h"
#include "Files/Base/Timing.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Graphics/Graphics_DebugOverlay.h"
#include "Files/Graphics/Graphics_Transition.h"
#include "Files/Base/LoadSave.h"
#include "Files/Base/LoadSaveM.h"
#include "Files/Object/Event.h"
#include "Files/Step/Run_Main.h"
#include "Files/Base/GameFile.h"
#include "Files/Code/Variable_BuiltIn.h"
#include "Memory/MemoryManager.h"

namespace {

// Shared by the setters that keep whole numbers; FlagOf builds on it, so a flag is decided after
// rounding.
int32_t Rounded(const RValue* value) { return Real_QuantityRoundToInt32(RValue_AsReal(value)); }
// Set when rounded above 0.5: the rounded value is 1 or more.
uint8_t FlagOf(const RValue* value) { return Rounded(value) >= 1 ? 1 : 0; }

// A string owning a copy of text; no text for null.
int GiveText(RValue* out, const char* text) {
  RValue_SetString(out, text);
  return 1;
}

// The text of a string value, null for anything else.
const char* TextOf(const RValue* value) { return RValue_Kind(value) == VALUE_STRING ? value->pString : nullptr; }

// Replaces an owned text with a copy of the value's text (none clears it).
void StoreText(char** slot, const RValue* value) {
  // The copy is made before the old text is released, so the assignment still works if the value's
  // text is the very one in the slot. A number is not turned into text: it counts as no text.
  char* const copy = MemoryManager_StrDup(TextOf(value), __FILE__, __LINE__);
  MemoryManager::Free(*slot);
  *slot = copy;
}

}  // namespace

int GV_ArgumentRelative(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, g_EventState.argumentRelative); }

int GV_DebugMode(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  // The variable is the inverse of the lowest flag bit: flags of 6 give 1, flags of 7 give 0.
  return Variable_GiveReal(out, (g_GameFile.flags & 1) == 0 ? 1.0 : 0.0);
}

int GV_TransitionKind(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, g_Game.transitionKind); }

// Room transitions stay off: the kind goes back to 0 with the runner's note.
int SV_TransitionKind(CInstance*, int32_t, const RValue* value) {
  // The requested kind lasts only while the message is printed. After setting 3, a script reads
  // back 0.
  g_Game.transitionKind = Rounded(value);
  DebugConsole->Output(
      "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .\n");
  g_Game.transitionKind = 0;
  return 1;
}

// The step count is kept behind the transition functions, not in g_Game like the kind.
int GV_TransitionSteps(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, GR_Transition_Get_Steps()); }
int SV_TransitionSteps(CInstance*, int32_t, const RValue* value) {
  GR_Transition_Set_Steps(Rounded(value));
  return 1;
}

int GV_Score(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, g_Game.score); }
int SV_Score(CInstance*, int32_t, const RValue* value) {
  // Fractions are lost on every assignment: adding 0.25 to a score of 10 stores 10 again, however
  // often it is repeated.
  g_Game.score = Rounded(value);
  return 1;
}

// Lives and health raise their event when they drop from above 0 to 0 or below.
int GV_Lives(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, g_Game.lives); }
int SV_Lives(CInstance*, int32_t, const RValue* value) {
  // Taken before the store, since the event depends on crossing zero: 1 to 0 raises it, 0 to -1
  // does not.
  const double old = g_Game.lives;
  g_Game.lives = Rounded(value);
  // The new count is already stored, so code run by the event reads it and may assign lives again.
  if (old > 0.0 && g_Game.lives <= 0.0) PerformEvent_All(eEventOther, kOtherNoMoreLives);
  return 1;
}

int GV_Health(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, g_Game.health); }
int SV_Health(CInstance*, int32_t, const RValue* value) {
  const double old = g_Game.health;
  // Health keeps its fraction, so 0.4 is still above zero and raises nothing, whereas lives set to
  // 0.4 round to 0 and can raise their event.
  g_Game.health = RValue_AsReal(value);
  if (old > 0.0 && g_Game.health <= 0.0) PerformEvent_All(eEventOther, kOtherNoMoreHealth);
  return 1;
}

int GV_GameId(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, g_GameFile.gameID); }
// Has no source to read from; it hands over a null text every time.
int GV_GameGuid(CInstance*, int32_t, RValue* out) { return GiveText(out, nullptr); }
int GV_GameDisplayName(CInstance*, int32_t, RValue* out) {
  return GiveText(out, GameFile_DisplayName());
}
// The project name the header gives (the project's "project_name"); a game
// file without one gives the game's name.
int GV_GameProjectName(CInstance*, int32_t, RValue* out) {
  // The header's name wins whenever it is present, even if it is empty, because only null leads to
  // the fallback.
  const char* const name = g_GameFile.pProjectName != nullptr ? g_GameFile.pProjectName : g_GameFile.pName;
  return GiveText(out, name != nullptr ? name : "");
}
int GV_GameSaveId(CInstance*, int32_t, RValue* out) { return GiveText(out, WinPhone_GetSaveDirectory()); }
int GV_WorkingDirectory(CInstance*, int32_t, RValue* out) { return GiveText(out, LoadSave_GetWorkingDirectory()); }
int GV_TempDirectory(CInstance*, int32_t, RValue* out) {
  char* const directory = File_GetTempDirectory();
  GiveText(out, directory);
  // The path was handed over by File_GetTempDirectory and is released here, after GiveText has
  // made its own copy.
  MemoryManager::Free(directory);
  return 1;
}
// The program's folder without one trailing separator.
int GV_ProgramDirectory(CInstance*, int32_t, RValue* out) {
  // This buffer is owned here, which allows the separator to be cut off in place before it is
  // copied out and freed.
  char* const directory = File_GetPath(WinPhone_GetProgramPath());
  // An empty path must be kept out, as its length minus 1 would point before the buffer.
  if (directory != nullptr && directory[0] != '\0') {
    char* const last = directory + std::strlen(directory) - 1;
    // Accepts both separators and removes just one: "games/demo/" becomes "games/demo", and
    // "games//" becomes "games/".
    if (*last == '\\' || *last == '/') *last = '\0';
  }
  GiveText(out, directory != nullptr ? directory : "");
  MemoryManager::Free(directory);
  return 1;
}

int GV_CursorSprite(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, g_Game.cursorSprite); }
int SV_CursorSprite(CInstance*, int32_t, const RValue* value) {
  // Stored without a check that such a sprite exists; negative numbers are kept as well.
  g_Game.cursorSprite = Rounded(value);
  return 1;
}

int GV_ShowScore(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, g_Game.showScore); }
int SV_ShowScore(CInstance*, int32_t, const RValue* value) {
  g_Game.showScore = FlagOf(value);
  // Marks the caption as changed on every assignment, even when the flag keeps its value. The
  // setters for lives and health do not touch this mark.
  g_Game.captionChanged = 1;
  return 1;
}
int GV_ShowLives(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, g_Game.showLives); }
int SV_ShowLives(CInstance*, int32_t, const RValue* value) {
  // Any value that rounds to 1 or more stores 1; zero and negative values store 0, so -1 switches
  // the display off.
  g_Game.showLives = FlagOf(value);
  return 1;
}
int GV_ShowHealth(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, g_Game.showHealth); }
int SV_ShowHealth(CInstance*, int32_t, const RValue* value) {
  g_Game.showHealth = FlagOf(value);
  return 1;
}

int GV_CaptionScore(CInstance*, int32_t, RValue* out) { return GiveText(out, g_Game.pScoreCaption); }
int SV_CaptionScore(CInstance*, int32_t, const RValue* value) {
  // Assigning a number clears the caption, because only string values carry a text for StoreText.
  StoreText(&g_Game.pScoreCaption, value);
  return 1;
}
int GV_CaptionLives(CInstance*, int32_t, RValue* out) { return GiveText(out, g_Game.pLivesCaption); }
int SV_CaptionLives(CInstance*, int32_t, const RValue* value) {
  StoreText(&g_Game.pLivesCaption, value);
  return 1;
}
int GV_CaptionHealth(CInstance*, int32_t, RValue* out) { return GiveText(out, g_Game.pHealthCaption); }
int SV_CaptionHealth(CInstance*, int32_t, const RValue* value) {
  StoreText(&g_Game.pHealthCaption, value);
  return 1;
}

// Comes from the frame timing, while fps_real is read from the debug overlay's state; the two are
// separate fields.
int GV_Fps(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, g_Game.frameTiming.fps); }
int GV_FpsReal(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, g_Overlay.fpsReal); }
// Milliseconds since start-up, in whole numbers.
int GV_CurrentTime(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, double(Timing_GameTime() / 1000)); }

int GV_ErrorOccurred(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, g_ErrorState.errorOccurred); }
// Not rounded: 0.5 and above sets the flag.
int SV_ErrorOccurred(CInstance*, int32_t, const RValue* value) {
  // A NaN fails the comparison and clears the flag.
  g_ErrorState.errorOccurred = RValue_AsReal(value) >= 0.5 ? 1 : 0;
  return 1;
}
int GV_ErrorLast(CInstance*, int32_t, RValue* out) { return GiveText(out, g_ErrorState.pLastError); }
int SV_ErrorLast(CInstance*, int32_t, const RValue* value) {
  // Only the text changes; error_occurred keeps its value and has to be set separately.
  StoreText(&g_ErrorState.pLastError, value);
  return 1;
}

// A fixed answer that does not query the display.
int GV_DisplayAA(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, 0.0); }
// Also fixed: it reports 1 whatever the graphics state is.
int GV_WebGLEnabled(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, 1.0); }
