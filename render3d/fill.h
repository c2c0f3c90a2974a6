// Fillers: flat, additive, smooth, textured, smooth textured and bump-mapped triangles, an
// anti-aliased line, a disc and an ellipse, all drawn into the one module-wide RenderTarget, which
// a caller sets whole with rnd_SetTarget before it draws; and the vector animations' even-odd
// polygons and outlines, drawn into a Bitmap given with each call. Pixels are 8-bit intensities;
// most operations add and saturate at 255. Textures and the environment image are 256 x 256 bytes
// (coordinates wrap at 256); the caller owns every image and pixel array. Everything is clipped to
// the target, and primitives whose coordinates no arithmetic could place (not finite, or beyond
// the limits below) are dropped or shrunk, never drawn outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct Bitmap;

// The target of every filler. Pixel (x, y) is pixels[y * width + x]; texel (u, v) of texture and
// environment is image[v * 256 + u]; bump holds 256 x 256 signed offsets into such an image.
// A target without pixels or with a side of 0 or less draws nothing.
struct RenderTarget {
  int32_t width = 0;   // pixels per row, also the row pitch
  int32_t height = 0;  // rows
  int32_t mode = 0;    // the 3D shading mode: fill_Texture and fill_Bump choose their operation by it
  const int32_t* bump = nullptr;  // or none
  uint8_t* pixels = nullptr;
  const uint8_t* texture = nullptr;      // or none: the texture fillers then draw nothing
  const uint8_t* environment = nullptr;  // or none
};

// A corner in target pixels; depth only where the caller has one (fill_Dot reads it, the eye is
// at depth -400).
struct FillCorner {
  float x = 0, y = 0, depth = 0;
};
// A texture coordinate in texels, 0-255 (truncated on entry, wrapping at 256).
struct FillTexCoord {
  float u = 0, v = 0;
};

void rnd_SetTarget(int32_t width, int32_t height, int32_t mode, uint8_t* pixels, const uint8_t* texture,
                   const uint8_t* environment, const int32_t* bump);
const RenderTarget& rnd_GetTarget();

// Triangles. Corners and texture coordinates are truncated toward zero on entry; the bottom row
// and one-pixel spans are never drawn. Only the low byte of a colour or an intensity reaches a
// pixel. A corner or texture coordinate that is not a number or lies beyond +-2^40 drops the
// triangle; every other triangle is drawn as if its arithmetic had no bounds.
void fill_Flat(const FillCorner& c0, const FillCorner& c1, const FillCorner& c2, int32_t colour);  // p = colour
void fill_FlatAdd(const FillCorner& c0, const FillCorner& c1, const FillCorner& c2,
                  int32_t colour);  // p = min(p + colour, 255)
void fill_Gouraud(const FillCorner& c0, const FillCorner& c1, const FillCorner& c2, int32_t i0, int32_t i1,
                  int32_t i2, int32_t colour);  // p = min(colour + I, 255)
// Mode 2: p = min(texel + colour, 255); every other mode: p = texel.
void fill_Texture(const FillCorner& c0, const FillCorner& c1, const FillCorner& c2, const FillTexCoord& t0,
                  const FillTexCoord& t1, const FillTexCoord& t2, int32_t colour);
void fill_TextureGouraud(const FillCorner& c0, const FillCorner& c1, const FillCorner& c2,
                         const FillTexCoord& t0, const FillTexCoord& t1, const FillTexCoord& t2, int32_t i0,
                         int32_t i1, int32_t i2);  // p = min(texel + I, 255)
// T indexes the texture, E the environment. With a bump table E' = clamp(E - bump[T], 0, 65280)
// and mode 2: p = min(texture[E'] + colour, 255); mode 7: p = texture[E'];
// mode 8: p = min(texture[T] + environment[E'], 255); other modes draw nothing.
// Without one, in every mode: p = min(texture[T] + environment[E], 255).
void fill_Bump(const FillCorner& c0, const FillCorner& c1, const FillCorner& c2, const FillTexCoord& t0,
               const FillTexCoord& t1, const FillTexCoord& t2, const FillTexCoord& e0, const FillTexCoord& e1,
               const FillTexCoord& e2, int32_t colour);

// Anti-aliased line: adds trunc(intensity x coverage) to each pixel and clamps to 0-255 (the whole
// intensity, so a negative one darkens). Coincident ends draw nothing. A line reaching more than
// 32768 pixels beyond the target is cut there along its own direction; one with an end that is
// not a number is dropped.
void fill_Line(const FillCorner& a, const FillCorner& b, int32_t intensity);
// Disc of radius trunc((400 - depth) / r) around (x, y), each of its overlapping spans adding the
// colour's low byte. r = 0 draws nothing; radii beyond 65536 are drawn at 65536, and a centre
// that is not a number or lies beyond +-2^30 draws nothing.
void fill_Dot(const FillCorner& centre, float r, int32_t colour);
// Axis-aligned ellipse around (x, y), every row added once with the colour's low byte. Radii
// beyond +-65536 are drawn at that size; a centre as for fill_Dot.
void fill_Ellipse(const FillCorner& centre, int32_t rx, int32_t ry, int32_t colour);

// Vector animations. A polygon corner in bitmap pixels.
struct FillPoint {
  int32_t x = 0, y = 0;
};

inline constexpr size_t fill_MaxCorners = 100;  // the polygon filler's edge table; larger polygons draw nothing

// Even-odd scanline fill, edges stepping in 16.16 fixed point from their upper end's pixel centre:
// the rows from the corners' least y to the row above their greatest, columns [left, right) of
// each span (column W - 1 is never reached by a span that runs past the right edge). Mode 0 sets
// every covered pixel to 255; any other mode v sets it to the low byte of (p + v) >> 1.
void fill_Polygon(Bitmap& target, std::span<const FillPoint> corners, int32_t mode);

// The vector animations' anti-aliased line: fill_Line's walk, adding trunc(intensity x coverage)
// with the coverage rounded in its own order (see fill.cpp) and saturating at 0 and 255. A line of
// zero length draws nothing; so does one with an end that is not a number or lies beyond +-2^24
// (where floats no longer hold every integer).
void fill_VectorLine(Bitmap& target, float x1, float y1, float x2, float y2, int32_t intensity);

// An edge three pixels wide: the line from one corner to the other and the two lines one pixel to
// either side of it along its normal. An edge of zero length draws nothing.
void fill_Outline(Bitmap& target, FillPoint from, FillPoint to, int32_t intensity);
