// The built-in font: glyphs drawn pixel for pixel (with and without their backdrops), clipping at
// every edge without a write outside the target, and a distinct glyph for every printable character.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/font.h"

namespace {

constexpr uint32_t kInk = 0xffd020, kDark = 0x102030, kPaper = 0x777777, kGuard = 0xdeadbe;

// A target of width x height inside a larger block: the pitch runs 3 words past every row and 2
// guard rows follow the last, all holding kGuard, so that any write outside the target shows.
struct Buffer {
  int width, height, pitch;
  std::vector<uint32_t> words;

  Buffer(int w, int h) : width(w), height(h), pitch(w + 3), words(size_t(pitch) * size_t(h + 2), kGuard) {
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) at(x, y) = kPaper;
  }
  uint32_t& at(int x, int y) { return words[size_t(y) * size_t(pitch) + size_t(x)]; }
  font_Target target() { return {words.data(), width, height, pitch}; }

  // The target's pixels as characters: '#' ink, 's' the backdrop, '.' paper.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int y = 0; y < height; y++) {
      std::string row;
      for (int x = 0; x < width; x++) row += at(x, y) == kInk ? '#' : at(x, y) == kDark ? 's' : '.';
      rows.push_back(row);
    }
    return rows;
  }
  bool GuardsIntact() const {
    for (size_t i = 0; i < words.size(); i++)
      if ((int(i % size_t(pitch)) >= width || int(i / size_t(pitch)) >= height) && words[i] != kGuard) return false;
    return true;
  }
};

struct DrawCase {
  const char* name;
  std::string text;
  int x, y, scale;
  font_Backdrop backdrop;
  std::vector<std::string> expected;
};

class FontDraw : public testing::TestWithParam<DrawCase> {};

TEST_P(FontDraw, PutsTheGlyphsPixelForPixel) {
  const DrawCase& c = GetParam();
  Buffer buffer(int(c.expected[0].size()), int(c.expected.size()));
  font_Draw(buffer.target(), c.x, c.y, c.text, {kInk, c.scale, c.backdrop, kDark});
  EXPECT_EQ(buffer.Rows(), c.expected);
  EXPECT_TRUE(buffer.GuardsIntact());
}

const DrawCase kDrawCases[] = {
    {"CapitalA", "A", 1, 1, 1, font_Backdrop::None,
     {".......", "..###..", ".#...#.", ".#...#.", ".#####.", ".#...#.", ".#...#.", ".#...#.", "......."}},
    // Lower case stands on the capitals' baseline; a descender's tail takes the bottom rows.
    {"LowerGAfterLowerA", "ag", 0, 0, 1, font_Backdrop::None,
     {"...........", "...........", ".###...####", "....#.#...#", ".####..####", "#...#.....#", ".####..###."}},
    {"ScaleTwo", "-", 0, 0, 2, font_Backdrop::None,
     {"..........", "..........", "..........", "..........", "..........", "..........", "..######..", "..######..",
      "..........", "..........", "..........", "..........", "..........", ".........."}},
    // The shadow lies one font pixel right and down, under the ink.
    {"Shadow", "'", 0, 0, 1, font_Backdrop::Shadow,
     {"..#...", "..#s..", ".#.s..", "..s...", "......", "......", "......", "......"}},
    // The box covers the cells and a margin of one font pixel.
    {"Box", ".", 1, 1, 1, font_Backdrop::Box,
     {"sssssss.", "sssssss.", "sssssss.", "sssssss.", "sssssss.", "sssssss.", "ss##sss.", "ss##sss.", "sssssss.",
      "........"}},
    // A space draws nothing, a character outside the font a box outline.
    {"SpaceAndMissing", " \x7f", 0, 0, 1, font_Backdrop::None,
     {"......#####", "......#...#", "......#...#", "......#...#", "......#...#", "......#...#", "......#####"}},
    {"ScaleZeroDrawsNothing", "A", 0, 0, 0, font_Backdrop::Box, {"...", "..."}},
};

INSTANTIATE_TEST_SUITE_P(Font, FontDraw, testing::ValuesIn(kDrawCases),
                         [](const testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

// Text hanging over each edge (and far beyond it) shows exactly the part of the unclipped drawing
// that lies inside the target, and writes nothing outside.
TEST(Font, ClipsAtEveryEdge) {
  const std::string text = "Wg@";
  const font_Style style = {kInk, 2, font_Backdrop::Shadow, kDark};
  constexpr int kMargin = 40, kSmall = 12;
  Buffer whole(kSmall + 2 * kMargin, kSmall + 2 * kMargin);
  font_Draw(whole.target(), kMargin, kMargin, text, style);
  const std::vector<std::string> reference = whole.Rows();
  struct Offset {
    int x, y;
  };
  const Offset offsets[] = {{-5, 1},  {-30, 2}, {7, 0},   {11, 3},   {1, -9},        {2, -13},   {0, 9},
                            {3, 11},  {-7, -7}, {8, 10},  {-36, 0},  {0, -16},       {13, 0},    {0, 12},
                            {-2000000000, 0},   {0, 2000000000},     {2000000000, -2000000000}};
  for (const Offset& o : offsets) {
    Buffer small(kSmall, kSmall);
    font_Draw(small.target(), o.x, o.y, text, style);
    std::vector<std::string> expected;
    for (int y = 0; y < kSmall; y++) {
      std::string row;
      for (int x = 0; x < kSmall; x++) {
        int64_t rx = int64_t(kMargin) + x - o.x, ry = int64_t(kMargin) + y - o.y;
        bool inside = rx >= 0 && ry >= 0 && rx < whole.width && ry < whole.height;
        row += inside ? reference[size_t(ry)][size_t(rx)] : '.';
      }
      expected.push_back(row);
    }
    EXPECT_EQ(small.Rows(), expected) << o.x << "," << o.y;
    EXPECT_TRUE(small.GuardsIntact()) << o.x << "," << o.y;
  }
}

TEST(Font, BoxClipsToo) {
  Buffer buffer(4, 3);
  font_Draw(buffer.target(), -3, -4, "ABC", {kInk, 3, font_Backdrop::Box, kDark});
  for (const std::string& row : buffer.Rows()) EXPECT_EQ(row.find('.'), std::string::npos);
  EXPECT_TRUE(buffer.GuardsIntact());
}

TEST(Font, EveryPrintableCharacterHasItsOwnGlyph) {
  std::set<font_Rows> seen;
  for (int c = 33; c <= 126; c++) {
    const font_Rows* glyph = font_Glyph(char(c));
    ASSERT_NE(glyph, nullptr) << char(c);
    EXPECT_NE(*glyph, font_Rows{}) << char(c);
    for (uint8_t row : *glyph) EXPECT_LT(row, 1u << font_kWidth) << char(c);
    EXPECT_TRUE(seen.insert(*glyph).second) << "'" << char(c) << "' looks like another character";
  }
  for (int c : {0, 9, 10, 31, 32, 127, 128, 200, 255}) EXPECT_EQ(font_Glyph(char(c)), nullptr) << c;
}

TEST(Font, TextWidthSpansFirstToLastGlyph) {
  EXPECT_EQ(font_TextWidth("", 3), 0);
  EXPECT_EQ(font_TextWidth("A", 1), 5);
  EXPECT_EQ(font_TextWidth("Hello", 2), 58);
  EXPECT_EQ(font_TextWidth(std::string(1000, 'x'), 1000000), int64_t(5999) * 1000000);
}

}  // namespace
