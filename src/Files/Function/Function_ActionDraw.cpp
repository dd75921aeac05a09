// The drag-and-drop actions of score, lives and health, drawing, the caller's
// sprite, resources and sound, and the platform actions that do little or
// nothing here. Each reads its arguments (rnd: halves to even; flags: 0.5 and
// above; coordinates in single precision), applies the relative flag where
// the action honours it, and calls the worker that the matching builtin
// calls.
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Function/Function_Action.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_SoundLegacy.h"
#include "Files/Function/Function_String.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Font/Graphics_Text.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/Input/IO_Main.h"
#include "Files/Base/LoadSave.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Option/Option_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Command/Commands.h"
#include "Files/Step/Run_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Class.h"
#include "Files/Sound/Sound_Hardware.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_Game.h"
#include "Memory/MemoryManager.h"

namespace {

#define ACTION_ARGS \
  [[maybe_unused]] RValue &Result, [[maybe_unused]] CInstance *self, CInstance *, [[maybe_unused]] int argc, \
      [[maybe_unused]] RValue *arg

constexpr uint32_t kWhite = 0xFFFFFF;

// The text of a string argument, null for any other value.
const char* TextArg(int argc, const RValue* arg, int i) {
  if (i >= argc || RValue_Kind(&arg[i]) != VALUE_STRING) return nullptr;
  return arg[i].pString;
}

// The point (x, y) of arguments i and i + 1, offset by the caller's position
// while the relative flag is set.
void Point(const CInstance* self, int argc, const RValue* arg, int i, float* x, float* y) {
  *x = Code_GetArgSingleOrZero(argc, arg, i);
  *y = Code_GetArgSingleOrZero(argc, arg, i + 1);
  if (Action_IsRelative() && self != nullptr) {
    *x += self->m_x;
    *y += self->m_y;
  }
}

// The corners (x1, y1, x2, y2) of arguments 0 to 3, each point relative.
struct Corners {
  float x1, y1, x2, y2;
};
Corners CornersArg(const CInstance* self, int argc, const RValue* arg) {
  Corners c{};
  Point(self, argc, arg, 0, &c.x1, &c.y1);
  Point(self, argc, arg, 2, &c.x2, &c.y2);
  return c;
}

// Stores a real through a builtin variable's setter, so the variable's own
// rules (rounding, the no-more-lives and no-more-health events) apply.
void StoreVariable(int (*setter)(CInstance*, int32_t, const RValue*), double value) {
  RValue v{};
  Code_ReturnReal(v, value);
  setter(nullptr, 0, &v);
}

// The comparison of action_if_score, action_if_life and action_if_health:
// 1 smaller, 2 greater, any other code equal.
bool CompareWith(double current, double value, int32_t code) {
  switch (code) {
    case 1: return current < value;
    case 2: return current > value;
    default: return current == value;
  }
}

// --- Score, lives and health ---------------------------------------------------------------------

void F_ActionSetScore(ACTION_ARGS) {
  const double value = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  StoreVariable(SV_Score, Action_IsRelative() ? g_Game.score + value : value);
}
void F_ActionIfScore(ACTION_ARGS) {
  Code_ReturnFlag(Result, CompareWith(g_Game.score, Code_GetArgRealOrZero(argc, arg, 0),
                                      Code_GetArgQuantityRoundedOrZero(argc, arg, 1)));
}

void F_ActionSetLife(ACTION_ARGS) {
  const double value = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  StoreVariable(SV_Lives, Action_IsRelative() ? g_Game.lives + value : value);
}
void F_ActionIfLife(ACTION_ARGS) {
  Code_ReturnFlag(Result, CompareWith(g_Game.lives, Code_GetArgRealOrZero(argc, arg, 0),
                                      Code_GetArgQuantityRoundedOrZero(argc, arg, 1)));
}

void F_ActionSetHealth(ACTION_ARGS) {
  const double value = Code_GetArgRealOrZero(argc, arg, 0);
  StoreVariable(SV_Health, Action_IsRelative() ? g_Game.health + value : value);
}
void F_ActionIfHealth(ACTION_ARGS) {
  Code_ReturnFlag(Result, CompareWith(g_Game.health, Code_GetArgRealOrZero(argc, arg, 0),
                                      Code_GetArgQuantityRoundedOrZero(argc, arg, 1)));
}

// Caption then value, in a block sized to the caption (no fixed limit).
void DrawCaptionValue(CInstance* self, int argc, RValue* arg, double value) {
  float x = 0, y = 0;
  Point(self, argc, arg, 0, &x, &y);
  const char* caption = TextArg(argc, arg, 2);
  if (caption == nullptr) caption = "";
  const int32_t number = Real_QuantityRoundToInt32(value);
  const int length = std::snprintf(nullptr, 0, "%s%" PRId32, caption, number);
  if (length < 0) return;
  char* text = static_cast<char*>(MemoryManager::Alloc(static_cast<uint32_t>(length) + 1, __FILE__, __LINE__, MemoryFill::Uninitialised));
  std::snprintf(text, static_cast<size_t>(length) + 1, "%s%" PRId32, caption, number);
  GR_Text_Draw(text, -1, -1, x, y);
  MemoryManager::Free(text);
}
void F_ActionDrawScore(ACTION_ARGS) { DrawCaptionValue(self, argc, arg, g_Game.score); }
void F_ActionDrawLife(ACTION_ARGS) { DrawCaptionValue(self, argc, arg, g_Game.lives); }

void F_ActionDrawLifeImages(ACTION_ARGS) {
  CSprite* sprite = Sprite_Data(Code_GetArgQuantityRoundedOrZero(argc, arg, 2));
  if (sprite == nullptr) return;
  float x = 0, y = 0;
  Point(self, argc, arg, 0, &x, &y);
  const float width = static_cast<float>(sprite->m_width);
  for (int32_t i = 0; i < g_Game.lives; ++i) sprite->DrawExt(0, x + i * width, y, 1.0f, 1.0f, 0.0f, kWhite, 1.0f);
}

// The colours of action_draw_health by its colour choices: the back colour
// of a back choice, and the bar's colours at no, half and full health of a
// bar choice (from choice 2 on, one colour for the whole bar). A choice
// outside the table is black.
struct HealthColours {
  uint32_t back, low, mid, high;
};
constexpr uint32_t kBlack = 0, kGray = 8421504, kSilver = 12632256, kMaroon = 128, kGreen = 32768, kOlive = 32896,
                   kNavy = 8388608, kPurple = 8388736, kTeal = 8421376, kRed = 255, kLime = 65280, kYellow = 65535,
                   kBlue = 16711680, kFuchsia = 16711935, kAqua = 16776960;
constexpr HealthColours kHealthColours[] = {
    {kBlack, kRed, kYellow, kLime},  // back 0 is not drawn
    {kBlack, kBlack, kGray, kWhite},
    {kGray, kBlack, kBlack, kBlack},
    {kSilver, kGray, kGray, kGray},
    {kWhite, kSilver, kSilver, kSilver},
    {kMaroon, kWhite, kWhite, kWhite},
    {kGreen, kMaroon, kMaroon, kMaroon},
    {kOlive, kGreen, kGreen, kGreen},
    {kNavy, kOlive, kOlive, kOlive},
    {kPurple, kNavy, kNavy, kNavy},
    {kTeal, kPurple, kPurple, kPurple},
    {kRed, kTeal, kTeal, kTeal},
    {kLime, kRed, kRed, kRed},
    {kYellow, kLime, kLime, kLime},
    {kBlue, kYellow, kYellow, kYellow},
    {kFuchsia, kBlue, kBlue, kBlue},
    {kAqua, kFuchsia, kFuchsia, kFuchsia},
    {kBlack, kAqua, kAqua, kAqua},
};
const HealthColours& HealthChoice(int32_t choice) {
  static constexpr HealthColours kOther = {kBlack, kBlack, kBlack, kBlack};
  constexpr int32_t count = static_cast<int32_t>(sizeof kHealthColours / sizeof kHealthColours[0]);
  return choice >= 0 && choice < count ? kHealthColours[choice] : kOther;
}

void F_ActionDrawHealth(ACTION_ARGS) {
  const Corners c = CornersArg(self, argc, arg);
  const int32_t back = Code_GetArgQuantityRoundedOrZero(argc, arg, 4);
  const HealthColours& bar = HealthChoice(Code_GetArgQuantityRoundedOrZero(argc, arg, 5));
  GR_Draw_Healthbar(HealthChoice(back).back, bar.low, bar.mid, bar.high, c.x1, c.y1, c.x2, c.y2,
                    static_cast<float>(g_Game.health), 0, back >= 1 ? 1 : 0, 1);
}

// Each caption is a copy of its argument's text, none for any other value.
void F_ActionSetCaption(ACTION_ARGS) {
  RValue none{};
  Code_ReturnUndefined(none);
  auto caption = [&](int i) -> const RValue* { return i < argc ? &arg[i] : &none; };
  g_Game.showScore = Code_GetArgQuantityRoundedOrZero(argc, arg, 0) == 1 ? 1 : 0;
  g_Game.captionChanged = 1;
  SV_CaptionScore(nullptr, 0, caption(1));
  g_Game.showLives = Code_GetArgQuantityRoundedOrZero(argc, arg, 2) == 1 ? 1 : 0;
  SV_CaptionLives(nullptr, 0, caption(3));
  g_Game.showHealth = Code_GetArgQuantityRoundedOrZero(argc, arg, 4) == 1 ? 1 : 0;
  SV_CaptionHealth(nullptr, 0, caption(5));
}

// The table in a 200 x 200 box at the middle of the room.
void F_ActionHighscoreShow(RValue& Result, CInstance* self, CInstance* other, int, RValue*) {
  int32_t width = 0, height = 0;
  if (g_RunState.pRoom != nullptr) Room_GetSize(g_RunState.pRoom, &width, &height);
  const double x1 = std::floor(width / 2.0) - 100, y1 = std::floor(height / 2.0) - 100;
  RValue box[4] = {};
  Code_ReturnReal(box[0], x1);
  Code_ReturnReal(box[1], y1);
  Code_ReturnReal(box[2], x1 + 200);
  Code_ReturnReal(box[3], y1 + 200);
  F_DrawHighscore(Result, self, other, 4, box);
}

// --- Drawing -------------------------------------------------------------------------------------

void F_ActionDrawSprite(ACTION_ARGS) {
  CSprite* sprite = Sprite_Data(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
  if (sprite == nullptr) {
    Code_RuntimeError("Trying to draw a non-existing sprite.", false);
    return;
  }
  float x = 0, y = 0;
  Point(self, argc, arg, 1, &x, &y);
  double image = Code_GetArgRealOrZero(argc, arg, 3);
  if (image < 0 && self != nullptr) image = self->m_imageIndex;
  const double frame = std::floor(image);
  const int32_t index = Real_QuantityToInt32(frame);
  sprite->DrawExt(index, x, y, 1.0f, 1.0f, 0.0f, kWhite, 1.0f);
}

void F_ActionDrawBackground(ACTION_ARGS) {
  const CBackground* background = Background_Data(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
  if (background == nullptr) {
    Code_RuntimeError("Trying to draw a non-existing background.", false);
    return;
  }
  float x = 0, y = 0;
  Point(self, argc, arg, 1, &x, &y);
  const bool tiled = Code_GetArgFlagAtLeastOrZero(argc, arg, 3);
  background->DrawTiled(tiled, tiled, kWhite, x, y, 1.0f, 1.0f, 1.0f);
}

// Argument 0 in the text form of string() (a string is its own text), drawn
// at the point of arguments 1 and 2, transformed by arguments 3 to 5 (x and
// y scale, angle) when asked; action_draw_variable is action_draw_text.
void DrawTextArg(CInstance* self, int argc, RValue* arg, bool transformed) {
  if (argc < 1) return;
  char* text = String_FromValue(&arg[0]);
  float x = 0, y = 0;
  Point(self, argc, arg, 1, &x, &y);
  if (transformed)
    GR_Text_Draw_Transformed(text, -1, -1, x, y, Code_GetArgSingleOrZero(argc, arg, 3),
                             Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5));
  else
    GR_Text_Draw(text, -1, -1, x, y);
  MemoryManager::Free(text);
}
void F_ActionDrawText(ACTION_ARGS) { DrawTextArg(self, argc, arg, false); }
void F_ActionDrawTextTransformed(ACTION_ARGS) { DrawTextArg(self, argc, arg, true); }

void F_ActionDrawRectangle(ACTION_ARGS) {
  const Corners c = CornersArg(self, argc, arg);
  GR_Draw_Rectangle(Code_GetArgFlagAtLeastOrZero(argc, arg, 4) ? 1 : 0, c.x1, c.y1, c.x2, c.y2);
}
void F_ActionDrawEllipse(ACTION_ARGS) {
  const Corners c = CornersArg(self, argc, arg);
  GR_Draw_Ellipse(Code_GetArgFlagAtLeastOrZero(argc, arg, 4) ? 1 : 0, c.x1, c.y1, c.x2, c.y2);
}
void F_ActionDrawLine(ACTION_ARGS) {
  const Corners c = CornersArg(self, argc, arg);
  GR_Draw_Line(c.x1, c.y1, c.x2, c.y2);
}
void F_ActionDrawArrow(ACTION_ARGS) {
  const Corners c = CornersArg(self, argc, arg);
  GR_Draw_Arrow(c.x1, c.y1, c.x2, c.y2, Code_GetArgSingleOrZero(argc, arg, 4));
}
// Corners top-left, top-right, bottom-right, bottom-left.
void F_ActionDrawGradientHor(ACTION_ARGS) {
  const Corners c = CornersArg(self, argc, arg);
  const uint32_t left = Code_GetArgBitsRoundedOrZero(argc, arg, 4), right = Code_GetArgBitsRoundedOrZero(argc, arg, 5);
  GR_Draw_Rectangle_Colour(left, right, right, left, c.x1, c.y1, c.x2, c.y2, 0);
}
void F_ActionDrawGradientVert(ACTION_ARGS) {
  const Corners c = CornersArg(self, argc, arg);
  const uint32_t top = Code_GetArgBitsRoundedOrZero(argc, arg, 4), bottom = Code_GetArgBitsRoundedOrZero(argc, arg, 5);
  GR_Draw_Rectangle_Colour(top, top, bottom, bottom, c.x1, c.y1, c.x2, c.y2, 0);
}
void F_ActionDrawEllipseGradient(ACTION_ARGS) {
  const Corners c = CornersArg(self, argc, arg);
  GR_Draw_Ellipse_Colour(Code_GetArgBitsRoundedOrZero(argc, arg, 4), Code_GetArgBitsRoundedOrZero(argc, arg, 5), 0,
                         c.x1, c.y1, c.x2, c.y2);
}

void F_ActionFont(ACTION_ARGS) {
  GR_Text_Set_Font(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
  GR_Text_Set_HAlign(Code_GetArgQuantityRoundedOrZero(argc, arg, 1));
}

// --- The caller's sprite -------------------------------------------------------------------------

// The caller takes the sprite of argument 0 (Command_SetSprite reports a
// missing one); false when there is no caller or no such sprite.
bool SetCallerSprite(CInstance* self, int argc, const RValue* arg) {
  if (self == nullptr) return false;
  const int32_t sprite = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  Command_SetSprite(self, sprite);
  return Sprite_Exists(sprite) != 0;
}

void F_ActionSetSprite(ACTION_ARGS) {
  if (!SetCallerSprite(self, argc, arg)) return;
  const float scale = Code_GetArgSingleOrZero(argc, arg, 1);
  if (scale > 0.0f) {
    self->SetImageXScale(scale);
    self->SetImageYScale(scale);
  }
}

void F_ActionSpriteSet(ACTION_ARGS) {
  if (!SetCallerSprite(self, argc, arg)) return;
  const float image = Code_GetArgSingleOrZero(argc, arg, 1);
  if (image >= 0.0f) self->m_imageIndex = image;
  self->m_imageSpeed = Code_GetArgSingleOrZero(argc, arg, 2);
}

// Mirror 1 turns the sprite over left to right, 2 top to bottom, 3 both.
void F_ActionSpriteTransform(ACTION_ARGS) {
  if (self == nullptr) return;
  const int32_t mirror = Code_GetArgQuantityRoundedOrZero(argc, arg, 3);
  float xScale = Code_GetArgSingleOrZero(argc, arg, 0), yScale = Code_GetArgSingleOrZero(argc, arg, 1);
  if (mirror == 1 || mirror == 3) xScale = -xScale;
  if (mirror == 2 || mirror == 3) yScale = -yScale;
  self->SetImageXScale(xScale);
  self->SetImageYScale(yScale);
  self->SetImageAngle(Code_GetArgSingleOrZero(argc, arg, 2));
}

void F_ActionSpriteColour(ACTION_ARGS) {
  if (self == nullptr) return;
  self->m_imageBlend = Code_GetArgBitsRoundedOrZero(argc, arg, 0);
  self->m_imageAlpha = Code_GetArgSingleOrZero(argc, arg, 1);
}

// --- Resources and sound -------------------------------------------------------------------------

// The file of a replace action (argument 1), or null after the action's
// message when the resource does not exist or the file is in neither the
// local folder nor the game's folder.
const char* ReplaceFile(bool resourceExists, int argc, const RValue* arg) {
  if (!resourceExists) {
    Code_RuntimeError("Trying to replace non-existing resource.", false);
    return nullptr;
  }
  const char* name = TextArg(argc, arg, 1);
  if (name == nullptr || File_Exists(name) == 0) {
    Code_RuntimeError("File does not exist.", false);
    return nullptr;
  }
  return name;
}

// The sprite keeps its flags and origin.
void F_ActionReplaceSprite(ACTION_ARGS) {
  const int32_t index = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  const CSprite* sprite = Sprite_Data(index);
  if (const char* name = ReplaceFile(sprite != nullptr, argc, arg))
    Sprite_Replace(index, name, Code_GetArgQuantityRoundedOrZero(argc, arg, 2), sprite->m_precise != 0,
                   sprite->m_transparent != 0, sprite->m_smooth != 0, sprite->m_preload != 0, sprite->m_xOrigin,
                   sprite->m_yOrigin);
}

// The sound keeps its kind and preload setting.
void F_ActionReplaceSound(ACTION_ARGS) {
  const int32_t index = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  const CSound* sound = Sound_Get(index);
  if (const char* name = ReplaceFile(sound != nullptr, argc, arg))
    Sound_Replace(index, name, sound->m_Kind, sound->m_Preload != 0);
}

// The background keeps its transparent, smooth and preload flags.
void F_ActionReplaceBackground(ACTION_ARGS) {
  const int32_t index = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  const CBackground* background = Background_Data(index);
  if (const char* name = ReplaceFile(background != nullptr, argc, arg))
    Background_Replace(index, name, background->GetTransparent(), background->GetSmooth(), background->GetPreload());
}

// The sound actions go to the audio system when the game uses it, else to
// the older sound system, which reports a sound index without a sound.
CSound* OlderSound(int32_t index, const char* message) {
  CSound* sound = Sound_Get(index);
  if (sound == nullptr && message != nullptr) Code_RuntimeError(message, false);
  return sound;
}

void F_ActionSound(ACTION_ARGS) {
  const int32_t index = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  const bool loop = Code_GetArgFlagAtLeastOrZero(argc, arg, 1);
  if (g_Audio.on) {
    Audio_PlaySimpleSound(index, loop ? 1 : 0, 1.0f);
    return;
  }
  if (CSound* sound = OlderSound(index, "Trying to play non-existing sound."))
    Sound_Play(sound->m_pFileName, sound->GetSoundId(), loop ? 1 : 0);
}

void F_ActionEndSound(ACTION_ARGS) {
  const int32_t index = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  if (g_Audio.on) {
    Audio_StopSound(index);
    return;
  }
  if (CSound* sound = OlderSound(index, "Trying to stop non-existing sound."))
    Sound_Stop(sound->m_pFileName, sound->GetSoundId());
}

void F_ActionIfSound(ACTION_ARGS) {
  const int32_t index = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  if (g_Audio.on) {
    Code_ReturnFlag(Result, Audio_IsPlaying(index) != 0);
    return;
  }
  CSound* sound = OlderSound(index, nullptr);
  Code_ReturnFlag(Result, sound != nullptr && Sound_IsPlaying(sound->m_pFileName, sound->GetSoundId()) != 0);
}

// --- Platform actions ----------------------------------------------------------------------------

// The cursor is a setting only: the phone shows none.
void F_ActionSetCursor(ACTION_ARGS) {
  g_Game.cursorSprite = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  const bool show = Code_GetArgFlagAtLeastOrZero(argc, arg, 1);
  g_GameOptions.showCursor = show;
  GR_Window_Set_Cursor(show ? 0 : -1);
}

// The screen as a PNG file of the local folder.
void F_ActionSnapshot(ACTION_ARGS) { Command_ScreenSave(TextArg(argc, arg, 0)); }

// Pages are not opened from a game on this platform.
void F_ActionWebpage(ACTION_ARGS) { Code_RuntimeError("Failed to open the webpage.", false); }

#undef ACTION_ARGS

constexpr BuiltinRecord kDrawingActions[] = {
    {"action_set_score", F_ActionSetScore, 1},
    {"action_if_score", F_ActionIfScore, 2},
    {"action_draw_score", F_ActionDrawScore, 3},
    {"action_set_life", F_ActionSetLife, 1},
    {"action_if_life", F_ActionIfLife, 2},
    {"action_draw_life", F_ActionDrawLife, 3},
    {"action_draw_life_images", F_ActionDrawLifeImages, 3},
    {"action_set_health", F_ActionSetHealth, 1},
    {"action_if_health", F_ActionIfHealth, 2},
    {"action_draw_health", F_ActionDrawHealth, 6},
    {"action_set_caption", F_ActionSetCaption, 6},
    {"action_highscore_show", F_ActionHighscoreShow, 11},
    {"action_highscore_clear", F_HighscoreClear, 0},
    {"action_draw_sprite", F_ActionDrawSprite, 4},
    {"action_draw_background", F_ActionDrawBackground, 4},
    {"action_draw_text", F_ActionDrawText, 3},
    {"action_draw_text_transformed", F_ActionDrawTextTransformed, 6},
    {"action_draw_variable", F_ActionDrawText, 3},
    {"action_draw_rectangle", F_ActionDrawRectangle, 5},
    {"action_draw_ellipse", F_ActionDrawEllipse, 5},
    {"action_draw_line", F_ActionDrawLine, 4},
    {"action_draw_arrow", F_ActionDrawArrow, 5},
    {"action_draw_gradient_hor", F_ActionDrawGradientHor, 6},
    {"action_draw_gradient_vert", F_ActionDrawGradientVert, 6},
    {"action_draw_ellipse_gradient", F_ActionDrawEllipseGradient, 6},
    {"action_color", F_DrawSetColour, 1},
    {"action_colour", F_DrawSetColour, 1},
    {"action_font", F_ActionFont, 2},
    {"action_set_sprite", F_ActionSetSprite, 2},
    {"action_sprite_set", F_ActionSpriteSet, 3},
    {"action_sprite_transform", F_ActionSpriteTransform, 4},
    {"action_sprite_color", F_ActionSpriteColour, 2},
    {"action_sprite_colour", F_ActionSpriteColour, 2},
    {"action_replace_sprite", F_ActionReplaceSprite, 3},
    {"action_replace_sound", F_ActionReplaceSound, 2},
    {"action_replace_background", F_ActionReplaceBackground, 2},
    {"action_sound", F_ActionSound, 2},
    {"action_end_sound", F_ActionEndSound, 1},
    {"action_if_sound", F_ActionIfSound, 1},
    {"action_set_cursor", F_ActionSetCursor, 2},
    {"action_snapshot", F_ActionSnapshot, 1},
    {"action_fullscreen", F_SoundNoOp, 1},
    {"action_webpage", F_ActionWebpage, 1},
    {"action_show_video", F_ShowMedia, 3},
    {"action_cd_present", F_SoundOne, 0},
    {"action_cd_playing", F_SoundNoOp, 0},
    {"action_cd_play", F_SoundNoOp, 2},
    {"action_cd_stop", F_SoundNoOp, 0},
    {"action_cd_pause", F_SoundNoOp, 0},
    {"action_cd_resume", F_SoundNoOp, 0},
    {"action_path_old", F_SoundNoOp, 3},
    {"action_draw_font", F_SoundNoOp, 1},
    {"action_draw_font_old", F_SoundNoOp, 6},
    {"action_fill_color", F_SoundNoOp, 1},
    {"action_fill_colour", F_SoundNoOp, 1},
    {"action_line_color", F_SoundNoOp, 1},
    {"action_line_colour", F_SoundNoOp, 1},
    {"action_highscore", F_SoundNoOp, 0},
};

}  // namespace

void Function_ActionDraw_Register() { Code_Function_AddTable(kDrawingActions); }
