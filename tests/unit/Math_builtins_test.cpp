// The maths, string, random, kind-test and array builtins as game code calls
// them: registration order and counts, and exact results.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Math.h"
#include "Files/Support/Support_Random.h"

namespace {

// Real and Text build arguments, CallValues looks a builtin up by name and runs it, and Number and
// String check the kind of the result, take its value out and free it.
class MathBuiltinsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ids follow registration order, so the table is emptied first; entries left in it would shift
    // the ids that the order test expects.
    Code_Function_Free();
    Function_Math_Register();
  }
  void TearDown() override {
    Code_Function_Free();
    // The epsilon is global and one test sets it to 0, so the value is put back for the tests that
    // follow.
    g_MathEpsilon = 0.00001;
  }

  // Calls a builtin; the caller frees the result.
  static RValue CallValues(const char* name, std::vector<RValue> args) {
    int32_t id = -1;
    EXPECT_EQ(Code_Function_Find(name, &id), 1) << name;
    RValue result{};
    // A builtin that stores no result leaves this real 0, so Number can also be used for calls
    // made only for their effect.
    RValue_SetReal(&result, 0);
    const BuiltinFunction* f = Code_Function_Get(id);
    if (f != nullptr) f->routine(result, nullptr, nullptr, int(args.size()), args.data());
    // The arguments are used up by the call. A caller that wants to keep a value must pass a copy
    // with its own share, as the array test does.
    for (RValue& a : args) RValue_Free(&a);
    return result;
  }
  static RValue Real(double d) {
    RValue v{};
    RValue_SetReal(&v, d);
    return v;
  }
  static RValue Text(const char* text) {
    RValue v{};
    RValue_SetString(&v, text);
    return v;
  }
  static double Number(const char* name, std::vector<RValue> args) {
    RValue r = CallValues(name, std::move(args));
    EXPECT_EQ(RValue_Kind(&r), VALUE_REAL) << name;
    const double d = r.val;
    RValue_Free(&r);
    return d;
  }
  static std::string String(const char* name, std::vector<RValue> args) {
    RValue r = CallValues(name, std::move(args));
    EXPECT_EQ(RValue_Kind(&r), VALUE_STRING) << name;
    // The text is copied out before the result is freed; another kind or a null pointer gives an
    // empty string.
    std::string s = RValue_Kind(&r) == VALUE_STRING && r.pString != nullptr ? r.pString : "";
    RValue_Free(&r);
    return s;
  }
};

TEST_F(MathBuiltinsTest, RegistersTheFamiliesInTheSystemsOrder) {
  struct Row {
    int32_t id;
    const char* name;
    int32_t count;
  };
  // Kind tests and arrays, random numbers, maths, strings, geometry.
  const Row rows[] = {{0, "is_real", 1},         {9, "is_matrix", 1},       {20, "array_set_2D_post", 4},
                      {21, "random", 1},         {27, "randomize", 0},      {28, "abs", 1},
                      {58, "min", -1},           {64, "choose", -1},        {67, "real", 1},
                      {91, "string_count", 2},   {92, "point_distance", 4}, {102, "angle_difference", 2}};
  for (const Row& row : rows) {
    const BuiltinFunction* f = Code_Function_Get(row.id);
    // Stops the test on a null entry, since the next checks read through the pointer.
    ASSERT_NE(f, nullptr) << row.name;
    EXPECT_STREQ(f->name, row.name);
    EXPECT_EQ(f->argCount, row.count) << row.name;
  }
  EXPECT_EQ(g_Builtins.count, 103);
}

// Halves round to the even number, and round stops at the largest 32-bit value. The abs case needs
// double precision, because a float cannot hold 16777217. The sine of a rounded pi comes out as
// exactly 0, not as a tiny remainder.
TEST_F(MathBuiltinsTest, RoundingAndSinglePrecisionResults) {
  struct Case {
    const char* name;
    std::vector<double> args;
    double expected;
  };
  // Angles grow anticlockwise with y pointing down, so (0, -10) lies at 90 degrees.
  // angle_difference wraps the difference: 10 - 350 = -340 becomes 20, and a half turn gives -180,
  // not 180. With an even count median takes the upper middle value: 1, 3, 4, 5 gives 4. clamp
  // applies the upper bound last, so 5 is raised to 10 and then cut to 0.
  const Case cases[] = {
      {"round", {2.5}, 2},
      {"round", {3.5}, 4},
      {"round", {-2.5}, -2},
      {"round", {-0.5}, 0},
      {"round", {10000000000.0}, 2147483647},
      {"sign", {-0.0}, 0},
      {"frac", {-2.75}, -0.75},
      {"abs", {-16777217}, 16777217},
      {"sin", {3.1415927}, 0},
      {"dsin", {180}, 0},
      {"dcos", {90}, 0},
      {"dsin", {30}, double(std::sin(30.0f * 3.1415927f / 180.0f))},
      {"point_direction", {0, 0, 10, 0}, 0},
      {"point_direction", {0, 0, 0, -10}, 90},
      {"point_direction", {0, 0, -10, 0}, 180},
      {"point_direction", {0, 0, 0, 10}, 270},
      {"point_direction", {0, 0, 10, 10}, 315},
      {"lengthdir_x", {10, 90}, 0},
      {"lengthdir_y", {10, 90}, -10},
      {"angle_difference", {10, 350}, 20},
      {"angle_difference", {350, 10}, -20},
      {"angle_difference", {180, 0}, -180},
      {"median", {1, 5, 3, 4}, 4},
      {"median", {3000000000.0, 4000000000.0}, 4000000000.0},
      {"max", {1, 1.0000001}, 1.0000001},
      {"clamp", {5, 10, 0}, 0},
      {"lerp", {1, 3, 0.5}, 2},
      {"degtorad", {180}, 3.1415927410125732},
      {"dot_product_3d", {1, 2, 3, 4, 5, 6}, 32},
      {"point_distance_3d", {0, 0, 0, 2, 3, 6}, 7},
  };
  for (const Case& c : cases) {
    std::vector<RValue> args;
    for (double d : c.args) args.push_back(Real(d));
    // The comparison is exact, without a tolerance. The first argument is printed to tell rows of
    // the same builtin apart.
    EXPECT_EQ(Number(c.name, std::move(args)), c.expected) << c.name << " " << c.args[0];
  }
}

TEST_F(MathBuiltinsTest, EpsilonIsSetOnlyInsideItsRange) {
  Number("math_set_epsilon", {Real(0)});
  EXPECT_EQ(g_MathEpsilon, 0.0);
  Number("math_set_epsilon", {Text("0.5")});  // another kind: ignored
  EXPECT_EQ(g_MathEpsilon, 0.0);
}

TEST_F(MathBuiltinsTest, StringResults) {
  EXPECT_EQ(String("string", {Real(-0.5)}), "-0.50");
  EXPECT_EQ(String("string", {Real(3.0)}), "3");
  // The field is as wide as the two numbers added together, with the point counted in it: 4 + 2 =
  // 6 characters, so two blanks precede 3.14. By the same sum 400 and 1 give 401 below.
  EXPECT_EQ(String("string_format", {Real(3.14159), Real(4), Real(2)}), "  3.14");
  EXPECT_EQ(String("string_format", {Real(2), Real(3), Real(-4)}), "  2");  // negative decimals count as 0
  // Sized for the result: far past the 256 bytes of a fixed buffer.
  EXPECT_EQ(String("string_format", {Real(1), Real(400), Real(1)}).size(), 401u);
  EXPECT_EQ(String("string_format", {Text("kept"), Real(9), Real(9)}), "kept");
  // Matches may overlap: "aa" starts at positions 1, 2 and 3 of "aaaa".
  EXPECT_EQ(Number("string_count", {Text("aa"), Text("aaaa")}), 3);
  // Leading blanks and anything after the number are ignored.
  EXPECT_EQ(Number("real", {Text("  12.5kg")}), 12.5);
  // The literal is split because a hex escape would otherwise take the following 5 as another
  // digit.
  EXPECT_EQ(Number("real", {Text("\xC3\xA9" "5")}), 5);
  EXPECT_EQ(Number("real", {Text("inf")}), 0);  // decimal forms only
  EXPECT_EQ(Number("real", {Text("1e3x")}), 1000);
  // Bytes are read as signed: 0xC3 is 195, and 195 - 256 = -61.
  EXPECT_EQ(Number("string_byte_at", {Text("\xC3\xA9"), Real(1)}), -61);
  EXPECT_EQ(Number("string_byte_at", {Text(""), Real(1)}), 0);
  // A four-byte character counts as one position, but its code is reported as 0xFFFD. The A after
  // it is still found at position 2.
  EXPECT_EQ(Number("string_length", {Text("\xF0\x9F\x98\x80" "A")}), 2);
  EXPECT_EQ(Number("string_ord_at", {Text("\xF0\x9F\x98\x80" "A"), Real(1)}), 0xFFFD);
  EXPECT_EQ(Number("string_ord_at", {Text("\xF0\x9F\x98\x80" "A"), Real(2)}), 'A');
  EXPECT_EQ(Number("string_length", {Real(5)}), 0);  // a loose non-string is no text
  // chr encodes the code as UTF-8, two bytes for 233, while ansi_char yields the single raw byte.
  EXPECT_EQ(String("chr", {Real(233)}), "\xC3\xA9");
  EXPECT_EQ(String("chr", {Real(-63)}), "A");  // below 128: the low 7 bits
  EXPECT_EQ(String("ansi_char", {Real(233)}), "\xE9");
  // The index rounds half to even, so 2.5 picks the second character. The repeat count 3.5 further
  // down becomes 4 in the same way.
  EXPECT_EQ(String("string_char_at", {Text("abc"), Real(2.5)}), "b");
  EXPECT_EQ(String("string_char_at", {Text("abc"), Real(-3e9)}), "a");  // the lowest index, no overflow
  EXPECT_EQ(Number("string_ord_at", {Text("abc"), Real(-3e9)}), 'a');
  EXPECT_EQ(String("string_copy", {Text("hello"), Real(-3e9), Real(2)}), "he");
  EXPECT_EQ(String("string_insert", {Text("X"), Text("abc"), Real(-5)}), "Xabc");
  EXPECT_EQ(String("string_replace_all", {Text("a\xC3\xA9" "a"), Text("a"), Text("bb")}), "bb\xC3\xA9" "bb");
  EXPECT_EQ(String("string_repeat", {Text("ab"), Real(3.5)}), "abababab");
}

TEST_F(MathBuiltinsTest, StringRepeatRefusesResultsPastTwoGigabytes) {
  // 2^20 bytes 4096 times is 4 GB: counted in 64 bits and refused.
  std::string big(1u << 20, 'x');
  // 2^20 * 2^12 is 2^32, which would wrap to 0 in 32 bits and pass a size check.
  EXPECT_EQ(String("string_repeat", {Text(big.c_str()), Real(4096)}), "");
  EXPECT_EQ(String("string_repeat", {Text("ab"), Real(-1)}), "");
}

TEST_F(MathBuiltinsTest, RandomDrawsReplayFromTheSeed) {
  Number("random_set_seed", {Real(42)});
  EXPECT_EQ(Number("random_get_seed", {}), 42);
  const double r = Number("random", {Real(1)});
  // Setting the same seed again replays the word that random has just used; dividing it by 2^32
  // gives a value from 0 up to but not including 1.
  Random_SetSeed(42);
  EXPECT_EQ(r, Random_NextWord() * (1.0 / 4294967296.0));
  // irandom takes two words: w1 + (w2 & 0x7FFFFFFF) * 2^32, modulo n + 1.
  Random_SetSeed(42);
  const uint64_t w1 = Random_NextWord(), w2 = Random_NextWord();
  // The two words read above have advanced the generator, so it is seeded once more to let irandom
  // draw the same pair.
  Random_SetSeed(42);
  // 5.7 is cut to 5, so the modulus is 6 and the results run from 0 to 5.
  EXPECT_EQ(Number("irandom", {Real(5.7)}), double((w1 + ((w2 & 0x7FFFFFFFu) << 32)) % 6));
  EXPECT_EQ(Number("irandom", {Real(NAN)}), 0);  // no division by zero
  EXPECT_EQ(Random_Int64(0), 0);
  EXPECT_EQ(Random_Int(0), 0);
  // Both ends of a range are included: -2.5 becomes -2 as the lower end, and a negative argument
  // to irandom gives values from that number up to 0.
  for (int i = 0; i < 50; i++) {
    const double v = Number("irandom_range", {Real(-2.5), Real(2)});
    EXPECT_TRUE(v >= -2 && v <= 2) << v;
    const double n = Number("irandom", {Real(-3)});
    EXPECT_TRUE(n >= -3 && n <= 0) << n;
  }
  // Seeds are clamped to the unsigned 32-bit range: -5 becomes 0 and 1e12 becomes 4294967295.
  Number("random_set_seed", {Real(-5)});
  EXPECT_EQ(Number("random_get_seed", {}), 0);
  Number("random_set_seed", {Real(1e12)});
  EXPECT_EQ(Number("random_get_seed", {}), 4294967295.0);
}

TEST_F(MathBuiltinsTest, ArrayWritesReachEveryValueSharingTheArray) {
  RValue a{};
  RValue one = Real(1);
  RValue_SetIndexed(&a, &one, 0);
  RValue b{};
  RValue_Copy(&b, &a);  // shares the array
  RValue copy{};
  RValue_Copy(&copy, &a);
  // A flat index packs 32000 columns to a row: 40000 is row 1, column 8000, so the array grows to
  // two rows and the second has length 8001.
  Number("array_set", {copy, Real(40000), Real(7)});
  EXPECT_EQ(b.pArray->rowCount, 2);
  EXPECT_EQ(b.pArray->pRows[1].length, 8001);
  // CallValues freed the share held by copy, so a new one is taken before each further call.
  RValue_Copy(&copy, &a);
  EXPECT_EQ(Number("array_height_2d", {copy}), 2);
  RValue_Copy(&copy, &a);
  EXPECT_EQ(Number("array_length_2d", {copy, Real(1)}), 8001);
  RValue_Copy(&copy, &a);
  // The post form returns the old element, 1, and then stores 9.
  EXPECT_EQ(Number("array_set_post", {copy, Real(0), Real(9)}), 1);
  RValue_Copy(&copy, &a);
  EXPECT_EQ(Number("array_get_2D", {copy, Real(1), Real(8000)}), 7);
  // Indices whose packed form leaves the 32-bit range store nothing.
  RValue_Copy(&copy, &a);
  // Row 2000000000 times 32000 is far beyond 32 bits, so the row count checked next must still be
  // 2.
  Number("array_set_2D", {copy, Real(2000000000), Real(5), Real(1)});
  EXPECT_EQ(a.pArray->rowCount, 2);
  // The 9 was written through a copy of a and is read here through b, which shows that the write
  // did not split the array.
  EXPECT_EQ(b.pArray->pRows[0].pItems[0].val, 9);
  // Only a and b still hold shares; the last call used up the one in copy.
  RValue_Free(&a);
  RValue_Free(&b);
}

}  // namespace
