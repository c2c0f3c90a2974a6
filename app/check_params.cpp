/*
 * Checks the words of a statement's parameter list against the parameter table of the statement's
 * type, and reports through report_. Read must run first: it splits the list into chk_Params,
 * matches each named one to a table entry, and marks duplicates and numbered names past the count.
 * Check then validates each value by the kind of its entry, and looks for required parameters that
 * are missing. Check also runs the special checks for paths and scenes. Compiled picture scripts
 * are cached in scripts_, and picture problems in pictures_, so each file is read only once for
 * all statements. Checks that look at the archive do nothing while archive_ is not open.
 */
#include "app/check_params.h"

#include <algorithm>
#include <fstream>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app/check_suggest.h"
#include "core/expression.h"
#include "core/numbers.h"
#include "picture/parser.h"
#include "plugins/image/scene.h"
#include "plugins/value/path.h"
#include "platform/fatal.h"
#include "render3d/scene_file.h"

namespace {

constexpr chk_Severity kError = chk_Diagnostic::Error;
constexpr chk_Severity kWarning = chk_Diagnostic::Warning;

// '.' is not counted as starting a number, so ".5" goes down the label path in CheckInput and gets
// the PointNumber error unless a label of that name exists.
bool StartsNumber(char c) { return c == '+' || c == '-' || (c >= '0' && c <= '9'); }

// A parameter's name as scripts write it: "s%d" is "s1=" ... "sN=".
std::string Written(const lst_Param& param) {
  std::string name(param.name);
  // Only the first "%d" is replaced. A name without one just gets "=" added, so "num" becomes
  // "num=".
  if (size_t number = name.find("%d"); number != std::string::npos) return name.replace(number, 2, "N") + "=";
  return name + "=";
}

// How a value reads as a number ("%f" reading): "12abc" reads as "12", and the rest is left over.
struct NumberReading {
  std::string_view number;
  bool rest;  // characters after the number
};

NumberReading ReadNumber(const std::string& value) {
  char* end = nullptr;
  // strtof leaves end at the first character it could not use. The number is the prefix it
  // consumed: "12abc" gives "12" with rest true, and "abc" consumes nothing, so number is empty
  // and rest is true.
  std::strtof(value.c_str(), &end);
  return {std::string_view(value).substr(0, size_t(end - value.c_str())), *end != '\0'};
}

// The text of the file's line number (from 1); "" past its end.
std::string LineOf(const std::string& path, int32_t number) {
  // The file is opened and read again on every call. A file that can't be opened, or a number
  // below 1, also gives "".
  std::ifstream file(path);
  std::string line;
  for (int32_t i = 1; std::getline(file, line); i++)
    if (i == number) return line;
  return "";
}

// Whether a line that begins with name is a statement defining the label name ("star = ...").
bool IsDefinitionOf(std::string_view line, std::string_view name) {
  if (!line.starts_with(name)) return false;
  // With name "star": "star = 1" finds '=' and gives true; "stars=1" finds 's' at 4 and gives
  // false; a line that is only the name finds nothing and gives false.
  size_t at = line.find_first_not_of(" \t", name.size());
  return at != std::string_view::npos && (line[at] == '=' || line[at] == ':');
}

// Whether the parameter names the type's picture script.
bool NamesScript(const reg_Type& row, const chk_Param& param) {
  // A parameter with no matched spec never names the script, and a type whose script field is
  // empty has none.
  return !row.script.empty() && param.spec && param.spec->name == row.script;
}

// ---- Messages ------------------------------------------------------------------------------------

std::string PastTheCount(const chk_Param& param, int32_t num) {
  // For spec "s%d", name "s5" and num 3, the prefix is "s" and the message ends "num=3 reads sN=
  // up to s3=".
  std::string_view prefix = param.spec->name.substr(0, param.spec->name.find('%'));
  return "'" + param.name + "=' is never read: num=" + std::to_string(num) + " reads " + Written(*param.spec) +
         " up to " + std::string(prefix) + std::to_string(num) + "=";
}

std::string NotNameValue(const chk_Param& param) { return "'" + param.value + "' is not name=value: it is not read"; }

std::string NotLowerCase(const chk_Param& param, const std::string& lower) {
  return "'" + param.name + "=' is never read: parameter names are lower case (" + lower + "=)";
}

// With the closest name the type reads, or all of them.
std::string NotAParameter(const chk_Param& param, const reg_Type& row, const std::vector<std::string>& names) {
  // When chk_DidYouMean gives no hint, the message lists every entry of the type's table as
  // scripts write it, with numbered names shown as "sN=".
  std::string hint = chk_DidYouMean(param.name, names, "'@='");
  if (hint.empty()) {
    hint = " (" + std::string(row.word) + " reads";
    for (size_t i = 0; i < row.params.size(); i++) hint += (i ? ", " : " ") + Written(row.params[i]);
    hint += row.script.empty() ? ")" : " and its picture script's float variables)";
  }
  return "'" + param.name + "=' is not a parameter of " + std::string(row.word) + hint;
}

std::string GivenTwice(const chk_Param& param, const chk_Param& first) {
  return "'" + param.name + "=' is given twice: only the first, " + first.name + "=" + first.value + ", is read";
}

std::string Needs(std::string_view type, const lst_Param& spec) {
  return std::string(type) + " needs " + Written(spec) + ": it can't be built without it";
}

std::string NumberNotExpression(std::string_view name) {
  return std::string(name) + " takes a plain number, not an expression: it reads as 0";
}

std::string PlainNumberReadsAs(std::string_view name, const std::string& value, std::string_view number) {
  return std::string(name) + " takes a plain number: '" + value + "' reads as " + std::string(number);
}

std::string ValueReadsAs(std::string_view name, const std::string& value, std::string_view number) {
  return std::string(name) + " reads '" + value + "' as " + std::string(number);
}

// A key written as its character without the quote: "+" reads as the number 0, "a" as a label.
std::string KeyWithoutQuote(std::string_view name, const std::string& value, bool label) {
  return std::string(name) + " reads '" + value + "' as " + (label ? "a label" : "the number 0, no key") +
         ": a key is written with a quote before its character, " + std::string(name) + "'" + value;
}

std::string FewerPoints(int32_t wanted, int32_t given) {
  return "num=" + std::to_string(wanted) + " reads " + std::to_string(wanted) + " points, but y= gives " +
         std::to_string(given) + ": the missing ones are 0, and the curve runs to 0 after the last one given";
}

std::string NoLightmaps(int32_t slot, const std::string& archive, const std::string& others) {
  std::string message = "slot " + std::to_string(slot) + " has no lightmaps in " + archive + " (no '" +
                        scn_CornerFileName(slot) + "'): the scene draws black";
  return others.empty() ? message + "; tarnu scene makes them" : message + " (it has those of slot " + others + ": idx=)";
}

std::string HeaderIsADefinition(const std::string& name, int32_t line) {
  return "picture script '" + name + "' is looked for at the first line that begins with '" + name + "', and that is " +
         "line " + std::to_string(line) + ", a definition of the label '" + name +
         "': give the label or the script another name";
}

std::string StreamNotNumber(std::string_view name) {
  return std::string(name) + " takes a stream (a picture), but a number is a value";
}

std::string StreamNotExpression(std::string_view name) {
  return std::string(name) + " takes a stream (a picture), but an expression is a value";
}

std::string PointNumber(const std::string& value) {
  return "'" + value + "' is read as a label, and there is none: write 0" + value + " for the number";
}

std::string NoLabel(const std::string& label, const chk_Section& section) {
  std::vector<std::string> labels;
  // The names are gathered from section.newest and sorted before chk_DidYouMean looks for a close
  // one.
  for (const auto& [name, definition] : section.newest) labels.push_back(name);
  std::sort(labels.begin(), labels.end());
  return "no label '" + label + "' in section '" + section.name + "'" + chk_DidYouMean(label, labels, "'@'");
}

// "in= takes a stream (a picture), but 't' is an oscilator, which gives numbers".
std::string WrongKind(std::string_view what, const std::string& label, const std::string& type, bool wantStream) {
  // The article checks the type's first letter against lower-case vowels only, so "oscilator" gets
  // "an".
  std::string article = std::string("aeiou").find(type[0]) != std::string::npos ? "an " : "a ";
  std::string is = "'" + label + "' is " + article + type;
  if (wantStream) return std::string(what) + " takes a stream (a picture), but " + is + ", which gives numbers";
  return std::string(what) + " takes a value (a number), but " + is + ", which gives pictures";
}

// The scanner's "strange syntax", said more plainly.
std::string SyntaxError(const plg_ExpressionScan& scan, std::string_view body) {
  std::string message = scan.error;
  if (message != "strange syntax") return message;
  // For "[a+]" the body is "a+]" and errorAt 2 is the ']', so the "ends where an operand is
  // wanted" wording is used. Parentheses are counted over the whole body: any surplus '(' adds the
  // missing-')' hint.
  bool atEnd = scan.errorAt >= body.size() || body[scan.errorAt] == ']';
  message += atEnd ? ": the expression ends where an operand is wanted"
                   : ": an operand (a number, a label or '(') is wanted here";
  if (std::count(body.begin(), body.end(), '(') > std::count(body.begin(), body.end(), ')'))
    message += "; a ')' is missing";
  return message;
}

std::string RestIgnored(std::string_view rest) {
  // A leading '_' means the scanner stopped inside what looked like a label, and the message
  // explains that case.
  std::string how = rest.starts_with('_') ? "'_' after a letter or digit ends the label, and the rest, '"
                                          : "the expression is complete before this, and the rest, '";
  return how + chk_Shortened(rest) + "', is ignored";
}

std::string NotClosed() { return "'[' is not closed: the expression runs to the end of the value"; }

std::string NotInArchive(std::string_view name, const chk_Archive& archive) {
  return "'" + std::string(name) + "' is not in " + archive.File() + chk_DidYouMean(name, archive.Names(), "'@'");
}

std::string BrokenPicture(const std::string& name, const std::string& problem) {
  return "picture '" + name + "' " + problem;
}

std::string PictureAsPalette(const std::string& name) {
  return "'" + name + "' is a picture (a PNG file), not a palette: a palette is a file of 768 bytes, 256 entries "
         "of red, green and blue levels 0 to 63";
}

std::string ShortPalette(const std::string& name, size_t size) {
  return "palette '" + name + "' holds " + std::to_string(size) + " bytes, not 768";
}

std::string LevelsAbove63(const std::string& name, const chk_Level& highest) {
  return "palette '" + name + "' has levels above 63 (" + std::to_string(highest.level) + " in entry " +
         std::to_string(highest.entry) + "): levels are 6-bit, 0 to 63, and every level above 63 shows as 63";
}

std::string NoPictureScript(const std::string& name) {
  return "no picture script '" + name + "': no line of the script begins with its name, or no line beginning "
         "with '};' ends its body";
}

std::string BrokenPictureScript(const std::string& name, const std::string& message) {
  return "picture script '" + name + "': " + message;
}

// ---- Reading the list ----------------------------------------------------------------------------

// The words of the statement's parameter list (its third word), split at the commas.
std::vector<chk_Param> SplitList(const chk_Statement& statement) {
  std::vector<chk_Param> params;
  // Fewer than three words means there is no list, so there are no parameters.
  if (statement.words.size() <= 2) return params;
  const plg_Word& list = statement.words[2];
  std::string_view text = std::string_view(statement.unit.text).substr(list.at, list.size);
  std::set<std::string> seen;
  // The loop runs while start <= size so that the piece after the last comma is visited; find's
  // npos is clamped to the end. Empty pieces, as in "a=1,,b=2" or after a trailing comma, are
  // dropped at the push, but start still moves past them, so each at stays the param's offset in
  // the unit's text.
  for (size_t start = 0; start <= text.size();) {
    size_t comma = std::min(text.find(',', start), text.size());
    std::string_view word = text.substr(start, comma - start);
    // Only the first '=' splits the word: "a=b=c" has name "a" and value "b=c". Neither part is
    // trimmed.
    size_t equals = word.find('=');
    chk_Param param{.at = list.at + start};
    if (equals != std::string_view::npos) {
      param.name = std::string(word.substr(0, equals));
      param.value = std::string(word.substr(equals + 1));
      param.valueAt = param.at + equals + 1;
      param.named = true;
      // Only the first parameter with a given name is read: in "a=1,a=2" the second gets read
      // false and is reported by GivenTwice.
      param.read = seen.insert(param.name).second;
    } else {
      param.value = std::string(word), param.valueAt = param.at;
    }
    if (!word.empty()) params.push_back(std::move(param));
    start = comma + 1;
  }
  return params;
}

// The number of a numbered name ("s12" for "s%d" is 12), or 0 when it is not one.
int32_t NumberOf(std::string_view name, std::string_view pattern) {
  // Only the part of the pattern before "%d" is used.
  std::string_view prefix = pattern.substr(0, pattern.find("%d"));
  std::string_view digits = name.substr(std::min(prefix.size(), name.size()));
  // The name is rejected when it has a wrong prefix, no digits, six or more digits (which keeps
  // atoi in range), a leading zero or any non-digit. With "s%d": "s12" gives 12, while "s012", "s"
  // and "sx" give 0.
  if (!name.starts_with(prefix) || digits.empty() || digits.size() >= 6 || digits[0] == '0' ||
      digits.find_first_not_of("0123456789") != std::string_view::npos)
    return 0;
  return std::atoi(std::string(digits).c_str());
}

// What the type reads under the parameter's name: the first entry of its table that matches.
void Match(std::span<const lst_Param> table, chk_Param& param) {
  for (const lst_Param& spec : table) {
    // The first matching entry wins. Plain names must match exactly, case included, so "Num" stays
    // unmatched and reaches CheckUnknown.
    if (spec.name.find("%d") != std::string_view::npos) {
      if (int32_t number = NumberOf(param.name, spec.name); number > 0) param.spec = &spec, param.number = number;
    } else if (spec.name == param.name) {
      param.spec = &spec;
    }
    if (param.spec) return;
  }
}

}  // namespace

void chk_Parameters::Read(chk_Statement& statement) {
  // reg_Find's result is used unchecked, so the statement's type must have a registry row.
  const reg_Type& row = *reg_Find(statement.definition->type);
  statement.params = SplitList(statement);
  std::optional<int32_t> num;
  for (chk_Param& param : statement.params) {
    if (!param.named) continue;
    Match(row.params, param);
    // Only the first num= counts. A value that is not a number truncates strtof's 0.
    if (!row.count.empty() && param.name == row.count && param.read)
      num = num_Trunc(std::strtof(param.value.c_str(), nullptr));  // as the plug-in reads it
  }
  // Script variables can only be matched after the script compiles. Raw names are compared with
  // lower-cased floats, so a variable written in capitals stays unmatched.
  for (const chk_Param& param : statement.params)
    if (NamesScript(row, param) && param.read) {
      const PictureScript& script = ScriptOf(param.value);
      for (chk_Param& other : statement.params)
        if (!other.spec && script.floats.count(other.name))
          other.extra = {"", lst_Value}, other.spec = &other.extra;
    }
  // Numbered names past the count are never asked for.
  for (chk_Param& param : statement.params)
    if (param.spec && param.number > 0 && num && param.number > *num && param.read) {
      report_.At(kWarning, statement, param.at, PastTheCount(param, *num));
      param.counted = false;
    }
}

void chk_Parameters::Check(chk_Section& section, chk_Statement& statement, bool cutBySpace) {
  // Expects Read to have filled statement.params, with each param's spec, read and counted set.
  const reg_Type& row = *reg_Find(statement.definition->type);
  for (chk_Param& param : statement.params)
    CheckParam(section, statement, row, param, cutBySpace && &param == &statement.params.back());
  for (const lst_Param& spec : row.params) {
    if (!spec.required) continue;
    // The match is by spec pointer, so any occurrence satisfies the requirement, a duplicate or
    // one past the count included. Any number of a numbered entry does too.
    bool given = std::any_of(statement.params.begin(), statement.params.end(),
                             [&](const chk_Param& param) { return param.spec == &spec; });
    if (!given) report_.At(kError, statement, statement.words[1].at, Needs(row.word, spec));
  }
  // Paths and scenes are recognised by the address of their parameter table, not by their name.
  if (row.params.data() == std::data(Path::kParams)) CheckPathPoints(statement);
  if (row.params.data() == std::data(Scene::kParams)) CheckSceneSlot(statement);
}

// A scene's slot takes its lightmaps from "map.SLOT/" of the archive; without them it draws black.
void chk_Parameters::CheckSceneSlot(const chk_Statement& statement) {
  if (!archive_.open) return;
  auto idx = std::find_if(statement.params.begin(), statement.params.end(),
                          [](const chk_Param& param) { return param.read && param.name == Scene::kIdx.name; });
  // Without idx= the slot is 0, and a value that is not a number also reads as 0 through strtof.
  int32_t slot = idx == statement.params.end() ? 0 : num_Trunc(std::strtof(idx->value.c_str(), nullptr));
  // Slots outside 0 to scn_SlotCount-1 are not reported, and neither is a slot whose corner file
  // is in the archive.
  if (slot < 0 || slot >= scn_SlotCount || archive_.Find(scn_CornerFileName(slot))) return;
  std::string others;
  for (int32_t other = 0; other < scn_SlotCount; other++)
    if (archive_.Find(scn_CornerFileName(other))) others += (others.empty() ? "" : ", ") + std::to_string(other);
  size_t at = idx == statement.params.end() ? statement.words[1].at : idx->valueAt;
  report_.At(kWarning, statement, at, NoLightmaps(slot, archive_.File(), others));
}

// A path reads num= words from y= on; the ones the list does not have are 0.
void chk_Parameters::CheckPathPoints(const chk_Statement& statement) {
  auto named = [&](const lst_Param& spec) {
    return std::find_if(statement.params.begin(), statement.params.end(),
                        [&](const chk_Param& param) { return param.read && param.name == spec.name; });
  };
  auto num = named(Path::kNum), y = named(Path::kY);
  if (num == statement.params.end() || y == statement.params.end()) return;
  int32_t wanted = num_Trunc(std::strtof(num->value.c_str(), nullptr));
  // The count runs from y= to the end of the list, y itself included. "num=5,y=1,2,3" gives 3, so
  // the warning says 5 wanted and 3 given. Any parameter after y counts as well, and a wanted
  // count above crv_MaxPoints is not reported here.
  auto given = int32_t(statement.params.end() - y);
  if (wanted > given && wanted <= crv_MaxPoints)
    report_.At(kWarning, statement, num->valueAt, FewerPoints(wanted, given));
}

void chk_Parameters::CheckParam(chk_Section& section, chk_Statement& statement, const reg_Type& row,
                                chk_Param& param, bool cutBySpace) {
  if (!param.named) {
    // Words of a list that a parameter reads to the end (a path's y=1,2,3) belong to it.
    auto owner = std::find_if(statement.params.rbegin(), statement.params.rend(), [&](const chk_Param& other) {
      return other.at < param.at && other.named;
    });
    if (owner != statement.params.rend() && owner->spec && owner->spec->kind == lst_Text) return;
    report_.At(kWarning, statement, param.at, NotNameValue(param));
    return;
  }
  if (!param.spec) return CheckUnknown(statement, row, param);
  if (!param.counted) return;
  // first always exists: SplitList marks the first parameter of each name as read, and that one
  // comes earlier in the list.
  if (!param.read) {
    auto first = std::find_if(statement.params.begin(), statement.params.end(),
                              [&](const chk_Param& other) { return other.read && other.name == param.name; });
    report_.At(kWarning, statement, param.at, GivenTwice(param, *first));
    return;
  }
  // Values, streams and inputs share CheckInput; the kind decides which kinds of label are
  // accepted.
  switch (param.spec->kind) {
    case lst_Number: return CheckNumber(statement, param);
    case lst_Value:
    case lst_Stream:
    case lst_Input: return CheckInput(section, statement, param, param.spec->kind, cutBySpace);
    case lst_Key: return CheckKey(section, statement, param, cutBySpace);
    case lst_Picture: return CheckPicture(statement, param);
    case lst_Palette: return CheckPalette(statement, param);
    case lst_Entry: return CheckEntry(statement, param);
    case lst_Text:
      // A text parameter is checked only when it names the picture script.
      if (NamesScript(row, param)) CheckScript(statement, param);
      return;
  }
}

// A name the type does not read: written in capitals, or misspelt.
void chk_Parameters::CheckUnknown(const chk_Statement& statement, const reg_Type& row, const chk_Param& param) {
  // Only plain names can equal the lower-cased name, since numbered entries contain "%d". "NUM"
  // lowers to "num", which is known, so it gets the capitals warning.
  std::string lower = chk_Lower(param.name);
  bool known =
      std::any_of(row.params.begin(), row.params.end(), [&](const lst_Param& spec) { return spec.name == lower; });
  if (lower != param.name && known) {
    report_.At(kWarning, statement, param.at, NotLowerCase(param, lower));
    return;
  }
  std::vector<std::string> names;
  for (const lst_Param& spec : row.params)
    if (spec.name.find('%') == std::string_view::npos) names.emplace_back(spec.name);
  for (const chk_Param& other : statement.params) {
    if (!NamesScript(row, other) || !other.read) continue;
    const PictureScript& script = ScriptOf(other.value);
    // When any named script failed, its floats are unknown, so the report is dropped rather than
    // offering an incomplete list.
    if (!script.problem.empty()) return;  // its variables are unknown: the script's error says why
    for (const std::string& variable : script.floats) names.push_back(variable);
  }
  report_.At(kWarning, statement, param.at, NotAParameter(param, row, names));
}

// ---- Values ------------------------------------------------------------------------------------

void chk_Parameters::CheckNumber(const chk_Statement& statement, const chk_Param& param) {
  std::string name = param.name + "=";
  const std::string& value = param.value;
  // '[' is tested first, so "[1]" gets the expression warning and not "reads as 0". "abc" reads as
  // 0 and "12abc" reads as 12.
  NumberReading reading = ReadNumber(value);
  if (value.starts_with('['))
    report_.At(kWarning, statement, param.valueAt, NumberNotExpression(name));
  else if (reading.number.empty())
    report_.At(kWarning, statement, param.valueAt, PlainNumberReadsAs(name, value, "0"));
  else if (reading.rest)
    report_.At(kWarning, statement, param.valueAt, PlainNumberReadsAs(name, value, reading.number));
}

void chk_Parameters::CheckKey(chk_Section& section, chk_Statement& statement, const chk_Param& param,
                              bool cutBySpace) {
  const std::string& value = param.value;
  // A value that begins with a quote is a written key and passes.
  if (value.starts_with('\'')) return;
  // Only a single non-digit character can be an unquoted key. When a label of that name exists it
  // is checked as a value below. "+" or "-" read as the number 0, a warning; a letter is read as a
  // missing label, an error.
  bool character = value.size() == 1 && !(value[0] >= '0' && value[0] <= '9');
  bool label = character && section.newest.count(value);
  if (character && !label) {
    bool number = StartsNumber(value[0]);
    report_.At(number ? kWarning : kError, statement, param.valueAt, KeyWithoutQuote(param.name + "=", value, !number));
    return;
  }
  // Everything else (digits, longer labels, expressions) is checked as a value.
  CheckInput(section, statement, param, lst_Value, cutBySpace);
}

void chk_Parameters::CheckInput(chk_Section& section, chk_Statement& statement, const chk_Param& param,
                                lst_Kind kind, bool cutBySpace) {
  std::string name = param.name + "=";
  const std::string& value = param.value;
  // Only lst_Stream wants a stream. lst_Input accepts either kind, and lst_Value wants a value.
  bool wantStream = kind == lst_Stream;
  if (value.starts_with('[')) return CheckExpression(section, statement, param, wantStream, cutBySpace);
  if (!value.empty() && StartsNumber(value[0])) {
    if (wantStream) {
      report_.At(kError, statement, param.valueAt, StreamNotNumber(name));
      return;
    }
    NumberReading reading = ReadNumber(value);
    // "5x" reads as 5. "-x" consumes nothing, so the message says 0. A clean number passes
    // silently.
    if (reading.rest)
      report_.At(kWarning, statement, param.valueAt,
                 ValueReadsAs(name, value, reading.number.empty() ? "0" : reading.number));
    return;
  }
  // A value that begins with '.' passes here when a label of exactly that name exists; otherwise
  // ".5" gets the "write 0.5" error.
  if (value.starts_with('.') && !section.newest.count(value)) {
    report_.At(kError, statement, param.valueAt, PointNumber(value));
    return;
  }
  CheckLabel(section, statement, value, param.valueAt, name, kind, false);
}

// A label a parameter or an expression names: it must be defined, and be a value where a value is
// wanted and a stream where a stream is.
void chk_Parameters::CheckLabel(chk_Section& section, chk_Statement& statement, const std::string& label, size_t at,
                                std::string_view what, lst_Kind kind, bool caret) {
  auto found = section.newest.find(label);
  if (found == section.newest.end()) {
    report_.At(kError, statement, at, NoLabel(label, section), caret);
    return;
  }
  const Definition* target = found->second;
  // The use is recorded before the kind checks, so a label of the wrong kind is still recorded as
  // used. lst_Input, and targets whose type has no registry row, skip the kind checks.
  section.uses[statement.definition].push_back(target);
  const reg_Type* row = reg_Find(target->type);
  if (kind == lst_Input || !row) return;
  if (kind == lst_Stream && row->value)
    report_.At(kError, statement, at, WrongKind(what, label, target->type, true), caret);
  if (kind == lst_Value && !row->value)
    report_.At(kError, statement, at, WrongKind(what, label, target->type, false), caret);
}

void chk_Parameters::CheckExpression(chk_Section& section, chk_Statement& statement, const chk_Param& param,
                                     bool wantStream, bool cutBySpace) {
  // The stream error does not stop the scan, so syntax and label errors are still reported.
  if (wantStream) report_.At(kError, statement, param.valueAt, StreamNotExpression(param.name + "="));
  std::string_view body = std::string_view(param.value).substr(1);
  // body skips the '[', and base turns the scan's offsets into offsets in the unit text. In
  // "x=[a+]" with valueAt v, errorAt 2 is reported at v+3.
  size_t base = param.valueAt + 1;
  plg_ExpressionScan scan = plg_ScanExpression(body);
  // A syntax error and an ignored rest are never both reported; the unclosed warning is decided on
  // its own.
  if (!scan.error.empty())
    report_.At(kError, statement, base + scan.errorAt, SyntaxError(scan, body), true);
  else if (!scan.complete)
    report_.At(kWarning, statement, base + scan.stoppedAt, RestIgnored(body.substr(scan.stoppedAt)), true);
  // When a space cut the list, the missing ']' is left to the report about the space.
  if (!scan.closed && !cutBySpace) report_.At(kWarning, statement, param.valueAt, NotClosed(), true);
  for (const plg_ExpressionScan::Label& label : scan.labels)
    CheckLabel(section, statement, label.name, base + label.at, "an expression", lst_Value, true);
}

void chk_Parameters::CheckEntry(const chk_Statement& statement, const chk_Param& param) {
  if (!archive_.open) return;
  if (!archive_.Find(param.value)) report_.At(kError, statement, param.valueAt, NotInArchive(param.value, archive_));
}

// A picture the type can't go without (a texture's) stops the show when it doesn't load; one it
// can (an object's bump picture) is only left out.
void chk_Parameters::CheckPicture(const chk_Statement& statement, const chk_Param& param) {
  if (!archive_.open) return;
  // A required picture that fails is an error; an optional one is a warning saying the type goes
  // without it.
  bool optional = !param.spec->required;
  chk_Severity severity = optional ? kWarning : kError;
  std::string consequence = optional ? ": the " + statement.definition->type + " goes without it" : "";
  if (!archive_.Find(param.value)) {
    report_.At(severity, statement, param.valueAt, NotInArchive(param.value, archive_) + consequence);
    return;
  }
  // The cache key is the lower-cased name, so "Sky.png" and "sky.png" are checked once. An empty
  // problem means the picture loads.
  auto cached = pictures_.find(chk_Lower(param.value));
  if (cached == pictures_.end())
    cached = pictures_.emplace(chk_Lower(param.value), chk_PictureProblem(param.value)).first;
  if (!cached->second.empty())
    report_.At(severity, statement, param.valueAt, BrokenPicture(param.value, cached->second) + consequence);
}

// A palette is 768 bytes of 6-bit levels before the next entry of the archive.
void chk_Parameters::CheckPalette(const chk_Statement& statement, const chk_Param& param) {
  if (!archive_.open) return;
  const pack_Entry* entry = archive_.Find(param.value);
  if (!entry) {
    report_.At(kError, statement, param.valueAt, NotInArchive(param.value, archive_));
    return;
  }
  // The file is taken as a PNG by its name. Long enough, that is a warning; shorter than a
  // palette, an error.
  if (chk_IsPng(param.value)) {
    // Long enough, the picture's bytes are read as levels: the show plays, in the wrong colours.
    report_.At(entry->size < chk_PaletteBytes ? kError : kWarning, statement, param.valueAt, PictureAsPalette(param.value));
    return;
  }
  if (entry->size < chk_PaletteBytes) {
    report_.At(kError, statement, param.valueAt, ShortPalette(param.value, entry->size));
    return;
  }
  // Only entries that are full-size and not PNG reach the level scan.
  chk_Level highest = chk_HighestLevel(param.value);
  if (highest.level > chk_MaxLevel) report_.At(kWarning, statement, param.valueAt, LevelsAbove63(param.value, highest));
}

void chk_Parameters::CheckScript(const chk_Statement& statement, const chk_Param& param) {
  const PictureScript& script = ScriptOf(param.value);
  // The cached problem is reported at every statement that names the script.
  if (!script.problem.empty()) report_.At(kError, statement, param.valueAt, script.problem);
}

// Compiled once per name, as the show compiles it; its float variables are what it reads.
const chk_Parameters::PictureScript& chk_Parameters::ScriptOf(const std::string& name) {
  // The key is the exact name, unlike the lower-cased picture cache.
  auto cached = scripts_.find(name);
  if (cached != scripts_.end()) return cached->second;
  // The entry is created before reading, so a failed script is cached too and its problem is
  // reused.
  PictureScript& script = scripts_[name];
  std::string body;
  mg_Position start;
  // An empty name, or a body that mg_ReadBody can't find in the script file, gives
  // NoPictureScript.
  if (name.empty() || !mg_ReadBody(name, report_.Script().c_str(), body, &start)) {
    script.problem = NoPictureScript(name);
    return script;
  }
  // The header is the line before the body's start. If that line defines a label of the same name,
  // the body found belongs to that label and not to the script.
  if (std::string header = LineOf(report_.Script(), start.line - 1); IsDefinitionOf(header, name)) {
    script.problem = HeaderIsADefinition(name, start.line - 1);
    return script;
  }
  Program program;
  try {
    mg_Compile(program, name, report_.Script().c_str());
    // Walks the program's variable list. Only float variables that are not stack variables count
    // as parameters, and they are stored lower-cased.
    for (Table* variable = program.variables.get(); variable; variable = variable->next.get())
      if (variable->type() == kFloat && !variable->isStack()) script.floats.insert(chk_Lower(variable->name()));
  } catch (const FatalError& error) {
    // A FatalError from compiling becomes the script's problem. mg_Free runs after both the normal
    // path and the caught error.
    script.problem = BrokenPictureScript(name, error.message());
  }
  mg_Free(program);
  return script;
}
