// The show in a real X window on Xvfb: the window's size, its pixels as a screenshot shows them,
// and Escape typed into it ending the show with status 0 after the start-up lines in order.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support.h"

namespace {

bool Installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

struct SmokeCase {
  const char* name;
  const char* options;
  bool music;  // a tarnu.mp3 played on SDL's dummy audio driver; without it --mute is needed
  int width, height;
  bool screenshot = false;  // the options have --watch: the script pauses and takes a screenshot
  bool live = false;        // --live-input: the picture follows a key and the mouse
};

// Every pixel of the grabbed window is one colour (0xRRGGBB).
void ExpectOneColour(const std::string& shot, int width, int height, uint32_t colour, const char* what) {
  ASSERT_EQ(shot.size(), size_t(width) * size_t(height) * 3) << what;
  int wrong = 0;
  for (size_t at = 0; at < shot.size(); at += 3) {
    uint32_t seen = uint32_t(uint8_t(shot[at])) << 16 | uint32_t(uint8_t(shot[at + 1])) << 8 | uint8_t(shot[at + 2]);
    if (seen != colour && wrong++ == 0)
      ADD_FAILURE() << what << ": pixel (" << at / 3 % size_t(width) << ", " << at / 3 / size_t(width) << ") is "
                    << std::hex << seen << ", not " << colour;
  }
  EXPECT_EQ(wrong, 0) << what;
}

class WindowSmokeTest : public testing::TestWithParam<SmokeCase> {};

TEST_P(WindowSmokeTest, ShowsThePaletteColourAndEndsOnEscape) {
  for (const char* program : {"xvfb-run", "xdotool", "ffmpeg"})
    if (!Installed(program))
      GTEST_SKIP() << program << " is not installed, so the real-window test can't run (scripts/setup.sh installs it)";
  const SmokeCase& c = GetParam();
  TempDir show, out;
  // Every pixel of the blank 4 x 4 frame is index 0: 6-bit levels (63, 32, 8) show as (252, 128, 32).
  // Live, the shade is 30 once A has been held (a key value steps to its maximum 1) plus 0 to 20
  // as the pointer goes from the left edge to the right.
  const char* live = "k = key(inc='a,min=0,max=1,step=1);\nm = mouse(min=0,max=20);\n"
                     "output = screen(pal=q.pal,xres=4,yres=4,shade=[k*30+m]);\n";
  WriteShow(show, MakeShowScript(c.live ? live : "output = screen(pal=q.pal,xres=4,yres=4);\n"),
            {{"q.pal", MakePalette(63, 32, 8)}});
  if (c.music) show.Write("tarnu.mp3", MakeMp3(44100, 2, 1.0));
  // Tests run side by side: each looks for a free server number from its own starting point.
  // The real X driver, whatever other tests of this process set for themselves.
  std::string command = "env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy xvfb-run -a -n " + std::to_string(100 + getpid() % 5000) +
                        " -s '-screen 0 2048x1536x24' '" TARNU_WINDOW_SMOKE "' '" TARNU_BINARY "' '" +
                        show.path().string() + "' '" + out.path().string() + "' " + c.options;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  std::string output = ReadFile(out.File("output"));
  std::istringstream size(ReadFile(out.File("size")));
  int width = 0, height = 0;
  ASSERT_TRUE(size >> width >> height) << "no window titled tarnu appeared; the program said:\n" << output;
  EXPECT_EQ(width, c.width);
  EXPECT_EQ(height, c.height);

  // The 4 x 4 frame fills the whole window.
  ExpectOneColour(ReadFile(out.File("shot.rgb")), width, height, 0xFC8020, "first picture");
  if (c.live) {
    // Shade 30: (63, 62, 38); shade 50: (63, 63, 58).
    ExpectOneColour(ReadFile(out.File("shot-key.rgb")), width, height, 0xFCF898, "A held");
    ExpectOneColour(ReadFile(out.File("shot-mouse.rgb")), width, height, 0xFCFCE8, "pointer at the right edge");
  }

  EXPECT_EQ(ReadFile(out.File("status")), "0\n") << output;
  if (c.screenshot) {
    // F2 saved what the window showed, in the palette's colours, beside the show.
    const std::string saved = "tarnu: saved tarnu-0001.png\n";
    size_t at = output.find(saved);
    ASSERT_NE(at, std::string::npos) << output;
    output.erase(at, saved.size());
    // The same bytes as tarnu shot gives of the frame.
    ASSERT_EQ(RunTarnu("shot kolmar.plg " + out.File("shot.png"), show.path()).status, 0);
    EXPECT_EQ(ReadFile(show.File("tarnu-0001.png")), ReadFile(out.File("shot.png")));
  }
  std::string lines = " -> dat_InitFileSystem(tarnu.dat);\n -> mzx_LoadMP3(tarnu.mp3);\n";
  for (const char* section : {"kolmar", "intro", "vlak", "horal", "panaca", "vlek", "baletky", "sachta", "vytah",
                              "kino", "outtro"})
    lines += " -> plg_Compile(" + std::string(section) + ".plg);\n";
  const std::string bannerEnd = ")\n\n";
  size_t start = output.find(bannerEnd);
  ASSERT_NE(start, std::string::npos) << output;
  EXPECT_EQ(output.substr(start + bannerEnd.size()), lines);
}

const SmokeCase kSmokeCases[] = {
    {"WindowWithMusic", "", true, 640, 480},
    {"ScaledAndMuted", "--scale 2 --mute", false, 1280, 960},
    {"WatchedPausedAndShot", "--mute --watch", false, 640, 480, true},
    {"LiveKeysAndMouse", "--mute --live-input", false, 640, 480, false, true},
};

INSTANTIATE_TEST_SUITE_P(Xvfb, WindowSmokeTest, testing::ValuesIn(kSmokeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
