#include "picture/lexer.h"

#include <cmath>

Token mg_Token;

const std::array<std::string_view, mg_TokenKinds> mg_TokenText = {
    "+", "-", "*", "/", "%", "^", "[", "]", "{", "}",
    "(", ")", "sin", "@", ",", "cos", "log", "<", "=", ">",
    "<=", ">=", "!", "||", "&&", "==", "number", "identifier", ";", "|",
    "~", "if", "else", "while", "float", "vertex", "picture", "break", "invalid character",
    "end of text",
};

namespace {

// The section text and the read position: the lexer's module-wide state.
std::string sectionText;
size_t readPosition = 0;

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The next byte, or -1 at the end of the text; reading at the end moves nothing.
int Read() {
  if (readPosition >= sectionText.size()) return -1;
  return static_cast<unsigned char>(sectionText[readPosition++]);
}
// Puts back a character that was actually read.
void PutBack(int c) {
  if (c >= 0) readPosition--;
}

struct Single {
  char character;
  TokenKind kind;
};
constexpr std::array<Single, 17> kSingles = {{
    {'+', TokenKind::Plus}, {'-', TokenKind::Minus}, {'*', TokenKind::Times}, {'/', TokenKind::Divide},
    {'%', TokenKind::Modulo}, {'^', TokenKind::Power}, {'[', TokenKind::OpenBracket},
    {']', TokenKind::CloseBracket}, {'{', TokenKind::OpenBrace}, {'}', TokenKind::CloseBrace},
    {'(', TokenKind::OpenParen}, {')', TokenKind::CloseParen}, {'@', TokenKind::At},
    {',', TokenKind::Comma}, {';', TokenKind::Semicolon}, {'~', TokenKind::Tilde}, {'!', TokenKind::Not},
}};

struct Reserved {
  std::string_view word;
  TokenKind kind;
};
constexpr std::array<Reserved, 10> kReserved = {{
    {"log", TokenKind::Log}, {"cos", TokenKind::Cos}, {"sin", TokenKind::Sin}, {"if", TokenKind::If},
    {"else", TokenKind::Else}, {"while", TokenKind::While}, {"break", TokenKind::Break},
    {"float", TokenKind::Float}, {"vertex", TokenKind::Vertex}, {"picture", TokenKind::Picture},
}};

// Digits and points, the value a float updated digit by digit: before the first point
// value * 10 + d; every point (re)starts the fraction at tenths, each digit adding d / divisor.
void ReadNumber(int c) {
  float value = 0;
  double divisor = 0;
  for (; IsDigit(c) || c == '.'; c = Read()) {
    if (c == '.') {
      divisor = 10;
    } else if (divisor == 0) {
      value = value * 10 + float(c - '0');
    } else {
      value += float((c - '0') / divisor);
      divisor *= 10;
    }
  }
  PutBack(c);
  mg_Token.kind = TokenKind::Number;
  mg_Token.value = value;
}

// A letter or "_", then letters and digits ("_" ends it); reserved words become their tokens,
// "e" and "pi" numbers.
void ReadWord(int c) {
  std::string& name = mg_Token.name;
  name.clear();
  name += char(c);
  for (c = Read(); IsLetter(c) || IsDigit(c); c = Read())
    if (name.size() < mg_MaxName) name += char(c);
  PutBack(c);
  mg_Token.kind = TokenKind::Identifier;
  if (name == "e") mg_Token.kind = TokenKind::Number, mg_Token.value = float(std::exp(1.0));
  if (name == "pi") mg_Token.kind = TokenKind::Number, mg_Token.value = 3.1415927f;
  for (const Reserved& reserved : kReserved)
    if (name == reserved.word) mg_Token.kind = reserved.kind;
}

// "<", ">", "=" and "|" take a second character when it completes a pair; "&" needs its pair.
void ReadOperator(int c) {
  int next = Read();
  switch (c) {
    case '<': mg_Token.kind = next == '=' ? TokenKind::LessEqual : TokenKind::Less; break;
    case '>': mg_Token.kind = next == '=' ? TokenKind::GreaterEqual : TokenKind::Greater; break;
    case '=': mg_Token.kind = next == '=' ? TokenKind::Equal : TokenKind::Assign; break;
    case '|': mg_Token.kind = next == '|' ? TokenKind::OrOr : TokenKind::Bar; break;
    default: mg_Token.kind = next == '&' ? TokenKind::AndAnd : TokenKind::Invalid; return;  // '&'
  }
  bool paired = (c == '|') ? next == '|' : next == '=';
  if (!paired) PutBack(next);
}

}  // namespace

void mg_SetText(std::string_view text) {
  sectionText.assign(text);
  readPosition = 0;
  mg_Token = Token();
}

void mg_NextToken() {
  int c = Read();
  while (IsSpace(c)) c = Read();
  mg_Token.kind = TokenKind::Invalid;
  mg_Token.value = 0;
  if (c <= 0) {
    PutBack(c);  // a NUL stays where it is: the text ends there
    mg_Token.kind = TokenKind::End;
  } else if (IsDigit(c) || c == '.') {
    ReadNumber(c);
  } else if (IsLetter(c) || c == '_') {
    ReadWord(c);
  } else if (c == '<' || c == '>' || c == '=' || c == '|' || c == '&') {
    ReadOperator(c);
  } else {
    for (const Single& single : kSingles)
      if (c == single.character) mg_Token.kind = single.kind;
  }
}
