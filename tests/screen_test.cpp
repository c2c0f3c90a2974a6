// Screen and Layer: the shaded palette, when the palette is sent, prepare against show, and the
// layer's kept, rescaled drawing surface.
#include <gtest/gtest.h>

#include "core/factory.h"
#include "core/script.h"
#include "platform/archive.h"
#include "platform/bitmap.h"
#include "platform/recorder.h"
#include "core/layer.h"
#include "plugins/image/screen.h"
#include "tests/support.h"

namespace {

uint32_t Pack(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// The cases show each level is shaded, clamped to 0..63 and then multiplied by four. At shade -15,
// levels 10, 20, 30 give 0, 5, 15, so 0, 20, 60. Levels 64 and 255 give 49 and 240, clamped to 63,
// so 196 and 252.
TEST(Screen, ShadedPaletteClampsLevelsAndScalesByFour) {
  Screen::PaletteFile levels{};
  levels[0] = 10, levels[1] = 20, levels[2] = 30;
  levels[3] = 63, levels[4] = 64, levels[5] = 255;  // bytes above 63 act as 63 once shaded
  // Each case gives a shade and the packed colours expected for palette entries 0 and 1.
  struct {
    int shade;
    uint32_t first, second;
  } cases[] = {
      {0, Pack(40, 80, 120), Pack(252, 252, 252)},  {-15, Pack(0, 20, 60), Pack(192, 196, 252)},
      {40, Pack(200, 240, 252), Pack(252, 252, 252)}, {-63, Pack(0, 0, 0), Pack(0, 4, 252)},
      {63, Pack(252, 252, 252), Pack(252, 252, 252)}, {-300, 0, 0},
  };
  for (const auto& c : cases) {
    scr_Palette palette = Screen::ShadedPalette(levels, c.shade);
    EXPECT_EQ(palette[0], c.first) << c.shade;
    EXPECT_EQ(palette[1], c.second) << c.shade;
  }
}

// The fixture routes the screen through a FrameRecorder, which records what is presented. TearDown
// closes the screen and removes that backend, so each test starts with no screen open.
class ScreenTest : public testing::Test {
 protected:
  void SetUp() override { scr_SetBackend(&console_); }
  void TearDown() override {
    scr_Close();
    scr_SetBackend(nullptr);
  }
  // Builds an archive holding p.pal and compiles section "s" from the body. It selects that
  // section and returns the plug-in labelled "output"; list_ keeps the compiled definitions for
  // the rest of the test.
  PlugIn* Build(const std::string& body) {
    dat_InitFileSystem(dir_.Write("tarnu.dat", MakeArchive({{"p.pal", MakePalette(10, 20, 30)}})).c_str(), true);
    list_ = plg_Compile("s", nullptr, dir_.Write("tarnu.plg", "s\n" + body + "}\n").c_str());
    plg_SetSection(list_.get());
    return plg_Get(list_.get(), "output");
  }
  TempDir dir_;
  std::unique_ptr<Definition> list_;
  FrameRecorder console_;
};

// Requesting a 0 x 0 stream only prepares: it returns no bitmap, opens no screen and presents
// nothing.
TEST_F(ScreenTest, PrepareRendersWithoutShowing) {
  // shade names a stream: reading it would end the process.
  PlugIn* root = Build("output = screen(pal=p.pal,xres=8,yres=4,shade=s);\ns: screen(pal=p.pal);\n");
  EXPECT_EQ(root->RequestStream(0, 0), nullptr);
  EXPECT_FALSE(scr_IsOpen());
  EXPECT_EQ(console_.presented(), 0);
}

TEST_F(ScreenTest, ShowOpensPresentsAndSendsThePaletteOnlyOnAChange) {
  PlugIn* root = Build("output = screen(pal=p.pal,xres=8,yres=4,shade=[0-2.9]);\n");
  root->RequestStream(256, 256);
  EXPECT_TRUE(scr_IsOpen());
  EXPECT_EQ(console_.last().picture.width, 8);
  EXPECT_EQ(console_.last().picture.height, 4);
  EXPECT_EQ(console_.last().palette[0], Pack(32, 72, 112));  // shade -2.9 acts as -2
  // The sentinel is written straight into the backend, so it only survives the second request if
  // the screen sends no palette of its own.
  const uint32_t sentinel[256] = {0x123456};
  scr_SetPalette(sentinel);
  root->RequestStream(256, 256);
  EXPECT_EQ(console_.presented(), 2);
  EXPECT_EQ(console_.last().palette[0], 0x123456u);  // same integer shade: not sent again
}

// The expected sentinel shows that a first shade truncating to -1 sends no palette at all.
TEST_F(ScreenTest, FirstShadeOfMinusOneSendsNoPalette) {
  PlugIn* root = Build("output = screen(pal=p.pal,xres=2,yres=2,shade=-1.5);\n");
  const uint32_t sentinel[256] = {0x123456};
  scr_SetPalette(sentinel);
  root->RequestStream(1, 0);
  EXPECT_EQ(console_.last().palette[0], 0x123456u);
}

TEST_F(ScreenTest, ResolutionDefaultsTo320By240) {
  Build("output = screen(pal=p.pal);\n")->RequestStream(256, 256);
  EXPECT_EQ(console_.last().picture.width, 320);
  EXPECT_EQ(console_.last().picture.height, 240);
}

struct ScreenErrorCase {
  const char* name;
  const char* body;
  const char* line;
};

class ScreenErrorTest : public ScreenTest, public testing::WithParamInterface<ScreenErrorCase> {};

// Build errors end the process, so the build runs in a child process. The test expects status 1
// and exactly one "-> Error: ... !" line.
TEST_P(ScreenErrorTest, StopsTheBuild) {
  RunResult result = RunInChild([&] { Build(GetParam().body); });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, std::string("-> Error: ") + GetParam().line + " !\n");
}

INSTANTIATE_TEST_SUITE_P(
    Screen, ScreenErrorTest,
    testing::Values(ScreenErrorCase{"NoPalette", "output = screen();\n", "screen 'output': no palette given (pal=)"},
                    ScreenErrorCase{"MissingPalette", "output = screen(pal=q.pal);\n",
                                    "screen 'output': palette 'q.pal' not found"},
                    ScreenErrorCase{"ZeroWidth", "output = screen(pal=p.pal,xres=0);\n",
                                    "screen 'output': xres=0 is outside 1 to 8192"},
                    ScreenErrorCase{"HugeHeight", "output = screen(pal=p.pal,yres=1e12);\n",
                                    "screen 'output': yres=-2147483648 is outside 1 to 8192"}),
    [](const auto& info) { return std::string(info.param.name); });

// A palette of 767 bytes falls one short of 256 three-byte entries.
TEST(Screen, ShortPaletteStopsTheBuild) {
  TempDir dir;
  auto archive = dir.Write("tarnu.dat", MakeArchive({{"p.pal", std::string(767, '\1')}}));
  auto script = dir.Write("tarnu.plg", "s\noutput = screen(pal=p.pal);\n}\n");
  RunResult result = RunInChild([&] {
    dat_InitFileSystem(archive.c_str(), true);
    auto list = plg_Compile("s", nullptr, script.c_str());
    plg_SetSection(list.get());
    plg_Get(list.get(), "output");
  });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "-> Error: screen 'output': palette 'p.pal' is shorter than 768 bytes !\n");
}

// Exposes the protected RequestStream so the test can call it directly.
class TestLayer : public Layer {
 public:
  Bitmap* Get(int32_t w, int32_t h) { return RequestStream(w, h); }
};

// The pixel values show nearest sampling. Halving 0, 10, 20, 30 of the top row keeps 0 and 20.
// Growing back repeats each kept pixel into a 2 x 2 block, giving 0 0 20 20 on both rows.
TEST(Layer, KeepsWhatWasDrawnAndRescalesIt) {
  TestLayer layer;
  Bitmap* first = layer.Get(4, 2);
  ASSERT_EQ(first->width, 4);
  for (int i = 0; i < 8; i++) EXPECT_EQ(first->pixels[i], 0);
  for (int i = 0; i < 8; i++) first->pixels[i] = uint8_t(10 * i);
  EXPECT_EQ(layer.Get(4, 2), first);
  EXPECT_EQ(first->pixels[5], 50);
  Bitmap* half = layer.Get(2, 1);
  ASSERT_EQ(half->width, 2);
  ASSERT_EQ(half->height, 1);
  EXPECT_EQ(half->pixels[0], 0);
  EXPECT_EQ(half->pixels[1], 20);
  Bitmap* big = layer.Get(4, 2);
  EXPECT_EQ(big->pixels[0], 0);
  EXPECT_EQ(big->pixels[2], 20);
  EXPECT_EQ(big->pixels[7], 20);
}

}  // namespace
