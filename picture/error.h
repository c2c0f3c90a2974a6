// Errors of the picture language. A syntax or run-time error of a picture script ends the program
// with its bare message on standard output and status 1, without the engine's "-> Error: ... !"
// frame. Some messages end with a line feed and some do not: the format says which, and the line
// is printed exactly as formatted. Raised as an mg_ScriptError, a FatalError that also tells where
// in the script file the error was found; only main (or a test, a tool) catches it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fatal.h"

// A place in the script file: line and column counted from 1, the column in bytes. A line of 0
// means the place is not known.
struct mg_Position {
  int32_t line = 0;
  int32_t column = 0;
};

class mg_ScriptError : public FatalError {
 public:
  mg_ScriptError(std::string line, std::string message, mg_Position where)
      : FatalError(std::move(line), 1, std::move(message)), where_(where) {}

  // Where the error was found: the token a syntax error stopped at, the statement that was
  // running for a run-time error; line 0 when that is not known (a picture being drawn).
  mg_Position where() const { return where_; }
  // Gives the error a place when it has none yet: the innermost place known wins.
  void Locate(mg_Position where) {
    if (where_.line == 0) where_ = where;
  }

 private:
  mg_Position where_;
};

// Formats the message printf-style and raises it, without a place (run time: the statement that
// runs adds it) or at the given place (syntax errors).
[[noreturn]] void mg_Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void mg_ErrorAt(mg_Position where, const char* format, ...) __attribute__((format(printf, 2, 3)));
