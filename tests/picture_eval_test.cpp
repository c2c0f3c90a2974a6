// Running picture scripts: the values variables hold after one run, the run-time errors, and the
// type signatures every expression node reports in a context it does not fit.
#include <gtest/gtest.h>

#include <string>

#include "picture/expressions.h"
#include "tests/picture_support.h"

namespace {

// One row: a script body, the variable to read after it, and the text ValueOf prints for that
// variable: floats with their float digits, vertices as "x,y", stacks as "depth n", and pictures
// as a tree or "none".
struct ValueCase {
  const char* body;
  const char* variable;
  const char* value;
};

// Each body runs once from a fresh start: floats 0, vertices (0, 0), pictures none, stacks empty.
const ValueCase kValueCases[] = {
    // Arithmetic and precedence.
    {"{ float x; x = 1 + 2 * 3; }", "x", "7"},
    {"{ float x; x = 10 - 4 - 3; }", "x", "3"},
    {"{ float x; x = 2 ^ 3 ^ 2; }", "x", "64"},
    {"{ float x; x = 2 * 3 ^ 2; }", "x", "36"},
    {"{ float x; x = -2 ^ 2; }", "x", "nan"},  // (-2) ^ 2 = exp(2 ln -2)
    {"{ float x; x = 2 ^ 0.5; }", "x", "1.41421354"},
    {"{ float x; x = 0 ^ 2; }", "x", "0"},
    {"{ float x; x = 0 ^ 0; }", "x", "nan"},
    {"{ float x; x = 1 / 0; }", "x", "inf"},
    {"{ float x; x = log 0; }", "x", "-inf"},
    {"{ float x; x = 7 % 3; }", "x", "1"},
    {"{ float x; x = 7.9 % 3.9; }", "x", "1"},
    {"{ float x; x = -7 % 3; }", "x", "-1"},
    {"{ float x; x = 7 % -3; }", "x", "1"},
    {"{ float x; x = 7 % 0.5; }", "x", "0"},  // a divisor truncating to 0 gives 0
    {"{ float x; x = sin (pi / 2); }", "x", "1"},
    {"{ float x; x = cos 0 + sin 0; }", "x", "1"},
    {"{ float x; x = log e; }", "x", "0.99999994"},
    {"{ float x; x = 1.5.3; }", "x", "1.79999995"},
    {"{ float x; x = -.5; }", "x", "-0.5"},
    // Truth: "!", "&&", "||" truncate; conditions compare with 0.
    {"{ float x; x = 0.5 && 1; }", "x", "0"},
    {"{ float x; x = !0.9; }", "x", "1"},
    {"{ float x; x = !2; }", "x", "0"},
    {"{ float x; x = -0.9 || 0; }", "x", "0"},
    {"{ float x, y[1]; x = 2 || y; }", "x", "1"},  // y is not read: reading it would fail
    {"{ float x, y[1]; x = 0 && y; }", "x", "0"},
    {"{ float x; x = 3 && -2; }", "x", "1"},
    {"{ float x; if (0.5) x = 1; else x = 2; }", "x", "1"},
    {"{ float x; if (0 ^ 0) x = 1; else x = 2; }", "x", "1"},  // not-a-number is not 0
    {"{ float x; x = (1 < 2); }", "x", "1"},
    {"{ float x; x = (2 < 1); }", "x", "0"},
    {"{ float x; x = 2 < 1; }", "x", "2"},  // (x = 2) < 1,
    {"{ float x; x = (2 > 1); }", "x", "1"},
    {"{ float x; x = (1 <= 1); }", "x", "1"},
    {"{ float x; x = (1 >= 2); }", "x", "0"},
    {"{ float x; x = (1 == 1); }", "x", "1"},
    // Comparisons with not-a-number: <, >, <=, >= give 1, == gives 0.
    {"{ float n, x; n = 0 ^ 0; x = (n < 1) + (n > 1) + (n <= 1) + (n >= 1); }", "x", "4"},
    {"{ float n, x; n = 0 ^ 0; x = (n == n); }", "x", "0"},
    // The same in conditions, which test plain comparisons in place.
    {"{ float n, x; n = 0 ^ 0; if (n < 1) x = 1; else x = 2; }", "x", "1"},
    {"{ float n, x; n = 0 ^ 0; if (1 >= n) x = 1; else x = 2; }", "x", "1"},
    {"{ float n, x; n = 0 ^ 0; if (n == n) x = 1; else x = 2; }", "x", "2"},
    {"{ float n, x; n = 0 ^ 0; while (n > 1) { x = x + 1; if (x > 2) break; } }", "x", "3"},
    {"{ float x; while (x <= 4.5) x = x + 1; }", "x", "5"},
    {"{ float x, y; y = 3; while (x < y) x = x + 1; }", "x", "3"},
    // Assignment is an operator: its value, and where it binds.
    {"{ float x, y; x = (y = 3) + 1; }", "x", "4"},
    {"{ float a, b; b = (a = 2) < 3; }", "b", "2"},
    {"{ float x; x = e; }", "x", "2.71828175"},
    {"{ float x; x = pi; }", "x", "3.14159274"},
    {"{ float x; x = w + h; }", "x", "0"},
    // Vertices.
    {"{ vertex v; v = [1, 2] + [3, 4]; }", "v", "4,6"},
    {"{ vertex v; v = [1, 2] - [3, 5]; }", "v", "-2,-3"},
    {"{ vertex v; v = -[1, 2]; }", "v", "-1,-2"},
    {"{ vertex v; v = [2, 4] / 2; }", "v", "1,2"},
    {"{ vertex v; v = [2, 4] / [4, 8]; }", "v", "0.5,0.5"},
    {"{ vertex v; v = [2, 4] * [3, 0.5]; }", "v", "6,2"},
    {"{ vertex v; v = [2, 4] * 2; }", "v", "4,8"},
    {"{ vertex v; v = [1, 0] @ 90; }", "v", "-1.03411556e-13,1"},
    {"{ vertex v; v = [0, 2] @ -90; }", "v", "2,-2.06823111e-13"},
    {"{ vertex v; v = [3, 4] @ 360; }", "v", "3,4"},
    {"{ float x; x = |[3, 4]|; }", "x", "5"},
    {"{ float x; x = |-2.5|; }", "x", "2.5"},
    {"{ vertex v, u; u = [1, 2]; v = u; u = [5, 5]; }", "v", "1,2"},
    // Loops and breaks.
    {"{ float x; while (1) { break; } x = 3; }", "x", "3"},
    {"{ float x; while (x < 10) x = x + 1; }", "x", "10"},
    {"{ float x; x = 1; break; x = 2; }", "x", "1"},
    {"{ float x; if (1) { x = 1; break; } x = 2; }", "x", "1"},
    {"{ float x, y; while (x < 3) { x = x + 1; while (1) { y = y + 1; break; } } }", "y", "3"},
    {"{ float x, y; while (x < 3) { x = x + 1; if (x == 2) break; y = y + 1; } }", "y", "1"},
    {"{ float x; while (0) x = 1; x = x + 5; }", "x", "5"},
    // Stacks: reading pops, writing pushes; ~ is the depth.
    {"{ float s[2], x; s = 1; s = 2; x = s; }", "x", "2"},
    {"{ float s[2], x; s = 1; s = 2; x = s; }", "s", "depth 1"},
    {"{ float s[2], x; s = 1; s = 2; x = s; x = ~s; }", "x", "1"},
    {"{ float s[4], x; s = 5; s = s + 1; x = s; }", "x", "6"},
    {"{ float s[2]; ~s = 1; }", "s", "depth 1"},
    {"{ float s[2]; s = 4; ~s = 0; }", "s", "depth 0"},
    {"{ float s[2], x; s = 4; ~s = 0; ~s = 1; x = s; }", "x", "4"},  // lowering keeps the entries
    {"{ float s[3], x; ~s = 2; x = s; }", "x", "0"},                  // an entry never written
    {"{ float s[2]; ~s = 1.9; }", "s", "depth 1"},
    {"{ float u[2]; vertex v; u = 2; u = 3; v = [u, 1] * u; }", "v", "6,3"},
    {"{ float s[2]; vertex v; s = 1; s = 2; v = [s, s]; }", "v", "2,1"},
    {"{ vertex s[2], v; s = [1, 2]; s = [3, 4]; v = s - s; }", "v", "2,2"},
    {"{ vertex s[2], v; s = [1, 2]; v = s; }", "s", "depth 0"},
    // Pictures: operators build trees, plain variables hand out copies, stacks hand theirs over.
    {"{ out = [[10, 5]] + [100, 100]; }", "out", "(move (ellipse 10,5) 100,100)"},
    {"{ out = [[0, 0], [1, 1]] - [2, 3]; }", "out", "(move (line 0,0 1,1) -2,-3)"},
    {"{ out = [[0, 0], [1, 0], [0, 1]] * [2, 3]; }", "out", "(scale (face 0,0 1,0 0,1) 2,3)"},
    {"{ out = [[1, 1]] / [2, 4]; }", "out", "(scale (ellipse 1,1) 0.5,0.25)"},
    {"{ out = [[1, 1]] @ 30; }", "out", "(turn (ellipse 1,1) 30)"},
    {"{ out = [[10, 5]] * [2, 1] @ 90 + [100, 100]; }", "out", "(move (turn (scale (ellipse 10,5) 2,1) 90) 100,100)"},
    {"{ picture p; p = [[1, 1]]; out = p + p; }", "out", "(+ (ellipse 1,1) (ellipse 1,1))"},
    {"{ picture p; out = p + [1, 1]; }", "out", "(move none 1,1)"},
    {"{ picture p; out = (p = [[1, 2]]) + [3, 4]; }", "out", "(move (ellipse 1,2) 3,4)"},
    {"{ picture p, q[2]; p = [[1, 1]]; q = p; out = q; }", "out", "(ellipse 1,1)"},
    {"{ picture p, q[2]; p = [[1, 1]]; q = p; out = q; }", "q", "depth 0"},
    {"{ picture p, q[2]; p = [[1, 1]]; q = p; out = q; }", "p", "(ellipse 1,1)"},
    {"{ picture q[2]; q = [[1, 1]]; ~q = 0; ~q = 1; out = q; }", "out", "(ellipse 1,1)"},
    {"{ picture q[2]; q = [[1, 1]]; out = q; ~q = 1; out = q; }", "out", "none"},  // popping left the slot empty
    {"{ out = [[1, 1]]; [[0, 0], [1, 1]]; out; }", "out", "(ellipse 1,1)"},
};

class ValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(ValueTest, LeavesTheValue) {
  // CompileBody compiles the body and, as the table's heading says, runs it once; the assertion
  // stops a row whose compile failed before its value is compared.
  Compiled compiled = CompileBody(GetParam().body);
  ASSERT_EQ(compiled.error, "") << GetParam().body;
  EXPECT_EQ(ValueOf(*compiled.program, GetParam().variable), GetParam().value) << GetParam().body;
}

// Each row of kValueCases becomes a separate test under the Picture prefix.
INSTANTIATE_TEST_SUITE_P(Picture, ValueTest, testing::ValuesIn(kValueCases));

// One row: a body and the exact text it stops with, or "" when it compiles and runs without error.
struct ErrorCase {
  const char* body;
  const char* line;  // the printed line: type errors end with a line feed, variable errors do not
};

// The rows show two kinds of message. A node used where its type does not fit prints the signature
// it expected, such as "variable = float -> float" when a float is assigned a vertex. Errors about
// a variable ("is not float", "is full", "is empty", "out of range") print bare.
const ErrorCase kErrorCases[] = {
    {"{ float x; x = [1, 2]; }", "variable = float -> float\n"},
    {"{ out = [1, 2]; }", "variable = picture -> picture\n"},
    {"{ vertex v; v = 1; }", "variable = vertex -> vertex\n"},
    {"{ float x; 1 = x; }", "variable = float -> float\n"},
    {"{ float a, b, c; a = b = c; }", "variable = float -> float\n"},
    {"{ vertex v; [1, 1] = v; }", "variable = vertex -> vertex\n"},
    {"{ out = out + [0, 0] = out; }", "variable = picture -> picture\n"},
    {"{ float s[2]; vertex v; ~s = v; }", "variable = float -> float\n"},
    {"{ [[0, 0], [1, 1]] + 5; }", "expression with strange type\n"},
    {"{ [1, [0, 0], 2]; }", "expression with strange type\n"},
    {"{ vertex v; v @ v; }", "expression with strange type\n"},
    {"{ picture p; float x; if (1 + p) x = 1; }", "float + float\n"},
    {"{ picture p; float x; x = 1 + p; }", "variable = float -> float\n"},
    {"{ vertex v; if (v) ; }", "v is not float"},
    {"{ vertex v; while (v) ; }", "v is not float"},
    {"{ picture p; if (p) ; }", "p is not float"},
    {"{ float x, y; x = ~y; }", "y is not stack"},
    {"{ vertex y; ~y = 1; }", "y is not stack"},
    {"{ float s[2]; s = 1; s = 2; s = 3; }", "stack s is full"},
    {"{ float s[2], x; x = s; }", "stack s is empty"},
    {"{ vertex s[1], v; v = s; }", "stack s is empty"},
    {"{ picture s[1]; out = s; }", "stack s is empty"},
    {"{ picture s[1]; s = out; s = out; }", "stack s is full"},
    {"{ float s[2]; ~s = 2; }", "stack assigment to s is out of range"},
    {"{ float s[2]; ~s = -1; }", "stack assigment to s is out of range"},
    {"{ float s[2]; ~s = 0 ^ 0; }", "stack assigment to s is out of range"},
    {"{ vertex v; v = !v; }", "!float -> float\n"},
    {"{ vertex v; if (!v) ; }", "!float\n"},
    {"{ if (-out) ; }", "-float\n"},
    {"{ -out; }", "-float -> float | -vertex -> vertex\n"},
    {"{ vertex v; if (sin v) ; }", "sin(float)\n"},
    {"{ vertex v; cos v; }", "cos(float) -> float\n"},
    {"{ vertex v; if (log v) ; }", "log(float)\n"},
    {"{ if (|out|) ; }", "|float| OR |vertex|\n"},
    {"{ if ([[1, 1]]) ; }", "[vertex] -> picture\n"},
    {"{ if ([1, 1]) ; }", "[vertex,vertex] -> picture | [float,float] -> vertex\n"},
    {"{ if ([[0, 0], [1, 1], [2, 2]]) ; }", "[vertex,vertex,vertex] -> picture\n"},
    {"{ vertex v; if (v && 1) ; }", "float && float\n"},
    {"{ vertex v; if (v || 1) ; }", "float || float\n"},
    {"{ vertex v; if (v < 1) ; }", "float < float\n"},
    {"{ vertex v; if (v ^ 1) ; }", "float ^ float\n"},
    {"{ vertex v; if (v % 1) ; }", "float % float\n"},
    {"{ vertex v; if (v @ 1) ; }", "picture @ float -> picture, vertex @ float -> vertex\n"},
    {"{ vertex v; if (v * 1) ; }", "float * float\n"},
    // The first run goes only where the script goes: a branch not taken reports nothing.
    {"{ vertex v; if (0) if (v) ; }", ""},
    {"{ float s[1], x; while (0) x = s; }", ""},
};

class RunErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(RunErrorTest, EndsWithTheMessage) {
  Compiled compiled = CompileBody(GetParam().body);
  EXPECT_EQ(compiled.error, GetParam().line) << GetParam().body;
  // A non-empty expected line means status 1 and an empty one means 0, so a "" row also proves
  // that nothing was reported.
  EXPECT_EQ(compiled.status, *GetParam().line ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Picture, RunErrorTest, testing::ValuesIn(kErrorCases));

// ---- Every node in every context ----------------------------------------------------------------

enum Context { F, V, P };

// Operands of each type, and a node evaluated in one context: "" when it succeeds, else the line.
class NodeTest : public testing::Test {
 protected:
  // Builds an operand of the wanted type: the constant 2 for float, otherwise an identifier of the
  // fixture's vertex or picture variable; kStrange falls through to the picture.
  ExprPtr Operand(ValueType type) {
    if (type == kFloat) return mg_Const(2);
    if (type == kVertex) return mg_Ident(vertex_);
    return mg_Ident(picture_);
  }
  // Only the branch for the given context runs; a FatalError's text is returned, and "" means the
  // evaluation returned normally.
  static std::string Evaluate(Expr& node, Context context) {
    try {
      if (context == F) node.evalFloat();
      if (context == V) node.evalVertex();
      if (context == P) node.evalPicture();
    } catch (const FatalError& error) {
      return error.what();
    }
    return "";
  }
  // Passed to every node builder; as a fixture member it outlives the nodes each test builds.
  Runtime runtime_;
  TVertex vertex_{"v"};
  TPicture picture_{"p"};
};

// One binary node: its operator, its operand types, the type it reports, and its message in each
// context, indexed by the Context value F = 0, V = 1, P = 2.
struct BinaryCase {
  BinaryKind kind;
  ValueType left, right;
  ValueType type;                  // the node's type
  const char* messages[3];         // float, vertex and picture context: "" where it evaluates
};

// Short aliases keep the rows on one line; s stands for kStrange, the type of an operand pair that
// no signature of the operator accepts.
constexpr ValueType f = kFloat, v = kVertex, p = kPicture, s = kStrange;

// In a context its type does not fit, a node prints the signatures that context allows, so Plus of
// two floats in vertex context prints "vertex + vertex". Operators that only make floats add "->
// float" when asked for a vertex or picture, but leave it out in float context when their operands
// are wrong: Modulo of a vertex and a float prints "float % float". A kStrange node fails in all
// three contexts.
const BinaryCase kBinaryCases[] = {
    {BinaryKind::Plus, f, f, f, {"", "vertex + vertex\n", "picture + picture | picture + vertex\n"}},
    {BinaryKind::Plus, v, v, v, {"float + float\n", "", "picture + picture | picture + vertex\n"}},
    {BinaryKind::Plus, p, p, p, {"float + float\n", "vertex + vertex\n", ""}},
    {BinaryKind::Plus, p, v, p, {"float + float\n", "vertex + vertex\n", ""}},
    {BinaryKind::Plus, v, p, s, {"float + float\n", "vertex + vertex\n", "picture + picture | picture + vertex\n"}},
    {BinaryKind::Minus, f, f, f, {"", "vertex - vertex\n", "picture - vertex\n"}},
    {BinaryKind::Minus, v, v, v, {"float - float\n", "", "picture - vertex\n"}},
    {BinaryKind::Minus, p, v, p, {"float - float\n", "vertex - vertex\n", ""}},
    {BinaryKind::Minus, p, p, s, {"float - float\n", "vertex - vertex\n", "picture - vertex\n"}},
    {BinaryKind::Multiply, f, f, f, {"", "vertex * vertex | vertex * float\n", "picture * vertex\n"}},
    {BinaryKind::Multiply, v, v, v, {"float * float\n", "", "picture * vertex\n"}},
    {BinaryKind::Multiply, v, f, v, {"float * float\n", "", "picture * vertex\n"}},
    {BinaryKind::Multiply, p, v, p, {"float * float\n", "vertex * vertex | vertex * float\n", ""}},
    {BinaryKind::Multiply, f, v, s, {"float * float\n", "vertex * vertex | vertex * float\n", "picture * vertex\n"}},
    {BinaryKind::Divide, f, f, f, {"", "vertex / vertex | vertex / float\n", "picture / vertex\n"}},
    {BinaryKind::Divide, v, v, v, {"float / float\n", "", "picture / vertex\n"}},
    {BinaryKind::Divide, v, f, v, {"float / float\n", "", "picture / vertex\n"}},
    {BinaryKind::Divide, p, v, p, {"float / float\n", "vertex / vertex | vertex / float\n", ""}},
    {BinaryKind::Modulo, f, f, f, {"", "float % float -> float\n", "float % float -> float\n"}},
    {BinaryKind::Modulo, v, f, s, {"float % float\n", "float % float -> float\n", "float % float -> float\n"}},
    {BinaryKind::Power, f, f, f, {"", "float ^ float -> float\n", "float ^ float -> float\n"}},
    {BinaryKind::Power, f, p, s, {"float ^ float\n", "float ^ float -> float\n", "float ^ float -> float\n"}},
    {BinaryKind::And, f, f, f, {"", "float && float -> float\n", "float && float -> float\n"}},
    {BinaryKind::Or, f, v, s, {"float || float\n", "float || float -> float\n", "float || float -> float\n"}},
    {BinaryKind::Less, f, f, f, {"", "float < float -> float\n", "float < float -> float\n"}},
    {BinaryKind::High, v, f, s, {"float > float\n", "float > float -> float\n", "float > float -> float\n"}},
    {BinaryKind::LEqual, f, f, f, {"", "float <= float -> float\n", "float <= float -> float\n"}},
    {BinaryKind::HEqual, p, f, s, {"float >= float\n", "float >= float -> float\n", "float >= float -> float\n"}},
    {BinaryKind::Equal, f, f, f, {"", "float == float -> float\n", "float == float -> float\n"}},
    {BinaryKind::Pair, f, f, v, {"[vertex,vertex] -> picture | [float,float] -> vertex\n", "", "[vertex,vertex]\n"}},
    {BinaryKind::Pair, v, v, p, {"[vertex,vertex] -> picture | [float,float] -> vertex\n", "[float,float]\n", ""}},
    {BinaryKind::Pair, f, v, s,
     {"[vertex,vertex] -> picture | [float,float] -> vertex\n", "[float,float]\n", "[vertex,vertex]\n"}},
    {BinaryKind::Rotation, v, f, v, {"picture @ float -> picture, vertex @ float -> vertex\n", "", "picture @ float\n"}},
    {BinaryKind::Rotation, p, f, p,
     {"picture @ float -> picture, vertex @ float -> vertex\n", "vertex @ float\n", ""}},
    {BinaryKind::Rotation, v, v, s,
     {"picture @ float -> picture, vertex @ float -> vertex\n", "vertex @ float\n", "picture @ float\n"}},
};

TEST_F(NodeTest, BinaryNodesCheckTheirOperands) {
  // Each context gets a freshly built node; its type is checked before it is evaluated, and Dump
  // names the node when a check fails.
  for (const BinaryCase& c : kBinaryCases) {
    for (Context context : {F, V, P}) {
      ExprPtr node = mg_Binary(c.kind, Operand(c.left), Operand(c.right), runtime_);
      EXPECT_EQ(node->type(), c.type) << node->Dump();
      EXPECT_EQ(Evaluate(*node, context), c.messages[context]) << node->Dump() << " in context " << context;
    }
  }
}

// Same shape as BinaryCase, with one operand.
struct UnaryCase {
  UnaryKind kind;
  ValueType operand;
  ValueType type;
  const char* messages[3];
};

// Not, UnMinus, Sinus, Cosinus and Logarithm report their operand's type even when it is wrong, so
// Not of a vertex reports vertex yet fails in every context. Absolute turns a float or a vertex
// into a float and a picture into kStrange. One turns a vertex into a picture.
const UnaryCase kUnaryCases[] = {
    {UnaryKind::Not, f, f, {"", "!float -> float\n", "!float -> float\n"}},
    {UnaryKind::Not, v, v, {"!float\n", "!float -> float\n", "!float -> float\n"}},
    {UnaryKind::UnMinus, f, f, {"", "-vertex\n", "-float -> float | -vertex -> vertex\n"}},
    {UnaryKind::UnMinus, v, v, {"-float\n", "", "-float -> float | -vertex -> vertex\n"}},
    {UnaryKind::Sinus, p, p, {"sin(float)\n", "sin(float) -> float\n", "sin(float) -> float\n"}},
    {UnaryKind::Cosinus, f, f, {"", "cos(float) -> float\n", "cos(float) -> float\n"}},
    {UnaryKind::Logarithm, v, v, {"log(float)\n", "log(float) -> float\n", "log(float) -> float\n"}},
    {UnaryKind::Absolute, f, f, {"", "|float| -> float OR |vertex| -> float\n", "|float| -> float OR |vertex| -> float\n"}},
    {UnaryKind::Absolute, v, f, {"", "|float| -> float OR |vertex| -> float\n", "|float| -> float OR |vertex| -> float\n"}},
    {UnaryKind::Absolute, p, s, {"|float| OR |vertex|\n", "|float| -> float OR |vertex| -> float\n",
                                 "|float| -> float OR |vertex| -> float\n"}},
    {UnaryKind::One, v, p, {"[vertex] -> picture\n", "[vertex] -> picture\n", ""}},
    {UnaryKind::One, f, s, {"[vertex] -> picture\n", "[vertex] -> picture\n", "[vertex]\n"}},
};

TEST_F(NodeTest, UnaryNodesCheckTheirOperand) {
  for (const UnaryCase& c : kUnaryCases) {
    for (Context context : {F, V, P}) {
      ExprPtr node = mg_Unary(c.kind, Operand(c.operand), runtime_);
      EXPECT_EQ(node->type(), c.type) << node->Dump();
      EXPECT_EQ(Evaluate(*node, context), c.messages[context]) << node->Dump() << " in context " << context;
    }
  }
}

TEST_F(NodeTest, LeavesAndTriplets) {
  // A constant evaluates only in float context.
  ExprPtr constant = mg_Const(1);
  EXPECT_EQ(Evaluate(*constant, V), "float constant expected\n");
  EXPECT_EQ(Evaluate(*constant, P), "float constant expected\n");
  // Assigning to a constant returns false rather than throwing, unlike the vertex assignment to
  // the depth node below.
  EXPECT_FALSE(constant->assignFloat(3));

  SFloat stack("s", 2);
  // The depth node (~s) is a float: it can be read only as a float, and it can be assigned only
  // from one, as the message "~[float,vertex,picture] = float" states.
  ExprPtr depth = mg_Stack(stack);
  EXPECT_EQ(depth->type(), kFloat);
  EXPECT_EQ(Evaluate(*depth, V), "~[float,vertex,picture] -> float\n");
  EXPECT_EQ(Evaluate(*depth, P), "~[float,vertex,picture] -> float\n");
  // Setting the depth to 0 is accepted and returns true.
  EXPECT_TRUE(depth->assignFloat(0));
  try {
    depth->assignVertex({});
    ADD_FAILURE();
  } catch (const FatalError& error) {
    EXPECT_STREQ(error.what(), "~[float,vertex,picture] = float\n");
  }

  // Three vertices make a face, which is a picture; a float among them makes the node kStrange,
  // and that node fails even in picture context.
  ExprPtr good = mg_Triplet(Operand(v), Operand(v), Operand(v), runtime_);
  EXPECT_EQ(good->type(), kPicture);
  EXPECT_EQ(Evaluate(*good, P), "");
  EXPECT_EQ(Evaluate(*good, F), "[vertex,vertex,vertex] -> picture\n");
  ExprPtr bad = mg_Triplet(Operand(v), Operand(f), Operand(v), runtime_);
  EXPECT_EQ(bad->type(), kStrange);
  EXPECT_EQ(Evaluate(*bad, P), "[vertex,vertex,vertex]\n");
  EXPECT_EQ(Evaluate(*bad, V), "[vertex,vertex,vertex] -> picture\n");
}

// ---- Frames and bounds --------------------------------------------------------------------------

TEST(PictureRun, ResetStartsEveryFrameAfresh) {
  // Each run changes every kind of variable once and pushes one entry onto s, which has room for
  // one.
  Compiled compiled = CompileBody("{ float x, s[1]; vertex v; picture p; s = x + 1; x = x + 1; v = v + [1, 1]; p = out; out = [[x, x]]; }");
  ASSERT_EQ(compiled.error, "");
  Program& program = *compiled.program;
  for (int frame = 0; frame < 3; frame++) {
    // Reset returns every variable to its fresh value. Without it, x would read 2 and then 3 in
    // later frames, v would keep growing, and the second push onto s would fail. p copies out
    // before out is assigned, so "none" shows that out was reset as well.
    mg_Reset(program.variables.get());
    program.root->execute();  // a stack that kept its entry would be full now
    EXPECT_EQ(ValueOf(program, "x"), "1");
    EXPECT_EQ(ValueOf(program, "v"), "1,1");
    EXPECT_EQ(ValueOf(program, "p"), "none");
  }
}

TEST(PictureRun, ABudgetEndsALoopThatNeverDoes) {
  // The second argument is a step budget: the endless loop stops with this message, while a loop
  // of 999 passes still finishes under the same 1000.
  Compiled endless = CompileBody("{ while (1) ; }", 1000);
  EXPECT_EQ(endless.error, "script ran out of steps\n");
  Compiled bounded = CompileBody("{ float i; while (i < 999) i = i + 1; }", 1000);
  EXPECT_EQ(bounded.error, "");
}

// Pictures share their trees: building a picture of a hundred thousand levels, or doubling one
// forty times, costs a node per step, and releasing it does not recurse.
TEST(PictureRun, DeepAndSharedPicturesAreCheap) {
  // Each pass wraps the previous out in at least one more node, so the finished tree is at least
  // 100,000 levels deep; an empty error shows that building it and releasing it both succeeded.
  Compiled deep = CompileBody("{ float i; while (i < 100000) { out = out + [1, 0] @ 1 * [1, 1]; i = i + 1; } }");
  EXPECT_EQ(deep.error, "");
  // Each pass makes out the sum of one tree with itself, so 40 passes describe 2^40 ellipses.
  Compiled doubled = CompileBody("{ float i; out = [[1, 1]]; while (i < 40) { out = out + out; i = i + 1; } }");
  EXPECT_EQ(doubled.error, "");
  // 256 blocks is far below what 2^40 separately held leaves would take, so the two halves of each
  // sum must share one subtree.
  EXPECT_LE(doubled.program->runtime->pool.Blocks(), 256u);
}

}  // namespace
