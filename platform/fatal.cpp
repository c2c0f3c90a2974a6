#include "platform/fatal.h"

#include <cstdarg>
#include <cstdio>

#include "platform/display.h"

namespace {

// The message as it goes into its one line: a control character (a name read from a damaged file
// may hold line feeds) is written as \xNN.
std::string OneLine(const char* message) {
  std::string line;
  for (const char* c = message; *c; c++) {
    auto byte = static_cast<unsigned char>(*c);
    if (byte >= 0x20 && byte != 0x7f) {
      line += *c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      line += escaped;
    }
  }
  return line;
}

}  // namespace

FatalError::FatalError(std::string line, int status, std::string message)
    : std::runtime_error(std::move(line)), status_(status), message_(std::move(message)) {}

void plg_BuildError(const char* format, ...) {
  char message[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  std::string line = OneLine(message);
  throw FatalError("-> Error: " + line + " !\n", 1, line);
}

void plg_RequestError(const char* message) {
  std::string line = OneLine(message);
  throw FatalError("\n\n-> Error: " + line + " !\n", 1, line);
}

int ftl_Report(const FatalError& error) {
  scr_Close();
  std::fputs(error.what(), stdout);
  std::fflush(stdout);
  if (!error.detail().empty()) std::fprintf(stderr, "%s\n", error.detail().c_str());
  return error.status();
}
