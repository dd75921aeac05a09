/*
 * Answers builtins of outside services with a fixed real or an empty string. The tables of name,
 * handler and argument count lead a script call to its handler, and the register functions at the
 * end pass those tables to the builtin table. Handlers that check their arguments write a default
 * into Result first, so an early return still leaves a defined answer. The cloud saves do more:
 * they validate their arguments, and the file save also loads the file, before answering with an
 * id from HTTP_NextID. No state is kept here between calls.
 */
#include "Files/Function/Function_Stubs.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_CheckArguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Function.h"
#include "Files/IO/HTTP_Request.h"
#include "Files/Base/LoadSave.h"
#include "Memory/MemoryManager.h"

namespace {

// These four ignore argc and arg, so one handler can stand behind rows of differing counts: F_Zero
// serves clickable_add with 6 arguments and immersion_stop with none.
void F_Zero(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, 0.0); }
void F_One(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, 1.0); }
void F_MinusOne(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, -1.0); }
void F_Empty(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnString(Result, ""); }

// The default, then the count check: a wrong count keeps the default.
template <int Count, int Default>
void F_CountedReal(RValue& Result, CInstance*, CInstance*, int argc, RValue*) {
  // Default is an int template parameter, since floating-point ones need C++20, and becomes a real
  // here: F_CountedReal<1, -1> answers -1.0.
  Code_ReturnReal(Result, double(Default));
  // The outcome is not used, because the answer is the same for a right and a wrong count.
  Builtin_CheckCount(argc, Count);
}

// The type of the answer depends on the count: a right one gives the empty text, a wrong one
// leaves the real 0.
template <int Count>
void F_CountedEmpty(RValue& Result, CInstance*, CInstance*, int argc, RValue*) {
  Code_ReturnReal(Result, 0.0);
  if (Builtin_CheckCount(argc, Count)) Code_ReturnString(Result, "");
}

// --- Cloud saves: the platform's cloud service does nothing, so no request
// is made and no cloud event follows.

void F_CloudSynchronise(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  // An id is taken although nothing is sent, so the script gets a number like that of a started
  // request.
  Code_ReturnReal(Result, double(HTTP_NextID()));
}

// (data or file name, description): at least one of the two is a text.
bool CloudArguments(int argc, const RValue* arg) {
  // This must come first: the next test reads arg[0] and arg[1], which need not exist when the
  // count is wrong.
  if (!Builtin_CheckCount(argc, 2)) return false;
  // One text is enough: ("slot", 5) and (5, "slot") pass, while (5, 6) raises the error.
  if (RValue_Kind(&arg[0]) != VALUE_STRING && RValue_Kind(&arg[1]) != VALUE_STRING) {
    Code_RuntimeError("Illegal argument type", false);
    return false;
  }
  return true;
}

void F_CloudStringSave(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The 0 stands for refused arguments and is replaced by an id once they pass. The text to save
  // is not read beyond its kind.
  Code_ReturnReal(Result, 0.0);
  if (!CloudArguments(argc, arg)) return;
  Code_ReturnReal(Result, double(HTTP_NextID()));
}

// The file is read whole, from the local folder when it is there, else from
// the game's own files.
void F_CloudFileSave(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Both refused arguments and a file that cannot be loaded leave this 0; an id is answered only
  // after a successful load.
  Code_ReturnReal(Result, 0.0);
  if (!CloudArguments(argc, arg)) return;
  // CloudArguments also passes when only the description is a text, so arg[0] may be a number
  // here. Its pString is read only after the kind is known; otherwise the name becomes the empty
  // text.
  const char* name = RValue_Kind(&arg[0]) == VALUE_STRING && arg[0].pString != nullptr ? arg[0].pString : "";
  int size = 0;
  uint8_t* data = LoadSave_SaveFileExists(name) != 0 ? LoadSave_SaveLoadFile(name, &size)
                                                     : LoadSave_BundleLoadFile(name, &size);
  // A failed load is reported on the debug console only. No script error is raised, so the script
  // can tell it just by the 0.
  if (data == nullptr) {
    DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
    return;
  }
  // The load only proves that the file can be read. The block belongs to this function and is
  // freed before the answer, or each call would leak a whole file.
  MemoryManager::Free(data);
  Code_ReturnReal(Result, double(HTTP_NextID()));
}

// --- Rating and overlays ---

void F_ShopLeaveRating(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  // The check's outcome does not change the answer, which is 0 for four texts and for anything
  // else.
  Builtin_CheckArguments(argc, arg, {ARG_STRING, ARG_STRING, ARG_STRING, ARG_STRING});
}

void F_PicturePicker(RValue& Result, CInstance*, CInstance*, int argc, RValue*) {
  Code_ReturnReal(Result, -1.0);
  Builtin_CheckCount(argc, 0);
}

// Only a missing argument raises the error; extra ones pass without a message, and the answer is 0
// in both cases.
void F_ImmersionPlayEffect(RValue& Result, CInstance*, CInstance*, int argc, RValue*) {
  Code_ReturnReal(Result, 0.0);
  if (argc < 1) Code_ShowError("Too few arguments to immersion_play()", false);
}

// The last member of a row is the argument count. For the two saves it must agree with the 2 that
// CloudArguments checks.
constexpr BuiltinRecord kCloud[] = {
    {"cloud_synchronise", F_CloudSynchronise, 0},
    {"cloud_string_save", F_CloudStringSave, 2},
    {"cloud_file_save", F_CloudFileSave, 2},
};

// Both names share one handler, so a change to it affects both.
constexpr BuiltinRecord kRating[] = {
    {"shop_leave_rating", F_ShopLeaveRating, 4},
    {"Kivo_LeaveRating", F_ShopLeaveRating, 4},
};

// Every row answers 0, so clickable_exists gives 0 even after a clickable_add.
constexpr BuiltinRecord kOverlays[] = {
    {"playhaven_add_notification_badge", F_Zero, 5},
    {"playhaven_position_notification_badge", F_Zero, 4},
    {"playhaven_hide_notification_badge", F_Zero, 0},
    {"playhaven_update_notification_badge", F_Zero, 0},
    {"pocketchange_display_reward", F_Zero, 0},
    {"pocketchange_display_shop", F_Zero, 0},
    {"clickable_add", F_Zero, 6},
    {"clickable_add_ext", F_Zero, 8},
    {"clickable_change", F_Zero, 4},
    {"clickable_change_ext", F_Zero, 5},
    {"clickable_delete", F_Zero, 1},
    {"clickable_exists", F_Zero, 1},
    {"clickable_set_style", F_Zero, 2},
};

// One handler serves all four, so the image name is answered as the real -1 too, not as a text.
constexpr BuiltinRecord kPicturePickers[] = {
    {"device_ios_get_imagename", F_PicturePicker, 0},
    {"Kivo_SelectPicture", F_PicturePicker, 0},
    {"device_ios_get_image", F_PicturePicker, 0},
    {"Kivo_GetPictureSprite", F_PicturePicker, 0},
};

// The first template number repeats the row's count and must change together with it. If
// facebook_dialog kept F_CountedReal<3, 1> but declared 4, a call with the declared count would
// not match the handler's check.
constexpr BuiltinRecord kSocial[] = {
    {"facebook_init", F_One, 0},
    {"facebook_login", F_CountedReal<2, 0>, 2},
    {"facebook_status", F_Empty, 0},
    {"facebook_graph_request", F_CountedReal<4, 1>, 4},
    {"facebook_dialog", F_CountedReal<3, 1>, 3},
    {"facebook_post_message", F_CountedReal<7, 1>, 7},
    {"facebook_send_invite", F_CountedReal<5, 1>, 5},
    {"facebook_user_id", F_CountedEmpty<0>, 0},
    {"facebook_accesstoken", F_CountedEmpty<0>, 0},
    {"facebook_logout", F_CountedReal<0, 1>, 0},
    {"facebook_launch_offerwall", F_Zero, 1},
    {"facebook_check_permission", F_CountedReal<1, 0>, 1},
    {"facebook_request_read_permissions", F_CountedReal<1, -1>, 1},
    {"facebook_request_publish_permissions", F_CountedReal<1, -1>, 1},
};

// The two state queries answer the empty text like the other duskwarden rows, so a script gets a
// string from them, not a number.
constexpr BuiltinRecord kDuskwardenAndHaptics[] = {
    {"duskwardenLogin", F_Empty, 2},
    {"duskwardenSave", F_Empty, 2},
    {"duskwardenLoad", F_Empty, 1},
    {"duskwardenIsLoggedIn", F_Empty, 0},
    {"duskwardenIsLoaded", F_Empty, 0},
    {"immersion_play_effect", F_ImmersionPlayEffect, 1},
    {"immersion_stop", F_Zero, 0},
};

// The console services all answer -1 without checks.
constexpr BuiltinRecord kExtensionStubsAndConsoles[] = {
    {"extension_stubfunc_real", F_Zero, 0},
    {"extension_stubfunc_string", F_Empty, 0},
    {"ps4_share_screenshot_enable", F_MinusOne, 1},
    {"ps4_share_video_enable", F_MinusOne, 1},
    {"xboxone_get_user_count", F_MinusOne, 0},
    {"xboxone_get_user", F_MinusOne, 1},
    {"xboxone_get_activating_user", F_MinusOne, 1},
    {"xboxone_user_is_active", F_MinusOne, 1},
    {"xboxone_user_is_guest", F_MinusOne, 1},
    {"xboxone_user_is_signed_in", F_MinusOne, 1},
    {"xboxone_user_is_remote", F_MinusOne, 1},
    {"xboxone_gamedisplayname_for_user", F_MinusOne, 1},
    {"xboxone_appdisplayname_for_user", F_MinusOne, 1},
    {"xboxone_user_id_for_user", F_MinusOne, 1},
    {"xboxone_agegroup_for_user", F_MinusOne, 1},
    {"xboxone_gamerscore_for_user", F_MinusOne, 1},
    {"xboxone_reputation_for_user", F_MinusOne, 1},
    {"xboxone_user_for_pad", F_MinusOne, 1},
    {"xboxone_pad_count_for_user", F_MinusOne, 1},
    {"xboxone_pad_for_user", F_MinusOne, 2},
    {"xboxone_sponsor_for_user", F_MinusOne, 2},
    {"xboxone_show_account_picker", F_MinusOne, 2},
    {"xboxone_sprite_add_from_gamerpicture", F_MinusOne, 4},
    {"xboxone_show_profile_card_for_user", F_MinusOne, 2},
    {"xboxone_set_savedata_user", F_MinusOne, 1},
    {"xboxone_get_savedata_user", F_MinusOne, 0},
    {"xboxone_get_file_error", F_MinusOne, 0},
    {"xboxone_was_terminated", F_MinusOne, 0},
    {"xboxone_is_suspending", F_MinusOne, 0},
    {"xboxone_is_constrained", F_MinusOne, 0},
    {"xboxone_suspend", F_MinusOne, 0},
    {"xboxone_show_help", F_MinusOne, 1},
    {"xboxone_check_privilege", F_MinusOne, 3},
    {"xboxone_fire_event", F_MinusOne, kArgCountAny},
    {"xboxone_get_stats_for_user", F_MinusOne, kArgCountAny},
    {"xboxone_stats_setup", F_MinusOne, 2},
    {"xboxone_set_rich_presence", F_MinusOne, 3},
    {"xboxone_establish_connection_ip", F_MinusOne, 3},
    {"xboxone_establish_connection_user", F_MinusOne, 3},
    {"xboxone_destroy_connection", F_MinusOne, 1},
    {"xboxone_create_secure_server", F_MinusOne, 3},
    {"xboxone_matchmaking_create", F_MinusOne, 1},
};

}  // namespace

// The tables are private to this file, so these functions are the way to them from outside. Being
// constants with static storage, the rows stay valid after registration.
void Function_Cloud_Register() { Code_Function_AddTable(kCloud); }
void Function_Rating_Register() { Code_Function_AddTable(kRating); }
void Function_Overlays_Register() { Code_Function_AddTable(kOverlays); }
void Function_PicturePickers_Register() { Code_Function_AddTable(kPicturePickers); }
void Function_Social_Register() { Code_Function_AddTable(kSocial); }
void Function_DuskwardenAndHaptics_Register() { Code_Function_AddTable(kDuskwardenAndHaptics); }
void Function_ExtensionStubsAndConsoles_Register() { Code_Function_AddTable(kExtensionStubsAndConsoles); }
