// The data archive: directory reading, case-insensitive look-up, independent streams, and the
// build errors for archives that are missing or broken.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/archive.h"
#include "tests/support.h"

namespace {

std::string ReadEntry(const char* name, size_t bytes) {
  dat_File file = dat_Open(name);
  if (!file) return "<none>";
  std::string data(bytes, '\0');
  data.resize(std::fread(data.data(), 1, bytes, file.get()));
  return data;
}

class ArchiveTest : public testing::Test {
 protected:
  // Writes the archive into the test's own temporary directory and keeps everything
  // dat_InitFileSystem prints to stdout, so PrintsProgressLine can compare the whole progress
  // line.
  void Open(const std::string& bytes) {
    auto path = dir_.Write("tarnu.dat", bytes);
    testing::internal::CaptureStdout();
    dat_InitFileSystem(path.c_str());
    progress_ = testing::internal::GetCapturedStdout();
  }
  TempDir dir_;
  std::string progress_;
};

TEST_F(ArchiveTest, PrintsProgressLine) {
  Open(MakeArchive({}));
  EXPECT_EQ(progress_, " -> dat_InitFileSystem(" + dir_.File("tarnu.dat") + ");\n");
}

TEST_F(ArchiveTest, LooksUpNamesIgnoringAsciiCase) {
  std::string nineteen = "abcdefghijklmnop.pn";
  // "Logo.PNG" and "logo.png" differ only in case and every spelling below reads "first", so the
  // earlier entry wins; "pa" and "pal " show that only whole names match, and the 19-character
  // name, one short of the 20 bytes NameWithoutEnd fills, still reads back.
  Open(MakeArchive({{"Logo.PNG", "first"}, {"logo.png", "second"}, {"pal", "PAL"}, {nineteen, "19"}}));
  struct {
    const char* name;
    const char* data;
  } cases[] = {{"logo.png", "first"}, {"LOGO.png", "first"}, {"Logo.PNG", "first"}, {"PAL", "PAL"},
               {"pa", "<none>"},      {"pal ", "<none>"},   {nineteen.c_str(), "19"}, {"", "<none>"}};
  for (const auto& c : cases) EXPECT_EQ(ReadEntry(c.name, std::strlen(c.data)), c.data) << c.name;
}

TEST_F(ArchiveTest, EmptyArchiveFindsNothing) {
  Open(MakeArchive({}));
  EXPECT_TRUE(dat_Directory().empty());
  EXPECT_EQ(dat_Open("anything"), nullptr);
}

TEST_F(ArchiveTest, EveryOpenIsAStreamOfItsOwn) {
  Open(MakeArchive({{"a", "0123456789"}}));
  // Both streams start at the entry's beginning and advance apart: one's second read gives "345"
  // although two has read three bytes in between.
  dat_File one = dat_Open("a"), two = dat_Open("a");
  char bytes[4] = {};
  ASSERT_EQ(std::fread(bytes, 1, 3, one.get()), 3u);
  EXPECT_EQ(std::string(bytes), "012");
  ASSERT_EQ(std::fread(bytes, 1, 3, two.get()), 3u);
  EXPECT_EQ(std::string(bytes), "012");
  ASSERT_EQ(std::fread(bytes, 1, 3, one.get()), 3u);
  EXPECT_EQ(std::string(bytes), "345");
}

TEST_F(ArchiveTest, EntriesMayShareData) {
  std::string bytes = MakeArchive({{"a", "xyz"}, {"b", ""}});
  // The four bytes at 4 hold the first entry's data position; copying them over the same field of
  // the next entry, 24 bytes on, makes b read a's bytes.
  bytes.replace(4 + 24, 4, bytes.substr(4, 4));  // b points at a's data
  Open(bytes);
  EXPECT_EQ(ReadEntry("b", 3), "xyz");
}

struct BrokenCase {
  const char* name;
  std::string bytes;  // empty: no archive file at all
  const char* message;
};

class BrokenArchiveTest : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenArchiveTest, EndsWithBuildError) {
  const BrokenCase& c = GetParam();
  TempDir dir;
  std::string path = c.bytes.empty() ? dir.File("tarnu.dat") : dir.Write("tarnu.dat", c.bytes).string();
  // A broken archive ends the process, so the call runs in a child whose exit status and output
  // are checked; the message's {path} is replaced by the real path first.
  RunResult result = RunInChild([&] { dat_InitFileSystem(path.c_str()); });
  std::string message = c.message;
  message.replace(message.find("{path}"), 6, path);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, " -> dat_InitFileSystem(" + path + ");\n-> Error: dat_InitFileSystem(): " + message + " !\n");
}

std::string WithoutLast(std::string bytes, size_t count) { return bytes.substr(0, bytes.size() - count); }

std::string NameWithoutEnd() {
  std::string bytes = MakeArchive({{"a", "x"}});
  // Bytes 8 to 27 hold the first entry's name, and filling all twenty with 'n' leaves it no zero
  // byte to end on.
  for (size_t i = 8; i < 28; i++) bytes[i] = 'n';
  return bytes;
}

std::string OffsetBeyondEnd(const std::string& name = "far") {
  std::string bytes = MakeArchive({{name, "x"}});
  // Changing a byte of the first entry's data position makes it point past the file's end, which
  // the expected message reports by the entry's name.
  bytes[4] = char(0x7f);
  return bytes;
}

const BrokenCase kBrokenCases[] = {
    {"Missing", "", "can't open '{path}'"},
    {"TooShortForCount", "\x01\x00", "'{path}' is shorter than its directory"},
    {"DirectoryCut", WithoutLast(MakeArchive({{"a", ""}, {"b", ""}}), 1), "'{path}' is shorter than its directory"},
    {"HugeCount", std::string("\xff\xff\xff\xff", 4), "'{path}' is shorter than its directory"},
    {"NameWithoutZero", NameWithoutEnd(), "entry 0 of '{path}' has a name without its end"},
    {"OffsetBeyondEnd", OffsetBeyondEnd(), "entry 'far' lies beyond the end of '{path}'"},
    // A damaged name keeps the error on one line.
    {"NameWithLineFeeds", OffsetBeyondEnd("a\r\nb"), "entry 'a\\x0d\\x0ab' lies beyond the end of '{path}'"},
};

INSTANTIATE_TEST_SUITE_P(Archive, BrokenArchiveTest, testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
