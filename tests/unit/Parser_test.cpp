/*
 * Runs short pieces of source text through lexing, name resolving and parsing, and compares the
 * result with an expected string. The helper Parse carries a text through the three phases in
 * order and hands back either the printed tree or the message of the phase that failed. Tables of
 * cases then pin the tree shapes, the operator precedence and the exact wording of errors.
 * Separate tests cover reported positions, the argument and nesting limits, and copying a tree,
 * the last of which goes through the whole front end instead of Parse.
 */
#include "Compile_fixture.h"

using namespace compile_fixture;

namespace {

// Result of one Parse call. ok is the return value of the last phase that ran; tree is filled when
// it is nonzero and message when it is zero, so the other string stays empty.
struct Parsed {
  int ok = 0;
  std::string tree;
  std::string message;
};

// Lexes, resolves and parses (no folding).
Parsed Parse(const std::string& text, bool expression = false) {
  SetUpWorld();
  TextCode t(text, expression);
  TokenList tokens{0, 0, nullptr};
  ResolvedList resolved{0, nullptr};
  Parsed out;
  ParseNode root;
  // Initialised before the first phase runs, because the root is freed at the end even when lexing
  // fails and nothing was parsed into it.
  ParseNode_Init(&root, 0);
  out.ok = Code_Phase1_Lex(&t.code, &tokens);
  // Each phase reads the list the one before it filled, so a failure skips the rest and leaves its
  // own message as the last one.
  if (out.ok) out.ok = Code_Phase2_Resolve(&t.code, &tokens, &resolved);
  if (out.ok)
    out.ok = expression ? Code_Phase3_ParseExpression(&t.code, &resolved, &root)
                        : Code_Phase3_ParseProgram(&t.code, &resolved, &root);
  if (out.ok) out.tree = Dump(root);
  if (!out.ok) out.message = LastMessage();
  // These run on failure too. The tree was already printed into out.tree, so nothing returned
  // points into the freed nodes or lists.
  ParseNode_Free(&root, false);
  ResolvedList_Free(&resolved);
  TokenList_Free(&tokens);
  return out;
}

// Expected trees are written operator first. Spellings that mean the same give the same tree: =
// and :=, or braces and begin/end. Case labels are siblings of the statements after them instead
// of their parents. A number after @ is the owner as a number, so other.x prints as x@-2, while an
// indexed variable without an owner prints with -6.
TEST(Parser, Statements) {
  struct Case {
    const char* text;
    const char* tree;
  };
  const Case cases[] = {
      {"", "empty"},
      {"{ a = 1 }", "{(= a 1)}"},
      {"begin a = 1; end;", "{(= a 1)}"},
      {"a = 1; b := 2;;", "{(= a 1) (= b 2)}"},
      {"if a = 1 b = 2", "{(if (= a 1) (= b 2))}"},
      {"if a then b = 1 else b = 2", "{(if a (= b 1) (= b 2))}"},
      {"while a < 3 do a += 1", "{(while (< a 3) (+= a 1))}"},
      {"do a -= 1 until a <= 0", "{(do (-= a 1) (<= a 0))}"},
      {"for (i = 0; i < 3; i += 1) s *= 2", "{(for (= i 0) (< i 3) (+= i 1) (*= s 2))}"},
      {"repeat 3 { n /= 2; }", "{(repeat 3 {(/= n 2)})}"},
      {"with (other) x |= 1", "{(with -2 (|= x 1))}"},
      {"with all do { y &= 2; break; continue; exit }", "{(with -3 {(&= y 2) break continue exit})}"},
      {"return a ^ 1", "{(return (^ a 1))}"},
      {"switch (a) { case 1: b = 2; break; default: c ^= 3 }",
       "{(switch a (case 1) (= b 2) break default (^= c 3))}"},
      {"var a b, c", "{(var a b c)}"},
      {"globalvar g1, g2;", "{(globalvar g1 g2)}"},
      {";", "{nop}"},
      {"f0()", "{(f0)}"},
      {"fany(1,)", "{(fany 1)}"},
      {"fany()", "{(fany)}"},
      {"f2(1, a)", "{(f2 1 a)}"},
      {"other.x = 3", "{(= (x@-2) 3)}"},
      {"a.b.c = 1", "{(= (c@(b@a)) 1)}"},
      {"a[] = 1", "{(= a 1)}"},
      {"a[1] = b[2, 3]", "{(= (a@-6 1) (b@-6 2 3))}"},
      {"global.g = obj", "{(= (g@-5) obj)}"},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.text);
    // EXPECT instead of ASSERT, so one bad row does not hide the rows after it; the source text is
    // printed to tell which row failed.
    EXPECT_EQ(p.ok, 1) << c.text << ": " << p.message;
    EXPECT_EQ(p.tree, c.tree) << c.text;
  }
}

// The rows fix an order that differs from C. The logical operators share one level and group from
// the left, so a || b && c is (a || b) && c. Bitwise operators bind tighter than comparisons, so a
// == b | c compares a with b | c. An expression also ends quietly at the first token that cannot
// continue it: "1 2" yields 1, and empty text yields 0.
TEST(Parser, ExpressionPrecedence) {
  struct Case {
    const char* text;
    const char* tree;
  };
  const Case cases[] = {
      {"a < b < c", "(< (< a b) c)"},
      {"a + b * c", "(+ a (* b c))"},
      {"a - b - c", "(- (- a b) c)"},
      {"a || b && c", "(&& (|| a b) c)"},
      {"a and b xor c", "(^^ (&& a b) c)"},
      {"a == b | c", "(== a (| b c))"},
      {"a | b << c", "(| a (<< b c))"},
      {"a << b + c", "(<< a (+ b c))"},
      {"a + b div c mod d", "(+ a (mod (div b c) d))"},
      {"a = b", "(= a b)"},
      {"a <> b", "(!= a b)"},
      {"-a * b", "(* (neg a) b)"},
      {"!a == b", "(== (! a) b)"},
      {"not - ~ + a", "(! (neg (~ (pos a))))"},
      {"-a.b", "(neg (b@a))"},
      {"(a + b) * c", "(* (+ a b) c)"},
      {"f2(a, b) + 1", "(+ (f2 a b) 1)"},
      {"$ff + $FF + 0.25 + 12.5", "(+ (+ (+ 255 255) 0.25) 12.5)"},
      {"'x' + \"y\"", "(+ \"x\" \"y\")"},
      {"1 2", "1"},
      {"", "0"},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.text, true);
    EXPECT_EQ(p.ok, 1) << c.text << ": " << p.message;
    EXPECT_EQ(p.tree, c.tree) << c.text;
  }
}

// Messages are compared whole, including their double spaces and the second line that some of them
// add as a hint. Changing the wording in the parser means changing these rows.
TEST(Parser, Errors) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"{ a = 1 } b = 2", "Program ends before end of the code."},
      {"{ a = 1", "Symbol  } expected.\nthe { on line 1 is never closed"},
      {"do a = 1", "Keyword until expected."},
      {"for a = 1", "Symbol ( expected."},
      {"for (a = 1; a < 2; a += 1 b = 1", "Symbol ) expected."},
      {"switch (a) b = 1", "Symbol {  expected."},
      {"switch (a) { case 1: b = 1", "Symbol  } expected.\nthe { on line 1 is never closed"},
      {"case 1 b = 1", "Symbol : expected."},
      {"default b = 1", "Symbol : expected."},
      {"var a, x", "Cannot redeclare a builtin variable."},
      {"if a = 1", "Unexpected end of code reached."},
      {"return;", "Unexpected symbol in expression."},
      {"a", "Assignment operator expected."},
      {"a + 1", "Assignment operator expected."},
      {"5 = 3", "Variable name expected."},
      {"(1) = 3", "Variable name expected."},
      {"a = f2(1 2)", "Symbol , or ) expected."},
      {"a = f2(1", "Symbol ) expected."},
      {"a = fany(", "Symbol ) expected."},
      {"a = (1", "Symbol ) expected."},
      {"a = b[1", "Symbol , or ] expected."},
      {"a = b[1, 2", "Symbol ] expected."},
      {"a[1,2,3] = 0", "Only 1- and 2-dimensional arrays are supported."},
      {"a = f2(1)", "Wrong number of arguments to function or script.\nf2 takes 2 arguments, got 1"},
      {"f0(1)", "Wrong number of arguments to function or script.\nf0 takes 0 arguments, got 1"},
      {"fany(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17)",
       "Wrong number of arguments to function or script.\nfany takes at most 16 arguments, got 17"},
      {"var a = 1;", "Unexpected symbol in expression.\na `var` line only names variables: write `var x; x = 1;`"},
      {"var a, b += 1;", "Unexpected symbol in expression.\na `var` line only names variables: write `var x; x = 1;`"},
      {"globalvar a = 1;",
       "Unexpected symbol in expression.\na `globalvar` line only names variables: write `globalvar x; x = 1;`"},
      {"a = *", "Unexpected symbol in expression."},
      {"a = 1 +", "Unexpected symbol in expression."},
      {"a = foo(1)", "Unknown function or script: foo"},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.text);
    // If a text is wrongly accepted, the tree it produced is printed, which shows how it was read.
    EXPECT_EQ(p.ok, 0) << c.text << " -> " << p.tree;
    EXPECT_EQ(p.message, c.message) << c.text;
  }
}

TEST(Parser, ErrorPositionsAndFormat) {
  Parse("a = 1;\nb = foo(2)");
  // Positions count from 1 within the line: in "b = foo(2)" the name foo starts at column 5. The
  // quoted line gets three spaces in front that the position does not count.
  EXPECT_EQ(LastError(), "Error in code at line 2:\n   b = foo(2)\n\nat position 5: Unknown function or script: foo");
  Parse("x = f2(1,\n  2, 3)");
  // Reported at the closing parenthesis.
  EXPECT_EQ(LastError(),
            "Error in code at line 2:\n     2, 3)\n\nat position 7: Wrong number of arguments to function or script.\n"
            "f2 takes 2 arguments, got 3");
  // An unclosed block is reported at the last token of the code, not on the
  // empty line after it, with the line of the "{" left open.
  Parse("if (a) {\n  b = 1;\n  c = 2;\n\n");
  EXPECT_EQ(LastError(), "Error in code at line 3:\n     c = 2;\n\nat position 8: Symbol  } expected.\n"
                         "the { on line 1 is never closed");
  // An expression is reported without a line number. The text has seven characters, so position 8
  // is the place just after its end, where an operand was expected.
  Parse("a = 1 +", true);
  EXPECT_EQ(LastError(), "Error in expression: a = 1 +\n position 8: Unexpected symbol in expression.");
}

// The upper edge of the limit; the error table holds the row with 17 arguments, which is refused.
TEST(Parser, SixteenArgumentsAreAccepted) {
  const Parsed p = Parse("fany(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16)");
  EXPECT_EQ(p.ok, 1) << p.message;
}

// Deeply nested text is refused with an error, never by running out of the
// native stack, and text just inside the limit parses.
TEST(Parser, NestingDepthIsLimited) {
  // Has to stay above kParseMaxDepth, or the texts built from it would be accepted.
  const int deep = 200000;
  const std::string parens = "a = " + std::string(deep, '(') + "1" + std::string(deep, ')');
  Parsed p = Parse(parens);
  EXPECT_EQ(p.ok, 0);
  EXPECT_EQ(p.message, "Code is nested too deeply.");

  std::string ifs;
  // Nests through statements instead of expressions: every if is the body of the one before it.
  for (int i = 0; i < deep; ++i) ifs += "if a ";
  p = Parse(ifs + "b = 1");
  EXPECT_EQ(p.ok, 0);
  EXPECT_EQ(p.message, "Code is nested too deeply.");

  std::string negations = "a = ";
  for (int i = 0; i < deep; ++i) negations += "-";
  p = Parse(negations + "1");
  EXPECT_EQ(p.ok, 0);
  EXPECT_EQ(p.message, "Code is nested too deeply.");

  // A long chain nests the tree without nesting the parser.
  std::string chain = "a = b";
  // Every further term takes the tree so far as its left operand, as a - b - c gives (- (- a b)
  // c), so the depth grows by one a term.
  for (int i = 0; i < deep; ++i) chain += " + b";
  p = Parse(chain);
  EXPECT_EQ(p.ok, 0);
  EXPECT_EQ(p.message, "Code is nested too deeply.");

  std::string dots = "a = b";
  // Each dot makes the whole chain before it the owner of the next name, as a.b.c gives (c@(b@a)).
  for (int i = 0; i < deep; ++i) dots += ".b";
  p = Parse(dots);
  EXPECT_EQ(p.ok, 0);
  EXPECT_EQ(p.message, "Code is nested too deeply.");

  // Ten below the limit leaves room for levels taken by the program and the assignment around the
  // parentheses.
  const int fits = kParseMaxDepth - 10;
  p = Parse("a = " + std::string(fits, '(') + "1" + std::string(fits, ')'));
  EXPECT_EQ(p.ok, 1) << p.message;
  chain = "a = b";
  for (int i = 0; i < fits; ++i) chain += " + b";
  p = Parse(chain);
  EXPECT_EQ(p.ok, 1) << p.message;
}

// The original tree is freed before the copy is printed a second time, so a node or string shared
// between them would be read after its release.
TEST(Parser, CopyIsDeep) {
  SetUpWorld();
  TextCode t("s = \"text\" + f2(a[1, 2], 3)");
  ASSERT_EQ(Code_Compile_FrontEnd(&t.code), 1) << LastError();
  ParseNode copy;
  ParseNode_Copy(&copy, t.code.m_pTree);
  EXPECT_EQ(Dump(copy), Dump(*t.code.m_pTree));
  Code_Compile_FreeTree(&t.code);
  // Compared with a literal because the original is gone. Here the plain s carries -6, unlike in
  // the tables above, since the full front end works on the tree after parsing.
  EXPECT_EQ(Dump(copy), "{(= s@-6 (+ \"text\" (f2 (a@-6 1 2) 3)))}");
  ParseNode_Free(&copy, false);
}

}  // namespace
