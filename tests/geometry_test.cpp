// Mirror, Zoomer, Shift and Window on small hand-computed fixtures, with the order in which they
// ask their inputs.
#include <gtest/gtest.h>

#include <array>

#include "tests/harness.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(Mirror, Levels) {
  struct {
    int level, w, h;
    int tw, th;
    Bytes tex, surface, expected;
  } cases[] = {
      {2, 4, 4, 2, 2, {1, 2, 3, 4}, Bytes(16, 0), {1, 2, 2, 1, 3, 4, 4, 3, 3, 4, 4, 3, 1, 2, 2, 1}},
      {4, 4, 1, 4, 1, {1, 2, 3, 4}, Bytes(4, 0), {4, 3, 2, 1}},
      {3, 2, 3, 2, 3, {1, 2, 3, 4, 5, 6}, Bytes(6, 0), {5, 6, 3, 4, 1, 2}},
      {0, 2, 4, 2, 2, {1, 2, 3, 4}, Bytes(8, 0), {1, 2, 3, 4, 3, 4, 1, 2}},
      {1, 4, 2, 2, 2, {1, 2, 3, 4}, Bytes(8, 0), {1, 2, 2, 1, 3, 4, 4, 3}},
      // Odd sizes: the middle row or column keeps what the surface had.
      {0, 2, 3, 2, 1, {1, 2}, {9, 9, 9, 9, 9, 9}, {1, 2, 9, 9, 1, 2}},
      {1, 3, 1, 1, 1, {5}, {9, 9, 9}, {5, 9, 5}},
      {2, 3, 3, 1, 1, {5}, Bytes(9, 9), {5, 9, 5, 9, 9, 9, 5, 9, 5}},
  };
  for (const auto& c : cases) {
    Harness h("m = mirror(in=d,tex=t,level=" + std::to_string(c.level) + ");\nd = fork();\nt = fork();\n");
    h.InjectStream("d", c.w, c.h, c.surface);
    h.InjectStream("t", c.tw, c.th, c.tex);
    EXPECT_EQ(Pixels(h.Request("m", c.w, c.h)), c.expected) << "level " << c.level;
    EXPECT_EQ(h.log, (RequestLog{"t " + std::to_string(c.tw) + "x" + std::to_string(c.th),
                                 "d " + std::to_string(c.w) + "x" + std::to_string(c.h)}));
  }
}

// tex and in the same picture: level 4 writes each row from the left, reading what the row has
// already become (the right half mirrors the new left half), however wide the row.
TEST(Mirror, LevelFourOntoItselfReadsTheRowAsItGoes) {
  Harness h("m = mirror(in=p,tex=p,level=4);\np = fork();\n");
  Bytes row(70), expected(70);
  for (int x = 0; x < 70; x++) row[size_t(x)] = uint8_t(x), expected[size_t(x)] = uint8_t(x < 35 ? 69 - x : x);
  h.InjectStream("p", 70, 1, row);
  EXPECT_EQ(Pixels(h.Request("m", 70, 1)), expected);
}

// Rows long enough for the vector reversal, with tails of every length: levels 1 and 4 against a
// plain reversal.
TEST(Mirror, LongRowsReverseExactly) {
  for (int w : {2, 18, 66, 130, 258, 320, 333}) {
    Bytes tex(size_t(w) * 2);
    for (size_t i = 0; i < tex.size(); i++) tex[i] = uint8_t(i * 13 + 1);
    for (int level : {1, 4}) {
      int tw = level == 1 ? w / 2 : w;
      Bytes expected(size_t(w) * 2);
      for (int y = 0; y < 2; y++)
        for (int x = 0; x < w; x++) {
          int from = level == 4 ? w - 1 - x : (x < tw ? x : w - 1 - x);
          bool middle = from >= tw;  // an odd row's middle pixel keeps what the surface had (0)
          expected[size_t(y * w + x)] = middle ? 0 : tex[size_t(y * tw + from)];
        }
      Harness h("m = mirror(in=d,tex=t,level=" + std::to_string(level) + ");\nd = fork();\nt = fork();\n");
      h.InjectStream("d", w, 2, Bytes(size_t(w) * 2, 0));
      Bytes texture(tex.begin(), tex.begin() + tw * 2);
      h.InjectStream("t", tw, 2, texture);
      EXPECT_EQ(Pixels(h.Request("m", w, 2)), expected) << "level " << level << " width " << w;
    }
  }
}

TEST(Mirror, UnknownLevelStopsTheShow) {
  RunResult result = RunInChild([] {
    Harness h("m = mirror(level=5);\n");
    h.Request("m", 4, 4);
  });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "\n\n-> Error: unknown level request !\n");
}

// A 256 x 256 tile whose pixels give their own column (or row) number.
Bytes Tile(bool rows) {
  Bytes tile(65536);
  for (size_t i = 0; i < tile.size(); i++) tile[i] = uint8_t(rows ? i >> 8 : i);
  return tile;
}

TEST(Zoomer, WalksTheTileAndCarriesTheColumnIntoTheRow) {
  // rot 0, scale 256, centre (0, 0), 4 x 2: the first row samples the last texel of row 254,
  // then texels 0, 1, 2 of row 255; the second the last texel of row 255, then 0, 1, 2 of row 0.
  const Bytes columns = {255, 0, 1, 2, 255, 0, 1, 2}, rows = {254, 255, 255, 255, 255, 0, 0, 0};
  for (bool byRow : {false, true}) {
    Harness h("z = zoomer(in=d,tex=t,x=x,y=y,scale=s,rot=r);\nd = fork();\nt = fork();\nx = fork();\ny = fork();\n"
              "s = fork();\nr = fork();\n");
    h.InjectStream("d", 4, 2, {});
    h.InjectStream("t", 256, 256, Tile(byRow));
    h.InjectValue("x", 0), h.InjectValue("y", 0), h.InjectValue("s", 256), h.InjectValue("r", 0);
    EXPECT_EQ(Pixels(h.Request("z", 4, 2)), byRow ? rows : columns);
    EXPECT_EQ(h.log, (RequestLog{"t 256x256", "d 4x2", "r", "x", "y", "s"}));
  }
}

TEST(Zoomer, QuarterTurnAndZoom) {
  // rot 64 is a quarter turn: a step along the output row walks down the tile's rows. The sine of
  // the single-precision angle falls just short of 1, so 256 sin a truncates to 255 and a step at
  // scale 512 is 510/256 of a row: rows 20 and 21.99, not 22.
  Harness h("z = zoomer(in=d,tex=t,x=10,y=20,scale=512,rot=64);\nd = fork();\nt = fork();\n");
  h.InjectStream("d", 2, 2, {});
  h.InjectStream("t", 256, 256, Tile(true));
  Bytes rowsSeen = Pixels(h.Request("z", 2, 2));
  EXPECT_EQ(rowsSeen, (Bytes{20, 21, 20, 21}));
}

TEST(Zoomer, HugeParametersStayInsideTheTile) {
  Harness h("z = zoomer(x=2e9,y=-3e9,scale=1e10,rot=[1/0]);\n");
  Bitmap* result = h.Request("z", 7, 5);
  EXPECT_EQ(result->width, 7);
}

TEST(Shift, RotatesHalves) {
  struct {
    int type, x1, y1, x2, y2, w, h;
    Bytes tex, expected;
  } cases[] = {
      {0, 1, 0, 0, 0, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {2, 3, 4, 1, 5, 6, 7, 8}},
      {0, 4, 0, 3, 0, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 8, 5, 6, 7}},
      {0, -1, 0, -6, 0, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {4, 1, 2, 3, 7, 8, 5, 6}},
      {1, 0, 1, 0, 2, 2, 3, {1, 2, 3, 4, 5, 6}, {3, 6, 5, 2, 1, 4}},
      {1, 0, -1, 0, 0, 2, 3, {1, 2, 3, 4, 5, 6}, {5, 2, 1, 4, 3, 6}},
  };
  for (const auto& c : cases) {
    Harness h("s = shift(in=d,tex=t,type=" + std::to_string(c.type) + ",x1=" + std::to_string(c.x1) +
              ",y1=" + std::to_string(c.y1) + ",x2=" + std::to_string(c.x2) + ",y2=" + std::to_string(c.y2) +
              ");\nd = fork();\nt = fork();\n");
    h.InjectStream("d", c.w, c.h, {});
    h.InjectStream("t", c.w, c.h, c.tex);
    EXPECT_EQ(Pixels(h.Request("s", c.w, c.h)), c.expected) << c.type << " " << c.x1 << " " << c.y1;
    EXPECT_EQ(h.log.front(), "d " + std::to_string(c.w) + "x" + std::to_string(c.h));  // in before tex
  }
}

TEST(Window, ViewportFillsANewSizeFromItsSecondRequest) {
  Harness h("v = window(in=p,type=0,w=4,h=2,xs=1,ys=0,ws=2,hs=2,x=1,y=1);\np = fork();\n");
  h.InjectStream("p", 4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(Pixels(h.Request("v", 4, 2)), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(Pixels(h.Request("v", 3, 3)), Bytes(9, 0));
  EXPECT_EQ(Pixels(h.Request("v", 3, 3)), (Bytes{0, 0, 0, 0, 2, 3, 0, 6, 7}));
  EXPECT_EQ(h.log, RequestLog{"p 4x2"});  // the picture is asked once
}

// A loop in the graph (window <- shift <- loop <- window) brings the first request back to the
// window before it returns: one still picture is made, and it holds the outer request's picture.
TEST(Window, ViewportAskedAgainWhileItsFirstRequestIsUnderWay) {
  Harness h("v = window(in=p,type=0,w=2,h=1);\np = fork();\n");
  FakeStream* p = h.InjectStream("p", 2, 1, {7, 8});
  Bitmap* inner = nullptr;
  bool inside = false;
  p->hook = [&](int32_t w, int32_t hgt) {
    if (!inside) {
      inside = true;
      inner = h.Request("v", w, hgt);
      EXPECT_EQ(Pixels(inner), (Bytes{7, 8}));
      p->picture()->pixels[0] = 1, p->picture()->pixels[1] = 2;
    }
    return p->picture();
  };
  Bitmap* outer = h.Request("v", 2, 1);
  EXPECT_EQ(outer, inner);
  EXPECT_EQ(Pixels(outer), (Bytes{1, 2}));
}

TEST(Window, ScalingViewport) {
  Harness h("v = window(in=p,type=1,w=2,h=1);\np = fork();\n");
  h.InjectStream("p", 2, 1, {10, 20});
  h.Request("v", 4, 1);
  EXPECT_EQ(Pixels(h.Request("v", 4, 1)), (Bytes{10, 10, 20, 20}));
}

TEST(Window, PictureInPictureShowsTheWinGraphTheCropUnderIt) {
  Harness h("w = window(in=p,win=g,x=1,y=1,w=2,h=2);\np = fork();\ng = fork();\n");
  h.InjectStream("p", 4, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  FakeStream* g = h.InjectStream("g", 2, 2, {});
  Bytes seen;
  g->hook = [&](int32_t w, int32_t hgt) {
    Bitmap* crop = h.Request("w", w, hgt);
    seen = Pixels(crop);
    for (int i = 0; i < 4; i++) crop->pixels[i] += 100;
    return crop;
  };
  EXPECT_EQ(Pixels(h.Request("w", 4, 3)), (Bytes{1, 2, 3, 4, 5, 106, 107, 8, 9, 110, 111, 12}));
  EXPECT_EQ(seen, (Bytes{6, 7, 10, 11}));
}

TEST(Window, WindowPartlyOutsideIsClipped) {
  Harness h("w = window(in=p,win=g,x=3,y=-1,w=2,h=2);\np = fork();\ng = fork();\n");
  h.InjectStream("p", 4, 2, Bytes(8, 0));
  h.InjectStream("g", 2, 2, {1, 2, 3, 4});
  EXPECT_EQ(Pixels(h.Request("w", 4, 2)), (Bytes{0, 0, 0, 3, 0, 0, 0, 0}));
}

}  // namespace

// ---- Texture ------------------------------------------------------------------------------------

#include "platform/archive.h"
#include "tests/png_writer.h"

namespace {

class TextureTest : public testing::Test {
 protected:
  void SetUp() override {
    // A 2 x 2 grey picture: 10 20 / 30 40.
    std::string png = SimplePng(PngHeader(2, 2, 8, 0), Scanlines({std::string("\x0a\x14", 2), std::string("\x1e\x28", 2)}));
    dat_InitFileSystem(dir_.Write("tarnu.dat", MakeArchive({{"Pic.png", png}})).c_str(), true);
  }
  TempDir dir_;
};

TEST_F(TextureTest, ServesItsPictureAndRescalesFromTheLastCopy) {
  Harness h("t = texture(in=pic.PNG);\n");
  Bitmap* own = h.Request("t", 2, 2);
  EXPECT_EQ(Pixels(own), (Bytes{10, 20, 30, 40}));
  EXPECT_EQ(h.Request("t", 2, 2), own);  // its own size: no copy
  EXPECT_EQ(Pixels(h.Request("t", 1, 1)), Bytes{10});
  EXPECT_EQ(Pixels(h.Request("t", 2, 2)), (Bytes{10, 10, 10, 10}));  // from the 1 x 1 copy
}

TEST_F(TextureTest, MissingPictureStopsTheBuild) {
  for (const char* params : {"in=other.png", ""}) {
    RunResult result = RunInChild([&] {
      Harness h(std::string("t = texture(") + params + ");\n");
      h.Get("t");
    });
    EXPECT_EQ(result.status, 1);
    std::string name = *params ? "other.png" : "";
    EXPECT_EQ(result.output, "-> Error: texture '" + name + "' not found !\n");
  }
}

// A viewport keeps the still picture of a shared texture that others ask at another size: the
// texture replaces (and later destroys) the picture it first answered with, the window's still
// stays as it was.
TEST_F(TextureTest, ViewportOfASharedTextureOutlivesItsReplacement) {
  Harness h("t = texture(in=pic.png);\nw = window(in=t,type=1,w=4,h=4);\nm = mixer(tex=t,in=w,op=3,int=128);\n");
  auto blocks = [](std::array<uint8_t, 4> levels) {
    Bytes pixels(64);
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++) pixels[size_t(y * 8 + x)] = levels[size_t((y / 4) * 2 + x / 4)];
    return pixels;
  };
  // (v * 128) >> 8 of the texels 10, 20, 30, 40 added to the window's picture: blank at first (a
  // viewport fills a new size from its second request), then the still picture scaled.
  EXPECT_EQ(Pixels(h.Request("m", 8, 8)), blocks({5, 10, 15, 20}));
  for (int frame = 1; frame < 4; frame++)
    EXPECT_EQ(Pixels(h.Request("m", 8, 8)), blocks({15, 30, 45, 60})) << "frame " << frame;
}

}  // namespace
