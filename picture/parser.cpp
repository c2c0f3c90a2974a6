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

// Where the byte at offset stands in data: lines and columns counted from 1.
mg_Position PlaceOf(const std::string& data, size_t offset) {
  mg_Position place{1, 1};
  for (size_t at = 0; at < offset; at++) {
    if (data[at] == '\n') place.line++, place.column = 1;
    else place.column++;
  }
  return place;
}

}  // namespace

bool mg_ReadBody(std::string_view name, const char* scriptPath, std::string& body, mg_Position* start) {
  std::string data;
  if (!ReadFile(scriptPath, data)) return false;
  bool inBody = false;
  size_t begin = 0;
  for (size_t at = 0, end; at < data.size(); at = end) {
    end = PieceEnd(data, at);
    std::string_view line(data.data() + at, end - at);
    line = line.substr(0, line.find('\0'));
    if (!inBody && line.starts_with(name)) {
      inBody = true;
      begin = end;
    } else if (inBody && line.starts_with("};")) {
      body = data.substr(begin, end - begin);
      if (start) *start = PlaceOf(data, begin);
      return true;
    }
  }
  return false;
}

// ---- Parser -----------------------------------------------------------------------------------

namespace {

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

const BinaryRule* FindBinary(TokenKind token, int level) {
  for (const BinaryRule& rule : kBinaryRules)
    if (rule.token == token && rule.level == level) return &rule;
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

const PrefixRule* FindPrefix(TokenKind token) {
  for (const PrefixRule& rule : kPrefixRules)
    if (rule.token == token) return &rule;
  return nullptr;
}

ValueType DeclaredType(TokenKind kind) {
  if (kind == TokenKind::Float) return kFloat;
  return kind == TokenKind::Vertex ? kVertex : kPicture;
}

// One compilation: the lexer with the current token, the variable list under construction
// (newest first), the runtime the new nodes belong to and the nesting under way. Every parse
// operation starts at the current token and leaves the first token after its construct current;
// an error is raised at the place of the token the parser stopped at.
class Parser {
 public:
  Parser(std::string_view body, mg_Position start, Runtime& runtime) : lexer_(body, start), runtime_(runtime) {}

  // A variable made before parsing starts (out, w, h).
  template <class Kind>
  Kind* Predeclare(const char* name) {
    auto variable = std::make_unique<Kind>(name);
    Kind* made = variable.get();
    Declare(std::move(variable));
    return made;
  }

  // body -> statement            (anything after it is never read)
  CommandPtr ParseBody() {
    lexer_.Next();
    return ParseStatement();
  }

  std::unique_ptr<Table> TakeVariables() { return std::move(variables_); }

 private:
  // One level more of nesting while it lives.
  class Nested {
   public:
    explicit Nested(Parser& parser) : parser_(parser) {
      if (++parser_.depth_ > mg_MaxNesting) parser_.TooDeep();
    }
    ~Nested() { parser_.depth_--; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

   private:
    Parser& parser_;
  };

  const Token& token() const { return lexer_.token(); }
  bool At(TokenKind kind) const { return token().kind == kind; }
  void Next() { lexer_.Next(); }

  // message may hold one %s, for the name it is given.
  [[noreturn]] void Fail(const char* message, const std::string& name = {}) const {
    mg_ErrorAt(token().where, message, name.c_str());
  }
  [[noreturn]] void TooDeep() const { mg_ErrorAt(token().where, "script nests deeper than %d\n", mg_MaxNesting); }

  // Consumes the token of kind, or ends with the message.
  void Expect(TokenKind kind, const char* message) {
    if (!At(kind)) Fail(message);
    Next();
  }

  // A new node, refused when evaluating it would recurse too deeply.
  ExprPtr Bounded(ExprPtr node) const {
    if (node->height() > mg_MaxNesting) TooDeep();
    return node;
  }

  void Declare(std::unique_ptr<Table> variable) {
    variable->next = std::move(variables_);
    variables_ = std::move(variable);
  }

  // The variable the current identifier names, found from the newest declaration back.
  Table& Declared(const char* message) const {
    Table* variable = mg_Find(variables_.get(), token().name);
    if (!variable) Fail(message, token().name);
    return *variable;
  }

  // ---- Statements ----

  // statement -> "{" list | ";" | if | while | ("float" | "vertex" | "picture") declaration
  //            | "break" | relation ";"
  CommandPtr ParseStatement() {
    Nested level(*this);
    mg_Position where = token().where;
    CommandPtr statement = ParseStatementForm();
    statement->where = where;
    return statement;
  }

  CommandPtr ParseStatementForm() {
    switch (token().kind) {
      case TokenKind::OpenBrace: {
        Next();
        CommandPtr list = ParseList();
        return list ? std::move(list) : mg_Empty();
      }
      case TokenKind::Semicolon: Next(); return mg_Empty();
      case TokenKind::If: return ParseIf();
      case TokenKind::While: return ParseWhile();
      case TokenKind::Float:
      case TokenKind::Vertex:
      case TokenKind::Picture: {
        ValueType type = DeclaredType(token().kind);
        Next();
        ParseDeclaration(type);
        return mg_Empty();
      }
      case TokenKind::Break: Next(); return mg_Break();
      default: {
        ExprPtr expression = ParseRelation();
        Expect(TokenKind::Semicolon, "expecting: ';'\n");
        return mg_ExprCommand(std::move(expression));
      }
    }
  }

  // list -> "}" | statement list          (read as a loop: a long list nests nothing)
  CommandPtr ParseList() {
    std::unique_ptr<Block> first;
    Block* last = nullptr;
    while (!At(TokenKind::CloseBrace)) {
      auto block = std::make_unique<Block>(ParseStatement());
      Block* added = block.get();
      if (last) last->rest = std::move(block);
      else first = std::move(block);
      last = added;
    }
    Next();
    return first;
  }

  // if -> "if" condition statement [ "else" statement ]
  CommandPtr ParseIf() {
    Next();
    ExprPtr condition = ParseCondition();
    CommandPtr thenPart = ParseStatement();
    CommandPtr elsePart;
    if (At(TokenKind::Else)) {
      Next();
      elsePart = ParseStatement();
    } else {
      elsePart = mg_Empty();
    }
    return mg_Condition(std::move(condition), std::move(thenPart), std::move(elsePart));
  }

  // while -> "while" condition statement
  CommandPtr ParseWhile() {
    Next();
    ExprPtr condition = ParseCondition();
    return mg_Cycle(std::move(condition), ParseStatement(), runtime_.budget);
  }

  // condition -> "(" relation ")"
  ExprPtr ParseCondition() {
    Expect(TokenKind::OpenParen, "expecting: '('\n");
    ExprPtr condition = ParseRelation();
    Expect(TokenKind::CloseParen, "expecting: ')'\n");
    return condition;
  }

  // declaration -> declarator { "," declarator } ";"
  void ParseDeclaration(ValueType type) {
    for (;;) {
      ParseDeclarator(type);
      if (At(TokenKind::Semicolon)) break;
      if (!At(TokenKind::Comma)) Fail("expecting ',' or ';'\n");
      Next();
    }
    Next();
  }

  // declarator -> identifier [ "[" number "]" ]
  void ParseDeclarator(ValueType type) {
    if (!At(TokenKind::Identifier)) Fail("invalid declaration\n");
    std::string name = token().name;
    Next();
    int32_t capacity = 0;
    if (At(TokenKind::OpenBracket)) {
      Next();
      capacity = ParseStackSize(name);
    }
    Declare(mg_MakeVariable(type, std::move(name), capacity));
  }

  // size -> number "]"              (the number truncated toward zero, at least 1)
  int32_t ParseStackSize(const std::string& name) {
    if (!At(TokenKind::Number)) Fail("invalid stack size of %s", name);
    if (token().value >= float(mg_MaxStack + 1)) Fail("stack size of %s is too large", name);
    int32_t capacity = num_Trunc(token().value);
    if (capacity < 1) Fail("stack size of %s is too small", name);
    Next();
    Expect(TokenKind::CloseBracket, "expecting: ']'");
    return capacity;
  }

  // ---- Expressions ----

  // level -> next { operator-of-level next }, left-associative.
  ExprPtr ParseLevel(int level, ExprPtr (Parser::*next)()) {
    ExprPtr left = (this->*next)();
    while (const BinaryRule* rule = FindBinary(token().kind, level)) {
      Next();
      ExprPtr right = (this->*next)();
      left = Bounded(mg_Binary(rule->kind, std::move(left), std::move(right), runtime_));
    }
    return left;
  }

  // relation -> logic { ("<" | ">" | "<=" | ">=" | "==" | "=") logic }
  ExprPtr ParseRelation() { return ParseLevel(1, &Parser::ParseLogic); }

  // logic -> sum { ("&&" | "||") sum }
  ExprPtr ParseLogic() { return ParseLevel(2, &Parser::ParseSum); }

  // sum -> product { ("+" | "-") product }
  ExprPtr ParseSum() { return ParseLevel(3, &Parser::ParseProduct); }

  // product -> primary { ("*" | "/" | "%" | "^" | "@") primary }
  ExprPtr ParseProduct() { return ParseLevel(4, &Parser::ParsePrimary); }

  // primary -> ("-" | "!" | "sin" | "cos" | "log") primary | number | identifier | "~" identifier
  //          | "(" relation ")" | "|" relation "|" | "[" relation [ "," relation [ "," relation ] ] "]"
  ExprPtr ParsePrimary() {
    Nested level(*this);
    if (const PrefixRule* rule = FindPrefix(token().kind)) {
      Next();
      return Bounded(mg_Unary(rule->kind, ParsePrimary(), runtime_));
    }
    switch (token().kind) {
      case TokenKind::Number: return ParseNumber();
      case TokenKind::Identifier: return ParseName();
      case TokenKind::Tilde: return ParseDepth();
      case TokenKind::OpenParen: return ParseParentheses();
      case TokenKind::Bar: return ParseAbsolute();
      case TokenKind::OpenBracket: Next(); return ParseBrackets();
      default: Fail("strange syntax\n");
    }
  }

  // number
  ExprPtr ParseNumber() {
    ExprPtr constant = mg_Const(token().value);
    Next();
    return constant;
  }

  // identifier                      (declared earlier in the text)
  ExprPtr ParseName() {
    ExprPtr name = mg_Ident(Declared("undeclared variable %s"));
    Next();
    return name;
  }

  // "~" identifier
  ExprPtr ParseDepth() {
    Next();
    if (!At(TokenKind::Identifier)) Fail("expecting stack identifier\n");
    ExprPtr depth = mg_Stack(Declared("undeclared stack variable %s"));
    Next();
    return depth;
  }

  // "(" relation ")"                (no node of its own)
  ExprPtr ParseParentheses() {
    Next();
    ExprPtr inner = ParseRelation();
    Expect(TokenKind::CloseParen, "expecting: ')'\n");
    return inner;
  }

  // "|" relation "|"
  ExprPtr ParseAbsolute() {
    Next();
    ExprPtr inner = ParseRelation();
    Expect(TokenKind::Bar, "expecting: '|'\n");
    return Bounded(mg_Unary(UnaryKind::Absolute, std::move(inner), runtime_));
  }

  // "[" relation [ "," relation [ "," relation ] ] "]", the "[" consumed.
  ExprPtr ParseBrackets() {
    ExprPtr first = ParseRelation();
    if (At(TokenKind::CloseBracket)) {
      Next();
      return Bounded(mg_Unary(UnaryKind::One, std::move(first), runtime_));
    }
    Expect(TokenKind::Comma, "expecting: ','\n");
    ExprPtr second = ParseRelation();
    if (At(TokenKind::CloseBracket)) {
      Next();
      return Bounded(mg_Binary(BinaryKind::Pair, std::move(first), std::move(second), runtime_));
    }
    if (!At(TokenKind::Comma)) Fail("expecting: ']'\n");
    Next();
    ExprPtr third = ParseRelation();
    Expect(TokenKind::CloseBracket, "expecting: ']'\n");
    return Bounded(mg_Triplet(std::move(first), std::move(second), std::move(third), runtime_));
  }

  mg_Lexer lexer_;
  Runtime& runtime_;
  std::unique_ptr<Table> variables_;
  int depth_ = 0;
};

}  // namespace

// ---- Compiling --------------------------------------------------------------------------------

Program& mg_CompileText(Program& program, std::string_view body, mg_Position start) {
  mg_Free(program);
  Parser parser(body, start, *program.runtime);
  TPicture* out = parser.Predeclare<TPicture>("out");
  TFloat* w = parser.Predeclare<TFloat>("w");
  TFloat* h = parser.Predeclare<TFloat>("h");
  CommandPtr root = parser.ParseBody();
  program.variables = parser.TakeVariables();
  program.root = std::move(root);
  program.out = out, program.w = w, program.h = h;
  program.body = start;
  mg_Execute(*program.root);
  return program;
}

Program& mg_Compile(Program& program, std::string_view name, const char* scriptPath) {
  mg_Free(program);
  std::string body;
  mg_Position start;
  if (name.empty() || !mg_ReadBody(name, scriptPath, body, &start)) return program;
  return mg_CompileText(program, body, start);
}
