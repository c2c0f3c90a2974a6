// Rendering the show to a video file through ffmpeg: the streams and length of the result, and
// the failures that must leave no file under the output's name.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support.h"

namespace {

bool HaveFfmpeg() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0 && std::system("ffprobe -version >/dev/null 2>&1") == 0; }

// A show with a tone of the given length as its music (the show itself lasts 320.5 s).
void WriteMusicalShow(const TempDir& show, int musicSeconds = 330) {
  WriteShow(show, MakeShowScript("output = screen(pal=p.pal,xres=32,yres=24);\n"));
  std::string command = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i sine=frequency=330:duration=" +
                        std::to_string(musicSeconds) + " -c:a libmp3lame -b:a 32k '" + show.File("tarnu.mp3") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

std::string Probe(const std::string& file) {
  TempDir here;
  RunResult result{0, ""};
  std::string command = "ffprobe -v error -show_entries stream=codec_type,nb_frames,width,height,duration -show_entries "
                        "format=duration -of compact=p=0 '" + file + "' > '" + here.File("probe") + "'";
  if (std::system(command.c_str()) != 0) return "";
  std::ifstream in(here.File("probe"));
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The duration on the line that starts with `line` ("codec_type=video", "duration=" for the file).
double Seconds(const std::string& probe, const std::string& line) {
  size_t start = probe.starts_with(line) ? 0 : probe.find("\n" + line);
  if (start == std::string::npos) return 0;
  size_t at = probe.find("duration=", start);
  return at == std::string::npos ? 0 : std::stod(probe.substr(at + 9));
}

// Music longer than the show is cut where the show ends; music shorter than the show is followed by
// silence: the video holds every frame either way.
class VideoLengthTest : public testing::TestWithParam<int> {};

TEST_P(VideoLengthTest, RenderHasPictureAndSoundForTheWholeShow) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  TempDir show, out;
  WriteMusicalShow(show, GetParam());
  RunResult result = RunTarnu("render " + out.File("show.mp4") + " --fps 2 --dir " + show.path().string(), out.path());
  ASSERT_EQ(result.status, 0) << result.output;
  // At 2 frames a second the music starts after frame 32 (scene time 15.5 s > 15 s), at 16 s of
  // video, and the show ends after frame 641, the first whose position passes 53,710,000 bytes.
  EXPECT_NE(result.output.find("tarnu: wrote " + out.File("show.mp4") + ": 641 frames"), std::string::npos)
      << result.output;
  std::string probe = Probe(out.File("show.mp4"));
  EXPECT_NE(probe.find("codec_type=video|width=640|height=480|"), std::string::npos) << probe;
  EXPECT_NE(probe.find("nb_frames=641"), std::string::npos) << probe;
  EXPECT_NEAR(Seconds(probe, "codec_type=video"), 320.5, 0.1) << probe;
  EXPECT_NEAR(Seconds(probe, "codec_type=audio"), 320.5, 0.1) << probe;
  EXPECT_NEAR(Seconds(probe, "duration="), 320.5, 0.1) << probe;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 1);  // no leftovers
}

// One section alone: as long as asked, silent unless the music is asked for, and then from where it
// is asked to start, as long as the picture.
TEST(Video, SectionAloneForItsSeconds) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  TempDir show, out;
  WriteMusicalShow(show, 20);
  show.Write("tarnu.plg", "intro.plg\noutput = screen(pal=p.pal,xres=32,yres=24);\n}\n");
  RunResult silent = RunTarnu("render " + out.File("a.mp4") + " --section intro.plg --seconds 3 --fps 10 --dir " +
                                  show.path().string(),
                              out.path());
  ASSERT_EQ(silent.status, 0) << silent.output;
  std::string probe = Probe(out.File("a.mp4"));
  EXPECT_NE(probe.find("nb_frames=30"), std::string::npos) << probe;
  EXPECT_NEAR(Seconds(probe, "codec_type=video"), 3.0, 0.05) << probe;
  EXPECT_EQ(probe.find("codec_type=audio"), std::string::npos) << probe;

  RunResult music = RunTarnu("render " + out.File("b.mp4") + " --section intro.plg --seconds 3 --fps 10 --music 18 --dir " +
                                 show.path().string(),
                             out.path());
  ASSERT_EQ(music.status, 0) << music.output;
  probe = Probe(out.File("b.mp4"));
  EXPECT_NEAR(Seconds(probe, "codec_type=video"), 3.0, 0.05) << probe;
  // Two seconds of the tone are left from 18 s on; silence pads the rest.
  EXPECT_NEAR(Seconds(probe, "codec_type=audio"), 3.0, 0.1) << probe;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 2);  // no leftovers
}

INSTANTIATE_TEST_SUITE_P(Video, VideoLengthTest, testing::Values(330, 1),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param > 320 ? std::string("LongerMusic") : std::string("ShorterMusic");
                         });

TEST(Video, ScaleMultipliesTheSize) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  TempDir show, out;
  WriteMusicalShow(show);
  ASSERT_EQ(RunTarnu("render " + out.File("s.mp4") + " --fps 1 --scale 2 --dir " + show.path().string(), out.path()).status, 0);
  EXPECT_NE(Probe(out.File("s.mp4")).find("width=1280|height=960"), std::string::npos);
}

struct FailureCase {
  const char* name;
  const char* output;  // file name in the output folder, or a path below a folder that does not exist
  int encoder;         // 0 the real ffmpeg, 1 none on the PATH, 2 one that fails to encode
  const char* message;
};

class VideoFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(VideoFailureTest, EndsWithOneLineAndNoFile) {
  const FailureCase& c = GetParam();
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  TempDir show, out, bin;
  WriteMusicalShow(show);
  std::string environment;
  if (c.encoder == 1) environment = "PATH='" + bin.path().string() + "' ";
  if (c.encoder == 2) {
    auto fake = bin.Write("ffmpeg", "#!/bin/sh\n[ \"$1\" = -version ] && exit 0\nexit 1\n");
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    environment = "PATH='" + bin.path().string() + "':/usr/bin:/bin ";
  }
  std::string target = out.File(c.output);
  RunResult result = RunTarnu("render '" + target + "' --fps 5", show.path(), environment);
  EXPECT_EQ(result.status, 1);
  std::string message = c.message;
  if (size_t at = message.find("{out}"); at != std::string::npos) message.replace(at, 5, target);
  EXPECT_NE(result.output.find("tarnu: " + message + "\n"), std::string::npos) << result.output;
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 0);
}

const FailureCase kFailures[] = {
    {"NoEncoder", "show.mp4", 1, "ffmpeg is not installed (Debian package ffmpeg)"},
    {"UnwritableOutput", "missing/show.mp4", 0, "can't write '{out}'"},
    {"EncoderDies", "show.mp4", 2, "the video encoder stopped"},
};

INSTANTIATE_TEST_SUITE_P(Video, VideoFailureTest, testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// A show that stops on an error of its script, while it is built or while it plays, leaves nothing
// in the output folder either.
TEST(Video, ShowErrorLeavesNoFiles) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const std::pair<const char*, const char*> cases[] = {
      {"output = screen(pal=p.pal,in=m);\nm = mixer(op=99);\n", "-> Error: unknown operation request !"},
      {"output = screen(pal=p.pal,in=nothing);\n", "-> Error: plg_Get(): label 'nothing' doesn't exists !"},
  };
  for (auto [body, line] : cases) {
    TempDir show, out;
    WriteMusicalShow(show);
    show.Write("tarnu.plg", MakeShowScript(body));
    RunResult result = RunTarnu("render '" + out.File("show.mp4") + "' --fps 5", show.path());
    EXPECT_EQ(result.status, 1) << body;
    EXPECT_NE(result.output.find(line), std::string::npos) << result.output;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 0) << body;
  }
}

}  // namespace
