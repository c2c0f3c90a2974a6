// The player's authoring features without a window: watching the files, reloading the graphs
// (a broken script keeps the last good one), seeking (the running order's state at any moment, as a
// straight run reaches it), the scene names it takes, and the overlay's text over the picture.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/player.h"
#include "app/watch.h"
#include "core/plugin.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/font.h"
#include "platform/music.h"
#include "platform/recorder.h"
#include "platform/window.h"
#include "tests/png_writer.h"
#include "tests/support.h"

namespace {

using std::chrono::milliseconds;

// ---- Watching ----

TEST(FileWatch, ReportsTheShowsFilesOnceTheyAreQuiet) {
  TempDir dir;
  FileWatch watch(dir.path().string());
  ASSERT_TRUE(watch.ok()) << watch.error();
  EXPECT_FALSE(watch.Take(milliseconds(0)).any());

  dir.Write("notes.txt", "not the show's");
  EXPECT_FALSE(watch.Take(milliseconds(0)).any());

  dir.Write("tarnu.plg", "a");
  EXPECT_FALSE(watch.Take(milliseconds(60000)).any()) << "reported before the file was quiet";
  wat_Changes changes = watch.Take(milliseconds(0));
  EXPECT_TRUE(changes.script);
  EXPECT_FALSE(changes.archive);
  EXPECT_FALSE(watch.Take(milliseconds(0)).any()) << "reported twice";

  // Editors that save aside and rename into place.
  dir.Write("tarnu.dat.new", "b");
  std::filesystem::rename(dir.File("tarnu.dat.new"), dir.File("tarnu.dat"));
  changes = watch.Take(milliseconds(0));
  EXPECT_TRUE(changes.archive);
  EXPECT_FALSE(changes.script);
}

// ---- Reloading ----

// A show whose every scene is a 2 x 2 screen over a constant picture: the script says which level.
std::string LevelShow(const std::string& level) {
  return MakeShowScript("c = texture(in=level" + level + ".png);\noutput = screen(pal=p.pal,xres=2,yres=2,in=c);\n");
}

class ReloadTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteShow(show_, LevelShow("7"), {{"level7.png", Grey(7)}, {"level9.png", Grey(9)}});
    here_ = std::filesystem::current_path();
    std::filesystem::current_path(show_.path());
    scr_SetBackend(&console_);
    tim_UseVirtualClock();
    testing::internal::CaptureStdout();
  }
  void TearDown() override {
    testing::internal::GetCapturedStdout();
    scr_SetBackend(nullptr);
    std::filesystem::current_path(here_);
  }
  // A 2 x 2 grey picture of one level, as a PNG.
  static std::string Grey(int level) {
    std::string row(2, char(level));
    return SimplePng(PngHeader(2, 2, 8, 0), Scanlines({row, row}));
  }
  uint8_t Shown() const { return console_.last().picture.pixels[0]; }

  TempDir show_;
  std::filesystem::path here_;
  FrameRecorder console_;
};

TEST_F(ReloadTest, ANewScriptReplacesTheGraphsAndABrokenOneKeepsThem) {
  ply_Session session(true);
  session.StartUp();
  session.StartAtTheTop();
  EXPECT_EQ(Shown(), 7);
  PlugIn* first = session.root('1');

  show_.Write("tarnu.plg", LevelShow("9"));
  session.Reload({.script = true});
  EXPECT_EQ(session.error(), "");
  EXPECT_NE(session.root('1'), first);
  EXPECT_EQ(Shown(), 9);  // the scene on screen shows the new graph at once
  session.Frame();
  EXPECT_EQ(Shown(), 9);

  // A typo: the error is kept for the overlay, the last good graph plays on.
  PlugIn* good = session.root('1');
  show_.Write("tarnu.plg", MakeShowScript("output = screne(pal=p.pal);\n"));
  session.Reload({.script = true});
  EXPECT_EQ(session.error(), "-> Error: plg_Get(): plugin 'screne' doesn't exists !");
  EXPECT_EQ(session.root('1'), good);
  session.Frame();
  EXPECT_EQ(Shown(), 9);

  // A graph that builds but fails on its first frame is not taken either.
  show_.Write("tarnu.plg", MakeShowScript("output = screen(pal=p.pal,in=m);\nm = mixer(in=m);\n"));
  session.Reload({.script = true});
  EXPECT_NE(session.error().find("requests nest too deeply"), std::string::npos) << session.error();
  EXPECT_EQ(session.root('1'), good);

  // Fixed again: the error goes.
  show_.Write("tarnu.plg", LevelShow("7"));
  session.Reload({.script = true});
  EXPECT_EQ(session.error(), "");
  EXPECT_EQ(Shown(), 7);
}

TEST_F(ReloadTest, WithoutKeepingGoingAnErrorEndsTheShowAsBefore) {
  ply_Session session(false);
  session.StartUp();
  show_.Write("tarnu.plg", MakeShowScript("output = screne(pal=p.pal);\n"));
  EXPECT_THROW(session.Reload({.script = true}), FatalError);
}

// ---- Seeking ----

// A root that counts nothing and shows nothing: the running order alone.
class SilentRoot : public Stream {
 protected:
  Bitmap* AnswerStream(int32_t, int32_t) override { return nullptr; }
};

// The state tml_Run finds at a moment is the one a straight run of the frame loop reaches there,
// frame by frame on the same clock steps.
TEST(Seek, StateAtAMomentIsWhereAStraightRunIs) {
  constexpr double kStep = 20;  // ms a frame
  const double checkpoints[] = {0, 7000, 15020, 40000, 83000, 84500, 152000, 250000, 251000, 253000, 300000};
  struct Seen {
    char scene;
    float base, speed;
    int32_t position;
  };
  std::vector<Seen> straight;
  {
    run_SceneTable scenes;
    SilentRoot root;
    for (const run_Section& section : run_Sections) scenes.Put(section.key, {nullptr, &root});
    tim_UseVirtualClock();
    tim_StartScene(0);
    mzx_SetBackend(nullptr);
    mzx_LoadMP3("none");
    size_t next = 0;
    int64_t frame = 0;
    const Timeline* timeline = nullptr;
    run_Hooks hooks;
    hooks.frameShown = [&] {
      double now = double(frame) * kStep;
      if (next < std::size(checkpoints) && now == checkpoints[next]) {
        straight.push_back({timeline->current, tim_Base, tim_Speed, mzx_GetPosition()});
        next++;
      }
      tim_SetVirtual(double(++frame) * kStep);
    };
    run_Show show(scenes, hooks);
    timeline = &show.timeline();
    testing::internal::CaptureStdout();
    show.Loop();
    testing::internal::GetCapturedStdout();
  }
  ASSERT_EQ(straight.size(), std::size(checkpoints));
  for (size_t i = 0; i < straight.size(); i++) {
    tml_State state = tml_Run(checkpoints[i], kStep);
    EXPECT_EQ(state.timeline.current, straight[i].scene) << checkpoints[i];
    EXPECT_EQ(state.base, straight[i].base) << checkpoints[i];
    EXPECT_EQ(state.speed, straight[i].speed) << checkpoints[i];
    if (state.playing) {
      EXPECT_EQ(state.position, straight[i].position) << checkpoints[i];
    }
  }
  tim_UseRealClock();
}

TEST(Seek, ScenesStartInRunningOrderAndTheShowHasAnEnd) {
  double previous = -1;
  for (const run_Section& section : run_Sections) {
    tml_State start = ply_SceneStart(section.key);
    EXPECT_EQ(start.timeline.current, section.key);
    EXPECT_FALSE(start.ended);
    EXPECT_GT(double(start.now), previous) << section.key;
    EXPECT_EQ(start.base, start.now) << section.key;  // the scene clock starts with the scene
    previous = start.now;
  }
  EXPECT_NEAR(ply_ShowSeconds(), 15 + 53710000 / 176400.0, 0.01);
  tml_State clamped = ply_StateAt(1e6);
  EXPECT_FALSE(clamped.ended);
  EXPECT_EQ(clamped.timeline.current, 'T');
}

TEST(Seek, ScenesAreNamedByKeyOrSection) {
  const struct {
    const char* text;
    char key;
  } cases[] = {{"5", '5'}, {"panaca", '5'}, {"panaca.plg", '5'}, {"T", 'T'}, {"outtro", 'T'},
               {"0", '0'},  {"kino", '0'},    {"x", 0},            {"", 0},   {"panaca.pl", 0}};
  for (const auto& c : cases) EXPECT_EQ(run_SceneKey(c.text), c.key) << c.text;
}

// ---- The overlay ----

TEST(Overlay, TextStandsOnBoxesOverATransparentPicture) {
  constexpr int kWidth = 120, kHeight = 100;
  std::vector<uint32_t> pixels(kWidth * kHeight, 0x12345678);
  font_Target target{pixels.data(), kWidth, kHeight, kWidth};
  win_DrawOverlay(target, {{"ab"}, "error that is long enough to wrap over two lines"});
  auto at = [&](int x, int y) { return pixels[size_t(y * kWidth + x)]; };
  EXPECT_EQ(at(kWidth / 2, 40), 0u) << "the picture shows through";
  // "ab" from the margin (6, 6): its box is dark and see-through, its glyphs opaque white.
  EXPECT_EQ(at(5, 5) >> 24, 0xc0u);
  int white = 0;
  for (int y = 6; y < 13; y++)
    for (int x = 6; x < 17; x++) white += at(x, y) == 0xffffffff;
  EXPECT_GT(white, 10);
  // The error along the bottom, 18 characters to a line: three lines of its colour.
  int errorRows = 0;
  for (int y = 50; y < kHeight; y++) {
    bool red = false;
    for (int x = 0; x < kWidth; x++) red |= at(x, y) == 0xffff6060;
    errorRows += red;
  }
  EXPECT_EQ(errorRows, 3 * font_kHeight);
}

}  // namespace
