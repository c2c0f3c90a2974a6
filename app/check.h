// tarnu check: reads the script as the compiler reads it -- the sections of the show (those of the
// show file "tarnu.show" when there is one, read and checked too; else the eleven of the built-in
// show), or the sections named -- and the archive, and reports what would stop the show (errors) and what the
// engine would read otherwise than it is written (warnings), each at its line of the script:
//   tarnu.plg:LINE: error|warning: section 'S', label 'L': message
// with the line and a caret under errors inside an expression. A section whose text and data show
// no error is then built on the virtual clock and makes its first frame, so that what only the
// plug-ins find (a broken picture script, a scene file that does not fit) is reported too.
// Errors give status 1, warnings 0 (1 with --strict); nothing is written but the report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct chk_Diagnostic {
  enum Severity : uint8_t { Error, Warning };
  Severity severity = Error;
  std::string file{};     // the script or the archive, as the command names it
  int32_t line = 0;       // from 1; 0: the file as a whole
  int32_t column = 0;     // from 1; 0: the line as a whole
  std::string section{};  // empty: none
  std::string label{};    // empty: none
  std::string message{};
  std::string source{};   // for a caret: the text of the line (or of its 255-character piece) ...
  int32_t caretAt = -1;   // ... and where in it the caret goes; -1: no caret
};

struct chk_Options {
  std::string dir = ".";
  std::vector<std::string> sections;  // empty: the show's sections
  bool strict = false;                // warnings give status 1 too
};

// Every finding for the named sections of the script at scriptPath, with the archive at
// archivePath, sorted by line and column (findings about whole files first). The paths are used
// as given in the findings' file field. The archive becomes the program's archive (dat_).
std::vector<chk_Diagnostic> chk_Check(const std::string& scriptPath, const std::string& archivePath,
                                      const std::vector<std::string>& sections);

struct chk_Request {
  std::string script, archive;
  std::vector<std::string> sections;
  std::vector<chk_Diagnostic> found{};  // findings made before (the show file's), sorted in with the rest
  std::string showPath{};               // set: a warning for each script section that no checked
  std::vector<std::string> spared{};    // section plays or includes, but these
};
std::vector<chk_Diagnostic> chk_Check(chk_Request request);

// The finding as it is printed: its line, and the source line and the caret when it has one.
std::string chk_Format(const chk_Diagnostic& diagnostic);

// The command: prints every finding and a last line that counts them; returns the status.
int cmd_Check(const chk_Options& options);
