// Builds PNG files byte by byte for the decoder's tests: chunks with their CRC-32, IHDR, zlib
// streams and scanlines with their filter bytes. Nothing here checks what it is given, so tests can
// write broken files as easily as good ones.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

std::string BigEndian32(uint32_t value);
std::string BigEndian16(uint16_t value);

inline const std::string kPngSignature = "\x89PNG\r\n\x1a\n";

// Length, type, data and the CRC-32 of type and data.
std::string PngChunk(std::string_view type, std::string_view data);

// The IHDR chunk.
std::string PngHeader(uint32_t width, uint32_t height, int depth, int colourType, int interlace = 0);

// A zlib stream (RFC 1950) of raw at compression level 9.
std::string ZlibStream(std::string_view raw);

// Each row after one filter byte.
std::string Scanlines(const std::vector<std::string>& rows, uint8_t filter = 0);

// Signature, IHDR, the chunks given, one IDAT with the zlib stream of raw, IEND.
std::string SimplePng(const std::string& header, std::string_view raw, const std::string& chunksBeforeData = "");
