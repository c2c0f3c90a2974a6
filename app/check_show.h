// tarnu check and the show file "tarnu.show": the file's own problems at their lines; each scene's
// section looked for in the script (not there: an error at the scene's line, with the script's
// nearest section); times past the music's end (warnings that give its length); and the script's
// sections that the show never plays (warnings at their header lines).
// The script's sections, for suggestions and for what is never played, are the lines that begin
// with a word ending in ".plg" and at which the compiler finds the section of that name; a section
// named otherwise is checked when the show plays it but never suggested or warned of.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/check.h"

class chk_Report;

struct chk_ScriptSection {
  std::string name;
  int32_t header = 0;  // its line, from 1
};

// The script's sections in file order; none when it can't be read.
std::vector<chk_ScriptSection> chk_ScriptSections(const std::string& scriptPath);

struct chk_Show {
  std::vector<chk_Diagnostic> found;   // what the show file's lines show
  std::vector<std::string> sections;   // the show's sections that the script has: each once, in order
  std::vector<std::string> suggested;  // sections an error suggests (not warned of as never played)
  size_t named = 0;                    // the sections the show names, each once
};

// Reads the show file at showPath against the script at scriptPath; the music is looked for in
// dir. Paths appear in the findings as given.
chk_Show chk_ReadShow(const std::string& showPath, const std::string& scriptPath, const std::string& dir);

// A warning at the header of every script section whose header line is not among played (the
// header lines of the sections compiled, included ones too) and whose name is not spared.
void chk_CheckUnplayed(chk_Report& report, const std::set<int32_t>& played, const std::vector<std::string>& spared,
                       const std::string& showPath);
