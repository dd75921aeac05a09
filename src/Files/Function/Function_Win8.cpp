// The builtins of the desktop-tablet platform family, which all answer with
// one stub.
#include "Files/Function/Function_Win8.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Function.h"

namespace {

void F_Win8NotSupported(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, 0.0);
  DebugConsole->Output("Windows8 functionality not supported\n");
}

struct Win8Name {
  const char* name;
  int32_t argCount;
};

constexpr Win8Name kWin8[] = {
    {"win8_livetile_tile_notification", 4},
    {"win8_livetile_tile_clear", 0},
    {"win8_livetile_badge_notification", 1},
    {"win8_livetile_badge_clear", 0},
    {"win8_livetile_queue_enable", 1},
    {"win8_appbar_enable", 1},
    {"win8_appbar_add_element", 6},
    {"win8_appbar_remove_element", 1},
    {"win8_share_image", 3},
    {"win8_share_screenshot", 2},
    {"win8_share_file", 3},
    {"win8_share_url", 3},
    {"win8_share_text", 3},
    {"win8_settingscharm_add_entry", 2},
    {"win8_settingscharm_add_html_entry", 3},
    {"win8_settingscharm_add_xaml_entry", 4},
    {"win8_settingscharm_set_xaml_property", 4},
    {"win8_settingscharm_get_xaml_property", 3},
    {"win8_settingscharm_remove_entry", 1},
    {"win8_search_enable", 1},
    {"win8_search_disable", 0},
    {"win8_search_add_suggestions", 1},
    {"win8_device_touchscreen_available", 0},
    {"win8_secondarytile_pin", 8},
    {"win8_secondarytile_delete", 1},
    {"win8_secondarytile_badge_notification", 2},
    {"win8_livetile_notification_begin", 1},
    {"win8_livetile_notification_secondary_begin", 2},
    {"win8_livetile_notification_expiry", 1},
    {"win8_livetile_notification_tag", 1},
    {"win8_livetile_notification_text_add", 1},
    {"win8_livetile_notification_image_add", 1},
    {"win8_livetile_notification_end", 0},
};

}  // namespace

void InitWin8Functions() {
  for (const Win8Name& entry : kWin8) Code_Function_Add(entry.name, F_Win8NotSupported, entry.argCount);
}
