// The game-distribution overlay does not exist on this platform: each of its
// builtins checks its call against its one signature and answers -1 (a few
// answer the empty string or 0).
#include "Files/Function/Function_Steam.h"

#include "Files/Code/Code_CheckArguments.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Function.h"

namespace {

// The signatures, as lists of argument kinds.
constexpr int kNone[] = {ARG_REAL};  // (unused: a count of 0)
// The lists stand at namespace scope because their addresses are template arguments, which a local
// array could not supply.
constexpr int kReal[] = {ARG_REAL};
constexpr int kString[] = {ARG_STRING};
// Kinds are listed in call order: a string first, then a real.
constexpr int kStringReal[] = {ARG_STRING, ARG_REAL};
constexpr int kStringString[] = {ARG_STRING, ARG_STRING};
constexpr int kStringStringReal[] = {ARG_STRING, ARG_STRING, ARG_REAL};
constexpr int kStringRealReal[] = {ARG_STRING, ARG_REAL, ARG_REAL};
constexpr int kFourStrings[] = {ARG_STRING, ARG_STRING, ARG_STRING, ARG_STRING};

// Kinds and Count are fixed at compile time, so one body serves many signatures and still has the
// plain builtin form. Count must not exceed the length of the list.
template <const int* Kinds, int Count>
void F_SteamReal(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Written before the check, so accepted and refused calls both answer -1 and the return value of
  // the check is not needed.
  Code_ReturnReal(Result, -1.0);
  Builtin_CheckArguments(argc, arg, Kinds, Count);
}

template <const int* Kinds, int Count>
void F_SteamString(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  // The empty string replaces -1 only when the check returns non-zero, so a script that calls
  // steam_file_read wrongly gets the number -1, not a text.
  if (Builtin_CheckArguments(argc, arg, Kinds, Count) != 0) Code_ReturnString(Result, "");
}

// Answers 0 whatever is passed, without checking the arguments. A script can test this before
// using the other builtins.
void F_SteamInitialised(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, 0.0); }

// Short names for the signatures used most; the rarer ones are instantiated in the table itself.
// The number in each must equal the length of its list.
constexpr TRoutine F_SteamOfNone = F_SteamReal<kNone, 0>;
constexpr TRoutine F_SteamOfReal = F_SteamReal<kReal, 1>;
constexpr TRoutine F_SteamOfString = F_SteamReal<kString, 1>;
constexpr TRoutine F_SteamOfStringReal = F_SteamReal<kStringReal, 2>;
constexpr TRoutine F_SteamOfStringRealReal = F_SteamReal<kStringRealReal, 3>;

// The count in the third column repeats the Count of the function beside it, as with
// steam_file_write, which has 3 in both. Change the two together.
constexpr BuiltinRecord kSteam[] = {
    {"steam_activate_overlay", F_SteamOfReal, 1},
    {"steam_is_overlay_enabled", F_SteamOfNone, 0},
    {"steam_is_overlay_activated", F_SteamOfNone, 0},
    {"steam_get_persona_name", F_SteamString<kNone, 0>, 0},
    {"steam_initialised", F_SteamInitialised, 0},
    {"steam_is_cloud_enabled_for_app", F_SteamOfNone, 0},
    {"steam_is_cloud_enabled_for_account", F_SteamOfNone, 0},
    {"steam_file_persisted", F_SteamOfString, 1},
    {"steam_get_quota_total", F_SteamOfNone, 0},
    {"steam_get_quota_free", F_SteamOfNone, 0},
    {"steam_file_write", F_SteamReal<kStringStringReal, 3>, 3},
    {"steam_file_write_file", F_SteamReal<kStringString, 2>, 2},
    {"steam_file_read", F_SteamString<kString, 1>, 1},
    {"steam_file_delete", F_SteamOfString, 1},
    {"steam_file_exists", F_SteamOfString, 1},
    {"steam_file_size", F_SteamOfString, 1},
    {"steam_file_share", F_SteamOfString, 1},
    {"steam_publish_workshop_file", F_SteamReal<kFourStrings, 4>, 4},
    {"steam_is_screenshot_requested", F_SteamOfNone, 0},
    {"steam_send_screenshot", F_SteamOfStringRealReal, 3},
    {"steam_is_user_logged_on", F_SteamOfNone, 0},
    {"steam_get_user_steam_id", F_SteamOfNone, 0},
    {"steam_user_owns_dlc", F_SteamOfReal, 1},
    {"steam_user_installed_dlc", F_SteamOfReal, 1},
    {"steam_set_achievement", F_SteamOfString, 1},
    {"steam_get_achievement", F_SteamOfString, 1},
    {"steam_clear_achievement", F_SteamOfString, 1},
    {"steam_set_stat_int", F_SteamOfStringReal, 2},
    {"steam_set_stat_float", F_SteamOfStringReal, 2},
    {"steam_set_stat_avg_rate", F_SteamOfStringRealReal, 3},
    {"steam_get_stat_int", F_SteamOfString, 1},
    {"steam_get_stat_float", F_SteamOfString, 1},
    {"steam_get_stat_avg_rate", F_SteamOfString, 1},
    {"steam_reset_all_stats", F_SteamOfNone, 0},
    {"steam_reset_all_stats_achievements", F_SteamOfNone, 0},
    {"steam_stats_ready", F_SteamOfNone, 0},
    {"steam_create_leaderboard", F_SteamOfStringRealReal, 3},
    {"steam_upload_score", F_SteamOfStringReal, 2},
    {"steam_upload_score_buffer", F_SteamOfStringRealReal, 3},
    {"steam_download_scores_around_user", F_SteamOfStringRealReal, 3},
    {"steam_download_scores", F_SteamOfStringRealReal, 3},
    {"steam_download_friends_scores", F_SteamOfString, 1},
};
// Compilation stops here when an entry is added or dropped without this number being changed too.
static_assert(sizeof kSteam / sizeof kSteam[0] == 42, "the overlay has 42 builtins");

}  // namespace

// Only the table is registered; no other set-up is needed before these builtins can be called.
void Function_Steam_Register() { Code_Function_AddTable(kSteam); }
