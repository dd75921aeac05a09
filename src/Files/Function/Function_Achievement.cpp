/*
 * Builds two tables of script builtins for achievements and leaderboards, each handed to
 * Code_Function_AddTable by its own registrar. Every handler first stores real 0 in Result, so a
 * call that stops at its argument check still has an answer. The two posting handlers go on to
 * Achievement_Post or Achievement_PostScore only while g_AchievementQueue.available is set. The
 * remaining handlers check at most the number of arguments, and one of them writes a console line.
 */
#include "Files/Function/Function_Achievement.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_CheckArguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Kivo_Achievement.h"

namespace {

// Only the argument count is checked.
template <int Count>
void F_Counted(RValue& Result, CInstance*, CInstance*, int argc, RValue*) {
  Code_ReturnReal(Result, 0.0);
  // The outcome of the check is dropped, because no work follows that a wrong count would have to
  // stop; the answer is 0 either way.
  Builtin_CheckCount(argc, Count);
}

void F_AchievementAvailable(RValue& Result, CInstance*, CInstance*, int argc, RValue*) {
  Code_ReturnReal(Result, 0.0);
  // A wrong count keeps the 0 stored above, so a script cannot tell it from the answer for no
  // service.
  if (Builtin_CheckCount(argc, 0)) Code_ReturnReal(Result, g_AchievementQueue.available ? 1.0 : 0.0);
}

// (name, per cent): handed on only where a service is available.
void F_AchievementPost(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  // The type check has to come before pString is read below, since that member means a text only
  // in a string value.
  if (Builtin_CheckArguments(argc, arg, {ARG_STRING, ARG_REAL}) == 0) return;
  // achievement_increment is registered to this handler too, so its number is handed on as given
  // and nothing is added up here.
  if (g_AchievementQueue.available) Achievement_Post(2, arg[0].pString, float(Code_GetArgReal(arg, 1)));
}

void F_AchievementPostScore(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (Builtin_CheckArguments(argc, arg, {ARG_STRING, ARG_REAL}) == 0) return;
  // The score is read as a quantity, where F_AchievementPost narrows its number to float.
  if (g_AchievementQueue.available) Achievement_PostScore(1, arg[0].pString, Code_GetArgQuantity(arg, 1));
}

// Neither the count nor the arguments are looked at; each call leaves one line on the console and
// answers 0.
void F_AchievementEvent(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, 0.0);
  ErrorConsole->Output("Calling F_Kivo_AchievementEvent\n");
}

void F_AchievementNothing(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, 0.0); }

void F_MapLeaderboard(RValue& Result, CInstance*, CInstance*, int argc, RValue*) {
  Code_ReturnReal(Result, 0.0);
  // Two counts are valid here, which F_Counted with its single Count cannot express. The report
  // does not change Result, which stays 0.
  if (argc != 2 && argc != 3) Code_RuntimeError("Illegal argument count", false);
}

void F_OFAcceptChallenge(RValue& Result, CInstance*, CInstance*, int argc, RValue*) {
  Code_ReturnReal(Result, 0.0);
  // A correct call changes the answer from a real to an empty string; a wrong count leaves the
  // real 0.
  if (Builtin_CheckCount(argc, 0)) Code_ReturnString(Result, "");
}

// Paired names share one handler. For an F_Counted entry, the number in the template and the one
// in the last field must be changed together.
constexpr BuiltinRecord kAchievements[] = {
    {"achievement_login", F_Counted<0>, 0},
    {"Kivo_LoginAchievements", F_Counted<0>, 0},
    {"achievement_logout", F_Counted<0>, 0},
    {"Kivo_LogoutAchievements", F_Counted<0>, 0},
    {"achievement_available", F_AchievementAvailable, 0},
    {"Kivo_AchievementsAvailable", F_AchievementAvailable, 0},
    {"achievement_post", F_AchievementPost, 2},
    {"Kivo_PostAchievement", F_AchievementPost, 2},
    {"achievement_increment", F_AchievementPost, 2},
    {"achievement_post_score", F_AchievementPostScore, 2},
    {"Kivo_PostScore", F_AchievementPostScore, 2},
    {"achievement_event", F_AchievementEvent, 1},
    {"achievement_show", F_AchievementNothing, 2},
    {"achievement_get_pic", F_AchievementNothing, 1},
    {"achievement_get_info", F_AchievementNothing, 1},
    {"achievement_load_leaderboard", F_AchievementNothing, 4},
    {"achievement_send_challenge", F_AchievementNothing, 5},
    {"achievement_show_challenge_notifications", F_AchievementNothing, 3},
    {"achievement_reset", F_AchievementNothing, 0},
    {"achievement_show_achievements", F_AchievementNothing, 0},
    {"achievement_show_leaderboards", F_AchievementNothing, 0},
    {"achievement_load_friends", F_AchievementNothing, 0},
    {"achievement_load_progress", F_AchievementNothing, 0},
    {"achievement_get_challenges", F_AchievementNothing, 0},
};

constexpr BuiltinRecord kLeaderboards[] = {
    {"achievement_login_status", F_Counted<0>, 0},
    {"Kivo_OF_IsOnline", F_Counted<0>, 0},
    {"achievement_map_achievement", F_Counted<2>, 2},
    {"Kivo_OF_AddAchievement", F_Counted<2>, 2},
    {"achievement_map_leaderboard", F_MapLeaderboard, 3},
    {"Kivo_OF_AddLeaderboard", F_MapLeaderboard, 3},
    {"openfeint_start", F_Counted<0>, 0},
    {"Kivo_OF_StartDashboard", F_Counted<0>, 0},
    {"openfeint_accept_challenge", F_OFAcceptChallenge, 0},
    {"Kivo_OF_AcceptChallenge", F_OFAcceptChallenge, 0},
    {"openfeint_send_challenge", F_Counted<3>, 3},
    {"Kivo_OF_SendChallenge", F_Counted<3>, 3},
    {"openfeint_send_social", F_Counted<3>, 3},
    {"Kivo_OF_SendSocial", F_Counted<3>, 3},
    {"openfeint_send_invite", F_Counted<1>, 1},
    {"Kivo_OF_SendInvite", F_Counted<1>, 1},
    {"openfeint_set_url", F_Counted<1>, 1},
    {"Kivo_OF_SetURL", F_Counted<1>, 1},
    {"openfeint_send_result", F_Counted<2>, 2},
    {"Kivo_OF_SendChallengeResult", F_Counted<2>, 2},
};

}  // namespace

void Function_Achievements_Register() { Code_Function_AddTable(kAchievements); }
void Function_Leaderboards_Register() { Code_Function_AddTable(kLeaderboards); }
