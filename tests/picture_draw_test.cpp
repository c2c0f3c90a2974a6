// Drawing pictures and the MetaGram plug-in: scripts drawn on tiny targets, pixel for pixel against
// the fillers called by hand with the corners the transforms must give; the plug-in's parameters,
// bindings and frames; and one MetaGram section shot by the tarnu binary.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plugins/image/metagram.h"
#include "platform/bitmap.h"
#include "render3d/fill.h"
#include "tests/harness.h"
#include "tests/picture_support.h"
#include "tests/support.h"

namespace {

using Pixels8 = std::vector<uint8_t>;

// The pixels a script draws on a width x height target holding background, in colour.
Pixels8 Drawn(const std::string& body, int32_t width, int32_t height, int32_t colour, uint8_t background = 0) {
  Compiled compiled = CompileBody(body);
  EXPECT_EQ(compiled.error, "") << body;
  Pixels8 pixels(size_t(width) * size_t(height), background);
  Bitmap bitmap;
  bitmap.width = width, bitmap.height = height, bitmap.pixels = pixels.data();
  mg_Reset(compiled.program->variables.get());
  mg_Run(*compiled.program, colour, bitmap);
  return pixels;
}

// A target the fillers draw into by hand.
struct Expected {
  Expected(int32_t width, int32_t height, uint8_t background = 0)
      : pixels(size_t(width) * size_t(height), background) {
    rnd_SetTarget(width, height, 0, pixels.data(), nullptr, nullptr, nullptr);
  }
  Pixels8 pixels;
};

constexpr int32_t kGrey64 = 64 * 65793;  // 64 in each of the three low bytes

int Lit(const Pixels8& pixels) {
  int lit = 0;
  for (uint8_t p : pixels) lit += p != 0;
  return lit;
}

TEST(PictureDraw, TrianglesLinesAndEllipsesGoToTheFillers) {
  {
    Expected e(40, 40);
    fill_FlatAdd({20, 20}, {30, 20}, {20, 30}, kGrey64);
    EXPECT_EQ(Drawn("{ out = [[0,0],[10,0],[0,10]] + [20,20]; }", 40, 40, 64), e.pixels);
    EXPECT_GT(Lit(e.pixels), 30);
    EXPECT_EQ(e.pixels[21 * 40 + 22], 64);
  }
  {
    Expected e(8, 6);
    fill_FlatAdd({0, 0}, {8, 0}, {0, 6}, kGrey64);
    EXPECT_EQ(Drawn("{ out = [[0,0],[w,0],[0,h]]; }", 8, 6, 64), e.pixels);
  }
  {
    Expected e(200, 200);
    fill_Ellipse({100, 100}, 10, 5, kGrey64);
    EXPECT_EQ(Drawn("{ out = [[10,5]] + [100,100]; }", 200, 200, 64), e.pixels);
    EXPECT_EQ(e.pixels[100 * 200 + 109], 64);
  }
  {
    // Scaled, then turned by 90 degrees, then moved: the scaled x-axis (20 long, now upright)
    // still gives the horizontal radius.
    Expected e(200, 200);
    fill_Ellipse({100, 100}, 20, 5, kGrey64);
    EXPECT_EQ(Drawn("{ out = [[10,5]] * [2,1] @ 90 + [100,100]; }", 200, 200, 64), e.pixels);
  }
  {
    Expected e(20, 20);
    fill_Line({2, 3}, {17, 11}, 64);
    EXPECT_EQ(Drawn("{ out = [[2,3],[17,11]]; }", 20, 20, 64), e.pixels);
  }
}

TEST(PictureDraw, EllipsesOfRadiusOneOrLessAreSkipped) {
  EXPECT_EQ(Lit(Drawn("{ out = [[1,3]] + [50,50]; }", 100, 100, 64)), 0);
  EXPECT_EQ(Lit(Drawn("{ out = [[3,1.9]] + [50,50]; }", 100, 100, 64)), 0);
  EXPECT_GT(Lit(Drawn("{ out = [[2,2]] + [50,50]; }", 100, 100, 64)), 0);
  EXPECT_EQ(Lit(Drawn("{ out = [[30,30]] * [0.05,1] + [50,50]; }", 100, 100, 64)), 0);
}

// The transform nearest to a primitive acts first; rotation turns clockwise on the screen.
TEST(PictureDraw, TransformsCompose) {
  {
    Expected e(40, 40);
    fill_Line({10, 2}, {30, 12}, 64);  // scaled by 2, then moved by (10, 0)
    EXPECT_EQ(Drawn("{ out = [[0,1],[10,6]] * [2,2] + [10,0]; }", 40, 40, 64), e.pixels);
  }
  {
    Expected e(40, 40);
    fill_Line({20, 11}, {30, 16}, 64);  // moved by (10, 5), then scaled by 2, then halved
    EXPECT_EQ(Drawn("{ out = ([[0,0],[5,2.5]] + [10,5.5]) * [2,2] / [1,1]; }", 40, 40, 64), e.pixels);
  }
  {
    double a = 90 * mg_DegreesToRadians;
    auto c = float(std::cos(a)), s = float(std::sin(a));
    Expected e(40, 40);
    // (10, 0) turned by 90 degrees points down the screen: (10c, 10s), then moved by (20, 5).
    fill_Line({20, 5}, {10 * c + 20, 10 * s + 5}, 64);
    EXPECT_EQ(Drawn("{ out = [[0,0],[10,0]] @ 90 + [20,5]; }", 40, 40, 64), e.pixels);
    EXPECT_GT(e.pixels[12 * 40 + 20], 0);
  }
  {
    Expected e(40, 40);
    fill_Line({5, 5}, {25, 5}, 64);
    EXPECT_EQ(Drawn("{ picture p; p = [[0,0],[20,0]]; out = p - [-5,-5]; }", 40, 40, 64), e.pixels);
  }
}

// Triangles and ellipses add the low byte of the colour's magnitude; lines add the colour itself,
// so a negative colour darkens them. A pair draws its first picture, then its second.
TEST(PictureDraw, ColourAndOrder) {
  const char* faceThenLine = "{ out = [[0,0],[16,0],[0,16]] + [[0,2],[15,2]]; }";
  const char* lineThenFace = "{ out = [[0,2],[15,2]] + [[0,0],[16,0],[0,16]]; }";
  {
    Expected e(16, 16, 250);
    fill_FlatAdd({0, 0}, {16, 0}, {0, 16}, kGrey64);
    fill_Line({0, 2}, {15, 2}, -64);
    EXPECT_EQ(Drawn(faceThenLine, 16, 16, -64, 250), e.pixels);
  }
  {
    Expected e(16, 16, 250);
    fill_Line({0, 2}, {15, 2}, -64);
    fill_FlatAdd({0, 0}, {16, 0}, {0, 16}, kGrey64);
    EXPECT_EQ(Drawn(lineThenFace, 16, 16, -64, 250), e.pixels);
    EXPECT_NE(Drawn(lineThenFace, 16, 16, -64, 250), Drawn(faceThenLine, 16, 16, -64, 250));
  }
  {
    Expected e(16, 16);
    fill_FlatAdd({0, 0}, {16, 0}, {0, 16}, 44 * 65793);  // 300 & 255
    fill_Line({0, 2}, {15, 2}, 300);
    EXPECT_EQ(Drawn(faceThenLine, 16, 16, 300), e.pixels);
  }
}

TEST(PictureDraw, ANoneOrUnassignedOutDrawsNothing) {
  EXPECT_EQ(Lit(Drawn("{ float x; x = 1; }", 8, 8, 64)), 0);
  EXPECT_EQ(Lit(Drawn("{ picture p; out = (p + [1,1]) @ 30 + p; }", 8, 8, 64)), 0);
}

TEST(PictureDraw, DeepPicturesDrawWithoutRecursion) {
  Pixels8 pixels = Drawn("{ float i; out = [[0,0],[0,9]]; while (i < 200000) { out = out + [0.0001,0]; i = i + 1; } }",
                         40, 10, 64);
  EXPECT_GT(pixels[5 * 40 + 20], 0);  // 200,000 moves of a ten-thousandth of a pixel
}

// ---- The MetaGram plug-in -----------------------------------------------------------------------

class MetaGramTest : public testing::Test {
 protected:
  // The picture scripts stand in the same file as the section under test, after it.
  void Scripts(const std::string& text) { scripts_ = text; }
  std::string BuildError(Harness& harness, const std::string& label) {
    try {
      harness.Get(label);
    } catch (const FatalError& error) {
      return error.what();
    }
    return "";
  }
  std::string scripts_;
};

TEST_F(MetaGramTest, AScriptThatNeverAssignsOutLeavesTheInputAsItWas) {
  Scripts("idle\n{ float x; x = 1; }\n};\n");
  Harness harness("m = metagram(mg=idle,in=canvas);\ncanvas = fork();\n", scripts_);
  FakeStream* canvas = harness.InjectStream("canvas", 4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
  Bitmap* frame = harness.Request("m", 4, 2);
  EXPECT_EQ(frame, canvas->picture());
  EXPECT_EQ(Pixels(frame), Pixels8({1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(MetaGramTest, DrawsOutOntoTheInputInTheColourOfCol) {
  Scripts("half\n{ out = [[0,0],[w,0],[0,h]] + [[0,1],[w,1]]; }\n};\n");
  Harness harness("m = metagram(mg=half,in=canvas,col=c);\nd = metagram(mg=half,in=canvas);\n"
                  "canvas = fork();\nc = fork();\n", scripts_);
  harness.InjectStream("canvas", 8, 8, std::vector<uint8_t>(64, 100));
  FakeValue* colour = harness.InjectValue("c", -64.7f);
  {
    Expected e(8, 8, 100);
    fill_FlatAdd({0, 0}, {8, 0}, {0, 8}, kGrey64);
    fill_Line({0, 1}, {8, 1}, -64);
    EXPECT_EQ(Pixels(harness.Request("m", 8, 8)), e.pixels);
  }
  colour->value = 0;
  Pixels8 before = Pixels(harness.Request("m", 8, 8));
  EXPECT_EQ(Pixels(harness.Request("m", 8, 8)), before);  // colour 0 adds nothing
  {
    Expected e(8, 8);
    e.pixels = before;
    rnd_SetTarget(8, 8, 0, e.pixels.data(), nullptr, nullptr, nullptr);
    fill_FlatAdd({0, 0}, {8, 0}, {0, 8}, kGrey64);  // col defaults to 64
    fill_Line({0, 1}, {8, 1}, 64);
    EXPECT_EQ(Pixels(harness.Request("d", 8, 8)), e.pixels);
  }
}

TEST_F(MetaGramTest, FloatVariablesFollowTheirParametersEveryFrame) {
  Scripts("bound\n{ float speed, other, Mixed, seen; seen = speed + other * 10 + Mixed * 100; }\n};\n");
  Harness harness("m = metagram(mg=bound,speed=osc,mixed=2);\nosc = fork();\n", scripts_);
  FakeValue* osc = harness.InjectValue("osc", 3);
  auto* metagram = dynamic_cast<MetaGram*>(harness.Get("m"));
  ASSERT_NE(metagram, nullptr);
  EXPECT_EQ(harness.log, RequestLog{});  // building runs the script once with nothing bound
  EXPECT_EQ(ValueOf(metagram->program(), "seen"), "0");
  harness.Request("m", 4, 4);
  EXPECT_EQ(ValueOf(metagram->program(), "seen"), "203");
  osc->value = 5;
  harness.Request("m", 4, 4);
  EXPECT_EQ(ValueOf(metagram->program(), "seen"), "205");
  EXPECT_EQ(harness.log, RequestLog({"osc", "osc"}));
}

TEST_F(MetaGramTest, WidthAndHeightFollowTheInput) {
  Scripts("size\n{ float ww, hh; ww = w; hh = h; }\n};\n");
  Harness harness("m = metagram(mg=size,in=canvas,w=9);\ncanvas = fork();\n", scripts_);
  FakeStream* canvas = harness.InjectStream("canvas", 8, 8, {});
  auto* metagram = dynamic_cast<MetaGram*>(harness.Get("m"));
  harness.Request("m", 8, 8);
  EXPECT_EQ(ValueOf(metagram->program(), "ww") + " " + ValueOf(metagram->program(), "hh"), "8 8");
  canvas->hook = [&](int32_t, int32_t) { return canvas->picture(); };  // answers 8 x 8 whatever is asked
  harness.Request("m", 5, 3);
  EXPECT_EQ(ValueOf(metagram->program(), "ww") + " " + ValueOf(metagram->program(), "hh"), "8 8");
  canvas->hook = nullptr;
  harness.Request("m", 5, 3);
  EXPECT_EQ(ValueOf(metagram->program(), "ww") + " " + ValueOf(metagram->program(), "hh"), "5 3");
}

TEST_F(MetaGramTest, ErrorsWhileBuilding) {
  Scripts("bad\n{ float s[1], x; x = s; }\n};\nworse\n{ float x = 1; }\n};\n");
  Harness harness("a = metagram(mg=nothing);\nb = metagram();\nc = metagram(mg=bad);\nd = metagram(mg=worse);\n", scripts_);
  EXPECT_EQ(BuildError(harness, "a"), "-> Error: script nothing not found or error !\n");
  // Without mg= the name is whatever the last string parameter read left in the shared buffer.
  EXPECT_TRUE(BuildError(harness, "b").starts_with("-> Error: script "));
  EXPECT_EQ(BuildError(harness, "c"), "stack s is empty");
  EXPECT_EQ(BuildError(harness, "d"), "expecting ',' or ';'\n");
}

TEST_F(MetaGramTest, ARunTimeErrorInALaterFrameEndsThatFrame) {
  Scripts("later\n{ float t, s[1], x; if (t > 1) x = s; }\n};\n");
  Harness harness("m = metagram(mg=later,t=clock);\nclock = fork();\n", scripts_);
  FakeValue* clock = harness.InjectValue("clock", 0);
  harness.Request("m", 4, 4);
  clock->value = 2;
  try {
    harness.Request("m", 4, 4);
    ADD_FAILURE();
  } catch (const FatalError& error) {
    EXPECT_STREQ(error.what(), "stack s is empty");
    EXPECT_EQ(error.status(), 1);
    // It also tells the statement that was running, by its line and column in the script file:
    // the "if" whose unbraced part failed.
    auto* located = dynamic_cast<const mg_ScriptError*>(&error);
    ASSERT_NE(located, nullptr);
    EXPECT_EQ(located->where().line, 6);
    EXPECT_EQ(located->where().column, 21);
  }
}

// The engine lets a picture script loop as long as it likes; a harness's step limit (the fuzz
// targets') stops it, for every program made while it is set.
TEST_F(MetaGramTest, AStepLimitStopsALongScriptOnlyWhereSet) {
  Scripts("long\n{ float i; while (i < 100000) i = i + 1; }\n};\n");
  struct Limit {
    explicit Limit(int64_t steps) { mg_SetStepLimit(steps); }
    ~Limit() { mg_SetStepLimit(-1); }
  };
  {
    Harness harness("m = metagram(mg=long);\n", scripts_);
    EXPECT_EQ(BuildError(harness, "m"), "");
  }
  Limit limit(20000);
  Harness harness("m = metagram(mg=long);\n", scripts_);
  EXPECT_EQ(BuildError(harness, "m"), "script ran out of steps\n");
}

// ---- The tarnu binary -----------------------------------------------------------------------------

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(PictureShot, ShowsAMetaGramSection) {
  TempDir show, out;
  WriteShow(show,
            "intro.plg\nm = metagram(mg=wedge,col=100,size=[2*3]);\noutput = screen(pal=p.pal,xres=16,yres=8,in=m);\n}\n"
            "wedge\n{\n  float size;\n  out = [[0, 0], [w, 0], [0, h]] + ([[size, size]] + [12, 4]);\n}\n};\n");
  RunResult result = RunTarnu("shot intro.plg a.png --raw " + out.File("f.pgm") + " --dir " + show.path().string(),
                              out.path());
  ASSERT_EQ(result.status, 0) << result.output;
  // The show's blank surface keeps what is drawn on it: the prepare request draws once, the frame
  // at time 0 once more.
  Expected e(16, 8);
  for (int frame = 0; frame < 2; frame++) {
    fill_FlatAdd({0, 0}, {16, 0}, {0, 8}, 100 * 65793);
    fill_Ellipse({12, 4}, 6, 6, 100 * 65793);
  }
  EXPECT_EQ(ReadBytes(out.File("f.pgm")), "P5\n16 8\n255\n" + std::string(e.pixels.begin(), e.pixels.end()));
}

TEST(PictureShot, ScriptErrorsEndTheShowWithTheBareMessage) {
  TempDir show;
  WriteShow(show, "intro.plg\nm = metagram(mg=wrong);\noutput = screen(pal=p.pal,xres=16,yres=8,in=m);\n}\n"
                  "wrong\n{ vertex v; if (v) ; }\n};\n");
  RunResult result = RunTarnu("shot intro.plg a.png", show.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "v is not float");
}

}  // namespace
