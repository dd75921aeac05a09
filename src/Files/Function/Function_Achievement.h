// The achievement and leaderboard builtins. This platform has no achievement
// service: achievement_available answers 0 and the posts only check their
// arguments (the queue they would feed is Kivo_Achievement's).
#pragma once

// achievement_login and the other achievement builtins.
void Function_Achievements_Register();
// The leaderboard-service builtins (achievement_login_status, the mapping
// builtins and openfeint_*).
void Function_Leaderboards_Register();
