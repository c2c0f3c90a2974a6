// tarnu check: script snippets next to the findings they must give (line, column, severity,
// message), the printed form with its caret, and the table of the parameters every type reads,
// held against what the plug-ins read when they are built and against docs/script.md.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "app/check.h"
#include "app/pack.h"
#include "app/scene_command.h"
#include "core/factory.h"
#include "core/params.h"
#include "core/script.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/fatal.h"
#include "plugins/registry.h"
#include "tests/mesh_fixture.h"
#include "tests/png_writer.h"
#include "tests/support.h"

namespace {

// A 4 x 4 truecolour picture.
std::string Picture() {
  // Colour type 2 at bit depth 8 is PNG truecolour, three bytes a pixel, so a row of 4 pixels is
  // 12 bytes; every channel is 128.
  std::string row(12, char(128));
  // The four scanlines are the same row; the Check cases only need a well-formed PNG here, and
  // cut.png is this file's first 40 bytes.
  return SimplePng(PngHeader(4, 4, 8, 2), Scanlines({row, row, row, row}));
}

std::string HotPalette() {
  std::string palette = MakePalette();
  // Byte 3 * 7 = 21 is the first of entry 7's three levels; 200 lies above the 6-bit range, which
  // PaletteLevelsAbove63 expects to see reported as "200 in entry 7".
  palette[3 * 7] = char(200);
  return palette;
}

// The archive every Check call packs: a good palette and picture, and one file for each fault the
// cases look for. hot.pal has a level above 63, short.pal has 500 bytes instead of 768, bad.png is
// plain text and cut.png stops inside a chunk. The empty map.2/lmap.log gives slot 2 lightmaps, so
// SceneSlotWithoutLightmaps can point from idx=1 to slot 2.
const std::vector<std::pair<std::string, std::string>> kEntries = {
    {"p.pal", MakePalette()},
    {"hot.pal", HotPalette()},
    {"short.pal", std::string(500, '\1')},
    {"pic.png", Picture()},
    {"bad.png", "hello, I am no picture at all"},
    {"cut.png", Picture().substr(0, 40)},
    {"map.2/lmap.log", ""},
};

// "LINE:COLUMN: severity: message" for every finding of the section s of the script.
std::vector<std::string> Check(const std::string& script, const std::string& section = "s") {
  // A fresh folder for each call, so the script and archive of one case never reach the next; both
  // files are written anew every time.
  TempDir dir;
  std::string plg = dir.Write("tarnu.plg", script).string();
  std::string dat = dir.Write("tarnu.dat", MakeArchive(kEntries)).string();
  std::vector<std::string> lines;
  // Only the one section asked for is checked; any severity other than Error prints as a warning.
  for (const chk_Diagnostic& found : chk_Check(plg, dat, {section}))
    lines.push_back(std::to_string(found.line) + ":" + std::to_string(found.column) +
                    (found.severity == chk_Diagnostic::Error ? ": error: " : ": warning: ") + found.message);
  return lines;
}

struct CheckCase {
  const char* name;
  const char* body;  // the section s: its header is line 1, so the body begins on line 2
  std::vector<std::string> expected;
  const char* more = "";  // after the section: picture scripts, other sections
};

class CheckTest : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckTest, GivesItsFindings) {
  const CheckCase& c = GetParam();
  // The whole list is compared in order, so a case fails on a missing finding, an extra one, or
  // the same findings in another order; an empty expected list means the snippet must give no
  // finding at all.
  EXPECT_EQ(Check(std::string("s\n") + c.body + "}\n" + c.more), c.expected);
}

// Two picture scripts: one that draws with its float variable speed, one with a syntax error.
constexpr const char* kPictureScripts =
    "good\n{\n  float speed;\n  out = [[0, 0], [10, 0], [0, 10]] * [speed, speed];\n};\n"
    "broken\n{\n  float speed\n};\n";

// Most cases are this scene with one mistake in it.
#define TIME "t = oscilator(fce=4,freq=1);\n"
// PIC defines pic and SHOW reads it. "output = screen(in=" is 19 characters, so wherever a case
// drops PIC, the pic that no label answers is reported at column 20 of the SHOW line.
#define PIC "pic = texture(in=pic.png);\n"
#define SHOW "output = screen(in=pic,pal=p.pal);\n"

const CheckCase kCases[] = {
    {"CleanScene", TIME PIC "z = zoomer(tex=pic,rot=[t*2]);\noutput = screen(in=z,pal=p.pal,shade=[t-8]);\n", {}},
    // The mistakes an author makes, one by one.
    {"MisspeltParameter", TIME PIC "z = zoomer(tex=pic,rotate=[t*2]);\noutput = screen(in=z,pal=p.pal);\n",
     {"2:1: warning: nothing reaches 't' from output: it is never built",
      "4:20: warning: 'rotate=' is not a parameter of zoomer; did you mean 'rot='?"}},
    {"SpaceAfterComma", PIC "output = screen(in=pic, pal=p.pal);\n",
     {"3:10: error: screen needs pal=: it can't be built without it",
      "3:24: warning: a space ends the parameter list: 'pal=p.pal' is not read (write the parameters without spaces)"}},
    {"UnclosedBracket", TIME PIC "output = screen(in=pic,pal=p.pal,shade=[t*2);\n",
     {"4:40: warning: '[' is not closed: the expression runs to the end of the value"}},
    {"SpacesAroundAnOperator", TIME PIC "output = screen(in=pic,pal=p.pal,shade=[t * 2]);\n",
     {"4:42: warning: a space ends the parameter list: the expression is read as '[t' and '* 2]' is not read; "
      "write [t*2]"}},
    {"ExpressionWherePlainNumberIsTaken", "k = constant(k=[2*3]);\n" PIC "output = screen(in=pic,pal=p.pal,shade=k);\n",
     {"2:16: warning: k= takes a plain number, not an expression: it reads as 0"}},
    {"LabelReadOtherwiseInExpressions", "e = oscilator();\n" PIC "output = screen(in=pic,pal=p.pal,shade=[e*2]);\n",
     {"2:1: warning: a label named 'e' can't be used in an expression: there 'e' is the number e (2.718...)",
      "2:1: warning: nothing reaches 'e' from output: it is never built"}},
    {"IndentedHashLine", "  # the picture\npic = texture(in=pic.png);\n" SHOW,
     {"2:3: warning: '#' after spaces does not start a comment (a comment is a line that begins with '#'): this "
      "line is read as one statement with line 3",
      "4:20: error: no label 'pic' in section 's'"}},
    {"SlashesLine", "// the picture\n" PIC SHOW,
     {"2:1: warning: '//' does not start a comment (a comment is a line that begins with '#'): this line is read as "
      "one statement with line 3",
      "4:20: error: no label 'pic' in section 's'"}},
    {"MissingSemicolon", "pic = texture(in=pic.png)\n" SHOW,
     {"1:0: error: no label 'output': the section has nothing to show",
      "2:26: warning: missing ';' at the end of line 2: the statement on line 3 is read into this one"}},
    {"MissingParenthesisAndSemicolon", "pic = texture(in=pic.png\n" SHOW,
     {"1:0: error: no label 'output': the section has nothing to show",
      "2:25: warning: missing ';' at the end of line 2: the statement on line 3 is read into this one"}},
    {"MissingSemicolonBeforeTheEnd", PIC "output = screen(in=pic,pal=p.pal)\n",
     {"1:0: error: no label 'output': the section has nothing to show",
      "3:1: warning: no ';' ends this statement before the end of the file: it is not read",
      "3:34: warning: missing ';' at the end of line 3: the '}' on line 4 does not end the section"}},
    {"PaletteLevelsAbove63", PIC "output = screen(in=pic,pal=hot.pal);\n",
     {"3:28: warning: palette 'hot.pal' has levels above 63 (200 in entry 7): levels are 6-bit, 0 to 63, and every "
      "level above 63 shows as 63"}},
    {"NotAPng", "pic = texture(in=bad.png);\n" SHOW, {"2:18: error: picture 'bad.png' is not a PNG"}},
    {"TruncatedPng", "pic = texture(in=cut.png);\n" SHOW,
     {"2:18: error: picture 'cut.png' is truncated: it ends inside a chunk"}},
    {"TypeSpeltTheUsualWay", "t = oscillator(fce=4);\n" PIC "output = screen(in=pic,pal=p.pal,shade=t);\n",
     {"2:5: error: unknown type 'oscillator'; did you mean 'oscilator'?"}},
    {"ExpressionSyntaxAtItsColumn", TIME PIC "output = screen(in=pic,pal=p.pal,shade=[t*]);\n",
     {"4:43: error: strange syntax: the expression ends where an operand is wanted"}},
    {"MissingParenthesis", TIME PIC "output = screen(in=pic,pal=p.pal,shade=[(t+1]);\n",
     {"4:45: error: strange syntax: the expression ends where an operand is wanted; a ')' is missing"}},
    {"OperatorWithoutOperand", TIME PIC "output = screen(in=pic,pal=p.pal,shade=[*t]);\n",
     {"2:1: warning: nothing reaches 't' from output: it is never built",
      "4:41: error: strange syntax: an operand (a number, a label or '(') is wanted here"}},
    {"RestOfExpressionIgnored", TIME PIC "output = screen(in=pic,pal=p.pal,shade=[t(3)]);\n",
     {"4:42: warning: the expression is complete before this, and the rest, '(3)]', is ignored"}},
    {"UnderscoreEndsLabel", "my = oscilator();\n" PIC "output = screen(in=pic,pal=p.pal,shade=[my_label]);\n",
     {"4:43: warning: '_' after a letter or digit ends the label, and the rest, '_label]', is ignored"}},
    {"WhatNothingBuildsStopsNothing", "x = oscillator();\ny = texture(in=bad.png);\n" PIC SHOW,
     {"2:1: warning: nothing reaches 'x' from output: it is never built",
      "2:5: warning: unknown type 'oscillator'; did you mean 'oscilator'?",
      "3:1: warning: nothing reaches 'y' from output: it is never built",
      "3:16: warning: picture 'bad.png' is not a PNG"}},
    {"UnreachedDefinition", TIME PIC "spare = zoomer(tex=pic);\n" SHOW,
     {"2:1: warning: nothing reaches 't' from output: it is never built",
      "4:1: warning: nothing reaches 'spare' from output: it is never built"}},
    {"CommentOfItsOwnIsFine", "# the picture\n" PIC "# and the screen\n" SHOW, {}},
    {"IncludeOfMissingSection", "<nothing.plg>\n" PIC SHOW,
     {"2:1: warning: '<nothing.plg>' includes nothing: no line of the script begins with 'nothing.pl'"}},
    {"NumberWherePlainNumberIsTaken", PIC "output = screen(in=pic,pal=p.pal,xres=big);\n",
     {"3:1: error: building it stops the show: screen 'output': xres=0 is outside 1 to 8192",
      "3:39: warning: xres= takes a plain number: 'big' reads as 0"}},
    // Labels, kinds and values.
    {"UnknownLabelWithSuggestion", "pict = texture(in=pic.png);\n" SHOW,
     {"2:1: warning: nothing reaches 'pict' from output: it is never built",
      "3:20: error: no label 'pic' in section 's'; did you mean 'pict'?"}},
    {"ValueWhereStreamIsTaken", TIME "output = screen(in=t,pal=p.pal);\n",
     {"3:20: error: in= takes a stream (a picture), but 't' is an oscilator, which gives numbers"}},
    {"StreamInAnExpression", PIC "output = screen(in=pic,pal=p.pal,shade=[pic*2]);\n",
     {"3:41: error: an expression takes a value (a number), but 'pic' is a texture, which gives pictures"}},
    {"NumberWhereStreamIsTaken", "output = screen(in=3,pal=p.pal);\n",
     {"2:20: error: in= takes a stream (a picture), but a number is a value"}},
    {"PointNumberIsALabel", PIC "z = zoomer(tex=pic,scale=.5);\noutput = screen(in=z,pal=p.pal);\n",
     {"3:26: error: '.5' is read as a label, and there is none: write 0.5 for the number"}},
    {"CapitalsAreNeverRead", PIC "w = window(win=pic,W=32);\noutput = screen(in=w,pal=p.pal);\n",
     {"3:20: warning: 'W=' is never read: parameter names are lower case (w=)"}},
    {"ParameterGivenTwice", PIC "output = screen(in=pic,pal=p.pal,xres=320,xres=160);\n",
     {"3:43: warning: 'xres=' is given twice: only the first, xres=320, is read"}},
    {"WordWithoutName", PIC "z = zoomer(tex=pic,x=1,2);\noutput = screen(in=z,pal=p.pal);\n",
     {"3:24: warning: '2' is not name=value: it is not read"}},
    {"ListOfAPathIsItsOwn", "y = path(num=3,type=2,y=0,10,20);\n" PIC "output = screen(in=pic,pal=p.pal,shade=y);\n", {}},
    {"StreamPastTheCount", PIC "f = fork(num=2,type=3,s1=pic,s2=pic,s3=pic);\noutput = screen(in=f,pal=p.pal);\n",
     {"3:37: warning: 's3=' is never read: num=2 reads sN= up to s2="}},
    {"TextAfterTheParameters", PIC "output = screen(in=pic,pal=p.pal); # shown\n",
     {"3:36: warning: text after ')' is not read: '# shown' (a comment is a line of its own that begins with '#')"}},
    {"LabelDefinedAgain", "pic = texture(in=bad.png);\n" PIC SHOW,
     {"2:1: warning: 'pic' is defined again on line 3, which is the one used: this definition is never built"}},
    {"OutputThatShowsNothing", PIC "output = zoomer(tex=pic);\n",
     {"3:1: warning: output is a zoomer: only a screen shows the frames of a scene"}},
    {"NoTypeWord", "pic;\n" SHOW, {"2:1: error: 'pic' has no type: write label = type(parameters);"}},
    {"EmptyStatement", "(;\n" PIC SHOW, {"2:1: warning: this statement has neither label nor type: it defines nothing"}},
    // The archive.
    {"MissingPictureWithSuggestion", "pic = texture(in=pix.png);\n" SHOW,
     {"2:18: error: 'pix.png' is not in tarnu.dat; did you mean 'pic.png'?"}},
    {"MissingPalette", PIC "output = screen(in=pic,pal=none.pal);\n", {"3:28: error: 'none.pal' is not in tarnu.dat"}},
    {"ShortPalette", PIC "output = screen(in=pic,pal=short.pal);\n",
     {"3:28: error: palette 'short.pal' holds 500 bytes, not 768"}},
    {"PictureAsPalette", PIC "output = screen(in=pic,pal=pic.png);\n",
     {"3:28: error: 'pic.png' is a picture (a PNG file), not a palette: a palette is a file of 768 bytes, 256 "
      "entries of red, green and blue levels 0 to 63"}},
    {"KeyWithoutItsQuote", "k = key(inc=+,dec=a,max=63);\n" PIC "output = screen(in=pic,pal=p.pal,shade=k);\n",
     {"2:13: warning: inc= reads '+' as the number 0, no key: a key is written with a quote before its character, "
      "inc='+",
      "2:19: error: dec= reads 'a' as a label: a key is written with a quote before its character, dec='a"}},
    {"PathShortOfPoints", "p = path(num=5,type=2,y=1,2,3);\n" PIC "output = screen(in=pic,pal=p.pal,shade=p);\n",
     {"2:14: warning: num=5 reads 5 points, but y= gives 3: the missing ones are 0, and the curve runs to 0 after "
      "the last one given"}},
    {"SceneSlotWithoutLightmaps", "s3 = scene(bsp=none.bsp,idx=1);\noutput = screen(in=s3,pal=p.pal);\n",
     {"2:16: error: 'none.bsp' is not in tarnu.dat",
      "2:29: warning: slot 1 has no lightmaps in tarnu.dat (no 'map.1/lmap.log'): the scene draws black (it has "
      "those of slot 2: idx=)"}},
    {"LabelNamedLikeItsPictureScript", "good = metagram(mg=good,speed=2);\noutput = screen(in=good,pal=p.pal);\n",
     {"2:20: error: picture script 'good' is looked for at the first line that begins with 'good', and that is "
      "line 2, a definition of the label 'good': give the label or the script another name"},
     kPictureScripts},
    {"MissingBumpPictureIsLeftOut", "o = object(obj=none.msh,bump=none.png);\noutput = screen(in=o,pal=p.pal);\n",
     {"2:16: error: 'none.msh' is not in tarnu.dat",
      "2:30: warning: 'none.png' is not in tarnu.dat: the object goes without it"}},
    // What only building finds.
    {"BuildError", PIC "c = cache(size=1,in=pic);\noutput = screen(in=c,pal=p.pal);\n",
     {"3:1: error: building it stops the show: too small cache size"}},
    {"RequestError", PIC "m = mixer(op=99,tex=pic);\noutput = screen(in=m,pal=p.pal);\n",
     {"3:1: error: its first frame stops the show: unknown operation request"}},
    {"RequestErrorOfAValue", "t = oscilator(fce=9);\nz = zoomer(rot=t);\noutput = screen(in=z,pal=p.pal);\n",
     {"2:1: error: its first frame stops the show: unsupported function"}},
    // Picture scripts: their float variables are parameters of their metagram.
    {"PictureScriptVariable", "g = metagram(mg=good,speed=2);\noutput = screen(in=g,pal=p.pal);\n", {},
     kPictureScripts},
    {"PictureScriptVariableMisspelt", "g = metagram(mg=good,sped=2);\noutput = screen(in=g,pal=p.pal);\n",
     {"2:22: warning: 'sped=' is not a parameter of metagram; did you mean 'speed='?"}, kPictureScripts},
    {"PictureScriptError", "g = metagram(mg=broken);\noutput = screen(in=g,pal=p.pal);\n",
     {"2:17: error: picture script 'broken': expecting ',' or ';'"}, kPictureScripts},
    {"PictureScriptMissing", "g = metagram(mg=nosuch);\noutput = screen(in=g,pal=p.pal);\n",
     {"2:17: error: no picture script 'nosuch': no line of the script begins with its name, or no line beginning "
      "with '};' ends its body"},
     kPictureScripts},
    // Sections.
    {"IncludedSectionsShareTheLabels", "<parts.plg>\n" SHOW, {}, "parts.plg\n" PIC "}\n"},
    {"IncludeCycle", "<sx>\n" SHOW, {"2:1: error: plg_Compile(): section 's' includes itself"}},
};

// Each case is named by its name field, so names must stay unique and be valid test names.
INSTANTIATE_TEST_SUITE_P(Check, CheckTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Check, MissingSectionAndScript) {
  EXPECT_EQ(Check("s\n" PIC SHOW "}\n", "t.plg"),
            std::vector<std::string>{"0:0: error: no line of the script begins with 't.plg': the section is missing"});
  EXPECT_EQ(Check("s\n}\n"), std::vector<std::string>{"1:0: error: the section has no definitions"});
  // When the script can't be opened there is exactly one finding, and it names the path.
  std::vector<chk_Diagnostic> none = chk_Check("/nonexistent/tarnu.plg", "/nonexistent/tarnu.dat", {"s"});
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].message, "can't open the script '/nonexistent/tarnu.plg'");
}

// The printed form: file, line, severity, section and label, and the caret under expression errors.
TEST(Check, PrintsWhereEditorsFindIt) {
  TempDir dir;
  std::string plg = dir.Write("tarnu.plg", "s\n" TIME PIC "output = screen(in=pic,pal=p.pal,shade=[t*]);\n}\n").string();
  std::string dat = dir.Write("tarnu.dat", MakeArchive(kEntries)).string();
  std::vector<chk_Diagnostic> found = chk_Check(plg, dat, {"s"});
  ASSERT_EQ(found.size(), 1u);
  // The quoted source line is indented by two spaces, and the caret line carries the same indent,
  // so the caret stands under the character at the finding's column.
  EXPECT_EQ(chk_Format(found[0]), plg + ":4: error: section 's', label 'output': strange syntax: the expression ends "
                                        "where an operand is wanted\n"
                                        "  output = screen(in=pic,pal=p.pal,shade=[t*]);\n"
                                        "                                            ^\n");
  // A negative caretAt drops the quoted line and its caret, and an empty label drops the "label
  // '...'" part; the comma operator only joins the two assignments into one statement.
  found[0].caretAt = -1, found[0].label.clear();
  EXPECT_EQ(chk_Format(found[0]),
            plg + ":4: error: section 's': strange syntax: the expression ends where an operand is wanted\n");
}

// A statement on a line longer than 255 characters goes on as a line of its own.
TEST(Check, LongLine) {
  std::string comment = "# " + std::string(300, 'x') + "\n";
  EXPECT_EQ(Check("s\n" + comment + PIC SHOW "}\n"),
            (std::vector<std::string>{
                "2:256: warning: the line is longer than 255 characters: from here on it is read as a line of its own",
                "4:20: error: no label 'pic' in section 's'"}));
}

// ---- The show file -------------------------------------------------------------------------------

// Sections a.plg, b.plg (which includes part.plg) and extra.plg; the music, when a case has one, is
// 2 s long.
constexpr const char* kShowScript =
    "a.plg\n" PIC SHOW "}\n"
    "b.plg -- the second scene\n<part.plg>\n" SHOW "}\n"
    "part.plg\n" PIC "}\n"
    "extra.plg\n" PIC SHOW "}\n";

// One show file checked against kShowScript through cmd_Check, as the command runs it. The
// expected lines have the folder's path stripped, and music adds a 2-second m.mp3 for the cases
// that measure times against the music.
struct ShowCheckCase {
  const char* name;
  const char* show;
  std::vector<std::string> expected;  // what tarnu check prints, the folder's path left out
  bool music = false;
};

const ShowCheckCase kShowCases[] = {
    {"EveryScenePlayed", "music none\nscene a.plg\nscene b.plg at 1\nscene extra.plg at 2\nend at 3\n",
     {"checked 3 sections: no errors, no warnings"}},
    {"SectionNeverPlayed", "music none\nscene a.plg\nscene b.plg at 1\nend at 3\n",
     {"tarnu.plg:12: warning: section 'extra.plg': the show never plays this section (no scene of tarnu.show "
      "names it)",
      "checked 2 sections: no errors, 1 warning"}},
    {"SectionNotInTheScript", "music none\nscene a.plg\nscene b.plg at 1\nscene extro.plg at 2\nend at 3\n",
     {"tarnu.show:4: error: section 'extro.plg' is not in tarnu.plg (did you mean 'extra.plg'?)",
      "checked 3 sections: 1 error, no warnings"}},
    {"TimesRunBackwards", "music none\nscene a.plg\nscene b.plg at 2\nscene extra.plg at 1\nend at 3\n",
     {"tarnu.show:4: error: scene 'extra.plg' starts at 1.000 s, not after the scene before it (2.000 s): times run "
      "backwards",
      "checked 3 sections: 1 error, no warnings"}},
    {"AWrongLineAndTheSectionsStillLookedFor", "music none\nscene a.plg\nscene extro.plg at 2\nfade at bar 2\n",
     {"tarnu.show:3: error: section 'extro.plg' is not in tarnu.plg (did you mean 'extra.plg'?)",
      "tarnu.show:4: error: 'bar' needs a tempo: put a line such as 'tempo 120' above it",
      "tarnu.plg:5: warning: section 'b.plg': the show never plays this section (no scene of tarnu.show names it)",
      "tarnu.plg:9: warning: section 'part.plg': the show never plays this section (no scene of tarnu.show names it)",
      "checked 2 sections: 2 errors, 2 warnings"}},
    {"TimesPastTheMusic", "music m.mp3\nscene a.plg\nscene b.plg at 1\nscene extra.plg at 2.5\nfade at 3\n"
     "end at 4\n",
     {"tarnu.show:4: warning: the scene 'extra.plg' starts at 2.500 s, past the music's end: 'm.mp3' is 2.000 s long",
      "tarnu.show:5: warning: the fade starts at 3.000 s, past the music's end: 'm.mp3' is 2.000 s long",
      "tarnu.show:6: warning: the show ends at 4.000 s, past the music's end: 'm.mp3' is 2.000 s long",
      "checked 3 sections: no errors, 3 warnings"},
     true},
    {"MusicMissing", "music gone.mp3\nscene a.plg\nscene b.plg at 1\nscene extra.plg at 2\n",
     {"tarnu.show:1: error: can't read the music 'gone.mp3' (missing, unreadable, or neither MP3 nor WAV); 'tarnu "
      "play --mute' plays the show without sound",
      "checked 3 sections: 1 error, no warnings"}},
};

class ShowCheckTest : public testing::TestWithParam<ShowCheckCase> {};

TEST_P(ShowCheckTest, ReadsTheShowFileWithTheScript) {
  const ShowCheckCase& c = GetParam();
  TempDir dir;
  dir.Write("tarnu.plg", kShowScript);
  dir.Write("tarnu.dat", MakeArchive(kEntries));
  dir.Write("tarnu.show", c.show);
  // Only the music cases get m.mp3, a 2.0-second file, which is the 2.000 s their warnings quote.
  if (c.music) dir.Write("m.mp3", MakeMp3(44100, 2, 2.0));
  // cmd_Check prints its report instead of returning it, so stdout is captured around the call.
  testing::internal::CaptureStdout();
  chk_Options options;
  options.dir = dir.path().string();
  int status = cmd_Check(options);
  std::string printed = testing::internal::GetCapturedStdout();
  std::string prefix = dir.path().string() + "/";
  // Every occurrence of the folder's path plus '/' is erased, before tarnu.plg: and tarnu.show:
  // alike, so the expected lines don't depend on the temporary folder.
  for (size_t at; (at = printed.find(prefix)) != std::string::npos;) printed.erase(at, prefix.size());
  std::vector<std::string> lines;
  std::istringstream stream(printed);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  EXPECT_EQ(lines, c.expected);
  // The status must follow the printed lines: 1 when any line holds ": error: ", 0 otherwise,
  // whatever the warnings.
  bool errors = std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.find(": error: ") != std::string::npos; });
  EXPECT_EQ(status, errors ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Check, ShowCheckTest, testing::ValuesIn(kShowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The table of parameters ----------------------------------------------------------------------

// The names a definition's constructor reads, as scripts write them ("in", "s1").
struct Reads {
  // Reads made while other definitions are built, such as the inputs x names, reach the same
  // observer; only those of this definition are kept.
  const Definition* watched = nullptr;
  // Stored as NoteRead leaves them: lower case, without the first and last characters the observer
  // passes.
  std::set<std::string> names;
};

// The callback installed by lst_SetObserver; context is the Reads given there, and the lst_Read
// argument is not used.
void NoteRead(void* context, const Definition& definition, std::string_view name, lst_Read) {
  auto* reads = static_cast<Reads*>(context);
  // Compared by address, so only this one Definition object counts, whatever its label.
  if (&definition != reads->watched) return;
  // The name arrives with one extra character at each end. substr(1, size - 2) keeps what lies
  // between, and lower-casing gives the spelling scripts use.
  std::string written(name.substr(1, name.size() - 2));
  for (char& c : written) c = char(std::tolower(static_cast<unsigned char>(c)));
  reads->names.insert(written);
}

// Whether the table holds the name, a numbered name matching its pattern ("s2" and "s%d").
bool Listed(std::span<const lst_Param> table, const std::string& name) {
  for (const lst_Param& param : table) {
    std::string_view pattern = param.name;
    size_t numbered = pattern.find("%d");
    // A plain entry must equal the name. A numbered entry matches when the name begins with the
    // text before %d, has at least one more character, and has only digits from there on: "s%d"
    // takes "s2" and "s12" but not "s" or "sx".
    if (numbered == std::string_view::npos ? name == pattern
                                           : name.starts_with(pattern.substr(0, numbered)) &&
                                                 name.size() > numbered &&
                                                 name.find_first_not_of("0123456789", numbered) == std::string::npos)
      return true;
  }
  return false;
}

// Every type built in the ways that make it read all it reads (forks and selectors read other keys
// for every type); the picture script's variable speed is read by its metagram besides the table.
class ParameterTable : public testing::Test {
 protected:
  // Builds the files that every type's construction needs and mounts them before each test body
  // runs.
  void SetUp() override {
    // art is a scratch folder removed when SetUp returns; only the packed tarnu.dat in dir_
    // outlives it.
    TempDir art;
    art.Write("data/p.pal", MakePalette());
    art.Write("data/pic.png", Picture());
    art.Write("set.scene", "scene s.bsp 0\nobject floor\n  slab 0 0 0  0 0 1  1 0 0\neye 0 0 5 0\ntarget 0 0 0 0\n");
    // cmd_Scene is given data as its folder before pack_Create runs, so anything it writes there
    // is packed along with the rest.
    ASSERT_NO_THROW(cmd_Scene(art.File("set.scene"), art.File("data")));
    // One triangle: three points, one face of the indices 0, 1 and 2, and three 2D pairs.
    MeshFile mesh{{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {{0, 1, 2}}, {{0, 0}, {1, 0}, {0, 1}}};
    art.Write("data/m.msh", mesh.Bytes());
    art.Write("data/a.ani", Animation());
    ASSERT_NO_THROW(pack_Create(art.File("data"), dir_.File("tarnu.dat")));
    // Every build in ReadsOf loads its files, p.pal, pic.png, m.msh, a.ani and the rest, from this
    // mounted archive.
    dat_InitFileSystem(dir_.File("tarnu.dat").c_str(), true);
  }

  // A three-frame animation of one triangle: F = 3, N = 4, P = 2.
  static std::string Animation() {
    std::string out;
    // Each value goes in as 16 bits through Put16; the mask keeps only the low 16 bits of a value.
    auto put = [&out](int value) { Put16(out, uint32_t(value) & 0xffff); };
    // The header words 3, 4 and 2.
    put(3), put(4), put(2);
    // For each of points 1 to 3: three words of point * 10, one for each frame, then three of
    // frame * 5. Point 2 gives 20, 20, 20, 0, 5, 10.
    for (int point = 1; point < 4; point++) {
      for (int frame = 0; frame < 3; frame++) put(point * 10);
      for (int frame = 0; frame < 3; frame++) put(frame * 5);
    }
    // Four more words follow the point data: 3, 1, 2, 3.
    put(3), put(1), put(2), put(3);
    return out;
  }

  // What x, defined as the statement, reads when it is built.
  std::set<std::string> ReadsOf(const std::string& statement) {
    // Section s gives the statement two labels to name, v (a constant) and l (a texture). The
    // picture script star, with its float variable speed, is there for metagram(mg=star,speed=2).
    std::string script = "s\nv = constant(k=1);\nl = texture(in=pic.png);\nx = " + statement + ";\n}\n" +
                         "star\n{\n  float speed;\n  out = [[0, 0], [4, 0], [0, 4]] * [speed, speed];\n};\n";
    // Overwrites dir_'s tarnu.plg on each call, so each statement is compiled on its own.
    std::string path = dir_.Write("tarnu.plg", script).string();
    std::unique_ptr<Definition> list = plg_Compile("s", nullptr, path.c_str());
    // The section is made current before anything is built; plg_Get then looks x up in it.
    plg_SetSection(list.get());
    Reads reads;
    reads.watched = list.get();  // x, the newest statement
    // The observer is installed only around the build of x, so compiling the script adds nothing
    // to reads.
    lst_SetObserver(NoteRead, &reads);
    // A FatalError from one build becomes a test failure naming the statement, and the loop over
    // the other types goes on.
    try {
      plg_Get(list.get(), "x");
    } catch (const FatalError& error) {
      ADD_FAILURE() << statement << ": " << error.what();
    }
    // reads is local, so the observer must be cleared before returning; otherwise a later read
    // would write through a pointer to an object that no longer exists.
    lst_SetObserver(nullptr, nullptr);
    return reads.names;
  }

  // Holds tarnu.dat for the whole test and the tarnu.plg of the latest ReadsOf call.
  TempDir dir_;
};

TEST_F(ParameterTable, HoldsEveryNameEachTypeReads) {
  // Types missing from this map are built as word(), with no parameters. A type with several
  // builds gets the reads of all of them merged. fork and selector read other keys for each type
  // value, so a single build would leave listed names unread.
  const std::map<std::string, std::vector<std::string>> kBuilds = {
      {"object", {"object(obj=m.msh,bump=pic.png)"}},
      {"texture", {"texture(in=pic.png)"}},
      {"screen", {"screen(pal=p.pal)"}},
      {"window", {"window()", "window(type=0)"}},
      {"metagram", {"metagram(mg=star,speed=2)"}},
      {"scene", {"scene(bsp=s.bsp)"}},
      {"path", {"path(num=3,y=1,2,3)"}},
      {"blender", {"blender(ani=a.ani)"}},
      {"fork", {"fork(num=2,type=0)", "fork(num=2,type=1)", "fork(num=2,type=2)", "fork(num=2,type=3)"}},
      {"selector",
       {"selector(num=2,type=0,v1=v,v2=v)", "selector(num=2,type=1,v1=v,v2=v)", "selector(num=2,type=2,v1=v,v2=v)",
        "selector(num=2,type=3,v1=v,v2=v)"}},
  };
  // Runs over every registered type, so a new type needs a non-empty table and, if word() doesn't
  // make it read all it reads, an entry in kBuilds.
  for (const plg_Type& type : reg_Types()) {
    std::string word(type.word);
    std::span<const lst_Param> table = reg_ParamsOf(word);
    ASSERT_FALSE(table.empty()) << "no parameters listed for " << word;
    auto builds = kBuilds.count(word) ? kBuilds.at(word) : std::vector<std::string>{word + "()"};
    std::set<std::string> read;
    // merge moves names that are new to read; a name read by an earlier build is already in the
    // set and is not added twice.
    for (const std::string& statement : builds) read.merge(ReadsOf(statement));
    // metagram reads speed, w and h, but its table does not list them. Each must be in the set,
    // and each is removed before the table check.
    if (word == "metagram") {  // its script's float variables: its own speed, and w and h
      for (const char* variable : {"speed", "w", "h"}) EXPECT_EQ(read.erase(variable), 1u) << variable;
    }
    // Every name read must be listed, either plainly or through a %d pattern.
    for (const std::string& name : read) EXPECT_TRUE(Listed(table, name)) << word << " reads " << name << "=";
    // And the other way round: the table lists nothing the type never reads.
    for (const lst_Param& param : table) {
      std::string name(param.name);
      // A numbered entry is checked through its first instance, so "s%d" must have been read as
      // "s1".
      if (size_t numbered = name.find("%d"); numbered != std::string::npos) name.replace(numbered, 2, "1");
      EXPECT_TRUE(read.count(name)) << word << " is listed with " << param.name << "= but never reads it";
    }
  }
}

// docs/script.md describes every type under its own heading, with every parameter it reads.
TEST(ParameterDocs, MentionEveryParameterOfEveryType) {
  // TARNU_SCRIPT_DOCS is a path the build gives; if the file can't be opened, text stays empty and
  // the ASSERT stops the test.
  std::ifstream in(TARNU_SCRIPT_DOCS);
  std::stringstream docs;
  docs << in.rdbuf();
  std::string text = docs.str();
  ASSERT_FALSE(text.empty());
  for (const plg_Type& type : reg_Types()) {
    std::string word(type.word);
    // The heading must be exactly "#### word" on a line of its own.
    size_t heading = text.find("\n#### " + word + "\n");
    ASSERT_NE(heading, std::string::npos) << "no heading for " << word;
    // The type's part ends at the next line that begins with '#', whatever its level; if there is
    // none, end is npos and substr takes the rest of the file.
    size_t end = text.find("\n#", heading + 1);
    std::string part = text.substr(heading, end - heading);
    for (const lst_Param& param : reg_ParamsOf(word)) {
      std::string name(param.name);
      // Numbered parameters are looked for through their first instance, so the docs must write
      // `s1=` for s%d.
      if (size_t numbered = name.find("%d"); numbered != std::string::npos) name.replace(numbered, 2, "1");
      // The name must appear in backticks with its '=', as in `pal=`; a mention without them does
      // not count.
      EXPECT_NE(part.find("`" + name + "=`"), std::string::npos) << word << ": " << name << "= is not described";
    }
  }
}

}  // namespace
