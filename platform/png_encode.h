// PNG writing through libpng, for screenshots, plots and the content tools: an 8-bit grey, indexed
// (with its palette) or RGB picture, or 0x00RRGGBB words written as RGB, into bytes in memory or a
// file (written whole: platform/files.h). Filters and compression are libpng's defaults unless a
// zlib level is given, so a picture gives the same bytes on every run. Failures are reported by the
// result alone; nothing is printed.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

enum class pngw_Layout {
  Grey,     // one byte a pixel, the level
  Indexed,  // one byte a pixel, an entry of the palette
  Rgb,      // three bytes a pixel: red, green, blue
  Words,    // four bytes a pixel: 0x00RRGGBB words in the machine's (little-endian) order
};

struct pngw_Picture {
  int32_t width = 0, height = 0;
  pngw_Layout layout = pngw_Layout::Grey;
  const uint8_t* pixels = nullptr;                    // rows top first, no padding
  std::span<const std::array<uint8_t, 3>> palette{};  // Indexed: 1 to 256 entries of red, green, blue
  bool srgb = false;                                  // mark the levels as sRGB (an sRGB chunk)
  int zlibLevel = -1;                                 // 0-9, or -1 for libpng's default
};

// Encodes the picture; false (and bytes empty) when libpng refuses it.
bool pngw_Encode(const pngw_Picture& picture, std::string& bytes);
// Writes the picture to a file; false when it cannot be encoded or written.
bool pngw_WriteFile(const pngw_Picture& picture, const std::string& path);
