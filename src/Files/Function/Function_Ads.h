// Advertising banners: the host owns up to five units (slots 0 to 4); game
// code places them in GUI coordinates, which are mapped to the host page's
// own units (its centre the origin, its shorter side 480 long) and turned by
// the quarter turns between the page and the displayed game.
#pragma once

#include <cstdint>

// Quarter turns (0 to 3) from the displayed orientation to the host page's.
int32_t Ads_GetRotation();
// A GUI point as a point of the host page turned by quarterTurns.
void Ads_ToScreen(int32_t x, int32_t y, int32_t quarterTurns, int32_t* screenX, int32_t* screenY);
void Ads_Show(int32_t x, int32_t y, int32_t index);
void Ads_Move(int32_t x, int32_t y, int32_t index);
// Hides every visible unit.
void Ads_HideAll();
// A unit's size in GUI pixels.
int32_t Ads_GetDisplayWidth(int32_t index);
int32_t Ads_GetDisplayHeight(int32_t index);
// Places the visible units again after the displayed orientation changed.
void Ads_Relayout();

// ads_enable and the other advertising builtins, and the stubs of other
// platforms' advertising services.
void Function_Ads_Register();
