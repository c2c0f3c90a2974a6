// The picture generator's files as the engine reads them: every level drawn into an indexed or a
// truecolour PNG, tinted or grey, comes back from the engine's loader as that same intensity; the
// palettes are 6-bit levels that pass through their stops.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/archive.h"
#include "platform/bitmap.h"
#include "platform/picture.h"
#include "tests/support.h"
#include "tools/art/files.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct PictureCase {
  const char* name;
  bool indexed;
  Tint tint;
};

const PictureCase kPictures[] = {
    {"IndexedGrey", true, {}},          {"IndexedWarm", true, {1, 0.6, 0.5}},
    {"IndexedCold", true, {0.3, 0.7, 1}}, {"TruecolourGrey", false, {}},
    {"TruecolourWarm", false, {1, 0.8, 0.3}}, {"TruecolourPink", false, {1, 0.5, 0.8}},
};

class ArtPicture : public testing::TestWithParam<PictureCase> {};

TEST_P(ArtPicture, LoadsAsTheLevelsDrawn) {
  const PictureCase& c = GetParam();
  // Every level once along the first row, and backwards along the second.
  Canvas levels(256, 2);
  for (int x = 0; x < 256; x++) levels.at(x, 0) = float(x), levels.at(x, 1) = float(255 - x);
  TempDir dir;
  std::string png = dir.File("levels.png");
  ASSERT_TRUE(c.indexed ? files_WriteIndexed(png, levels, c.tint) : files_WriteTruecolour(png, levels, c.tint));
  std::string archive = dir.Write("tarnu.dat", MakeArchive({{"levels.png", ReadFile(png)}})).string();
  dat_InitFileSystem(archive.c_str(), true);
  Bitmap* loaded = bmp_Load("levels.png");
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->width, 256);
  ASSERT_EQ(loaded->height, 2);
  for (int x = 0; x < 256; x++) {
    EXPECT_EQ(loaded->at(x, 0), x) << "level " << x;
    EXPECT_EQ(loaded->at(x, 1), 255 - x) << "level " << 255 - x;
  }
  bmp_Destroy(loaded);
}

INSTANTIATE_TEST_SUITE_P(Art, ArtPicture, testing::ValuesIn(kPictures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ArtPalette, SixBitLevelsThroughTheStops) {
  const std::vector<Stop> stops = {{0, 0, 0, 3}, {40, 3, 5, 18}, {140, 63, 16, 22}, {255, 63, 63, 63}};
  Palette palette = files_Palette(stops);
  for (uint8_t level : palette) EXPECT_LE(level, 63);
  for (const Stop& stop : stops) {
    EXPECT_EQ(palette[3 * stop.index], stop.r) << stop.index;
    EXPECT_EQ(palette[3 * stop.index + 1], stop.g) << stop.index;
    EXPECT_EQ(palette[3 * stop.index + 2], stop.b) << stop.index;
  }
  // Halfway between two stops lies halfway between their levels.
  EXPECT_EQ(palette[3 * 90], 33);
  TempDir dir;
  ASSERT_TRUE(files_WritePalette(dir.File("p.pal"), palette));
  EXPECT_EQ(ReadFile(dir.File("p.pal")).size(), 768u);
}

}  // namespace
