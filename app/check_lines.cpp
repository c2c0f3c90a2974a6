/*
 * Checks a statement's text as written. chk_CheckLines flags pieces of over-long lines, statements
 * without their closing ';', and lines inside a statement that look like comments or start
 * something of their own; these mark the statement broken, so later checks skip it.
 * chk_CheckInclude warns on an include whose section is missing. chk_CheckWords checks the label
 * and type words. chk_CheckAfterList reports text past the parameter list and tells the caller
 * whether a space cut the last expression short. The message builders at the top hold the wording
 * of each finding.
 */
#include "app/check_lines.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "app/check_suggest.h"
#include "plugins/registry.h"

namespace {

constexpr chk_Severity kError = chk_Diagnostic::Error;
constexpr chk_Severity kWarning = chk_Diagnostic::Warning;

// Only space and tab count as blanks here; any other character is treated as text.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// ---- Messages ------------------------------------------------------------------------------------

std::string LongLine() {
  return "the line is longer than 255 characters: from here on it is read as a line of its own";
}

std::string Unfinished() { return "no ';' ends this statement before the end of the file: it is not read"; }

// "line 7", "lines 7 and 8", "lines 7 to 9".
std::string LinesWord(const std::vector<int32_t>& lines) {
  if (lines.size() == 1) return "line " + std::to_string(lines[0]);
  std::string joiner = lines.size() == 2 ? " and " : " to ";
  return "lines " + std::to_string(lines.front()) + joiner + std::to_string(lines.back());
}

std::string NotAComment(bool hash, const std::vector<int32_t>& others) {
  std::string how = others.empty() ? "this line is read as a statement"
                                   : "this line is read as one statement with " + LinesWord(others);
  return std::string(hash ? "'#' after spaces" : "'//'") +
         " does not start a comment (a comment is a line that begins with '#'): " + how;
}

std::string MissingSemicolon(int32_t line, const std::string& what) {
  return "missing ';' at the end of line " + std::to_string(line) + ": " + what;
}

std::string IncludesNothing(const chk_Include& include) {
  return "'" + include.unit.text + "' includes nothing: no line of the script begins with '" + include.name + "'";
}

std::string DefinesNothing() { return "this statement has neither label nor type: it defines nothing"; }

std::string ReadOtherwise(const std::string& label, const std::string& meaning) {
  return "a label named '" + label + "' can't be used in an expression: there '" + label + "' is " + meaning;
}

std::string NoType(const std::string& label) {
  return "'" + label + "' has no type: write label = type(parameters);";
}

// With the closest type word, or all of them.
std::string UnknownType(const std::string& type, const std::vector<std::string>& types) {
  std::string hint = chk_DidYouMean(type, types, "'@'");
  if (hint.empty()) {
    hint = " (the types are";
    for (size_t i = 0; i < types.size(); i++) hint += (i ? ", " : " ") + types[i];
    hint += ")";
  }
  return "unknown type '" + type + "'" + hint;
}

std::string TextAfterList(std::string_view text) {
  return "text after ')' is not read: '" + chk_Shortened(text) +
         "' (a comment is a line of its own that begins with '#')";
}

std::string SpaceCutsExpression(const std::string& value, std::string_view dropped, const std::string& whole) {
  return "a space ends the parameter list: the expression is read as '" + value + "' and '" + chk_Shortened(dropped) +
         "' is not read; write " + whole;
}

std::string SpaceEndsList(std::string_view dropped) {
  return "a space ends the parameter list: '" + chk_Shortened(dropped) +
         "' is not read (write the parameters without spaces)";
}

// ---- Lines ---------------------------------------------------------------------------------------

// "label = type(" at the start of a line: a statement's own first line.
bool StartsStatement(std::string_view text) {
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && IsBlank(text[i])) i++;
  };
  auto word = [&] {
    size_t start = i;
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_' || text[i] == '.'))
      i++;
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

// What a line read into the statement before it starts of its own, or "" when it is a
// continuation.
std::string StartsOwn(std::string_view text, int32_t line) {
  // Checked on the piece's text after its leading blanks; "}" and "<" are tested before the
  // statement shape.
  if (text.starts_with('}')) return "the '}' on line " + std::to_string(line) + " does not end the section";
  if (text.starts_with('<')) return "the include on line " + std::to_string(line) + " is read as text";
  if (StartsStatement(text)) return "the statement on line " + std::to_string(line) + " is read into this one";
  return "";
}

// The other lines of a statement than the one of this piece.
std::vector<int32_t> OtherLines(const std::vector<plg_SourceLine>& pieces, int32_t line) {
  std::vector<int32_t> others;
  for (const plg_SourceLine& other : pieces)
    if (other.number != line) others.push_back(other.number);
  return others;
}

// A line that looks like a comment but is not one, or a line that starts something of its own
// (a statement, an include, the section's end) after a line without its ';'.
void CheckPieces(chk_Report& report, chk_Statement& statement) {
  const std::vector<plg_SourceLine>& pieces = statement.unit.lines;
  if (pieces.front().column > 0) {  // the rest of a long line: reported as such
    statement.broken = true;
    return;
  }
  for (size_t i = 0; i < pieces.size(); i++) {
    const plg_SourceLine& piece = pieces[i];
    size_t first = piece.text.find_first_not_of(" \t");
    // An all-blank piece is taken from its start; it can begin with neither mark, so the offset
    // using first is never reached for it.
    std::string_view text = std::string_view(piece.text).substr(first == std::string::npos ? 0 : first);
    bool hash = text.starts_with('#'), slashes = text.starts_with("//");
    if (hash || slashes) {
      report.At(kWarning, statement, piece.offset + first, NotAComment(hash, OtherLines(pieces, piece.number)));
      statement.broken = true;
      return;
    }
    if (i == 0) continue;
    std::string what = StartsOwn(text, piece.number);
    if (what.empty()) continue;
    const plg_SourceLine& before = pieces[i - 1];
    // The missing ';' goes just past the end of the piece before: a piece at column 0 with 20
    // characters puts the finding at column 21 and the caret after its 20th character.
    auto last = int32_t(before.text.size());
    report.AtPlace(kWarning, statement,
                   {.line = before.number, .column = before.column + last + 1, .source = before.text, .within = last},
                   MissingSemicolon(before.number, what));
    statement.broken = true;
    return;
  }
}

// The words an expression reads otherwise: the numbers e and pi and the three functions.
std::string ExpressionMeaning(std::string_view label) {
  if (label == "e") return "the number e (2.718...)";
  if (label == "pi") return "the number pi";
  if (label == "sin" || label == "cos" || label == "log") return "the function " + std::string(label);
  return "";
}

std::vector<std::string> TypeWords() {
  std::vector<std::string> types;
  for (const reg_Type& row : reg_Rows()) types.emplace_back(row.word);
  return types;
}

// The last parameter's expression written whole: up to its ']' (or the list's end), without blanks.
std::string WrittenWhole(const std::string& text, const chk_Param& last, size_t close) {
  size_t end = text.find(']', last.valueAt);
  std::string whole = text.substr(last.valueAt, end == std::string::npos || end > close ? close - last.valueAt
                                                                                         : end + 1 - last.valueAt);
  std::erase_if(whole, IsBlank);
  return whole;
}

}  // namespace

// reported is shared across calls, so each (line, column) piece of a long line is warned about
// once even if it comes up again. Only statements, finished or not, go on to CheckPieces.
void chk_CheckLines(chk_Report& report, chk_Statement& unit, chk_LongLines& reported) {
  for (const plg_SourceLine& piece : unit.unit.lines)
    if (piece.column > 0 && reported.insert({piece.number, piece.column}).second)
      report.At(kWarning, unit, piece.offset, LongLine());
  if (unit.unit.kind == plg_Unit::Unfinished) report.At(kWarning, unit, 0, Unfinished());
  if (unit.unit.kind == plg_Unit::Statement || unit.unit.kind == plg_Unit::Unfinished) CheckPieces(report, unit);
}

void chk_CheckInclude(chk_Report& report, const chk_Include& include) {
  // A header of 0 or more means the included section was found, so there is nothing to report.
  if (include.header >= 0) return;
  report.At(kWarning, {.unit = include.unit, .section = include.section}, 0, IncludesNothing(include));
}

// A label that an expression would read as e, pi, sin, cos or log is only a warning, and checking
// goes on. A missing or unknown type is an error, and returning false stops the checks on this
// statement. The carets go at words[0] and words[1].
bool chk_CheckWords(chk_Report& report, chk_Statement& statement) {
  const Definition& definition = *statement.definition;
  statement.words = plg_StatementWords(statement.unit.text);
  const std::vector<plg_Word>& words = statement.words;
  if (words.empty()) {  // nothing but marks: ";" alone
    report.At(kWarning, statement, 0, DefinesNothing());
    statement.broken = true;
    return false;
  }
  if (std::string meaning = ExpressionMeaning(definition.label); !meaning.empty())
    report.At(kWarning, statement, words[0].at, ReadOtherwise(definition.label, meaning));
  if (definition.type.empty()) {
    report.At(kError, statement, words[0].at, NoType(definition.label));
    return false;
  }
  if (!reg_Find(definition.type)) {
    report.At(kError, statement, words[1].at, UnknownType(definition.type, TypeWords()));
    return false;
  }
  return true;
}

// With three words or fewer there is nothing past the list; otherwise words[3] marks where the
// unread text begins. Text starting after the last ')' is reported as text after the list.
// Otherwise a space ended the list early. Only when the last value opened '[' without closing it
// does the warning show the expression written whole, and only then is the result true.
bool chk_CheckAfterList(chk_Report& report, const chk_Statement& statement) {
  const std::vector<plg_Word>& words = statement.words;
  if (words.size() <= 3) return false;
  const std::string& text = statement.unit.text;
  size_t close = text.rfind(')');
  const plg_Word& first = words[3];
  if (close == std::string::npos || first.at >= close) {
    report.At(kWarning, statement, first.at, TextAfterList(std::string_view(text).substr(first.at)));
    return false;
  }
  std::string_view dropped = std::string_view(text).substr(first.at, close - first.at);
  const chk_Param* last = statement.params.empty() ? nullptr : &statement.params.back();
  // space is where the blank run before words[3] begins: in "a=t(b=1 c)", with 'c' at 8, it is 7.
  size_t space = text.find_last_not_of(" \t", first.at - 1) + 1;
  if (last && last->value.starts_with('[') && last->value.find(']') == std::string::npos) {
    report.At(kWarning, statement, space, SpaceCutsExpression(last->value, dropped, WrittenWhole(text, *last, close)));
    return true;
  }
  report.At(kWarning, statement, space, SpaceEndsList(dropped));
  return false;
}
