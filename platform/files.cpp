/*
 * Writes the bytes to a hidden part file, fsyncs it, then renames it over the target or links it
 * as a new name. On any failure it removes the part file and keeps errno for the caller.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace {

// Writes the bytes into a new file at part and flushes it to the disk; removes it on failure.
bool WritePart(const std::string& part, std::string_view bytes) {
  int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    // A write interrupted by a signal is retried.
    if (wrote < 0 && errno == EINTR) continue;
    // A zero-byte write would never finish the loop, so it ends the loop as a failure.
    if (wrote <= 0) break;
    done += size_t(wrote);
  }
  bool whole = done == bytes.size() && fsync(fd) == 0;
  int saved = errno;
  // The descriptor is closed even after a failure, and a failed close also fails the write.
  whole = close(fd) == 0 && whole;
  if (!whole) {
    unlink(part.c_str());
    errno = saved;
  }
  return whole;
}

}  // namespace

std::string fil_PartName(const std::string& path) {
  std::filesystem::path target(path);
  // For example, "/a/b.txt" gives "/a/.b.txt.part".
  return (target.parent_path() / ("." + target.filename().string() + ".part")).string();
}

bool fil_WriteWhole(const std::string& path, std::string_view bytes) {
  std::string part = fil_PartName(path);
  if (!WritePart(part, bytes)) return false;
  if (rename(part.c_str(), path.c_str()) == 0) return true;
  // unlink may overwrite errno, so the rename's value is put back.
  int saved = errno;
  unlink(part.c_str());
  errno = saved;
  return false;
}

bool fil_WriteNew(const std::string& path, std::string_view bytes) {
  std::string part = fil_PartName(path);
  if (!WritePart(part, bytes)) return false;
  // link fails with EEXIST when the name is taken; the part name is removed either way.
  bool linked = link(part.c_str(), path.c_str()) == 0;
  int saved = errno;
  unlink(part.c_str());
  errno = saved;
  return linked;
}
