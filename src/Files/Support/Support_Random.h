// The one random generator behind every random builtin: WELL512a over 16
// words, seeded through a linear congruential step.
#pragma once

#include <cstdint>

struct RandomGenerator {
  uint32_t state[16];
  uint32_t index;     // 0 to 15
  uint32_t lastSeed;  // the seed last given to Random_SetSeed (random_get_seed)
};

// The global generator; it holds the seed-0 state before the component is entered.
extern RandomGenerator g_RandomGenerator;

// Stores the seed and refills the state from it; the index becomes 0.
uint32_t Random_SetSeed(uint32_t seed);
// One step of WELL512a.
uint32_t Random_NextWord();
// 0 .. |n| - 1 (unsigned remainder of one word); 0 for n = 0, still drawing a word.
int32_t Random_Int(int32_t n);
// A real in [0, n): one word x 2^-32, times n.
double Random_Real(double n);
// Two words always drawn: x = w1 + (w2 AND 0x7FFFFFFF) x 2^32, then x modulo
// |n| with the sign of n (0 .. n - 1 for positive n, n + 1 .. 0 for negative
// n); 0 for n = 0.
int64_t Random_Int64(int64_t n);
