#include "platform/fatal.h"

#include <cstdarg>
#include <cstdio>

#include "platform/display.h"

FatalError::FatalError(std::string line, int status, std::string message)
    : std::runtime_error(std::move(line)), status_(status), message_(std::move(message)) {}

void plg_BuildError(const char* format, ...) {
  char message[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  throw FatalError("-> Error: " + std::string(message) + " !\n", 1, message);
}

void plg_RequestError(const char* message) {
  throw FatalError("\n\n-> Error: " + std::string(message) + " !\n", 1, message);
}

int ftl_Report(const FatalError& error) {
  scr_Close();
  std::fputs(error.what(), stdout);
  std::fflush(stdout);
  return error.status();
}
