/*
 * Implements the maths and geometry builtins on the script's argument arrays. Most routines read
 * their arguments loosely, compute, and store one real in Result. Plain arithmetic and logarithms
 * work in double precision, while trigonometry, distances and directions narrow their arguments to
 * single precision first, and the snapping helpers clear the tiny leftovers this causes. Routines
 * that return early on bad input leave Result as the caller set it. Math_PointDirection and the
 * two Math_LengthDir functions stand outside the anonymous namespace, so other code can get the
 * same answers as the builtins.
 */
#include "Files/Function/Function_Math.h"

#include <cmath>

#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Array.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Random.h"
#include "Files/Function/Function_String.h"
#include "Files/Support/Support_Random.h"
#include "Memory/MemoryManager.h"

namespace {

// Used by the single-precision conversions, Radians, Degrees and Math_PointDirection. F_DegToRad
// and F_RadToDeg work in doubles and take the widened constant below, so both paths rest on the
// same value of pi.
constexpr float kPi = 3.1415927f;
constexpr double kPiSingle = 3.1415927410125732;  // pi rounded to single precision
// The snapping bounds, compared with the single-precision result widened: as
// floats they would lie below the values they stand for, and the float nearest
// to 0.00001 (just below it) would not count as below 0.00001.
constexpr double kSnap = 0.00001;
// The coarser bound of SnapFraction, which compares the distance to the integer part and not the
// size of the value itself.
constexpr double kSnapFraction = 0.0001;

// A single-precision result below 0.00001 in size becomes 0 (NaN and infinities stay).
float Snap(float v) { return std::fabs(double(v)) < kSnap ? 0.0f : v; }

// --- Rounding ------------------------------------------------------------------------------

void F_Abs(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { Code_ReturnReal(Result, std::fabs(Code_LooseArgRealOrZero(argc, arg, 0))); }
// round holds the ends of the 32-bit range (10000000000 gives 2147483647).
void F_Round(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Real_QuantityRoundToInt32(Code_LooseArgRealOrZero(argc, arg, 0)));
}
// Floor and ceil stay in doubles, so unlike round they are not held to the 32-bit range. Floor of
// -2.5 is -3 and ceil of -2.5 is -2.
void F_Floor(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { Code_ReturnReal(Result, std::floor(Code_LooseArgRealOrZero(argc, arg, 0))); }
void F_Ceil(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { Code_ReturnReal(Result, std::ceil(Code_LooseArgRealOrZero(argc, arg, 0))); }
void F_Sign(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const double x = Code_LooseArgRealOrZero(argc, arg, 0);
  Code_ReturnReal(Result, x > 0.0 ? 1.0 : (x == 0.0 ? 0.0 : -1.0));
}
void F_Frac(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const double x = Code_LooseArgRealOrZero(argc, arg, 0);
  Code_ReturnReal(Result, x - std::trunc(x));
}

// --- Powers and logarithms -------------------------------------------------------------------

void F_Sqrt(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const double x = Code_LooseArgRealOrZero(argc, arg, 0);
  // Negative input raises the error and returns with Result untouched. The logarithms below have
  // no such check: std::log gives minus infinity for 0 and NaN for negative values.
  if (x < 0.0) {
    Code_RuntimeError("Cannot apply sqrt to negative number.", false);
    return;
  }
  Code_ReturnReal(Result, std::sqrt(x));
}
void F_Sqr(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const double x = Code_LooseArgRealOrZero(argc, arg, 0);
  Code_ReturnReal(Result, x * x);
}
void F_Exp(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { Code_ReturnReal(Result, std::exp(Code_LooseArgRealOrZero(argc, arg, 0))); }
void F_Ln(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { Code_ReturnReal(Result, std::log(Code_LooseArgRealOrZero(argc, arg, 0))); }
void F_Log2(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Change of base: ln(x) / ln(2), so 8 gives 3 up to rounding in the last digits.
  Code_ReturnReal(Result, std::log(Code_LooseArgRealOrZero(argc, arg, 0)) / std::log(2.0));
}
void F_Log10(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, std::log10(Code_LooseArgRealOrZero(argc, arg, 0)));
}
void F_Power(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, std::pow(Code_LooseArgRealOrZero(argc, arg, 0), Code_LooseArgRealOrZero(argc, arg, 1)));
}
void F_Logn(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The base comes first: logn(2, 8) is ln(8) / ln(2), about 3. The argument order is thus the
  // reverse of the order in the quotient.
  Code_ReturnReal(Result, std::log(Code_LooseArgRealOrZero(argc, arg, 1)) / std::log(Code_LooseArgRealOrZero(argc, arg, 0)));
}

// --- Trigonometry ------------------------------------------------------------------------------

float Radians(float degrees) { return degrees * kPi / 180.0f; }
// The inverse of Radians above. Both multiply before they divide and stay in single precision;
// changing either to double would shift the last digits of every degree builtin.
float Degrees(float radians) { return radians * 180.0f / kPi; }

// The single-precision argument picks the float version of std::sin. At pi that gives about
// -0.00000009 instead of 0, which Snap turns into an exact 0, so game code can compare the result
// with 0.
void F_Sin(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Snap(std::sin(Code_LooseArgSingleOrZero(argc, arg, 0))));
}
void F_Cos(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Snap(std::cos(Code_LooseArgSingleOrZero(argc, arg, 0))));
}
void F_Tan(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Snap(std::tan(Code_LooseArgSingleOrZero(argc, arg, 0))));
}
// The degree versions convert first and then follow the same path as the radian ones: the cosine
// of 90 degrees leaves a tiny remainder, as pi is not exact, and Snap makes it 0.
void F_DSin(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Snap(std::sin(Radians(Code_LooseArgSingleOrZero(argc, arg, 0)))));
}
void F_DCos(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Snap(std::cos(Radians(Code_LooseArgSingleOrZero(argc, arg, 0)))));
}
void F_DTan(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Snap(std::tan(Radians(Code_LooseArgSingleOrZero(argc, arg, 0)))));
}

// The inverse sine or cosine of an argument inside -1 .. 1, in radians or
// degrees; outside, the error and 0.
void InverseTrig(RValue& result, int argc, const RValue* arg, bool cosine, bool degrees) {
  const float x = Code_LooseArgSingleOrZero(argc, arg, 0);
  // Tested on the single-precision value, so an argument that exceeds 1 by less than a float can
  // show has already become 1 and passes.
  if (x < -1.0f || x > 1.0f) {
    Code_RuntimeError(cosine ? "Error in function arccos()." : "Error in function arcsin().", false);
    return;
  }
  const float r = cosine ? std::acos(x) : std::asin(x);
  // Snapping comes after the conversion, so the bound applies in the unit returned. For 0.000001,
  // arcsin gives 0, while darcsin gives about 0.0000573 degrees, which is above the bound and
  // stays.
  Code_ReturnReal(result, Snap(degrees ? Degrees(r) : r));
}
void F_ArcSin(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { InverseTrig(Result, argc, arg, false, false); }
void F_ArcCos(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { InverseTrig(Result, argc, arg, true, false); }
void F_DArcSin(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { InverseTrig(Result, argc, arg, false, true); }
void F_DArcCos(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { InverseTrig(Result, argc, arg, true, true); }
void F_ArcTan(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Snap(std::atan(Code_LooseArgSingleOrZero(argc, arg, 0))));
}
// The vertical part is the first argument, as in std::atan2, so (1, 0) gives about 1.5708 here and
// 90 degrees in darctan2. Unlike arctan, it tells all four quadrants apart.
void F_ArcTan2(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result,
                  Snap(std::atan2(Code_LooseArgSingleOrZero(argc, arg, 0), Code_LooseArgSingleOrZero(argc, arg, 1))));
}
void F_DArcTan(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Snap(Degrees(std::atan(Code_LooseArgSingleOrZero(argc, arg, 0)))));
}
void F_DArcTan2(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(
      Result,
      Snap(Degrees(std::atan2(Code_LooseArgSingleOrZero(argc, arg, 0), Code_LooseArgSingleOrZero(argc, arg, 1)))));
}
void F_DegToRad(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // No snapping here or in radtodeg: the value is scaled in double precision, and tiny angles come
  // through as tiny angles.
  Code_ReturnReal(Result, Code_LooseArgRealOrZero(argc, arg, 0) * kPiSingle / 180.0);
}
void F_RadToDeg(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Code_LooseArgRealOrZero(argc, arg, 0) * 180.0 / kPiSingle);
}

// --- Aggregates ----------------------------------------------------------------------------

// min and max: reals only; of equal values the first stays.
void MinMax(RValue& result, int argc, const RValue* arg, bool max) {
  if (argc < 1) return;
  // All arguments are checked before the first comparison, so a string in the last place raises
  // the error just as one in the first does, and no partial result is stored.
  for (int i = 0; i < argc; i++) {
    if (RValue_Kind(&arg[i]) != VALUE_REAL) {
      Code_RuntimeError(max ? "Error max(): illegal argument; strings not permitted"
                            : "Error min(): illegal argument; strings not permitted",
                        false);
      return;
    }
  }
  double best = arg[0].val;
  for (int i = 1; i < argc; i++) {
    // The strict comparison keeps the earlier of equal values. For max(3, 7, 7, 2), best goes from
    // 3 to 7 and then stays.
    if (max ? arg[i].val > best : arg[i].val < best) best = arg[i].val;
  }
  Code_ReturnReal(result, best);
}
void F_Min(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { MinMax(Result, argc, arg, false); }
void F_Max(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { MinMax(Result, argc, arg, true); }

// Unlike min and max, this does not turn away arguments that are not reals but passes each through
// RValue_AsReal. The sum is a double, so dividing by the integer count keeps the fraction: 1 and 2
// give 1.5.
void F_Mean(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  double sum = 0.0;
  for (int i = 0; i < argc; i++) sum += RValue_AsReal(&arg[i]);
  Code_ReturnReal(Result, sum / argc);
}

// The middle value (the upper middle for an even count) of the sorted arguments.
void F_Median(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  // A working copy, so that sorting does not reorder the caller's arguments. The block is left
  // unfilled because the next loop writes every entry.
  auto* values = static_cast<double*>(MemoryManager::Alloc(uint32_t(argc) * sizeof(double), __FILE__, __LINE__, MemoryFill::Uninitialised));
  for (int i = 0; i < argc; i++) values[i] = RValue_AsReal(&arg[i]);
  // Selection sort: each pass swaps the smallest remaining value into place i. The values 4, 1, 3,
  // 2 become 1, 4, 3, 2 and then 1, 2, 3, 4. The work grows with the square of the count, which is
  // fine for the length of an argument list.
  for (int i = 0; i < argc; i++) {
    int smallest = i;
    for (int j = i + 1; j < argc; j++) {
      if (values[j] < values[smallest]) smallest = j;
    }
    const double held = values[i];
    values[i] = values[smallest];
    values[smallest] = held;
  }
  // For the four sorted values 1, 2, 3, 4 the index is 4 / 2 = 2, which gives 3; for three values
  // it is 1, the true middle. The two middle values are not averaged.
  Code_ReturnReal(Result, values[argc / 2]);
  MemoryManager::Free(values);
}

// choose (values...): a copy of one argument at random; 0 without arguments.
void F_Choose(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  int32_t i = int32_t(std::floor(float(Random_Int(argc))));
  // Keeps the index inside the arguments should the draw come out as argc itself.
  if (i >= argc) i = argc - 1;
  // Releases what Result held before it is overwritten. RValue_Copy is used rather than
  // Code_ReturnReal because the chosen argument may be a string or another kind.
  RValue_Free(&Result);
  RValue_Copy(&Result, &arg[i]);
}

void F_Clamp(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  double v = Code_LooseArgRealOrZero(argc, arg, 0);
  const double low = Code_LooseArgRealOrZero(argc, arg, 1), high = Code_LooseArgRealOrZero(argc, arg, 2);
  // The lower bound is applied first, so when the bounds are swapped the upper one wins: clamp(5,
  // 10, 3) goes from 5 to 10 and then to 3.
  if (v < low) v = low;
  if (v > high) v = high;
  Code_ReturnReal(Result, v);
}

void F_Lerp(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc != 3) return;
  const double a = Code_LooseArgRealOrZero(argc, arg, 0), b = Code_LooseArgRealOrZero(argc, arg, 1), t = Code_LooseArgRealOrZero(argc, arg, 2);
  // Computes a + (b - a) * t with a single rounding at the end. lerp(10, 20, 0.25) gives 12.5. The
  // amount is not limited to 0 .. 1, so 1.5 gives 25.
  Code_ReturnReal(Result, std::fma(b - a, t, a));
}

// --- Geometry ------------------------------------------------------------------------------

void F_PointDistance(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const float dx = Code_LooseArgSingleOrZero(argc, arg, 2) - Code_LooseArgSingleOrZero(argc, arg, 0);
  const float dy = Code_LooseArgSingleOrZero(argc, arg, 3) - Code_LooseArgSingleOrZero(argc, arg, 1);
  Code_ReturnReal(Result, std::sqrt(dx * dx + dy * dy));
}
void F_PointDistance3D(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const float dx = Code_LooseArgSingleOrZero(argc, arg, 3) - Code_LooseArgSingleOrZero(argc, arg, 0);
  const float dy = Code_LooseArgSingleOrZero(argc, arg, 4) - Code_LooseArgSingleOrZero(argc, arg, 1);
  const float dz = Code_LooseArgSingleOrZero(argc, arg, 5) - Code_LooseArgSingleOrZero(argc, arg, 2);
  Code_ReturnReal(Result, std::sqrt(dx * dx + dy * dy + dz * dz));
}
void F_PointDirection(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(
      Result, Math_PointDirection(Code_LooseArgSingleOrZero(argc, arg, 0), Code_LooseArgSingleOrZero(argc, arg, 1),
                                  Code_LooseArgSingleOrZero(argc, arg, 2), Code_LooseArgSingleOrZero(argc, arg, 3)));
}
void F_LengthDirX(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result,
                  Math_LengthDirX(Code_LooseArgSingleOrZero(argc, arg, 0), Code_LooseArgSingleOrZero(argc, arg, 1)));
}
void F_LengthDirY(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result,
                  Math_LengthDirY(Code_LooseArgSingleOrZero(argc, arg, 0), Code_LooseArgSingleOrZero(argc, arg, 1)));
}

// Component i of the first vector pairs with argument i + 2, or i + 3 in the 3D version: (1, 2, 3,
// 4) gives 1 * 3 + 2 * 4 = 11. These two work in doubles, the normalised ones below in single
// precision.
void F_DotProduct(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Code_LooseArgRealOrZero(argc, arg, 0) * Code_LooseArgRealOrZero(argc, arg, 2) + Code_LooseArgRealOrZero(argc, arg, 1) * Code_LooseArgRealOrZero(argc, arg, 3));
}
void F_DotProduct3D(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Code_LooseArgRealOrZero(argc, arg, 0) * Code_LooseArgRealOrZero(argc, arg, 3) + Code_LooseArgRealOrZero(argc, arg, 1) * Code_LooseArgRealOrZero(argc, arg, 4) +
                     Code_LooseArgRealOrZero(argc, arg, 2) * Code_LooseArgRealOrZero(argc, arg, 5));
}
void F_DotProductNormalised(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const float x1 = Code_LooseArgSingleOrZero(argc, arg, 0), y1 = Code_LooseArgSingleOrZero(argc, arg, 1),
              x2 = Code_LooseArgSingleOrZero(argc, arg, 2), y2 = Code_LooseArgSingleOrZero(argc, arg, 3);
  // Dividing by the product of the lengths leaves the cosine of the angle between the vectors. (3,
  // 4) and (4, 3) give 24 / 25 = 0.96. Both vectors need a length other than 0, since this is the
  // divisor; the same holds in 3D.
  const float lengths = std::sqrt(x1 * x1 + y1 * y1) * std::sqrt(x2 * x2 + y2 * y2);
  Code_ReturnReal(Result, (x1 * x2 + y1 * y2) / lengths);
}
void F_DotProduct3DNormalised(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const float x1 = Code_LooseArgSingleOrZero(argc, arg, 0), y1 = Code_LooseArgSingleOrZero(argc, arg, 1),
              z1 = Code_LooseArgSingleOrZero(argc, arg, 2);
  const float x2 = Code_LooseArgSingleOrZero(argc, arg, 3), y2 = Code_LooseArgSingleOrZero(argc, arg, 4),
              z2 = Code_LooseArgSingleOrZero(argc, arg, 5);
  const float lengths = std::sqrt(x1 * x1 + y1 * y1 + z1 * z1) * std::sqrt(x2 * x2 + y2 * y2 + z2 * z2);
  Code_ReturnReal(Result, (x1 * x2 + y1 * y2 + z1 * z2) / lengths);
}

void F_MathSetEpsilon(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // A wrong count or kind is ignored without an error; only a real outside the range below gets
  // one.
  if (argc != 1 || RValue_Kind(&arg[0]) != VALUE_REAL) return;
  const double e = arg[0].val;
  // 0 is allowed and 1 is not. A refused value leaves g_MathEpsilon, which is shared with other
  // code, as it was.
  if (e >= 0.0 && e < 1.0) {
    g_MathEpsilon = e;
    return;
  }
  Code_RuntimeError("math_set_epsilon :: value should be greater than or equal to 0 and less than 1", true);
}

// The signed turn from b to a, -180 up to 180.
void F_AngleDifference(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc != 2 || RValue_Kind(&arg[0]) != VALUE_REAL || RValue_Kind(&arg[1]) != VALUE_REAL) {
    Code_RuntimeError("angle_difference: illegal argument or argument count", true);
    return;
  }
  const float d = float(arg[0].val) - float(arg[1].val);
  // The inner fmod lies between -360 and 360, so adding 540 (a full turn plus a half) makes it
  // positive before the outer one. For 10 and 350: -340, 200, 200, then 20. For 350 and 10: 340,
  // 880, 160, then -20. Exactly opposite angles give -180, not 180.
  Code_ReturnReal(Result, std::fmod(std::fmod(d, 360.0f) + 540.0f, 360.0f) - 180.0f);
}

constexpr int kAny = kArgCountAny;

// min3 and max3 share the routines of min and max and differ only in their fixed count of three.
// The names with kAny can be called without arguments, which is why their routines test argc
// first.
const BuiltinRecord kMathFunctions[] = {
    {"abs", F_Abs, 1},         {"round", F_Round, 1},       {"floor", F_Floor, 1},       {"ceil", F_Ceil, 1},
    {"sign", F_Sign, 1},       {"frac", F_Frac, 1},         {"sqrt", F_Sqrt, 1},         {"sqr", F_Sqr, 1},
    {"exp", F_Exp, 1},         {"ln", F_Ln, 1},             {"log2", F_Log2, 1},         {"log10", F_Log10, 1},
    {"sin", F_Sin, 1},         {"cos", F_Cos, 1},           {"tan", F_Tan, 1},           {"arcsin", F_ArcSin, 1},
    {"arccos", F_ArcCos, 1},   {"arctan", F_ArcTan, 1},     {"arctan2", F_ArcTan2, 2},   {"dsin", F_DSin, 1},
    {"dcos", F_DCos, 1},       {"dtan", F_DTan, 1},         {"darcsin", F_DArcSin, 1},   {"darccos", F_DArcCos, 1},
    {"darctan", F_DArcTan, 1}, {"darctan2", F_DArcTan2, 2}, {"degtorad", F_DegToRad, 1}, {"radtodeg", F_RadToDeg, 1},
    {"power", F_Power, 2},     {"logn", F_Logn, 2},         {"min", F_Min, kAny},        {"max", F_Max, kAny},
    {"min3", F_Min, 3},        {"max3", F_Max, 3},          {"mean", F_Mean, kAny},      {"median", F_Median, kAny},
    {"choose", F_Choose, kAny}, {"clamp", F_Clamp, 3},      {"lerp", F_Lerp, 3},
};

const BuiltinRecord kGeometryFunctions[] = {
    {"point_distance", F_PointDistance, 4},
    {"point_direction", F_PointDirection, 4},
    {"lengthdir_x", F_LengthDirX, 2},
    {"lengthdir_y", F_LengthDirY, 2},
    {"point_distance_3d", F_PointDistance3D, 6},
    {"dot_product", F_DotProduct, 4},
    {"dot_product_normalised", F_DotProductNormalised, 4},
    {"dot_product_3d", F_DotProduct3D, 6},
    {"dot_product_3d_normalised", F_DotProduct3DNormalised, 6},
    {"math_set_epsilon", F_MathSetEpsilon, 1},
    {"angle_difference", F_AngleDifference, 2},
};

// v, or its integer part when the fraction is below 0.0001 in size.
float SnapFraction(float v) {
  // Truncation goes towards zero, so only values just beyond an integer snap: 2.00005 becomes 2,
  // while 1.99995 has a fraction of 0.99995 and stays as it is.
  const float whole = std::trunc(v);
  return std::fabs(double(v - whole)) < kSnapFraction ? whole : v;
}

}  // namespace

// Directions run counterclockwise from the right, with y growing downwards as on the screen. So
// from (0, 0) the point (0, -1) lies at 90 and (0, 1) at 270.
float Math_PointDirection(float x1, float y1, float x2, float y2) {
  const float dx = x2 - x1, dy = y2 - y1;
  // Vertical lines get exact angles without going through atan2, and two equal points give 0.
  if (dx == 0.0f) return dy > 0.0f ? 270.0f : (dy < 0.0f ? 90.0f : 0.0f);
  const float c = std::atan2(dy, dx) * 180.0f / kPi;
  // atan2 turns clockwise here because y grows downwards, so the angle is mirrored. For (1, 1), c
  // is 45 and the result 315; for (1, -1), c is -45 and the result 45. A c of 0 takes the second
  // branch, which gives 0 and not 360.
  return c > 0.0f ? 360.0f - c : 0.0f - c;
}

// A length of 100 at 90 degrees leaves a tiny remainder from the cosine, which SnapFraction clears
// to 0, so straight moves do not drift sideways.
float Math_LengthDirX(float len, float dir) { return SnapFraction(len * std::cos(Radians(dir))); }
// Negated because y grows downwards: a length of 10 at 90 degrees gives -10, upwards on the
// screen, which agrees with Math_PointDirection.
float Math_LengthDirY(float len, float dir) { return SnapFraction(-(len * std::sin(Radians(dir)))); }

// The string builtins are added between the maths and the geometry rows, which is why those rows
// sit in two tables. Joining the tables would change the order in which the names are registered.
void Function_Math_Register() {
  Function_Array_Register();
  Function_Random_Register();
  Code_Function_AddTable(kMathFunctions);
  Function_String_Register();
  Code_Function_AddTable(kGeometryFunctions);
}
