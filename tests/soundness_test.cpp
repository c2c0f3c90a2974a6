// Damaged shows: every cut of a show's archive and script (truncated at evenly spaced lengths, one
// byte changed at evenly spaced places) either runs the whole show or ends it with one error line
// and status 1 -- never a crash, a hang or an allocation without bound. The show runs in this
// process on the virtual clock at one frame a second; TARNU_CUT_SHOW=DIR runs the same over another
// show folder (the real one: build/show) instead of the small one below.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/runner.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/fatal.h"
#include "platform/recorder.h"
#include "tests/png_writer.h"
#include "tests/support.h"

namespace {

constexpr int kCuts = 200;

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A small show that reads a palette, a grey and a truecolour picture, with expressions and every
// kind of input: the same four lines in all eleven sections.
void WriteSmallShow(const TempDir& dir) {
  std::string grey = SimplePng(PngHeader(4, 2, 8, 0), Scanlines({std::string("\x10\x20\x30\x40"), std::string("\x50\x60\x70\x80")}));
  std::string rgb = SimplePng(PngHeader(2, 1, 8, 2), Scanlines({std::string("\xff\x00\x00\x00\x00\xff", 6)}));
  WriteShow(dir,
            MakeShowScript("t = texture(in=grey.png);\nosc = oscilator(freq=0.3,amp=64);\n"
                           "z = zoomer(tex=t,rot=[osc*2],scale=[300+osc]);\n"
                           "m = mixer(tex=c,in=z,op=4,int=[osc+64]);\nc = texture(in=rgb.png);\n"
                           "output = screen(in=m,xres=16,yres=12,pal=p.pal,shade=[osc%4]);\n"),
            {{"grey.png", grey}, {"rgb.png", rgb}});
}

// How one run of a show ended.
struct Outcome {
  bool ran = false;  // the show reached its end
  std::string line;  // or the error's line
  int status = 0;
};

// Runs the show in dir, as tarnu render does without an output.
Outcome RunShow(const std::filesystem::path& dir) {
  std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  FrameRecorder console;
  scr_SetBackend(&console);
  tim_UseVirtualClock();
  tim_StartScene(0);
  int64_t shown = 0;
  run_Hooks hooks;
  hooks.frameShown = [&] { tim_SetVirtual(double(++shown) * 1000.0); };
  Outcome outcome;
  testing::internal::CaptureStdout();
  try {
    outcome.ran = run_PlayShow(hooks) == 0;
  } catch (const FatalError& error) {
    outcome.line = error.what();
    outcome.status = error.status();
  }
  testing::internal::GetCapturedStdout();
  scr_SetBackend(nullptr);
  std::filesystem::current_path(here);
  return outcome;
}

// One error line: "-> Error: ... !" (after the two empty lines of an error while frames are made).
bool IsOneErrorLine(const std::string& line) {
  std::string rest = line.starts_with("\n\n") ? line.substr(2) : line;
  return rest.starts_with("-> Error: ") && rest.ends_with(" !\n") && rest.find('\n') == rest.size() - 1;
}

class CutShowTest : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const char* other = std::getenv("TARNU_CUT_SHOW");
    if (other) {
      for (const char* file : {"tarnu.plg", "tarnu.dat"}) show_.Write(file, ReadBytes(std::filesystem::path(other) / file));
    } else {
      WriteSmallShow(show_);
    }
    file_ = show_.File(GetParam());
    original_ = ReadBytes(file_);
    ASSERT_FALSE(original_.empty());
    Outcome whole = RunShow(show_.path());
    ASSERT_TRUE(whole.ran) << whole.line;
  }

  // Runs the show with the file replaced by bytes; checks how it ended.
  void Expect(const std::string& bytes, const std::string& what) {
    show_.Write(GetParam(), bytes);
    Outcome outcome = RunShow(show_.path());
    if (outcome.ran) {
      ran_++;
    } else {
      EXPECT_EQ(outcome.status, 1) << what;
      EXPECT_TRUE(IsOneErrorLine(outcome.line)) << what << ": " << outcome.line;
      stopped_++;
    }
  }

  TempDir show_;
  std::string file_, original_;
  int ran_ = 0, stopped_ = 0;
};

TEST_P(CutShowTest, TruncatedRunsOrStopsWithOneLine) {
  for (int k = 0; k < kCuts; k++) {
    size_t length = original_.size() * size_t(k) / kCuts;
    Expect(original_.substr(0, length), "cut at " + std::to_string(length));
  }
  RecordProperty("ran", ran_);
  RecordProperty("stopped", stopped_);
}

TEST_P(CutShowTest, OneByteChangedRunsOrStopsWithOneLine) {
  for (int k = 0; k < kCuts; k++) {
    size_t at = (original_.size() - 1) * size_t(k) / (kCuts - 1);
    std::string bytes = original_;
    bytes[at] = char(bytes[at] ^ (k % 2 ? 0xff : 0x5a));
    Expect(bytes, "byte " + std::to_string(at) + " changed");
  }
  RecordProperty("ran", ran_);
  RecordProperty("stopped", stopped_);
}

INSTANTIATE_TEST_SUITE_P(Soundness, CutShowTest, testing::Values("tarnu.dat", "tarnu.plg"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "tarnu.dat" ? std::string("Archive") : std::string("Script");
                         });

}  // namespace
