// tarnu check: the command, and the order in which a section is checked. The checks themselves are
// grouped by what they look at: app/check_lines (lines and a statement's words), app/check_params
// (parameters and their values), app/check_graph (labels defined again, reachability, the build),
// with the model and the findings in app/check_report and the suggestions in app/check_suggest.
#include "app/check.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "app/check_data.h"
#include "app/check_graph.h"
#include "app/check_lines.h"
#include "app/check_params.h"
#include "app/check_report.h"
#include "app/check_show.h"
#include "app/runner.h"
#include "core/factory.h"
#include "core/script.h"
#include "platform/archive.h"
#include "platform/fatal.h"
#include "platform/show_file.h"
#include "plugins/registry.h"

namespace {

// Only findings of this severity block a section's build and give the command a failing status.
constexpr chk_Severity kError = chk_Diagnostic::Error;

// ---- Messages ------------------------------------------------------------------------------------

std::string CantOpen(const std::string& path) { return "can't open the script '" + path + "'"; }

std::string NoSection(const std::string& name) {
  return "no line of the script begins with '" + name + "': the section is missing";
}

std::string NoDefinitions() { return "the section has no definitions"; }

// ---- The checker -----------------------------------------------------------------------------------

// Checks one section after another, sharing what is read once: the archive, picture scripts and
// pictures, and the long lines already reported.
class Checker {
 public:
  // Members are initialised in declaration order, so report_ exists before the archive is opened
  // (a failure to open becomes a finding), and parameters_ is built from both of them.
  Checker(const std::string& script, const std::string& archive)
      : report_(script), archive_(OpenArchive(archive)), parameters_(report_, archive_) {}

  void CheckSection(const std::string& name);
  void Add(chk_Diagnostic diagnostic) { report_.Add(std::move(diagnostic)); }
  void CheckUnplayed(const std::vector<std::string>& spared, const std::string& showPath) {
    chk_CheckUnplayed(report_, played_, spared, showPath);
  }
  std::vector<chk_Diagnostic> Take() { return report_.Take(); }

 private:
  chk_Archive OpenArchive(const std::string& path);
  bool Compile(chk_Section& section, chk_Recorder& recorder);
  void CheckStatements(chk_Section& section);
  size_t ErrorsSince(size_t first) const;

  chk_Report report_;
  chk_Archive archive_;
  chk_Parameters parameters_;
  chk_LongLines longLines_;
  std::set<int32_t> played_;  // the header lines of every section compiled, included ones too
};

// A failure to open adds a finding for the whole file with the build error's message, and returns
// an archive whose open is false; CheckSection tests open before building.
chk_Archive Checker::OpenArchive(const std::string& path) {
  std::string problem;
  chk_Archive archive = chk_OpenArchive(path, problem);
  if (!archive.open) report_.Add({.file = path, .message = problem});
  return archive;
}

// The section's definitions, or false when there are none to check (what stopped the compiler,
// a missing section or an empty one is reported).
bool Checker::Compile(chk_Section& section, chk_Recorder& recorder) {
  // A fatal compiler error is placed at the last include the recorder saw when there is one,
  // because the failing text came through it; otherwise it is a finding on the script without a
  // line.
  try {
    section.list = plg_Compile(section.name, nullptr, report_.Script().c_str(), &recorder);
  } catch (const FatalError& error) {
    if (recorder.includes.empty()) {
      report_.Add({.file = report_.Script(), .section = section.name, .message = error.message()});
    } else {
      const chk_Include& include = recorder.includes.back();
      report_.At(kError, {.unit = include.unit, .section = include.section}, 0, error.message());
    }
    return false;
  }
  section.header = recorder.header;
  // A negative header means no line of the script started the section; a found header with an
  // empty list is reported as a section without definitions.
  if (section.header < 0)
    report_.Add({.file = report_.Script(), .section = section.name, .message = NoSection(section.name)});
  else if (!section.list)
    report_.AtHeader(kError, section, NoDefinitions());
  return section.list != nullptr;
}

// A definition that a later one of its label hides is never built: only that is said of it.
void Checker::CheckStatements(chk_Section& section) {
  // Statements without a definition, or ones the line checks marked broken, are skipped. The order
  // matters: parameters are read only after the words pass, and the after-list check tells Check
  // whether a space cut the last expression.
  for (chk_Statement& statement : section.units) {
    const Definition* definition = statement.definition;
    if (!definition || statement.broken || section.newest[definition->label] != definition) continue;
    if (!chk_CheckWords(report_, statement)) continue;
    parameters_.Read(statement);
    bool cutBySpace = chk_CheckAfterList(report_, statement);
    parameters_.Check(section, statement, cutBySpace);
  }
}

// Counts only the error findings from index first to the end; warnings are not counted.
size_t Checker::ErrorsSince(size_t first) const {
  const std::vector<chk_Diagnostic>& found = report_.Found();
  return size_t(std::count_if(found.begin() + ptrdiff_t(first), found.end(),
                              [](const chk_Diagnostic& diagnostic) { return diagnostic.severity == kError; }));
}

void Checker::CheckSection(const std::string& name) {
  // start is taken before compiling, so compile errors also keep the section from being built;
  // first is taken later, so chk_CheckReach only touches findings of the line, statement and graph
  // checks.
  size_t start = report_.Found().size();
  chk_Section section{.name = name};
  chk_Recorder recorder;
  bool compiled = Compile(section, recorder);
  // Headers are recorded before the compile result is looked at, so sections that failed to
  // compile, and their includes, still count as played.
  played_.insert(recorder.header);
  for (const chk_Include& include : recorder.includes) played_.insert(include.header);
  if (!compiled) return;
  plg_SetSection(section.list.get());
  section.units = std::move(recorder.units);
  // emplace keeps the first record of each label met while walking the list, so newest maps a
  // label to its first definition in list order; the checks treat that one as the one built.
  for (const Definition* record = section.list.get(); record; record = record->next.get())
    section.newest.emplace(record->label, record);
  // Maps each definition back to its statement, so that findings about a definition can be placed
  // at its text.
  for (chk_Statement& unit : section.units)
    if (unit.definition) section.statementOf[unit.definition] = &unit;

  size_t first = report_.Found().size();
  for (chk_Statement& unit : section.units) chk_CheckLines(report_, unit, longLines_);
  for (const chk_Include& include : recorder.includes) chk_CheckInclude(report_, include);
  CheckStatements(section);
  chk_CheckDuplicates(report_, section);
  chk_CheckReach(report_, section, first);
  // Reach demotion has already run, so errors turned into warnings for unreached definitions no
  // longer block the build.
  if (ErrorsSince(start) == 0 && archive_.open) chk_Build(report_, section);
}

}  // namespace

// Fills a request with no earlier findings and no show path, so no unplayed check is made.
std::vector<chk_Diagnostic> chk_Check(const std::string& scriptPath, const std::string& archivePath,
                                      const std::vector<std::string>& sections) {
  return chk_Check({.script = scriptPath, .archive = archivePath, .sections = sections});
}

// Types are registered before anything is compiled. The script is opened only to prove it can be
// read; when it can't, the earlier findings are returned with this one added after them and no
// section is checked.
std::vector<chk_Diagnostic> chk_Check(chk_Request request) {
  plg_SetTypes(reg_Types());
  if (std::FILE* script = std::fopen(request.script.c_str(), "r")) {
    std::fclose(script);
  } else {
    request.found.push_back({.file = request.script, .message = CantOpen(request.script)});
    return request.found;
  }
  Checker checker(request.script, request.archive);
  for (chk_Diagnostic& diagnostic : request.found) checker.Add(std::move(diagnostic));
  for (const std::string& section : request.sections) checker.CheckSection(section);
  if (!request.showPath.empty()) checker.CheckUnplayed(request.spared, request.showPath);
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
    // Tabs are copied into the padding and every other character becomes a space, so the caret
    // lands under the same column whatever the tab width; padding stops at the end of source when
    // caretAt runs past it.
    for (int32_t i = 0; i < diagnostic.caretAt && size_t(i) < diagnostic.source.size(); i++)
      under += diagnostic.source[size_t(i)] == '\t' ? '\t' : ' ';
    text += "  " + diagnostic.source + "\n  " + under + "^\n";
  }
  return text;
}

// With dir "." the bare file names are kept, so findings name them plainly. Sections named on the
// command line are checked as given. Otherwise the show file, if it exists, supplies the sections,
// its own findings and the sections spared from the unplayed check. With neither, the built-in
// show's sections are used.
int cmd_Check(const chk_Options& options) {
  namespace fs = std::filesystem;
  auto inDir = [&](const char* file) { return options.dir == "." ? std::string(file) : (fs::path(options.dir) / file).string(); };
  chk_Request request{.script = inDir(plg_ScriptFile), .archive = inDir(dat_ArchiveFile), .sections = options.sections};
  size_t checked = request.sections.size();
  std::string showPath = inDir(shw_ShowFile);
  if (request.sections.empty() && fs::exists(showPath)) {
    chk_Show show = chk_ReadShow(showPath, request.script, options.dir);
    request.sections = std::move(show.sections);
    request.found = std::move(show.found);
    request.showPath = showPath;
    request.spared = std::move(show.suggested);
    // The summary counts the sections the show file names, which can differ from the number of
    // sections it yields for checking.
    checked = show.named;
  } else if (request.sections.empty()) {
    for (const tml_Scene& scene : tml_BuiltIn().scenes) request.sections.emplace_back(scene.section);
    checked = request.sections.size();
  }
  std::vector<chk_Diagnostic> found = chk_Check(std::move(request));
  size_t errors = 0, warnings = 0;
  for (const chk_Diagnostic& diagnostic : found) {
    (diagnostic.severity == kError ? errors : warnings)++;
    std::fputs(chk_Format(diagnostic).c_str(), stdout);
  }
  auto count = [](size_t n, const char* what) {
    // count(0, "error") gives "no errors", count(1, "error") "1 error", count(3, "error") "3
    // errors".
    return (n == 0 ? std::string("no") : std::to_string(n)) + " " + what + (n == 1 ? "" : "s");
  };
  std::printf("checked %zu section%s: %s, %s\n", checked, checked == 1 ? "" : "s",
              count(errors, "error").c_str(), count(warnings, "warning").c_str());
  // Status 1 on any error, or on any warning when strict is set; 0 otherwise.
  return errors > 0 || (options.strict && warnings > 0) ? 1 : 0;
}
