// Helpers of the picture-language tests: compiling a script body (which runs it once) and reading
// what it left in its variables, or the error line it ended with.
#pragma once

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "picture/parser.h"
#include "platform/fatal.h"

struct Compiled {
  std::unique_ptr<Program> program = std::make_unique<Program>();
  std::string error;  // the printed line of the error the script ended with, or ""
  int status = 0;
};

// steps bounds loop passes and drawn nodes (negative: no bound).
inline Compiled CompileBody(const std::string& body, int64_t steps = -1) {
  Compiled compiled;
  compiled.program->runtime->budget.steps = steps;
  try {
    mg_CompileText(*compiled.program, body);
  } catch (const FatalError& error) {
    compiled.error = error.what();
    compiled.status = error.status();
  }
  return compiled;
}

inline std::string Number(float value) {
  if (std::isnan(value)) return "nan";
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", double(value));
  return text;
}

// A variable's contents as text: "7", "1,2", "depth 1", "none", or the picture's dump.
inline std::string ValueOf(const Program& program, const std::string& name) {
  Table* variable = mg_Find(program.variables.get(), name);
  if (!variable) return "no variable " + name;
  if (auto* f = dynamic_cast<TFloat*>(variable)) return Number(f->value);
  if (auto* v = dynamic_cast<TVertex*>(variable)) return Number(v->value.x) + "," + Number(v->value.y);
  if (auto* p = dynamic_cast<TPicture*>(variable)) return mg_Dump(p->value.get());
  return "depth " + Number(variable->getDepth());
}
