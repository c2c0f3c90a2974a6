// The script compiler: reads one named section of the script file ("tarnu.plg") and turns every
// statement into a Definition. A list runs from the newest statement to the oldest and is searched
// by label (the last statement of a label wins). A Definition owns its texts, the plug-ins built
// from it, its parameter plug-ins and the rest of the list behind it. Bad input is never fatal
// here, except a script file that cannot be opened and an include cycle (build errors).
//
// Statement:  label (':' | '=') type '(' parameters ')' ';'   -- lines are joined until a ';'.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class PlugIn;

inline constexpr const char* plg_ScriptFile = "tarnu.plg";

struct Definition {
  std::unique_ptr<Definition> next;  // the next, older definition of the list
  std::unique_ptr<PlugIn> instance;  // newest plug-in built from this one; it owns the older ones
  std::unique_ptr<PlugIn> owned;     // parameter chain: constants, expressions, layers made for it
  int32_t binding = 0;               // 0 none, 1 ':' a new plug-in for every use, 2 '=' one shared
  Definition* section = nullptr;     // first definition of its top-level list: labels resolve here
  std::string type;                  // type word as written, e.g. "screen"
  std::string label;
  std::string params;                // " in=tex xres=320": a space, commas turned into spaces
  std::string script = plg_ScriptFile;  // the script file it was read from (picture scripts live there too)
  PlugIn* building = nullptr;        // the plug-in whose constructor is running, not owned
  int32_t line = 0;                  // the script file's line where the statement begins (from 1)
  std::string ignored;               // words after the parameter list, which nothing reads
  int32_t buildingAt = -1;           // while a plug-in of it is built: the factory's count of shared
                                     // builds under way when it began; -1 otherwise

  Definition();
  ~Definition();  // destroys instances, parameter plug-ins, texts, then the rest of the list
  Definition(const Definition&) = delete;
  Definition& operator=(const Definition&) = delete;
};

// Compiles the named section in front of list and returns the new first record (list itself when
// the section is missing or empty). Sections are found by prefix: the first line of the file that
// begins with name. scriptPath is the script file; the show reads plg_ScriptFile.
std::unique_ptr<Definition> plg_Compile(std::string_view section, std::unique_ptr<Definition> list,
                                        const char* scriptPath = plg_ScriptFile);

// Parses one statement text into a new record in front of list and returns it.
std::unique_ptr<Definition> plg_ParseStatement(std::string_view statement, std::unique_ptr<Definition> list);

// Points every record's section field at the list's first record.
void plg_SetSection(Definition* list);
