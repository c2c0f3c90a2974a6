// The show the build generates into its show folder (script from demo/, pictures, palettes, form
// sources and music from the generators under tools/, animations, meshes and the lightmapped set
// from the engine's content commands): every section builds and shows a picture through the tarnu
// binary, all sections build together, the pictures and the content are made the same on every
// run, and the music lasts to the end of the show with an accent at every switch, flash and burst
// of the running order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/mp3.h"
#include "platform/show_file.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;

const fs::path kShow = TARNU_SHOW_DIR;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Gray {
  int width = 0, height = 0;
  std::string pixels;
};

// A binary PGM as `tarnu shot --raw` writes it: "P5\nW H\n255\n" and the bytes.
Gray ReadPgm(const fs::path& path) {
  std::istringstream in(ReadFile(path));
  std::string magic;
  int maxval = 0;
  Gray gray;
  in >> magic >> gray.width >> gray.height >> maxval;
  in.get();
  if (magic != "P5" || maxval != 255) return {};
  gray.pixels.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return gray;
}

// ---- every section shows a picture -----------------------------------------------------------

struct ShotCase {
  const char* section;
  const char* time;  // scene seconds at which the scene is fully in view
  int width = 320, height = 240;  // the resolution the scene is made for
};

const ShotCase kShots[] = {
    {"kolmar.plg", "7.5"},  {"intro.plg", "20"}, {"vlak.plg", "10"},    {"horal.plg", "8"},
    {"panaca.plg", "12"},   {"vlek.plg", "10"},  {"baletky.plg", "10"}, {"sachta.plg", "10", 640, 480},
    {"vytah.plg", "10"},    {"kino.plg", "8"},   {"outtro.plg", "10"},
};

class ShowShot : public testing::TestWithParam<ShotCase> {};

// A scene that renders, but black, flat or burnt out, is as broken as one that fails to build.
TEST_P(ShowShot, ShowsAPictureWithDepth) {
  const ShotCase& c = GetParam();
  TempDir dir;
  RunResult shot = RunTarnu(std::string("shot ") + c.section + " frame.png --raw frame.pgm --time " + c.time +
                                " --dir '" + kShow.string() + "'",
                            dir.path());
  ASSERT_EQ(shot.status, 0) << shot.output;
  EXPECT_GT(fs::file_size(dir.path() / "frame.png"), 0u);
  Gray frame = ReadPgm(dir.path() / "frame.pgm");
  ASSERT_EQ(frame.width, c.width);
  ASSERT_EQ(frame.height, c.height);
  ASSERT_EQ(frame.pixels.size(), size_t(c.width) * size_t(c.height));
  std::set<uint8_t> levels(frame.pixels.begin(), frame.pixels.end());
  double sum = 0, black = 0;
  for (char p : frame.pixels) sum += uint8_t(p), black += p == 0;
  double mean = sum / double(frame.pixels.size());
  EXPECT_GE(levels.size(), 64u) << "few intensities: a flat picture";
  EXPECT_GT(mean, 20) << "nearly black";
  EXPECT_LT(mean, 235) << "nearly white";
  EXPECT_LT(black / double(frame.pixels.size()), 0.5) << "mostly empty";
}

INSTANTIATE_TEST_SUITE_P(Show, ShowShot, testing::ValuesIn(kShots), [](const auto& info) {
  std::string name = info.param.section;
  return name.substr(0, name.find('.'));
});

// The show builds all eleven sections before it opens its window; bench builds them the same way
// and renders a few frames of each, at the resolution each scene is made for.
TEST(Show, AllSectionsBuildTogether) {
  TempDir dir;
  RunResult bench = RunTarnu("bench --frames 3 --dir '" + kShow.string() + "'", dir.path());
  ASSERT_EQ(bench.status, 0) << bench.output;
  for (const ShotCase& c : kShots) {
    size_t line = bench.output.find(std::string(c.section) + " ");
    ASSERT_NE(line, std::string::npos) << c.section << " missing from\n" << bench.output;
    std::string row = bench.output.substr(line, bench.output.find('\n', line) - line);
    std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    EXPECT_NE(row.find(" " + size + " "), std::string::npos) << row << ": not at " << size;
  }
}

// tarnu check finds nothing to say about the show's own script and archive.
TEST(Show, ScriptChecksClean) {
  TempDir dir;
  RunResult check = RunTarnu("check --strict --dir '" + kShow.string() + "'", dir.path());
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.output, "checked 11 sections: no errors, no warnings\n");
}

// The picture generator draws every file the same, byte for byte, on every run.
TEST(Show, PicturesAreTheSameOnEveryRun) {
  TempDir dir;
  fs::path again = dir.path() / "data";
  std::string command = std::string("'") + TARNU_ART_BINARY + "' '" + again.string() + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const fs::path built = TARNU_ART_DIR;
  size_t files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(built)) {
    files++;
    fs::path twin = again / entry.path().filename();
    ASSERT_TRUE(fs::exists(twin)) << twin;
    EXPECT_TRUE(ReadFile(entry.path()) == ReadFile(twin)) << entry.path().filename() << " differs";
  }
  EXPECT_EQ(files, size_t(std::distance(fs::directory_iterator(again), fs::directory_iterator())));
  EXPECT_GT(files, 11u);
}

// Every file below a folder by its path there, with its bytes.
std::vector<std::pair<std::string, std::string>> Tree(const fs::path& root) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file())
      files.emplace_back(entry.path().lexically_relative(root).generic_string(), ReadFile(entry.path()));
  std::sort(files.begin(), files.end());
  return files;
}

// The animations, meshes and the lightmapped set come out the same, byte for byte, when their
// sources are written again and the content commands run once more on them: animation
// descriptions (.txt) through tarnu vecanim, OBJ models through tarnu mesh, the set description
// through tarnu scene.
TEST(Show, ContentIsTheSameOnEveryRun) {
  TempDir dir;
  fs::path forms = dir.path() / "forms", content = dir.path() / "content";
  std::string command = std::string("'") + TARNU_FORMS_BINARY + "' '" + forms.string() + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(Tree(forms) == Tree(TARNU_FORMS_DIR)) << "the form sources differ";
  fs::create_directories(content);
  size_t made = 0;
  for (const auto& [name, bytes] : Tree(forms)) {
    fs::path source = forms / name, stem = content / fs::path(name).stem();
    std::string extension = fs::path(name).extension().string(), arguments;
    if (extension == ".txt") arguments = "vecanim '" + source.string() + "' '" + stem.string() + ".ani'";
    else if (extension == ".obj") arguments = "mesh '" + source.string() + "' '" + stem.string() + ".msh'";
    else if (extension == ".scene") arguments = "scene '" + source.string() + "' '" + content.string() + "'";
    ASSERT_FALSE(arguments.empty()) << name << " is for no content command";
    RunResult run = RunTarnu(arguments, dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    made++;
  }
  EXPECT_GE(made, 3u);
  std::map<std::string, std::string> built;
  for (auto& [name, bytes] : Tree(TARNU_CONTENT_DIR)) built[name] = bytes;
  size_t compared = 0;
  for (const auto& [name, bytes] : Tree(content)) {
    ASSERT_TRUE(built.count(name)) << name << " is not in the built content";
    EXPECT_TRUE(built[name] == bytes) << name << " differs";
    compared++;
  }
  EXPECT_GT(compared, made);  // the set brings its lightmaps
}

// ---- the music ----------------------------------------------------------------------------------

constexpr size_t kBytesPerSecond = 176400;
constexpr size_t kEndOfShow = 53710000;  // the show ends after this position

class ShowMusic : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    sound_ = new mp3_Sound;
    error_ = mp3_Decode((kShow / "tarnu.mp3").string().c_str(), *sound_).has_value();
  }
  static void TearDownTestSuite() {
    delete sound_;
    sound_ = nullptr;
  }
  // Root mean square of both channels over [from, from + bytes) of the decoded sound.
  static double Rms(size_t from, size_t bytes) {
    const auto* samples = reinterpret_cast<const int16_t*>(sound_->data());
    double sum = 0;
    for (size_t i = from / 2; i < (from + bytes) / 2; i++) sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(bytes / 2));
  }

  static mp3_Sound* sound_;
  static bool error_;
};

mp3_Sound* ShowMusic::sound_ = nullptr;
bool ShowMusic::error_ = false;

TEST_F(ShowMusic, LastsToTheEndOfTheShow) {
  ASSERT_FALSE(error_);
  EXPECT_GE(sound_->size(), kEndOfShow);
  EXPECT_GE(sound_->size(), 306 * kBytesPerSecond);
}

// Where the show file's running order switches scenes (after the one that starts with the music)
// or speeds the scene clock up, the music hits: the 50 ms after the position are clearly louder
// than the 50 ms before it. Music that drifts from the running order by more than a few tens of
// milliseconds fails here.
TEST_F(ShowMusic, AccentsFallOnTheShowsEvents) {
  ASSERT_FALSE(error_);
  shw_Show show;
  std::vector<shw_Problem> problems;
  ASSERT_TRUE(shw_Load(TARNU_DEMO_SHOW, show, problems));
  struct Event {
    std::string what;
    size_t position;
  };
  std::vector<Event> kEvents;
  for (size_t i = 2; i < show.scenes.size(); i++)
    kEvents.push_back({"scene " + show.scenes[i].section, size_t(shw_Position(show.scenes[i].start))});
  for (const shw_Speed& speed : show.speeds)
    if (speed.factor > 2) kEvents.push_back({"speed " + std::to_string(speed.factor), size_t(shw_Position(speed.at))});
  ASSERT_EQ(kEvents.size(), 17u);
  constexpr size_t kWindow = kBytesPerSecond / 20 / 4 * 4;  // 50 ms of whole frames
  ASSERT_GE(sound_->size(), kEndOfShow);
  for (const Event& e : kEvents) {
    double before = Rms(e.position - kWindow, kWindow), after = Rms(e.position, kWindow);
    EXPECT_GT(after, 1.2 * before) << e.what << " at " << e.position << ": " << before << " then " << after;
  }
}

}  // namespace
