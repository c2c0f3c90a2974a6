// The data archive: one file of named entries. Layout, all numbers little-endian:
//   u32 count; count x { u32 data offset from the file's start; char name[20], zero-ended };
//   then the entries' data. The directory holds no sizes: each reader knows where its data ends.
// dat_InitFileSystem reads the directory once (a missing or broken archive is a build error);
// dat_Open gives every caller a stream of its own, positioned at the entry's first byte.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct dat_Entry {
  uint32_t offset;
  std::string name;
};

struct dat_FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using dat_File = std::unique_ptr<std::FILE, dat_FileCloser>;

inline constexpr const char* dat_ArchiveFile = "tarnu.dat";
inline constexpr size_t dat_NameBytes = 20;       // name field, zero byte included
inline constexpr size_t dat_EntryBytes = 4 + dat_NameBytes;

// Prints " -> dat_InitFileSystem(path);" (unless quiet) and reads the directory of the archive.
int dat_InitFileSystem(const char* path, bool quiet = false);

// A stream at the first byte of the first entry named name (ASCII case ignored), or null.
dat_File dat_Open(std::string_view name);

// The directory as read, in file order.
const std::vector<dat_Entry>& dat_Directory();
