// PNG decoding: png_Read decodes one PNG stream from an open file, positioned at its start (inside
// the archive), into a PngImage: header values, palette, ancillary values and the pixel samples.
// Samples: rows top first, no padding; depth 8 one byte per channel, depth 16 two bytes per channel
// (most significant first); depths 1, 2 and 4 one byte per pixel (grey levels scaled to 0-255,
// palette indices as they are). The file is read through one 8192-byte buffer, never past IEND but
// for one byte; CRCs and the Adler-32 sum are read and not checked. Failures are reported by the
// result code alone (png_Ok or one of the codes below); nothing is printed.
// Each call has working state of its own, sized for its picture and released before it returns:
// decodes share nothing.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Result codes of png_Read.
inline constexpr int png_Ok = 0;
inline constexpr int png_NoMemory = -3;        // read buffer, scanline buffers, window or pixels
inline constexpr int png_Truncated = -4;       // the file ended inside a chunk header, CRC or body
inline constexpr int png_Refused = -6;         // not a PNG, bad chunk type, refused IHDR, short fields
inline constexpr int png_NoPicture = -7;       // at IEND: width or height 0, or no complete pixels
inline constexpr int png_NoImageData = -9;     // IEND before any IDAT
inline constexpr int png_BadZlibHeader = -10;  // zlib header refused (RFC 1950)
inline constexpr int png_BadDeflate = 1;       // invalid deflate data, or image data ran out
inline constexpr int png_BadDeflateCode = 2;   // reserved block type, or an over-subscribed code
inline constexpr int png_InflateNoMemory = 3;  // out of memory for the inflate tables

// The five text keywords that are kept, as indices of PngImage::text.
enum PngText { png_Author, png_Copyright, png_Software, png_Source, png_Title, png_TextCount };

struct PngImage {
  // IHDR
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t bitDepth = 0;     // 1, 2, 4, 8 or 16
  int32_t paletteFlag = 0;  // colour type bit 0; cleared when an indexed image has no PLTE
  int32_t colourFlag = 0;   // colour type bit 1; cleared along with the palette flag
  int32_t alphaFlag = 0;    // colour type bit 2
  int32_t channels = 0;     // 1, plus 2 if colour and not palette, plus 1 if alpha
  int32_t interlace = 0;    // 1: Adam7
  // PLTE: red, green, blue of each entry in file order; entries past the count stay 0.
  int32_t paletteCount = 0;
  std::array<std::array<uint8_t, 3>, 256> palette{};
  // tRNS
  int32_t transparencyFlag = 0;
  std::array<uint16_t, 3> transparencyKey{};  // grey uses the first
  std::array<uint8_t, 256> paletteAlpha{};
  // Ancillary values
  double gamma = 0;                          // gAMA value x 0.00001
  std::array<uint32_t, 8> chromaticities{};  // cHRM white x, y, red x, y, green x, y, blue x, y
  uint32_t physicalX = 0, physicalY = 0;     // pHYs
  uint8_t physicalUnit = 0;
  int32_t offsetX = 0, offsetY = 0;  // oFFs, signed as stored
  uint8_t offsetUnit = 0;
  double scaleWidth = 0, scaleHeight = 0;  // sCAL
  uint8_t scaleUnit = 0;
  std::array<std::string, png_TextCount> text;  // tEXt and zTXt; empty when absent
  // The samples, width x height x png_BytesPerPixel bytes; empty until the image data is complete.
  std::vector<uint8_t> pixels;
};

// Decodes the PNG stream at the file's position into image (cleared first). Returns png_Ok or a
// failure code; on failure the fields filled so far stay and the caller discards the record.
int png_Read(std::FILE* file, PngImage& image);

// Bytes per pixel of the samples: channels, doubled for depth 16, and 1 for depths below 8.
uint32_t png_BytesPerPixel(const PngImage& image);
