/*
 * Formats picture-script errors printf-style into a 320-byte buffer, where vsnprintf cuts longer
 * text, and throws them as mg_ScriptError.
 */
#include "picture/error.h"

#include <cstdarg>
#include <cstdio>

namespace {

[[noreturn]] void Raise(mg_Position where, const char* line) {
  std::string message(line);
  // The thrown line keeps its line feed for printing; only the message loses it.
  if (message.ends_with('\n')) message.pop_back();
  throw mg_ScriptError(line, message, where);
}

}  // namespace

void mg_Error(const char* format, ...) {
  char line[320];  // a message and one variable name of at most 255 characters
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  Raise({}, line);
}

void mg_ErrorAt(mg_Position where, const char* format, ...) {
  char line[320];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  Raise(where, line);
}
