// The resource builtins and the drawing builtins take their places in the
// builtin table: names, order and argument counts as game files expect them.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

#include "Files/Function/Function_Graphics.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Resource.h"

namespace {

// Each test empties the global builtin table, runs one registration routine and reads the entries
// back in the order they were added. IndexOf turns a name into a table position, and that position
// is checked against a list written out here, so a missing, extra or moved builtin shifts
// everything after it and shows up. Row serves both tests, but its number means different things
// in them. The table outlives a test, so each one frees it at the start and again at the end.
struct Row {
  const char* name;
  // In kFromSounds and in the last three drawing names this is the argument count, with
  // kArgCountAny for script_execute, which takes a varying number. In the families list it is how
  // many consecutive table entries the family fills.
  int32_t count;
};

// From the first sound builtin to the end of the resource builtins.
const Row kFromSounds[] = {
    {"sound_name", 1}, {"sound_exists", 1}, {"sound_get_name", 1}, {"sound_get_kind", 1}, {"sound_get_preload", 1},
    {"sound_discard", 1}, {"sound_restore", 1}, {"sound_add", 3}, {"sound_replace", 4}, {"sound_delete", 1},
    {"font_name", 1}, {"font_exists", 1}, {"font_get_name", 1}, {"font_get_fontname", 1}, {"font_get_size", 1},
    {"font_get_bold", 1}, {"font_get_italic", 1}, {"font_get_first", 1}, {"font_get_last", 1}, {"font_add", 6},
    {"font_replace", 7}, {"font_add_sprite", 4}, {"font_add_sprite_ext", 4}, {"font_replace_sprite", 5},
    {"font_replace_sprite_ext", 5}, {"font_delete", 1}, {"script_name", 1}, {"script_exists", 1},
    {"script_get_name", 1}, {"script_get_text", 1}, {"script_execute", kArgCountAny}, {"path_name", 1},
    {"path_exists", 1}, {"path_get_name", 1}, {"path_get_length", 1}, {"path_get_kind", 1}, {"path_get_closed", 1},
    {"path_get_precision", 1}, {"path_get_number", 1}, {"path_get_point_x", 2}, {"path_get_point_y", 2},
    {"path_get_point_speed", 2}, {"path_get_x", 2}, {"path_get_y", 2}, {"path_get_speed", 2}, {"path_set_kind", 2},
    {"path_set_closed", 2}, {"path_set_precision", 2}, {"path_add", 0}, {"path_duplicate", 1}, {"path_assign", 2},
    {"path_append", 2}, {"path_delete", 1}, {"path_add_point", 4}, {"path_insert_point", 5},
    {"path_change_point", 5}, {"path_delete_point", 2}, {"path_clear_points", 1}, {"path_reverse", 1},
    {"path_mirror", 1}, {"path_flip", 1}, {"path_rotate", 2}, {"path_rescale", 3}, {"path_shift", 3},
    {"timeline_name", 1}, {"timeline_exists", 1}, {"timeline_get_name", 1}, {"timeline_add", 0},
    {"timeline_delete", 1}, {"timeline_moment_clear", 2}, {"timeline_clear", 1}, {"timeline_moment_add", 3},
    {"timeline_moment_add_script", 3}, {"timeline_size", 1}, {"timeline_max_moment", 1}, {"object_name", 1},
    {"object_exists", 1}, {"object_get_name", 1}, {"object_get_sprite", 1}, {"object_get_solid", 1},
    {"object_get_visible", 1}, {"object_get_depth", 1}, {"object_get_persistent", 1}, {"object_get_mask", 1},
    {"object_get_parent", 1}, {"object_get_physics", 1}, {"object_is_ancestor", 2}, {"object_set_sprite", 2},
    {"object_set_solid", 2}, {"object_set_visible", 2}, {"object_set_depth", 2}, {"object_set_persistent", 2},
    {"object_set_mask", 2}, {"object_set_parent", 2}, {"object_add", 0}, {"object_delete", 1},
    {"object_event_clear", 3}, {"object_event_add", 4}, {"room_name", 1}, {"room_exists", 1}, {"room_get_name", 1},
    {"room_set_width", 2}, {"room_set_height", 2}, {"room_set_caption", 2}, {"room_set_persistent", 2},
    {"room_set_code", 2}, {"room_set_background_color", 3}, {"room_set_background_colour", 3},
    {"room_set_background", 12}, {"room_set_view", 16}, {"room_set_view_enabled", 2}, {"room_add", 0},
    {"room_duplicate", 1}, {"room_assign", 2}, {"room_instance_add", 4}, {"room_instance_clear", 1},
    {"room_tile_add", 9}, {"room_tile_add_ext", 12}, {"room_tile_clear", 1}, {"asset_get_index", 1},
    {"asset_get_type", 1},
};

// Scans from the front and gives the first match, so a name registered twice reports its earlier
// place. The result is -1 when the name is absent, which must be ruled out before it is used as an
// index into pFunctions.
int32_t IndexOf(const char* name) {
  for (int32_t i = 0; i < g_Builtins.count; ++i) {
    if (std::strcmp(g_Builtins.pFunctions[i].name, name) == 0) return i;
  }
  return -1;
}

// Finds sound_name and compares everything from there to the end of the table with kFromSounds,
// entry by entry. Entries registered ahead of the sounds are not looked at, so builtins may be
// added there without touching the list, while one added after them needs a row here in the same
// place.
TEST(ResourceRegistration, FamiliesFromSoundsOnHaveTheirNamesOrderAndCounts) {
  Code_Function_Free();
  Function_Resource_Register();
  const int32_t first = IndexOf("sound_name");
  ASSERT_GE(first, 0);
  // Fatal on purpose: the loop below indexes the table by the length of kFromSounds, and a shorter
  // table would be read past its end.
  ASSERT_EQ(g_Builtins.count - first, int32_t(std::size(kFromSounds)));
  // These checks are not fatal, so one wrong entry does not hide the others. A single missing name
  // makes the following rows mismatch too; the first one reported is the place to look.
  for (size_t i = 0; i < std::size(kFromSounds); ++i) {
    const BuiltinFunction& f = g_Builtins.pFunctions[first + int32_t(i)];
    EXPECT_STREQ(f.name, kFromSounds[i].name) << "entry " << i;
    EXPECT_EQ(f.argCount, kFromSounds[i].count) << f.name;
    EXPECT_NE(f.routine, nullptr) << f.name;
  }
  // Two names of one builtin share its routine.
  const char* const pairs[][2] = {{"sound_name", "sound_get_name"},
                                  {"script_name", "script_get_name"},
                                  {"path_name", "path_get_name"},
                                  {"timeline_name", "timeline_get_name"},
                                  {"object_name", "object_get_name"},
                                  {"room_name", "room_get_name"},
                                  {"room_set_background_color", "room_set_background_colour"}};
  // Compares the routine pointers themselves, so two separate routines that behave alike would
  // still fail.
  for (const auto& pair : pairs) {
    EXPECT_EQ(g_Builtins.pFunctions[IndexOf(pair[0])].routine, g_Builtins.pFunctions[IndexOf(pair[1])].routine) << pair[0];
  }
  Code_Function_Free();
}

// The drawing builtins: 19 families in a fixed order, 282 names in all, each
// family named here by its first name and its size.
TEST(ResourceRegistration, DrawingFamiliesTakeTheirOrderAndCounts) {
  // The order of these rows matters as much as their sizes, since a family's expected position is
  // the sum of the sizes above it.
  const Row families[] = {
      {"display_get_width", 14},   {"draw_enable_drawevent", 1},   {"window_set_visible", 43},
      {"draw_getpixel", 4},        {"draw_set_colour", 6},         {"make_colour", 20},
      {"draw_set_blend_mode", 8},  {"draw_point", 34},             {"draw_primitive_begin", 9},
      {"sprite_get_texture", 6},   {"texture_exists", 10},         {"draw_set_font", 19},
      {"draw_self", 11},           {"draw_background", 9},         {"shader_enable_corner_id", 1},
      {"tile_add", 35},            {"surface_create", 26},         {"skeleton_animation_set", 23},
      {"draw_enable_swf_aa", 3},
  };
  Code_Function_Free();
  Function_Graphics_Register();
  // Running position of the next family: display_get_width is expected at 0, draw_enable_drawevent
  // at 0 + 14 = 14, window_set_visible at 14 + 1 = 15 and draw_getpixel at 15 + 43 = 58.
  int32_t at = 0;
  for (const Row& family : families) {
    EXPECT_EQ(IndexOf(family.name), at) << family.name;
    at += family.count;
  }
  // Checks the list above against itself: its sizes must add up to the total. The next line then
  // holds the real table to the same total, and is fatal because entries 279 to 281 are read
  // directly further down.
  EXPECT_EQ(at, 282);
  ASSERT_EQ(g_Builtins.count, 282);
  // The families whose names share a prefix hold only those names.
  const struct {
    const char* first;
    int32_t count;
    // A name passes if it starts with either prefix. Families with a single prefix repeat it,
    // while the skeleton family mixes skeleton_ and draw_skeleton names.
    const char* prefixes[2];
  } uniform[] = {{"display_get_width", 14, {"display_", "display_"}},
                 {"window_set_visible", 43, {"window_", "window_"}},
                 {"texture_exists", 10, {"texture_", "texture_"}},
                 {"tile_add", 35, {"tile_", "tile_"}},
                 {"skeleton_animation_set", 23, {"skeleton_", "draw_skeleton"}}};
  for (const auto& family : uniform) {
    const int32_t first = IndexOf(family.first);
    ASSERT_GE(first, 0) << family.first;
    // The second bound keeps the walk inside the table even when a family starts later than
    // expected.
    for (int32_t i = first; i < first + family.count && i < g_Builtins.count; ++i) {
      const char* name = g_Builtins.pFunctions[i].name;
      EXPECT_TRUE(std::strncmp(name, family.prefixes[0], std::strlen(family.prefixes[0])) == 0 ||
                  std::strncmp(name, family.prefixes[1], std::strlen(family.prefixes[1])) == 0)
          << name << " among the family of " << family.first;
    }
  }
  // The last three: vector-sprite antialiasing.
  const Row last[] = {{"draw_enable_swf_aa", 1}, {"draw_set_swf_aa_level", 1}, {"draw_get_swf_aa_level", 0}};
  // The last family has 3 of the 282 entries, so it starts at 282 - 3 = 279.
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_STREQ(g_Builtins.pFunctions[279 + i].name, last[i].name);
    EXPECT_EQ(g_Builtins.pFunctions[279 + i].argCount, last[i].count) << last[i].name;
  }
  Code_Function_Free();
}

}  // namespace
