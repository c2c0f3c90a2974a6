#include "picture/error.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/fatal.h"

void mg_Error(const char* format, ...) {
  char line[320];  // a message and one variable name of at most 255 characters
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::string message(line);
  if (message.ends_with('\n')) message.pop_back();
  throw FatalError(line, 1, message);
}
