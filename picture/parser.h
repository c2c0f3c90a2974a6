// The picture-language compiler: finds a picture script in the script file, parses its body by
// recursive descent into a Program (statement and expression trees built while parsing, variables
// created by their declarations) and runs it once, so that errors on the paths it takes show up
// when the show is built. Syntax errors end the program with their bare message, raised as an
// mg_ScriptError at the token the parser stopped at; every token, and so every statement, knows
// its line and column in the script file. A compilation keeps its state (lexer, current token,
// variable list under construction) in a parser object of its own; the one module-wide setting is
// the step limit new programs get. Parsing nests at most mg_MaxNesting deep, and no expression
// tree grows higher, so neither parsing nor running overflows the stack.
//
// In the script file a picture script is a header line beginning with its name, then the body --
// one statement, normally a block -- up to and including the first line beginning with "};".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/script.h"
#include "picture/statements.h"

inline constexpr int mg_MaxNesting = 200;

// A compiled script, owned by its MetaGram. Destroying it destroys the trees, then the variables,
// then the runtime their pictures come from.
struct Program {
  Program();
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  std::unique_ptr<Runtime> runtime;
  // Every declared variable, the newest first, ending with h, w and out; none when the script
  // was not found.
  std::unique_ptr<Table> variables;
  CommandPtr root;  // none when nothing was compiled
  TPicture* out = nullptr;
  TFloat* w = nullptr;
  TFloat* h = nullptr;
  mg_Position body;  // where the body begins in the script file
};

// The step budget every Program's runtime starts with, spent over its compilation and all its
// frames. The engine leaves it unlimited (negative, the default): a picture script may loop as
// long as it likes. Harnesses that run untrusted show scripts through the plug-ins (the fuzz
// targets) set a bound, so that a script that never ends stops with "script ran out of steps".
void mg_SetStepLimit(int64_t steps);

// Finds the script name in scriptPath, compiles it into program and runs it once. A script that
// is not there (or an empty name) leaves program without root and variables.
Program& mg_Compile(Program& program, std::string_view name, const char* scriptPath = plg_ScriptFile);
// The same for a body given as text, whose first byte stands at start in the script file.
Program& mg_CompileText(Program& program, std::string_view body, mg_Position start = {1, 1});
// The body of the named script as the file holds it, or nothing; start (when given) receives where
// the body begins in the file.
bool mg_ReadBody(std::string_view name, const char* scriptPath, std::string& body, mg_Position* start = nullptr);
// Destroys the statement tree and the variables.
void mg_Free(Program& program);
