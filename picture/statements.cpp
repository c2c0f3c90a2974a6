#include "picture/statements.h"

#include "picture/error.h"

Block::~Block() {
  std::unique_ptr<Block> next = std::move(rest);
  while (next) next = std::move(next->rest);
}

// Each statement of a list gives its place to an error raised while it runs. One try encloses
// the whole loop, because a try around every statement's own work costs each statement a few
// instructions; so an unbraced part of "if" or "while" is placed at its "if" or "while".
int Block::execute() {
  Block* block = this;
  try {
    for (; block; block = block->rest.get())
      if (block->first_->execute()) return 1;
  } catch (mg_ScriptError& error) {
    error.Locate(block->first_->where);
    throw;
  }
  return 0;
}

std::string Block::Dump() const {
  std::string text = "{";
  for (const Block* block = this; block; block = block->rest.get()) text += " " + block->first_->Dump();
  return text + " }";
}

namespace {

// Runs the work of a statement; a script error raised in it that has no place yet takes the
// statement's, so the innermost statement that gives its place wins.
template <class Work>
auto Located(const Command& statement, Work work) {
  try {
    return work();
  } catch (mg_ScriptError& error) {
    error.Locate(statement.where);
    throw;
  }
}

class Empty final : public Command {
 public:
  int execute() override { return 0; }
  std::string Dump() const override { return ";"; }
};

class Break final : public Command {
 public:
  int execute() override { return 1; }
  std::string Dump() const override { return "break"; }
};

// A condition: its float value is compared with 0, or a plain comparison is checked in place. Not
// num_IsTrue's truncation, which "!", "&&" and "||" use: 0.5 is a true condition but a false
// operand of "&&".
class Test {
 public:
  explicit Test(ExprPtr condition) : condition_(std::move(condition)), plain_(condition_->comparesPlain(comparison_)) {}
  // A condition's own error (an operand of the wrong type, say) is given the statement's place.
  bool Holds(const Command& statement) const {
    if (plain_) return mg_Holds(comparison_);
    return Located(statement, [this] { return condition_->evalFloat() != 0; });
  }
  std::string Dump() const { return condition_->Dump(); }

 private:
  ExprPtr condition_;
  FloatComparison comparison_;
  bool plain_;
};

class Condition final : public Command {
 public:
  Condition(ExprPtr condition, CommandPtr thenPart, CommandPtr elsePart)
      : condition_(std::move(condition)), then_(std::move(thenPart)), else_(std::move(elsePart)) {}
  int execute() override { return condition_.Holds(*this) ? then_->execute() : else_->execute(); }
  std::string Dump() const override {
    return "if " + condition_.Dump() + " " + then_->Dump() + " else " + else_->Dump();
  }

 private:
  Test condition_;
  CommandPtr then_, else_;
};

class Cycle final : public Command {
 public:
  Cycle(ExprPtr condition, CommandPtr body, mg_Budget& budget)
      : condition_(std::move(condition)), body_(std::move(body)), budget_(budget) {}
  int execute() override {
    return Located(*this, [this] {
      while (condition_.Holds(*this)) {
        budget_.Spend();
        if (body_->execute()) break;
      }
      return 0;
    });
  }
  std::string Dump() const override { return "while " + condition_.Dump() + " " + body_->Dump(); }

 private:
  Test condition_;
  CommandPtr body_;
  mg_Budget& budget_;
};

// Expression statements, one class per type: the type never changes after parsing.
class ExprCommand : public Command {
 public:
  explicit ExprCommand(ExprPtr expression) : expression_(std::move(expression)) {}
  std::string Dump() const override { return expression_->Dump() + ";"; }

 protected:
  ExprPtr expression_;
};

class FloatCommand final : public ExprCommand {
 public:
  using ExprCommand::ExprCommand;
  int execute() override { return expression_->evalFloat(), 0; }
};

class VertexCommand final : public ExprCommand {
 public:
  using ExprCommand::ExprCommand;
  int execute() override { return expression_->evalVertex(), 0; }
};

class PictureCommand final : public ExprCommand {
 public:
  using ExprCommand::ExprCommand;
  int execute() override { return expression_->evalPicture(), 0; }  // the picture is released
};

// "x = value;" with x a plain variable: stores without the assignment node.
class StoreFloat final : public ExprCommand {
 public:
  StoreFloat(ExprPtr expression, TFloat& variable, Expr& value)
      : ExprCommand(std::move(expression)), variable_(variable), value_(value) {}
  int execute() override { return variable_.value = value_.evalFloat(), 0; }

 private:
  TFloat& variable_;
  Expr& value_;
};

class StoreVertex final : public ExprCommand {
 public:
  StoreVertex(ExprPtr expression, TVertex& variable, Expr& value)
      : ExprCommand(std::move(expression)), variable_(variable), value_(value) {}
  int execute() override { return variable_.value = value_.evalVertex(), 0; }

 private:
  TVertex& variable_;
  Expr& value_;
};

class StrangeCommand final : public ExprCommand {
 public:
  using ExprCommand::ExprCommand;
  int execute() override { mg_ErrorAt(where, "expression with strange type\n"); }
};

}  // namespace

int mg_Execute(Command& root) {
  return Located(root, [&root] { return root.execute(); });
}

CommandPtr mg_Empty() { return std::make_unique<Empty>(); }
CommandPtr mg_Break() { return std::make_unique<Break>(); }

CommandPtr mg_Condition(ExprPtr condition, CommandPtr thenPart, CommandPtr elsePart) {
  return std::make_unique<Condition>(std::move(condition), std::move(thenPart), std::move(elsePart));
}

CommandPtr mg_Cycle(ExprPtr condition, CommandPtr body, mg_Budget& budget) {
  return std::make_unique<Cycle>(std::move(condition), std::move(body), budget);
}

CommandPtr mg_ExprCommand(ExprPtr expression) {
  TFloat* floatVariable = nullptr;
  TVertex* vertexVariable = nullptr;
  Expr* value = nullptr;
  if (expression->storesFloat(floatVariable, value))
    return std::make_unique<StoreFloat>(std::move(expression), *floatVariable, *value);
  if (expression->storesVertex(vertexVariable, value))
    return std::make_unique<StoreVertex>(std::move(expression), *vertexVariable, *value);
  switch (expression->type()) {
    case kFloat: return std::make_unique<FloatCommand>(std::move(expression));
    case kVertex: return std::make_unique<VertexCommand>(std::move(expression));
    case kPicture: return std::make_unique<PictureCommand>(std::move(expression));
    default: return std::make_unique<StrangeCommand>(std::move(expression));
  }
}
