#include "app/check_graph.h"

#include <vector>

#include "app/command.h"
#include "core/factory.h"
#include "core/plugin.h"
#include "platform/fatal.h"
#include "plugins/registry.h"

namespace {

constexpr chk_Severity kError = chk_Diagnostic::Error;
constexpr chk_Severity kWarning = chk_Diagnostic::Warning;

constexpr const char* kOutput = "output";  // the label a section shows

// ---- Messages ------------------------------------------------------------------------------------

std::string DefinedAgain(const std::string& label, int32_t line) {
  return "'" + label + "' is defined again on line " + std::to_string(line) +
         ", which is the one used: this definition is never built";
}

std::string NoOutput() { return "no label 'output': the section has nothing to show"; }

std::string OutputGivesNumbers(const std::string& type) {
  return "output is a " + type + ", which gives numbers: a scene's output is a " + std::string(reg_Root().word);
}

std::string OutputShowsNothing(const std::string& type) {
  return "output is a " + type + ": only a " + std::string(reg_Root().word) + " shows the frames of a scene";
}

std::string NothingReaches(const std::string& label) {
  return "nothing reaches '" + label + "' from output: it is never built";
}

std::string FirstFrameStops(const std::string& message) { return "its first frame stops the show: " + message; }

std::string BuildingStops(const std::string& message) { return "building it stops the show: " + message; }

// ---- Reach -----------------------------------------------------------------------------------------

// A definition written in the section itself (not in one it includes) whose text reads as meant.
bool IsOwnDefinition(const chk_Statement& statement) {
  return statement.definition && !statement.included && !statement.broken;
}

// The output should be the type that shows frames; a value shows nothing at all.
void CheckOutput(chk_Report& report, const chk_Section& section, const Definition& root) {
  auto where = section.statementOf.find(&root);
  if (where == section.statementOf.end()) return;
  const reg_Type* row = reg_Find(root.type);
  if (row && row->value) report.At(kError, *where->second, 0, OutputGivesNumbers(root.type));
  else if (row && !row->shows) report.At(kWarning, *where->second, 0, OutputShowsNothing(root.type));
}

std::set<const Definition*> Reached(chk_Section& section, const Definition* root) {
  std::set<const Definition*> reached{root};
  std::vector<const Definition*> open{root};
  while (!open.empty()) {
    const Definition* next = open.back();
    open.pop_back();
    for (const Definition* used : section.uses[next])
      if (reached.insert(used).second) open.push_back(used);
  }
  return reached;
}

// The labels of the section's own definitions that nothing reaches.
std::set<std::string> ReportIdle(chk_Report& report, chk_Section& section) {
  std::set<std::string> idle;
  auto output = section.newest.find(kOutput);
  if (output == section.newest.end()) {
    report.AtHeader(kError, section, NoOutput());
    return idle;
  }
  CheckOutput(report, section, *output->second);
  std::set<const Definition*> reached = Reached(section, output->second);
  for (chk_Statement& statement : section.units) {
    const Definition* definition = statement.definition;
    if (!IsOwnDefinition(statement) || reached.count(definition)) continue;
    if (section.newest[definition->label] != definition) continue;  // reported as defined again
    report.At(kWarning, statement, 0, NothingReaches(definition->label));
    idle.insert(definition->label);
  }
  return idle;
}

// The last definition whose parameter was read: while a section is built, the one being built.
void NoteReader(void* context, const Definition& definition, std::string_view, lst_Read) {
  *static_cast<const Definition**>(context) = &definition;
}

// A fatal error's line without its line feed.
std::string MessageOf(const FatalError& error) {
  std::string message = error.message().empty() ? std::string(error.what()) : error.message();
  if (!message.empty() && message.back() == '\n') message.pop_back();
  return message;
}

}  // namespace

void chk_CheckDuplicates(chk_Report& report, chk_Section& section) {
  for (chk_Statement& statement : section.units) {
    if (!IsOwnDefinition(statement)) continue;
    const Definition* used = section.newest[statement.definition->label];
    if (used != statement.definition)
      report.At(kWarning, statement, 0, DefinedAgain(statement.definition->label, used->line));
  }
}

// What would stop a definition that nothing builds does not stop the show: it is a warning.
void chk_CheckReach(chk_Report& report, chk_Section& section, size_t first) {
  std::set<std::string> idle = ReportIdle(report, section);
  std::vector<chk_Diagnostic>& found = report.Found();
  for (size_t i = first; i < found.size(); i++)
    if (found[i].severity == kError && found[i].section == section.name && idle.count(found[i].label))
      found[i].severity = kWarning;
}

void chk_Build(chk_Report& report, const chk_Section& section) {
  const Definition* reading = nullptr;
  bool requesting = false;
  lst_SetObserver(NoteReader, &reading);
  try {
    cmd_StartVirtualClock();
    PlugIn* root = plg_Get(section.list.get(), kOutput);
    requesting = true;
    root->RequestStream(0, 0);
  } catch (const FatalError& error) {
    // A request error belongs to the definition whose plug-in raised it, a build error to the one
    // whose parameters were read last; the section's header when neither is a statement of it.
    auto statement = section.statementOf.find(requesting ? plg_Answering() : reading);
    std::string message = requesting ? FirstFrameStops(MessageOf(error)) : BuildingStops(MessageOf(error));
    if (statement == section.statementOf.end())
      report.AtHeader(kError, section, message);
    else
      report.At(kError, *statement->second, 0, message);
  }
  lst_SetObserver(nullptr, nullptr);
}
