// The show file: show files next to the trace their running order gives on a virtual clock, or
// the located error they give; the built-in order against demo/tarnu.show; a twelve-scene show
// written in bars and beats; and a show that ends with its music, with the music at 22,050 Hz mono
// and at 48,000 Hz stereo, run by the program.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/timeline.h"
#include "platform/clock.h"
#include "platform/show_file.h"
#include "tests/support.h"

namespace {

constexpr int32_t kMusicEnd = 10 * 176400;  // the music of the table's shows lasts 10 s

// The order a show file's text gives, or the formatted problems.
struct Read {
  tml_Order order;
  std::vector<std::string> problems;
  bool ok = false;
};

Read ReadShow(const std::string& text) {
  Read read;
  shw_Show show;
  std::vector<shw_Problem> problems;
  read.ok = shw_Parse(text, show, problems);
  for (const shw_Problem& problem : problems) read.problems.push_back(shw_Format("tarnu.show", problem));
  if (read.ok) read.order = tml_Compile(show, kMusicEnd);
  return read;
}

// "<frame> <position> <event>" for every event of the order, run as the show runs it: a frame
// every 1000 / fps ms of the clock, the music following the clock from its start, every scene
// there.
std::vector<std::string> Trace(const tml_Order& order, double fps = 10) {
  float savedBase = tim_Base, savedSpeed = tim_Speed;
  tim_StartScene(0);
  std::vector<std::string> lines;
  Timeline timeline;
  double playMs = 0;
  int64_t frame = 0;
  auto observe = [&](const Timeline& state, const tml_Event& event) {
    if (event.kind == tml_Event::Play) playMs = frame * 1000 / fps;
    lines.push_back(std::to_string(frame) + " " + std::to_string(state.position) + " " + tml_Describe(order, event));
  };
  for (bool goesOn = true; goesOn && frame < 1000000;) {
    frame++;
    float now = float(frame * 1000 / fps);
    int32_t position = timeline.playing ? tml_MusicPosition(now, playMs) : 0;
    goesOn = tml_Step(order, timeline, now, position, [](int) { return true; }, observe);
  }
  tim_Base = savedBase, tim_Speed = savedSpeed;
  return lines;
}

struct ShowCase {
  const char* name;
  const char* text;
  std::vector<std::string> expected;  // the trace, or the problems of a show that is refused
};

class ShowFileTest : public testing::TestWithParam<ShowCase> {};

TEST_P(ShowFileTest, GivesItsTraceOrItsErrors) {
  const ShowCase& c = GetParam();
  Read read = ReadShow(c.text);
  if (read.ok) {
    EXPECT_EQ(Trace(read.order), c.expected) << "problems: " << testing::PrintToString(read.problems);
  } else {
    EXPECT_EQ(read.problems, c.expected);
  }
}

// At 10 frames a second a frame is 100 ms, 17,640 bytes of music.
const ShowCase kShowCases[] = {
    {"OneSceneToTheMusicsEnd", "scene a\n", {"1 0 play", "102 1781640 end"}},
    {"LeadInThenTheMusicWithTheSecondScene",
     "# two scenes and a lead-in\nlead-in 1.5\nscene title key 1\nscene intro.plg at 0:00\nend at 0.5\n",
     {"16 0 play", "16 0 scene intro", "22 105840 end"}},
    {"StartsFromLengths",
     "scene a for 2\nscene b key B for 0:01.5\nscene c\nend at 4\n",
     {"1 0 play", "22 370440 scene B", "37 635040 scene c", "42 723240 end"}},
    {"SpeedsAndAFade",
     "scene a\nscene b at 1\nspeed 4 at 0.5\nspeed 2 at 0.55\nfade at 2 over 1   # b slows down\nend at 3\n",
     {"1 0 play", "7 105840 speed 4", "7 105840 speed 2", "12 194040 scene b", "22 370440 fade", "32 546840 end"}},
    {"BarsAndBeats",
     "meter 3\ntempo 60 first-beat 0.5\nscene a\nscene b at bar 2\nscene c at bar 2 beat 3\nend at beat 9\n",
     {"1 0 play", "37 635040 scene b", "57 987840 scene c", "87 1517040 end"}},
    {"UnknownWord", "scnee a\n", {"tarnu.show:1: error: unknown word 'scnee' (did you mean 'scene'?)"}},
    {"NoScene", "title A show\n", {"tarnu.show: error: no scene: a show needs at least one 'scene SECTION' line"}},
    {"TimesRunBackwards",
     "scene a\nscene b at 5\nscene c at 0:04\n",
     {"tarnu.show:3: error: scene 'c' starts at 4.000 s, not after the scene before it (5.000 s): times run "
      "backwards"}},
    {"SpeedsRunBackwards",
     "scene a\nspeed 2 at 3\nspeed 1 at 2\n",
     {"tarnu.show:3: error: this speed change comes before the one on line 2: times run backwards"}},
    {"BeatsWithoutATempo", "scene a\nscene b at bar 3\n",
     {"tarnu.show:2: error: 'bar' needs a tempo: put a line such as 'tempo 120' above it"}},
    {"NotANumber", "scene a\nscene b at 3s\n",
     {"tarnu.show:2: error: a time must be a number such as 2 or 0.5, not '3s'"}},
    {"NoStart", "scene a\nscene b\n",
     {"tarnu.show:2: error: scene 'b' needs its start ('at TIME') or the length of the scene before it ('for "
      "LENGTH')"}},
    {"FirstSceneLater", "scene a at 2\n",
     {"tarnu.show:1: error: the first scene starts the show; to play it before the music, give a lead-in"}},
    {"KeyTaken", "scene a key 1\nscene b key 1 at 2\n",
     {"tarnu.show:2: error: the key '1' is taken by the scene on line 1"}},
    {"GivenTwice", "title a\ntitle b\nscene a\n", {"tarnu.show:2: error: 'title' is given twice (first on line 1)"}},
    {"MusicOutsideTheFolder", "music ../secret.mp3\nscene a\n",
     {"tarnu.show:1: error: the music must be a file in the show's folder, not '../secret.mp3'"}},
    {"EndBeforeTheLastScene", "scene a\nscene b at 3\nend at 2\n",
     {"tarnu.show:3: error: the show ends at 2.000 s, before its last scene starts (3.000 s)"}},
    {"SceneOption", "scene a\nscene b at 2 fro 3\n",
     {"tarnu.show:2: error: a scene takes 'key K', 'at TIME' and 'for LENGTH' once each, not 'fro' (did you mean "
      "'for'?)"}},
    {"MinutesBeyondRange", "scene a\nscene b at 99999999999999999999999:00\n",
     {"tarnu.show:2: error: a time must lie within three hours, not '99999999999999999999999:00'"}},
    {"LengthsBeyondThreeHours", "scene a for 130:00\nscene b for 60:00\nscene c\n",
     {"tarnu.show:3: error: scene 'c' starts at 11400.000 s, beyond three hours"}},
    {"EndBeyondThreeHours", "scene a for 130:00\nscene b for 60:00\n",
     {"tarnu.show:2: error: the show ends at 11400.000 s, beyond three hours"}},
    {"EventsAfterTheEnd", "scene a\nspeed 2 at 5\nend at 4\n", {"1 0 play", "42 723240 end"}},
};

INSTANTIATE_TEST_SUITE_P(Show, ShowFileTest, testing::ValuesIn(kShowCases),
                         [](const testing::TestParamInfo<ShowCase>& info) { return info.param.name; });

TEST(ShowFile, AWarningComesWithALine) {
  Read read = ReadShow("scene a\nspeed 2 at 5\nend at 4\n");
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.problems, std::vector<std::string>{"tarnu.show:2: warning: this speed change comes after the show's end"});
}

// demo/tarnu.show writes the built-in order out: the same rules, scenes and ends, and so the same
// trace at any frame rate.
TEST(ShowFile, TheDemosFileIsTheBuiltInOrder) {
  shw_Show show;
  std::vector<shw_Problem> problems;
  ASSERT_TRUE(shw_Load(TARNU_DEMO_SHOW, show, problems)) << testing::PrintToString(problems.size());
  EXPECT_TRUE(problems.empty());
  tml_Order file = tml_Compile(show, 0);
  const tml_Order& builtIn = tml_BuiltIn();
  ASSERT_EQ(file.scenes.size(), builtIn.scenes.size());
  for (size_t i = 0; i < file.scenes.size(); i++) {
    EXPECT_EQ(file.scenes[i].section, builtIn.scenes[i].section);
    EXPECT_EQ(file.scenes[i].name, builtIn.scenes[i].name);
  }
  ASSERT_EQ(file.rules.size(), builtIn.rules.size());
  for (size_t i = 0; i < file.rules.size(); i++) {
    const tml_Rule &a = file.rules[i], &b = builtIn.rules[i];
    EXPECT_TRUE(a.kind == b.kind && a.threshold == b.threshold && a.scene == b.scene && a.speed == b.speed &&
                a.perMs == b.perMs && a.index == b.index)
        << "rule " << i << " at " << a.threshold;
  }
  EXPECT_EQ(file.leadIn, builtIn.leadIn);
  EXPECT_EQ(file.playScene, builtIn.playScene);
  EXPECT_EQ(file.end, builtIn.end);
  for (double fps : {10.0, 60.0, 1.0}) EXPECT_EQ(Trace(file, fps), Trace(builtIn, fps)) << fps;
}

// The example at the top of docs/show-format.md reads clean and runs its scenes in order.
TEST(ShowFile, TheDocsExampleReads) {
  std::ifstream docs(TARNU_SHOW_DOCS);
  std::string text((std::istreambuf_iterator<char>(docs)), std::istreambuf_iterator<char>());
  size_t start = text.find("```\n"), end = text.find("```\n", start + 4);
  ASSERT_NE(end, std::string::npos);
  Read read = ReadShow(text.substr(start + 4, end - start - 4));
  ASSERT_TRUE(read.ok) << testing::PrintToString(read.problems);
  EXPECT_TRUE(read.problems.empty()) << testing::PrintToString(read.problems);
  std::string scenes;
  for (const std::string& line : Trace(read.order))
    if (line.find(" scene ") != std::string::npos) scenes += line.back();
  EXPECT_EQ(scenes, "234");
}

// Twelve scenes of eight bars each at 126 beats a minute, the first beat half a second in: every
// switch lands on the first frame past its bar's downbeat.
TEST(ShowFile, TwelveScenesInBarsAndBeats) {
  std::string text = "tempo 126 first-beat 0:00.5\n";
  for (int i = 0; i < 12; i++)
    text += "scene s" + std::to_string(i) + (i ? " at bar " + std::to_string(1 + 8 * i) : "") + "\n";
  text += "end at bar 97\n";
  Read read = ReadShow(text);
  ASSERT_TRUE(read.ok) << testing::PrintToString(read.problems);
  std::vector<std::string> trace = Trace(read.order, 60);
  ASSERT_EQ(trace.size(), 13u);
  for (int i = 1; i < 12; i++) {
    double downbeat = 0.5 + 8 * 4 * i * 60 / 126.0;
    int32_t threshold = shw_Position(downbeat);
    std::string line = trace[size_t(i)];
    int32_t position = std::stoi(line.substr(line.find(' ') + 1));
    EXPECT_GT(position, threshold) << line;
    EXPECT_LE(position, threshold + 176400 / 60 + 4) << line;
    EXPECT_TRUE(line.ends_with("scene s" + std::to_string(i))) << line;
  }
  EXPECT_TRUE(trace.back().ends_with("end"));
}

// A show that ends where its music ends, run by the program with the music at other rates and
// channel counts: the same switches and the same end, the music's length taken at 44,100 Hz.
TEST(ShowFile, MusicAtOtherRatesEndsTheShowAtTheSameTime) {
  std::vector<std::string> traces;
  for (auto [rate, channels] : {std::pair{22050, 1}, std::pair{48000, 2}, std::pair{44100, 2}}) {
    TempDir dir;
    WriteShow(dir, "a.plg\noutput = screen(pal=p.pal,xres=4,yres=4);\n}\nb.plg\n<a.plg>\n}\n");
    dir.Write("song.mp3", MakeMp3(rate, channels, 3.01));  // ends inside a frame of 50 ms
    dir.Write("tarnu.show", "music song.mp3\nscene a\nscene b at 1.5\n");
    RunResult run = RunTarnu("render --trace --fps 20", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    traces.push_back(run.output.substr(0, run.output.find("tarnu:")));
  }
  EXPECT_EQ(traces[0], traces[1]);
  EXPECT_EQ(traces[0], traces[2]);
  EXPECT_NE(traces[0].find("33 273420 scene b"), std::string::npos) << traces[0];
  EXPECT_NE(traces[0].find("63 538020 end"), std::string::npos) << traces[0];
}

}  // namespace
