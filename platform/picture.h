// Picture loading: a PNG picture from the data archive as an intensity Bitmap (0-255 per pixel).
// Indexed pictures weigh their palette colour as (117 R + 600 G + 307 B) >> 10, truecolour ones as
// (307 R + 600 G + 117 B) >> 10 (alpha is ignored); grey pictures, with or without alpha, give their
// grey level. 16-bit samples count by their high byte. The picture's palette is used only here.
// Failures (a missing entry, any decoder failure, a side longer than bmp_MaxSide) give null; nothing
// is printed. The caller owns the bitmap.
#pragma once

#include <string_view>

#include "platform/bitmap.h"
#include "platform/png.h"

// Decodes the archive entry called name (ASCII case ignored) into a new bitmap, or null.
Bitmap* bmp_Load(std::string_view name);

// The intensity bitmap of a decoded picture, or null when its size does not fit a Bitmap or its
// pixel buffer does not hold the whole picture.
Bitmap* bmp_FromPng(const PngImage& image);
