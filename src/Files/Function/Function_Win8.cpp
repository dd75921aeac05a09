// The builtins of the desktop-tablet platform family, which all answer with
// one stub.
#include "Files/Function/Function_Win8.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Function.h"

namespace {

// Stands in for the whole family: it reads none of its arguments, returns 0 and logs one line per
// call. Game code therefore goes on running after such a call and sees 0 from the query builtins
// too, so win8_device_touchscreen_available answers 0 even on a device that has a touch screen.
// The log line does not say which builtin was called.
void F_Win8NotSupported(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, 0.0);
  DebugConsole->Output("Windows8 functionality not supported\n");
}

// The rows differ only in name and argument count. The counts matter although the handler ignores
// them, because they describe the calls game code makes: win8_secondarytile_pin takes eight
// arguments and win8_livetile_tile_clear none. To give one of these builtins real behaviour,
// change the handler in its own row; editing the shared handler would change them all.
constexpr BuiltinRecord kWin8[] = {
    {"win8_livetile_tile_notification", F_Win8NotSupported, 4},
    {"win8_livetile_tile_clear", F_Win8NotSupported, 0},
    {"win8_livetile_badge_notification", F_Win8NotSupported, 1},
    {"win8_livetile_badge_clear", F_Win8NotSupported, 0},
    {"win8_livetile_queue_enable", F_Win8NotSupported, 1},
    {"win8_appbar_enable", F_Win8NotSupported, 1},
    {"win8_appbar_add_element", F_Win8NotSupported, 6},
    {"win8_appbar_remove_element", F_Win8NotSupported, 1},
    {"win8_share_image", F_Win8NotSupported, 3},
    {"win8_share_screenshot", F_Win8NotSupported, 2},
    {"win8_share_file", F_Win8NotSupported, 3},
    {"win8_share_url", F_Win8NotSupported, 3},
    {"win8_share_text", F_Win8NotSupported, 3},
    {"win8_settingscharm_add_entry", F_Win8NotSupported, 2},
    {"win8_settingscharm_add_html_entry", F_Win8NotSupported, 3},
    {"win8_settingscharm_add_xaml_entry", F_Win8NotSupported, 4},
    {"win8_settingscharm_set_xaml_property", F_Win8NotSupported, 4},
    {"win8_settingscharm_get_xaml_property", F_Win8NotSupported, 3},
    {"win8_settingscharm_remove_entry", F_Win8NotSupported, 1},
    {"win8_search_enable", F_Win8NotSupported, 1},
    {"win8_search_disable", F_Win8NotSupported, 0},
    {"win8_search_add_suggestions", F_Win8NotSupported, 1},
    {"win8_device_touchscreen_available", F_Win8NotSupported, 0},
    {"win8_secondarytile_pin", F_Win8NotSupported, 8},
    {"win8_secondarytile_delete", F_Win8NotSupported, 1},
    {"win8_secondarytile_badge_notification", F_Win8NotSupported, 2},
    {"win8_livetile_notification_begin", F_Win8NotSupported, 1},
    {"win8_livetile_notification_secondary_begin", F_Win8NotSupported, 2},
    {"win8_livetile_notification_expiry", F_Win8NotSupported, 1},
    {"win8_livetile_notification_tag", F_Win8NotSupported, 1},
    {"win8_livetile_notification_text_add", F_Win8NotSupported, 1},
    {"win8_livetile_notification_image_add", F_Win8NotSupported, 1},
    {"win8_livetile_notification_end", F_Win8NotSupported, 0},
};

}  // namespace

void Function_Win8_Register() { Code_Function_AddTable(kWin8); }
