// The sprite and background builtin families as the builtin table holds them:
// the resource registration begins with every sprite name, then every
// background name, each with its argument count, in the system's order; the
// background drawing follows the sprite drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Function/Function_Graphics.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Resource.h"

namespace {

// Fills the global table g_Builtins through one registration function per test and compares it,
// entry by entry, with the names and argument counts kept here. Both sides run in registration
// order, so a moved, missing or renamed builtin shows up at the index where the order breaks. The
// fixture empties the table around each test, which lets index 0 stand for the first entry of the
// registration under test. IndexOf turns a name into a position where a test compares neighbours
// or shared routines.
struct Expected {
  const char* name;
  int32_t count;
};

// Sprites, then backgrounds, as the resource registration enters them.
const Expected kResources[] = {
    {"sprite_name", 1}, {"sprite_exists", 1}, {"sprite_get_name", 1}, {"sprite_get_number", 1},
    {"sprite_get_width", 1}, {"sprite_get_height", 1}, {"sprite_get_transparent", 1}, {"sprite_get_smooth", 1},
    {"sprite_get_preload", 1}, {"sprite_get_xoffset", 1}, {"sprite_get_yoffset", 1}, {"sprite_get_bbox_mode", 1},
    {"sprite_get_bbox_left", 1}, {"sprite_get_bbox_right", 1}, {"sprite_get_bbox_top", 1},
    {"sprite_get_bbox_bottom", 1}, {"sprite_get_precise", 1}, {"sprite_collision_mask", 9},
    {"sprite_set_cache_size", 2}, {"sprite_set_cache_size_ext", 3}, {"font_set_cache_size", 2}, {"sprite_get_tpe", 2},
    {"sprite_set_offset", 3}, {"sprite_set_bbox_mode", 2}, {"sprite_set_bbox", 5}, {"sprite_set_precise", 2},
    {"sprite_set_alpha_from_sprite", 2}, {"sprite_add", 6}, {"sprite_create_from_screen", 8},
    {"sprite_add_from_screen", 7}, {"sprite_create_from_surface", 9}, {"sprite_add_from_surface", 8},
    {"sprite_replace", 7}, {"sprite_add_sprite", 1}, {"sprite_replace_sprite", 2}, {"sprite_save_strip", 2},
    {"sprite_delete", 1}, {"sprite_duplicate", 1}, {"sprite_assign", 2}, {"sprite_merge", 2}, {"sprite_save", 3},
    {"background_name", 1}, {"background_exists", 1}, {"background_get_name", 1}, {"background_get_width", 1},
    {"background_get_height", 1}, {"background_get_transparent", 1}, {"background_get_smooth", 1},
    {"background_get_preload", 1}, {"background_set_alpha_from_background", 2}, {"background_create_color", 3},
    {"background_create_colour", 3}, {"background_replace", 4}, {"background_create_from_screen", 6},
    {"background_create_from_surface", 7}, {"background_create_gradient", 5}, {"background_add", 3},
    {"background_add_background", 1}, {"background_replace_background", 2}, {"background_delete", 1},
    {"background_duplicate", 1}, {"background_assign", 2}, {"background_save", 2},
};

// The last check of the drawing test looks at offset 9, the number of rows here, so adding or
// removing a row means changing that offset too.
const Expected kBackgroundDrawing[] = {
    {"draw_background", 3}, {"draw_background_ext", 8}, {"draw_background_stretched", 5},
    {"draw_background_stretched_ext", 7}, {"draw_background_part", 7}, {"draw_background_part_ext", 11},
    {"draw_background_general", 15}, {"draw_background_tiled", 3}, {"draw_background_tiled_ext", 7},
};

// Scans from the front and compares text, so the first of two equal names wins. Gives -1 for a
// name that is not registered; the shared routine checks use the result directly as an index, so
// their names must be in the table.
int32_t IndexOf(const char* name) {
  for (int32_t i = 0; i < g_Builtins.count; ++i)
    if (std::string(g_Builtins.pFunctions[i].name) == name) return i;
  return -1;
}

class SpriteBuiltinsTest : public ::testing::Test {
 protected:
  // Starting empty keeps positions independent of what an earlier test registered.
  void SetUp() override { Code_Function_Free(); }
  void TearDown() override { Code_Function_Free(); }
};

}  // namespace

TEST_F(SpriteBuiltinsTest, ResourceRegistrationBeginsWithSpritesThenBackgroundsInOrderWithTheirCounts) {
  Function_Resource_Register();
  const int32_t n = static_cast<int32_t>(std::size(kResources));
  // Stops the test here, since the loop below reads n entries. A larger count is fine, as only the
  // start of the table is compared.
  ASSERT_GE(g_Builtins.count, n);
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_STREQ(g_Builtins.pFunctions[i].name, kResources[i].name) << i;
    EXPECT_EQ(g_Builtins.pFunctions[i].argCount, kResources[i].count) << kResources[i].name;
  }
  // Names that share a routine.
  auto routine = [](const char* name) { return g_Builtins.pFunctions[IndexOf(name)].routine; };
  EXPECT_EQ(routine("sprite_name"), routine("sprite_get_name"));
  EXPECT_EQ(routine("background_name"), routine("background_get_name"));
  EXPECT_EQ(routine("background_create_color"), routine("background_create_colour"));
  // One routine serves entries with different argument counts: 3 for sprite_set_cache_size_ext, 2
  // for the others.
  for (const char* name : {"sprite_set_cache_size_ext", "font_set_cache_size", "sprite_get_tpe"})
    EXPECT_EQ(routine(name), routine("sprite_set_cache_size")) << name;
  // Rules out a table that holds one routine everywhere, which would satisfy the equalities above.
  EXPECT_NE(routine("sprite_exists"), routine("sprite_set_cache_size"));
}

TEST_F(SpriteBuiltinsTest, BackgroundDrawingFollowsSpriteDrawing) {
  Function_Graphics_Register();
  const int32_t first = IndexOf("draw_background");
  // If neither name is registered this compares -1 with 0, and so still stops before first is used
  // as an index.
  ASSERT_EQ(first, IndexOf("draw_sprite_pos") + 1);
  for (size_t i = 0; i < std::size(kBackgroundDrawing); ++i) {
    const BuiltinFunction& f = g_Builtins.pFunctions[first + static_cast<int32_t>(i)];
    EXPECT_STREQ(f.name, kBackgroundDrawing[i].name);
    EXPECT_EQ(f.argCount, kBackgroundDrawing[i].count) << f.name;
  }
  EXPECT_STREQ(g_Builtins.pFunctions[first + 9].name, "shader_enable_corner_id");
}
