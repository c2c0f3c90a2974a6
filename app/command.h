// What the tarnu commands share. A command that cannot go on (a folder it cannot enter, a file it
// cannot read or write, a description or OBJ file it refuses, an encoder that fails) raises
// cmd_Failure; main prints "tarnu: <message>" on standard error and ends with status 1. The show's
// own errors are FatalErrors and keep their lines.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/display.h"

class cmd_Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A path given on the command line, made absolute from where the user stands, before the command
// enters the show's directory; an empty path stays empty.
std::string cmd_FromHere(const std::string& path);

// The show reads its files from the current directory: enters dir, or raises cmd_Failure.
void cmd_EnterDirectory(const std::string& dir);

// The whole file at path as bytes; false when it cannot be opened or read (the caller words the
// refusal).
bool cmd_ReadFile(const std::string& path, std::string& bytes);

// Installs a console for as long as it lives (scr_SetBackend), then none again.
class cmd_Console {
 public:
  explicit cmd_Console(DisplayBackend* backend) { scr_SetBackend(backend); }
  ~cmd_Console() { scr_SetBackend(nullptr); }
  cmd_Console(const cmd_Console&) = delete;
  cmd_Console& operator=(const cmd_Console&) = delete;
};

// The virtual clock at 0 and the scene clock at its start, for the offline commands.
void cmd_StartVirtualClock();
