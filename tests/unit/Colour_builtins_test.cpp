// The colour builtins as game code calls them: every name and alias, the
// argument conversions and the exact results.
#include <gtest/gtest.h>

#include <vector>

#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Code/Code_Function.h"

namespace {

// Reaches the builtins through the shared builtin table, as a caller that knows only their names
// would. The table is emptied before registering, so it holds the colour functions alone, and
// emptied again after each test so that nothing is left for other tests in the program.
class ColourBuiltinsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Code_Function_Free();
    Function_Colour_Register();
  }
  void TearDown() override { Code_Function_Free(); }

  // Goes from name to id to record to routine. A failed find does not stop the test, so a null
  // record returns -12345, which no row below expects. The number of arguments must equal the
  // registered count. Both instance pointers are null, so the routines have to work without an
  // instance.
  static double Call(const char* name, const std::vector<double>& args) {
    int32_t id = -1;
    EXPECT_EQ(Code_Function_Find(name, &id), 1) << name;
    const BuiltinFunction* f = Code_Function_Get(id);
    if (f == nullptr) return -12345;
    EXPECT_EQ(f->argCount, static_cast<int32_t>(args.size())) << name;
    std::vector<RValue> a(args.size());
    for (size_t i = 0; i < args.size(); ++i) RValue_SetReal(&a[i], args[i]);
    RValue result{};
    RValue_SetReal(&result, 0);
    f->routine(result, nullptr, nullptr, static_cast<int>(a.size()), a.data());
    EXPECT_EQ(RValue_Kind(&result), VALUE_REAL);
    return result.val;
  }
};

struct Case {
  const char* name;
  std::vector<double> args;
  double expected;
};

}  // namespace

TEST_F(ColourBuiltinsTest, ResultsOfEveryFamily) {
  // Hue runs over 0 to 255, so green at 120 of 360 degrees is 120 / 360 * 255 = 85. The merged
  // grey 8421504 is 0x808080, 128 in each byte. Going from 255 to 0 by 0.25 gives 191.25, which
  // rounds to 191.
  const Case cases[] = {
      {"make_colour", {255, 0, 0}, 255},
      {"make_color", {0, 0, 255}, 16711680},
      {"make_colour_rgb", {256, 0, 0}, 256},         // no masking
      {"make_color_rgb", {1.9, 0, 0}, 1},            // truncated
      {"make_colour", {-1.9, 1, 0}, 255},            // -1 + 256
      {"make_colour_hsv", {0, 0, 255}, 16777215},
      {"make_colour_hsv", {0, 255, 255}, 255},
      {"make_color_hsv", {85, 255, 255}, 65280},
      {"make_colour_hsv", {256, 255, 255}, 255},     // low bytes: 256 acts as 0
      {"make_colour_hsv", {170, 255, 255}, 16711680},
      {"make_colour_hsv", {0, 255, 127.5}, 128},     // the value 127.5 rounds to even: 128
      {"colour_get_red", {-1}, -1},
      {"color_get_red", {0x123456}, 0x56},
      {"colour_get_green", {0x123456}, 0x34},
      {"colour_get_blue", {16777215}, 255},
      {"color_get_blue", {0x123456}, 0x12},
      {"colour_get_green", {2.5}, 0},                // 2.5 rounds to 2
      {"colour_get_hue", {65280}, 85},
      {"color_get_hue", {255}, 0},
      {"colour_get_saturation", {0}, 0},
      {"color_get_saturation", {65280}, 255},
      {"colour_get_value", {16777215}, 255},
      {"color_get_value", {0x000080}, 128},
      {"merge_colour", {0, 16777215, 0.5}, 8421504},  // 127.5 to 128 each
      {"merge_color", {0, 255, 0.5}, 128},
      {"merge_colour", {0, 10, 2}, 20},               // extrapolated
      {"merge_colour", {255, 0, 0.25}, 191},
  };
  for (const Case& c : cases) {
    // Several rows share a name, so the first argument is printed to tell them apart.
    EXPECT_EQ(Call(c.name, c.args), c.expected) << c.name << " " << c.args[0];
  }
}

TEST_F(ColourBuiltinsTest, EveryNameIsRegisteredWithItsAlias) {
  const char* pairs[][2] = {{"make_colour", "make_color"},         {"make_colour_rgb", "make_color_rgb"},
                            {"make_colour_hsv", "make_color_hsv"}, {"colour_get_red", "color_get_red"},
                            {"colour_get_green", "color_get_green"}, {"colour_get_blue", "color_get_blue"},
                            {"colour_get_hue", "color_get_hue"},   {"colour_get_saturation", "color_get_saturation"},
                            {"colour_get_value", "color_get_value"}, {"merge_colour", "merge_color"}};
  // Ten names in two spellings. The count is exact because SetUp emptied the table first, so a
  // builtin added to Function_Colour_Register also needs its pair above.
  EXPECT_EQ(g_Builtins.count, 20);
  for (const auto& pair : pairs) {
    int32_t a = -1, b = -1;
    ASSERT_EQ(Code_Function_Find(pair[0], &a), 1) << pair[0];
    ASSERT_EQ(Code_Function_Find(pair[1], &b), 1) << pair[1];
    // Comparing the routine pointers proves the alias without running either function.
    EXPECT_EQ(Code_Function_Get(a)->routine, Code_Function_Get(b)->routine) << pair[0];
  }
}
