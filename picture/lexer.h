// The picture language's lexer. It splits a script body into tokens one at a time, on request,
// each with the place in the script file where it begins. A lexer reads one text, which its
// owner (the parser) keeps alive, and holds the read position and the current token; there is
// no module-wide state. Bytes are read, never decoded; a character that starts no token is the
// invalid token, and the end of the text (or a NUL byte in it) is the end token, which every
// further request repeats. Numbers are read by num_ReadLiteral, the rule bracketed expressions
// share.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "picture/error.h"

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
  float value = 0;     // a number token's value (single precision, as read digit by digit)
  std::string name;    // an identifier's text, at most mg_MaxName characters
  mg_Position where;   // where its first character stands in the script file
};

class mg_Lexer {
 public:
  // text is the script body; start is where its first byte stands in the script file.
  explicit mg_Lexer(std::string_view text, mg_Position start = {1, 1});

  // Reads the next token at the read position into token().
  void Next();
  const Token& token() const { return token_; }

 private:
  int Read();
  void PutBack(int c);
  void Locate(size_t at);
  void ReadWord(int c);
  void ReadOperator(int c);

  std::string_view text_;
  size_t at_ = 0;  // the read position
  Token token_;
  // The place of text_[counted_]; Locate moves it on to each token's start.
  size_t counted_ = 0;
  mg_Position place_;
};
