// The tarnu binary as a user runs it: help texts, and the lines and statuses of a show whose files
// are missing or broken.
#include <gtest/gtest.h>

#include <string>

#include "tests/support.h"

namespace {

const char* kBanner = "\n\u2591\u2592\u2593 OOP-Kolmar32b (Linux/v1.01 ";

TEST(Cli, HelpListsTheCommandsAndOptions) {
  TempDir dir;
  RunResult top = RunTarnu("--help", dir.path());
  EXPECT_EQ(top.status, 0);
  for (const char* word : {"play", "render"}) EXPECT_NE(top.output.find(word), std::string::npos) << word;
  RunResult render = RunTarnu("render --help", dir.path());
  EXPECT_EQ(render.status, 0);
  for (const char* word : {"OUT", "--dir", "--fps", "--trace"})
    EXPECT_NE(render.output.find(word), std::string::npos) << word;
}

TEST(Cli, UnknownOptionIsRefused) {
  TempDir dir;
  EXPECT_NE(RunTarnu("--no-such-option", dir.path()).status, 0);
}

// The show's start-up lines up to its error, for a directory holding the given files.
struct StartCase {
  const char* name;
  const char* script;   // nullptr: no tarnu.plg
  bool archive;         // write an empty tarnu.dat
  const char* tail;     // what follows the banner
};

class StartTest : public testing::TestWithParam<StartCase> {};

TEST_P(StartTest, EndsWithItsLine) {
  const StartCase& c = GetParam();
  TempDir dir;
  if (c.script) dir.Write("tarnu.plg", c.script);
  if (c.archive) dir.Write("tarnu.dat", MakeArchive({}));
  RunResult result = RunTarnu("render", dir.path());
  EXPECT_EQ(result.status, 1);
  ASSERT_EQ(result.output.rfind(kBanner, 0), 0u) << result.output;
  std::string tail = result.output.substr(result.output.find(")\n\n") + 3);
  EXPECT_EQ(tail, c.tail);
}

const StartCase kStartCases[] = {
    {"MissingArchive", "kolmar.plg\n}\n", false,
     " -> dat_InitFileSystem(tarnu.dat);\n-> Error: dat_InitFileSystem(): can't open 'tarnu.dat' !\n"},
    {"MissingScript", nullptr, true,
     " -> dat_InitFileSystem(tarnu.dat);\n -> mzx_LoadMP3(tarnu.mp3);\n -> plg_Compile(kolmar.plg);\n"
     "-> Error: plg_Compile(): can't open script 'tarnu.plg' !\n"},
    {"EmptySection", "kolmar.plg\n}\n", true,
     " -> dat_InitFileSystem(tarnu.dat);\n -> mzx_LoadMP3(tarnu.mp3);\n -> plg_Compile(kolmar.plg);\n"
     "-> Error: plg_Compile(): section 'kolmar.plg' is missing or empty !\n"},
    {"NoOutputLabel", "kolmar.plg\na: screen();\n}\n", true,
     " -> dat_InitFileSystem(tarnu.dat);\n -> mzx_LoadMP3(tarnu.mp3);\n -> plg_Compile(kolmar.plg);\n"
     "-> Error: plg_Get(): label 'output' doesn't exists !\n"},
    {"TypeWordIsCaseSensitive", "kolmar.plg\noutput: Screen();\n}\n", true,
     " -> dat_InitFileSystem(tarnu.dat);\n -> mzx_LoadMP3(tarnu.mp3);\n -> plg_Compile(kolmar.plg);\n"
     "-> Error: plg_Get(): plugin 'Screen' doesn't exists !\n"},
    {"TypeWordIsWhole", "kolmar.plg\noutput: loops();\n}\n", true,
     " -> dat_InitFileSystem(tarnu.dat);\n -> mzx_LoadMP3(tarnu.mp3);\n -> plg_Compile(kolmar.plg);\n"
     "-> Error: plg_Get(): plugin 'loops' doesn't exists !\n"},
};

INSTANTIATE_TEST_SUITE_P(Cli, StartTest, testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
