// Key, Mouse, Selector and Path: their answers through `tarnu probe` as a script author sees them,
// what they refuse, and (in process, with the key-down table, slot selectors and pointer set by
// hand as a live player sets them) how keys and the pointer move them.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/display.h"
#include "plugins/value/curve.h"
#include "tests/harness.h"
#include "tests/section_run.h"

namespace {

class Interactive : public testing::Test {
 protected:
  void TearDown() override {
    scr_ReleaseKeys();
    scr_SetSlots(-1, -1);
    scr_ForgetPointer();
  }
};

void Hold(const std::string& keys) {
  scr_ReleaseKeys();
  for (char key : keys) scr_SetKey(static_cast<unsigned char>(key), true);
}

// The values `tarnu probe` prints for a label at the times given, in order; the program's output
// when it fails.
struct Probed {
  std::vector<double> values;
  std::string failure;
};

Probed Probe(const std::string& body, const std::string& label, const std::string& times) {
  TempDir show;
  WriteSection(show, body);
  RunResult result = RunTarnu("probe t.plg " + label + " --times=" + times, show.path());
  Probed probed;
  if (result.status != 0) {
    probed.failure = result.output;
    return probed;
  }
  std::istringstream lines(result.output);
  std::string time;
  for (double value; lines >> time >> value;) probed.values.push_back(value);
  return probed;
}

// ---- Path ------------------------------------------------------------------------------------

struct PathCase {
  const char* name;
  const char* path;  // the parameters; time is the scene time t
  const char* times;
  std::vector<double> values;
  double tolerance = 0;  // splines through their points: the cubic's rounding at u = 1
};

class PathProbe : public testing::TestWithParam<PathCase> {};

TEST_P(PathProbe, FollowsItsCurve) {
  const PathCase& c = GetParam();
  Probed probed = Probe(std::string("t = oscilator(fce=4);\np = path(time=t,") + c.path + ");\n", "p", c.times);
  ASSERT_EQ(probed.failure, "");
  ASSERT_EQ(probed.values.size(), c.values.size());
  for (size_t i = 0; i < c.values.size(); i++)
    EXPECT_NEAR(probed.values[i], c.values[i], c.tolerance) << "value " << i + 1 << " of " << c.times;
}

const PathCase kPathCases[] = {
    {"ClampedPolyline", "num=3,type=2,y=0,10,20", "-3,0,0.5,1.25,2,7", {0, 0, 5, 12.5, 20, 20}},
    {"ClosedPolyline", "num=3,type=3,y=0,10,20", "2.5,3,-0.5,4.25,-3,-4", {10, 0, 10, 12.5, 0, 20}},
    // y = 0 1 0: M[1] = -3, segment 0 is 1.5 u - 0.5 u^3; held before 0 and after num - 1.
    {"NaturalSpline", "num=3,type=0,y=0,1,0", "-1,0,0.5,1,1.5,2,5", {0, 0, 0.6875, 1, 0.6875, 0, 0}},
    {"NaturalSplineOnALineIsStraight", "num=4,type=0,y=0,2,4,6", "0.5,1.5,2.25,3", {1, 3, 4.5, 6}},
    // At t = k the closed spline passes y[(k - 1) mod num]: one behind the closed polyline.
    {"ClosedSplineLagsByOne", "num=3,type=1,y=0,10,20", "0,1,2,3,-1,-2", {20, 0, 10, 20, 10, 0}, 1e-4},
    {"OrgAndScale", "num=2,type=2,y=3,3,org=5,scale=2", "0,9", {11, 11}},
    // The points are the first num words after y=: a word that is no number (here the parameter
    // written after the list) is 0 and takes its place; words missing at the end are 0.
    {"WordsThatAreNoNumbers", "num=5,type=2,y=1,x,3", "0,1,2,2.5,3,4", {1, 0, 3, 1.5, 0, 0}},
    {"ParameterAfterTheList", "num=4,type=2,y=4,8,org=1", "0,1,2,3", {5, 9, 1, 1}},
    {"LeadingNumberOfAWord", "num=2,type=3,y=2.5kg,1e1", "0,1,1.5", {2.5, 10, 6.25}},
};

INSTANTIATE_TEST_SUITE_P(Values, PathProbe, testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The closed spline repeats exactly: the segment and the position in it depend on t modulo num.
TEST(Path, ClosedSplineRepeatsWithPeriodNum) {
  Probed probed = Probe("t = oscilator(fce=4);\np = path(num=4,type=1,y=3,-1,7,2,time=t);\n", "p", "0.25,4.25,-3.75,40.25");
  ASSERT_EQ(probed.failure, "");
  ASSERT_EQ(probed.values.size(), 4u);
  for (double v : probed.values) EXPECT_EQ(v, probed.values[0]);
}

TEST(Path, RefusesWhatItCannotBuild) {
  struct {
    const char* path;
    const char* line;
  } cases[] = {
      {"num=3,type=4,y=1,2,3", "\n\n-> Error: unknown spline type !\n"},
      {"num=3,type=-1,y=1,2,3", "\n\n-> Error: unknown spline type !\n"},
      {"num=2,type=0,y=1,2", "\n\n-> Error: minimum for num= of spline control points is 3 !\n"},
      {"num=2,type=1,y=1,2", "\n\n-> Error: minimum for num= of spline control points is 3 !\n"},
      {"num=1,type=2,y=1", "\n\n-> Error: minimum for num= of control points is 2 !\n"},
      {"type=3,y=1,2", "\n\n-> Error: minimum for num= of control points is 2 !\n"},
      {"num=2000000000,type=2,y=1", "\n\n-> Error: incorrect spline !\n"},
      {"num=3,type=0", "-> Error: lst_Parse(): parameter y= is compulsory !\n"},
  };
  for (const auto& c : cases) {
    Probed probed = Probe(std::string("p = path(") + c.path + ");\n", "p", "0");
    EXPECT_EQ(probed.failure, c.line) << c.path;
  }
}

// The second derivatives as a dense system solved by Gaussian elimination without pivoting and
// back substitution, every entry a float: the curve's tables must hold exactly what that gives.
std::vector<float> DenseSecondDerivatives(const std::vector<float>& z) {
  size_t n = z.size() - 2;
  std::vector<std::vector<float>> a(n, std::vector<float>(n, 0.f));
  std::vector<float> b(n), m(n);
  for (size_t k = 0; k < n; k++) {
    if (k > 0) a[k][k - 1] = 0.5f;
    a[k][k] = 2;
    if (k + 1 < n) a[k][k + 1] = 0.5f;
    b[k] = 3 * (z[k] - 2 * z[k + 1] + z[k + 2]);
  }
  for (size_t k = 0; k < n; k++)
    for (size_t i = k + 1; i < n; i++) {
      float factor = a[i][k] / a[k][k];
      for (size_t j = k; j < n; j++) a[i][j] -= factor * a[k][j];
      b[i] -= factor * b[k];
    }
  for (size_t k = n; k-- > 0;) {
    float sum = b[k];
    for (size_t j = k + 1; j < n; j++) sum -= a[k][j] * m[j];
    m[k] = sum / a[k][k];
  }
  return m;
}

TEST(Path, SplinesHoldWhatDenseEliminationGives) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> level(-100, 100);
  for (int32_t type : {crv_Natural, crv_Closed}) {
    std::vector<float> y(23);
    for (float& v : y) v = level(random);
    std::vector<float> z = y;
    if (type == crv_Closed) {
      z = {y[21], y[22]};
      z.insert(z.end(), y.begin(), y.end());
      z.insert(z.end(), {y[0], y[1], y[2]});
    }
    std::vector<float> m = DenseSecondDerivatives(z);
    std::optional<Curve> curve = crv_Build(type, y);
    ASSERT_TRUE(curve);
    ASSERT_EQ(curve->c.size(), m.size() + 1);
    EXPECT_EQ(curve->c[0], 0);
    for (size_t k = 0; k < m.size(); k++) EXPECT_EQ(curve->c[k + 1], m[k] * 0.5f) << "type " << type << " knot " << k + 1;
  }
}

// A num far beyond the words given reads zeros, never past the parameter text.
TEST(Path, LongListsAndAHugeNumStayInsideTheText) {
  std::optional<Curve> curve = crv_Build(crv_Clamped, crv_ReadPoints("5 6", crv_MaxPoints));
  ASSERT_TRUE(curve);
  EXPECT_EQ(crv_At(*curve, 0), 5);
  EXPECT_EQ(crv_At(*curve, 1.5f), 3);
  EXPECT_EQ(crv_At(*curve, 1e9f), 0);
  EXPECT_FALSE(crv_Build(crv_Clamped, std::vector<float>(size_t(crv_MaxPoints) + 1)));
  std::optional<Curve> spline = crv_Build(crv_Closed, crv_ReadPoints("1 2 3", 100000));
  ASSERT_TRUE(spline);
  EXPECT_EQ(spline->a.size(), 100004u);
}

// Times no integer holds, infinite or not a number stay on the curve.
TEST(Path, ExtremeTimes) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  std::vector<float> points = {0, 10, 20};
  for (int32_t type : {crv_Natural, crv_Closed, crv_Clamped, crv_ClosedLine}) {
    std::optional<Curve> curve = crv_Build(type, points);
    ASSERT_TRUE(curve);
    EXPECT_EQ(crv_At(*curve, nan), crv_At(*curve, 0)) << "type " << type;
    EXPECT_EQ(crv_At(*curve, -inf), crv_At(*curve, type == crv_Natural || type == crv_Clamped ? -1.f : 0.f));
    EXPECT_TRUE(std::isfinite(crv_At(*curve, inf))) << "type " << type;
    EXPECT_TRUE(std::isfinite(crv_At(*curve, 3e9f))) << "type " << type;
    EXPECT_TRUE(std::isfinite(crv_At(*curve, -3e9f))) << "type " << type;
  }
  std::optional<Curve> closed = crv_Build(crv_ClosedLine, points);
  EXPECT_EQ(crv_At(*closed, 3e9f), crv_At(*closed, 0));  // 3e9 is a whole number of periods of 3
}

// ---- Key -------------------------------------------------------------------------------------

TEST(KeyProbe, StaysWithinItsLimits) {
  struct {
    const char* key;
    double value;
  } cases[] = {
      {"start=5,min=0,max=1", 1},
      {"start=0.5,min=0,max=1", 0.5},
      {"start=0.5,min=2,max=1", 2},  // min wins
      {"start=-3", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    Probed probed = Probe(std::string("k = key(") + c.key + ");\n", "k", "0,1,2");
    ASSERT_EQ(probed.failure, "") << c.key;
    EXPECT_EQ(probed.values, std::vector<double>(3, c.value)) << c.key;
  }
  EXPECT_EQ(Probe("k = key(inc=300);\n", "k", "0").failure, "\n\n-> Error: scan code out of range !\n");
  EXPECT_EQ(Probe("k = key(dec=[0-1]);\n", "k", "0").failure, "\n\n-> Error: scan code out of range !\n");
}

TEST_F(Interactive, KeyStepsWhileItsKeysAreHeld) {
  Harness h("k = key(inc='+,dec=45,min=0,max=1,start=s,step=0.25);\ns = fork();\n");
  FakeValue* start = h.InjectValue("s", 0.5f);
  PlugIn* key = h.Get("k");
  struct {
    std::string keys;
    float value;
  } steps[] = {{"", 0.5f}, {"+", 0.75f}, {"+", 1}, {"+", 1}, {"-", 0.75f}, {"+-", 0.75f}, {"--", 0.5f}, {"a", 0.5f}};
  for (const auto& step : steps) {
    Hold(step.keys);
    EXPECT_EQ(key->RequestValue(), step.value) << "'" << step.keys << "'";
  }
  // Space goes back to start, asked anew; a held key steps from there in the same request.
  start->value = 0.25f;
  Hold(" ");
  EXPECT_EQ(key->RequestValue(), 0.25f);
  Hold(" +");
  EXPECT_EQ(key->RequestValue(), 0.5f);
}

TEST_F(Interactive, KeySlotsStoreAndRecallBeforeTheLimits) {
  Harness h("k = key(inc='+,min=0,max=10,start=2,step=1);\n");
  PlugIn* key = h.Get("k");
  scr_SetSlots(3, -1);
  EXPECT_EQ(key->RequestValue(), 2);
  scr_SetSlots(-1, -1);
  Hold("+");
  EXPECT_EQ(key->RequestValue(), 3);
  scr_ReleaseKeys();
  scr_SetSlots(-1, 3);
  EXPECT_EQ(key->RequestValue(), 2);
  scr_SetSlots(-1, 7);  // never stored: 0
  EXPECT_EQ(key->RequestValue(), 0);
}

TEST(KeyProbe, AsksMaxMinAndStepEveryTime) {
  Harness h("k = key(min=a,max=b,step=c,start=d);\na = fork();\nb = fork();\nc = fork();\nd = fork();\n");
  h.InjectValue("a", 0), h.InjectValue("b", 1), h.InjectValue("c", 0.1f), h.InjectValue("d", 0.5f);
  h.Get("k")->RequestValue();
  EXPECT_EQ(h.log, (RequestLog{"d", "b", "a", "c"}));  // start when built, then max, min, step
}

// ---- Mouse -----------------------------------------------------------------------------------

TEST(MouseProbe, AnswersZeroWithoutAPointer) {
  Probed probed = Probe("m = mouse(min=5,max=9,axis=1);\nn = mouse();\n", "m", "0,3");
  EXPECT_EQ(probed.values, (std::vector<double>{0, 0}));
  EXPECT_EQ(Probe("n = mouse(min=-2,max=-1);\n", "n", "0").values, std::vector<double>{0});
}

TEST_F(Interactive, MouseMapsThePointerOntoItsRange) {
  Harness h("x = mouse(min=10,max=20);\ny = mouse(min=10,max=20,axis=1);\nz = mouse(min=1,max=-1,axis=-3);\n");
  scr_SetPointer(0.25f, 0.75f);
  EXPECT_EQ(h.Get("x")->RequestValue(), 12.5f);
  EXPECT_EQ(h.Get("y")->RequestValue(), 17.5f);
  EXPECT_EQ(h.Get("z")->RequestValue(), -0.5f);
  scr_SetPointer(2, -1);  // clamped to the picture
  EXPECT_EQ(h.Get("x")->RequestValue(), 20);
  EXPECT_EQ(h.Get("y")->RequestValue(), 10);
  scr_ForgetPointer();
  EXPECT_EQ(h.Get("x")->RequestValue(), 0);
}

// ---- Selector --------------------------------------------------------------------------------

// Thresholds 0, 10, 20 on the scene time: strictly exceeded ones count, the last wins, and when
// none is exceeded the selector keeps what it had (v1 at first).
TEST(SelectorProbe, ThresholdsOnTime) {
  Probed probed = Probe("t = oscilator(fce=4);\ns = selector(num=3,type=3,time=t,t1=0,t2=10,t3=20,v1=1,v2=2,v3=3);\n",
                        "s", "0,15,0,25,5,-1,10,20.5");
  ASSERT_EQ(probed.failure, "");
  EXPECT_EQ(probed.values, (std::vector<double>{1, 2, 2, 3, 1, 1, 1, 3}));
}

TEST(SelectorProbe, Refusals) {
  struct {
    const char* selector;
    const char* line;
  } cases[] = {
      {"num=1", "\n\n-> Error: number of forked streams must be grater then 1 !\n"},
      {"num=2,type=4", "\n\n-> Error: unknown type !\n"},
      {"num=2,type=1,k1=999", "\n\n-> Error: scan code out of range !\n"},
      {"num=2,type=0,inc='a,dec=-5", "\n\n-> Error: scan code out of range !\n"},
      // A value left out is a blank layer: asked for a value, it refuses.
      // (and standard error says which definition was asked).
      {"num=2,type=3,t2=-1,v1=1",
       "\n\n-> Error: value request on stream plugin !\n"
       "tarnu.plg:2: label 's' (a selector, which gives numbers): value request on stream plugin\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Probe(std::string("s = selector(") + c.selector + ");\n", "s", "0").failure, c.line) << c.selector;
}

TEST_F(Interactive, SelectorKeysAndSlots) {
  Harness h("s = selector(num=3,type=0,inc='+,dec='-,v1=1,v2=2,v3=3);\n"
            "c = selector(num=3,type=2,key='n,v1=1,v2=2,v3=3);\n"
            "e = selector(num=3,type=1,k1='a,k2='b,k3='c,v1=1,v2=2,v3=3);\n");
  struct {
    const char* label;
    std::string keys;
    float value;
  } steps[] = {
      {"s", "", 1}, {"s", "+", 2}, {"s", "-", 1}, {"s", "-", 3}, {"s", "+", 1}, {"s", "++", 2}, {"s", " +", 2},
      {"c", "n", 2}, {"c", "n", 3}, {"c", "n", 1}, {"c", " ", 1}, {"c", " n", 2},
      {"e", "b", 2}, {"e", "", 2}, {"e", "ca", 3}, {"e", " ", 1},
  };
  for (const auto& step : steps) {
    Hold(step.keys);
    EXPECT_EQ(h.Get(step.label)->RequestValue(), step.value) << step.label << " '" << step.keys << "'";
  }
  Hold("");
  scr_SetSlots(1, -1);
  EXPECT_EQ(h.Get("e")->RequestValue(), 1);  // stored index 0
  scr_SetSlots(-1, 1);
  EXPECT_EQ(h.Get("c")->RequestValue(), 1);  // its own board's slot 1, never stored: index 0
}

// Type 3 asks its time once for each threshold, and the chosen value only.
TEST(SelectorProbe, AsksTimeForEveryThresholdAndOneValue) {
  Harness h("s = selector(num=3,type=3,time=t,t1=0,t2=10,t3=20,v1=a,v2=b,v3=c);\nt = fork();\na = fork();\nb = fork();\n"
            "c = fork();\n");
  h.InjectValue("t", 15), h.InjectValue("a", 1), h.InjectValue("b", 2), h.InjectValue("c", 3);
  EXPECT_EQ(h.Get("s")->RequestValue(), 2);
  EXPECT_EQ(h.log, (RequestLog{"t", "t", "t", "b"}));
}

}  // namespace
