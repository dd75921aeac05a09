/*
 * Checks the operators that work on two or one values, and the folding of constant expressions
 * when code is compiled. The operator tests pass their operands through Binary into
 * Code_Operator_Binary, and three Expect helpers judge the status, the value or the message that
 * comes back. The folding tests compile a piece of text with Code_Compile_FrontEnd and compare the
 * resulting tree, dumped as text, with the expected one. World, error state and the g_Code.useVM
 * switch are global, so each helper sets up the world first, and messages have to be read before
 * the next run.
 */
#include <cmath>

#include "Compile_fixture.h"
#include "Files/Code/Code_Fold.h"
#include "Files/Code/Code_Main.h"
#include "Values_fixture.h"

using namespace compile_fixture;

namespace {

using values_fixture::Real;
using values_fixture::Str;

// The outcome of one operator call. The message is filled only when ok is 0, and whoever receives
// the struct has to free the value.
struct Result {
  int ok;
  RValue value;
  std::string message;
};

// Runs one operator in a fresh world. The operator writes its result over the left operand, so
// that is what goes back as the value; the right operand is freed here.
Result Binary(int32_t op, RValue left, RValue right) {
  SetUpWorld();
  TextCode t("x");
  // Clears the error flag so that a failure from an earlier case cannot carry over into this one.
  g_ErrorState.codeError = 0;
  // A braced list is evaluated from left to right, so left is read after the operator has stored
  // its result there. With value ahead of ok in Result, the untouched operand would be returned
  // instead.
  Result r{Code_Operator_Binary(&t.code, 0, op, &left, &right), left, ""};
  if (!r.ok) r.message = LastMessage();
  RValue_Free(&right);
  return r;
}

// The comparison is exact, without tolerance, so an expected value must be the very double the
// operator yields. The checks do not stop the helper, which lets it reach the free at the end.
void ExpectReal(int32_t op, RValue l, RValue r, double expected, const char* what) {
  Result res = Binary(op, l, r);
  EXPECT_EQ(res.ok, 1) << what << ": " << res.message;
  EXPECT_EQ(res.value.kind, uint32_t(VALUE_REAL)) << what;
  EXPECT_EQ(res.value.val, expected) << what;
  RValue_Free(&res.value);
}

// The kind must be proven before pString is read, hence the ASSERT forms. They leave only this
// helper, so the calling test goes on with its next case.
void ExpectText(int32_t op, RValue l, RValue r, const char* expected, const char* what) {
  Result res = Binary(op, l, r);
  ASSERT_EQ(res.ok, 1) << what << ": " << res.message;
  ASSERT_EQ(res.value.kind, uint32_t(VALUE_STRING)) << what;
  EXPECT_STREQ(res.value.pString, expected) << what;
  RValue_Free(&res.value);
}

void ExpectError(int32_t op, RValue l, RValue r, const char* message, const char* what) {
  Result res = Binary(op, l, r);
  EXPECT_EQ(res.ok, 0) << what;
  EXPECT_EQ(res.message, message) << what;
  RValue_Free(&res.value);
}

TEST(Operators, Arithmetic) {
  ExpectReal(eTOKEN_DIV, Real(7), Real(2), 3, "7 div 2");
  // The quotient is cut toward zero: -3.5 becomes -3, where rounding down would give -4.
  ExpectReal(eTOKEN_DIV, Real(-7), Real(2), -3, "-7 div 2");
  ExpectReal(eTOKEN_DIV, Real(7.9), Real(2), 3, "7.9 div 2");
  ExpectReal(eTOKEN_MOD, Real(7), Real(3), 1, "7 mod 3");
  // The remainder takes the sign of the dividend, whatever the sign of the divisor: -7 mod 3 is
  // -1, and 7 mod -3 is 1.
  ExpectReal(eTOKEN_MOD, Real(-7), Real(3), -1, "-7 mod 3");
  // Unlike div, mod keeps fractions: 7.5 - 3 * 2 leaves 1.5.
  ExpectReal(eTOKEN_MOD, Real(7.5), Real(2), 1.5, "7.5 mod 2");
  ExpectReal(eTOKEN_MOD, Real(7), Real(-3), 1, "7 mod -3");
  ExpectReal(eTOKEN_PLUS, Real(0.5), Real(0.25), 0.75, "+");
  ExpectReal(eTOKEN_MINUS, Real(1), Real(3), -2, "-");
  ExpectReal(eTOKEN_TIMES, Real(1.5), Real(4), 6, "*");
  ExpectReal(eTOKEN_DIVIDE, Real(1), Real(4), 0.25, "/");
  // Beyond the 32-bit quotient range mod stays exact.
  ExpectReal(eTOKEN_MOD, Real(1e10 + 1), Real(3), std::fmod(1e10 + 1, 3), "1e10+1 mod 3");
}

TEST(Operators, IntegerDivisionNeverTraps) {
  // The divisor is tested after truncation, and the smallest 32-bit integer
  // divided by -1 gives the true quotient.
  ExpectError(eTOKEN_DIV, Real(7), Real(0.5), "Division by 0.", "7 div 0.5");
  ExpectError(eTOKEN_DIV, Real(7), Real(-0.9), "Division by 0.", "7 div -0.9");
  ExpectError(eTOKEN_DIV, Real(7), Real(0), "Division by 0.", "7 div 0");
  ExpectError(eTOKEN_DIV, Real(7), Real(NAN), "Division by 0.", "7 div NaN");
  // The quotient 2147483648 is one more than a signed 32-bit integer can hold, so it has to be
  // computed in a wider type.
  ExpectReal(eTOKEN_DIV, Real(-2147483648.0), Real(-1), 2147483648.0, "INT_MIN div -1");
  // Past 32 bits the quotient is that of 64-bit integers, as the virtual
  // machine's; the one overflowing quotient wraps there as it does.
  ExpectReal(eTOKEN_DIV, Real(1e12), Real(1), 1e12, "1e12 div 1");
  ExpectReal(eTOKEN_DIV, Real(3000000000.0), Real(7), 428571428, "3000000000 div 7");
  ExpectReal(eTOKEN_DIV, Real(-3000000000.0), Real(2), -1500000000, "-3000000000 div 2");
  // The low 32 bits of 2^32 are all zero, so a dividend cut to 32 bits would give 0 here instead
  // of 1431655765.
  ExpectReal(eTOKEN_DIV, Real(4294967296.0), Real(3), 1431655765, "2^32 div 3");
  // The true quotient 2^63 is one past the largest 64-bit integer and wraps back to -2^63.
  ExpectReal(eTOKEN_DIV, Real(-9223372036854775808.0), Real(-1), -9223372036854775808.0, "-2^63 div -1");
  // Keeping only the low 64 bits of 2^64 would make the divisor 0 and raise an error; held at 2^63
  // - 1 it gives 7 div a huge number, which is 0.
  ExpectReal(eTOKEN_DIV, Real(7), Real(4294967296.0 * 4294967296.0), 0, "7 div 2^64: the divisor held at the top");
  ExpectError(eTOKEN_DIVIDE, Real(1), Real(0), "Division by 0.", "1 / 0");
  ExpectError(eTOKEN_MOD, Real(1), Real(0), "Modulo by 0.", "1 mod 0");
}

TEST(Operators, Strings) {
  ExpectText(eTOKEN_TIMES, Real(3), Str("ab"), "ababab", "3 * ab");
  // The count is rounded, with halves going to the even neighbour: 2.5 gives two copies, and so
  // does 1.5 in the tree interpreter's folding case below.
  ExpectText(eTOKEN_TIMES, Real(2.5), Str("ab"), "abab", "2.5 * ab");
  ExpectText(eTOKEN_TIMES, Real(-1), Str("ab"), "", "-1 * ab");
  ExpectText(eTOKEN_PLUS, Str("ab"), Str("cd"), "abcd", "ab + cd");
  // Repetition needs the number on the left; the same operands the other way round are a type
  // error.
  ExpectError(eTOKEN_TIMES, Str("ab"), Real(3), "Wrong type of arguments to *.\ncannot multiply a string and a number", "ab * 3");
  // The count 2e9 fits in 32 bits, but three characters each make 6e9, so the limit must be tested
  // against the product.
  ExpectError(eTOKEN_TIMES, Real(2e9), Str("abc"), "The text would be longer than 2147483646 characters.",
              "a text too long");
  ExpectError(eTOKEN_PLUS, Str("a"), Real(1), "Wrong type of arguments to +.\ncannot add a string and a number", "a + 1");
  ExpectError(eTOKEN_MINUS, Str("a"), Str("b"), "Wrong type of arguments to -.\ncannot subtract a string and a string", "a - b");
  ExpectError(eTOKEN_DIVIDE, Str("a"), Real(1), "Wrong type of arguments to /.\ncannot divide a string and a number", "a / 1");
  ExpectError(eTOKEN_DIV, Str("a"), Real(1), "Wrong type of arguments to div.\ncannot apply div to a string and a number", "a div 1");
  ExpectError(eTOKEN_MOD, Str("a"), Real(1), "Wrong type of arguments to mod.\ncannot apply mod to a string and a number", "a mod 1");
}

TEST(Operators, ComparisonsAndLogic) {
  ExpectReal(eTOKEN_LESS, Str("abc"), Str("abd"), 1, "abc < abd");
  ExpectReal(eTOKEN_EQUAL, Str("abc"), Str("abc"), 1, "abc == abc");
  // Inside an expression the assignment token compares for equality, just as the == token does.
  ExpectReal(eTOKEN_ASSIGN, Real(2), Real(2), 1, "2 = 2");
  ExpectReal(eTOKEN_NOTEQUAL, Real(2), Real(3), 1, "2 != 3");
  ExpectReal(eTOKEN_GREATEREQUAL, Real(2), Real(3), 0, "2 >= 3");
  ExpectReal(eTOKEN_GREATER, Real(3), Real(2), 1, "3 > 2");
  ExpectReal(eTOKEN_LESSEQUAL, Real(3), Real(3), 1, "3 <= 3");
  // In doubles 0.1 + 0.2 is slightly more than 0.3, so an exact comparison yields 0.
  ExpectReal(eTOKEN_EQUAL, Real(0.1 + 0.2), Real(0.3), 0, "no epsilon");
  ExpectError(eTOKEN_EQUAL, Str("a"), Real(1), "Cannot compare arguments.\ncannot compare a string and a number", "a == 1");
  // A number counts as true from 0.5 upward, so 0.5 passes and 0.49 does not.
  ExpectReal(eTOKEN_AND, Real(0.5), Real(1), 1, "0.5 && 1");
  ExpectReal(eTOKEN_AND, Real(0.49), Real(1), 0, "0.49 && 1");
  ExpectReal(eTOKEN_OR, Real(0), Real(0.5), 1, "0 || 0.5");
  ExpectReal(eTOKEN_XOR, Real(1), Real(1), 0, "1 ^^ 1");
  ExpectReal(eTOKEN_XOR, Real(1), Real(0), 1, "1 ^^ 0");
  ExpectError(eTOKEN_AND, Str("a"), Real(1), "Wrong type of arguments for &&.\ncannot apply && to a string and a number", "a && 1");
  ExpectError(eTOKEN_OR, Str("a"), Real(1), "Wrong type of arguments for ||.\ncannot apply || to a string and a number", "a || 1");
  ExpectError(eTOKEN_XOR, Str("a"), Real(1), "Wrong type of arguments for ^^.\ncannot apply ^^ to a string and a number", "a ^^ 1");
}

TEST(Operators, BitsAndShifts) {
  // A count of 32 or more shifts every bit out. In C++ such a shift of a 32-bit value is
  // undefined, so the operator cannot simply pass the count on.
  ExpectReal(eTOKEN_SHIFTLEFT, Real(1), Real(32), 0, "1 << 32");
  ExpectReal(eTOKEN_SHIFTLEFT, Real(1), Real(31), -2147483648.0, "1 << 31");
  // 257 is 0x101, whose low 8 bits are 1, so the result is 1 << 1.
  ExpectReal(eTOKEN_SHIFTLEFT, Real(1), Real(257), 2, "count's low 8 bits");
  // Right shifts copy the sign bit, so a negative number shifted too far ends at -1, not 0.
  ExpectReal(eTOKEN_SHIFTRIGHT, Real(-8), Real(40), -1, "-8 >> 40");
  ExpectReal(eTOKEN_SHIFTRIGHT, Real(-8), Real(1), -4, "-8 >> 1");
  ExpectReal(eTOKEN_BITOR, Real(2.5), Real(0), 2, "2.5 rounds to 2");
  ExpectReal(eTOKEN_BITOR, Real(3.5), Real(0), 4, "3.5 rounds to 4");
  ExpectReal(eTOKEN_BITOR, Real(-2.5), Real(0), -2, "-2.5 rounds to -2");
  ExpectReal(eTOKEN_BITAND, Real(12), Real(10), 8, "&");
  ExpectReal(eTOKEN_BITXOR, Real(12), Real(10), 6, "^");
  // Past 2^31 the rounded integer keeps its low 32 bits (0xFF8040C0 is
  // -8372032), never the end of the range; -inf and NaN give 0.
  ExpectReal(eTOKEN_BITAND, Real(4286595264.0), Real(16777215), 8405184, "colour & 0xFFFFFF");
  // As a signed 32-bit value the colour is negative, so its top byte 0xFF comes down as -1 rather
  // than 255.
  ExpectReal(eTOKEN_SHIFTRIGHT, Real(4286595264.0), Real(24), -1, "colour >> 24");
  ExpectReal(eTOKEN_BITOR, Real(4294967301.0), Real(0), 5, "2^32 + 5 | 0");
  ExpectReal(eTOKEN_BITOR, Real(-4294967297.0), Real(0), -1, "-(2^32 + 1) | 0");
  // The value is held at 2^63 - 1, whose low 32 bits are all ones, which reads as -1.
  ExpectReal(eTOKEN_BITOR, Real(1e300), Real(0), -1, "1e300 holds the 64-bit end: its low word");
  ExpectReal(eTOKEN_BITOR, Real(-INFINITY), Real(NAN), 0, "-inf | NaN");
  ExpectError(eTOKEN_BITOR, Str("a"), Real(1), "Wrong type of arguments for |.\ncannot apply | to a string and a number", "|");
  ExpectError(eTOKEN_BITAND, Str("a"), Real(1), "Wrong type of arguments for &.\ncannot apply & to a string and a number", "&");
  ExpectError(eTOKEN_BITXOR, Str("a"), Real(1), "Wrong type of arguments for ^.\ncannot apply ^ to a string and a number", "^");
  ExpectError(eTOKEN_SHIFTLEFT, Str("a"), Real(1), "Wrong type of arguments for <<.\ncannot apply << to a string and a number", "<<");
  ExpectError(eTOKEN_SHIFTRIGHT, Str("a"), Real(1), "Wrong type of arguments for >>.\ncannot apply >> to a string and a number", ">>");
  ExpectError(eTOKEN_COMMA, Real(1), Real(1), "Internal error: unknown binary operator.", "unknown");
}

TEST(Operators, Unary) {
  SetUpWorld();
  TextCode t("x");
  struct Case {
    int32_t op;
    double in, out;
  };
  // The operand of ~ is rounded first: 2.5 becomes 2, and ~2 is -3. The large value keeps its low
  // 32 bits, -8372032, whose complement is 8372031.
  const Case cases[] = {{eTOKEN_NOT, 0.5, 0}, {eTOKEN_NOT, 0.4, 1}, {eTOKEN_PLUS, 3, 3},
                        {eTOKEN_MINUS, 3, -3}, {eTOKEN_BITNEGATE, 2.5, -3}, {eTOKEN_BITNEGATE, 4286595264.0, 8372031}};
  for (const Case& c : cases) {
    RValue v = Real(c.in);
    EXPECT_EQ(Code_Operator_Unary(&t.code, 0, c.op, &v), 1);
    EXPECT_EQ(v.val, c.out) << c.op;
  }
  RValue s = Str("a");
  g_ErrorState.codeError = 0;
  EXPECT_EQ(Code_Operator_Unary(&t.code, 0, eTOKEN_MINUS, &s), 0);
  EXPECT_EQ(LastMessage(), "Wrong type of arguments to unary operator.");
  RValue_Free(&s);
  RValue v = Real(1);
  g_ErrorState.codeError = 0;
  EXPECT_EQ(Code_Operator_Unary(&t.code, 0, eTOKEN_TIMES, &v), 0);
  EXPECT_EQ(LastMessage(), "Internal error: unknown unary operator.");
}

struct Folded {
  int ok;
  std::string tree;
};

// Compiles the text in a fresh world and returns the tree as a string, since the code object ends
// with this function. On failure the tree stays empty and the caller can still read the error.
Folded Fold(const std::string& text, bool expression = false) {
  SetUpWorld();
  TextCode t(text, expression);
  Folded f{Code_Compile_FrontEnd(&t.code), ""};
  if (f.ok) f.tree = Dump(*t.code.m_pTree);
  return f;
}

TEST(Fold, Trees) {
  struct Case {
    const char* text;
    const char* tree;
  };
  // In the dump a name is followed by its scope: -1 for self, -2 for other, -5 for global, -7 for
  // a name already declared with var and -6 for a plain one. A declaration counts only from its
  // place onward, so the same a can show -6 and later -7. A case label that folded to a constant
  // prints as case!, any other as case.
  const Case cases[] = {
      {"a = 2 + 3 * 4", "{(= a@-6 14)}"},
      {"a = -(-3) + ~0 + !1", "{(= a@-6 2)}"},
      {"a = 'ab' + 'cd'", "{(= a@-6 \"abcd\")}"},
      {"a = b + 1 * 2", "{(= a@-6 (+ b@-6 2))}"},
      {"var a; a = 1", "{(var a) (= a@-7 1)}"},
      {"a = 1; var a; a = 2", "{(= a@-6 1) (var a) (= a@-7 2)}"},
      {"var a; a[3] = 1", "{(var a) (= (a@-7 3) 1)}"},
      {"other.x = 3", "{(= x@-2 3)}"},
      {"global.g = self.x", "{(= g@-5 x@-1)}"},
      {"(100000 + 1).h = 0", "{(= h@100001 0)}"},
      {"(2.5).h = 0", "{(= h@2 0)}"},
      {"a.b = 1", "{(= (b@a@-6) 1)}"},
      {"switch (a) { case 1 + 1: b = 1; case c: b = 2 }", "{(switch a@-6 (case! 2) (= b@-6 1) (case c@-6) (= b@-6 2))}"},
  };
  for (const Case& c : cases) {
    const Folded f = Fold(c.text);
    EXPECT_EQ(f.ok, 1) << c.text << ": " << LastError();
    EXPECT_EQ(f.tree, c.tree) << c.text;
  }
}

TEST(Fold, WhereTheMachineDiffersTheRunDecides) {
  // For the virtual machine an operation of constants is folded only where
  // the fold gives what the machine gives at run time; the tree interpreter
  // runs the operators themselves and folds them all.
  struct Case {
    const char* text;
    const char* forMachine;
    const char* forTree;
  };
  // Each text is paired with two trees. A fractional operand of | or ~ stays unfolded for the
  // machine, while 6 | 1 folds in both; 1.5 * 'ab' folds in both but to different texts, one copy
  // for the machine and two for the tree interpreter.
  const Case cases[] = {
      {"a = 0.5 + 0.5 == 1", "{(= a@-6 (== 1 1))}", "{(= a@-6 1)}"},
      {"a = 'ab' < 'b'", "{(= a@-6 1)}", "{(= a@-6 1)}"},
      {"a = !0.5", "{(= a@-6 (! 0.5))}", "{(= a@-6 0)}"},
      {"a = !0.25", "{(= a@-6 1)}", "{(= a@-6 1)}"},
      {"a = 0.5 && 1", "{(= a@-6 (&& 0.5 1))}", "{(= a@-6 1)}"},
      {"a = 1.5 | 0", "{(= a@-6 (| 1.5 0))}", "{(= a@-6 2)}"},
      {"a = 6 | 1", "{(= a@-6 7)}", "{(= a@-6 7)}"},
      {"a = ~1.5", "{(= a@-6 (~ 1.5))}", "{(= a@-6 -3)}"},
      {"a = 1.5 * 'ab'", "{(= a@-6 \"ab\")}", "{(= a@-6 \"abab\")}"},
      {"a = 7 mod 2", "{(= a@-6 (mod 7 2))}", "{(= a@-6 1)}"},
      {"a = 1 / 0.00000000001", "{(= a@-6 (/ 1 9.9999999999999994e-12))}", "{(= a@-6 100000000000)}"},
      {"a = 1 / 4", "{(= a@-6 0.25)}", "{(= a@-6 0.25)}"},
  };
  const bool useVM = g_Code.useVM;
  for (const Case& c : cases) {
    // The switch is read while compiling, so it must be set before Fold runs.
    g_Code.useVM = true;
    EXPECT_EQ(Fold(c.text).tree, c.forMachine) << c.text;
    g_Code.useVM = false;
    EXPECT_EQ(Fold(c.text).tree, c.forTree) << c.text;
  }
  // Later tests share this global. The loop uses EXPECT, which does not leave the test on a
  // mismatch, so the old value is put back either way.
  g_Code.useVM = useVM;
  // A divisor of 0 stays the compile error in both.
  EXPECT_EQ(Fold("a = 7 mod 0").ok, 0);
  EXPECT_EQ(Fold("a = 7 / 0").ok, 0);
}

TEST(Fold, ErrorsAtTheRightOperand) {
  EXPECT_EQ(Fold("a = 1 + 'x'").ok, 0);
  EXPECT_EQ(LastError(), "Error in code at line 1:\n   a = 1 + 'x'\n\nat position 10: Wrong type of arguments to +.\n"
            "cannot add a number and a string");
  EXPECT_EQ(Fold("a = 7 div 0.5").ok, 0);
  EXPECT_EQ(LastMessage(), "Division by 0.");
  EXPECT_EQ(Fold("('s').x = 1").ok, 0);
  // Positions count from 1 and a string's position is its first character after the quote: in
  // ('s').x the s is third.
  EXPECT_EQ(LastError(), "Error in code at line 1:\n   ('s').x = 1\n\nat position 3: Left hand side must be a real value.");
  EXPECT_EQ(Fold("a = -'s'").ok, 0);
  EXPECT_EQ(LastMessage(), "Wrong type of arguments to unary operator.");
}

TEST(Fold, ConstantExpressions) {
  SetUpWorld();
  TextCode t("2 * 3", true);
  ASSERT_EQ(Code_Compile_FrontEnd(&t.code), 1);
  // When the whole expression folds, the code turns into a constant whose value sits in
  // m_constant, leaving no expression to run.
  EXPECT_EQ(t.code.m_kind, eCODE_CONSTANT);
  EXPECT_EQ(t.code.m_constant.val, 6);

  TextCode s("3 * 'ab'", true);
  ASSERT_EQ(Code_Compile_FrontEnd(&s.code), 1);
  EXPECT_EQ(s.code.m_kind, eCODE_CONSTANT);
  EXPECT_STREQ(s.code.m_constant.pString, "ababab");

  TextCode v("a + 1", true);
  ASSERT_EQ(Code_Compile_FrontEnd(&v.code), 1);
  // The variable a is known only at run time, so the code remains an expression.
  EXPECT_EQ(v.code.m_kind, eCODE_EXPRESSION);
}

TEST(Fold, ManyLocalNames) {
  // Every declared name counts, however many there are.
  std::string text;
  // Declares l0 to l10049; the name assigned below lies near the end of that long list.
  for (int i = 0; i < 10050; ++i) text += "var l" + std::to_string(i) + ";";
  text += "l10040 = 1";
  const Folded f = Fold(text);
  ASSERT_EQ(f.ok, 1) << LastError();
  // Scope -7 proves the late name is still recognised as declared; if it were lost it would show
  // -6. Only this part is searched for, because the tree also holds the declarations.
  EXPECT_NE(f.tree.find("(= l10040@-7 1)"), std::string::npos);
}

}  // namespace
