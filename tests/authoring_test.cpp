// What an author meets on the command line: usage mistakes end with one line and status 2, the
// version, tarnu check's report and status, a numbered sequence of shots, and the line a render
// without a video file ends with.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "tests/support.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One section whose picture brightens with its scene time, so that every shot differs.
constexpr const char* kScene = "kolmar.plg\nt = oscilator(fce=4,freq=1);\noutput = screen(pal=p.pal,xres=4,yres=4,shade=[t*10]);\n}\n";

struct UsageCase {
  const char* arguments;
  const char* line;  // all the program prints
};

class UsageTest : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageTest, OneLineAndStatus2) {
  TempDir dir;
  WriteShow(dir, kScene);
  RunResult result = RunTarnu(GetParam().arguments, dir.path());
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.output, GetParam().line);
}

const UsageCase kUsageCases[] = {
    {"--no-such-option", "tarnu: The following argument was not expected: --no-such-option; see tarnu --help\n"},
    {"shot kolmar.plg out.png --time 1s", "tarnu: --time: '1s' is not a number; see tarnu --help\n"},
    {"render --fps fast", "tarnu: --fps: 'fast' is not a number; see tarnu --help\n"},
    {"bench --frames 2.5", "tarnu: --frames: '2.5' is not a whole number; see tarnu --help\n"},
    {"--scale two", "tarnu: --scale: 'two' is not a whole number; see tarnu --help\n"},
    {"probe kolmar.plg t --times 1,x", "tarnu: --times: 'x' is not a number; see tarnu --help\n"},
    {"shot", "tarnu: SECTION is required; see tarnu --help\n"},
    {"shot kolmar.plg out.jpg", "tarnu shot: the picture's name must end in .png: 'out.jpg'\n"},
    {"shot kolmar.plg out.png --frames 3",
     "tarnu shot: --frames needs a %d in 'out.png' for the picture's number, e.g. shot_%03d.png\n"},
    {"shot kolmar.plg out_%d_%d.png", "tarnu shot: 'out_%d_%d.png' has more than one %d\n"},
    {"shot kolmar.plg out_%d.png --frames 3 --every 0.01",
     "tarnu shot: --every must be at least one frame apart: 1/FPS seconds (--fps 50)\n"},
    {"render --seconds 3", "tarnu render: --seconds and --music go with --section\n"},
    {"render --section kolmar.plg --trace",
     "tarnu render: --trace follows the running order of the whole show, not a section\n"},
};

INSTANTIATE_TEST_SUITE_P(Authoring, UsageTest, testing::ValuesIn(kUsageCases));

TEST(Authoring, Version) {
  TempDir dir;
  RunResult result = RunTarnu("--version", dir.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "tarnu 1.01\n");
}

// The frames of a sequence are the frames single shots at those times save.
TEST(Authoring, ShotSequenceIsNumberedFromOne) {
  TempDir dir, out;
  WriteShow(dir, kScene);
  RunResult sequence = RunTarnu("shot kolmar.plg " + out.File("seq_%02d.png") +
                                    " --frames 3 --every 0.5 --time 1 --fps 10 --dir " + dir.path().string(),
                                out.path());
  ASSERT_EQ(sequence.status, 0) << sequence.output;
  EXPECT_EQ(sequence.output, "");
  EXPECT_FALSE(std::filesystem::exists(out.File("seq_00.png")));
  EXPECT_FALSE(std::filesystem::exists(out.File("seq_04.png")));
  const char* times[] = {"1", "1.5", "2"};
  for (int i = 0; i < 3; i++) {
    std::string single = out.File("single.png");
    ASSERT_EQ(RunTarnu("shot kolmar.plg " + single + " --time " + times[i] + " --fps 10 --dir " + dir.path().string(),
                       out.path())
                  .status,
              0);
    std::string numbered = out.File("seq_0" + std::to_string(i + 1) + ".png");
    EXPECT_EQ(ReadFile(numbered), ReadFile(single)) << numbered;
  }
  EXPECT_NE(ReadFile(out.File("seq_01.png")), ReadFile(out.File("seq_03.png")));
}

// Without a video file the render ends with one line: frames, the length rendered, the wall time.
TEST(Authoring, RenderWithoutVideoSumsUp) {
  TempDir dir;
  WriteShow(dir, kScene);
  RunResult section = RunTarnu("render --section kolmar.plg --seconds 2 --fps 10 --hash", dir.path());
  ASSERT_EQ(section.status, 0) << section.output;
  std::regex lines(R"(((\d+ [0-9a-f]{16}\n){20})tarnu: 20 frames, 2\.0 s of section 'kolmar\.plg', rendered in \d+\.\d s\n)");
  EXPECT_TRUE(std::regex_match(section.output, lines)) << section.output;

  TempDir show;
  WriteShow(show, MakeShowScript("output = screen(pal=p.pal,xres=4,yres=4);\n"));
  RunResult whole = RunTarnu("render --fps 2", show.path());
  ASSERT_EQ(whole.status, 0) << whole.output;
  // The folder has no music: the last line says the render went without it.
  EXPECT_TRUE(std::regex_search(
      whole.output, std::regex(R"(\ntarnu: 641 frames, 320\.5 s of show, rendered in \d+\.\d s without music \(can't read 'tarnu\.mp3'\)\n$)")))
      << whole.output;
}

// tarnu check: the findings, a last line that counts them, and the status their severity gives.
TEST(Authoring, CheckReportsAndCounts) {
  TempDir dir;
  WriteShow(dir, "kolmar.plg\nt = oscilator(fce=4,freq=1);\noutput = screen(pal=p.pal,shade=[t * 2]);\n}\n");
  RunResult warned = RunTarnu("check kolmar.plg", dir.path());
  EXPECT_EQ(warned.status, 0);
  EXPECT_EQ(warned.output,
            "tarnu.plg:3: warning: section 'kolmar.plg', label 'output': a space ends the parameter list: the "
            "expression is read as '[t' and '* 2]' is not read; write [t*2]\n"
            "checked 1 section: no errors, 1 warning\n");
  EXPECT_EQ(RunTarnu("check --strict kolmar.plg", dir.path()).status, 1);

  TempDir elsewhere;
  RunResult all = RunTarnu("check --dir " + dir.path().string(), elsewhere.path());
  EXPECT_EQ(all.status, 1);
  EXPECT_NE(all.output.find(dir.path().string() + "/tarnu.plg: error: section 'intro.plg': no line of the script "
                                                  "begins with 'intro.plg': the section is missing\n"),
            std::string::npos)
      << all.output;
  EXPECT_NE(all.output.find("\nchecked 11 sections: 10 errors, 1 warning\n"), std::string::npos) << all.output;

  TempDir clean;
  WriteShow(clean, MakeShowScript("output = screen(pal=p.pal);\n"));
  RunResult passed = RunTarnu("check", clean.path());
  EXPECT_EQ(passed.status, 0);
  EXPECT_EQ(passed.output, "checked 11 sections: no errors, no warnings\n");
}

}  // namespace
