// Picture-language compiler. Sections: finding the script body; the parser, one function per
// grammar rule with the rule above it; compiling.
#include "picture/parser.h"

#include <array>
#include <cstdio>

#include "core/numbers.h"
#include "picture/error.h"
#include "picture/lexer.h"

namespace {
int64_t stepLimit = -1;  // unlimited
}  // namespace

void mg_SetStepLimit(int64_t steps) { stepLimit = steps; }

Program::Program() : runtime(std::make_unique<Runtime>()) { runtime->budget.steps = stepLimit; }
Program::~Program() { mg_Free(*this); }

void mg_Free(Program& program) {
  program.root.reset();
  program.variables.reset();
  program.out = nullptr, program.w = nullptr, program.h = nullptr;
}

// ---- Finding the script body ------------------------------------------------------------------

namespace {

// The script file is read as fgets reads it into a 256-byte buffer: pieces of at most 255 bytes,
// each ending after a line feed or where the buffer is full, each tested as a line.
constexpr size_t kLinePiece = 255;

bool ReadFile(const char* path, std::string& data) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) data.append(buffer, got);
  std::fclose(file);
  return true;
}

// The piece starting at at; as a C string it ends at a NUL byte.
size_t PieceEnd(const std::string& data, size_t at) {
  size_t end = at;
  while (end < data.size() && end - at < kLinePiece)
    if (data[end++] == '\n') break;
  return end;
}

}  // namespace

bool mg_ReadBody(std::string_view name, const char* scriptPath, std::string& body) {
  std::string data;
  if (!ReadFile(scriptPath, data)) return false;
  bool inBody = false;
  size_t start = 0;
  for (size_t at = 0, end; at < data.size(); at = end) {
    end = PieceEnd(data, at);
    std::string_view line(data.data() + at, end - at);
    line = line.substr(0, line.find('\0'));
    if (!inBody && line.starts_with(name)) {
      inBody = true;
      start = end;
    } else if (inBody && line.starts_with("};")) {
      body = data.substr(start, end - start);
      return true;
    }
  }
  return false;
}

// ---- Parser -----------------------------------------------------------------------------------

namespace {

// The variable list under construction: newest first.
std::unique_ptr<Table> mg_Variables;

[[noreturn]] void TooDeep() { mg_Error("script nests deeper than %d\n", mg_MaxNesting); }

// One level more of nesting while it lives.
class Nested {
 public:
  explicit Nested(mg_Parser& parser) : parser_(parser) {
    if (++parser_.depth > mg_MaxNesting) TooDeep();
  }
  ~Nested() { parser_.depth--; }
  Nested(const Nested&) = delete;
  Nested& operator=(const Nested&) = delete;

 private:
  mg_Parser& parser_;
};

// A new node, refused when evaluating it would recurse too deeply.
ExprPtr Bounded(ExprPtr node) {
  if (node->height() > mg_MaxNesting) TooDeep();
  return node;
}

bool At(TokenKind kind) { return mg_Token.kind == kind; }

// Consumes the token of kind, or ends with the message.
void Expect(TokenKind kind, const char* message) {
  if (!At(kind)) mg_Error("%s", message);
  mg_NextToken();
}

struct BinaryRule {
  TokenKind token;
  int level;  // 1 relation, 2 logic, 3 sum, 4 product
  BinaryKind kind;
};
constexpr std::array<BinaryRule, 15> kBinaryRules = {{
    {TokenKind::Less, 1, BinaryKind::Less},        {TokenKind::Greater, 1, BinaryKind::High},
    {TokenKind::LessEqual, 1, BinaryKind::LEqual}, {TokenKind::GreaterEqual, 1, BinaryKind::HEqual},
    {TokenKind::Equal, 1, BinaryKind::Equal},      {TokenKind::Assign, 1, BinaryKind::SetUp},
    {TokenKind::AndAnd, 2, BinaryKind::And},       {TokenKind::OrOr, 2, BinaryKind::Or},
    {TokenKind::Plus, 3, BinaryKind::Plus},        {TokenKind::Minus, 3, BinaryKind::Minus},
    {TokenKind::Times, 4, BinaryKind::Multiply},   {TokenKind::Divide, 4, BinaryKind::Divide},
    {TokenKind::Modulo, 4, BinaryKind::Modulo},    {TokenKind::Power, 4, BinaryKind::Power},
    {TokenKind::At, 4, BinaryKind::Rotation},
}};

const BinaryRule* FindBinary(int level) {
  for (const BinaryRule& rule : kBinaryRules)
    if (rule.token == mg_Token.kind && rule.level == level) return &rule;
  return nullptr;
}

struct PrefixRule {
  TokenKind token;
  UnaryKind kind;
};
constexpr std::array<PrefixRule, 5> kPrefixRules = {{
    {TokenKind::Minus, UnaryKind::UnMinus}, {TokenKind::Not, UnaryKind::Not}, {TokenKind::Sin, UnaryKind::Sinus},
    {TokenKind::Cos, UnaryKind::Cosinus},   {TokenKind::Log, UnaryKind::Logarithm},
}};

const PrefixRule* FindPrefix() {
  for (const PrefixRule& rule : kPrefixRules)
    if (rule.token == mg_Token.kind) return &rule;
  return nullptr;
}

// level -> next { operator-of-level next }, left-associative.
ExprPtr ParseLevel(mg_Parser& parser, int level, ExprPtr (*next)(mg_Parser&)) {
  ExprPtr left = next(parser);
  while (const BinaryRule* rule = FindBinary(level)) {
    mg_NextToken();
    ExprPtr right = next(parser);
    left = Bounded(mg_Binary(rule->kind, std::move(left), std::move(right), parser.runtime));
  }
  return left;
}

Table& Declared(const char* message) {
  Table* variable = mg_Find(mg_Variables.get(), mg_Token.name);
  if (!variable) mg_Error(message, mg_Token.name.c_str());
  return *variable;
}

// "[" relation [ "," relation [ "," relation ] ] "]", the "[" consumed.
ExprPtr ParseBrackets(mg_Parser& parser) {
  ExprPtr first = mg_ParseRelation(parser);
  if (At(TokenKind::CloseBracket)) {
    mg_NextToken();
    return Bounded(mg_Unary(UnaryKind::One, std::move(first), parser.runtime));
  }
  Expect(TokenKind::Comma, "expecting: ','\n");
  ExprPtr second = mg_ParseRelation(parser);
  if (At(TokenKind::CloseBracket)) {
    mg_NextToken();
    return Bounded(mg_Binary(BinaryKind::Pair, std::move(first), std::move(second), parser.runtime));
  }
  if (!At(TokenKind::Comma)) mg_Error("expecting: ']'\n");
  mg_NextToken();
  ExprPtr third = mg_ParseRelation(parser);
  Expect(TokenKind::CloseBracket, "expecting: ']'\n");
  return Bounded(mg_Triplet(std::move(first), std::move(second), std::move(third), parser.runtime));
}

ExprPtr ParsePrimaryForm(mg_Parser& parser) {
  if (const PrefixRule* rule = FindPrefix()) {
    mg_NextToken();
    return Bounded(mg_Unary(rule->kind, mg_ParsePrimary(parser), parser.runtime));
  }
  switch (mg_Token.kind) {
    case TokenKind::Number: {
      ExprPtr constant = mg_Const(mg_Token.value);
      mg_NextToken();
      return constant;
    }
    case TokenKind::Identifier: {
      ExprPtr name = mg_Ident(Declared("undeclared variable %s"));
      mg_NextToken();
      return name;
    }
    case TokenKind::Tilde: {
      mg_NextToken();
      if (!At(TokenKind::Identifier)) mg_Error("expecting stack identifier\n");
      ExprPtr depth = mg_Stack(Declared("undeclared stack variable %s"));
      mg_NextToken();
      return depth;
    }
    case TokenKind::OpenParen: {
      mg_NextToken();
      ExprPtr inner = mg_ParseRelation(parser);
      Expect(TokenKind::CloseParen, "expecting: ')'\n");
      return inner;
    }
    case TokenKind::Bar: {
      mg_NextToken();
      ExprPtr inner = mg_ParseRelation(parser);
      Expect(TokenKind::Bar, "expecting: '|'\n");
      return Bounded(mg_Unary(UnaryKind::Absolute, std::move(inner), parser.runtime));
    }
    case TokenKind::OpenBracket:
      mg_NextToken();
      return ParseBrackets(parser);
    default:
      mg_Error("strange syntax\n");
  }
}

// "(" relation ")", the condition of "if" and "while".
ExprPtr ParseCondition(mg_Parser& parser) {
  Expect(TokenKind::OpenParen, "expecting: '('\n");
  ExprPtr condition = mg_ParseRelation(parser);
  Expect(TokenKind::CloseParen, "expecting: ')'\n");
  return condition;
}

ValueType DeclaredType(TokenKind kind) {
  if (kind == TokenKind::Float) return kFloat;
  return kind == TokenKind::Vertex ? kVertex : kPicture;
}

CommandPtr ParseStatementForm(mg_Parser& parser) {
  switch (mg_Token.kind) {
    case TokenKind::OpenBrace: {
      mg_NextToken();
      CommandPtr list = mg_ParseList(parser);
      return list ? std::move(list) : mg_Empty();
    }
    case TokenKind::Semicolon:
      mg_NextToken();
      return mg_Empty();
    case TokenKind::If: {
      mg_NextToken();
      ExprPtr condition = ParseCondition(parser);
      CommandPtr thenPart = mg_ParseStatement(parser);
      CommandPtr elsePart;
      if (At(TokenKind::Else)) {
        mg_NextToken();
        elsePart = mg_ParseStatement(parser);
      } else {
        elsePart = mg_Empty();
      }
      return mg_Condition(std::move(condition), std::move(thenPart), std::move(elsePart));
    }
    case TokenKind::While: {
      mg_NextToken();
      ExprPtr condition = ParseCondition(parser);
      return mg_Cycle(std::move(condition), mg_ParseStatement(parser), parser.runtime.budget);
    }
    case TokenKind::Float:
    case TokenKind::Vertex:
    case TokenKind::Picture: {
      ValueType type = DeclaredType(mg_Token.kind);
      mg_NextToken();
      mg_ParseDeclaration(parser, type);
      return mg_Empty();
    }
    case TokenKind::Break:
      mg_NextToken();
      return mg_Break();
    default: {
      ExprPtr expression = mg_ParseRelation(parser);
      Expect(TokenKind::Semicolon, "expecting: ';'\n");
      return mg_ExprCommand(std::move(expression));
    }
  }
}

// declarator -> identifier [ "[" number "]" ]
void ParseDeclarator(ValueType type) {
  if (!At(TokenKind::Identifier)) mg_Error("invalid declaration\n");
  std::string name = mg_Token.name;
  mg_NextToken();
  int32_t capacity = 0;
  if (At(TokenKind::OpenBracket)) {
    mg_NextToken();
    if (!At(TokenKind::Number)) mg_Error("invalid stack size of %s", name.c_str());
    if (mg_Token.value >= float(mg_MaxStack + 1)) mg_Error("stack size of %s is too large", name.c_str());
    capacity = num_Trunc(mg_Token.value);
    if (capacity < 1) mg_Error("stack size of %s is too small", name.c_str());
    mg_NextToken();
    Expect(TokenKind::CloseBracket, "expecting: ']'");
  }
  std::unique_ptr<Table> variable = mg_MakeVariable(type, std::move(name), capacity);
  variable->next = std::move(mg_Variables);
  mg_Variables = std::move(variable);
}

}  // namespace

// statement -> "{" list | ";" | "if" "(" relation ")" statement [ "else" statement ]
//            | "while" "(" relation ")" statement | ("float" | "vertex" | "picture") declaration
//            | "break" | relation ";"
CommandPtr mg_ParseStatement(mg_Parser& parser) {
  Nested level(parser);
  return ParseStatementForm(parser);
}

// list -> "}" | statement list          (read as a loop: a long list nests nothing)
CommandPtr mg_ParseList(mg_Parser& parser) {
  std::unique_ptr<Block> first;
  Block* last = nullptr;
  while (!At(TokenKind::CloseBrace)) {
    auto block = std::make_unique<Block>(mg_ParseStatement(parser));
    Block* added = block.get();
    if (last) last->rest = std::move(block);
    else first = std::move(block);
    last = added;
  }
  mg_NextToken();
  return first;
}

// declaration -> declarator { "," declarator } ";"
void mg_ParseDeclaration(mg_Parser&, ValueType type) {
  for (;;) {
    ParseDeclarator(type);
    if (At(TokenKind::Semicolon)) break;
    if (!At(TokenKind::Comma)) mg_Error("expecting ',' or ';'\n");
    mg_NextToken();
  }
  mg_NextToken();
}

// relation -> logic { ("<" | ">" | "<=" | ">=" | "==" | "=") logic }
ExprPtr mg_ParseRelation(mg_Parser& parser) { return ParseLevel(parser, 1, mg_ParseLogic); }

// logic -> sum { ("&&" | "||") sum }
ExprPtr mg_ParseLogic(mg_Parser& parser) { return ParseLevel(parser, 2, mg_ParseSum); }

// sum -> product { ("+" | "-") product }
ExprPtr mg_ParseSum(mg_Parser& parser) { return ParseLevel(parser, 3, mg_ParseProduct); }

// product -> primary { ("*" | "/" | "%" | "^" | "@") primary }
ExprPtr mg_ParseProduct(mg_Parser& parser) { return ParseLevel(parser, 4, mg_ParsePrimary); }

// primary -> ("-" | "!" | "sin" | "cos" | "log") primary | number | identifier | "~" identifier
//          | "(" relation ")" | "|" relation "|" | "[" relation [ "," relation [ "," relation ] ] "]"
ExprPtr mg_ParsePrimary(mg_Parser& parser) {
  Nested level(parser);
  return ParsePrimaryForm(parser);
}

// ---- Compiling --------------------------------------------------------------------------------

namespace {

template <class Kind>
Kind* Predeclare(const char* name) {
  auto variable = std::make_unique<Kind>(name);
  Kind* made = variable.get();
  variable->next = std::move(mg_Variables);
  mg_Variables = std::move(variable);
  return made;
}

}  // namespace

Program& mg_CompileText(Program& program, std::string_view body) {
  mg_Free(program);
  mg_SetText(body);
  mg_Variables.reset();
  TPicture* out = Predeclare<TPicture>("out");
  TFloat* w = Predeclare<TFloat>("w");
  TFloat* h = Predeclare<TFloat>("h");
  mg_Parser parser{*program.runtime};
  CommandPtr root;
  try {
    mg_NextToken();
    root = mg_ParseStatement(parser);
  } catch (...) {
    root.reset();
    mg_Variables.reset();
    throw;
  }
  program.variables = std::move(mg_Variables);
  program.root = std::move(root);
  program.out = out, program.w = w, program.h = h;
  program.root->execute();
  return program;
}

Program& mg_Compile(Program& program, std::string_view name, const char* scriptPath) {
  mg_Free(program);
  std::string body;
  if (name.empty() || !mg_ReadBody(name, scriptPath, body)) return program;
  return mg_CompileText(program, body);
}
