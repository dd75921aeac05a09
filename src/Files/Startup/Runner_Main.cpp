// Start-up and shutdown: from the host's first frame to the first room, and
// from the end of the game to the last freed table.
#include <cstdlib>

#include "Files/Base/Console.h"
#include "Files/Base/Timing.h"
#include "Files/Code/Code_Compile.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_ArrayCycles.h"
#include "Files/Code/Code_VM.h"
#include "Files/Code/VM_Breakpoint.h"
#include "Files/Debug/Debug_Main.h"
#include "Files/Profiler/Profiler.h"
#include "Files/Extension/Extension_Calls.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Action.h"
#include "Files/Function/Function_Buffer.h"
#include "Files/Function/Function_D3D.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Debug.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_Gamepad.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Function/Function_HTTP.h"
#include "Files/Function/Function_Keyboard.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Math.h"
#include "Files/Function/Function_Particle.h"
#include "Files/Function/Function_Push.h"
#include "Files/Function/Function_Registry.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Function_Room.h"
#include "Files/Function/Function_Shader.h"
#include "Files/Function/Function_Steam.h"
#include "Files/Function/Function_Win8.h"
#include "Files/Function/Kivo_Functions.h"
#include "Files/IAP/IAP_Main.h"
#include "Files/Background/Background_Main.h"
#include "Files/Buffer/Buffer_Async.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Graphics/Graphics_Transition.h"
#include "Files/Graphics/Graphics_Image.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Font/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/Input/IO_Main.h"
#include "Files/Base/LoadSave.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Graphics_API/D3DDevice.h"
#include "Files/Graphics_API/RenderState.h"
#include "Files/Graphics/Model.h"
#include "Files/Graphics_API/Shader_Load.h"
#include "Files/Graphics_API/VertexFormat.h"
#include "Files/Networking/Networking_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Room/Room_Change.h"
#include "Files/Room/Room_Main.h"
#include "Files/Step/Run_HighScore.h"
#include "Files/IO/HTTP_Request.h"
#include "Files/IO/InputQuery.h"
#include "Files/Step/Run_Main.h"
#include "Files/Step/Run_SaveGame.h"
#include "Files/Startup/Runner_Load.h"
#include "Files/Startup/Runner_Main.h"
#include "Files/Startup/Runner_Options.h"
#include "Files/Code/Script_Main.h"
#include "Files/Sound/Sound_System.h"
#include "Files/Support/DS/Support_Data_Structures.h"
#include "Files/Support/Support_Hash.h"
#include "Files/Variable/Variable_Register.h"
#include "Files/timeline/TimeLine_Main.h"
#include "Files/Code/Variable_BuiltIn.h"
#include "Files/Code/Variable_Main.h"
#include "Files/Host/HostInterface.h"

namespace {

// The error reporter, below the game loop, calls up into it: a fatal error
// ends the game and clears the input.
void Runner_WireErrorReports() {
  g_CodeErrorHooks.setNewRoom = Run_SetNewRoom;
  g_CodeErrorHooks.ioClear = IO_Clear;
  // The lambda reads g_GameOptions when an error is reported, not when the hook is set. The hook
  // is set before the game file is read, so options loaded later still count.
  g_CodeErrorHooks.abortOnAllErrors = [] { return g_GameOptions.abortOnAllErrors; };
}

void VertexFormats_Free() { VertexFormat_Free_All(); }
// Runs under the console name GameFile_Free(), so that one teardown line covers both the paths and
// the game file. The paths go first.
void GameData_Free() {
  Path_Free();
  GameFile_Free();
}
void Notify_Host() { Host_NotifyExitGlobal(); }

// A teardown step: the text printed and the routine run. The two are not tied together; the row
// printed as Run_FreeCarriedInstances(), for instance, runs Room_FreeCarriedInstances.
struct RunnerStepEntry {
  const char* name;
  void (*routine)();
};

// One line per step as it runs, so that the console shows how far the
// teardown came.
void Runner_RunSteps(const RunnerStepEntry* steps, size_t count) {
  // Steps return nothing, so none can stop the ones after it. The name is printed before the call,
  // so if a step hangs or crashes, the last name on the console is that step's.
  for (size_t i = 0; i < count; i++) {
    DebugConsole->Output("%s\n", steps[i].name);
    steps[i].routine();
  }
}

// Opens the device with the window size and graphics flags that the header pass put in g_GameFile,
// so Header_Scan has to run first. Returns 0 when the device cannot be opened, and the three
// texture set-ups are then skipped. They run before the loader pass, when this start has not yet
// read its SPRT, BGND and FONT chunks.
int Runner_InitGraphics() {
  DebugConsole->Output("GR_D3D_Init()\n");
  if (GR_D3D_Init(nullptr, int(g_GameFile.windowWidth), int(g_GameFile.windowHeight), g_GameFile.graphicsFlags) == 0) return 0;
  DebugConsole->Output("Background_InitTextures()\n");
  Background_InitTextures();
  DebugConsole->Output("Sprite_InitTextures()\n");
  Sprite_InitTextures();
  DebugConsole->Output("Font_InitTextures()\n");
  Font_InitTextures();
  return 1;
}

// True while a debug server made by RunnerInit stands. It keeps a repeated start from making a
// second one and tells RunnerShutdown whether there is one to free.
bool g_DebugServerMade = false;

}  // namespace

// Sets up what must stand before RunnerInit touches the game file. The header pass there looks up
// each VARI name through g_pRunnerVariableFind; while that is null, the first name counts as not
// found and the process ends with code 1. Returns 1 in every case.
int RunnerInitGlobals() {
  Runner_WireErrorReports();
  // The compiler serves the loader's variable lookups, so it is installed
  // before the first pass over the game file.
  Code_Compile_Install();
  EmbeddedImages_SetTable(EmbeddedImages_BuiltinTable());
  Timing_Init();
  CRC32_InitTable();
  GR_Init_Circle_Precision();
  Code_Constant_Init();
  GR_View_Region_Clear_All();
  Particle_Init();
  Run_Global_Init();
  Variable_InitBuiltins();
  Path_Free();
  HighScore_Clear();
  Room_ClearPendingLists();
  return 1;
}

// Brings the runner from a file name to the first room: read the file, scan its header, open
// window and graphics, start input and the VM, then load and start the game in DoTheWork. Returns
// 0 when graphics, loading or preparing fails, else 1. A missing game file does not come back as
// 0, because RunnerLoadGame ends the process itself.
int RunnerInit() {
  DebugConsole->Output(
      "\n***************************************\n*     Kivo Works Runner v%d.%d(%d)[r%d]    "
      "*\n***************************************\t \n",
      kRunnerVersionMajor, kRunnerVersionMinor, kRunnerBuild, kRunnerRevision);
  LoadSave_ClearLeftovers();
  RunnerLoadGame();

  DebugConsole->Output("Get Resolution\n");
  // The result is not tested here: damage found now stays marked on the file, and LoadGameData
  // returns 0 for it later, after the window is open. This pass also registers the builtin
  // functions, when it reaches the header chunk, so they are known before the loader pass resolves
  // the FUNC names.
  Header_Scan(g_GameFile.pImage, g_GameFile.imageSize);

  DebugConsole->Output("Create Window\n");
  // The header pass writes the size only for header versions from 8 on; for a lower version the
  // fields keep the values they had.
  GR_Window_Create(int32_t(g_GameFile.windowWidth), int32_t(g_GameFile.windowHeight));

  DebugConsole->Output("Init Graphics\n");
  if (Runner_InitGraphics() == 0) return 0;

  DebugConsole->Output("IO Init\n");
  IO_Init();
  DebugConsole->Output("Process Messages\n");
  DebugConsole->Output("Start Frame\n");
  GR_D3D_Start_Frame();
  // The particle shapes' textures are made when a particle of each is first
  // drawn.
  DebugConsole->Output("Part Create Textures\n");
  DebugConsole->Output("Debug Init Remote Interface\n");
  DebugConsole->Output("VM Init\n");
  VM_Init();
  Instance_Init();
  VM_Breakpoint_Init();

  // Needs three things at once: the debugger asked for on the command line, a header flags byte of
  // exactly 0, and no server standing. With flags at 1 the command line request has no effect.
  if (g_CommandLine.debuggerRequested && g_GameFile.flags == 0 && !g_DebugServerMade) {
    ErrorConsole->Output("Start debug server\n");
    DebugServer_Init();
    // Set before the server is tried and taken back in the failure branch, which has already freed
    // it; otherwise RunnerShutdown would free it a second time.
    g_DebugServerMade = true;
    // Nonzero means the server was made. The link flag, the socket and the wait for the debugger
    // are set up only then, so a failed server does not leave the game waiting.
    if (Debug_CreateServer() != 0) {
      g_DebuggerLinkActive = true;
      DebuggerCreateIPSocket();
      g_CommandLine.waitingForDebugger = true;
      Host_SetPowerSave(0);
    } else {
      ErrorConsole->Output("Failed to create debug server\n");
      DebugServer_Free();
      g_DebugServerMade = false;
    }
  }

  DebugConsole->Output("Create Score Form\n");
  DebugConsole->Output("Create Load Form\n");
  DebugConsole->Output("Create Error Form\n");
  Code_CreateErrorForm();

  DebugConsole->Output("Do The Work\n");
  return DoTheWork();
}

// Loads, prepares and starts the game, in that order, and returns 0 at the first stage that fails,
// before Run_Start. A load failure is reported here; PrepareGame prints its own message.
int DoTheWork() {
  // A fixed seed: std::rand starts from the same sequence on each run until something seeds it
  // again.
  std::srand(2101988);
  // An unknown chunk tag is enough for 0, even in an undamaged file. The pass goes on to the
  // chunks behind it, but the result stays 0 and no room starts.
  if (LoadGameData() == 0) {
    LoadGameData_ReportFailure();
    return 0;
  }
  // Code text compiled from here on names the loaded game's resources.
  Runner_SetResourceFinders();
  Variable_InitGlobals();
  DebugConsole->Output("PrepareGame()\n");
  if (PrepareGame() == 0) return 0;
  DebugConsole->Output("Run_Start\n");
  Run_Start();
  return 1;
}

// Runs the preparers in table order and stops at the first that does not return exactly 1; a
// result of 2 would count as a failure too. Needs the loader pass to have filled the resources.
int PrepareGame() {
  // The line printed before the routine runs, the routine, and the message shown when it fails.
  struct Preparer {
    const char* line;
    int (*routine)();
    const char* failure;
  };
  // The order carries dependencies: extensions and constants come before the rows that compile
  // scripts, time lines, objects and rooms, so that code can use their names.
  static const Preparer kPreparers[] = {
      {"Extension_Prepare() \n", Extension_Prepare, "Failed to prepare extension packages."},
      {"Code_Constant_Prepare() \n", Code_Constant_Prepare, "Failed to define the constants."},
      {"Script_Prepare() \n", Script_Prepare, "Failed to compile the scripts."},
      {"TimeLine_Prepare() \n", TimeLine_Prepare, "Failed to compile the actions in the time lines."},
      {"Object_Prepare() \n", Object_Prepare, "Failed to compile the actions in the objects."},
      {"Room_Prepare() \n", Room_Prepare, "Failed to compile the actions in the objects."},
      {"Sound_Prepare() \n", Sound_Prepare, "Failed to prepare the sounds."},
  };
  for (const Preparer& p : kPreparers) {
    // Passed through "%s" so that the text is never read as a format; each line brings its own
    // newline.
    DebugConsole->Output("%s", p.line);
    if (p.routine() != 1) {
      Console_PrintMessage(p.failure);
      return 0;
    }
  }
  // Reached only when every preparer succeeded; it has no result that could fail the start.
  Audio_PrepareSounds();
  DebugConsole->Output("InitGraphics() \n");
  DebugConsole->Output("Finished PrepareGame() \n");
  return 1;
}

namespace {

// The builtin families in registration order (the order fixes every builtin's
// id): the name the console prints before a family, then its registrars, run
// in turn.
struct BuiltinFamily {
  const char* name;
  // Up to four registrars. A row that lists fewer leaves the remaining slots null, and a fifth
  // needs a larger array.
  void (*registrars[4])();
};

// Moving a row or a registrar shifts the ids of the builtins registered after it. Calls in a game
// file survive that, since FUNC entries hold names and References_Patch writes the current ids
// into the code at load.
constexpr BuiltinFamily kBuiltinFamilies[] = {
    {"Game..", {Function_Game_Register}},
    {"Math..", {Function_Math_Register}},
    {"Graphic..", {Function_Graphics_Register}},
    {"Action..", {Function_Action_Register}},
    {"File..", {Function_File_Register, Function_HTTP_Register}},
    {"Resource..", {Function_Resource_Register}},
    {"Interaction..", {Function_Interaction_Register, Function_Keyboard_Register}},
    {"3D..", {Function_D3D_Register}},
    {"Particle..", {Function_Particle_Register}},
    {"Misc..", {Function_Misc_Register}},
    {"DS..", {Function_DataStructures_Register}},
    {"Sound..", {Function_Sound_Register}},
    {"Physics..", {Function_Physics_Register}},
    {"Gamepad..", {Function_Gamepad_Register}},
    {"Buffers..", {Function_Buffer_Register, Function_Vertex_Register}},
    {"Networking..", {Function_Network_Register}},
    {"Shaders..",
     {Function_Shader_Register, Function_VertexFormat_Register, Function_Steam_Register, Function_Push_Register}},
    {"Kivo..", {Function_Kivo_Register, Function_Win8_Register}},
};

void RegisterBuiltinFamilies(bool print) {
  for (const BuiltinFamily& family : kBuiltinFamilies) {
    if (print) DebugConsole->Output("%s", family.name);
    for (void (*registrar)() : family.registrars) {
      // Unused slots are null: "Math.." fills one of four, "Shaders.." all four.
      if (registrar != nullptr) registrar();
    }
  }
}

}  // namespace

// The silent form: the same builtins in the same order, hence the same ids, without loading the
// high scores or calling Kivo_Start.
void RunnerRegisterBuiltins() { RegisterBuiltinFamilies(false); }

// Called by the header pass once the header chunk has been read and found whole. The names carry
// no newline, so the console shows one running line from "HighScore.." to "Fini".
void RunnerRegisterFunctions() {
  DebugConsole->Output("HighScore..");
  HighScore_Load();
  Kivo_Start();
  RegisterBuiltinFamilies(true);
  DebugConsole->Output("Fini\n");
}

// Stops input, sound and the profiler when the game ends. Freeing sound and profiler data is left
// to Sound_FreeAll and Profiler_Free in RunnerShutdown.
void RunnerEndGame() {
  static const RunnerStepEntry kSteps[] = {
      {"IO_End()", IO_End},
      {"Sound_End()", Sound_End},
      {"Profiler_Finish()", Profiler_Finish},
  };
  // The count is taken from the array, so a row added above runs without another edit.
  Runner_RunSteps(kSteps, sizeof kSteps / sizeof kSteps[0]);
}

// The row order matters. High scores are saved before they are freed, since the other way round
// there would be nothing left to write. Shaders, vertex buffers, models and textures go before
// GR_D3D_End closes the device they belong to, and the host is told last. What follows the table
// runs without console lines.
void RunnerShutdown() {
  static const RunnerStepEntry kSteps[] = {
      {"AchievementCache_SaveAtExit()", AchievementCache_SaveAtExit},
      {"IAP_Free()", IAP_Free},
      {"Network_Shutdown()", Network_Shutdown},
      {"HighScore_Save()", HighScore_Save},
      {"HighScore_Free()", HighScore_Free},
      {"InputQuery_Free()", InputQuery_Free},
      {"HTTP_FreeAll()", HTTP_FreeAll},
      {"Buffer_Async_Reset()", Buffer_Async_Reset},
      {"Interaction_Free()", Interaction_Free},
      {"Code_Constant_Free()", Code_Constant_Free},
      {"Option_Free()", Option_Free},
      {"Code_Function_Free()", Code_Function_Free},
      {"Code_FreeArguments()", Code_FreeArguments},
      {"VM_Free()", VM_Free},
      {"Code_Compile_Free()", Code_Compile_Free},
      {"MotionGrid_FreeAll()", MotionGrid_FreeAll},
      {"Room_Free()", Room_Free},
      {"Instance_FreeAll()", Instance_FreeAll},
      {"Run_FreeCarriedInstances()", Room_FreeCarriedInstances},
      {"Object_Lists_Free()", Object_Lists_Free},
      {"Object_Free()", Object_Free},
      {"Particle_Free()", Particle_Free},
      {"Sprite_Free()", Sprite_Free},
      {"VertexFormat_Free_All()", VertexFormats_Free},
      {"Shader_Free_All()", Shader_Free_All},
      {"VertexBuffer_Free_All()", VertexBuffer_Free_All},
      {"Model_Free_All()", Model_Free_All},
      {"Background_Free()", Background_Free},
      {"GR_Texture_Free_All()", GR_Texture_Free_All},
      {"Script_FreeAll()", Script_FreeAll},
      {"Variable_Free()", Variable_Free},
      {"Font_Free()", Font_Free},
      {"GR_Text_Reset()", GR_Text_Reset},
      {"Profiler_FreeNames()", Profiler_FreeNames},
      {"FileText_CloseAll()", FileText_CloseAll},
      {"TimeLine_FreeAll()", TimeLine_FreeAll},
      {"Extension_Free()", Extension_Free},
      {"DS_FreeAll()", DS_FreeAll},
      {"Buffer_DeleteAll()", Buffer_DeleteAll},
      {"Registry_Clear()", Registry_Clear},
      {"GameFile_Free()", GameData_Free},
      {"Sound_FreeAll()", Sound_FreeAll},
      {"Profiler_Free()", Profiler_Free},
      {"GR_D3D_End()", GR_D3D_End},
      {"Host_NotifyExitGlobal()", Notify_Host},
  };
  Runner_RunSteps(kSteps, sizeof kSteps / sizeof kSteps[0]);
  // The debugger's server, when the start-up made one.
  if (g_DebugServerMade) DebugServer_Free();
  // Cleared so that a second shutdown does not free the server again and a later RunnerInit can
  // make a new one.
  g_DebugServerMade = false;
  // What the start-up kept for the whole run.
  GR_Transition_Free();
  Physics_Free();
  Options_Free();
  RunnerFreeCommandLine();
  // Also resets g_RunnerPaths to empty. RunnerLoadGame exits with code 1 on an empty name, so
  // another start needs the name set again.
  RunnerLoad_FreePaths();
  // RunnerLoadGame takes the game's own folder only while no working directory is set; one left
  // here would carry over into a later start.
  LoadSave_SetWorkingDirectory(nullptr);
  Run_FreeCaptions();
  Run_ClearQueuedLoad();
  Instance_FreeTables();
  Code_FreeErrors();
  // Last: arrays that hold themselves or each other outlive every holder.
  RValue_FreeArrayCycles();
}
