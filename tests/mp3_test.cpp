// The music layer over libmpg123 and SDL audio: what decoding gives for files of other rates and
// channel counts, how the position counts while SDL's dummy driver plays, and each failure's line
// and status as the program prints them.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/mp3.h"
#include "tests/support.h"

namespace {

constexpr int32_t kBytesPerSecond = 176400;

struct Frame {
  int16_t left, right;
};

std::vector<Frame> Frames(const mp3_Sound& sound) {
  std::vector<Frame> frames(sound.size() / sizeof(Frame));
  std::memcpy(frames.data(), sound.data(), frames.size() * sizeof(Frame));
  return frames;
}

// Rising zero crossings of the left channel: one per period of the tone.
int RisingCrossings(const std::vector<Frame>& frames) {
  int count = 0;
  for (size_t i = 1; i < frames.size(); i++) count += frames[i - 1].left < 0 && frames[i].left >= 0;
  return count;
}

struct DecodeCase {
  const char* name;
  int rate, channels;
  double seconds;
};

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, GivesStereo44100WithTheToneKept) {
  const DecodeCase& c = GetParam();
  TempDir dir;
  std::string path = dir.Write("m.mp3", MakeMp3(c.rate, c.channels, c.seconds, 441)).string();
  mp3_Sound sound;
  ASSERT_EQ(mp3_Decode(path.c_str(), sound), std::nullopt);
  auto expected = double(kBytesPerSecond) * c.seconds;
  // The LAME tag trims the encoder's delay and padding: exact, but for a frame of resampling.
  EXPECT_EQ(sound.size() % 4, 0u);
  EXPECT_NEAR(double(sound.size()), expected, 4);
  EXPECT_EQ(mp3_Length(path.c_str()), sound.size()) << "the scanned length is the decoded one";
  std::vector<Frame> frames = Frames(sound);
  // 441 Hz kept whatever the file's rate: a wrong rate would change the count of periods.
  EXPECT_NEAR(RisingCrossings(frames), 441 * c.seconds, 2);
  int maxDifference = 0;
  for (const Frame& f : frames) maxDifference = std::max(maxDifference, std::abs(f.left - f.right));
  EXPECT_EQ(maxDifference, 0);
}

const DecodeCase kDecodeCases[] = {
    {"Stereo44100", 44100, 2, 1.0},
    {"Mono22050", 22050, 1, 1.0},
    {"Stereo48000", 48000, 2, 0.5},
    {"Mono32000", 32000, 1, 2.0},
};

INSTANTIATE_TEST_SUITE_P(Mp3, DecodeTest, testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

void PutLittle(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; i++) out += char(value >> (8 * i) & 0xff);
}

// A 16-bit PCM WAV file of a 441 Hz tone.
std::string MakeWav(int rate, int channels, double seconds) {
  auto frames = uint32_t(std::lround(rate * seconds));
  uint32_t data = frames * uint32_t(channels) * 2;
  std::string out = "RIFF";
  PutLittle(out, 36 + data, 4);
  out += "WAVEfmt ";
  PutLittle(out, 16, 4);
  PutLittle(out, 1, 2);  // PCM
  PutLittle(out, uint32_t(channels), 2);
  PutLittle(out, uint32_t(rate), 4);
  PutLittle(out, uint32_t(rate * channels * 2), 4);
  PutLittle(out, uint32_t(channels * 2), 2);
  PutLittle(out, 16, 2);
  out += "data";
  PutLittle(out, data, 4);
  for (uint32_t i = 0; i < frames; i++)
    for (int c = 0; c < channels; c++)
      PutLittle(out, uint32_t(int16_t(std::lround(12000 * std::sin(2 * M_PI * 441 * i / rate)))), 2);
  return out;
}

// WAV files go through SDL and come out as MP3 files do: 44100 Hz stereo, the tone kept.
TEST(Wav, DecodesToStereo44100WithTheToneKept) {
  for (auto [rate, channels] : {std::pair{44100, 2}, std::pair{22050, 1}, std::pair{48000, 2}}) {
    TempDir dir;
    std::string path = dir.Write("m.wav", MakeWav(rate, channels, 1.0)).string();
    mp3_Sound sound;
    ASSERT_EQ(mp3_Decode(path.c_str(), sound), std::nullopt) << rate;
    EXPECT_NEAR(double(sound.size()), kBytesPerSecond, 64) << rate;
    EXPECT_EQ(mp3_Length(path.c_str()), sound.size()) << rate;
    EXPECT_NEAR(RisingCrossings(Frames(sound)), 441, 2) << rate;
  }
  TempDir dir;
  std::string broken = dir.Write("b.wav", MakeWav(44100, 2, 0.1).substr(0, 30)).string();
  mp3_Sound sound;
  std::optional<mzx_Error> error = mp3_Decode(broken.c_str(), sound);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->text, "Can't play the file");
  EXPECT_TRUE(sound.empty());
}

struct BadFileCase {
  const char* name;
  const char* contents;  // nullptr: no file
  int code;
};

class BadFileTest : public testing::TestWithParam<BadFileCase> {};

TEST_P(BadFileTest, CantPlayTheFile) {
  TempDir dir;
  if (GetParam().contents) dir.Write("m.mp3", GetParam().contents);
  mp3_Sound sound;
  std::optional<mzx_Error> error = mp3_Decode(dir.File("m.mp3").c_str(), sound);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, GetParam().code);
  EXPECT_EQ(error->text, "Can't play the file");
  EXPECT_TRUE(sound.empty());
  EXPECT_EQ(mp3_Length(dir.File("m.mp3").c_str()), std::nullopt);
}

const BadFileCase kBadFileCases[] = {
    {"Missing", nullptr, MPG123_BAD_FILE},
    {"Empty", "", MPG123_ERR_READER},
    {"Text", "kolmar.plg\noutput = screen(pal=p.pal);\n}\n", MPG123_ERR_READER},
};

INSTANTIATE_TEST_SUITE_P(Mp3, BadFileTest, testing::ValuesIn(kBadFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An Info header that claims billions of frames makes libmpg123 search for half a minute; such a
// header is ignored, and the file still decodes.
TEST(Mp3, DamagedFrameCountIsIgnored) {
  TempDir dir;
  std::string good = MakeMp3(44100, 2, 0.2);
  std::string bad = good;
  size_t tag = bad.find("Info");
  if (tag == std::string::npos) tag = bad.find("Xing");
  ASSERT_NE(tag, std::string::npos);
  ASSERT_TRUE(bad[tag + 7] & 1) << "the header has a frame count";
  bad.replace(tag + 8, 4, "\xff\xff\xff\xfa");
  std::string goodPath = dir.Write("good.mp3", good).string(), badPath = dir.Write("bad.mp3", bad).string();
  EXPECT_TRUE(mp3_InfoFramePlausible(goodPath.c_str()));
  EXPECT_FALSE(mp3_InfoFramePlausible(badPath.c_str()));
  mp3_Sound sound;
  EXPECT_EQ(mp3_Decode(badPath.c_str(), sound), std::nullopt);
  EXPECT_GE(sound.size(), size_t(kBytesPerSecond / 5));
  EXPECT_LT(mp3_Length(badPath.c_str()).value_or(0), size_t(kBytesPerSecond)) << "the scan ignores it too";

  // The same header behind a damaged frame that comes first: libmpg123 syncs past the damaged
  // frame and reads the header all the same, so the check must find it there too.
  size_t sync = tag;
  while (sync > 0 && !(uint8_t(bad[sync]) == 0xff && (uint8_t(bad[sync + 1]) & 0xe0) == 0xe0)) sync--;
  std::string behind = bad;
  behind.insert(sync, std::string("\xff\xf3\x70\x00", 4) + std::string(96, '\0'));
  std::string behindPath = dir.Write("behind.mp3", behind).string();
  EXPECT_FALSE(mp3_InfoFramePlausible(behindPath.c_str()));

  // And behind a broken ID3 header (a size byte with its top bit set), which is no tag to skip.
  std::string tagged = std::string("ID3\x04\x00\x00\x00\x0f\xfa\x00", 10) + bad;
  std::string taggedPath = dir.Write("tagged.mp3", tagged).string();
  EXPECT_FALSE(mp3_InfoFramePlausible(taggedPath.c_str()));
}

class PlayerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

// SDL's dummy driver takes sound at the real rate: the position grows in steps of whole frames,
// from 0 until Play to the decoded length, where it stays.
TEST_F(PlayerTest, PositionCountsPlayedBytesFromPlayToTheEnd) {
  TempDir dir;
  std::string path = dir.Write("m.mp3", MakeMp3(44100, 2, 0.5)).string();
  Mp3Music music;
  ASSERT_EQ(music.Load(path.c_str()), std::nullopt);
  ASSERT_EQ(music.length(), size_t(kBytesPerSecond / 2));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(music.Position(), 0);

  music.Play();
  std::vector<int32_t> seen = {music.Position()};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (seen.back() < int32_t(music.length()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    int32_t position = music.Position();
    if (position != seen.back()) seen.push_back(position);
  }
  ASSERT_EQ(seen.back(), int32_t(music.length()));
  // Half a second in 1024-frame buffers is 22 steps; seeing several shows it counts as it plays.
  EXPECT_GE(seen.size(), 4u);
  for (size_t i = 1; i < seen.size(); i++) {
    EXPECT_GT(seen[i], seen[i - 1]);
    EXPECT_EQ(seen[i] % 4, 0);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(music.Position(), int32_t(music.length()));
  music.Free();
  EXPECT_EQ(music.Position(), 0);
}

// Seeking moves what is heard; a pause holds it and a resume goes on from where it was held.
TEST_F(PlayerTest, SeekAndPauseMoveAndHoldThePosition) {
  TempDir dir;
  std::string path = dir.Write("m.mp3", MakeMp3(44100, 2, 2.0)).string();
  Mp3Music music;
  ASSERT_EQ(music.Load(path.c_str()), std::nullopt);
  auto waitMs = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };

  music.Seek(kBytesPerSecond, false);  // one second in, silent
  waitMs(60);
  EXPECT_EQ(music.Position(), kBytesPerSecond);

  music.Seek(kBytesPerSecond / 2, true);
  waitMs(100);
  int32_t running = music.Position();
  EXPECT_GT(running, kBytesPerSecond / 2);
  EXPECT_LT(running, kBytesPerSecond);

  music.Pause(true);
  int32_t held = music.Position();
  waitMs(100);
  EXPECT_EQ(music.Position(), held);
  EXPECT_GE(held, running);

  music.Pause(false);
  waitMs(100);
  EXPECT_GT(music.Position(), held);
  music.Free();
}

// The program's lines and status when the music can't be loaded: the engine's line on standard
// output, then one on standard error that names the file and says how to play without it; a
// failure, status 1. The display is SDL's dummy one.
struct LoadFailureCase {
  const char* name;
  const char* audioDriver;
  const char* music;  // contents of tarnu.mp3; nullptr: no file
  const char* line;
};

class LoadFailureTest : public testing::TestWithParam<LoadFailureCase> {};

TEST_P(LoadFailureTest, PrintsItsLinesAndFails) {
  const LoadFailureCase& c = GetParam();
  TempDir show;
  WriteShow(show, MakeShowScript("output = screen(pal=p.pal,xres=4,yres=4);\n"));
  if (c.music) show.Write("tarnu.mp3", c.music);
  RunResult result =
      RunTarnu("play", show.path(), std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=") + c.audioDriver);
  EXPECT_EQ(result.status, 1);
  const std::string progress = " -> dat_InitFileSystem(tarnu.dat);\n -> mzx_LoadMP3(tarnu.mp3);\n";
  size_t start = result.output.find(progress);
  ASSERT_NE(start, std::string::npos) << result.output;
  EXPECT_EQ(result.output.substr(start + progress.size()), c.line);
}

const LoadFailureCase kLoadFailureCases[] = {
    {"NoAudioDevice", "no-such-driver", nullptr,
     "Error(-1): Can't initialize device\ntarnu: no sound device to play the music 'tarnu.mp3' on; 'tarnu play "
     "--mute' plays the show without sound\n"},
    {"MissingFile", "dummy", nullptr,
     "Error(22): Can't play the file\ntarnu: can't play the music 'tarnu.mp3' (missing, unreadable, or neither MP3 "
     "nor WAV); 'tarnu play --mute' plays the show without sound\n"},
    {"NotMp3", "dummy", "ID3 is not enough",
     "Error(18): Can't play the file\ntarnu: can't play the music 'tarnu.mp3' (missing, unreadable, or neither MP3 "
     "nor WAV); 'tarnu play --mute' plays the show without sound\n"},
};

INSTANTIATE_TEST_SUITE_P(Mp3, LoadFailureTest, testing::ValuesIn(kLoadFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
