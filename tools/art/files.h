// The generator's output files. Pictures are PNGs written with libpng, 8-bit indexed or 8-bit
// truecolour, whose pixels the engine reads back as exactly the canvas's intensities: every
// colour is chosen so that the engine's weighting (117 R + 600 G + 307 B) >> 10 for indexed and
// (307 R + 600 G + 117 B) >> 10 for truecolour pictures gives the intended level, optionally
// tinted so that the files look like their scenes in an image viewer. No time stamps or other
// varying chunks are written. Palettes are 768 bytes: 256 entries of red, green, blue levels 0..63.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/art/canvas.h"

// A colour cast for a picture file: relative weights of red, green and blue (1, 1, 1 is grey).
struct Tint {
  double red = 1, green = 1, blue = 1;
};

// The colour whose weighted intensity is exactly `level` and that lies nearest to level x tint;
// `indexed` chooses the weights of indexed pictures.
std::array<uint8_t, 3> files_Colour(int level, const Tint& tint, bool indexed);

bool files_WriteIndexed(const std::string& path, const Canvas& picture, const Tint& tint = {});
bool files_WriteTruecolour(const std::string& path, const Canvas& picture, const Tint& tint = {});

// A palette stop: entry `index` gets levels r, g, b (0..63); entries between stops are
// interpolated linearly.
struct Stop {
  int index;
  int r, g, b;
};
using Palette = std::array<uint8_t, 768>;
Palette files_Palette(const std::vector<Stop>& stops);
bool files_WritePalette(const std::string& path, const Palette& palette);
