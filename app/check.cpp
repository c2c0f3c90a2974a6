// tarnu check. Sections: words and suggestions; what the compiler read (the listener); the checker:
// lines, statements, parameters, values and expressions, pictures and palettes, reachability, the
// build; the command.
#include "app/check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "app/check_data.h"
#include "app/command.h"
#include "app/runner.h"
#include "core/expression.h"
#include "core/factory.h"
#include "core/params.h"
#include "core/plugin.h"
#include "core/script.h"
#include "picture/parser.h"
#include "platform/archive.h"
#include "platform/fatal.h"
#include "plugins/parameters.h"
#include "plugins/registry.h"

namespace {

using Severity = chk_Diagnostic::Severity;
constexpr Severity kError = chk_Diagnostic::Error;
constexpr Severity kWarning = chk_Diagnostic::Warning;

constexpr size_t kQuoted = 40;  // characters of dropped text quoted in a message

// ---- Words and suggestions ----------------------------------------------------------------------

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return lower;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Insertions, deletions and substitutions that turn a into b.
size_t Distance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); j++) row[j] = j;
  for (size_t i = 1; i <= a.size(); i++) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); j++) {
      size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The candidate that was probably meant: the nearest within two edits (one for words of up to four
// letters), else one that begins the word or that the word begins ("rotate" for "rot").
std::optional<std::string> Closest(std::string_view word, const std::vector<std::string>& candidates) {
  constexpr size_t kPrefixScore = 3;
  size_t limit = word.size() <= 4 ? 1 : 2, best = kPrefixScore + 1;
  std::optional<std::string> found;
  for (const std::string& candidate : candidates) {
    if (candidate == word) continue;
    size_t score = Distance(Lower(word), Lower(candidate));
    if (score > limit) {
      bool prefix = (candidate.size() >= 2 && word.starts_with(candidate)) ||
                    (word.size() >= 2 && std::string_view(candidate).starts_with(word));
      score = prefix ? kPrefixScore : kPrefixScore + 1;
    }
    if (score < best) best = score, found = candidate;
  }
  return found;
}

std::string Suggest(std::string_view word, const std::vector<std::string>& candidates, std::string_view pattern) {
  std::optional<std::string> closest = Closest(word, candidates);
  if (!closest) return "";
  std::string text(pattern);
  return "; did you mean " + text.replace(text.find('@'), 1, *closest) + "?";
}

std::string Shortened(std::string_view text) {
  if (text.size() <= kQuoted) return std::string(text);
  return std::string(text.substr(0, kQuoted)) + "...";
}

// "line 7", "lines 7 and 8", "lines 7 to 9".
std::string LinesWord(const std::vector<int32_t>& lines) {
  if (lines.size() == 1) return "line " + std::to_string(lines[0]);
  std::string joiner = lines.size() == 2 ? " and " : " to ";
  return "lines " + std::to_string(lines.front()) + joiner + std::to_string(lines.back());
}

// A parameter's name as scripts write it: "s%d" is "s1=" ... "sN=".
std::string Written(const reg_Param& param) {
  std::string name(param.name);
  if (size_t number = name.find("%d"); number != std::string::npos) return name.replace(number, 2, "N") + "=";
  return name + "=";
}

// ---- What the compiler read --------------------------------------------------------------------

// A word of a statement's parameter list, with what its type reads under its name.
struct Param {
  std::string name, value;
  size_t at = 0, valueAt = 0;       // offsets in the unit's text
  const reg_Param* spec = nullptr;  // what the type reads under this name; null: nothing
  reg_Param extra{};                // a picture script's float variable, read as a value
  int32_t number = 0;               // the number of a numbered name (s3= is 3)
  bool named = false;               // written name=value; a word without '=' is value alone
  bool counted = true;              // a numbered name within the count the type reads
  bool read = false;                // the occurrence the type reads (the first of its name)
};

// One unit of a section as the compiler collected it, with what the checker learns about it.
struct Statement {
  const Definition* definition = nullptr;  // what a statement became; null for other units
  plg_Unit unit;
  std::string section;  // the section it is written in
  bool included = false;
  bool broken = false;  // its text is not what its author meant: not checked further
  std::vector<plg_Word> words{};
  std::vector<Param> params{};
};

// An include line and the section it found (header -1: none).
struct Include {
  plg_Unit unit;
  std::string section, name;
  int32_t header = -1;
};

// Listens to the compiler and keeps every unit with the section it was read in.
class Recorder : public plg_Listener {
 public:
  void Enter(std::string_view name, int32_t header) override {
    if (open_.empty()) this->header = header;
    if (awaiting_) includes.back().name = name, includes.back().header = header, awaiting_ = false;
    open_.emplace_back(name);
  }
  void Read(const plg_Unit& unit, const Definition* made) override {
    if (unit.kind == plg_Unit::Include) {
      includes.push_back({unit, open_.back(), "", -1});
      awaiting_ = true;
    }
    units.push_back({made, unit, open_.back(), open_.size() > 1});
  }
  void Leave() override { open_.pop_back(); }

  int32_t header = -1;
  std::vector<Statement> units;
  std::vector<Include> includes;

 private:
  std::vector<std::string> open_;
  bool awaiting_ = false;
};

// Where an offset of a unit's text lies in the file.
struct Place {
  int32_t line, column;
  std::string source;
  int32_t within;
};

Place Locate(const plg_Unit& unit, size_t offset) {
  const plg_SourceLine* piece = &unit.lines.front();
  for (const plg_SourceLine& line : unit.lines)
    if (line.offset <= offset) piece = &line;
  int32_t within = int32_t(offset - piece->offset);
  return {piece->number, piece->column + within + 1, piece->text, within};
}

// ---- The checker -------------------------------------------------------------------------------

// A picture script: its float variables (names in lower case, as parameters are found), or the
// message that stops it.
struct PictureScript {
  std::string problem;
  std::set<std::string> floats;
};

// The last definition whose parameter was read: while a section is built, the one being built.
void NoteReader(void* context, const Definition& definition, std::string_view, lst_Read) {
  *static_cast<const Definition**>(context) = &definition;
}

bool StartsNumber(char c) { return c == '+' || c == '-' || (c >= '0' && c <= '9'); }

// The words an expression reads otherwise: the numbers e and pi and the three functions.
std::string ExpressionMeaning(std::string_view label) {
  if (label == "e") return "the number e (2.718...)";
  if (label == "pi") return "the number pi";
  if (label == "sin" || label == "cos" || label == "log") return "the function " + std::string(label);
  return "";
}

// "label = type(" at the start of a line: a statement's own first line.
bool StartsStatement(std::string_view text) {
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && IsBlank(text[i])) i++;
  };
  auto word = [&] {
    size_t start = i;
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_' || text[i] == '.')) i++;
    return i > start;
  };
  skipBlanks();
  if (!word()) return false;
  skipBlanks();
  if (i >= text.size() || (text[i] != ':' && text[i] != '=')) return false;
  i++;
  skipBlanks();
  if (!word()) return false;
  skipBlanks();
  return i < text.size() && text[i] == '(';
}

class Checker {
 public:
  Checker(std::string script, const std::string& archive) : script_(std::move(script)) { OpenArchive(archive); }

  void CheckSection(const std::string& name);
  std::vector<chk_Diagnostic> Take();

 private:
  struct Section {
    std::string name;
    std::unique_ptr<Definition> list;
    std::vector<Statement> units;
    std::unordered_map<std::string, const Definition*> newest;  // label -> the definition used
    std::map<const Definition*, Statement*> statementOf;
    std::map<const Definition*, std::vector<const Definition*>> uses;
    int32_t header = -1;
    size_t errors = 0;
  };

  void OpenArchive(const std::string& archive);
  std::string Missing(std::string_view name) const;

  // Reporting.
  void Add(chk_Diagnostic diagnostic) {
    if (diagnostic.severity == kError && section_) section_->errors++;
    found_.push_back(std::move(diagnostic));
  }
  void Report(Severity severity, const Statement& statement, size_t offset, std::string message, bool caret = false);
  void ReportAt(Severity severity, const Statement& statement, const Place& place, std::string message, bool caret);
  void ReportLine(Severity severity, int32_t line, int32_t column, std::string message, std::string label = "");

  // Lines and statements.
  void CheckLines(Statement& unit);
  void CheckPieces(Statement& statement);
  void CheckInclude(const Include& include);
  void CheckStatement(Statement& statement);
  void ReadParams(Statement& statement);
  void CheckIgnored(Statement& statement);
  void CheckParam(Statement& statement, Param& param, bool cutBySpace);

  // Values.
  void CheckNumber(const Statement& statement, const Param& param);
  void CheckInput(Statement& statement, const Param& param, reg_Kind kind, bool cutBySpace);
  void CheckLabel(Statement& statement, const std::string& label, size_t at, std::string_view what, reg_Kind kind,
                  bool caret);
  void CheckExpression(Statement& statement, const Param& param, bool wantStream, bool cutBySpace);
  void CheckEntry(const Statement& statement, const Param& param);
  void CheckPicture(const Statement& statement, const Param& param);
  void CheckPalette(const Statement& statement, const Param& param);
  const PictureScript& ScriptOf(const std::string& name);
  void CheckScript(const Statement& statement, const Param& param);

  // The graph.
  void CheckDuplicates();
  std::set<std::string> CheckReach();
  void Build();

  std::string script_;
  chk_Archive archive_;
  std::vector<chk_Diagnostic> found_;
  Section* section_ = nullptr;
  std::map<std::string, PictureScript> scripts_;
  std::map<std::string, std::string> pictures_;  // lower-case entry name -> problem ("" loads)
  std::set<std::pair<int32_t, int32_t>> longLines_;
};

void Checker::OpenArchive(const std::string& archive) {
  std::string problem;
  archive_ = chk_OpenArchive(archive, problem);
  if (!archive_.open) Add({kError, archive, 0, 0, "", "", problem, "", -1});
}

std::string Checker::Missing(std::string_view name) const {
  return "'" + std::string(name) + "' is not in " + archive_.File() + Suggest(name, archive_.Names(), "'@'");
}

void Checker::Report(Severity severity, const Statement& statement, size_t offset, std::string message, bool caret) {
  ReportAt(severity, statement, Locate(statement.unit, offset), std::move(message), caret);
}

void Checker::ReportAt(Severity severity, const Statement& statement, const Place& place, std::string message,
                       bool caret) {
  chk_Diagnostic diagnostic{severity, script_, place.line, place.column, statement.section,
                            statement.definition ? statement.definition->label : "", std::move(message), "", -1};
  if (caret) diagnostic.source = place.source, diagnostic.caretAt = place.within;
  Add(std::move(diagnostic));
}

void Checker::ReportLine(Severity severity, int32_t line, int32_t column, std::string message, std::string label) {
  Add({severity, script_, line, column, section_->name, std::move(label), std::move(message), "", -1});
}

// ---- Lines: comments that are not, long lines, missing ';' -------------------------------------

void Checker::CheckLines(Statement& unit) {
  for (const plg_SourceLine& piece : unit.unit.lines)
    if (piece.column > 0 && longLines_.insert({piece.number, piece.column}).second)
      Report(kWarning, unit, piece.offset,
             "the line is longer than 255 characters: from here on it is read as a line of its own");
  if (unit.unit.kind == plg_Unit::Unfinished)
    Report(kWarning, unit, 0, "no ';' ends this statement before the end of the file: it is not read");
  if (unit.unit.kind == plg_Unit::Statement || unit.unit.kind == plg_Unit::Unfinished) CheckPieces(unit);
}

// A line that looks like a comment but is not one, or a line that starts something of its own
// (a statement, an include, the section's end) after a line without its ';'.
void Checker::CheckPieces(Statement& statement) {
  const std::vector<plg_SourceLine>& pieces = statement.unit.lines;
  if (pieces.front().column > 0) {  // the rest of a long line: reported as such
    statement.broken = true;
    return;
  }
  for (size_t i = 0; i < pieces.size(); i++) {
    const plg_SourceLine& piece = pieces[i];
    size_t first = piece.text.find_first_not_of(" \t");
    std::string_view text = std::string_view(piece.text).substr(first == std::string::npos ? 0 : first);
    bool hash = text.starts_with('#'), slashes = text.starts_with("//");
    if (hash || slashes) {
      std::vector<int32_t> others;
      for (const plg_SourceLine& other : pieces)
        if (other.number != piece.number) others.push_back(other.number);
      std::string how = others.empty() ? "this line is read as a statement"
                                       : "this line is read as one statement with " + LinesWord(others);
      Report(kWarning, statement, piece.offset + first,
             std::string(hash ? "'#' after spaces" : "'//'") +
                 " does not start a comment (a comment is a line that begins with '#'): " + how);
      statement.broken = true;
      return;
    }
    if (i == 0) continue;
    const plg_SourceLine& before = pieces[i - 1];
    std::string what;
    if (text.starts_with('}')) what = "the '}' on line " + std::to_string(piece.number) + " does not end the section";
    else if (text.starts_with('<')) what = "the include on line " + std::to_string(piece.number) + " is read as text";
    else if (StartsStatement(text))
      what = "the statement on line " + std::to_string(piece.number) + " is read into this one";
    if (what.empty()) continue;
    auto last = int32_t(before.text.size());
    ReportAt(kWarning, statement, {before.number, before.column + last + 1, before.text, last},
             "missing ';' at the end of line " + std::to_string(before.number) + ": " + what, false);
    statement.broken = true;
    return;
  }
}

void Checker::CheckInclude(const Include& include) {
  if (include.header >= 0) return;
  Statement where{nullptr, include.unit, include.section};
  Report(kWarning, where, 0,
         "'" + include.unit.text + "' includes nothing: no line of the script begins with '" + include.name + "'");
}

// ---- Statements and their parameters ------------------------------------------------------------

void Checker::CheckStatement(Statement& statement) {
  const Definition& definition = *statement.definition;
  statement.words = plg_StatementWords(statement.unit.text);
  const std::vector<plg_Word>& words = statement.words;
  if (words.empty()) {  // nothing but marks: ";" alone
    Report(kWarning, statement, 0, "this statement has neither label nor type: it defines nothing");
    statement.broken = true;
    return;
  }
  if (std::string meaning = ExpressionMeaning(definition.label); !meaning.empty())
    Report(kWarning, statement, words[0].at,
           "a label named '" + definition.label + "' can't be used in an expression: there '" + definition.label +
               "' is " + meaning);
  if (definition.type.empty()) {
    Report(kError, statement, words[0].at, "'" + definition.label + "' has no type: write label = type(parameters);");
    return;
  }
  std::vector<std::string> types;
  for (const plg_Type& type : reg_Types()) types.emplace_back(type.word);
  if (std::find(types.begin(), types.end(), definition.type) == types.end()) {
    std::string hint = Suggest(definition.type, types, "'@'");
    if (hint.empty()) {
      hint = " (the types are";
      for (size_t i = 0; i < types.size(); i++) hint += (i ? ", " : " ") + types[i];
      hint += ")";
    }
    Report(kError, statement, words[1].at, "unknown type '" + definition.type + "'" + hint);
    return;
  }
  ReadParams(statement);
  CheckIgnored(statement);
}

// The parameter list's words, each matched with what the type reads under its name.
void Checker::ReadParams(Statement& statement) {
  const Definition& definition = *statement.definition;
  std::span<const reg_Param> table = reg_ParamsOf(definition.type);
  std::set<std::string> seen;
  std::optional<int32_t> num;
  if (statement.words.size() > 2) {
    const plg_Word& list = statement.words[2];
    std::string_view text = std::string_view(statement.unit.text).substr(list.at, list.size);
    for (size_t start = 0; start <= text.size();) {
      size_t comma = std::min(text.find(',', start), text.size());
      std::string_view word = text.substr(start, comma - start);
      size_t equals = word.find('=');
      if (!word.empty()) {
        Param param;
        param.at = list.at + start;
        param.name = std::string(word.substr(0, equals));
        if (equals != std::string_view::npos) {
          param.named = true;
          param.value = std::string(word.substr(equals + 1));
          param.valueAt = param.at + equals + 1;
          param.read = seen.insert(param.name).second;
        } else {
          param.name.clear(), param.value = std::string(word), param.valueAt = param.at;
        }
        statement.params.push_back(param);
      }
      start = comma + 1;
    }
  }
  for (Param& param : statement.params) {
    if (!param.named) continue;
    for (const reg_Param& spec : table) {
      std::string_view name = spec.name;
      if (size_t numbered = name.find("%d"); numbered != std::string_view::npos) {
        std::string_view prefix = name.substr(0, numbered);
        std::string_view digits = std::string_view(param.name).substr(std::min(prefix.size(), param.name.size()));
        if (param.name.starts_with(prefix) && !digits.empty() && digits.size() < 6 && digits[0] != '0' &&
            digits.find_first_not_of("0123456789") == std::string_view::npos)
          param.spec = &spec, param.number = std::atoi(std::string(digits).c_str());
      } else if (name == param.name) {
        param.spec = &spec;
      }
      if (param.spec) break;
    }
    if (param.name == "num" && param.read) num = int32_t(std::strtof(param.value.c_str(), nullptr));
  }
  if (definition.type == "metagram")
    for (const Param& param : statement.params)
      if (param.name == "mg" && param.read) {
        const PictureScript& script = ScriptOf(param.value);
        for (Param& other : statement.params)
          if (!other.spec && script.floats.count(other.name))
            other.extra = {"", reg_Kind::Value}, other.spec = &other.extra;
      }
  // Numbered names past the count are never asked for.
  for (Param& param : statement.params)
    if (param.spec && param.number > 0 && num && param.number > *num && param.read) {
      Report(kWarning, statement, param.at,
             "'" + param.name + "=' is never read: num=" + std::to_string(*num) + " reads " + Written(*param.spec) +
                 " up to " + std::string(param.spec->name.substr(0, param.spec->name.find('%'))) +
                 std::to_string(*num) + "=");
      param.counted = false;
    }
}

// Words after the parameter list: a space inside the list, or text after its ')'.
void Checker::CheckIgnored(Statement& statement) {
  const std::vector<plg_Word>& words = statement.words;
  const std::string& text = statement.unit.text;
  size_t close = text.rfind(')');
  bool cutBySpace = false;
  if (words.size() > 3) {
    const plg_Word& first = words[3];
    bool inside = close != std::string::npos && first.at < close;
    if (!inside) {
      Report(kWarning, statement, first.at,
             "text after ')' is not read: '" + Shortened(text.substr(first.at)) +
                 "' (a comment is a line of its own that begins with '#')");
    } else {
      std::string dropped = text.substr(first.at, close - first.at);
      const Param* last = statement.params.empty() ? nullptr : &statement.params.back();
      size_t space = text.find_last_not_of(" \t", first.at - 1) + 1;
      if (last && last->value.starts_with('[') && last->value.find(']') == std::string::npos) {
        size_t end = text.find(']', last->valueAt);
        std::string whole = text.substr(last->valueAt, end == std::string::npos || end > close ? close - last->valueAt
                                                                                                : end + 1 - last->valueAt);
        std::erase_if(whole, IsBlank);
        cutBySpace = true;
        Report(kWarning, statement, space,
               "a space ends the parameter list: the expression is read as '" + last->value + "' and '" +
                   Shortened(dropped) + "' is not read; write " + whole);
      } else {
        Report(kWarning, statement, space,
               "a space ends the parameter list: '" + Shortened(dropped) +
                   "' is not read (write the parameters without spaces)");
      }
    }
  }
  for (Param& param : statement.params) CheckParam(statement, param, cutBySpace && &param == &statement.params.back());
  for (const reg_Param& spec : reg_ParamsOf(statement.definition->type)) {
    if (!spec.required) continue;
    bool given = std::any_of(statement.params.begin(), statement.params.end(),
                             [&](const Param& param) { return param.spec == &spec; });
    if (!given)
      Report(kError, statement, words[1].at,
             statement.definition->type + " needs " + Written(spec) + ": it can't be built without it");
  }
}

void Checker::CheckParam(Statement& statement, Param& param, bool cutBySpace) {
  const std::string& type = statement.definition->type;
  if (!param.named) {
    // Words of a list that a parameter reads to the end (a path's y=1,2,3) belong to it.
    auto owner = std::find_if(statement.params.rbegin(), statement.params.rend(), [&](const Param& other) {
      return other.at < param.at && other.named;
    });
    if (owner != statement.params.rend() && owner->spec && owner->spec->kind == reg_Kind::Text) return;
    Report(kWarning, statement, param.at, "'" + param.value + "' is not name=value: it is not read");
    return;
  }
  if (!param.spec) {
    std::span<const reg_Param> table = reg_ParamsOf(type);
    std::string lower = Lower(param.name);
    bool known = std::any_of(table.begin(), table.end(), [&](const reg_Param& spec) { return spec.name == lower; });
    if (lower != param.name && known) {
      Report(kWarning, statement, param.at,
             "'" + param.name + "=' is never read: parameter names are lower case (" + lower + "=)");
      return;
    }
    std::vector<std::string> names;
    for (const reg_Param& spec : table)
      if (spec.name.find('%') == std::string_view::npos) names.emplace_back(spec.name);
    for (const Param& other : statement.params)
      if (type == "metagram" && other.name == "mg" && other.read)
        for (const std::string& variable : ScriptOf(other.value).floats) names.push_back(variable);
    std::string hint = Suggest(param.name, names, "'@='");
    if (hint.empty()) {
      hint = " (" + type + " reads";
      for (size_t i = 0; i < table.size(); i++) hint += (i ? ", " : " ") + Written(table[i]);
      hint += type == "metagram" ? " and its picture script's float variables)" : ")";
    }
    Report(kWarning, statement, param.at, "'" + param.name + "=' is not a parameter of " + type + hint);
    return;
  }
  if (!param.counted) return;
  if (!param.read) {
    auto first = std::find_if(statement.params.begin(), statement.params.end(),
                              [&](const Param& other) { return other.read && other.name == param.name; });
    Report(kWarning, statement, param.at,
           "'" + param.name + "=' is given twice: only the first, " + first->name + "=" + first->value + ", is read");
    return;
  }
  switch (param.spec->kind) {
    case reg_Kind::Number: return CheckNumber(statement, param);
    case reg_Kind::Value:
    case reg_Kind::Stream:
    case reg_Kind::Input: return CheckInput(statement, param, param.spec->kind, cutBySpace);
    case reg_Kind::Key:
      if (param.value.starts_with('\'')) return;
      return CheckInput(statement, param, reg_Kind::Value, cutBySpace);
    case reg_Kind::Picture: return CheckPicture(statement, param);
    case reg_Kind::Palette: return CheckPalette(statement, param);
    case reg_Kind::Entry: return CheckEntry(statement, param);
    case reg_Kind::Text:
      if (type == "metagram") CheckScript(statement, param);
      return;
  }
}

// ---- Values -------------------------------------------------------------------------------------

void Checker::CheckNumber(const Statement& statement, const Param& param) {
  std::string name = param.name + "=";
  const std::string& value = param.value;
  char* end = nullptr;
  std::strtof(value.c_str(), &end);
  if (value.starts_with('['))
    Report(kWarning, statement, param.valueAt, name + " takes a plain number, not an expression: it reads as 0");
  else if (end == value.c_str())
    Report(kWarning, statement, param.valueAt, name + " takes a plain number: '" + value + "' reads as 0");
  else if (*end != '\0')
    Report(kWarning, statement, param.valueAt,
           name + " takes a plain number: '" + value + "' reads as " + value.substr(0, size_t(end - value.c_str())));
}

void Checker::CheckInput(Statement& statement, const Param& param, reg_Kind kind, bool cutBySpace) {
  std::string name = param.name + "=";
  const std::string& value = param.value;
  bool wantStream = kind == reg_Kind::Stream;
  if (value.starts_with('[')) return CheckExpression(statement, param, wantStream, cutBySpace);
  if (!value.empty() && StartsNumber(value[0])) {
    if (wantStream) {
      Report(kError, statement, param.valueAt, name + " takes a stream (a picture), but a number is a value");
      return;
    }
    char* end = nullptr;
    std::strtof(value.c_str(), &end);
    if (*end != '\0')
      Report(kWarning, statement, param.valueAt,
             name + " reads '" + value + "' as " + value.substr(0, size_t(end - value.c_str())));
    return;
  }
  if (value.starts_with('.') && !section_->newest.count(value)) {
    Report(kError, statement, param.valueAt,
           "'" + value + "' is read as a label, and there is none: write 0" + value + " for the number");
    return;
  }
  CheckLabel(statement, value, param.valueAt, name, kind, false);
}

// A label a parameter or an expression names: it must be defined, and be a value where a value is
// wanted and a stream where a stream is.
void Checker::CheckLabel(Statement& statement, const std::string& label, size_t at, std::string_view what,
                         reg_Kind kind, bool caret) {
  auto found = section_->newest.find(label);
  if (found == section_->newest.end()) {
    std::vector<std::string> labels;
    for (const auto& [name, definition] : section_->newest) labels.push_back(name);
    std::sort(labels.begin(), labels.end());
    Report(kError, statement, at,
           "no label '" + label + "' in section '" + section_->name + "'" + Suggest(label, labels, "'@'"), caret);
    return;
  }
  const Definition* target = found->second;
  section_->uses[statement.definition].push_back(target);
  if (kind == reg_Kind::Input || reg_ParamsOf(target->type).empty()) return;
  bool value = reg_IsValueType(target->type);
  std::string is = "'" + label + "' is " + (std::string("aeiou").find(target->type[0]) != std::string::npos ? "an " : "a ") +
                   target->type;
  if (kind == reg_Kind::Stream && value)
    Report(kError, statement, at, std::string(what) + " takes a stream (a picture), but " + is + ", which gives numbers",
           caret);
  if (kind == reg_Kind::Value && !value)
    Report(kError, statement, at, std::string(what) + " takes a value (a number), but " + is + ", which gives pictures",
           caret);
}

void Checker::CheckExpression(Statement& statement, const Param& param, bool wantStream, bool cutBySpace) {
  std::string name = param.name + "=";
  if (wantStream)
    Report(kError, statement, param.valueAt, name + " takes a stream (a picture), but an expression is a value");
  std::string_view body = std::string_view(param.value).substr(1);
  size_t base = param.valueAt + 1;
  plg_ExpressionScan scan = plg_ScanExpression(body);
  if (!scan.error.empty()) {
    std::string message = scan.error;
    if (message == "strange syntax") {
      bool atEnd = scan.errorAt >= body.size() || body[scan.errorAt] == ']';
      message += atEnd ? ": the expression ends where an operand is wanted"
                       : ": an operand (a number, a label or '(') is wanted here";
      if (std::count(body.begin(), body.end(), '(') > std::count(body.begin(), body.end(), ')'))
        message += "; a ')' is missing";
    }
    Report(kError, statement, base + scan.errorAt, message, true);
  } else if (!scan.complete) {
    std::string_view rest = body.substr(scan.stoppedAt);
    std::string how = rest.starts_with('_') ? "'_' after a letter or digit ends the label, and the rest, '"
                                            : "the expression is complete before this, and the rest, '";
    Report(kWarning, statement, base + scan.stoppedAt, how + Shortened(rest) + "', is ignored", true);
  }
  if (!scan.closed && !cutBySpace)
    Report(kWarning, statement, param.valueAt, "'[' is not closed: the expression runs to the end of the value", true);
  for (const plg_ExpressionScan::Label& label : scan.labels)
    CheckLabel(statement, label.name, base + label.at, "an expression", reg_Kind::Value, true);
}

void Checker::CheckEntry(const Statement& statement, const Param& param) {
  if (!archive_.open) return;
  if (!archive_.Find(param.value)) Report(kError, statement, param.valueAt, Missing(param.value));
}

// A texture stops the show on a picture it can't load; an object's bump picture is only left out.
void Checker::CheckPicture(const Statement& statement, const Param& param) {
  if (!archive_.open) return;
  bool optional = statement.definition->type != "texture";
  Severity severity = optional ? kWarning : kError;
  std::string consequence = optional ? ": the " + statement.definition->type + " goes without it" : "";
  if (!archive_.Find(param.value)) {
    Report(severity, statement, param.valueAt, Missing(param.value) + consequence);
    return;
  }
  auto cached = pictures_.find(Lower(param.value));
  if (cached == pictures_.end()) cached = pictures_.emplace(Lower(param.value), chk_PictureProblem(param.value)).first;
  if (!cached->second.empty())
    Report(severity, statement, param.valueAt, "picture '" + param.value + "' " + cached->second + consequence);
}

// A palette is 768 bytes of 6-bit levels before the next entry of the archive.
void Checker::CheckPalette(const Statement& statement, const Param& param) {
  if (!archive_.open) return;
  const pack_Entry* entry = archive_.Find(param.value);
  if (!entry) {
    Report(kError, statement, param.valueAt, Missing(param.value));
    return;
  }
  if (entry->size < chk_PaletteBytes) {
    Report(kError, statement, param.valueAt,
           "palette '" + param.value + "' holds " + std::to_string(entry->size) + " bytes, not 768");
    return;
  }
  chk_Level highest = chk_HighestLevel(param.value);
  if (highest.level <= chk_MaxLevel) return;
  Report(kWarning, statement, param.valueAt,
         "palette '" + param.value + "' has levels above 63 (" + std::to_string(highest.level) + " in entry " +
             std::to_string(highest.entry) + "): levels are 6-bit, 0 to 63, and every level above 63 shows as 63");
}

const PictureScript& Checker::ScriptOf(const std::string& name) {
  auto cached = scripts_.find(name);
  if (cached != scripts_.end()) return cached->second;
  PictureScript& script = scripts_[name];
  std::string body;
  if (name.empty() || !mg_ReadBody(name, script_.c_str(), body)) {
    script.problem = "no picture script '" + name + "': no line of the script begins with its name, or no line "
                     "beginning with '};' ends its body";
    return script;
  }
  Program program;
  try {
    mg_Compile(program, name, script_.c_str());
    for (Table* variable = program.variables.get(); variable; variable = variable->next.get())
      if (variable->type() == kFloat && !variable->isStack()) script.floats.insert(Lower(variable->name()));
  } catch (const FatalError& error) {
    script.problem = "picture script '" + name + "': " + error.message();
  }
  mg_Free(program);
  return script;
}

void Checker::CheckScript(const Statement& statement, const Param& param) {
  const PictureScript& script = ScriptOf(param.value);
  if (!script.problem.empty()) Report(kError, statement, param.valueAt, script.problem);
}

// ---- The graph -----------------------------------------------------------------------------------

// An earlier definition of a label that the section itself defines again is never built.
void Checker::CheckDuplicates() {
  for (Statement& statement : section_->units) {
    if (!statement.definition || statement.included || statement.broken) continue;
    const Definition* used = section_->newest[statement.definition->label];
    if (used == statement.definition) continue;
    Report(kWarning, statement, 0,
           "'" + statement.definition->label + "' is defined again on line " + std::to_string(used->line) +
               ", which is the one used: this definition is never built");
  }
}

// The labels of the section's own definitions that nothing reaches.
std::set<std::string> Checker::CheckReach() {
  std::set<std::string> idle;
  auto output = section_->newest.find("output");
  if (output == section_->newest.end()) {
    ReportLine(kError, section_->header, 0, "no label 'output': the section has nothing to show");
    return idle;
  }
  const Definition* root = output->second;
  auto where = section_->statementOf.find(root);
  if (where != section_->statementOf.end() && reg_IsValueType(root->type))
    Report(kError, *where->second, 0, "output is a " + root->type + ", which gives numbers: a scene's output is a screen");
  else if (where != section_->statementOf.end() && root->type != "screen" && !reg_ParamsOf(root->type).empty())
    Report(kWarning, *where->second, 0, "output is a " + root->type + ": only a screen shows the frames of a scene");
  std::set<const Definition*> reached{root};
  std::vector<const Definition*> open{root};
  while (!open.empty()) {
    const Definition* next = open.back();
    open.pop_back();
    for (const Definition* used : section_->uses[next])
      if (reached.insert(used).second) open.push_back(used);
  }
  for (Statement& statement : section_->units) {
    const Definition* definition = statement.definition;
    if (!definition || statement.included || statement.broken || reached.count(definition)) continue;
    if (section_->newest[definition->label] != definition) continue;  // reported as defined again
    Report(kWarning, statement, 0, "nothing reaches '" + definition->label + "' from output: it is never built");
    idle.insert(definition->label);
  }
  return idle;
}

// Builds the section as the show does and asks its root for the first frame; what stops the show
// is reported where it arose.
void Checker::Build() {
  const Definition* reading = nullptr;
  bool requesting = false;
  lst_SetObserver(NoteReader, &reading);
  try {
    cmd_StartVirtualClock();
    PlugIn* root = plg_Get(section_->list.get(), "output");
    requesting = true;
    root->RequestStream(0, 0);
  } catch (const FatalError& error) {
    std::string message = error.message().empty() ? std::string(error.what()) : error.message();
    if (!message.empty() && message.back() == '\n') message.pop_back();
    auto statement = section_->statementOf.find(reading);
    if (requesting || statement == section_->statementOf.end())
      ReportLine(kError, section_->header, 0, "its first frame stops the show: " + message);
    else
      Report(kError, *statement->second, 0, "building it stops the show: " + message);
  }
  lst_SetObserver(nullptr, nullptr);
}

void Checker::CheckSection(const std::string& name) {
  Section section;
  section.name = name;
  section_ = &section;
  Recorder recorder;
  try {
    section.list = plg_Compile(name, nullptr, script_.c_str(), &recorder);
  } catch (const FatalError& error) {
    section.header = recorder.header;
    if (recorder.includes.empty()) {
      Add({kError, script_, 0, 0, name, "", error.message(), "", -1});
    } else {
      const Include& include = recorder.includes.back();
      Statement where{nullptr, include.unit, include.section};
      Report(kError, where, 0, error.message());
    }
    section_ = nullptr;
    return;
  }
  section.header = recorder.header;
  if (section.header < 0) {
    Add({kError, script_, 0, 0, name, "", "no line of the script begins with '" + name + "': the section is missing",
         "", -1});
  } else if (!section.list) {
    ReportLine(kError, section.header, 0, "the section has no definitions");
  }
  if (!section.list) {
    section_ = nullptr;
    return;
  }
  plg_SetSection(section.list.get());
  section.units = std::move(recorder.units);
  for (const Definition* record = section.list.get(); record; record = record->next.get())
    section.newest.emplace(record->label, record);
  for (Statement& unit : section.units)
    if (unit.definition) section.statementOf[unit.definition] = &unit;

  size_t first = found_.size();
  for (Statement& unit : section.units) CheckLines(unit);
  for (const Include& include : recorder.includes) CheckInclude(include);
  // A definition that a later one of its label hides is never built: only that is said of it.
  for (Statement& statement : section.units)
    if (statement.definition && !statement.broken && section.newest[statement.definition->label] == statement.definition)
      CheckStatement(statement);
  CheckDuplicates();
  // What would stop a definition that nothing builds does not stop the show: it is a warning.
  std::set<std::string> idle = CheckReach();
  for (size_t i = first; i < found_.size(); i++) {
    chk_Diagnostic& found = found_[i];
    if (found.severity == kError && found.section == name && idle.count(found.label))
      found.severity = kWarning, section.errors--;
  }
  if (section.errors == 0 && archive_.open) Build();
  section_ = nullptr;
}

std::vector<chk_Diagnostic> Checker::Take() {
  auto order = [this](const chk_Diagnostic& a, const chk_Diagnostic& b) {
    return std::tuple(a.file == script_, a.line, a.column) < std::tuple(b.file == script_, b.line, b.column);
  };
  std::stable_sort(found_.begin(), found_.end(), order);
  auto same = [](const chk_Diagnostic& a, const chk_Diagnostic& b) {
    return std::tie(a.file, a.line, a.column, a.severity, a.message, a.label) ==
           std::tie(b.file, b.line, b.column, b.severity, b.message, b.label);
  };
  found_.erase(std::unique(found_.begin(), found_.end(), same), found_.end());
  return std::move(found_);
}

}  // namespace

std::vector<chk_Diagnostic> chk_Check(const std::string& scriptPath, const std::string& archivePath,
                                      const std::vector<std::string>& sections) {
  plg_SetTypes(reg_Types());
  if (std::FILE* script = std::fopen(scriptPath.c_str(), "r")) {
    std::fclose(script);
  } else {
    return {{kError, scriptPath, 0, 0, "", "", "can't open the script '" + scriptPath + "'", "", -1}};
  }
  Checker checker(scriptPath, archivePath);
  for (const std::string& section : sections) checker.CheckSection(section);
  return checker.Take();
}

std::string chk_Format(const chk_Diagnostic& diagnostic) {
  std::string text = diagnostic.file;
  if (diagnostic.line > 0) text += ":" + std::to_string(diagnostic.line);
  text += diagnostic.severity == kError ? ": error: " : ": warning: ";
  if (!diagnostic.section.empty()) {
    text += "section '" + diagnostic.section + "'";
    if (!diagnostic.label.empty()) text += ", label '" + diagnostic.label + "'";
    text += ": ";
  }
  text += diagnostic.message + "\n";
  if (diagnostic.caretAt >= 0) {
    std::string under;
    for (int32_t i = 0; i < diagnostic.caretAt && size_t(i) < diagnostic.source.size(); i++)
      under += diagnostic.source[size_t(i)] == '\t' ? '\t' : ' ';
    text += "  " + diagnostic.source + "\n  " + under + "^\n";
  }
  return text;
}

int cmd_Check(const chk_Options& options) {
  namespace fs = std::filesystem;
  auto inDir = [&](const char* file) { return options.dir == "." ? std::string(file) : (fs::path(options.dir) / file).string(); };
  std::vector<std::string> sections = options.sections;
  if (sections.empty())
    for (const run_Section& section : run_Sections) sections.emplace_back(section.name);
  std::vector<chk_Diagnostic> found = chk_Check(inDir(plg_ScriptFile), inDir(dat_ArchiveFile), sections);
  size_t errors = 0, warnings = 0;
  for (const chk_Diagnostic& diagnostic : found) {
    (diagnostic.severity == kError ? errors : warnings)++;
    std::fputs(chk_Format(diagnostic).c_str(), stdout);
  }
  auto count = [](size_t n, const char* what) {
    return (n == 0 ? std::string("no") : std::to_string(n)) + " " + what + (n == 1 ? "" : "s");
  };
  std::printf("checked %zu section%s: %s, %s\n", sections.size(), sections.size() == 1 ? "" : "s",
              count(errors, "error").c_str(), count(warnings, "warning").c_str());
  return errors > 0 || (options.strict && warnings > 0) ? 1 : 0;
}
