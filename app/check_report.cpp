/*
 * A chk_Recorder follows the compiler's nesting of sections as they are entered and left, and
 * files each unit under the innermost open section. An include line waits for the next section
 * entered, which supplies its name and header. chk_Locate turns an offset in a unit's text into a
 * place in the file. chk_Report builds findings at those places or at a section's header, keeps
 * them in the order they were made, and only Take sorts them and drops repeats.
 */
#include "app/check_report.h"

#include <algorithm>
#include <tuple>

void chk_Recorder::Enter(std::string_view name, int32_t sectionHeader) {
  // The header is set whenever no section is open, so it comes from the outermost section entered.
  if (open_.empty()) header = sectionHeader;
  // An Include unit sets awaiting_, so the next section entered is the one it found; that
  // section's name and header complete the newest include.
  if (awaiting_) includes.back().name = name, includes.back().header = sectionHeader, awaiting_ = false;
  open_.emplace_back(name);
}

void chk_Recorder::Read(const plg_Unit& unit, const Definition* made) {
  if (unit.kind == plg_Unit::Include) {
    // Read needs an open section, since open_.back() on an empty vector is undefined.
    includes.push_back({.unit = unit, .section = open_.back()});
    awaiting_ = true;
  }
  // A unit counts as included when it is nested below the outermost section.
  units.push_back({.definition = made, .unit = unit, .section = open_.back(), .included = open_.size() > 1});
}

void chk_Recorder::Leave() { open_.pop_back(); }

chk_Place chk_Locate(const plg_Unit& unit, size_t offset) {
  // Takes the last piece whose offset is at or before the given one, so unit.lines must be
  // non-empty and in rising offset order.
  const plg_SourceLine* piece = &unit.lines.front();
  for (const plg_SourceLine& line : unit.lines)
    if (line.offset <= offset) piece = &line;
  // With pieces at offsets 0 and 40, offset 45 falls in the second piece with within 5, and column
  // becomes that piece's column + 6.
  int32_t within = int32_t(offset - piece->offset);
  return {.line = piece->number, .column = piece->column + within + 1, .source = piece->text, .within = within};
}

void chk_Report::At(chk_Severity severity, const chk_Statement& statement, size_t offset, std::string message,
                    bool caret) {
  AtPlace(severity, statement, chk_Locate(statement.unit, offset), std::move(message), caret);
}

void chk_Report::AtPlace(chk_Severity severity, const chk_Statement& statement, const chk_Place& place,
                         std::string message, bool caret) {
  chk_Diagnostic diagnostic{.severity = severity,
                            .file = script_,
                            .line = place.line,
                            .column = place.column,
                            .section = statement.section,
                            .label = statement.definition ? statement.definition->label : "",
                            .message = std::move(message)};
  // Only a caret finding carries the line's text and the caret's place within it.
  if (caret) diagnostic.source = place.source, diagnostic.caretAt = place.within;
  Add(std::move(diagnostic));
}

void chk_Report::AtHeader(chk_Severity severity, const chk_Section& section, std::string message) {
  // A header finding has a line but no column.
  Add({.severity = severity, .file = script_, .line = section.header, .section = section.name,
       .message = std::move(message)});
}

std::vector<chk_Diagnostic> chk_Report::Take() {
  // Findings whose file is not the script sort before the script's (false before true), then by
  // file, line and column; stable_sort keeps the order of making among equal places.
  auto order = [this](const chk_Diagnostic& a, const chk_Diagnostic& b) {
    return std::tuple(a.file == script_, a.file, a.line, a.column) <
           std::tuple(b.file == script_, b.file, b.line, b.column);
  };
  std::stable_sort(found_.begin(), found_.end(), order);
  auto same = [](const chk_Diagnostic& a, const chk_Diagnostic& b) {
    return std::tie(a.file, a.line, a.column, a.severity, a.message, a.label) ==
           std::tie(b.file, b.line, b.column, b.severity, b.message, b.label);
  };
  // std::unique only drops neighbours, so the sort must come first to bring findings at one place
  // together.
  found_.erase(std::unique(found_.begin(), found_.end(), same), found_.end());
  // After this call found_ is a moved-from vector: valid but unspecified.
  return std::move(found_);
}

std::string chk_Shortened(std::string_view text) {
  constexpr size_t kQuoted = 40;  // characters of dropped text quoted in a message
  if (text.size() <= kQuoted) return std::string(text);
  // A 45-character text gives its first 40 characters plus "...", 43 in all.
  return std::string(text.substr(0, kQuoted)) + "...";
}
