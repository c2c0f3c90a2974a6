// The picture language's parser: script text against the tree it builds (shown by Dump), the
// syntax errors it reports, its nesting bounds, and finding a script body in the script file.
#include <gtest/gtest.h>

#include <string>

#include "picture/parser.h"
#include "tests/picture_support.h"
#include "tests/support.h"

namespace {

// These four declarations dump as the four ";" that TreeOf strips from the front of the tree.
constexpr const char* kDeclarations = "float a, b, c, x, y; vertex v; picture p; float s[2]; ";

// The statement parsed after kDeclarations, kept from running behind "if (0)".
std::string TreeOf(const std::string& statement) {
  Compiled compiled = CompileBody(std::string("{ ") + kDeclarations + "if (0) " + statement + " }");
  if (!compiled.error.empty()) return "error: " + compiled.error;
  std::string dump = compiled.program->root->Dump();
  // The head is the declarations and "if 0". The tail is the empty else the parser adds to an if
  // without one, as in "if (a) b = 1;" giving "... else ;".
  const std::string head = "{ ; ; ; ; if 0 ", tail = " else ; }";
  // The whole dump is returned with a marker, so a failing case shows the tree it really got.
  if (!dump.starts_with(head) || !dump.ends_with(tail)) return "unexpected: " + dump;
  return dump.substr(head.size(), dump.size() - head.size() - tail.size());
}

struct TreeCase {
  const char* statement;
  const char* tree;
};

// All binary operators are left-associative. The =, <, >, <=, >= and == operators share the lowest
// level, so "a = b < c" is (< (= a b) c). The || and && operators share a level above that, then +
// and -, then *, /, % and ^ together. So "2 * 3 ^ 2" is (^ (* 2 3) 2). Unary operators and sin,
// cos and log apply to the next operand alone. A while body may end the text without ";".
const TreeCase kTreeCases[] = {
    {"x = 1 + 2 * 3;", "(= x (+ 1 (* 2 3)));"},
    {"x = 10 - 4 - 3;", "(= x (- (- 10 4) 3));"},
    {"x = 2 ^ 3 ^ 2;", "(= x (^ (^ 2 3) 2));"},
    {"x = 2 * 3 ^ 2;", "(= x (^ (* 2 3) 2));"},
    {"x = 2 ^ 3 * 2 % 5 / 1;", "(= x (/ (% (* (^ 2 3) 2) 5) 1));"},
    {"a = b + 1;", "(= a (+ b 1));"},
    {"a = b < c;", "(< (= a b) c);"},
    {"a = b = c;", "(= (= a b) c);"},
    {"a < b && c;", "(< a (&& b c));"},
    {"a || b && c == x;", "(== (&& (|| a b) c) x);"},
    {"a <= b >= c > x;", "(> (>= (<= a b) c) x);"},
    {"-a ^ 2;", "(^ (- a) 2);"},
    {"!a + 1;", "(+ (! a) 1);"},
    {"y = sin x * 2;", "(= y (* (sin x) 2));"},
    {"sin x + 1;", "(+ (sin x) 1);"},
    {"sin(x) + cos(x) + log x;", "(+ (+ (sin x) (cos x)) (log x));"},
    {"- - a;", "(- (- a));"},
    {"(a + b) * c;", "(* (+ a b) c);"},
    {"|v| + |a - b|;", "(+ |v| |(- a b)|);"},
    {"~s = ~s + 1;", "(= ~s (+ ~s 1));"},
    {"~a;", "~a;"},
    {"p = [v] + [a, b] * [x, y];", "(= p (+ [v] (* [a, b] [x, y])));"},
    {"p = [v, v, v] @ 90 + v;", "(= p (+ (@ [v, v, v] 90) v));"},
    {"p = [[1, 2], [a + 1, b]];", "(= p [[1, 2], [(+ a 1), b]]);"},
    {"v = [1, 0] @ 90;", "(= v (@ [1, 0] 90));"},
    {"x = e + pi;", "(= x (+ 2.71828175 3.14159274));"},
    {"{ }", ";"},
    {";", ";"},
    {"{ a = 1; }", "{ (= a 1); }"},
    {"{ a = 1; b = 2; ; }", "{ (= a 1); (= b 2); ; }"},
    {"{ { } { a; } }", "{ ; { a; } }"},
    {"if (a) b = 1; else b = 2;", "if a (= b 1); else (= b 2);"},
    {"if (a) b = 1;", "if a (= b 1); else ;"},
    {"if (a) if (b) c; else x;", "if a if b c; else x; else ;"},
    {"while (a < 3) { a = a + 1; break; }", "while (< a 3) { (= a (+ a 1)); break ; }"},
    {"while (1) break", "while 1 break"},
    {"{ float q, r[3]; vertex t; }", "{ ; ; }"},
};

class TreeTest : public testing::TestWithParam<TreeCase> {};

TEST_P(TreeTest, ParsesAs) { EXPECT_EQ(TreeOf(GetParam().statement), GetParam().tree) << GetParam().statement; }

INSTANTIATE_TEST_SUITE_P(Picture, TreeTest, testing::ValuesIn(kTreeCases));

// Variables form a list with the newest first. The h, w and out entries come after the body's
// declarations, so they were created before them. The stack size 2.9 is truncated to a capacity of
// 2.
TEST(PictureParser, CreatesTheDeclaredVariablesNewestFirst) {
  Compiled compiled = CompileBody("{ float a, v[3]; vertex p; picture q[2.9]; }");
  ASSERT_EQ(compiled.error, "");
  std::string list;
  for (Table* t = compiled.program->variables.get(); t; t = t->next.get())
    list += t->name() + ":" + mg_TypeName(t->type()) + (t->isStack() ? "[]" : "") + " ";
  EXPECT_EQ(list, "q:picture[] p:vertex v:float[] a:float h:float w:float out:picture ");
  EXPECT_EQ(dynamic_cast<SPicture&>(*mg_Find(compiled.program->variables.get(), "q")).capacity(), 2);
  EXPECT_EQ(dynamic_cast<SFloat&>(*mg_Find(compiled.program->variables.get(), "v")).capacity(), 3);
}

// A second declaration of a puts a new entry at the head, and lookups find that one. The earlier
// float stays next in the list and keeps the 1 it was given.
TEST(PictureParser, ALaterDeclarationHidesAnEarlierOne) {
  Compiled compiled = CompileBody("{ float a; a = 1; vertex a; a = [2, 3]; }");
  ASSERT_EQ(compiled.error, "");
  EXPECT_EQ(ValueOf(*compiled.program, "a"), "2,3");
  EXPECT_EQ(Number(dynamic_cast<TFloat&>(*compiled.program->variables->next).value), "1");
}

// Parsing stops after the body's one outer statement, so the text after it, even broken text, is
// never read.
TEST(PictureParser, TextAfterTheFirstStatementIsIgnored) {
  Compiled compiled = CompileBody("{ out = [[2, 2]]; };\n anything } at all (");
  EXPECT_EQ(compiled.error, "");
  EXPECT_EQ(ValueOf(*compiled.program, "out"), "(ellipse 2,2)");
}

struct SyntaxCase {
  const char* body;
  const char* line;  // printed exactly; some messages end without a line feed
};

// Some messages end with a line feed and some do not. The error() text is compared byte for byte.
// Stack sizes below 1 are too small, sizes above 65536 are too large, and a name or a minus sign
// is not a size. Names are case-sensitive. "||1||" fails because || is one token, not two bars. In
// "1 & 2" the single & swallows the space, so ';' is missing.
const SyntaxCase kSyntaxCases[] = {
    {"{ float a = 1; }", "expecting ',' or ';'\n"},
    {"{ float my; my_x = 1; }", "expecting: ';'\n"},
    {"{ float a, b; a != b; }", "expecting: ';'\n"},
    {"{ float e; }", "invalid declaration\n"},
    {"{ float if; }", "invalid declaration\n"},
    {"{ float a, ; }", "invalid declaration\n"},
    {"{ float s[0.5]; }", "stack size of s is too small"},
    {"{ float s[0]; }", "stack size of s is too small"},
    {"{ float s[65537]; }", "stack size of s is too large"},
    {"{ float s[x]; }", "invalid stack size of s"},
    {"{ float s[-1]; }", "invalid stack size of s"},
    {"{ float s[2; }", "expecting: ']'"},
    {"{ x = 1; }", "undeclared variable x"},
    {"{ x = 1; float x; }", "undeclared variable x"},
    {"{ float X; x = 1; }", "undeclared variable x"},
    {"{ float a; a = ~b; }", "undeclared stack variable b"},
    {"{ float a; a = ~1; }", "expecting stack identifier\n"},
    {"{ float a; a = (1; }", "expecting: ')'\n"},
    {"{ float a; a = |1; }", "expecting: '|'\n"},
    {"{ float a; a = ||1||; }", "strange syntax\n"},
    {"{ vertex a; a = [1 2]; }", "expecting: ','\n"},
    {"{ vertex a; a = [1, 2 3]; }", "expecting: ']'\n"},
    {"{ picture a; a = [1, 2, 3 4]; }", "expecting: ']'\n"},
    {"{ if 1) ; }", "expecting: '('\n"},
    {"{ if (1 ; }", "expecting: ')'\n"},
    {"{ while 1 ; }", "expecting: '('\n"},
    {"{ while (1 2) ; }", "expecting: ')'\n"},
    {"{ float a; a = 1 + ; }", "strange syntax\n"},
    {"{ float a; a = * 2; }", "strange syntax\n"},
    {"{ # }", "strange syntax\n"},
    {"{ else ; }", "strange syntax\n"},
    {"{ float a; a = 1 & 2; }", "expecting: ';'\n"},
    // The text ends early: every way fails where it stands, never reading on.
    {"", "strange syntax\n"},
    {"{", "strange syntax\n"},
    {"{ float a; a = 1;", "strange syntax\n"},
    {"{ float a; a = 1", "expecting: ';'\n"},
    {"{ float a; a = 1 +", "strange syntax\n"},
    {"{ float a; a", "expecting: ';'\n"},
    {"{ a", "undeclared variable a"},
    {"{ float", "invalid declaration\n"},
    {"{ float a", "expecting ',' or ';'\n"},
    {"{ float s[", "invalid stack size of s"},
    {"{ float s[2", "expecting: ']'"},
    {"{ if", "expecting: '('\n"},
    {"{ if (", "strange syntax\n"},
    {"{ if (1", "expecting: ')'\n"},
    {"{ if (1)", "strange syntax\n"},
    {"{ while (1) {", "strange syntax\n"},
    {"{ vertex v; v = [1,", "strange syntax\n"},
    {"{ float a; a = ~", "expecting stack identifier\n"},
    {"{ float a; a = |", "strange syntax\n"},
};

class SyntaxTest : public testing::TestWithParam<SyntaxCase> {};

TEST_P(SyntaxTest, EndsWithTheMessage) {
  Compiled compiled = CompileBody(GetParam().body);
  EXPECT_EQ(compiled.error, GetParam().line) << GetParam().body;
  // Every syntax error sets status 1.
  EXPECT_EQ(compiled.status, 1);
}

INSTANTIATE_TEST_SUITE_P(Picture, SyntaxTest, testing::ValuesIn(kSyntaxCases));

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; i++) out += text;
  return out;
}

// Nesting of every kind is bounded, at the same depth, so that neither parsing nor evaluating
// recurses without end; just inside the bound the script compiles and runs.
TEST(PictureParser, BoundsNesting) {
  // Each shape wraps the middle in the unit repeated depth times, then closes with closing
  // repeated as often. Empty closings suit units that need no closing.
  struct Shape {
    std::string prefix, unit, middle, closing;
  };
  const Shape shapes[] = {
      {"{ float x; if (0) x = ", "(", "1", ")"},
      {"{ float x; if (0) x = ", "-", "1", ""},
      {"{ float x; if (0) x = ", "| ", "1", " |"},
      {"{ vertex v; if (0) v = ", "[1,", "1", "]"},
      {"{ float x; ", "{", "x = 1;", "}"},
      {"{ float x; ", "if (1) ", "x = 1;", ""},
      {"{ float x; ", "while (0) ", "x = 1;", ""},
  };
  for (const Shape& shape : shapes) {
    // 150 is inside the bound of 200 and must compile. Both 250 and 100000 must fail with the same
    // message, so even very deep text is stopped rather than exhausting the stack.
    for (int depth : {150, 250, 100000}) {
      std::string body = shape.prefix + Repeat(shape.unit, depth) + shape.middle + Repeat(shape.closing, depth);
      // Expression shapes end in an assignment, which needs ";" before the block's closing brace.
      body += shape.prefix.ends_with("= ") ? "; }" : " }";
      Compiled compiled = CompileBody(body);
      std::string expected = depth == 150 ? "" : "script nests deeper than 200\n";
      EXPECT_EQ(compiled.error, expected) << shape.unit << " x " << depth;
    }
  }
}

// A long chain of operators parses in a loop but evaluates recursively: its height is bounded.
TEST(PictureParser, BoundsOperatorChains) {
  EXPECT_EQ(CompileBody("{ float x; x = 1" + Repeat(" + 1", 150) + "; }").error, "");
  // Left association turns 100000 additions into a tree 100000 deep, so the bound applies even
  // though no parenthesis nests. Chained assignments grow the same way.
  EXPECT_EQ(CompileBody("{ float x; x = 1" + Repeat(" + 1", 100000) + "; }").error, "script nests deeper than 200\n");
  EXPECT_EQ(CompileBody("{ float x; " + Repeat("x = ", 100000) + "1; }").error, "script nests deeper than 200\n");
}

// A list is read in a loop and run in a loop: its length is not nesting.
TEST(PictureParser, RunsLongStatementLists) {
  // 100000 statements in one block compile and all run, leaving x at 100000.
  Compiled compiled = CompileBody("{ float x; " + Repeat("x = x + 1; ", 100000) + "}");
  ASSERT_EQ(compiled.error, "");
  EXPECT_EQ(ValueOf(*compiled.program, "x"), "100000");
}

// ---- Finding the body in the script file --------------------------------------------------------

struct BodyCase {
  const char* name;
  std::string file;
  bool found;
  std::string body;
};

// The header is the first line that begins with the name, so "stars" matches "star" and " star"
// does not. The body runs from the next line through the first line that begins with "};", and
// that line is kept whole. Without such a line nothing is found. A last line without a line feed
// still ends the body, and NUL bytes are kept.
const BodyCase kBodyCases[] = {
    {"star", "star\n{ a;\n};\n", true, "{ a;\n};\n"},
    {"star", "intro.plg\nx = screen();\n}\nstar -- a star\n{\n out = p;\n}; after\nmore\n", true, "{\n out = p;\n}; after\n"},
    {"star", "stars\n{ }\n};\nstar\n{ b; }\n};\n", true, "{ }\n};\n"},  // the first line that begins with the name
    {"star", " star\n{ }\n};\n", false, ""},
    {"star", "star\n{ }\n}\n", false, ""},          // no line begins with "};"
    {"star", "sta\n{ }\n};\n", false, ""},
    {"star", "star\n  };\n};\n", true, "  };\n};\n"},  // "};" must begin the line
    {"star", "star\r\n{ }\r\n};\r\n", true, "{ }\r\n};\r\n"},
    // Lines are read in pieces of 255 bytes, each tested as a line: a "};" that starts a piece ends.
    {"star", "star\n" + std::string(255, ' ') + "};x\n};\n", true, std::string(255, ' ') + "};x\n"},
    {"star", "star\n{ }\n};", true, "{ }\n};"},
    {"star", std::string("star\n{ \0 }\n};\n", 14), true, std::string("{ \0 }\n};\n", 9)},
};

TEST(PictureScriptFile, FindsTheBody) {
  for (const BodyCase& c : kBodyCases) {
    TempDir dir;
    std::string body;
    // mg_ReadBody returns whether the script was found and fills body only then.
    bool found = mg_ReadBody(c.name, dir.Write("tarnu.plg", c.file).c_str(), body);
    EXPECT_EQ(found, c.found) << c.file;
    if (found) {
      EXPECT_EQ(body, c.body) << c.file;
    }
  }
}

TEST(PictureScriptFile, ANameNotFoundLeavesTheProgramEmpty) {
  TempDir dir;
  std::string path = dir.Write("tarnu.plg", "star\n{ out = [[3, 3]]; }\n};\n");
  // A name that no header matches, including the empty name, leaves both root and variables null
  // without throwing.
  for (const char* name : {"moon", ""}) {
    Program program;
    mg_Compile(program, name, path.c_str());
    EXPECT_EQ(program.root, nullptr);
    EXPECT_EQ(program.variables, nullptr);
  }
  Program missing;
  // A file that is not there likewise leaves root null.
  mg_Compile(missing, "star", dir.File("absent.plg").c_str());
  EXPECT_EQ(missing.root, nullptr);
}

TEST(PictureScriptFile, CompilesAndRunsTheNamedScript) {
  TempDir dir;
  // Only the named script is compiled and run: r is 7 from star, not moon's 2.
  std::string path = dir.Write("tarnu.plg", "moon\n{ float r; r = 2; }\n};\nstar\n{ float r; r = 7; out = [[r, r]]; }\n};\n");
  Program program;
  mg_Compile(program, "star", path.c_str());
  ASSERT_NE(program.root, nullptr);
  EXPECT_EQ(ValueOf(program, "r"), "7");
  EXPECT_EQ(ValueOf(program, "out"), "(ellipse 7,7)");
  // program.out points at the list entry named out, not at a separate variable.
  EXPECT_EQ(program.out, mg_Find(program.variables.get(), "out"));
}

TEST(PictureScriptFile, TellsWhereTheBodyBegins) {
  struct Case {
    std::string file;
    mg_Position start;
  };
  const Case cases[] = {
      {"star\n{ }\n};\n", {2, 1}},
      {"intro.plg\nx = screen();\n}\nstar -- a star\n{ }\n};\n", {5, 1}},
      {"star\r\n{ }\r\n};\r\n", {2, 1}},
      {"star" + std::string(296, 'x') + "\n{ }\n};\n", {1, 256}},  // the header's first 255-byte piece
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string body;
    mg_Position start;
    ASSERT_TRUE(mg_ReadBody("star", dir.Write("tarnu.plg", c.file).c_str(), body, &start)) << c.file;
    EXPECT_EQ(start.line, c.start.line) << c.file;
    EXPECT_EQ(start.column, c.start.column) << c.file;
  }
}

// ---- Where an error was found ---------------------------------------------------------------------

// Four lines of a section before the script's header, so that the body begins on line 6.
constexpr const char* kBefore = "intro.plg\nx = screen();\nout = x;\n}\nstar\n";

struct PlaceCase {
  const char* body;  // from line 6 of the file on
  const char* message;
  int32_t line, column;
};

const PlaceCase kErrorPlaces[] = {
    // Syntax errors: the token the parser stopped at.
    {"{\n  float a;\n  a = 1\n  a = 2;\n}\n", "expecting: ';'", 9, 3},
    {"{\n  float a;\n  a = a + bb;\n}\n", "undeclared variable bb", 8, 11},
    {"{\n  float a,\n    e;\n}\n", "invalid declaration", 8, 5},
    {"{ float a = 1; }\n", "expecting ',' or ';'", 6, 11},
    {"{\n  float s[0.5];\n}\n", "stack size of s is too small", 7, 11},
    {"{\n  float x;\n  x = (1 + 2;\n}\n", "expecting: ')'", 8, 13},
    {"{\n  float x;\n  x = 1 + ;\n}\n", "strange syntax", 8, 11},
    {"{\n  {\n  float x;\n", "strange syntax", 10, 1},  // the end of the text, after "};"
    // Run-time errors of the first run: the innermost statement that was running.
    {"{\n  vertex v;\n  if (1) {\n    v = v + 1;\n  }\n}\n", "variable = vertex -> vertex", 9, 5},
    {"{\n  float x;\n  vertex v;\n  while (v) x = 1;\n}\n", "v is not float", 9, 3},
    {"{\n  float s[1];\n  s = 1; s = 2;\n}\n", "stack s is full", 8, 10},
    {"{\n  float s[1], x;\n  if (1) x = s;\n}\n", "stack s is empty", 8, 3},  // an unbraced part: its "if"
    {"  [[0,0],[1,1]] + 5;\n", "expression with strange type", 6, 3},  // a body of one statement
};

TEST(PictureErrors, TellWhereInTheScriptFileTheyWereFound) {
  for (const PlaceCase& c : kErrorPlaces) {
    TempDir dir;
    // The closing "};" is added after each body so that mg_ReadBody finds where it ends.
    std::string path = dir.Write("tarnu.plg", std::string(kBefore) + c.body + "};\n");
    Program program;
    try {
      // Both syntax errors and errors of the first run reach here as a thrown mg_ScriptError.
      // Returning normally means the expected error never came.
      mg_Compile(program, "star", path.c_str());
      ADD_FAILURE() << "no error: " << c.body;
    } catch (const mg_ScriptError& error) {
      EXPECT_EQ(error.message(), c.message) << c.body;
      EXPECT_EQ(error.where().line, c.line) << c.body;
      EXPECT_EQ(error.where().column, c.column) << c.body;
      EXPECT_EQ(error.status(), 1);
    }
  }
}

}  // namespace
