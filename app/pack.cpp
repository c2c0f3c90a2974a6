#include "app/pack.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/command.h"
#include "platform/archive.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxName = dat_NameBytes - 1;

void AppendLittle32(std::string& bytes, uint32_t value) {
  for (int i = 0; i < 4; i++) bytes += char(value >> (8 * i) & 0xff);
}

// Writes bytes to a hidden file beside path, then puts it in path's place: a failed write leaves
// whatever was there before.
bool ReplaceFile(const fs::path& path, const std::string& bytes) {
  fs::path part = path.parent_path() / ("." + path.filename().string() + ".part");
  std::ofstream out(part, std::ios::binary);
  out << bytes;
  out.close();
  std::error_code error;
  if (out) fs::rename(part, path, error);
  if (!out || error) {
    fs::remove(part, error);
    return false;
  }
  return true;
}

// A name stays inside the target folder when it is relative and has no "." or ".." part.
bool StaysInside(const std::string& name) {
  fs::path path(name);
  if (name.empty() || path.is_absolute() || name.front() == '/') return false;
  for (const fs::path& part : path)
    if (part == ".." || part == "." || part.empty()) return false;
  return true;
}

}  // namespace

// An entry's data runs to the nearest offset beyond its own, or to the next entry's offset where
// that is its own: an empty entry followed by another at the same place, as packing an empty file
// gives.
std::vector<pack_Entry> pack_Listing(const std::string& archive) {
  dat_InitFileSystem(archive.c_str(), true);
  const std::vector<dat_Entry>& directory = dat_Directory();
  std::vector<uint32_t> starts;
  for (const dat_Entry& entry : directory) starts.push_back(entry.offset);
  std::sort(starts.begin(), starts.end());
  uint64_t end = fs::file_size(archive);
  std::vector<pack_Entry> listing;
  for (size_t i = 0; i < directory.size(); i++) {
    uint32_t offset = directory[i].offset;
    auto beyond = std::upper_bound(starts.begin(), starts.end(), offset);
    uint64_t next = beyond != starts.end() ? *beyond : end;
    if (i + 1 < directory.size() && directory[i + 1].offset == offset) next = offset;
    listing.push_back({directory[i].name, offset, next - offset});
  }
  return listing;
}

void pack_Create(const std::string& sourceDir, const std::string& archive) {
  fs::path base(sourceDir);
  if (!base.has_filename()) base = base.parent_path();  // "shows/" walks as "shows"
  std::error_code error;
  if (!fs::is_directory(base, error)) throw cmd_Failure("'" + sourceDir + "' is not a folder");
  // Every file below the folder, named by its own path there (a symbolic link by its own name, its
  // target's bytes); the walk does not follow links to folders.
  std::vector<std::string> names;
  fs::recursive_directory_iterator walk(base, error), done;
  for (; !error && walk != done; walk.increment(error)) {
    if (!walk->is_regular_file()) continue;
    std::string name = walk->path().lexically_relative(base).generic_string();
    if (name.size() > kMaxName) throw cmd_Failure("name '" + name + "' is longer than 19 characters");
    if (!StaysInside(name)) throw cmd_Failure("name '" + name + "' would leave the archive's folder");
    names.push_back(name);
  }
  if (error) throw cmd_Failure("can't read '" + sourceDir + "': " + error.message());
  std::sort(names.begin(), names.end());

  std::string directory, data;
  AppendLittle32(directory, uint32_t(names.size()));
  uint64_t offset = 4 + dat_EntryBytes * names.size();
  for (const std::string& name : names) {
    std::string bytes;
    if (!cmd_ReadFile((base / name).string(), bytes)) throw cmd_Failure("can't read '" + (base / name).string() + "'");
    if (offset > UINT32_MAX) throw cmd_Failure("the archive would be larger than 4 GB");
    AppendLittle32(directory, uint32_t(offset));
    std::string field = name;
    field.resize(dat_NameBytes, '\0');
    directory += field;
    data += bytes;
    offset += bytes.size();
  }
  if (!ReplaceFile(archive, directory + data)) throw cmd_Failure("can't write '" + archive + "'");
}

void pack_List(const std::string& archive) {
  std::printf("%-20s %10s %10s\n", "name", "offset", "size");
  for (const pack_Entry& entry : pack_Listing(archive))
    std::printf("%-20s %10u %10llu\n", entry.name.c_str(), entry.offset, static_cast<unsigned long long>(entry.size));
}

void pack_Extract(const std::string& archive, const std::string& targetDir) {
  std::vector<pack_Entry> listing = pack_Listing(archive);
  for (const pack_Entry& entry : listing)
    if (!StaysInside(entry.name)) throw cmd_Failure("name '" + entry.name + "' would leave '" + targetDir + "'");
  std::ifstream in(archive, std::ios::binary);
  for (const pack_Entry& entry : listing) {
    fs::path target = fs::path(targetDir) / entry.name;
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    std::string bytes(entry.size, '\0');
    in.seekg(entry.offset);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    std::ofstream out(target, std::ios::binary);
    out << bytes;
    out.close();
    if (!out) throw cmd_Failure("can't write '" + target.string() + "'");
  }
}
