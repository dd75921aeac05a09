/*
 * Answers game code's questions about the platform and switches between checking and fast
 * routines. Most handlers store a default result first and replace it only when the argument count
 * is right, so a faulty call still returns something defined. The rows sit in three tables, each
 * with its own register function, so that a caller can place each group separately. The
 * release-mode builtin goes through SetReleaseMode, which other code can also call directly.
 */
#include "Files/Function/Function_OS.h"

#include "Files/Base/Timing.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_CheckArguments.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Host.h"
#include "Files/Host/HostInterface.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Kivo_Functions.h"
#include "Files/Base/GameFile.h"
#include "Files/Host/HostInterface.h"
#include "Files/Support/DS/Support_Data_Structures.h"

namespace {

// The answer is a fixed constant; the host is not asked.
void F_KivoGetPlatform(RValue& Result, CInstance*, CInstance*, int argc, RValue*) {
  Code_ReturnReal(Result, 0.0);
  if (Builtin_CheckCount(argc, 0)) Code_ReturnReal(Result, kOSWinPhone);
}

void F_OSGetInfo(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, -1.0); }

void F_OSGetConfig(RValue& Result, CInstance*, CInstance*, int argc, RValue*) {
  Code_ReturnReal(Result, 0.0);
  // A game without a configuration name gives an empty string, while a wrong argument count leaves
  // the number 0.
  if (Builtin_CheckCount(argc, 0)) Code_ReturnString(Result, g_GameFile.pConfigName != nullptr ? g_GameFile.pConfigName : "");
}

void F_GetTimer(RValue& Result, CInstance*, CInstance*, int argc, RValue*) {
  Code_ReturnReal(Result, 0.0);
  if (Builtin_CheckCount(argc, 0)) Code_ReturnReal(Result, double(Timing_GameTime()));
}

// The platform facts the host gives.
void F_OSGetLanguage(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnStringBlock(Result, Host_GetLanguage()); }
void F_OSGetRegion(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnStringBlock(Result, Host_GetRegion()); }

// Both the x and the y builtin use this handler, so they always report the same density.
void F_DisplayGetDpi(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, double(Host_GetDisplayDpi()));
}

void F_KivoGetDevice(RValue& Result, CInstance*, CInstance*, int argc, RValue*) {
  Code_ReturnReal(Result, 0.0);
  if (Builtin_CheckCount(argc, 0)) Code_ReturnReal(Result, double(Host_GetDeviceType()));
}

// Kivo_GetCPUDetails and code_is_compiled: always 0.
void F_ZeroNoArguments(RValue& Result, CInstance*, CInstance*, int argc, RValue*) {
  Code_ReturnReal(Result, 0.0);
  Builtin_CheckCount(argc, 0);
}

void F_OSIsPaused(RValue& Result, CInstance*, CInstance*, int argc, RValue*) {
  Code_ReturnReal(Result, 0.0);
  if (Builtin_CheckCount(argc, 0)) Code_ReturnReal(Result, OS_IsPaused() ? 1.0 : 0.0);
}

// Above 0.5 selects the fast routines, anything else the checking ones.
void F_TQLReleaseMode(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  // The count is tested first, so arg[0] is not read when there are no arguments.
  if (argc != 1 || !Builtin_IsNumber(&arg[0])) {
    Code_ShowError("Too few arguments to tql_release_mode()", false);
    return;
  }
  // The flag is inverted because SetReleaseMode asks for checking: 1 gives false and 0 gives true.
  // Writing it as the negation of a greater-than test also sends NaN to the checking routines.
  SetReleaseMode(!(RValue_AsReal(&arg[0]) > 0.5));
}

// Several names share one handler, so a change to F_GetTimer or F_OSGetConfig shows under both of
// its names.
constexpr BuiltinRecord kOSQueries[] = {
    {"get_timer", F_GetTimer, 0},
    {"Kivo_GetTimer", F_GetTimer, 0},
    {"Kivo_GetPlatform", F_KivoGetPlatform, 0},
    {"Kivo_GetDevice", F_KivoGetDevice, 0},
    {"os_get_config", F_OSGetConfig, 0},
    {"Kivo_GetConfig", F_OSGetConfig, 0},
    {"os_get_info", F_OSGetInfo, 0},
    {"os_get_language", F_OSGetLanguage, 0},
    {"os_get_region", F_OSGetRegion, 0},
    {"Kivo_GetCPUDetails", F_ZeroNoArguments, 0},
    {"code_is_compiled", F_ZeroNoArguments, 0},
    {"display_get_dpi_x", F_DisplayGetDpi, 0},
    {"display_get_dpi_y", F_DisplayGetDpi, 0},
};

constexpr BuiltinRecord kReleaseMode[] = {
    {"tql_release_mode", F_TQLReleaseMode, 1},
};

constexpr BuiltinRecord kPause[] = {
    {"os_is_paused", F_OSIsPaused, 0},
    {"Kivo_OSPauseEvent", F_OSIsPaused, 0},
};

}  // namespace

// The two calls take opposite senses: with checked false, the grid selector gets false and the
// vertex switch gets true. Both must change together, or grids and vertex builders end up in
// different modes.
void SetReleaseMode(bool checked) {
  DS_Grid_SelectAccessors(checked);
  Vertex_Register_Fast(!checked);
}

void Function_OSQueries_Register() { Code_Function_AddTable(kOSQueries); }
void Function_Pause_Register() { Code_Function_AddTable(kPause); }
void Function_ReleaseMode_Register() { Code_Function_AddTable(kReleaseMode); }
