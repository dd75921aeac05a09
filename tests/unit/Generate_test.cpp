/*
 * Checks the code generator by compiling short texts and comparing the result with the expected
 * instructions. A text runs through Code_Compile_FrontEnd, which builds the tree, and then through
 * Code_Compile_Generate, which hands back a code buffer and a line table that the caller deletes.
 * Generate() returns the disassembly joined into one string and checks the line table on the way;
 * Words() returns the raw 32-bit words. The later tests on the type stack and on nesting depth
 * build their own large texts, and one of them drives the generator step by step to look at its
 * context.
 */
#include "Compile_fixture.h"

using namespace compile_fixture;

namespace {

// Compiles through the front end and the generator; the words in the
// assembler's notation.
std::string Generate(const std::string& text, bool expression = false) {
  SetUpWorld();
  TextCode t(text, expression);
  // A text the front end rejects comes back as an error string, so the comparison in the test
  // fails and shows the message.
  if (Code_Compile_FrontEnd(&t.code) == 0) return "error: " + LastError();
  VMBuffer* code = nullptr;
  VMBuffer* debug = nullptr;
  Code_Compile_Generate(&t.code, &code, &debug);
  const std::string out = Join(Disasm(code->m_pData, code->m_size));
  // The line table: 8-byte entries whose code positions rise inside the code.
  EXPECT_EQ(debug->m_size % 8, 0);
  // Starting at -1 lets the first entry sit at position 0. After that each position must be
  // greater than the one before; it may equal the code size but not pass it. Only the first word
  // of an entry is checked.
  for (int32_t at = 0, last = -1; at + 8 <= debug->m_size; at += 8) {
    const int32_t position = int32_t(VM_ReadWord(debug->m_pData + at));
    EXPECT_GT(position, last);
    EXPECT_LE(position, code->m_size);
    last = position;
  }
  delete code;
  delete debug;
  return out;
}

std::vector<uint32_t> Words(const std::string& text, bool expression = false) {
  SetUpWorld();
  TextCode t(text, expression);
  EXPECT_EQ(Code_Compile_FrontEnd(&t.code), 1) << LastError();
  VMBuffer* code = nullptr;
  VMBuffer* debug = nullptr;
  Code_Compile_Generate(&t.code, &code, &debug);
  std::vector<uint32_t> words;
  for (int32_t i = 0; i + 4 <= code->m_size; i += 4) words.push_back(VM_ReadWord(code->m_pData + i));
  delete code;
  delete debug;
  return words;
}

TEST(Generate, Constants) {
  // The low 16 bits of the first word carry the value: 0005 for 5, and FFFF for -1 in the line
  // below. That is why push.e reaches only from -32768 to 32767. Larger numbers take push.i, and
  // those beyond 32 bits push.l.
  EXPECT_EQ(Words("5", true), (std::vector<uint32_t>{0xC00F0005u, 0x03520000u}));
  EXPECT_EQ(Words("-1", true)[0], 0xC00FFFFFu);
  EXPECT_EQ(Generate("5", true), "push.e 5; conv.i.v");
  EXPECT_EQ(Generate("32767", true), "push.e 32767; conv.i.v");
  EXPECT_EQ(Generate("-32768", true), "push.e -32768; conv.i.v");
  EXPECT_EQ(Generate("32768", true), "push.i 32768; conv.i.v");
  EXPECT_EQ(Generate("70000", true), "push.i 70000; conv.i.v");
  EXPECT_EQ(Generate("5000000000", true), "push.l 5000000000; conv.l.v");
  EXPECT_EQ(Generate("1.5", true), "push.d 1.5; conv.d.v");
  // Four hundred nines exceed the largest double, about 1.8e308, so the constant becomes infinity
  // instead of an error.
  EXPECT_EQ(Generate(std::string(400, '9'), true), "push.d inf; conv.d.v");
  EXPECT_EQ(Generate("'hi'", true), "push.s \"hi\"; conv.s.v");
  EXPECT_EQ(Generate("", true), "push.e 0; conv.i.v");
}

TEST(Generate, StringConstantsOfCompiledCode) {
  const uint32_t a = Code_String_Add("alpha");
  EXPECT_NE(a & kCodeStringCompiled, 0u);
  // Adding a text a second time returns the id it already has, so equal constants share one entry.
  EXPECT_EQ(Code_String_Add("alpha"), a);
  EXPECT_NE(Code_String_Add("beta"), a);
  EXPECT_STREQ(Code_String_Text(a), "alpha");
  EXPECT_EQ(Code_String_Text(kCodeStringCompiled | 0x7FFFFFF), nullptr);
}

TEST(Generate, Expressions) {
  struct Case {
    const char* text;
    const char* words;
  };
  // An instruction names the right operand's type first, then the left's: a + 1 is add.i.v.
  // Logical operators convert both sides to b and bitwise ones to i, and the final result is
  // converted to v. Operators of equal rank run from left to right, so a ^ b & c does the xor
  // first. Call arguments are pushed from last to first. Two indices become one: a[b, 3] is b *
  // 32000 + 3, with b checked because its value is not known here, while the constant 3 needs no
  // check.
  const Case cases[] = {
      {"a + 1", "push.v globalvar.a; push.e 1; add.i.v"},
      {"a < 2.5", "push.v globalvar.a; push.d 2.5; slt.d.v; conv.b.v"},
      {"a && b", "push.v globalvar.a; conv.v.b; push.v globalvar.b; conv.v.b; and.b.b; conv.b.v"},
      {"(a < 1) + 2", "push.v globalvar.a; push.e 1; slt.i.v; conv.b.i; push.e 2; add.i.i; conv.i.v"},
      {"a | 1.5", "push.v globalvar.a; conv.v.i; push.d 1.5; conv.d.i; or.i.i; conv.i.v"},
      {"a div 2 + a mod 2", "push.v globalvar.a; push.e 2; rem.i.v; push.v globalvar.a; push.e 2; mod.i.v; add.v.v"},
      {"a / b - c * d",
       "push.v globalvar.a; push.v globalvar.b; div.v.v; push.v globalvar.c; push.v globalvar.d; mul.v.v; sub.v.v"},
      {"a << 1 >> 2", "push.v globalvar.a; conv.v.i; push.e 1; shl.i.i; push.e 2; shr.i.i; conv.i.v"},
      {"a ^^ 1", "push.v globalvar.a; conv.v.b; push.e 1; conv.i.b; xor.b.b; conv.b.v"},
      {"a ^ b & c", "push.v globalvar.a; conv.v.i; push.v globalvar.b; conv.v.i; xor.i.i; push.v globalvar.c; "
                    "conv.v.i; and.i.i; conv.i.v"},
      {"a = 1", "push.v globalvar.a; push.e 1; seq.i.v; conv.b.v"},
      {"a <> 1 or a >= 2 or a <= 3 or a > 4",
       "push.v globalvar.a; push.e 1; sne.i.v; push.v globalvar.a; push.e 2; sge.i.v; or.b.b; push.v globalvar.a; "
       "push.e 3; sle.i.v; or.b.b; push.v globalvar.a; push.e 4; sgt.i.v; or.b.b; conv.b.v"},
      {"!a", "push.v globalvar.a; conv.v.b; not.b; conv.b.v"},
      {"-a", "push.v globalvar.a; neg.v"},
      {"~a", "push.v globalvar.a; conv.v.i; not.i; conv.i.v"},
      {"+a", "push.v globalvar.a"},
      {"f2(a, 'x')", "push.s \"x\"; conv.s.v; push.v globalvar.a; call.i f2 2"},
      {"other.x", "push.v other.x"},
      {"global.g", "push.v global.g"},
      {"(100005).x", "push.v 100005.x"},
      {"(a).x", "push.v globalvar.a; conv.v.i; push.v stack.x"},
      {"a[2]", "push.e -6; push.e 2; push.v stack.a[]"},
      // An index that may leave 0 .. 31999 is checked before it is used.
      {"a[-1]", "push.e -6; push.e -1; break.e; push.v stack.a[]"},
      {"a[32000]", "push.e -6; push.e 32000; break.e; push.v stack.a[]"},
      {"a[b, 3]", "push.e -6; push.v globalvar.b; conv.v.i; break.e; push.i 32000; mul.i.i; push.e 3; add.i.i; "
                  "push.v stack.a[]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Generate(c.text, true), c.words) << c.text;
}

TEST(Generate, ConstantTargetsBeyondTheImmediate) {
  // An object index or instance id that the 16-bit immediate cannot carry goes
  // through the stack instead of being cut.
  EXPECT_EQ(Generate("(40000).x", true), "push.i 40000; push.v stack.x");
  // 132767 is 100000 + 32767 and still fits the instruction; 132768 is one too many and goes
  // through the stack.
  EXPECT_EQ(Generate("(132767).x", true), "push.v 132767.x");
  // In a store the value is pushed first and the target after it, so the target is on top for the
  // pop.
  EXPECT_EQ(Generate("(132768).x = 1", false), "push.e 1; push.i 132768; pop.v.i stack.x");
  EXPECT_EQ(Generate("(-40000).x", true), "push.i -40000; push.v stack.x");
}

// Branch offsets count words from the branch itself, and a push.v or pop.v of a named variable
// takes two words. In "while (a) {}" the bf is word 3, so +2 leads to the end at word 5; the b is
// word 4, so -4 leads back to the test at word 0.
TEST(Generate, Statements) {
  struct Case {
    const char* text;
    const char* words;
  };
  // Repeat keeps its count on the stack. A count of 0 or less takes bt +7 past the body; otherwise
  // 1 is taken off each round until 0 is left. Both ways end at the popz.i that drops the count. A
  // break in a with jumps to popenv.unwind, which the normal end steps over with b +2. Break,
  // continue and case labels with nothing around them produce no code.
  const Case cases[] = {
      {"x += 1", "push.v globalvar.x; push.e 1; add.i.v; pop.v.v globalvar.x"},
      {"var a; a[2,3] = 0",
       "push.e 0; push.e -7; push.e 2; push.i 32000; mul.i.i; push.e 3; add.i.i; pop.v.i stack.a[]"},
      {"var a; a = a[2,3]",
       "push.e -7; push.e 2; push.i 32000; mul.i.i; push.e 3; add.i.i; push.v stack.a[]; pop.v.v local.a"},
      // Target and index are worked out once: doubled for the read and the
      // store, which takes the value first.
      {"b[1] -= 2", "push.e -6; push.e 1; dup.i 1; push.v stack.b[]; push.e 2; sub.i.v; pop.i.v stack.b[]"},
      // A comparison of real constants is left to the machine's run.
      {"x *= 1 < 2", "push.v globalvar.x; push.e 1; push.e 2; slt.i.i; conv.b.i; mul.i.v; pop.v.v globalvar.x"},
      {"x *= a < 2", "push.v globalvar.x; push.v globalvar.a; push.e 2; slt.i.v; conv.b.i; mul.i.v; "
                     "pop.v.v globalvar.x"},
      {"x /= 2.5", "push.v globalvar.x; push.d 2.5; div.d.v; pop.v.v globalvar.x"},
      {"x |= 2.5", "push.v globalvar.x; push.d 2.5; conv.d.i; or.i.v; pop.v.v globalvar.x"},
      {"x &= 5000000000", "push.v globalvar.x; push.l 5000000000; and.l.v; pop.v.v globalvar.x"},
      {"x ^= a", "push.v globalvar.x; push.v globalvar.a; conv.v.i; xor.i.v; pop.v.v globalvar.x"},
      {"s = 'a'", "push.s \"a\"; pop.v.s globalvar.s"},
      {"f0()", "call.i f0 0; popz.v"},
      {"if a then b = 1 else b = 2",
       "push.v globalvar.a; conv.v.b; bf +5; push.e 1; pop.v.i globalvar.b; b +4; push.e 2; pop.v.i globalvar.b"},
      {"if a b = 1", "push.v globalvar.a; conv.v.b; bf +4; push.e 1; pop.v.i globalvar.b"},
      {"while (a) {}", "push.v globalvar.a; conv.v.b; bf +2; b -4"},
      {"do a += 1 until a > 3",
       "push.v globalvar.a; push.e 1; add.i.v; pop.v.v globalvar.a; push.v globalvar.a; push.e 3; sgt.i.v; bf -10"},
      {"for (i = 0; i < 2; i += 1) {}",
       "push.e 0; pop.v.i globalvar.i; push.v globalvar.i; push.e 2; slt.i.v; bf +8; push.v globalvar.i; push.e 1; "
       "add.i.v; pop.v.v globalvar.i; b -11"},
      {"repeat 3 {}", "push.e 3; dup.i; push.i 0; sle.i.i; bt +7; push.i 1; sub.i.i; dup.i; conv.i.b; bt -5; popz.i"},
      {"with (other) {}", "push.e -2; pushenv +1; popenv +0"},
      {"with (other) break", "push.e -2; pushenv +2; b +3; popenv -1; b +2; popenv.unwind"},
      {"exit", "exit.i"},
      {"return 1", "push.e 1; conv.i.v; ret.v"},
      {"break; continue", ""},
      {"var a; globalvar g; case 1: default: ;", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Generate(c.text), c.words) << c.text;
}

// All tests come first, then the bodies in source order. In the first text bt +7 at word 5 leads
// to s = 1 at word 12, the default's b +9 at word 6 to s = 2 at word 15, and bt +8 at word 10 to s
// = 3 at word 18. With no break between them, the bodies run on into each other down to the
// popz.v.
TEST(Generate, Switch) {
  // The default branches away before later cases are tested, so x = 2 runs s2
  // and then s3.
  EXPECT_EQ(Generate("switch (x) { case 1: s = 1; default: s = 2; case 2: s = 3 }"),
            "push.v globalvar.x; dup.v; push.e 1; seq.i.v; bt +7; b +9; dup.v; push.e 2; seq.i.v; bt +8; b +10; "
            "push.e 1; pop.v.i globalvar.s; push.e 2; pop.v.i globalvar.s; push.e 3; pop.v.i globalvar.s; popz.v");
  // A break leaves through the end, where the switch value is dropped.
  EXPECT_EQ(Generate("switch (1) { case 1: break; }"), "push.e 1; dup.i; push.e 1; seq.i.i; bt +2; b +2; b +1; popz.i");
  // Trailing labels are placed at the end.
  EXPECT_EQ(Generate("switch (1) { case 1: }"), "push.e 1; dup.i; push.e 1; seq.i.i; bt +2; b +1; popz.i");
}

TEST(Generate, ContinueInSwitchDropsTheSwitchValue) {
  // The continue is the first popz.v and b -12: it drops b's value and returns to the while test
  // at word 0. When no case matches, b +3 skips to the second popz.v, so the value is dropped once
  // on either path.
  EXPECT_EQ(Generate("while (a) { switch (b) { case 1: continue; } }"),
            "push.v globalvar.a; conv.v.b; bf +12; push.v globalvar.b; dup.v; push.e 1; seq.i.v; bt +2; b +3; "
            "popz.v; b -12; popz.v; b -14");
  // Two switches between the continue and its loop: both values go.
  const std::string nested = Generate("repeat 2 switch (1) { case 1: switch ('s') { default: continue } }");
  // The inner switch holds a string and the outer one an integer, so the drops come innermost
  // first, each with its own type.
  EXPECT_NE(nested.find("popz.s; popz.i; b "), std::string::npos) << nested;
  // A continue inside a with inside a switch goes to the with's next instance;
  // the switch value stays.
  const std::string with = Generate("while (a) switch (1) { default: with (all) continue }");
  EXPECT_NE(with.find("pushenv +2; b +1; popenv"), std::string::npos) << with;
}

TEST(Generate, TypeStackGrowsBeyond1024) {
  // Calls nested in the first argument, which is evaluated last, keep 15
  // values each on the stack.
  std::string text = "1";
  // Each round wraps the text once more, which gives 100 * 15 = 1500 waiting arguments plus the
  // innermost 1.
  for (int i = 0; i < 100; ++i) text = "fany(" + text + ",2,3,4,5,6,7,8,9,10,11,12,13,14,15,16)";
  SetUpWorld();
  TextCode t("a = " + text);
  ASSERT_EQ(Code_Compile_FrontEnd(&t.code), 1) << LastError();
  // The steps are run by hand here so that the context can still be read after the tree has been
  // walked.
  VMCodeGenContext context;
  VMCodeGen_Init(&context);
  VMCodeGen_CreateBuffers(&context, 16, 16);
  VMCodeGen_Program(&context, t.code.m_pTree);
  EXPECT_GT(context.typeStackMax, 1500);
  // Each type pushed during the walk has to be popped again; a leftover would mean that some
  // construct leaves the stack uneven.
  EXPECT_EQ(context.typeStackTop, 0);
  VMBuffer* code = nullptr;
  VMBuffer* debug = nullptr;
  // The buffers outlive the context: they are read after VMCodeGen_Free and deleted by the test.
  VMCodeGen_Finish(&context, &code, &debug);
  VMCodeGen_Free(&context);
  const std::vector<std::string> words = Disasm(code->m_pData, code->m_size);
  EXPECT_EQ(words.back(), "pop.v.v globalvar.a");
  delete code;
  delete debug;
}

TEST(Generate, DeepestTextCompiles) {
  // Text at the nesting limit runs through every recursive walk.
  const int depth = kParseMaxDepth - 10;
  std::string text = "a = b";
  for (int i = 0; i < depth; ++i) text += " + (b";
  text += std::string(depth, ')');
  SetUpWorld();
  TextCode t(text);
  ASSERT_EQ(Code_Compile_FrontEnd(&t.code), 1) << LastError();
  VMBuffer* code = nullptr;
  VMBuffer* debug = nullptr;
  Code_Compile_Generate(&t.code, &code, &debug);
  EXPECT_GT(code->m_size, 0);
  delete code;
  delete debug;
}

}  // namespace
