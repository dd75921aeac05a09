/*
 * Turns draws from the shared generator into the random builtins. The draw handlers read their
 * limits as reals, work out a span or bound, and scale or shift a single draw to fit. Seeding, by
 * a given number or from the clock, sets the generator that later draws use.
 */
#include "Files/Function/Function_Random.h"

#include <cmath>

#include "Files/Base/RealToInt.h"
#include "Files/Base/Timing.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Support/Support_Random.h"

namespace {

void F_Random(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Code_LooseArgRealOrZero(argc, arg, 0) * Random_Real(1.0));
}

void F_RandomRange(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const double a = Code_LooseArgRealOrZero(argc, arg, 0), b = Code_LooseArgRealOrZero(argc, arg, 1);
  // The limits may come in either order: 5 and 2 give base 2 and span 3.
  const double base = a < b ? a : b;
  const double span = a < b ? b - a : a - b;
  Code_ReturnReal(Result, std::fma(Random_Real(1.0), span, base));
}

void F_IRandom(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const double n = Code_LooseArgRealOrZero(argc, arg, 0);
  // The bound passed on lies one further from zero than n: 5 gives 6, -5 gives -6.
  Code_ReturnReal(Result, double(Random_Int64(Real_ToInt64(n >= 0.0 ? n + 1.0 : n - 1.0))));
}

void F_IRandomRange(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const double a = Code_LooseArgRealOrZero(argc, arg, 0), b = Code_LooseArgRealOrZero(argc, arg, 1);
  const int64_t low = Real_ToInt64(a < b ? a : b);
  const double span = a < b ? b - a : a - b;
  const int64_t offset = Random_Int64(Real_ToInt64(span + 1.0));
  // Adding as unsigned wraps, where a signed overflow would be undefined. For 7 and 3, low is 3
  // and the bound above is 5.
  Code_ReturnReal(Result, double(int64_t(uint64_t(low) + uint64_t(offset))));
}

// The seed as an unsigned 32-bit number: fractions cut, negatives and NaN 0,
// large values 4294967295.
void F_RandomSetSeed(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  Random_SetSeed(Real_QuantityToUInt32(Code_LooseArgRealOrZero(argc, arg, 0)));
}

void F_RandomGetSeed(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, double(g_RandomGenerator.lastSeed));
}

void F_Randomize(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  const uint64_t s = uint64_t(Timing_Time()) + uint64_t(g_TimingStart);
  const uint32_t lo = uint32_t(s), hi = uint32_t(s >> 32);
  // Swaps the halves of the low word, then mixes in both words; the sum wraps at 32 bits. With lo
  // 2 and hi 1 this is 0x20000 ^ 3 = 0x20003.
  const uint32_t seed = ((lo << 16) | (lo >> 16)) ^ (lo + hi);
  Random_SetSeed(seed);
  Code_ReturnReal(Result, double(int32_t(seed)));
}

}  // namespace

static const BuiltinRecord g_RandomFunctions[] = {
    {"random", F_Random, 1},
    {"random_range", F_RandomRange, 2},
    {"irandom", F_IRandom, 1},
    {"irandom_range", F_IRandomRange, 2},
    {"random_set_seed", F_RandomSetSeed, 1},
    {"random_get_seed", F_RandomGetSeed, 0},
    {"randomize", F_Randomize, 0},
};
void Function_Random_Register() { Code_Function_AddTable(g_RandomFunctions); }
