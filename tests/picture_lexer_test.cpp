// The picture language's lexer: the text of a script against the tokens it gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "picture/lexer.h"

namespace {

// The tokens up to the end of the text: kinds as written, numbers by value, names in brackets.
std::string Tokens(std::string_view text) {
  mg_Lexer lexer(text);
  std::string out;
  // The 64-token cap keeps a lexer that never reaches End from looping forever. No case here comes
  // near that many tokens.
  for (int i = 0; i < 64; i++) {
    lexer.Next();
    const Token& token = lexer.token();
    if (token.kind == TokenKind::End) break;
    if (!out.empty()) out += " ";
    if (token.kind == TokenKind::Number) {
      char number[32];
      // Nine significant digits are enough to tell any two floats apart, so the stored value shows
      // through: "0.1" prints 0.100000001 and e prints 2.71828175.
      std::snprintf(number, sizeof number, "%.9g", double(token.value));
      out += number;
    } else if (token.kind == TokenKind::Identifier) {
      out += "<" + token.name + ">";
    } else {
      // Operators and keywords print as their entry in mg_TokenText, indexed by the kind's code.
      // An unknown character prints as "invalid character".
      out += mg_TokenText[size_t(token.kind)];
    }
  }
  return out;
}

struct LexCase {
  std::string text;
  std::string tokens;
};

// Two-character operators are taken greedily, so "<<=>>===" splits as <, <=, >, >=, ==. "!=" has
// no token of its own. An underscore always starts a new name, so "my_x" gives <my> <_x>. Keywords
// and e and pi match only as whole words of the same case. A leading minus stays a separate token.
const LexCase kLexCases[] = {
    {"", ""},
    {" \t\r\n ", ""},
    {"+-*/%^[]{}()@,;~!", "+ - * / % ^ [ ] { } ( ) @ , ; ~ !"},
    {"< > = <= >= == || |", "< > = <= >= == || |"},
    {"a != b", "<a> ! = <b>"},
    {"<<=>>===", "< <= > >= =="},
    {"|||", "|| |"},
    {"&& &", "&& invalid character"},
    {"&x y", "invalid character <y>"},  // a single & swallows the character after it
    {"# $ ` \"", "invalid character invalid character invalid character invalid character"},
    {"12 3.25 .5 . 007", "12 3.25 0.5 0 7"},
    {"1.5.3", "1.79999995"},  // every further point restarts the fraction at tenths
    {"12abc", "12 <abc>"},
    {"0.1", "0.100000001"},
    {"e pi E Pi", "2.71828175 3.14159274 <E> <Pi>"},
    {"sin cos log if else while break float vertex picture", "sin cos log if else while break float vertex picture"},
    {"Sin IF whiles floats", "<Sin> <IF> <whiles> <floats>"},
    {"my_x a_b _c", "<my> <_x> <a> <_b> <_c>"},
    {"x1y2 _9", "<x1y2> <_9>"},
    {"-1", "- 1"},
    {std::string("x\0y", 3), "<x>"},  // a NUL ends the text
    {"sin(x)", "sin ( <x> )"},
};

class LexerTest : public testing::TestWithParam<LexCase> {};

TEST_P(LexerTest, GivesTheTokens) { EXPECT_EQ(Tokens(GetParam().text), GetParam().tokens) << GetParam().text; }

INSTANTIATE_TEST_SUITE_P(Picture, LexerTest, testing::ValuesIn(kLexCases));

// mg_TokenText is indexed by these codes, so reordering the enum would give tokens the wrong
// printed text.
TEST(PictureLexer, TokenCodesKeepTheirOrder) {
  EXPECT_EQ(int(TokenKind::Plus), 0);
  EXPECT_EQ(int(TokenKind::Sin), 12);
  EXPECT_EQ(int(TokenKind::Cos), 15);
  EXPECT_EQ(int(TokenKind::Assign), 18);
  EXPECT_EQ(int(TokenKind::Equal), 25);
  EXPECT_EQ(int(TokenKind::Number), 26);
  EXPECT_EQ(int(TokenKind::Identifier), 27);
  EXPECT_EQ(int(TokenKind::Break), 37);
  EXPECT_EQ(int(TokenKind::Invalid), 38);
}

// A name longer than 255 characters is cut to 255. The remaining 45 letters do not become a second
// token: the next token is the number.
TEST(PictureLexer, KeepsTheFirst255CharactersOfAName) {
  std::string name(300, 'q');
  std::string text = name + " 5";
  mg_Lexer lexer(text);
  lexer.Next();
  EXPECT_EQ(lexer.token().name, std::string(255, 'q'));
  lexer.Next();
  EXPECT_EQ(lexer.token().kind, TokenKind::Number);
  EXPECT_EQ(lexer.token().value, 5.f);
}

// Each token with the place it begins at: "kind@line:column".
std::string Places(std::string_view text, mg_Position start) {
  // The start position is where the text begins in the file, so lines and columns are counted on
  // from it.
  mg_Lexer lexer(text, start);
  std::string out;
  for (int i = 0; i < 64; i++) {
    lexer.Next();
    const Token& token = lexer.token();
    std::string kind = token.kind == TokenKind::Identifier ? token.name : std::string(mg_TokenText[size_t(token.kind)]);
    out += (out.empty() ? "" : " ") + kind + "@" + std::to_string(token.where.line) + ":" +
           std::to_string(token.where.column);
    if (token.kind == TokenKind::End) break;
  }
  return out;
}

struct PlaceCase {
  std::string text;
  mg_Position start;
  std::string places;
};

// A tab counts as one column and "\r\n" advances one line. The end token sits one column past the
// last character, or at column 1 of the line after a final line feed: "\n\n" from 7:1 ends at 9:1.
const PlaceCase kPlaceCases[] = {
    {"{\n  a = 1;\n\tb\r\n}", {10, 1}, "{@10:1 a@11:3 =@11:5 number@11:7 ;@11:8 b@12:2 }@13:1 end of text@13:2"},
    {"x <= yy", {4, 6}, "x@4:6 <=@4:8 yy@4:11 end of text@4:13"},  // the body began mid-line
    {"12.5.7 sin\n\n  pi", {1, 1}, "number@1:1 sin@1:8 number@3:3 end of text@3:5"},
    {"a<b", {2, 1}, "a@2:1 <@2:2 b@2:3 end of text@2:4"},
    {"\n\n", {7, 1}, "end of text@9:1"},
};

TEST(PictureLexer, TellsWhereEachTokenBegins) {
  for (const PlaceCase& c : kPlaceCases) EXPECT_EQ(Places(c.text, c.start), c.places) << c.text;
}

// Once the text is used up, every further Next gives End again, so reading past the end stays at
// the end.
TEST(PictureLexer, RepeatsTheEndOnceTheTextIsExhausted) {
  mg_Lexer lexer("a");
  lexer.Next();
  for (int i = 0; i < 3; i++) {
    lexer.Next();
    EXPECT_EQ(lexer.token().kind, TokenKind::End);
  }
}

}  // namespace
