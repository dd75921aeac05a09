// Builtins of services this platform does not have, kept so that games made
// for other platforms still run: each answers a fixed default (-1, 0, 1 or
// the empty string), some after checking their arguments. Registered in their
// groups of Function_Kivo_Register.
#pragma once

// cloud_synchronise, cloud_string_save, cloud_file_save.
void Function_Cloud_Register();
// shop_leave_rating (Kivo_LeaveRating).
void Function_Rating_Register();
// Offer walls, notification badges and clickable overlays.
void Function_Overlays_Register();
// The picture pickers.
void Function_PicturePickers_Register();
// The social network.
void Function_Social_Register();
// The duskwarden and haptic stubs.
void Function_DuskwardenAndHaptics_Register();
// The routines of extension functions without a native body, and the
// console services.
void Function_ExtensionStubsAndConsoles_Register();
