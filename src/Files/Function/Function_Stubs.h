// Builtins of services this platform does not have, kept so that games made
// for other platforms still run: each answers a fixed default (-1, 0, 1 or
// the empty string), some after checking their arguments. Registered in their
// groups of InitKivoFunctions.
#pragma once

// cloud_synchronise, cloud_string_save, cloud_file_save.
void Kivo_RegisterCloud();
// shop_leave_rating (Kivo_LeaveRating).
void Kivo_RegisterRating();
// Offer walls, notification badges and clickable overlays.
void Kivo_RegisterOverlays();
// The picture pickers.
void Kivo_RegisterPicturePickers();
// The social network.
void Kivo_RegisterSocial();
// The duskwarden and haptic stubs.
void Kivo_RegisterDuskwardenAndHaptics();
// The routines of extension functions without a native body, and the
// console services.
void Kivo_RegisterExtensionStubsAndConsoles();
