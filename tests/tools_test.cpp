// The archive tools: a folder packs deterministically and unpacks to the same files; bad names are
// refused before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support.h"

namespace {

std::string Slurp(const std::filesystem::path& path) {
  // Binary mode keeps the bytes exact, including the zero bytes inside entries.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Packing the same folder twice must give identical bytes. Entries come out sorted by path, and
// empty files and subfolders are packed too.
TEST(ArchiveTools, PackListAndUnpackRoundTrip) {
  TempDir work;
  work.Write("src/b.pal", std::string(768, '\7'));
  work.Write("src/a.png", "picture");
  // The explicit length is needed, since the content begins with a zero byte.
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
  // The header is a 4-byte count followed by 24 bytes per entry. With 4 entries that is 4 + 4 * 24
  // = 100, so data starts at 100. a.png's 7 bytes take it to 107, and b.pal's 768 take it to 875.
  // The empty entry shares offset 875 with the entry that follows it.
  EXPECT_EQ(listing.output,
            "name                     offset       size\n"
            "a.png                       100          7\n"
            "b.pal                       107        768\n"
            "empty                       875          0\n"
            "map.1/o01f001.png           875          3\n");

  ASSERT_EQ(RunTarnu("unpack one.dat out", work.path()).status, 0);
  for (const char* name : {"a.png", "b.pal", "empty", "map.1/o01f001.png"})
    EXPECT_EQ(Slurp(work.path() / "out" / name), Slurp(work.path() / "src" / name)) << name;
  EXPECT_FALSE(std::filesystem::exists(work.path() / ".one.dat.part"));  // written aside, then renamed
}

// A symbolic link is packed under its own name with its target's bytes, wherever the target is.
TEST(ArchiveTools, LinksArePackedUnderTheirOwnNames) {
  TempDir work;
  work.Write("src/real.png", "R");
  work.Write("elsewhere/t.txt", "T");
  // The relative target is resolved from the link's own folder. The next link points by absolute
  // path to a file outside src.
  std::filesystem::create_symlink("real.png", work.path() / "src/alias.png");
  std::filesystem::create_symlink(work.path() / "elsewhere/t.txt", work.path() / "src/pic.png");
  ASSERT_EQ(RunTarnu("pack src a.dat", work.path()).status, 0);
  EXPECT_EQ(Slurp(work.path() / "a.dat"), MakeArchive({{"alias.png", "R"}, {"pic.png", "T"}, {"real.png", "R"}}));
}

// A source that is no folder, or a target it cannot write into: one line on standard error and
// status 1.
TEST(ArchiveTools, Refusals) {
  TempDir work;
  work.Write("src/a.png", "A");
  work.Write("afile", "a file, not a folder");
  // This pack run produces the archive that the third refusal tries to unpack.
  ASSERT_EQ(RunTarnu("pack src a.dat", work.path()).status, 0);
  const std::vector<CommandRefusal> refusals = {
      {"pack missing a.dat", "tarnu: 'missing' is not a folder\n"},
      {"pack afile a.dat", "tarnu: 'afile' is not a folder\n"},
      {"unpack a.dat afile", "tarnu: can't write 'afile/a.png'\n"},
  };
  // UnmetRefusals gives an empty string when every command was refused with exactly its expected
  // line.
  EXPECT_EQ(UnmetRefusals(work.path(), refusals), "");
}

TEST(ArchiveTools, PackThatCannotWriteLeavesNothing) {
  TempDir work;
  work.Write("src/a.png", "A");
  RunResult result = RunTarnu("pack src missing/a.dat", work.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "tarnu: can't write 'missing/a.dat'\n");
  // The missing folder is not created by the failed pack.
  EXPECT_FALSE(std::filesystem::exists(work.path() / "missing"));
}

// An archive does not record sizes: an entry runs to the nearest data beyond its own, also when
// the directory lists entries out of the order of their data.
TEST(ArchiveTools, SizesRunToTheNearestDataBeyond) {
  // Count 3, then three entries of 24 bytes, so data begins at 4 + 3 * 24 = 76. The data holds a
  // at 76, c at 81 and b at 86. a ends where c begins (81 - 76 = 5), c ends where b begins, and b
  // runs to the end of the archive at 91.
  std::string archive("\3\0\0\0", 4);
  for (auto [offset, name] : {std::pair{76, "a"}, {86, "b"}, {81, "c"}}) {
    // The offset goes in the first of the four bytes and the other three are zero. Each name is
    // padded with zeros to 20 bytes.
    archive += {char(offset), '\0', '\0', '\0'};
    archive += std::string(name) + std::string(19, '\0');
  }
  archive += "AAAAACCCCCBBBBB";
  TempDir work;
  work.Write("x.dat", archive);
  RunResult listing = RunTarnu("ls x.dat", work.path());
  EXPECT_EQ(listing.output,
            "name                     offset       size\n"
            "a                            76          5\n"
            "b                            86          5\n"
            "c                            81          5\n");
  ASSERT_EQ(RunTarnu("unpack x.dat out", work.path()).status, 0);
  EXPECT_EQ(Slurp(work.path() / "out/a"), "AAAAA");
  EXPECT_EQ(Slurp(work.path() / "out/b"), "BBBBB");
  EXPECT_EQ(Slurp(work.path() / "out/c"), "CCCCC");
}

TEST(ArchiveTools, LongNamesAreRefused) {
  TempDir work;
  // A name of 19 characters is packed. One of 20 makes the whole pack fail, and bad.dat is never
  // created.
  work.Write("src/abcdefghijklmnop.pn", "19 is fine");
  ASSERT_EQ(RunTarnu("pack src ok.dat", work.path()).status, 0);
  work.Write("src/abcdefghijklmnop.png", "20 is not");
  RunResult result = RunTarnu("pack src bad.dat", work.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "tarnu: name 'abcdefghijklmnop.png' is longer than 19 characters\n");
  EXPECT_FALSE(std::filesystem::exists(work.path() / "bad.dat"));
}

TEST(ArchiveTools, NamesThatLeaveTheFolderAreRefused) {
  // Each name gets a fresh folder. Even though "fine" comes first in the archive, the refusal
  // happens before anything is written, so 'out' never appears.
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
