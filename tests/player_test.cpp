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
#include "platform/show_file.h"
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
  ply_Session session(true, run_LoadShow());
  session.StartUp();
  session.StartAtTheTop();
  EXPECT_EQ(Shown(), 7);
  PlugIn* first = session.root(0);

  show_.Write("tarnu.plg", LevelShow("9"));
  session.Reload({.script = true});
  EXPECT_EQ(session.error(), "");
  EXPECT_NE(session.root(0), first);
  EXPECT_EQ(Shown(), 9);  // the scene on screen shows the new graph at once
  session.Frame();
  EXPECT_EQ(Shown(), 9);

  // A typo: the error is kept for the overlay, the last good graph plays on.
  PlugIn* good = session.root(0);
  show_.Write("tarnu.plg", MakeShowScript("output = screne(pal=p.pal);\n"));
  session.Reload({.script = true});
  EXPECT_EQ(session.error(), "-> Error: plg_Get(): plugin 'screne' doesn't exists !");
  EXPECT_EQ(session.root(0), good);
  session.Frame();
  EXPECT_EQ(Shown(), 9);

  // A graph that builds but fails on its first frame is not taken either.
  show_.Write("tarnu.plg", MakeShowScript("output = screen(pal=p.pal,in=m);\nm = mixer(in=m);\n"));
  session.Reload({.script = true});
  EXPECT_NE(session.error().find("requests nest too deeply"), std::string::npos) << session.error();
  EXPECT_EQ(session.root(0), good);

  // Fixed again: the error goes.
  show_.Write("tarnu.plg", LevelShow("7"));
  session.Reload({.script = true});
  EXPECT_EQ(session.error(), "");
  EXPECT_EQ(Shown(), 7);
}

// A show file's new running order takes over at the same show time, its errors keep the last good
// order, and its scenes are the sections it names, in its order.
TEST_F(ReloadTest, ANewShowFileTakesOverAtTheSameShowTime) {
  show_.Write("tarnu.plg", "dark\n" + std::string("c = texture(in=level7.png);\noutput = screen(pal=p.pal,xres=2,yres=2,in=c);\n") +
                               "}\nbright\nc = texture(in=level9.png);\noutput = screen(pal=p.pal,xres=2,yres=2,in=c);\n}\n");
  show_.Write("tarnu.show", "music none\nscene dark key d\nscene bright key b at 5\nend at 20\n");
  ply_Session session(true, run_LoadShow());
  session.StartUp();
  session.StartAtTheTop();
  EXPECT_EQ(Shown(), 7);
  for (int ms = 100; ms <= 7000; ms += 100) {
    tim_SetVirtual(ms);
    session.Frame();
  }
  EXPECT_EQ(session.timeline().current, 1);
  EXPECT_EQ(Shown(), 9);

  show_.Write("tarnu.show", "music none\nscene dark key d\nscene bright key b at 10\nend at 20\n");
  session.Reload({.show = true});
  EXPECT_EQ(session.error(), "");
  EXPECT_EQ(session.timeline().current, 0);  // at 7 s the new order plays the dark scene
  EXPECT_EQ(Shown(), 7);

  show_.Write("tarnu.show", "music none\nscene dark\nscene bright at 0:03\nspeed 2 at 3s\n");
  session.Reload({.show = true});
  EXPECT_EQ(session.error(), "tarnu.show:4: error: a time must be a number such as 2 or 0.5, not '3s'");
  EXPECT_EQ(session.order().scenes[1].key, 'b');  // the last good order plays on
}

TEST(PlayOptions, ScenesAreTheShowsOwn) {
  shw_Show file;
  std::vector<shw_Problem> problems;
  ASSERT_TRUE(shw_Parse("scene title.plg key 1\nscene ending.plg at 5\n", file, problems));
  tml_Order order = tml_Compile(file, 176400 * 10);
  const struct {
    const char* scene;
    const char* loop;
    const char* problem;
  } cases[] = {
      {"1", "", ""},
      {"ending", "title.plg", ""},
      {"2", "", "--scene: '2' is no scene of this show (its keys are 1, or a section's name such as title)"},
      {"", "kolmar", "--loop: 'kolmar' is no scene of this show (its keys are 1, or a section's name such as title)"},
  };
  for (const auto& c : cases) {
    ply_Options options;
    options.scene = c.scene;
    options.loop = c.loop;
    EXPECT_EQ(ply_Usage(options, order), c.problem) << c.scene << c.loop;
  }
}

TEST_F(ReloadTest, WithoutKeepingGoingAnErrorEndsTheShowAsBefore) {
  ply_Session session(false, run_LoadShow());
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
    int scene;
    float base, speed;
    int32_t position;
  };
  std::vector<Seen> straight;
  {
    run_SceneTable scenes;
    SilentRoot root;
    for (size_t i = 0; i < tml_BuiltIn().scenes.size(); i++) scenes.Put(int(i), {nullptr, &root});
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
    run_FrameLoop loop(tml_BuiltIn(), scenes, hooks);
    timeline = &loop.timeline();
    testing::internal::CaptureStdout();
    loop.Loop();
    testing::internal::GetCapturedStdout();
  }
  ASSERT_EQ(straight.size(), std::size(checkpoints));
  for (size_t i = 0; i < straight.size(); i++) {
    tml_State state = tml_Run(tml_BuiltIn(), checkpoints[i], kStep);
    EXPECT_EQ(state.timeline.current, straight[i].scene) << checkpoints[i];
    EXPECT_EQ(state.base, straight[i].base) << checkpoints[i];
    EXPECT_EQ(state.speed, straight[i].speed) << checkpoints[i];
    if (state.timeline.playing) {
      EXPECT_EQ(state.position, straight[i].position) << checkpoints[i];
    }
  }
  tim_UseRealClock();
}

TEST(Seek, ScenesStartInRunningOrderAndTheShowHasAnEnd) {
  const tml_Order& order = tml_BuiltIn();
  double previous = -1;
  for (int scene = 0; scene < int(order.scenes.size()); scene++) {
    tml_State start = ply_SceneStart(order, scene);
    EXPECT_EQ(start.timeline.current, scene);
    EXPECT_FALSE(start.ended);
    EXPECT_GT(double(start.now), previous) << scene;
    EXPECT_EQ(start.base, start.now) << scene;  // the scene clock starts with the scene
    previous = start.now;
  }
  EXPECT_NEAR(ply_ShowSeconds(order), 15 + 53710000 / 176400.0, 0.01);
  tml_State clamped = ply_StateAt(order, 1e6);
  EXPECT_FALSE(clamped.ended);
  EXPECT_EQ(clamped.timeline.current, 10);
}

TEST(Seek, ScenesAreNamedByKeyOrSection) {
  const struct {
    const char* text;
    int scene;
  } cases[] = {{"5", 4}, {"panaca", 4}, {"panaca.plg", 4}, {"T", 10}, {"outtro", 10},
               {"0", 9}, {"kino", 9},   {"x", -1},         {"", -1},  {"panaca.pl", -1}};
  for (const auto& c : cases) EXPECT_EQ(tml_FindScene(tml_BuiltIn(), c.text), c.scene) << c.text;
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
