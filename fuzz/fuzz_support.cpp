/*
 * Builds the byte images the fuzz targets feed their readers, and picks the script section the
 * check target tests. Png assembles a PNG from chunks with big-endian lengths and zlib CRCs.
 * Animation packs 16-bit numbers low byte first. fuzz_SmallArchive puts a little-endian directory
 * of fixed 24-byte records in front of the entries' data. fuzz_ChooseSection walks the built-in
 * order's scenes from a start the selector picks.
 */
#include "fuzz/fuzz_support.h"

#include <zlib.h>

#include <utility>
#include <vector>

#include "core/script.h"
#include "core/timeline.h"

namespace {

void Big32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char(value >> shift & 0xff);
}

void Little32(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += char(value >> shift & 0xff);
}

std::string Chunk(const char* type, const std::string& data) {
  std::string chunk;
  // A chunk's length counts only its data, while the CRC after it covers the type and the data
  // together, which is why body is built first.
  Big32(chunk, uint32_t(data.size()));
  std::string body = std::string(type, 4) + data;
  chunk += body;
  Big32(chunk, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
  return chunk;
}

// A PNG of 8-bit samples: every row is filter type 0 followed by the row's samples.
std::string Png(uint32_t width, uint32_t height, uint8_t colourType, uint32_t channels) {
  std::string header;
  Big32(header, width);
  Big32(header, height);
  // Bit depth 8, then the colour type, then zero for compression, filter and interlace.
  header += std::string{8, char(colourType), 0, 0, 0};
  std::string rows;
  for (uint32_t y = 0; y < height; y++) {
    rows += '\0';
    // Samples follow (x * 37 + y * 71) & 0xff, so neighbouring samples differ: x 1, y 1 gives 108.
    for (uint32_t x = 0; x < width * channels; x++) rows += char((x * 37 + y * 71) & 0xff);
  }
  std::vector<Bytef> packed(compressBound(uLong(rows.size())));
  // compress shrinks packedSize to the bytes it wrote, and only that many go into IDAT.
  uLongf packedSize = uLongf(packed.size());
  compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(rows.data()), uLong(rows.size()));
  return "\x89PNG\r\n\x1a\n" + Chunk("IHDR", header) +
         Chunk("IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packedSize)) + Chunk("IEND", "");
}

// A vector animation (16-bit little-endian numbers): two keyframes of a triangle and a quad that
// share a point.
std::string Animation() {
  const int16_t numbers[] = {3, 6, 3,                                     // frame, point, polygon slots
                             0, 2, 14, 0, 1, 9,  0, 12, 3, 0, 2, 11,      // points 1-2: x slots, y slots
                             0, 7, 7, 0, 10, 2,  0, 1, 15, 0, 10, 10,     // points 3-4
                             0, 15, 5, 0, 4, 4,                           // point 5
                             3, 1, 2, 3,  4, 2, 4, 5, 3};                 // a triangle, a quad
  std::string bytes;
  // Each number goes low byte first: 3 becomes 03 00.
  for (int16_t n : numbers) bytes += {char(uint16_t(n) & 0xff), char(uint16_t(n) >> 8)};
  return bytes;
}

}  // namespace

std::string fuzz_SmallArchive() {
  std::string palette;
  for (int i = 0; i < 768; i++) palette += char(i % 64);
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"p.pal", palette}, {"pic.png", Png(8, 8, 0, 1)}, {"rgb.png", Png(4, 2, 2, 3)}, {"a.ani", Animation()}};
  std::string directory, data;
  Little32(directory, uint32_t(entries.size()));
  // Data begins after the 4-byte count and one record per entry (a 4-byte offset and a 20-byte
  // name): 4 + 4 * 24 = 100 here. Records hold no sizes.
  uint32_t offset = uint32_t(4 + entries.size() * 24);
  for (const auto& [name, bytes] : entries) {
    Little32(directory, offset + uint32_t(data.size()));
    std::string field = name;
    // Names are cut or zero-padded to exactly 20 bytes.
    field.resize(20, '\0');
    directory += field;
    data += bytes;
  }
  return directory + data;
}

std::string fuzz_ChooseSection(uint8_t selector, const char* scriptPath) {
  const std::vector<tml_Scene>& scenes = tml_BuiltIn().scenes;
  // The selector picks the first scene tried. With eleven scenes, 25 starts at index 3, and the
  // search then wraps around the list.
  size_t named = selector % scenes.size();
  for (size_t k = 0; k < scenes.size(); k++) {
    const std::string& section = scenes[(named + k) % scenes.size()].section;
    if (plg_FindSection(scriptPath, section) >= 0) return section;
  }
  // When the script has none of the sections, the selector's own choice is returned anyway.
  return scenes[named].section;
}
