// Operations of areas that are not built yet, as the start-up, the frame driver,
// the room changes and the teardown call them. Each stands in with the least
// its caller relies on (an empty table, nothing to do, success) until its own
// area is built; that area then provides the operation and removes the entry
// from Runner_Seams.cpp or Runner_GraphicsSeams.cpp (or the stand-in file of
// its folder: Debug_Main, Profiler, Networking_Main, Physics_Main,
// Particle_Main, Sound_System, Extension_Calls, IAP_Main).
//
// The stand-ins are weak definitions (TESS_SEAM): an area that defines one of
// these operations while its stand-in is still here replaces it at link time.
#pragma once

#include <cstdint>

#define TESS_SEAM __attribute__((weak))

class CRoom;
class IniFile;

// --- Event kinds the room changes perform -----------------------------------------
constexpr int32_t kEventOther = 7;
constexpr int32_t kOtherGameStart = 2;
constexpr int32_t kOtherGameEnd = 3;
constexpr int32_t kOtherRoomStart = 4;
constexpr int32_t kOtherRoomEnd = 5;

// --- Code execution ---------------------------------------------------------------------
void VM_Breakpoint_Init();

// --- Game world ----------------------------------------------------------------------------
// Defined by their areas (Object, Room, timeline); declared here for the
// start-up and the teardown.
int TimeLine_Prepare();
void TimeLine_FreeAll();
int Object_Prepare();
void Object_Lists_Build();
void Object_Lists_Free();
void Object_Free();
int Room_Prepare();
void Room_Free();
void MotionGrid_FreeAll();
void HighScore_Load();
void HighScore_Save();
void HighScore_Clear();
// The drawing area set from a room at room start (room drawing).
void Room_SetWindowSize(CRoom* room);

// --- Sprites and backgrounds, as instances and rooms read them ---------------------------
class CSprite;
// 1 when the index names an existing sprite; the sprite of an index, or null.
int Sprite_Exists(int32_t index);
CSprite* Sprite_Data(int32_t index);
// 1 and the size of an existing background, else 0 (stretched room layers).
int Background_GetSize(int32_t index, int32_t* width, int32_t* height);

// --- The game step ------------------------------------------------------------------------
void Run_Step();

// --- Input ------------------------------------------------------------------------------------
void IO_ReadOptions(IniFile* ini);
void IO_Init();
void IO_End();
void IO_Clear();
void IO_VirtualKey_Draw();
void IO_VirtualKey_DeleteAll();

// --- Builtin families ------------------------------------------------------------------------
// Instance and room builtins (Function_Room.cpp).
void InitInstanceFunctions();
void InitMathFunctions();
void InitActionFunctions();
void InitFileFunctions();
void InitInteractionFunctions();
// Also creates the pool of gamepads.
void InitGamepadFunctions();
void InitBufferFunctions();
void InitKivoFunctions();
void InitSteamFunctions();
void InitPushFunctions();
void InitWin8Functions();
void Function_Graphics_Register();
void Function_Resource_Register();
void Function_D3D_Register();
void Function_Particle_Register();
void Vertex_Register_Builtins();
void InitShaderFunctions();
void InitVertexFormatFunctions();
// Re-binding of the checking or fast vertex routines.
void Vertex_Register_Fast(bool fast);

// --- Asynchronous requests ------------------------------------------------------------------
// Completes the pending request of an id with a result from the host: takes
// ownership of data (a C-heap text), fills the request and marks it complete;
// 0 when no pending request holds the id (the data is freed).
int HTTP_DeliverResult(int32_t id, int32_t status, char* data, int32_t dataSize, int32_t received,
                       const char* headers);

// --- General builtins and platform services ------------------------------------------------
void FileText_CloseAll();
void AchievementCache_SaveAtExit();
// Sets the system's pause-event flag (any thread); the next game step reports it.
void OS_NotifyPause();
// Takes the pause-event flag (game thread): true once per notice.
bool OS_TakePauseEvent();
// The allowed orientations from the four flags (none set allows all).
void Display_SetOrientationLock(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped);

// --- Graphics engine (Runner_GraphicsSeams.cpp) -----------------------------------------------
void GR_Init_Circle_Precision();
void GR_View_Region_Clear_All();
void GR_Window_Create(int32_t width, int32_t height);
void Background_InitTextures();
void Sprite_InitTextures();
void Font_InitTextures();
void GR_D3D_Set_Default_View();
void GR_Window_Set_Cursor(int32_t kind);
// The application-surface state back to none (start-up).
void GR_AppSurface_Reset();
void Sprite_Free();
void Background_Free();
void Font_Free();
void GR_Text_Reset();
