// What the fuzz targets share: an input as a file the engine can open by name, a small fixed
// archive (a palette and a few pictures) for the script targets to build graphs over, and the
// choice of the one section a script input is run for.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

// The bytes as an anonymous in-memory file, opened by its /proc path.
class MemoryFile {
 public:
  MemoryFile(const void* data, size_t size) : fd_(memfd_create("fuzz", 0)) {
    if (fd_ >= 0 && size > 0 && write(fd_, data, size) != ssize_t(size)) close(fd_), fd_ = -1;
  }
  explicit MemoryFile(const std::string& bytes) : MemoryFile(bytes.data(), bytes.size()) {}
  ~MemoryFile() {
    if (fd_ >= 0) close(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

// An archive holding "p.pal" (768 bytes of 6-bit levels), "pic.png" (8 x 8 grey), "rgb.png"
// (4 x 2 truecolour) and "a.ani" (a vector animation of two keyframes, a triangle and a quad).
std::string fuzz_SmallArchive();

// The section of the built-in show that a script target runs for an input: the input's first byte
// names one (its value modulo eleven, in running order), and the first section from that one on,
// around the order, whose header the script at scriptPath has is taken; when the script has none
// of them, the one named (whose absence is then what runs).
std::string fuzz_ChooseSection(uint8_t selector, const char* scriptPath);
