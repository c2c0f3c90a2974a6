// The picture language's lexer: the text of a script against the tokens it gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "picture/lexer.h"

namespace {

// The tokens up to the end of the text: kinds as written, numbers by value, names in brackets.
std::string Tokens(std::string_view text) {
  mg_SetText(text);
  std::string out;
  for (int i = 0; i < 64; i++) {
    mg_NextToken();
    if (mg_Token.kind == TokenKind::End) break;
    if (!out.empty()) out += " ";
    if (mg_Token.kind == TokenKind::Number) {
      char number[32];
      std::snprintf(number, sizeof number, "%.9g", double(mg_Token.value));
      out += number;
    } else if (mg_Token.kind == TokenKind::Identifier) {
      out += "<" + mg_Token.name + ">";
    } else {
      out += mg_TokenText[size_t(mg_Token.kind)];
    }
  }
  return out;
}

struct LexCase {
  std::string text;
  std::string tokens;
};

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

TEST(PictureLexer, KeepsTheFirst255CharactersOfAName) {
  std::string name(300, 'q');
  mg_SetText(name + " 5");
  mg_NextToken();
  EXPECT_EQ(mg_Token.name, std::string(255, 'q'));
  mg_NextToken();
  EXPECT_EQ(mg_Token.kind, TokenKind::Number);
  EXPECT_EQ(mg_Token.value, 5.f);
}

TEST(PictureLexer, RepeatsTheEndOnceTheTextIsExhausted) {
  mg_SetText("a");
  mg_NextToken();
  for (int i = 0; i < 3; i++) {
    mg_NextToken();
    EXPECT_EQ(mg_Token.kind, TokenKind::End);
  }
}

}  // namespace
