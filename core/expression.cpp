// Expression lexer, parser and node classes. Sections: tokens and lexer; leaves; operators; parser.
#include "core/expression.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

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
  size_t start = 0;  // where the current token begins
  Token token = Token::End;
  float number = 0;
  std::string identifier;

  char Peek() const { return at < text.size() ? text[at] : '\0'; }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  // An underscore starts an identifier only where no letter or digit stands right before it.
  bool FollowsLetterOrDigit() const { return at > 0 && (IsLetter(text[at - 1]) || IsDigit(text[at - 1])); }

  void ReadNumber() {
    number = num_ReadLiteral(text, at);
    token = Token::Number;
  }

  void ReadWord() {
    identifier.clear();
    identifier += text[at++];
    for (char c = Peek(); IsLetter(c) || IsDigit(c); at++, c = Peek())
      if (identifier.size() < kMaxIdentifier) identifier += c;
    token = num_Constant(identifier, number) ? Token::Number : Token::Identifier;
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
    start = at;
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

// ---- Leaves -----------------------------------------------------------------------------------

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

// ---- Operators --------------------------------------------------------------------------------

// Evaluates a, then b, then combines their values.
template <float (*Combine)(float, float)>
float InOrder(const cExpression& a, const cExpression& b) {
  float x = a.Evaluate();
  float y = b.Evaluate();
  return Combine(x, y);
}

float Add(float x, float y) { return x + y; }
float Subtract(float x, float y) { return x - y; }
float Multiply(float x, float y) { return x * y; }
float Divide(float x, float y) { return x / y; }
// Comparisons are exact float comparisons: an operand that is not a number makes every one of
// them 0. (The picture language's <, >, <= and >= hold for such an operand instead.)
float Equal(float x, float y) { return num_Truth(x == y); }
float Less(float x, float y) { return num_Truth(x < y); }
float Greater(float x, float y) { return num_Truth(x > y); }
float LessEqual(float x, float y) { return num_Truth(x <= y); }
float GreaterEqual(float x, float y) { return num_Truth(x >= y); }
// Here b is evaluated before a; the picture language evaluates its "^" left to right like every
// other operator. The arithmetic is the same.
float Power(const cExpression& a, const cExpression& b) {
  float y = b.Evaluate();
  float x = a.Evaluate();
  return num_Power(x, y);
}
// And and or evaluate b only when a does not decide.
float And(const cExpression& a, const cExpression& b) {
  return num_Truth(num_IsTrue(a.Evaluate()) && num_IsTrue(b.Evaluate()));
}
float Or(const cExpression& a, const cExpression& b) {
  return num_Truth(num_IsTrue(a.Evaluate()) || num_IsTrue(b.Evaluate()));
}

// A two-operand operator: its token, its level (loosest first: 1 comparison, 2 logic, 3 sum,
// 4 product), its name in dumps, and how it evaluates its operands.
struct BinaryOperator {
  Token token;
  int level;
  const char* name;
  float (*apply)(const cExpression& a, const cExpression& b);
};

constexpr int kTightestLevel = 4;

constexpr std::array<BinaryOperator, 13> kBinaryOperators = {{
    {Token::Less, 1, "<", InOrder<Less>},
    {Token::Greater, 1, ">", InOrder<Greater>},
    {Token::LessEqual, 1, "<=", InOrder<LessEqual>},
    {Token::GreaterEqual, 1, ">=", InOrder<GreaterEqual>},
    {Token::Equal, 1, "=", InOrder<Equal>},
    {Token::And, 2, "&", And},
    {Token::Or, 2, "|", Or},
    {Token::Plus, 3, "+", InOrder<Add>},
    {Token::Minus, 3, "-", InOrder<Subtract>},
    {Token::Times, 4, "*", InOrder<Multiply>},
    {Token::Divide, 4, "/", InOrder<Divide>},
    {Token::Modulo, 4, "%", InOrder<num_Remainder>},
    {Token::Power, 4, "^", Power},
}};

// A one-operand operator, written before its operand.
struct PrefixOperator {
  Token token;
  const char* name;
  float (*apply)(float x);
};

constexpr std::array<PrefixOperator, 5> kPrefixOperators = {{
    {Token::Not, "!", [](float x) { return num_Truth(!num_IsTrue(x)); }},
    {Token::Minus, "neg", [](float x) { return -x; }},
    {Token::Sin, "sin", [](float x) { return float(std::sin(double(x))); }},
    {Token::Cos, "cos", [](float x) { return float(std::cos(double(x))); }},
    {Token::Log, "log", [](float x) { return float(std::log(double(x))); }},
}};

const BinaryOperator* FindBinary(Token token, int level) {
  for (const BinaryOperator& op : kBinaryOperators)
    if (op.token == token && op.level == level) return &op;
  return nullptr;
}

const PrefixOperator* FindPrefix(Token token) {
  for (const PrefixOperator& op : kPrefixOperators)
    if (op.token == token) return &op;
  return nullptr;
}

class cPrefix : public cExpression {
 public:
  cPrefix(const PrefixOperator& op, Node operand) : op_(op), operand_(std::move(operand)) {}
  float Evaluate() const override { return op_.apply(operand_->Evaluate()); }
  std::string Dump() const override { return std::string("(") + op_.name + " " + operand_->Dump() + ")"; }

 private:
  const PrefixOperator& op_;
  Node operand_;
};

class cBinary : public cExpression {
 public:
  cBinary(const BinaryOperator& op, Node left, Node right)
      : op_(op), left_(std::move(left)), right_(std::move(right)) {}
  float Evaluate() const override { return op_.apply(*left_, *right_); }
  std::string Dump() const override {
    return std::string("(") + op_.name + " " + left_->Dump() + " " + right_->Dump() + ")";
  }

 private:
  const BinaryOperator& op_;
  Node left_, right_;
};

// ---- Parser -----------------------------------------------------------------------------------

// A malformed expression: the message of the build error and where the parser stood.
struct SyntaxError {
  std::string message;
  size_t at;
};

// Turns an identifier met at a position of the text into its leaf.
using Resolve = std::function<Node(const std::string& label, size_t at)>;

class Parser {
 public:
  Parser(std::string_view text, Resolve resolve) : resolve_(std::move(resolve)) { lexer_.text = text; }

  // Raises SyntaxError for a malformed expression.
  Node ParseAll() {
    lexer_.Next();
    return ParseLevel(1).node;
  }
  const Lexer& lexer() const { return lexer_; }

 private:
  [[noreturn]] void StrangeSyntax() const { throw SyntaxError{"strange syntax", lexer_.start}; }
  [[noreturn]] void TooDeep() const {
    throw SyntaxError{"expression nests deeper than " + std::to_string(kMaxNesting), lexer_.start};
  }

  // A subtree and its height: how many nodes deep its evaluation recurses. Parsing a long chain
  // such as 1+1+1 loops, but evaluating it recurses once per operator, so the height is bounded
  // as well as the parser's own nesting.
  struct Parsed {
    Node node;
    int height;
  };
  int Above(int height) const {
    if (height >= kMaxNesting) TooDeep();
    return height + 1;
  }

  // level := next { operator-of-level next }
  Parsed ParseLevel(int level) {
    if (level > kTightestLevel) return ParsePrefix();
    Parsed left = ParseLevel(level + 1);
    while (const BinaryOperator* op = FindBinary(lexer_.token, level)) {
      lexer_.Next();
      Parsed right = ParseLevel(level + 1);
      left = {std::make_unique<cBinary>(*op, std::move(left.node), std::move(right.node)),
              Above(std::max(left.height, right.height))};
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
    if (const PrefixOperator* op = FindPrefix(lexer_.token)) {
      lexer_.Next();
      Parsed operand = ParsePrefix();
      return {std::make_unique<cPrefix>(*op, std::move(operand.node)), Above(operand.height)};
    }
    switch (lexer_.token) {
      case Token::Number: {
        Parsed leaf{std::make_unique<cConst>(lexer_.number), 1};
        lexer_.Next();
        return leaf;
      }
      case Token::Identifier: {
        Parsed leaf{resolve_(lexer_.identifier, lexer_.start), 1};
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

  Resolve resolve_;
  Lexer lexer_;
  int depth_ = 0;
};

}  // namespace

Calculator::Calculator(Definition& owner, std::string_view text) {
  definition = &owner;
  // Labels are built (or shared) as they are met, so a ':'-bound label gets a plug-in of its own.
  Resolve build = [&owner](const std::string& label, size_t) -> Node {
    return std::make_unique<cIdentifier>(plg_Get(owner.section, label), label);
  };
  try {
    root_ = Parser(text.substr(text.starts_with('[') ? 1 : 0), build).ParseAll();
  } catch (const SyntaxError& error) {
    plg_BuildError("%s", error.message.c_str());
  }
}

plg_ExpressionScan plg_ScanExpression(std::string_view text) {
  plg_ExpressionScan scan;
  Resolve note = [&scan](const std::string& label, size_t at) -> Node {
    scan.labels.push_back({label, at});
    return std::make_unique<cConst>(0.f);
  };
  Parser parser(text, note);
  size_t close = text.find(']');
  scan.closed = close != std::string_view::npos;
  try {
    parser.ParseAll();
    scan.stoppedAt = parser.lexer().start;
    scan.complete = parser.lexer().token == Token::End;
  } catch (const SyntaxError& error) {
    scan.error = error.message;
    scan.errorAt = error.at;
    scan.stoppedAt = error.at;
    scan.complete = false;
  }
  return scan;
}
