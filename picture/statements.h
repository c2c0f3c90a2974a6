// Statement nodes of the picture language: sequences, conditionals, loops, breaks and expression
// statements. execute runs a statement and answers 1 when a break leaves it, else 0; a loop stops a
// break, and one outside every loop ends the run. A node owns what it holds. Executing never
// allocates; a loop spends one step of the runtime's budget per pass. A run-time error leaves with
// the place of the innermost statement that was running: a statement of a list, an "if" whose
// condition failed, a "while" whose condition, budget or unbraced body failed, or the root.
#pragma once

#include <memory>
#include <string>

#include "picture/error.h"
#include "picture/expressions.h"

class Command {
 public:
  virtual ~Command() = default;
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;
  virtual int execute() = 0;
  // "{ x = 1; if (x) break else ; }"-style text of the tree.
  virtual std::string Dump() const = 0;

  mg_Position where;  // where the statement begins in the script file (set by the parser)

 protected:
  Command() = default;
};

using CommandPtr = std::unique_ptr<Command>;

// A statement list: first, then the rest, one Block per statement. Runs without recursion
// however long the list.
class Block final : public Command {
 public:
  explicit Block(CommandPtr first) : first_(std::move(first)) {}
  ~Block() override;
  int execute() override;
  std::string Dump() const override;

  std::unique_ptr<Block> rest;

 private:
  CommandPtr first_;
};

// Runs a script's root statement; an error that no statement inside placed takes the root's.
int mg_Execute(Command& root);

CommandPtr mg_Empty();
CommandPtr mg_Break();
// then-part when the condition's float value is not 0 (not-a-number included), else else-part.
CommandPtr mg_Condition(ExprPtr condition, CommandPtr thenPart, CommandPtr elsePart);
// Repeats body while the condition's float value is not 0.
CommandPtr mg_Cycle(ExprPtr condition, CommandPtr body, mg_Budget& budget);
// Evaluates the expression in its own type and drops the value; an expression of the strange
// type ends the program with "expression with strange type" when it runs.
CommandPtr mg_ExprCommand(ExprPtr expression);
