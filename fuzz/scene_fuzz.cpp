// libFuzzer target for scenes: the scene file and its corner file "lmap.log" are read from an
// archive (written to a file, as the loader reads through the archive's streams) that also holds
// a fixed set of lightmap pictures: faces 0-3 of object 0 and face 0 of object 1, 16 to 100 texels
// wide (100 cannot be drawn). A scene that loads is drawn twice, at two camera times, once with
// the window inside the 64 x 48 target and once larger than it with odd focal lengths.
// Input: the length of the corner file (2 bytes, little-endian), the corner file, the scene file.
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/archive.h"
#include "platform/bitmap.h"
#include "platform/fatal.h"
#include "render3d/scene_file.h"
#include "render3d/scene_render.h"

namespace {

void Put32(std::string& out, uint32_t value, bool bigEndian) {
  for (int i = 0; i < 4; i++) out += char(value >> (bigEndian ? 24 - 8 * i : 8 * i) & 0xff);
}

std::string Chunk(const std::string& type, const std::string& data) {
  std::string body = type + data, out;
  Put32(out, uint32_t(data.size()), true);
  Put32(body, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))), true);
  return out + body;
}

// An 8-bit grey PNG whose texel (x, y) is x * 7 + y * 13.
std::string Picture(uint32_t width, uint32_t height) {
  std::string raw;
  for (uint32_t y = 0; y < height; y++) {
    raw += '\0';
    for (uint32_t x = 0; x < width; x++) raw += char(x * 7 + y * 13);
  }
  uLongf size = compressBound(uLong(raw.size()));
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
  packed.resize(size);
  std::string header;
  Put32(header, width, true), Put32(header, height, true);
  header += std::string{8, 0, 0, 0, 0};
  return "\x89PNG\r\n\x1a\n" + Chunk("IHDR", header) + Chunk("IDAT", packed) + Chunk("IEND", "");
}

std::string Archive(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string directory, data;
  uint32_t offset = uint32_t(4 + 24 * entries.size());
  Put32(directory, uint32_t(entries.size()), false);
  for (const auto& [name, bytes] : entries) {
    Put32(directory, offset + uint32_t(data.size()), false);
    directory += (name + std::string(20, '\0')).substr(0, 20);
    data += bytes;
  }
  return directory + data;
}

const std::vector<std::pair<std::string, std::string>>& Pictures() {
  static const std::vector<std::pair<std::string, std::string>> pictures = {
      {"map.0/o00f000.png", Picture(16, 16)}, {"map.0/o00f001.png", Picture(32, 4)},
      {"map.0/o00f002.png", Picture(100, 3)}, {"map.0/o00f003.png", Picture(16, 1)},
      {"map.0/o01f000.png", Picture(64, 40)},
  };
  return pictures;
}

std::string ArchivePath() {
  static const std::string path = "/dev/shm/tarnu_scene_fuzz_" + std::to_string(getpid()) + ".dat";
  return path;
}

void Draw(Bitmap& target) {
  SceneRenderer renderer;
  scn_Render(renderer, 0, 0, 0, 64, 48, 32, 32, target);
  scn_Render(renderer, 0, 0, 57.25f, 90, 70, 17, -45, target);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t cornerBytes = std::min(size - 2, size_t(data[0] | data[1] << 8));
  const char* bytes = reinterpret_cast<const char*>(data);
  std::vector<std::pair<std::string, std::string>> entries = Pictures();
  entries.push_back({"map.0/lmap.log", std::string(bytes + 2, cornerBytes)});
  entries.push_back({"s.bsp", std::string(bytes + 2 + cornerBytes, size - 2 - cornerBytes)});
  std::string archive = Archive(entries);
  std::FILE* file = std::fopen(ArchivePath().c_str(), "wb");
  if (!file) return 0;
  std::fwrite(archive.data(), 1, archive.size(), file);
  std::fclose(file);
  try {
    dat_InitFileSystem(ArchivePath().c_str(), true);
  } catch (const FatalError&) {
    std::abort();  // the archive is always well formed
  }
  if (scn_Load(0, "s.bsp")) {
    static Bitmap* target = bmp_Create(64, 48);
    Draw(*target);
  }
  return 0;
}
