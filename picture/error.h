// Errors of the picture language. A syntax or run-time error of a picture script ends the program
// with its bare message on standard output and status 1, without the engine's "-> Error: ... !"
// frame. Some messages end with a line feed and some do not: the format says which, and the line
// is printed exactly as formatted. Raised as a FatalError; only main (or a test) catches it.
#pragma once

[[noreturn]] void mg_Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
