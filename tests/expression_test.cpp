// Parameter expressions: values and tree shapes of expressions next to each other, and the
// expressions that must stop the build.
#include <gtest/gtest.h>

#include <cmath>

#include "core/expression.h"
#include "core/params.h"
#include "core/script.h"
#include "platform/archive.h"
#include "tests/support.h"

namespace {

// A section with a few labels an expression can use: x = 1.5, n = -2, and s, a stream (a value
// request on it ends the process, so an expression that must not evaluate an operand names s).
const char* kSection = "s\nx = constant(k=1.5);\nn = constant(k=-2);\ns = screen(pal=p.pal);\nsinx = constant(k=1);\nuser: constant();\n_u = constant(k=4);\n}\n";

// Each test gets a fresh archive holding p.pal and a compiled section s that is made current, so
// expressions can name its labels.
class ExpressionTest : public testing::Test {
 protected:
  void SetUp() override {
    dat_InitFileSystem(dir_.Write("tarnu.dat", MakeArchive({{"p.pal", MakePalette()}})).c_str(), true);
    list_ = plg_Compile("s", nullptr, dir_.Write("tarnu.plg", kSection).c_str());
    plg_SetSection(list_.get());
  }
  // plg_Own hands the new Calculator to list_, so each built expression lives as long as the
  // fixture.
  Calculator& Build(const std::string& text) {
    return *static_cast<Calculator*>(plg_Own(*list_, new Calculator(*list_, text)));
  }
  TempDir dir_;
  std::unique_ptr<Definition> list_;
};

struct ValueCase {
  const char* text;
  float value;
};

TEST_F(ExpressionTest, Values) {
  // Comparisons bind looser than &: [x<2&x>1] is (x < (2&x)) > 1 = (1.5 < 1) > 1 = 0. Logic and %
  // truncate toward zero, so 0.5 and 0.9 count as false and 7.9 % 2.5 is 7 % 2 = 1. [1|s] and
  // [0&s] never evaluate s, and text after the expression, or a missing ']', is ignored.
  const ValueCase cases[] = {
      {"[2+3*4]", 14},    {"[2*3+4]", 10},     {"[(2+3)*4]", 20},   {"[10-4-3]", 3},     {"[2^3^2]", 64},
      {"[1<2]", 1},       {"[2<1]", 0},        {"[2<=2]", 1},       {"[3>=4]", 0},       {"[2=2.0]", 1},
      {"[0.5&1]", 0},     {"[1&-1]", 1},       {"[0|0.9]", 0},      {"[!0.4]", 1},       {"[!2]", 0},
      {"[!-0.9]", 1},     {"[-7%3]", -1},      {"[7%3]", 1},        {"[7.9%2.5]", 1},    {"[7%0]", 0},
      {"[7%0.5]", 0},     {"[x<2&x>1]", 0},       {"[0^2]", 0},        {"[2(3)]", 2},       {"[1.2.3]", 1.5f},
      {"[.5]", 0.5f},     {"[x*2]", 3},        {"[n]", -2},         {"[x+n*2]", -2.5f},  {"[ 1 + 2 ]", 3},
      {"[pi]", 3.1415927f}, {"[e]", float(std::exp(1.0))}, {"[sin(pi/2)]", 1}, {"[cos 0]", 1},
      {"[2*3]trailing", 6}, {"[1+2", 3},        {"[x>1&x<2]", 1},    {"[(x>1)&(x<2)]", 1},
      {"[1|s]", 1},       {"[0&s]", 0},        {"[1+_u]", 5},       {"[x+ _u]", 5.5f},        {"[sin(pi)/2]", float(float(std::sin(double(3.1415927f))) / 2)},
  };
  for (const ValueCase& c : cases) EXPECT_EQ(Build(c.text).RequestValue(), c.value) << c.text;
}

TEST_F(ExpressionTest, FloatingPointEdges) {
  EXPECT_TRUE(std::isnan(Build("[n^0.5]").RequestValue()));  // a negative base
  EXPECT_TRUE(std::isnan(Build("[-2^2]").RequestValue()));   // is (-2)^2
  EXPECT_FLOAT_EQ(Build("[log(e)]").RequestValue(), 1);
  // log of 0 and division by 0 give infinities rather than stopping the build.
  EXPECT_EQ(Build("[log 0]").RequestValue(), -INFINITY);
  EXPECT_EQ(Build("[1/0]").RequestValue(), INFINITY);
  EXPECT_EQ(Build("[99999999999%7]").RequestValue(), float(INT32_MIN % 7));  // no integer holds a
}

struct ShapeCase {
  const char* text;
  const char* tree;
};

// Dump prints a prefix tree: operators with their operands in parentheses, a label as @ and its
// name.
TEST_F(ExpressionTest, TreeShapes) {
  const ShapeCase cases[] = {
      {"[x>1&x<2]", "(< (> @x (& 1 @x)) 2)"},
      {"[-2^2]", "(^ (neg 2) 2)"},
      {"[sin(x)*2]", "(* (sin @x) 2)"},
      {"[sinx]", "@sinx"},
      {"[2^3^2]", "(^ (^ 2 3) 2)"},
      {"[1-2+3]", "(+ (- 1 2) 3)"},
      {"[!x=1]", "(= (! @x) 1)"},
      {"[x_y]", "@x"},
  };
  for (const ShapeCase& c : cases) EXPECT_EQ(Build(c.text).root().Dump(), c.tree) << c.text;
}

TEST_F(ExpressionTest, IdentifiersAreAskedOnEveryEvaluation) {
  // x is 1.5, so the sum is 3 on both calls.
  Calculator& sum = Build("[x+x]");
  EXPECT_EQ(sum.RequestValue(), 3);
  EXPECT_EQ(sum.RequestValue(), 3);
}

class ExpressionErrorTest : public ExpressionTest, public testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(ExpressionErrorTest, StopsTheBuild) {
  auto [text, line] = GetParam();
  // An error ends the process, so the build runs in a child and its status and output are checked.
  RunResult result = RunInChild([&] { Build(text); });
  EXPECT_EQ(result.status, 1) << text;
  EXPECT_EQ(result.output, line) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Expression, ExpressionErrorTest,
    testing::Values(std::pair{"[]", "-> Error: strange syntax !\n"}, std::pair{"[+1]", "-> Error: strange syntax !\n"},
                    std::pair{"[(1]", "-> Error: strange syntax !\n"}, std::pair{"[1+]", "-> Error: strange syntax !\n"},
                    std::pair{"[)]", "-> Error: strange syntax !\n"}, std::pair{"[#]", "-> Error: strange syntax !\n"},
                    std::pair{"[sin_u]", "-> Error: strange syntax !\n"},
                    std::pair{"[y+1]", "-> Error: plg_Get(): label 'y' doesn't exists !\n"}));

TEST_F(ExpressionTest, NestingIsBounded) {
  // 250 open parentheses exceed the limit of 200 and stop before the missing closing ones matter.
  std::string text = "[" + std::string(250, '(') + "1]";
  RunResult result = RunInChild([&] { Build(text); });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "-> Error: expression nests deeper than 200 !\n");
  // 150 balanced pairs stay under the limit and evaluate to 1.
  EXPECT_EQ(Build("[" + std::string(150, '(') + "1" + std::string(150, ')') + "]").RequestValue(), 1);
  // A chain is parsed in a loop but evaluated by recursion: its length is bounded too.
  auto chain = [](int operators) {
    std::string text = "[1";
    for (int i = 0; i < operators; i++) text += "+1";
    return text + "]";
  };
  // 199 operators join 200 ones, the longest chain accepted.
  EXPECT_EQ(Build(chain(199)).RequestValue(), 200);
  // One operator more gives the same nesting line as too many parentheses.
  RunResult longChain = RunInChild([&] { Build(chain(200)); });
  EXPECT_EQ(longChain.status, 1);
  EXPECT_EQ(longChain.output, "-> Error: expression nests deeper than 200 !\n");
}

}  // namespace
