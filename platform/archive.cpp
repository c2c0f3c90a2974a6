/*
 * Reads the archive's directory once into module state and then hands out streams for its entries
 * by name. dat_InitFileSystem must run before dat_Open or dat_Directory, which otherwise see an
 * empty directory; a second call replaces both the directory and the path.
 */
#include "platform/archive.h"

#include <cstring>

#include "platform/fatal.h"

namespace {

// The archive's module-wide state: its path and its directory, kept for the whole run.
std::string archivePath;
std::vector<dat_Entry> directory;

uint32_t ReadLittle32(const unsigned char* bytes) {
  // Bytes 01 02 00 00 give 513.
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

long FileSize(std::FILE* file) {
  // Rewinds after measuring so the header is read from the start; a failed seek answers -1, which
  // the size check then rejects.
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  long size = std::ftell(file);
  std::rewind(file);
  return size;
}

dat_Entry ParseEntry(const unsigned char* bytes, uint32_t index, const char* path) {
  const char* name = reinterpret_cast<const char*>(bytes + 4);
  size_t length = strnlen(name, dat_NameBytes);
  // A name filling all 20 bytes with no zero byte is refused rather than read past its field.
  if (length == dat_NameBytes)
    plg_BuildError("dat_InitFileSystem(): entry %u of '%s' has a name without its end", index, path);
  return {ReadLittle32(bytes), std::string(name, length)};
}

std::vector<dat_Entry> ReadDirectory(std::FILE* file, const char* path) {
  long size = FileSize(file);
  unsigned char header[4];
  if (size < 4 || std::fread(header, 1, 4, file) != 4)
    plg_BuildError("dat_InitFileSystem(): '%s' is shorter than its directory", path);
  uint32_t count = ReadLittle32(header);
  // The product is taken in 64 bits so a huge count cannot wrap; 1000 entries need 24000 bytes
  // after the header.
  if (uint64_t(count) * dat_EntryBytes > uint64_t(size - 4))
    plg_BuildError("dat_InitFileSystem(): '%s' is shorter than its directory", path);

  std::vector<unsigned char> bytes(size_t(count) * dat_EntryBytes);
  if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
    plg_BuildError("dat_InitFileSystem(): can't read '%s'", path);

  std::vector<dat_Entry> entries;
  entries.reserve(count);
  for (uint32_t i = 0; i < count; i++) {
    entries.push_back(ParseEntry(bytes.data() + size_t(i) * dat_EntryBytes, i, path));
    // An offset equal to the file size is accepted, which leaves that entry no data.
    if (entries.back().offset > uint64_t(size))
      plg_BuildError("dat_InitFileSystem(): entry '%s' lies beyond the end of '%s'", entries.back().name.c_str(),
                     path);
  }
  return entries;
}

}  // namespace

int dat_InitFileSystem(const char* path, bool quiet) {
  if (!quiet) {
    std::printf(" -> dat_InitFileSystem(%s);\n", path);
    std::fflush(stdout);
  }
  dat_File file(std::fopen(path, "rb"));
  if (!file) plg_BuildError("dat_InitFileSystem(): can't open '%s'", path);
  directory = ReadDirectory(file.get(), path);
  archivePath = path;
  return 1;
}

dat_File dat_Open(std::string_view name) {
  for (const dat_Entry& entry : directory) {
    if (!SameNameIgnoringCase(entry.name, name)) continue;
    // Each match opens the archive anew, so callers' read positions never disturb one another; a
    // failed seek gives null.
    dat_File file(std::fopen(archivePath.c_str(), "rb"));
    if (file && std::fseek(file.get(), long(entry.offset), SEEK_SET) != 0) file.reset();
    return file;
  }
  return nullptr;
}

const std::vector<dat_Entry>& dat_Directory() { return directory; }
