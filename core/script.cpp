#include "core/script.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/fatal.h"
#include "core/plugin.h"

Definition::Definition() = default;

Definition::~Definition() {
  instance.reset();
  owned.reset();
  // Unlink the rest of the list one record at a time: a long list must not recurse.
  std::unique_ptr<Definition> rest = std::move(next);
  while (rest) rest = std::move(rest->next);
}

namespace {

// The script file is read like fgets into a 256-byte buffer: a physical line longer than 255
// characters is read in 255-character pieces, each taken as a line of its own.
constexpr int kLineBuffer = 256;

struct ScriptFile {
  std::FILE* file;
  ~ScriptFile() { std::fclose(file); }
};

bool ReadLine(std::FILE* file, std::string& line) {
  char buffer[kLineBuffer];
  if (!std::fgets(buffer, sizeof buffer, file)) return false;
  line = buffer;
  return true;
}

// The lines of the file as the compiler reads them, with the number (from 1) of the physical line
// each piece comes from and the column (from 0) where it begins, for messages that point at the
// script.
struct NumberedLines {
  std::FILE* file;
  int32_t next = 1;    // the physical line the next piece belongs to
  int32_t column = 0;  // where the next piece begins in it

  bool Read(std::string& line, int32_t& number, int32_t& at) {
    if (!ReadLine(file, line)) return false;
    number = next;
    at = column;
    column += int32_t(line.size());
    if (line.ends_with('\n')) next++, column = 0;
    return true;
  }
};

// Removes line feeds, carriage returns and spaces at the end. A line that was nothing else
// becomes empty: it neither starts nor extends a statement.
void StripEnd(std::string& line) {
  size_t end = line.find_last_not_of("\n\r ");
  line.resize(end == std::string::npos ? 0 : end + 1);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::vector<plg_Word> SplitWords(std::string_view text) {
  std::vector<plg_Word> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) i++;
    size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) i++;
    if (i > start) words.push_back({start, i - start});
  }
  return words;
}

// statement -> label mark type '(' parameters ')' ';'
// One pass replaces with spaces the first ':' or '=' (the binding mark), every line feed and ';',
// and the first '('; then the last ')'. Every replacement keeps the text's length.
std::string MarkStatement(std::string_view statement, int32_t& binding) {
  std::string text(statement);
  bool markSeen = false, parenSeen = false;
  binding = 0;
  for (char& c : text) {
    if (!markSeen && (c == ':' || c == '=')) {
      binding = c == ':' ? 1 : 2;
      markSeen = true;
      c = ' ';
    } else if (c == '\n' || c == ';') {
      c = ' ';
    } else if (!parenSeen && c == '(') {
      parenSeen = true;
      c = ' ';
    }
  }
  if (size_t close = text.rfind(')'); close != std::string::npos) text[close] = ' ';
  return text;
}

// '<name>' includes the section named by the text after the '<' less the line's last two
// characters: '<intro.plg>' names "intro.pl", which finds the header "intro.plg" by prefix.
std::string IncludedName(const std::string& line) {
  return line.size() >= 3 ? line.substr(1, line.size() - 3) : std::string();
}

// Reads lines up to and including the first that begins with name; returns its line number,
// or -1 at the end of the file.
long FindSection(NumberedLines& lines, std::string_view name) {
  std::string line;
  int32_t number = 0, column = 0;
  while (lines.Read(line, number, column))
    if (std::string_view(line).starts_with(name)) return number;
  return -1;
}

// Tells the listener, if there is one, of a unit and starts the next.
void Tell(plg_Listener* listener, plg_Unit& unit, plg_Unit::Kind kind, const Definition* made = nullptr) {
  unit.kind = kind;
  if (listener) listener->Read(unit, made);
  unit.text.clear();
  unit.lines.clear();
}

void Append(plg_Unit& unit, std::string line, int32_t number, int32_t column) {
  unit.lines.push_back({number, column, unit.text.size(), line});
  unit.text += line;
}

// Every Enter of the listener gets its Leave, whichever way the section's compilation ends.
struct ListenedSection {
  plg_Listener* listener;
  ListenedSection(plg_Listener* to, std::string_view name, long header) : listener(to) {
    if (listener) listener->Enter(name, int32_t(header));
  }
  ~ListenedSection() {
    if (listener) listener->Leave();
  }
  ListenedSection(const ListenedSection&) = delete;
  ListenedSection& operator=(const ListenedSection&) = delete;
};

// Compiles one section. open holds the header lines of the sections being compiled around this
// one, to refuse an include that would compile one of them again inside itself.
std::unique_ptr<Definition> CompileSection(std::string_view name, std::unique_ptr<Definition> list,
                                           const char* scriptPath, std::vector<long>& open,
                                           plg_Listener* listener) {
  std::FILE* opened = std::fopen(scriptPath, "r");
  if (!opened) plg_BuildError("plg_Compile(): can't open script '%s'", scriptPath);
  ScriptFile script{opened};

  NumberedLines lines{script.file};
  long header = FindSection(lines, name);
  ListenedSection listened(listener, name, header);
  if (header < 0) return list;
  if (std::find(open.begin(), open.end(), header) != open.end())
    plg_BuildError("plg_Compile(): section '%.*s' includes itself", int(name.size()), name.data());
  open.push_back(header);

  plg_Unit unit, comment;
  std::string line;
  int32_t number = 0, column = 0;
  bool ended = false;
  while (lines.Read(line, number, column)) {
    StripEnd(line);
    if (line.empty()) continue;
    if (line[0] == '#') {
      Append(comment, line, number, column);
      Tell(listener, comment, plg_Unit::Comment);
      continue;
    }
    Append(unit, line, number, column);
    const std::string& statement = unit.text;
    if (statement[0] == '}') {
      Tell(listener, unit, plg_Unit::End);
      ended = true;
      break;
    }
    if (statement[0] == '<') {
      std::string included = IncludedName(statement);
      Tell(listener, unit, plg_Unit::Include);
      list = CompileSection(included, std::move(list), scriptPath, open, listener);
    } else if (statement.find(';') != std::string::npos) {
      list = plg_ParseStatement(statement, std::move(list));
      list->line = unit.lines.front().number;
      list->script = scriptPath;
      Tell(listener, unit, plg_Unit::Statement, list.get());
    }
  }
  if (!ended && !unit.text.empty()) Tell(listener, unit, plg_Unit::Unfinished);
  open.pop_back();
  return list;
}

}  // namespace

std::unique_ptr<Definition> plg_Compile(std::string_view section, std::unique_ptr<Definition> list,
                                        const char* scriptPath, plg_Listener* listener) {
  std::vector<long> open;
  return CompileSection(section, std::move(list), scriptPath, open, listener);
}

int32_t plg_FindSection(const char* scriptPath, std::string_view name) {
  std::FILE* opened = std::fopen(scriptPath, "r");
  if (!opened) return -1;
  ScriptFile script{opened};
  NumberedLines lines{script.file};
  return int32_t(FindSection(lines, name));
}

std::vector<plg_Word> plg_StatementWords(std::string_view statement) {
  int32_t binding = 0;
  return SplitWords(MarkStatement(statement, binding));
}

// The first three words of the marked statement are label, type and parameters.
std::unique_ptr<Definition> plg_ParseStatement(std::string_view statement, std::unique_ptr<Definition> list) {
  auto definition = std::make_unique<Definition>();
  std::string text = MarkStatement(statement, definition->binding);
  std::vector<plg_Word> words = SplitWords(text);
  auto word = [&text](const plg_Word& at) { return std::string_view(text).substr(at.at, at.size); };
  if (words.size() > 0) definition->label = word(words[0]);
  if (words.size() > 1) definition->type = word(words[1]);
  definition->params = " ";
  if (words.size() > 2) {
    definition->params += word(words[2]);
    std::replace(definition->params.begin(), definition->params.end(), ',', ' ');
  }
  for (size_t i = 3; i < words.size(); i++) definition->ignored += (i > 3 ? " " : "") + std::string(word(words[i]));
  definition->next = std::move(list);
  return definition;
}

void plg_SetSection(Definition* list) {
  for (Definition* record = list; record; record = record->next.get()) record->section = list;
}
