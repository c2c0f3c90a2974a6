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
// each piece comes from, for messages that point at the script.
struct NumberedLines {
  std::FILE* file;
  int32_t next = 1;  // the physical line the next piece belongs to

  bool Read(std::string& line, int32_t& number) {
    if (!ReadLine(file, line)) return false;
    number = next;
    if (line.ends_with('\n')) next++;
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

std::vector<std::string_view> SplitWords(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) i++;
    size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) i++;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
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
  int32_t number = 0;
  while (lines.Read(line, number))
    if (std::string_view(line).starts_with(name)) return number;
  return -1;
}

// Compiles one section. open holds the header lines of the sections being compiled around this
// one, to refuse an include that would compile one of them again inside itself.
std::unique_ptr<Definition> CompileSection(std::string_view name, std::unique_ptr<Definition> list,
                                           const char* scriptPath, std::vector<long>& open) {
  std::FILE* opened = std::fopen(scriptPath, "r");
  if (!opened) plg_BuildError("plg_Compile(): can't open script '%s'", scriptPath);
  ScriptFile script{opened};

  NumberedLines lines{script.file};
  long header = FindSection(lines, name);
  if (header < 0) return list;
  if (std::find(open.begin(), open.end(), header) != open.end())
    plg_BuildError("plg_Compile(): section '%.*s' includes itself", int(name.size()), name.data());
  open.push_back(header);

  std::string statement, line;
  int32_t number = 0, first = 0;
  while (lines.Read(line, number)) {
    StripEnd(line);
    if (line.empty() || line[0] == '#') continue;
    if (statement.empty()) first = number;
    statement += line;
    if (statement[0] == '}') break;
    if (statement[0] == '<') {
      list = CompileSection(IncludedName(statement), std::move(list), scriptPath, open);
      statement.clear();
    } else if (statement.find(';') != std::string::npos) {
      list = plg_ParseStatement(statement, std::move(list));
      list->line = first;
      list->script = scriptPath;
      statement.clear();
    }
  }
  open.pop_back();
  return list;
}

}  // namespace

std::unique_ptr<Definition> plg_Compile(std::string_view section, std::unique_ptr<Definition> list,
                                        const char* scriptPath) {
  std::vector<long> open;
  return CompileSection(section, std::move(list), scriptPath, open);
}

// statement -> label mark type '(' parameters ')' ';'
// One pass replaces with spaces the first ':' or '=' (the binding mark), every line feed and ';',
// and the first '('; then the last ')'. The first three words are label, type and parameters.
std::unique_ptr<Definition> plg_ParseStatement(std::string_view statement, std::unique_ptr<Definition> list) {
  auto definition = std::make_unique<Definition>();
  std::string text(statement);
  bool markSeen = false, parenSeen = false;
  for (char& c : text) {
    if (!markSeen && (c == ':' || c == '=')) {
      definition->binding = c == ':' ? 1 : 2;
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

  std::vector<std::string_view> words = SplitWords(text);
  if (words.size() > 0) definition->label = words[0];
  if (words.size() > 1) definition->type = words[1];
  definition->params = " ";
  if (words.size() > 2) {
    definition->params += words[2];
    std::replace(definition->params.begin(), definition->params.end(), ',', ' ');
  }
  for (size_t i = 3; i < words.size(); i++) definition->ignored += (i > 3 ? " " : "") + std::string(words[i]);
  definition->next = std::move(list);
  return definition;
}

void plg_SetSection(Definition* list) {
  for (Definition* record = list; record; record = record->next.get()) record->section = list;
}
