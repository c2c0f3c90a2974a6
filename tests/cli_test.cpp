// The tarnu binary as a user runs it: help texts, and the lines and statuses of a show whose files
// are missing or broken.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/png_writer.h"
#include "tests/support.h"

namespace {

// Every render's output must begin with these characters; the rest of the banner line is not
// compared, because StartTest cuts the output at the first ")\n\n", which ends the banner.
const char* kBanner = "\n\u2591\u2592\u2593 OOP-Kolmar32b (Linux/v1.01 ";

// Both "--help" and "play --help" must list play's options, so the top-level help shows play's
// options as well as the names of the commands.
TEST(Cli, HelpListsTheCommandsAndOptions) {
  TempDir dir;
  RunResult top = RunTarnu("--help", dir.path());
  EXPECT_EQ(top.status, 0);
  for (const char* word : {"play", "render"}) EXPECT_NE(top.output.find(word), std::string::npos) << word;
  for (const char* command : {"--help", "play --help"}) {
    RunResult play = RunTarnu(command, dir.path());
    EXPECT_EQ(play.status, 0);
    for (const char* word : {"--dir", "--fullscreen", "--scale", "--vsync", "--mute"})
      EXPECT_NE(play.output.find(word), std::string::npos) << command << " " << word;
  }
  RunResult render = RunTarnu("render --help", dir.path());
  EXPECT_EQ(render.status, 0);
  for (const char* word : {"OUT", "--dir", "--fps", "--trace"})
    EXPECT_NE(render.output.find(word), std::string::npos) << word;
}

TEST(Cli, BadOptionsAreRefused) {
  TempDir dir;
  // Each argument list must end with a nonzero status, with DISPLAY and WAYLAND_DISPLAY removed
  // from the child's environment; only the status is checked here, not the message.
  for (const char* arguments : {"--no-such-option", "play --scale 0", "--scale two", "play --mute=2 --vsync=x"})
    EXPECT_NE(RunTarnu(arguments, dir.path(), "-u DISPLAY -u WAYLAND_DISPLAY").status, 0) << arguments;
  // Play's options before another command would be dropped without a word.
  RunResult before = RunTarnu("--dir elsewhere bench", dir.path());
  // Besides failing, the message must name both the misplaced option and the command it came
  // before.
  EXPECT_NE(before.status, 0);
  EXPECT_NE(before.output.find("--dir: is an option of 'tarnu play'; give the options of 'bench' after it"),
            std::string::npos)
      << before.output;
}

// The show's start-up lines up to its error, for a directory holding the given files.
struct StartCase {
  // Becomes the suffix of the test's name through the lambda given to INSTANTIATE_TEST_SUITE_P,
  // e.g. MissingArchive.
  const char* name;
  const char* script;   // nullptr: no tarnu.plg
  bool archive;         // write an empty tarnu.dat
  const char* tail;     // what follows the banner
};

// One run of "tarnu render" per StartCase, each in its own empty temporary directory.
class StartTest : public testing::TestWithParam<StartCase> {};

TEST_P(StartTest, EndsWithItsLine) {
  const StartCase& c = GetParam();
  TempDir dir;
  if (c.script) dir.Write("tarnu.plg", c.script);
  if (c.archive) dir.Write("tarnu.dat", MakeArchive({}));
  // The directory holds only what the case wrote: no tarnu.mp3 is ever written, yet the cases with
  // an archive go on past the mzx_LoadMP3 line, so a missing mp3 does not stop a render.
  RunResult result = RunTarnu("render", dir.path());
  // The status must be exactly 1, not just nonzero.
  EXPECT_EQ(result.status, 1);
  // rfind with start 0 can only match at position 0, so this checks that the output begins with
  // the banner.
  ASSERT_EQ(result.output.rfind(kBanner, 0), 0u) << result.output;
  // The + 3 skips the ")\n\n" itself, so tail starts at the first progress line.
  std::string tail = result.output.substr(result.output.find(")\n\n") + 3);
  EXPECT_EQ(tail, c.tail);
}

// Progress lines start with " -> " and the error line with "-> "; a failure shows every step up to
// it, so MissingArchive stops after one line while the others reach plg_Compile.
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

// The lambda turns each case's name into the parameter suffix, giving names such as
// Cli/StartTest.EndsWithItsLine/EmptySection.
INSTANTIATE_TEST_SUITE_P(Cli, StartTest, testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Reads an 8-bit RGB PNG with libpng; empty when it cannot.
std::vector<uint8_t> ReadRgb(const std::string& path, int& width, int& height) {
  // The simplified libpng API needs the struct zeroed before the version is set.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // Setting the format after the header is read asks libpng to convert any source format to 8-bit
  // RGB on finish.
  image.format = PNG_FORMAT_RGB;
  // With PNG_FORMAT_RGB this is width * height * 3 bytes.
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  // Row stride 0 means rows packed one after another; no background or colormap is needed for RGB
  // output.
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  // Width and height are written only on success, so callers must initialize them.
  width = int(image.width), height = int(image.height);
  return rgb;
}

TEST(Cli, ShotWritesTheFrameAsTheDisplayShowsIt) {
  TempDir show, out;
  // The constant c = 5 is passed to the screen as its shade.
  WriteShow(show, "intro.plg\nc = constant(k=5);\noutput = screen(pal=p.pal,xres=16,yres=8,shade=[c]);\n}\n");
  // The run happens inside out, and the show is found through --dir; --raw also writes the frame's
  // palette indices as a PGM.
  RunResult result = RunTarnu("shot intro.plg " + out.File("a.png") + " --raw " + out.File("a.pgm") + " --dir " +
                                  show.path().string() + " --time 0.5 --fps 10",
                              out.path());
  ASSERT_EQ(result.status, 0) << result.output;
  // A successful shot prints nothing at all, not even the banner.
  EXPECT_EQ(result.output, "");
  int width = 0, height = 0;
  std::vector<uint8_t> rgb = ReadRgb(out.File("a.png"), width, height);
  // 16 * 8 pixels times 3 bytes each is 384.
  ASSERT_EQ(rgb.size(), 16u * 8 * 3);
  EXPECT_EQ(width, 16);
  // A blank surface is index 0; palette entry 0 is (0, 1, 2), shaded by 5 and scaled by 4.
  EXPECT_EQ(rgb[0], 20);
  // Following the comment above: (0 + 5) * 4 = 20, (1 + 5) * 4 = 24, (2 + 5) * 4 = 28.
  EXPECT_EQ(rgb[1], 24);
  EXPECT_EQ(rgb[2], 28);
  std::ifstream pgm(out.File("a.pgm"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(pgm)), std::istreambuf_iterator<char>());
  // The raw file holds indices, not colours, so a blank 16 x 8 surface is the P5 header followed
  // by 128 zero bytes.
  EXPECT_EQ(bytes, "P5\n16 8\n255\n" + std::string(16 * 8, '\0'));
}

// Reads a whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A loop feeding a zoomer its own previous frame: each frame zooms the last one (scaled into the
// loop's 256 x 256 picture) with a seed picture laid over it, so frames build on each other.
TEST(Cli, FeedbackThroughALoopBuildsFrameOnFrame) {
  TempDir show, out;
  std::string seed(16, '\0');
  // Of 16 bytes cut into four rows of four, byte 5 is row 1, column 1: one lit pixel in a dark 4 x
  // 4 seed.
  seed[5] = char(200);
  std::vector<std::string> rows;
  for (int r = 0; r < 4; r++) rows.push_back(seed.substr(size_t(r) * 4, 4));
  // l is a loop over z, z zooms m, and m mixes l with the seed, so the screen shows the loop's
  // picture fed back each frame.
  WriteShow(show,
            "intro.plg\nseed = texture(in=s.png);\nl = loop(in=z,type=1);\nz = zoomer(tex=m,x=128,y=128,scale=1800,rot=3);\n"
            "m = mixer(op=8,int=256,in=l,tex=seed);\noutput = screen(pal=p.pal,xres=32,yres=24,in=l);\n}\n",
            {{"s.png", SimplePng(PngHeader(4, 4, 8, 0), Scanlines(rows))}});
  std::vector<std::string> frames;
  // Each time is a separate process; the repeated 0.2 checks that two fresh runs to the same time
  // give identical bytes.
  for (const char* time : {"0", "0.2", "0.2"}) {
    RunResult result = RunTarnu(std::string("shot intro.plg a.png --raw ") + out.File("f.pgm") + " --time " + time +
                                    " --dir " + show.path().string(),
                                out.path());
    ASSERT_EQ(result.status, 0) << result.output;
    frames.push_back(ReadFileBytes(out.File("f.pgm")));
  }
  // The last 32 * 24 = 768 bytes of the PGM are its pixels, so this counts nonzero indices and
  // skips the header.
  auto lit = [](const std::string& pgm) { return std::count_if(pgm.end() - 32 * 24, pgm.end(), [](char c) { return c != 0; }); };
  EXPECT_GT(lit(frames[0]), 0);
  EXPECT_GT(lit(frames[1]), lit(frames[0]));  // the feedback spreads the seed
  EXPECT_EQ(frames[1], frames[2]);            // and does so the same way every time
}

TEST(Cli, ShotOfAMissingSectionFails) {
  TempDir show;
  WriteShow(show, "intro.plg\noutput = screen(pal=p.pal);\n}\n");
  // The run is inside the show directory, so no --dir is needed; a section absent from the script
  // ends the run.
  RunResult result = RunTarnu("shot nothing.plg a.png", show.path());
  EXPECT_EQ(result.status, 1);
  // The output is only the error line, with no banner before it.
  EXPECT_EQ(result.output, "-> Error: plg_Compile(): section 'nothing.plg' is missing or empty !\n");
}

TEST(Cli, ProbePrintsOneLinePerTime) {
  TempDir show;
  WriteShow(show, "intro.plg\nc = constant(k=0.1);\n}\n");
  // Times are printed exactly as given ("1.50" stays "1.50"), each followed by the value to nine
  // significant digits.
  RunResult result = RunTarnu("probe intro.plg c --times 0,1.50,2", show.path());
  EXPECT_EQ(result.status, 0);
  // 0.1 stored as a float prints as 0.100000001 at that precision.
  EXPECT_EQ(result.output, "0 0.100000001\n1.50 0.100000001\n2 0.100000001\n");
  // Without --times a single line is printed, for time 0.
  EXPECT_EQ(RunTarnu("probe intro.plg c", show.path()).output, "0 0.100000001\n");
}

// The trace of the whole running order at a low frame rate: every event in order, each at the
// first frame whose music position lies beyond its threshold.
TEST(Cli, RenderTraceFollowsTheRunningOrder) {
  TempDir show;
  // The MakeShowScript running order is followed; only the screen's line is given here.
  WriteShow(show, MakeShowScript("output = screen(pal=p.pal,xres=4,yres=4);\n"));
  RunResult result = RunTarnu("render --fps 5 --trace", show.path());
  ASSERT_EQ(result.status, 0) << result.output;
  struct Expected {
    const char* event;
    int32_t threshold;
  };
  const Expected expected[] = {
      {"play", -1},           {"scene 2", -1},        {"scene 3", 5471096},   {"scene 4", 9510000},
      {"speed 4", 12247044},  {"speed 2", 12347044},  {"speed 10", 14614604}, {"speed 2", 14714604},
      {"speed 10", 15100020}, {"scene 5", 15350000},  {"scene 6", 21350000},  {"speed 4", 24091000},
      {"speed 2", 24191000},  {"scene 7", 26810000},  {"speed 4", 29517440},  {"speed 2", 29617440},
      {"speed 10", 31183616}, {"speed 2", 31283616},  {"speed 10", 32457764}, {"scene 8", 32763000},
      {"scene 9", 38702000},  {"speed 4", 41388000},  {"speed 2", 41488000},  {"fade", 44129612},
      {"scene 0", 44618000},  {"scene T", 47807448},  {"end", 53710000},
  };
  // The trace lines start after the last progress line, the compile of outtro.plg.
  const std::string lastProgress = "plg_Compile(outtro.plg);\n";
  std::istringstream lines(result.output.substr(result.output.find(lastProgress) + lastProgress.size()));
  // 44100 Hz for 0.2 s is 8820 sample frames, times 2 channels of 2 bytes, so 35280 bytes.
  const int32_t bytesPerFrame = 4 * 8820;  // 200 ms of 44100 Hz stereo 16-bit
  long long frame = 0, playFrame = 0;
  for (const Expected& e : expected) {
    int32_t position;
    std::string event, word;
    // Each line is a frame number, a music position, and the event's words.
    ASSERT_TRUE(lines >> frame >> position >> word) << e.event;
    // getline keeps the leading space, so "scene" + " 2" rebuilds "scene 2", and for "play" the
    // rest is empty.
    std::getline(lines, event);
    event = word + event;
    EXPECT_EQ(event, e.event);
    // Both play and scene 2 carry -1: neither has a threshold, and both must come at frame 77,
    // which becomes the base for later positions.
    if (e.threshold < 0) {
      // 15 s of scene '1' at 5 frames a second, counted from the start-up frame's end.
      EXPECT_EQ(frame, 77);
      playFrame = frame;
      continue;
    }
    // Scene 3's threshold 5471096 lies between 155 * 35280 = 5468400 and 156 * 35280 = 5503680, so
    // it must appear 156 frames after play at position 5503680.
    EXPECT_EQ(position, (frame - playFrame) * bytesPerFrame) << e.event;
    EXPECT_GT(position, e.threshold) << e.event;
    // Together with the check above: the position is the first whole frame's worth of bytes beyond
    // the threshold, not a later one.
    EXPECT_LE(position - bytesPerFrame, e.threshold) << e.event;
  }
  // No lines may follow the end event.
  EXPECT_FALSE(lines >> frame);
}

TEST(Cli, BenchTimesEverySection) {
  TempDir show;
  WriteShow(show, MakeShowScript("output = screen(pal=p.pal,xres=8,yres=6);\n"));
  RunResult json = RunTarnu("bench --frames 3 --json", show.path());
  ASSERT_EQ(json.status, 0) << json.output;
  // The JSON must begin with the first section, kolmar.plg, at the 8 x 6 size the screen was
  // given.
  EXPECT_EQ(json.output.rfind("{\"sections\": [{\"section\": \"kolmar.plg\", \"width\": 8, \"height\": 6, ", 0), 0u)
      << json.output;
  size_t sections = 0;
  // The key "sections" does not match "\"section\":", because its quote comes one character later;
  // at++ moves past each match so it is not found again.
  for (size_t at = 0; (at = json.output.find("\"section\":", at)) != std::string::npos; at++) sections++;
  // One entry for each of the 11 sections of the show script.
  EXPECT_EQ(sections, 11u);
  EXPECT_NE(json.output.find("\"startup_ms\": "), std::string::npos);
  EXPECT_NE(json.output.find("\"mixer_kernels\": \""), std::string::npos) << json.output;
  RunResult table = RunTarnu("bench --frames 3", show.path());
  // Without --json a table is printed, with the section name padded to a fixed column before its
  // width x height.
  EXPECT_NE(table.output.find("outtro.plg          8x6"), std::string::npos) << table.output;
}

TEST(Cli, PlayWithoutADisplayEndsBeforeTheArchiveNamingRender) {
  TempDir show;
  // SDL_VIDEODRIVER is removed too, so no video driver is forced either.
  RunResult result = RunTarnu("play", show.path(), "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
  EXPECT_EQ(result.status, 1);
  // The message starts the output, with no banner before it, so play ends before opening the
  // archive.
  EXPECT_EQ(result.output.rfind("tarnu: no display to play on (", 0), 0u) << result.output;
  EXPECT_NE(result.output.find("'tarnu render'"), std::string::npos) << result.output;
  // The only newline is the last character: the whole message is one line.
  EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << result.output;
}

}  // namespace
