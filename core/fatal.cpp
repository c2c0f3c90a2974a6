/*
 * Formats the error text or takes it as given, then hands it to WriteAndExit, which prints it,
 * flushes standard output and exits with status 1.
 */
#include "core/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/display.h"

namespace {

[[noreturn]] void WriteAndExit(const char* message) {
  std::printf("-> Error: %s !\n", message);
  std::fflush(stdout);
  std::exit(1);
}

}  // namespace

void plg_BuildError(const char* format, ...) {
  char message[256];
  va_list args;
  va_start(args, format);
  // A longer message is cut to fit the buffer, terminator included.
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  WriteAndExit(message);
}

void plg_RequestError(const char* message) {
  scr_Close();
  std::printf("\n\n");
  WriteAndExit(message);
}
