// The Blender and what it is made of: the rasteriser's line, outline and even-odd polygon filler on
// small hand-computed bitmaps, the animation file's reader (and what it refuses), the morph, the
// vecanim writer, and the plug-in end to end through `tarnu shot`.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "app/vecanim.h"
#include "platform/bitmap.h"
#include "plugins/image/animation.h"
#include "render3d/fill.h"
#include "tests/png_writer.h"
#include "tests/section_run.h"

namespace {

using Rows = std::vector<std::vector<int>>;

// A w x h bitmap filled with one value.
struct Canvas {
  Canvas(int32_t w, int32_t h, uint8_t fill = 0) : bitmap(bmp_Create(w, h)) {
    std::fill_n(bitmap->pixels, size_t(w) * size_t(h), fill);
  }
  ~Canvas() { bmp_Destroy(bitmap); }
  int at(int32_t x, int32_t y) const { return bitmap->at(x, y); }
  Rows rows() const {
    Rows rows(size_t(bitmap->height));
    for (int32_t y = 0; y < bitmap->height; y++)
      for (int32_t x = 0; x < bitmap->width; x++) rows[size_t(y)].push_back(at(x, y));
    return rows;
  }
  Bitmap* bitmap;
};

// ---- Lines -----------------------------------------------------------------------------------

// The line from (2, 5) to (6, 5) at intensity 100: each end covers half its pixel (xe = 2.5 and
// 6.5, gap 0.5), the columns between get it whole; the row below gets nothing.
TEST(VectorLine, HorizontalLineWeighsItsEndsByHalf) {
  Canvas canvas(9, 8);
  fill_VectorLine(*canvas.bitmap, 2, 5, 6, 5, 100);
  std::vector<int> row5 = {0, 0, 50, 100, 100, 100, 50, 0, 0};
  Rows expected(8, std::vector<int>(9, 0));
  expected[5] = row5;
  EXPECT_EQ(canvas.rows(), expected);
}

struct LineCase {
  const char* name;
  float x1, y1, x2, y2;
  int32_t intensity;
  uint8_t fill;
  std::vector<std::pair<std::pair<int, int>, int>> pixels;  // ((x, y), value); every other pixel keeps fill
};

class VectorLineCases : public testing::TestWithParam<LineCase> {};

TEST_P(VectorLineCases, TouchesExactlyItsPixels) {
  const LineCase& c = GetParam();
  Canvas canvas(10, 10, c.fill);
  fill_VectorLine(*canvas.bitmap, c.x1, c.y1, c.x2, c.y2, c.intensity);
  Rows expected(10, std::vector<int>(10, c.fill));
  for (const auto& [at, value] : c.pixels) expected[size_t(at.second)][size_t(at.first)] = value;
  EXPECT_EQ(canvas.rows(), expected);
}

const LineCase kLineCases[] = {
    // A steep line walks its rows with x and y exchanged: a vertical line draws as the horizontal
    // one turned, with gradient 0.
    {"Vertical", 5, 2, 5, 6, 100, 0, {{{5, 2}, 50}, {{5, 3}, 100}, {{5, 4}, 100}, {{5, 5}, 100}, {{5, 6}, 50}}},
    {"VerticalUpwards", 5, 6, 5, 2, 100, 0, {{{5, 2}, 50}, {{5, 3}, 100}, {{5, 4}, 100}, {{5, 5}, 100}, {{5, 6}, 50}}},
    // Gradient 0.5 from (1, 1): the first end at column 1 (y 1, gap 0.5), then y 1.5, 2, 2.5 split
    // between rows; the second end at column 5 (y 3, gap 0.5).
    {"HalfSlope", 1, 1, 5, 3, 100, 0,
     {{{1, 1}, 50}, {{2, 1}, 50}, {{2, 2}, 50}, {{3, 2}, 100}, {{4, 2}, 50}, {{4, 3}, 50}, {{5, 3}, 50}}},
    // Adds and saturates: 200 + 100 is 255, 200 + 50 is 250.
    {"Saturates", 2, 5, 6, 5, 100, 200, {{{2, 5}, 250}, {{3, 5}, 255}, {{4, 5}, 255}, {{5, 5}, 255}, {{6, 5}, 250}}},
    // A negative intensity darkens, down to 0.
    {"NegativeIntensity", 2, 5, 6, 5, -60, 40, {{{2, 5}, 10}, {{3, 5}, 0}, {{4, 5}, 0}, {{5, 5}, 0}, {{6, 5}, 10}}},
    // Above the top row, y = -0.25 truncates to row 0: the weights become 1.25 and -0.25, so row 0
    // gains more than the intensity and row 1 is darkened.
    {"AboveTheTopEdge", 0, -0.25f, 8, -0.25f, 100, 50,
     {{{0, 0}, 112}, {{0, 1}, 38}, {{1, 0}, 175}, {{1, 1}, 25}, {{2, 0}, 175}, {{2, 1}, 25}, {{3, 0}, 175},
      {{3, 1}, 25}, {{4, 0}, 175}, {{4, 1}, 25}, {{5, 0}, 175}, {{5, 1}, 25}, {{6, 0}, 175}, {{6, 1}, 25},
      {{7, 0}, 175}, {{7, 1}, 25}, {{8, 0}, 112}, {{8, 1}, 38}}},
    // Clipped: only the part inside is drawn, and the pixels beyond the edges are skipped.
    {"RunsOffBothSides", -20, 7, 30, 7, 100, 0,
     {{{0, 7}, 100}, {{1, 7}, 100}, {{2, 7}, 100}, {{3, 7}, 100}, {{4, 7}, 100}, {{5, 7}, 100}, {{6, 7}, 100},
      {{7, 7}, 100}, {{8, 7}, 100}, {{9, 7}, 100}}},
    {"ZeroLength", 4, 4, 4, 4, 100, 0, {}},
    {"NotANumber", std::numeric_limits<float>::quiet_NaN(), 1, 5, 1, 100, 0, {}},
};

INSTANTIATE_TEST_SUITE_P(Vector, VectorLineCases, testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The animations' line and fill_Line share their walk but not their pixel operation: at the first
// end of (3.8, 2.3)-(8, 2), column 4 (xe 4.3, gap 0.7) and row 2 (y 2.2857), row 2's share is
// (1 - 0.2857) x 0.7, a half in exact arithmetic. The animations' line forms (100 x 0.7143) x 0.7
// in floats and puts 50; fill_Line forms 100 x (0.7143 x 0.7), which rounds to just under 50, and
// puts 49.
TEST(VectorLine, WeighsAnEndInItsOwnOrder) {
  Canvas canvas(10, 10);
  fill_VectorLine(*canvas.bitmap, 3.8f, 2.3f, 8, 2, 100);
  std::vector<uint8_t> filler(100, 0);
  rnd_SetTarget(10, 10, 0, filler.data(), nullptr, nullptr, nullptr);
  fill_Line({3.8f, 2.3f, 0}, {8, 2, 0}, 100);
  EXPECT_EQ(canvas.at(4, 2), 50);
  EXPECT_EQ(filler[2 * 10 + 4], 49);
  filler[2 * 10 + 4] = 50;  // everywhere else the two agree
  for (int32_t i = 0; i < 100; i++) EXPECT_EQ(canvas.at(i % 10, i / 10), filler[size_t(i)]) << "pixel " << i;
}

// An edge is three lines one pixel apart along its normal; drawn there and back (a two-corner
// polygon's outline), every pixel gets it twice.
TEST(VectorOutline, ThreePixelsWideAndNothingForZeroLength) {
  Canvas canvas(14, 9);
  fill_Outline(*canvas.bitmap, {4, 5}, {12, 5}, 100);
  fill_Outline(*canvas.bitmap, {12, 5}, {4, 5}, 100);
  fill_Outline(*canvas.bitmap, {2, 2}, {2, 2}, 100);
  std::vector<int> row = {0, 0, 0, 0, 100, 200, 200, 200, 200, 200, 200, 200, 100, 0};
  Rows expected(9, std::vector<int>(14, 0));
  expected[4] = expected[5] = expected[6] = row;
  EXPECT_EQ(canvas.rows(), expected);
}

// ---- Polygons --------------------------------------------------------------------------------

// Which pixels a polygon fill covers, as text: '#' covered (255), '.' not.
std::vector<std::string> Covered(const Canvas& canvas) {
  std::vector<std::string> lines;
  for (const std::vector<int>& row : canvas.rows()) {
    std::string line;
    for (int v : row) line += v == 255 ? '#' : '.';
    lines.push_back(line);
  }
  return lines;
}

TEST(VectorFill, SquareCoversItsColumnsAndRowsWithoutTheFarEdges) {
  Canvas canvas(32, 32);
  const FillPoint square[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
  fill_Polygon(*canvas.bitmap, square, 0);
  for (int32_t y = 0; y < 32; y++)
    for (int32_t x = 0; x < 32; x++)
      ASSERT_EQ(canvas.at(x, y), x >= 10 && x < 20 && y >= 10 && y < 20 ? 255 : 0) << x << "," << y;
}

struct FillCase {
  const char* name;
  int32_t width, height;
  std::vector<FillPoint> corners;
  std::vector<std::string> covered;
};

class VectorFillCases : public testing::TestWithParam<FillCase> {};

TEST_P(VectorFillCases, CoversTheEvenOddInside) {
  const FillCase& c = GetParam();
  Canvas canvas(c.width, c.height);
  fill_Polygon(*canvas.bitmap, c.corners, 0);
  EXPECT_EQ(Covered(canvas), c.covered);
}

const FillCase kFillCases[] = {
    // Edges start at pixel centres (x + 0.5) and step 1 a row: row s covers columns 0 .. s - 1.
    {"Staircase", 6, 6, {{0, 0}, {5, 5}, {0, 5}},
     {"......", "#.....", "##....", "###...", "####..", "......"}},
    // Larger than the bitmap: rows 0 .. 5 and columns 0 .. 4; the last column stays out, as a
    // span reaching past the right edge ends one short of it.
    {"ClippedOnEverySide", 6, 6, {{-5, -5}, {15, -5}, {15, 15}, {-5, 15}},
     {"#####.", "#####.", "#####.", "#####.", "#####.", "#####."}},
    // One outline around a square with a hole, joined by an edge drawn there and back: even-odd
    // leaves the hole open and the join adds nothing.
    {"HoleByEvenOdd", 8, 8, {{0, 0}, {7, 0}, {7, 7}, {0, 7}, {0, 0}, {2, 2}, {5, 2}, {5, 5}, {2, 5}, {2, 2}},
     {"#######.", "#######.", "##...##.", "##...##.", "##...##.", "#######.", "#######.", "........"}},
    // A bow tie: both halves where they cross are inside (edges at pixel centres, half-open spans).
    {"BowTie", 7, 5, {{0, 0}, {6, 4}, {6, 0}, {0, 4}},
     {".......", "##...#.", "######.", "##...#.", "......."}},
    {"AboveTheBitmap", 4, 4, {{0, -9}, {3, -9}, {3, -1}}, {"....", "....", "....", "...."}},
    {"FlatPolygon", 4, 4, {{0, 1}, {3, 1}, {2, 1}}, {"....", "....", "....", "...."}},
};

INSTANTIATE_TEST_SUITE_P(Vector, VectorFillCases, testing::ValuesIn(kFillCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VectorFill, BlendModeHalvesTowardsTheModeAndKeepsTheLowByte) {
  const FillPoint square[] = {{1, 1}, {3, 1}, {3, 3}, {1, 3}};
  for (auto [mode, before, after] : {std::tuple{100, 200, 150}, {0, 200, 255}, {300, 200, 250}, {-100, 200, 50},
                                     {600, 200, 144}, {-700, 50, 187}}) {
    Canvas canvas(4, 4, uint8_t(before));
    fill_Polygon(*canvas.bitmap, square, mode);
    EXPECT_EQ(canvas.at(1, 1), after) << "mode " << mode;
    EXPECT_EQ(canvas.at(2, 2), after) << "mode " << mode;
    EXPECT_EQ(canvas.at(3, 3), before) << "mode " << mode;
  }
}

TEST(VectorFill, MoreCornersThanTheEdgeTableDrawNothing) {
  std::vector<FillPoint> corners;
  for (int i = 0; i < 101; i++) corners.push_back({int32_t(10 + 8 * std::cos(i * 0.0622)), int32_t(10 + 8 * std::sin(i * 0.0622))});
  Canvas canvas(20, 20);
  fill_Polygon(*canvas.bitmap, corners, 0);
  EXPECT_EQ(Covered(canvas), std::vector<std::string>(20, std::string(20, '.')));
  corners.pop_back();
  fill_Polygon(*canvas.bitmap, corners, 0);
  EXPECT_EQ(canvas.at(10, 10), 255);
}

// ---- The animation file ----------------------------------------------------------------------

// Signed 16-bit little-endian numbers.
std::string Words(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) {
    auto word = uint16_t(int16_t(v));
    bytes += char(word & 0xff);
    bytes += char(word >> 8);
  }
  return bytes;
}

// Reads bytes through a temporary file; the reason when they are refused.
std::optional<std::string> ReadAnimation(const std::string& bytes, Animation& animation, float xs = 1, float ys = 1) {
  std::FILE* file = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  std::optional<std::string> reason = ani_Read(file, xs, ys, animation);
  std::fclose(file);
  return reason;
}

// F = 4 (keyframes 1, 2, 3), one point at x 0, 10, 30 and y 100, 80, 60, one triangle on it.
const std::string kMover = Words({4, 2, 2, /*x*/ 99, 0, 10, 30, /*y*/ 99, 100, 80, 60, /*polygon*/ 3, 1, 1, 1});

TEST(Animation, MorphsBetweenNeighbouringKeyframes) {
  Animation animation;
  ASSERT_EQ(ReadAnimation(kMover, animation), std::nullopt);
  struct {
    float frame;
    int32_t x, y;
  } cases[] = {
      {0, 0, 100},    {0.5f, 5, 90},   {1.5f, 20, 70}, {2, 30, 60},
      {7, 30, 60},    {-1, 0, 100},    {std::numeric_limits<float>::quiet_NaN(), 30, 60},
      {1.99f, 29, 60},  // 10 + 0.99 * 20 = 29.8 truncates to 29; y 80 - 19.8 = 60.2 to 60
  };
  for (const auto& c : cases) {
    ani_Morph(animation, c.frame, 0, 0);
    EXPECT_EQ(animation.current[1].x, c.x) << "frame " << c.frame;
    EXPECT_EQ(animation.current[1].y, c.y) << "frame " << c.frame;
  }
}

TEST(Animation, OffsetsAndDivisorsTruncateTowardZeroInSixteenBits) {
  Animation animation;
  ASSERT_EQ(ReadAnimation(Words({2, 2, 1, 0, -3, 0, 7}), animation, 2, 2), std::nullopt);
  ani_Morph(animation, 0, 0, 0);
  EXPECT_EQ(animation.current[1].x, -1);  // -3 / 2
  EXPECT_EQ(animation.current[1].y, 3);   // 7 / 2
  ani_Morph(animation, 0, 0.7f, -0.5f);
  EXPECT_EQ(animation.current[1].x, 0);  // -0.3
  EXPECT_EQ(animation.current[1].y, 2);  // 2.5
  ani_Morph(animation, 0, 32770, 0);
  EXPECT_EQ(animation.current[1].x, 32769 - 65536);
  // A divisor of 0 leaves no 32-bit quotient: the coordinate becomes 0.
  ASSERT_EQ(ReadAnimation(Words({2, 2, 1, 0, -3, 0, 7}), animation, 0, 1), std::nullopt);
  ani_Morph(animation, 0, 0, 0);
  EXPECT_EQ(animation.current[1].x, 0);
  EXPECT_EQ(animation.current[1].y, 7);
}

struct BrokenCase {
  const char* name;
  std::string bytes;
  const char* reason;
};

class AnimationBroken : public testing::TestWithParam<BrokenCase> {};

TEST_P(AnimationBroken, IsRefusedWithItsReason) {
  Animation animation;
  EXPECT_EQ(ReadAnimation(GetParam().bytes, animation), std::optional<std::string>(GetParam().reason));
}

const BrokenCase kBroken[] = {
    {"Empty", "", "is shorter than its counts"},
    {"HeaderCut", Words({4, 2}), "is shorter than its counts"},
    {"OddByteAtTheEnd", Words({2, 2}) + "\x01", "is shorter than its counts"},
    {"OneFrameSlot", Words({1, 2, 1, 5, 5}), "has 1 frame slots (at least 2)"},
    {"NegativeFrames", Words({-4, 2, 1}), "has -4 frame slots (at least 2)"},
    {"NoPointSlot", Words({2, 0, 1}), "has 0 point slots (at least 1)"},
    {"NoPolygonSlot", Words({2, 1, 0}), "has 0 polygon slots (at least 1)"},
    {"PointsCut", Words({3, 3, 1, 0, 1, 2, 0, 1, 2, 0, 1}), "is shorter than its counts"},
    {"PolygonCut", Words({2, 2, 2, 0, 1, 0, 1, 3, 1, 1}), "is shorter than its counts"},
    {"CornerAtPointZero", Words({2, 2, 2, 0, 1, 0, 1, 3, 1, 0, 1}), "has a corner at point 0 (points are 1 to 1)"},
    {"CornerBeyondTheLastPoint", Words({2, 3, 2, 0, 1, 0, 1, 0, 1, 0, 1, 2, 1, 3}),
     "has a corner at point 3 (points are 1 to 2)"},
    {"NegativeCornerCount", Words({2, 2, 2, 0, 1, 0, 1, -1}), "has a polygon of -1 corners (at most 100)"},
    {"TooManyCorners", Words({2, 2, 2, 0, 1, 0, 1, 101}), "has a polygon of 101 corners (at most 100)"},
};

INSTANTIATE_TEST_SUITE_P(Vector, AnimationBroken, testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Animation, ReadsNoMoreThanItsCountsAndAcceptsAHundredCorners) {
  std::string polygon = Words({100});
  for (int i = 0; i < 100; i++) polygon += Words({1});
  Animation animation;
  ASSERT_EQ(ReadAnimation(Words({2, 2, 2, 0, 1, 0, 1}) + polygon + "trailing bytes", animation), std::nullopt);
  ASSERT_EQ(animation.polygonEnds.size(), 1u);
  EXPECT_EQ(animation.polygonEnds[0], 100u);
}

// ---- The vecanim writer ----------------------------------------------------------------------

TEST(Vecanim, WritesCountsPointsAndPolygonsInOrder) {
  va_Result result = va_Build(
      "# a triangle whose tip moves, and a line\n"
      "keyframes 2\n"
      "point tip 5,0/7,-2   # moves\n"
      "polygon tip 10,10 0,10\n"
      "line tip 3,3/4,4 tip\n");
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.bytes, Words({3, 5, 4,
                                 /*tip*/ 0, 5, 7, 0, 0, -2,
                                 /*10,10*/ 0, 10, 10, 0, 10, 10,
                                 /*0,10*/ 0, 0, 0, 0, 10, 10,
                                 /*3,3/4,4*/ 0, 3, 4, 0, 3, 4,
                                 /*polygon*/ 3, 1, 2, 3,
                                 /*line*/ 2, 1, 4, 2, 4, 1}));
}

TEST(Vecanim, RefusesWhatTheFileCannotHold) {
  struct {
    const char* text;
    const char* error;  // "LINE: message"
  } cases[] = {
      {"point a 1,1\n", "1: the description must begin with 'keyframes K'"},
      {"# nothing\n", "0: no 'keyframes K' statement"},
      {"keyframes 0\n", "1: keyframe count '0' is not a whole number from 1 to 32766"},
      {"keyframes 2\nkeyframes 2\n", "2: 'keyframes' is given twice"},
      {"keyframes 2\n\npoint a 1,1/2,2/3,3\n", "3: '1,1/2,2/3,3' gives 3 positions for 2 keyframes"},
      {"keyframes 1\npoint a 40000,0\n", "2: coordinate '40000' is not a whole number from -32768 to 32767"},
      {"keyframes 1\npoint a 1.5,0\n", "2: coordinate '1.5' is not a whole number from -32768 to 32767"},
      {"keyframes 1\npoint a 1\n", "2: '1' is no position X,Y"},
      {"keyframes 1\npoint a 1,1\npoint a 2,2\n", "3: point 'a' is defined twice"},
      {"keyframes 1\npolygon a 1,1 2,2\n", "2: no point named 'a'"},
      {"keyframes 1\npolygon 1,1 2,2\n", "2: a polygon has 3 to 100 corners"},
      {"keyframes 1\nline 1,1\n", "2: a line has at least 2 corners"},
      {"keyframes 1\ncircle 1,1\n", "2: unknown statement 'circle' (keyframes, point, polygon or line)"},
  };
  for (const auto& c : cases) {
    va_Result result = va_Build(c.text);
    EXPECT_EQ(std::to_string(result.line) + ": " + result.error, c.error) << c.text;
    EXPECT_EQ(result.bytes, "") << c.text;
  }
}

// ---- The plug-in, end to end -----------------------------------------------------------------

// The rectangle of pixels that are 255: left, top, right and bottom (exclusive); all -1 when none.
struct Box {
  int32_t left = -1, top = -1, right = -1, bottom = -1;
  bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ")";
}

Box Filled(const Shot& shot) {
  Box box;
  for (int32_t y = 0; y < shot.height; y++)
    for (int32_t x = 0; x < shot.width; x++) {
      if (shot.at(x, y) != 255) continue;
      if (box.left < 0 || x < box.left) box.left = x;
      if (box.top < 0) box.top = y;
      box.right = std::max(box.right, x + 1);
      box.bottom = y + 1;
    }
  return box;
}

size_t Count(const Shot& shot, uint8_t value) { return size_t(std::count(shot.pixels.begin(), shot.pixels.end(), value)); }

// A square that moves right 10 pixels from keyframe 1 to 2 and down 10 more to keyframe 3.
constexpr const char* kSquareMorph =
    "keyframes 3\n"
    "polygon 2,2/12,2/12,12 12,2/22,2/22,12 12,12/22,12/22,22 2,12/12,12/12,22\n";

struct BlenderCase {
  const char* name;
  const char* parameters;  // of the blender, after ani=a.ani,in=c
  Box filled;
};

class BlenderShot : public testing::TestWithParam<BlenderCase> {};

TEST_P(BlenderShot, FillsWhereTheMorphPutsThePolygon) {
  const BlenderCase& c = GetParam();
  TempDir show;
  va_Result animation = va_Build(kSquareMorph);
  ASSERT_EQ(animation.error, "");
  // The surface is cleared every frame, so the prepare request's drawing does not stay.
  WriteSection(show,
               std::string("c = mixer(op=7);\nb = blender(ani=a.ani,in=c,") + c.parameters +
                   ");\noutput = screen(pal=p.pal,xres=32,yres=28,in=b);\n",
               {{"a.ani", animation.bytes}});
  Shot shot = ShootSection(show);
  ASSERT_EQ(shot.failure, "");
  EXPECT_EQ(Filled(shot), c.filled);
  EXPECT_EQ(Count(shot, 255), size_t(c.filled.right - c.filled.left) * size_t(c.filled.bottom - c.filled.top));
  EXPECT_EQ(Count(shot, 255) + Count(shot, 0), shot.pixels.size());  // line 0: no outline at all
}

const BlenderCase kBlenderCases[] = {
    {"FrameZeroIsKeyframeOne", "frame=0", {2, 2, 12, 12}},
    {"HalfwayToKeyframeTwo", "frame=0.5", {7, 2, 17, 12}},
    {"KeyframeTwo", "frame=1", {12, 2, 22, 12}},
    {"LastKeyframe", "frame=2", {12, 12, 22, 22}},
    {"BeyondTheLastHoldsIt", "frame=40", {12, 12, 22, 22}},
    {"NegativeFramesHoldTheFirst", "frame=-3", {2, 2, 12, 12}},
    {"FrameFromAnExpression", "frame=[1+0.5]", {12, 7, 22, 17}},
    {"DivisorsAtLoad", "xs=2,ys=0.5,frame=0", {1, 4, 6, 24}},
    {"OffsetsTruncated", "frame=0,x=3.9,y=-1.5", {5, 0, 15, 10}},
};

INSTANTIATE_TEST_SUITE_P(Vector, BlenderShot, testing::ValuesIn(kBlenderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A grey 200 picture drawn on: fill mode 100 blends it to 150, fill mode 0 sets 255, and the
// outline adds the line intensity three pixels wide (the polygon still filled).
TEST(BlenderShot, FillModesAndOutlineOverAPicture) {
  std::vector<std::string> rows(28, std::string(32, char(200)));
  std::string grey = SimplePng(PngHeader(32, 28, 8, 0), Scanlines(rows));
  va_Result animation = va_Build("keyframes 1\npolygon 10,10 20,10 20,20 10,20\nline 4,5 12,5\n");
  ASSERT_EQ(animation.error, "");
  struct {
    const char* parameters;
    int inside, outside, onTheLine;
  } cases[] = {
      {"poly=100", 150, 200, 200},
      {"poly=0", 255, 200, 200},
      {"poly=0,line=20", 255, 200, 240},  // the line is drawn there and back: 2 x 20
  };
  for (const auto& c : cases) {
    TempDir show;
    WriteSection(show,
                 std::string("g = texture(in=g.png);\nc = mixer(op=2,tex=g);\nb = blender(ani=a.ani,in=c,") +
                     c.parameters + ");\noutput = screen(pal=p.pal,xres=32,yres=28,in=b);\n",
                 {{"a.ani", animation.bytes}, {"g.png", grey}});
    Shot shot = ShootSection(show);
    ASSERT_EQ(shot.failure, "") << c.parameters;
    EXPECT_EQ(shot.at(15, 15), c.inside) << c.parameters;
    EXPECT_EQ(shot.at(25, 25), c.outside) << c.parameters;
    EXPECT_EQ(shot.at(8, 5), c.onTheLine) << c.parameters;
    EXPECT_EQ(shot.at(8, 4), c.onTheLine) << c.parameters;
    EXPECT_EQ(shot.at(8, 7), 200) << c.parameters;
  }
}

TEST(BlenderShot, AnimationsThatAreMissingOrBrokenStopTheBuild) {
  struct {
    const char* name;
    std::string bytes;
    const char* line;
  } cases[] = {
      {"nope.ani", "", "-> Error: animation nope.ani not found !\n"},
      {"cut.ani", Words({4, 9, 1, 0, 1}), "-> Error: animation cut.ani is shorter than its counts !\n"},
      {"wide.ani", Words({2, 2, 2, 0, 1, 0, 1, 101}),
       "-> Error: animation wide.ani has a polygon of 101 corners (at most 100) !\n"},
  };
  for (const auto& c : cases) {
    TempDir show;
    std::vector<std::pair<std::string, std::string>> extra;
    if (!c.bytes.empty()) extra.push_back({c.name, c.bytes});
    WriteSection(show, "b = blender(ani=" + std::string(c.name) + ");\noutput = screen(pal=p.pal,in=b);\n", extra);
    RunResult result = RunTarnu("shot t.plg a.png", show.path());
    EXPECT_EQ(result.status, 1) << c.name;
    EXPECT_EQ(result.output, c.line);
  }
}

// The command line, its file drawn by a blender.
TEST(BlenderShot, VecanimCommandWritesWhatTheBlenderDraws) {
  TempDir show;
  show.Write("tri.txt", "keyframes 1\npolygon 0,0 5,5 0,5\n");
  RunResult written = RunTarnu("vecanim tri.txt tri.ani", show.path());
  ASSERT_EQ(written.status, 0) << written.output;
  std::ifstream file(show.File("tri.ani"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, va_Build("keyframes 1\npolygon 0,0 5,5 0,5\n").bytes);
  WriteSection(show, "c = mixer(op=7);\nb = blender(ani=tri.ani,in=c);\noutput = screen(pal=p.pal,xres=6,yres=6,in=b);\n",
               {{"tri.ani", bytes}});
  Shot shot = ShootSection(show);
  ASSERT_EQ(shot.failure, "");
  EXPECT_EQ(Count(shot, 255), 10u);  // the staircase 1 + 2 + 3 + 4

  show.Write("bad.txt", "keyframes 1\nsquare\n");
  RunResult refused = RunTarnu("vecanim bad.txt bad.ani", show.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.output, "tarnu: bad.txt:2: unknown statement 'square' (keyframes, point, polygon or line)\n");
}

// What the command cannot read, build or write: one line on standard error and status 1.
TEST(BlenderShot, VecanimCommandRefusals) {
  TempDir dir;
  dir.Write("ok.txt", "keyframes 1\npolygon 0,0 5,5 0,5\n");
  dir.Write("empty.txt", "# nothing\n");
  std::filesystem::create_directory(dir.path() / "folder");
  const std::vector<CommandRefusal> refusals = {
      {"vecanim missing.txt x.ani", "tarnu: can't read 'missing.txt'\n"},
      {"vecanim empty.txt x.ani", "tarnu: empty.txt: no 'keyframes K' statement\n"},
      {"vecanim ok.txt nowhere/x.ani", "tarnu: can't write 'nowhere/x.ani'\n"},
      {"vecanim folder x.ani", "tarnu: folder: no 'keyframes K' statement\n"},  // read as empty
  };
  EXPECT_EQ(UnmetRefusals(dir.path(), refusals), "");
}

}  // namespace
