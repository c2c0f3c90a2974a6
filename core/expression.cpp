// Expression lexer, parser and node classes. Sections: tokens and lexer; node classes; parser.
#include "core/expression.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "core/factory.h"
#include "platform/fatal.h"
#include "core/numbers.h"
#include "core/script.h"

namespace {

// ---- Tokens and lexer -------------------------------------------------------------------------

enum class Token {
  End, Plus, Minus, Times, Divide, Modulo, Power, Open, Close,
  Less, Greater, Equal, LessEqual, GreaterEqual, Not, And, Or,
  Number, Identifier, Sin, Cos, Log, Other,
};

constexpr size_t kMaxIdentifier = 255;  // characters kept of an identifier
constexpr int kMaxNesting = 200;        // parser nesting (prefixes, parentheses) and tree height

struct Lexer {
  std::string_view text;
  size_t at = 0;
  Token token = Token::End;
  float number = 0;
  std::string identifier;

  char Peek() const { return at < text.size() ? text[at] : '\0'; }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  // An underscore starts an identifier only where no letter or digit stands right before it.
  bool FollowsLetterOrDigit() const { return at > 0 && (IsLetter(text[at - 1]) || IsDigit(text[at - 1])); }

  // Digits and points: before the first point each digit d gives value * 10 + d; a point starts
  // (or restarts) the fraction at tenths. The value is a float after every digit.
  void ReadNumber() {
    number = 0;
    double divisor = 0;
    for (char c = Peek(); IsDigit(c) || c == '.'; at++, c = Peek()) {
      if (c == '.') {
        divisor = 10;
      } else if (divisor == 0) {
        number = number * 10 + float(c - '0');
      } else {
        number += float((c - '0') / divisor);
        divisor *= 10;
      }
    }
    token = Token::Number;
  }

  void ReadWord() {
    identifier.clear();
    identifier += text[at++];
    for (char c = Peek(); IsLetter(c) || IsDigit(c); at++, c = Peek())
      if (identifier.size() < kMaxIdentifier) identifier += c;
    token = Token::Identifier;
    if (identifier == "e") token = Token::Number, number = float(std::exp(1.0));
    if (identifier == "pi") token = Token::Number, number = 3.1415927f;
    if (identifier == "sin") token = Token::Sin;
    if (identifier == "cos") token = Token::Cos;
    if (identifier == "log") token = Token::Log;
  }

  Token SingleCharacter(char c) {
    static constexpr std::array<std::pair<char, Token>, 15> kSingles = {{
        {']', Token::End}, {'+', Token::Plus}, {'-', Token::Minus}, {'*', Token::Times},
        {'/', Token::Divide}, {'%', Token::Modulo}, {'^', Token::Power}, {'(', Token::Open},
        {')', Token::Close}, {'<', Token::Less}, {'>', Token::Greater}, {'=', Token::Equal},
        {'!', Token::Not}, {'&', Token::And}, {'|', Token::Or},
    }};
    for (auto [character, kind] : kSingles)
      if (c == character) return kind;
    return Token::Other;
  }

  void Next() {
    while (Peek() == ' ') at++;
    char c = Peek();
    if (c == '\0') {
      token = Token::End;
    } else if (IsDigit(c) || c == '.') {
      ReadNumber();
    } else if (IsLetter(c) || (c == '_' && !FollowsLetterOrDigit())) {
      ReadWord();
    } else {
      at++;
      token = SingleCharacter(c);
      if ((token == Token::Less || token == Token::Greater) && Peek() == '=') {
        at++;
        token = token == Token::Less ? Token::LessEqual : Token::GreaterEqual;
      }
    }
  }
};

// ---- Node classes -----------------------------------------------------------------------------

bool IsTrue(float value) { return num_Trunc(value) != 0; }
float Truth(bool value) { return value ? 1.f : 0.f; }

class cConst : public cExpression {
 public:
  explicit cConst(float value) : value_(value) {}
  float Evaluate() const override { return value_; }
  std::string Dump() const override {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(value_));
    return text;
  }

 private:
  float value_;
};

class cIdentifier : public cExpression {
 public:
  cIdentifier(PlugIn* plugIn, std::string label) : plugIn_(plugIn), label_(std::move(label)) {}
  float Evaluate() const override { return plugIn_->RequestValue(); }
  std::string Dump() const override { return "@" + label_; }

 private:
  PlugIn* plugIn_;  // belongs to its own definition
  std::string label_;
};

using Node = std::unique_ptr<cExpression>;

class cUnary : public cExpression {
 public:
  explicit cUnary(Node operand) : operand_(std::move(operand)) {}

 protected:
  Node operand_;
};

// One-operand nodes differ only in their function of x: Op gives it and its name.
template <class Op>
class cUnaryOp : public cUnary {
 public:
  using cUnary::cUnary;
  float Evaluate() const override { return Op::Apply(operand_->Evaluate()); }
  std::string Dump() const override { return std::string("(") + Op::kName + " " + operand_->Dump() + ")"; }
};

struct NegateOp { static constexpr const char* kName = "neg"; static float Apply(float x) { return -x; } };
struct NotOp { static constexpr const char* kName = "!"; static float Apply(float x) { return Truth(!IsTrue(x)); } };
struct SinOp { static constexpr const char* kName = "sin"; static float Apply(float x) { return float(std::sin(double(x))); } };
struct CosOp { static constexpr const char* kName = "cos"; static float Apply(float x) { return float(std::cos(double(x))); } };
struct LogOp { static constexpr const char* kName = "log"; static float Apply(float x) { return float(std::log(double(x))); } };

using cUnMinus = cUnaryOp<NegateOp>;
using cNot = cUnaryOp<NotOp>;
using cSinus = cUnaryOp<SinOp>;
using cCosinus = cUnaryOp<CosOp>;
using cLogarithm = cUnaryOp<LogOp>;

class cBinary : public cExpression {
 public:
  cBinary(Node left, Node right) : left_(std::move(left)), right_(std::move(right)) {}

 protected:
  Node left_, right_;
};

// Two-operand nodes: Op::Apply gets both operands and evaluates them itself, a before b unless it
// says otherwise (the power evaluates b first; and/or skip b when a decides).
template <class Op>
class cBinaryOp : public cBinary {
 public:
  using cBinary::cBinary;
  float Evaluate() const override { return Op::Apply(*left_, *right_); }
  std::string Dump() const override {
    return std::string("(") + Op::kName + " " + left_->Dump() + " " + right_->Dump() + ")";
  }
};

// Evaluates a, then b, then combines them.
template <class Combine>
float InOrder(const cExpression& a, const cExpression& b, Combine combine) {
  float x = a.Evaluate();
  float y = b.Evaluate();
  return combine(x, y);
}

struct PlusOp { static constexpr const char* kName = "+";
  static float Apply(const cExpression& a, const cExpression& b) { return InOrder(a, b, [](float x, float y) { return x + y; }); } };
struct MinusOp { static constexpr const char* kName = "-";
  static float Apply(const cExpression& a, const cExpression& b) { return InOrder(a, b, [](float x, float y) { return x - y; }); } };
struct MultiplyOp { static constexpr const char* kName = "*";
  static float Apply(const cExpression& a, const cExpression& b) { return InOrder(a, b, [](float x, float y) { return x * y; }); } };
struct DivideOp { static constexpr const char* kName = "/";
  static float Apply(const cExpression& a, const cExpression& b) { return InOrder(a, b, [](float x, float y) { return x / y; }); } };
// Integer remainder of the truncated operands, with the sign of a; a divisor of 0 (or -1, whose
// quotient may not fit) gives 0.
struct ModuloOp { static constexpr const char* kName = "%";
  static float Apply(const cExpression& a, const cExpression& b) {
    return InOrder(a, b, [](float x, float y) {
      int32_t n = num_Trunc(x), d = num_Trunc(y);
      return (d == 0 || d == -1) ? 0.f : float(n % d);
    });
  } };
// exp(b * ln a) in double precision; b is evaluated first.
struct PowerOp { static constexpr const char* kName = "^";
  static float Apply(const cExpression& a, const cExpression& b) {
    float y = b.Evaluate();
    float x = a.Evaluate();
    return float(std::exp(double(y) * std::log(double(x))));
  } };
struct AndOp { static constexpr const char* kName = "&";
  static float Apply(const cExpression& a, const cExpression& b) { return Truth(IsTrue(a.Evaluate()) && IsTrue(b.Evaluate())); } };
struct OrOp { static constexpr const char* kName = "|";
  static float Apply(const cExpression& a, const cExpression& b) { return Truth(IsTrue(a.Evaluate()) || IsTrue(b.Evaluate())); } };
struct EqualOp { static constexpr const char* kName = "=";
  static float Apply(const cExpression& a, const cExpression& b) { return InOrder(a, b, [](float x, float y) { return Truth(x == y); }); } };
struct LessOp { static constexpr const char* kName = "<";
  static float Apply(const cExpression& a, const cExpression& b) { return InOrder(a, b, [](float x, float y) { return Truth(x < y); }); } };
struct HighOp { static constexpr const char* kName = ">";
  static float Apply(const cExpression& a, const cExpression& b) { return InOrder(a, b, [](float x, float y) { return Truth(x > y); }); } };
struct LEqualOp { static constexpr const char* kName = "<=";
  static float Apply(const cExpression& a, const cExpression& b) { return InOrder(a, b, [](float x, float y) { return Truth(x <= y); }); } };
struct HEqualOp { static constexpr const char* kName = ">=";
  static float Apply(const cExpression& a, const cExpression& b) { return InOrder(a, b, [](float x, float y) { return Truth(x >= y); }); } };

using cPlus = cBinaryOp<PlusOp>;
using cMinus = cBinaryOp<MinusOp>;
using cMultiply = cBinaryOp<MultiplyOp>;
using cDivide = cBinaryOp<DivideOp>;
using cModulo = cBinaryOp<ModuloOp>;
using cPower = cBinaryOp<PowerOp>;
using cAnd = cBinaryOp<AndOp>;
using cOr = cBinaryOp<OrOp>;
using cEqual = cBinaryOp<EqualOp>;
using cLess = cBinaryOp<LessOp>;
using cHigh = cBinaryOp<HighOp>;
using cLEqual = cBinaryOp<LEqualOp>;
using cHEqual = cBinaryOp<HEqualOp>;

// ---- Parser -----------------------------------------------------------------------------------

using BinaryMaker = Node (*)(Node, Node);
using UnaryMaker = Node (*)(Node);

template <class Kind>
Node MakeBinary(Node left, Node right) { return std::make_unique<Kind>(std::move(left), std::move(right)); }
template <class Kind>
Node MakeUnary(Node operand) { return std::make_unique<Kind>(std::move(operand)); }

// Two-operand levels, loosest first: 1 comparison, 2 logic, 3 sum, 4 product.
struct BinaryRule {
  Token token;
  int level;
  BinaryMaker make;
};

constexpr int kTightestLevel = 4;

constexpr std::array<BinaryRule, 13> kBinaryRules = {{
    {Token::Less, 1, MakeBinary<cLess>},        {Token::Greater, 1, MakeBinary<cHigh>},
    {Token::LessEqual, 1, MakeBinary<cLEqual>}, {Token::GreaterEqual, 1, MakeBinary<cHEqual>},
    {Token::Equal, 1, MakeBinary<cEqual>},      {Token::And, 2, MakeBinary<cAnd>},
    {Token::Or, 2, MakeBinary<cOr>},            {Token::Plus, 3, MakeBinary<cPlus>},
    {Token::Minus, 3, MakeBinary<cMinus>},      {Token::Times, 4, MakeBinary<cMultiply>},
    {Token::Divide, 4, MakeBinary<cDivide>},    {Token::Modulo, 4, MakeBinary<cModulo>},
    {Token::Power, 4, MakeBinary<cPower>},
}};

constexpr std::array<std::pair<Token, UnaryMaker>, 5> kPrefixRules = {{
    {Token::Not, MakeUnary<cNot>}, {Token::Minus, MakeUnary<cUnMinus>}, {Token::Sin, MakeUnary<cSinus>},
    {Token::Cos, MakeUnary<cCosinus>}, {Token::Log, MakeUnary<cLogarithm>},
}};

const BinaryRule* FindBinary(Token token, int level) {
  for (const BinaryRule& rule : kBinaryRules)
    if (rule.token == token && rule.level == level) return &rule;
  return nullptr;
}

UnaryMaker FindPrefix(Token token) {
  for (auto [kind, make] : kPrefixRules)
    if (kind == token) return make;
  return nullptr;
}

class Parser {
 public:
  Parser(Definition& owner, std::string_view text) : owner_(owner) { lexer_.text = text; }

  Node ParseAll() {
    lexer_.Next();
    return ParseLevel(1).node;
  }

 private:
  [[noreturn]] static void StrangeSyntax() { plg_BuildError("strange syntax"); }
  [[noreturn]] static void TooDeep() { plg_BuildError("expression nests deeper than %d", kMaxNesting); }

  // A subtree and its height: how many nodes deep its evaluation recurses. Parsing a long chain
  // such as 1+1+1 loops, but evaluating it recurses once per operator, so the height is bounded
  // as well as the parser's own nesting.
  struct Parsed {
    Node node;
    int height;
  };
  static int Above(int height) {
    if (height >= kMaxNesting) TooDeep();
    return height + 1;
  }

  // level := next { operator-of-level next }
  Parsed ParseLevel(int level) {
    if (level > kTightestLevel) return ParsePrefix();
    Parsed left = ParseLevel(level + 1);
    while (const BinaryRule* rule = FindBinary(lexer_.token, level)) {
      lexer_.Next();
      Parsed right = ParseLevel(level + 1);
      left = {rule->make(std::move(left.node), std::move(right.node)), Above(std::max(left.height, right.height))};
    }
    return left;
  }

  // prefix := ("!" | "-" | "sin" | "cos" | "log") prefix | number | identifier | "(" comparison ")"
  Parsed ParsePrefix() {
    if (++depth_ > kMaxNesting) TooDeep();
    Parsed parsed = ParsePrefixForm();
    depth_--;
    return parsed;
  }

  Parsed ParsePrefixForm() {
    if (UnaryMaker make = FindPrefix(lexer_.token)) {
      lexer_.Next();
      Parsed operand = ParsePrefix();
      return {make(std::move(operand.node)), Above(operand.height)};
    }
    switch (lexer_.token) {
      case Token::Number: {
        Parsed leaf{std::make_unique<cConst>(lexer_.number), 1};
        lexer_.Next();
        return leaf;
      }
      case Token::Identifier: {
        std::string label = lexer_.identifier;
        Parsed leaf{std::make_unique<cIdentifier>(plg_Get(owner_.section, label), label), 1};
        lexer_.Next();
        return leaf;
      }
      case Token::Open: {
        lexer_.Next();
        Parsed inner = ParseLevel(1);
        if (lexer_.token != Token::Close) StrangeSyntax();
        lexer_.Next();
        return inner;
      }
      default:
        StrangeSyntax();
    }
  }

  Definition& owner_;
  Lexer lexer_;
  int depth_ = 0;
};

}  // namespace

Calculator::Calculator(Definition& owner, std::string_view text) {
  definition = &owner;
  root_ = Parser(owner, text.substr(text.starts_with('[') ? 1 : 0)).ParseAll();
}
