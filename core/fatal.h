// The engine's two fatal-error routines. Both write "-> Error: <message> !" on standard output,
// flush it and end the process with status 1; nothing else in the engine prints errors and exits.
// plg_BuildError is for graphs being built (the display is still closed); plg_RequestError is for
// frames being made, and closes the display first so the line is seen on the console.
#pragma once

// Formats the message printf-style (at most 255 characters are kept).
[[noreturn]] void plg_BuildError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Closes the display, ends the current console line with an empty one, then writes the message.
[[noreturn]] void plg_RequestError(const char* message);
