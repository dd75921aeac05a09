#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "Files/Base/RealToInt.h"
#include "Files/Support/Support_Random.h"

namespace {

// WELL512a as written in its authors' reference form, to check the generator against.
struct ReferenceWell {
  uint32_t s[16];
  uint32_t i = 0;
  uint32_t Next() {
    const uint32_t z0 = s[(i + 15) & 15];
    const uint32_t v0 = s[i], vm1 = s[(i + 13) & 15], vm2 = s[(i + 9) & 15];
    const uint32_t z1 = (v0 ^ (v0 << 16)) ^ (vm1 ^ (vm1 << 15));
    const uint32_t z2 = vm2 ^ (vm2 >> 11);
    const uint32_t newV1 = z1 ^ z2;
    const uint32_t newV0 = (z0 ^ (z0 << 2)) ^ (z1 ^ (z1 << 18)) ^ (z2 << 28) ^
                           (newV1 ^ ((newV1 << 5) & 0xDA442D24u));
    s[i] = newV1;
    s[(i + 15) & 15] = newV0;
    i = (i + 15) & 15;
    return s[i];
  }
};

TEST(Random, StartsSeededWithZero) {
  // Nothing has drawn yet in this process: the global holds the seed-0 state.
  const RandomGenerator start = g_RandomGenerator;
  EXPECT_EQ(start.lastSeed, 0u);
  EXPECT_EQ(start.index, 0u);
  EXPECT_EQ(start.state[0], 38u);
  Random_SetSeed(0);
  EXPECT_EQ(std::memcmp(&start, &g_RandomGenerator, sizeof start), 0);
}

TEST(Random, SeedFillsFifteenBitWords) {
  EXPECT_EQ(Random_SetSeed(0), 0u);
  EXPECT_EQ(g_RandomGenerator.state[0], 38u);  // (2531011 >> 16) & 0x7FFF
  // Each word comes from the previous 15-bit word: 38 * 214013 + 2531011 = 10663505.
  EXPECT_EQ(g_RandomGenerator.state[1], (10663505u >> 16) & 0x7FFFu);
  for (uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu}) {
    for (int k = 0; k < 3; ++k) Random_NextWord();
    EXPECT_EQ(Random_SetSeed(seed), seed);
    EXPECT_EQ(g_RandomGenerator.lastSeed, seed);
    EXPECT_EQ(g_RandomGenerator.index, 0u);
    for (uint32_t w : g_RandomGenerator.state) EXPECT_LT(w, 32768u);
  }
  Random_SetSeed(0xFFFFFFFFu);  // x * 214013 wraps in 32 bits
  EXPECT_EQ(g_RandomGenerator.state[0], ((0xFFFFFFFFu * 214013u + 2531011u) >> 16) & 0x7FFFu);
}

TEST(Random, NextWordIsWell512a) {
  for (uint32_t seed : {0u, 42u, 987654321u}) {
    Random_SetSeed(seed);
    ReferenceWell ref;
    std::memcpy(ref.s, g_RandomGenerator.state, sizeof ref.s);
    for (int k = 0; k < 100; ++k) {
      ASSERT_EQ(Random_NextWord(), ref.Next()) << "seed " << seed << " draw " << k;
      ASSERT_EQ(g_RandomGenerator.index, ref.i);
    }
  }
  // The index walks down by one per step.
  Random_SetSeed(7);
  Random_NextWord();
  EXPECT_EQ(g_RandomGenerator.index, 15u);
  Random_NextWord();
  EXPECT_EQ(g_RandomGenerator.index, 14u);
}

TEST(Random, IntAndRealFromOneWord) {
  Random_SetSeed(3);
  for (int k = 0; k < 200; ++k) {
    const RandomGenerator saved = g_RandomGenerator;
    const uint32_t word = Random_NextWord();
    const RandomGenerator after = g_RandomGenerator;

    const int32_t ranges[] = {1, 6, -6, 1000, INT_MAX, INT_MIN};
    for (int32_t n : ranges) {
      g_RandomGenerator = saved;
      const int32_t r = Random_Int(n);
      const uint32_t range = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
      EXPECT_EQ(uint32_t(r), word % range) << n;
      EXPECT_GE(r, 0);
      EXPECT_EQ(std::memcmp(&g_RandomGenerator, &after, sizeof after), 0);
    }
    g_RandomGenerator = saved;
    EXPECT_EQ(Random_Int(0), 0);  // no division, but the word is spent
    EXPECT_EQ(std::memcmp(&g_RandomGenerator, &after, sizeof after), 0);

    g_RandomGenerator = saved;
    const double one = Random_Real(1);
    EXPECT_EQ(one, double(word) / 4294967296.0);
    EXPECT_GE(one, 0.0);
    EXPECT_LT(one, 1.0);
    g_RandomGenerator = saved;
    EXPECT_EQ(Random_Real(20), double(word) / 4294967296.0 * 20.0);
    g_RandomGenerator = after;
  }
  EXPECT_LT(double(0xFFFFFFFFu) / 4294967296.0, 1.0);  // the largest word stays below 1
}

TEST(Random, SameSeedSameSequence) {
  Random_SetSeed(2024);
  int32_t first[32];
  for (int32_t& v : first) v = Random_Int(100);
  Random_SetSeed(2024);
  for (int32_t v : first) EXPECT_EQ(Random_Int(100), v);
}

}  // namespace

// A seed (and a colour word read the same way) is an unsigned word held at
// the ends of its range: fractions cut, negatives and NaN 0, large values
// 0xFFFFFFFF.
TEST(Random, SeedWordHeldToTheUnsignedRange) {
  struct Case {
    double value;
    uint32_t word;
  };
  const Case cases[] = {
      {0.0, 0u},
      {0.9, 0u},
      {1.9, 1u},
      {-0.5, 0u},
      {-5.0, 0u},
      {4294967294.9, 4294967294u},
      {4294967295.0, 0xFFFFFFFFu},
      {4294967296.5, 0xFFFFFFFFu},
      {1e300, 0xFFFFFFFFu},
      {INFINITY, 0xFFFFFFFFu},
      {-INFINITY, 0u},
      {NAN, 0u},
  };
  for (const Case& c : cases) EXPECT_EQ(Real_QuantityToUInt32(c.value), c.word) << c.value;
}
