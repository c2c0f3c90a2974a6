// The picture language's lexer. It splits the script body into tokens one at a time, on request,
// into the current token. Its state is module-wide and serves one compilation at a time: the
// section text (the body's bytes, copied in), the read position and the current token. Bytes are
// read, never decoded; a character that starts no token is the invalid token, and the end of the
// text (or a NUL byte in it) is the end token, which every further request repeats.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Token kinds in their fixed order; the codes are part of the language's definition.
enum class TokenKind : int32_t {
  Plus, Minus, Times, Divide, Modulo, Power, OpenBracket, CloseBracket, OpenBrace, CloseBrace,
  OpenParen, CloseParen, Sin, At, Comma, Cos, Log, Less, Assign, Greater,
  LessEqual, GreaterEqual, Not, OrOr, AndAnd, Equal, Number, Identifier, Semicolon, Bar,
  Tilde, If, Else, While, Float, Vertex, Picture, Break, Invalid,
  End,  // the text is exhausted
};
inline constexpr size_t mg_TokenKinds = size_t(TokenKind::End) + 1;

// How each kind is written, for messages and dumps.
extern const std::array<std::string_view, mg_TokenKinds> mg_TokenText;

inline constexpr size_t mg_MaxName = 255;  // characters kept of an identifier

struct Token {
  TokenKind kind = TokenKind::End;
  float value = 0;   // a number token's value (single precision, as read digit by digit)
  std::string name;  // an identifier's text, at most mg_MaxName characters
};

// The current token: what mg_NextToken read last.
extern Token mg_Token;

// Makes text the section text and moves the read position to its start.
void mg_SetText(std::string_view text);
// Reads the next token at the read position into mg_Token.
void mg_NextToken();
