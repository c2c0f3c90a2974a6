// Bitmaps: a new bitmap is cleared, the rescaling copy samples with the ratio truncated, and the
// clipped rectangle copy clips in its fixed order and refuses origins beyond a far edge.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/display.h"

namespace {

struct BitmapDeleter {
  void operator()(Bitmap* bitmap) const { bmp_Destroy(bitmap); }
};
using BitmapPtr = std::unique_ptr<Bitmap, BitmapDeleter>;

// A bitmap whose rows are the given strings, one byte per character.
BitmapPtr FromRows(const std::vector<std::string>& rows) {
  int32_t width = rows.empty() ? 0 : int32_t(rows[0].size());
  BitmapPtr bitmap(bmp_Create(width, int32_t(rows.size())));
  for (int32_t y = 0; y < bitmap->height; y++)
    for (int32_t x = 0; x < width; x++) bitmap->at(x, y) = uint8_t(rows[size_t(y)][size_t(x)]);
  return bitmap;
}

BitmapPtr Filled(int32_t width, int32_t height, char value) {
  return FromRows(std::vector<std::string>(size_t(height), std::string(size_t(width), value)));
}

std::vector<std::string> Rows(const Bitmap& bitmap) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < bitmap.height; y++)
    rows.emplace_back(reinterpret_cast<const char*>(bitmap.pixels + y * bitmap.width), size_t(bitmap.width));
  return rows;
}

TEST(Bitmap, CreateGivesClearedRowsOnACacheLine) {
  BitmapPtr bitmap(bmp_Create(7, 3));
  EXPECT_EQ(bitmap->width, 7);
  EXPECT_EQ(bitmap->height, 3);
  ASSERT_EQ(bitmap->pixels, bitmap->memory.get());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(bitmap->pixels) % size_t(bmp_PixelAlignment), 0u);
  EXPECT_EQ(Rows(*bitmap), std::vector<std::string>(3, std::string(7, '\0')));
  bitmap->at(6, 2) = 9;
  EXPECT_EQ(bitmap->pixels[2 * 7 + 6], 9);
}

struct ScaleCase {
  const char* name;
  std::vector<std::string> source;
  int32_t width, height;
  std::vector<std::string> expected;
};

class ScaleTest : public testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleTest, SamplesTheTruncatedRatio) {
  const ScaleCase& c = GetParam();
  BitmapPtr source = FromRows(c.source);
  BitmapPtr target = Filled(c.width, c.height, '.');
  EXPECT_EQ(bmp_Scale(*source, *target), 1);
  EXPECT_EQ(Rows(*target), c.expected);
}

const ScaleCase kScaleCases[] = {
    {"ShrinkKeepsEvenRowsAndColumns", {"abcd", "efgh", "ijkl", "mnop"}, 2, 2, {"ac", "ik"}},
    {"EnlargeRepeatsInBlocks", {"ab", "cd"}, 4, 4, {"aabb", "aabb", "ccdd", "ccdd"}},
    {"ThreeToNineColumns", {"abc"}, 9, 1, {"aaabbbccc"}},
    {"FiveToTwoColumns", {"abcde"}, 2, 1, {"ac"}},
    {"ThreeToTwoRows", {"a", "b", "c"}, 1, 2, {"a", "b"}},
    {"SameSizeCopies", {"ab", "cd"}, 2, 2, {"ab", "cd"}},
    // 30 / 22 in double times 11 is 14.999999999999998: column 11 takes source column 14, not 15.
    {"RatioIsComputedOnceInDouble",
     {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"},
     22,
     1,
     {"ABCEFGIJKMNOQRTUVXYZ12"}},
    {"NoRowsCopiesNothing", {"ab"}, 3, 0, {}},
};

INSTANTIATE_TEST_SUITE_P(Bitmap, ScaleTest, testing::ValuesIn(kScaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A source with columns but no rows has nothing to sample: reading its first row would read past
// its memory.
TEST(Bitmap, ScaleFromARowlessSourceGivesBlack) {
  BitmapPtr source(bmp_Create(300, 0));
  BitmapPtr target = Filled(300, 2, '.');
  EXPECT_EQ(bmp_Scale(*source, *target), 1);
  EXPECT_EQ(Rows(*target), std::vector<std::string>(2, std::string(300, '\0')));
}

// Blits of a 4 x 3 source into a 5 x 4 target of dots.
struct BlitCase {
  const char* name;
  int32_t sx, sy, dx, dy, w, h;
  int result;
  std::vector<std::string> expected;
};

class BlitTest : public testing::TestWithParam<BlitCase> {};

TEST_P(BlitTest, ClipsThenCopies) {
  const BlitCase& c = GetParam();
  BitmapPtr source = FromRows({"abcd", "efgh", "ijkl"});
  BitmapPtr target = Filled(5, 4, '.');
  EXPECT_EQ(bmp_Blit(*source, *target, c.sx, c.sy, c.dx, c.dy, c.w, c.h), c.result);
  EXPECT_EQ(Rows(*target), c.expected);
}

const std::vector<std::string> kUntouched = {".....", ".....", ".....", "....."};

const BlitCase kBlitCases[] = {
    {"Inside", 1, 1, 0, 0, 2, 2, 1, {"fg...", "jk...", ".....", "....."}},
    {"WholeSourceAtAnOffset", 0, 0, 1, 1, 4, 3, 1, {".....", ".abcd", ".efgh", ".ijkl"}},
    // A negative source origin moves the target origin right by as much and keeps w: 4 columns from
    // source column 0 at target column 2, then the target's right edge cuts w to 3.
    {"NegativeSourceXShiftsTheTarget", -2, 0, 0, 0, 5, 1, 1, {"..abc", ".....", ".....", "....."}},
    {"NegativeSourceYShiftsTheTarget", 0, -1, 0, 0, 1, 2, 1, {".....", "a....", "e....", "....."}},
    {"NegativeTargetXShiftsTheSource", 0, 0, -1, 0, 2, 1, 1, {"bc...", ".....", ".....", "....."}},
    {"NegativeTargetYShiftsTheSource", 0, 0, 0, -2, 1, 3, 1, {"i....", ".....", ".....", "....."}},
    // Both origins left of their bitmaps: sx -1 moves dx to -1, which then moves sx to 1.
    {"BothOriginsNegative", -1, 0, -2, 0, 2, 1, 1, {"bc...", ".....", ".....", "....."}},
    {"SourceRightEdgeCutsWidth", 2, 0, 0, 0, 5, 1, 1, {"cd...", ".....", ".....", "....."}},
    {"TargetFarEdgesCutTheSize", 0, 0, 3, 2, 4, 3, 1, {".....", ".....", "...ab", "...ef"}},
    {"SourceOriginOnTheRightEdgeCopiesNothing", 4, 0, 0, 0, 3, 3, 1, kUntouched},
    {"TargetOriginOnTheBottomEdgeCopiesNothing", 0, 0, 0, 4, 3, 3, 1, kUntouched},
    {"ZeroHeightCopiesNothing", 0, 0, 0, 0, 4, 0, 1, kUntouched},
    {"SourceXBeyondIsRefused", 5, 0, 0, 0, 1, 1, 0, kUntouched},
    {"SourceYBeyondIsRefused", 0, 4, 0, 0, 1, 1, 0, kUntouched},
    {"TargetXBeyondIsRefused", 0, 0, 6, 0, 1, 1, 0, kUntouched},
    {"TargetYBeyondIsRefused", 0, 0, 0, 5, 1, 1, 0, kUntouched},
    // Clipping sx -7 moves dx to 7, beyond the target: the second test refuses.
    {"ShiftBeyondAfterClippingIsRefused", -7, 0, 0, 0, 9, 1, 0, kUntouched},
    {"ShiftOntoTheEdgeAfterClippingCopiesNothing", -5, 0, 0, 0, 9, 1, 1, kUntouched},
};

INSTANTIATE_TEST_SUITE_P(Bitmap, BlitTest, testing::ValuesIn(kBlitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Bitmap, BlitWithinOneBitmapMovesOverlappingRows) {
  BitmapPtr bitmap = FromRows({"abcdef"});
  EXPECT_EQ(bmp_Blit(*bitmap, *bitmap, 0, 0, 2, 0, 4, 1), 1);
  EXPECT_EQ(Rows(*bitmap), std::vector<std::string>{"ababcd"});
}

}  // namespace
