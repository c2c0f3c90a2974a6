// Fatal errors. Script, data and music errors end the show with one line and a status; they are
// raised as a FatalError carrying that exact line, and only the program's main (or a test, a fuzz
// target, a live reload) catches it, closes the display and prints the line. Nothing below main
// prints an error and exits on its own.
//   plg_BuildError:   "-> Error: <message> !\n", status 1, while graphs are built;
//   plg_RequestError: "\n\n-> Error: <message> !\n", status 1, while frames are made (the empty
//                     lines end the console's current line, after the display has closed).
#pragma once

#include <stdexcept>
#include <string>

class FatalError : public std::runtime_error {
 public:
  // line: everything the program prints, line feed included; status: the process's exit status.
  FatalError(std::string line, int status, std::string message = {});

  int status() const { return status_; }
  // The bare message without the decoration of the line ("" when the line is the message).
  const std::string& message() const { return message_; }
  // A line for standard error that says more than the printed line may (which file, what to do),
  // without its line feed; "" when there is none.
  const std::string& detail() const { return detail_; }
  FatalError& WithDetail(std::string detail) {
    detail_ = std::move(detail);
    return *this;
  }

 private:
  int status_;
  std::string message_;
  std::string detail_;
};

// Formats the message printf-style (at most 255 characters are kept) and raises it; control
// characters in it (from names in damaged files) are written as \xNN so that it stays one line.
[[noreturn]] void plg_BuildError(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void plg_RequestError(const char* message);

// Closes the display, writes the error's line on standard output (and its detail on standard
// error), flushes them and returns the status the process ends with.
int ftl_Report(const FatalError& error);
