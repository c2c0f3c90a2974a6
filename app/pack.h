// The archive tools: pack a folder into a data archive, list an archive, unpack it into a folder.
// Packing stores every file below the folder under its relative name ('/' between folders; a
// symbolic link under its own name, with its target's bytes), in sorted order, so the same folder
// always gives the same bytes. The archive is written beside OUT and then renamed: a failure
// leaves what was there before. A file or folder that cannot be read, a name longer than 19
// characters and one that would leave the target folder when unpacked ("..", an absolute path)
// are refused: the command raises cmd_Failure (app/command.h). A missing or broken archive is the
// show's own error (FatalError).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An entry of an archive with its size, which the archive does not record: its data runs to the
// nearest offset beyond its own (the end of the file after the last).
struct pack_Entry {
  std::string name;
  uint32_t offset;
  uint64_t size;
};
// Opens the archive as the show's archive (dat_InitFileSystem, quietly: a missing or broken archive
// is its build error) and lists its entries in directory order.
std::vector<pack_Entry> pack_Listing(const std::string& archive);

void pack_Create(const std::string& sourceDir, const std::string& archive);
void pack_List(const std::string& archive);
void pack_Extract(const std::string& archive, const std::string& targetDir);
