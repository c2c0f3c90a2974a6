// `tarnu scene`: described rooms pack, load and render in the engine; the light model's ambient
// floor, distance falloff, Lambert's cosine and shadows; turned objects face the same way in the
// baking and in the engine; stale pictures go; bad descriptions stop with their line; the command
// line and the lines it refuses with.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/command.h"
#include "app/pack.h"
#include "app/scene_command.h"
#include "platform/archive.h"
#include "platform/bitmap.h"
#include "platform/picture.h"
#include "render3d/scene_file.h"
#include "render3d/scene_render.h"
#include "tests/support.h"

namespace {

constexpr uint8_t kBackground = 7;

class SceneToolTest : public testing::Test {
 protected:
  // Runs the command on the description and packs what it wrote; a failure when either refuses.
  testing::AssertionResult Build(const std::string& description) {
    dir_.Write("set.scene", description);
    try {
      cmd_Scene(dir_.File("set.scene"), dir_.File("out"));
      pack_Create(dir_.File("out"), dir_.File("tarnu.dat"));
    } catch (const cmd_Failure& failure) {
      return testing::AssertionFailure() << failure.what();
    }
    dat_InitFileSystem(dir_.File("tarnu.dat").c_str(), true);
    return testing::AssertionSuccess();
  }
  // The level of the lightmap picture's texel (column, row), or -1 without a picture.
  static int Texel(const std::string& name, int column, int row) {
    Bitmap* picture = bmp_Load(name);
    if (!picture) return -1;
    int level = picture->at(column, row);
    bmp_Destroy(picture);
    return level;
  }
  static std::vector<uint8_t> Render(int32_t slot, int32_t width, int32_t height, float frame = 0) {
    Bitmap* target = bmp_Create(width, height);
    std::fill(target->pixels, target->pixels + width * height, kBackground);
    SceneRenderer renderer;
    scn_Render(renderer, slot, 0, frame, float(width), float(height), float(width) / 2, float(width) / 2, *target);
    std::vector<uint8_t> pixels(target->pixels, target->pixels + width * height);
    bmp_Destroy(target);
    return pixels;
  }
  TempDir dir_;
};

// Inside a lit room every pixel of the window is drawn: walls from their lightmaps, brighter near
// the light than the ambient floor, and the lamp at full intensity.
TEST_F(SceneToolTest, DescribedRoomLoadsAndRenders) {
  ASSERT_TRUE(Build("scene room.bsp 3\n"
                    "ambient 30\n"
                    "object room\n"
                    "  room -4 0 -4  4 3 4\n"
                    "object lamp parent room at 0 2.5 2\n"
                    "  box -0.4 -0.4 -0.4  0.4 0.4 0.4  LIGHT\n"
                    "light 0 2.5 2  200 4\n"
                    "eye 0  0 1.5 -3.5\n"
                    "eye 50 0 1.5 -2\n"
                    "target 0  0 2 2\n"));
  ASSERT_TRUE(scn_Load(3, "room.bsp"));
  const SceneData* scene = scn_Slot(3);
  ASSERT_EQ(scene->objects.size(), 2u);
  EXPECT_EQ(scene->objects[0].faces.size(), 12u);
  EXPECT_TRUE(scene->objects[0].faces[0].lightmap);
  EXPECT_FALSE(scene->objects[1].faces[0].lightmap);  // LIGHT faces need none
  EXPECT_EQ(scene->nodes[0].child, 1);

  std::vector<uint8_t> pixels = Render(3, 64, 48);
  // Every wall sees the light somewhere, so no drawn pixel is as dark as the ambient floor.
  int drawn = 0, lamp = 0, lit = 0;
  for (int y = 2; y < 48; y++)
    for (int x = 2; x < 64; x++) {
      uint8_t p = pixels[size_t(y * 64 + x)];
      drawn += p != kBackground;
      lamp += p == 255;
      lit += p > 30 && p < 255;
    }
  EXPECT_GT(drawn, 62 * 46 * 99 / 100);
  EXPECT_GT(lamp, 10);
  EXPECT_EQ(lit + lamp, drawn);
}

// A floor of one texel (a 16 x 3 picture whose texels all sample the floor's centre), ambient 10,
// one light of level 100 whose radius is its distance (half strength there).
TEST_F(SceneToolTest, LightModel) {
  struct {
    const char* what;
    const char* lines;
    int level;
  } cases[] = {
      {"straight above", "light 0.5 2 0.5  100 2\n", 10 + 50},
      {"at 45 degrees", "light 2.5 2 0.5  100 2.8284271\n", 10 + 35},  // 100 x 0.7071 x 0.5
      {"two lights", "light 0.5 2 0.5  100 2\nlight 0.5 4 0.5  100 4\n", 10 + 50 + 50},
      {"behind the floor", "light 0.5 -2 0.5  100 2\n", 10},
      {"shadowed", "light 0.5 2 0.5  100 2\nslab -1 1 -1  0 0 3  3 0 0\n", 10},
      {"lamps cast no shadow", "light 0.5 2 0.5  100 2\nslab -1 1 -1  0 0 3  3 0 0  LIGHT\n", 10 + 50},
      {"too bright", "light 0.5 2 0.5  1000 2\n", 255},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Build(std::string("texel 1\nambient 10\nobject floor\n  slab 0 0 0  0 0 1  1 0 0\n") + c.lines +
                      "eye 0 0 5 0\ntarget 0 0 0 0\n"))
        << c.what;
    for (int column : {0, 1, 2, 15})
      for (int row : {0, 1, 2}) EXPECT_EQ(Texel("map.0/o00f000.png", column, row), c.level) << c.what;
    EXPECT_EQ(Texel("map.0/o00f001.png", 1, 1), c.level) << c.what;  // the other half of the slab
  }
}

// A slab facing -z in its object, turned a quarter about y, faces -x: lit by a light there and
// drawn for a camera there.
TEST_F(SceneToolTest, TurnedObjectsFaceTheSameWayInBakingAndDrawing) {
  ASSERT_TRUE(Build("ambient 5\n"
                    "object panel at 0 0 0 turn 90 0 1 0\n"
                    "  slab -1 -1 0  0 2 0  2 0 0\n"
                    "light -5 0 0  200 5\n"
                    "eye 0  -10 0 0\n"
                    "target 0  0 0 0\n"));
  ASSERT_TRUE(scn_Load(0, "scene.bsp"));
  std::vector<uint8_t> pixels = Render(0, 32, 24);
  uint8_t centre = pixels[12 * 32 + 16];
  EXPECT_GT(centre, 60);
  EXPECT_NE(centre, kBackground);
}

TEST_F(SceneToolTest, PicturesOfAnEarlierRunAreRemoved) {
  dir_.Write("out/map.0/o00f007.png", "stale");
  dir_.Write("out/map.0/keep.txt", "mine");
  ASSERT_TRUE(Build("object floor\n  slab 0 0 0  0 0 1  1 0 0\neye 0 0 5 0\ntarget 0 0 0 0\n"));
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "out/map.0/o00f007.png"));
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "out/map.0/keep.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "out/map.0/o00f001.png"));
  EXPECT_TRUE(scn_Load(0, "scene.bsp"));
}

TEST_F(SceneToolTest, BadDescriptionsStopWithTheirLine) {
  const std::string camera = "eye 0 0 0 -5\ntarget 0 0 0 0\n";
  struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"box 0 0 0 1 1 1\n" + camera, "set.scene:1: a shape before the first object"},
      {"object a\nbox 0 0 0 1 1\n" + camera, "set.scene:2: missing corner"},
      {"object a\nbox 0 0 0 1 1 x\n" + camera, "set.scene:2: bad corner 'x'"},
      {"object a\nbox 0 0 0 1 1 1 TEXTURE_TOO_LONG\n" + camera,
       "set.scene:2: texture name 'TEXTURE_TOO_LONG' is longer than 12 characters"},
      {"object a\nbox 0 0 0 1 0 1\n" + camera, "set.scene:2: a shape without area"},
      {"object a parent b\n" + camera, "set.scene:1: parent 'b' is not an object declared before"},
      {"object a\nobject a\n" + camera, "set.scene:2: object 'a' is declared twice"},
      {"object a turn 10 0 0 0\n" + camera, "set.scene:1: a turn about no axis"},
      {"scene s.bsp 8\n" + camera, "set.scene:1: the slot must be 0 to 7"},
      {"ambient 300\n" + camera, "set.scene:1: ambient level must be 0 to 255"},
      {"light 0 0 0 100 0\n" + camera, "set.scene:1: a light radius must be above 0"},
      {"eye 5 0 0 0\neye 5 1 1 1\n", "set.scene:2: key frames must increase"},
      {"lamp 0 0 0\n" + camera, "set.scene:1: unknown statement 'lamp'"},
      {"eye 0 0 0 0 extra\n", "set.scene:1: unexpected 'extra'"},
      {"object a\n", "set.scene: the camera needs at least one eye key and one target key"},
  };
  for (const auto& c : cases) {
    dir_.Write("set.scene", c.text);
    try {
      cmd_Scene(dir_.File("set.scene"), dir_.File("out"));
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const cmd_Failure& failure) {
      EXPECT_EQ(failure.what(), dir_.File(c.message)) << c.text;
    }
  }
}

TEST(SceneToolCommand, BuildsFromTheCommandLineAndHasHelp) {
  TempDir dir;
  dir.Write("a.scene", "object floor\n  slab 0 0 0  0 0 1  1 0 0\neye 0 0 5 0\ntarget 0 0 0 0\n");
  RunResult run = RunTarnu("scene a.scene out", dir.path());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("scene.bsp: 1 objects, 2 faces, 2 lightmaps in"), std::string::npos) << run.output;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "out/scene.bsp"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "out/map.0/lmap.log"));

  RunResult help = RunTarnu("scene --help", dir.path());
  EXPECT_EQ(help.status, 0);
  for (const char* text : {"DESC", "OUT_DIR", "docs/scene-format.md"}) EXPECT_NE(help.output.find(text), std::string::npos) << text;
}

// What the command cannot read, build or write: one line on standard error and status 1.
TEST(SceneToolCommand, Refusals) {
  TempDir dir;
  const std::string set = "object floor\n  slab 0 0 0  0 0 1  1 0 0\neye 0 0 5 0\ntarget 0 0 0 0\n";
  dir.Write("ok.scene", set);
  dir.Write("bad.scene", "object a\nbox 0 0 0 1 1\n");
  dir.Write("folder.scene", "scene a/b.bsp 0\n" + set);
  dir.Write("hidden.scene", "scene .b.bsp 0\n" + set);
  dir.Write("afile", "a file, not a folder");
  dir.Write("blocked/scene.bsp/x", "a folder where the scene file goes");
  const std::vector<CommandRefusal> refusals = {
      {"scene missing.scene out", "tarnu: can't read 'missing.scene'\n"},
      {"scene bad.scene out", "tarnu: bad.scene:2: missing corner\n"},
      {"scene folder.scene out", "tarnu: 'a/b.bsp' is not a plain file name\n"},
      {"scene hidden.scene out", "tarnu: '.b.bsp' is not a plain file name\n"},
      {"scene ok.scene afile", "tarnu: can't prepare 'afile/map.0'\n"},
      {"scene ok.scene blocked", "tarnu: can't write into 'blocked'\n"},
  };
  EXPECT_EQ(UnmetRefusals(dir.path(), refusals), "");
}

}  // namespace
