/*
 * Runs the lexing phase over short code texts and checks the kind, text and position of the
 * resulting tokens. Lex sets up the world, lexes one text and copies the token list into plain
 * vectors before freeing it, so the tests compare values that outlive the list. A successful list
 * closes with an end token, a failed one with an error token. The wording of a failure is kept
 * outside the list, so the tests read it right after the call that failed.
 */
#include "Compile_fixture.h"

using namespace compile_fixture;

namespace {

// The three vectors run in parallel: index i describes the same token in each. ok is 1 after
// success and 0 after an unexpected symbol.
struct Lexed {
  int ok;
  std::vector<int32_t> kinds;
  std::vector<std::string> texts;
  std::vector<int32_t> positions;
};

Lexed Lex(const std::string& text) {
  SetUpWorld();
  TextCode t(text);
  TokenList list{0, 0, nullptr};
  Lexed out;
  out.ok = Code_Phase1_Lex(&t.code, &list);
  // The tokens are copied after a failure too, which lets a test look at the error token at the
  // end.
  for (int32_t i = 0; i < list.count; ++i) {
    out.kinds.push_back(list.pTokens[i].kind);
    out.texts.push_back(list.pTokens[i].text);
    out.positions.push_back(list.pTokens[i].position);
  }
  TokenList_Free(&list);
  return out;
}

TEST(Lexer, TokenKinds) {
  struct Case {
    const char* text;
    std::vector<int32_t> kinds;
  };
  // Keywords match in lower case and as whole words only, so If, IF and iffy are identifiers. Word
  // and symbol forms share a kind: and with && (201), mod with % (215), xor with ^^ (216). Both =
  // and := assign, while == compares. In 1.2.3 the second dot starts a new number, giving 1.2 and
  // .3.
  const Case cases[] = {
      {"a<>b", {eTOKEN_IDENTIFIER, eTOKEN_NOTEQUAL, eTOKEN_IDENTIFIER, eTOKEN_EOF}},
      {"x:=1", {eTOKEN_IDENTIFIER, eTOKEN_ASSIGN, eTOKEN_NUMBER, eTOKEN_EOF}},
      {"x==1", {eTOKEN_IDENTIFIER, eTOKEN_EQUAL, eTOKEN_NUMBER, eTOKEN_EOF}},
      {"x=1", {eTOKEN_IDENTIFIER, eTOKEN_ASSIGN, eTOKEN_NUMBER, eTOKEN_EOF}},
      {"If if IF", {eTOKEN_IDENTIFIER, eTOKEN_IF, eTOKEN_IDENTIFIER, eTOKEN_EOF}},
      {"begin end { }", {eTOKEN_BEGIN, eTOKEN_END, eTOKEN_BEGIN, eTOKEN_END, eTOKEN_EOF}},
      {"then else while do for until repeat exit break continue with return switch case default var globalvar",
       {14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, eTOKEN_EOF}},
      {"and or not div mod xor && || ! ^^",
       {201, 202, 203, 214, 215, 216, 201, 202, 203, 216, eTOKEN_EOF}},
      {"+= -= *= /= |= &= ^= ( ) ; , [ ] . :",
       {102, 103, 104, 105, 114, 115, 116, 106, 107, 108, 109, 110, 111, 112, 113, eTOKEN_EOF}},
      {"< <= == != >= > + - * / % | & ^ ~ << >>",
       {204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 215, 217, 218, 219, 220, 221, 222, eTOKEN_EOF}},
      // Comments: to the line end, a block, "/*/" as a whole comment, an
      // unclosed block to the end, a last line without a line feed.
      {"a // b c\nd", {eTOKEN_IDENTIFIER, eTOKEN_IDENTIFIER, eTOKEN_EOF}},
      {"a /* b */ c", {eTOKEN_IDENTIFIER, eTOKEN_IDENTIFIER, eTOKEN_EOF}},
      {"/*/ a", {eTOKEN_IDENTIFIER, eTOKEN_EOF}},
      {"/*/", {eTOKEN_EOF}},
      {"a /* b", {eTOKEN_IDENTIFIER, eTOKEN_EOF}},
      {"a // b", {eTOKEN_IDENTIFIER, eTOKEN_EOF}},
      // Bytes from 0x80 up are skipped like blanks outside strings.
      {"a\xC3\xA9z", {eTOKEN_IDENTIFIER, eTOKEN_IDENTIFIER, eTOKEN_EOF}},
      {"", {eTOKEN_EOF}},
      {"1.2.3", {eTOKEN_NUMBER, eTOKEN_NUMBER, eTOKEN_EOF}},
      {"a.b", {eTOKEN_IDENTIFIER, eTOKEN_DOT, eTOKEN_IDENTIFIER, eTOKEN_EOF}},
      {"iffy ifs", {eTOKEN_IDENTIFIER, eTOKEN_IDENTIFIER, eTOKEN_EOF}},
  };
  for (const Case& c : cases) {
    const Lexed l = Lex(c.text);
    EXPECT_EQ(l.ok, 1) << c.text;
    EXPECT_EQ(l.kinds, c.kinds) << c.text;
  }
}

TEST(Lexer, TextsAndPositions) {
  // A string may hold the other kind of quote, and its token text leaves out the enclosing quotes.
  Lexed l = Lex("$FF 1.2.3 \"it's\" 'say \"hi\"' .5");
  ASSERT_EQ(l.kinds.size(), 7u);
  EXPECT_EQ(l.texts[0], "$FF");
  EXPECT_EQ(l.texts[1], "1.2");
  EXPECT_EQ(l.texts[2], ".3");
  EXPECT_EQ(l.kinds[3], eTOKEN_STRING);
  EXPECT_EQ(l.texts[3], "it's");
  EXPECT_EQ(l.positions[3], 11);  // the character after the quote
  EXPECT_EQ(l.texts[4], "say \"hi\"");
  EXPECT_EQ(l.texts[5], ".5");
  EXPECT_EQ(l.kinds[6], eTOKEN_EOF);
  // The end token is placed three past the length of the text: 30 characters here give position
  // 33.
  EXPECT_EQ(l.positions[6], int32_t(std::strlen("$FF 1.2.3 \"it's\" 'say \"hi\"' .5")) + 3);

  l = Lex("x := <> and");
  EXPECT_EQ(l.texts, (std::vector<std::string>{"x", ":=", "<>", "and", ""}));
  // Positions count from 0 and mark the first character of a token. The text has 11 characters, so
  // the end token is at 14.
  EXPECT_EQ(l.positions, (std::vector<int32_t>{0, 2, 5, 8, 14}));
}

TEST(Lexer, UnclosedStringRunsToTheEnd) {
  const Lexed l = Lex("s = \"abc");
  ASSERT_EQ(l.kinds.size(), 4u);
  EXPECT_EQ(l.kinds[2], eTOKEN_STRING);
  // Only the first three characters are compared; the test leaves open whether the token holds
  // more after them.
  EXPECT_EQ(l.texts[2].substr(0, 3), "abc");
  EXPECT_EQ(l.kinds[3], eTOKEN_EOF);
}

TEST(Lexer, LongIdentifierIsOneToken) {
  // Identifiers have no length limit: a word longer than 511 characters is one
  // token holding every character.
  const std::string word(2000, 'q');
  const Lexed l = Lex(word + " = 1");
  // The word, the assignment, the number and the end token; a split word would raise the count.
  ASSERT_EQ(l.kinds.size(), 4u);
  EXPECT_EQ(l.kinds[0], eTOKEN_IDENTIFIER);
  EXPECT_EQ(l.texts[0], word);
  EXPECT_EQ(l.kinds[1], eTOKEN_ASSIGN);
}

TEST(Lexer, UnexpectedSymbol) {
  SetUpWorld();
  for (const char* text : {"#", "a = ?", "x = 1\ny = #2"}) {
    const Lexed l = Lex(text);
    EXPECT_EQ(l.ok, 0) << text;
    // The error token is the last one, so lexing stops at the bad symbol and adds no end token.
    EXPECT_EQ(l.kinds.back(), eTOKEN_ERROR) << text;
    EXPECT_EQ(LastMessage(), "Unexpected symbol.") << text;
  }
  Lex("#");
  // The full report names the line, quotes it and gives a position counted from 1 within that
  // line.
  EXPECT_EQ(LastError(), "Error in code at line 1:\n   #\n\nat position 1: Unexpected symbol.");
  // A carriage return with its line feed counts as one line end. The # has index 4 in the second
  // line and is reported as position 5.
  Lex("x = 1\r\ny = #2");
  EXPECT_EQ(LastError(), "Error in code at line 2:\n   y = #2\n\nat position 5: Unexpected symbol.");

  // In an expression the whole text is quoted.
  TextCode t("1 + #", true);
  TokenList list{0, 0, nullptr};
  EXPECT_EQ(Code_Phase1_Lex(&t.code, &list), 0);
  TokenList_Free(&list);
  EXPECT_EQ(LastError(), "Error in expression: 1 + #\n position 5: Unexpected symbol.");
}

TEST(Lexer, WorkBufferGrowsAndIsReused) {
  // A short text after a long one must not see the long one's rest.
  const std::string longText = "a = " + std::string(5000, '1') + " + b";
  Lexed l = Lex(longText);
  // The 5000 digits stay a single number: a, =, the number, +, b and the end token make six.
  EXPECT_EQ(l.kinds.size(), 6u);
  l = Lex("c");
  EXPECT_EQ(l.kinds, (std::vector<int32_t>{eTOKEN_IDENTIFIER, eTOKEN_EOF}));
  EXPECT_EQ(l.texts[0], "c");
}

}  // namespace
