/*
 * Builds PNG files in memory as byte strings. Each chunk is framed as a big-endian length, its
 * type, its data and a zlib CRC-32. SimplePng puts the signature, a header, optional extra chunks,
 * one IDAT holding the level-9 zlib stream of the raw scanlines, and an empty IEND in order.
 */
#include "tests/png_writer.h"

#include <zlib.h>

#include <stdexcept>

std::string BigEndian32(uint32_t value) {
  return {char(value >> 24), char(value >> 16 & 0xff), char(value >> 8 & 0xff), char(value & 0xff)};
}

std::string BigEndian16(uint16_t value) { return {char(value >> 8), char(value & 0xff)}; }

std::string PngChunk(std::string_view type, std::string_view data) {
  std::string body = std::string(type) + std::string(data);
  // The CRC covers type plus data but not the length field.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
  return BigEndian32(uint32_t(data.size())) + body + BigEndian32(uint32_t(crc));
}

// The compression and filter method bytes are always written as zero.
std::string PngHeader(uint32_t width, uint32_t height, int depth, int colourType, int interlace) {
  return PngChunk("IHDR", BigEndian32(width) + BigEndian32(height) +
                              std::string{char(depth), char(colourType), 0, 0, char(interlace)});
}

std::string ZlibStream(std::string_view raw) {
  // compressBound gives the worst-case output size, and compress2 overwrites size with the actual
  // length, which the resize below trims to.
  uLongf size = compressBound(uLong(raw.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                uLong(raw.size()), 9) != Z_OK)
    throw std::runtime_error("compress2 failed");
  out.resize(size);
  return out;
}

std::string Scanlines(const std::vector<std::string>& rows, uint8_t filter) {
  std::string raw;
  // Each row gets the same single filter-type byte prepended.
  for (const std::string& row : rows) raw += char(filter) + row;
  return raw;
}

std::string SimplePng(const std::string& header, std::string_view raw, const std::string& chunksBeforeData) {
  return kPngSignature + header + chunksBeforeData + PngChunk("IDAT", ZlibStream(raw)) + PngChunk("IEND", "");
}
