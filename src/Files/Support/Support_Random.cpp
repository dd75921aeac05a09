#include "Files/Support/Support_Random.h"

namespace {

// Each state word is the next 15-bit output of the LCG, computed from the
// previous 15-bit output (not from a full-width LCG state).
constexpr void Random_FillState(RandomGenerator& gen, uint32_t seed) {
  uint32_t x = seed;
  for (uint32_t& word : gen.state) {
    x = ((x * 214013u + 2531011u) >> 16) & 0x7FFFu;
    word = x;
  }
  gen.index = 0;
  gen.lastSeed = seed;
}

constexpr RandomGenerator Random_SeededWith(uint32_t seed) {
  RandomGenerator gen{};
  Random_FillState(gen, seed);
  return gen;
}

}  // namespace

RandomGenerator g_RandomGenerator = Random_SeededWith(0);

uint32_t Random_SetSeed(uint32_t seed) {
  Random_FillState(g_RandomGenerator, seed);
  return seed;
}

uint32_t Random_NextWord() {
  uint32_t* const s = g_RandomGenerator.state;
  uint32_t& i = g_RandomGenerator.index;
  uint32_t a = s[i];
  uint32_t c = s[(i + 13) & 15];
  const uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
  c = s[(i + 9) & 15];
  c ^= c >> 11;
  a = s[i] = b ^ c;
  const uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
  i = (i + 15) & 15;
  a = s[i];
  s[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
  return s[i];
}

int32_t Random_Int(int32_t n) {
  const uint32_t word = Random_NextWord();
  // |n| in unsigned arithmetic, so the most negative n has a range too.
  const uint32_t range = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
  if (range == 0) return 0;
  return int32_t(word % range);
}

double Random_Real(double n) {
  const double r = double(Random_NextWord()) * (1.0 / 4294967296.0);
  return n == 1.0 ? r : r * n;
}

int64_t Random_Int64(int64_t n) {
  const uint64_t w1 = Random_NextWord();
  const uint64_t w2 = Random_NextWord();
  const uint64_t x = w1 + ((w2 & 0x7FFFFFFFu) << 32);
  const uint64_t range = n < 0 ? 0u - uint64_t(n) : uint64_t(n);
  if (range == 0) return 0;
  const int64_t r = int64_t(x % range);
  return n < 0 ? -r : r;
}
