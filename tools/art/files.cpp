/*
 * Turns canvases into picture files and builds and writes palette files. Each picture goes through
 * canvas_Bytes to get one level per pixel, and files_Colour makes a 256-entry table of colours,
 * one per level. The indexed writer uses that table as the PNG palette, so each pixel's byte is
 * its own level. The truecolour writer swaps each level for its colour's three bytes. Palettes are
 * interpolated from stops, and raw palette files are their 768 bytes.
 */
#include "tools/art/files.h"

#include "platform/png_encode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <span>

namespace {

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

// The three weights add up to 1024, so a grey (l, l, l) always weighs exactly l; indexed pictures
// swap the red and blue weights.
int Weighted(const std::array<uint8_t, 3>& c, bool indexed) {
  int red = indexed ? 117 : 307, blue = indexed ? 307 : 117;
  return (red * c[0] + 600 * c[1] + blue * c[2]) >> 10;
}

// The show's pictures are written with zlib's best compression: they go into the archive.
bool WritePng(const std::string& path, const Canvas& picture, pngw_Layout layout, const std::vector<uint8_t>& pixels,
              std::span<const std::array<uint8_t, 3>> palette = {}) {
  return pngw_WriteFile({.width = picture.width, .height = picture.height, .layout = layout,
                         .pixels = pixels.data(), .palette = palette, .zlibLevel = 9},
                        path);
}

}  // namespace

std::array<uint8_t, 3> files_Colour(int level, const Tint& tint, bool indexed) {
  level = std::clamp(level, 0, 255);
  int redWeight = indexed ? 117 : 307, blueWeight = indexed ? 307 : 117;
  // Dividing by the largest tint weight makes the strongest channel aim at the level itself.
  double peak = std::max({tint.red, tint.green, tint.blue});
  auto want = [&](double weight) { return std::clamp(int(std::lround(level * weight / peak)), 0, 255); };
  // Keep red and blue near the tint and solve for green; walk red and blue towards the level
  // until a green in range exists (grey always works).
  int red = want(tint.red), blue = want(tint.blue);
  for (int step = 0; step <= 256; step++) {
    // Weighted equals level only when 600 green lies in [rest, rest + 1023], so green's range is
    // the ceiling of rest / 600 to the floor of (rest + 1023) / 600, clipped to 0..255. For
    // example, level 255 in grey gives rest = 153000, and green 255.
    int rest = 1024 * level - redWeight * red - blueWeight * blue;
    int lowest = std::max(0, (rest + 599) / 600), highest = std::min(255, (rest + 1023) / 600);
    // The sign test is needed because integer division truncates towards zero, which would give a
    // wrong highest when rest + 1023 is negative.
    if (rest + 1023 >= 0 && lowest <= highest) {
      int green = std::clamp(want(tint.green), lowest, highest);
      std::array<uint8_t, 3> colour = {uint8_t(red), uint8_t(green), uint8_t(blue)};
      // The weight is checked once more before the colour is accepted.
      if (Weighted(colour, indexed) == level) return colour;
    }
    // Red and blue reach the level within 255 steps, and grey always passes, so the loop ends well
    // before 257 steps.
    red += red < level ? 1 : (red > level ? -1 : 0);
    blue += blue < level ? 1 : (blue > level ? -1 : 0);
  }
  return {uint8_t(level), uint8_t(level), uint8_t(level)};
}

bool files_WriteIndexed(const std::string& path, const Canvas& picture, const Tint& tint) {
  std::array<std::array<uint8_t, 3>, 256> palette;
  for (int i = 0; i < 256; i++) palette[size_t(i)] = files_Colour(i, tint, true);
  return WritePng(path, picture, pngw_Layout::Indexed, canvas_Bytes(picture), palette);
}

bool files_WriteTruecolour(const std::string& path, const Canvas& picture, const Tint& tint) {
  std::vector<uint8_t> levels = canvas_Bytes(picture), rgb(levels.size() * 3);
  std::array<std::array<uint8_t, 3>, 256> colours;
  for (int i = 0; i < 256; i++) colours[size_t(i)] = files_Colour(i, tint, false);
  for (size_t i = 0; i < levels.size(); i++) std::copy_n(colours[levels[i]].begin(), 3, rgb.begin() + long(3 * i));
  return WritePng(path, picture, pngw_Layout::Rgb, rgb);
}

Palette files_Palette(const std::vector<Stop>& stops) {
  Palette palette{};
  for (int i = 0; i < 256; i++) {
    size_t k = 0;
    while (k + 1 < stops.size() && stops[k + 1].index <= i) k++;
    const Stop& a = stops[k];
    const Stop& b = k + 1 < stops.size() ? stops[k + 1] : stops[k];
    // Between the stops {0, 0, 0, 3} and {40, 3, 5, 18}, entry 20 has t = 0.5 and gets levels 2,
    // 3, 11, since lround rounds halves away from zero.
    double t = b.index > a.index ? double(i - a.index) / (b.index - a.index) : 0;
    t = std::clamp(t, 0.0, 1.0);
    auto mix = [t](int x, int y) { return uint8_t(std::clamp(int(std::lround(x + (y - x) * t)), 0, 63)); };
    palette[size_t(3 * i)] = mix(a.r, b.r);
    palette[size_t(3 * i + 1)] = mix(a.g, b.g);
    palette[size_t(3 * i + 2)] = mix(a.b, b.b);
  }
  return palette;
}

bool files_WritePalette(const std::string& path, const Palette& palette) {
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  // The write fails if the file can't be opened, if fewer than 768 bytes are written, or if the
  // flush fails.
  return file && std::fwrite(palette.data(), 1, palette.size(), file.get()) == palette.size() &&
         std::fflush(file.get()) == 0;
}
