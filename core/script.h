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
#include <vector>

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

// What the compiler makes of the lines of a section body, for tools that point into the script
// (tarnu check). A unit is one statement, include, comment line or end line, or the unfinished text
// the end of the file cuts off; it lists the pieces of the file it was collected from.
struct plg_SourceLine {
  int32_t number = 0;  // the physical line, from 1
  int32_t column = 0;  // where the piece begins in it, from 0 (lines are read 255 characters at a time)
  size_t offset = 0;   // where the piece begins in the unit's text
  std::string text;    // the piece as the compiler keeps it: its end stripped
};

struct plg_Unit {
  enum Kind : uint8_t { Statement, Include, Comment, End, Unfinished };
  Kind kind = Statement;
  std::string text;                   // the pieces' texts one after the other
  std::vector<plg_SourceLine> lines;  // the pieces, in order
};

class plg_Listener {
 public:
  virtual ~plg_Listener() = default;
  // A section is looked for: header is the line its body follows, or -1 when no line begins with name.
  virtual void Enter(std::string_view name, int32_t header) = 0;
  // One unit of its body, in file order; made is the definition a statement became, else null.
  virtual void Read(const plg_Unit& unit, const Definition* made) = 0;
  // The section (found or not) is done; every Enter has its Leave, includes nest inside.
  virtual void Leave() = 0;
};

// Compiles the named section in front of list and returns the new first record (list itself when
// the section is missing or empty). Sections are found by prefix: the first line of the file that
// begins with name. scriptPath is the script file; the show reads plg_ScriptFile. A listener, when
// given, is told of every section, unit and definition as the compiler meets them.
std::unique_ptr<Definition> plg_Compile(std::string_view section, std::unique_ptr<Definition> list,
                                        const char* scriptPath = plg_ScriptFile, plg_Listener* listener = nullptr);

// The line (from 1) where the compiler finds the named section in the script at scriptPath: the
// first line that begins with name; -1 when there is none or the script can't be read.
int32_t plg_FindSection(const char* scriptPath, std::string_view name);

// A word of a statement as the compiler splits it: where it begins in the statement text, its length.
struct plg_Word {
  size_t at;
  size_t size;
};
// The words of a statement text: label, type, the parameter list, then words nothing reads.
std::vector<plg_Word> plg_StatementWords(std::string_view statement);

// Parses one statement text into a new record in front of list and returns it.
std::unique_ptr<Definition> plg_ParseStatement(std::string_view statement, std::unique_ptr<Definition> list);

// Points every record's section field at the list's first record.
void plg_SetSection(Definition* list);
