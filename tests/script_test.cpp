// The script compiler: sections, statements across lines, comments, includes, binding marks and
// the parameter text, as script snippets next to the definitions they must give (newest first).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/script.h"
#include "tests/support.h"

namespace {

// One line per definition, newest first: "<binding> <label> <type> [<params>]".
std::vector<std::string> Dump(const Definition* list) {
  // Follows the next pointers from the head, so the lines come out in list order, newest
  // definition first.
  std::vector<std::string> lines;
  for (; list; list = list->next.get())
    lines.push_back(std::to_string(list->binding) + " " + list->label + " " + list->type + " [" + list->params + "]");
  return lines;
}

// Writes the script to a fresh tarnu.plg and compiles one section in front of an empty list
// (nullptr). Returns the dumped lines.
std::vector<std::string> Compile(const std::string& script, const std::string& section) {
  TempDir dir;
  auto path = dir.Write("tarnu.plg", script);
  return Dump(plg_Compile(section, nullptr, path.c_str()).get());
}

struct CompileCase {
  const char* name;
  const char* script;
  const char* section;
  std::vector<std::string> expected;
};

class CompileTest : public testing::TestWithParam<CompileCase> {};

TEST_P(CompileTest, GivesDefinitions) {
  const CompileCase& c = GetParam();
  EXPECT_EQ(Compile(c.script, c.section), c.expected);
}

// From the cases, the binding is 2 after "=", 1 after ":" and 0 with no mark. The parameter text
// starts with a space and has each comma turned into a space. A space inside the parentheses cuts
// the text there, and that includes the leading spaces of a continuation line. A section's name
// only has to start its header line. Later definitions come first, and an include is compiled at
// its place.
const CompileCase kCompileCases[] = {
    {"SectionOfThreeStatements",
     "intro.plg\n# the picture and its brightness\npic = texture(in=back.png);\nosc: oscilator(fce=1,amp=8,\n"
     "freq=0.5);\noutput = screen(in=pic,pal=intro.pal,shade=[osc-8]);\n}\n",
     "intro.plg",
     {"2 output screen [ in=pic pal=intro.pal shade=[osc-8]]", "1 osc oscilator [ fce=1 amp=8 freq=0.5]",
      "2 pic texture [ in=back.png]"}},
    {"ConstantWithEqualsBinding", "s\na = constant(k=5);\n}\n", "s", {"2 a constant [ k=5]"}},
    {"EmptyParametersGiveOneSpace", "s\na: constant();\n}\n", "s", {"1 a constant [ ]"}},
    {"NoBindingMark", "s\na constant;\n}\n", "s", {"0 a constant [ ]"}},
    {"NoSpacesAroundMarkOrParenthesis", "s\na:constant(k=1);\n}\n", "s", {"1 a constant [ k=1]"}},
    {"OnlyFirstMarkBinds", "s\na: x(p=b:c,q=d=e);\n}\n", "s", {"1 a x [ p=b:c q=d=e]"}},
    {"StatementAcrossLines", "s\na: x(p=1\n,q=2);\n}\n", "s", {"1 a x [ p=1 q=2]"}},
    {"LeadingSpacesOfContinuationKept", "s\na: x(p=1,\n  q=2);\n}\n", "s", {"1 a x [ p=1 ]"}},
    {"CommentInsideStatementDropped", "s\na: x(p=1,\n# note\nq=2);\n}\n", "s", {"1 a x [ p=1 q=2]"}},
    {"IndentedHashIsNotAComment", "s\n  # a: x(p=1);\n}\n", "s", {"1 # a [ x]"}},
    {"SpaceInParametersCutsThem", "s\na: x(in=tex, xres=320);\n}\n", "s", {"1 a x [ in=tex ]"}},
    {"LaterDefinitionFirst", "s\na: x(p=1);\na: y(p=2);\n}\n", "s", {"1 a y [ p=2]", "1 a x [ p=1]"}},
    {"EndOfFileEndsSection", "s\na: x();\nb: y();", "s", {"1 b y [ ]", "1 a x [ ]"}},
    {"UnfinishedStatementAtEndIsDropped", "s\na: x();\nb: y(", "s", {"1 a x [ ]"}},
    {"MissingSectionGivesNothing", "s\na: x();\n}\n", "t", {}},
    {"SectionFoundByPrefix", "intro.plg extra words\na: x();\n}\n", "intro", {"1 a x [ ]"}},
    {"TextOutsideSectionsIgnored", "a: z();\ns\na: x();\n}\nb: y();\n", "s", {"1 a x [ ]"}},
    {"TrailingSpacesAndCarriageReturnsStripped", "s  \r\na: x(p=1);  \r\n}\r\n", "s", {"1 a x [ p=1]"}},
    {"EmptyLineDoesNotHideClosingBrace", "s\na: x(p=1\n\n);\n\n}\nb: y();\n", "s", {"1 a x [ p=1]"}},
    {"BraceInsideStatementDoesNotEndSection", "s\na: x(p=1\n}\n);\n}\n", "s", {"1 a x [ p=1}]"}},
    {"LastParenthesisClosesParameters", "s\na: x(p=(1));\n}\n", "s", {"1 a x [ p=(1)]"}},
    {"WordsAfterParametersIgnored", "s\na: x(p=1) trailing;\n}\n", "s", {"1 a x [ p=1]"}},
    {"IncludeAtItsPlace",
     "main.plg\na: x();\n<part.plg>\nc: z();\n}\npart.plg\nb: y();\n}\n", "main.plg",
     {"1 c z [ ]", "1 b y [ ]", "1 a x [ ]"}},
    {"IncludeOfMissingSectionIsEmpty", "s\na: x();\n<nothing.plg>\n}\n", "s", {"1 a x [ ]"}},
    {"IncludeAfterUnfinishedLineIsText", "s\na: x(p=1,\n<part.plg>\n);\n}\npart.plg\nb: y();\n}\n", "s",
     {"1 a x [ p=1 <part.plg>]"}},
    {"SameSectionIncludedTwice", "s\n<p.plg>\n<p.plg>\n}\np.plg\nb: y();\n}\n", "s", {"1 b y [ ]", "1 b y [ ]"}},
};

// Names each instantiated test after its case.
INSTANTIATE_TEST_SUITE_P(Script, CompileTest, testing::ValuesIn(kCompileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Script, PhysicalLinesAreReadIn255CharacterPieces) {
  // The 255th character ends the first piece; the rest of the line is a line of its own, so the
  // "#" that starts it makes it a comment.
  std::string label(240, 'a');
  // 240 label characters and the 14 of ": x(p=1,q=22);" make 254. The '#' and ten z's bring the
  // line to 265, so the '#' begins the second piece.
  std::string line = label + ": x(p=1,q=22);#" + std::string(10, 'z');
  ASSERT_EQ(line.size(), 265u);
  std::string cut = label + ": x(p=1,q=22);";
  EXPECT_EQ(Compile("s\n" + line + "\n}\n", "s"), std::vector<std::string>{"1 " + label + " x [ p=1 q=22]"});
  EXPECT_EQ(cut.size(), 254u);
}

// The 60 parameters p0=1 to p59=1 take 40 + 250 characters plus 59 commas, 349 in all. That is
// longer than one 255-character piece. The split at 200 falls mid-token, and the pieces are
// expected to join with nothing between them.
TEST(Script, LongStatementsAcrossLinesAreKeptWhole) {
  std::string params;
  for (int i = 0; i < 60; i++) params += (i ? "," : "") + std::string("p") + std::to_string(i) + "=1";
  std::string script = "s\na: x(" + params.substr(0, 200) + "\n" + params.substr(200) + ");\n}\n";
  std::string expected = " " + params;
  std::replace(expected.begin(), expected.end(), ',', ' ');
  EXPECT_EQ(Compile(script, "s"), std::vector<std::string>{"1 a x [" + expected + "]"});
}

// Section "s" includes "p" through "<p.>". After plg_SetSection, every record, the included one
// among them, points at the list's head.
TEST(Script, SectionPointersNameTheFirstRecord) {
  TempDir dir;
  auto path = dir.Write("tarnu.plg", "s\na: x();\n<p.>\n}\np\nb: y();\n}\n");
  auto list = plg_Compile("s", nullptr, path.c_str());
  plg_SetSection(list.get());
  for (Definition* record = list.get(); record; record = record->next.get()) EXPECT_EQ(record->section, list.get());
}

// New definitions are placed in front of the list passed in, which stays on as the tail. Compiling
// a section that does not exist returns that list unchanged.
TEST(Script, CompilingInFrontOfAListKeepsIt) {
  TempDir dir;
  auto path = dir.Write("tarnu.plg", "s\na: x();\n}\nt\nb: y();\n}\n");
  auto list = plg_Compile("s", nullptr, path.c_str());
  Definition* first = list.get();
  list = plg_Compile("t", std::move(list), path.c_str());
  EXPECT_EQ(list->next.get(), first);
  list = plg_Compile("missing", std::move(list), path.c_str());
  EXPECT_EQ(Dump(list.get()), (std::vector<std::string>{"1 b y [ ]", "1 a x [ ]"}));
}

// Each case gives a name, a script, a section and the one line the failed build should print.
struct FatalCase {
  const char* name;
  const char* script;  // nullptr: no script file at all
  const char* section;
  const char* line;    // "{path}" stands for the script file's path
};

class CompileFatalTest : public testing::TestWithParam<FatalCase> {};

// Fatal errors end the process, so the compile runs in a child. Six is the length of "{path}",
// which is replaced by the path actually used.
TEST_P(CompileFatalTest, EndsWithBuildError) {
  const FatalCase& c = GetParam();
  TempDir dir;
  // With no script text, the path names a file that is never written.
  std::string path = c.script ? dir.Write("tarnu.plg", c.script).string() : dir.File("tarnu.plg");
  RunResult result = RunInChild([&] { plg_Compile(c.section, nullptr, path.c_str()); });
  std::string expected = c.line;
  if (size_t at = expected.find("{path}"); at != std::string::npos) expected.replace(at, 6, path);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, expected + "\n");
}

// A cycle that passes through "t" is still reported against "s". The empty include "<>" reports a
// section named ''.
const FatalCase kFatalCases[] = {
    {"MissingScript", nullptr, "s", "-> Error: plg_Compile(): can't open script '{path}' !"},
    {"SectionIncludesItself", "s\na: x();\n<s.>\n}\n", "s", "-> Error: plg_Compile(): section 's' includes itself !"},
    {"IncludeCycleThroughAnother", "s\n<t.>\n}\nt\n<s.>\n}\n", "s",
     "-> Error: plg_Compile(): section 's' includes itself !"},
    {"ShortIncludeNamesTheFirstLine", "s\n<>\n}\n", "s", "-> Error: plg_Compile(): section '' includes itself !"},
};

// Names each fatal test after its case.
INSTANTIATE_TEST_SUITE_P(Script, CompileFatalTest, testing::ValuesIn(kFatalCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
