// The archive as tarnu check reads it: its entries with their sizes (an entry runs to the next
// one's data), found by name as dat_Open finds them (letter case ignored); what stops the picture
// loader on an entry, in the decoder's terms; the highest level of a palette. Opening the archive
// makes it the program's archive (dat_).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/pack.h"

inline constexpr size_t chk_PaletteBytes = 768;  // 256 entries of red, green, blue
inline constexpr int chk_MaxLevel = 63;          // palette levels are 6-bit

struct chk_Archive {
  std::string path;
  bool open = false;
  std::vector<pack_Entry> entries;

  const pack_Entry* Find(std::string_view name) const;  // the first of the name, or null
  std::vector<std::string> Names() const;
  std::string File() const;  // the file's own name, "tarnu.dat"
};

// The archive at path, or one that is not open, with problem saying why (its build error's message).
chk_Archive chk_OpenArchive(const std::string& path, std::string& problem);

// "" when the entry loads as a picture, else what stops it: "is not a PNG", "is truncated: ...".
std::string chk_PictureProblem(std::string_view name);

// Whether the entry begins with the PNG signature: a picture, whatever its name.
bool chk_IsPng(std::string_view name);

// The highest level of the first 768 bytes of a palette entry and the entry (0-255) it is in.
struct chk_Level {
  int level = 0;
  size_t entry = 0;
};
chk_Level chk_HighestLevel(std::string_view name);
