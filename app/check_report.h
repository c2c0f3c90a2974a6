// What tarnu check knows of a section while it checks it, and where its findings go. The compiler
// tells a chk_Recorder of every unit it collects (statement, include, comment, end, cut-off text);
// each becomes a chk_Statement, which the checks fill with its words and parameters. Offsets are
// into a unit's text; chk_Report turns them into the line and column of the file, with the line's
// text when a caret goes under the place, and keeps the findings in the order they were made
// until Take sorts them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/check.h"
#include "core/params.h"
#include "core/script.h"

using chk_Severity = chk_Diagnostic::Severity;

// A word of a statement's parameter list, with what its type reads under its name.
struct chk_Param {
  std::string name{}, value{};
  size_t at = 0, valueAt = 0;       // offsets in the unit's text
  const lst_Param* spec = nullptr;  // what the type reads under this name; null: nothing
  lst_Param extra{};                // a picture script's float variable, read as a value
  int32_t number = 0;               // the number of a numbered name (s3= is 3)
  bool named = false;               // written name=value; a word without '=' is value alone
  bool counted = true;              // a numbered name within the count the type reads
  bool read = false;                // the occurrence the type reads (the first of its name)
};

// One unit of a section as the compiler collected it, with what the checks learn about it.
struct chk_Statement {
  const Definition* definition = nullptr;  // what a statement became; null for other units
  plg_Unit unit;
  std::string section;  // the section it is written in
  bool included = false;
  bool broken = false;  // its text is not what its author meant: not checked further
  std::vector<plg_Word> words{};
  std::vector<chk_Param> params{};
};

// An include line and the section it found (header -1: none).
struct chk_Include {
  plg_Unit unit;
  std::string section, name{};
  int32_t header = -1;
};

// Listens to the compiler and keeps every unit with the section it was read in.
class chk_Recorder : public plg_Listener {
 public:
  void Enter(std::string_view name, int32_t header) override;
  void Read(const plg_Unit& unit, const Definition* made) override;
  void Leave() override;

  int32_t header = -1;  // the checked section's header line; -1: not found
  std::vector<chk_Statement> units;
  std::vector<chk_Include> includes;

 private:
  std::vector<std::string> open_;
  bool awaiting_ = false;  // an include's section is the next one entered
};

// A compiled section and what the checks find out about its labels.
struct chk_Section {
  std::string name;
  std::unique_ptr<Definition> list{};
  std::vector<chk_Statement> units{};
  std::unordered_map<std::string, const Definition*> newest{};  // label -> the definition used
  std::map<const Definition*, chk_Statement*> statementOf{};
  std::map<const Definition*, std::vector<const Definition*>> uses{};  // the labels each one names
  int32_t header = -1;
};

// Where an offset of a unit's text lies in the file: its line and column (from 1), the text of
// that line (or of its 255-character piece) and the offset within it.
struct chk_Place {
  int32_t line = 0, column = 0;
  std::string source{};
  int32_t within = 0;
};
chk_Place chk_Locate(const plg_Unit& unit, size_t offset);

class chk_Report {
 public:
  explicit chk_Report(std::string script) : script_(std::move(script)) {}

  const std::string& Script() const { return script_; }
  void Add(chk_Diagnostic diagnostic) { found_.push_back(std::move(diagnostic)); }
  // At an offset of the statement's text, under its section and label.
  void At(chk_Severity severity, const chk_Statement& statement, size_t offset, std::string message,
          bool caret = false);
  void AtPlace(chk_Severity severity, const chk_Statement& statement, const chk_Place& place, std::string message,
               bool caret = false);
  // At the section's header line, about the section as a whole.
  void AtHeader(chk_Severity severity, const chk_Section& section, std::string message);

  // The findings so far, in the order they were made; the checks of a section look back at theirs.
  std::vector<chk_Diagnostic>& Found() { return found_; }
  const std::vector<chk_Diagnostic>& Found() const { return found_; }
  // Sorted by line and column (findings about whole files first), repeats dropped.
  std::vector<chk_Diagnostic> Take();

 private:
  std::string script_;
  std::vector<chk_Diagnostic> found_;
};

// Text quoted in a message: at most 40 characters, then "...".
std::string chk_Shortened(std::string_view text);
