// The Blender's 2D rasteriser on 8-bit bitmaps: an even-odd scanline polygon filler whose edges
// step in 16.16 fixed point (at most 100 corners; spans cover columns [left, right) of the rows
// between the corners' least and greatest y, the bottom row excluded), and an additive
// anti-aliased line (Wu's, one pixel pair per column of its shallow axis) that adds its weights
// times an intensity and saturates at 0 and 255. Everything is clipped to the bitmap.
#pragma once

#include <cstdint>
#include <span>

struct Bitmap;

struct v2d_Point {
  int32_t x = 0, y = 0;
};

inline constexpr size_t v2d_MaxCorners = 100;  // the filler's edge table; larger polygons draw nothing

// mode 0 sets every covered pixel to 255; any other mode v sets it to the low byte of (p + v) >> 1.
void v2d_FillPolygon(Bitmap& target, std::span<const v2d_Point> corners, int32_t mode);

// Adds intensity times the line's coverage. A line of zero length draws nothing; so does one with an
// end that is not a number or lies beyond +-2^24 (where floats no longer hold every integer).
void v2d_Line(Bitmap& target, float x1, float y1, float x2, float y2, int32_t intensity);

// An edge three pixels wide: the line from one corner to the other and the two lines one pixel to
// either side of it along its normal. An edge of zero length draws nothing.
void v2d_Outline(Bitmap& target, v2d_Point from, v2d_Point to, int32_t intensity);
