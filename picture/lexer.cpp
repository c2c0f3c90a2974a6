#include "picture/lexer.h"

#include "core/numbers.h"

const std::array<std::string_view, mg_TokenKinds> mg_TokenText = {
    "+", "-", "*", "/", "%", "^", "[", "]", "{", "}",
    "(", ")", "sin", "@", ",", "cos", "log", "<", "=", ">",
    "<=", ">=", "!", "||", "&&", "==", "number", "identifier", ";", "|",
    "~", "if", "else", "while", "float", "vertex", "picture", "break", "invalid character",
    "end of text",
};

namespace {

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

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

}  // namespace

mg_Lexer::mg_Lexer(std::string_view text, mg_Position start) : text_(text), place_(start) {}

// The next byte, or -1 at the end of the text; reading at the end moves nothing.
int mg_Lexer::Read() {
  if (at_ >= text_.size()) return -1;
  return static_cast<unsigned char>(text_[at_++]);
}

// Puts back a character that was actually read.
void mg_Lexer::PutBack(int c) {
  if (c >= 0) at_--;
}

// Counts lines and columns up to at, where the current token begins (tokens never move back).
void mg_Lexer::Locate(size_t at) {
  for (; counted_ < at; counted_++) {
    if (text_[counted_] == '\n') {
      place_.line++;
      place_.column = 1;
    } else {
      place_.column++;
    }
  }
  token_.where = place_;
}

// A letter or "_", then letters and digits ("_" ends it); reserved words become their tokens,
// "e" and "pi" numbers.
void mg_Lexer::ReadWord(int c) {
  std::string& name = token_.name;
  name.clear();
  name += char(c);
  for (c = Read(); IsLetter(c) || IsDigit(c); c = Read())
    if (name.size() < mg_MaxName) name += char(c);
  PutBack(c);
  token_.kind = num_Constant(name, token_.value) ? TokenKind::Number : TokenKind::Identifier;
  for (const Reserved& reserved : kReserved)
    if (name == reserved.word) token_.kind = reserved.kind;
}

// "<", ">", "=" and "|" take a second character when it completes a pair; "&" needs its pair.
void mg_Lexer::ReadOperator(int c) {
  int next = Read();
  switch (c) {
    case '<': token_.kind = next == '=' ? TokenKind::LessEqual : TokenKind::Less; break;
    case '>': token_.kind = next == '=' ? TokenKind::GreaterEqual : TokenKind::Greater; break;
    case '=': token_.kind = next == '=' ? TokenKind::Equal : TokenKind::Assign; break;
    case '|': token_.kind = next == '|' ? TokenKind::OrOr : TokenKind::Bar; break;
    default: token_.kind = next == '&' ? TokenKind::AndAnd : TokenKind::Invalid; return;  // '&'
  }
  bool paired = (c == '|') ? next == '|' : next == '=';
  if (!paired) PutBack(next);
}

void mg_Lexer::Next() {
  while (at_ < text_.size() && IsSpace(static_cast<unsigned char>(text_[at_]))) at_++;
  Locate(at_);
  int c = Read();
  token_.kind = TokenKind::Invalid;
  token_.value = 0;
  if (c <= 0) {
    PutBack(c);  // a NUL stays where it is: the text ends there
    token_.kind = TokenKind::End;
  } else if (IsDigit(c) || c == '.') {
    PutBack(c);
    token_.value = num_ReadLiteral(text_, at_);
    token_.kind = TokenKind::Number;
  } else if (IsLetter(c) || c == '_') {
    ReadWord(c);
  } else if (c == '<' || c == '>' || c == '=' || c == '|' || c == '&') {
    ReadOperator(c);
  } else {
    for (const Single& single : kSingles)
      if (c == single.character) token_.kind = single.kind;
  }
}
