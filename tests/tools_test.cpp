// The archive tools: a folder packs deterministically and unpacks to the same files; bad names are
// refused before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support.h"

namespace {

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ArchiveTools, PackListAndUnpackRoundTrip) {
  TempDir work;
  work.Write("src/b.pal", std::string(768, '\7'));
  work.Write("src/a.png", "picture");
  work.Write("src/map.1/o01f001.png", std::string("\0\1\2", 3));
  work.Write("src/empty", "");
  ASSERT_EQ(RunTarnu("pack src one.dat", work.path()).status, 0);
  ASSERT_EQ(RunTarnu("pack src two.dat", work.path()).status, 0);
  EXPECT_EQ(Slurp(work.path() / "one.dat"), Slurp(work.path() / "two.dat"));
  EXPECT_EQ(Slurp(work.path() / "one.dat"),
            MakeArchive({{"a.png", "picture"}, {"b.pal", std::string(768, '\7')}, {"empty", ""},
                         {"map.1/o01f001.png", std::string("\0\1\2", 3)}}));

  RunResult listing = RunTarnu("ls one.dat", work.path());
  EXPECT_EQ(listing.status, 0);
  EXPECT_EQ(listing.output,
            "name                     offset       size\n"
            "a.png                       100          7\n"
            "b.pal                       107        768\n"
            "empty                       875          0\n"
            "map.1/o01f001.png           875          3\n");

  ASSERT_EQ(RunTarnu("unpack one.dat out", work.path()).status, 0);
  for (const char* name : {"a.png", "b.pal", "empty", "map.1/o01f001.png"})
    EXPECT_EQ(Slurp(work.path() / "out" / name), Slurp(work.path() / "src" / name)) << name;
}

TEST(ArchiveTools, LongNamesAreRefused) {
  TempDir work;
  work.Write("src/abcdefghijklmnop.pn", "19 is fine");
  ASSERT_EQ(RunTarnu("pack src ok.dat", work.path()).status, 0);
  work.Write("src/abcdefghijklmnop.png", "20 is not");
  RunResult result = RunTarnu("pack src bad.dat", work.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "tarnu: name 'abcdefghijklmnop.png' is longer than 19 characters\n");
  EXPECT_FALSE(std::filesystem::exists(work.path() / "bad.dat"));
}

TEST(ArchiveTools, NamesThatLeaveTheFolderAreRefused) {
  for (const char* name : {"../evil", "/etc/evil", "a/../../b", "./a", ""}) {
    TempDir work;
    work.Write("bad.dat", MakeArchive({{"fine", "x"}, {name, "y"}}));
    RunResult result = RunTarnu("unpack bad.dat out", work.path());
    EXPECT_EQ(result.status, 1) << name;
    EXPECT_EQ(result.output, "tarnu: name '" + std::string(name) + "' would leave 'out'\n");
    EXPECT_FALSE(std::filesystem::exists(work.path() / "out")) << name;
  }
}

}  // namespace
