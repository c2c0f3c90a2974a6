// Bracketed parameter expressions: "[osc*0.5+1]" is parsed once, when its plug-in is built, into a
// tree of cExpression nodes that a Calculator evaluates on every value request. Identifiers are
// labels of the same section, resolved to plug-ins while parsing (a ':'-bound label gets a plug-in
// of its own) and asked for their value at every evaluation. Arithmetic is single precision;
// truth values are 1 and 0, and a value is true when it truncates to a non-zero integer. A
// malformed expression is the build error "strange syntax".
//
// comparison := logic { ("<" | ">" | "<=" | ">=" | "=") logic }
// logic      := sum { ("&" | "|") sum }
// sum        := product { ("+" | "-") product }
// product    := prefix { ("*" | "/" | "%" | "^") prefix }
// prefix     := ("!" | "-" | "sin" | "cos" | "log") prefix | number | identifier | "(" comparison ")"
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/plugin.h"

class cExpression {
 public:
  virtual ~cExpression() = default;
  virtual float Evaluate() const = 0;
  // The tree in prefix form, e.g. "(+ 2 (* 3 4))"; identifiers print as "@label".
  virtual std::string Dump() const = 0;
};

// What parsing an expression finds, without building anything: for tools that point into the script
// (tarnu check). Offsets count from the first character of the text given, the one after the "[".
struct plg_ExpressionScan {
  struct Label {
    std::string name;
    size_t at;
  };
  std::string error;          // "strange syntax" or the nesting message; empty when it parses
  size_t errorAt = 0;         // where the token it could not go on with begins
  size_t stoppedAt = 0;       // where parsing stopped: the "]" or the end of the text when all was read
  bool complete = true;       // false when parsing stopped before the "]" (the rest is ignored)
  bool closed = false;        // a "]" ends the expression; without one it runs to the end of the value
  std::vector<Label> labels;  // the identifiers, in the order they are met
};
plg_ExpressionScan plg_ScanExpression(std::string_view text);

class Calculator : public Value {
 public:
  // text is the parameter's value, beginning with "["; the expression ends at the first "]".
  Calculator(Definition& owner, std::string_view text);
  const cExpression& root() const { return *root_; }

 protected:
  float AnswerValue() override { return root_->Evaluate(); }

 private:
  std::unique_ptr<cExpression> root_;
};
